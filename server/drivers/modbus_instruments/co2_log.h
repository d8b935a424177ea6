// CO2 loggers (ZT820, ZT824): the log file of their 508-file ring and the reading of the ring.
//
// A log file is 128 bytes read with Modbus function 20: a header (period, flags, a 24-bit start
// time in minutes since 2000 spread over bytes 5, 2, 3, the sample count N with two copies) and
// up to 60 16-bit big-endian values, or 30 pairs (CO2, temperature). Files are numbered 1..508;
// the one after 508 is 1. This module is pure: the drivers read the files and the registers.
#pragma once

#include <cstddef>
#include <cstdint>

#define CO2_FILES 508
#define CO2_FILE_SIZE 128
#define CO2_SAMPLE_BYTES 120 // bytes 8..127
#define CO2_SAMPLES_MAX 60

typedef struct log_file_slot_t {
    int32_t count;  // samples
    uint32_t start; // s since 1970
    int32_t period; // s
    uint8_t negate; // the first value is to be negated (ZT820)
    uint8_t pair;   // two values per sample
    uint16_t samples[CO2_SAMPLES_MAX];
} log_file_slot_t;

// Why a file holds no samples.
enum co2_file_state_t { CO2_FILE_OK, CO2_FILE_CLEAR, CO2_FILE_INVALID };

// Decodes one file into the slot (count 0 for a clear or invalid file). A file is valid when N
// equals copy A or copy B, the period is not 0 and its samples fit the 120 sample bytes (60
// single values, 30 pairs). `negate_bit`: bit 1 of the flags, clear, asks for negation.
co2_file_state_t co2_file_decode(const uint8_t *file, size_t size, bool negate_bit,
                                 log_file_slot_t *slot);

typedef struct co2_summary_t {
    int32_t total;
    int32_t first, last; // s since 1970, -1 when none
} co2_summary_t;

inline uint16_t co2_next(uint16_t file) {
    return file >= CO2_FILES ? 1 : static_cast<uint16_t>(file + 1);
}
inline uint16_t co2_prev(uint16_t file) {
    return file <= 1 ? CO2_FILES : static_cast<uint16_t>(file - 1);
}

// Summary of the ring ending at file `last` (slots[1..508]); moves the start of a file whose
// last sample is not before the start of the file after it back before that start.
co2_summary_t co2_log_summary(log_file_slot_t *slots, uint16_t last);

// The reading state of the ring.
typedef struct co2_reader_t {
    int state;      // 0 start, 1 full read, 2 follow
    uint16_t last;  // L: last known current file
    uint16_t next;  // R: next file to read
    uint16_t total; // T: files to read
    uint16_t read;  // K: files read
    int64_t clock;  // C: last clock seen, -1 none
    co2_summary_t summary;
} co2_reader_t;

typedef struct co2_report_t {
    int32_t total; // -1 while a full read is in progress
    int32_t per_mille;
    int32_t first, last;
} co2_report_t;

// Reads file n (1..508) into slots[n]; 0 or an error.
typedef int (*co2_read_file_t)(void *user, uint16_t n, log_file_slot_t *slot);

// One step with the device's current file `current` (0..508) and its clock (-1: none). The
// full read is bounded: every step of state 1 reads one file, at most 508 of them.
int co2_log_step(co2_reader_t *r, log_file_slot_t *slots, uint16_t current, int64_t clock,
                 co2_read_file_t read, void *user, co2_report_t *report);
