// What the receivers of the mobile-app loggers read from their loggers: the VQA logger (type
// item "VQX-ANDROID", 8 measuring inputs and a position) and the VOYAGE-LOGGER-B (type item
// "VGB", 60 wireless inputs and a position).
//
// Both speak the same ztdp dialect: a data packet of 16-bit little-endian words sent by the
// logger, a configuration answer, log metadata, per-input sample and position answers, and
// (VOYAGE-LOGGER-B only) the names of a log's sensors. The layouts differ only in sizes, word
// positions and packet types, so one code reads both and a constant vqa_model_t row says where
// each thing stands. Every reader takes the payload of an answer that passed
// ztdp_check_packet and returns 0, or 13 (data error) when the payload is not what it claims
// to be; nothing of the output is trusted after a non-zero result.
//
// Times: the loggers count seconds since 2015-01-01 00:00:00 UTC; the records hold Unix
// seconds.
#pragma once

#include <cstdint>
#include <vector>

#include "ztdp/ztlog_server.h"

// The loggers' epoch, 2015-01-01 00:00:00 UTC, in Unix seconds.
#define VQA_EPOCH 1420070400
// Per-input entries of the largest model: 60 inputs, latitude and longitude.
#define VQA_SLOTS_MAX 62
// Measuring inputs of the largest model.
#define VQA_INPUTS_MAX 60
// Events of the largest model's data packet.
#define VQA_EVENTS_MAX 125
// Configuration bytes and values of the largest model.
#define VQA_CONFIG_BYTES_MAX 30
// Sensor names of a VOYAGE-LOGGER-B log.
#define VQA_LOG_NAMES 30
// Longest text kept (plus the terminating zero).
#define VQA_TEXT_SIZE 64
// Input kinds the receivers give the position's two entries.
#define VQA_KIND_LATITUDE 11
#define VQA_KIND_LONGITUDE 12
// Input word of a position event in the data packet.
#define VQA_EVENT_POSITION 0xFFFFu
// Fixed part after the texts of a metadata answer at feature level 4 (VQA), and the firmware
// (major * 10000 + minor * 100 + patch) below which an answer of another length is read from
// its last that many bytes.
#define VQA_METADATA_FIXED_OLD 67
#define VQA_METADATA_REALIGN_BELOW 10317u

// Where a logger's record (the receivers' request code 1, and byte for byte the unit record
// clients read) holds each field, little-endian. Offsets 0 mark a field the model has not.
typedef struct vqa_unit_layout_t {
    uint32_t size; // 2712, 8968
    uint32_t kind, enabled, cfg_bytes, cfg_number, cfg_values, low, high, present, valid;
    uint32_t firmware, level, version_valid;
    uint32_t flag_a, flag_b, flag_c, below, above, extra_flags, values, stored;
    uint32_t log_id, records, report_counter, events;
    uint32_t event_time, event_input, event_value, event_longitude, event_latitude;
    uint32_t latitude, longitude, extra, position_valid, time, config_counter, data_valid;
    uint32_t queries, repeats, config_read;
    uint32_t class_block, class_block_size; // the block the device class owns
    uint32_t dev_name, texts, names, names_slots, texts_valid;
    uint32_t service_start, state, clock_off, hidden, busy, reading, progress, progress_total;
    uint32_t last_activity;
    uint8_t number; // the byte after the configuration bytes: 7, 6
} vqa_unit_layout_t;

extern const vqa_unit_layout_t vqa_unit_vqa;
extern const vqa_unit_layout_t vqa_unit_vgb;

