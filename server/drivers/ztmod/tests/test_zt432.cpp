// The ZT432 driver against the scripted fake channel, in the module's network form (Modbus
// framing in UDP datagrams): identification, current data feeding the K480 gateways, the
// requests' frames, the cached state forgotten after a failed exchange, and the pass-through
// ports.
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
#include "ztmod/zt432.h"

namespace {

std::string zt_bytes(std::initializer_list<int> list) {
    std::string s;
    for (int b : list) s.push_back(char(b));
    return s;
}

std::string zt_mbap(uint16_t tid, const std::string &pdu) {
    return zt_bytes({tid >> 8, tid & 0xFF, 0, 0, int(pdu.size() >> 8), int(pdu.size() & 0xFF)}) +
           pdu;
}

// The reading the module reports on input 3 (compact type 1: a ZT-652).
const std::string zt_sensor = zt_bytes({0x81, 0x12, 0x34, 0x01, 0xF4, 0x00, 0xE6, 0x00});

class Zt432Fake : public vqx_test::fake_channel_test {
  protected:
    static void SetUpTestSuite() {
        fake_channel_test::SetUpTestSuite();
        comm_register_standard_transports(); // "inet:" for the ports' channels
    }
    void SetUp() override {
        sys_fake_clock_install(10000, 1700000000, 0);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:zt"));
        ASSERT_EQ(0, comm_device_open(&dev_, "fake:zt", 0));
        script_ = vqx_test::fake_channel_script("fake:zt");
        ASSERT_EQ(0, driver_object_create(&ctx_, &dev_zt432_driver));
        dev_driver_open_t o{&dev_, "inet:127.0.0.1", modbus_open_param(1)};
        ASSERT_EQ(0, dev_zt432_driver.open(ctx_, &o));
    }
    void TearDown() override {
        for (auto &s : subs_) {
            const dev_subdriver_t &row = dev_zt432_driver.channels[s.first];
            if (row.detach != nullptr) row.detach(ctx_, s.second);
            vqx_context_destroy(&s.second, row.context_type);
        }
        driver_object_destroy(&ctx_, &dev_zt432_driver);
        comm_device_destroy(&dev_);
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    zt432_ctx_t *ctx() { return static_cast<zt432_ctx_t *>(ctx_); }
    // A request of kind K with its records, made with their sizes.
    template <class K, class... R> int call(R... records) {
        return dev_request_run<K>(dev_zt432_driver, ctx_, records...);
    }
    int call(const vqx_test::request_case &c) {
        return vqx_test::run_case(dev_zt432_driver, ctx_, c);
    }
    // One request and its answer, both as unit + function + data.
    void exchange(const std::string &request, const std::string &answer) {
        script_->expect(zt_mbap(tid_, "\x01" + request));
        script_->answer(zt_mbap(tid_, "\x01" + answer));
        ++tid_;
    }
    // A request the module leaves unanswered through all four attempts.
    void no_answer(const std::string &request) {
        for (int i = 0; i < 4; ++i) {
            script_->expect(zt_mbap(tid_, "\x01" + request));
            script_->time_out();
        }
        ++tid_;
    }
    void identify(uint8_t format, uint32_t firmware, const char *product = "ZT-432") {
        std::string id = zt_bytes({0x2B, 0x0E, 0x01, 0x01, 0x00, 0x00, 0x03});
        const char *texts[3] = {"TOVRAN", product, "1.0"};
        for (int k = 0; k < 3; ++k) {
            id.push_back(char(k));
            id.push_back(char(strlen(texts[k])));
            id += texts[k];
        }
        exchange(zt_bytes({0x2B, 0x0E, 0x01, 0x00}), id);
        if (strcmp(product, "ZT-432") != 0) return;
        std::string a(21, '\0');
        a[12] = char(firmware >> 24), a[13] = char(firmware >> 16);
        a[14] = char(firmware >> 8), a[15] = char(firmware);
        a[20] = char(format);
        exchange("\x41", "\x41" + a);
    }
    // Current data in data format 4: input 1 a voltage, input 3 the sensor, the rest none.
    void status() {
        std::string a(78, '\0');
        a += zt_bytes({1, 0x01, 0x00}) + std::string(1, '\0') + zt_sensor;
        a += std::string(5, '\0');
        a[0] = char(a.size() - 1);
        exchange("\x64", "\x64" + a);
    }
    // A sub-channel of the driver's table, made as the "device:" transport makes it.
    int attach(int row, const char *text, void **sub) {
        const dev_subdriver_t &r = dev_zt432_driver.channels[row];
        EXPECT_EQ(0, vqx_context_create(sub, r.context_size, r.context_type));
        const int rc = r.attach(ctx_, *sub, text);
        if (rc != 0) vqx_context_destroy(sub, r.context_type);
        else subs_.push_back({row, *sub});
        return rc;
    }
    int gateway_read(void *sub, uint32_t count, uint8_t *byte) {
        return dev_zt432_driver.channels[0].read(ctx_, sub, &count, byte, 1000);
    }
    // The whole frame through the gateway, and the time it took.
    std::string gateway_frame(void *sub, uint64_t *ms) {
        const uint64_t start = sys_tick_ms();
        std::string frame;
        for (int i = 0; i < K480_FRAME_MAX; ++i) {
            uint8_t b = 0;
            if (gateway_read(sub, 1, &b) != 0) break;
            frame.push_back(char(b));
            if (b == K480_CR) break;
        }
        *ms = sys_tick_ms() - start;
        return frame;
    }

    comm_device_t dev_;
    std::shared_ptr<vqx_test::fake_script> script_;
    void *ctx_ = nullptr;
    uint16_t tid_ = 1;
    std::vector<std::pair<int, void *>> subs_;
};

TEST_F(Zt432Fake, IdentificationOfAnotherModelIsRefusedAndLeavesTheState) {
    identify(4, 0x01080500);
    zt432_ident_t id{};
    ASSERT_EQ(0, call<zt432_identify_request>(&id));
    EXPECT_EQ(4, id.format);
    EXPECT_EQ(0x01080500u, ctx()->firmware.load());
    EXPECT_TRUE(ctx()->identified.load());
    identify(4, 0, "ZT-434");
    EXPECT_EQ(ZT432_E_OTHER_MODEL, call<zt432_identify_request>(&id));
    EXPECT_TRUE(ctx()->identified.load());
    EXPECT_TRUE(script_->done()) << script_->report();
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
}

TEST_F(Zt432Fake, GatewayHandsOutThePolledReadingUntilAnExchangeFails) {
    void *k3 = nullptr, *k1 = nullptr;
    ASSERT_EQ(0, attach(0, "3", &k3));
    ASSERT_EQ(0, attach(0, "1", &k1));
    // Nothing polled yet: a timeout after the pause.
    uint8_t b = 0;
    uint64_t start = sys_tick_ms();
    EXPECT_EQ(1460, gateway_read(k3, 1, &b));
    EXPECT_EQ(500u, sys_tick_ms() - start);

    identify(4, 0x01080500);
    ASSERT_EQ(0, call<zt432_identify_request>(nullptr));
    status();
    zt432_status_t st{};
    ASSERT_EQ(0, call<zt432_status_request>(&st));
    zt432_input_t inputs[8];
    ASSERT_EQ(0, call<zt432_inputs_request>(&inputs)); // no exchange: request 3 brought them
    EXPECT_EQ(1, inputs[0].kind);
    EXPECT_EQ(0x0100, inputs[0].value16);
    ASSERT_EQ(ZT432_KIND_K480, inputs[2].kind);
    ASSERT_EQ(6u, inputs[2].k480.kind);

    uint8_t want[K480_FRAME_MAX];
    const size_t n = k480_data_to_frame(&inputs[2].k480, want);
    EXPECT_EQ(87, gateway_read(k3, 4, &b));
    uint64_t ms = 0;
    EXPECT_EQ(std::string(reinterpret_cast<char *>(want), n), gateway_frame(k3, &ms));
    EXPECT_EQ(500u, ms); // one pause, before the first byte
    // The byte after CR starts a fresh frame, again after the pause.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(want), n), gateway_frame(k3, &ms));
    EXPECT_EQ(500u, ms);
    // Input 1 holds no K480 sensor.
    EXPECT_EQ(1460, gateway_read(k1, 1, &b));

    // The module stops answering: the readings are gone until the next good poll.
    no_answer("\x64");
    EXPECT_EQ(1460, call<zt432_status_request>(&st));
    EXPECT_FALSE(ctx()->identified.load());
    start = sys_tick_ms();
    EXPECT_EQ(1460, gateway_read(k3, 1, &b));
    EXPECT_EQ(500u, sys_tick_ms() - start);
    status();
    ASSERT_EQ(0, call<zt432_status_request>(&st));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(want), n), gateway_frame(k3, &ms));
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
}

