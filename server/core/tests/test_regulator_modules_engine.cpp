// The ZT418 regulator, the ZT426 outside-air module, the ZT428 rain-gauge module and the ZT681
// data concentrator end to end: an engine with one device of each class, each on a serial line
// whose other end its emulator drives. "list" shows them communicating, each device's record in
// the site data (command 9) decodes with the shared codec of its model to what its emulator
// holds and encodes again to the engine's bytes, the variables carry the emulated readings,
// and after the stop the logged series are in the main database.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ahex_emu.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "devices/device_manager.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_run.h"
#include "engine_series.h"
#include "engine_site.h"
#include "pty_pair.h"
#include "records/device_records.h"
#include "records/zt418_record.h"
#include "records/zt426_record.h"
#include "records/zt428_record.h"
#include "records/zt681_record.h"
#include "vqx_client.h"
#include "vqx_test.h"
#include "zt620_emu.h"
#include "zt681_emu.h"
#include "zt7e_emu.h"

namespace {

class RegulatorModulesEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        for (vqx_test::pty_pair *p : {&regulator_pty_, &outside_pty_, &rain_pty_, &hub_pty_})
            ASSERT_TRUE(p->ok()) << p->error();
        regulator_.use_regulator();
        regulator_.set_pace(10);
        ASSERT_TRUE(regulator_.start_tty(regulator_pty_.first()));
        outside_.add(255, 'Z');
        ASSERT_TRUE(outside_.start_tty(outside_pty_.first()));
        rain_ = std::make_unique<zt7e_emu::server>(rain_module_);
        ASSERT_TRUE(rain_->start_tty(rain_pty_.first()));
        hub_.with_recorder([](zt681_emu::emu_recorder &r) { r.input_count = 1; });
        ASSERT_TRUE(hub_.start_tty(hub_pty_.first()));
        paths_ = {"serial:" + regulator_pty_.second(), "serial:" + outside_pty_.second(),
                  "serial:" + rain_pty_.second(), "serial:" + hub_pty_.second()};
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "ZT418"},
            {"device/1", "name", "Regulator"},
            {"device/1", "id", "21"},
            {"device/1", "path", paths_[0].c_str()},
            {"device/1", "poll_period", "200"},
            {"device/1", "log_run", "1"},
            {"device/1", "log_period", "1"},
            {"device/2", "type", "ZT426"},
            {"device/2", "name", "Modul"},
            {"device/2", "id", "22"},
            {"device/2", "path", paths_[1].c_str()},
            {"device/2", "poll_period", "200"},
            {"device/2", "log_run", "1"},
            {"device/2", "log_period", "1"},
            {"device/3", "type", "ZT428"},
            {"device/3", "name", "Deszcz"},
            {"device/3", "id", "23"},
            {"device/3", "path", paths_[2].c_str()},
            {"device/3", "poll_period", "200"},
            {"device/3", "auto_sync_clock", "0"},
            {"device/3", "log_run", "1"},
            {"device/3", "log_period", "1"},
            {"device/4", "type", "ZT681"},
            {"device/4", "name", "Koncentrator"},
            {"device/4", "id", "24"},
            {"device/4", "path", paths_[3].c_str()},
            {"device/4", "poll_period", "200"},
            {"device/4", "auto_sync_clock", "0"},
            {"device/4", "log_run", "1"},
            {"device/4", "log_period", "1"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        client_.reset();
        if (!closed_) srv_.close(nullptr);
        hub_.stop();
        if (rain_ != nullptr) rain_->stop();
        outside_.stop();
        regulator_.stop();
    }
    vqxs::device *device(uint32_t id) { return engine_test::site_device(srv_, id); }
    // The device's record from the site data (command 9, every device of the site watched),
    // decoded by the model table's codec of its type at the type's version and encoded again
    // byte-equal to what the engine wrote: false until the device has one.
    template <class Record> bool decoded(uint32_t id, const char *type, Record *out) {
        const vqxc_device_model_t *model = vqxc_device_model_find(type);
        EXPECT_NE(model, nullptr) << type;
        vqx_test::packet rep;
        std::string raw;
        if (model == nullptr ||
            client_->request(9, 0, engine_test::site_data_request(k_ids), &rep) != 0 ||
            vqxs_packet_code(rep.header.parameter) != 0 ||
            !engine_test::entry_record(rep.data, id, model->version, model->codec, out, &raw))
            return false;
        pbuf_t again;
        pbuf_init(&again);
        EXPECT_EQ(model->codec(&again, PBUF_MODE_ENCODE, out, model->version, nullptr), 0);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(again.data), again.length), raw) << type;
        pbuf_free(&again);
        return true;
    }

    static inline const std::vector<uint32_t> k_ids = {21, 22, 23, 24};
    vqx_test::pty_pair regulator_pty_, outside_pty_, rain_pty_, hub_pty_;
    ahex_emu::emu_server regulator_;
    zt620_emu::emu_server outside_;
    zt7e_emu::zt428_module rain_module_;
    std::unique_ptr<zt7e_emu::server> rain_;
    zt681_emu::emu_server hub_;
    std::vector<std::string> paths_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    bool closed_ = false;
};

