// The register-block transmitters' classes (ZT667, ZT827) and the CO2 loggers' (ZT820, ZT824)
// on their emulators on the libmodbus slave over Modbus TCP: the current-data record through
// the model row's codec, equal when encoded again; the published values and their validity; a
// module of a newer protocol; the ZT827's flash settings read, written and read back and its
// calibration; the loggers' settings, clock and memory functions; refusals that send nothing.
// The ZT672 controller's raw record with its password bytes cleared and its configuration read;
// a write refused unsent. And the ZT310 converter on the scripted fake channel: its USB information as the record.
#include "base/vqxs.h"
#include "devices/zt310.h"
#include "devices/zt667.h"
#include "devices/zt672.h"
#include "devices/zt820.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/fifo.h"
#include "common/sys/time.h"
#include "devices/device_services.h"
#include "devices/registry.h"
#include "instrument_emu.h"
#include "common/comm/usb.h"
#include "fake_channel_test.h"
#include "modbus_slave.h"
#include "records/device_records.h"
#include "records/zt310_record.h"
#include "records/zt667_record.h"
#include "records/zt672_record.h"
#include "records/zt820_record.h"
#include "support_class_calls.h"
#include "support_device_wiring.h"

namespace {

// Runs the codec in encode mode and returns the bytes as a string, so two encodings compare with
// one EXPECT_EQ. The bytes are copied out before pbuf_free, because pb.data must not be read after
// it. A codec error is a non-fatal failure, so the caller still gets whatever was written up to
// then.
template <class R> std::string zt667cls_encode(vqxc_record_codec_t codec, R &record) {
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(codec(&pb, PBUF_MODE_ENCODE, &record, 1, nullptr), 0);
    std::string out(reinterpret_cast<char *>(pb.data), pb.length);
    pbuf_free(&pb);
    return out;
}

// SetUp builds what lasts for the whole test: the fake clock, the variable hooks, the queue, the
// request node and the configuration tree. start() and stop() bracket one model's slave, channel
// and device on top of that, so a test can go through several models as long as it calls stop()
// before the next start().
class RegisterBlockClass : public vqx_test::transports_test {
  protected:
    // The time is pinned to 1700000000, the value that the clock tests build their register
    // contents around. The published values are kept in a store outside the fixture, so they are
    // cleared here or an earlier test's entries would still be found.
    void SetUp() override {
        sys_fake_clock_install(10000, 1700000000, 0);
        vqxs_device_set_var_ops(vqx_test::class_var_ops());
        vqx_test::class_vars().clear();
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        cfg_init(&tree_);
    }
    // stop() comes first because the device and its channel were given pointers to the queue, the
    // node and the tree destroyed after it. The variable hooks are removed only once no device is
    // left.
    void TearDown() override {
        stop();
        cfg_destroy(&tree_);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        vqxs_device_set_var_ops(nullptr);
        sys_fake_clock_remove();
    }
    // The model's emulator on a slave and a device of the model wired to it.
    void start(const char *model, vqxs_device_query_t query) {
        // The order matters: the registers are loaded before the slave listens, and the path is
        // built after start_tcp() because it needs the slave's port. The unit address is put into
        // the tree before device_wire() is handed that tree, and the channel is opened last, with
        // the device already wired to it.
        const instrument_emu::instrument *emu = instrument_emu::find(model);
        ASSERT_NE(emu, nullptr);
        slave_ = std::make_unique<vqx_test::modbus_slave>(emu->unit);
        emu->load(*slave_);
        ASSERT_EQ(0, slave_->start_tcp()) << slave_->error();
        path_ = "inet:tcp/127.0.0.1/" + std::to_string(slave_->port());
        ASSERT_EQ(cfg_set_int_at(&tree_, "device/1", "modbus_address", emu->unit), 0);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        opened_ = true;
        device_ = std::make_unique<vqxs::device>(query, 6, nullptr, nullptr, nullptr, "Czujnik",
                                                 model);
        ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), model, &tree_, path_.c_str()), 0);
        ASSERT_EQ(0, comm_device_open(&dev_, path_.c_str(), 0));
    }
    // Takes things down from the user to the used: the driver closes while its channel still
    // exists, then the device, the channel and the slave go. Each step is guarded and resets its
    // own state, so the second call from TearDown, after a test has already called stop(), does
    // nothing.
    void stop() {
        if (device_ != nullptr) device_->close_driver();
        device_.reset();
        if (opened_) comm_device_destroy(&dev_);
        opened_ = false;
        if (slave_ != nullptr) slave_->stop();
        slave_.reset();
    }
    // Hands out the addresses of fixture members, so wiring the device and polling it always work
    // on the same channel, queue and node. The result must not outlive the fixture.
    vqx_test::device_wiring wiring() { return {&dev_, &queue_, &node_}; }
    int poll() { return vqx_test::device_poll(*device_, wiring()); }
    // The published record through the model row's codec; encoded again it gives the bytes
    // the engine wrote.
    template <class R> R record(const char *model) {
        // A missing row is reported with EXPECT and answered with a zeroed record, since the fatal
        // ASSERT macros cannot be used in a function that returns a value. Without the early
        // return the next lines would dereference null.
        const vqxc_device_model_t *row = vqxc_device_model_find(model);
        EXPECT_NE(row, nullptr);
        R r{};
        if (row == nullptr) return r;
        EXPECT_EQ(device_->data_version, row->version); // the version a client is told
        EXPECT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, row->version, &r), 0);
        vqxs_device_lock(device_.get());
        // The snapshot is copied under the device lock and compared after the lock is released.
        // Its first 4 bytes are not part of what the codec produces, so both the start and the
        // length are moved by 4.
        const std::string written(reinterpret_cast<const char *>(device_->snapshot()->data) + 4,
                                  device_->snapshot()->length - 4);
        vqxs_device_unlock(device_.get());
        EXPECT_EQ(zt667cls_encode(row->codec, r), written);
        return r;
    }
    // Looking up a name that was not published inserts it and returns {0, false}. An absent value
    // therefore looks like an invalid one here, and a test that must prove absence has to use
    // count() on the map instead.
    std::pair<int32_t, bool> var(const char *name) {
        return vqx_test::class_vars()[std::string("Czujnik/") + name];
    }

    std::unique_ptr<vqx_test::modbus_slave> slave_;
    std::string path_;
    access_queue_t queue_{};
    access_request_t node_{};
    cfg_node_t tree_;
    comm_device_t dev_;
    // True from a successful comm_device_create() until stop() destroys the channel. dev_ has no
    // initial value of its own, so stop() relies on this flag to leave it alone when start() was
    // not called or failed early.
    bool opened_ = false;
    std::unique_ptr<vqxs::device> device_;
};

