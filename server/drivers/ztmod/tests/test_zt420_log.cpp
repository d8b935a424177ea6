// The ZT420 log image decoder over pages built bit by bit: time headers, full and partial
// configurations, data entries of several sensor types and value widths, the page's end rules
// and the records that lie too far ahead.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ztmod/zt420.h"
#include "ztmod/zt420_log.h"

namespace {

// Writes bits most significant first, padding each entry to whole bytes.
class page_writer {
  public:
    explicit page_writer(uint8_t first = 1) : page_(ZT420_LOG_PAGE, 0xFF) { page_[0] = first; }
    void byte(uint8_t b) { page_[at_++] = b; }
    void header(uint32_t minutes, uint16_t interval) {
        byte(0x80);
        for (int i = 3; i >= 0; --i) byte(uint8_t(minutes >> (8 * i)));
        byte(uint8_t(interval >> 8));
        byte(uint8_t(interval));
    }
    // An entry whose bits start at bit `skip` of its first byte (after the tag's top bit, or
    // after a whole tag byte).
    void begin(uint8_t tag, unsigned skip) {
        bits_ = {};
        bit_count_ = 0;
        for (unsigned i = 0; i < skip; ++i) put((tag >> (7 - i)) & 1, 1);
    }
    void put(uint32_t value, unsigned n) {
        for (unsigned i = n; i-- > 0;) {
            bits_.push_back((value >> i) & 1);
            ++bit_count_;
        }
    }
    void end() {
        while (bits_.size() % 8 != 0) bits_.push_back(0);
        for (size_t i = 0; i < bits_.size(); i += 8) {
            uint8_t b = 0;
            for (int k = 0; k < 8; ++k) b = uint8_t(b << 1 | bits_[i + size_t(k)]);
            byte(b);
        }
    }
    const std::vector<uint8_t> &page() const { return page_; }

