// The ASCII-hex panel emulator (see ahex_emu.h).
#include "ahex_emu.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace ahex_emu {

namespace {

// Turns checked request lines into reply lines for two emulated instruments and puts the replies
// on the wire. serve_fd() gathers bytes into a line, checks its LRC, strips it and hands the rest
// to the panel's or the regulator's answer(). That method slices the text by fixed positions,
// changes the object's fields and returns a text, which line() then closes with a new LRC.
// Instrument state is touched under one lock and written out under another, the first being
// released before the second is taken. An empty answer text means that nothing is sent.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// Reads n digits from position i without failing: places past the end and characters that are not
// hex digits count as 0. Missing digits are therefore filled in on the right, so hex("12", 0, 4)
// gives 0x1200. More than 8 digits would push the first ones out of the 32 bits.
uint32_t hex(const std::string &s, size_t i, size_t n) {
    uint32_t v = 0;
    for (size_t k = 0; k < n; k++) v = v << 4 | uint32_t(i + k < s.size() ? hex_value(s[i + k]) : 0);
    return v;
}

std::string fmt(const char *format, unsigned v) {
    char b[16];
    snprintf(b, sizeof b, format, v);
    return b;
}

// With colons set, a colon follows the last byte too: 01 AB becomes "01:AB:".
std::string bytes_hex(const uint8_t *b, size_t n, bool colons) {
    std::string out;
    for (size_t k = 0; k < n; k++) out += fmt(colons ? "%02X:" : "%02X", b[k]);
    return out;
}

// The LRC walk of the receivers: pairs from index 0, a ":" at a pair's start skipped.
unsigned pair_sum(const std::string &text, size_t *end) {
    auto at = [&](size_t i) { return i < text.size() ? hex_value(text[i]) : 0; };
    unsigned sum = 0;
    size_t i = 0;
    while (i < text.size()) {
        // One colon is skipped at the start of a pair. A colon in second place is taken as a digit
        // of value 0, which line() relies on for its filler.
        if (text[i] == ':') {
            i++;
            if (i >= text.size()) break;
        }
        sum += unsigned(at(i) << 4 | at(i + 1));
        i += 2;
    }
    // A lone last character still moves the walk by two, so *end is then text.size() + 1. That is
    // how line() notices it.
    if (end != nullptr) *end = i;
    return sum;
}

// The text includes its LRC pair, which brings the whole sum to a multiple of 256: "0A" followed
// by "F6" gives 0x100.
bool lrc_ok(const std::string &text) { return (pair_sum(text, nullptr) & 0xFF) == 0; }

} // namespace

std::vector<uint8_t> log_page(uint32_t panel_seconds, uint16_t interval,
                              const std::vector<int> &tenths) {
    std::vector<uint8_t> page = {0,
                                 0x98,
                                 uint8_t(panel_seconds >> 24),
                                 uint8_t(panel_seconds >> 16),
                                 uint8_t(panel_seconds >> 8),
                                 uint8_t(panel_seconds),
                                 uint8_t(interval >> 8),
                                 uint8_t(interval)};
    // The mask keeps the low 11 bits in two's complement, so -1024 to 1023 tenths fit. 250 (25.0
    // degrees) becomes 0x07D0, stored as 07 D0; -5 becomes 0x3FD8.
    for (int t : tenths) {
        // Bit 15 0 (a data record), bit 14 0 (valid), then 11 bits of tenths.
        const uint16_t word = uint16_t((uint32_t(t) & 0x7FF) << 3);
        page.push_back(uint8_t(word >> 8));
        page.push_back(uint8_t(word));
    }
    // This also cuts: after the 8 header bytes there is room for 124 values, and later ones are
    // dropped.
    page.resize(256, 0xFF);
    return page;
}

