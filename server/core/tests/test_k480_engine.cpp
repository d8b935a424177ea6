// K480 transmitters end to end. A ZT652 on a demonstration path: the driver's simulator answers
// its polls, "list" shows it communicating, the site data carries its current-data record in
// the shared codec's form, its variables hold the reading's values, its set-up functions
// answer, and after the stop its logged measurements are in the main database. A ZT661 on a
// serial line with the sensor emulator at the other end of a pty: its variables and record
// are the reading the emulator sent.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "base/status.h"
#include "core/vars.h"
#include "db/fdb/fdb.h"
#include "db/vqxdb.h"
#include "devices/device_manager.h"
#include "devices/k480.h"
#include "k480/k480_driver.h"
#include "peers.h"
#include "pty_pair.h"
#include "engine_home.h"
#include "engine_site.h"
#include "engine_calls.h"
#include "engine_series.h"
#include "isql.h"
#include "records/k480_record.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

class K480Engine : public ::testing::Test {
  protected:
    void SetUp() override {
        const char *rows[][3] = {
            {"site", "name", "Lab"},           {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},         {"device/1", "type", "ZT652"},
            {"device/1", "name", "Czujnik"},   {"device/1", "id", "5"},
            {"device/1", "path", "demo:k480"}, {"device/1", "log_run", "1"},
            {"device/1", "log_period", "1"},   {"device/1", "log_dew_point", "1"},
            {"device/1", "log_enthalpy", "1"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        client_.reset();
        if (!closed_) srv_.close(nullptr);
    }
    vqxs::device *device() { return engine_test::site_device(srv_, 5); }
    int call(uint32_t command, uint32_t parameter, const std::string &data, std::string *out) {
        vqx_test::packet rep;
        EXPECT_EQ(client_->request(command, parameter, data, &rep), 0);
        if (out != nullptr) *out = rep.data;
        return vqxs_packet_code(rep.header.parameter);
    }
    // A variable's validity and value (its cell read as a signed 32-bit number).
    bool var_value(const char *name, int32_t *value) {
        return engine_test::var_value(srv_, name, value);
    }

    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    bool closed_ = false;
};

TEST_F(K480Engine, DemoTransmitterIsPolledEndToEnd) {
    ASSERT_NE(device(), nullptr);
    // The simulator answers once a second.
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->status == 0; }));
    client_ = engine_test::logged_in(ports_[0], "anna");

    vqx_test::text_reply list;
    ASSERT_EQ(client_->text("list", &list), 0);
    EXPECT_EQ(list.status, 0u);
    EXPECT_EQ(list.data, "5;0;Czujnik;ZT652;demo:k480\n");

    // The site data ends with the device's entry: number, record version, status, flags, then
    // the record with its total length first.
    std::string reply;
    ASSERT_EQ(call(9, 0, engine_test::site_data_request({5}), &reply), 0);
    const size_t record_bytes = 4 + 15; // total length, kind 6 reading
    ASSERT_GE(reply.size(), 16 + record_bytes);
    pbuf_t tail;
    pbuf_init(&tail);
    ASSERT_EQ(pbuf_assign(&tail, reply.data() + reply.size() - 16 - record_bytes,
                          uint32_t(16 + record_bytes)),
              0);
    uint32_t head[5];
    for (uint32_t &x : head)
        ASSERT_EQ(pbuf_get_u32(&tail, &x), 0);
    EXPECT_EQ(head[0], 5u);
    EXPECT_EQ(head[1], uint32_t(VQXS_K480_RECORD_VERSION));
    EXPECT_EQ(head[2], 0u);
    EXPECT_EQ(head[4], record_bytes);
    k480_data_t reading;
    ASSERT_EQ(
        vqxs_k480_data_serialize(&tail, PBUF_MODE_DECODE, &reading, int32_t(head[1]), nullptr), 0);
    pbuf_free(&tail);
    EXPECT_EQ(reading.kind, 6u);
    EXPECT_EQ(reading.k6.serial, K480_SIM_FIRST_SERIAL);
    // Humidity drifts within 30.0..60.0 % (its centre lies above), temperature within 10..30 °C.
    EXPECT_GE(reading.k6.value1, 300);
    EXPECT_LE(reading.k6.value1, 700);
    EXPECT_GE(reading.k6.value2, 100);
    EXPECT_LE(reading.k6.value2, 300);
    EXPECT_EQ(device()->serial, int32_t(K480_SIM_FIRST_SERIAL));

    // The variables refresh once a second with the reading's channels.
    int32_t rh = 0, t = 0;
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return var_value("Czujnik/RH", &rh) && var_value("Czujnik/T", &t); }));
    EXPECT_GE(rh, 300);
    EXPECT_LE(rh, 700);
    EXPECT_GE(t, 100);
    EXPECT_LE(t, 300);

    // The set-up functions: 1000 reads {12, char timeout, packet timeout}, 1001 writes them.
    std::string setup;
    ASSERT_EQ(call(8, (K480_FUNC_READ_SETUP << 16) | 5u, "", &setup), 0);
    ASSERT_EQ(setup.size(), 12u);
    const auto *b = reinterpret_cast<const uint8_t *>(setup.data());
    EXPECT_EQ(vqx::get_le32(b), 12u);
    EXPECT_EQ(vqx::get_le32(b + 4), 500u);
    EXPECT_EQ(vqx::get_le32(b + 8), 6000u);
    std::string write(12, '\0');
    auto *w = reinterpret_cast<uint8_t *>(write.data());
    vqx::put_le32(w, 12);
    vqx::put_le32(w + 4, 700);
    vqx::put_le32(w + 8, 8000);
    ASSERT_EQ(call(8, (K480_FUNC_WRITE_SETUP << 16) | 5u, write, nullptr), 0);
    ASSERT_EQ(call(8, (K480_FUNC_READ_SETUP << 16) | 5u, "", &setup), 0);
    ASSERT_EQ(setup.size(), 12u);
    b = reinterpret_cast<const uint8_t *>(setup.data());
    EXPECT_EQ(vqx::get_le32(b + 4), 700u);
    EXPECT_EQ(vqx::get_le32(b + 8), 8000u);
    vqx::put_le32(w + 8, 0); // a packet time-out of 0 is refused
    EXPECT_NE(call(8, (K480_FUNC_WRITE_SETUP << 16) | 5u, write, nullptr), 0);

    // Let a few logs happen, then stop: the measurements are in the main database.
    uint32_t polls = device()->poll_count;
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->poll_count >= polls + 2; }));
    client_.reset();
    srv_.close(nullptr);
    closed_ = true;

    auto values = engine_test::series_values(home_, "Lab/Czujnik/RH");
    ASSERT_FALSE(values.empty());
    for (const std::string &v : values) {
        EXPECT_GE(std::stoi(v), 300);
        EXPECT_LE(std::stoi(v), 700);
    }
    // The derived quantities switched on are logged beside the channels (dew point of 10..30
    // degrees at 30..70 %: -8..24 degrees), the one left off is not.
    const auto dew = engine_test::series_values(home_, "Lab/Czujnik/DP");
    ASSERT_FALSE(dew.empty());
    for (const std::string &v : dew) {
        EXPECT_GE(std::stoi(v), -80);
        EXPECT_LE(std::stoi(v), 240);
    }
    EXPECT_FALSE(engine_test::series_values(home_, "Lab/Czujnik/H").empty());
    EXPECT_TRUE(engine_test::series_values(home_, "Lab/Czujnik/MR").empty());
}

