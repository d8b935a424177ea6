// The ZT620 controllers end to end: an engine with a ZT620A, a ZT620C, a ZT620D and a ZT620E on
// one line served by the bus emulator, and a ZT652 on the K480 sensor emulator. "list" shows
// them running, their variables are published, outside air reaches the ZT620A and the ZT620C,
// the gas-exchange collective orders the ZT620A's valve and writes "ctl.log", alarm bits raise
// and clear device events, the clients' commands run with the session's rights, and after the
// stop the logged series (with their info strings) and the ZT620A's boil file are what isql-fb
// reads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/byteorder.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "core/vars.h"
#include "devices/device_manager.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_series.h"
#include "engine_site.h"
#include "logger_engine.h"
#include "peers.h"
#include "pty_pair.h"
#include "records/zt620a_record.h"
#include "vqx_client.h"
#include "vqx_test.h"
#include "zt620_emu.h"
#include "zt620_emu_blocks.h"
#include "zt620_emu_demo.h"

namespace {

const char k_rh_info[] = "w3.1|%|888.8|5|4|0000|03e8|8000|8000|7";
const char k_t_info[] = "x3.1|°C|888.8|6|4|fe70|03e8|8000|8000|7";

class Zt620Engine : public ::testing::Test {
  protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> lock(logger_engine::events_lock);
            logger_engine::events.clear();
        }
        ASSERT_TRUE(line_.ok()) << line_.error();
        ASSERT_TRUE(air_.ok()) << air_.error();
        now_ = uint32_t(std::time(nullptr));
        base_ = now_ - 900;
        // The demo bus: zt620_emu_demo.h says what its controllers hold and log.
        zt620_emu::add_demo_bus(emu_, now_, base_);
        ASSERT_TRUE(emu_.start_tty(line_.first()));
        sensor_ = std::make_unique<vqx_test::child_process>(
            std::vector<std::string>{vqx_test::peer_program("k480_sensor"), air_.first()});
        ASSERT_TRUE(sensor_->ok());
        ASSERT_TRUE(sensor_->wait_for_output("ready\n", 10000)) << sensor_->output();

