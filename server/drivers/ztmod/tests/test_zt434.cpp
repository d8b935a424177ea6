// The ZT434 module: its current-data layouts and K480 blocks as tables, the settings image, the
// serial-port service's line settings handshake on the fake channel, and the driver on the
// fake channel (current data identifies a module first; the gateway hands out its reading).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/comm/serial_port.h"
#include "common/sys/time.h"
#include "fake_channel.h"
#include "fake_channel_test.h"
#include "modbus/modbus.h"
#include "request_case.h"
#include "ztmod/zt434.h"

namespace {

using bytes = std::vector<uint8_t>;

std::string zt434_str(const bytes &b) { return std::string(b.begin(), b.end()); }

// The frame of a reading, and the block the module sends of it: the frame without its
// leading 0x00 and its CR.
bytes zt434_block_of(const k480_data_t &r) {
    uint8_t frame[K480_FRAME_MAX];
    const size_t n = k480_data_to_frame(&r, frame);
    bytes b = {uint8_t(n - 2)};
    b.insert(b.end(), frame + 1, frame + n - 1);
    return b;
}

// A current-data answer of the format with the K480 block at its place.
bytes zt434_status(uint8_t format, const bytes &block) {
    bytes p(zt434_status_bytes(format), 0);
    for (size_t i = 0; i < p.size(); ++i) p[i] = uint8_t(i);
    const size_t k = format == 1 ? 42 : 58;
    std::fill(p.begin() + long(k), p.end(), 0);
    std::copy(block.begin(), block.end(), p.begin() + long(k));
    return p;
}

TEST(Zt434Codec, CurrentDataByFormatAndItsK480Block) {
    k480_data_t six{};
    six.kind = 6;
    six.k6.serial = 0x0A0B;
    six.k6.value1 = 612;
    six.k6.value2 = -45;
    k480_data_t nine{};
    nine.kind = 9;
    nine.k9.serial = 0x0102;
    for (int i = 0; i < 8; ++i) {
        nine.k9.state[i] = K480_CH_VALID;
        nine.k9.value[i] = int16_t(100 + i);
    }
    nine.k9.avg_state = K480_CH_VALID;
    nine.k9.avg_value = 104;
    bytes full = zt434_block_of(nine);
    ASSERT_EQ(50u, full[0]); // the 52-byte eight-channel frame
    // The module leaves out the five characters of the frame's first field.
    bytes eight = {45};
    eight.insert(eight.end(), full.begin() + 1, full.begin() + 6);
    eight.insert(eight.end(), full.begin() + 11, full.end());
    ASSERT_EQ(46u, eight.size());

    const struct {
        const char *what;
        uint8_t format;
        bytes block;
        uint32_t kind;
    } rows[] = {
        {"ZT-652 in format 1", 1, zt434_block_of(six), 6},
        {"ZT-652 in format 2", 2, zt434_block_of(six), 6},
        {"no sensor", 1, {0}, 0},
        {"longer than a frame", 2, bytes{60}, 1},
        {"eight channels, the first field left out", 1, eight, 9},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const bytes p = zt434_status(row.format, row.block);
        zt434_status_t s;
        ASSERT_EQ(0, zt434_decode_status(p.data(), p.size(), row.format, &s));
        EXPECT_EQ(row.kind, s.k480.kind);
        EXPECT_EQ(0, s.status1);
        EXPECT_EQ(8, s.status3);
        const size_t at = row.format == 1 ? 25 : 41;
        EXPECT_EQ(at, s.bytes[0]);
        EXPECT_EQ(uint32_t(at + 5) << 24 | uint32_t(at + 6) << 16 | uint32_t(at + 7) << 8 | (at + 8),
                  s.counter);
        EXPECT_EQ(uint16_t((at + 9) << 8 | (at + 10)), s.values[0]);
        EXPECT_EQ(row.format == 2 ? 25 : 0, uint8_t(s.name[0]));
        if (row.kind == 6) {
            EXPECT_EQ(612, s.k480.k6.value1);
            EXPECT_EQ(-45, s.k480.k6.value2);
        }
        if (row.kind == 9) {
            // The frame's first field (the average) is the one left out.
            EXPECT_EQ(K480_CH_ABSENT, s.k480.k9.avg_state);
            for (int i = 0; i < 8; ++i) {
                EXPECT_EQ(K480_CH_VALID, s.k480.k9.state[i]) << i;
                EXPECT_EQ(100 + i, s.k480.k9.value[i]) << i;
            }
        }
    }
    // Lengths and formats.
    bytes p = zt434_status(1, zt434_block_of(six));
    zt434_status_t s;
    EXPECT_EQ(13, zt434_decode_status(p.data(), p.size() - 1, 1, &s));
    EXPECT_EQ(13, zt434_decode_status(p.data(), p.size(), 2, &s));
    EXPECT_EQ(0x20000002, zt434_decode_status(p.data(), p.size(), 3, &s));
    // A block whose bytes run past the answer.
    p[42] = 59;
    p.resize(42 + 59);
    k480_data_t d;
    EXPECT_EQ(13, zt434_decode_k480(p.data() + 42, p.size() - 42, &d));
}

TEST(Zt434Codec, SettingsImageByFormat) {
    zt434_settings_t s{};
    s.words[3] = 0xA1B2C3D4;
    strcpy(s.text16, "SIXTEEN");
    strcpy(s.text1, "ONE");
    strcpy(s.text2, "TWO");
    s.bytes[4] = 0x55;
    uint8_t out[62];
    ASSERT_EQ(46u, zt434_encode_settings(&s, 1, out));
    EXPECT_EQ(1, out[0]);
    EXPECT_EQ(0xD4, out[21]);
    EXPECT_EQ("ONE", std::string(reinterpret_cast<char *>(out + 25)));
    EXPECT_EQ("TWO", std::string(reinterpret_cast<char *>(out + 33)));
    EXPECT_EQ(0x55, out[45]);
    ASSERT_EQ(62u, zt434_encode_settings(&s, 2, out));
    EXPECT_EQ("SIXTEEN", std::string(reinterpret_cast<char *>(out + 25)));
    EXPECT_EQ("ONE", std::string(reinterpret_cast<char *>(out + 41)));
    EXPECT_EQ("TWO", std::string(reinterpret_cast<char *>(out + 49)));
    EXPECT_EQ(0x55, out[61]);
    EXPECT_EQ(0u, zt434_encode_settings(&s, 3, out));
}

class Zt434Fake : public vqx_test::fake_channel_test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(10000, 1700000000, 0);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:zt434"));
        ASSERT_EQ(0, comm_device_open(&dev_, "fake:zt434", 0));
        script_ = vqx_test::fake_channel_script("fake:zt434");
    }
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, &dev_zt434_driver);
        comm_device_destroy(&dev_);
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    comm_device_t dev_;
    std::shared_ptr<vqx_test::fake_script> script_;
    void *ctx_ = nullptr;
};

