// The letter-command panel emulator (see letter_emu.h).
#include "letter_emu.h"

#include <cstdio>
#include <cstdlib>

namespace letter_emu {

std::string emu_zt643::answer(const std::string &request) {
    received.push_back(request);
    if (request.size() < 2) return {};
    const std::string command = request.substr(0, 2), data = request.substr(2);
    count[command]++;
    char b[16];
    if (command == "EX") return ident;
    if (command == "GT") {
        snprintf(b, sizeof b, "GT:%02X", capacity_code);
        return b;
    }
    if (command == "C4") return c4;
    if (command == "F4") return clock_time;
    if (command == "F5") return clock_date;
    if (command == "EY") return ey;
    if (command == "A9") return a9;
    if (command == "AB") return ab;
    if (command == "AC") return ac;
    if (command == "AE") return ae;
    if (command == "AD") return ad;
    if (command == "F0") return ta;
    if (command == "F9") return tx;
    if (command == "F1") return rh;
    if (command == "F2") return dp;
    if (command == "F3") return pm;
    if (command == "BM" || command == "BH" || command == "BY" || command == "BO") {
        return command + ":" + data;
    }
    if (command == "DC") return "DC";
    if (command == "@4") {
        snprintf(b, sizeof b, "@4:%02X", interval_code);
        return b;
    }
    if (command == "GI") {
        interval_code = unsigned(strtoul(data.c_str(), nullptr, 16));
        return "GI:" + data;
    }
    if (command == "GC") {
        image.assign(image.size(), 0xFF);
        return "GC";
    }
    if (command == "IR") return ir;
    if (command == "GB") {
        snprintf(b, sizeof b, "GB:%02X", first_page);
        return b;
    }
    if (command == "GP") {
        snprintf(b, sizeof b, "GP:%04X", write_pointer);
        return b;
    }
    if (command == "IL") {
        snprintf(b, sizeof b, "IL:%02X", block_length);
        return b;
    }
    if (command == "IM") {
        written_block.clear();
        return "IM";
    }
    if (command == "IW") {
        written_block.push_back(uint8_t(strtoul(data.c_str(), nullptr, 16)));
        return "IW:" + data;
    }
    if (command == "IS") {
        std::copy(written_block.begin(), written_block.end(), image.begin() + 256);
        return "IS";
    }
    if (command == "GS") {
        const unsigned page = unsigned(strtoul(data.c_str(), nullptr, 16));
        if (page >= image.size() / 256) return {};
        std::string text = "GS:" + data + " ";
        for (unsigned i = 0; i < 256; i++) {
            snprintf(b, sizeof b, "%02X ", unsigned(image[page * 256 + i]));
            text += b;
        }
        return text;
    }
    return {};
}

std::array<uint8_t, 8> zt674_record(unsigned day, unsigned month, unsigned hour, unsigned minute,
                                    int value1, unsigned value2) {
    std::array<uint8_t, 8> r{uint8_t(day), uint8_t(month), uint8_t(hour), uint8_t(minute),
                             uint8_t(uint16_t(value1) >> 8), uint8_t(value1 & 0xFF),
                             uint8_t((value2 >> 8) & 0x0F), uint8_t(value2 & 0xFF)};
    unsigned sum = 0;
    for (unsigned i = 0; i < 8; i++) sum += (r[i] & 0x0F) + (i != 6 ? r[i] >> 4 : 0);
    r[6] = uint8_t(r[6] | ((~sum & 0x0F) << 4));
    return r;
}

void log_builder::header(unsigned minute, unsigned hour, unsigned day, unsigned month, unsigned code) {
    for (unsigned v : {0xF0u, minute, hour, day, month, code}) bytes.push_back(uint8_t(v));
}

void log_builder::sample(int value1, unsigned value2) {
    const unsigned v1 = unsigned(value1 + 400);
    const unsigned a = ((v1 >> 8) << 4) | ((v1 & 0x80) != 0 ? 4 : 0) | ((value2 >> 8) & 3) |
                       ((value2 & 0x80) != 0 ? 8 : 0);
    bytes.push_back(uint8_t(a));
    bytes.push_back(uint8_t(v1 & 0x7F));
    bytes.push_back(uint8_t(value2 & 0x7F));
}

std::vector<uint8_t> log_builder::image() const {
    std::vector<uint8_t> out(32768, 0xFF);
    std::copy(bytes.begin(), bytes.end(), out.begin());
    return out;
}

emu_server::~emu_server() { stop(); }

void emu_server::serve_fd(int fd) {
    std::string text;
    char buf[512];
    for (;;) {
        const ssize_t n = serving_.read_some(fd, buf, sizeof buf);
        if (n < 0) return;
        for (ssize_t i = 0; i < n; i++) {
            if (buf[i] != '\n') {
                text += buf[i];
                continue;
            }
            if (text.empty() || text.back() != '\r') {
                text.clear();
                continue;
            }
            text.pop_back();
            std::string reply;
            spoil how = spoil::none;
            {
                std::lock_guard<std::mutex> g(m_);
                reply = state_.answer(text);
                if (!reply.empty()) how = take_spoil();
            }
            text.clear();
            if (reply.empty()) continue;
            switch (how) {
            case spoil::none: serving_.send(fd, reply + "\r\n"); break;
            case spoil::short_line: serving_.send(fd, reply.substr(0, 1) + "\r\n"); break;
            case spoil::cr_without_lf: serving_.send(fd, reply + "\rX"); break;
            case spoil::unknown: serving_.send(fd, "QQ" + reply + "\r\n"); break;
            case spoil::silence: break;
            }
        }
    }
}

} // namespace letter_emu
