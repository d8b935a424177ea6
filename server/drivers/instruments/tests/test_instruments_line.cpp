// CO2A, FLOW, PCC50, WSH, MA500, CS450, SR50A, WXT520 and SEMLDA against their emulators on a socat pty: the queries the
// drivers write over the real line pass the instrument's check, and the values come back
// through the line's framing. The meters that talk unasked speak first; the test waits until
// their bytes are in the line's input queue (a reader opened before the driver's, so the
// exclusive open does not keep it out) before the driver reads what has come.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "instruments/simple.h"
#include "instruments/sr50a.h"
#include "instruments/streams.h"
#include "instruments/wxt520.h"
#include "pty_pair.h"
#include "serial_emu.h"
#include "wsh_sample.h"

namespace {

template <typename T> std::string bytes_of(const T &record) {
    return std::string(reinterpret_cast<const char *>(&record), sizeof record);
}

// The CO2A values record has padding after its value: built on zeroed bytes, as the driver's
// output buffer is, so that the padding compares equal.
std::string co2a_bytes(uint32_t type, uint16_t value) {
    co2a_values_t v;
    std::memset(&v, 0, sizeof v);
    v.type = type;
    v.value = value;
    return bytes_of(v);
}

// The record sizes of each driver's read request; the SEMLDA's text is its length with its end.
struct read_sizes_t {
    const dev_driver_t *driver;
    uint32_t size1;
    bool text;
    uint32_t size2;
};
template <class K> read_sizes_t read_sizes(const dev_driver_t *driver) {
    return {driver, K::in::size, K::in::variable, K::out::size};
}
read_sizes_t line_read_sizes(const dev_driver_t *driver, const void *request) {
    const read_sizes_t rows[] = {
        read_sizes<co2a_read_request>(&dev_co2a_driver),
        read_sizes<flow_read_request>(&dev_flow_driver),
        read_sizes<pcc50_read_request>(&dev_pcc50_driver),
        read_sizes<wsh_read_request>(&dev_wsh_driver),
        read_sizes<wxt520_poll_request>(&dev_wxt520_driver),
        read_sizes<sr50a_read_request>(&dev_sr50a_driver),
        read_sizes<ma500_read_request>(&dev_ma500_driver),
        read_sizes<cs450_read_request>(&dev_cs450_driver),
        read_sizes<semlda_send_request>(&dev_semlda_driver),
    };
    for (read_sizes_t row : rows) {
        if (row.driver != driver) continue;
        if (row.text) row.size1 = uint32_t(strlen(static_cast<const char *>(request)) + 1);
        return row;
    }
    return {driver, 0, false, 0};
}

struct line_case_t {
    const char *what;
    const dev_driver_t *driver;
    const serial_emu::row_t *row;
    const void *open_param;
    std::string reading;
    const void *request; // param1
    int result;
    std::string values;              // the values record expected (empty: none)
    std::vector<std::string> heard;  // what the instrument hears, in order
};

// P = 5000 and V = 48: voltages x 20, powers x 1 (x 48 / 24), currents x 4.
wsh_values_t wsh_expected() {
    wsh_values_t v{};
    const uint8_t flags[9] = {1, 0, 1, 0, 1, 0, 1, 0, 1};
    memcpy(v.flags, flags, sizeof flags);
    v.battery_voltage = 20 * 201;
    v.wind_voltage = 20 * 100;
    v.pv_voltage = 20 * 3;
    v.wind_power = 1035 * 48 / 24;
    v.pv_power = 65 * 48 / 24;
    v.wind_current = 4 * 21;
    v.pv_current = 4 * 4;
    v.byte26 = 0xAA;
    v.byte27 = 0xBB;
    v.valid = 1;
    return v;
}

std::string wsh_query() {
    uint8_t q[WSH_FRAME];
    wsh_query_frame(q);
    return std::string(reinterpret_cast<const char *>(q), sizeof q);
}

const wsh_request_t g_levels{5000, 48};

// -3.5C is -34 (x 10 + 0.5, truncated toward zero); every value read and valid.
wxt520_values_t wxt520_all() {
    wxt520_values_t v{};
    v.ta = -34, v.ua = 456, v.pa = 10132, v.sm = 25, v.dm = 123, v.rc = 123, v.rd = 10, v.ri = 4;
    v.hc = 1, v.hd = 7, v.hi = 2;
    memset(v.valid, 1, sizeof v.valid);
    return v;
}

// A value error leaves Ta invalid while Pa is still read.
wxt520_values_t wxt520_value_error() {
    wxt520_values_t v{};
    v.pa = 10132;
    v.valid[4] = 1;
    return v;
}

// The identification the emulator gives (serial 12345, versions 1.2 and 3.4, numbers 100 and
// 200) and a measurement with unit 3 (mm) and 2000 mm to the ground.
sr50a_values_t sr50a_expected(int32_t depth, int16_t temperature, uint16_t quality, uint8_t quality_class,
                              uint8_t flags) {
    sr50a_values_t v{};
    v.address[0] = '0', v.address[1] = '1';
    v.serial = 12345;
    v.version1[0] = 1, v.version1[1] = 2, v.version2[0] = 3, v.version2[1] = 4;
    v.number1 = 100, v.number2 = 200;
    v.depth = depth, v.temperature = temperature, v.quality = quality, v.quality_class = quality_class;
    v.flags = flags, v.unit = 3, v.distance_to_ground_set = 1;
    return v;
}

const sr50a_request_t g_sr50a{{'0', '1'}, int16_t(-125), 2000, 3};

// Pressure 1.5: level 1.5 x 102.19 = 153 mm, 53 beyond the zero offset of 100.
cs450_values_t cs450_expected() {
    cs450_values_t v;
    memset(&v, 0, sizeof v);
    v.level = 153, v.level_zeroed = 53, v.temperature = -23, v.temperature_valid = 1;
    v.pressure = 150, v.pressure_valid = 1, v.serial = 12345, v.serial_valid = 1;
    return v;
}

const int32_t g_cs450_offset = 100;

const void *const g_wxt520_address = reinterpret_cast<const void *>(uintptr_t('0'));

class InstrumentLine : public ::testing::TestWithParam<line_case_t> {
  protected:
    void SetUp() override {
        sys_fake_clock_install(100000, 1797577689, 0);
        ASSERT_EQ(comm_device_library_init(), 0);
        ASSERT_EQ(comm_register_standard_transports(), 0);
        comm_device_init(&dev_);
    }
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, GetParam().driver);
        comm_device_destroy(&dev_);
        comm_device_library_cleanup();
        sys_fake_clock_remove();
        if (watch_ >= 0) close(watch_);
    }
    // Waits (bounded) until the line's input queue holds n bytes.
    bool wait_queued(int n) {
        for (int round = 0; round < 500; ++round) {
            int queued = 0;
            if (ioctl(watch_, FIONREAD, &queued) == 0 && queued >= n) return true;
            poll(nullptr, 0, 10); // the socat child moves the bytes
        }
        return false;
    }
    comm_device_t dev_;
    void *ctx_ = nullptr;
    int watch_ = -1;
};