TEST_F(RegisterBlockClass, ModelRows) {
    const struct {
        const char *model;
        vqxs_device_query_t query;
        uint32_t type, size;
    } rows[] = {{"ZT667", zt667_device_query, 80, 36}, {"ZT827", zt827_device_query, 88, 34}};
    for (const auto &r : rows) {
        SCOPED_TRACE(r.model);
        vqxs_device_query_t query = nullptr;
        ASSERT_EQ(vqxs_device_class_resolve(r.model, &query), 0);
        // The other tests pass the query function to start() directly. This check ties that
        // function to the one the registry finds by model name, so the two cannot drift apart
        // unnoticed.
        EXPECT_EQ(query, r.query);
        const vqxc_device_model_t *row = vqxc_device_model_find(r.model);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->type, r.type);
        EXPECT_EQ(row->size, r.size);
        EXPECT_EQ(row->version, 1);
    }
}

// The ZT667's flags as its registers set them: the values published with the validity the
// errors give; a temperature-only module publishes "T" alone.
TEST_F(RegisterBlockClass, Zt667ReadingAndValues) {
    ASSERT_NO_FATAL_FAILURE(start("ZT667", zt667_device_query));
    slave_->set_input(2, 4321); // serial
    const struct {
        // Bit 0 of r4 says humidity is present, bit 1 gives the E variant and bit 4 the
        // hundredths: 0x13 sets all three, while 0x10 leaves a temperature-only module. In r5,
        // 0x02 spoils RH and the derived values but not T, and 0x04 spoils them all.
        uint16_t r4, r5;
        bool t_ok, rh_ok, derived_ok;
        int decimals;
    } cases[] = {
        {0x13, 0x00, true, true, true, 2},   // humidity, E, hundredths
        {0x01, 0x02, true, false, false, 1}, // humidity error
        {0x01, 0x04, false, false, false, 1}, // sensor error
        {0x10, 0x01, false, false, false, 2}, // temperature only, its error
    };
    for (const auto &c : cases) {
        // Packs both registers into one number for the failure message: 0x13 and 0x00 show as 19 *
        // 256 + 0 = 4864.
        SCOPED_TRACE(c.r4 * 256 + c.r5);
        slave_->set_input(4, c.r4);
        slave_->set_input(5, c.r5);
        // Needed for each row: RH published by the first three rows would otherwise still be in
        // the map in the temperature-only row, which expects no such entry.
        vqx_test::class_vars().clear();
        ASSERT_EQ(poll(), 0);
        const zt667_data_t d = record<zt667_data_t>("ZT667");
        EXPECT_EQ(d.address, 6);
        EXPECT_EQ(d.serial, 4321);
        EXPECT_EQ(d.version, 10203);
        EXPECT_EQ(d.humidity_present, c.r4 & 1);
        EXPECT_EQ(d.e_variant, (c.r4 >> 1) & 1);
        EXPECT_EQ(d.hi_res, c.decimals == 2 ? 1 : 0);
        // The record carries the measured numbers in every row, including those with an error
        // flag. The errors take effect later, in update_vars(), which replaces the published value
        // by the invalid marker.
        EXPECT_EQ(d.t, 2345);
        EXPECT_EQ(d.rh, 5012);
        EXPECT_EQ(d.year, 2026);
        EXPECT_EQ(d.month, 12);
        EXPECT_EQ(d.day, 0x12);
        EXPECT_EQ(device_->serial, 4321u);
        ASSERT_EQ(device_->update_vars(nullptr), 0);
        // A value is published as it is, or as the invalid marker.
        auto as = [](int32_t v, bool ok) { return std::make_pair(ok ? v : int32_t(0x80000000), ok); };
        EXPECT_EQ(var("T"), as(2345, c.t_ok));
        if ((c.r4 & 1) != 0) {
            EXPECT_EQ(var("RH"), as(5012, c.rh_ok));
            // The derived values are compared with the same poll's record, so these lines prove
            // only that they are passed on with the right validity. Whether the calculation is
            // plausible is checked by the bounds at the end of the test.
            EXPECT_EQ(var("DP"), as(d.dew_point, c.derived_ok));
            EXPECT_EQ(var("MR"), as(d.mixing_ratio, c.derived_ok));
            EXPECT_EQ(var("H"), as(d.enthalpy, c.derived_ok));
        } else {
            EXPECT_EQ(vqx_test::class_vars().count("Czujnik/RH"), 0u);
        }
    }
    // The derived values as the transmitter's driver computed them from 23.4 degrees.
    slave_->set_input(4, 0x11);
    slave_->set_input(5, 0);
    slave_->set_input(12, 500);
    ASSERT_EQ(poll(), 0);
    const zt667_data_t d = record<zt667_data_t>("ZT667");
    // With about 23.4 degrees and a humidity near 50 % the dew point is roughly 12.4 degrees, or
    // 124 in tenths. The band of 100 to 140 allows for differences between formulas but catches a
    // wrong scale.
    EXPECT_GT(d.dew_point, 100);
    EXPECT_LT(d.dew_point, 140);
    EXPECT_GT(d.enthalpy, 0);
}

