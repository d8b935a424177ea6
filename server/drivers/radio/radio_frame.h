// Radio network of the base stations: the wire side both radio base drivers share.
//
// A base station (ZT516's DO-519, ZT529's ZT-531) is a Modbus RTU slave at unit 0. Every radio
// request to a sensor node is one transaction of vendor function 68: the request data carry the
// answer wait (100 ms units), the radio frame's length and the frame; the answer data carry two
// bytes nobody examines, the node's answer frame with its checksum and the base station's
// signal-strength byte for that frame. Functions 66/67 read and write the base station's
// configuration, 70 restarts it.
//
// This module holds the radio frame (short and long header forms, checksum), the command table,
// the answer checks and per-command decoders, the logger-page decoder, the signal-strength
// conversion and the building of a function-68 request. It is pure: no I/O, no locks, no clock.
// Addresses on the radio are 16-bit little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

struct modbus_raw_t;

// Result of a GET_NOISE answer that echoes another channel than the one asked for.
#define RADIO_E_CHANNEL 0x20000002

// Modbus side of the base station.
#define RADIO_UNIT 0
#define RADIO_FN_READ_CONFIG 66
#define RADIO_FN_WRITE_CONFIG 67
#define RADIO_FN_TRANSACT 68
#define RADIO_FN_RESET 70
#define RADIO_CONFIG_SIZE 130 // data of function 66's answer and function 67's request
#define RADIO_NOISE_REGISTER 50
#define RADIO_CHANNEL_MAX 15

#define RADIO_SIGNAL_NONE (-1000) // a signal strength that could not be read

// Radio frame.
#define RADIO_SHORT_HEADER 7 // bytes before the payload's second byte (kind byte included)
#define RADIO_LONG_HEADER 12
#define RADIO_FRAME_MAX 256 // length byte up to 255, then the checksum
#define RADIO_ANSWER_LEAD 2 // bytes of the function-68 answer before the node's frame

// Logger memory: a ring of 508 pages of 128 bytes.
#define RADIO_PAGES 508
#define RADIO_PAGE_SIZE 128
#define RADIO_PAGE_PART_SIZE 32 // READ_PAGE carries a quarter page
#define RADIO_PAGE_RECORD_BYTES 120

// Seconds from 1970-01-01 to 2000-01-01, the epoch of the nodes' clocks.
#define RADIO_EPOCH_2000 946684800u

// Base-station families; where the two differ in a command's kind or answer length.
#define RADIO_FAMILY_ZT516 0
#define RADIO_FAMILY_ZT529 1

// Commands (index of the command table).
enum radio_command_id_t {
    RADIO_CMD_READ_ALL,
    RADIO_CMD_GET_STATUS,
    RADIO_CMD_GET_TIME,
    RADIO_CMD_SET_TIME,
    RADIO_CMD_READ_BLOCK,
    RADIO_CMD_WRITE_BLOCK,
    RADIO_CMD_GET_LOGGER_STATUS,
    RADIO_CMD_READ_PAGE,
    RADIO_CMD_CLEAR_ALARM,
    RADIO_CMD_CLEAR_LOGGER,
    RADIO_CMD_START_LOGGER,
    RADIO_CMD_STOP_LOGGER,
    RADIO_CMD_SET_CANAL,
    RADIO_CMD_SET_POWER_SETTINGS,
    RADIO_CMD_SET_SIMULATOR_DATA,
    RADIO_CMD_SET_WOR,
    RADIO_CMD_SET_NEXT,
    RADIO_CMD_BROADCAST_LISTENING_MODE,
    RADIO_CMD_GET_NOISE,
    RADIO_CMD_BROADCAST_READ_ALL,
    RADIO_CMD_COUNT
};

// Answer length that stands for "any length" (a ZT529 READ_ALL); the Modbus master's value.
#define RADIO_ANSWER_ANY 0x8004u

// One row of the command table. Lengths are of the function-68 answer data for a direct node
// (5 more behind relays); `minimum` is the length that answer must exceed.
typedef struct radio_command_t {
    const char *name; // log name
    uint8_t kind;     // command kind (low nibble of the kind byte), ZT516
    uint8_t kind_zt529;
    bool mark;              // carries the stay-awake mark when the node has the route capability
    uint32_t answer_length; // ZT516
    uint32_t answer_length_zt529;
    uint32_t extra_wait_ms;
    uint8_t minimum;
    uint8_t echo_count; // payload bytes 1.. the answer must echo
    uint8_t echo[2];    // their values (GET_NOISE's channel is checked by its decoder)
} radio_command_t;