std::string line(const std::string &text_in) {
    std::string text = text_in;
    // The LRC pair must start where the walk ends: a lone last character is paired with ":".
    size_t end = 0;
    pair_sum(text, &end);
    // The filler colon has value 0 as a digit, so it leaves the sum alone and only moves the LRC
    // to a pair boundary. "123" sums 0x12 + 0x30 = 0x42 and goes out as "123:BE".
    if (end > text.size()) text += ':';
    const unsigned sum = pair_sum(text, nullptr);
    // The outer mask matters when the sum is already 0 modulo 256: 0x100 would otherwise print as
    // three digits.
    return text + fmt("%02X", (0x100 - (sum & 0xFF)) & 0xFF) + "\r\n";
}

// A request is four characters of code, two of address, then data from position 6. Every request
// is recorded first, even one too short to answer. The address is not checked, and the echo
// carries "00" whatever was asked.
std::string emu_panel::answer(const std::string &request) {
    received.push_back(request);
    if (request.size() < 6) return {};
    const std::string code = request.substr(0, 4);
    const std::string data = request.substr(6);
    const std::string echo = code + "00:";
    const bool zt647 = model == "0647";
    // A write's answer: the data repeated, then the status byte.
    auto ok_write = [&](size_t status_at) {
        // status_at is the index of the last status digit, with the echo taking the first 7
        // characters. For data "000A" and status_at 13 the text is padded to 14 characters:
        // "040100:000A:00".
        std::string text = echo + data + ":";
        while (text.size() < status_at + 1) text += '0';
        // Eight digits of data with status_at 18 give 19 characters, so one more zero makes it 20.
        if (text.size() % 2 != 0) text += '0';
        return text;
    };
    auto word = [&](uint16_t w) { return echo + "00:" + fmt("%04X", w); };
    auto byte = [&](uint8_t b) { return echo + "00:" + fmt("%02X", b); };
    // The data is left-aligned in 32 bits, so a two-byte value is d >> 16 and a one-byte value d
    // >> 24. "000A" reads as 0x000A0000, and the shift by 16 gives 10.
    const uint32_t d = hex(data, 0, 8);

    if (code == "020A") {
        // With the default fields this is "020A00:0645:050208:0000001:1234:8018"; the last two
        // digits are interface2 and flags35.
        return echo + model + ":" + fmt("%02X", model_byte) + fmt("%02X", fw_major) +
               fmt("%02X", fw_minor) + ":0000001:" + fmt("%04X", config) + ":80" +
               fmt("%X", interface2) + fmt("%X", flags35);
    }
    // The clock's digits are sent even when it is not valid; only the status tells the difference.
    if (code == "0300") return echo + (clock_valid ? "00:" : "01:") + fmt("%08X", clock);
    if (code == "0310") {
        clock = hex(data, 0, 8);
        clock_valid = true;
        return echo + data.substr(0, 8) + ":00";
    }
    if (code == "0101") return echo + status1;
    if (code == "0501") return echo + status2;
    if (code == "0111") return echo + date1;
    if (code == "0511") return echo + date2;
    if (code == "0200") return echo + values1_fields;
    if (code == "0202") return echo + values2_fields;
    if (code == "0201") return echo + pressure;
    if (code == "0400") {
        return echo + "00:" + fmt("%04X", unsigned(pages.size())) + ":00:" + fmt("%04X", interval) +
               ":" + fmt("%04X", word3);
    }
    // These assignments do not return: control goes on to the shared answer two lines below, which
    // uses the data and not the stored value.
    if (code == "0401") interval = uint16_t(d >> 16);
    if (code == "0402") word3 = uint16_t(d >> 16);
    if (code == "0401" || code == "0402") return ok_write(13);
    if (code == "0403") return echo + "00";
    if (code == "0415") {
        cleared++;
        // Erasing keeps the number of pages, so 0400 reports the same count afterwards.
        for (auto &p : pages) p.assign(256, 0xFF);
        return echo + "00";
    }
    if (code == "0410" || code == "0411") {
        const unsigned page = hex(data, 0, 2);
        // The check must come before both reads below. 0410 then takes only the page's first byte,
        // while 0411 reads 256 bytes without looking at the page's size, so whoever fills pages
        // must keep them at 256 bytes.
        if (page >= pages.size()) return echo + "01:00:00:00";
        if (code == "0410") return echo + data.substr(0, 4) + ":00:" + fmt("%02X", pages[page][0]);
        return echo + data.substr(0, 2) + "0000" + bytes_hex(pages[page].data(), 256, true);
    }
    if (code == "0238") return word(r0238);
    // From here to 0273, writes store their value and fall through to the list of codes further
    // down for their answer. A new write register needs an entry in both places; missing from the
    // list, it would change the state and get no reply.
    if (code == "0239") r0238 = uint16_t(d >> 16);
    if (code == "0240") return word(r0240);
    if (code == "0241") r0240 = uint16_t(d >> 16);
    if (code == "0248") return word(r0248);
    if (code == "0249") r0248 = uint16_t(d >> 16);
    if (code == "0244") return word(r0244);
    if (code == "0245") r0244 = uint16_t(d >> 16);
    if (code == "0251") r0250 = uint16_t(d >> 16);
    if (code == "025C") value_word = uint16_t(d >> 16);
    if (code == "0279") value_word2 = uint16_t(d >> 16);
    if (code == "027B") value_word3 = uint16_t(d >> 16);
    if (code == "026B") r026A = uint16_t(d >> 16);
    if (code == "026D") r026C = uint16_t(d >> 16);
    if (code == "0273") r0273 = uint16_t(d >> 16);
    if (code == "0239" || code == "0241" || code == "0249" || code == "0245" || code == "0251" ||
        code == "025C" || code == "0279" || code == "027B" || code == "026B" || code == "026D" ||
        code == "0273") {
        return ok_write(13);
    }
    if (code == "0234") return byte(r0234);
    if (code == "0235") {
        r0234 = uint8_t(d >> 24);
        return ok_write(11);
    }
    if (code == "0266") return byte(r0266);
    if (code == "0267") {
        r0266 = uint8_t(d >> 24);
        return echo + data + ":";
    }
    if (code == "0271") return echo + "00:" + fmt("%02X", r0271) + ":" + fmt("%04X", r0273);
    if (code == "0272") {
        r0271 = uint8_t(d >> 24);
        return ok_write(11);
    }
    if (code == "0246") return echo + "00:00:" + bytes_hex(extension, 48, false) + "00";
    if (code == "0247") {
        const unsigned k = hex(data, 0, 2);
        // Block k holds bytes 3k to 3k + 2 of the extension. Block 15 fills bytes 45 to 47, the
        // last ones; bytes for higher blocks are ignored although the write is still acknowledged.
        for (unsigned j = 0; j < 3 && 3 * k + j < 48; j++) extension[3 * k + j] = uint8_t(hex(data, 2 + 2 * j, 2));
        return ok_write(18);
    }
    if (code == "0250") return echo + (texts_absent ? "40:" : "00:") + fmt("%04X", r0250);
    if (code == "0274") return byte(r0274);
    if (code == "0275") {
        r0274 = uint8_t(d >> 24);
        return echo + data.substr(0, 2) + ":00";
    }
    if (code == "0259") return echo + "00:" + bytes_hex(values, 4, false);
    if (code == "0276") return echo + "00:" + bytes_hex(values2, 4, false);
    if (code == "025B") return word(value_word);
    if (code == "0278") return word(value_word2);
    if (code == "027A") return word(value_word3);
    if (code == "025A" || code == "0277") {
        uint8_t *target = code == "025A" ? values : values2;
        for (int k = 0; k < 4; k++) target[k] = uint8_t(hex(data, 2 * size_t(k), 2));
        return ok_write(17);
    }
    if (code == "0254") {
        const unsigned i = hex(data, 0, 2);
        // The number of readable texts depends on the model, while 0255 below stores to all six
        // rows on either model. Only the low digit of a refused index is echoed, which keeps that
        // field two characters wide.
        if (i >= (zt647 ? 6u : 4u)) return echo + "0" + fmt("%X", i & 0xF) + ":01";
        return echo + "0" + fmt("%X", i) + ":00:" + bytes_hex(short_texts[i], 14, false);
    }
    if (code == "0255" || code == "0263" || code == "0265") {
        // The first digit picks the text and the second a block of three bytes. "14" means text 1,
        // bytes 12 to 14, and as a short text has 14 bytes the third one is dropped by the bound
        // below.
        const unsigned which = hex(data, 0, 1), k = hex(data, 1, 1);
        for (unsigned j = 0; j < 3; j++) {
            const uint8_t b = uint8_t(hex(data, 2 + 2 * j, 2));
            const unsigned at = 3 * k + j;
            if (code == "0255" && which < 6 && at < 14) short_texts[which][at] = b;
            if (code == "0263" && which < 2 && at < 32) long_texts[which][at] = b;
            // Text number 2 of 0263 goes to pap, whose 33 bytes are exactly blocks 0 to 10. For
            // 0265 the first digit is not looked at.
            if (code == "0263" && which == 2 && at < 33) pap[at] = b;
            if (code == "0265" && at < 14) name[at] = b;
        }
        return ok_write(18);
    }
    if (code == "0262") {
        // Masking with 1 keeps the index inside the two rows, so index 2 reads row 0.
        const unsigned i = hex(data, 0, 2);
        return echo + "0" + fmt("%X", i & 1) + ":00:" + bytes_hex(long_texts[i & 1], 32, false);
    }
    if (code == "0264") return echo + "00:00:" + bytes_hex(name, 14, false);
    if (code == "0256") {
        pin = 0;
        // The digits arrive as character codes, two hex digits each: "31323334" gives 1234.
        for (int k = 0; k < 4; k++) pin = pin * 10 + (hex(data, 2 * size_t(k), 2) - '0');
        return ok_write(17);
    }
    if (code == "0260") return word(r0260);
    if (code == "0252") return word(r0252);
    if (code == "026A") return word(r026A);
    if (code == "026C") return word(r026C);
    // The conditional yields the register itself, so the assignment goes to r0260 for 0261 and to
    // r0252 for 0253.
    if (code == "0261" || code == "0253") {
        (code == "0261" ? r0260 : r0252) = uint16_t(d >> 16);
        return echo + "00:" + data;
    }
    if (code == "025D") {
        const unsigned i = hex(data, 0, 2);
        // Looking up an index that was not set adds it to the map with value 0, so it reads as
        // "000000".
        return echo + fmt("%02X", i) + ":00:" + fmt("%06X", thresholds[i] & 0xFFFFFF);
    }
    if (code == "025E" || code == "0269") {
        const unsigned i = hex(data, 0, 2);
        const uint32_t v = hex(data, 2, 6);
        if (code == "025E") thresholds[i] = v;
        // An index of 8 or more is acknowledged but not stored, and 0268 reads it as 0.
        if (code == "0269" && i < 8) alarm2[i] = v;
        return ok_write(18);
    }
    if (code == "0268") {
        const unsigned i = hex(data, 0, 2);
        return echo + fmt("%02X", i) + ":00:" + fmt("%08X", i < 8 ? alarm2[i] : 0);
    }
    if (code == "0211") return echo + data + ":0000" + bytes_hex(block0211, 16, true);
    if (code == "0212") {
        const unsigned reg = hex(data, 0, 2);
        if (reg < 16) block0211[reg] = uint8_t(hex(data, 2, 2));
        return echo + data + ":0000";
    }
    if (code == "0208") {
        // The block is taken only with a right check byte.
        unsigned sum = 0;
        // The check byte is 0xFF minus the sum of the first 15 bytes, modulo 256. A sum of 0x105
        // needs 0xFA; the unsigned subtraction wraps, and the mask makes that harmless. 0212
        // changes one byte at a time, so the check byte has to be written to match before 0208 is
        // sent.
        for (int k = 0; k < 15; k++) sum += block0211[k];
        return echo + (((0xFF - sum) & 0xFF) == block0211[15] ? "00" : "01");
    }
    // An unknown code gets no reply at all rather than an error status.
    return {};
}