  private:
    std::vector<uint8_t> page_;
    size_t at_ = 1;
    std::vector<uint8_t> bits_;
    unsigned bit_count_ = 0;
};

// A full configuration: input 1 a humidity and temperature sensor (both slots, temperature in
// 15 bits), input 2 a wind sensor (speed only), the others none; modes 0.
void config(page_writer &w) {
    w.byte(0x81);
    w.begin(0, 0);
    w.put(0, 1), w.put(1, 4);           // input 1: type 1
    w.put(1, 1), w.put(1, 1), w.put(0, 1), w.put(1, 1); // e1 e0 wa wb
    w.put(0, 1), w.put(5, 4);           // input 2: type 5
    w.put(1, 1), w.put(0, 1);           // e1 e0
    for (int i = 2; i < 8; ++i) w.put(0, 1), w.put(0, 4);
    w.put(0x1234, 16);                  // input 1's word
    w.put(0x0042, 16);                  // input 2's word
    w.put(0, 3), w.put(0, 3);           // input 1: slots 0 and 1
    w.put(0, 3);                        // input 2: slot 1
    w.end();
}

void data(page_writer &w, uint32_t humidity, int32_t temperature, uint32_t speed, bool valid = true) {
    w.begin(0x00, 1);
    w.put(valid ? 0 : 1, 1), w.put(humidity, 10);
    w.put(0, 1), w.put(uint32_t(temperature) & 0x7FFF, 15);
    w.put(0, 1), w.put(speed, 12);
    w.end();
}

// A page of a time header, the full configuration and one data entry with v in every field.
page_writer one_entry(uint32_t minutes, uint16_t interval, uint32_t v, uint8_t first = 1) {
    page_writer w(first);
    w.header(minutes, interval);
    config(w);
    data(w, v, int32_t(v), v);
    return w;
}

constexpr uint32_t k_now = 2000000000u;

std::vector<zt420_log_record_t> decode(const std::vector<std::vector<uint8_t>> &pages) {
    std::vector<uint8_t> image;
    for (const auto &p : pages) image.insert(image.end(), p.begin(), p.end());
    return zt420_decode_log(image.data(), pages.size(), k_now);
}

TEST(Zt420Log, EntriesIntoRecords) {
    page_writer w;
    w.header(1000, 10);
    config(w);
    data(w, 455, -120, 33);
    data(w, 456, 2500, 34, false);
    const auto records = decode({w.page()});
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ(1000u * 60 + ZT420_CLOCK_EPOCH, records[0].time);
    EXPECT_EQ(records[0].time + 600, records[1].time);
    const zt420_log_input_t &in = records[0].inputs[0];
    EXPECT_EQ(6, in.kind);
    EXPECT_EQ(0x1234, in.word);
    EXPECT_EQ(455, in.values[0][0]);
    EXPECT_EQ(-120, in.values[1][0]);
    EXPECT_EQ(1, in.valid[0][0]);
    EXPECT_EQ(0, records[1].inputs[0].valid[0][0]);
    EXPECT_EQ(2500, records[1].inputs[0].values[1][0]);
    EXPECT_EQ(12, records[0].inputs[1].kind);
    EXPECT_EQ(33, records[0].inputs[1].values[1][0]);
    EXPECT_EQ(0, records[0].inputs[2].kind);
}

TEST(Zt420Log, PageRules) {
    // Data before any time header ends the page; the next page still counts.
    page_writer early;
    config(early);
    data(early, 1, 1, 1);
    const page_writer later = one_entry(2000, 1, 2);
    EXPECT_EQ(1u, decode({early.page(), later.page()}).size());

    // A page whose first byte is not 1 or 2 is skipped; an unknown tag ends its page.
    const page_writer skipped = one_entry(2000, 1, 2, 3);
    page_writer stopped;
    stopped.header(2000, 1);
    config(stopped);
    stopped.byte(0x90);
    data(stopped, 2, 2, 2);
    EXPECT_EQ(0u, decode({skipped.page(), stopped.page()}).size());

    // An interval above a day ends the page.
    const page_writer long_interval = one_entry(2000, 1441, 2);
    EXPECT_EQ(0u, decode({long_interval.page()}).size());

    // Records far ahead of the computer's clock do not count; the page order is sorted out.
    const uint32_t ahead = (k_now + 3600 - ZT420_CLOCK_EPOCH) / 60;
    const page_writer future = one_entry(ahead, 1, 9);
    const page_writer past = one_entry(1000, 1, 5);
    const page_writer earlier = one_entry(500, 1, 4);
    const auto r = decode({future.page(), past.page(), earlier.page()});
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(4, r[0].inputs[0].values[0][0]);
    EXPECT_EQ(5, r[1].inputs[0].values[0][0]);
}

TEST(Zt420Log, PartialConfigurationAndWidths) {
    page_writer w;
    w.header(100, 1);
    config(w);
    // Input 3 becomes a temperature sensor (type 6) with 17-bit values; input 1 keeps its
    // layout.
    w.byte(0x82);
    w.begin(0, 0);
    w.put(0, 1), w.put(2, 3);           // not the end; input 3
    w.put(0, 1), w.put(6, 4);           // type 6
    w.put(1, 1), w.put(0, 1), w.put(1, 1), w.put(1, 1); // e0, unused, wa, wb
    w.put(0xBEEF, 16);
    w.put(4, 3);                        // mode 4: two values
    w.put(1, 1);                        // the end
    w.end();
    w.begin(0x00, 1);
    w.put(0, 1), w.put(7, 10);          // input 1 slot 0
    w.put(0, 1), w.put(8, 15);          // input 1 slot 1
    w.put(0, 1), w.put(9, 12);          // input 2 slot 1
    w.put(0, 1), w.put(0x1FFFF, 17);    // input 3: -1
    w.put(0, 1), w.put(65535, 17);      // input 3: 65535 (bit 16 clear)
    w.end();
    const auto r = decode({w.page()});
    ASSERT_EQ(1u, r.size());
    EXPECT_EQ(7, r[0].inputs[2].kind);
    EXPECT_EQ(0xBEEF, r[0].inputs[2].word);
    EXPECT_EQ(-1, r[0].inputs[2].values[0][0]);
    EXPECT_EQ(65535, r[0].inputs[2].values[0][1]);
    EXPECT_EQ(9, r[0].inputs[1].values[1][0]);
}

} // namespace
