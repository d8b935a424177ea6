// The ZT826 gas analyser: identity derivation, the channel data (every type, the type-5 K480
// channel in all its forms) and the status layout as tables, and the driver against the
// emulator over UDP (status with its channels, the description refreshed when its version
// moves, the gateway of the fifth channel).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "modbus/modbus.h"
#include "zt432_emu.h"
#include "ztmod_emulated.h"
#include "ztmod/zt826.h"

namespace {

using bytes = std::vector<uint8_t>;

TEST(Zt826Identity, ProgramBytesGiveTargetAndState) {
    const struct {
        uint8_t a, b, state, target;
    } rows[] = {{0, 0, 1, 0}, {1, 9, 0, 1}, {3, 9, 0, 3}, {4, 3, 0, 3}, {4, 4, 2, 0}, {9, 0, 0, 3}};
    for (const auto &r : rows) {
        module_identity_t id{};
        id.program_a = r.a, id.program_b = r.b;
        zt826_identity_target(&id);
        EXPECT_EQ(r.state, id.state) << int(r.a) << "/" << int(r.b);
        EXPECT_EQ(r.target, id.target) << int(r.a) << "/" << int(r.b);
    }
}

// A status answer: 123 bytes, then the channel types and values.
bytes status_with(const bytes &types, const bytes &values) {
    bytes a(123, 0);
    a.insert(a.end(), types.begin(), types.end());
    a.insert(a.end(), values.begin(), values.end());
    a[0] = uint8_t(a.size() - 1);
    return a;
}

TEST(Zt826Channels, EveryTypeAndTheK480Forms) {
    // Eight temperatures, channels 2 and 5 absent, the error mask on channel 1.
    bytes eight = {255, 0x01, 0x02, 0x00, 0x01};
    for (int v : {100, 0x8000, 300, 400, 0x8000, -600, 700, 800}) {
        eight.push_back(uint8_t(uint16_t(v) >> 8));
        eight.push_back(uint8_t(v));
    }
    bytes unknown = {60};
    unknown.insert(unknown.end(), 60, 0x31);
    const struct {
        const char *what;
        bytes types, values;
        uint32_t target;
        void (*check)(const zt826_channels_t &);
    } rows[] = {
        {"values of types 1 to 4", {1, 2, 3, 4, 0}, {0, 1, 0x40, 2, 0, 3, 0xFF, 0xFF}, 2,
         [](const zt826_channels_t &c) {
             EXPECT_EQ(1, c.channel[0].value);
             EXPECT_EQ(2, c.channel[1].value); // bit 14 cleared, the flag set
             EXPECT_EQ(1, c.channel[1].flag);
             EXPECT_EQ(0xFFFF, c.channel[3].value);
         }},
        {"type 2 at target 1 keeps its bit", {2, 0, 0, 0, 0}, {0x40, 2}, 1,
         [](const zt826_channels_t &c) {
             EXPECT_EQ(0x4002, c.channel[0].value);
             EXPECT_EQ(0, c.channel[0].flag);
         }},
        {"eight temperatures on the fifth", {1, 0, 0, 0, 5}, [&] {
             bytes v = {0, 7};
             v.insert(v.end(), eight.begin(), eight.end());
             return v;
         }(), 2,
         [](const zt826_channels_t &c) {
             const k480_data_t &d = c.channel[4].k480;
             ASSERT_EQ(9u, d.kind);
             const uint8_t states[8] = {1, 2, 0, 0, 2, 0, 0, 0};
             for (int i = 0; i < 8; ++i) EXPECT_EQ(states[i], d.k9.state[i]) << i;
             EXPECT_EQ((6 / 2 + 100 + 300 + 400 - 600 + 700 + 800) / 6, d.k9.avg_value);
             EXPECT_EQ(0x0102, d.k9.serial);
         }},
        {"no sensor", {5, 0, 0, 0, 0}, {0}, 2,
         [](const zt826_channels_t &c) { EXPECT_EQ(0u, c.channel[0].k480.kind); }},
        {"longer than a frame", {5, 1, 0, 0, 0}, [&] {
             bytes v = unknown;
             v.insert(v.end(), {0, 9});
             return v;
         }(), 2,
         [](const zt826_channels_t &c) {
             EXPECT_EQ(1u, c.channel[0].k480.kind);
             EXPECT_EQ(9, c.channel[1].value); // the 60 bytes were skipped
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const bytes a = status_with(row.types, row.values);
        zt826_channels_t c;
        ASSERT_EQ(0, zt826_decode_channels(a.data(), a.size(), row.target, &c));
        row.check(c);
        for (size_t cut = 123; cut < a.size(); ++cut)
            EXPECT_EQ(13, zt826_decode_channels(a.data(), cut, row.target, &c)) << cut;
    }
}

TEST(Zt826Status, LayoutAndTheXRule) {
    bytes a(123, 0);
    a[1] = 2, a[11] = 0x11, a[84] = 0, a[92] = 5, a[121] = 0x12, a[122] = 0x34;
    zt826_status_t s{};
    ASSERT_EQ(0, zt826_decode_status(a.data(), a.size(), &s));
    EXPECT_EQ(-1, s.values2[0]);
    EXPECT_EQ(-1, s.values2[1]);
    EXPECT_EQ(0x1234, s.word);
    a[84] = 1;
    ASSERT_EQ(0, zt826_decode_status(a.data(), a.size(), &s));
    EXPECT_EQ(5, s.values2[0]);
    EXPECT_EQ(13, zt826_decode_status(a.data(), 122, &s));
    bytes block(163, 0);
    std::memcpy(block.data() + 78 + 16, "OXYGEN", 6);
    zt826_describe(block.data(), &s);
    EXPECT_STREQ("CO2", s.names[0]); // empty: the default name
    EXPECT_STREQ("OXYGEN", s.names[1]);
    EXPECT_STREQ("K480", s.names[4]);
}

class Zt826Emulated : public ZtmodEmulated {
  protected:
    Zt826Emulated() : ZtmodEmulated(&dev_zt826_driver) {}
    void SetUp() override {
        module_.model = 826;
        module_.name = "CO2-X";
        k480_data_t six{};
        six.kind = 6;
        six.k6.serial = 0x826;
        six.k6.value1 = 512;
        uint8_t frame[K480_FRAME_MAX];
        const size_t n = k480_data_to_frame(&six, frame);
        module_.channel_data = {1, 0, 0, 0, 5, 0x01, 0x90, uint8_t(n - 2)};
        module_.channel_data.insert(module_.channel_data.end(), frame + 1, frame + n - 1);
        start_udp();
    }
};

TEST_F(Zt826Emulated, StatusChannelsAndTheDescriptionVersion) {
    zt826_status_t st{};
    ASSERT_EQ(0, call<zt826_status_request>(&st));
    EXPECT_STREQ("CO2-X", st.names[0]);
    EXPECT_STREQ("O2", st.names[1]);
    zt826_channels_t ch{};
    ASSERT_EQ(0, call<zt826_channels_request>(&ch));
    EXPECT_EQ(0x0190, ch.channel[0].value);
    ASSERT_EQ(6u, ch.channel[4].k480.kind);
    EXPECT_EQ(512, ch.channel[4].k480.k6.value1);
    EXPECT_EQ(1, module_.count(0x66)); // the description once

    ASSERT_EQ(0, call<zt826_status_request>(&st));
    EXPECT_EQ(1, module_.count(0x66)); // same version: not read again
    {
        std::lock_guard<std::mutex> g(module_.m);
        module_.description_version = 2;
        module_.name = "CO2-Y";
    }
    ASSERT_EQ(0, call<zt826_status_request>(&st)); // sees the new version
    ASSERT_EQ(0, call<zt826_status_request>(&st)); // reads the description again
    EXPECT_EQ(2, module_.count(0x66));
    EXPECT_STREQ("CO2-Y", st.names[0]);

    // The gateway serves the fifth channel, with nothing after its prefix.
    const dev_subdriver_t &row = dev_zt826_driver.channels[0];
    void *gw = nullptr;
    ASSERT_EQ(0, vqx_context_create(&gw, row.context_size, row.context_type));
    EXPECT_EQ(67, row.attach(ctx_, gw, "-1"));
    EXPECT_EQ(0, row.attach(ctx_, gw, ""));
    vqx_context_destroy(&gw, row.context_type);

    uint32_t values[2] = {0xA0B0C0D0, 1};
    ASSERT_EQ(0, call<zt826_set_request>(&values));
    EXPECT_EQ(0xA0B0C0D0u, module_.clock);
    EXPECT_EQ(50, call(8));
}

// Records of other sizes, or left out where the request needs them, are refused before the
// analyser is asked.
TEST_F(Zt826Emulated, RequestsOfOtherSizesAreRefusedUnsent) {
    module_identity_t id{};
    zt826_channels_t channels{};
    uint32_t values[2] = {};
    zt826_config_read_t area{};
    zt826_config_t config{};
    uint8_t result = 0;
    expect_refused({
        {"identity short", ZT826_REQ_IDENTITY, nullptr, 0, &id, sizeof id - 1},
        {"channels missing", ZT826_REQ_CHANNELS, nullptr, 0, nullptr, 0},
        {"channels short", ZT826_REQ_CHANNELS, nullptr, 0, &channels, sizeof channels - 1},
        {"set one value", ZT826_REQ_SET, values, 4, nullptr, 0},
        {"read area missing", ZT826_REQ_READ_SETTINGS, nullptr, 0, &config, sizeof config},
        {"read answer short", ZT826_REQ_READ_SETTINGS, &area, sizeof area, &config, 4},
        {"write result missing", ZT826_REQ_WRITE_SETTINGS, &config, sizeof config, nullptr, 0},
        {"write record long", ZT826_REQ_WRITE_SETTINGS, &config, sizeof config + 1, &result, 1},
        {"firmware missing", ZT826_REQ_FIRMWARE, nullptr, 0, nullptr, 0},
    });
}

TEST(Zt826Settings, RecordAndBlockAtEveryTarget) {
    for (uint32_t target : {1u, 3u}) {
        SCOPED_TRACE(target);
        bytes block(764, 0);
        for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 31 + 7);
        zt826_config_t c{};
        zt826_config_from_block(block.data(), target, &c);
        EXPECT_EQ(uint32_t(block[2]) << 24 | uint32_t(block[3]) << 16 | uint32_t(block[4]) << 8 | block[5], c.u2);
        EXPECT_EQ(uint16_t(block[629] << 8 | block[630]), c.u629);
        EXPECT_EQ(target == 3 ? block[763] : 0u, c.b763);
        bytes back(764, 0xEE);
        zt826_config_to_block(&c, target, back.data());
        const size_t length = zt826_settings_length(target);
        EXPECT_EQ(target == 3 ? 764u : 763u, length);
        for (size_t i = 0; i < length; ++i) {
            const bool carried = !(i >= 233 && i <= 249) && !(i >= 635 && i <= 762);
            EXPECT_EQ(carried ? block[i] : 0, back[i]) << i;
        }
        if (target != 3) {
            EXPECT_EQ(0xEE, back[763]);
        }
    }
}

TEST_F(Zt826Emulated, SettingsReadInPiecesThenWrittenToTheSameArea) {
    module_.program_a = 3; // target 3: the 764-byte block
    for (size_t i = 0; i < module_.block.size(); ++i) module_.block[i] = uint8_t(i);
    zt826_config_t cfg{};
    uint8_t result = 9;
    // No settings read since open: no area to name.
    EXPECT_EQ(87, call<zt826_write_settings_request>(&cfg, &result));
    zt826_config_read_t wrong{0, "other"};
    EXPECT_EQ(5, call<zt826_read_settings_request>(&wrong, &cfg));
    zt826_config_read_t main_area{0, "main"};
    {
        std::lock_guard<std::mutex> g(module_.m);
        module_.pages.clear();
    }
    ASSERT_EQ(0, call<zt826_read_settings_request>(&main_area, &cfg));
    EXPECT_EQ(3, cfg.target);
    EXPECT_EQ(uint8_t(763), cfg.b763);
    {
        std::lock_guard<std::mutex> g(module_.m);
        ASSERT_EQ(4u, module_.pages.size());
        const size_t pieces[4] = {213, 213, 213, 125};
        for (size_t i = 0; i < 4; ++i) {
            const bytes &p = module_.pages[i];
            EXPECT_EQ(pieces[i], size_t(p[35] << 8 | p[36])) << i;
            EXPECT_EQ(213 * i, size_t(p[37] << 8 | p[38])) << i;
        }
        module_.pages.clear();
    }
    cfg.u629 = 0xBEEF;
    ASSERT_EQ(0, call<zt826_write_settings_request>(&cfg, &result));
    EXPECT_EQ(1, result);
    std::lock_guard<std::mutex> g(module_.m);
    EXPECT_EQ(4u, module_.pages.size()); // 209, 209, 209, 137
    EXPECT_EQ("main", std::string(reinterpret_cast<const char *>(module_.pages[0].data() + 2)));
    EXPECT_EQ(0xBE, module_.block[629]);
    EXPECT_EQ(0, module_.block[240]); // not carried: written as zero
}

} // namespace
