// The ZT548SER driver: its open (line settings, the FTDI path of the probe's cable), the USB
// match, and against the air-flow emulator over a socat pty pair the poll with its value cache
// on the fake clock, mode and counter, the 15 ms spacing, spoiled answers, and the calibration
// factor and table written and verified.
#include "flow/zt548ser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/sys/time.h"
#include "fake_channel.h"
#include "flow_emu.h"
#include "pty_pair.h"
#include "request_case.h"

namespace {

TEST(Zt548serUsb, PathsAndMatch) {
    // A number of digits only is padded to five and gets the ZT-312- prefix, so 123 opens
    // ZT-312-00123. Seven digits are kept whole, a serial with other characters such as 12a goes
    // in as it stands, and an empty one leaves the serial part empty. A path without the usb:
    // prefix comes back unchanged.
    const struct {
        const char *configured;
        const char *opened;
    } paths[] = {
        {"usb:123", "usb:ftd2xx/TOVRAN ZT-312/ZT-312-00123:9600/8/O/1/N"},
        {"usb:ZT-312-00007", "usb:ftd2xx/TOVRAN ZT-312/ZT-312-00007:9600/8/O/1/N"},
        {"usb:", "usb:ftd2xx/TOVRAN ZT-312/:9600/8/O/1/N"},
        {"usb:1234567", "usb:ftd2xx/TOVRAN ZT-312/ZT-312-1234567:9600/8/O/1/N"},
        {"usb:12a", "usb:ftd2xx/TOVRAN ZT-312/12a:9600/8/O/1/N"},
        {"serial:/dev/ttyS0", "serial:/dev/ttyS0"},
    };
    for (const auto &p : paths) EXPECT_EQ(p.opened, zt548ser_usb_path(p.configured)) << p.configured;

    // A maker or product that is null or empty does not stand in the way of a match, but one that
    // is present must fit. The serial decides in every case: it has to begin with ZT-312-, even
    // with nothing after it, and a null serial never matches.
    const struct {
        const char *maker, *product, *serial;
        bool match;
    } devices[] = {
        {"", "TOVRAN ZT-312", "ZT-312-00001", true},
        {"TOVRAN", "", "ZT-312-9", true},
        {nullptr, nullptr, "ZT-312-", true},
        {"", "TOVRAN ZT-313", "ZT-312-00001", false},
        {"", "TOVRAN ZT-312", "ZT-645-00001", false},
        {"OTHER", "TOVRAN ZT-312", "ZT-312-00001", false},
        {"", "", nullptr, false},
    };
    for (const auto &d : devices) {
        EXPECT_EQ(d.match, zt548ser_usb_match_record(d.maker, d.product, d.serial))
            << (d.product ? d.product : "-") << " " << (d.serial ? d.serial : "-");
    }
}

TEST(Zt548serOpen, SerialLineSettingsOrUsbHook) {
    ASSERT_EQ(0, comm_device_library_init());
    ASSERT_EQ(0, vqx_test::fake_channel_register());
    // The script belongs to the channel of the same name created below and records the control
    // calls that reach it.
    auto script = vqx_test::fake_channel_script("fake:zt548");
    comm_device_t dev;
    comm_device_init(&dev);
    ASSERT_EQ(0, comm_device_create(&dev, "fake:zt548"));
    void *ctx = nullptr;
    ASSERT_EQ(0, driver_object_create(&ctx, &dev_zt548ser_driver));
    // The path in the open arguments is separate from the name the device was created with. The
    // driver judges by this path, so it takes the serial branch while its control calls land in
    // the fake channel.
    dev_driver_open_t args{&dev, "serial:/dev/ttyS3", nullptr};
    ASSERT_EQ(0, dev_zt548ser_driver.open(ctx, &args));
    ASSERT_EQ(1u, script->controls().size());
    EXPECT_EQ(uint32_t(COMM_CTL_SERIAL_DEFAULTS), script->controls()[0].code);
    // The control data arrives as raw bytes. Its size is checked first with an ASSERT, so the copy
    // into the settings record cannot read or write past either of them.
    serial_settings_t s{};
    ASSERT_EQ(sizeof s, script->controls()[0].data.size());
    memcpy(&s, script->controls()[0].data.data(), sizeof s);
    EXPECT_EQ(9600u, s.baud);
    EXPECT_EQ(uint32_t(SERIAL_DATA_BITS_8), s.data_bits);
    EXPECT_EQ(uint32_t(SERIAL_PARITY_ODD), s.parity);
    EXPECT_EQ(uint32_t(SERIAL_STOP_ONE), s.stop_bits);
    EXPECT_EQ(nullptr, dev.open_handler);

    // A "usb:" path: no line settings, the hook opens the cable's FTDI path.
    dev_driver_open_t usb{&dev, "usb:42", nullptr};
    // The same context is opened a second time. The list of controls runs on from the first open,
    // so a count that is still 1 shows that the usb: path sent no line settings.
    ASSERT_EQ(0, dev_zt548ser_driver.open(ctx, &usb));
    EXPECT_EQ(1u, script->controls().size());
    ASSERT_NE(nullptr, dev.open_handler);
    dev_driver_request_t bad{};
    // No request of this driver has code 6, and the call answers 87 without needing an open port.
    bad.code = 6;
    EXPECT_EQ(87, dev_zt548ser_driver.call(ctx, &bad));
    driver_object_destroy(&ctx, &dev_zt548ser_driver);
    comm_device_destroy(&dev);
    comm_device_library_cleanup();
    vqx_test::fake_channel_reset();
}

// The emulator serves the first end of the pty pair and the driver talks to the second, so the
// queries cross a real tty. Tests change the emulator through with_device and read its counts to
// see which queries the driver really sent.
class Zt548serEmu : public ::testing::Test {
  protected:
    void SetUp() override {
        // Spacing and pauses pass at once on the fake clock; reads wait in real time.
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, comm_register_standard_transports());
        pair_ = std::make_unique<vqx_test::pty_pair>();
        ASSERT_TRUE(pair_->ok()) << pair_->error();
        ASSERT_TRUE(emu_.start_tty(pair_->first()));
        path_ = "serial:" + pair_->second();
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt548ser_driver));
        // The driver's open comes before comm_device_open, because it hands over the line settings
        // or the open hook that belong to the opening of the port.
        dev_driver_open_t args{&dev_, path_.c_str(), nullptr};
        ASSERT_EQ(0, dev_zt548ser_driver.open(ctx_, &args));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    }
    // GoogleTest runs this even when an ASSERT in SetUp failed, so ctx_ may still be null. The
    // driver object goes before the device it uses, and the emulator stops once the device is
    // gone.
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, &dev_zt548ser_driver);
        comm_device_destroy(&dev_);
        emu_.stop();
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }
    // A request by its code, each record's size its type's.
    template <class A, class B> int call(uint32_t code, A param1, B param2) {
        dev_driver_request_t r = vqx_test::sized_request(code, param1, param2);
        return dev_zt548ser_driver.call(ctx_, &r);
    }
    int call(const vqx_test::request_case &c) {
        return vqx_test::run_case(dev_zt548ser_driver, ctx_, c);
    }
    // The record is zeroed before the call, so a field found set afterwards was filled by this
    // poll, from an answer or from the cache, and not left over from an earlier one.
    int poll(flow_data_t *d, bool stale = false) {
        *d = flow_data_t{};
        uint8_t flag = stale ? 1 : 0;
        return call(ZT548SER_REQ_POLL, &flag, d);
    }
    std::map<std::string, int> counts() {
        // The map is copied, so a count taken before a call stays as it was while the emulator
        // goes on counting.
        std::map<std::string, int> c;
        emu_.with_device([&](flow_emu::emu_flow &d) { c = d.count; });
        return c;
    }
    // Requests of each command since `before`.
    static std::string delta(const std::map<std::string, int> &before,
                             const std::map<std::string, int> &after) {
        // The map is sorted by letters, so the text is alphabetical and says nothing of the order
        // of sending. If FR and TE both go from 1 to 2 while VS stays at 1, the result is "FR=1
        // TE=1 ", with a blank after each entry.
        std::string out;
        for (const auto &[letters, n] : after) {
            const auto it = before.find(letters);
            const int d = n - (it == before.end() ? 0 : it->second);
            if (d != 0) out += letters + "=" + std::to_string(d) + " ";
        }
        return out;
    }

    std::unique_ptr<vqx_test::pty_pair> pair_;
    flow_emu::emu_server emu_;
    std::string path_;
    comm_device_t dev_{};
    void *ctx_ = nullptr;
};

