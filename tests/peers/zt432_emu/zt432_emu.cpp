/*
 * Answers Modbus requests from the state in a module record. The server's constructor gives the
 * slave a callback into handle, which locks the record, counts the request and passes it on by
 * model; a 434 has three functions of its own and shares the rest with the 432. Handlers fill the
 * answer vector with the data after the function code and return true, or return false for a
 * request they do not take. The module's status builders take no lock themselves, since handle
 * already holds it, and a test that changes the record while the server runs has to hold the same
 * mutex.
 */
#include "zt432_emu.h"

#include <cstring>

namespace zt432_emu {

namespace {

// High byte first, the order of Modbus registers: 0x1234 becomes 12 34. put32 builds on it, so its
// high word comes first too.
void put16(std::vector<uint8_t> &v, uint16_t x) {
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}
void put32(std::vector<uint8_t> &v, uint32_t x) {
    put16(v, uint16_t(x >> 16));
    put16(v, uint16_t(x));
}

} // namespace

// The first byte is a placeholder until the whole length is known. The part common to the formats
// takes 57 bytes including it; in format 4 the name and five more bytes follow, so the inputs
// begin at offset 78, and 17 input bytes give 95 in all and a count of 94.
std::vector<uint8_t> module::status_answer() {
    std::vector<uint8_t> a = {0};
    a.push_back(0x01);                                // status 1
    a.insert(a.end(), {1, 2, 3, 4, 5, 6});            // blocks 1 and 2
    a.insert(a.end(), {0, 0});                        // status 2, 3
    a.insert(a.end(), 16, 0);                         // blocks 3..6
    a.insert(a.end(), {0, 0, 0, 0, 0});               // status 4..8
    put32(a, counter);
    put32(a, clock);
    put16(a, 0);                                      // word 1
    put16(a, log.empty() ? 0 : 1);                    // log present
    put16(a, 0), put16(a, uint16_t(log.size())), put16(a, 1); // ratio words
    // The map is ordered by record number, so its first and last keys are the lowest and highest
    // numbers in the log; an empty log gives 0 for both.
    put32(a, log.empty() ? 0 : log.begin()->first);
    put32(a, log.empty() ? 0 : log.rbegin()->first);
    if (format >= 2) {
        std::string n = name;
        // A shorter name is padded with zeros and a longer one cut, so the field is 16 bytes wide
        // and what follows keeps its offset. A name of 16 characters has no terminating zero.
        n.resize(16, '\0');
        a.insert(a.end(), n.begin(), n.end());
    }
    if (format == 1) {
        a.push_back(marker);
    } else if (format == 2) {
        a.insert(a.end(), {0, 0, marker});
    } else {
        // From format 3 on the tail grows with the format: 3 ends with the marker, 4 has neither
        // marker nor extra byte, 5 to 8 add byte 2, and 9 and above add byte 3 as well.
        put16(a, 0x0202); // word 2
        put16(a, 0x0303); // word 3
        a.push_back(4);   // byte 1
        if (format == 3) a.push_back(marker);
        if (format >= 5) a.push_back(5); // byte 2
        if (format >= 9) a.push_back(9); // byte 3
    }
    a.insert(a.end(), inputs.begin(), inputs.end());
    a[0] = uint8_t(a.size() - 1);
    return a;
}

// Format 2 inserts the 16-byte name at 25, which moves everything after it: the counter lies at 30
// in format 1 and at 46 in format 2, the K480 block at 42 or 58. Either way 65 bytes remain for
// the block, and a longer one is cut.
std::vector<uint8_t> module::status_answer_434() {
    std::vector<uint8_t> p(format == 2 ? 123 : 107, 0);
    p[0] = 1;
    size_t at = 25;
    if (format == 2) {
        for (size_t i = 0; i < 16 && i < name.size(); ++i) p[at + i] = uint8_t(name[i]);
        at += 16;
    }
    for (int i = 0; i < 4; ++i) p[at + 5 + i] = uint8_t(counter >> (24 - 8 * i));
    at += 17;
    for (size_t i = 0; i < k480_block.size() && at + i < p.size(); ++i) p[at + i] = k480_block[i];
    return p;
}

// Set 1 has a fixed part of 622 bytes and no header; the other sets start with a count byte and
// the set's number, then 222 bytes. So the name lies at 9 or 3, the kinds at 105 or 99, the
// counter at 581 or 169, and the inputs are appended at 622 or 224.
std::vector<uint8_t> module::status_answer_436() {
    const size_t base = protocol == 1 ? 0 : 2;
    std::vector<uint8_t> a(protocol == 1 ? 622 : 2 + 222, 0);
    for (size_t i = 0; i < 16 && i < name.size(); ++i) a[(protocol == 1 ? 9 : base + 1) + i] = uint8_t(name[i]);
    std::memcpy(a.data() + (protocol == 1 ? 105 : base + 97), kinds, 4);
    const size_t counters = protocol == 1 ? 581 : base + 167;
    for (int i = 0; i < 4; ++i) a[counters + 4 * 0 + i] = uint8_t(counter >> (24 - 8 * i));
    a.insert(a.end(), inputs.begin(), inputs.end());
    if (protocol != 1) {
        a[0] = uint8_t(a.size() - 1);
        a[1] = protocol;
    }
    return a;
}

// Eight bytes: serial 0x1234, humidity 500, temperature 230 and status 0 give 81 12 34 01 F4 00 E6
// 00. A negative temperature goes out in two's complement, -5 as FF FB.
std::vector<uint8_t> compact_zt652(uint16_t serial, uint16_t humidity, int16_t temperature,
                                   uint8_t status) {
    std::vector<uint8_t> v = {0x81};
    put16(v, serial);
    put16(v, humidity);
    put16(v, uint16_t(temperature));
    v.push_back(status);
    return v;
}

// Keeps a reference to the module, which has to outlive the server. The identification is chosen
// from the model here, once: a later change of m.model switches the handlers but leaves the
// product code until set_product is called.
server::server(module &m, uint8_t unit) : m_(m), slave_(unit) {
    slave_.set_device_id("TOVRAN",
                         m.model == 434   ? "ZT-434"
                         : m.model == 436 ? "ZT-436"
                         : m.model == 230 ? "ZT-230"
                         : m.model == 826 ? "ZT-826"
                                          : "ZT-432",
                         "1.0");
    slave_.set_function_handler([this](uint8_t f, const uint8_t *d, int n, std::vector<uint8_t> *a) {
        return handle(f, d, n, a);
    });
}

// The slave's callback uses this object and the module, so the slave is stopped before the members
// go away.
server::~server() { slave_.stop(); }

void server::set_product(const std::string &product) {
    slave_.set_device_id("TOVRAN", product, "1.0");
}

bool server::handle(uint8_t function, const uint8_t *d, int n, std::vector<uint8_t> *a) {
    std::lock_guard<std::mutex> g(m_.m);
    // Counted before the request is examined, so refused and malformed requests are included.
    m_.counts[function]++;
    // Reads a big-endian word at a byte offset without looking at n, so each use comes after a
    // length check.
    auto reg = [&](int at) { return uint16_t(d[at] << 8 | d[at + 1]); };
    if (m_.model == 436) return handle_436(function, d, n, a);
    if (m_.model == 230) return handle_230(function, d, n, a);
    if (m_.model == 826) return handle_826(function, d, n, a);
    if (m_.model == 434) {
        switch (function) {
        case 0x64: *a = m_.status_answer_434(); return true;
        case 0x65:
            m_.settings.assign(d, d + n);
            a->push_back(1);
            return true;
        case 0x66:
            m_.calibration.assign(d, d + n);
            return true;
        default: break;
        }
    }
    // Reached by the 432 and by a 434 whose function is not one of the three above.
    switch (function) {
    case 0x03:
    case 0x04: {
        if (n < 4) return false;
        const uint16_t start = reg(0), count = reg(2);
        auto &map = function == 0x03 ? m_.registers : m_.input_registers;
        a->push_back(uint8_t(2 * count));
        // Indexing the map creates a register that was never set, with value 0, so unknown
        // addresses read as 0. The cast makes the address wrap from 0xFFFF to 0.
        for (uint16_t i = 0; i < count; ++i) put16(*a, map[uint16_t(start + i)]);
        return true;
    }
    case 0x06:
        if (n < 4) return false;
        m_.registers[reg(0)] = reg(2);
        a->assign(d, d + 4);
        return true;
    case 0x10: {
        if (n < 5) return false;
        const uint16_t start = reg(0), count = reg(2);
        // The values start at byte 5, after start, count and a byte count that is not looked at.
        // Two registers therefore need 9 bytes. Nothing is stored unless all of them are there.
        if (n < 5 + 2 * count) return false;
        for (uint16_t i = 0; i < count; ++i) m_.registers[uint16_t(start + i)] = reg(5 + 2 * i);
        a->assign(d, d + 4);
        return true;
    }
    case 0x41: {
        a->assign(21, 0);
        (*a)[0] = 0x01, (*a)[1] = 0xB0; // words 0 and 1
        for (int i = 0; i < 4; ++i) (*a)[12 + i] = uint8_t(m_.firmware >> (24 - 8 * i));
        (*a)[20] = m_.format;
        return true;
    }
    case 0x42:
        // The request is kept whole and answered without data, so a test can compare the pages in
        // order of arrival.
        m_.pages.emplace_back(d, d + n);
        return true;
    case 0x64:
        *a = m_.status_answer();
        return true;
    case 0x65:
        // The count covers the zero byte after it as well: 17 input bytes give 18, 0 and then the
        // inputs.
        a->push_back(uint8_t(m_.inputs.size() + 1));
        a->push_back(0);
        a->insert(a->end(), m_.inputs.begin(), m_.inputs.end());
        return true;
    case 0x66: {
        if (n < 4) return false;
        const uint32_t number = uint32_t(reg(0)) << 16 | reg(2);
        auto it = m_.log.find(number);
        // An unknown record is not refused: the answer is a byte count of 0, the same as for a
        // record stored with no bytes.
        if (it == m_.log.end()) {
            a->push_back(0);
            return true;
        }
        a->push_back(uint8_t(it->second.size()));
        a->insert(a->end(), it->second.begin(), it->second.end());
        return true;
    }
    // Acknowledged without data; apart from the request count the record stays as it was.
    case 0x67:
    case 0x6B:
    case 0x6C:
        return true;
    case 0x68:
        if (!m_.password.empty()) {
            // The password field is 8 bytes from 25 on and ends early at a zero. A request too
            // short to hold it compares as an empty text, which differs from the password set, so
            // it is answered 0 and the settings stay.
            const char *typed = n >= 33 ? reinterpret_cast<const char *>(d + 25) : "";
            if (std::string(typed, n >= 33 ? strnlen(typed, 8) : 0) != m_.password) {
                a->push_back(0);
                return true;
            }
        }
        m_.settings.assign(d, d + n);
        a->push_back(1);
        return true;
    case 0x69:
        if (n < 4) return false;
        m_.clock = uint32_t(reg(0)) << 16 | reg(2);
        a->assign(d, d + 4);
        return true;
    case 0x6A:
        m_.calibration.assign(d, d + n);
        return true;
    default:
        return false;
    }
}

bool server::handle_826(uint8_t function, const uint8_t *d, int n, std::vector<uint8_t> *a) {
    // The program number is capped at 3, so 5 is reported as 3.
    const uint8_t target = m_.program_a <= 3 ? m_.program_a : 3;
    switch (function) {
    case 0x2B:
    case 0x64:
        return handle_230(function, d, n, a);
    case 0x65: { // status: the description version at 7..10, the channels from 123 on
        *a = std::vector<uint8_t>(123, 0);
        (*a)[1] = target;
        for (int i = 0; i < 4; ++i) (*a)[7 + size_t(i)] = uint8_t(m_.description_version >> (24 - 8 * i));
        (*a)[84] = 1; // X: not 0
        a->insert(a->end(), m_.channel_data.begin(), m_.channel_data.end());
        (*a)[0] = uint8_t(a->size() - 1);
        return true;
    }
    case 0x66: { // description block
        *a = std::vector<uint8_t>(163, 0);
        (*a)[0] = 162, (*a)[1] = target;
        for (int i = 0; i < 4; ++i) (*a)[2 + size_t(i)] = uint8_t(m_.description_version >> (24 - 8 * i));
        std::memcpy(a->data() + 78, m_.name.c_str(), m_.name.size() < 16 ? m_.name.size() : 16);
        return true;
    }
    case 0x67:
        // The time is taken from bytes 2 to 5, high byte first. A shorter request leaves the clock
        // alone but gets the same answer.
        if (n >= 10) m_.clock = uint32_t(d[2]) << 24 | uint32_t(d[3]) << 16 | uint32_t(d[4]) << 8 | d[5];
        *a = std::vector<uint8_t>(21, 0);
        (*a)[0] = 20, (*a)[1] = target;
        return true;
    case 0x68:   // settings read: name, 0x01, length, offset
    case 0x69: { // settings write: the same, four zero bytes, the data
        // 39 bytes are two leading bytes, 32 of name, the 0x01, and two each of length and offset.
        if (n < 39) return false;
        const std::string named(reinterpret_cast<const char *>(d + 2), strnlen(reinterpret_cast<const char *>(d + 2), 32));
        const size_t length = size_t(d[35] << 8 | d[36]), offset = size_t(d[37] << 8 | d[38]);
        // Kept before the check, so a request answered with an error is also found in pages.
        m_.pages.emplace_back(d, d + n);
        // The range must end within the block: length 64 at offset 256 ends at 320 of 764 and
        // passes, while the same length at 720 ends at 784 and is answered with 1.
        const bool ok = named == m_.area && offset + length <= m_.block.size();
        *a = {6, target, uint8_t(ok ? 0 : 1), 0, 0, 0, 0};
        if (ok && function == 0x68) {
            a->insert(a->end(), m_.block.begin() + long(offset), m_.block.begin() + long(offset + length));
            (*a)[0] = uint8_t(a->size() - 1);
        }
        if (ok && function == 0x69 && size_t(n) >= 43 + length)
            std::copy(d + 43, d + 43 + length, m_.block.begin() + long(offset));
        return true;
    }
    default:
        return false;
    }
}

bool server::handle_230(uint8_t function, const uint8_t *d, int n, std::vector<uint8_t> *a) {
    const uint8_t target = m_.program_a == 0 ? 0 : 1;
    if (function == 0x2B) {
        // Only a read of the single object 128 is answered here (0x0E is Modbus's device
        // identification, 0x04 asks for one object). The last byte of the header, 40, is the
        // object's length.
        if (n < 3 || d[0] != 0x0E || d[1] != 0x04 || d[2] != 128) return false;
        *a = {0x0E, 0x04, 0x01, 0x00, 0x00, 0x01, 128, 40};
        std::vector<uint8_t> o(40, 0);
        o[7] = 42; // serial number
        for (int i = 0; i < 4; ++i) o[30 + size_t(i)] = uint8_t(m_.firmware >> (24 - 8 * i));
        o[38] = m_.program_a, o[39] = m_.program_b;
        a->insert(a->end(), o.begin(), o.end());
        return true;
    }
    switch (function) {
    case 0x64: // firmware chunk: count 0, target, name, address, length, data
        m_.pages.emplace_back(d, d + n);
        *a = {2, target, 0};
        return true;
    case 0x65: { // status: 101 bytes
        *a = std::vector<uint8_t>(101, 0);
        (*a)[0] = 100, (*a)[1] = target, (*a)[2] = 3;
        (*a)[16] = 192, (*a)[17] = 168, (*a)[18] = 0, (*a)[19] = 7;
        (*a)[76] = 64;
        (*a)[100] = 9;
        return true;
    }
    case 0x66:
        if (n >= 10) m_.clock = uint32_t(d[2]) << 24 | uint32_t(d[3]) << 16 | uint32_t(d[4]) << 8 | d[5];
        *a = std::vector<uint8_t>(21, 0);
        (*a)[0] = 20, (*a)[1] = target;
        return true;
    case 0x69: { // text command: the module answers "ok " and the text
        const std::string text(reinterpret_cast<const char *>(d + 2));
        m_.settings.assign(d + 2, d + n);
        *a = {0, target};
        // For the text "abc" the answer is 7, the target and the six characters "ok abc".
        const std::string reply = "ok " + text;
        a->insert(a->end(), reply.begin(), reply.end());
        (*a)[0] = uint8_t(a->size() - 1);
        return true;
    }
    default:
        return false;
    }
}

bool server::handle_436(uint8_t function, const uint8_t *d, int n, std::vector<uint8_t> *a) {
    if (function == 0x2B) {
        // Identification object 0x80: 31 bytes, the firmware at 22..25, the command set at 30.
        if (n < 3 || d[0] != 0x0E || d[1] != 0x04 || d[2] != 0x80) return false;
        *a = {0x0E, 0x04, 0x01, 0x00, 0x00, 0x01, 0x80, 31};
        std::vector<uint8_t> o(31, 0);
        for (int i = 0; i < 4; ++i) o[22 + size_t(i)] = uint8_t(m_.firmware >> (24 - 8 * i));
        // Kept apart from protocol, so a test can have the module announce one command set and
        // speak another.
        o[30] = m_.protocol_byte;
        a->insert(a->end(), o.begin(), o.end());
        return true;
    }
    // The command byte and the command set before the data in sets 2 and 3.
    const int skip = m_.protocol == 1 ? 0 : 2;
    // Sets 2 and 3 need at least the two leading bytes; their values are not checked.
    if (n < skip) return false;
    const uint8_t *data = d + skip;
    const int size = n - skip;
    const std::vector<uint8_t> head =
        m_.protocol == 1 ? std::vector<uint8_t>{} : std::vector<uint8_t>{0, m_.protocol};
    // The request has to begin with the configuration's first 16 bytes; the other five of the 21
    // are not compared here.
    auto access_ok = [&] {
        return size >= 21 && std::memcmp(data, m_.config.data(), 16) == 0;
    };
    if (function == 0x64) { // firmware: name, address, length, data; no answer data
        m_.pages.emplace_back(d, d + n);
        return true;
    }
    switch (function) {
    case 0x65: *a = m_.status_answer_436(); return true;
    case 0x66:
        *a = head;
        a->push_back(access_ok() ? 0 : 1);
        // The configuration follows only the status 0. With the two-byte head that makes 178 bytes
        // and a count of 177.
        if (a->back() == 0) a->insert(a->end(), m_.config.begin(), m_.config.end());
        if (!head.empty()) (*a)[0] = uint8_t(a->size() - 1);
        return true;
    case 0x67:
        *a = head;
        if (access_ok() && size == 21 + 175) {
            // The new configuration brings its own first 16 bytes, so the next read or write has
            // to present the new access text.
            m_.config.assign(data + 21, data + 21 + 175);
            a->push_back(0);
        } else {
            a->push_back(1);
        }
        if (!head.empty()) (*a)[0] = uint8_t(a->size() - 1);
        return true;
    case 0x6A:
        if (size < 4) return false;
        m_.clock = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 | uint32_t(data[2]) << 8 | data[3];
        if (m_.protocol != 1) a->assign(21, 0), (*a)[0] = 20;
        return true;
    default:
        return false;
    }
}

} // namespace zt432_emu
