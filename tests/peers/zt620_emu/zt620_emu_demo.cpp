// The demo bus (see zt620_emu_demo.h).
#include "zt620_emu_demo.h"

#include "zt620_emu_blocks.h"

namespace zt620_emu {

// Builds each controller's state and log as wire bytes and stores them in its blocks, where the
// send and log handlers find them in place of the model's own. One head serves all four states, so
// they agree on the clock and on the newest record at base + 180, which each log also ends with.
void add_demo_bus(emu_server &server, uint32_t now, uint32_t base) {
    state_head h;
    h.clock = now;
    h.log_last = 3;
    h.log_newest = base + 180;
    std::string a = state_block(a8::size, h);
    put16(a, a8::values, 655);        // RH
    put16(a, a8::values + 2, 215);    // T powietrza
    put8(a, a8::humidifying + 4, 80); // powietrze
    put8(a, a8::gas_status, 0x01);    // asks for a measurement
    put8(a, a8::co2_source, 2);       // the ZT620C's meter
    put8(a, a8::measure, 12);         // 120 s
    auto rec = [](uint32_t offset, uint8_t phase, uint16_t rh) {
        return a_log_record(
            {.offset = offset, .phase = phase, .rh = rh, .t_air = 215, .t_compost = 480});
    };
    emu_controller &ca = server.add(1, 'A');
    ca.blocks["state"] = a;
    ca.blocks["log"] = log_block(
        14, base, 17, {rec(0, 2, 600), rec(60, 4, 610), rec(120, 4, 620), rec(180, 2, 630)});

    std::string c = zt620_emu::c::state(h);
    // The twelfth of the 16-bit values: 27 + 2 * 11 is byte 49, and 187 stands for 18.7.
    put16(c, c::values + 2 * 11, 187); // O2
    emu_controller &cc = server.add(2, 'C');
    cc.layout = 1;
    cc.blocks["state"] = c;
    // The 10-byte header carries no base time, so this record holds the absolute time base + 180
    // where the other logs hold the offset 180.
    cc.blocks["log"] = log_block(10, 0, 0, {c_log_record(base + 180, 190, 30)});

    std::string d = state_block(d::size, h);
    put16(d, d::values, 512);
    emu_controller &cd = server.add(3, 'D');
    cd.layout = 1;
    cd.blocks["state"] = d;
    cd.blocks["log"] = log_block(14, base, 0, {d_log_record(180, 512, 203)});

    emu_controller &ce = server.add(4, 'E');
    ce.layout = 6;
    ce.blocks["state"] = state_block(e::size, h);
    ce.blocks["log"] = log_block(14, base, 0, {e_log_record(180, 87, 612)});
}

// *offset means something only after true: model A writes it even when its layout is not 8, and an
// unknown model leaves it untouched.
bool state_alarm_offset(const emu_controller &c, size_t *offset) {
    switch (c.model) {
    case 'A':
        *offset = a8::alarms;
        return c.layout == 8;
    case 'C':
        *offset = c::alarms;
        return true;
    case 'D':
        *offset = d::alarms;
        return true;
    default:
        return false;
    }
}

} // namespace zt620_emu