// Where one model keeps what. Word numbers are those of a data packet that carries the
// optional u32 (words extra and extra + 1); below level_extra that pair is absent and every
// later word stands two places earlier.
typedef struct vqa_model_t {
    const char *name;           // "VQA", "VGB" (debug lines)
    uint32_t inputs;            // measuring inputs: 8, 60
    uint32_t events_max;        // events a data packet may carry: 60, 125
    uint16_t level_min;         // feature levels served
    uint16_t level_max;
    uint16_t level_extra;       // from this level on the packets carry the optional u32
    uint16_t level_flags;       // from this level on word 1 bits 8-11 are extra flags (0 none)
    uint16_t level_enabled;     // from this level on the configuration has the enabled byte
                                // (0: no enabled flags, an input with a kind is present)
    // Data packet words.
    uint32_t w_flags_ab;        // first word of flags A/B, 8 inputs a word
    uint32_t w_flags_c;         // first word of flag C, 8 inputs a word (low byte)
    uint32_t w_values;          // value of input 1
    uint32_t w_stored;          // the word carried unchanged
    uint32_t w_time;            // device time, low word first
    uint32_t w_log_id;          // current log id, low word first
    uint32_t w_records;         // records in the current log
    uint32_t w_config_counter;
    uint32_t w_report_counter;
    uint32_t w_latitude;        // IEEE single, low word first; longitude follows
    uint32_t w_extra;           // the optional u32
    uint32_t w_events;          // event count (low byte); the events follow
    // Configuration answer.
    uint32_t config_bytes;      // bytes kept as they are: 4, 30
    uint32_t config_values;     // u32 big-endian after them: 4, 30
    uint32_t config_kinds_at;   // first pair of kind bytes
    uint32_t config_limits_at;  // lower, upper threshold of input 1 (i16 big-endian)
    uint32_t config_enabled_at; // the enabled byte (level_enabled on)
    uint32_t config_length;     // bytes a configuration answer must hold (without the
                                // enabled byte)
    // Log metadata answer.
    uint32_t metadata_texts;    // texts after texts A and B: 4, 0
    bool metadata_low_halves;   // the values keep only their low 16 bits
    bool metadata_realign;      // old firmware's answers are read from their last 67 bytes
    // Packet types; answers are taken of the types t_metadata to t_last except t_close.
    uint8_t t_metadata, t_names, t_report, t_sensor_name, t_close, t_config, t_positions;
    uint8_t t_last;
    uint8_t t_texts[3]; // the three 64-byte texts, in the order read
    uint8_t t_text16;   // the 16-byte text (the logger's name), read after them
    uint32_t sensor_names; // sensor names read (packet t_sensor_name with index 0..n-1)
    // Logs without any configured and enabled sensor pair that ended this long ago are not
    // kept as reports, seconds (0: every log read is kept).
    uint32_t idle_log_age_s;
    // The pattern's row: type item, serial width, sizes, thread.
    const ztlog_member_t *member;
    const vqa_unit_layout_t *unit;
} vqa_model_t;

extern const vqa_model_t vqa_model_vqa;
extern const vqa_model_t vqa_model_vgb;
extern const ztlog_member_t vqa_member;
extern const ztlog_member_t vgb_member;

// The decoded data packet. Per-input arrays: inputs 1..N, then latitude and longitude. An
// event is a reading of an input (0..N-1) or a position (input N).
typedef struct vqa_current_t {
    uint8_t flag_a[VQA_SLOTS_MAX];
    uint8_t flag_b[VQA_SLOTS_MAX];
    uint8_t flag_c[VQA_SLOTS_MAX];
    uint8_t below[VQA_SLOTS_MAX];
    uint8_t above[VQA_SLOTS_MAX];
    uint8_t extra_flags[4];
    int16_t value[VQA_SLOTS_MAX];
    uint16_t stored_word;
    uint32_t log_id;
    uint16_t records;
    uint16_t report_counter;
    uint8_t events;
    int32_t event_time[VQA_EVENTS_MAX];
    uint8_t event_input[VQA_EVENTS_MAX];
    int16_t event_value[VQA_EVENTS_MAX];
    double event_longitude[VQA_EVENTS_MAX];
    double event_latitude[VQA_EVENTS_MAX];
    double latitude;
    double longitude;
    uint32_t extra;
    uint8_t position_valid;
    int32_t device_time;
    uint16_t config_counter;
    uint8_t data_valid;
} vqa_current_t;

// A logger's configuration, or the copy of it a log carries.
typedef struct vqa_config_t {
    uint8_t kind[VQA_SLOTS_MAX];    // latitude and longitude entries are 11 and 12
    uint8_t enabled[VQA_SLOTS_MAX]; // position entries always 1
    uint8_t bytes[VQA_CONFIG_BYTES_MAX];
    uint32_t values[VQA_CONFIG_BYTES_MAX];
    int16_t low[VQA_INPUTS_MAX];
    int16_t high[VQA_INPUTS_MAX];
    uint8_t present;                // inputs with a kind
    uint8_t valid;
} vqa_config_t;

