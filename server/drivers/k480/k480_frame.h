// K480 sensor bus: the reading record and the codec between it and one answer frame.
//
// A K480 sensor answers with a short frame of 6-bit characters: bit 6 of every byte but the
// first is an odd-parity mark, bit 7 is clear (7-bit line), the frame starts with 0x00 and ends
// with CR (0x0D). Two forms exist: the checksummed form (byte 1 = 0x01, byte 3 = the sensor's
// type code, two checksum characters before the CR) and the older legacy form (byte 1 = the
// status character, no checksum). One frame is at most K480_FRAME_MAX bytes, CR included.
//
// k480_frame_to_data parses a frame after parity removal (bytes 0x00..0x3F) into a reading;
// k480_data_to_frame formats a reading back into the frame as it goes on the bus (parity marks
// and checksum set). The codec is pure: no I/O, no allocation, no locks.
//
// k480_data_t is a kind (0 no reading, 1 a frame that was not recognised, 2..33 the readings
// below) followed by the reading of that kind. Every reading starts with the serial number.
// Flags are bytes holding 0 or 1 unless said otherwise; values are integers in the sensor's
// fixed-point unit. The layouts use natural alignment; their byte images are what
// k480_describe compares, so the field order and types are part of the interface. Where a frame
// carries each field, how the record and the description show it and what the simulator feeds
// it is listed once per kind in k480_kinds.h.
#pragma once

#include <cstddef>
#include <cstdint>

#define K480_FRAME_MAX 61
#define K480_CR 0x0D

// Kinds of k480_data_t.
#define K480_KIND_NONE 0
#define K480_KIND_UNKNOWN 1
#define K480_KIND_FIRST 2
#define K480_KIND_LAST 33

// Channel states of kind 9 (ZT-654).
#define K480_CH_VALID 0
#define K480_CH_ERROR 1
#define K480_CH_ABSENT 2

// 2 ZT-412D distance, 18 ZT-940 radiation/illuminance: checksummed, T 12 / T 3.
typedef struct k480_kind2_t {
    uint16_t serial;
    uint8_t a, b, c, d;
    int16_t value;
} k480_kind2_t;
typedef struct k480_kind18_t {
    uint16_t serial;
    uint8_t a, b, c, d;
    uint16_t value;
} k480_kind18_t;

// 3 ZT-414: temperature in 0.01 °C.
typedef struct k480_kind3_t {
    uint16_t serial;
    uint8_t a, b;
    int32_t temperature;
} k480_kind3_t;

// 4 ZT-418: two temperatures in 0.01 °C.
typedef struct k480_kind4_t {
    uint16_t serial;
    uint8_t a, b, c;
    int32_t temperature1;
    int32_t temperature2;
} k480_kind4_t;

// 5 ZT-643, 6 ZT-652 (humidity 0.1 %, temperature 0.1 °C), 24 ZT-652A (temperature 0.01 °C).
typedef struct k480_kind5_t {
    uint16_t serial;
    uint8_t a, b, c;
    uint16_t value1; // humidity
    int32_t value2;  // temperature
} k480_kind5_t;
typedef k480_kind5_t k480_kind6_t;
typedef k480_kind5_t k480_kind24_t;

// 7 ZT-652T: temperature in 0.1 °C.
typedef struct k480_kind7_t {
    uint16_t serial;
    uint8_t a, b;
    int16_t temperature;
} k480_kind7_t;

// 8 ZT-652E: the flags hold the bit values 4, 2, 1 when set.
typedef struct k480_kind8_t {
    uint16_t serial;
    int32_t temperature;
    uint8_t a, b, c;
} k480_kind8_t;

// 9 ZT-654: eight temperatures and their average (0.1 °C, or 0.01 °C in the six-character form).
typedef struct k480_kind9_t {
    uint16_t serial;
    uint8_t a;
    uint8_t six_char;  // 0 five-character fields, 1 six-character fields
    uint8_t state[8];  // K480_CH_*
    int16_t value[8];
    uint8_t avg_state; // K480_CH_*
    int16_t avg_value;
} k480_kind9_t;

