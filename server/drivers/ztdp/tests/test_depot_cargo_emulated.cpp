// The storage and shipment logger drivers on a real "udps:" socket against the logger emulator
// (tests/peers/zt_logger/depot_cargo.py): a DEPOT-LOGGER's full reading through its catalogue
// (ids 0, 5, then the end), the quick reading from its recent samples, a configuration change
// that rereads the names, a second logger refused while the first one's logs wait and taken once
// the model took them; two CARGO-LOGGER terminals downloading their shipments (one more behind
// the relay on "proxy:"), and a terminal's comment and settings requests answered from the
// model only for its own serial.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "channels.h"
#include "peers.h"
#include "vqx_test.h"
#include "common/comm/inet.h"
#include "common/comm/udps.h"
#include "ztdp/ztdp_proxy.h"
#include "ztlog_test_device.h"
#include "ztlog_test_relay.h"
#include "ztdp/cargo_logger.h"
#include "ztdp/depot_logger.h"

namespace depot_cargo_emulated_tests {

size_t count_of(const std::string &text, const std::string &needle) {
    size_t n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        n++;
    return n;
}

// A driver opened on a free "udps:" port.
class on_udps : public ::testing::Test {
  protected:
    void open(const dev_driver_t *driver, const void *param = nullptr) {
        driver_ = driver;
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_udps}));
        port_ = vqx_test::free_loopback_port(SOCK_DGRAM);
        ASSERT_NE(0, port_);
        path_ = "udps:127.0.0.1/" + std::to_string(port_);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, driver));
        dev_driver_open_t o{&dev_, path_.c_str(), param};
        ASSERT_EQ(0, driver->open(ctx_, &o));
        ASSERT_EQ(0, comm_device_open(&dev_, path_.c_str(), 0));
    }
    void TearDown() override {
        if (!driver_) return;
        if (ctx_) driver_->close(ctx_);
        comm_device_close(&dev_);
        driver_object_destroy(&ctx_, driver_);
        comm_device_destroy(&dev_);
    }
    int call(uint32_t code, void *p1, void *p2) {
        dev_driver_request_t r{code, p1, p2, nullptr, nullptr, nullptr};
        return driver_->call(ctx_, &r);
    }
    int call(dev_driver_request_t r) { return driver_->call(ctx_, &r); }
    std::string run(const std::string &model, std::vector<std::string> extra) {
        std::vector<std::string> argv = {vqx_test::peer_program("depot_cargo"), "--model", model,
                                         "--udp", "127.0.0.1:" + std::to_string(port_),
                                         "--awake", "1.5"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        vqx_test::child_process emulator(argv, true);
        EXPECT_TRUE(emulator.ok());
        EXPECT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
        return emulator.output();
    }

    const dev_driver_t *driver_ = nullptr;
    comm_device_t dev_;
    void *ctx_ = nullptr;
    uint16_t port_ = 0;
    std::string path_;
};

class depot_emulated : public on_udps {
  protected:
    void SetUp() override { open(&dev_depot_logger_driver); }
    depot_logger_log_set_t take() {
        depot_logger_log_set_t set;
        EXPECT_EQ(0, call(dev_request_make<depot_logs_request>(&set)));
        depot_logger_log_set_t ack = set;
        EXPECT_EQ(0, call(dev_request_make<depot_logs_taken_request>(&ack)));
        return set;
    }
    uint32_t serial() {
        depot_logger_data_set_t set;
        EXPECT_EQ(0, call(dev_request_make<depot_data_request>(&set)));
        return uint32_t(set.record[0] | (set.record[1] << 8) | (set.record[2] << 16) |
                        (uint32_t(set.record[3]) << 24));
    }
};