// One log's metadata.
typedef struct vqa_log_meta_t {
    uint32_t id;
    char text_a[VQA_TEXT_SIZE];
    char text_b[VQA_TEXT_SIZE];
    char texts[4][VQA_TEXT_SIZE];   // texts C to F (VQA)
    vqa_config_t config;
    uint16_t records;               // 0xFFFF when count and end time both came as 0
    uint32_t start;                 // Unix seconds
    uint32_t end;                   // Unix seconds, 0 while the log is open
    uint32_t extra;
} vqa_log_meta_t;

// One entry of a sample or position answer.
typedef struct vqa_wire_sample_t {
    int32_t time; // Unix seconds
    int16_t value;
    double latitude;
    double longitude;
} vqa_wire_sample_t;

// What the first packet of a service tells about the logger.
typedef struct vqa_identity_t {
    uint8_t session[4];   // option 6: the session identifier answers must echo
    uint8_t version[8];   // item 16, as it came
    uint32_t firmware;    // major * 10000 + minor * 100 + patch
    uint16_t level;       // item 20, big-endian
    bool served;          // the level is one the model's service knows
} vqa_identity_t;

// True when a log read is not kept as a report: none of its sensor pairs (inputs 1-2, 3-4, ...)
// has an input with a kind and enabled, and it ended more than the model's idle-log age before
// now (Unix seconds).
bool vqa_log_dropped(const vqa_model_t *model, const vqa_log_meta_t *log, int64_t now);

// The identity of a logger's first packet of a service (a packet that passed
// ztdp_check_packet). 13 when option 6 is not 4 bytes, item 16 not 8 bytes or item 20 not 2
// bytes. A logger of a level outside the model's range has its identity taken and is not
// served (served false).
int vqa_identity_decode(const vqa_model_t *model, const uint8_t *packet, uint32_t length,
                        vqa_identity_t *out);

// The data packet (type 128) of a logger of that feature level; now is the server's clock
// (Unix seconds) for the clock-off flag. 13 for a packet shorter than its fixed words or its
// events, more events than the model takes, or an event of an input the model does not have;
// out is then unchanged.
int vqa_current_decode(const vqa_model_t *model, uint16_t level, const uint8_t *payload,
                       uint32_t length, vqa_current_t *out, uint8_t *clock_off, int64_t now);

// The configuration answer. 13 for an answer shorter than the bytes read (the enabled byte
// counts from its level on); out is then unchanged.
int vqa_config_decode(const vqa_model_t *model, uint16_t level, const uint8_t *payload,
                      uint32_t length, vqa_config_t *out);

// The below/above-range flags of every measuring input from its kind and value (both 1 when
// the configuration is not valid, the kind is 0 or the input disabled).
void vqa_range_flags(const vqa_model_t *model, const vqa_config_t *config,
                     vqa_current_t *current);

// A log metadata answer to a request for the first log at or after asked. *end is set when
// the logger has no such log (a single zero byte, or fewer than 20 bytes). 0x20000002 when the
// id is below the one asked, 13 for an answer cut inside its texts or fixed part. firmware is
// major * 10000 + minor * 100 + patch.
int vqa_metadata_decode(const vqa_model_t *model, uint16_t level, uint32_t firmware,
                        uint32_t asked, const uint8_t *payload, uint32_t length,
                        vqa_log_meta_t *out, bool *end);

// A sample (positions false) or position answer: *announced is the count the logger says is
// still to come, out gets the whole entries it carries, at most that many. 13 for an empty
// answer, or one that announces entries and carries none (the request would repeat for ever).
int vqa_samples_decode(bool positions, const uint8_t *payload, uint32_t length,
                       uint32_t *announced, std::vector<vqa_wire_sample_t> *out);

// A VOYAGE-LOGGER-B log names answer: shorter than 30 bytes leaves the names empty; otherwise
// 30 zero-terminated names, each kept to 63 characters. 13 when fewer are there.
int vqa_names_decode(const uint8_t *payload, uint32_t length,
                     char names[VQA_LOG_NAMES][VQA_TEXT_SIZE]);