        const std::string bus = "serial:" + line_.second();
        const std::string air = "serial:" + air_.second();
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},      {"user/1", "rights", "s"},
            {"user/2", "login", "ola"},       {"user/2", "rights", "r"},
            {"device/1", "type", "ZT620A"},   {"device/1", "name", "KlimatA"},
            {"device/1", "id", "1"},          {"device/1", "path", bus.c_str()},
            {"device/1", "address", "1"},
            {"device/2", "type", "ZT620C"},   {"device/2", "name", "KlimatC"},
            {"device/2", "id", "2"},          {"device/2", "path", bus.c_str()},
            {"device/2", "address", "2"},
            {"device/3", "type", "ZT620D"},   {"device/3", "name", "KlimatD"},
            {"device/3", "id", "3"},          {"device/3", "path", bus.c_str()},
            {"device/3", "address", "3"},
            {"device/4", "type", "ZT620E"},   {"device/4", "name", "KlimatE"},
            {"device/4", "id", "4"},          {"device/4", "path", bus.c_str()},
            {"device/4", "address", "4"},
            {"device/5", "type", "ZT652"},    {"device/5", "name", "Zewn"},
            {"device/5", "id", "5"},          {"device/5", "path", air.c_str()},
            {"device/5", "packet_timeout", "1500"},
        };
        engine_test::write_config(home_, rows, {"user/1", "user/2"});
        srv_ = std::make_unique<vqxs::main>();
        ports_ = engine_test::open_service(*srv_, home_);
        ASSERT_FALSE(ports_.empty());
        vqxs_device_set_event_sink(logger_engine::event_sink);
        feeder_ = std::thread([this] { feed_sensor(); });
    }
    // The sensor as one that sends on its own: its next frame as soon as the ZT652 device has
    // taken the last one (a pty carries frames at once, whatever the line's speed).
    void feed_sensor() {
        vqxs::device *d = nullptr;
        vqx_test::wait_until([&] { return feeding_stop_ || (d = device(5)) != nullptr; },
                             std::chrono::seconds(60));
        if (d == nullptr) return;
        while (!feeding_stop_) {
            vqxs_device_lock(d);
            const uint32_t polls = d->poll_count;
            vqxs_device_unlock(d);
            if (!sensor_->write("send 6 4321 655 -35\n")) return;
            vqx_test::wait_until(
                [&] {
                    vqxs_device_lock(d);
                    const bool taken = d->poll_count != polls;
                    vqxs_device_unlock(d);
                    return taken || feeding_stop_;
                },
                std::chrono::seconds(10));
        }
    }
    void TearDown() override {
        stop();
        vqxs_device_set_event_sink(nullptr);
        emu_.stop();
        if (sensor_) {
            sensor_->write("quit\n");
            if (sensor_->wait_exit(5000) < 0) sensor_->kill();
        }
    }
    void stop() {
        feeding_stop_ = true;
        if (feeder_.joinable()) feeder_.join();
        anna_.reset();
        ola_.reset();
        if (srv_) srv_->close(nullptr);
        srv_.reset();
    }

    void set_alarms(uint16_t bits) {
        emu_.with_bus([&](std::map<unsigned, zt620_emu::emu_controller> &bus) {
            zt620_emu::put16(bus[1].blocks["state"], zt620_emu::a8::alarms, bits);
        });
    }
    std::string block(unsigned address, const char *name) {
        std::string out;
        emu_.with_bus([&](std::map<unsigned, zt620_emu::emu_controller> &bus) {
            out = bus[address].blocks[name];
        });
        return out;
    }
    int count(unsigned address, int command) {
        int n = 0;
        emu_.with_bus([&](std::map<unsigned, zt620_emu::emu_controller> &bus) {
            n = bus[address].count[command];
        });
        return n;
    }
    // The engine log's lines about outside air and the ZT652, for a failure's message.
    std::string air_log_lines() {
        std::string out;
        for (const auto &e : std::filesystem::directory_iterator(home_.path(VQXS_PATH_LOG))) {
            std::ifstream in(e.path());
            std::string line;
            while (std::getline(in, line))
                if (line.find("ext air") != std::string::npos || line.find("Zewn") != std::string::npos ||
                    line.find("K480") != std::string::npos)
                    out += line + "\n";
        }
        return out;
    }
    size_t flashed(unsigned address) {
        size_t n = 0;
        emu_.with_bus([&](std::map<unsigned, zt620_emu::emu_controller> &bus) {
            n = bus[address].flash_image.size();
        });
        return n;
    }
    vqxs::device *device(uint32_t id) { return engine_test::site_device(*srv_, id); }
    // A device command of the client (command 8): its code; its answer's bytes into *out.
    static uint32_t call(vqx_test::vqx_client *client, uint32_t id, uint32_t code,
                         const std::string &data, std::string *out = nullptr) {
        return engine_test::device_call(client, id, code, data, out);
    }
    template <typename T> static std::string record(vqxs_record_serializer_t codec, T value) {
        uint32_t size = 4;
        codec(nullptr, PBUF_MODE_SIZE, &value, VQXS_ZT620A_RECORD_VERSION, &size);
        pbuf_t pb;
        pbuf_init(&pb);
        pbuf_put_u32(&pb, size);
        codec(&pb, PBUF_MODE_ENCODE, &value, VQXS_ZT620A_RECORD_VERSION, nullptr);
        std::string out(reinterpret_cast<char *>(pb.data), pb.length);
        pbuf_free(&pb);
        return out;
    }
    // The variables of the engine whose names begin with prefix.
    std::map<std::string, int32_t> vars(const std::string &prefix) {
        std::map<std::string, int32_t> found;
        vqxs_vars_t *table = srv_->site()->vars();
        vqxs_var_lock(table);
        vqxs_var_iter_t it;
        for (vqxs_var_t *v = vqxs_var_first(table, &it); v != nullptr; v = vqxs_var_iter_next(&it)) {
            std::string name = v->name;
            if (name.rfind(prefix, 0) == 0 && name != prefix + "Time")
                found[name] = int32_t(vqx::get_le32(v->value));
        }
        vqxs_var_unlock(table);
        return found;
    }

    vqx_test::pty_pair line_;
    vqx_test::pty_pair air_;
    zt620_emu::emu_server emu_;
    std::unique_ptr<vqx_test::child_process> sensor_;
    engine_test::engine_home home_;
    std::unique_ptr<vqxs::main> srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> anna_, ola_;
    uint32_t now_ = 0, base_ = 0;
    std::thread feeder_;
    std::atomic<bool> feeding_stop_{false};
};

