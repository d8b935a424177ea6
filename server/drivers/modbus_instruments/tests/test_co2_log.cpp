// CO2 logger log files and the ring reader: file headers as a table, the start time's byte
// order, a full read of a wrapped ring with its summary, and the follow state's re-read in a new
// minute and restart on a jump.
#include "modbus_instruments/co2_log.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace {

using co2_bytes = std::vector<uint8_t>;

co2_bytes co2_file(uint8_t period, uint8_t flags, uint32_t minutes, uint8_t a, uint8_t n, uint8_t b,
                   uint16_t first_value = 400) {
    co2_bytes f(CO2_FILE_SIZE, 0);
    f[0] = period;
    f[1] = flags;
    f[2] = static_cast<uint8_t>(minutes >> 8);
    f[3] = static_cast<uint8_t>(minutes);
    f[4] = a;
    f[5] = static_cast<uint8_t>(minutes >> 16);
    f[6] = b;
    f[7] = n;
    for (size_t i = 0; 9 + 2 * i < CO2_FILE_SIZE; ++i) {
        f[8 + 2 * i] = static_cast<uint8_t>((first_value + i) >> 8);
        f[9 + 2 * i] = static_cast<uint8_t>(first_value + i);
    }
    return f;
}

TEST(Co2Log, FileHeaders) {
    const struct {
        const char *what;
        co2_bytes file;
        co2_file_state_t state;
        int32_t count;
    } cases[] = {
        {"copies 12, 11 and N 12", co2_file(5, 0x80, 100, 12, 12, 11), CO2_FILE_OK, 12},
        {"copies 11, 12 and N 12", co2_file(5, 0x80, 100, 11, 12, 12), CO2_FILE_OK, 12},
        {"copies 12, 11 and N 13", co2_file(5, 0x80, 100, 12, 13, 11), CO2_FILE_INVALID, 0},
        {"period 0", co2_file(0, 0x80, 100, 12, 12, 12), CO2_FILE_INVALID, 0},
        {"60 single values", co2_file(5, 0x80, 100, 60, 60, 60), CO2_FILE_OK, 60},
        {"61 single values", co2_file(5, 0x80, 100, 61, 61, 61), CO2_FILE_INVALID, 0},
        {"30 pairs", co2_file(5, 0x81, 100, 30, 30, 30), CO2_FILE_OK, 30},
        {"31 pairs do not fit 120 bytes", co2_file(5, 0x81, 100, 31, 31, 31), CO2_FILE_INVALID, 0},
        {"clear file", co2_file(5, 0x00, 100, 12, 12, 12), CO2_FILE_CLEAR, 0},
    };
    for (const auto &c : cases) {
        log_file_slot_t s{};
        EXPECT_EQ(co2_file_decode(c.file.data(), c.file.size(), true, &s), c.state) << c.what;
        EXPECT_EQ(s.count, c.count) << c.what;
    }
}

TEST(Co2Log, StartTimePeriodAndValues) {
    // Bytes 5, 2, 3 = 0x0A, 0x00, 0x01: 655361 minutes after 2000.
    const co2_bytes f = co2_file(10, 0x81, 0x0A0001, 2, 2, 2, 0x1234);
    log_file_slot_t s{};
    ASSERT_EQ(co2_file_decode(f.data(), f.size(), true, &s), CO2_FILE_OK);
    EXPECT_EQ(s.start, 946684800u + 39321660u);
    EXPECT_EQ(s.period, 600);
    EXPECT_EQ(s.pair, 1);
    EXPECT_EQ(s.negate, 1); // bit 1 clear
    EXPECT_EQ(s.samples[0], 0x1234);
    EXPECT_EQ(s.samples[3], 0x1237);
    const co2_bytes g = co2_file(10, 0x82, 0x0A0001, 2, 2, 2);
    ASSERT_EQ(co2_file_decode(g.data(), g.size(), true, &s), CO2_FILE_OK);
    EXPECT_EQ(s.negate, 0);
    ASSERT_EQ(co2_file_decode(f.data(), f.size(), false, &s), CO2_FILE_OK);
    EXPECT_EQ(s.negate, 0); // models without the flag
}

// A device's ring: files by number, each with its header; the reader counts the reads.
struct co2_ring {
    std::map<uint16_t, co2_bytes> files;
    std::vector<uint16_t> reads;
};