TEST_P(InstrumentLine, ReadsThroughTheRealLine) {
    const line_case_t &t = GetParam();
    vqx_test::pty_pair pty;
    ASSERT_TRUE(pty.ok()) << pty.error();
    serial_emu::emulator meter(vqx_test::pty_pair::target(pty.second()), *t.row);
    ASSERT_TRUE(meter.ok());
    const std::string tty = vqx_test::pty_pair::target(pty.first());
    watch_ = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(watch_, 0);
    const std::string path = "serial:" + tty;
    ASSERT_EQ(comm_device_create(&dev_, path.c_str()), 0);
    ASSERT_EQ(comm_device_open(&dev_, path.c_str(), 0), 0);
    ASSERT_EQ(driver_object_create(&ctx_, t.driver), 0);
    dev_driver_open_t o{&dev_, path.c_str(), t.open_param};
    ASSERT_EQ(t.driver->open(ctx_, &o), 0);
    meter.set_reading(t.reading);
    if (t.row->speak != nullptr) {
        meter.speak(t.reading);
        ASSERT_TRUE(wait_queued(int(t.row->speak(t.reading).size()))) << t.what;
    }
    std::vector<uint8_t> out(64, 0);
    dev_driver_request_t r{INSTRUMENT_READ, const_cast<void *>(t.request), out.data(), nullptr, nullptr, nullptr};
    const read_sizes_t sizes = line_read_sizes(t.driver, t.request);
    r.size1 = sizes.size1;
    r.size2 = sizes.size2;
    EXPECT_EQ(t.driver->call(ctx_, &r), t.result) << t.what;
    if (!t.values.empty()) {
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(out.data()), t.values.size()), t.values) << t.what;
    }
    const std::vector<serial_emu::heard_t> heard = meter.wait_heard(t.heard.size());
    ASSERT_EQ(heard.size(), t.heard.size()) << t.what;
    for (size_t i = 0; i < heard.size(); ++i) {
        EXPECT_TRUE(heard[i].good) << t.what << " request " << i;
        EXPECT_EQ(heard[i].bytes, t.heard[i]) << t.what << " request " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Instruments, InstrumentLine,
    ::testing::Values(
        line_case_t{"co2a ee80", &dev_co2a_driver, &serial_emu::co2a, "EE80", "3", nullptr, 0,
                    co2a_bytes(3, 625), {}},
        line_case_t{"co2a fuji", &dev_co2a_driver, &serial_emu::co2a, "FUJI", "1500", nullptr, 0,
                    co2a_bytes(1, 86), {}},
        line_case_t{"co2a unknown type", &dev_co2a_driver, &serial_emu::co2a, "EE-80", "3", nullptr, 0,
                    co2a_bytes(255, 0xFFFF), {}},
        line_case_t{"flow", &dev_flow_driver, &serial_emu::flow, nullptr, "10000 1000000", nullptr, 0,
                    bytes_of(flow_values_t{0, 10000, 1000000}), {}},
        line_case_t{"pcc50 full scale", &dev_pcc50_driver, &serial_emu::pcc50, nullptr, "03800", nullptr, 0,
                    bytes_of(pcc50_values_t{10000}), {"\x23\x3F\x21"}},
        line_case_t{"pcc50 zero", &dev_pcc50_driver, &serial_emu::pcc50, nullptr, "00100", nullptr, 0,
                    bytes_of(pcc50_values_t{0}), {"\x23\x3F\x21"}},
        line_case_t{"wsh", &dev_wsh_driver, &serial_emu::wsh, nullptr,
                    serial_emu::wsh_sample_payload(), &g_levels, 0, bytes_of(wsh_expected()),
                    {wsh_query()}},
        line_case_t{"wxt520 values", &dev_wxt520_driver, &serial_emu::wxt520, g_wxt520_address,
                    "0R0,Dm=123D,Sm=2.5M,Ta=-3.5C,Ua=45.6P,Pa=1013.2H,Rc=1.23M,Rd=10s,Ri=0.4M,Hc=0.1M,Hd=7s,Hi=0.2M",
                    nullptr, 0, bytes_of(wxt520_all()), {"0rBVT\r\n"}},
        line_case_t{"wxt520 value error", &dev_wxt520_driver, &serial_emu::wxt520, g_wxt520_address,
                    "0R0,Ta=2x5C,Pa=1013.2H", nullptr, 0, bytes_of(wxt520_value_error()), {"0rBVT\r\n"}},
        // Nothing measured: depth -1, quality class none; poor quality 180 with the flags.
        line_case_t{"sr50a nothing measured", &dev_sr50a_driver, &serial_emu::sr50a, nullptr,
                    "01;-999;0;-999.00;11111;", &g_sr50a, 0,
                    bytes_of(sr50a_expected(-1, int16_t(0x8000), 0, 1, 0)),
                    {"t01;-1.25\r", "i01\r", "p01\r"}},
        line_case_t{"sr50a poor", &dev_sr50a_driver, &serial_emu::sr50a, nullptr, "01;1500;180;21.50;01010;",
                    &g_sr50a, 0, bytes_of(sr50a_expected(500, 2150, 180, 4, 21)),
                    {"t01;-1.25\r", "i01\r", "p01\r"}},
        line_case_t{"sr50a quality 210 fails", &dev_sr50a_driver, &serial_emu::sr50a, nullptr,
                    "01;1500;210;0.00;11111;", &g_sr50a, 13, "", {"t01;-1.25\r", "i01\r", "p01\r"}},
        // Woken by its byte, the meter's line is read until the line goes quiet.
        line_case_t{"ma500", &dev_ma500_driver, &serial_emu::ma500, nullptr, "p 12.34 Pa f 5.6 m/s b 1.013 bar",
                    nullptr, 0, bytes_of(ma500_values_t{1234, 56, 101}), {std::string(1, '\0')}},
        line_case_t{"cs450", &dev_cs450_driver, &serial_emu::cs450, nullptr,
                    "2\r\n SerNum = 12345 \r\n Pressure=1.5 psi\r\n Therm = -2.34 C\r\nSIG 1", &g_cs450_offset, 0,
                    bytes_of(cs450_expected()), {"\r\r\r\r\r", "2\r"}},
        line_case_t{"semlda cut to 16", &dev_semlda_driver, &serial_emu::semlda, nullptr, "", "Twenty characters ab",
                    0, "", {"\x02" "Twenty character" "\x03"}}),
    [](const ::testing::TestParamInfo<line_case_t> &info) {
        std::string name = info.param.what;
        for (char &ch : name)
            if (ch == ' ') ch = '_';
        return name;
    });

} // namespace
