// The receivers of the mobile-app loggers: the VQA driver (loggers typed "VQX-ANDROID", 8
// inputs and a position) and the VOYAGE-LOGGER-B driver (loggers typed "VGB", 60 wireless
// inputs and a position). One code serves both; what differs is the model row of vqa_wire.h
// (sizes, data-packet words, packet types, record layout).
//
// One configured device stands for every logger that reports to its "udps:" or "proxy:" path,
// told apart by serial (a member of the logger server pattern, ztlog_server.h: one client and
// thread per logger). Each service a logger opens with its data packet reads, when they
// changed, its configuration and texts, then what is new in its logs: log metadata, the
// samples of each input and the positions in time windows, and the recent events of the data
// packet. A log read becomes a report; the device class takes copies of the reports (request
// 3) with the reading positions that cover them, stores both and acknowledges them (request 4).
//
// The logger record that request 1 hands out is the unit record clients read, byte for byte
// (vqa_unit_layout_t): the driver keeps it encoded beside its working state (from a cache
// line's start, so that each part of it is whole lines) and renews it on every change, counted
// by the record's revision. Its class block belongs to the device class:
// the driver takes it back from the class's copy (request 1) and from the restored records
// (request 5, which also reads the reading positions from it).
//
// Threads and locks: the class's poll thread calls vqa_call; one client thread per logger runs
// its services; the transport's receive thread runs the verify. The logger server's clients
// lock guards the client list; each client's lock its record, reports, pending list and
// positions (clients lock, when both, first). A service holds its client's lock only for short
// steps, never while it waits for the logger. Request 1 takes the guard of the class's list
// (its device lock) once around its pass and each client's lock inside it; no other path takes
// both.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "ztdp/vqa_wire.h"
#include "ztdp/ztlog_reading.h"
#include "ztdp/ztlog_server.h"

// Request codes.
#define VQA_REQ_DATA 1
#define VQA_REQ_REPORTS 3
#define VQA_REQ_REPORTS_TAKEN 4
#define VQA_REQ_RESTORE 5
#define VQA_REQ_HIDE 6
#define VQA_REQ_READING 7
#define VQA_REQ_PENDING 8

// States of a logger's last service (the record's state byte).
#define VQA_STATE_GOOD 0
#define VQA_STATE_LOGS_FAILED 1
#define VQA_STATE_TEXTS_FAILED 3
#define VQA_STATE_CONFIG_FAILED 4

// Samples, positions and logs older than this are not kept or not read, s.
#define VQA_AGE_LIMIT_S 15811200u // 183 days
// VOYAGE-LOGGER-B logs that ended longer ago than this are passed over, s.
#define VGB_LOG_AGE_LIMIT_S 8035200u // 93 days
// Least distance in time between two kept positions, s.
#define VQA_POSITION_GAP_S 10
// The logger's clock differs from the server's by more than this: flagged, s.
#define VQA_CLOCK_OFF_S 120

// Where a logger's log reading stands (per input the newest sample time read, Unix seconds).
typedef struct vqa_positions_t {
    int32_t newest[VQA_SLOTS_MAX];
    uint32_t last_log;       // id of the last log read
    uint16_t last_records;   // its record count
    uint16_t records_read;   // records read of the current log
    uint16_t reports_handled; // the logger's report counter last handled
    uint8_t closed;          // the current log was read closed
} vqa_positions_t;

// The positions in a class block (after its two leading bytes, as request 5 reads them) and
// the hide flag that follows them; the next byte is the class's link state.
void vqa_positions_put(const vqa_model_t *model, const vqa_positions_t *p, uint8_t hidden,
                       uint8_t *class_block);
void vqa_positions_get(const vqa_model_t *model, const uint8_t *class_block, vqa_positions_t *p,
                       uint8_t *hidden);
// Offset in a class block of the first byte after the positions and the hide flag.
uint32_t vqa_positions_end(const vqa_model_t *model);

