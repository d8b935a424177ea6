// Variable info strings and value cells.
//
// A measured value is kept in a 5-byte cell whose layout is chosen by a one-letter value type
// (b c w x s u r f D T). The info string of a measurement or alarm-period table says how to read
// its cells: "format|unit|mask|quantity|mode|min|max|invalid[|initial]|flags", for example
// "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7" (signed 16-bit tenths of °C, limits -200.0 and
// 550.0, 32767 marks an invalid reading). This module parses that text into vqxdb_info_t and
// converts, checks and formats cells by it.
//
// Every function works on caller-owned memory only; nothing is allocated, no lock is taken, and
// all functions may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#define VQXDB_VALUE_SIZE 5
#define VQXDB_INFO_TEXT_SIZE 20

// Info flags.
#define VQXDB_INFO_FLAG_INVALID 4    // the invalid marker applies
#define VQXDB_INFO_FLAG_INITIAL 8    // the initial value is a valid reading
#define VQXDB_INFO_FLAG_TIME_ONLY 16 // a time value (type T) is shown as time of day only

// Value kinds (the mode field).
#define VQXDB_MODE_COUNT 3
#define VQXDB_MODE_SAMPLE 4
#define VQXDB_MODE_MINIMUM 5
#define VQXDB_MODE_MAXIMUM 6
#define VQXDB_MODE_AVERAGE 7

// A parsed info string; all zero for an empty or refused text. Cells are 5 bytes, bytes 0-3
// little-endian, byte 4 used by type r only (the value's own number of decimals).
typedef struct vqxdb_info_t {
    char format[VQXDB_INFO_TEXT_SIZE]; // the type letter first, then e.g. "3.1"
    char unit[VQXDB_INFO_TEXT_SIZE];
    char mask[VQXDB_INFO_TEXT_SIZE]; // display mask, carried as is
    int32_t quantity;
    int32_t mode;
    uint8_t min[VQXDB_VALUE_SIZE];
    uint8_t max[VQXDB_VALUE_SIZE];
    uint8_t invalid[VQXDB_VALUE_SIZE];
    uint8_t initial[VQXDB_VALUE_SIZE];
    int32_t flags;
    int32_t scale; // 10 to the power of the decimals; 1 for f and for formats without decimals
} vqxdb_info_t;

// 0, or 0x20000002 for a text with fewer than 5 or more than 15 separators (the record is then
// all zero). A text without any separator gives the all-zero record and 0.
int vqxdb_info_parse(vqxdb_info_t *info, const char *text);

// Bytes of a cell of the format's letter: 1, 2, 4, 5 (r), or -1 for an unknown letter.
int vqxdb_value_size(const char *format);

// A cell's value as its letter reads it: the integers sign- or zero-extended by the letter
// (b, w and u unsigned; c, x, s, r, D and T signed; r without its decimals byte), f as the
// float. The one decoder of cells: this module and the backends' SQL values use it.
typedef struct vqxdb_cell_value_t {
    bool is_float;
    int64_t integer; // the value of an integer letter
    float real;      // the value of f
} vqxdb_cell_value_t;
// false (and out zero) for an unknown letter.
bool vqxdb_value_decode(const uint8_t *cell, char letter, vqxdb_cell_value_t *out);

// The cell as a store keeps it, into out (5 bytes), by the info string's letter (its first
// character). A float that is NaN or infinite is no reading: it is stored as the info's invalid
// marker when the marker applies (flags bit 2) and is a finite float itself; otherwise the cell
// cannot be stored and the answer is false (the store refuses that record). Every other cell,
// of any letter, is copied as it is (the letter's own bytes, the rest cleared; 4 bytes for an
// unknown letter).
bool vqxdb_value_stored_form(const char *info, const uint8_t *cell, uint8_t *out);

// Clears the 5-byte destination and copies the value (all 5 bytes for r).
bool vqxdb_value_copy(const vqxdb_info_t *info, const uint8_t *src, uint8_t *dst);

bool vqxdb_value_is_valid(const uint8_t *cell, const vqxdb_info_t *info);
// Both answer true for an unknown letter.
bool vqxdb_value_above_max(const uint8_t *cell, const vqxdb_info_t *info);
bool vqxdb_value_below_min(const uint8_t *cell, const vqxdb_info_t *info);

// The raw value, unscaled; a float is cut toward zero (and held within 32 bits).
bool vqxdb_value_to_int(const uint8_t *cell, const vqxdb_info_t *info, int32_t *out);
// The value divided by the format's decimals, unless raw is set or the type is f.
bool vqxdb_value_to_double(const uint8_t *cell, const vqxdb_info_t *info, double *out, bool raw);
// Stores the low bits of value as the letter says (f: converted to float); r is refused.
bool vqxdb_value_set_int(int64_t value, const vqxdb_info_t *info, uint8_t *out);
// Scales by the format's decimals and rounds half away from zero; r is refused.
bool vqxdb_value_from_double(double value, const vqxdb_info_t *info, uint8_t *out);
// Re-scales a cell from one format (e.g. "x3.1") to another (e.g. "s4.2", "f").
bool vqxdb_value_convert(const uint8_t *cell, const char *from, const char *to, uint8_t *out);

// Writes the value as text into out (at most size bytes with the terminator): durations as
// "1 d 02 h 03 m 04 s", times as local "YYYY.MM.DD hh:mm:ss" (or "hh:mm:ss"), numbers with the
// format's decimals, converted from src_unit to dst_unit (unit codes of common/units.h; 0 or
// equal codes leave the number alone) and with separator in place of the decimal point. "?"
// for an unknown letter or a refused conversion. Answers the number of characters written.
int vqxdb_value_format(const uint8_t *cell, const vqxdb_info_t *info, char *out, size_t size,
                       char separator, uint32_t src_unit, uint32_t dst_unit);

// Short name of a quantity code ("t", "rh", "p" ...); "" for an unknown code, never NULL.
const char *vqxdb_type_short_name(int quantity);
// "CNT", "SMP", "MIN", "MAX", "AVG" for the modes 3 to 7; "" for any other.
const char *vqxdb_mode_name(int mode);

// True when data written under info a can be read under info b: same value format (or one
// that only widens the type), unit and quantity. NULL, equal or unparsable texts are
// compatible. A refusal is traced (tag "db") with the two differing fields.
bool vqxdb_table_check_info(const char *a, const char *b);
