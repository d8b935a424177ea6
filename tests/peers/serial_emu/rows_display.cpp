// Display board rows: the boards check each frame's form and, for MML16R and DWK, its XOR check.
#include <cstdio>
#include <cstring>

#include "serial_emu.h"

namespace serial_emu {

namespace {

const std::string asc105_start{0x00, char(0xFF), char(0xFF), 0x00, 0x0B, 0x00};
constexpr size_t asc105_preamble_size = 135;
constexpr size_t asc105_clock_size = 24; // start, FF 08 01 00, twelve digits, FF 00

// ASC105: a text frame is the 135-byte preamble, the address "01", the page and FF FF 00; the
// clock frame is the start, FF 08 01 00, YYMMDDhhmmss and FF 00.
size_t asc105_end(const std::string &buf) {
    if (buf.size() > 6 && buf[6] == char(0xFF)) return buf.size() >= asc105_clock_size ? asc105_clock_size : 0;
    if (buf.size() < asc105_preamble_size + 2) return 0;
    const size_t at = buf.find(std::string{char(0xFF), char(0xFF), 0x00}, asc105_preamble_size + 2);
    return at == std::string::npos ? 0 : at + 3;
}

std::string asc105_answer(const std::string &request, const std::string &, bool *good) {
    if (request.compare(0, asc105_start.size(), asc105_start) != 0) {
        *good = false;
    } else if (request.size() == asc105_clock_size && request[6] == char(0xFF)) {
        bool digits = request.compare(6, 4, std::string{char(0xFF), 0x08, 0x01, 0x00}) == 0 &&
                      request.compare(22, 2, std::string{char(0xFF), 0x00}) == 0;
        for (size_t i = 10; i < 22; ++i) digits = digits && request[i] >= '0' && request[i] <= '9';
        *good = digits;
    } else {
        std::string preamble = asc105_start;
        for (int b = 1; b <= 0x7F; ++b) preamble += char(b);
        preamble += char(0xFF);
        preamble += char(0x01);
        *good = request.compare(0, preamble.size(), preamble) == 0 &&
                request.compare(asc105_preamble_size, 2, "01") == 0;
    }
    return "";
}

// MML16R: "<ID01>", the command, the XOR of the command's characters as two upper-case
// hexadecimal digits and "<E>"; the identify frame "<ID><01><E>" is answered with the address.
size_t mml16r_end(const std::string &buf) {
    const size_t at = buf.find("<E>");
    return at == std::string::npos ? 0 : at + 3;
}

std::string mml16r_answer(const std::string &request, const std::string &, bool *good) {
    if (request == "<ID><01><E>") return "01";
    const size_t head = 6, tail = 3;
    *good = request.size() >= head + 2 + tail && request.compare(0, head, "<ID01>") == 0;
    if (*good) {
        const std::string command = request.substr(head, request.size() - head - 2 - tail);
        unsigned char x = 0;
        for (char ch : command) x ^= static_cast<unsigned char>(ch);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", x);
        *good = request.compare(request.size() - 2 - tail, 2, hex) == 0;
    }
    return *good ? "ACK" : "NAK";
}

// ZT140: the header "~128~f01A\b\s", plain ASCII text and CR CR CR.
size_t zt140_end(const std::string &buf) {
    const size_t at = buf.find("\r\r\r");
    return at == std::string::npos ? 0 : at + 3;
}

std::string zt140_answer(const std::string &request, const std::string &, bool *good) {
    static const char header[] = "~128~f01A\\b\\s";
    *good = request.compare(0, sizeof header - 1, header) == 0;
    for (size_t i = 0; *good && i + 3 < request.size(); ++i)
        *good = request[i] >= 0x20 && request[i] < 0x7F;
    return "";
}

// DWK: a line of text and CR. One board acknowledges "\OK" CR; the two-board form addresses
// each line ("\A01", "\A02"), ends it with the XOR of its characters as two upper-case
// hexadecimal digits and is acknowledged "\A00\OK" CR, or "\A00\ER" CR for a wrong check.
size_t dwk_end(const std::string &buf) {
    const size_t at = buf.find('\r');
    return at == std::string::npos ? 0 : at + 1;
}

std::string dwk_answer(const std::string &request, const std::string &, bool *good) {
    const std::string line = request.substr(0, request.size() - 1);
    if (line.compare(0, 2, "\\A") != 0) {
        *good = !line.empty();
        return "\\OK\r";
    }
    *good = line.size() > 2;
    if (*good) {
        unsigned char x = 0;
        for (size_t i = 0; i + 2 < line.size(); ++i) x ^= static_cast<unsigned char>(line[i]);
        char hex[3];
        std::snprintf(hex, sizeof hex, "%02X", x);
        *good = line.compare(line.size() - 2, 2, hex) == 0;
    }
    return *good ? "\\A00\\OK\r" : "\\A00\\ER\r";
}

} // namespace

const row_t asc105 = {"asc105", asc105_end, asc105_answer};
const row_t mml16r = {"mml16r", mml16r_end, mml16r_answer};
const row_t zt140 = {"zt140", zt140_end, zt140_answer};
const row_t dwk = {"dwk", dwk_end, dwk_answer};

} // namespace serial_emu
