// The ZT436 module: the command set its identification selects, its K480 blocks and status
// layouts as tables, and the driver against the module emulator in command sets 1..3 over
// UDP on loopback (status with a K480 sensor through the gateway, the configuration's
// read-modify-write behind its access text, the clock).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "modbus/modbus.h"
#include "zt432_emu.h"
#include "ztmod_emulated.h"
#include "ztmod/zt436.h"

namespace {

using bytes = std::vector<uint8_t>;

TEST(Zt436Codec, IdentificationChoosesTheCommandSet) {
    const struct {
        uint8_t major, minor, o30;
        uint8_t protocol, state, high, low;
    } rows[] = {
        {2, 0, 0x00, 0, 1, 0, 0}, {2, 0, 0x01, 1, 0, 1, 1}, {2, 0, 0x03, 3, 0, 3, 3},
        {2, 0, 0x04, 0, 2, 4, 4}, {2, 0, 0x21, 2, 0, 2, 1}, {2, 0, 0x52, 3, 0, 5, 2},
        {2, 0, 0x45, 0, 2, 4, 5}, {1, 3, 0x45, 1, 0, 1, 1}, // firmware 1.3: always set 1
        {1, 4, 0x02, 2, 0, 2, 2},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.major) << "." << int(row.minor) << " o30 "
                                        << std::hex << int(row.o30));
        bytes o(31, 0);
        o[22] = row.major;
        o[23] = row.minor;
        o[30] = row.o30;
        zt436_ident_t id;
        ASSERT_EQ(0, zt436_decode_ident(o.data(), o.size(), &id));
        EXPECT_EQ(row.protocol, id.protocol);
        EXPECT_EQ(row.state, id.state);
        EXPECT_EQ(row.high, id.protocol_high);
        EXPECT_EQ(row.low, id.protocol_low);
        EXPECT_EQ(3, id.constant);
    }
    zt436_ident_t id;
    const bytes short_object(30, 0);
    EXPECT_EQ(13, zt436_decode_ident(short_object.data(), short_object.size(), &id));
}

bytes be16(int v) { return {uint8_t(uint16_t(v) >> 8), uint8_t(v)}; }
bytes be32(uint32_t v) { return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)}; }

