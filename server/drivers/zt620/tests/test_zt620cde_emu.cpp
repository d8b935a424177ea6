// The ZT620C, ZT620D and ZT620E drivers against the bus emulator on a socat pty pair: every
// request of each model with the bytes the controller receives and what the driver makes of its
// answers, and log answers of 300 and 512 bytes that arrive as multi-packet transfers, with the
// transfer's and the records' progress.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/driver_object.h"
#include "common/sys/time.h"
#include "zt620/zt620c.h"
#include "zt620/zt620d.h"
#include "zt620/zt620e.h"
#include "zt620_emu.h"
#include "zt620_emu_fixture.h"
#include "request_case.h"

namespace zt620cde_emu_test {

using zt620_emu::emu_controller;

// Drives the ZT620C, ZT620D and ZT620E through their request interface against emulated
// controllers and compares the blocks those controllers end up with. A test adds controllers with
// a model letter and layout, calls start(), opens a context and sends requests. The layout reaches
// the context either by an IDENT request or by writing it there directly. Requests go through
// call(), which attaches record_value, so progress values gather in g_values. Tests that look at
// progress clear it right before the request of interest.
std::vector<int> g_values;
int record_value(void *, int, int value, int, int) {
    g_values.push_back(value);
    return 0;
}

std::string hex_bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v)
        s += char(b);
    return s;
}

class Zt620cdeEmu : public zt620_test::emu_fixture {
  protected:
    // The base fixture is set up first; the value list is global and would otherwise still hold
    // the last test's reports.
    void SetUp() override {
        emu_fixture::SetUp();
        g_values.clear();
    }
    // A driver context of the descriptor for the controller at `address`, identified.
    void *driver(const dev_driver_t *d, unsigned address) {
        // IDENT stores the reported layout in the context, and the requests that follow depend on
        // it. The checks are EXPECT because ASSERT can't be used in a function that returns a
        // value.
        void *ctx = open_driver(d, address);
        zt62x_ident_t id{};
        EXPECT_EQ(0, call(d, ctx, ZT62X_REQ_IDENT, nullptr, &id));
        EXPECT_EQ(0, id.app_state) << "model " << char(id.model) << " layout " << int(id.layout);
        return ctx;
    }
    // The request with the sizes of the records' types.
    template <class A, class B> int call(const dev_driver_t *d, void *ctx, uint32_t code, A p1, B p2) {
        // Takes the record sizes from the pointer types. The overload below is for callers whose
        // answer is a void pointer and who therefore have to state the sizes themselves.
        dev_driver_request_t q = vqx_test::sized_request(code, p1, p2);
        q.callback = record_value;
        return d->call(ctx, &q);
    }
    int call(const dev_driver_t *d, void *ctx, const vqx_test::request_case &c) {
        dev_driver_request_t q = c.request();
        q.callback = record_value;
        return d->call(ctx, &q);
    }
};

// The time 1700000000 in packed decimal, two digits to a byte. The clock requests of the three
// models must produce the same seven bytes.
const std::string k_clock = hex_bytes({0x20, 0x23, 0x11, 0x14, 0x22, 0x13, 0x20});