// Records of other sizes, a record left out where the request needs it, or given where it has
// none, are refused (87) with nothing written to the line; a record the request may go without
// is accepted left out.
TEST_F(Zt432Fake, RequestsOfOtherSizesAreRefusedUnsent) {
    zt432_ident_t id{};
    zt432_status_t st{};
    zt432_input_t inputs[ZT432_INPUTS]{};
    uint32_t number = 0;
    zt432_log_record_t rec{};
    zt432_settings_t s{};
    uint8_t accepted = 0;
    zt432_calibration_t cal[ZT432_INPUTS]{};
    int16_t factors[4]{};
    char names[ZT432_INPUTS][9]{};
    ztmod_firmware_t fw{};
    const vqx_test::request_case cases[] = {
        {"identity short", ZT432_REQ_IDENTIFY, nullptr, 0, &id, sizeof id - 1},
        {"identity stray request record", ZT432_REQ_IDENTIFY, &id, 1, &id, sizeof id},
        {"status long", ZT432_REQ_STATUS, nullptr, 0, &st, sizeof st + 1},
        {"inputs one short", ZT432_REQ_INPUTS, nullptr, 0, inputs, sizeof inputs - 1},
        {"firmware missing", ZT432_REQ_FIRMWARE, nullptr, 0, nullptr, 0},
        {"firmware short", ZT432_REQ_FIRMWARE, &fw, sizeof fw - 1, nullptr, 0},
        {"log number missing", ZT432_REQ_LOG, nullptr, 0, &rec, sizeof rec},
        {"log record short", ZT432_REQ_LOG, &number, 4, &rec, sizeof rec - 1},
        {"function 103 with a record", ZT432_REQ_FUNCTION_103, &number, 4, nullptr, 0},
        {"settings missing", ZT432_REQ_SETTINGS, nullptr, 0, &accepted, 1},
        {"settings answer long", ZT432_REQ_SETTINGS, &s, sizeof s, &number, 2},
        {"clock short", ZT432_REQ_CLOCK, &number, 3, nullptr, 0},
        {"calibration one entry", ZT432_REQ_GET_CAL, nullptr, 0, cal, sizeof cal[0]},
        {"calibration set missing", ZT432_REQ_SET_CAL, nullptr, 0, nullptr, 0},
        {"conversion answer short", ZT432_REQ_CAL_CONVERT, cal, sizeof cal[0], factors, 4},
        {"relays short", ZT432_REQ_RELAYS, factors, 2, nullptr, 0},
        {"names short", ZT432_REQ_NAMES1, nullptr, 0, names, sizeof names - 9},
        {"names missing", ZT432_REQ_NAMES2, nullptr, 0, nullptr, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(87, call(c)) << c.what;
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
}

TEST_F(Zt432Fake, RequestsSendTheirFrames) {
    identify(2, 0x01080400);
    ASSERT_EQ(0, call<zt432_identify_request>(nullptr));
    // Settings in data format 2: 74 bytes, the last two zero; the answer byte says accepted.
    zt432_settings_t s{};
    strcpy(s.text1, "A");
    s.word2 = 0xFFFF;
    uint8_t image[204];
    ASSERT_EQ(74u, zt432_encode_settings(&s, 2, image));
    EXPECT_EQ(0, image[72] | image[73]);
    exchange("\x68" + std::string(reinterpret_cast<char *>(image), 74), zt_bytes({0x68, 5}));
    uint8_t accepted = 0;
    ASSERT_EQ(0, call<zt432_settings_request>(&s, &accepted));
    EXPECT_EQ(1, accepted);
    // Clock, high byte first; its 4-byte answer is not examined.
    exchange(zt_bytes({0x69, 0x65, 0x43, 0x21, 0x00}), zt_bytes({0x69, 9, 9, 9, 9}));
    uint32_t clock = 0x65432100;
    ASSERT_EQ(0, call<zt432_clock_request>(&clock));
    // Relays 1, 2, 0, 1 into holding register 1001.
    exchange(zt_bytes({0x06, 0x03, 0xE9, 0x00, 0x49}), zt_bytes({0x06, 0x03, 0xE9, 0x00, 0x49}));
    const uint8_t relays[4] = {1, 2, 0, 1};
    ASSERT_EQ(0, call<zt432_relays_request>(&relays));
    // Function 103 and a log record past the end.
    exchange("\x67", "\x67");
    ASSERT_EQ(0, call<zt432_function_103_request>());
    exchange(zt_bytes({0x66, 0, 0, 0x01, 0x00}), zt_bytes({0x66, 0}));
    uint32_t number = 256;
    zt432_log_record_t rec{};
    ASSERT_EQ(0, call<zt432_log_request>(&number, &rec));
    EXPECT_EQ(0xFFFFFFFFu, rec.number);
    // An answer of the wrong length is refused.
    exchange(zt_bytes({0x69, 1, 2, 3, 4}), zt_bytes({0x69, 1, 2}));
    clock = 0x01020304;
    EXPECT_EQ(13, call<zt432_clock_request>(&clock));
    EXPECT_TRUE(script_->done()) << script_->report();
    EXPECT_TRUE(script_->failures().empty()) << script_->report();

    // Refused before any exchange.
    zt432_scaling_t sc[8];
    EXPECT_EQ(120, call<zt432_get_scaling_request>(&sc));
    EXPECT_EQ(50, call({"code 20", 20, nullptr, 0, nullptr, 0}));
    EXPECT_EQ(50, call({"code 0", 0, nullptr, 0, nullptr, 0}));
    ctx()->format = 13;
    EXPECT_EQ(87, call<zt432_settings_request>(&s, &accepted));
    EXPECT_EQ(13, call<zt432_status_request>(nullptr));
    EXPECT_EQ("", script_->written().substr(script_->written().size()));
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
}

TEST_F(Zt432Fake, PortsReachTheModulesSerialServices) {
    void *sub = nullptr;
    for (const char *bad : {"0", "3", "1x", "", "+1", " 1"})
        EXPECT_EQ(67, attach(1, bad, &sub)) << bad;
    ASSERT_EQ(0, attach(1, "2", &sub));
    auto *port = static_cast<ztmod_port_sub_t *>(sub);
    EXPECT_STREQ("inet:udp/127.0.0.1/1002", port->path);
    EXPECT_EQ(1u, ctx()->ports.size());
    const dev_subdriver_t &row = dev_zt432_driver.channels[1];
    // Not identified yet.
    EXPECT_EQ(2, row.open(ctx_, sub, "2"));

    // Serial settings: 8 data bits and 1 stop bit only, parity none, even or odd.
    const struct {
        serial_settings_t s;
        int result;
        uint8_t format;
        uint16_t divisor;
    } settings[] = {
        {{9600, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, 0}, 0, 0, 0x00A3},
        {{19200, SERIAL_DATA_BITS_8, SERIAL_PARITY_EVEN, SERIAL_STOP_ONE, 0}, 0, 18, 0x0051},
        {{115200, SERIAL_DATA_BITS_8, SERIAL_PARITY_ODD, SERIAL_STOP_ONE, 2}, 0, 19, 14},
        {{9600, SERIAL_DATA_BITS_7, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, 0}, 87, 0, 0},
        {{9600, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_TWO, 0}, 87, 0, 0},
        {{9600, SERIAL_DATA_BITS_8, 3, SERIAL_STOP_ONE, 0}, 87, 0, 0},
        {{0, SERIAL_DATA_BITS_8, SERIAL_PARITY_NONE, SERIAL_STOP_ONE, 0}, 87, 0, 0},
    };
    for (const auto &row_s : settings) {
        port->settings_given = 0;
        serial_settings_t s = row_s.s;
        EXPECT_EQ(row_s.result, row.control(ctx_, sub, COMM_CTL_SERIAL_DEFAULTS, sizeof s, &s));
        if (row_s.result != 0) {
            EXPECT_EQ(0, port->settings_given);
            continue;
        }
        EXPECT_EQ(row_s.format, port->format);
        EXPECT_EQ(row_s.divisor, port->divisor);
    }
    EXPECT_EQ(0, row.control(ctx_, sub, 555, 0, nullptr));

    // Clearing the port's buffers: only firmware 1.8.5.0 and later has the function.
    identify(4, 0x010804FF);
    ASSERT_EQ(0, call<zt432_identify_request>(nullptr));
    EXPECT_EQ(0, row.control(ctx_, sub, ZTMOD_CTL_CLEAR_PORT, 0, nullptr));
    identify(4, 0x01080500);
    ASSERT_EQ(0, call<zt432_identify_request>(nullptr));
    exchange("\x6C", "\x6C");
    EXPECT_EQ(0, row.control(ctx_, sub, ZTMOD_CTL_CLEAR_PORT, 0, nullptr));
    EXPECT_TRUE(script_->done()) << script_->report();
    EXPECT_TRUE(script_->failures().empty()) << script_->report();
}

TEST_F(Zt432Fake, PortsNeedANetworkModule) {
    dev_driver_open_t o{&dev_, "serial:/dev/ttyS0", modbus_open_param(1)};
    ASSERT_EQ(0, dev_zt432_driver.open(ctx_, &o));
    void *sub = nullptr;
    EXPECT_EQ(67, attach(1, "1", &sub));
    EXPECT_TRUE(ctx()->ports.empty());
}

} // namespace