TEST_F(RegisterBlockClass, NewerProtocolPublishesNothing) {
    for (const char *model : {"ZT667", "ZT827"}) {
        SCOPED_TRACE(model);
        // The fourth character tells the two models apart: '6' in ZT667 and '2' in ZT827. A model
        // added to the list needs this test, and the same one below, looked at again.
        ASSERT_NO_FATAL_FAILURE(
            start(model, model[3] == '6' ? zt667_device_query : zt827_device_query));
        // 10001 in register 1 marks the newer protocol and comes back as id_word. The poll still
        // succeeds: the record is published with newer_protocol set and the measurements left at
        // 0, although the slave holds non-zero ones.
        slave_->set_input(1, 10001);
        slave_->set_input(3, 10203);
        vqx_test::class_vars().clear();
        ASSERT_EQ(poll(), 0);
        if (model[3] == '6') {
            const zt667_data_t d = record<zt667_data_t>(model);
            EXPECT_EQ(d.newer_protocol, 1);
            EXPECT_EQ(d.id_word, 10001);
            EXPECT_EQ(d.t, 0);
        } else {
            const zt827_data_t d = record<zt827_data_t>(model);
            EXPECT_EQ(d.newer_protocol, 1);
            EXPECT_EQ(d.words[0], 0);
        }
        // The map was emptied before the poll, so any name found in it now was published for this
        // model.
        ASSERT_EQ(device_->update_vars(nullptr), 0);
        for (const auto &v : vqx_test::class_vars())
            if (v.first != "Czujnik/Time") ADD_FAILURE() << v.first; // the framework's own
        // start() initialises dev_ again and replaces the slave and the device, so the previous
        // model has to be taken down before the next round.
        stop();
    }
}

