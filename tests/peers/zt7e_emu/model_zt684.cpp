// The ZT684 weather station's commands, its records and its firmware programming.
#include "zt7e_emu.h"

namespace zt7e_emu {

namespace {

// Block lengths by type: statistics form, instant form.
const uint8_t k_stat_len[14] = {1, 5, 28, 108, 40, 16, 28, 18, 30, 16, 17, 53, 3, 16};
const uint8_t k_inst_len[14] = {1, 5, 8, 28, 10, 6, 8, 8, 10, 6, 7, 13, 3, 6};

} // namespace

// type indexes the length tables unchecked and must be 0 to 13. The length includes the type byte,
// so type 0 is that byte alone. The rest steps by 13 from the seed: seed 1 gives 14, 27, 40 and so
// on.
std::string zt684_block(unsigned type, bool instant, unsigned seed) {
    const size_t n = instant ? k_inst_len[type] : k_stat_len[type];
    std::string b(n, '\0');
    b[0] = char(type);
    for (size_t i = 1; i < n; i++)
        b[i] = char((seed + 13 * i) & 0xFF);
    if (type == 3) {
        // Values 1, 3, 5 and 7 present.
        for (size_t k = 0; k < 8; k++)
            b[4 + k] = char(k % 2 == 0 ? 1 : 0);
    }
    return b;
}

// Only pads: a list of nine or more blocks comes back as it was.
std::vector<std::string> zt684_nine(std::vector<std::string> blocks) {
    while (blocks.size() < 9)
        blocks.push_back(zt684_block(0, false, 0));
    return blocks;
}

std::string zt684_statistics(uint32_t time, uint16_t period, const std::vector<std::string> &blocks) {
    std::string s = be32(time) + be16(period);
    for (const std::string &b : blocks)
        s += b;
    return s;
}

// The zero byte in front moves the time to offset 1. A statistics body starts with the time
// itself, whose high byte is 0x65 for 1700000000.
std::string zt684_instant(uint32_t time, const std::vector<std::string> &blocks) {
    std::string s = std::string(1, '\0') + be32(time);
    for (const std::string &b : blocks)
        s += b;
    return s;
}

// The steps lie at 21, 31 and 34: level 20 gives 115 bytes, 21 gives 117, 31 gives 188, and 34 or
// more gives 189, the size of the default settings.
size_t zt684_settings_length(unsigned level) {
    return level < 21 ? 115 : level < 31 ? 117 : level < 34 ? 188 : 189;
}

unsigned zt684_station::effective_level() const {
    if (second_major == 0) return level;
    if (second_major == 1) return 0;
    if (second_major == 2 && second_minor < 25) {
        static const uint8_t by_minor[25] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0, 0, 0, 0, 0, 0, 19, 19, 20, 21, 22, 22};
        return by_minor[second_minor];
    }
    return level > 34 ? 0 : level;
}

std::string zt684_station::info() const {
    std::string d{char(level), char(major), char(minor), char(0x15), char(0x06), char(0x20), char(0x19)};
    d += be16(serial);
    d += std::string{char(second_major), char(second_minor), char(0x01), char(0x02), char(0x20), char(0x21)};
    d += std::string(3, '\0');
    return d;
}

std::string zt684_station::status() const {
    // The size is fixed at 68, and each replace below puts in as many bytes as it takes out; a
    // text of another length would shift every later field.
    std::string d(68, '\0');
    d[1] = char(major);
    d[2] = char(minor);
    d[3] = char(0x15), d[4] = char(0x06), d[5] = char(0x20), d[6] = char(0x19);
    d[7] = 7, d[8] = 8, d[9] = 9;
    d[10] = char(0x02), d[11] = char(0x03), d[12] = char(0x20), d[13] = char(0x22);
    d.replace(14, 2, be16(0x1416));
    d.replace(16, 5, "STAC1");
    d[25] = 25;
    d.replace(26, 4, be32(station_time));
    d[30] = 30;
    d.replace(31, 4, be32(newest_record));
    d.replace(35, 4, be32(0x35353535));
    uint32_t bytes = 0;
    // A record counts with its number (4 bytes) and length (2 bytes), as command 131 sends it: two
    // bodies of 15 bytes make 42.
    for (const auto &r : log)
        bytes += uint32_t(6 + r.second.size());
    d.replace(39, 24, be32(uint32_t(log.size())) + be32(bytes) + be32(2) + be32(3) +
                          be32(log.empty() ? 0 : log.front().first) +
                          be32(log.empty() ? 0 : log.back().first));
    d.replace(63, 5, std::string("\x3F\x40\x41\x42\x43", 5));
    return d;
}