const radio_command_t *radio_command(int id);
uint8_t radio_command_kind(int id, int family);
uint32_t radio_command_answer_length(int id, int family);
// Answer length of a block read of `length` bytes (the table's row says 0).
uint32_t radio_block_answer_length(uint8_t length);

// The header fields of a node as the base station reaches it. A direct node: short form.
// Through relays: long form with the first relay (the ancestor the base station reaches
// directly), the number of hops between base station and node, and the first relay's wake mode
// in the kind byte.
typedef struct radio_addr_t {
    uint16_t node; // destination; for a broadcast the answer tells the node
    uint16_t own;  // the base station's own radio address
    bool direct;
    uint16_t first_relay; // long form only
    uint8_t hops;         // long form only: 1 or more
    uint8_t wake_mode;    // 0..3: of the node (short) or of the first relay (long)
    bool broadcast;       // accept any node address in the answer
} radio_addr_t;

// Builds a frame: header, kind byte, `payload` (the bytes after the kind byte), checksum.
// `marked`: the command is a mark command and the node has the route capability; `mark`: more
// requests follow (the stay-awake mark). Returns the frame's length (checksum included), or 0
// when it does not fit `size` or the length byte.
size_t radio_frame_encode(const radio_addr_t *addr, uint8_t *out, size_t size, uint8_t kind,
                          const uint8_t *payload, size_t payload_length, bool mark, bool marked);

// 8-bit sum of bytes 0..n-1 of a frame compared with byte n (n = byte 0); false when the frame
// is shorter than n + 1 bytes.
bool radio_frame_sum_ok(const uint8_t *frame, size_t size);
// Header checks of an answer frame: the control bits and the node address. 0 or 13; for a
// broadcast, *node is the answering node.
int radio_frame_check(const radio_addr_t *addr, const uint8_t *frame, size_t size, uint16_t *node);
// Offset of the payload (the kind byte) in a frame of that form.
size_t radio_frame_payload(const radio_addr_t *addr);

// An accepted answer: where the payload is and what the header told.
typedef struct radio_answer_t {
    const uint8_t *payload; // kind byte first
    size_t payload_length;  // bytes up to the checksum
    uint16_t node;          // the answering node
    uint8_t wake_mode;      // bits 6..7 of the kind byte
    int32_t base_signal;    // dBm at the base station, RADIO_SIGNAL_NONE when not sent
} radio_answer_t;

// Every check of a function-68 answer (`data`, `size` bytes as the Modbus master returned them)
// to command `id`: length above the minimum, frame length inside the answer, control bits, node
// address, kind byte, the command's echo bytes, checksum. 0 or 13.
int radio_answer_check(const radio_addr_t *addr, int id, int family, const uint8_t *data,
                       size_t size, radio_answer_t *out);

// Signal strength in dBm of a raw byte of the radio chip (also the noise register).
int32_t radio_signal_dbm(uint8_t raw);

// Per-command answers (payload byte numbers as the command table gives them).
typedef struct radio_status_t {
    uint8_t sensor_kind; // 1 temperature, 2 analog input
    uint8_t firmware;    // major x 100 + minor
    uint16_t identifier;
    uint8_t flags; // bit 5: humidity sensor fitted
    uint8_t further;
    int32_t node_signal; // dBm
    int32_t base_signal; // dBm
} radio_status_t;
int radio_decode_status(const radio_answer_t *a, radio_status_t *out);

typedef struct radio_time_t {
    uint32_t clock; // seconds since 1970
    int16_t word;   // passed on
    uint8_t further;
    int32_t node_signal;
} radio_time_t;
int radio_decode_time(const radio_answer_t *a, radio_time_t *out);

typedef struct radio_block_t {
    uint8_t length;
    uint8_t bytes[255];
    uint8_t further;
    int32_t node_signal;
} radio_block_t;
// `length`: the length asked for; the answer must carry exactly it.
int radio_decode_block(const radio_answer_t *a, uint8_t length, radio_block_t *out);

typedef struct radio_page_part_t {
    uint8_t bytes[RADIO_PAGE_PART_SIZE];
    uint32_t word32;
    uint16_t word16;
    uint8_t further;
    int32_t node_signal;
} radio_page_part_t;
int radio_decode_page_part(const radio_answer_t *a, radio_page_part_t *out);

typedef struct radio_noise_t {
    int32_t noise;   // dBm at the node
    int32_t further; // dBm
} radio_noise_t;
// 0, 13, or RADIO_E_CHANNEL when the answer is for another channel than `channel`.
int radio_decode_noise(const radio_answer_t *a, uint8_t channel, radio_noise_t *out);