// A ZT667 that stops answering: the poll fails, the values go invalid; it is read again after.
TEST_F(RegisterBlockClass, Zt667LostAndBack) {
    ASSERT_NO_FATAL_FAILURE(start("ZT667", zt667_device_query));
    ASSERT_EQ(poll(), 0);
    slave_->script_exception(4, 4);
    EXPECT_NE(poll(), 0);
    ASSERT_EQ(device_->update_vars(nullptr), 0);
    EXPECT_FALSE(var("T").second);
    // The driver may need several polls to get the device back. The loop allows four and ends at
    // the first success; the poll after it must succeed in either case, so a device that stays
    // lost fails there instead of looping for ever.
    for (int i = 0; i < 4 && poll() != 0; ++i) {
    }
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(device_->update_vars(nullptr), 0);
    // The recovery is proved by the poll's return value, not by this one. The test leaves the
    // emulator's error flags as loaded, so T is invalid even when the device is read correctly.
    EXPECT_EQ(var("T"), std::make_pair(int32_t(0x80000000), false)); // the emulator's error
}

TEST_F(RegisterBlockClass, Zt827RecordValuesAndFunctions) {
    ASSERT_NO_FATAL_FAILURE(start("ZT827", zt827_device_query));
    slave_->set_input(2, 555);
    const struct {
        uint16_t range;
        int decimals; // of the published CO2, seen through the data series' info
    } ranges[] = {{1, 4}, {10, 3}, {100, 2}};
    for (const auto &r : ranges) {
        SCOPED_TRACE(r.range);
        // Register 9 comes back as words[1], which is why that word is expected to equal the row's
        // range while its neighbours keep the emulator's values.
        slave_->set_input(9, r.range);
        ASSERT_EQ(poll(), 0);
        const zt827_data_t d = record<zt827_data_t>("ZT827");
        EXPECT_EQ(d.address, 7);
        EXPECT_EQ(d.serial, 555);
        EXPECT_EQ(d.version, 10203);
        // 0x25 has bits 0, 2 and 5 set, matching the three flags expected as 1: co2_error,
        // flash0_error and relay1. The 0x40 written after the loop has only bit 6 set, which turns
        // relay 2 on and clears the CO2 error.
        EXPECT_EQ(d.co2_error, 1); // bit 0 of 0x25
        EXPECT_EQ(d.flash0_error, 1);
        EXPECT_EQ(d.flash1_error, 0);
        EXPECT_EQ(d.relay1, 1);
        EXPECT_EQ(d.relay2, 0);
        EXPECT_EQ(d.words[0], 1003);
        EXPECT_EQ(d.words[1], r.range);
        EXPECT_EQ(d.words[8], 1011);
        ASSERT_EQ(device_->update_vars(nullptr), 0);
        // The CO2 error invalidates only the published CO2. The record still holds 1003 in
        // words[0], and both relay states stay valid.
        EXPECT_EQ(var("CO2"), std::make_pair(int32_t(0x80000000), false));
        EXPECT_EQ(var("K1"), std::make_pair(1, true));
        EXPECT_EQ(var("K2"), std::make_pair(0, true));
    }
    slave_->set_input(5, 0x40); // no error, relay 2 on
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(device_->update_vars(nullptr), 0);
    // The published integer is the register word itself. Register 9 still holds 100 from the last
    // row, and the value is 1003 all the same, not scaled by the range.
    EXPECT_EQ(var("CO2"), std::make_pair(1003, true));
    EXPECT_EQ(var("K2"), std::make_pair(1, true));

    // Flash block 1: written, then read back equal.
    zt827_flash_record_t flash{{100, 200, 300, 0xFFFF, 5, 0, 1000}};
    EXPECT_EQ(vqx_test::run_function(*device_, VQXC_ZT827_FUNC_SET_FLASH,
                                     vqxc_zt827_flash_serialize, &flash, VQXS_RIGHT_CONFIGURE),
              0);
    std::vector<uint8_t> answer;
    ASSERT_EQ(vqx_test::run_function(*device_, VQXC_ZT827_FUNC_GET_FLASH, nullptr, nullptr,
                                     VQXS_RIGHT_READ, &answer),
              0);
    EXPECT_EQ(std::string(answer.begin(), answer.end()),
              zt667cls_encode(vqxc_zt827_flash_serialize, flash));
    uint16_t co2 = 450;
    EXPECT_EQ(vqx_test::run_function(*device_, VQXC_ZT827_FUNC_CALIBRATE,
                                     vqxc_zt827_calibration_serialize, &co2, VQXS_RIGHT_CONFIGURE),
              0);

    // Without the configure right, or a record cut short: refused, nothing sent.
    slave_->clear_requests();
    EXPECT_EQ(vqx_test::run_function(*device_, VQXC_ZT827_FUNC_SET_FLASH,
                                     vqxc_zt827_flash_serialize, &flash, VQXS_RIGHT_READ),
              VQXS_E_ACCESS_DENIED);
    // The last argument cuts one byte off the encoded record. The right is sufficient here, so the
    // length is the only reason to refuse; the exact error code is left open.
    EXPECT_NE(vqx_test::run_function(*device_, VQXC_ZT827_FUNC_SET_FLASH,
                                     vqxc_zt827_flash_serialize, &flash, VQXS_RIGHT_CONFIGURE,
                                     nullptr, 1),
              0);
    EXPECT_EQ(vqx_test::run_function(*device_, VQXC_ZT827_FUNC_CALIBRATE,
                                     vqxc_zt827_calibration_serialize, &co2, VQXS_RIGHT_READ),
              VQXS_E_ACCESS_DENIED);
    EXPECT_TRUE(slave_->requests().empty());
}