TEST_F(Zt620cdeEmu, EveryRequestOfTheZt620c) {
    emu_controller &c = emu_->add(3, 'C');
    c.layout = 2;
    std::string state(70, '\0');
    state[49] = 0x00;
    // Bytes 49-50 are the twelfth of the words that start at 27, since 27 + 2 * 11 = 49.
    state[50] = char(209); // O2
    state[63] = 0x08;      // ZT944 flag 1 clear
    state[64] = '1';
    state[67] = 0x00;
    state[68] = 0x64; // value B 100
    c.blocks["state"] = state;
    std::string settings(73, '\0');
    settings[27] = 3; // field 19, x30
    c.blocks["settings"] = settings;
    start();
    const dev_driver_t *d = &dev_zt620c_driver;
    void *ctx = driver(d, 3);

    zt620c_state_t s{};
    ASSERT_EQ(0, call(d, ctx, ZT620C_REQ_STATE, nullptr, &s));
    EXPECT_EQ(s.o2, 209);
    // This flag is inverted: bit 3 is set on the wire, so the field reads 0. The digit '1' next to
    // it decodes to the number 1.
    EXPECT_EQ(s.zt944.a, 0);
    EXPECT_EQ(s.zt944.range, 1);
    EXPECT_EQ(s.zt944.value, 100);

    zt620c_settings_t set{};
    ASSERT_EQ(0, call(d, ctx, ZT620C_REQ_SETTINGS_READ, nullptr, &set));
    // 3 * 30 on the way in; below, 120 / 30 = 4 on the way out.
    EXPECT_EQ(set.f19, 90);
    set.f19 = 120;
    set.f48 = 0x0102;
    ASSERT_EQ(0, call(d, ctx, ZT620C_REQ_SETTINGS_WRITE, &set, nullptr));
    const std::string written = block(3, "settings");
    ASSERT_EQ(written.size(), 73u);
    EXPECT_EQ(written[27], 4);
    // The 73-byte layout ends with f48 in bytes 71 and 72, high byte first.
    EXPECT_EQ(written.substr(71), hex_bytes({1, 2}));

    uint32_t time = 1700000000;
    ASSERT_EQ(0, call(d, ctx, ZT620C_REQ_CLOCK_SET, &time, nullptr));
    EXPECT_EQ(block(3, "clock"), k_clock);
    zt62x_outside_air_t air{655, -12};
    ASSERT_EQ(0, call(d, ctx, ZT620C_REQ_OUTSIDE_AIR, &air, nullptr));
    EXPECT_EQ(block(3, "outside_air"), hex_bytes({0x02, 0x8F, 0xFF, 0xF4}));
    vqxs_zt62x_gas_set_t gas{};
    gas.internal = 0;
    gas.external = 1;
    gas.int_co2 = 1500;
    gas.int_o2 = -32768;
    gas.ext_co2 = 400;
    gas.ext_o2 = 209;
    ASSERT_EQ(0, call(d, ctx, ZT620C_REQ_GAS_SET, &gas, nullptr));
    // The ZT620C sends the O2 pair where the ZT620A sends CO2: -32768 as 0x8000 and 209 as 0x00D1.
    // The values 1500 and 400 must not appear.
    EXPECT_EQ(block(3, "gas"), hex_bytes({0x00, 0x80, 0x00, 0x01, 0x00, 0xD1}));
    ASSERT_EQ(0, call(d, ctx, ZT620C_REQ_LOG_ERASE, nullptr, nullptr));
    zt620a_log_request_t range{1000, 0x7FFFFFFF, 2};
    zt620c_log_answer_t log{};
    ASSERT_EQ(0, call(d, ctx, ZT620C_REQ_LOG_READ, &range, &log));
    EXPECT_EQ(log.record_count, 0);
    // Two four-byte times and a two-byte number, big-endian: 1000 = 0x000003E8.
    EXPECT_EQ(block(3, "log_request"), hex_bytes({0, 0, 3, 0xE8, 0x7F, 0xFF, 0xFF, 0xFF, 0, 2}));
    EXPECT_EQ(0, call(d, ctx, ZT620C_REQ_DEVICE_INIT, nullptr, nullptr));
}

TEST_F(Zt620cdeEmu, EveryRequestOfTheZt620d) {
    emu_controller &c = emu_->add(4, 'D');
    c.layout = 1;
    std::string state(39, '\0');
    // Byte 38 is the last of the 39-byte state, so a block read too short would miss it.
    state[38] = 33;
    c.blocks["state"] = state;
    c.blocks["memory"] = std::string(40, '\x7E');
    start();
    const dev_driver_t *d = &dev_zt620d_driver;
    void *ctx = driver(d, 4);

    zt620d_state_t s{};
    ASSERT_EQ(0, call(d, ctx, ZT620D_REQ_STATE, nullptr, &s));
    EXPECT_EQ(s.humidifying, 33);
    zt620d_settings_t set{};
    ASSERT_EQ(0, call(d, ctx, ZT620D_REQ_SETTINGS_READ, nullptr, &set));
    set.relay_no[0] = 3;
    set.relay_inv[0] = 1;
    set.f42 = 257;
    ASSERT_EQ(0, call(d, ctx, ZT620D_REQ_SETTINGS_WRITE, &set, nullptr));
    const std::string written = block(4, "settings");
    ASSERT_EQ(written.size(), 63u);
    // Relay number and inversion share a byte: 3 with the top bit set is 0x83.
    EXPECT_EQ(uint8_t(written[15]), 0x83);
    // Sent in tens, truncated: 257 gives 25.
    EXPECT_EQ(written[56], 25);
    // The closing mark occupies the last byte, 62, of the 63-byte block.
    EXPECT_EQ(uint8_t(written[62]), 0xAA);

    uint32_t time = 1700000000;
    ASSERT_EQ(0, call(d, ctx, ZT620D_REQ_CLOCK_SET, &time, nullptr));
    EXPECT_EQ(block(4, "clock"), k_clock);
    ASSERT_EQ(0, call(d, ctx, ZT620D_REQ_LOG_ERASE, nullptr, nullptr));
    const uint64_t start_ms = sys_tick_ms();
    ASSERT_EQ(0, call(d, ctx, ZT620D_REQ_DEVICE_INIT, nullptr, nullptr));
    // The driver waits ten seconds of real time after initialisation, so this test can't finish
    // sooner.
    EXPECT_GE(sys_tick_ms() - start_ms, 10000u);

    std::vector<uint8_t> buffer(64, 0);
    zt620a_memory_t memory{buffer.data(), 64, 0};
    ASSERT_EQ(0, call(d, ctx, ZT620D_REQ_MEMORY_READ, nullptr, &memory));
    // length reports what arrived, 40, and not the 64 bytes offered. With 39 the request fails
    // with 13.
    EXPECT_EQ(memory.length, 40u);
    EXPECT_EQ(buffer[39], 0x7E);
    zt620a_memory_t small{buffer.data(), 39, 0};
    EXPECT_EQ(13, call(d, ctx, ZT620D_REQ_MEMORY_READ, nullptr, &small));
}