int co2_ring_read(void *user, uint16_t n, log_file_slot_t *slot) {
    auto *ring = static_cast<co2_ring *>(user);
    ring->reads.push_back(n);
    auto it = ring->files.find(n);
    const co2_bytes empty(CO2_FILE_SIZE, 0);
    const co2_bytes &f = it == ring->files.end() ? empty : it->second;
    co2_file_decode(f.data(), f.size(), true, slot);
    return 0;
}

TEST(Co2Log, FullReadOfAWrappedRingThenFollow) {
    // Every file holds 10 samples 5 minutes apart; file n starts at minute 100 x n, the current
    // file is 3 and file 4 holds samples: the ring has wrapped (the oldest file is 4).
    co2_ring ring;
    for (uint16_t n = 1; n <= CO2_FILES; ++n) {
        const uint32_t order = n >= 4 ? n - 4u : n + 504u; // 4 oldest ... 3 newest
        ring.files[n] = co2_file(5, 0x80, 100000 + 100 * order, 10, 10, 10);
    }
    std::vector<log_file_slot_t> slots(CO2_FILES + 1);
    co2_reader_t r{};
    co2_report_t rep{};
    ASSERT_EQ(co2_log_step(&r, slots.data(), 3, -1, co2_ring_read, &ring, &rep), 0);
    EXPECT_EQ(rep.total, -1);
    EXPECT_EQ(r.state, 1);
    EXPECT_EQ(r.total, CO2_FILES);
    int steps = 0;
    while (r.state != 2 && steps < 3 * CO2_FILES) {
        ASSERT_EQ(co2_log_step(&r, slots.data(), 3, -1, co2_ring_read, &ring, &rep), 0);
        ++steps;
    }
    EXPECT_EQ(steps, CO2_FILES);
    EXPECT_EQ(rep.total, 10 * CO2_FILES);
    EXPECT_EQ(rep.per_mille, 1000);
    const uint32_t first = (100000 + 15778080u) * 60u;
    EXPECT_EQ(rep.first, static_cast<int32_t>(first));
    EXPECT_EQ(rep.last, static_cast<int32_t>(first + 507u * 100 * 60 + 9u * 300));

    // Follow: same file, same minute: only a report; a new minute re-reads file 3; the next file
    // is read; a jump restarts the reading.
    const int64_t t0 = 1800000000 + 59; // second 59 of its minute
    ring.reads.clear();
    ASSERT_EQ(co2_log_step(&r, slots.data(), 3, t0, co2_ring_read, &ring, &rep), 0);
    ASSERT_EQ(co2_log_step(&r, slots.data(), 3, t0 + 4, co2_ring_read, &ring, &rep), 0); // second 3
    EXPECT_EQ(ring.reads, std::vector<uint16_t>{3});
    ASSERT_EQ(co2_log_step(&r, slots.data(), 4, t0 + 10, co2_ring_read, &ring, &rep), 0);
    EXPECT_EQ(ring.reads, (std::vector<uint16_t>{3, 4}));
    EXPECT_EQ(r.state, 2);
    ASSERT_EQ(co2_log_step(&r, slots.data(), 19, t0 + 20, co2_ring_read, &ring, &rep), 0);
    EXPECT_EQ(r.state, 0);
    EXPECT_EQ(rep.total, -1);
}

TEST(Co2Log, UnwrappedAndEmptyRings) {
    co2_ring ring;
    for (uint16_t n = 1; n <= 3; ++n)
        ring.files[n] = co2_file(5, 0x80, 1000 * n, 4, 4, 4);
    std::vector<log_file_slot_t> slots(CO2_FILES + 1);
    co2_reader_t r{};
    co2_report_t rep{};
    ASSERT_EQ(co2_log_step(&r, slots.data(), 3, -1, co2_ring_read, &ring, &rep), 0);
    EXPECT_EQ(r.total, 3);
    for (int i = 0; i < 10 && r.state != 2; ++i)
        ASSERT_EQ(co2_log_step(&r, slots.data(), 3, -1, co2_ring_read, &ring, &rep), 0);
    EXPECT_EQ(rep.total, 12);
    EXPECT_EQ(rep.per_mille, (3 * 1000 + 254) / 508);
    co2_reader_t e{};
    ASSERT_EQ(co2_log_step(&e, slots.data(), 0, -1, co2_ring_read, &ring, &rep), 0);
    EXPECT_EQ(e.state, 2);
    EXPECT_EQ(rep.total, 0);
}

} // namespace
