// Other makers' instruments and a text display end to end: an engine with an analog input
// module, a flow meter and a frequency inverter on libmodbus slaves, a pressure meter and a differential-pressure
// meter on serial lines driven by their emulators, two text displays showing the pressure and
// the inverter's frequency, and a network camera served by lighttpd. "list" shows them running, the
// site data (command 9) carries their records as the shared codecs decode them, the display
// shows the variable and then an alarm message handed to it through the driver-call query, and
// after the stop the main database holds the logged series (none for a switched-off input) and
// the row of the camera's image, which lies in the camera directory, and the camera's password
// is in no log file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <filesystem>

#include "camera_peers.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "base/status.h"
#include "devices/device_manager.h"
#include "devices/display_class.h"
#include "engine_home.h"
#include "engine_run.h"
#include "engine_serial.h"
#include "engine_series.h"
#include "engine_site.h"
#include "engine_calls.h"
#include "modbus_slave.h"
#include "records/device_records.h"
#include "records/instrument_records.h"
#include "records/meter_records.h"
#include "serial_emu.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

class MeterDisplayEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        // Inputs 1 and 2 on, input 3 off: +-10 V, 0xC000 is +5 V.
        analog_.set_holding(220, 0x03);
        for (int i = 0; i < 8; ++i)
            analog_.set_holding(200 + i, 8);
        analog_.set_input(0, 0xC000);
        analog_.set_input(1, 0x4000);
        analog_.set_input(2, 0xC000);
        ASSERT_EQ(0, analog_.start_tcp()) << analog_.error();
        flow_.set_input(1, 0x3F80); // Q = 1.0 m3/h
        flow_.set_input(1000, 7);
        ASSERT_EQ(0, flow_.start_tcp()) << flow_.error();
        ASSERT_EQ(0, inverter_.start_tcp()) << inverter_.error();
        inverter_path_ = "inet:tcp/127.0.0.1/" + std::to_string(inverter_.port());
        analog_path_ = "inet:tcp/127.0.0.1/" + std::to_string(analog_.port());
        flow_path_ = "inet:tcp/127.0.0.1/" + std::to_string(flow_.port());
        ASSERT_TRUE(meter_.start(serial_emu::pcc50, "03800"));
        ASSERT_TRUE(display_.start(serial_emu::asc105, ""));
        ASSERT_TRUE(letters_.start(serial_emu::mml16r, ""));
        ASSERT_TRUE(mano_.start(serial_emu::ma500, "p 12.34 Pa f 5.6 m/s b 1.013 bar"));
        ASSERT_TRUE(camera_.ok()) << camera_.error();
        camera_path_ = "inet:127.0.0.1/" + std::to_string(camera_.port());
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "ADAM4017"},
            {"device/1", "name", "Analog"},
            {"device/1", "id", "21"},
            {"device/1", "path", analog_path_.c_str()},
            {"device/1", "address", "5"},
            {"device/1", "log_run", "1"},
            {"device/1", "log_period", "1"},
            {"device/2", "type", "MPP04"},
            {"device/2", "name", "Przeplyw"},
            {"device/2", "id", "22"},
            {"device/2", "path", flow_path_.c_str()},
            {"device/2", "address", "6"},
            {"device/2", "log_run", "1"},
            {"device/2", "log_period", "1"},
            {"device/3", "type", "PCC50"},
            {"device/3", "name", "Cisnienie"},
            {"device/3", "id", "23"},
            {"device/3", "path", meter_.path.c_str()},
            {"device/3", "log_run", "1"},
            {"device/3", "log_period", "1"},
            {"device/4", "type", "ASC105"},
            {"device/4", "name", "Tablica"},
            {"device/4", "id", "24"},
            {"device/4", "path", display_.path.c_str()},
            {"device/4", "var1", "Cisnienie/P"},
            {"device/5", "type", "MA500"},
            {"device/5", "name", "Mano"},
            {"device/5", "id", "25"},
            {"device/5", "path", mano_.path.c_str()},
            {"device/6", "type", "CAMERA"},
            {"device/6", "name", "Kamera"},
            {"device/6", "id", "26"},
            {"device/6", "path", camera_path_.c_str()},
            {"device/6", "model", "1"},
            {"device/6", "ref", "Plac"},
            {"device/6", "username", "u"},
            {"device/6", "password", "tajne"},
            {"device/7", "type", "ODE2"},
            {"device/7", "name", "Wentylator"},
            {"device/7", "id", "27"},
            {"device/7", "path", inverter_path_.c_str()},
            {"device/7", "ode2_speed", "120"},
            {"device/7", "ode2_mode", "1"},
            {"device/7", "ode2_speed_limit", "0"},
            {"device/7", "log_run", "1"},
            {"device/7", "log_period", "1"},
            {"device/8", "type", "MML16R"},
            {"device/8", "name", "Napis"},
            {"device/8", "id", "28"},
            {"device/8", "path", letters_.path.c_str()},
            {"device/8", "var1", "Wentylator/V"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        client_.reset();
        if (!closed_) srv_.close(nullptr);
        analog_.stop();
        flow_.stop();
        inverter_.stop();
    }
    vqxs::device *device(uint32_t id) { return engine_test::site_device(srv_, id); }
    int call(uint32_t command, uint32_t parameter, const std::string &data, std::string *out) {
        vqx_test::packet rep;
        EXPECT_EQ(client_->request(command, parameter, data, &rep), 0);
        if (out != nullptr) *out = rep.data;
        return vqxs_packet_code(rep.header.parameter);
    }

    vqx_test::modbus_slave analog_{5}, flow_{6}, inverter_{1};
    std::string analog_path_, flow_path_, inverter_path_;
    engine_test::serial_line meter_, display_, mano_, letters_;
    camera_test::lighttpd_peer camera_{"u", "tajne",
                                       {{"/GetDeviceInfo", "<?xml version=\"1.0\"?>\n<DeviceInfo>\n"
                                                           "<brand type=\"string\">Acme</brand>\n"
                                                           "<model type=\"string\">PX</model>\n"
                                                           "<hardwareVersion type=\"string\">1.2</hardwareVersion>\n"
                                                           "<mac type=\"string\">00:1a:2b:3c:4d:5e</mac>\n"
                                                           "</DeviceInfo>\n"},
                                        {"/GetSnapshot/0", std::string("\xFF\xD8obraz\xFF\xD9")}}};
    std::string camera_path_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    bool closed_ = false;
};