TEST_F(Zt620cdeEmu, EveryRequestOfTheZt620eByLayout) {
    for (unsigned layout = 1; layout <= 6; ++layout) {
        emu_controller &c = emu_->add(10 + layout, 'E');
        c.layout = uint8_t(layout);
        // State sizes by layout; layouts 4 and 5 share one. Each settings size further down is 65
        // less than the state size of the same layout.
        const size_t sizes[6] = {175, 186, 190, 188, 188, 193};
        std::string state(sizes[layout - 1], '\0');
        state[51] = 100; // value 17
        state[65] = 50;  // value 24
        state[67] = 120; // value 25
        c.blocks["state"] = state;
    }
    start();
    const dev_driver_t *d = &dev_zt620e_driver;
    for (unsigned layout = 1; layout <= 6; ++layout) {
        SCOPED_TRACE(layout);
        void *ctx = nullptr;
        // driver() can't be used here because it expects app_state 0, and layouts 1 to 5 report 2.
        ASSERT_EQ(0, driver_object_create(&ctx, d));
        // Listed with the fixture before open, so that a failing ASSERT, which leaves the test at
        // once, doesn't lose the context.
        contexts_.push_back({ctx, d});
        const uint32_t a = 10 + layout;
        const dev_driver_open_t o{&dev_, path_.c_str(), &a};
        ASSERT_EQ(0, d->open(ctx, &o));
        zt62x_ident_t id{};
        ASSERT_EQ(0, call(d, ctx, ZT62X_REQ_IDENT, nullptr, &id));
        // Only layout 6 is a valid ZT620E; the requests still follow the reported layout.
        EXPECT_EQ(id.app_state, layout == 6 ? 0 : 2);
        zt620e_state_t s{};
        ASSERT_EQ(0, call(d, ctx, ZT620E_REQ_STATE, nullptr, &s));
        // 120 is the number placed in value 25; the 100 and 50 in values 17 and 24 don't show
        // here, in whichever layout.
        EXPECT_EQ(s.value66, 120);
        zt620e_settings_t set{};
        // Index 1 because the array begins with value 17. The byte sent is 3, whereas a truncating
        // division by ten, as for the ZT620D's 257, would give 2.
        set.values17_47[1] = 25; // value 18 goes as 3
        ASSERT_EQ(0, call(d, ctx, ZT620E_REQ_SETTINGS_WRITE, &set, nullptr));
        const size_t settings_sizes[6] = {110, 121, 125, 123, 123, 128};
        const std::string written = block(a, "settings");
        ASSERT_EQ(written.size(), settings_sizes[layout - 1]);
        // The position moves with the layout. The value is a big-endian word, so the check reads
        // its second byte.
        const size_t value18 = layout == 1 ? 50 : layout == 6 ? 66 : 61;
        EXPECT_EQ(written[value18 + 1], 3);
        uint32_t time = 1700000000;
        ASSERT_EQ(0, call(d, ctx, ZT620E_REQ_CLOCK_SET, &time, nullptr));
        EXPECT_EQ(block(a, "clock"), k_clock);
        ASSERT_EQ(0, call(d, ctx, ZT620E_REQ_LOG_ERASE, nullptr, nullptr));
    }
}

