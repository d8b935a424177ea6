// The two-letter CRC-8 protocol emulator (see flow_emu.h).
#include "flow_emu.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace flow_emu {

namespace {

std::string fmt(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The text is cut at 255 characters; the longest single format here, the FK answer, needs 55.
std::string fmt(const char *format, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// A field that would run past the end reads as 0, and conversion stops at the first character that
// is no hex digit. Callers pass at most 8 digits, which fit 32 bits.
uint32_t hex(const std::string &s, size_t i, size_t n) {
    if (i + n > s.size()) return 0;
    return uint32_t(strtoul(s.substr(i, n).c_str(), nullptr, 16));
}

float from_bits(uint32_t bits) {
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

// Bits go in lowest first, hence the right shift and the reversed polynomial 0x8C. An empty string
// gives the start value 0xFF; the single byte 0xFF gives 0x00, since the first XOR clears the
// register.
uint8_t crc8(const std::string &bytes) {
    uint8_t crc = 0xFF;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; k++) crc = (crc & 1) != 0 ? uint8_t((crc >> 1) ^ 0x8C) : uint8_t(crc >> 1);
    }
    return crc;
}

// The CRC covers the leading "#" and the ":" too. "M20000" becomes "#M20000:", two upper-case
// digits, CR LF: 12 characters.
std::string answer_frame(const std::string &letters_and_fields) {
    const std::string body = "#" + letters_and_fields + ":";
    return body + fmt("%02X", unsigned(crc8(body))) + "\r\n";
}

std::string request_frame(const std::string &text) {
    const std::string body = text + ":";
    return body + fmt("%02X", unsigned(crc8(body))) + "\r\n";
}

uint32_t float_bits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Every point gets its own values, from (1, 2) at point 0 to (1101, 2202) at point 11, so swapped
// or shifted points show up in a read.
emu_flow::emu_flow() {
    for (unsigned p = 0; p < 12; p++) {
        table.x[p] = uint16_t(100 * p + 1);
        table.y[p] = uint16_t(200 * p + 2);
    }
}

// The request is recorded before any check, so tests also see the ones that get no answer. An
// unknown command, a wrong argument length where it is checked, or a command the model lacks ends
// in an empty string.
std::string emu_flow::answer(const std::string &request) {
    received.push_back(request);
    if (request.size() < 2) return {};
    const std::string letters = request.substr(0, 2);
    count[letters]++;
    const std::string args = request.substr(2);
    if (letters == "FR") return fmt("FR%04X", unsigned(air_flow));
    if (letters == "FV") return fmt("FV%04X", unsigned(voltage));
    if (letters == "TE") {
        // The second temperature goes first. The cast to 16 bits keeps a negative value at four
        // digits: -40 and 215 give "TEFFD800D7", where a sign-extended -40 would print eight.
        return fmt("TE%04X%04X", unsigned(uint16_t(temperature2)), unsigned(uint16_t(temperature1)));
    }
    if (letters == "VS") return fmt("VS%02u", unsigned(protocol % 100));
    const bool transmitter = kind != model::zt548;
    const bool newest = kind == model::zt704 || (kind == model::zt702 && protocol >= 20);
    if (letters == "VR") {
        if (newest) {
            // With the default letters and version a ZT702 from protocol 20 on answers "VRZT702
            // AB-13".
            return fmt("VRZT70%c %c%c-%02u", kind == model::zt704 ? '4' : '2', model_letter,
                       second_letter, unsigned(version % 100));
        }
        return fmt("VRZT548 %c-%02u", model_letter, unsigned(version % 100));
    }
    if (transmitter && letters == "ST") return fmt("ST%04X", unsigned(status_word));
    if (transmitter && letters == "SR") return fmt("SR%04X", unsigned(serial));
    if (transmitter && letters == "RR") return fmt("RR%08X", unsigned(float_bits(rr)));
    if (transmitter && letters == "DR") {
        return fmt("DR%02X%02X%02X%02X", unsigned(dates[0]), unsigned(dates[1]), unsigned(dates[2]),
                   unsigned(dates[3]));
    }
    if (transmitter && letters == "M0") {
        std::string text = "M0";
        // The dump runs from the highest address down, so the byte at address 0 is the last pair
        // of digits.
        for (size_t a = memory_size(); a-- > 0;) text += fmt("%02X", unsigned(memory[a]));
        return text;
    }
    if (transmitter && letters == "M2") {
        if (args.size() != 4) return {};
        const size_t address = hex(args, 0, 2);
        // Two digits of address, two of value: "M2051F" stores 0x1F at address 5. An address
        // beyond the model's memory changes nothing, yet the acknowledgement is the same.
        if (address < memory_size() && !drop_memory_writes) memory[address] = uint8_t(hex(args, 2, 2));
        return "M20000";
    }
    if (transmitter && letters == "VW") {
        if (args.size() == 2) {
            model_letter = args[0];
            second_letter = args[1];
            return "VW0";
        }
        if (args.size() != 1) return {};
        model_letter = args[0];
        return "VW00";
    }
    if (transmitter && letters == "RW" && args.size() == 8) {
        // Kept as raw bits, not as a float, so a test can compare exactly what was sent.
        rw_bits = hex(args, 0, 8);
        return "RW00000000";
    }
    if (transmitter && letters == "RV" && args.size() == 4) {
        rv = uint16_t(hex(args, 0, 4));
        return "RV0000";
    }
    if (transmitter && letters == "SW" && args.size() == 4) {
        serial = uint16_t(hex(args, 0, 4));
        return "SW0000";
    }
    if (transmitter && letters == "SA" && args.size() == 4) {
        sa = uint16_t(hex(args, 0, 4));
        return "SA0000";
    }
    if (letters == "FK") {
        const emu_factor &f = factor;
        // Up to and including f3 this is 2+4+4+1+4+2+2+3*8 = 43 characters, which is where the
        // short form is cut; the full text has 55. A change to a field width before that point
        // must change the cut too.
        const std::string text = fmt("FK%04X%04X%c%04X%02X%02X%08X%08X%08X%04X%08X", unsigned(f.status),
                   unsigned(f.value_a), f.letter, unsigned(f.probe), unsigned(f.year),
                   unsigned(f.month), unsigned(float_bits(f.f1)), unsigned(float_bits(f.f2)),
                   unsigned(float_bits(f.f3)), unsigned(f.value_b), unsigned(float_bits(f.f4)));
        // The ZT702 below protocol 20 has the short form, which ends after the third factor.
        return kind == model::zt702 && protocol < 20 ? text.substr(0, 43) : text;
    }
    if (letters == "FO") {
        if (kind == model::zt702 && protocol < 21) return {};
        const unsigned points = kind == model::zt704                          ? 12
                                : kind == model::zt548 && protocol >= 20 ? 12
                                                                          : 4;
        std::string text = fmt("FO%04X%04X%c0000", unsigned(table.status),
                               unsigned(table.value_a), table.letter);
        for (unsigned p = 0; p < points; p++) {
            text += fmt("%04X%04X", unsigned(table.x[p]), unsigned(table.y[p]));
        }
        return text;
    }
    if (letters == "FW") {
        // 37 = 4 (value_a) + 1 (letter) + 4 (skipped) + 2 + 2 (year, month) + 3*8 (factors); the
        // long form adds 4 for value_b and 8 for f4.
        if (args.size() != 37 && args.size() != 49) return {};
        // A refused write leaves the factor untouched but is still answered, with the status
        // flags.
        if (write_status == 0) {
            emu_factor &f = factor;
            f.value_a = uint16_t(hex(args, 0, 4));
            f.letter = args[4];
            f.year = uint8_t(hex(args, 9, 2));
            f.month = uint8_t(hex(args, 11, 2));
            f.f1 = from_bits(hex(args, 13, 8)) + (alter_writes ? 1.0f : 0.0f);
            f.f2 = from_bits(hex(args, 21, 8));
            f.f3 = from_bits(hex(args, 29, 8));
            // After a short write value_b and f4 keep their earlier values.
            if (args.size() == 49) {
                f.value_b = uint16_t(hex(args, 37, 4));
                f.f4 = from_bits(hex(args, 41, 8));
            }
        }
        return fmt("FW%04X", unsigned(write_status));
    }
    if (letters == "FZ" || letters == "F2") {
        // value_a, letter, identity, then 4 or 6 points.
        const size_t points = args.size() >= 9 ? (args.size() - 9) / 8 : 0;
        // Nine characters of header and eight per point: 41 is 4 points, 57 is 6. The size test
        // above keeps the unsigned subtraction from wrapping on short arguments.
        if (args.size() < 9 || (args.size() - 9) % 8 != 0 || (points != 4 && points != 6)) return {};
        if (write_status == 0) {
            // F2 carries the upper half: its points 0..5 land in 6..11, so a full table of 12
            // takes an FZ and an F2.
            const unsigned first = letters == "F2" ? 6 : 0;
            table.value_a = uint16_t(hex(args, 0, 4));
            table.letter = args[4];
            for (unsigned p = 0; p < points; p++) {
                table.x[first + p] = uint16_t(hex(args, 9 + 8 * p, 4));
                table.y[first + p] = uint16_t(hex(args, 13 + 8 * p, 4));
            }
            if (alter_writes) table.y[0]++;
        }
        return fmt("%s%04X", letters.c_str(), unsigned(write_status));
    }
    return {};
}

// The vector holds 96 bytes for every model; this only limits how much of it M0 shows and M2 can
// change.
size_t emu_flow::memory_size() const {
    if (kind == model::zt704) return 96;
    return protocol >= 21 ? 64 : 48;
}

// The thread calls the virtual serve_fd, so it must be joined while this class is still whole; the
// base's own members are destroyed too late for that.
emu_server::~emu_server() { stop(); }

// Bytes gather in text across reads until a line feed, so a request may arrive in pieces and one
// read may hold several. A line that fails a check is dropped without an answer, and the next one
// starts fresh.
void emu_server::serve_fd(int fd) {
    std::string text;
    char buf[512];
    for (;;) {
        const ssize_t n = serving_.read_some(fd, buf, sizeof buf);
        if (n < 0) return;
        for (ssize_t i = 0; i < n; i++) {
            text += buf[i];
            if (buf[i] != '\n') continue;
            std::string request;
            request.swap(text);
            // letters ... ":" CRC CR LF, the CRC over everything before it.
            if (request.size() < 7 || request.compare(request.size() - 2, 2, "\r\n") != 0) continue;
            // Drops the two CRC digits and CR LF but keeps the ":". The minimum of 7 is two
            // letters, ":", and these four.
            const std::string body = request.substr(0, request.size() - 4);
            if (body.back() != ':' ||
                fmt("%02X", unsigned(crc8(body))) != request.substr(request.size() - 4, 2)) {
                continue;
            }
            std::string reply;
            spoil how = spoil::none;
            {
                // The lock covers the state and the spoil count, and is released before sending:
                // send() can wait for a slow reader, which would otherwise block with_device().
                std::lock_guard<std::mutex> g(m_);
                const std::string fields = state_.answer(body.substr(0, body.size() - 1));
                // Comes before take_spoil(), so a request without an answer does not use up a
                // spoiled one.
                if (fields.empty()) continue;
                how = take_spoil();
                // The letters are replaced before framing, so this answer has a valid CRC and only
                // its letters are wrong.
                reply = answer_frame(how == spoil::wrong_letters ? "XX" + fields.substr(2) : fields);
            }
            switch (how) {
            case spoil::none:
            case spoil::wrong_letters: serving_.send(fd, reply); break;
            case spoil::bad_crc:
                // Third from the end is the last CRC digit, before CR LF; the swap always yields a
                // different digit.
                reply[reply.size() - 3] = reply[reply.size() - 3] == '0' ? '1' : '0';
                serving_.send(fd, reply);
                break;
            // Five characters hold no line end: an air flow of 1234 (0x04D2) goes out as "#FR04".
            case spoil::short_frame: serving_.send(fd, reply.substr(0, 5)); break;
            // The request has still been carried out: a write is stored although its answer is
            // missing.
            case spoil::silence: break;
            }
        }
    }
}

} // namespace flow_emu