// Request payloads (bytes after the kind byte); each returns its length.
size_t radio_payload_set_time(uint8_t *out, uint32_t seconds_since_2000);
size_t radio_payload_read_block(uint8_t *out, uint8_t start, uint8_t length);
// 0 when the block does not fit its 255 addresses or `length` is 0 or too long for one frame.
size_t radio_payload_write_block(uint8_t *out, uint8_t start, const uint8_t *bytes, size_t length);
size_t radio_payload_read_page(uint8_t *out, uint16_t page, uint8_t part);
size_t radio_payload_set_canal(uint8_t *out, uint8_t channel);
size_t radio_payload_set_power(uint8_t *out, uint8_t power);
size_t radio_payload_simulator(uint8_t *out, int16_t a, int16_t b, int16_t c);
size_t radio_payload_set_wor(uint8_t *out, uint8_t mode);
size_t radio_payload_set_next(uint8_t *out, uint16_t next);
size_t radio_payload_listening(uint8_t *out, bool silent);
size_t radio_payload_get_noise(uint8_t *out, uint8_t channel);
// The fixed payloads: GET_TIME, GET_LOGGER_STATUS, CLEAR_ALARM, CLEAR_LOGGER, START_LOGGER,
// STOP_LOGGER (empty for READ_ALL, GET_STATUS, BROADCAST_READ_ALL).
size_t radio_payload_fixed(uint8_t *out, int id);

// Base station configuration as the drivers keep it.
typedef struct radio_iface_cfg_t {
    uint8_t channel; // 0..15
    uint16_t own;    // the base station's radio address
    uint8_t power;   // ZT516 only
} radio_iface_cfg_t;
// Function 66 answer data (exactly 130 bytes). 0 or 13 (wrong length, channel over 15).
int radio_config_decode(const uint8_t *data, size_t size, radio_iface_cfg_t *out);
// Function 67 request data, RADIO_CONFIG_SIZE bytes (ZT529: power always 0).
void radio_config_encode(const radio_iface_cfg_t *cfg, int family, uint8_t *out);

// Per-hop answer wait of a node in wake mode 0..3, in ms.
uint32_t radio_wake_wait_ms(uint8_t mode);
#define RADIO_WAIT_NO_NODE 3000u

// One function-68 exchange to prepare. `wait_ms`: the node's wait summed over its route
// (RADIO_WAIT_NO_NODE without a node).
typedef struct radio_request_t {
    const uint8_t *frame;
    size_t frame_length;
    uint32_t wait_ms;
    uint32_t extra_wait_ms;
    bool node; // a request to a node (2 attempts), else the Modbus context's
    bool direct;
    uint32_t answer_length; // the command's, or RADIO_ANSWER_ANY
} radio_request_t;
// Fills `raw` for function 68: `data` (room for frame + 2) gets the wait byte (saturating at
// 255, 25.5 s), the frame length and the frame; `answer`/`answer_length` the caller's answer
// buffer (MODBUS_DATA_MAX bytes), *answer_length the answer's shape. 0, or 87 when the frame does
// not fit `data_size` or the length byte.
int radio_request_build(const radio_request_t *req, modbus_raw_t *raw, uint8_t *data,
                        size_t data_size, uint8_t *answer, uint32_t *answer_length);

// Time conversions of the nodes: minutes and seconds since 2000 to seconds since 1970.
uint32_t radio_minutes_to_time(uint32_t minutes);
uint32_t radio_seconds_to_time(uint32_t seconds);
// The same for status answers, where 0 means "none" and stays 0.
uint32_t radio_status_minutes_to_time(uint32_t minutes);
uint32_t radio_status_seconds_to_time(uint32_t seconds);

// One logger page, decoded. Records are read with radio_page_record.
typedef struct radio_page_t {
    bool in_use;
    bool humidity;    // every record holds a humidity value after the temperature
    uint8_t interval; // minutes
    uint32_t first;   // seconds since 1970 of record 0
    uint8_t count;    // records
} radio_page_t;
// 0, or 13 for a page whose record count does not fit its 120 record bytes (60 records, 30 with
// humidity), or (new firmware) whose checksum at bytes 6..7 is wrong. A page not in use decodes
// as 0 with no records.
int radio_page_decode(const uint8_t *page, bool new_firmware, radio_page_t *out);
// Record i (< count) of a decoded page: its time, temperature (tenths of a degree or the raw
// analog value) and humidity (tenths of a percent; 0 without humidity).
void radio_page_record(const uint8_t *page, const radio_page_t *p, uint32_t i, uint32_t *time,
                       int16_t *temperature, int16_t *humidity);
// The 16-bit sum the new firmware stores at bytes 6..7 (used bytes, without bytes 6 and 7).
uint16_t radio_page_sum(const uint8_t *page, uint8_t count, bool humidity);