TEST_F(Zt548serEmu, PollFillsTheRecordAndSpacesItsQueries) {
    flow_data_t d;
    // The fake clock moves only through the driver's own waits here, so the difference measures
    // the spacing exactly: six queries have five gaps, 5 * 15 = 75 ms.
    const uint64_t t0 = sys_tick_ms();
    ASSERT_EQ(0, poll(&d));
    // Six queries, each after the first 15 ms after its predecessor's success.
    EXPECT_EQ(5u * 15u, sys_tick_ms() - t0);
    EXPECT_EQ(1, d.complete);
    EXPECT_EQ(20, d.protocol);
    EXPECT_EQ(215, d.temperature1);
    // A value below zero shows that the temperature digits are read as a signed 16-bit number.
    EXPECT_EQ(-40, d.temperature2);
    EXPECT_EQ(1234, d.air_flow);
    EXPECT_EQ(1, d.air_flow_valid);
    EXPECT_EQ(0, d.voltage_valid);
    EXPECT_EQ(0x0123, d.id_number);
    EXPECT_EQ(24, d.cal_year);
    EXPECT_EQ(6, d.cal_month);
    EXPECT_EQ('K', d.cal_factor.letter);
    EXPECT_FLOAT_EQ(1.25f, d.cal_factor.factor1);
    EXPECT_FLOAT_EQ(-0.5f, d.cal_factor.factor2);
    EXPECT_FLOAT_EQ(3.0f, d.cal_factor.factor3);
    EXPECT_FLOAT_EQ(0.75f, d.cal_factor.factor4);
    EXPECT_EQ(0x0304, d.cal_factor.value_b);
    EXPECT_EQ(1, d.cal_factor.extended);
    EXPECT_EQ(1, d.table_read);
    EXPECT_EQ(12, d.cal_table.count);
    EXPECT_EQ(1, d.cal_table.twelve);
    EXPECT_EQ(1101u, d.cal_table.x[11]);
    EXPECT_EQ(2202u, d.cal_table.y[11]);
    EXPECT_EQ('A', d.version[0]);
    EXPECT_EQ(13, d.version[1]);
    EXPECT_EQ(1, d.extended_form);
    EXPECT_EQ(1, d.table_supported);
    // Mode 1 and counter 1 are what a context starts with; no mode request was sent before this
    // poll.
    EXPECT_EQ(1u, d.mode);
    EXPECT_EQ(1u, d.counter);
}

