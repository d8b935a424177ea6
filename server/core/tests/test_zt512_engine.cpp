// Wi-Fi loggers end to end: an engine with a ZT512 device on a "udps:" path, two emulated
// loggers reporting to it (tests/peers/zt_logger). "list" shows the device, command 9's record
// decodes with the shared codec and lists both loggers, a logger above its temperature limit
// raises the per-logger alarm with its number as parameter, and after the stop the main
// database holds each logger's "T" and "RH" series. After a restart the loggers are back from
// the class's cache file before any logger reports, and the same memory reported again adds no
// record.
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "channels.h"
#include "common/byteorder.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/services.h"
#include "core/site.h"
#include "core/vars.h"
#include "devices/device_manager.h"
#include "devices/device_status.h"
#include "engine_home.h"
#include "logger_engine.h"
#include "peers.h"
#include "pty_pair.h"
#include "records/device_records.h"
#include "records/zt512_record.h"
#include "vqx_client.h"
#include "vqx_test.h"
#include "ztdp/zt512.h"
#include "ztdp/zt527.h"

namespace fs = std::filesystem;

namespace {

class Zt512Engine : public logger_engine::fixture {
  protected:
    virtual const char *type() const { return "ZT512"; }
    void write_config() override {
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"user/2", "login", "ola"},
            {"user/2", "rights", "a"},
            {"device/1", "type", type()},
            {"device/1", "name", "Wifi"},
            {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()},
        };
        engine_test::write_config(home_, rows, {"user/1", "user/2"});
    }
    // Runs the emulator's loggers 41 and 42 once, with the same memory every time.
    std::string run_loggers() {
        return run_peer({"zt_logger", "--udp", "127.0.0.1:" + std::to_string(port_), "--logger",
                         "41", "--logger", "42", "--start", "1790000000", "--t-limits", "0,200",
                         "--report-every", "600"});
    }
    // The device's current-data record from the site data (command 9).
    bool site_record(vqxc_zt512_data_t *out,
                     vqxc_record_codec_t codec = vqxc_zt512_data_serialize) {
        return fixture::site_record(out, codec);
    }
    std::vector<vqxc_zt512_logger_t> loggers() {
        vqxc_zt512_data_t data{};
        list_init(&data.loggers, true);
        std::vector<vqxc_zt512_logger_t> found;
        if (site_record(&data)) {
            list_node_t *node = list_first(&data.loggers);
            while (node != nullptr)
                found.push_back(
                    *static_cast<vqxc_zt512_logger_t *>(list_next(&data.loggers, &node)));
        }
        vqxc_zt512_data_free(&data);
        return found;
    }
    // The loggers the class's cache file holds, with the time of the newest measurement taken.
    std::vector<std::pair<uint16_t, uint32_t>> saved_loggers() {
        const std::string bytes = vqx_test::read_file(home_.path(VQXS_PATH_CACHE) / "zt512_5.dat");
        std::vector<std::pair<uint16_t, uint32_t>> found;
        if (bytes.size() < 2 || (bytes.size() - 2) % sizeof(zt512_data_t) != 0) return found;
        for (size_t at = 2; at < bytes.size(); at += sizeof(zt512_data_t)) {
            zt512_data_t d;
            std::memcpy(&d, bytes.data() + at, sizeof d);
            uint32_t taken = 0;
            std::memcpy(&taken, d.model_block, 4);
            found.emplace_back(d.serial, taken);
        }
        return found;
    }
    // Rows of a series in the main database, those meeting a condition when one is given (-1:
    // no such table).
    int rows_of(const std::string &series, const std::string &where = "") {
        return rows_in(2, series, where);
    }
};

