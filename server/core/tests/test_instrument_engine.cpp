// The small instrument classes end to end: an engine with an incubator, a weather transmitter,
// a hybrid charge controller, a sonic ranging sensor and a pressure transducer, each on a
// serial line whose other end its emulator drives. "list" shows them communicating, each
// device's record decodes with the shared codec to what its driver read, the variables carry
// the emulated readings (an invalid one as its marker), and after the stop the logged series
// are in the main database.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/pbuf.h"
#include "core/server.h"
#include "core/site.h"
#include "core/status.h"
#include "core/vars.h"
#include "devices/device_manager.h"
#include "engine_home.h"
#include "engine_serial.h"
#include "engine_series.h"
#include "engine_site.h"
#include "heracell/hc240.h"
#include "instruments/sr50a.h"
#include "instruments/streams.h"
#include "instruments/wxt520.h"
#include "records/device_records.h"
#include "serial_emu.h"
#include "wsh_sample.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

class InstrumentEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(incubator_.start(serial_emu::hc240,
                                     "0001a0ff:00f0:0x12:ABCD:0000:0001|"
                                     "0037.00:0036.95:0199.00|0005.00:0004.98|0021.00:0020.50|"
                                     "0001.00"));
        ASSERT_TRUE(weather_.start(serial_emu::wxt520,
                                   "0R0,Dm=123D,Sm=2.5M,Ua=45.6P,Pa=1013.2H,Rc=1.23M,Rd=10s,"
                                   "Ri=0.4M,Hc=0.1M,Hd=7s,Hi=0.2M"));
        ASSERT_TRUE(hybrid_.start(serial_emu::wsh, serial_emu::wsh_sample_payload()));
        ASSERT_TRUE(snow_.start(serial_emu::sr50a, "01;1500;180;21.50;01010;"));
        ASSERT_TRUE(well_.start(serial_emu::cs450, "2\r\n SerNum = 12345 \r\n Pressure=1.5 psi\r\n "
                                                   "Therm = -2.34 C\r\nSIG 1"));
        const char *rows[][3] = {
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "HERACELL240"},
            {"device/1", "name", "Inkubator"},
            {"device/1", "id", "11"},
            {"device/1", "path", incubator_.path.c_str()},
            {"device/1", "log_run", "1"},
            {"device/1", "log_period", "1"},
            {"device/2", "type", "WXT520"},
            {"device/2", "name", "Pogoda"},
            {"device/2", "id", "12"},
            {"device/2", "path", weather_.path.c_str()},
            {"device/2", "log_run", "1"},
            {"device/2", "log_period", "1"},
            {"device/3", "type", "WSH"},
            {"device/3", "name", "Hybryda"},
            {"device/3", "id", "13"},
            {"device/3", "path", hybrid_.path.c_str()},
            {"device/3", "power_level", "5000"},
            {"device/3", "voltage_level", "48"},
            {"device/4", "type", "SR50A"},
            {"device/4", "name", "Snieg"},
            {"device/4", "id", "14"},
            {"device/4", "path", snow_.path.c_str()},
            {"device/4", "address", "01"},
            {"device/4", "zero", "2000"},
            {"device/4", "period", "1"},
            {"device/4", "log_run", "1"},
            {"device/4", "log_period", "1"},
            {"device/5", "type", "CS450"},
            {"device/5", "name", "Studnia"},
            {"device/5", "id", "15"},
            {"device/5", "path", well_.path.c_str()},
            {"device/5", "zero", "100"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        client_.reset();
        if (!closed_) srv_.close(nullptr);
    }
    vqxs::device *device(uint32_t id) { return engine_test::site_device(srv_, id); }
    bool var_value(const char *name, uint32_t *value) {
        return engine_test::var_word(srv_, name, value);
    }
    // The device's snapshot decoded with the model table's codec of its type.
    std::vector<uint8_t> decoded_record(uint32_t id, const char *type) {
        const vqxc_device_model_t *model = vqxc_device_model_find(type);
        EXPECT_NE(model, nullptr) << type;
        if (model == nullptr) return {};
        vqxs::device *d = device(id);
        pbuf_t snap;
        pbuf_init(&snap);
        vqxs_device_lock(d);
        EXPECT_EQ(pbuf_assign(&snap, d->snapshot()->data, d->snapshot()->length), 0);
        vqxs_device_unlock(d);
        uint32_t total = 0;
        EXPECT_EQ(pbuf_get_u32(&snap, &total), 0);
        std::vector<uint8_t> record(model->size, 0);
        EXPECT_EQ(model->codec(&snap, PBUF_MODE_DECODE, record.data(), model->version, nullptr), 0)
            << type;
        pbuf_free(&snap);
        return record;
    }

    engine_test::serial_line incubator_, weather_, hybrid_, snow_, well_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    bool closed_ = false;
};