std::vector<frame> server::zt684_answer(const frame &q) {
    zt684_station &s = *zt684_;
    auto one = [&](const std::string &data) { return frame{0x00, 0x00, q.command, data}; };
    auto reply = [&](const std::string &data) { return std::vector<frame>{one(data)}; };
    // Data split into frames of s.chunk bytes, closed by an empty frame.
    auto stream = [&](std::vector<frame> *out, const std::string &data) {
        // 450 bytes at the default chunk go out as 200, 200, 50 and the empty frame; empty data
        // gives the empty frame alone. The chunk must be 1 to 255: with 0 the loop would not
        // advance, and the frame's length field is one byte.
        for (size_t at = 0; at < data.size(); at += s.chunk)
            out->push_back(one(data.substr(at, s.chunk)));
        out->push_back(one(""));
    };
    const std::string &d = q.data;
    switch (q.command) {
    case 0:
        return reply(s.info());
    case 1:
        if (d.size() >= 2) s.serial = uint16_t(uint8_t(d[0]) << 8 | uint8_t(d[1]));
        return reply("");
    case 2:
        return reply(s.clock);
    case 3:
        s.clock = d;
        return reply("");
    case 4:
        return reply("\x01\x02\x03");
    case 5:
    case 6:
    case 136: // the rain counter's reset
        return reply("");
    case 7: {
        // Programming mode: the answer, then the flash cleared and erased.
        s.programming = true;
        // Three frames answer one request: the acknowledgement, the clearing's result and the
        // erasure's result. Four bytes in place of none, or of two, report the failure.
        std::vector<frame> out = reply("");
        out.push_back(one(s.flash == flash_outcome::clear_error ? std::string("\x00\x00\x12\x34", 4) : ""));
        out.push_back(one(s.flash == flash_outcome::erase_error ? std::string("\x00\x00\x00\x07", 4)
                                                                : be16(0x1234)));
        return out;
    }
    case 10:
        // Without data this is the final check, answered by one byte: 0 for a failure, 1 for
        // success.
        if (d.empty()) return reply(s.flash == flash_outcome::verify_error ? std::string(1, '\0') : "\x01");
        if (d.size() == 131) {
            // Three address bytes come before the 128 of data: a 32 KB bank, then an offset whose
            // top bit is dropped. 01 81 00 is 32768 + 0x0100 = 33024.
            const size_t at = size_t(uint8_t(d[0])) * 32768 + (size_t(uint8_t(d[1]) & 0x7F) << 8 | uint8_t(d[2]));
            // A block reaching past the image's end is not stored, yet it is counted and answered
            // like the others.
            if (at + 128 <= s.image.size()) s.image.replace(at, 128, d.substr(3));
            s.blocks_written++;
            // The count has already gone up, so flash_fail_block numbers from 0: with 0 the first
            // block gets the error. That block is in the image by then, and later ones are
            // answered normally.
            if (s.flash == flash_outcome::program_error && s.blocks_written == s.flash_fail_block + 1)
                return reply(std::string("\x00\x00\x00\x09", 4));
        }
        return reply("");
    case 128:
        return reply(s.time_bytes);
    case 129:
        s.time_bytes = d;
        return reply("");
    case 130: {
        std::vector<frame> out;
        stream(&out, s.current);
        return out;
    }
    case 131: {
        // An empty list means no answer at all, so a request that is too short meets silence.
        if (d.size() < 11) return {};
        const unsigned count = uint8_t(d[0]) << 8 | uint8_t(d[1]);
        auto word = [&](size_t at) {
            return uint32_t(uint8_t(d[at])) << 24 | uint32_t(uint8_t(d[at + 1])) << 16 |
                   uint32_t(uint8_t(d[at + 2])) << 8 | uint8_t(d[at + 3]);
        };
        const uint32_t from = word(2), to = word(6);
        std::vector<std::pair<uint32_t, std::string>> sel;
        // Both bounds are inclusive and 0xFFFFFFFF leaves its side open. The count then keeps the
        // first matches in log order, not the newest.
        for (const auto &r : s.log)
            if ((from == 0xFFFFFFFF || r.first >= from) && (to == 0xFFFFFFFF || r.first <= to) &&
                sel.size() < count)
                sel.push_back(r);
        uint32_t bytes = 0;
        for (const auto &r : sel)
            bytes += uint32_t(6 + r.second.size());
        // The overrides change only what the header announces; the records sent below stay the
        // selected ones.
        const uint32_t n = s.announce_count != 0 ? s.announce_count : uint32_t(sel.size());
        if (s.announce_bytes != 0) bytes = s.announce_bytes;
        std::vector<frame> out = reply(be32(n) + be32(bytes) + be32(0) + be32(0) +
                                       be32(sel.empty() ? 0 : sel.front().first) +
                                       be32(sel.empty() ? 0 : sel.back().first));
        if (n == 0) return out;
        for (const auto &r : sel)
            stream(&out, be32(r.first) + be16(unsigned(r.second.size())) + r.second);
        // The last record's stream has already ended with an empty frame, so two in a row close
        // the whole transfer.
        out.push_back(one(""));
        return out;
    }
    case 132: {
        uint32_t bytes = 0;
        for (const auto &r : s.log)
            bytes += uint32_t(6 + r.second.size());
        return reply(be32(uint32_t(s.log.size())) + be32(bytes) + be32(2) + be32(3) +
                     be32(s.log.empty() ? 0 : s.log.front().first) +
                     be32(s.log.empty() ? 0 : s.log.back().first));
    }
    case 133:
        s.log.clear();
        return reply("");
    case 137:
        return reply(s.settings.substr(0, zt684_settings_length(s.effective_level())));
    case 138:
        // A write shorter than the settings replaces only their beginning and keeps the rest.
        s.settings.replace(0, d.size(), d);
        return reply("");
    case 139:
        return reply(s.calibration);
    case 140:
        // Only offsets 20 to 25 change, the last six of the default 26 bytes; the first 20 stay as
        // they were.
        s.calibration.replace(20, 6, d.substr(0, 6));
        return reply("");
    case 142:
        return reply(s.status());
    default:
        return {};
    }
}

} // namespace zt7e_emu