TEST_F(Zt512Engine, LoggersReportStoreAlarmAndComeBackAfterARestart) {
    ASSERT_NE(device(), nullptr);
    EXPECT_EQ(listed(), "5;0;Wifi;ZT512;" + path_ + "\n");

    std::string output = run_loggers();
    EXPECT_NE(output.find("close 41"), std::string::npos) << output;
    EXPECT_NE(output.find("close 42"), std::string::npos) << output;

    // Both loggers in the record, their measurements taken and saved with them.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        auto saved = saved_loggers();
        return saved.size() == 2 && saved[0].second != 0 && saved[1].second != 0;
    })) << output;
    std::vector<vqxc_zt512_logger_t> found;
    ASSERT_TRUE(vqx_test::wait_until([&] { return (found = loggers()).size() == 2; }));
    EXPECT_EQ(found[0].serial, 41);
    EXPECT_EQ(found[1].serial, 42);
    EXPECT_STREQ(found[0].name, "Logger 41");
    EXPECT_EQ(found[0].temperature, 215);
    EXPECT_EQ(found[0].humidity, 480);
    EXPECT_EQ(found[0].link_state, 2);
    EXPECT_EQ(found[0].mem_fill_unknown, 0);
    // The relay password never leaves the engine.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(found[0].relay_password), 8), "********");

    // 21.5 °C above the 20.0 °C limit: alarm 3 of each logger, the logger number its parameter.
    // The poll raises the alarms after it has published the record, so they may come a moment
    // later.
    EXPECT_TRUE(vqx_test::wait_until([] {
        return logger_engine::event_seen(3, 41, 1) && logger_engine::event_seen(3, 42, 1);
    }));
    EXPECT_FALSE(logger_engine::event_seen(2, 41, 1));
    // The alarm's text names the logger.
    char text[128] = {};
    vqxs_device_event_text_t request{};
    request.event = 3;
    request.param = 41;
    request.state = 1;
    request.buffer = text;
    request.size = sizeof text;
    EXPECT_EQ(vqxs_device_query(device(), VQXS_QUERY_EVENT_TEXT, &request), 0);
    EXPECT_STREQ(text, "Logger 41: alarm górny T");

    stop();
    int t41 = rows_of("Lab/Wifi/Logger 41/T");
    int rh41 = rows_of("Lab/Wifi/Logger 41/RH");
    int t42 = rows_of("Lab/Wifi/Logger 42/T");
    EXPECT_GT(t41, 0);
    EXPECT_EQ(rh41, t41);
    EXPECT_EQ(t42, t41);

    // After a restart the loggers are listed before they report again.
    start();
    ASSERT_TRUE(vqx_test::wait_until([&] { return loggers().size() == 2; }));
    found = loggers();
    EXPECT_EQ(found[0].serial, 41);
    EXPECT_STREQ(found[1].name, "Logger 42");
    auto before = saved_loggers();
    output = run_loggers();
    EXPECT_NE(output.find("close 42"), std::string::npos) << output;
    // Let the poll that takes whatever the second contact gave pass.
    uint32_t polls = device()->poll_count;
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->poll_count >= polls + 3; }));
    EXPECT_EQ(saved_loggers(), before);
    stop();
    EXPECT_EQ(rows_of("Lab/Wifi/Logger 41/T"), t41);
    EXPECT_EQ(rows_of("Lab/Wifi/Logger 42/RH"), t42);
}