// Records of other sizes, or left out where the request needs them, are refused before the
// probe is asked; the poll's stale-values flag may be left out.
TEST_F(Zt548serEmu, RequestsOfOtherSizesAreRefusedUnsent) {
    flow_data_t d{};
    flow_mode_t m{};
    flow_cal_factor_t f{};
    flow_write_status_t s{};
    flow_cal_table_t table{};
    // The factor write that is one byte too long points at the table record, which is larger than
    // a factor record, so the size given still lies within real memory.
    const vqx_test::request_case cases[] = {
        {"poll answer missing", ZT548SER_REQ_POLL, nullptr, 0, nullptr, 0},
        {"poll answer short", ZT548SER_REQ_POLL, nullptr, 0, &d, sizeof d - 1},
        {"mode short", ZT548SER_REQ_MODE, &m, sizeof m - 1, nullptr, 0},
        {"factor missing", ZT548SER_REQ_CAL_FACTOR, nullptr, 0, nullptr, 0},
        {"factor write long", ZT548SER_REQ_WRITE_FACTOR, &table, sizeof f + 1, &s, sizeof s},
        {"table write status missing", ZT548SER_REQ_WRITE_TABLE, &table, sizeof table, nullptr, 0},
    };
    // Equal counts before and after the loop show that the refusals came before any query went
    // out.
    const auto before = counts();
    for (const auto &c : cases)
        EXPECT_EQ(87, call(c)) << c.what;
    EXPECT_EQ(before, counts());
    EXPECT_EQ(0, call(ZT548SER_REQ_POLL, nullptr, &d));
    EXPECT_EQ(1, d.complete);
}