// The loggers' record and values for both models; the memory's sample count is -1 until the
// driver has read the whole memory (one file a poll), then the emulator's 30 samples.
TEST_F(RegisterBlockClass, Co2LoggerRecordAndValues) {
    const struct {
        const char *model;
        vqxs_device_query_t query;
        uint32_t type;
    } models[] = {{"ZT820", zt820_device_query, 71}, {"ZT824", zt824_device_query, 73}};
    for (const auto &m : models) {
        SCOPED_TRACE(m.model);
        const vqxc_device_model_t *row = vqxc_device_model_find(m.model);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->type, m.type);
        EXPECT_EQ(row->size, 68u);
        vqxs_device_query_t query = nullptr;
        ASSERT_EQ(vqxs_device_class_resolve(m.model, &query), 0);
        EXPECT_EQ(query, m.query);
        ASSERT_NO_FATAL_FAILURE(start(m.model, m.query));
        // Set after start(), which loads a new slave with the emulator's own registers, and before
        // the first poll, which has to see it. The single-precision 812.0 is expected as the
        // integer 812 in the record.
        instrument_emu::set_single(*slave_, 12, 812.0f);
        vqx_test::class_vars().clear();
        ASSERT_EQ(poll(), 0);
        zt820_data_t d = record<zt820_data_t>(m.model);
        EXPECT_EQ(d.version, 20202);
        EXPECT_EQ(d.serial, 5);
        EXPECT_EQ(d.co2, 812);
        EXPECT_EQ(d.temperature, 215);
        EXPECT_EQ(d.log_file, 3);
        EXPECT_EQ(d.log_flags & 2, 2); // logging runs
        EXPECT_EQ(d.settings.log_period, 5);
        EXPECT_EQ(d.settings.options, 10);
        EXPECT_EQ(d.log_count, -1);
        EXPECT_EQ(d.clock_sync, 0);
        ASSERT_EQ(device_->update_vars(nullptr), 0);
        EXPECT_EQ(var("CO2"), std::make_pair(812, true));
        EXPECT_EQ(var("T"), std::make_pair(215, true));
        // Bounded so that a driver that never finishes the memory fails the count check below with
        // -1 instead of hanging the test. The record is decoded again after each poll because the
        // count is known only from there.
        for (int i = 0; i < 8 && d.log_count < 0; ++i) {
            ASSERT_EQ(poll(), 0);
            d = record<zt820_data_t>(m.model);
        }
        EXPECT_EQ(d.log_count, 30);
        EXPECT_NE(d.log_first, -1);
        EXPECT_GT(d.log_last, d.log_first);
        stop();
    }
}

// The logger's clock is set when it is 30 s or more off and synchronisation is on.
TEST_F(RegisterBlockClass, Co2LoggerClockKept) {
    ASSERT_NO_FATAL_FAILURE(start("ZT820", zt820_device_query));
    constexpr uint32_t epoch_2000 = 946684800;
    // The rows sit on both sides of the limit and in both directions: 29 s slow is left alone, 30
    // s fast is corrected. The last row is 600 s off, far past the limit, and must stay untouched
    // because synchronisation is off.
    const struct {
        int8_t sync;
        uint32_t clock;
        bool set;
    } rows[] = {
        {1, 1700000000 - 29, false},
        {1, 1700000000 + 30, true},
        {0, 1700000000 - 600, false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.clock);
        // The logger counts seconds from 2000, low word in register 20 and high word in register
        // 21. For the second row 1700000030 - 946684800 = 753315230, which is stored as 44446 and
        // 11494.
        slave_->set_holding(20, uint16_t(r.clock - epoch_2000));
        slave_->set_holding(21, uint16_t((r.clock - epoch_2000) >> 16));
        device_->auto_sync_clock = r.sync;
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(record<zt820_data_t>("ZT820").clock_sync, r.sync);
        const uint32_t now = uint32_t(slave_->holding(20) | slave_->holding(21) << 16) + epoch_2000;
        // A clock that was set must match the fake time exactly; one that was not set must still
        // hold the row's own value, which shows that nothing was written to it.
        EXPECT_EQ(now, r.set ? sys_time_now() : r.clock);
    }
}