TEST(Zt436Codec, K480Blocks) {
    // Eight 16-bit channels: 10, -20, absent, 40 (mask bit: error, still counted), rest absent.
    bytes narrow = {255, 0x12, 0x34, 1, 0x08};
    for (int v : {10, -20, -32768, 40, -32768, -32768, -32768, -32768}) {
        const bytes b = be16(v);
        narrow.insert(narrow.end(), b.begin(), b.end());
    }
    bytes none = {255, 0, 1, 0, 0};
    for (int i = 0; i < 8; ++i) none.insert(none.end(), {0x80, 0x00});
    bytes wide = {254, 0x00, 0x07, 0xEE, 0xEE, 0, 0x01};
    for (uint32_t v : {100000u, 1000000000u, uint32_t(-300), 7u, 1000000000u, 1000000000u,
                       1000000000u, 1000000000u}) {
        const bytes b = be32(v);
        wide.insert(wide.end(), b.begin(), b.end());
    }
    k480_data_t six{};
    six.kind = 6;
    six.k6.serial = 42;
    six.k6.value1 = 500;
    uint8_t frame[K480_FRAME_MAX];
    const size_t n = k480_data_to_frame(&six, frame);
    bytes sensor = {uint8_t(n - 2)};
    sensor.insert(sensor.end(), frame + 1, frame + n - 1);
    bytes unknown = {60};
    unknown.insert(unknown.end(), 60, 0x30);

    const struct {
        const char *what;
        bytes block;
        uint32_t kind;
        void (*check)(const k480_data_t &);
    } rows[] = {
        {"no sensor", {0}, 0, [](const k480_data_t &) {}},
        {"narrow channels", narrow, 9,
         [](const k480_data_t &d) {
             EXPECT_EQ(0x1234, d.k9.serial);
             EXPECT_EQ(1, d.k9.a);
             EXPECT_EQ(0, d.k9.six_char);
             const uint8_t states[8] = {0, 0, 2, 1, 2, 2, 2, 2};
             for (int i = 0; i < 8; ++i) EXPECT_EQ(states[i], d.k9.state[i]) << i;
             EXPECT_EQ(0, d.k9.value[2]);
             EXPECT_EQ(40, d.k9.value[3]);
             EXPECT_EQ(K480_CH_VALID, d.k9.avg_state);
             EXPECT_EQ((3 / 2 + 30) / 3, d.k9.avg_value);
         }},
        {"every channel absent", none, 9,
         [](const k480_data_t &d) {
             for (int i = 0; i < 8; ++i) EXPECT_EQ(K480_CH_ABSENT, d.k9.state[i]);
             EXPECT_EQ(K480_CH_ABSENT, d.k9.avg_state);
             EXPECT_EQ(0, d.k9.avg_value);
         }},
        {"wide channels", wide, 9,
         [](const k480_data_t &d) {
             EXPECT_EQ(7, d.k9.serial);
             EXPECT_EQ(0, d.k9.a);
             EXPECT_EQ(1, d.k9.six_char);
             EXPECT_EQ(K480_CH_ERROR, d.k9.state[0]);
             EXPECT_EQ(int16_t(uint16_t(100000 & 0xFFFF)), d.k9.value[0]);
             EXPECT_EQ(K480_CH_ABSENT, d.k9.state[1]);
             EXPECT_EQ(-300, d.k9.value[2]);
             // The mean of the whole 32-bit values.
             EXPECT_EQ(int16_t((3 / 2 + 100000 - 300 + 7) / 3), d.k9.avg_value);
         }},
        {"a sensor frame", sensor, 6, [](const k480_data_t &d) { EXPECT_EQ(500, d.k6.value1); }},
        {"longer than a frame", unknown, 1, [](const k480_data_t &) {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        k480_data_t d;
        size_t at = 0;
        ASSERT_EQ(0, zt436_decode_k480(row.block.data(), row.block.size(), &at, &d));
        EXPECT_EQ(row.block.size(), at);
        EXPECT_EQ(row.kind, d.kind);
        row.check(d);
        for (size_t cut = 1; cut < row.block.size(); ++cut) {
            at = 0;
            EXPECT_EQ(13, zt436_decode_k480(row.block.data(), cut, &at, &d)) << cut;
        }
    }
}

TEST(Zt436Codec, StatusLayoutsByCommandSet) {
    for (uint8_t protocol : {1, 2}) {
        SCOPED_TRACE(int(protocol));
        const size_t base = protocol == 1 ? 0 : 2;
        bytes a(protocol == 1 ? 622 : 224, 0);
        const size_t kinds = protocol == 1 ? 105 : base + 97;
        a[kinds] = 1, a[kinds + 1] = 2, a[kinds + 2] = 5, a[kinds + 3] = 9;
        const size_t counters = protocol == 1 ? 581 : base + 167;
        a[counters + 3] = 1;     // counter 1
        a[counters + 8 + 3] = 0; // counter 3: 0, so 5 and 6 are 0xFFFFFFFF
        a[protocol == 1 ? 188 : base + 115] = 0x44;
        a.insert(a.end(), {0xFF, 0xFE, 0, 0x07}); // kind 9 takes nothing
        zt436_status_t s;
        ASSERT_EQ(0, zt436_decode_status(a.data(), a.size(), protocol, &s));
        EXPECT_EQ(1u, s.counters[0]);
        EXPECT_EQ(0xFFFFFFFFu, s.counters[4]);
        EXPECT_EQ(0x44, s.byte4);
        EXPECT_EQ(protocol == 1 ? 2 : 0, s.byte5);
        EXPECT_EQ(-2, s.inputs[0].value16);
        EXPECT_EQ(uint32_t(K480_KIND_NONE), s.inputs[1].k480.kind);
        EXPECT_EQ(7, s.inputs[2].value8);
        EXPECT_EQ(9, s.inputs[3].kind);
        for (size_t cut : {size_t(0), size_t(100), a.size() - 6, a.size() - 1})
            EXPECT_EQ(13, zt436_decode_status(a.data(), cut, protocol, &s)) << cut;
    }
}

class Zt436Emulated : public ZtmodEmulated {
  protected:
    Zt436Emulated() : ZtmodEmulated(&dev_zt436_driver) {}
    void start(uint8_t protocol, uint8_t protocol_byte) {
        module_.model = 436;
        module_.protocol = protocol;
        module_.protocol_byte = protocol_byte;
        module_.firmware = 0x02000000;
        // Input 2 a ZT-652 (its frame), input 1 a value.
        k480_data_t six{};
        six.kind = 6;
        six.k6.serial = 99;
        six.k6.value1 = 444;
        six.k6.value2 = 21;
        uint8_t frame[K480_FRAME_MAX];
        const size_t n = k480_data_to_frame(&six, frame);
        module_.kinds[0] = 1, module_.kinds[1] = 2;
        module_.inputs = {0x01, 0x02, uint8_t(n - 2)};
        module_.inputs.insert(module_.inputs.end(), frame + 1, frame + n - 1);
        for (size_t i = 0; i < 175; ++i) module_.config[i] = uint8_t(i);
        std::memset(module_.config.data(), 0, 16);
        std::memcpy(module_.config.data(), "secret", 6); // the access text
        start_udp();
    }
};

class Zt436Protocols : public Zt436Emulated,
                       public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(Zt436Protocols, StatusConfigurationAndClock) {
    start(uint8_t(GetParam().first), uint8_t(GetParam().second));
    zt436_status_t st{};
    ASSERT_EQ(0, call<zt436_status_request>(&st)); // identifies first
    EXPECT_EQ(module_.protocol, static_cast<zt436_ctx_t *>(ctx_)->protocol);
    EXPECT_EQ(0x0102, st.inputs[0].value16);
    ASSERT_EQ(6u, st.inputs[1].k480.kind);
    EXPECT_EQ(444, st.inputs[1].k480.k6.value1);

    // The gateways have inputs 1..4; the reading is theirs to hand out (their pace is the fake
    // channel's test).
    const dev_subdriver_t &row = dev_zt436_driver.channels[0];
    void *gw = nullptr;
    ASSERT_EQ(0, vqx_context_create(&gw, row.context_size, row.context_type));
    EXPECT_EQ(67, row.attach(ctx_, gw, "5"));
    EXPECT_EQ(67, row.attach(ctx_, gw, "2 "));
    EXPECT_EQ(0, row.attach(ctx_, gw, "2"));
    vqx_context_destroy(&gw, row.context_type);
    auto *c = static_cast<zt436_ctx_t *>(ctx_);
    EXPECT_TRUE(c->readings_valid);
    EXPECT_EQ(444, c->inputs[1].k480.k6.value1);

    // The configuration behind its access text.
    char wrong[16] = "guess";
    zt436_config_t cfg{};
    EXPECT_EQ(5, call<zt436_read_config_request>(&wrong, &cfg));
    char access[16] = "secret";
    ASSERT_EQ(0, call<zt436_read_config_request>(&access, &cfg));
    EXPECT_EQ(24, cfg.block1[0]);
    EXPECT_EQ(124, cfg.byte1);
    // Read, modify, write: text 2 replaces the area's first 16 bytes; what the record does
    // not carry goes back unchanged.
    std::memcpy(cfg.text1, "secret", 7);
    std::memset(cfg.text2, 0, 16);
    std::memcpy(cfg.text2, "a-new-access-text", 16); // 16 characters: 15 are kept
    cfg.byte2 = 0xEE;
    uint8_t accepted = 9;
    ASSERT_EQ(0, call<zt436_write_config_request>(&cfg, &accepted));
    EXPECT_EQ(1, accepted);
    {
        std::lock_guard<std::mutex> g(module_.m);
        EXPECT_EQ("a-new-access-te", std::string(reinterpret_cast<char *>(module_.config.data())));
        EXPECT_EQ(0, module_.config[15]);
        EXPECT_EQ(16, module_.config[16]);   // not in the record: as it was
        EXPECT_EQ(0xEE, module_.config[125]);
        EXPECT_EQ(170, module_.config[170]); // not in the record
    }
    // The access text has changed: a write with the old one is refused, not failed.
    accepted = 9;
    ASSERT_EQ(0, call<zt436_write_config_request>(&cfg, &accepted));
    EXPECT_EQ(0, accepted);

    uint32_t clock[2] = {0x01020304, 0x05060708};
    ASSERT_EQ(0, call<zt436_clock_request>(&clock));
    EXPECT_EQ(0x01020304u, module_.clock);
    EXPECT_EQ(50, call(4));
}

INSTANTIATE_TEST_SUITE_P(CommandSets, Zt436Protocols,
                         ::testing::Values(std::pair<int, int>{1, 0x01}, std::pair<int, int>{2, 0x02},
                                           std::pair<int, int>{3, 0x52}));

// Records of other sizes, or left out where the request needs them, are refused before the
// module is asked.
TEST_F(Zt436Emulated, RequestsOfOtherSizesAreRefusedUnsent) {
    start(2, 0x02);
    zt436_ident_t id{};
    zt436_status_t st{};
    char access[16] = "secret";
    zt436_config_t config{};
    uint8_t accepted = 0;
    uint32_t clock[2] = {};
    ztmod_firmware_t fw{};
    expect_refused({
        {"identity short", ZT436_REQ_IDENTIFY, nullptr, 0, &id, sizeof id - 1},
        {"status long", ZT436_REQ_STATUS, nullptr, 0, &st, sizeof st + 1},
        {"firmware missing", ZT436_REQ_FIRMWARE, nullptr, 0, nullptr, 0},
        {"firmware short", ZT436_REQ_FIRMWARE, &fw, sizeof fw - 1, nullptr, 0},
        {"access text short", ZT436_REQ_READ_CONFIG, access, 7, &config, sizeof config},
        {"configuration missing", ZT436_REQ_READ_CONFIG, access, 16, nullptr, 0},
        {"write missing", ZT436_REQ_WRITE_CONFIG, nullptr, 0, &accepted, 1},
        {"write answer long", ZT436_REQ_WRITE_CONFIG, &config, sizeof config, clock, 2},
        {"clock one value", ZT436_REQ_CLOCK, clock, 4, nullptr, 0},
    });
    EXPECT_EQ(50, call(4)); // a code without a row stays one the module does not have
}

TEST_F(Zt436Emulated, AStatusOfAnotherCommandSetIsRefused) {
    start(2, 0x02);
    ASSERT_EQ(0, call<zt436_identify_request>(nullptr));
    module_.protocol = 3; // the module now answers with another set's number
    EXPECT_EQ(13, call<zt436_status_request>(nullptr));
}

TEST_F(Zt436Emulated, UnknownCommandSetIsRefusedBeforeAnyRequest) {
    start(3, 0x45);
    zt436_ident_t id{};
    ASSERT_EQ(0, call<zt436_identify_request>(&id));
    EXPECT_EQ(2, id.state);
    EXPECT_EQ(0x20000002, call<zt436_status_request>(nullptr));
    EXPECT_EQ(0, module_.count(0x65));
}

} // namespace