TEST_F(Zt434Fake, PortServiceTakesTheLineSettingsAtOpen) {
    const struct {
        const char *what;
        bool given;
        serial_settings_t settings;
        std::string sent;
        std::string answer;
        int result;
    } rows[] = {
        {"no settings: 9600 8N1", false, {}, zt434_str({0x00, 0x00, 0xA3}), "\r\n", 0},
        {"19200 8E1", true, {19200, SERIAL_DATA_BITS_8, SERIAL_PARITY_EVEN, SERIAL_STOP_ONE, 0},
         zt434_str({0x12, 0x00, 0x51}), "\r\n", 0},
        {"4800 8O1, answer in two pieces", true,
         {4800, SERIAL_DATA_BITS_8, SERIAL_PARITY_ODD, SERIAL_STOP_ONE, 0},
         zt434_str({0x13, 0x01, 0x46}), "\r\n", 0},
        {"not acknowledged", false, {}, zt434_str({0x00, 0x00, 0xA3}), "OK", 13},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        vqx_test::fake_channel_reset();
        comm_device_destroy(&dev_);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:zt434"));
        ASSERT_EQ(0, comm_device_open(&dev_, "fake:zt434", 0));
        script_ = vqx_test::fake_channel_script("fake:zt434");
        script_->control_answer(COMM_CTL_KEEPALIVE, 0).control_answer(COMM_CTL_NODELAY, 0);
        script_->expect(row.sent).answer(row.answer, {1, 1});
        ztmod_port_sub_t port;
        if (row.given) {
            serial_settings_t s = row.settings;
            ASSERT_EQ(0, ztmod_port_settings(&port, sizeof s, &s));
        }
        EXPECT_EQ(row.result, ztmod_port_send_settings(&dev_, &port));
        EXPECT_TRUE(script_->failures().empty()) << script_->report();
        const auto controls = script_->controls();
        ASSERT_EQ(2u, controls.size());
        EXPECT_EQ(uint32_t(COMM_CTL_KEEPALIVE), controls[0].code);
        EXPECT_EQ(std::string(1, '\x01'), controls[1].data);
        EXPECT_EQ(row.result == 0 ? 0 : 1, script_->close_count());
    }
}

std::string zt434_mbap(uint16_t tid, const std::string &pdu) {
    std::string h = {char(tid >> 8), char(tid & 0xFF), 0, 0, char(pdu.size() >> 8), char(pdu.size())};
    return h + pdu;
}

