/*
 * Builds the frames and answer lines the scripted channel is given, packs log bytes, and runs the
 * fixture that puts a device on that channel. Requests and answers share one LRC helper and differ
 * only in whether colons are skipped. The page builders return text without an LRC, so it still
 * has to pass through the answer framing.
 */
#include <cstdio>

#include "ahex_test.h"
#include "common/convert.h"
#include "common/sys/time.h"

namespace ahex_test {

namespace {

// The LRC brings the byte sum to a multiple of 256: "030000" sums to 3 and gets FD. An odd last
// digit counts as the high half of a pair.
std::string with_lrc(const std::string &text, bool skip_colons) {
    // The receiver's walk: pairs from index 0, one ":" skipped where a pair would start.
    auto at = [&](size_t i) { return i < text.size() ? hex_digit_value(text[i]) : 0; };
    unsigned sum = 0;
    for (size_t i = 0; i < text.size(); i += 2) {
        // A colon at the very end leaves no pair to count, so the sum stops there.
        if (skip_colons && text[i] == ':' && ++i >= text.size()) break;
        sum += unsigned(at(i) << 4 | at(i + 1));
    }
    char lrc[3];
    // The outer mask turns 0x100 into 00 when the sum is already a multiple of 256.
    snprintf(lrc, sizeof lrc, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return text + lrc + "\r\n";
}

} // namespace

std::string line(const std::string &text) { return with_lrc(text, true); }

std::string request(const std::string &code, const std::string &data) {
    return with_lrc(code + "00" + data, false);
}

void channel_fixture::SetUp() {
    // The clock goes in first and comes out last, so the device lives wholly on fake time.
    sys_fake_clock_install(1000000, 1700000000, 0);
    ASSERT_EQ(0, comm_device_library_init());
    ASSERT_EQ(0, vqx_test::fake_channel_register());
    script_ = vqx_test::fake_channel_script("fake:ahex");
    comm_device_init(&dev_);
    ASSERT_EQ(0, comm_device_create(&dev_, "fake:ahex"));
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
}

void channel_fixture::fresh_channel() {
    // Static, so a path is not used twice even across tests in one process.
    static int number = 0;
    comm_device_destroy(&dev_);
    const std::string path = "fake:ahex" + std::to_string(++number);
    script_ = vqx_test::fake_channel_script(path);
    comm_device_init(&dev_);
    ASSERT_EQ(0, comm_device_create(&dev_, path.c_str()));
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
}

void channel_fixture::TearDown() {
    comm_device_destroy(&dev_);
    comm_device_library_cleanup();
    vqx_test::fake_channel_reset();
    sys_fake_clock_remove();
}

} // namespace ahex_test

namespace ahex_test {

// Appends from the top bit down: put(5, 3) adds 1, 0, 1. More than 32 bits would shift past the
// value's width.
void bit_writer::put(uint32_t value, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) bits_.push_back(((value >> i) & 1) != 0);
}

std::vector<uint8_t> bit_writer::bytes() const {
    // Rounds up to whole bytes, so 9 bits take 2.
    std::vector<uint8_t> out((bits_.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits_.size(); i++) {
        if (bits_[i]) out[i / 8] |= uint8_t(0x80 >> (i % 8));
    }
    return out;
}

// One field {5, 3} gives bits 0101 and, once padded, the byte 0x50.
std::vector<uint8_t> log_record(const std::vector<std::pair<uint32_t, unsigned>> &fields) {
    bit_writer w;
    w.put(0, 1);
    for (const auto &f : fields) w.put(f.first, f.second);
    return w.bytes();
}

std::vector<uint8_t> log_header(uint8_t flags, uint32_t seconds, uint16_t interval) {
    return {flags,
            uint8_t(seconds >> 24),
            uint8_t(seconds >> 16),
            uint8_t(seconds >> 8),
            uint8_t(seconds),
            uint8_t(interval >> 8),
            uint8_t(interval)};
}

std::string page_state_text(unsigned page, uint8_t marker) {
    char text[32];
    snprintf(text, sizeof text, "041000:%02X00:00:%02X", page, unsigned(marker));
    return text;
}

// Reads exactly 256 bytes, so the caller's buffer must hold a full page. The text is 13 + 256 * 3
// = 781 characters.
std::string page_text(unsigned page, const uint8_t *bytes) {
    char head[16];
    snprintf(head, sizeof head, "041100:%02X0000", page);
    std::string text = head;
    for (size_t k = 0; k < 256; k++) {
        char b[4];
        snprintf(b, sizeof b, "%02X:", unsigned(bytes[k]));
        text += b;
    }
    return text;
}

} // namespace ahex_test