TEST_F(RegulatorModulesEngine, PolledPublishedAndLogged) {
    ASSERT_TRUE(engine_test::devices_answer(srv_, k_ids));
    client_ = engine_test::logged_in(ports_[0], "anna");
    engine_test::expect_listed(*client_, {
                                          "21;0;Regulator;ZT418;" + paths_[0],
                                          "22;0;Modul;ZT426;" + paths_[1],
                                          "23;0;Deszcz;ZT428;" + paths_[2],
                                          "24;0;Koncentrator;ZT681;" + paths_[3]});

    // The records as clients decode them (the regulator's own lines fill its record over a
    // few polls).
    zt418_data_t regulator{};
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return decoded(21, "ZT418", &regulator) && regulator.measure_valid != 0;
    }));
    EXPECT_EQ(regulator.t1, 1234);
    EXPECT_EQ(regulator.rh, 4567);
    zt426_data_t outside{};
    ASSERT_TRUE(decoded(22, "ZT426", &outside));
    EXPECT_EQ(outside.sensor_present, 1);
    EXPECT_EQ(outside.sensor_rh, 456);
    EXPECT_EQ(outside.sensor_t, -12);
    zt428_data_t rain{};
    ASSERT_TRUE(decoded(23, "ZT428", &rain));
    EXPECT_EQ(rain.serial, 4281);
    EXPECT_EQ(rain.input[0].type, uint32_t(VQXS_ZT428_INPUT_RAIN));
    EXPECT_EQ(rain.input[0].rain.rain_sum, 10000u); // 10 pulses at the default 1000
    zt681_data_t hub{};
    ASSERT_TRUE(decoded(24, "ZT681", &hub));
    EXPECT_EQ(hub.input_count, 1);
    EXPECT_EQ(hub.channel[0].present, 1);
    EXPECT_EQ(hub.channel[0].t, 213);
    EXPECT_EQ(hub.channel[0].rh, 455);

    const struct {
        const char *name;
        int32_t value;
    } vars[] = {
        {"Regulator/T1", 1234}, {"Regulator/RH", 4567}, {"Modul/RH", 456},
        {"Modul/T", -12},       {"Deszcz/rain", 10000}, {"Koncentrator/T1", 213},
        {"Koncentrator/RH1", 455},
    };
    for (const auto &v : vars) {
        int32_t value = 0;
        ASSERT_TRUE(
            vqx_test::wait_until([&] { return engine_test::var_value(srv_, v.name, &value); }))
            << v.name;
        EXPECT_EQ(value, v.value) << v.name;
    }

    // A few logs, then the stop: the series are in the main database.
    for (uint32_t id : k_ids) {
        const uint32_t polls = device(id)->poll_count;
        ASSERT_TRUE(vqx_test::wait_until([&] { return device(id)->poll_count >= polls + 2; }))
            << id;
        ASSERT_TRUE(vqx_test::wait_until([&] { return device(id)->last_log_time != 0; })) << id;
    }
    client_.reset();
    srv_.close(nullptr);
    closed_ = true;
    const struct {
        const char *name;
        const char *value;
    } series[] = {
        {"Lab/Regulator/T1", "1234"}, {"Lab/Modul/T", "-12"},         {"Lab/Deszcz/rain", "10000"},
        {"Lab/Koncentrator/T1", "213"}, {"Lab/Koncentrator/RH1", "455"},
    };
    for (const auto &s : series) {
        const std::vector<std::string> values = engine_test::series_values(home_, s.name);
        ASSERT_FALSE(values.empty()) << s.name;
        for (const std::string &v : values)
            EXPECT_EQ(v, s.value) << s.name;
    }
}

} // namespace
