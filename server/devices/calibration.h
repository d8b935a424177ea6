// Calibration certificates: the engine's calibration manager (vqxs::calibration_manager, one per
// engine, a member of the server object). It keeps in memory the certificates clients store in
// the data cache (table type 18 "calibration", 121-byte records written through the record-write
// command), works out for each whether it is valid now and whether it runs out within 30 days,
// keeps the devices that report measuring with calibrated inputs ("in use", dropped 30 minutes
// after their last report), and once an hour raises or ends the general events 15 and 39 of
// each device in use and the warnings 5/13 and 5/12. Clients read both lists with command 45.
//
// The alarm manager and the server's warnings list belong to the engine proper, which this layer
// cannot call: the server object hands both down in the hooks record. Without hooks the events
// are only traced and the warnings left alone.
//
// Ownership: the server object creates the manager at engine open and restart (after the data
// cache is open) and destroys it at close and restart. The manager owns both lists and their
// strings. Devices reach it through the calibration pointer of their attach record.
//
// Locks: the manager's recursive mutex guards both lists; the certificate lookup takes it again
// inside the holders. Under it the events go to the alarm manager. A load holds its own mutex,
// reads the records under the data cache's lock alone, then takes the manager's mutex to replace
// the list. The warnings are set after the manager's mutex is released; the warnings text
// builder takes it inside the warnings list's lock, never the reverse. The constructor takes
// the configuration mutex alone, before any of these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "base/warnings.h"
#include "common/pbuf.h"
#include "common/sys/sync.h"
#include "records/calibration_lists.h"

struct vqxs_device_t;

namespace vqxs {
class config;
class calibration_manager;
} // namespace vqxs

#define VQXS_CALIBRATION_TABLE "calibration"

// The stored certificate record, little-endian, packed: date (i32), device type text (32),
// serial number text (16), description (64), validity in months (u8), flags (u32).
#define VQXS_CALIBRATION_RECORD_SIZE 121
#define VQXS_CALIBRATION_TYPE_SIZE 32
#define VQXS_CALIBRATION_SERIAL_SIZE 16
#define VQXS_CALIBRATION_DESCRIPTION_SIZE 64
static_assert(VQXS_CALIBRATION_TYPE_SIZE == VQX_CALIBRATION_TYPE_FIELD &&
                  VQXS_CALIBRATION_SERIAL_SIZE == VQX_CALIBRATION_SERIAL_FIELD &&
                  VQXS_CALIBRATION_DESCRIPTION_SIZE == VQX_CALIBRATION_DESCRIPTION_FIELD,
              "command 45 carries the record's texts whole");
static_assert(4 + VQXS_CALIBRATION_TYPE_SIZE + VQXS_CALIBRATION_SERIAL_SIZE +
                      VQXS_CALIBRATION_DESCRIPTION_SIZE + 1 + 4 ==
                  VQXS_CALIBRATION_RECORD_SIZE,
              "a certificate record is 121 bytes");

// A certificate that runs out before now plus this many seconds is expiring soon (30 days).
#define VQXS_CALIBRATION_EXPIRING_SEC 2592000
// A device not reported for more than this many seconds is no longer in use (30 minutes).
#define VQXS_CALIBRATION_IN_USE_SEC 1800
// Configuration section and key of the switch of events and warnings (default 1: on when > 0).
#define VQXS_CALIBRATION_CONFIG_SECTION "calibration"
#define VQXS_CALIBRATION_CONFIG_ENABLE "enable"

// General events of the refresh, one pair per device in use: 15 "It is recommended to calibrate
// device", 39 "One of the calibration certificates will expire soon".
#define VQXS_GENERAL_EVENT_CALIBRATE 15
#define VQXS_GENERAL_EVENT_CERT_EXPIRING 39

// A certificate record, decoded. Texts are always terminated.
struct vqxs_calibration_record_t {
    int32_t date; // seconds since 1970
    char type[VQXS_CALIBRATION_TYPE_SIZE];
    char serial[VQXS_CALIBRATION_SERIAL_SIZE];
    char description[VQXS_CALIBRATION_DESCRIPTION_SIZE];
    uint8_t months;
    uint32_t flags; // kept and reported, never interpreted here
};

// Reads a record of exactly 121 bytes; a text that fills its field without a terminating zero is
// cut to the field's size less one. 0, or 0x30000002 for a wrong size or a NULL argument.
int vqxs_calibration_record_decode(const void *bytes, size_t size, vqxs_calibration_record_t *out);
// Writes the record's 121 bytes (texts zero-filled to their fields, cut to fit).
void vqxs_calibration_record_encode(const vqxs_calibration_record_t *rec,
                                    uint8_t out[VQXS_CALIBRATION_RECORD_SIZE]);

// A certificate held in memory (the entry of command 45's certificate list). Ordered by type
// text, serial text (both byte-wise), date, months.
using vqxs_calibration_cert_t = vqx_calibration_cert_t;

// A device in use (the entry of command 45's device list). Ordered by device type number, then
// serial number. Its last touch is the monotonic second of its last report; its expiry is that
// of the device's newest certificate while valid, else 0. The events carry the id's low 16 bits.
using vqxs_calibration_in_use_t = vqx_calibration_in_use_t;

// The parameter record of events 15 and 39 as the alarm manager receives it: u16 device id, u32
// device type number, u32 serial number, u16 0 (12 bytes, no padding).
struct __attribute__((packed)) vqxs_calibration_event_param_t {
    uint16_t device;
    uint32_t device_type;
    uint32_t serial;
    uint16_t zero;
};
static_assert(sizeof(vqxs_calibration_event_param_t) == 12, "event parameter record is 12 bytes");

