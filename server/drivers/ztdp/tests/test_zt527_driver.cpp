// The ZT527 driver (the ZT512 driver with the ZT527's row) on a "udps:" path against the logger
// emulator: a logger's report gets it a client, its memory is read in chunks and the pages the
// multi-page answers left out are asked alone, its records carry its channels, and its data
// record has the fixed layout clients read, without the relay password.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

#include "channels.h"
#include "request_case.h"
#include "peers.h"
#include "test_paths.h"
#include "vqx_test.h"
#include "common/comm/inet.h"
#include "common/comm/udps.h"
#include "ztdp/zt527.h"

namespace {

class zt527_udps : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_udps}));
        port_ = vqx_test::free_loopback_port(SOCK_DGRAM);
        ASSERT_NE(0, port_);
        path_ = "udps:127.0.0.1/" + std::to_string(port_);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt527_driver));
        dev_driver_open_t open{&dev_, path_.c_str(), nullptr};
        ASSERT_EQ(0, dev_zt527_driver.open(ctx_, &open));
        ASSERT_EQ(0, comm_device_open(&dev_, path_.c_str(), 0));
    }
    void TearDown() override {
        if (ctx_) dev_zt527_driver.close(ctx_);
        comm_device_close(&dev_);
        driver_object_destroy(&ctx_, &dev_zt527_driver);
        comm_device_destroy(&dev_);
    }
    // A request of kind K with its records, made with their sizes, or one spelt out in a case.
    template <class K, class... R> int call(R... records) {
        dev_driver_request_t r = dev_request_make<K>(records...);
        return dev_zt527_driver.call(ctx_, &r);
    }
    int call(const vqx_test::request_case &rc) {
        dev_driver_request_t r = rc.request();
        return dev_zt527_driver.call(ctx_, &r);
    }
    std::string run_loggers(std::vector<std::string> extra) {
        std::vector<std::string> argv = {vqx_test::peer_program("zt_logger"), "--model", "527",
                                         "--udp", "127.0.0.1:" + std::to_string(port_)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        vqx_test::child_process emulator(argv, true);
        EXPECT_TRUE(emulator.ok());
        EXPECT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
        return emulator.output();
    }

    comm_device_t dev_;
    void *ctx_ = nullptr;
    uint16_t port_ = 0;
    std::string path_;
};

TEST_F(zt527_udps, a_logger_is_read_in_chunks_and_its_record_has_the_fixed_layout) {
    std::string out = run_loggers({"--logger", "71", "--pages", "3"});
    EXPECT_NE(std::string::npos, out.find("rx 71 A 2 1")) << out;
    EXPECT_NE(std::string::npos, out.find("rx 71 = 4")) << out; // left out by the chunks
    EXPECT_NE(std::string::npos, out.find("close 71 1")) << out;

    zt527_data_set_t set;
    ASSERT_EQ(0, call<zt527_poll_request>(&set));
    ASSERT_EQ(1u, set.loggers.size());
    const zt527_data_t &r = set.loggers[0];
    EXPECT_EQ(71, r[0] | (r[1] << 8));
    EXPECT_EQ(1, r[ZT527_D_LEVEL]);
    EXPECT_EQ(1, r[ZT527_D_STATUS + ZT527_ST_KINDS]);     // channel 0 temperature
    EXPECT_EQ(3, r[ZT527_D_STATUS + ZT527_ST_KINDS + 1]); // channel 1 humidity
    EXPECT_EQ(2, r[ZT527_D_STATUS + ZT527_ST_ACTIVE]);
    EXPECT_EQ(1, r[ZT527_D_STATUS + ZT527_ST_VALID]);
    EXPECT_STREQ("Logger 71", reinterpret_cast<const char *>(r.data() + ZT527_D_NAME));
    EXPECT_STREQ(ZT512_PASSWORD_PLACEHOLDER,
                 reinterpret_cast<const char *>(r.data() + ZT527_D_ADDRESS2));
    EXPECT_EQ(0, r[626]); // no service running

    std::vector<zt527_taken_t> taken;
    ASSERT_EQ(0, call<zt527_records_request>(&taken));
    ASSERT_EQ(1u, taken.size());
    // 60 + 60 + 30 samples in memory, and the one recent sample newer than them.
    ASSERT_EQ(151u, taken[0].records.size());
    const zt527_record_t &first = taken[0].records.front();
    EXPECT_EQ(150, first.values[0]);
    EXPECT_EQ(400, first.values[1]);
    EXPECT_EQ(1, first.present[0]);
    EXPECT_EQ(0, first.present[2]);
    EXPECT_NE(0, first.dew_point);
    EXPECT_EQ(250, taken[0].records.back().values[0]);
    EXPECT_EQ(550, taken[0].records.back().values[1]);
    for (size_t i = 1; i < taken[0].records.size(); ++i)
        ASSERT_GT(taken[0].records[i].time, taken[0].records[i - 1].time) << i;
    ASSERT_EQ(0, call<zt527_records_done_request>(&taken));
    std::vector<zt527_taken_t> none;
    ASSERT_EQ(0, call<zt527_records_request>(&none));
    EXPECT_TRUE(none.empty());
}

