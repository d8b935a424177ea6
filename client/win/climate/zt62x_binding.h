// The binding of the ZT622, ZT624 and ZT626 settings pages to their raw records: each page
// lists its value edits in one table of rows {control id, field place, width, decimals,
// limits, versions that have the field}, and one binding loads the record's fields into the
// page and stores them back. The headless half (zt62x_load, zt62x_store) works on a map of
// values by control id, so the rows are tested without a page; the page half fills the page's
// value edits with their values and limits and disables the edits of fields the record's
// version does not have (their fields keep what the record holds). Rules a row cannot say
// (enabling, cross-checks, bit packing, code translations) are small named functions beside the
// page's table.
//
// Pure but for the page half, which runs on the user-interface thread.
#pragma once

#include <climits>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>

class CClimatePage;

enum class zt62x_type : uint8_t { u8, i8, u16, i16, u32, i32 };

struct zt62x_row {
    unsigned control;    // the value edit's id on its page
    uint32_t offset;     // the field's place (zt622_layout.h, zt624_layout.h)
    zt62x_type type;
    uint8_t decimals;    // shown decimals; the record holds the value times 10^decimals
    int32_t min, max;    // limits in the record's units
    int32_t from_version = INT32_MIN;  // the first record version with the field
    int32_t before_version = INT32_MAX; // the first version without it again
};

// The bytes a field of the type takes in the record.
constexpr unsigned zt62x_type_width(zt62x_type type)
{
    switch (type) {
    case zt62x_type::u8:
    case zt62x_type::i8:
        return 1;
    case zt62x_type::u16:
    case zt62x_type::i16:
        return 2;
    default:
        return 4;
    }
}

// The field of a row, sign- or zero-extended by its width, and written back cut to it.
int32_t zt62x_row_get(const uint8_t *record, const zt62x_row &row);
void zt62x_row_set(uint8_t *record, const zt62x_row &row, int32_t value);
inline bool zt62x_row_applies(const zt62x_row &row, int32_t version)
{
    return version >= row.from_version && version < row.before_version;
}

// The values of the rows that apply to the version, by control id.
using zt62x_values = std::map<unsigned, int32_t>;
zt62x_values zt62x_load(std::span<const zt62x_row> rows, const uint8_t *record, int32_t version);
// The values of the rows that apply back into the record; a row with no value keeps its field.
void zt62x_store(std::span<const zt62x_row> rows, const zt62x_values &values, uint8_t *record,
                 int32_t version);

// The page half: the edits of the rows that apply get their value, limits and decimals and are
// enabled; the others are disabled. The store reads back the edits of the rows that apply.
void zt62x_fill_page(CClimatePage &page, std::span<const zt62x_row> rows, const uint8_t *record,
                     int32_t version);
void zt62x_store_page(const CClimatePage &page, std::span<const zt62x_row> rows, uint8_t *record,
                      int32_t version);

// A radio group's index into the byte at `at`; a group with none checked keeps the field.
void zt62x_store_choice(const CClimatePage &page, std::initializer_list<unsigned> ids, uint8_t *record,
                        uint32_t at);

// Sets (on) or clears the given bits of the 64-bit flag word at `at` (low 32 bits first):
// low_mask for bits 0-31, high_mask for bits 32-63.
void SetFlagBits64(uint8_t *record, uint32_t at, uint32_t low_mask, uint32_t high_mask, bool on);