emu_regulator::emu_regulator() {
    // A read with 0286 is refused for a number absent from this map, so these loops decide what
    // can be read from the start. Numbers without a width, such as 2, are refused even though they
    // are present.
    for (unsigned r = 0; r <= 40; r++) registers[r] = registers[256 + r] = 0;
    for (unsigned r = 106; r <= 127; r++) registers[r] = 0;
    registers[106] = 1;
    registers[107] = 1;
    registers[176] = 0;
}

namespace {

// Width in bytes and signedness of a register as the regulator keeps it.
unsigned regulator_width(unsigned reg) {
    // Numbers from 256 on share the layout of the register 256 below: 262 is treated as 6 and has
    // 4 bytes. 295 is left out because it differs from 39 in being unsigned.
    const unsigned r = reg >= 256 && reg != 295 ? reg - 256 : reg;
    if (r == 0 || (r >= 6 && r <= 8)) return 4;
    if (r == 1 || r == 39 || (r >= 114 && r <= 127) || (r >= 32 && r <= 35) || r == 37 ||
        r == 295) {
        return 2;
    }
    if (r == 36 || r == 38 || r == 40 || (r >= 106 && r <= 113) || r == 176) return 1;
    // Width 0 marks an unknown register. Callers must test for it before they build a mask or a
    // shift from the width.
    return 0;
}

bool regulator_signed(unsigned reg) {
    const unsigned r = reg >= 256 && reg != 295 ? reg - 256 : reg;
    return r <= 1 || (r >= 6 && r <= 8) || (r >= 32 && r <= 35) || r == 39 ||
           (r >= 114 && r <= 127);
}

uint32_t float_bits(double v) {
    float f = float(v);
    uint32_t b = 0;
    // Copying the bytes gives the bit pattern of the single-precision value: 1.0 becomes
    // 0x3F800000.
    memcpy(&b, &f, sizeof b);
    return b;
}

} // namespace

