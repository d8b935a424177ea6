// The ZT512 driver against the logger emulator (tests/peers/zt_logger) on every path kind:
// loggers reporting to "udps:" get a client each and a full service reads their memory (the
// pages a multi-page answer missed are asked again one by one), records are handed out and
// acknowledged, orders set while a logger sleeps are carried out at its next contact; a logger
// greets on "incoming:", sits behind the relay on "proxy:", or answers on a serial line. Also
// the answers the driver takes, and settings written to a group of loggers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "channels.h"
#include "request_case.h"
#include "peers.h"
#include "pty_pair.h"
#include "test_paths.h"
#include "vqx_test.h"
#include "common/comm/incoming.h"
#include "common/comm/inet.h"
#include "common/comm/udps.h"
#include "common/sys/time.h"
#include "ztdp/zt512.h"
#include "ztdp/ztdp_proxy.h"
#include "ztlog_test_device.h"
#include "ztlog_test_relay.h"

namespace {

class zt512_udps : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_udps}));
        port_ = vqx_test::free_loopback_port(SOCK_DGRAM);
        ASSERT_NE(0, port_);
        path_ = "udps:127.0.0.1/" + std::to_string(port_);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt512_driver));
        dev_driver_open_t open{&dev_, path_.c_str(), nullptr};
        ASSERT_EQ(0, dev_zt512_driver.open(ctx_, &open));
        ASSERT_EQ(0, comm_device_open(&dev_, path_.c_str(), 0));
    }
    void TearDown() override {
        if (ctx_) dev_zt512_driver.close(ctx_);
        comm_device_close(&dev_);
        driver_object_destroy(&ctx_, &dev_zt512_driver);
        comm_device_destroy(&dev_);
    }
    // A request of kind K with its records, made with their sizes, or one spelt out in a case.
    template <class K, class... R> int call(R... records) {
        dev_driver_request_t r = dev_request_make<K>(records...);
        return dev_zt512_driver.call(ctx_, &r);
    }
    int call(const vqx_test::request_case &rc) {
        dev_driver_request_t r = rc.request();
        return dev_zt512_driver.call(ctx_, &r);
    }
    // Runs the emulator until it has done its wake-ups; its output.
    std::string run_loggers(std::vector<std::string> extra) {
        std::vector<std::string> argv = {vqx_test::peer_program("zt_logger"), "--udp",
                                         "127.0.0.1:" + std::to_string(port_)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        vqx_test::child_process emulator(argv, true);
        EXPECT_TRUE(emulator.ok());
        EXPECT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
        return emulator.output();
    }
    static bool has_line(const std::string &output, const std::string &line) {
        return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
    }

    comm_device_t dev_;
    void *ctx_ = nullptr;
    uint16_t port_ = 0;
    std::string path_;
};