// One sample of a report: inputs 0..N-1 with their value, N latitude and N+1 longitude with
// the coordinate.
typedef struct vqa_sample_t {
    int32_t time;
    uint8_t kind;
    uint8_t input;
    int16_t value;
    double coordinate;
} vqa_sample_t;

// One log read: its metadata (texts, configuration, counts, times), the VOYAGE-LOGGER-B's
// log names, and its samples.
typedef struct vqa_report_t {
    vqa_log_meta_t meta{};
    char names[VQA_LOG_NAMES][VQA_TEXT_SIZE] = {};
    std::vector<vqa_sample_t> samples;
} vqa_report_t;

// A log known to be incomplete: read again when the logger reports a change.
typedef struct vqa_pending_t {
    uint32_t log_id;
    uint16_t records;
} vqa_pending_t;

// Request 3's unit (and request 4's acknowledgement): a logger's reports and the reading
// positions that cover exactly them.
typedef struct vqa_report_set_t {
    uint32_t serial = 0;
    std::vector<vqa_report_t> reports;
    uint16_t counter = 0;
    vqa_positions_t positions{};
} vqa_report_set_t;

// Request 1's record of one logger: the unit record and the revision it was copied at.
typedef struct vqa_logger_t {
    uint32_t serial = 0;
    uint32_t revision = 0;
    uint32_t class_edits = 0;    // the class counts its edits of the record's class block
    std::vector<uint8_t> record; // the model's unit size
    // The parts of the record written since the class last took them (bit k: the bytes from
    // k * vqa_unit_part on): request 1 adds those it copied, the class those it edits.
    uint64_t parts = 0;
    // The parts of the class block the class edited since request 1 took it back (with its
    // edits counted and none marked: all of the block).
    uint64_t class_parts = 0;
    // Where the record's bytes are when the class keeps them in a place of its own (record is
    // then empty and the bytes are the model's unit size): request 1 reads and writes them
    // there, under the list's guard.
    uint8_t *bytes = nullptr;
} vqa_logger_t;

// The bytes of a logger's record, wherever they are.
inline uint8_t *vqa_logger_data(vqa_logger_t &l) { return l.bytes ? l.bytes : l.record.data(); }
inline const uint8_t *vqa_logger_data(const vqa_logger_t &l) {
    return l.bytes ? l.bytes : l.record.data();
}
// Whether a logger's record is of the unit size `size` (else request 1 makes it again whole).
inline bool vqa_logger_sized(const vqa_logger_t &l, uint32_t size) {
    return l.bytes != nullptr || l.record.size() == size;
}

// The size of a record's part: at most 64 parts to a record, each a whole number of cache
// lines (VQA 64 bytes, VGB 192).
inline uint32_t vqa_unit_part(const vqa_model_t *model) {
    return ((model->unit->size + 63) / 64 + 63) & ~63u;
}
// The parts that hold the bytes [at, at + n) of a record.
inline uint64_t vqa_unit_parts_of(const vqa_model_t *model, uint32_t at, uint32_t n) {
    const uint32_t part = vqa_unit_part(model);
    uint64_t parts = 0;
    for (uint32_t k = at / part; n != 0 && k <= (at + n - 1) / part && k < 64; ++k)
        parts |= uint64_t(1) << k;
    return parts;
}

// Request 1's output: the loggers by ascending serial, two change counters and a word of the
// class's own. A class whose list is read by other threads names its lock as the guard:
// request 1 holds it around its pass over the loggers that changed (taking each one's client
// lock inside it) while it writes the list; it never resizes a record of the model's unit size. A copy it made
// before is brought up to date part by part (the parts the logger's record changed in since),
// so the class must change a record's bytes outside its class block only in its last-activity
// field, which request 1 writes with every copy. A class that writes fields of its own with a
// renewed record names its step as renewed: request 1 runs it on each logger whose record it
// renewed (the logger at `index` of the list), in the same hold of the guard, so that readers
// under the guard never see the record without them; it takes no lock.
typedef struct vqa_logger_list_t {
    std::vector<vqa_logger_t> loggers;
    uint32_t visible_changes = 0;
    uint32_t class_word = 0;
    uint32_t changes = 0;
    void (*guard)(void *user, bool enter) = nullptr;
    void *guard_user = nullptr;
    void (*renewed)(void *user, vqa_logger_t *logger, size_t index) = nullptr;
    void *renewed_user = nullptr;
} vqa_logger_list_t;