std::string emu_regulator::answer(const std::string &request) {
    received.push_back(request);
    if (request.size() < 6) return {};
    const std::string code = request.substr(0, 4);
    const std::string data = request.substr(6);
    const std::string echo = code + "00:";
    if (code == "020A") {
        return echo + "0418:" + fmt("%02X", model_byte) + fmt("%02X", fw_major) +
               fmt("%02X", fw_minor) + ":0000001:" + fmt("%04X", stamp) + ":8019";
    }
    if (code == "0501") {
        if (status_no_data) return echo + "01";
        return echo + "00:3004:05:0102:00021";
    }
    if (code == "0502") return echo + "00:" + std::string(39, '0') + "00:2C";
    if (code == "0202") {
        return echo + "0000:" + fmt("%08X", t1) + ":" + fmt("%08X", t2) + ":" + fmt("%04X", rh) +
               ":" + std::string(16, '0');
    }
    if (code == "0297") return echo + "18:00";
    if (code == "0286") {
        const unsigned reg = hex(data, 0, 4);
        const unsigned w = regulator_width(reg);
        if (w == 0 || registers.count(reg) == 0) return echo + data.substr(0, 4) + ":01:00:00";
        // The mask cuts the 64-bit value to the register's width, so -200 in a two-byte register
        // is sent as FF38.
        const uint64_t raw = uint64_t(registers[reg]) & ((uint64_t(1) << (8 * w)) - 1);
        char value[20];
        snprintf(value, sizeof value, "%0*llX", int(2 * w), static_cast<unsigned long long>(raw));
        // The digit before the width is 8 for a signed register. Register 32 holding -200 answers
        // "028600:0020:00:82:FF38".
        return echo + data.substr(0, 4) + ":00:" + (regulator_signed(reg) ? "8" : "0") +
               fmt("%X", w) + ":" + value;
    }
    if (code == "0287") {
        const unsigned reg = hex(data, 0, 4), index = hex(data, 4, 2), byte = hex(data, 6, 2);
        const unsigned w = regulator_width(reg);
        if (w == 0 || index >= w) return echo + data + ":0001";
        uint64_t raw = uint64_t(registers[reg]) & ((uint64_t(1) << (8 * w)) - 1);
        // Index 0 is the most significant byte, so in a two-byte register it is shifted by 8.
        const unsigned shift = 8 * (w - 1 - index);
        raw = (raw & ~(uint64_t(0xFF) << shift)) | (uint64_t(byte) << shift);
        int64_t v = int64_t(raw);
        // The value is stored signed, so the sign has to be worked out again after the byte is
        // replaced. Writing FF to index 0 of a signed register holding 0 gives 0xFF00, less
        // 0x10000, which is -256.
        if (regulator_signed(reg) && (raw >> (8 * w - 1)) != 0) v -= int64_t(1) << (8 * w);
        registers[reg] = v;
        return echo + data + ":0000";
    }
    if (code == "029A" || code == "029B" || code == "029C") {
        const unsigned reg = hex(data, 0, 4);
        const unsigned w = code == "029A" ? 1 : code == "029B" ? 2 : 4;
        uint64_t raw = hex(data, 4, 2 * w);
        int64_t v = int64_t(raw);
        // The sign bit is looked for at the width the code carries, not at the register's own
        // width: FF written with 029A to a signed two-byte register is stored as -1.
        if (regulator_signed(reg) && (raw >> (8 * w - 1)) != 0) v -= int64_t(1) << (8 * w);
        registers[reg] = v;
        return echo + std::string(7, '0') + data;
    }
    if (code == "0230") {
        // Only 0x41 switches on; other values switch off.
        switched_on = hex(data, 0, 4) == 0x41;
        return echo + data;
    }
    if (code == "0240") return echo + "00:" + fmt("%04X", pressure_word);
    if (code == "0241") {
        pressure_word = uint16_t(hex(data, 0, 4));
        return echo + data + ":00";
    }
    if (code == "0281" || code == "028C") {
        // The cast to int32_t keeps negative set points negative in the 64-bit map. unsolicited()
        // reports these two registers in its 028B lines.
        registers[code == "0281" ? 0 : 256] = int32_t(hex(data, 0, 8));
        return echo + data;
    }
    if (code == "0284" || code == "028D") {
        float f = 0;
        const uint32_t b = hex(data, 0, 8);
        // The reverse of float_bits(): the digits are the bits of a single-precision number.
        memcpy(&f, &b, sizeof f);
        outputs[code == "0284" ? 0 : 1] = f;
        return echo + data;
    }
    return {};
}

