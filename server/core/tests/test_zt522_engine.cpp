// The ZT522 logger end to end: a whole engine polls the logger emulator (tests/peers/zt522) on
// one end of a socat pty pair; its current-data record (command 9) decodes with the client's
// codec of the model and carries the version, serial number, values, settings and
// descriptions; the enabled channels are variables and logged rows; the device functions reach
// the logger's memory (clock, settings, alarms, descriptions, erase, start, stop, name read and
// written back) and bad records are refused before anything is written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "engine_site.h"
#include "logger_engine.h"
#include "pty_pair.h"
#include "records/zt522_record.h"
#include "zt522/zt522.h"
#include "zt522_emu.h"

namespace {

using bytes = std::vector<uint8_t>;

class Zt522Engine : public logger_engine::fixture {
  protected:
    std::string device_path() override {
        if (!pty_.ok()) return "";
        emu_ = std::make_unique<zt522_test::zt522_emu>(vqx_test::pty_pair::target(pty_.second()));
        if (!emu_->ok()) return "";
        std::lock_guard<std::mutex> guard(emu_->lock());
        auto &in = emu_->internal;
        vqx::put_le16(in.data() + 904, 215); // temperature 1: 21.5 °C
        vqx::put_le16(in.data() + 906, uint16_t(-35));
        in[930] = 0x10;                        // input 1 open
        in[1155] = 0x13;                       // temperatures 1 and 2, input 1 logged
        in[1152] = 5;                          // logging interval
        in[1153] = 10;                         // measurement period
        vqx::put_le16(in.data() + 4096, 12345); // serial number
        std::memcpy(emu_->external.data() + 34, "Komora\xFF\xFF", 8); // temperature 1's text
        return "serial:" + vqx_test::pty_pair::target(pty_.first());
    }
    void write_config() override {
        const char *rows[][3] = {
            {"site", "name", "Lab"},           {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},         {"user/2", "login", "olek"},
            {"user/2", "rights", "w"},         {"device/1", "type", "ZT522"},
            {"device/1", "name", "Drukarka"},  {"device/1", "id", "5"},
            {"device/1", "path", path_.c_str()}, {"device/1", "log_run", "1"},
            {"device/1", "log_period", "1"},
        };
        engine_test::write_config(home_, rows, {"user/1", "user/2"});
    }
    void TearDown() override {
        fixture::TearDown();
        emu_.reset();
    }
    bool record(zt522_data_t *out) {
        return engine_test::site_device_record(*client_, 5, "ZT522", out);
    }
    template <class T>
    uint32_t call(vqx_test::vqx_client *client, uint32_t code, vqxc_record_codec_t codec, T *in,
                  std::string *reply = nullptr) {
        return function(client, code, codec, in, reply);
    }
    bytes external(size_t at, size_t n) {
        std::lock_guard<std::mutex> guard(emu_->lock());
        return bytes(emu_->external.begin() + long(at), emu_->external.begin() + long(at + n));
    }