// Request 8's record.
typedef struct vqa_pending_set_t {
    uint32_t serial = 0;
    std::vector<vqa_pending_t> logs;
} vqa_pending_set_t;

// The requests with their records (a code without a row, or records of other sizes: 87).
using vqa_report_sets_t = std::vector<vqa_report_set_t>;
using vqa_loggers_t = std::vector<vqa_logger_t>;
using vqa_data_request = dev_request<VQA_REQ_DATA, dev_none, vqa_logger_list_t>;
using vqa_reports_request = dev_request<VQA_REQ_REPORTS, dev_none, vqa_report_sets_t>;
// The sets of request 3 the class stored: their reports are acknowledged.
using vqa_reports_taken_request = dev_request<VQA_REQ_REPORTS_TAKEN, vqa_report_sets_t>;
using vqa_restore_request = dev_request<VQA_REQ_RESTORE, vqa_loggers_t>;
using vqa_hide_request = dev_request<VQA_REQ_HIDE, uint32_t>;
using vqa_reading_request = dev_request<VQA_REQ_READING, uint8_t>;
using vqa_pending_request = dev_request<VQA_REQ_PENDING, vqa_pending_set_t>;

struct vqa_client_t;

struct vqa_ctx_t {
    const vqa_model_t *model = nullptr;
    ztlog_server_t server;
    uint32_t mode = 0;
    uint32_t attempts = 2;
    const dev_driver_request_t *request = nullptr; // the request being served (progress)
    uint8_t reading_enabled = 1;                    // request 7
    // Counts the changes of any client's reports or positions; request 3 scans the clients
    // only when it moved since a scan that found nothing.
    std::atomic<uint32_t> reports_revision{0};
    uint32_t reports_quiet_at = 0xFFFFFFFFu;
    ztlog_open_param_t proxy{};
};

// ---- the record (no locks) ----

// A logger's working state, as the unit record holds it.
typedef struct vqa_state_t {
    uint32_t serial;
    vqa_config_t config;
    uint8_t version[8];
    uint16_t level;
    uint8_t version_valid;
    vqa_current_t current;
    uint32_t queries, repeats;
    uint16_t config_read; // configuration counter of the last configuration read
    uint8_t class_block[2886];
    char dev_name[16];
    char texts[3][VQA_TEXT_SIZE];
    char names[VQA_LOG_NAMES][VQA_TEXT_SIZE];
    uint8_t texts_valid;
    uint32_t service_start; // monotonic seconds
    uint8_t state, clock_off, hidden, busy, reading;
    int32_t progress, progress_total;
    uint32_t last_activity; // monotonic seconds
} vqa_state_t;

// The state into a unit record of the model's layout (all of it written), and back.
void vqa_unit_encode(const vqa_model_t *model, const vqa_state_t *state, uint8_t *unit);
void vqa_unit_decode(const vqa_model_t *model, const uint8_t *unit, vqa_state_t *state);

// ---- the service (tests drive it with a scripted logger) ----

// The client of a serial, made without a thread (tests), or NULL.
vqa_client_t *vqa_test_client(vqa_ctx_t *ctx, uint32_t serial);
// One service of a logger through the given I/O, "set close" after it.
int vqa_service(vqa_ctx_t *ctx, vqa_client_t *client, const ztlog_io_t *io);

extern const dev_driver_t dev_vqa_driver;
extern const dev_driver_t dev_vgb_driver;