TEST_F(zt512_udps, two_loggers_are_served_and_their_records_read_once) {
    std::string out = run_loggers({"--logger", "22", "--logger", "21", "--pages", "3",
                                   "--drop-pages", "5"});
    for (const char *serial : {"21", "22"}) {
        std::string s(serial);
        // One multi-page request from the oldest page to the memory pointer; the page its
        // answers missed is asked alone (so may a page whose answer came while the one-slot
        // queue was still full); the contact is closed with the data-taken flag.
        EXPECT_TRUE(has_line(out, "rx " + s + " A 4 3")) << out;
        EXPECT_TRUE(has_line(out, "rx " + s + " = 5")) << out;
        EXPECT_FALSE(has_line(out, "rx " + s + " = 4")) << out;
        EXPECT_TRUE(has_line(out, "close " + s + " 1")) << out;
    }

    // The driver takes a contact's state after the logger answered its close, which may be after
    // the emulator said it is done: the set is read until it has stayed the same for a while
    // (bounded), as a poll after the contacts would see it.
    zt512_data_set_t set;
    ASSERT_EQ(0, call<zt512_poll_request>(&set));
    auto changed_at = std::chrono::steady_clock::now();
    EXPECT_TRUE(vqx_test::wait_until(
        [&] {
            const uint32_t before = set.content_changes;
            EXPECT_EQ(0, call<zt512_poll_request>(&set));
            const auto now = std::chrono::steady_clock::now();
            if (set.content_changes != before)
                changed_at = now;
            return now - changed_at >= std::chrono::milliseconds(300);
        },
        std::chrono::seconds(10)));
    ASSERT_EQ(2u, set.loggers.size());
    EXPECT_EQ(21, set.loggers[0].serial); // ascending serial order
    EXPECT_EQ(22, set.loggers[1].serial);
    EXPECT_EQ(2u, set.membership_changes);
    EXPECT_STREQ("Logger 21", set.loggers[0].name);
    EXPECT_EQ(1, set.loggers[0].status.valid);
    EXPECT_EQ(215, set.loggers[0].status.temperature);
    EXPECT_STREQ("7", set.loggers[0].address1);
    // The relay password never leaves the driver.
    EXPECT_STREQ(ZT512_PASSWORD_PLACEHOLDER, set.loggers[0].address2);
    // An unchanged logger changes no counter.
    zt512_data_set_t again = set;
    ASSERT_EQ(0, call<zt512_poll_request>(&again));
    EXPECT_EQ(set.content_changes, again.content_changes);
    EXPECT_EQ(set.membership_changes, again.membership_changes);

    std::vector<zt512_taken_t> taken;
    ASSERT_EQ(0, call<zt512_records_request>(&taken));
    ASSERT_EQ(2u, taken.size());
    for (const zt512_taken_t &t : taken) {
        // 30 + 30 + 15 samples in memory, and the one recent value newer than them.
        ASSERT_EQ(76u, t.records.size()) << t.serial;
        for (size_t i = 1; i < t.records.size(); ++i)
            ASSERT_GT(t.records[i].time, t.records[i - 1].time) << t.serial << " " << i;
        EXPECT_EQ(150, t.records.front().value1);
        EXPECT_EQ(1, t.records.front().th_pair);
        EXPECT_EQ(250, t.records.back().value1);
        EXPECT_EQ(6, t.last_page);
    }
    // A stale acknowledgement leaves the records; the right one empties them.
    std::vector<zt512_taken_t> stale = taken;
    for (auto &t : stale) t.record_count++;
    ASSERT_EQ(0, call<zt512_records_done_request>(&stale));
    std::vector<zt512_taken_t> still;
    ASSERT_EQ(0, call<zt512_records_request>(&still));
    EXPECT_EQ(2u, still.size());
    ASSERT_EQ(0, call<zt512_records_done_request>(&taken));
    std::vector<zt512_taken_t> none;
    ASSERT_EQ(0, call<zt512_records_request>(&none));
    EXPECT_TRUE(none.empty());
}

TEST_F(zt512_udps, orders_wait_for_the_next_contact_and_are_done_there) {
    // The logger is known from the model's saved record before it reports.
    std::vector<zt512_data_t> saved(1);
    std::memset(&saved[0], 0, sizeof(saved[0]));
    saved[0].serial = 31;
    ASSERT_EQ(0, call<zt512_restore_request>(&saved));

    struct {
        uint16_t serial;
    } one{31};
    ASSERT_EQ(0, call<zt512_clear_memory_request>(&one.serial));
    ASSERT_EQ(0, call<zt512_version_request>(&one.serial));
    zt512_wakeup_order_t wakeup{31, 300};
    ASSERT_EQ(0, call<zt512_wakeup_request>(&wakeup));
    zt512_settings_order_t settings{};
    zt512_settings_t st{};
    st.g1 = 5;
    st.write_config = 1;
    st.write_address = 1;
    std::snprintf(st.address1, sizeof st.address1, "9");
    // The placeholder keeps the logger's password.
    std::snprintf(st.address2, sizeof st.address2, "%s", ZT512_PASSWORD_PLACEHOLDER);
    settings.settings = st;
    settings.serial = 31;
    ASSERT_EQ(0, call<zt512_settings_request>(&settings));
    // A request for a logger the driver does not know.
    struct {
        uint16_t serial;
    } unknown{99};
    EXPECT_EQ(13, call<zt512_clear_alarms_request>(&unknown.serial));

    zt512_data_set_t before;
    ASSERT_EQ(0, call<zt512_poll_request>(&before));
    ASSERT_EQ(1u, before.loggers.size());
    EXPECT_EQ(1, before.loggers[0].clear_memory);
    EXPECT_EQ(1, before.loggers[0].settings_pending);

    std::string out = run_loggers({"--logger", "31", "--pages", "1"});
    EXPECT_TRUE(has_line(out, "rx 31 ; 2")) << out;
    EXPECT_TRUE(has_line(out, "rx 31 : address 9:secret")) << out;
    EXPECT_TRUE(has_line(out, "rx 31 @ 300")) << out;
    EXPECT_TRUE(has_line(out, "rx 31 ?")) << out;
    // Clear memory comes before the settings, the version last before the closing.
    EXPECT_LT(out.find("rx 31 ; 2"), out.find("rx 31 : config"));
    EXPECT_LT(out.find("rx 31 ?"), out.find("close 31"));

    zt512_data_set_t after;
    ASSERT_EQ(0, call<zt512_poll_request>(&after));
    ASSERT_EQ(1u, after.loggers.size());
    const zt512_data_t &d = after.loggers[0];
    EXPECT_EQ(0, d.clear_memory);
    EXPECT_EQ(0, d.settings_pending);
    EXPECT_EQ(0, d.wakeup_pending);
    EXPECT_EQ(0, d.read_version);
    EXPECT_EQ(300, d.wakeup_answer);
    EXPECT_EQ(123, d.firmware_number);
    EXPECT_EQ(5, d.status.g1);
    EXPECT_STREQ("9", d.address1);
}

} // namespace