TEST_F(Zt620Engine, ControllersAreServedEndToEnd) {
    // A controller whose first poll failed (a loaded machine) is polled again 60 s later.
    ASSERT_TRUE(vqx_test::wait_until(
        [&] {
            for (uint32_t id = 1; id <= 4; ++id)
                if (device(id) == nullptr || device(id)->status != 0) return false;
            return true;
        },
        std::chrono::seconds(90)));
    anna_ = engine_test::logged_in(ports_[0], "anna");
    ola_ = engine_test::logged_in(ports_[0], "ola");

    vqx_test::text_reply list;
    ASSERT_EQ(anna_->text("list", &list), 0);
    const std::string bus = "serial:" + line_.second();
    for (const char *line : {"1;0;KlimatA;ZT620A;", "2;0;KlimatC;ZT620C;", "3;0;KlimatD;ZT620D;",
                             "4;0;KlimatE;ZT620E;"})
        EXPECT_NE(list.data.find(std::string(line) + bus + "\n"), std::string::npos)
            << line << "\n" << list.data;

    // The variables: 17 of the ZT620A's 23 slots, 16 of the ZT620C's 17, the ZT620D's 9.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return vars("KlimatA/").size() == 17 && vars("KlimatC/").size() == 16 &&
               vars("KlimatD/").size() == 9;
    })) << vars("KlimatA/").size() << " " << vars("KlimatC/").size() << " " << vars("KlimatD/").size();
    EXPECT_TRUE(vars("KlimatE/").empty());
    // Each controller's variables get their values with its own poll: wait for all of them.
    int32_t value = 0;
    const std::pair<const char *, int32_t> values[] = {
        {"KlimatA/RH", 655}, {"KlimatA/powietrze", 80}, {"KlimatC/O2", 187}, {"KlimatD/RH", 512}};
    for (const auto &[name, expected] : values)
        EXPECT_TRUE(vqx_test::wait_until([&, name = name, expected = expected] {
            return engine_test::var_value(*srv_, name, &value) && value == expected;
        })) << name << " " << value;

    // Outside air of the ZT652 (65.5 %, -3.5 °C) reaches the ZT620A and the ZT620C.
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return block(1, "outside_air").size() == 4 && block(2, "outside_air").size() == 4; }))
        << air_log_lines();
    for (unsigned address : {1u, 2u}) {
        const std::string air = block(address, "outside_air");
        const auto *b = reinterpret_cast<const uint8_t *>(air.data());
        EXPECT_EQ(vqx::get_be16(b), 655) << address;
        EXPECT_EQ(int16_t(vqx::get_be16(b + 2)), -35) << address;
    }
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxs_device_lock(device(1));
        auto *a = static_cast<zt620a_data_t *>(device(1)->data_record());
        bool sent = a->ext_rh == 655 && a->ext_t == -35;
        vqxs_device_unlock(device(1));
        return sent;
    }));

    // The gas-exchange collective opens the ZT620A's internal valve for its 120 s phase on the
    // ZT620C's meter and says so in the control log.
    ASSERT_TRUE(vqx_test::wait_until([&] { return block(1, "gas").size() == 6; }));
    EXPECT_EQ(block(1, "gas")[0], 1) << "internal valve open";
    const auto ctl = home_.path(VQXS_PATH_LOG) / "ctl.log";
    std::string ctl_text;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        ctl_text = vqx_test::read_file(ctl);
        return ctl_text.find("set: KlimatA | int ON for 120 sec | ext OFF | OK") != std::string::npos;
    })) << ctl_text;
    EXPECT_NE(ctl_text.find("gas: device KlimatA address 1"), std::string::npos);
    EXPECT_NE(ctl_text.find("gas: start"), std::string::npos);

    // Alarm bits raise and clear device events of the ZT620A.
    set_alarms(0x0001 | 0x0400);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return logger_engine::event_seen(1, 0, 1) && logger_engine::event_seen(1024, 0, 1);
    }));
    set_alarms(0x0400);
    ASSERT_TRUE(vqx_test::wait_until([&] { return logger_engine::event_seen(1, 0, 0); }));
    EXPECT_FALSE(logger_engine::event_seen(1024, 0, 0));

    // Commands with the session's rights: reading for "r", settings, clock and erase for "s".
    std::string out;
    EXPECT_EQ(call(ola_.get(), 1, 6, "", &out), 0u);
    EXPECT_EQ(out.size(), 4u + 15u) << "the identification";
    EXPECT_EQ(call(ola_.get(), 1, 7, "", &out), 0u);
    EXPECT_EQ(out.size(), 4u + 116u) << "the state in format version 7";
    EXPECT_EQ(call(ola_.get(), 1, 8, "", &out), 0u);
    const std::string settings = out;
    EXPECT_EQ(call(ola_.get(), 1, 9, settings), VQXS_E_ACCESS_DENIED);
    EXPECT_EQ(call(anna_.get(), 1, 9, settings), 0u);
    EXPECT_EQ(count(1, 69), 1);
    EXPECT_EQ(call(ola_.get(), 1, 10, record(vqxs_zt620a_clock_serialize, now_)),
              VQXS_E_ACCESS_DENIED);
    EXPECT_EQ(call(anna_.get(), 1, 10, record(vqxs_zt620a_clock_serialize, now_)), 0u);
    EXPECT_EQ(call(ola_.get(), 1, 14, ""), VQXS_E_ACCESS_DENIED);
    EXPECT_EQ(call(ola_.get(), 3, 12, ""), VQXS_E_ACCESS_DENIED);

    // Averages over the rings, and a self-tuning run begun and ended.
    EXPECT_EQ(call(ola_.get(), 1, 1000,
                   record(vqxs_zt620a_averages_request_serialize, zt620a_averages_request_t{0}), &out),
              0u);
    ASSERT_EQ(out.size(), 4u + 10u);
    EXPECT_EQ(uint8_t(out[4 + 6]), 80) << "fresh air";
    EXPECT_GE(int16_t(vqx::get_le16(reinterpret_cast<const uint8_t *>(out.data()) + 12)), 1);
    EXPECT_EQ(call(ola_.get(), 1, 1001,
                   record(vqxs_zt620a_tuning_start_serialize, zt620a_tuning_start_t{600, 1})),
              VQXS_E_ACCESS_DENIED);
    EXPECT_EQ(call(anna_.get(), 1, 1001,
                   record(vqxs_zt620a_tuning_start_serialize, zt620a_tuning_start_t{600, 1}), &out),
              0u);
    EXPECT_EQ(out.size(), 4u + 3u);
    EXPECT_EQ(call(anna_.get(), 1, 1002, ""), 0u);
    EXPECT_EQ(count(1, 69), 2) << "the end writes the saved settings back";

    // The manual log read: the new records (none now), then a range into a database file.
    EXPECT_EQ(call(ola_.get(), 1, 11, record(vqxs_zt620a_log_request_serialize, zt620a_log_request_t{0, 0, 0}), &out),
              0u);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(call(ola_.get(), 1, 11,
                   record(vqxs_zt620a_log_request_serialize, zt620a_log_request_t{base_, now_, 0}), &out),
              0u);
    ASSERT_GT(out.size(), 1000u);
    const std::string range_rows = engine_test::isql_answer(
        home_, "range.fdb", out,
        "SELECT 'N=' || COUNT(*) || '|' FROM tables WHERE name = 'Lab/KlimatA/RH';");
    EXPECT_EQ(engine_test::matches(range_rows, "N=([0-9]+)\\|"), std::vector<std::string>{"1"});

    // Command 5: exactly the 65536-byte image, nothing else; then the controller is
    // identified again.
    EXPECT_EQ(call(anna_.get(), 4, 5, std::string(1000, 'x')), VQXS_E_INTERNAL);
    EXPECT_EQ(flashed(4), 0u) << "nothing reached the controller";
    const int idents = count(4, 249);
    EXPECT_EQ(call(anna_.get(), 4, 5, std::string(65536, '\x5a')), 0u);
    EXPECT_GE(flashed(4), 65536u);
    ASSERT_TRUE(vqx_test::wait_until([&] { return count(4, 249) > idents; }));
    EXPECT_EQ(call(anna_.get(), 3, 12, ""), 0u);
    EXPECT_EQ(count(3, 75), 1);

    stop();

    // The logged series and their info strings in the main database.
    EXPECT_EQ(engine_test::series_values(home_, "Lab/KlimatA/RH"),
              (std::vector<std::string>{"600", "610", "620", "630"}));
    EXPECT_EQ(engine_test::series_values(home_, "Lab/KlimatA/faza"),
              (std::vector<std::string>{"2", "4", "4", "2"}));
    EXPECT_EQ(engine_test::series_values(home_, "Lab/KlimatC/O2"), std::vector<std::string>{"190"});
    EXPECT_EQ(engine_test::series_values(home_, "Lab/KlimatD/RH"), std::vector<std::string>{"512"});
    EXPECT_EQ(engine_test::series_values(home_, "Lab/KlimatE/T ZT652"), std::vector<std::string>{"87"});
    const std::string infos = engine_test::isql_main(
        home_, "SELECT 'I=' || info || '#' FROM tables WHERE name IN ('Lab/KlimatA/RH', "
               "'Lab/KlimatD/T powietrza') ORDER BY name;");
    EXPECT_EQ(engine_test::matches(infos, "I=([^#]*)#"),
              (std::vector<std::string>{k_rh_info, k_t_info}));

    // The boil file of the two phase-4 records, in the site's data folder (beside the main
    // database).
    std::vector<std::filesystem::path> boil;
    for (const auto &e : std::filesystem::directory_iterator(home_.path(VQXS_PATH_CACHE)))
        if (e.path().filename().string().rfind("gotowanie - KlimatA - ", 0) == 0) boil.push_back(e.path());
    ASSERT_EQ(boil.size(), 1u);
    const std::string boil_rows = vqx_test::isql(
        boil[0].string(),
        "SELECT 'N=' || COUNT(*) || '|' FROM tables WHERE type = 2 AND name LIKE 'Lab/KlimatA/%';",
        home_.root().string(), vqxdb_fdb_default_password());
    EXPECT_EQ(engine_test::matches(boil_rows, "N=([0-9]+)\\|"), std::vector<std::string>{"3"});
}

} // namespace
