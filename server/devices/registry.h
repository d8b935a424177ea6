// The kinds of device the server knows: the class registry that turns a configured type keyword
// into a device class, and the lookups over the device-type table (records/device_types.h) by
// which alarm configurations and client records refer to a kind of device: a type number's
// keyword and printable name, a keyword's number.
//
// The registry is a constant table of rows {keyword, class query function}. A class is added
// with one new file (its query function) and one row. Rows whose class is not in this build
// carry no function: their keyword is known, and creating a device of it is refused with
// "device class not available in this build". Classes are asked VQXS_QUERY_MATCH in row order;
// the first that answers yes serves the keyword.
//
// Tests (and test device classes) add rows at run time with vqxs_device_class_register_test;
// those rows are searched after the constant table. The test rows are guarded by a mutex of
// their own; the constant table needs none.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devices/device.h"
#include "records/device_types.h"

// One registry row.
typedef struct vqxs_device_class_t {
    const char *keyword;       // the type keyword of the class (the first of its family)
    vqxs_device_query_t query; // NULL: the class is not available in this build
} vqxs_device_class_t;

// Number of rows of the constant registry (without the closing row).
#define VQXS_DEVICE_CLASS_COUNT 84

// The constant registry, VQXS_DEVICE_CLASS_COUNT rows then {NULL, NULL}.
extern const vqxs_device_class_t vqxs_device_classes[];

// The text of a refused unbuilt class.
#define VQXS_DEVICE_CLASS_UNAVAILABLE_TEXT "device class not available in this build"

// Finds the row that serves a keyword: for rows with a class, the first whose VQXS_QUERY_MATCH
// answers yes; rows without one match their keyword exactly (case-sensitive). Test rows are
// searched after the table. NULL when no row serves it. No report.
const vqxs_device_class_t *vqxs_device_class_find(const char *keyword);

// The class query function for a keyword, for creating a device: 0 with *query set;
// 0x30000022 (invalid device), reported with "device class not available in this build <%s>"
// and logged, when the row has no class in this build; 0x30000009 "unknown device type <%s>"
// when no row serves the keyword; 0x30000002 for NULL arguments.
int vqxs_device_class_resolve(const char *keyword, vqxs_device_query_t *query);

// The registry row at index (0-based, constant rows only), NULL beyond the end.
const vqxs_device_class_t *vqxs_device_class_at(size_t index);

// Adds a row searched after the constant table (the row must outlive its registration; a row
// already registered is not added twice). 0, 0x30000002 for a row without keyword or class,
// 0x30000004 when memory runs out.
int vqxs_device_class_register_test(const vqxs_device_class_t *row);
// Removes a row added by vqxs_device_class_register_test (nothing when absent).
void vqxs_device_class_unregister_test(const vqxs_device_class_t *row);

// Every row in search order (the constant table, then the test rows) until visit answers
// false. The test rows are copied first, so visit may look rows up again.
void vqxs_device_class_each(bool (*visit)(const vqxs_device_class_t *row, void *ctx), void *ctx);

// ---- device types ---------------------------------------------------------------------------

// The highest type number of the table (122).
#define VQXS_DEVICE_TYPE_MAX vqx_device_type_max

// The keyword of a type number; NULL outside 1..VQXS_DEVICE_TYPE_MAX and for the numbers
// without a row (56).
const char *vqxs_device_type_keyword(uint32_t type);
// The type number of a keyword (exact), 0 when the table has none.
uint32_t vqxs_device_type_by_keyword(const char *keyword);
// The printable name of a type number into buffer (zero-filled first, cut to the size):
// "ZT-" and the rest of keywords that begin with "ZT" and a digit, other keywords unchanged,
// "???" for numbers outside 1..VQXS_DEVICE_TYPE_MAX or unassigned. 0, or 0x30000002 for a size
// below 3 (or a NULL buffer).
int vqxs_device_type_name(uint32_t type, char *buffer, size_t size);