// Settings read, written and read back; the clock function; refusals send nothing.
TEST_F(RegisterBlockClass, Co2LoggerFunctions) {
    ASSERT_NO_FATAL_FAILURE(start("ZT824", zt824_device_query));
    ASSERT_EQ(poll(), 0);
    std::vector<uint8_t> answer;
    ASSERT_EQ(vqx_test::run_function(*device_, VQXC_ZT820_FUNC_GET_SETTINGS, nullptr, nullptr,
                                     VQXS_RIGHT_READ, &answer),
              0);
    zt820_settings_t s{};
    {
        pbuf_t pb;
        pbuf_init(&pb);
        ASSERT_EQ(pbuf_assign(&pb, answer.data(), uint32_t(answer.size())), 0);
        ASSERT_EQ(vqxc_zt820_settings_serialize(&pb, PBUF_MODE_DECODE, &s, 1, nullptr), 0);
        pbuf_free(&pb);
    }
    EXPECT_EQ(s.log_period, 5);
    EXPECT_EQ(s.options, 10);
    EXPECT_EQ(s.alarm_config, 0);
    EXPECT_EQ(s.meter_flags, 800);
    // The changes go into a copy, because s is needed unchanged as the valid starting point of the
    // refusal rows.
    zt820_settings_t w = s;
    w.log_period = 0xFF0A; // period 10, logging on
    w.options = 0x0104;    // temperature measured, 4 samples
    w.alarm1_low = 600;
    // A negative limit shows that the sign survives the write to the register and the read back.
    w.alarm2_high = -50;
    ASSERT_EQ(vqx_test::run_function(*device_, VQXC_ZT820_FUNC_SET_SETTINGS,
                                     vqxc_zt820_settings_serialize, &w, VQXS_RIGHT_CONFIGURE),
              0);
    // Only the low byte of log_period arrives in register 0: 0xFF0A becomes 10. The options word
    // is stored whole.
    EXPECT_EQ(slave_->holding(0), 10);
    EXPECT_EQ(slave_->holding(1), 0x0104);
    ASSERT_EQ(vqx_test::run_function(*device_, VQXC_ZT820_FUNC_GET_SETTINGS, nullptr, nullptr,
                                     VQXS_RIGHT_READ, &answer),
              0);
    zt820_settings_t back = w;
    back.log_period = 10; // a read's high byte is 0
    EXPECT_EQ(std::string(answer.begin(), answer.end()),
              zt667cls_encode(vqxc_zt820_settings_serialize, back));

    zt820_clock_t clock{1700000000 + 3600, 0};
    ASSERT_EQ(vqx_test::run_function(*device_, VQXC_ZT820_FUNC_CLOCK, vqxc_zt820_clock_serialize,
                                     &clock, VQXS_RIGHT_CONFIGURE),
              0);
    // The function takes Unix time while the registers count from 2000, so 1700003600 has to
    // appear as 753318800 across the two words.
    EXPECT_EQ(uint32_t(slave_->holding(20) | slave_->holding(21) << 16), 1700000000u + 3600 - 946684800u);

    // Each data row breaks one rule. 0x100 has a sample count of 0 in its low byte, and 17 is also
    // refused. The read-right row carries the period accepted above, so only the missing right can
    // explain its different error code.
    const struct {
        const char *what;
        uint16_t period, options;
        uint8_t rights;
        int expected;
    } refusals[] = {
        {"period 0", 0xFF00, 4, VQXS_RIGHT_CONFIGURE, VQXS_E_VQXC_DATA},
        {"no samples", 0x000A, 0x100, VQXS_RIGHT_CONFIGURE, VQXS_E_VQXC_DATA},
        {"17 samples", 0x000A, 17, VQXS_RIGHT_CONFIGURE, VQXS_E_VQXC_DATA},
        {"logging byte 1", 0x010A, 4, VQXS_RIGHT_CONFIGURE, VQXS_E_VQXC_DATA},
        {"read right only", 0xFF0A, 4, VQXS_RIGHT_READ, VQXS_E_ACCESS_DENIED},
    };
    slave_->clear_requests();
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.what);
        zt820_settings_t bad = s;
        bad.log_period = r.period;
        bad.options = r.options;
        EXPECT_EQ(vqx_test::run_function(*device_, VQXC_ZT820_FUNC_SET_SETTINGS,
                                         vqxc_zt820_settings_serialize, &bad, r.rights),
                  r.expected);
    }
    EXPECT_EQ(vqx_test::run_function(*device_, VQXC_ZT824_FUNC_ERASE, nullptr, nullptr,
                                     VQXS_RIGHT_READ),
              VQXS_E_ACCESS_DENIED);
    // Checked ahead of the permitted erase, whose own requests would otherwise end up in the list.
    EXPECT_TRUE(slave_->requests().empty());
    // Erase: the memory is empty after it.
    ASSERT_EQ(vqx_test::run_function(*device_, VQXC_ZT824_FUNC_ERASE, nullptr, nullptr,
                                     VQXS_RIGHT_CONFIGURE),
              0);
}