namespace {

// An answer packet of the logger with a payload.
std::vector<uint8_t> zt512_answer(uint8_t type, std::vector<uint8_t> payload) {
    uint8_t p[600];
    EXPECT_EQ(0, ztdp_packet_init(p, sizeof p, ZTDP_MODE_ANSWER, type));
    const uint8_t check[2] = {0, 1};
    EXPECT_EQ(0, ztdp_add_option(p, sizeof p, ZTDP_OPT_CHECK, check, 2));
    if (!payload.empty()) {
        EXPECT_EQ(0, ztdp_add_data(p, sizeof p, payload.data(), uint32_t(payload.size())));
    }
    EXPECT_EQ(0, ztdp_add_checksum(p, sizeof p));
    return std::vector<uint8_t>(p, p + ztdp_packet_length(p));
}

std::vector<uint8_t> zt512_page_answer(uint16_t page, std::vector<uint8_t> status = {}) {
    std::vector<uint8_t> p = {uint8_t(page), uint8_t(page >> 8)};
    p.insert(p.end(), status.begin(), status.end());
    p.resize(p.size() + ZT512_PAGE_SIZE, 0x33);
    return p;
}

std::vector<uint8_t> zt512_short_page(uint16_t page) {
    std::vector<uint8_t> p = zt512_page_answer(page);
    p.pop_back();
    return p;
}

TEST(zt512_answers, an_answer_is_taken_only_when_it_matches_what_was_sent) {
    struct {
        const char *name;
        uint8_t type;
        std::vector<uint8_t> sent;
        std::vector<uint8_t> payload;
        int result;
    } cases[] = {
        {"the page asked for", ZT512_TYPE_PAGE, {6, 0}, zt512_page_answer(6), 0},
        {"another page than asked for", ZT512_TYPE_PAGE, {6, 0}, zt512_page_answer(7), 13},
        {"a page number beyond the memory", ZT512_TYPE_PAGE, {0x58, 2}, zt512_page_answer(600),
         13},
        {"the last page of a multi-page answer", ZT512_TYPE_PAGES, {4, 0, 2, 0},
         zt512_page_answer(511, {1, 0}), 0},
        {"a multi-page answer beyond the memory", ZT512_TYPE_PAGES, {4, 0, 2, 0},
         zt512_page_answer(512, {1, 0}), 13},
        {"a page answer one byte short", ZT512_TYPE_PAGE, {6, 0}, zt512_short_page(6), 13},
        {"the clock echoed", ZT512_TYPE_CLOCK, {1, 2, 3, 4}, {1, 2, 3, 4}, 0},
        {"another clock echoed", ZT512_TYPE_CLOCK, {1, 2, 3, 4}, {1, 2, 3, 5}, 13},
        {"a settings echo that differs", ZT512_TYPE_SETTINGS, {128, 2, 'a', 0},
         {128, 2, 'b', 0}, 13},
        {"a mode echo", ZT512_TYPE_MODE, {1, 3}, {1, 3}, 0},
        {"registers with a count the length does not give", ZT512_TYPE_REGISTERS, {0, 46},
         {0, 3, 1, 0}, 13},
        {"a version answer that is no number", ZT512_TYPE_VERSION, {1},
         {1, 'a', 'b', 'c', 'd', 'e', 'f'}, 13},
    };
    for (const auto &c : cases) {
        zt512_ctx_t ctx;
        ctx.mode = ZTLOG_MODE_UDPS;
        zt512_client_t client;
        client.contact_open = 1;
        client.data.status.valid = 1;
        std::vector<uint8_t> packet = zt512_answer(c.type, c.payload);
        EXPECT_EQ(c.result, zt512_decode_packet(&ctx, &client, packet.data(),
                                                uint32_t(packet.size()), c.type, c.sent.data(),
                                                uint32_t(c.sent.size())))
            << c.name;
        if (c.type == ZT512_TYPE_PAGES && c.result == 0) {
            EXPECT_EQ(1, client.page_flags[511]) << c.name;
            EXPECT_EQ(1, client.last_page_flag) << c.name;
        }
        if (c.type == ZT512_TYPE_PAGE && c.result == 0) {
            ASSERT_EQ(size_t(ZT512_IMAGE_SIZE), client.image.size());
            EXPECT_EQ(0x33, client.image[6 * ZT512_PAGE_SIZE]);
        }
    }
}

TEST(zt512_answers, mode_echo_clears_what_was_done) {
    zt512_ctx_t ctx;
    ctx.mode = ZTLOG_MODE_UDPS;
    zt512_client_t client;
    client.contact_open = 1;
    zt512_data_t &d = client.data;
    d.data_taken = d.clear_alarms = d.clear_errors = d.clear_counters = 1;
    d.status.r1_high[0] = d.status.r2[5] = d.status.register23_low = 1;
    // The logger echoes clear FIFO and clear errors only.
    std::vector<uint8_t> packet = zt512_answer(ZT512_TYPE_MODE, {1, 0x05});
    const uint8_t sent[2] = {1, 0x05};
    ASSERT_EQ(0, zt512_decode_packet(&ctx, &client, packet.data(), uint32_t(packet.size()),
                                     ZT512_TYPE_MODE, sent, 2));
    EXPECT_EQ(0, d.data_taken);
    EXPECT_EQ(0, d.clear_errors);
    EXPECT_EQ(0, d.status.r2[5]);
    EXPECT_EQ(1, d.clear_alarms);
    EXPECT_EQ(1, d.status.r1_high[0]);
    EXPECT_EQ(1, d.clear_counters);
}

} // namespace