// A ZT527 report padded to a total size.
std::vector<uint8_t> zt527_report_of_size(uint32_t total) {
    uint8_t p[1200];
    ztdp_packet_init(p, sizeof p, ZTDP_MODE_NOTIFY, ZT512_TYPE_REGISTERS);
    ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_TYPE, "ZT-527", 6);
    const uint8_t serial[2] = {0, 71};
    ztdp_add_item(p, sizeof p, ZTDP_OPT_ITEMS, ZTDP_ID_SERIAL, serial, 2);
    const uint8_t check[2] = {0, 1};
    ztdp_add_option(p, sizeof p, ZTDP_OPT_CHECK, check, 2);
    std::vector<uint8_t> payload(total - ztdp_packet_length(p) - 1, 0);
    ztdp_add_data(p, sizeof p, payload.data(), uint32_t(payload.size()));
    ztdp_add_checksum(p, sizeof p);
    return std::vector<uint8_t>(p, p + ztdp_packet_length(p));
}

TEST(zt527_verify, a_datagram_of_300_bytes_is_taken_and_one_of_351_is_not) {
    struct {
        uint32_t size;
        uint32_t zt527, zt512; // serial found by each model's verify
    } cases[] = {{300, 71, 0}, {350, 71, 0}, {351, 0, 0}};
    for (const auto &c : cases) {
        auto d = zt527_report_of_size(c.size);
        ASSERT_EQ(c.size, d.size());
        EXPECT_EQ(c.zt527, ztlog_datagram_serial(&zt527_member, d.data(), uint32_t(d.size())))
            << c.size;
        EXPECT_EQ(c.zt512, ztlog_datagram_serial(&zt512_member, d.data(), uint32_t(d.size())))
            << c.size;
    }
}

} // namespace

namespace {

// A driver on a server path without its channel: its loggers are those the requests make.
class zt527_requests : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt527_driver));
        dev_driver_open_t open{nullptr, "incoming:19522", nullptr};
        ASSERT_EQ(0, dev_zt527_driver.open(ctx_, &open));
        // Loggers 1 and 2 known with their current values, 3 never read.
        std::vector<zt527_data_t> saved(3);
        for (int i = 0; i < 3; ++i) {
            zt527_data_t &r = saved[i];
            r.fill(0);
            r[0] = uint8_t(i + 1);
            r[ZT527_D_STATUS + ZT527_ST_VALID] = i < 2;
            r[ZT527_D_STATUS + ZT527_ST_LOG_INTERVAL] = uint8_t(10 + i); // group 3
            r[ZT527_D_STATUS + 216] = uint8_t(100 + i);                  // group 2
            r[ZT527_D_STATUS + 98] = uint8_t(200 + i);                   // group 1
        }
        ASSERT_EQ(0, call<zt527_restore_request>(&saved));
    }
    void TearDown() override { driver_object_destroy(&ctx_, &dev_zt527_driver); }
    // A request of kind K with its records, made with their sizes, or one spelt out in a case.
    template <class K, class... R> int call(R... records) {
        dev_driver_request_t r = dev_request_make<K>(records...);
        return dev_zt527_driver.call(ctx_, &r);
    }
    int call(const vqx_test::request_case &rc) {
        dev_driver_request_t r = rc.request();
        return dev_zt527_driver.call(ctx_, &r);
    }
    zt527_data_t logger(uint16_t serial) {
        zt527_data_set_t set;
        EXPECT_EQ(0, call<zt527_poll_request>(&set));
        for (const zt527_data_t &r : set.loggers)
            if ((r[0] | (r[1] << 8)) == serial) return r;
        ADD_FAILURE() << "no logger " << serial;
        return zt527_data_t{};
    }
    void *ctx_ = nullptr;
};

