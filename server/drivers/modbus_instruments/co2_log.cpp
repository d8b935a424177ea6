// CO2 loggers: log files and the ring reader.
#include "modbus_instruments/co2_log.h"

#include <cstring>

namespace {

// Turns raw logger files into sample slots and keeps a caller's slot array in step with the
// device's ring, reading at most one file per step. A caller repeats co2_log_step with the
// device's current file number; the step fetches through the read callback, and co2_log_summary
// then totals the slots and pulls apart overlapping files. The slot array needs 509 entries,
// because files are indexed from 1 and entry 0 is cleared too.
constexpr uint32_t k_co2_epoch_minutes = 15778080; // 2000-01-01 in minutes since 1970

// Needs a count of at least 1: with start 1000, period 60 and count 3 the last sample is at 1120.
uint32_t co2_file_last(const log_file_slot_t &s) {
    return s.start + static_cast<uint32_t>(s.period) * static_cast<uint32_t>(s.count - 1);
}

} // namespace

co2_file_state_t co2_file_decode(const uint8_t *f, size_t size, bool negate_bit,
                                 log_file_slot_t *slot) {
    std::memset(slot, 0, sizeof *slot);
    if (size < CO2_FILE_SIZE) return CO2_FILE_INVALID;
    if ((f[1] & 0x80) == 0) return CO2_FILE_CLEAR;
    const uint8_t period = f[0];
    const uint8_t n = f[7];
    const bool pair = (f[1] & 0x01) != 0;
    // The samples must fit the file's 120 value bytes: 60 single values or 30 pairs.
    const uint32_t max = pair ? CO2_SAMPLES_MAX / 2 : CO2_SAMPLES_MAX;
    // A count of 0 with a matching copy passes as valid, so users of a slot test its count and not
    // the file state.
    if ((n != f[4] && n != f[6]) || n > max || period == 0) return CO2_FILE_INVALID;
    const uint32_t minutes = (uint32_t{f[5]} << 16) | (uint32_t{f[2]} << 8) | f[3];
    slot->count = n;
    // Even the largest 24-bit minute count gives 1953317700 s, so the time still fits the signed
    // fields of the summary.
    slot->start = (minutes + k_co2_epoch_minutes) * 60u;
    slot->period = period * 60;
    slot->pair = pair ? 1 : 0;
    slot->negate = negate_bit && (f[1] & 0x02) == 0 ? 1 : 0;
    const uint32_t values = n * (pair ? 2u : 1u);
    for (uint32_t i = 0; i < values; ++i)
        slot->samples[i] = static_cast<uint16_t>((f[8 + 2 * i] << 8) | f[9 + 2 * i]);
    return CO2_FILE_OK;
}

co2_summary_t co2_log_summary(log_file_slot_t *slots, uint16_t last) {
    co2_summary_t s{0, -1, -1};
    if (last < 1 || last > CO2_FILES) return s;
    const log_file_slot_t &l = slots[last];
    if (l.count > 0) {
        s.total = l.count;
        s.last = static_cast<int32_t>(co2_file_last(l));
        s.first = static_cast<int32_t>(l.start);
    }
    uint16_t after = last;
    uint16_t f = co2_prev(last);
    for (int i = 1; i < CO2_FILES; ++i, f = co2_prev(f)) {
        log_file_slot_t &slot = slots[f];
        if (slot.count <= 0) continue;
        s.total += slot.count;
        const log_file_slot_t &next = slots[after];
        // Walking from newest to oldest lets a shift carry on into older files. With next.start
        // 1000, period 60 and count 3, the start becomes 820 and the last sample 940, one period
        // before the next file.
        if (next.count > 0 && co2_file_last(slot) >= next.start)
            slot.start =
                next.start - static_cast<uint32_t>(slot.period) * static_cast<uint32_t>(slot.count);
        s.first = static_cast<int32_t>(slot.start);
        // Reached when the current file is empty: the newest file with samples gives the end time.
        if (s.last < 0) s.last = static_cast<int32_t>(co2_file_last(slot));
        after = f;
    }
    return s;
}

int co2_log_step(co2_reader_t *r, log_file_slot_t *slots, uint16_t n, int64_t clock,
                 co2_read_file_t read, void *user, co2_report_t *report) {
    int rc = 0;
    *report = co2_report_t{-1, 0, -1, -1};
    switch (r->state) {
    case 0: {
        r->summary = co2_summary_t{0, -1, -1};
        for (int i = 0; i <= CO2_FILES; ++i)
            slots[i].count = 0;
        r->last = n;
        if (n == 0) {
            r->total = 0;
            r->state = 2;
            break;
        }
        if (n == CO2_FILES) {
            r->next = 1;
            r->total = CO2_FILES;
        } else {
            // Samples in the file after the current one mean the ring has wrapped, so that file is
            // the oldest and all 508 are read. Otherwise only files 1 to n are in use.
            rc = read(user, static_cast<uint16_t>(n + 1), &slots[n + 1]);
            if (rc != 0) return rc;
            if (slots[n + 1].count > 0) {
                r->next = static_cast<uint16_t>(n + 1);
                r->total = CO2_FILES;
            } else {
                r->next = 1;
                r->total = n;
            }
        }
        r->read = 0;
        r->clock = -1;
        r->state = 1;
        r->clock = clock;
        return 0;
    }
    case 1: {
        rc = read(user, r->next, &slots[r->next]);
        if (rc != 0) return rc;
        if (r->read < r->total) ++r->read;
        report->per_mille =
            r->total > 0 ? static_cast<int32_t>((r->read * 1000u + r->total / 2) / r->total) : 1000;
        if (r->next == r->last) {
            // The device may have moved to another file during the read; the target then moves
            // with it and reading goes on.
            if (n == r->last) {
                r->summary = co2_log_summary(slots, r->last);
                r->state = 2;
            } else {
                r->last = n;
                if (r->total < CO2_FILES) r->total = n;
            }
        }
        r->next = co2_next(r->next);
        r->clock = clock;
        if (r->state != 2) return 0;
        break;
    }
    default: {
        const bool same = n == r->last;
        // The second within the minute falling, say from 59 to 2, shows that a minute has passed,
        // so the current file is read again for new samples.
        const bool new_minute = same && clock >= 0 && r->clock >= 0 && clock % 60 < r->clock % 60;
        if (same && !new_minute) break;
        if (new_minute || n == co2_next(r->last)) {
            r->next = r->last = n;
            rc = read(user, n, &slots[n]);
            if (rc != 0) return rc;
            r->summary = co2_log_summary(slots, r->last);
            if (r->total < CO2_FILES) r->total = n;
            break;
        }
        // The current file jumped by more than one, so the slots no longer match the ring and the
        // full read starts over.
        r->state = 0;
        r->clock = clock;
        return 0;
    }
    }
    r->clock = clock;
    report->total = r->summary.total;
    // Outside a full read this is the share of the ring in use, not progress: 100 files give 197.
    report->per_mille =
        static_cast<int32_t>((uint32_t{r->total} * 1000u + CO2_FILES / 2) / CO2_FILES);
    report->first = r->summary.first;
    report->last = r->summary.last;
    return 0;
}