// 10 ZT-661: pressure 0.1 hPa, humidity 0.1 %, temperature 0.1 °C.
typedef struct k480_kind10_t {
    uint16_t serial;
    uint8_t a, b, c, d;
    uint16_t pressure;
    uint16_t humidity;
    int16_t temperature;
} k480_kind10_t;

// 11 ZT-663: pressure (hPa or Pa by its flags).
typedef struct k480_kind11_t {
    uint16_t serial;
    uint8_t a, b, c, d;
    int16_t value;
} k480_kind11_t;

// 12 ZT-686/ZT-688: direction in degrees, speed in 0.1 m/s.
typedef struct k480_kind12_t {
    uint16_t serial;
    uint8_t a, b, c;
    uint16_t direction;
    uint16_t speed;
} k480_kind12_t;

// 13 ZT-695: water 0.01 mm, two resistances in ohm, three temperatures in 0.1 °C.
typedef struct k480_kind13_t {
    uint16_t serial;
    uint8_t a, b, c, d, e, f, g;
    uint16_t value1;
    int16_t value2, value3;
    int16_t value4, value5, value6;
} k480_kind13_t;

// 14 ZT-698: permittivity 0.1, conductance 0.1 mS/m, humidity 0.1 %, temperature 0.01 °C.
typedef struct k480_kind14_t {
    uint16_t serial;
    uint8_t a, b, c, d, e, f, g;
    uint16_t value1;
    uint16_t value2;
    int16_t value3;
    int16_t value4;
} k480_kind14_t;

// The block after the values of kinds 15 and 28 that the device class keeps; frames do not
// carry it and the parser clears only its first byte.
typedef struct k480_trailer_t {
    uint8_t state;
    uint8_t byte1;
    uint32_t word1;
    uint32_t word2;
    uint8_t byte2;
} k480_trailer_t;

// 15 ZT-702: value 1 temperature 0.1 °C, value 2 wind speed (0.1 or 0.01 m/s by flag e).
typedef struct k480_kind15_t {
    uint16_t serial;
    uint8_t a, b, c, d, e;
    int16_t value1;
    uint16_t value2;
    k480_trailer_t trailer;
} k480_kind15_t;

// 16 ZT-820, 17 ZT-824: CO2 (value 1) and temperature in 0.1 °C (value 2); flags = status bits
// 0-4 (bit 4: value 1 in the fine unit).
typedef struct k480_kind16_t {
    uint16_t serial;
    uint8_t flags;
    int16_t value1;
    int16_t value2;
} k480_kind16_t;
typedef k480_kind16_t k480_kind17_t;

// 19 ZT-941: two radiation channels.
typedef struct k480_kind19_t {
    uint16_t serial;
    uint8_t a, b, c, d;
    uint8_t present1, present2;
    uint8_t range1, range2; // 0..7
    int16_t value1;
    int16_t value2;
} k480_kind19_t;

// 20 ZT-944: O2 or gas concentration.
typedef struct k480_kind20_t {
    uint16_t serial;
    uint8_t a, b, c, d;
    uint8_t range;
    int16_t value;
} k480_kind20_t;

// 21 ZT-946: resistance in ohm.
typedef struct k480_kind21_t {
    uint16_t serial;
    uint8_t a, b, c;
    uint16_t value;
} k480_kind21_t;

// 22 ZT-948: pressure in 0.1 kPa.
typedef struct k480_kind22_t {
    uint16_t serial;
    uint8_t a, b;
    int16_t value;
} k480_kind22_t;

// 23 ZT-949: voltage, or current when a is set.
typedef struct k480_kind23_t {
    uint16_t serial;
    uint8_t range;
    uint8_t a, b, c;
    int16_t value;
} k480_kind23_t;

