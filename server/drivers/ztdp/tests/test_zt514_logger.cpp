// The ZT514 driver against the emulated GSM logger (tests/peers/zt_logger, --model 514): two
// loggers reporting to one "udps:" path are served, their memory read in page pairs with the
// partial page, their SMS taken; orders set while a logger sleeps are carried out at its next
// contact in their fixed order and cleared once the logger confirmed them; a logger behind the
// relay on "proxy:"; a logger greeting on "incoming:" while its other connection is served is
// refused; a logger on a serial line has its modem woken for its SMS.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "channels.h"
#include "peers.h"
#include "pty_pair.h"
#include "test_paths.h"
#include "vqx_test.h"
#include "common/comm/incoming.h"
#include "common/comm/inet.h"
#include "common/comm/udps.h"
#include "common/sys/time.h"
#include "ztdp/zt514.h"
#include "ztdp/ztdp_proxy.h"
#include "ztlog_test_device.h"
#include "ztlog_test_relay.h"

namespace {

bool zt514_has_line(const std::string &output, const std::string &line) {
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

// The driver on a channel of a path, opened and closed with the test.
class zt514_device {
  public:
    explicit zt514_device(const std::string &path, bool open_first = false)
        : device_(&dev_zt514_driver, path, open_first) {
        EXPECT_TRUE(device_.ok()) << path;
    }
    // A request of kind K with its records, made with their sizes.
    template <class K, class... R> int call(R... records) {
        return device_.call(dev_request_make<K>(records...));
    }
    // An order on one logger, its code given.
    int order(uint32_t code, zt514_serial_t *logger) {
        dev_driver_request_t r{};
        r.code = code;
        r.param1 = logger;
        r.size1 = sizeof *logger;
        return device_.call(r);
    }
    zt514_data_set_t update() {
        zt514_data_set_t set;
        EXPECT_EQ(0, call<zt514_update_request>(static_cast<const zt514_clock_t *>(nullptr), &set));
        return set;
    }
    zt514_ctx_t *ctx() { return static_cast<zt514_ctx_t *>(device_.ctx()); }

  private:
    ztlog_test::driver_on_path device_;
};

class zt514_udps : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_udps}));
        port_ = vqx_test::free_loopback_port(SOCK_DGRAM);
        ASSERT_NE(0, port_);
        device_ = std::make_unique<zt514_device>("udps:127.0.0.1/" + std::to_string(port_));
    }
    void TearDown() override { device_.reset(); }
    std::string run_loggers(std::vector<std::string> extra) {
        std::vector<std::string> argv = {vqx_test::peer_program("zt_logger"), "--model", "514",
                                         "--udp", "127.0.0.1:" + std::to_string(port_)};
        argv.insert(argv.end(), extra.begin(), extra.end());
        vqx_test::child_process emulator(argv, true);
        EXPECT_TRUE(emulator.ok());
        EXPECT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
        return emulator.output();
    }
    uint16_t port_ = 0;
    std::unique_ptr<zt514_device> device_;
};