std::vector<std::string> emu_regulator::unsolicited() {
    // Counted once a round, so the lines of both channels carry the same number.
    counter++;
    std::vector<std::string> lines;
    for (unsigned c = 0; c < 2; c++) {
        const std::string ch = "0" + fmt("%u", c);
        std::string l288 = "028800:" + ch + ":02:";
        for (int k = 0; k < 8; k++) {
            // The third of the eight values is the channel's output as last set by 0284 or 028D;
            // the other seven carry the counter.
            l288 += fmt("%08X", float_bits(k == 2 ? outputs[c] : double(counter))) + ":";
        }
        l288 += fmt("%04X", counter & 0xFFFF);
        lines.push_back(l288);
        lines.push_back("028900:" + ch + ":" + fmt("%08X", float_bits(double(counter))) + ":" +
                        fmt("%08X", counter) + ":" + fmt("%08X", counter) + ":05:3:0001:00");
        lines.push_back("028A00:" + fmt("%08X", counter) + ":" + fmt("%08X", counter) + ":01:02");
        // Channel 0 has its set point in register 0, channel 1 in register 256.
        const int32_t sp = int32_t(registers[256 * c]);
        lines.push_back("028B00:" + ch + ":00:" + fmt("%08X", uint32_t(sp)) + ":00");
        lines.push_back("029300:01:02:" + fmt("%08X", counter) + ":" + fmt("%08X", counter));
    }
    return lines;
}