namespace {

TEST(zt512_incoming, a_logger_that_greets_and_reports_on_a_connection_is_served) {
    ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_incoming}));
    // The connection's linger after its service passes on the fake clock.
    sys_fake_clock_install(1000000, 1800000000, 0);
    std::unique_ptr<void, void (*)(void *)> clock(reinterpret_cast<void *>(1),
                                                  [](void *) { sys_fake_clock_remove(); });
    uint16_t port = vqx_test::free_loopback_port(SOCK_STREAM);
    ASSERT_NE(0, port);
    std::string path = "incoming:127.0.0.1/" + std::to_string(port);
    ztlog_test::driver_on_path device(&dev_zt512_driver, path);
    ASSERT_TRUE(device.ok());
    void *ctx = device.ctx();

    vqx_test::child_process emulator({vqx_test::peer_program("zt_logger"), "--tcp",
                                      "127.0.0.1:" + std::to_string(port), "--logger", "41",
                                      "--pages", "2"},
                                     true);
    ASSERT_TRUE(emulator.ok());
    EXPECT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
    EXPECT_NE(std::string::npos, emulator.output().find("rx 41 A 4 2")) << emulator.output();
    EXPECT_NE(std::string::npos, emulator.output().find("close 41 1")) << emulator.output();

    zt512_data_set_t set;
    dev_driver_request_t poll = dev_request_make<zt512_poll_request>(&set);
    ASSERT_EQ(0, dev_zt512_driver.call(ctx, &poll));
    ASSERT_EQ(1u, set.loggers.size());
    EXPECT_EQ(41, set.loggers[0].serial);
    std::vector<zt512_taken_t> taken;
    dev_driver_request_t records = dev_request_make<zt512_records_request>(&taken);
    ASSERT_EQ(0, dev_zt512_driver.call(ctx, &records));
    ASSERT_EQ(1u, taken.size());
    EXPECT_EQ(46u, taken[0].records.size()); // 30 + 15 in memory, one recent value
}

} // namespace