TEST_F(Zt548serEmu, ValueCacheWindows) {
    flow_data_t d;
    ASSERT_EQ(0, poll(&d));
    // Each step: advance the clock, poll (stale allowed or not), the queries it sent.
    const struct {
        uint64_t advance;
        bool stale;
        const char *queries;
    } rows[] = {
        {1000, false, ""},                  // everything fresh
        {6000, true, ""},                   // 7 s: stale values allowed
        {0, false, "FR=1 TE=1 "},           // 7 s without that permission
        {3100, true, "VR=1 VS=1 "},         // 10.1 s: VS and VR are old, FR and TE stale
        {8000, true, "FR=1 TE=1 "},         // past the stale window
    };
    // The advances add up, and an age counts from the last read of that value. In the last row FR
    // and TE, read at 7 s, are 3.1 + 8 = 11.1 s old, while VS and VR, read at 10.1 s, are 8 s old
    // and still served. FK and FO show up in no row, as time alone does not expire them.
    for (const auto &r : rows) {
        sys_fake_clock_advance(r.advance);
        const auto before = counts();
        ASSERT_EQ(0, poll(&d, r.stale));
        EXPECT_EQ(r.queries, delta(before, counts())) << r.advance;
        // The helper zeroes the record, so this also proves that a value served from the cache is
        // written into it.
        EXPECT_EQ(1234, d.air_flow);
        EXPECT_EQ(1, d.complete);
    }
}

TEST_F(Zt548serEmu, ModeCounterAndVoltage) {
    // The counter becomes the larger of the number asked for and the present one plus one. From 1,
    // asking for 7 gives 7, then 5 gives 8, 10 gives 10, and 10 again gives 11, so a change of
    // mode can always be told from the one before.
    const struct {
        uint8_t mode;
        uint32_t counter, expect;
    } rows[] = {{1, 7, 7}, {2, 5, 8}, {4, 10, 10}, {3, 10, 11}};
    for (const auto &r : rows) {
        flow_mode_t m{r.mode, r.counter};
        ASSERT_EQ(0, call(ZT548SER_REQ_MODE, &m, nullptr));
        flow_data_t d;
        ASSERT_EQ(0, poll(&d));
        EXPECT_EQ(r.mode, d.mode);
        EXPECT_EQ(r.expect, d.counter);
        // Modes 1 and 4 read the air flow, 2 and 3 the voltage. The valid flags exclude each
        // other, and the calibration factor counts as valid only beside a voltage.
        const bool air = r.mode == 1 || r.mode == 4;
        EXPECT_EQ(air ? 1 : 0, d.air_flow_valid) << int(r.mode);
        EXPECT_EQ(air ? 0 : 1, d.voltage_valid) << int(r.mode);
        EXPECT_EQ(air ? 0 : 1, d.factor_valid) << int(r.mode);
        if (!air) {
            EXPECT_EQ(4321, d.voltage);
            EXPECT_EQ('K', d.cal_factor.letter);
        }
    }
}

TEST_F(Zt548serEmu, NewerProtocolEndsThePollAtOnce) {
    // The poll still returns 0 for a protocol above 20. The caller must look at complete, which
    // stays 0, to learn that nothing after VS was read.
    emu_.with_device([](flow_emu::emu_flow &d) { d.protocol = 21; });
    flow_data_t d;
    ASSERT_EQ(0, poll(&d));
    EXPECT_EQ(21, d.protocol);
    EXPECT_EQ(0, d.complete);
    EXPECT_EQ(0, d.table_read);
    EXPECT_EQ("VS=1 ", delta({}, counts()));
}

