// The ZT416 sensor module (sensor types into K480 readings as a table, the driver against the
// module emulator in Modbus RTU on a pty pair) and the ZT310 bus converter (its USB path and
// match rules as tables, its sub-channel lending the converter's channel).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/usb.h"
#include "common/convert.h"
#include "common/sys/time.h"
#include "fake_channel.h"
#include "fake_channel_test.h"
#include "modbus/modbus.h"
#include "pty_pair.h"
#include "zt432_emu.h"
#include "ztmod_emulated.h"
#include "ztmod/zt310.h"
#include "ztmod/zt416.h"

namespace {

// Each value takes two registers, low half first: 1.0 is 0x3F800000 and becomes 0x0000, 0x3F80.
std::vector<uint16_t> zt416_floats(std::initializer_list<double> values) {
    std::vector<uint16_t> r;
    for (double v : values) {
        // The nearest single, as the module's firmware stores it.
        const float single = float(v);
        uint32_t bits;
        std::memcpy(&bits, &single, sizeof bits);
        r.push_back(uint16_t(bits));
        r.push_back(uint16_t(bits >> 16));
    }
    return r;
}

TEST(Zt416Inputs, SensorTypesIntoTheirReadings) {
    struct row {
        const char *what;
        uint16_t type, f, g;
        std::vector<uint16_t> floats;
        uint32_t kind;
        void (*check)(const zt416_input_t &);
    };
    const row rows[] = {
        {"ZT-652", 1, 0x0002, 0, zt416_floats({50.04, -0.05}), 6,
         [](const zt416_input_t &in) {
             // The values are held in tenths: 50.04 becomes 500.4 and rounds to 500, and -0.05
             // becomes -0.5 and rounds to -1.
             EXPECT_EQ(500, in.reading.k6.value1);
             EXPECT_EQ(-1, in.reading.k6.value2); // -0.5 away from zero
             EXPECT_EQ(0, in.reading.k6.b); EXPECT_EQ(1, in.reading.k6.c);
         }},
        {"ZT-643", 0x1002, 0, 0, zt416_floats({40.0, 20.0}), 5,
         [](const zt416_input_t &in) { EXPECT_EQ(200, in.reading.k5.value2); }},
        {"eight probes, 1 and 4", 7, 0x0009, 0, zt416_floats({1.0, 2, 3, 4.0, 5, 6, 7, 8}), 9,
         [](const zt416_input_t &in) {
             // Flags 0x0009 have bits 0 and 3 set, so probes 1 and 4 get state 0 and the others 2.
             // The average takes in just those two, 50 / 2 = 25 in tenths; the floats sent for the
             // other six don't count.
             const uint8_t states[8] = {0, 2, 2, 0, 2, 2, 2, 2};
             for (int i = 0; i < 8; ++i) EXPECT_EQ(states[i], in.reading.k9.state[i]) << i;
             EXPECT_EQ((10 + 40) / 2, in.reading.k9.avg_value);
         }},
        {"pressure with G", 3, 0x0001, 0x0008, zt416_floats({1013.4}), 11,
         [](const zt416_input_t &in) {
             EXPECT_EQ(0, in.reading.k11.a);
             // This row stays in whole units, 1013.4 to 1013; in tenths it would be 10134. The
             // emulated sensor further down goes the other way and gives tenths.
             EXPECT_EQ(1013, in.reading.k11.value);
             EXPECT_EQ(1, in.reading.k11.c);
             EXPECT_EQ(0, in.reading.k11.d);
         }},
        {"on/off at 0.04", 8, 0, 0, zt416_floats({0.04}), 0,
         [](const zt416_input_t &in) {
             // An on/off input yields no reading, hence kind 0, and puts its state in fields of
             // its own. The value is compared with a limit, not with zero: 0.04 is off, 0.05 is
             // on.
             EXPECT_EQ(1, in.on_off);
             EXPECT_EQ(0, in.on_off_state);
         }},
        {"on/off at 0.05", 8, 0, 0, zt416_floats({0.05}), 0,
         [](const zt416_input_t &in) { EXPECT_EQ(1, in.on_off_state); }},
        {"radiation", 0x1003, 0x0000, 0x0002, zt416_floats({12.34}), 18,
         [](const zt416_input_t &in) {
             EXPECT_EQ(1, in.reading.k18.a);
             EXPECT_EQ(1, in.reading.k18.d);
             EXPECT_EQ(123, in.reading.k18.value);
         }},
        {"pressure in kPa", 0x1004, 0x0001, 0, zt416_floats({-1.25}), 22,
         [](const zt416_input_t &in) {
             EXPECT_EQ(-13, in.reading.k22.value);
             EXPECT_EQ(0, in.reading.k22.b);
         }},
        {"another type", 0x2000, 0, 0, {}, 1, [](const zt416_input_t &) {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        zt416_input_t in;
        ASSERT_EQ(0, zt416_decode_input(3, r.f, 0x0ABC, r.type, r.g, r.floats.data(),
                                        r.floats.size(), &in));
        EXPECT_EQ(r.kind, in.reading.kind);
        EXPECT_EQ(0x0ABC, in.reading.serial);
        r.check(in);
        // The guard matters for the row without floats, where size() - 1 would wrap to a huge
        // count. In the other rows one register too few cuts the last value in half and must give
        // 13.
        if (!r.floats.empty()) {
            EXPECT_EQ(13, zt416_decode_input(3, r.f, 1, r.type, r.g, r.floats.data(),
                                             r.floats.size() - 1, &in));
        }
    }
}

class Zt416Emulated : public ZtmodEmulated {
  protected:
    Zt416Emulated() : ZtmodEmulated(&dev_zt416_driver) {}
    // The clock is replaced before anything talks, and the registers are filled before start_rtu,
    // so the driver meets a complete module. An input's block starts at 100 times its number, with
    // the type at +4 and the values from +40: input 4 uses 400, 404 and 440.
    void SetUp() override {
        sys_fake_clock_install(10000, 1700000000, 0); // the 50 ms pauses
        ASSERT_TRUE(pair_.ok()) << pair_.error();
        module_.model = 416;
        auto &in = module_.input_registers;
        in[0] = ZT416_MODEL, in[1] = 0x0A0B, in[2] = 0x0102, in[42] = 0x1122, in[43] = 0x3344;
        // Input 4 (registers 400..): a pressure sensor whose G asks for tenths.
        in[400] = 3, in[401] = 0, in[402] = 0x0416, in[404] = 3, in[410] = 0;
        const auto f = zt416_floats({1001.26});
        in[440] = f[0], in[441] = f[1];
        start_rtu(pair_);
    }
    // The base class shuts down while the fake clock still stands, so anything timed in the
    // shutdown runs on the same clock as the test. The real clock comes back last.
    void TearDown() override {
        ZtmodEmulated::TearDown();
        sys_fake_clock_remove();
    }
    vqx_test::pty_pair pair_;
};

TEST_F(Zt416Emulated, IdentityInputsAndModes) {
    zt416_identity_t id{};
    ASSERT_EQ(0, call<zt416_identify_request>(&id));
    EXPECT_EQ(ZT416_MODEL, id.model);
    // The four bytes come from three registers: the low byte of 43, then both bytes of 42, then
    // the high byte of 1, whose low byte 0x0B is returned on its own.
    const uint8_t bytes[4] = {0x44, 0x11, 0x22, 0x0A};
    EXPECT_EQ(0, std::memcmp(bytes, id.bytes, 4));
    EXPECT_EQ(0x0B, id.byte);
    EXPECT_EQ(0x0102, id.word);

    // Requests count inputs from 0, so 3 asks for the block at 400, and 8 is the first index
    // refused. The value 1001.26 is returned in tenths: 10012.6 rounds to 10013.
    uint8_t index = 3;
    zt416_input_t in{};
    ASSERT_EQ(0, call<zt416_input_request>(&index, &in));
    ASSERT_EQ(11u, in.reading.kind);
    EXPECT_EQ(10013, in.reading.k11.value);
    EXPECT_EQ(0x0416, in.reading.serial);
    EXPECT_EQ(1, static_cast<zt416_ctx_t *>(ctx_)->present[3]);
    index = 8;
    EXPECT_EQ(87, call<zt416_input_request>(&index, &in));

    module_.registers[6] = 7;
    zt416_modes_t modes{};
    ASSERT_EQ(0, call<zt416_get_modes_request>(&modes));
    EXPECT_EQ(2, modes.mode[0]); // above 2 reads as 2
    // A mode of 255 leaves its register alone: register 6 keeps the raw 7, although it was read as
    // 2, and only register 7 takes the new mode.
    modes = {{255, 1}};
    ASSERT_EQ(0, call<zt416_set_modes_request>(&modes));
    std::lock_guard<std::mutex> g(module_.m);
    EXPECT_EQ(7, module_.registers[6]);
    EXPECT_EQ(1, module_.registers[7]);
}

// Records of other sizes, a record left out or given where the request has none, and a code
// without a request are refused before the module is asked.
TEST_F(Zt416Emulated, RequestsOfOtherSizesAreRefusedUnsent) {
    zt416_identity_t id{};
    uint8_t index = 0;
    zt416_input_t in{};
    zt416_modes_t modes{};
    const uint32_t n_id = sizeof id, n_in = sizeof in, n_modes = sizeof modes;
    expect_refused({
        {"identity short", ZT416_REQ_IDENTIFY, nullptr, 0, &id, n_id - 1},
        {"identity long", ZT416_REQ_IDENTIFY, nullptr, 0, &id, n_id + 1},
        {"identity missing", ZT416_REQ_IDENTIFY, nullptr, 0, nullptr, 0},
        {"identity stray request record", ZT416_REQ_IDENTIFY, &index, 1, &id, n_id},
        {"input index long", ZT416_REQ_INPUT, &in, 2, &in, n_in},
        {"input index missing", ZT416_REQ_INPUT, nullptr, 0, &in, n_in},
        {"input answer short", ZT416_REQ_INPUT, &index, 1, &in, n_in - 1},
        {"input answer missing", ZT416_REQ_INPUT, &index, 1, nullptr, 0},
        {"modes short", ZT416_REQ_GET_MODES, nullptr, 0, &modes, n_modes - 1},
        {"set modes long", ZT416_REQ_SET_MODES, &id, n_modes + 1, nullptr, 0},
        {"set modes missing", ZT416_REQ_SET_MODES, nullptr, 0, nullptr, 0},
        {"set modes stray answer", ZT416_REQ_SET_MODES, &modes, n_modes, &modes, n_modes},
        {"no such request", 5, nullptr, 0, nullptr, 0},
    });
}

TEST_F(Zt416Emulated, AnotherModelGivesOnlyItsCode) {
    // SetUp has filled the other identity registers with values that aren't zero, so the zeros
    // expected below show that the driver doesn't pass them on for a foreign model code.
    module_.input_registers[0] = 0x0415;
    zt416_identity_t id{};
    ASSERT_EQ(0, call<zt416_identify_request>(&id));
    EXPECT_EQ(0x0415, id.model);
    EXPECT_EQ(0, id.word);
    EXPECT_EQ(0, id.bytes[0]);
}

TEST(Zt310, UsbPathsAndMatches) {
    const struct {
        // A number after "usb:" is padded to five digits behind "ZT-310-", so 42 becomes
        // ZT-310-00042. Other text is taken as the whole serial, an empty one stays empty, and a
        // path of another kind passes through unchanged.
        const char *path, *opened;
    } paths[] = {
        {"usb:42", "usb:ftd2xx/TOVRAN ZT-310/ZT-310-00042:300/7/N/1/N"},
        {"usb:ABC", "usb:ftd2xx/TOVRAN ZT-310/ABC:300/7/N/1/N"},
        {"usb:", "usb:ftd2xx/TOVRAN ZT-310/:300/7/N/1/N"},
        {"serial:/dev/ttyS0:300/7/n/1/n", "serial:/dev/ttyS0:300/7/n/1/n"},
    };
    for (const auto &p : paths) {
        char out[300];
        zt310_usb_path(p.path, out, sizeof out);
        EXPECT_STREQ(p.opened, out);
    }
    const struct {
        const char *maker, *product, *serial;
        // An empty maker or product doesn't count against a device, but a wrong one does. The
        // serial has to begin with "ZT-310-": a full stop in place of the second hyphen is enough
        // to refuse it.
        bool match;
    } devices[] = {
        {"", "TOVRAN ZT-310", "ZT-310-00007", true},
        {"TOVRAN", "", "ZT-310-1", true},
        {"", "TOVRAN ZT-310", "ZT-310.00007", false},
        {"OTHER", "TOVRAN ZT-310", "ZT-310-00007", false},
        {"TOVRAN", "TOVRAN ZT-432", "ZT-310-00007", false},
    };
    for (const auto &d : devices) {
        sys_usb_device_t u{};
        strcpy(u.manufacturer, d.maker);
        strcpy(u.product, d.product);
        strcpy(u.serial_number, d.serial);
        EXPECT_EQ(d.match, dev_zt310_driver.usb_match(&u)) << d.serial;
    }
}

class Zt310Fake : public vqx_test::fake_channel_test {};

TEST_F(Zt310Fake, TheBusIsTheConvertersChannel) {
    comm_device_t dev;
    comm_device_init(&dev);
    ASSERT_EQ(0, comm_device_create(&dev, "fake:zt310"));
    ASSERT_EQ(0, comm_device_open(&dev, "fake:zt310", 0));
    // The script is looked up by the channel's name, so it governs the device opened just above.
    auto script = vqx_test::fake_channel_script("fake:zt310");
    script->expect("\x01").answer("ok");
    void *ctx = nullptr;
    ASSERT_EQ(0, driver_object_create(&ctx, &dev_zt310_driver));
    dev_driver_open_t o{&dev, "fake:zt310", nullptr};
    ASSERT_EQ(0, dev_zt310_driver.open(ctx, &o));
    const dev_subdriver_t &bus = dev_zt310_driver.channels[0];
    EXPECT_STREQ("K480", bus.prefix);
    uint32_t n = 1;
    // The bus is given the converter's own ctx, and what is written through it arrives on the
    // channel the converter was opened with: the script takes the 0x01 and supplies the "ok" for
    // the read below.
    ASSERT_EQ(0, bus.write(ctx, nullptr, &n, "\x01", 100));
    char buf[2];
    n = 2;
    ASSERT_EQ(0, bus.read(ctx, nullptr, &n, buf, 100));
    EXPECT_EQ("ok", std::string(buf, 2));
    dev_driver_request_t r{2, nullptr, buf, nullptr, nullptr, nullptr};
    EXPECT_EQ(87, dev_zt310_driver.call(ctx, &r));
    // The information's record of another size is refused before the line is asked.
    sys_usb_device_t info{};
    // This count is the measure for what follows: three wrong sizes must leave it unchanged, and
    // the right size must raise it by one. The return value alone couldn't tell them apart, since
    // both cases give 87.
    const size_t controls = script->controls().size();
    for (uint32_t size : {0u, uint32_t(sizeof info - 1), uint32_t(sizeof info + 1)}) {
        dev_driver_request_t q = dev_request_make<zt310_usb_info_request>(&info);
        q.size2 = size;
        EXPECT_EQ(87, dev_zt310_driver.call(ctx, &q)) << size;
    }
    EXPECT_EQ(script->controls().size(), controls);
    // Its own size reaches the line's control (which a fake line does not know: 87).
    dev_driver_request_t q = dev_request_make<zt310_usb_info_request>(&info);
    EXPECT_EQ(87, dev_zt310_driver.call(ctx, &q));
    ASSERT_EQ(script->controls().size(), controls + 1);
    EXPECT_EQ(script->controls().back().code, uint32_t(COMM_CTL_USB_INFO));
    EXPECT_TRUE(script->failures().empty()) << script->report();
    // The driver object goes first because it was opened on dev. The scripts are reset last, so
    // that the next test begins without this one.
    driver_object_destroy(&ctx, &dev_zt310_driver);
    comm_device_destroy(&dev);
    vqx_test::fake_channel_reset();
}

} // namespace