TEST_F(depot_emulated, full_reading_quick_reading_names_and_a_second_logger) {
    // First contact: the catalogue ids 0, 1 and 6, both logs read, names read, contact closed.
    std::string out = run("depot", {"--logger", "77"});
    EXPECT_NE(std::string::npos, out.find("rx 77 129 0\n")) << out;
    EXPECT_NE(std::string::npos, out.find("rx 77 129 1\n")) << out;
    EXPECT_NE(std::string::npos, out.find("rx 77 129 6\n")) << out;
    EXPECT_EQ(15u, count_of(out, "rx 77 131 ")) << out;
    EXPECT_NE(std::string::npos, out.find("close 77\n")) << out;
    EXPECT_EQ(77u, serial());

    // Logger 88 while 77's logs wait for the model: refused, no answer at all.
    out = run("depot", {"--logger", "88"});
    EXPECT_NE(std::string::npos, out.find("timeout 88\n")) << out;
    EXPECT_EQ(0u, count_of(out, "rx 88")) << out;
    EXPECT_EQ(77u, serial());

    depot_logger_log_set_t set = take();
    ASSERT_EQ(2u, set.logs.size());
    EXPECT_EQ(3u, set.logs[0].records.size());
    EXPECT_EQ(2u, set.logs[1].records.size());

    // 77 again with the same versions and recent samples: no catalogue, no names; a changed
    // configuration version rereads the configuration and the names.
    out = run("depot", {"--logger", "77", "--samples", "2", "--config-version", "8"});
    EXPECT_EQ(0u, count_of(out, "rx 77 129")) << out;
    EXPECT_EQ(1u, count_of(out, "rx 77 133")) << out;
    EXPECT_EQ(15u, count_of(out, "rx 77 131 ")) << out;
    out = run("depot", {"--logger", "77", "--samples", "2", "--config-version", "8"});
    EXPECT_EQ(0u, count_of(out, "rx 77 131 ")) << out;
    EXPECT_NE(std::string::npos, out.find("close 77\n")) << out;

    // The quick reading took the recent samples newer than the catalogue's end.
    depot_logger_log_set_t quick = take();
    ASSERT_FALSE(quick.logs.empty());
    for (const depot_logger_log_t &l : quick.logs) {
        EXPECT_GE(l.records.size(), 1u);
        EXPECT_LE(l.records.size(), 2u);
    }

    // Now that the logs are taken, logger 88 replaces 77 and gets its own full reading.
    out = run("depot", {"--logger", "88"});
    EXPECT_NE(std::string::npos, out.find("rx 88 129 6\n")) << out;
    EXPECT_EQ(88u, serial());
}

class cargo_emulated : public on_udps {
  protected:
    void SetUp() override { open(&dev_cargo_logger_driver); }
};

struct cargo_model {
    static void comments(void *, uint32_t, uint32_t, uint32_t,
                         std::vector<cargo_logger_comment_t> *out) {
        out->push_back({int32_t(CARGO_LOGGER_EPOCH + 0x10), "Handle with care"});
    }
    static void settings(void *, uint32_t, uint32_t, cargo_logger_settings_t *out) {
        *out = cargo_logger_settings_t{{1, 2}, {-50, 300}, {100, 900}};
    }
};

TEST_F(cargo_emulated, two_terminals_download_their_shipments_and_get_their_comments) {
    cargo_logger_callbacks_t cb{cargo_model::comments, nullptr, cargo_model::settings, nullptr};
    ASSERT_EQ(0, call(dev_request_make<cargo_callbacks_request>(&cb)));
    std::string out = run("cargo", {"--logger", "31", "--logger", "32", "--ask"});
    // The comment answer: one comment, its time since 2018 and its text.
    EXPECT_NE(std::string::npos,
              out.find("answer 31 134 010000001048616e646c65207769746820636172650"))
        << out;
    EXPECT_NE(std::string::npos, out.find("answer 32 135 0102ceff64002c018403")) << out;
    EXPECT_NE(std::string::npos, out.find("close 31\n")) << out;
    EXPECT_NE(std::string::npos, out.find("close 32\n")) << out;

    std::vector<cargo_logger_taken_t> taken;
    ASSERT_EQ(0, call(dev_request_make<cargo_logs_request>(&taken)));
    ASSERT_EQ(2u, taken.size());
    for (const cargo_logger_taken_t &t : taken) {
        ASSERT_EQ(1u, t.logs.size()) << t.serial;
        size_t reports = 0, fixes = 0, comments = 0;
        for (const cargo_logger_entry_t &e : t.logs[0].entries) {
            reports += e.slot < 2, fixes += e.slot == CARGO_SLOT_GPS1;
            comments += e.slot == CARGO_SLOT_COMMENT;
        }
        EXPECT_EQ(10u, reports) << t.serial;
        EXPECT_EQ(2u, fixes) << t.serial; // the fix 5 s after the first is dropped
        EXPECT_EQ(1u, comments) << t.serial;
    }
    cargo_logger_data_list_t list;
    ASSERT_EQ(0, call(dev_request_make<cargo_data_request>(&list)));
    ASSERT_EQ(2u, list.loggers.size());
    EXPECT_EQ(31u, list.loggers[0].serial);
    EXPECT_EQ(1, list.loggers[1].position_valid);
}