    vqx_test::pty_pair pty_;
    std::unique_ptr<zt522_test::zt522_emu> emu_;
};

TEST_F(Zt522Engine, PolledPublishedLoggedAndItsFunctionsReachTheLogger) {
    int32_t t1 = 0, t2 = 0, in1 = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return engine_test::var_value(*srv_, "Drukarka/T1", &t1) &&
               engine_test::var_value(*srv_, "Drukarka/T2", &t2) &&
               engine_test::var_value(*srv_, "Drukarka/IN1", &in1);
    }));
    EXPECT_EQ(215, t1);
    EXPECT_EQ(-35, t2);
    EXPECT_EQ(1, in1);
    int32_t t3 = 0;
    EXPECT_FALSE(engine_test::var_value(*srv_, "Drukarka/T3", &t3) && t3 != int32_t(0x80000000));

    auto r = std::make_unique<zt522_data_t>();
    ASSERT_TRUE(record(r.get()));
    EXPECT_EQ(7, r->version[0]);
    EXPECT_EQ(1, r->version[2]);
    EXPECT_EQ(12345, r->serial);
    EXPECT_EQ(215, r->temperature[0]);
    EXPECT_EQ(1, r->input_state[0]);
    EXPECT_EQ(1, r->temperature_enabled[1]);
    EXPECT_EQ(0, r->temperature_enabled[2]);
    EXPECT_EQ(1, r->input_enabled[0]);
    EXPECT_EQ(5, r->log_interval);
    EXPECT_EQ(10, r->measure_period);
    EXPECT_STREQ("Komora", r->descriptions.temperature[0]);
    EXPECT_EQ(255, r->read_progress);
    EXPECT_EQ(0xFFFF, r->read_state);

    // Name: read, written with another name, read back.
    std::string reply;
    zt522_name_t name{};
    ASSERT_EQ(0u, call<zt522_name_t>(client_.get(), 14, nullptr, nullptr, &reply));
    ASSERT_EQ(4u + 260u, reply.size());
    std::memcpy(name.bytes, reply.data() + 4, 260);
    std::memset(name.bytes + 2, 0, 258);
    std::memcpy(name.bytes + 2, "Chlodnia 3", 10);
    ASSERT_EQ(0u, call(client_.get(), 15, zt522_name_serialize, &name));
    ASSERT_EQ(0u, call<zt522_name_t>(client_.get(), 14, nullptr, nullptr, &reply));
    EXPECT_EQ(std::string("Chlodnia 3"), std::string(reply.data() + 6));

    // Settings and alarms reach the configuration block; the operating right may not.
    zt522_settings_rec_t settings{};
    settings.measure_period = 30;
    settings.buzzer = 1;
    settings.temperature_enabled[0] = settings.temperature_enabled[1] = 1;
    auto olek = engine_test::logged_in(ports_[0], "olek");
    EXPECT_NE(0u, call(olek.get(), 5, zt522_settings_serialize, &settings));
    ASSERT_EQ(0u, call(client_.get(), 5, zt522_settings_serialize, &settings));
    EXPECT_EQ(30, external(1, 1)[0]);
    EXPECT_EQ(0x03, external(3, 1)[0] & 0x0F); // temperatures 1 and 2
    EXPECT_EQ(0x02, external(6, 1)[0]);        // the buzzer
    zt522_alarms_rec_t alarms{};
    alarms.temperature_alarm_enabled[0] = 1;
    alarms.low[0] = -50;
    alarms.high[0] = 80;
    ASSERT_EQ(0u, call(client_.get(), 6, zt522_alarms_serialize, &alarms));
    EXPECT_EQ(0x01, external(5, 1)[0] & 0x0F);

    // Refused before anything is written: a flag of 2, a low threshold above its high one, a
    // description without its end, a name without its end.
    const bytes config = external(0, 130);
    struct refusal {
        const char *what;
        uint32_t code;
        vqxc_record_codec_t codec;
        std::function<void *()> make;
    };
    zt522_settings_rec_t bad_settings = settings;
    bad_settings.overwrite = 2;
    zt522_alarms_rec_t bad_alarms = alarms;
    bad_alarms.low[1] = 10, bad_alarms.high[1] = 5;
    zt522_desc_t bad_desc{};
    std::memset(bad_desc.active[2], 'x', 5);
    zt522_name_t bad_name{};
    std::memset(bad_name.bytes, 'n', sizeof bad_name.bytes);
    refusal refusals[] = {
        {"settings", 5, zt522_settings_serialize, [&] { return static_cast<void *>(&bad_settings); }},
        {"alarms", 6, zt522_alarms_serialize, [&] { return static_cast<void *>(&bad_alarms); }},
        {"descriptions", 7, zt522_desc_serialize, [&] { return static_cast<void *>(&bad_desc); }},
        {"name", 15, zt522_name_serialize, [&] { return static_cast<void *>(&bad_name); }},
    };
    for (const refusal &f : refusals) {
        SCOPED_TRACE(f.what);
        EXPECT_NE(0u, function(client_.get(), f.code, f.codec, f.make()));
    }
    EXPECT_EQ(config, external(0, 130));

    // Descriptions, clock, start, stop and erase.
    zt522_desc_t desc{};
    std::strcpy(desc.temperature[1], "Piec");
    std::strcpy(desc.active[0], "ON");
    ASSERT_EQ(0u, call(client_.get(), 7, zt522_desc_serialize, &desc));
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return record(r.get()) && std::strcmp(r->descriptions.temperature[1], "Piec") == 0;
    }));
    zt522_time_t clock{1767225600};
    const int internal_writes = emu_->count(3);
    ASSERT_EQ(0u, call(client_.get(), 4, zt522_time_serialize, &clock));
    EXPECT_GT(emu_->count(3), internal_writes);
    zt522_log_settings_t start{15, 1, 0, 0};
    ASSERT_EQ(0u, call(client_.get(), 12, zt522_log_settings_serialize, &start));
    EXPECT_GT(emu_->count(11), 0);
    ASSERT_EQ(0u, call<zt522_name_t>(client_.get(), 13, nullptr, nullptr));
    EXPECT_GT(emu_->count(13), 0);
    ASSERT_EQ(0u, call<zt522_name_t>(client_.get(), 11, nullptr, nullptr));
    EXPECT_GT(emu_->count(9), 0);

    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxs::device *d = device();
        return d != nullptr && d->last_log_time != 0;
    }));
    stop();
    EXPECT_GT(rows_in(2, "Lab/Drukarka/T1"), 0);
    EXPECT_GT(rows_in(2, "Lab/Drukarka/IN1"), 0);
    EXPECT_EQ(-1, rows_in(2, "Lab/Drukarka/T3"));
}

