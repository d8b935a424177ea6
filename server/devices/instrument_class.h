// The shared skeleton of the small instrument classes (HERACELL240, WXT520, WSH, SR50A, GPS,
// SEMLDA, I7188E, ADAM4017, MPP04, FLOW, CS450, MEMMERT, ZT691): each reads one instrument through its driver with one
// request per poll (or the few requests of its read function),
// keeps the answer as the device's current data and, for the measuring instruments, publishes
// named values as server variables and logs them into the data cache when the device's log is
// due. A class is one row (vqxs_instrument_class_t) and a query function that hands its row to
// vqxs_instrument_query; the skeleton answers every query from the row.
//
// Per poll: the next interval (the class's own, else poll_period, else 1000 ms); the class's
// request through the comm group's access queue; a failure goes to vqxs_device_comm_error and
// ends the poll; a good answer becomes the current data under the device lock, marks the
// calibration data in use (the classes that measure with it), records the communication time,
// sets status 0 with the record and, when the log is due, writes every variable at the log's
// time and flushes the device's tables.
//
// Values the instrument marks invalid are published and logged as their info string's
// invalid marker. Variables are published only while the device status is 0.
//
// Locks: the private record is written by the poll and read for the variables under the device
// lock; nothing else is taken inside it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "devices/device.h"
#include "devices/time_source.h"

// Largest request parameter (param1), current-data record and class-own configuration of the
// classes.
#define VQXS_INSTRUMENT_PARAM_MAX 16
#define VQXS_INSTRUMENT_DATA_MAX 268
#define VQXS_INSTRUMENT_OWN_MAX 144

// A class's own interval meaning "the device's poll_period, or 1000 ms when that is 0".
#define VQXS_INSTRUMENT_POLL_PERIOD 0xFFFFFFFFu
// The wait after a failed poll of a class whose own interval is 0 (its driver paces the polls
// while the instrument answers; one that fails at once must not make the poll loop spin).
#define VQXS_INSTRUMENT_RETRY_MS 1000u

// How a variable's validity is told.
enum {
    VQXS_INSTRUMENT_ALWAYS = 0,       // no validity byte
    VQXS_INSTRUMENT_VALID_IF_SET = 1, // valid when the byte is not 0
    VQXS_INSTRUMENT_BAD_IF_SET = 2,   // invalid when the byte is not 0
    // Always valid, but its data series is written only while the byte is not 0 (a channel the
    // instrument has switched off).
    VQXS_INSTRUMENT_LOGGED_IF_SET = 3,
};

// One published value: "<device>/<key>" as variable, "<table prefix>/<key>" as data series.
typedef struct vqxs_instrument_var_t {
    const char *key;
    const char *description;
    const char *info;
    uint16_t offset;  // byte position of the value in the current data
    uint8_t width;    // 2 (published in the low half of the value word) or 4
    uint8_t validity; // VQXS_INSTRUMENT_*
    uint16_t flag;    // byte position of the validity byte
    uint32_t invalid; // the info string's invalid marker
} vqxs_instrument_var_t;

// The private record of every instrument class (zeroed by the framework).
typedef struct vqxs_instrument_state_t {
    // First, where the time source reads a GPS device's fix: the fix's valid byte and time.
    vqxs_time_gps_record_t gps;
    uint32_t interval_ms; // the class's own interval (VQXS_INSTRUMENT_POLL_PERIOD: none)
    uint32_t param_size;  // 0: the request has no param1
    alignas(8) uint8_t param[VQXS_INSTRUMENT_PARAM_MAX];
    alignas(8) uint8_t own[VQXS_INSTRUMENT_OWN_MAX]; // the class's own configuration
    uint8_t answered; // the current data holds an answer
    alignas(8) uint8_t data[VQXS_INSTRUMENT_DATA_MAX];
} vqxs_instrument_state_t;

typedef struct vqxs_instrument_class_t vqxs_instrument_class_t;