TEST_F(Zt512Engine, FunctionsNeedTheirRightsAndReachTheLogger) {
    ASSERT_NE(device(), nullptr);
    run_loggers();
    ASSERT_TRUE(vqx_test::wait_until([&] { return loggers().size() == 2; }));

    // A settings write waits for the logger's next contact: the record shows it pending, with
    // the new limit, and a cancel takes it back.
    vqxc_zt512_settings_t settings{};
    settings.serial = 41;
    settings.interval = 600;
    settings.t_hi = 300;
    settings.signal_t = 1;
    settings.change_config = 1;
    EXPECT_EQ(function(client_.get(), ZT512_REQ_SETTINGS, vqxc_zt512_settings_serialize, &settings),
              0u);
    std::vector<vqxc_zt512_logger_t> found;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        found = loggers();
        return found.size() == 2 && found[0].settings_pending == 1;
    }));
    EXPECT_EQ(found[0].pending.t_hi, 300);
    EXPECT_EQ(found[1].settings_pending, 0);
    uint16_t serial = 41;
    EXPECT_EQ(
        function(client_.get(), ZT512_REQ_CANCEL, vqxc_zt512_logger_request_serialize, &serial),
        0u);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        found = loggers();
        return found.size() == 2 && found[0].settings_pending == 0;
    }));

    // The module's configuration, firmware update, factory reset and network test are the
    // administrator's
    // (refused before the driver is asked, with the access code); clearing a logger's alarms or
    // counters is an operator's.
    struct rights_case {
        uint32_t code;
        bool with_serial;
        bool anna_refused;
    };
    const rights_case cases[] = {
        {ZT512_REQ_WIFI_READ, false, true},    {ZT512_REQ_FIRMWARE, false, true},
        {ZT512_REQ_MODULE_MODE5, false, true}, {ZT512_REQ_NET_TEST, false, true},
        {ZT512_REQ_CLEAR_ALARMS, true, false}, {ZT512_REQ_CLEAR_COUNTERS, true, false},
    };
    for (const rights_case &c : cases) {
        SCOPED_TRACE(c.code);
        vqxc_record_codec_t codec = c.with_serial ? vqxc_zt512_logger_request_serialize : nullptr;
        uint32_t anna = function(client_.get(), c.code, codec, &serial);
        EXPECT_EQ(anna == VQXS_E_ACCESS_DENIED, c.anna_refused) << std::hex << anna;
        if (!c.anna_refused) {
            EXPECT_EQ(anna, 0u);
        }
    }
    // The orders given wait in the logger's record until its next contact, and a cancel takes
    // them back.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        found = loggers();
        return found.size() == 2 && found[0].pending_clear_alarms == 1 &&
               found[0].pending_clear_counters == 1;
    }));
    EXPECT_EQ(found[0].pending_clear_errors, 0);
    EXPECT_EQ(found[1].pending_clear_alarms, 0);
    EXPECT_EQ(
        function(client_.get(), ZT512_REQ_CANCEL, vqxc_zt512_logger_request_serialize, &serial),
        0u);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        found = loggers();
        return found.size() == 2 && found[0].pending_clear_alarms == 0 &&
               found[0].pending_clear_counters == 0;
    }));
}

// Settings edited on one logger go to the chosen group (function 22): the edited logger gets
// them whole, another chosen logger only the groups whose apply switch is set, keeping its own
// values in the others; both are written at the loggers' next contact.
TEST_F(Zt512Engine, GroupSettingsReachEveryChosenLogger) {
    ASSERT_NE(device(), nullptr);
    run_loggers();
    std::vector<vqxc_zt512_logger_t> found;
    ASSERT_TRUE(vqx_test::wait_until([&] { return (found = loggers()).size() == 2; }));
    const uint16_t own_interval = found[1].server_interval;

    auto group = std::make_unique<vqxc_zt512_group_settings_t>();
    group->settings.serial = 41;
    group->settings.interval = uint16_t(own_interval + 120);
    group->settings.t_hi = 300;
    group->settings.signal_t = 1;
    group->settings.change_config = 1;
    group->apply_alarms = 1; // the alarm settings only, not the connection's
    group->count = 2;
    group->serials[0] = 41;
    group->serials[1] = 42;
    EXPECT_EQ(function(client_.get(), ZT512_REQ_SETTINGS_MANY, vqxc_zt512_group_settings_serialize,
                       group.get()),
              0u);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        found = loggers();
        return found.size() == 2 && found[0].settings_pending == 1 &&
               found[1].settings_pending == 1;
    }));
    EXPECT_EQ(found[0].pending.interval, own_interval + 120);
    EXPECT_EQ(found[0].pending.t_hi, 300);
    EXPECT_EQ(found[1].pending.interval, own_interval);
    EXPECT_EQ(found[1].pending.t_hi, 300);
    EXPECT_EQ(found[1].pending.serial, 42);

    std::string output = run_loggers();
    EXPECT_NE(output.find("rx 41 : config"), std::string::npos) << output;
    EXPECT_NE(output.find("rx 42 : config"), std::string::npos) << output;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        found = loggers();
        return found.size() == 2 && found[0].settings_pending == 0 &&
               found[1].settings_pending == 0;
    }));
}