// A device's entry at the end of the site data: number, record version, status, flags, then
// its record (total length first).
struct mdeng_entry {
    uint32_t id, version, status, flags;
    std::string record; // with its total length
};

TEST_F(MeterDisplayEngine, InstrumentsAndDisplayArePolledShownAndLogged) {
    const std::vector<uint32_t> ids = {21, 22, 23, 24, 25, 26, 27, 28};
    ASSERT_TRUE(engine_test::devices_answer(srv_, ids));
    client_ = engine_test::logged_in(ports_[0], "anna");
    engine_test::expect_listed(*client_, {
                                          "21;0;Analog;ADAM4017;" + analog_path_,
                                          "22;0;Przeplyw;MPP04;" + flow_path_,
                                          "23;0;Cisnienie;PCC50;" + meter_.path,
                                          "24;0;Tablica;ASC105;" + display_.path,
                                          "25;0;Mano;MA500;" + mano_.path,
                                          "26;0;Kamera;CAMERA;" + camera_path_,
                                          "27;0;Wentylator;ODE2;" + inverter_path_,
                                          "28;0;Napis;MML16R;" + letters_.path});

    // The site data: every device watched; the device entries close it, in the site's order,
    // each record of the fixed size its codec gives.
    std::string reply;
    ASSERT_EQ(call(9, 0, engine_test::site_data_request({std::begin(ids), std::end(ids)}), &reply),
              0);
    const char *types[] = {"ADAM4017", "MPP04", "PCC50", "ASC105",
                           "MA500",    "CAMERA", "ODE2",  "MML16R"};
    const uint32_t wire[] = {8 * 11, 7 * 4 + 3 * 2, 2, 2, 12, sizeof(camera_info_t), 3, 2};
    size_t tail = 0;
    for (uint32_t w : wire)
        tail += 16 + 4 + w;
    ASSERT_GE(reply.size(), tail);
    pbuf_t in;
    pbuf_init(&in);
    ASSERT_EQ(pbuf_assign(&in, reply.data() + reply.size() - tail, uint32_t(tail)), 0);
    vqxs_adam4017_data_t analog{};
    vqxs_mpp04_data_t flow{};
    pcc50_data_t pressure{};
    int16_t shown = -1;
    ma500_data_t mano{};
    camera_info_t camera{};
    ode2_data_t inverter{};
    int16_t lettered = -1;
    void *records[] = {&analog, &flow, &pressure, &shown, &mano, &camera, &inverter, &lettered};
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(types[i]);
        uint32_t head[5];
        for (uint32_t &x : head)
            ASSERT_EQ(pbuf_get_u32(&in, &x), 0);
        EXPECT_EQ(head[0], ids[i]);
        EXPECT_EQ(head[2], 0u);
        EXPECT_EQ(head[4], 4 + wire[i]);
        const vqxc_device_model_t *model = vqxc_device_model_find(types[i]);
        ASSERT_NE(model, nullptr);
        ASSERT_EQ(model->codec(&in, PBUF_MODE_DECODE, records[i], int32_t(head[1]), nullptr), 0);
    }
    EXPECT_EQ(in.cursor, in.length);
    pbuf_free(&in);
    EXPECT_FLOAT_EQ(analog.channels[0].value, 5.0f);
    EXPECT_FLOAT_EQ(analog.channels[1].value, -5.0f);
    EXPECT_EQ(analog.channels[2].enabled, 0);
    EXPECT_FLOAT_EQ(analog.channels[2].value, 0.0f);
    EXPECT_FLOAT_EQ(flow.values[0], 1.0f);
    EXPECT_EQ(flow.input_1000, 7);
    EXPECT_EQ(pressure.pressure, 10000); // 3800 counts are 100.00 kPa
    EXPECT_EQ(mano.pressure, 1234);
    EXPECT_EQ(mano.velocity, 56);
    EXPECT_EQ(mano.barometer, 101);
    EXPECT_STREQ(camera.maker, "Acme");
    EXPECT_STREQ(camera.model, "PX");
    // The inverter runs at the configured 12.0 Hz: set point and run word written.
    EXPECT_EQ(inverter.frequency, 120);
    EXPECT_EQ(inverter.mode, 1);
    EXPECT_EQ(inverter_.holding(1), 120);
    EXPECT_EQ(inverter_.holding(0), 1);
    struct var_case {
        const char *name;
        uint32_t word;
    };
    const var_case vars[] = {
        {"Analog/V1", 0x40A00000u}, // 5.0f
        {"Analog/V3", 0u},          // switched off: 0.0
        {"Przeplyw/Q", 0x3F800000u},
        {"Cisnienie/P", 10000},
        {"Mano/P", 1234},
        {"Mano/Flow", 56},
        {"Wentylator/V", 120},
    };
    for (const var_case &v : vars) {
        uint32_t word = 0;
        ASSERT_TRUE(vqx_test::wait_until([&] { return engine_test::var_word(srv_, v.name, &word); }))
            << v.name;
        EXPECT_EQ(word, v.word) << v.name;
    }

    // The display shows the meter's pressure, then the alarm message in its place.
    // Its first step may come before the meter's first reading ("-"); the next one, a display
    // step later (up to about 15 s), shows the value.
    auto shows_value = [&] { return display_.heard_text("100.00"); };
    ASSERT_TRUE(vqx_test::wait_until(shows_value) || vqx_test::wait_until(shows_value)) << [&] {
        std::string all;
        for (const serial_emu::heard_t &h : display_.emu->heard())
            all += (h.good ? "+ " : "- ") + h.bytes.substr(h.bytes.size() > 150 ? 137 : 0) + "\n";
        return all;
    }();
    ASSERT_EQ(engine_test::display_message(device(24), 7, "Za wysokie cisnienie"), 0);
    // The letter board shows the inverter's frequency (0.1 Hz: "12.0").
    auto letters_show = [&] { return letters_.heard_text("12.0"); };
    ASSERT_TRUE(vqx_test::wait_until(letters_show) || vqx_test::wait_until(letters_show)) << [&] {
        std::string all;
        for (const serial_emu::heard_t &h : letters_.emu->heard())
            all += (h.good ? "+ " : "- ") + h.bytes + "\n";
        return all;
    }();

    // The board gets the message as "ALARM" and its text, with its own marks between words.
    ASSERT_TRUE(vqx_test::wait_until([&] { return display_.heard_text("ALARM Za"); }))
        << [&] {
               std::string all;
               for (const serial_emu::heard_t &h : display_.emu->heard())
                   all += (h.good ? "+ " : "- ") +
                          h.bytes.substr(h.bytes.size() > 150 ? 137 : 0) + "\n";
               return all + "pending " + display_.emu->pending();
           }();

    // A few logs, then the stop: the series are in the main database.
    for (uint32_t id : {21u, 22u, 23u, 27u}) {
        const uint32_t polls = device(id)->poll_count;
        ASSERT_TRUE(vqx_test::wait_until([&] { return device(id)->poll_count >= polls + 2; }))
            << id;
    }
    client_.reset();
    srv_.close(nullptr);
    closed_ = true;
    struct series_case {
        const char *name;
        double value;
    };
    const series_case series[] = {
        {"Lab/Analog/V1", 5.0},
        {"Lab/Analog/V2", -5.0},
        {"Lab/Przeplyw/Q", 1.0},
        {"Lab/Cisnienie/P", 10000.0}, // stored in hundredths of kPa
        {"Lab/Wentylator/V", 120.0},
    };
    for (const series_case &s : series) {
        const std::vector<std::string> values = engine_test::series_values(home_, s.name, false);
        ASSERT_FALSE(values.empty()) << s.name;
        for (const std::string &v : values)
            EXPECT_DOUBLE_EQ(std::stod(v), s.value) << s.name;
    }
    // The camera's first poll took an image into the camera directory and recorded its row.
    std::vector<std::filesystem::path> images;
    for (const auto &e : std::filesystem::directory_iterator(home_.path(VQXS_PATH_CAMERA)))
        images.push_back(e.path());
    ASSERT_FALSE(images.empty());
    for (const auto &image : images)
        EXPECT_EQ(image.filename().string().substr(0, 16), "Plac - Kamera - ") << image;
    const std::vector<std::string> image_tables = engine_test::matches(
        engine_test::isql_main(home_,
                               "SELECT 'ID=' || id || '|' FROM tables WHERE name = 'Kamera';"),
        "ID=([0-9]+)\\|");
    ASSERT_EQ(image_tables.size(), 1u);
    const std::vector<std::string> rows = engine_test::matches(
        engine_test::isql_main(home_, "SELECT 'N=' || COUNT(*) || '|' FROM table" +
                                          image_tables[0] + ";"),
        "N=([0-9]+)\\|");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], std::to_string(images.size()));

    // The camera's password went to the camera only, never into a log file.
    size_t log_files = 0;
    EXPECT_TRUE(engine_test::logs_holding(home_, "tajne", &log_files).empty());
    EXPECT_GT(log_files, 0u);

    // The switched-off input is no series.
    const std::string out = engine_test::isql_main(
        home_, "SELECT 'ID=' || id || '|' FROM tables WHERE name = 'Lab/Analog/V3';");
    EXPECT_TRUE(engine_test::matches(out, "ID=([0-9]+)\\|").empty()) << out;
}

} // namespace