// serve_fd() uses members of this class, which are already destroyed when a base class destructor
// runs, so serving is stopped here.
emu_server::~emu_server() { stop(); }

// f runs with the lock held that serve_fd() takes to answer. It must not call with_regulator()
// again, since the mutex is not recursive.
void emu_server::with_regulator(const std::function<void(emu_regulator &)> &f) {
    std::lock_guard<std::mutex> g(m_);
    f(regulator_);
}

void emu_server::send_unsolicited(int fd) {
    std::vector<std::string> lines;
    {
        // The lines are built under the state lock and sent after it is released, so a slow reader
        // at the other end does not hold up with_regulator().
        std::lock_guard<std::mutex> g(m_);
        lines = regulator_.unsolicited();
    }
    for (const std::string &l : lines) {
        std::lock_guard<std::mutex> w(write_m_);
        serving_.send(fd, line(l));
    }
}

void emu_server::serve_fd(int fd) {
    std::string text;
    char buf[512];
    auto next_round = std::chrono::steady_clock::now();
    for (;;) {
        // Read once a turn, so that the test and the wait below agree even if set_pace() is called
        // in between.
        const uint32_t pace = pace_ms_;
        if (regulator_mode_ && pace != 0 && std::chrono::steady_clock::now() >= next_round) {
            send_unsolicited(fd);
            // The next round is timed from the end of the sending, so slow writes stretch the
            // interval instead of causing rounds back to back.
            next_round = std::chrono::steady_clock::now() + std::chrono::milliseconds(pace);
        }
        const ssize_t n =
            serving_.read_some(fd, buf, sizeof buf, regulator_mode_ && pace != 0 ? int(pace) : -1);
        if (n < 0) return;
        if (n == 0) continue; // the pace's time passed
        for (ssize_t i = 0; i < n; i++) {
            // text outlives a single read, so a request may arrive in pieces, and one read may
            // hold several requests.
            if (buf[i] != '\n') {
                text += buf[i];
                continue;
            }
            // A line feed without a carriage return before it discards the whole line, with no
            // reply.
            if (text.empty() || text.back() != '\r') {
                text.clear();
                continue;
            }
            text.pop_back();
            std::string reply;
            spoil how = spoil::none;
            {
                std::lock_guard<std::mutex> g(m_);
                // Eight characters are the least a request can have: code, address and LRC pair. A
                // line that fails either test gets no reply and is not recorded in received.
                if (text.size() >= 8 && lrc_ok(text)) {
                    const std::string request = text.substr(0, text.size() - 2);
                    const std::string answer =
                        regulator_mode_ ? regulator_.answer(request) : state_.answer(request);
                    if (!answer.empty()) reply = line(answer);
                }
                // Called for each line ended by CR LF, even one that gets no reply. The
                // regulator's own lines do not pass through here and go out unspoiled.
                how = take_spoil();
            }
            text.clear();
            if (reply.empty()) continue;
            std::lock_guard<std::mutex> w(write_m_);
            switch (how) {
            case spoil::none: serving_.send(fd, reply); break;
            case spoil::bad_lrc:
                // The third character from the end is the last LRC digit, just before CR LF.
                // Swapping it for 0, or for 1 if it was 0, makes certain that it differs.
                reply[reply.size() - 3] = reply[reply.size() - 3] == '0' ? '1' : '0';
                serving_.send(fd, reply);
                break;
            // The first seven characters are the echoed code, the address and the colon.
            case spoil::short_line: serving_.send(fd, reply.substr(0, 7) + "\r\n"); break;
            // The line feed is replaced, so the receiver sees a carriage return and then a stray
            // character.
            case spoil::cr_without_lf: serving_.send(fd, reply.substr(0, reply.size() - 1) + "X"); break;
            case spoil::split: {
                const size_t half = reply.size() / 2;
                serving_.send(fd, reply.substr(0, half));
                // The pause lets the receiver read the first half before the second arrives. The
                // write lock is held throughout, so no other line can come between the halves.
                usleep(2000);
                serving_.send(fd, reply.substr(half));
                break;
            }
            // The request has been carried out and recorded by now; only the reply is withheld.
            case spoil::silence: break;
            }
        }
    }
}

} // namespace ahex_emu