// A logger with a door input instead of humidity: each downloaded record's second value is the
// door's state, stored as the logger's "DOOR" series beside its temperature.
TEST_F(Zt512Engine, DoorStatesGoToTheDoorSeries) {
    ASSERT_NE(device(), nullptr);
    vqx_test::child_process emulator({vqx_test::peer_program("zt_logger"), "--udp",
                                      "127.0.0.1:" + std::to_string(port_), "--logger", "43",
                                      "--door", "--start", "1790000000"},
                                     true);
    ASSERT_TRUE(emulator.ok());
    ASSERT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
    ASSERT_TRUE(vqx_test::wait_until([&] {
        auto saved = saved_loggers();
        return saved.size() == 1 && saved[0].second != 0;
    })) << emulator.output();
    stop();
    const int t = rows_of("Lab/Wifi/Logger 43/T");
    EXPECT_GT(t, 0);
    EXPECT_EQ(rows_of("Lab/Wifi/Logger 43/DOOR"), t);
    EXPECT_EQ(rows_of("Lab/Wifi/Logger 43/RH"), -1);
    // Open and closed both occur: the door's states, not the temperatures.
    EXPECT_GT(rows_of("Lab/Wifi/Logger 43/DOOR", "v = 1"), 0);
    EXPECT_GT(rows_of("Lab/Wifi/Logger 43/DOOR", "v = 0"), 0);
}

// A door logger whose door has stood open 30 s, past its door time of 20 s, with the door
// alarm signalled: alarm 7 of the logger, its number the parameter, and the "DOOR" variable
// open; a later contact with the door closed ends the alarm.
TEST_F(Zt512Engine, DoorAlarmIsRaisedWhileTheDoorStandsOpenAndEndedWhenItCloses) {
    ASSERT_NE(device(), nullptr);
    auto run = [&](bool closed) {
        std::vector<std::string> args = {vqx_test::peer_program("zt_logger"),
                                          "--udp",
                                          "127.0.0.1:" + std::to_string(port_),
                                          "--logger",
                                          "43",
                                          "--door",
                                          "--start",
                                          "1790000000",
                                          "--report-every",
                                          "600"};
        if (closed) args.emplace_back("--door-closed");
        vqx_test::child_process emulator(args, true);
        EXPECT_TRUE(emulator.ok());
        EXPECT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
        return emulator.output();
    };
    auto door_var = [&](int32_t *value) {
        vqxs_vars_t *vars = srv_->site()->vars();
        vqxs_var_lock(vars);
        vqxs_var_t *v = vqxs_var_find(vars, "Wifi/Logger 43/DOOR");
        const bool valid = v != nullptr && v->valid;
        if (valid) *value = int32_t(vqx::get_le32(v->value));
        vqxs_var_unlock(vars);
        return valid;
    };

    std::string output = run(false);
    ASSERT_TRUE(vqx_test::wait_until([&] { return logger_engine::event_seen(7, 43, 1); })) << output;
    std::vector<vqxc_zt512_logger_t> found;
    ASSERT_TRUE(vqx_test::wait_until([&] { return (found = loggers()).size() == 1; }));
    EXPECT_EQ(found[0].has_door, 1);
    EXPECT_EQ(found[0].has_humidity, 0);
    EXPECT_EQ(found[0].door_open, 1);
    EXPECT_EQ(found[0].alarm_door, 1);
    EXPECT_EQ(found[0].door_min_time, 20);
    char text[128] = {};
    vqxs_device_event_text_t request{};
    request.event = 7;
    request.param = 43;
    request.state = 1;
    request.buffer = text;
    request.size = sizeof text;
    EXPECT_EQ(vqxs_device_query(device(), VQXS_QUERY_EVENT_TEXT, &request), 0);
    EXPECT_STREQ(text, "Logger 43: alarm otwarcia drzwi");
    int32_t door = -1;
    ASSERT_TRUE(vqx_test::wait_until([&] { return door_var(&door) && door == 1; })) << door;

    output = run(true);
    ASSERT_TRUE(vqx_test::wait_until([&] { return logger_engine::event_seen(7, 43, 0); })) << output;
    ASSERT_TRUE(vqx_test::wait_until([&] { return door_var(&door) && door == 0; })) << door;
}