// 25 ZT-652AT/ATE/ATI: temperature in 0.01 °C.
typedef struct k480_kind25_t {
    uint16_t serial;
    uint8_t a, b, c, d, e;
    int32_t temperature;
} k480_kind25_t;

// 26 ZT-658: dry- and wet-bulb temperatures 0.01 °C, humidity 0.1 %.
typedef struct k480_kind26_t {
    uint16_t serial;
    uint8_t a, b, c;
    int32_t value1;
    int32_t value2;
    uint16_t value3;
} k480_kind26_t;

// 27 ZT-658T/TE: two temperatures in 0.01 °C; d is always the opposite of e.
typedef struct k480_kind27_t {
    uint16_t serial;
    uint8_t a, b, c, d, e;
    int32_t value1;
    int32_t value2;
} k480_kind27_t;

// 28 ZT-704: temperature 0.1 °C, wind speed, pressure 0.1 hPa.
typedef struct k480_kind28_t {
    uint16_t serial;
    uint8_t a, b, c, d, e;
    int16_t value1;
    uint16_t value2;
    uint32_t value3;
    k480_trailer_t trailer;
} k480_kind28_t;

// 29 ZT-952: particulate matter in µg/m3 (value 2 PM2.5, value 3 PM10).
typedef struct k480_kind29_t {
    uint16_t serial;
    uint8_t status; // the status character as received
    uint16_t value1, value2, value3;
} k480_kind29_t;

// 30 ZT-665: temperature 0.01 °C, humidity 0.1 %, pressure 0.1 hPa or 0.1 Pa, illuminance
// 0.001 lx, motion flags. Flags a..o in status order.
typedef struct k480_kind30_t {
    uint16_t serial;
    uint8_t a, b, c, d, e, f, g, h, i, j, k, l, m, n, o;
    uint16_t value1, value2, value3;
    uint32_t value4;
} k480_kind30_t;

// 31 ZT-656: pressure and differential pressure.
typedef struct k480_kind31_t {
    uint16_t serial;
    uint8_t a, b, c, d, e, f;
    uint16_t value1;
    uint16_t value2;
} k480_kind31_t;

// 32 ZT-318: dose rate 0.01 µSv/h and temperature 0.1 °C.
typedef struct k480_kind32_t {
    uint16_t serial;
    uint8_t status; // the status character as received
    int32_t value1;
    int16_t value2;
} k480_kind32_t;

// 33 ZT-633: body temperature with warning and alarm thresholds and a latch of the last
// alarm-relevant value.
typedef struct k480_kind33_t {
    uint16_t serial;
    uint8_t a, b, c, d, e, f, g, h;
    uint16_t value;
    uint16_t threshold1, threshold2;
    uint32_t latch_time; // seconds of the monotonic tick
    uint8_t latched_g, latched_h;
    uint16_t latched_value;
} k480_kind33_t;

typedef struct k480_data_t {
    uint32_t kind;
    union {
        uint16_t serial; // the first field of every reading
        k480_kind2_t k2;
        k480_kind3_t k3;
        k480_kind4_t k4;
        k480_kind5_t k5;
        k480_kind6_t k6;
        k480_kind7_t k7;
        k480_kind8_t k8;
        k480_kind9_t k9;
        k480_kind10_t k10;
        k480_kind11_t k11;
        k480_kind12_t k12;
        k480_kind13_t k13;
        k480_kind14_t k14;
        k480_kind15_t k15;
        k480_kind16_t k16;
        k480_kind17_t k17;
        k480_kind18_t k18;
        k480_kind19_t k19;
        k480_kind20_t k20;
        k480_kind21_t k21;
        k480_kind22_t k22;
        k480_kind23_t k23;
        k480_kind24_t k24;
        k480_kind25_t k25;
        k480_kind26_t k26;
        k480_kind27_t k27;
        k480_kind28_t k28;
        k480_kind29_t k29;
        k480_kind30_t k30;
        k480_kind31_t k31;
        k480_kind32_t k32;
        k480_kind33_t k33;
    };
} k480_data_t;