TEST_F(zt514_udps, two_loggers_are_served_and_their_samples_and_sms_taken) {
    std::string out = run_loggers({"--logger", "22", "--logger", "21", "--pages", "2", "--sms",
                                   "+48600100200:Alarm T1"});
    for (const char *serial : {"21", "22"}) {
        std::string s(serial);
        // Pages 2 and 3 in one pair; the SMS read to the end and deleted; the contact closed
        // with the clear-fifo flag after the download.
        EXPECT_TRUE(zt514_has_line(out, "rx " + s + " page 1")) << out;
        EXPECT_TRUE(zt514_has_line(out, "rx " + s + " pairs 2 1")) << out;
        EXPECT_FALSE(zt514_has_line(out, "rx " + s + " page 2")) << out;
        EXPECT_TRUE(zt514_has_line(out, "rx " + s + " sms 1 2")) << out;
        EXPECT_TRUE(zt514_has_line(out, "rx " + s + " sms 2 0")) << out;
        EXPECT_TRUE(zt514_has_line(out, "close " + s + " 1")) << out;
    }
    zt514_data_set_t set = device_->update();
    ASSERT_EQ(2u, set.loggers.size());
    EXPECT_EQ(21, set.loggers[0].serial); // ascending serial order
    EXPECT_EQ(22, set.loggers[1].serial);
    const zt514_data_t &d = set.loggers[0];
    EXPECT_STREQ("Logger 21", d.name);
    EXPECT_EQ(1, d.status.valid);
    EXPECT_EQ(215, d.status.values[0]);
    EXPECT_EQ(3, d.status.kinds[1]);
    EXPECT_STREQ("7", d.server1);
    EXPECT_STREQ("+48600700800", d.modem_text);
    EXPECT_STREQ("internet", d.user.texts[0]);
    // The secrets never leave the driver.
    EXPECT_STREQ(ZT514_SECRET_PLACEHOLDER, d.server2);
    EXPECT_STREQ(ZT514_SECRET_PLACEHOLDER, d.user.code);
    EXPECT_STREQ(ZT514_SECRET_PLACEHOLDER, d.user.texts[2]);
    EXPECT_EQ(0, d.busy);
    EXPECT_EQ(0, d.error_stage);

    std::vector<zt514_taken_t> taken;
    ASSERT_EQ(0, device_->call<zt514_samples_request>(&taken));
    ASSERT_EQ(2u, taken.size());
    for (const zt514_taken_t &t : taken) {
        // 60 + 30 samples in memory and the two of the partial page.
        ASSERT_EQ(92u, t.samples.size()) << t.serial;
        for (size_t i = 1; i < t.samples.size(); ++i)
            ASSERT_GT(t.samples[i].time, t.samples[i - 1].time) << t.serial << " " << i;
        EXPECT_EQ(150, t.samples.front().values[0]);
        EXPECT_EQ(250, t.samples.back().values[0]);
        EXPECT_EQ(550, t.samples.back().values[1]);
        EXPECT_EQ(1, t.samples.back().publish_dew_point);
        EXPECT_EQ(3, t.last_page);
    }
    ASSERT_EQ(0, device_->call<zt514_samples_done_request>(&taken));
    std::vector<zt514_taken_t> none;
    ASSERT_EQ(0, device_->call<zt514_samples_request>(&none));
    EXPECT_TRUE(none.empty());

    zt514_serial_t one{21};
    std::vector<zt514_sms_t> sms;
    ASSERT_EQ(0, device_->call<zt514_take_sms_request>(&one, &sms));
    ASSERT_EQ(1u, sms.size());
    EXPECT_STREQ("+48600100200", sms[0].sender);
    EXPECT_STREQ("Alarm T1", sms[0].text);
}

TEST_F(zt514_udps, orders_are_carried_out_at_the_next_contact_in_their_order) {
    // The logger is known from the model's saved record before it reports.
    std::vector<zt514_data_t> saved(1);
    std::memset(saved.data(), 0, sizeof(zt514_data_t));
    saved[0].serial = 31;
    ASSERT_EQ(0, device_->call<zt514_restore_request>(&saved));
    zt514_serial_t one{31};
    zt514_settings_t st{};
    st.serial = 31;
    st.name_changed = st.server_changed = st.user_changed = 1;
    std::strcpy(st.name, "Nowa");
    std::strcpy(st.server1, "9");
    // The client saw placeholders: the logger keeps its relay password and SIM PIN.
    std::strcpy(st.server2, ZT514_SECRET_PLACEHOLDER);
    std::strcpy(st.code, ZT514_SECRET_PLACEHOLDER);
    std::strcpy(st.texts[0], "iot");
    ASSERT_EQ(0, device_->call<zt514_settings_request>(&st));
    zt514_operator_t code{31, "*101#", 0};
    ASSERT_EQ(0, device_->call<zt514_operator_request>(&code));
    zt514_parameter_t parameter{31, 300};
    ASSERT_EQ(0, device_->call<zt514_parameter_request>(&parameter));
    for (uint32_t order : {ZT514_REQ_SMS_TEST, ZT514_REQ_CLEAR_ALARMS, ZT514_REQ_CLEAR_MEMORY})
        ASSERT_EQ(0, device_->order(order, &one));
    EXPECT_EQ(1, device_->update().loggers[0].write_settings);

    std::string out = run_loggers({"--logger", "31", "--pages", "1"});
    const char *steps[] = {"rx 31 clear 2",        "rx 31 write name Nowa",
                           "rx 31 write server 9:secret", "rx 31 write user 1234 iot",
                           "rx 31 parameter 300",  "rx 31 sms 5 0",
                           "rx 31 operator *101#", "close 31 3"};
    size_t at = 0;
    for (const char *step : steps) {
        size_t found = out.find(std::string("\n") + step + "\n");
        ASSERT_NE(std::string::npos, found) << step << "\n" << out;
        EXPECT_GT(found, at) << step << " out of order\n" << out;
        at = found;
    }
    // The emulator may end before the driver's client thread has taken the closing echo.
    EXPECT_TRUE(
        vqx_test::wait_until([&] { return device_->update().loggers[0].clear_alarms == 0; }));
    const zt514_data_t d = device_->update().loggers[0];
    EXPECT_EQ(0, d.write_settings);
    EXPECT_EQ(0, d.clear_memory);
    EXPECT_EQ(0, d.parameter_order);
    EXPECT_EQ(0, d.sms_test);
    EXPECT_EQ(0, d.operator_order);
    EXPECT_EQ(0, d.clear_alarms); // confirmed by the closing command's echo
    EXPECT_EQ(0, d.status.latched_a[0]);
    EXPECT_EQ(300, d.parameter_answer);
    EXPECT_STREQ("Nowa", d.name);
    EXPECT_STREQ("Saldo 12,50 zl", d.operator_answer);
    EXPECT_STREQ("*101#", d.operator_sent);
    EXPECT_EQ(1, d.sms_test_valid);
    EXPECT_EQ(1, d.sms_test_results[0]);
}