// Log answers of 300 and 512 bytes: the records and padding the controller sends after them.
TEST_F(Zt620cdeEmu, LongLogsArriveAsMultiPacketTransfersWithProgress) {
    // The sizes are header plus records plus padding: 14 + 13 * 22 = 300 with none, 10 + 18 * 27 =
    // 496 with 16 more, 14 + 4 * 64 = 270 with 30, 14 + 8 * 58 = 478 with 34. Parsing has to
    // accept the surplus bytes and stop after the announced count.
    struct {
        char model;
        uint8_t layout;
        unsigned header, record, count;
        const dev_driver_t *driver;
        uint32_t code;
    } rows[] = {
        {'D', 1, 14, 22, 13, &dev_zt620d_driver, ZT620D_REQ_LOG_READ}, // 300 bytes
        {'C', 1, 10, 27, 18, &dev_zt620c_driver, ZT620C_REQ_LOG_READ}, // 486 + 26 = 512
        {'E', 6, 14, 64, 4, &dev_zt620e_driver, ZT620E_REQ_LOG_READ},  // 270 + 30 = 300
        {'E', 4, 14, 58, 8, &dev_zt620e_driver, ZT620E_REQ_LOG_READ},  // 478 + 34 = 512
    };
    const size_t totals[] = {300, 512, 300, 512};
    unsigned address = 20;
    for (const auto &r : rows) {
        emu_controller &c = emu_->add(address++, r.model);
        c.layout = r.layout;
    }
    start();
    address = 20;
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const auto &r = rows[i];
        SCOPED_TRACE(std::string(1, r.model) + " " + std::to_string(totals[i]));
        const unsigned a = address++;
        std::string log(r.header, '\0');
        // Low byte of the count; the high byte at 4 stays 0, which is enough for these rows.
        log[5] = char(r.count);
        for (unsigned k = 0; k < r.count; ++k) {
            std::string rec(r.record, '\0');
            rec[3] = char(k); // time (offset)
            log += rec;
        }
        log.resize(totals[i], '\x5A');
        // The bus is already running, so the log is put in place through with_bus.
        emu_->with_bus([&](std::map<unsigned, emu_controller> &b) { b[a].blocks["log"] = log; });
        void *ctx = nullptr;
        ASSERT_EQ(0, driver_object_create(&ctx, r.driver));
        contexts_.push_back({ctx, r.driver});
        const dev_driver_open_t o{&dev_, path_.c_str(), &a};
        ASSERT_EQ(0, r.driver->open(ctx, &o));
        // Stands in for IDENT. The layout decides the record length, 64 bytes for layout 6 of the
        // ZT620E and 58 for layout 4. The cast works on the untyped context, so it relies on the
        // common part lying at its start for the three models.
        static_cast<zt620_comm_t *>(ctx)->layout = r.layout;
        g_values.clear();
        zt620a_log_request_t range{0, 0x7FFFFFFF, 2};
        // Every model's answer record starts with the header words and the count.
        struct {
            zt620c_log_answer_t c;
            zt620d_log_answer_t d;
            zt620e_log_answer_t e;
        } answers{};
        // The branches have different types and are cast to void pointers to share one variable.
        // The size has to be chosen by the same condition, since it can't be derived from the
        // pointer any more.
        void *answer = r.model == 'C'   ? static_cast<void *>(&answers.c)
                       : r.model == 'D' ? static_cast<void *>(&answers.d)
                                        : static_cast<void *>(&answers.e);
        const uint32_t answer_size = r.model == 'C'   ? sizeof answers.c
                                     : r.model == 'D' ? sizeof answers.d
                                                      : sizeof answers.e;
        ASSERT_EQ(0, call(r.driver, ctx,
                          {"log read", r.code, &range, sizeof range, answer, answer_size}));
        const uint16_t count = r.model == 'C'   ? answers.c.record_count
                               : r.model == 'D' ? answers.d.record_count
                                                : answers.e.record_count;
        EXPECT_EQ(count, r.count);
        // The transfer's progress after each chunk (a 512-byte transfer ends on a full chunk
        // and is closed by an empty packet, reported too), then one report per record and 100
        // at the end.
        const std::vector<int> transfer =
            totals[i] == 300 ? std::vector<int>{85, 100} : std::vector<int>{50, 100, 100};
        // For the 300-byte ZT620D log that is 2 + 13 + 1 = 16 reports. The 85 is 256 / 300 with
        // the fraction dropped, and 256 of 512 gives the 50.
        ASSERT_EQ(g_values.size(), transfer.size() + r.count + 1);
        EXPECT_EQ(std::vector<int>(g_values.begin(), g_values.begin() + long(transfer.size())),
                  transfer);
        EXPECT_EQ(g_values[transfer.size()], 0);
        EXPECT_EQ(g_values.back(), 100);
        const uint32_t last = r.model == 'C'   ? answers.c.records[r.count - 1].time
                              : r.model == 'D' ? answers.d.records[r.count - 1].time
                                               : answers.e.records[r.count - 1].time;
        // Record k carries time k and the header's words are zero, so the last of 13 records must
        // read 12. A wrong record length would pick up other bytes.
        EXPECT_EQ(last, r.count - 1);
        // Frees the three members although one was filled; the other two are still zeroed, and an
        // empty answer is accepted.
        zt620c_log_free(&answers.c);
        zt620d_log_free(&answers.d);
        zt620e_log_free(&answers.e);
    }
}