// Parses a frame given after parity removal. false (kind 1) when no CR lies within the first
// K480_FRAME_MAX bytes or byte 0 is not 0x00; otherwise true, with kind 1 for a frame that is
// not recognised and 2..33 for one that is. Fields are written in place: what a frame does not
// carry keeps the record's previous contents. Never reads past the CR it found; `size` bounds
// the bytes available (at most K480_FRAME_MAX are looked at).
bool k480_frame_to_data(const uint8_t *frame, size_t size, k480_data_t *data);

// Formats the reading as the frame goes on the bus (parity marks and checksum set) into a
// buffer of K480_FRAME_MAX bytes; returns the frame length including the CR. A kind outside
// 2..33 gives the two bytes 0x00, CR.
size_t k480_data_to_frame(const k480_data_t *data, uint8_t *frame);

// The odd-parity mark of one 6-bit value: the value with bit 6 set when bits 0-5 hold an even
// number of one bits.
uint8_t k480_parity_byte(uint8_t value);
// Sets the parity mark on every byte from byte 1 up to, not including, the first CR.
void k480_parity(uint8_t *frame, size_t size);
// Writes the 8-bit sum of bytes 0..length-4 as two characters at length-3 and length-2.
void k480_checksum(uint8_t *frame, size_t length);
// The receiver's check of a raw checksummed frame (parity marks still on): true when the sum of
// bytes 0..length-4 equals 16 x (low nibble of byte length-3) + low nibble of byte length-2.
bool k480_checksum_ok(const uint8_t *frame, size_t length);

// The scaled 16-bit code of kind 30's value 4, the illuminance in 0.001 lx: low byte m, high
// byte e (taken modulo 32), the value m x 2^e x 45. The sensor's codes end at e = 14, m = 255
// (188,006.4 lx); higher exponents decode to up to 255 x 2^31 x 45, beyond 32 bits.
#define K480_SCALED_CODE_MAX 0x0EFF
#define K480_SCALED_MAX 188006400u
uint64_t k480_scaled_decode(uint16_t code);
// The code nearest to value; K480_SCALED_MAX and more give K480_SCALED_CODE_MAX.
uint16_t k480_scaled_encode(uint64_t value);

// Signed decimal field of exactly `width` characters (blanks, '+' and other characters skipped,
// a '-' before the first digit negates).
int32_t k480_get_decimal(const uint8_t *field, size_t width);

// Single kinds for drivers that produce or read only those: exactly the rows of the tables.
size_t k480_format_kind6(const k480_kind6_t *reading, uint8_t *frame);
bool k480_parse_kind6(const uint8_t *frame, size_t length, k480_kind6_t *reading);
size_t k480_format_kind20(const k480_kind20_t *reading, uint8_t *frame);

// A sensor's answer frame handed out one byte a read, as the sensor sends it on its line: the
// virtual serial channel of a sensor whose reading a driver already holds. Between frames
// (position -1) the holder formats the next frame into `frame`, sets frame_valid and, with a
// valid frame, position 0.
struct k480_frame_feed_t {
    int32_t position = -1; // next byte to hand out; -1: no frame in progress
    uint8_t frame_valid = 0;
    uint8_t frame[K480_FRAME_MAX] = {};
};

// The sensor's answer delay before each frame, ms.
#define K480_ANSWER_DELAY_MS 500

// The next byte of the feed's frame into *out, after the answer delay before the frame's first
// byte; the CR (or the K480_FRAME_MAX-th byte) ends the frame. Without a valid frame: the
// delay, then 1460 (time-out).
int k480_frame_feed_next(k480_frame_feed_t *feed, uint8_t *out);