// The engine with a ZT661 on the line whose other end the sensor emulator drives.
class K480EngineSensor : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(pair_.ok()) << pair_.error();
        sensor_ = std::make_unique<vqx_test::child_process>(
            std::vector<std::string>{vqx_test::peer_program("k480_sensor"), pair_.first()});
        ASSERT_TRUE(sensor_->ok());
        ASSERT_TRUE(sensor_->wait_for_output("ready\n", 10000)) << sensor_->output();
        const std::string path = "serial:" + pair_.second();
        const char *rows[][3] = {
            {"device/1", "type", "ZT661"},
            {"device/1", "name", "Stacja"},
            {"device/1", "id", "8"},
            {"device/1", "path", path.c_str()},
            {"device/1", "packet_timeout", "500"},
        };
        engine_test::write_config(home_, rows);
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        srv_.close(nullptr);
        if (sensor_) {
            sensor_->write("quit\n");
            if (sensor_->wait_exit(5000) < 0) sensor_->kill();
        }
    }
    vqxs::device *device() { return engine_test::site_device(srv_, 8); }
    bool var_value(const char *name, int32_t *value) {
        return engine_test::var_value(srv_, name, value);
    }

    vqx_test::pty_pair pair_;
    std::unique_ptr<vqx_test::child_process> sensor_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
};

TEST_F(K480EngineSensor, EmulatedSensorPublishesItsReading) {
    ASSERT_NE(device(), nullptr);
    // A silent line first: the poll listened and gave up, so the channel is open.
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return device()->status == uint32_t(VQXS_DEVICE_STATUS_TIMEOUT); }));
    ASSERT_TRUE(sensor_->write("send 10 777 10132 455 -12\n"));
    ASSERT_TRUE(sensor_->wait_for_output("ok\n", 10000)) << sensor_->output();

    int32_t p = 0, rh = 0, t = 0;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return var_value("Stacja/P", &p) && var_value("Stacja/RH", &rh) &&
               var_value("Stacja/T", &t);
    }));
    EXPECT_EQ(p, 10132);
    EXPECT_EQ(rh, 455);
    EXPECT_EQ(t, -12);

    // The current-data record is the reading, and its snapshot decodes to it.
    vqxs::device *d = device();
    vqxs_device_lock(d);
    k480_data_t record;
    std::memcpy(&record, d->data_record(), sizeof record);
    pbuf_t snap;
    pbuf_init(&snap);
    ASSERT_EQ(pbuf_assign(&snap, d->snapshot()->data, d->snapshot()->length), 0);
    vqxs_device_unlock(d);
    EXPECT_EQ(d->data_size(), uint32_t(VQXS_K480_RECORD_SIZE));
    EXPECT_EQ(record.kind, 10u);
    EXPECT_EQ(record.k10.serial, 777);
    EXPECT_EQ(record.k10.pressure, 10132);
    uint32_t total = 0;
    ASSERT_EQ(pbuf_get_u32(&snap, &total), 0);
    k480_data_t decoded;
    ASSERT_EQ(vqxs_k480_data_serialize(&snap, PBUF_MODE_DECODE, &decoded, VQXS_K480_RECORD_VERSION,
                                       nullptr),
              0);
    pbuf_free(&snap);
    EXPECT_EQ(std::memcmp(&decoded, &record, sizeof record), 0);
}

} // namespace