// The ZT512 on a direct serial line, the emulated logger at the other end of a pty.
class Zt512DirectEngine : public Zt512Engine {
  protected:
    std::string device_path() override {
        if (!pty_.ok()) return "";
        logger_ = std::make_unique<vqx_test::child_process>(
            std::vector<std::string>{vqx_test::peer_program("zt_logger"), "--serial",
                                     vqx_test::pty_pair::target(pty_.first()), "--logger", "51",
                                     "--pages", "2"},
            true);
        if (!logger_->ok() || !logger_->wait_for_output("ready 51\n", 20000)) return "";
        return "serial:" + vqx_test::pty_pair::target(pty_.second());
    }
    void TearDown() override {
        Zt512Engine::TearDown();
        if (logger_) logger_->kill();
    }
    vqx_test::pty_pair pty_;
    std::unique_ptr<vqx_test::child_process> logger_;
};

// Sending test measurements (function 21) restarts the module's link: the module is put into
// command mode and back into data mode, after which the logger reports on the new link.
TEST_F(Zt512DirectEngine, TestMeasurementsRestartTheModuleLink) {
    ASSERT_NE(device(), nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return loggers().size() == 1; })) << logger_->output();
    EXPECT_EQ(function(client_.get(), ZT512_REQ_MODULE_RESTART, nullptr, nullptr), 0u)
        << logger_->output();
    // The two mode commands one after the other, nothing of a poll between them.
    EXPECT_TRUE(logger_->wait_for_output("rx 51 9 2 0\nrx 51 9 1 0\n", 10000)) << logger_->output();
}

// The network test (function 20, an administrator's) runs the Wi-Fi module's steps on the logger
// of the direct link and the system's ping of the module's address; the reply's eight texts are
// the steps' answers in the clients' order.
TEST_F(Zt512DirectEngine, NetworkTestGivesEachStepsAnswer) {
    ASSERT_NE(device(), nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] { return loggers().size() == 1; })) << logger_->output();
    auto admin = engine_test::logged_in(ports_[0], "ola");
    std::string reply;
    ASSERT_EQ(function(admin.get(), ZT512_REQ_NET_TEST, nullptr, nullptr, &reply), 0u)
        << logger_->output();
    // The reply: its length, then the record.
    ASSERT_GT(reply.size(), 4u);
    auto diag = std::make_unique<vqxc_zt512_wifi_diag_t>();
    pbuf_t pb;
    pbuf_init(&pb);
    ASSERT_EQ(pbuf_assign(&pb, reply.data() + 4, uint32_t(reply.size() - 4)), 0);
    ASSERT_EQ(vqxc_zt512_wifi_diag_serialize(&pb, PBUF_MODE_DECODE, diag.get(), 1, nullptr), 0);
    pbuf_free(&pb);
    EXPECT_NE(std::string(diag->conn_call).find("Associated!"), std::string::npos);
    EXPECT_NE(std::string(diag->ip_data).find("IF=UP"), std::string::npos);
    EXPECT_NE(std::string(diag->assoc).find("Assoc=OK"), std::string::npos);
    EXPECT_NE(std::string(diag->wifi_settings).find("SSID=Store"), std::string::npos);
    EXPECT_NE(std::string(diag->networks).find("01,06,-45,Store"), std::string::npos);
    EXPECT_NE(std::string(diag->ping_from_server).find("127.0.0.1"), std::string::npos)
        << diag->ping_from_server;
    // A module from firmware 4.75 on is not asked to ping itself.
    EXPECT_STREQ(diag->ping_gateway, "");
    EXPECT_STREQ(diag->ping_server, "");
    EXPECT_TRUE(logger_->wait_for_output("rx 51 module exit\n", 1000)) << logger_->output();
}

// The ZT527 model on the same path kind: its loggers travel as raw blocks with the class's
// fields filled in, and its measurements are named by the logger's input kinds.
class Zt527Engine : public Zt512Engine {
  protected:
    const char *type() const override { return "ZT527"; }
};

