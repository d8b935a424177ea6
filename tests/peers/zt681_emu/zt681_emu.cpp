// The ZT681 recorder emulator (see zt681_emu.h).
#include "zt681_emu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zt681_emu {

namespace {

uint8_t checksum(char letter, const std::string &argument) {
    unsigned sum = uint8_t(letter) + 60;
    for (unsigned char c : argument) sum += c;
    return uint8_t(sum);
}

std::string digits(uint8_t sum) {
    char b[3];
    snprintf(b, sizeof b, "%02X", unsigned(sum));
    return b;
}

// The fields of an argument split at ";".
std::vector<std::string> fields(const std::string &argument) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t semi = argument.find(';', start);
        out.push_back(argument.substr(start, semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return out;
}

// Tenths as the recorder writes them: "21.3", "-0.5".
std::string tenths(int v) {
    char t[16];
    snprintf(t, sizeof t, "%s%d.%d", v < 0 ? "-" : "", abs(v) / 10, abs(v) % 10);
    return t;
}

} // namespace

std::string answer_frame(char letter, const std::string &argument) {
    return std::string(1, '\x1B') + letter + argument + ";" + digits(checksum(letter, argument)) + "\r\n";
}

std::string request_frame(char letter, const std::string &argument) {
    return std::string(1, '\x1B') + letter + argument + ";" + digits(checksum(letter, argument)) + "\r";
}

void seal_block(std::array<uint8_t, 135> &block) {
    uint16_t sum = 0;
    for (unsigned i = 0; i <= 132; i++) sum = uint16_t(sum + block[i]);
    const uint16_t stored = uint16_t(~sum);
    block[133] = uint8_t(stored & 0xFF);
    block[134] = uint8_t(stored >> 8);
}

std::array<uint8_t, 135> rh_t_block(unsigned year, unsigned month, unsigned day, unsigned hour,
                                    unsigned minute, unsigned humidity, int temperature) {
    std::array<uint8_t, 135> b{};
    b[0] = uint8_t(hour);
    b[1] = uint8_t(minute);
    b[2] = uint8_t(day);
    b[3] = uint8_t(month);
    b[4] = uint8_t(year - 1950);
    for (unsigned j = 0; j < 16; j++) b[5 + 8 * j + 1] = 0x08; // bit 11: an empty entry
    const unsigned t = unsigned(temperature) & 0x3FF;
    const uint8_t entry[8] = {0x65, 0x00, uint8_t(humidity & 0xFF), 0x00, uint8_t((humidity >> 8) & 3),
                              uint8_t(t & 0xFF), 0x00, uint8_t((t >> 8) | (temperature < 0 ? 4 : 0))};
    for (unsigned i = 0; i < 8; i++) b[5 + i] = entry[i];
    seal_block(b);
    return b;
}

emu_recorder::emu_recorder() {
    modes.fill('S');
    for (unsigned i = 0; i < 16; i++) {
        inputs[i].serial = 100 + i;
        thresholds[i] = "T;-5.0; ;0";
    }
}

char emu_recorder::answer(char letter, const std::string &argument, std::string *out, bool *raw) {
    received.push_back(std::string(1, letter) + argument);
    count[letter]++;
    *raw = false;
    const auto f = fields(argument);
    auto number = [&](size_t i) { return i < f.size() ? unsigned(strtoul(f[i].c_str(), nullptr, 10)) : 0u; };
    char b[64];
    switch (letter) {
    case 'Z': *out = "ZT681/V" + version; return 'Z';
    case '[': {
        if (!bracket.empty()) {
            *out = bracket;
            return '[';
        }
        std::string text = std::to_string(input_count + 1) + ";" + std::to_string(input_count);
        for (unsigned i = 0; i < input_count; i++) text += ";" + std::to_string(kinds[i]);
        *out = text;
        return '[';
    }
    case 'C':
        for (size_t i = 0; i < 5; i++) clock[i] = number(i);
        *out = argument;
        return 'C';
    case 'D':
        snprintf(b, sizeof b, "%u;%u;%u;%u;%u", clock[0], clock[1], clock[2], clock[3], clock[4]);
        *out = b;
        return 'D';
    case 'E':
    case 'J':
    case 'S': *out = argument; return letter;
    case 'F': alarm_flag = number(0); *out = argument; return 'F';
    case 'G': *out = std::to_string(alarm_flag); return 'G';
    case 'H': record_flag = number(0); *out = argument; return 'H';
    case 'I': *out = std::to_string(record_flag); return 'I';
    case 'O': period = number(0); *out = argument; return 'O';
    case 'P': *out = std::to_string(period); return 'P';
    case 'M':
        if (f.size() == 2 && f[1].size() == 1 && number(0) < 16) modes[number(0)] = f[1][0];
        *out = argument;
        return 'M';
    case 'N': *out = std::to_string(number(0)) + ";" + std::string(1, modes[number(0) % 16]); return 'N';
    case 'A': {
        const size_t first = argument.find(';');
        thresholds[number(0)] = first == std::string::npos ? "" : argument.substr(first + 1);
        *out = argument;
        return 'A';
    }
    case 'B': *out = std::to_string(number(0)) + ";" + thresholds[number(0)]; return 'B';
    case 'K': {
        unsigned p = position;
        if (!positions.empty()) {
            p = positions[std::min(k_asked_, positions.size() - 1)];
            k_asked_++;
        }
        *out = std::to_string(p);
        return 'K';
    }
    case 'L':
        *out = std::to_string(percent) + ";" + std::to_string(position);
        return 'L';
    case 'T':
        snprintf(b, sizeof b, "%u;%u;%u;%u;%u;%u;%u", number(0), wrapped, clock[0], clock[1],
                 clock[2], clock[3], clock[4]);
        *out = b;
        return 'T';
    case 'U': {
        const unsigned n = number(0);
        if (n < 1 || n > memory.size()) return 0;
        *out = std::to_string(n) + ";" + std::string(memory[n - 1].begin(), memory[n - 1].end());
        *raw = true;
        return 'U';
    }
    case 'W':
    case 'Y': {
        const unsigned i = number(0) % 16;
        const emu_input &in = inputs[i];
        if (in.letter == 'W') {
            snprintf(b, sizeof b, "%u;%u;%u;%d", i, in.status, in.serial, in.value);
        } else {
            const std::string text = std::to_string(i) + ";" + std::to_string(in.status) + ";" +
                                     std::to_string(in.serial) + ";" + tenths(in.humidity) + ";" +
                                     tenths(in.temperature);
            snprintf(b, sizeof b, "%s", text.c_str());
        }
        *out = b;
        return in.letter;
    }
    case 'X': {
        std::string text;
        for (unsigned i = 0; i < 16; i++) text += (i ? ";" : "") + std::to_string(inputs[i].status);
        *out = text;
        return 'X';
    }
    case 'Q':
        if (argument == "2;-") {
            *out = "2;" + std::to_string(alarm_state);
        } else {
            alarm_state = number(1);
            *out = argument;
        }
        return 'Q';
    default: return 0;
    }
}

emu_server::~emu_server() { stop(); }

void emu_server::serve_fd(int fd) {
    std::string text;
    char buf[512];
    for (;;) {
        const ssize_t n = serving_.read_some(fd, buf, sizeof buf);
        if (n < 0) return;
        for (ssize_t i = 0; i < n; i++) {
            if (buf[i] == '\x1B') text.clear();
            text += buf[i];
            if (buf[i] != '\r') continue;
            std::string request;
            request.swap(text);
            // ESC letter argument ";" XX CR
            if (request.size() < 6 || request[0] != '\x1B') continue;
            const char letter = request[1];
            const std::string argument = request.substr(2, request.size() - 6);
            if (request[request.size() - 4] != ';' ||
                request.substr(request.size() - 3, 2) != digits(checksum(letter, argument))) {
                continue;
            }
            std::string out;
            bool raw = false;
            spoil how = spoil::none;
            char answer_letter;
            {
                std::lock_guard<std::mutex> g(m_);
                answer_letter = state_.answer(letter, argument, &out, &raw);
                if (answer_letter == 0) continue;
                how = take_spoil();
            }
            if (how == spoil::garbled) out += "?";
            std::string reply = answer_frame(how == spoil::other_letter ? 'Z' : answer_letter, out);
            switch (how) {
            case spoil::bad_checksum:
                reply[reply.size() - 3] = reply[reply.size() - 3] == '0' ? '1' : '0';
                serving_.send(fd, reply);
                break;
            case spoil::short_frame: serving_.send(fd, reply.substr(0, 3)); break;
            case spoil::silence: break;
            default: serving_.send(fd, reply); break;
            }
        }
    }
}

} // namespace zt681_emu