// The ZT527's own requests refuse records of other sizes (87) before anything is set for a
// logger: the ZT512's settings record for the ZT527's block, a logger number a byte long.
TEST_F(zt527_requests, requests_of_other_sizes_are_refused_untouched) {
    uint8_t byte = 2;
    zt527_settings_t settings{};
    settings.block[ZT527_S_SERIAL] = 2;
    settings.block[ZT527_S_WRITE_CONFIG] = 1;
    zt512_settings_order_t order{};
    std::vector<zt527_taken_t> taken;
    std::vector<zt527_data_t> saved;
    const vqx_test::request_case cases[] = {
        {"poll into nothing", ZT512_REQ_POLL, nullptr, 0, nullptr, 0},
        {"settings a byte short", ZT512_REQ_SETTINGS, &settings, sizeof settings - 1, nullptr, 0},
        {"the ZT512's settings record", ZT512_REQ_SETTINGS, &order, sizeof order, nullptr, 0},
        {"records into a smaller record", ZT512_REQ_RECORDS, nullptr, 0, &taken, sizeof taken - 1},
        {"records done without the list", ZT512_REQ_RECORDS_DONE, nullptr, 0, nullptr, 0},
        {"restore as an answer", ZT512_REQ_RESTORE, nullptr, 0, &saved, sizeof saved},
        {"cancel with one byte", ZT512_REQ_CANCEL, &byte, 1, nullptr, 0},
        {"read after failure with one byte", ZT527_REQ_READ_AFTER_FAILURE, &byte, 1, nullptr, 0},
        {"memory cleared with one byte", ZT512_REQ_CLEAR_MEMORY, &byte, 1, nullptr, 0},
        {"group settings without them", ZT512_REQ_SETTINGS_MANY, nullptr, 0, nullptr, 0},
        {"a code without a row", 24, nullptr, 0, nullptr, 0},
    };
    const zt527_data_t before = logger(2);
    for (const auto &rc : cases)
        EXPECT_EQ(87, call(rc)) << rc.what;
    EXPECT_EQ(before, logger(2));
    // The block at its size is taken.
    ASSERT_EQ(0, call<zt527_settings_request>(&settings));
    EXPECT_EQ(1, logger(2)[ZT527_D_SETTINGS_PENDING]);
}

TEST_F(zt527_requests, group_settings_keep_each_loggers_own_values_in_groups_not_applied) {
    struct {
        const char *name;
        uint8_t apply[3];
        uint8_t interval, threshold, a; // what logger 2 is given
    } cases[] = {
        {"every group applied", {1, 1, 1}, 60, 77, 55},
        {"no group applied", {0, 0, 0}, 11, 101, 201},
        {"only the alarm group", {0, 1, 0}, 11, 77, 201},
    };
    for (const auto &c : cases) {
        zt527_group_settings_t g{};
        g.settings[42] = 60;
        g.settings[6] = 77;
        g.settings[0] = 55;
        g.settings[ZT527_S_WRITE_NAME] = 1;
        g.settings[ZT527_S_SERIAL] = 1;
        g.serials = {1, 2, 3};
        std::memcpy(g.apply, c.apply, 3);
        ASSERT_EQ(0, call<zt527_settings_many_request>(&g)) << c.name;
        zt527_data_t own = logger(1), two = logger(2), three = logger(3);
        EXPECT_EQ(60, own[ZT527_D_SETTINGS + 42]) << c.name;
        EXPECT_EQ(1, own[ZT527_D_SETTINGS + ZT527_S_WRITE_NAME]) << c.name;
        EXPECT_EQ(1, two[ZT527_D_SETTINGS_PENDING]) << c.name;
        EXPECT_EQ(c.interval, two[ZT527_D_SETTINGS + 42]) << c.name;
        EXPECT_EQ(c.threshold, two[ZT527_D_SETTINGS + 6]) << c.name;
        EXPECT_EQ(c.a, two[ZT527_D_SETTINGS + 0]) << c.name;
        EXPECT_EQ(0, two[ZT527_D_SETTINGS + ZT527_S_WRITE_NAME]) << c.name;
        EXPECT_EQ(2, two[ZT527_D_SETTINGS + ZT527_S_SERIAL]) << c.name;
        EXPECT_EQ(0, three[ZT527_D_SETTINGS_PENDING]) << c.name; // status never read
    }
    // A listed serial without a client ends the request; the loggers before it stay written.
    zt527_group_settings_t g{};
    g.settings[ZT527_S_SERIAL] = 1;
    g.serials = {1, 9};
    EXPECT_EQ(13, call<zt527_settings_many_request>(&g));
}

TEST_F(zt527_requests, orders_cancelled_before_the_next_contact_stay_unsent) {
    zt527_settings_t settings{};
    settings.block[ZT527_S_SERIAL] = 2;
    settings.block[ZT527_S_WRITE_CONFIG] = 1;
    uint16_t two = 2;
    ASSERT_EQ(0, call<zt527_settings_request>(&settings));
    ASSERT_EQ(0, call<zt527_read_after_failure_request>(&two));
    ASSERT_EQ(0, call<zt512_clear_memory_request>(&two));
    zt527_data_t before = logger(2);
    EXPECT_EQ(1, before[ZT527_D_SETTINGS_PENDING]);
    EXPECT_EQ(1, before[441]); // read after failure
    EXPECT_EQ(1, before[436]); // clear memory
    ASSERT_EQ(0, call<zt527_cancel_request>(&two));
    zt527_data_t after = logger(2);
    EXPECT_EQ(0, after[ZT527_D_SETTINGS_PENDING]);
    EXPECT_EQ(0, after[441]);
    EXPECT_EQ(0, after[436]);
    uint16_t nine = 9;
    EXPECT_EQ(13, call<zt527_read_after_failure_request>(&nine));
}

} // namespace