TEST_F(InstrumentEngine, EmulatedInstrumentsArePolledPublishedAndLogged) {
    for (uint32_t id : {11u, 12u, 13u, 14u, 15u}) {
        ASSERT_NE(device(id), nullptr) << id;
        ASSERT_TRUE(vqx_test::wait_until([&] { return device(id)->status == 0; })) << id;
    }
    client_ = engine_test::logged_in(ports_[0], "anna");
    vqx_test::text_reply list;
    ASSERT_EQ(client_->text("list", &list), 0);
    for (const std::string &line :
         {"11;0;Inkubator;HERACELL240;" + incubator_.path, "12;0;Pogoda;WXT520;" + weather_.path,
          "13;0;Hybryda;WSH;" + hybrid_.path, "14;0;Snieg;SR50A;" + snow_.path,
          "15;0;Studnia;CS450;" + well_.path})
        EXPECT_NE(list.data.find(line + "\n"), std::string::npos) << list.data;

    // The records as clients decode them.
    std::vector<uint8_t> bytes = decoded_record(11, "HERACELL240");
    ASSERT_EQ(bytes.size(), sizeof(hc240_data_t));
    hc240_data_t incubator;
    std::memcpy(&incubator, bytes.data(), sizeof incubator);
    EXPECT_EQ(incubator.temperature, 3695);
    EXPECT_EQ(incubator.co2, 498);
    bytes = decoded_record(12, "WXT520");
    ASSERT_EQ(bytes.size(), sizeof(wxt520_values_t));
    wxt520_values_t weather;
    std::memcpy(&weather, bytes.data(), sizeof weather);
    EXPECT_EQ(weather.ua, 456);
    EXPECT_EQ(weather.valid[0], 0); // no temperature in the answer
    EXPECT_EQ(weather.pa, 10132);    // decimals read in the engine's threads too
    bytes = decoded_record(14, "SR50A");
    ASSERT_EQ(bytes.size(), sizeof(sr50a_values_t));
    sr50a_values_t snow;
    std::memcpy(&snow, bytes.data(), sizeof snow);
    EXPECT_EQ(snow.depth, 500);
    // 1.5 psi is 153 mm, 53 beyond the zero offset.
    bytes = decoded_record(15, "CS450");
    ASSERT_EQ(bytes.size(), sizeof(cs450_values_t));
    cs450_values_t well;
    std::memcpy(&well, bytes.data(), sizeof well);
    EXPECT_EQ(well.serial, 12345u);
    EXPECT_EQ(well.level_zeroed, 53);

    struct var_case {
        const char *name;
        uint32_t value;
    };
    const var_case vars[] = {
        {"Inkubator/T", 3695},
        {"Inkubator/CO2", 498},
        {"Pogoda/T", 0x7FFF}, // not in the answer: the invalid marker
        {"Pogoda/RH", 456},
        {"Pogoda/DIR", 123},
        {"Hybryda/Battery voltage", 20 * 201},
        {"Snieg/D", 500},
        {"Studnia/D2", 153},
        {"Studnia/D", 53},
        {"Studnia/T", uint32_t(-23)},
    };
    for (const var_case &v : vars) {
        uint32_t value = 0;
        ASSERT_TRUE(vqx_test::wait_until([&] { return var_value(v.name, &value); })) << v.name;
        EXPECT_EQ(value, v.value) << v.name;
    }

    // A few logs, then the stop: the series are in the main database.
    for (uint32_t id : {11u, 12u, 14u}) {
        uint32_t polls = device(id)->poll_count;
        ASSERT_TRUE(vqx_test::wait_until([&] { return device(id)->poll_count >= polls + 2; }))
            << id;
    }
    client_.reset();
    srv_.close(nullptr);
    closed_ = true;
    struct series_case {
        const char *name;
        const char *value;
    };
    const series_case series[] = {
        {"Lab/Inkubator/T", "3695"},
        {"Lab/Pogoda/RH", "456"},
        {"Lab/Snieg/D", "500"},
    };
    for (const series_case &s : series) {
        std::vector<std::string> values = engine_test::series_values(home_, s.name);
        ASSERT_FALSE(values.empty()) << s.name;
        for (const std::string &v : values)
            EXPECT_EQ(v, s.value) << s.name;
    }
}

} // namespace
