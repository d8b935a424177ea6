// The site's warnings: standing conditions an operator should see (configuration problems,
// devices without communication or with faulty firmware, calibration certificates, overdue
// server operations, debug logging left on). A module raises a warning with a state when it
// detects the condition and removes it (or sets state 1) when the condition ends. Clients get
// the list in the site data by change counter; reports and the web interface turn entries
// into texts.
//
// Ownership: the site owns the list (init with the site, start before the devices load, stop
// with the site); the list owns its entries. Iteration hands out pointers into the list that
// stay valid while the caller holds the list's lock.
//
// Locks: the list's own recursive mutex. The text builder takes the configuration mutex or the
// calibration manager's lock inside it, never the reverse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/pbuf.h"
#include "common/sys/sync.h"

namespace vqxs {
class config;
class calibration_manager;
class device_manager;
} // namespace vqxs

// States of an entry.
#define VQXS_WARNING_ABSENT 1 // the condition is gone; the entry stays
#define VQXS_WARNING_WARNING 2
#define VQXS_WARNING_ERROR 3
#define VQXS_WARNING_NOTICE 4

// Categories.
#define VQXS_WARNING_CAT_ALARMS 2
#define VQXS_WARNING_CAT_MESSAGES 3
#define VQXS_WARNING_CAT_DEVICES 4
#define VQXS_WARNING_CAT_CALIBRATION 5
#define VQXS_WARNING_CAT_WATCHDOG 6 // kind: the action code
#define VQXS_WARNING_CAT_SERVER 7

// Kinds raised by the engine.
#define VQXS_WARNING_ALARM_CONFIG 6
#define VQXS_WARNING_ALARM_NO_REGISTRATION 7
#define VQXS_WARNING_ALARM_NO_GLOBAL 11
#define VQXS_WARNING_ALARM_NO_DEVICES 17
#define VQXS_WARNING_NEW_MESSAGES 0
#define VQXS_WARNING_DEVICE_NO_COMM 8
#define VQXS_WARNING_DEVICE_FIRMWARE 10
#define VQXS_WARNING_DEVICE_NONE 14
#define VQXS_WARNING_DEVICE_CONFIG 20
#define VQXS_WARNING_DEVICE_STATUS 21
#define VQXS_WARNING_CERT_EXPIRING 12
#define VQXS_WARNING_CERT_MISSING 13
#define VQXS_WARNING_NO_USER_ACCOUNT 15
#define VQXS_WARNING_DEBUG_LOG 16
#define VQXS_WARNING_WEB_TLS 22 // HTTPS configured, TLS not available: no web server

// Web site named in the firmware warning's text.
#define VQXS_WARNING_FIRMWARE_SITE "www.vqx.example"
// Longest detail line of a text, in bytes.
#define VQXS_WARNING_DETAIL_MAX 255

struct vqxs_warning_t {
    int16_t category;
    int16_t kind;
    uint32_t id;
    uint32_t sub_id;
    uint8_t state;
    uint32_t sequence; // order of creation, from 0
};

struct vqxs_warnings_t {
    sys_mutex_t mutex;
    list_t entries; // vqxs_warning_t, in creation order
    uint32_t count; // entries ever created: the next sequence number
    uint32_t changes;
    vqxs::config *config;
    vqxs::calibration_manager *calibration;
    vqxs::device_manager *devices;
    uint8_t started;
};

// An empty list, not started.
void vqxs_warnings_init(vqxs_warnings_t *list);
// Makes the mutex and starts with no entries; the three objects serve the texts (each may be
// NULL). 0 or the mutex's failure.
int vqxs_warnings_start(vqxs_warnings_t *list, vqxs::config *config,
                        vqxs::calibration_manager *calibration, vqxs::device_manager *devices);
// Frees every entry and the mutex when started; 0.
int vqxs_warnings_stop(vqxs_warnings_t *list);

// Creates the entry of this identity or sets its state; the change counter moves only when
// something changed. 0x30000004 when memory runs out, 0x30000003 for a lock failure,
// 0x30000002 when the list is not started.
int vqxs_warnings_add(vqxs_warnings_t *list, uint8_t state, int16_t category, int16_t kind,
                      uint32_t id, uint32_t sub_id);
// Removes every entry of the category whose kind, id and sub id equal the given ones; 0 in
// kind, id or sub id matches any. One change per removed entry.
int vqxs_warnings_remove(vqxs_warnings_t *list, int16_t category, int16_t kind, uint32_t id,
                         uint32_t sub_id);

// Iteration under the list's lock: first/next return NULL at the end.
int vqxs_warnings_lock(vqxs_warnings_t *list);
int vqxs_warnings_unlock(vqxs_warnings_t *list);
const vqxs_warning_t *vqxs_warnings_first(const vqxs_warnings_t *list, list_node_t **iter);
const vqxs_warning_t *vqxs_warnings_next(const vqxs_warnings_t *list, list_node_t **iter);
uint32_t vqxs_warnings_change_counter(vqxs_warnings_t *list);

// The entry's text: the base text of its category and kind, a detail line for some kinds,
// ending with '.'; cut to size at a character boundary, always terminated. 0, 87 without a
// buffer, 0x30000003 for a lock failure.
int vqxs_warning_get_text(vqxs_warnings_t *list, const vqxs_warning_t *entry, char *buffer,
                          size_t size);
// The base text alone (UTF-8).
const char *vqxs_warning_base_text(int16_t category, int16_t kind);
// The texts of the entries of state 3, then those of state 2, in list order, as the web start
// page and the periodical reports list the server's remarks (the list's lock taken inside;
// nothing when it cannot be taken).
std::vector<std::string> vqxs_warnings_remark_texts(vqxs_warnings_t *list);

// The warnings part of the site data: the change counter, and when client_counter differs
// the entries. Lock failures answer 0x30000003; write failures are thrown as
// std::system_error.
int vqxs_warnings_serialize(vqxs_warnings_t *list, pbuf_t *reply, uint32_t client_counter);

// Detail providers of the text builder, defined by the device manager and the calibration
// manager; while a module is not part of the build its entries get no detail line.
// Calls add for each device concerned by device warning kind (8, 10, 20, 21), in order.
void vqxs_device_manager_warning_devices(vqxs::device_manager *devices, int kind,
                                         void (*add)(void *ctx, const char *name), void *ctx)
    __attribute__((weak));
// Under the calibration manager's lock, calls add with each certificate concerned by kind
// (12, 13); nothing when the measurement database is not available.
void vqxs_calibration_manager_warning_certificates(vqxs::calibration_manager *calibration, int kind,
                                                   void (*add)(void *ctx, const char *name,
                                                               unsigned long number),
                                                   void *ctx) __attribute__((weak));