// The ZT672: its raw record at its offsets (the password bytes of the settings copy cleared),
// T and RH by their flags, the configuration read; wrong writes refused with nothing sent.
TEST_F(RegisterBlockClass, Zt672RecordAndConfiguration) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT672");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 121u);
    EXPECT_EQ(row->size, 460u);
    ASSERT_NO_FATAL_FAILURE(start("ZT672", zt672_device_query));
    // The bits of register 405 mean "good", not "error": 3 says both values are fine. Writing 2
    // later in the test clears bit 0, which makes T invalid and leaves RH valid.
    slave_->set_input(405, 3); // no errors
    slave_->set_input(404, 3); // both present
    // Fills registers 132 to 140, right up to the name that starts at 141, with non-zero bytes.
    // The zeros expected in change_password and password can then come only from the driver
    // clearing them.
    for (int i = 0; i < 9; ++i) slave_->set_holding(132 + i, 0x4142); // password required, "ABAB..."
    ASSERT_EQ(poll(), 0);
    const zt672_data_t d = record<zt672_data_t>("ZT672");
    EXPECT_EQ(d.serial, 7);
    EXPECT_EQ(d.protocol, 10);
    EXPECT_EQ(d.mac[0], 0x41);
    EXPECT_EQ(d.model, 1u);
    EXPECT_EQ(d.t, 2150);
    EXPECT_EQ(d.rh, 4500);
    EXPECT_EQ(d.config.address_mode, 3u);
    // Exactly 7 bytes are compared as text, so the check depends neither on a terminating zero nor
    // on what follows in the field.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(d.config.ip), 7), "ROOM 12");
    EXPECT_EQ(d.config.rh_alarm, 1);
    EXPECT_EQ(d.config.t_max, 4);
    EXPECT_EQ(d.config.change_password, 0);
    for (char c : d.config.password) EXPECT_EQ(c, 0);
    ASSERT_EQ(device_->update_vars(nullptr), 0);
    EXPECT_EQ(var("T"), std::make_pair(2150, true));
    EXPECT_EQ(var("RH"), std::make_pair(4500, true));
    slave_->set_input(405, 2); // the temperature's error
    ASSERT_EQ(poll(), 0);
    ASSERT_EQ(device_->update_vars(nullptr), 0);
    EXPECT_FALSE(var("T").second);
    EXPECT_TRUE(var("RH").second);

    std::vector<uint8_t> answer;
    ASSERT_EQ(vqx_test::run_function(*device_, VQXC_ZT672_FUNC_GET_CONFIG, nullptr, nullptr,
                                     VQXS_RIGHT_READ, &answer),
              0);
    ASSERT_EQ(answer.size(), size_t(VQXC_ZT672_CONFIG_SIZE));
    zt672_config_record_t c{};
    // The copy reads sizeof c bytes from the answer, so the size check above has to pass first. It
    // also relies on the struct having the same layout as the encoded record.
    std::memcpy(&c, answer.data(), sizeof c);
    EXPECT_EQ(c.address_mode, 3u);
    // 100 is 0x0064 and lies in the record high byte first, as 00 64. Both strings are given an
    // explicit length of 2, since the leading zero byte would otherwise end them at once.
    EXPECT_EQ(std::string(c.name, 2), std::string("\x00\x64", 2)); // register 141: 100

    // Each bad record is a copy of the configuration just read with one field spoiled: a name or a
    // password filled to its last byte with no terminating zero, or a flag outside 0 and 1. The
    // unspoiled c is kept for the check of the rights.
    zt672_config_record_t open_name = c;
    std::memset(open_name.name, 'n', sizeof open_name.name);
    zt672_config_record_t open_password = c;
    std::memset(open_password.password, 'p', sizeof open_password.password);
    zt672_config_record_t flag_2 = c;
    flag_2.change_password = 2;
    slave_->clear_requests();
    for (zt672_config_record_t *bad : {&open_name, &open_password, &flag_2})
        EXPECT_EQ(vqx_test::run_function(*device_, VQXC_ZT672_FUNC_SET_CONFIG,
                                         vqxc_zt672_config_serialize, bad, VQXS_RIGHT_CONFIGURE),
                  VQXS_E_VQXC_DATA);
    EXPECT_EQ(vqx_test::run_function(*device_, VQXC_ZT672_FUNC_SET_CONFIG,
                                     vqxc_zt672_config_serialize, &c, VQXS_RIGHT_READ),
              VQXS_E_ACCESS_DENIED);
    EXPECT_TRUE(slave_->requests().empty());
}

