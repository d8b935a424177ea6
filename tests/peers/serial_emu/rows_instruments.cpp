// Instrument rows: the meters that talk unasked, and those that answer a checked query.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "serial_emu.h"

namespace serial_emu {

namespace {

std::string le(uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char((v >> (8 * i)) & 0xFF);
    return out;
}

// A meter that takes no input: whatever it hears is a fault.
size_t deaf_end(const std::string &buf) { return buf.size(); }
std::string deaf_answer(const std::string &, const std::string &, bool *good) {
    *good = false;
    return "";
}

std::string co2a_speak(const std::string &reading) { return le(uint32_t(std::strtoul(reading.c_str(), nullptr, 10)), 2); }

std::string flow_speak(const std::string &reading) {
    std::istringstream in(reading);
    uint32_t flow = 0, total = 0;
    in >> flow >> total;
    return le(flow, 4) + le(total, 4);
}

// PCC50: the query 23 3F 21; the answer 0x13, 0x10 and five digit bytes (values 0..9).
size_t pcc50_end(const std::string &buf) { return buf.size() >= 3 ? 3 : 0; }
std::string pcc50_answer(const std::string &request, const std::string &reading, bool *good) {
    *good = request == "\x23\x3F\x21";
    if (!*good) return "";
    std::string out = "\x13\x10";
    const std::string digits = reading.empty() ? "00100" : reading;
    for (char d : digits) out += char(d - '0');
    return out;
}

// WSH: EB 90 EB 90, 34 payload bytes, their 16-bit sum high byte first, two zero bytes.
constexpr size_t wsh_frame = 42;
std::string wsh_with_sum(std::string payload) {
    payload.resize(34, '\0');
    uint16_t sum = 0;
    for (char ch : payload) sum = uint16_t(sum + uint8_t(ch));
    return std::string("\xEB\x90\xEB\x90", 4) + payload + char(sum >> 8) + char(sum & 0xFF) + std::string(2, '\0');
}
size_t wsh_end(const std::string &buf) { return buf.size() >= wsh_frame ? wsh_frame : 0; }
std::string wsh_answer(const std::string &request, const std::string &reading, bool *good) {
    *good = request == wsh_with_sum(request.substr(4, 34));
    return *good ? wsh_with_sum(reading) : "";
}

// SEMLDA: STX, sixteen characters, ETX.
size_t semlda_end(const std::string &buf) {
    const size_t at = buf.find('\x03');
    return at == std::string::npos ? 0 : at + 1;
}
std::string semlda_answer(const std::string &request, const std::string &, bool *good) {
    *good = request.size() == 18 && request[0] == '\x02';
    return "";
}

// HERAcell 240: "?:AAAA:00::cc" CR asks for block AAAA, "!:AAAA:LL:data:cc" CR answers; cc is
// 0xFF XOR every byte before it in two lower-case hexadecimal digits, LL the data's length in
// hexadecimal. The reading is the data of the blocks 2000, 2010, 2020, 2030 and 204a joined by
// "|"; a block without data is not answered.
std::string hc240_check(const std::string &text) {
    uint8_t x = 0xFF;
    for (char ch : text) x ^= uint8_t(ch);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", x);
    return hex;
}
size_t hc240_end(const std::string &buf) {
    const size_t at = buf.find('\r');
    return at == std::string::npos ? 0 : at + 1;
}
std::string hc240_answer(const std::string &request, const std::string &reading, bool *good) {
    *good = request.size() == 14 && request.compare(0, 2, "?:") == 0 && request.compare(6, 5, ":00::") == 0 &&
            request.compare(11, 2, hc240_check(request.substr(0, 11))) == 0;
    if (!*good) return "";
    static const char *const blocks[] = {"2000", "2010", "2020", "2030", "204a"};
    const std::string address = request.substr(2, 4);
    std::istringstream in(reading);
    std::string data;
    for (const char *b : blocks) {
        if (!std::getline(in, data, '|')) return "";
        if (address != b) continue;
        if (data.empty()) return "";
        char length[3];
        std::snprintf(length, sizeof length, "%02x", unsigned(data.size()));
        const std::string a = "!:" + address + ":" + length + ":" + data + ":";
        return a + hc240_check(a) + "\r";
    }
    return "";
}

// WXT520: "<a>r" and its CRC, CR LF polls; the answer is the reading's line with its CRC and
// CR LF. The CRC is CRC-16/ARC of the text, sent as three characters of six bits over 0x40.
// "<a>XZRU" and "<a>XZRI" (no CRC) reset the precipitation counter and intensity.
std::string wxt520_crc(const std::string &text) {
    uint16_t crc = 0;
    for (char ch : text) {
        crc = uint16_t(crc ^ uint8_t(ch));
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? uint16_t((crc >> 1) ^ 0xA001) : uint16_t(crc >> 1);
    }
    return {char(0x40 | (crc >> 12)), char(0x40 | ((crc >> 6) & 0x3F)), char(0x40 | (crc & 0x3F))};
}
size_t wxt520_end(const std::string &buf) {
    const size_t at = buf.find("\r\n");
    return at == std::string::npos ? 0 : at + 2;
}
std::string wxt520_answer(const std::string &request, const std::string &reading, bool *good) {
    const std::string body = request.substr(0, request.size() - 2);
    if (body.size() == 5 && body[1] == 'r') {
        *good = body.substr(2) == wxt520_crc(body.substr(0, 2));
        return *good ? reading + wxt520_crc(reading) + "\r\n" : "";
    }
    *good = body.size() == 5 && (body.substr(1) == "XZRU" || body.substr(1) == "XZRI");
    if (!*good) return "";
    return body.substr(0, 1) + (body[4] == 'U' ? "TX,Rain reset" : "TX,Inten reset") + "\r\n";
}

// SR50A: "tAA;temperature" CR sets the compensation temperature (no answer), "iAA" CR and
// "pAA" CR ask for the identification and a measurement. A frame is STX, the data, a check
// byte in two hexadecimal digits making 28 plus the sum of the data and check 0 modulo 256, CR
// LF ETX. The reading is the measurement's data ("01;1500;180;21.50;01010;").
std::string sr50a_frame(const std::string &data) {
    unsigned sum = 28;
    for (char ch : data) sum += uint8_t(ch);
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", (256 - (sum & 0xFF)) & 0xFF);
    return "\x02" + data + hex + "\r\n\x03";
}
size_t sr50a_end(const std::string &buf) {
    const size_t at = buf.find('\r');
    return at == std::string::npos ? 0 : at + 1;
}
std::string sr50a_answer(const std::string &request, const std::string &reading, bool *good) {
    const std::string address = request.substr(1, 2);
    if (request[0] == 't') {
        const std::string value = request.substr(4, request.size() - 5);
        *good = request.size() > 5 && request[3] == ';' && value.find('.') != std::string::npos &&
                value.find_first_not_of("-0123456789.") == std::string::npos;
        return "";
    }
    *good = request.size() == 4 && (request[0] == 'i' || request[0] == 'p');
    if (!*good) return "";
    return sr50a_frame(request[0] == 'i' ? address + ";12345;1.2;3.4;100;200;" : reading);
}

// MA500: a 0x00 byte wakes the meter, which then streams its measurement lines ended by LF
// CR; the reading is one line ("p 12.34 Pa f 5.6 m/s b 1.013 bar").
size_t ma500_end(const std::string &buf) { return buf.empty() ? 0 : 1; }
std::string ma500_answer(const std::string &request, const std::string &reading, bool *good) {
    *good = request == std::string(1, '\0');
    return *good ? reading + "\n\r" : "";
}

// CS450: five CRs call its attention (answered with its name), "2" CR asks for a measurement,
// answered with name = value lines and "SIG"; the reading is that answer without its last CR.
size_t cs450_end(const std::string &buf) {
    const size_t crs = buf.find_first_not_of('\r');
    if (crs == 0) {
        const size_t at = buf.find('\r');
        return at == std::string::npos ? 0 : at + 1;
    }
    if (crs == std::string::npos) return buf.size() >= 5 ? 5 : 0;
    return crs;
}
std::string cs450_answer(const std::string &request, const std::string &reading, bool *good) {
    if (request == "\r\r\r\r\r") return "\r\nCS450\r\n";
    *good = request == "2\r";
    return *good ? reading + "\r" : "";
}

} // namespace

const row_t ma500 = {"ma500", ma500_end, ma500_answer};
const row_t cs450 = {"cs450", cs450_end, cs450_answer};
const row_t sr50a = {"sr50a", sr50a_end, sr50a_answer};
const row_t wxt520 = {"wxt520", wxt520_end, wxt520_answer};
const row_t hc240 = {"hc240", hc240_end, hc240_answer};
const row_t co2a = {"co2a", deaf_end, deaf_answer, co2a_speak};
const row_t flow = {"flow", deaf_end, deaf_answer, flow_speak};
const row_t pcc50 = {"pcc50", pcc50_end, pcc50_answer};
const row_t wsh = {"wsh", wsh_end, wsh_answer};
const row_t semlda = {"semlda", semlda_end, semlda_answer};

} // namespace serial_emu