namespace {

TEST(zt512_direct, one_logger_on_a_serial_line_is_read_at_each_poll) {
    vqx_test::pty_pair pty;
    ASSERT_TRUE(pty.ok()) << pty.error();
    ASSERT_TRUE(vqx_test::start_channels({&comm_transport_serial}));
    vqx_test::child_process emulator({vqx_test::peer_program("zt_logger"), "--serial",
                                      vqx_test::pty_pair::target(pty.first()), "--logger", "51",
                                      "--pages", "2"},
                                     true);
    ASSERT_TRUE(emulator.ok());
    ASSERT_TRUE(emulator.wait_for_output("ready 51\n", 20000)) << emulator.output();

    std::string path = "serial:" + vqx_test::pty_pair::target(pty.second());
    ztlog_test::driver_on_path device(&dev_zt512_driver, path);
    ASSERT_TRUE(device.ok());
    void *ctx = device.ctx();

    // The first poll learns the logger; its memory is read from the second one on.
    zt512_data_set_t set;
    dev_driver_request_t poll = dev_request_make<zt512_poll_request>(&set);
    ASSERT_EQ(0, dev_zt512_driver.call(ctx, &poll)) << emulator.output();
    ASSERT_EQ(1u, set.loggers.size());
    EXPECT_EQ(51, set.loggers[0].serial);
    EXPECT_STREQ("Logger 51", set.loggers[0].name);
    ASSERT_EQ(0, dev_zt512_driver.call(ctx, &poll)) << emulator.output();
    std::vector<zt512_taken_t> taken;
    dev_driver_request_t records = dev_request_make<zt512_records_request>(&taken);
    ASSERT_EQ(0, dev_zt512_driver.call(ctx, &records));
    ASSERT_EQ(1u, taken.size());
    EXPECT_EQ(46u, taken[0].records.size());
    EXPECT_TRUE(emulator.wait_for_output("rx 51 A 4 2\n", 1000)) << emulator.output();
}

} // namespace