// Terminals are made by any datagram and never removed: the device's cap keeps their number
// bounded, as for the other loggers of the server pattern.
class cargo_capped : public on_udps {
  protected:
    void SetUp() override {
        cargo_logger_open_param_t p{};
        p.max_clients = 1;
        open(&dev_cargo_logger_driver, &p);
    }
};

TEST_F(cargo_capped, a_terminal_beyond_the_devices_cap_is_not_served) {
    std::string out = run("cargo", {"--logger", "31", "--logger", "32"});
    EXPECT_NE(std::string::npos, out.find("close 31\n")) << out;
    EXPECT_NE(std::string::npos, out.find("timeout 32\n")) << out;
    EXPECT_EQ(0u, count_of(out, "rx 32")) << out;
    cargo_logger_data_list_t list;
    ASSERT_EQ(0, call(dev_request_make<cargo_data_request>(&list)));
    ASSERT_EQ(1u, list.loggers.size());
    EXPECT_EQ(31u, list.loggers[0].serial);
}

TEST_F(cargo_emulated, a_terminal_asking_for_another_shipment_gets_no_answer) {
    cargo_logger_callbacks_t cb{cargo_model::comments, nullptr, cargo_model::settings, nullptr};
    ASSERT_EQ(0, call(dev_request_make<cargo_callbacks_request>(&cb)));
    std::string out = run("cargo", {"--logger", "31", "--ask", "--ask-serial", "32"});
    EXPECT_EQ(2u, count_of(out, "unanswered 31")) << out;
    EXPECT_EQ(0u, count_of(out, "answer 31")) << out;
    EXPECT_NE(std::string::npos, out.find("close 31\n")) << out; // its data contact is served
}

TEST(cargo_proxy, a_terminal_behind_the_relay_is_served_through_the_tunnel) {
    ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_proxy}));
    ztlog_test::logger_relay relay;
    relay.answer_greeting = true;
    std::string path = "proxy:127.0.0.1/" + std::to_string(relay.tunnel_port()) +
                       "/pw/user/7/first/second";
    ztlog_test::driver_on_path device(&dev_cargo_logger_driver, path, true);
    ASSERT_TRUE(device.ok());
    void *ctx = device.ctx();
    cargo_logger_data_list_t list;
    dev_driver_request_t poll = dev_request_make<cargo_data_request>(&list);
    ASSERT_TRUE(vqx_test::wait_until([&] { return dev_cargo_logger_driver.call(ctx, &poll) == 0; }));

    vqx_test::child_process emulator({vqx_test::peer_program("depot_cargo"), "--model", "cargo",
                                      "--udp", "127.0.0.1:" + std::to_string(relay.logger_port()),
                                      "--logger", "41", "--awake", "1.5"},
                                     true);
    ASSERT_TRUE(emulator.ok());
    EXPECT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
    EXPECT_NE(std::string::npos, emulator.output().find("close 41\n")) << emulator.output();
    EXPECT_GT(relay.targets_seen.load(), 0); // the answers addressed to the terminal's model

    std::vector<cargo_logger_taken_t> taken;
    dev_driver_request_t logs = dev_request_make<cargo_logs_request>(&taken);
    ASSERT_EQ(0, dev_cargo_logger_driver.call(ctx, &logs));
    ASSERT_EQ(1u, taken.size());
    EXPECT_EQ(41u, taken[0].serial);
    ASSERT_EQ(1u, taken[0].logs.size());
}

} // namespace depot_cargo_emulated_tests