TEST(zt514_proxy, a_logger_behind_the_relay_is_served_through_the_tunnel) {
    ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_proxy}));
    ztlog_test::logger_relay relay("ZT-514");
    relay.answer_greeting = true;
    zt514_device device("proxy:127.0.0.1/" + std::to_string(relay.tunnel_port()) +
                            "/pw/user/7/first/second",
                        true);
    zt514_data_set_t set;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return device.call<zt514_update_request>(static_cast<const zt514_clock_t *>(nullptr),
                                                 &set) == 0;
    }));
    vqx_test::child_process emulator({vqx_test::peer_program("zt_logger"), "--model", "514",
                                      "--udp",
                                      "127.0.0.1:" + std::to_string(relay.logger_port()),
                                      "--logger", "61", "--pages", "1"},
                                     true);
    ASSERT_TRUE(emulator.ok());
    EXPECT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
    EXPECT_TRUE(zt514_has_line(emulator.output(), "close 61 1")) << emulator.output();
    EXPECT_GT(relay.targets_seen.load(), 0); // every answer addressed to the logger's model
    set = device.update();
    ASSERT_EQ(1u, set.loggers.size());
    EXPECT_EQ(61, set.loggers[0].serial);
    std::vector<zt514_taken_t> taken;
    ASSERT_EQ(0, device.call<zt514_samples_request>(&taken));
    ASSERT_EQ(1u, taken.size());
    EXPECT_EQ(32u, taken[0].samples.size()); // half a page and the partial page's two
}

// A connection to the device that greets as a logger and then stays silent.
int zt514_connect(uint16_t port, const std::string &greeting) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    EXPECT_EQ(ssize_t(greeting.size()), send(fd, greeting.data(), greeting.size(), 0));
    return fd;
}