// A logger with two temperature channels and one block in its logging memory (the block form of
// the driver's log decoder: time header, samples of 12 bits, counts at its end).
class Zt522LogEngine : public Zt522Engine {
  protected:
    std::string device_path() override {
        std::string path = Zt522Engine::device_path();
        if (path.empty()) return path;
        std::lock_guard<std::mutex> guard(emu_->lock());
        emu_->version[0] = 8; // firmware 1.00.08: the new value offset
        emu_->internal[1155] = 0x03;
        auto &e = emu_->external;
        std::fill(e.begin() + ZT522_LOG_START, e.end(), 0x00);
        uint8_t *p = e.data() + ZT522_LOG_START + 2 * ZT522_BLOCK;
        const uint8_t head[5] = {0x80 | 26, 12 | 0x80, 18, 10, 0};
        std::memcpy(p, head, 5);
        const uint8_t data[6] = {0x34, 0x12, 0x56, 0x01, 0xE0, 0x10};
        std::memcpy(p + 5, data, 6);
        p[125] = 2, p[126] = 2, p[127] = 5;
        return path;
    }
};

TEST_F(Zt522LogEngine, LoggingMemoryAsADatabaseImageAndNoFileLeft) {
    ASSERT_TRUE(vqx_test::wait_until([&] { return device() != nullptr && device()->status == 0; }));
    zt522_log_request_t request{1, 0, 0};
    std::string reply;
    ASSERT_EQ(0u, function(client_.get(), 10, zt522_log_request_serialize, &request, &reply));
    ASSERT_GT(reply.size(), 4u);
    const auto image = home_.root() / "image.fdb";
    {
        std::ofstream out(image, std::ios::binary);
        out.write(reply.data() + 4, std::streamsize(reply.size() - 4));
    }
    // One valid sample of each channel; the second sample reads 0x7FFF on both: no rows.
    EXPECT_EQ(1, rows_in(2, "Lab/Drukarka/T1", "", image.string()));
    EXPECT_EQ(1, rows_in(2, "Lab/Drukarka/T2", "", image.string()));
    // The temporary file and its folder are gone.
    for (const auto &entry : std::filesystem::recursive_directory_iterator(home_.root()))
        EXPECT_EQ(std::string::npos, entry.path().string().find("zt522_image_")) << entry.path();
}

} // namespace
