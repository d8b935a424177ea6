// The maker's two-letter command protocol of its air-flow probes and transmitters, written
// once for every driver that speaks it (ZT548SER first): request framing with the CRC-8, the
// answer check, the query with its attempts, the answer field readers, the calibration factor
// and table records and their write-and-verify procedure. The drivers' differences (spacing,
// pauses, time-outs, trace) are the rows of flow_variant_t.
//
// A request is two letters, argument characters, ":", the CRC-8 of every byte before it as two
// upper-case hex digits, CR LF. An answer has a leading byte that is not examined, the echo of
// the two letters, fixed-width fields, ":", the CRC-8 of everything before it, CR LF; its length
// is fixed per command. The CRC is the 1-Wire one (x^8 + x^5 + x^4 + 1, reflected), start 0xFF,
// no final inversion.
//
// No locks: a query runs on the device call's thread inside the channel's access queue.
#pragma once

#include <cstddef>
#include <cstdint>

struct comm_device_t;

// Longest request and answer of the protocol (FK extended form 61 bytes, FO 117 bytes,
// M0 200 bytes; the largest request, FW, is 60 bytes).
#define FLOW_REQUEST_MAX 96
#define FLOW_ANSWER_MAX 256

// How one driver runs the protocol.
typedef struct flow_variant_t {
    const char *trace_name;     // debug trace category name ("zt548ser")
    const int *trace;           // its category number
    uint32_t spacing_ms;        // a query this soon after the last success first sleeps this long
    uint32_t repeat_pause_ms;   // sleep before a repeat and after the last failed attempt
    uint32_t write_timeout_ms;
    uint32_t read_timeout_ms;
    bool clear_answer;          // zero the answer buffer before reading
    bool trace_steps;           // debug lines for tx, rx and done besides the framing errors
} flow_variant_t;

// The link of one driver context: channel, variant, the time of the last successful query and
// the driver's value-cache reset (called before a repeat and after a failed query).
typedef struct flow_link_t {
    comm_device_t *channel = nullptr;
    const flow_variant_t *variant = nullptr;
    uint64_t last_ok_ms = 0;
    bool has_last_ok = false;
    void (*reset_cache)(void *owner) = nullptr;
    void *owner = nullptr;
} flow_link_t;

// Calibration factor (read with FK, written with FW).
typedef struct flow_cal_factor_t {
    uint8_t status_flag;
    uint16_t value_a;
    char letter;
    uint8_t cal_year; // minus 2000
    uint8_t cal_month;
    float factor1;
    float factor2;
    float factor4;
    uint8_t has_factor4;
    float factor3;
    uint16_t probe_number;
    uint16_t value_b;
    uint8_t extended;
} flow_cal_factor_t;

#define FLOW_TABLE_POINTS 12

// Calibration table (read with FO, written with FZ and F2).
typedef struct flow_cal_table_t {
    uint16_t value_a;
    char letter;
    uint32_t y[FLOW_TABLE_POINTS];
    uint32_t x[FLOW_TABLE_POINTS];
    uint8_t count; // 4 or 12
    uint8_t twelve;
    uint8_t status_flag;
    uint8_t valid; // filled from the device; a write refuses a record without it
} flow_cal_table_t;

// Result of FW, FZ and F2: bits 0, 1, 2, 4, 5 and 6 of the answer's status word.
typedef struct flow_write_status_t {
    uint8_t flag[6];
} flow_write_status_t;

// Answer lengths.
#define FLOW_LEN_FR 12
#define FLOW_LEN_FV 12
#define FLOW_LEN_TE 16
#define FLOW_LEN_VS 10
#define FLOW_LEN_VR_SHORT 18
#define FLOW_LEN_VR_LONG 19
#define FLOW_LEN_FK_EXTENDED 61
#define FLOW_LEN_FK_SHORT 49
#define FLOW_LEN_FO_4 53
#define FLOW_LEN_FO_12 117
#define FLOW_LEN_STATUS 12
#define FLOW_LEN_DR 16
#define FLOW_LEN_RR 16

// The CRC-8 of bytes.
uint8_t flow_crc8(const void *data, size_t length);

// Frames a request in place: buffer holds `length` bytes ending in the ":SS\r\n" placeholder;
// the CRC digits replace "SS". The buffer must be larger than the request (the terminating
// zero lands at index length). 0, or 0x20000002 for a length below 6 or a buffer too small.
int flow_frame(const flow_link_t *link, char *buffer, size_t length, size_t size);