namespace {

// The module commands the emulator received, in their order ("rx <serial> module <command>").
std::vector<std::string> zt512_module_commands(const std::string &output, int serial) {
    const std::string mark = "rx " + std::to_string(serial) + " module ";
    std::vector<std::string> commands;
    size_t at = 0;
    while ((at = output.find(mark, at)) != std::string::npos) {
        at += mark.size();
        const size_t end = output.find('\n', at);
        commands.push_back(output.substr(at, end - at));
        at = end;
    }
    return commands;
}

// Whether `expected` appears in `commands` in its order (other commands between them).
::testing::AssertionResult zt512_in_order(const std::vector<std::string> &commands,
                                          const std::vector<std::string> &expected) {
    size_t i = 0;
    for (const std::string &c : commands)
        if (i < expected.size() && c == expected[i]) ++i;
    if (i == expected.size()) return ::testing::AssertionSuccess();
    std::string all;
    for (const std::string &c : commands)
        all += c + "\n";
    return ::testing::AssertionFailure() << "missing from \"" << expected[i] << "\" on in:\n"
                                         << all;
}

// The Wi-Fi module's configuration write and its firmware update from 4.41 over the serial line
// of a logger in direct mode, as the emulated module records them: the settings in their order
// with the replace character in the texts, saved, rebooted and joined; then the update server
// looked up, the FTP account of the device's settings, the image to 4.75i, a reboot that starts
// it and the update to 4.81. The pauses between the steps pass at once on the fake clock.
TEST(zt512_direct, module_configuration_and_firmware_update_reach_the_emulated_module) {
    vqx_test::pty_pair pty;
    ASSERT_TRUE(pty.ok()) << pty.error();
    ASSERT_TRUE(vqx_test::start_channels({&comm_transport_serial}));
    vqx_test::child_process emulator({vqx_test::peer_program("zt_logger"), "--serial",
                                      vqx_test::pty_pair::target(pty.first()), "--logger", "52",
                                      "--pages", "1", "--module-version", "441"},
                                     true);
    ASSERT_TRUE(emulator.ok());
    ASSERT_TRUE(emulator.wait_for_output("ready 52\n", 20000)) << emulator.output();
    sys_fake_clock_install(1000000, 1800000000, 0);
    std::unique_ptr<void, void (*)(void *)> clock(reinterpret_cast<void *>(1),
                                                  [](void *) { sys_fake_clock_remove(); });
    zt512_open_param_t param{};
    param.update_server = "upd.example.net";
    param.ftp_user = "me";
    param.ftp_password = "pw-secret";
    const std::string path = "serial:" + vqx_test::pty_pair::target(pty.second());
    ztlog_test::driver_on_path device(&dev_zt512_driver, path, false, &param);
    ASSERT_TRUE(device.ok());
    zt512_data_set_t set;
    ASSERT_EQ(0, device.call(dev_request_make<zt512_poll_request>(&set))) << emulator.output();
    ASSERT_EQ(1u, set.loggers.size());

    wifly_config_t cfg{};
    cfg.dhcp = 1;
    cfg.host_address = (10u << 24) | 5; // 10.0.0.5
    cfg.host_port = 19522;
    std::snprintf(cfg.ssid, sizeof cfg.ssid, "Store room");
    std::snprintf(cfg.key, sizeof cfg.key, "phrase one");
    cfg.channel = 6;
    ASSERT_EQ(0, device.call(dev_request_make<zt512_wifi_write_request>(&cfg)))
        << emulator.output();
    ASSERT_TRUE(emulator.wait_for_output("rx 52 module exit\n", 5000)) << emulator.output();
    EXPECT_TRUE(zt512_in_order(zt512_module_commands(emulator.output(), 52),
                               {"$$$", "set ip dhcp 3", "set ip host 10.0.0.5",
                                "set ip remote 19522", "set opt replace 0x24",
                                "set wlan ssid Store$room", "set wlan phrase phrase$one", "save",
                                "set wlan channel 6", "set uart baud 115200", "set wlan join 1",
                                "save", "reboot", "join", "exit"}));

    const size_t before = zt512_module_commands(emulator.output(), 52).size();
    zt512_fw_update_t update;
    ASSERT_EQ(0, device.call(dev_request_make<zt512_firmware_request>(&update)))
        << emulator.output();
    EXPECT_EQ(1, update.success) << update.log;
    // Four configuration writes ended with "exit": the one above, and the update's after the
    // factory reset, after 4.75i and after 4.81.
    ASSERT_TRUE(emulator.wait_for_output_count("rx 52 module exit\n", 4, 10000)) << update.log;
    std::vector<std::string> commands = zt512_module_commands(emulator.output(), 52);
    commands.erase(commands.begin(), commands.begin() + long(before));
    EXPECT_TRUE(zt512_in_order(
        commands, {"get everything", "lookup upd.example.net", "factory RESET ", "save",
                   "set ftp address 127.0.0.1", "set ftp user me", "set ftp pass pw-secret",
                   "ftp update wifly3-475-r1955i.img", "reboot", "set wlan ssid Store", "save",
                   "ftp cupdate wifly3-481.mif", "ver", "set wlan ssid Store", "exit"}));
    // The update log handed to the client shows the password masked.
    EXPECT_EQ(std::string::npos, update.log.find("pw-secret")) << update.log;
    EXPECT_NE(std::string::npos, update.log.find("Aktualizacja zakonczona")) << update.log;
    // The module runs the new firmware: its prompt says so.
    wifly_config_t now{};
    ASSERT_EQ(0, device.call(dev_request_make<zt512_wifi_read_request>(&now))) << emulator.output();
    EXPECT_EQ(481, now.version);
}

TEST(zt512_group, settings_go_to_every_listed_logger_whose_status_is_known) {
    void *ctx = nullptr;
    ASSERT_EQ(0, driver_object_create(&ctx, &dev_zt512_driver));
    std::unique_ptr<void, std::function<void(void *)>> end(
        ctx, [&](void *) { driver_object_destroy(&ctx, &dev_zt512_driver); });
    // A server path without its channel: the loggers are only those the requests make.
    dev_driver_open_t open{nullptr, "incoming:19522", nullptr};
    ASSERT_EQ(0, dev_zt512_driver.open(ctx, &open));
    auto run = [&](dev_driver_request_t r) { return dev_zt512_driver.call(ctx, &r); };
    // Three loggers known from the model's records: 1 and 2 with their current values, 3
    // never read.
    std::vector<zt512_data_t> saved(3);
    for (int i = 0; i < 3; ++i) {
        std::memset(&saved[i], 0, sizeof saved[i]);
        saved[i].serial = uint16_t(i + 1);
        saved[i].status.valid = i < 2;
        saved[i].status.g1 = uint8_t(10 + i);
        saved[i].status.e1 = uint16_t(100 + i);
        saved[i].status.a = uint16_t(1000 + i);
    }
    ASSERT_EQ(0, run(dev_request_make<zt512_restore_request>(&saved)));
    struct {
        const char *name;
        uint8_t apply[3];
        uint16_t g1, e1, a; // what logger 2 is given
    } cases[] = {
        {"every group applied", {1, 1, 1}, 60, 600, 6000},
        {"no group applied: its own values", {0, 0, 0}, 11, 101, 1001},
        {"only the alarm group", {0, 1, 0}, 11, 600, 1001},
    };
    for (const auto &c : cases) {
        zt512_group_settings_t g{};
        g.settings.g1 = 60;
        g.settings.e1 = 600;
        g.settings.a = 6000;
        g.settings.write_name = 1;
        std::snprintf(g.settings.name, sizeof g.settings.name, "Own");
        g.serial = 1;
        g.serials = {1, 2, 3};
        std::memcpy(g.apply, c.apply, 3);
        ASSERT_EQ(0, run(dev_request_make<zt512_settings_many_request>(&g))) << c.name;
        zt512_data_set_t set;
        ASSERT_EQ(0, run(dev_request_make<zt512_poll_request>(&set)));
        ASSERT_EQ(3u, set.loggers.size());
        // The own logger gets the settings as they stand, name included.
        EXPECT_EQ(60, set.loggers[0].pending_settings.g1) << c.name;
        EXPECT_EQ(1, set.loggers[0].pending_settings.write_name) << c.name;
        const zt512_settings_t &two = set.loggers[1].pending_settings;
        EXPECT_EQ(1, set.loggers[1].settings_pending) << c.name;
        EXPECT_EQ(c.g1, two.g1) << c.name;
        EXPECT_EQ(c.e1, two.e1) << c.name;
        EXPECT_EQ(c.a, two.a) << c.name;
        EXPECT_EQ(1, two.write_config) << c.name;
        EXPECT_EQ(0, two.write_name) << c.name;
        EXPECT_EQ(0, set.loggers[2].settings_pending) << c.name; // status never read
    }
}

TEST(zt512_proxy, a_logger_behind_the_relay_is_served_through_the_tunnel) {
    ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_proxy}));
    ztlog_test::logger_relay relay("ZT-512");
    std::string path = "proxy:127.0.0.1/" + std::to_string(relay.tunnel_port()) +
                       "/pw/user/7/first/second";
    ztlog_test::driver_on_path device(&dev_zt512_driver, path, true);
    ASSERT_TRUE(device.ok());
    void *ctx = device.ctx();

    // While the relay has not answered, request 1 gives the tunnel's state.
    zt512_data_set_t set;
    dev_driver_request_t poll = dev_request_make<zt512_poll_request>(&set);
    EXPECT_EQ(COMM_PROXY_STATUS_WAITING, dev_zt512_driver.call(ctx, &poll));
    relay.answer_greeting = true;
    ASSERT_TRUE(vqx_test::wait_until([&] { return dev_zt512_driver.call(ctx, &poll) == 0; }));

    vqx_test::child_process emulator({vqx_test::peer_program("zt_logger"), "--udp",
                                      "127.0.0.1:" + std::to_string(relay.logger_port()),
                                      "--logger", "61", "--pages", "1"},
                                     true);
    ASSERT_TRUE(emulator.ok());
    EXPECT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
    EXPECT_NE(std::string::npos, emulator.output().find("close 61 1")) << emulator.output();
    EXPECT_GT(relay.targets_seen.load(), 0); // every answer addressed to the logger's model

    ASSERT_EQ(0, dev_zt512_driver.call(ctx, &poll));
    ASSERT_EQ(1u, set.loggers.size());
    EXPECT_EQ(61, set.loggers[0].serial);
}

} // namespace
