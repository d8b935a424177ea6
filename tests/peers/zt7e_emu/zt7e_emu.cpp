/*
 * Turns bytes from the pty into frames, has the attached model answer them and sends the result
 * back. serve feeds each byte to a reader, and a frame with a good checksum goes to answer, which
 * holds the mutex while it logs the request, runs the model's command function, applies pending
 * faults and joins the wire images into one string. That string is sent after the mutex is
 * released. The constructor sets one of the two model pointers, and answer picks its branch by
 * which one is not null. The S-record functions stand apart from this path and only build firmware
 * text.
 */
#include "zt7e_emu.h"

#include <cstdio>

namespace zt7e_emu {

namespace {

// 0x7E becomes 7F 81 and 0x7F becomes 7F 7F, so a bare 0x7E on the wire can only be a frame's
// start.
void escape_into(std::string *out, uint8_t b) {
    if (b == 0x7E) {
        *out += '\x7F';
        *out += '\x81';
    } else if (b == 0x7F) {
        *out += '\x7F';
        *out += '\x7F';
    } else {
        *out += char(b);
    }
}

std::string hex(const std::string &s) {
    std::string out;
    char b[4];
    for (unsigned char c : s) {
        snprintf(b, sizeof b, "%02x", c);
        out += b;
    }
    return out;
}

} // namespace

std::string wire(const frame &f) {
    const uint8_t len = uint8_t(f.data.size());
    uint8_t sum = uint8_t(f.a0 + f.a1 + f.command + len);
    for (unsigned char c : f.data)
        sum = uint8_t(sum + c);
    // The check byte brings the sum of all unescaped bytes to 0 modulo 256, which is what
    // reader::feed tests. Command 3 without data sums to 3 and gets 0xFD. The length is one byte,
    // so data must stay within 255 bytes.
    const uint8_t header[5] = {f.a0, f.a1, f.command, len, uint8_t(0x100 - sum)};
    std::string out(1, '\x7E');
    for (uint8_t b : header)
        escape_into(&out, b);
    for (unsigned char c : f.data)
        escape_into(&out, c);
    return out;
}

bool reader::feed(uint8_t b, frame *out) {
    // A start byte drops whatever was collected, even after a pending escape, so reading recovers
    // at the next frame.
    if (b == 0x7E) {
        in_ = true;
        escape_ = false;
        bytes_.clear();
        return false;
    }
    if (!in_) return false;
    if (escape_) {
        escape_ = false;
        if (b == 0x81)
            b = 0x7E;
        else if (b != 0x7F) {
            // Any other byte after 0x7F spoils the frame, and the rest is skipped up to the next
            // 0x7E.
            in_ = false;
            return false;
        }
    } else if (b == 0x7F) {
        escape_ = true;
        return false;
    }
    bytes_ += char(b);
    // The length at index 3 is looked at only once the five header bytes are there. With 2 data
    // bytes the frame is complete at the seventh unescaped byte.
    if (bytes_.size() < 5 || bytes_.size() < 5u + uint8_t(bytes_[3])) return false;
    in_ = false;
    uint8_t sum = 0;
    for (unsigned char c : bytes_)
        sum = uint8_t(sum + c);
    if (sum != 0) return false;
    out->a0 = uint8_t(bytes_[0]);
    out->a1 = uint8_t(bytes_[1]);
    out->command = uint8_t(bytes_[2]);
    out->data = bytes_.substr(5);
    return true;
}

// Holds for 0 to 99: 13 becomes 0x13.
uint8_t bcd(unsigned v) {
    return uint8_t((v / 10) << 4 | (v % 10));
}
std::string be16(unsigned v) {
    return std::string{char(v >> 8), char(v)};
}
std::string be32(uint32_t v) {
    return be16(v >> 16) + be16(v & 0xFFFF);
}

std::string srec(char type, uint32_t address, const std::string &data) {
    int address_size = 2; // S0, S1, S5, S9
    if (type == '2' || type == '6' || type == '8')
        address_size = 3;
    else if (type == '3' || type == '7')
        address_size = 4;
    std::string bytes;
    for (int i = address_size - 1; i >= 0; i--)
        bytes += char(address >> (8 * i));
    bytes += data;
    // The count covers address, data and check byte, and the check is the complement of the sum.
    // srec('9', 0, "") has count 3 and sum 3, giving S9030000FC.
    const uint8_t count = uint8_t(bytes.size() + 1);
    uint8_t sum = count;
    for (unsigned char c : bytes)
        sum = uint8_t(sum + c);
    char hex[3];
    std::string line = std::string("S") + type;
    std::snprintf(hex, sizeof hex, "%02X", count);
    line += hex;
    for (unsigned char c : bytes) {
        std::snprintf(hex, sizeof hex, "%02X", c);
        line += hex;
    }
    std::snprintf(hex, sizeof hex, "%02X", uint8_t(0xFF - sum));
    return line + hex;
}

// The program goes into a single S1 line, whose one-byte count leaves room for at most 252 bytes.
std::string zt684_firmware_file(const std::string &program) {
    return srec('1', 0x0100, program) + "\r\n" +
           srec('1', 0x7FF5, std::string("\x55\xAA\x00", 3)) + "\r\n" + srec('9', 0, "") + "\r\n";
}

server::~server() {
    stop();
}

bool server::start_tty(const std::string &path) {
    return serving_.start_tty(path, [this](int fd) { serve(fd); });
}

void server::stop() {
    serving_.stop();
}

// f runs with the mutex held and must not call with() again, as the mutex is not recursive.
void server::with(const std::function<void()> &f) {
    std::lock_guard<std::mutex> g(m_);
    f();
}

void server::serve(int fd) {
    // Kept across reads, so a frame may arrive in several pieces.
    reader r;
    char buf[1024];
    for (;;) {
        const ssize_t got = serving_.read_some(fd, buf, sizeof buf);
        if (got < 0) return;
        for (ssize_t i = 0; i < got; i++) {
            frame f;
            if (r.feed(uint8_t(buf[i]), &f)) answer(fd, f);
        }
    }
}

void server::answer(int fd, const frame &request) {
    std::string out;
    {
        std::lock_guard<std::mutex> g(m_);
        faults *fault = zt428_ != nullptr ? &zt428_->fault : &zt684_->fault;
        auto &received = zt428_ != nullptr ? zt428_->received : zt684_->received;
        auto &count = zt428_ != nullptr ? zt428_->count : zt684_->count;
        // Logged before any fault, so silenced and unknown commands show up too. Command 1 with
        // the bytes 10 B9 is stored as "1:10b9".
        received.push_back(std::to_string(request.command) + ":" + hex(request.data));
        count[request.command]++;
        std::vector<frame> frames =
            zt428_ != nullptr ? zt428_answer(request) : zt684_answer(request);
        if (frames.empty()) return;
        // The model has already run, so a silenced command still takes effect. An unknown command
        // returned above and uses up no fault.
        if (fault->silent > 0) {
            fault->silent--;
            return;
        }
        if (zt684_ != nullptr) {
            std::vector<frame> texts;
            for (const std::string &t : zt684_->texts)
                texts.push_back({0x00, 0x00, 12, std::string(1, '\x01') + t + std::string(1, '\0')});
            zt684_->texts.clear();
            frames.insert(frames.begin(), texts.begin(), texts.end());
        }
        for (size_t i = 0; i < frames.size(); i++) {
            frame f = frames[i];
            // Faults fall on the first frame after the station texts: with two texts queued,
            // frames 0 and 1 are passed over and frame 2 is spoilt.
            const bool first_answer = i == 0 || frames[i - 1].command == 12;
            if (first_answer && f.command != 12) {
                if (fault->wrong_command > 0) {
                    fault->wrong_command--;
                    // An answer gets either another command or a cut, not both; a bad checksum can
                    // come on top. A pending cut waits for an answer longer than one byte.
                    f.command++;
                } else if (fault->short_answer > 0 && f.data.size() > 1) {
                    fault->short_answer--;
                    f.data.resize(1);
                }
            }
            std::string w = wire(f);
            if (first_answer && f.command != 12 && fault->bad_sum > 0) {
                fault->bad_sum--;
                // The checksum byte (the sixth wire byte, escaped or not) is spoilt by one.
                const uint8_t len = uint8_t(f.data.size());
                uint8_t sum = uint8_t(f.a0 + f.a1 + f.command + len);
                for (unsigned char c : f.data)
                    sum = uint8_t(sum + c);
                // One more than the right value makes the frame sum to 1, so the receiver's test
                // fails while length and escapes stay valid.
                const uint8_t bad = uint8_t(0x100 - sum + 1);
                std::string head(1, '\x7E');
                for (uint8_t b : {f.a0, f.a1, f.command, len, bad})
                    escape_into(&head, b);
                std::string rest;
                for (unsigned char c : f.data)
                    escape_into(&rest, c);
                w = head + rest;
            }
            out += w;
        }
    }
    serving_.send(fd, out);
}

} // namespace zt7e_emu