TEST_F(Zt548serEmu, AnotherProbeResetsTheCache) {
    flow_data_t d;
    ASSERT_EQ(0, poll(&d));
    // A refused factor write forgets the factor; the next poll reads FK, which now names
    // another probe: everything is read again, the table too.
    emu_.with_device([](flow_emu::emu_flow &e) { e.write_status = 0x0001; });
    flow_write_status_t s;
    // A write the probe refuses still returns 0; the refusal is reported in the status record.
    ASSERT_EQ(0, call(ZT548SER_REQ_WRITE_FACTOR, &d.cal_factor, &s));
    // The emulator changes behind the driver's back, and the driver can notice it only by reading
    // FK again.
    emu_.with_device([](flow_emu::emu_flow &e) {
        e.factor.probe = 0x0456;
        e.table.y[0] = 77;
    });
    sys_fake_clock_advance(1000);
    const auto before = counts();
    ASSERT_EQ(0, poll(&d));
    EXPECT_EQ("FK=1 FO=1 FR=1 VR=1 ", delta(before, counts()));
    EXPECT_EQ(0x0456, d.id_number);
    EXPECT_EQ(77u, d.cal_table.y[0]);

    // The same probe again (the reset of that poll had dropped VS and TE, read once more here):
    // only the factor is read.
    ASSERT_EQ(0, poll(&d));
    // The emulator still refuses writes, so its stored factor does not change. The write merely
    // makes the driver forget its copy, which forces the FK read checked below.
    ASSERT_EQ(0, call(ZT548SER_REQ_WRITE_FACTOR, &d.cal_factor, &s));
    const auto again = counts();
    ASSERT_EQ(0, poll(&d));
    EXPECT_EQ("FK=1 ", delta(again, counts()));
}

TEST_F(Zt548serEmu, SpoiledAnswersAreRepeatedOnce) {
    // One spoiled answer is made good by the repeat, while two in a row use it up and the poll
    // ends with 13.
    const struct {
        flow_emu::spoil how;
        int count;
        int result;
    } rows[] = {
        {flow_emu::spoil::bad_crc, 1, 0},
        {flow_emu::spoil::wrong_letters, 1, 0},
        {flow_emu::spoil::bad_crc, 2, 13},
        {flow_emu::spoil::wrong_letters, 2, 13},
    };
    for (const auto &r : rows) {
        sys_fake_clock_advance(20000); // nothing cached is fresh
        emu_.spoil_next(r.how, r.count);
        flow_data_t d;
        EXPECT_EQ(r.result, poll(&d)) << int(r.how) << " x" << r.count;
        EXPECT_EQ(r.result == 0 ? 1 : 0, d.complete);
        // Clears whatever is left of the spoiling, so that no row reaches into the next.
        emu_.spoil_next(flow_emu::spoil::none, 0);
    }
}

TEST_F(Zt548serEmu, CalibrationFactorWriteAndVerify) {
    flow_cal_factor_t f{};
    ASSERT_EQ(0, call(ZT548SER_REQ_CAL_FACTOR, nullptr, &f));
    EXPECT_EQ(0x0123, f.probe_number);
    flow_cal_factor_t w = f;
    w.factor1 = 2.5f;
    w.factor4 = -1.0f;
    w.cal_year = 26;
    w.cal_month = 12;
    w.letter = 'L';
    const struct {
        const char *name;
        uint16_t device_status;
        bool alter;
        int result;
        // Status 0x0015 has bits 0, 2 and 4 set and appears as flags 0, 2 and 3. Bit 3 has no flag
        // of its own, which the row with 0x0008 shows.
        uint8_t flags[6];
        // A refused write is not read back. An accepted one is verified by one FK query, and a
        // difference from what was sent gives 13.
        int fk_reads;
    } rows[] = {
        {"refused", 0x0015, false, 0, {1, 0, 1, 1, 0, 0}, 0},
        {"refused with bit 3 only", 0x0008, false, 0, {0, 0, 0, 0, 0, 0}, 0},
        {"stored otherwise", 0, true, 13, {0, 0, 0, 0, 0, 0}, 1},
        {"stored", 0, false, 0, {0, 0, 0, 0, 0, 0}, 1},
    };
    for (const auto &r : rows) {
        emu_.with_device([&](flow_emu::emu_flow &e) {
            e.write_status = r.device_status;
            e.alter_writes = r.alter;
        });
        const auto before = counts();
        flow_write_status_t s;
        // The filler 0xEE makes sure that a flag of 0 was written by the driver and was not there
        // by chance.
        memset(&s, 0xEE, sizeof s);
        EXPECT_EQ(r.result, call(ZT548SER_REQ_WRITE_FACTOR, &w, &s)) << r.name;
        EXPECT_EQ(0, memcmp(r.flags, s.flag, 6)) << r.name;
        const auto after = counts();
        EXPECT_EQ(r.fk_reads, after.at("FK") - before.at("FK")) << r.name;
    }
    // The loop keeps the last FW query, the one of the row that was stored. In its text year 26 is
    // 1A, month 12 is 0C, factor1 2.5 is 40200000 and factor4 -1.0 is the closing BF800000.
    std::string fw;
    emu_.with_device([&](flow_emu::emu_flow &e) {
        for (const std::string &q : e.received) {
            if (q.rfind("FW", 0) == 0) fw = q;
        }
    });
    // The extended form with the probe number as identity number.
    EXPECT_EQ("FW0102L01231A0C40200000BF000000404000000304BF800000", fw);
    // The poll after the write reads the stored factor.
    flow_data_t d;
    emu_.with_device([](flow_emu::emu_flow &e) { e.write_status = 0; });
    ASSERT_EQ(0, poll(&d));
    EXPECT_FLOAT_EQ(2.5f, d.cal_factor.factor1);
    EXPECT_EQ('L', d.cal_factor.letter);
}