// Checks the received bytes of an answer: 0, 0x20000002 below 6 bytes, 13 when the last four
// bytes are not the upper-case CRC digits of the rest followed by CR LF.
int flow_check_answer(const flow_link_t *link, const char *answer, size_t received);

// Sends a framed request and reads an answer of exactly `expected` bytes into answer (whose
// size is at least expected), with the variant's spacing, two attempts, pauses, cache resets and
// flushes. The answer must pass the check and echo the request's two letters. 0 or the last
// attempt's error (a framing error at once; an answer that echoes other letters is 13).
int flow_query(flow_link_t *link, char *request, size_t length, size_t size, char *answer,
               size_t expected, const char *name);

// Builds the request from a printf format ending in ":SS\r\n" and runs flow_query. 0x20000002
// when the text does not fit FLOW_REQUEST_MAX.
int flow_send(flow_link_t *link, char *answer, size_t expected, const char *name,
              const char *format, ...) __attribute__((format(printf, 5, 6)));

// Field readers of an answer; i is the index of the field's first character and the caller has
// checked that the answer holds the field. A character that is not a hex digit counts 0.
uint32_t flow_hex(const char *answer, size_t i, unsigned digits);
int16_t flow_signed16(const char *answer, size_t i);
float flow_float(const char *answer, size_t i);
// Two digit characters d1 d2: d1 x 10 + d2.
uint16_t flow_decimal_pair(const char *answer, size_t i);

// Decoders of whole answers of the given length (the query has checked length and CRC).
// FK: the extended form is 61 bytes, the short 49; with_probe reads the probe number.
void flow_decode_cal_factor(const char *answer, size_t length, bool with_probe,
                            flow_cal_factor_t *out);
// FO: 53 bytes (4 points) or 117 (12 points); valid set.
void flow_decode_cal_table(const char *answer, size_t length, flow_cal_table_t *out);
void flow_decode_write_status(uint16_t word, flow_write_status_t *out);

// Writes the calibration factor with FW (extended form with value_b and factor4 when `extended`)
// and verifies it with FK: the device's refusal (non-zero status word) is 0 with the flags; a
// read-back that differs is 13. *factor_known is cleared whatever happens (the next poll reads
// FK again). keep_b: take value_b and extended from the written record before comparing.
// fk_length and with_probe describe the read-back FK answer.
int flow_write_cal_factor(flow_link_t *link, const flow_cal_factor_t *record, uint16_t identity,
                          bool extended, bool keep_b, size_t fk_length, bool with_probe,
                          bool *factor_known, flow_write_status_t *status, const char *name);

// Writes the calibration table with FZ (points 0-3 for 4 points) or FZ and F2 (0-5 and 6-11
// for 12), and verifies it with FO of fo_length bytes. The caller has checked valid and count.
// *table_known is cleared after each write query.
int flow_write_cal_table(flow_link_t *link, const flow_cal_table_t *record, uint16_t identity,
                         size_t fo_length, bool *table_known, flow_write_status_t *status,
                         const char *name, const char *read_name);

// What a poll of an air-flow device fills. The ZT548SER leaves the ZT702/ZT704 fields zero.
typedef struct flow_date_t {
    uint16_t year;
    uint8_t month;
} flow_date_t;

typedef struct flow_data_t {
    uint16_t id_number; // probe number (ZT548) or serial number
    uint8_t cal_year;   // minus 2000
    uint8_t cal_month;
    int16_t temperature1;
    int16_t temperature2;
    uint16_t air_flow; // hundredths of m/s
    uint8_t air_flow_valid;
    uint16_t voltage;
    uint8_t voltage_valid;
    uint8_t factor_valid;
    uint8_t table_read;
    uint8_t extended_form;
    uint8_t table_supported;
    uint32_t mode;
    uint32_t counter;
    uint8_t version[4]; // model letter, version number, second letter, second letter present
    flow_cal_factor_t cal_factor;
    flow_cal_table_t cal_table;
    uint8_t status[6];
    uint8_t complete;
    uint16_t protocol;
    flow_date_t dates[2];
    float rr_value;
} flow_data_t;

// Measurement mode and change counter.
typedef struct flow_mode_t {
    uint8_t mode;
    uint32_t counter;
} flow_mode_t;

// A mode request taken into a driver's mode and counter: the request's counter when it is ahead,
// else one more.
inline void flow_mode_take(const flow_mode_t &m, uint8_t *mode, uint32_t *counter) {
    *mode = m.mode;
    *counter = m.counter > *counter ? m.counter : *counter + 1;
}
