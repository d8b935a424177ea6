// The ZT428 rain-gauge module's commands.
#include "zt7e_emu.h"

namespace zt7e_emu {

// The first byte counts itself: with the counter and four empty channels it is 1 + 5 lengths + 4
// data = 10, without the counter 5. ch must point to five strings, of which ch[0] is not read.
std::string zt428_module::block(uint32_t rain, const std::string *ch) const {
    std::string lengths, data;
    // Major and minor sit in separate bytes, so 1.13 is 0x010D and compares above 1.04, which is
    // 0x0104.
    const bool counter = firmware() > 0x0104;
    if (counter) {
        // The counter goes low byte first, unlike the be16 fields of the other answers.
        const std::string c{char(rain), char(rain >> 8), char(rain >> 16), char(rain >> 24)};
        lengths += char(4);
        data += c;
    }
    for (int i = 1; i < 5; i++) {
        lengths += char(ch[i].size());
        data += ch[i];
    }
    const std::string body = lengths + data;
    return std::string(1, char(body.size() + 1)) + body;
}

std::vector<frame> server::zt428_answer(const frame &q) {
    zt428_module &m = *zt428_;
    auto reply = [&](const std::string &data) {
        return std::vector<frame>{{m.address, 0x00, q.command, data}};
    };
    const std::string &d = q.data;
    switch (q.command) {
    case 0:
        return reply(std::string{0, char(m.major), char(m.minor), char(m.day), char(m.month)} +
                     be16(m.year) + be16(m.serial) + be16(m.word));
    case 1:
        if (d.size() >= 2) m.serial = uint16_t(uint8_t(d[0]) << 8 | uint8_t(d[1]));
        return reply("");
    case 3:
        return reply(m.clock);
    case 4:
        m.clock = d;
        return reply("");
    case 5:
        // Only the low byte is sent: the default 600 (0x0258) reads as 0x58 here, while command 9
        // gives both bytes.
        return reply(std::string(1, char(m.log_period)));
    case 6:
        if (!d.empty()) m.log_period = uint8_t(d[0]);
        return reply("");
    case 9:
        return reply(be16(m.log_period));
    case 10:
        if (d.size() >= 2) m.log_period = uint16_t(uint8_t(d[0]) << 8 | uint8_t(d[1]));
        return reply("");
    case 7:
        return reply(m.block(m.rain_counter, m.channels));
    case 8:
    case 14: {
        std::vector<frame> out = reply(be16(unsigned(m.log.size())));
        for (size_t i = 0; i < m.log.size(); i++) {
            const auto &r = m.log[i];
            // Frame i normally carries i; the marked one carries i + 1, the number of the frame
            // after it. The default -1 matches no index.
            const unsigned seq = int(i) == m.log_bad_sequence ? unsigned(i + 1) : unsigned(i);
            out.push_back({m.address, 0x00, q.command, be16(seq) + r.clock + m.block(r.rain, r.channels)});
        }
        return out;
    }
    case 11:
        m.rain_counter = 0;
        return reply("");
    case 12:
        return reply(std::string(1, char(m.address)));
    case 13: {
        // Built before the address changes, so the answer still carries the old address.
        std::vector<frame> out = reply("");
        if (!d.empty()) m.address = uint8_t(d[0]);
        return out;
    }
    case 15:
        // Without data: the records just read were taken; with 0, 0: clear the log.
        if (d.empty())
            m.log_taken = true;
        else
            m.log_cleared = true;
        // Both forms empty the log; the flags only record which one came.
        m.log.clear();
        return reply("");
    default:
        return {};
    }
}

} // namespace zt7e_emu