TEST_F(Zt548serEmu, CalibrationTableWriteAndVerify) {
    flow_cal_table_t t{};
    t.valid = 1;
    t.count = 12;
    t.twelve = 1;
    t.value_a = 0x0A0C;
    t.letter = 'U';
    for (unsigned p = 0; p < 12; p++) {
        t.x[p] = 0x1000 + p;
        t.y[p] = 0x2000 + p;
    }
    flow_cal_table_t invalid = t;
    invalid.valid = 0;
    flow_cal_table_t four = t;
    four.count = 4;
    four.twelve = 0;
    const struct {
        const char *name;
        uint16_t protocol;
        const flow_cal_table_t *table;
        uint16_t device_status;
        bool alter;
        int result;
        // A record not marked valid is refused before any query, a point count that does not fit
        // the protocol after VS alone. Twelve points take the two commands FZ and F2, four points
        // only FZ. FO is the read-back and comes only after the probe accepted the write.
        const char *queries;
    } rows[] = {
        {"no valid record", 20, &invalid, 0, false, 0x20000002, ""},
        {"4 points at 20", 20, &four, 0, false, 87, "VS=1 "},
        {"12 points at 19", 19, &t, 0, false, 87, "VS=1 "},
        {"refused", 20, &t, 0x0002, false, 0, "F2=1 FZ=1 VS=1 "},
        {"stored otherwise", 20, &t, 0, true, 13, "F2=1 FO=1 FZ=1 VS=1 "},
        {"12 points", 20, &t, 0, false, 0, "F2=1 FO=1 FZ=1 VS=1 "},
        {"4 points at 19", 19, &four, 0, false, 0, "FO=1 FZ=1 VS=1 "},
    };
    for (const auto &r : rows) {
        sys_fake_clock_advance(20000); // the protocol version is asked again
        emu_.with_device([&](flow_emu::emu_flow &e) {
            e.protocol = r.protocol;
            e.write_status = r.device_status;
            e.alter_writes = r.alter;
        });
        const auto before = counts();
        flow_write_status_t s;
        EXPECT_EQ(r.result, call(ZT548SER_REQ_WRITE_TABLE, const_cast<flow_cal_table_t *>(r.table), &s))
            << r.name;
        EXPECT_EQ(r.queries, delta(before, counts())) << r.name;
    }
    // Point 11 still holds the value of the twelve-point row, because the four-point write that
    // came last sends only FZ and does not reach it.
    emu_.with_device([&](flow_emu::emu_flow &e) {
        EXPECT_EQ(0x1003, e.table.x[3]);
        EXPECT_EQ(0x200B, e.table.y[11]);
        EXPECT_EQ('U', e.table.letter);
    });
}

} // namespace