// Records of other sizes, or left out where the request needs them, are refused with nothing
// written to the line; a code without a row stays one the module does not have (50).
TEST_F(Zt434Fake, RequestsOfOtherSizesAreRefusedUnsent) {
    ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt434_driver));
    dev_driver_open_t o{&dev_, "inet:10.1.2.3", modbus_open_param(1)};
    ASSERT_EQ(0, dev_zt434_driver.open(ctx_, &o));
    zt432_ident_t id{};
    zt434_settings_t s{};
    uint8_t accepted = 0;
    uint16_t adc[ZT434_INPUTS]{};
    zt434_calibration_t cal[ZT434_INPUTS]{};
    int16_t factors[2]{};
    const vqx_test::request_case cases[] = {
        {"identity short", ZT434_REQ_IDENTIFY, nullptr, 0, &id, sizeof id - 1},
        {"firmware missing", ZT434_REQ_FIRMWARE, nullptr, 0, nullptr, 0},
        {"settings missing", ZT434_REQ_SETTINGS, nullptr, 0, &accepted, 1},
        {"settings answer long", ZT434_REQ_SETTINGS, &s, sizeof s, adc, 2},
        {"converter values short", ZT434_REQ_ADC, nullptr, 0, adc, sizeof adc - 2},
        {"calibration one entry", ZT434_REQ_GET_CAL, nullptr, 0, cal, sizeof cal[0]},
        {"calibration set missing", ZT434_REQ_SET_CAL, nullptr, 0, nullptr, 0},
        {"conversion one value", ZT434_REQ_CONVERT, adc, 2, factors, sizeof factors},
        {"conversion answer missing", ZT434_REQ_CONVERT, adc, 4, nullptr, 0},
    };
    for (const auto &c : cases) {
        dev_driver_request_t r = c.request();
        EXPECT_EQ(87, dev_zt434_driver.call(ctx_, &r)) << c.what;
    }
    dev_driver_request_t unknown{};
    unknown.code = 9;
    EXPECT_EQ(50, dev_zt434_driver.call(ctx_, &unknown));
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
}

TEST_F(Zt434Fake, CurrentDataIdentifiesFirstAndFeedsTheGateway) {
    ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt434_driver));
    dev_driver_open_t o{&dev_, "inet:10.1.2.3", modbus_open_param(1)};
    ASSERT_EQ(0, dev_zt434_driver.open(ctx_, &o));
    std::string id = zt434_str({1, 0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x03});
    const char *texts[3] = {"TOVRAN", "ZT-434", "2.0"};
    for (int k = 0; k < 3; ++k) {
        id.push_back(char(k));
        id.push_back(char(strlen(texts[k])));
        id += texts[k];
    }
    script_->expect(zt434_mbap(1, zt434_str({1, 0x2B, 0x0E, 0x01, 0x00}))).answer(zt434_mbap(1, id));
    std::string ident(21, '\0');
    ident[20] = 2;
    script_->expect(zt434_mbap(2, zt434_str({1, 0x41}))).answer(zt434_mbap(2, "\x01\x41" + ident));
    k480_data_t six{};
    six.kind = 6;
    six.k6.serial = 7;
    six.k6.value1 = 333;
    const bytes status = zt434_status(2, zt434_block_of(six));
    script_->expect(zt434_mbap(3, zt434_str({1, 0x64})))
        .answer(zt434_mbap(3, "\x01\x64" + zt434_str(status)));

    void *gw = nullptr;
    const dev_subdriver_t &row = dev_zt434_driver.channels[0];
    ASSERT_EQ(0, vqx_context_create(&gw, row.context_size, row.context_type));
    ASSERT_EQ(0, row.attach(ctx_, gw, "anything"));
    uint32_t n = 1;
    uint8_t b = 0;
    EXPECT_EQ(1460, row.read(ctx_, gw, &n, &b, 100));

    zt434_status_t s{};
    ASSERT_EQ(0, dev_request_run<zt434_status_request>(dev_zt434_driver, ctx_, &s));
    EXPECT_EQ(333, s.k480.k6.value1);
    EXPECT_TRUE(script_->done()) << script_->report();
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
    uint8_t frame[K480_FRAME_MAX];
    const size_t len = k480_data_to_frame(&s.k480, frame);
    std::string got;
    for (size_t i = 0; i < len; ++i) {
        n = 1;
        ASSERT_EQ(0, row.read(ctx_, gw, &n, &b, 100));
        got.push_back(char(b));
    }
    EXPECT_EQ(std::string(reinterpret_cast<char *>(frame), len), got);
    vqx_context_destroy(&gw, row.context_type);

    // The pass-through ports go over TCP to port 1000 + n of the module's host.
    void *port = nullptr;
    const dev_subdriver_t &com = dev_zt434_driver.channels[1];
    ASSERT_EQ(0, vqx_context_create(&port, com.context_size, com.context_type));
    comm_register_standard_transports();
    ASSERT_EQ(0, com.attach(ctx_, port, "1"));
    EXPECT_STREQ("inet:tcp/10.1.2.3/1001", static_cast<ztmod_port_sub_t *>(port)->path);
    EXPECT_EQ(0, com.detach(ctx_, port));
    vqx_context_destroy(&port, com.context_type);
}

} // namespace