TEST(zt514_incoming, a_second_connection_of_a_logger_in_service_is_refused) {
    // On the real clock: the first connection's service waits for its report for real.
    ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet, &comm_transport_incoming}));
    uint16_t port = vqx_test::free_loopback_port(SOCK_STREAM);
    ASSERT_NE(0, port);
    zt514_device device("incoming:127.0.0.1/" + std::to_string(port));

    // The first connection greets and is in its service, waiting for the logger's report.
    int first = zt514_connect(port, "ZT514#41");
    ASSERT_GE(first, 0);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        ztlog_client_t *c = ztlog_client_find(&device.ctx()->server, 41);
        return c && c->busy.load();
    }));
    int second = zt514_connect(port, "ZT514#41");
    ASSERT_GE(second, 0);
    pollfd p{second, POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, 5000));
    char b[8];
    EXPECT_EQ(0, recv(second, b, sizeof b, 0)); // closed without a command
    // Refused while the first was still in its service.
    EXPECT_TRUE(ztlog_client_find(&device.ctx()->server, 41)->busy.load());
    close(second);
    close(first);

    // Once that service ended, the logger is served on its next connection.
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return !ztlog_client_find(&device.ctx()->server, 41)->busy.load(); }));
    vqx_test::child_process emulator({vqx_test::peer_program("zt_logger"), "--model", "514",
                                      "--tcp", "127.0.0.1:" + std::to_string(port),
                                      "--logger", "41", "--pages", "1"},
                                     true);
    ASSERT_TRUE(emulator.ok());
    EXPECT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
    EXPECT_TRUE(zt514_has_line(emulator.output(), "close 41 1")) << emulator.output();
    std::vector<zt514_taken_t> taken;
    ASSERT_EQ(0, device.call<zt514_samples_request>(&taken));
    ASSERT_EQ(1u, taken.size());
    EXPECT_EQ(32u, taken[0].samples.size());
}

TEST(zt514_direct, a_logger_on_a_serial_line_has_its_modem_woken_for_its_sms) {
    // The pauses of the modem's wake-up pass on the fake clock.
    sys_fake_clock_install(1000000, 1800000000, 0);
    std::unique_ptr<void, void (*)(void *)> clock(reinterpret_cast<void *>(1),
                                                  [](void *) { sys_fake_clock_remove(); });
    vqx_test::pty_pair pty;
    ASSERT_TRUE(pty.ok()) << pty.error();
    ASSERT_TRUE(vqx_test::start_channels({&comm_transport_serial}));
    vqx_test::child_process emulator({vqx_test::peer_program("zt_logger"), "--model", "514",
                                      "--serial", vqx_test::pty_pair::target(pty.first()),
                                      "--logger", "51", "--pages", "2", "--sms",
                                      "+48600:Drzwi otwarte"},
                                     true);
    ASSERT_TRUE(emulator.ok());
    ASSERT_TRUE(emulator.wait_for_output("ready 51\n", 20000)) << emulator.output();
    zt514_device device("serial:" + vqx_test::pty_pair::target(pty.second()));

    // The first update learns the logger; its memory is read from the second one on.
    zt514_data_set_t set = device.update();
    ASSERT_EQ(1u, set.loggers.size()) << emulator.output();
    EXPECT_EQ(51, set.loggers[0].serial);
    EXPECT_STREQ("Logger 51", set.loggers[0].name);
    EXPECT_EQ(1, set.loggers[0].status.w5[ZT514_W5_SMS_PRESENT]);
    EXPECT_EQ(0, set.loggers[0].status.w5[ZT514_W5_MODEM_READY]);

    zt514_serial_t one{51};
    ASSERT_EQ(0, device.call<zt514_read_sms_request>(&one)) << emulator.output();
    std::vector<zt514_sms_t> sms;
    ASSERT_EQ(0, device.call<zt514_take_sms_request>(&one, &sms));
    ASSERT_EQ(1u, sms.size());
    EXPECT_STREQ("Drzwi otwarte", sms[0].text);
    ASSERT_TRUE(emulator.wait_for_output("rx 51 sms 2 0\n", 5000)) << emulator.output();
    const std::string out = emulator.output();
    size_t wake = out.find("rx 51 gsm 2 0\n"), read = out.find("rx 51 sms 1 1\n"),
           back = out.find("rx 51 gsm 1 0\n");
    ASSERT_NE(std::string::npos, wake) << out;
    ASSERT_NE(std::string::npos, read) << out;
    ASSERT_NE(std::string::npos, back) << out;
    EXPECT_LT(wake, read);
    EXPECT_LT(read, back);

    set = device.update();
    std::vector<zt514_taken_t> taken;
    ASSERT_EQ(0, device.call<zt514_samples_request>(&taken));
    ASSERT_EQ(1u, taken.size()) << emulator.output();
    // The direct read of 44 status words has no partial page: the pages' 60 + 30 samples.
    EXPECT_EQ(90u, taken[0].samples.size());
    EXPECT_TRUE(emulator.wait_for_output("rx 51 pairs 2 1\n", 1000)) << emulator.output();
}

} // namespace