TEST_F(Zt527Engine, LoggersAreListedAndStoredByTheirInputs) {
    ASSERT_NE(device(), nullptr);
    EXPECT_EQ(listed(), "5;0;Wifi;ZT527;" + path_ + "\n");
    vqx_test::child_process emulator({vqx_test::peer_program("zt_logger"), "--udp",
                                      "127.0.0.1:" + std::to_string(port_), "--model", "527",
                                      "--logger", "51", "--start", "1790000000"},
                                     true);
    ASSERT_TRUE(emulator.ok());
    ASSERT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
    EXPECT_NE(emulator.output().find("close 51"), std::string::npos) << emulator.output();

    // The newest measurement taken, as the class's cache file names it.
    const fs::path file = home_.path(VQXS_PATH_CACHE) / "zt527_5.dat";
    ASSERT_TRUE(vqx_test::wait_until([&] {
        auto records = vqx_test::cache_file_records(file, VQXC_ZT527_LOGGER_SIZE);
        if (records.size() != 1) return false;
        uint32_t taken = 0;
        std::memcpy(&taken, records[0].data() + ZT527_D_MODEL_BLOCK, 4);
        return taken != 0;
    }));
    std::vector<std::string> blocks;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxc_zt512_data_t data{};
        list_init(&data.loggers, true);
        blocks.clear();
        if (site_record(&data, vqxc_zt527_data_serialize)) {
            list_node_t *node = list_first(&data.loggers);
            while (node != nullptr) {
                auto *l = static_cast<vqxc_zt527_logger_t *>(list_next(&data.loggers, &node));
                blocks.emplace_back(reinterpret_cast<const char *>(l->block), sizeof l->block);
            }
        }
        vqxc_zt512_data_free(&data);
        return blocks.size() == 1;
    }));
    const auto *b = reinterpret_cast<const uint8_t *>(blocks[0].data());
    EXPECT_EQ(b[0] | b[1] << 8, 51);
    EXPECT_STREQ(reinterpret_cast<const char *>(b + 470), "Logger 51");
    EXPECT_EQ(b[465], 0); // the fill is known

    // Its settings go to the driver as their raw block, the logger number in the last bytes:
    // pending in the logger's block until its next contact.
    vqxc_zt527_settings_t settings{};
    settings.block[ZT527_S_SERIAL] = 51;
    settings.block[ZT527_S_WRITE_CONFIG] = 1;
    EXPECT_EQ(function(client_.get(), ZT512_REQ_SETTINGS, vqxc_zt527_settings_serialize, &settings),
              0u);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxc_zt512_data_t data{};
        list_init(&data.loggers, true);
        bool pending = site_record(&data, vqxc_zt527_data_serialize) &&
                       list_count(&data.loggers) == 1 &&
                       static_cast<vqxc_zt527_logger_t *>(list_first_data(&data.loggers))
                               ->block[ZT527_D_SETTINGS_PENDING] == 1;
        vqxc_zt512_data_free(&data);
        return pending;
    }));

    // Settings for a group (function 22) go the same way: cancelled, then written again.
    uint16_t serial = 51;
    EXPECT_EQ(
        function(client_.get(), ZT512_REQ_CANCEL, vqxc_zt512_logger_request_serialize, &serial),
        0u);
    auto group = std::make_unique<vqxc_zt527_group_settings_t>();
    std::memcpy(group->block, settings.block, sizeof group->block);
    group->count = 1;
    group->serials[0] = 51;
    auto pending = [&] {
        vqxc_zt512_data_t data{};
        list_init(&data.loggers, true);
        int flag = site_record(&data, vqxc_zt527_data_serialize) && list_count(&data.loggers) == 1
                       ? static_cast<vqxc_zt527_logger_t *>(list_first_data(&data.loggers))
                             ->block[ZT527_D_SETTINGS_PENDING]
                       : -1;
        vqxc_zt512_data_free(&data);
        return flag;
    };
    ASSERT_TRUE(vqx_test::wait_until([&] { return pending() == 0; }));
    EXPECT_EQ(function(client_.get(), ZT512_REQ_SETTINGS_MANY, vqxc_zt527_group_settings_serialize,
                       group.get()),
              0u);
    ASSERT_TRUE(vqx_test::wait_until([&] { return pending() == 1; }));

    stop();
    const int t = rows_of("Lab/Wifi/Logger 51/T");
    EXPECT_GT(t, 0);
    EXPECT_EQ(rows_of("Lab/Wifi/Logger 51/RH"), t);
}

} // namespace