struct vqxs_instrument_class_t {
    const char *keyword;
    const dev_driver_t *driver;
    uint32_t data_size;   // bytes of the current data (at most VQXS_INSTRUMENT_DATA_MAX)
    uint32_t answer_size; // bytes the driver answers into (0: no answer, the data stays 0)
    vqxs_record_serializer_t serializer;
    int32_t data_version;
    uint32_t request;          // the poll's driver request
    uint32_t queries;          // bit q set: query q answered (VQXS_QUERY_MATCH .. WRITE_VALUE)
    uint32_t calibration_type; // device type number of the calibration mark, 0 for none
    const vqxs_instrument_var_t *vars;
    uint32_t var_count;
    const vqxs_device_command_entry_t *commands; // the query 6 table (answered only in queries)
    // The class's keys (under the configuration lock): fills the state's interval and request
    // parameter and the driver's open parameter. NULL: no keys, open parameter none.
    int (*config)(vqxs_device_t *device, vqxs_device_config_t *config,
                  vqxs_instrument_state_t *state, const void **open_param);
    // After a good answer, under the device lock, instead of recording the present time as
    // the communication time. NULL: the present time.
    void (*answered)(vqxs_device_t *device, vqxs_instrument_state_t *state);
    uint16_t var_kind; // the kind the variables are created with
    // 1: the variables are published while the device does not communicate too, marked
    // invalid; 0: only while its status is 0.
    uint8_t vars_when_down;
    // The serial number of the calibration mark from the current data. NULL: the device id.
    uint32_t (*calibration_serial)(const vqxs_device_t *device, const uint8_t *data);
    // The driver requests of one poll, for a class that needs more than the one request:
    // each sent as `base` with its own code and parameters (vqxs_device_call), the answers
    // turned into the current data in `answer` (data_size bytes). `state` is a copy of the
    // private record taken under the device lock. 0 or the first failure. NULL: the row's
    // request with its parameter, the answer being the current data.
    int (*read)(vqxs_device_t *device, const vqxs_device_request_t *base,
                const vqxs_instrument_state_t *state, uint8_t *answer);
    // The device's inputs and variable slots; the first var_slots variables take slots 0, 1, ...
    uint32_t input_count;
    uint32_t var_slots;
};

#define VQXS_INSTRUMENT_Q(code) (1u << (code))

// The skeleton's answer to one query of the class's row.
int vqxs_instrument_query(const vqxs_instrument_class_t *row, vqxs_device_t *device, int32_t code,
                          void *arg);

// The configuration query for a class whose driver's open parameter lives on the caller's
// stack (texts of the device's keys): the row's keys as the skeleton reads them, then the driver
// opened with open_param unless the row's config hook gave one.
int vqxs_instrument_config(const vqxs_instrument_class_t *row, vqxs_device_t *device,
                           vqxs_device_config_t *config, const void *open_param);

// A variable's value word and validity from a current-data record: the value (16-bit values in
// the low half), or the variable's invalid marker when the record marks it invalid.
uint32_t vqxs_instrument_value(const vqxs_instrument_var_t *var, const uint8_t *data);

// The class query functions (registry rows).
int heracell240_device_query(vqxs_device_t *device, int32_t code, void *arg);
int wxt520_device_query(vqxs_device_t *device, int32_t code, void *arg);
int wsh_device_query(vqxs_device_t *device, int32_t code, void *arg);
int sr50a_device_query(vqxs_device_t *device, int32_t code, void *arg);
int gps_device_query(vqxs_device_t *device, int32_t code, void *arg);
int semlda_device_query(vqxs_device_t *device, int32_t code, void *arg);
int flow_device_query(vqxs_device_t *device, int32_t code, void *arg);
int cs450_device_query(vqxs_device_t *device, int32_t code, void *arg);
int i7188e_device_query(vqxs_device_t *device, int32_t code, void *arg);
int adam4017_device_query(vqxs_device_t *device, int32_t code, void *arg);
int mpp04_device_query(vqxs_device_t *device, int32_t code, void *arg);
int memmert_device_query(vqxs_device_t *device, int32_t code, void *arg);
int zt691_device_query(vqxs_device_t *device, int32_t code, void *arg);

// The rows, for tests.
extern const vqxs_instrument_class_t heracell240_instrument_class;
extern const vqxs_instrument_class_t wxt520_instrument_class;
extern const vqxs_instrument_class_t wsh_instrument_class;
extern const vqxs_instrument_class_t sr50a_instrument_class;
extern const vqxs_instrument_class_t gps_instrument_class;
extern const vqxs_instrument_class_t semlda_instrument_class;
extern const vqxs_instrument_class_t flow_instrument_class;
extern const vqxs_instrument_class_t cs450_instrument_class;
extern const vqxs_instrument_class_t i7188e_instrument_class;
extern const vqxs_instrument_class_t adam4017_instrument_class;
extern const vqxs_instrument_class_t mpp04_instrument_class;
extern const vqxs_instrument_class_t memmert_instrument_class;
extern const vqxs_instrument_class_t zt691_instrument_class;