// After a successful firmware update the ZT620D and ZT620E identify again, so the driver follows
// the new firmware's data layout and version; a failed programming leaves them as they were.
TEST_F(Zt620cdeEmu, FirmwareUpdateIdentifiesTheNewFirmware) {
    std::vector<uint8_t> image(65536);
    // A pattern that repeats only after 256 bytes, so neighbouring bytes of the image differ.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7);
    struct {
        char model;
        uint8_t layout, new_layout;
        zt620_emu::emu_flash_outcome outcome;
        const dev_driver_t *driver;
        uint8_t expect_layout;
        uint16_t expect_flash;
    } rows[] = {
        {'E', 4, 6, zt620_emu::emu_flash_outcome::ok, &dev_zt620e_driver, 6, 0x060A},
        {'E', 4, 6, zt620_emu::emu_flash_outcome::verify_failed, &dev_zt620e_driver, 4, 0},
        {'D', 1, 1, zt620_emu::emu_flash_outcome::ok, &dev_zt620d_driver, 1, 0x060A},
    };
    unsigned address = 40;
    for (const auto &r : rows) {
        emu_controller &c = emu_->add(address++, r.model);
        c.layout = r.layout;
        c.flash_outcome = r.outcome;
        // The layout the emulated controller is to report after programming. The ZT620D row keeps
        // 1, so there only the flash version shows that it identified again.
        c.flash_new_layout = r.new_layout;
    }
    start();
    address = 40;
    for (const auto &r : rows) {
        SCOPED_TRACE(std::string(1, r.model) + std::to_string(int(r.outcome)));
        const uint32_t a = address++;
        void *ctx = nullptr;
        ASSERT_EQ(0, driver_object_create(&ctx, r.driver));
        contexts_.push_back({ctx, r.driver});
        const dev_driver_open_t o{&dev_, path_.c_str(), &a};
        ASSERT_EQ(0, r.driver->open(ctx, &o));
        auto *comm = static_cast<zt620_comm_t *>(ctx);
        zt62x_ident_t id{};
        // Identifying first puts the old layout into the context, which makes a later change, or
        // its absence, visible. For layout 4 of the ZT620E app_state is 2, and the update is still
        // carried out.
        ASSERT_EQ(0, call(r.driver, ctx, ZT62X_REQ_IDENT, nullptr, &id));
        EXPECT_EQ(comm->layout, r.layout);
        zt62x_firmware_t fw{image.data(), uint32_t(image.size())};
        zt62x_flash_error_t result{};
        // Drops what IDENT may have reported, so that front() is the first report of the update.
        g_values.clear();
        // Returns 0 in the verify_failed row as well: the return value alone doesn't show that
        // programming succeeded.
        ASSERT_EQ(0, call(r.driver, ctx, 5, &fw, &result));
        // The first value handed to the callback is 7620, so a listener can't take each report for
        // a percentage.
        EXPECT_EQ(g_values.front(), 7620);
        // Changes from 4 to 6 after a good update and stays 4 after a failed one, so later
        // requests keep using the layout that was in force.
        EXPECT_EQ(comm->layout, r.expect_layout);
        // For a failed update only the layout is compared.
        if (r.outcome == zt620_emu::emu_flash_outcome::ok) {
            EXPECT_EQ(comm->flash_version, r.expect_flash);
        }
    }
}

} // namespace zt620cde_emu_test