// What the engine hands down. Each may be NULL.
struct vqxs_calibration_hooks_t {
    // A general event: state 1 on, 0 off. Answers the alarm manager's code.
    int (*general_event)(int32_t event, const vqxs_calibration_event_param_t *param,
                         int32_t state) = nullptr;
    // The server's warnings list, or NULL while there is none.
    vqxs_warnings_t *(*warnings)(void *ctx) = nullptr;
    void *ctx = nullptr; // given to warnings
    // The engine's current time (the time source); NULL: the system clock.
    uint32_t (*now)(void) = nullptr;
};

// Both lists as command 45 sends them (records/calibration_lists.h has the codec,
// vqx_calibration_lists_field).
using vqxs_calibration_lists_t = vqx_calibration_lists_t;

// The expiry of a certificate: the date broken down as UTC, months added to the month (past
// December into the next years), composed back as local time; clamped to the 32-bit range.
int32_t vqxs_calibration_expiry(int32_t date, uint8_t months);
// Valid and expiring of one certificate at now; the manager's mutex is held (its lookup of the
// device's newest certificate takes it again).
void vqxs_calibration_cert_update_state(vqxs::calibration_manager *manager,
                                        vqxs_calibration_cert_t *cert, int32_t now);

// Loads the certificates from the main database: without a table of type 18 named
// "calibration" (or without an open database) nothing changes; otherwise the list is emptied and
// filled with every record of [0, max]. 0x30000004 "cannot create calibration data" when an
// entry cannot be made; a read failure answers the database's code (reported).
int vqxs_calibration_load(vqxs::calibration_manager *manager);
// The list replaced by the given records (what the load does with the table's records), each
// entry's state computed. 0 or 0x30000004.
int vqxs_calibration_set_records(vqxs::calibration_manager *manager,
                                 const vqxs_calibration_record_t *records, size_t count);
// The device's newest certificate (greatest date) of that type and serial text, or NULL. Valid
// while the caller holds the manager's mutex (or no other thread changes the list).
const vqxs_calibration_cert_t *vqxs_calibration_find_cert(vqxs::calibration_manager *manager,
                                                          const char *type, const char *serial);
// A device reports measuring with calibration data: a known device's last touch moves to the
// monotonic clock; a new one is added with its state and the refresh runs. 0, 0x30000004
// "cannot create calibration data", or the refresh's failure. NULL manager: 0.
int vqxs_calibration_touch(vqxs::calibration_manager *manager, uint32_t device_id,
                           uint32_t device_type, uint32_t serial);
// Expiry and expiring of one device in use from its newest certificate. 0, or the failure of the
// type name (the entry is then left unchanged).
int vqxs_calibration_in_use_update(vqxs::calibration_manager *manager,
                                   vqxs_calibration_in_use_t *entry);
// The periodic check: states of all certificates, devices silent for 30 minutes dropped, events
// 15 and 39 of every remaining device (on only while enabled), then warnings 5/13 and 5/12
// (state 2 when an event of theirs is on, else 1; removed when there are neither certificates
// nor devices). Answers 0 or the first failure; the rest still runs.
int vqxs_calibration_refresh(vqxs::calibration_manager *manager);

// The device framework's entry: the device measures with calibration data of this device type
// and serial number (the device's calibration manager and id). 0 without a manager.
int vqxs_device_calibration_touch(vqxs_device_t *device, uint32_t device_type, uint32_t serial);

namespace vqxs {

class calibration_manager {
  public:
    // Reads "calibration"/"enable" under the configuration mutex (cfg may be NULL: enabled),
    // makes the mutex and loads the certificates from the main database. Throws vqxs::error;
    // nothing is left behind.
    explicit calibration_manager(vqxs::config *cfg, const vqxs_calibration_hooks_t &hooks = {});
    ~calibration_manager();
    calibration_manager(const calibration_manager &) = delete;
    calibration_manager &operator=(const calibration_manager &) = delete;

    // Loads the certificates again (after the record-write command wrote to "calibration").
    // Throws vqxs::error.
    void reload();
    // The periodic check (vqxs_calibration_refresh). Throws vqxs::error with its first failure.
    void refresh();
    // Command 45: the reply replaced by the u32 total size and both lists. Throws vqxs::error.
    void get_lists(pbuf_t *reply);
    // Copies of both lists, taken under the mutex.
    vqxs_calibration_lists_t lists();
    bool enabled() const { return enabled_ != 0; }

  private:
    friend int ::vqxs_calibration_set_records(calibration_manager *,
                                              const vqxs_calibration_record_t *, size_t);
    friend int ::vqxs_calibration_load(calibration_manager *);
    friend int ::vqxs_calibration_touch(calibration_manager *, uint32_t, uint32_t, uint32_t);
    friend int ::vqxs_calibration_in_use_update(calibration_manager *, vqxs_calibration_in_use_t *);
    friend const vqxs_calibration_cert_t * ::vqxs_calibration_find_cert(calibration_manager *,
                                                                        const char *, const char *);
    friend int ::vqxs_calibration_refresh(calibration_manager *);
    friend void ::vqxs_calibration_manager_warning_certificates(
        calibration_manager *, int, void (*)(void *, const char *, unsigned long), void *);
    uint32_t now() const;
    void update_certificates(int32_t now);

    uint8_t initialized_ = 0;
    uint8_t enabled_ = 1;
    sys_mutex_t mutex_;
    std::mutex load_mutex_;                             // one load at a time; taken before mutex_
    std::vector<vqxs_calibration_in_use_t> in_use_;     // sorted, unique by type and serial
    std::vector<vqxs_calibration_cert_t> certificates_; // sorted, unique by the four keys
    vqxs_calibration_hooks_t hooks_;
};

} // namespace vqxs