// The ZT310: the serial of the converter's USB serial text; another device on the line is not
// taken.
class Zt310Class : public vqx_test::fake_channel_test {};

TEST_F(Zt310Class, SerialFromTheUsbInformation) {
    const vqxc_device_model_t *row = vqxc_device_model_find("ZT310");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 6u);
    EXPECT_EQ(row->size, 2u);
    vqxs_device_query_t query = nullptr;
    ASSERT_EQ(vqxs_device_class_resolve("ZT310", &query), 0);
    EXPECT_EQ(query, &zt310_device_query);
    // The number is what follows "ZT-310-": 00042 gives 42. Text that is no number, or one above
    // 65535, gives 0 while the converter is still taken; 99999 must not wrap to 34463. An empty
    // product name does not prevent it from being taken.
    const struct {
        const char *product, *serial;
        bool taken;
        uint16_t number;
    } cases[] = {
        {"TOVRAN ZT-310", "ZT-310-00042", true, 42},
        {"", "ZT-310-7", true, 7},
        {"TOVRAN ZT-310", "ZT-310-ABC", true, 0},
        {"TOVRAN ZT-310", "ZT-310-99999", true, 0}, // beyond 16 bits
        {"TOVRAN ZT-827", "ZT-827-00001", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.serial);
        sys_usb_device_t usb{};
        std::snprintf(usb.product, sizeof usb.product, "%s", c.product);
        std::snprintf(usb.serial_number, sizeof usb.serial_number, "%s", c.serial);
        // The script is tied to the channel by the name "fake:zt310", so the same text must be
        // used when the channel is created, wired and opened. The answer is put in place before
        // the poll that asks for it.
        auto script = vqx_test::fake_channel_script("fake:zt310");
        script->control_answer(COMM_CTL_USB_INFO, 0,
                               std::string(reinterpret_cast<const char *>(&usb), sizeof usb));
        access_queue_t queue{};
        access_request_t node{};
        ASSERT_EQ(access_queue_init(&queue), 0);
        ASSERT_EQ(access_request_init(&node), 0);
        cfg_node_t tree;
        cfg_init(&tree);
        comm_device_t dev;
        comm_device_init(&dev);
        ASSERT_EQ(0, comm_device_create(&dev, "fake:zt310"));
        {
            // The inner scope destroys the device before the channel, tree, node and queue below,
            // which it was wired to by address.
            vqxs::device device(zt310_device_query, 3, nullptr, nullptr, nullptr, "Konwerter",
                                "ZT310");
            const vqx_test::device_wiring w{&dev, &queue, &node};
            ASSERT_EQ(vqx_test::device_wire(device, w, "ZT310", &tree, "fake:zt310"), 0);
            ASSERT_EQ(0, comm_device_open(&dev, "fake:zt310", 0));
            EXPECT_EQ(vqx_test::device_poll(device, w) == 0, c.taken);
            if (c.taken) {
                // Starts at 0xFFFF so that the rows expecting 0 cannot pass on a record the
                // decoder never filled.
                zt310_data_t d{0xFFFF};
                EXPECT_EQ(device.data_version, 1);
                ASSERT_EQ(vqx_test::device_snapshot_decode(device, row->codec, 1, &d), 0);
                EXPECT_EQ(d.serial, c.number);
                EXPECT_EQ(zt667cls_encode(row->codec, d),
                          std::string(reinterpret_cast<const char *>(&d), sizeof d));
            }
            // The line is asked with the whole USB device record, as a USB line requires.
            const auto controls = script->controls();
            // Fatal, because back() on an empty list in the next line would be undefined.
            ASSERT_FALSE(controls.empty());
            EXPECT_EQ(controls.back().data.size(), sizeof(sys_usb_device_t));
            device.close_driver();
        }
        comm_device_destroy(&dev);
        cfg_destroy(&tree);
        access_request_destroy(&node);
        access_queue_destroy(&queue);
        // Drops the scripted channel, so that the next row starts with its own answer and an empty
        // list of controls.
        vqx_test::fake_channel_reset();
    }
}

} // namespace
