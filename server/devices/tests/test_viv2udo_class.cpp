// The VIV2UDO gateway's class on a scripted gateway driver and the fake clock: the status of a
// gateway that went away (establishing for 30 s after its last connection, then not connected),
// the wake-ups 30 s (proxy) or 200 s (direct) apart, the restart of a gateway silent for more
// than 200 s, the open block from the configuration and the state record through the shared
// codec.
#include "devices/viv2udo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/byteorder.h"
#include "devices/registry.h"
#include "records/device_records.h"
#include "records/viv2udo_record.h"
#include "support_device_wiring.h"
#include "support_line_device.h"
#include "viv2udo/viv2udo_driver.h"

namespace viv2udo_class_test {

struct gateway_script {
    uint8_t connected = 0;
    uint32_t activity = 0; // monotonic s of the last traffic
    int restarts = 0;
    viv2udo_open_param_t open{};
    uint8_t state[VQXC_VIV2UDO_RECORD_SIZE] = {};
} g_gateway;

// The block is copied by value, so a test can inspect it after the open call has returned.
int gw_open(void *, const dev_driver_open_t *open) {
    g_gateway.open = *static_cast<const viv2udo_open_param_t *>(open->param);
    return 0;
}
int gw_close(void *) { return 0; }
// The type behind param2 depends on the request code: a status buffer, a 32-bit time or a single
// byte. A code the script doesn't list fails with a nonzero result, and a restart is only counted,
// leaving the connection state as the test set it.
int gw_call(void *, dev_driver_request_t *r) {
    switch (r->code) {
    case VIV2UDO_REQ_RESTART: ++g_gateway.restarts; return 0;
    case VIV2UDO_REQ_STATUS:
        std::memcpy(r->param2, g_gateway.state, VIV2UDO_STATUS_SIZE);
        return 0;
    case VIV2UDO_REQ_LAST_TRAFFIC:
        *static_cast<uint32_t *>(r->param2) = g_gateway.activity;
        return 0;
    case VIV2UDO_REQ_AUTHENTICATED:
        *static_cast<uint8_t *>(r->param2) = g_gateway.connected;
        return 0;
    default: return 87;
    }
}
const dev_driver_t gateway_driver = vqx_test::stand_in_driver(gw_open, gw_close, gw_call);
const vqxs_device_query_t query = vqx_test::class_on_driver<viv2udo_device_query, &gateway_driver>;

class Viv2udoClass : public vqx_test::line_device_test {
  protected:
    void SetUp() override {
        line_device_test::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so without this
        // check the setup would carry on.
        if (HasFatalFailure()) return;
        g_gateway = {};
    }
    // The configuration is filled before device_wire, so the open block can be built from it.
    // Proxy name and number are set in both modes, which lets the direct case show that they are
    // left out. Returns nonzero when the line or the wiring fails.
    int make(bool proxy) {
        cfg_set_int_at(&tree_, "device/1", "gprs_proxy_enable", proxy ? 1 : 0);
        cfg_set_string_at(&tree_, "device/1", "gprs_modem_name", "BRAMA-POLNOCNA-1");
        // The two bytes differ, so a swapped byte order would show in the open block.
        cfg_set_int_at(&tree_, "device/1", "gprs_modem_id", 0x1234);
        cfg_set_string_at(&tree_, "device/1", "gprs_password", "tajne");
        cfg_set_string_at(&tree_, "device/1", "gprs_proxy_auth_name", "serwer");
        cfg_set_int_at(&tree_, "device/1", "gprs_proxy_id", 7);
        if (int rc = open_line("fake:gw"); rc != 0) return rc;
        device_ = std::make_unique<vqxs::device>(query, 3, nullptr, nullptr, nullptr, "Brama",
                                                 "VIV2UDO");
        return vqx_test::device_wire(*device_, wiring(), "VIV2UDO", &tree_, "fake:gw");
    }
    uint32_t now() { return uint32_t(sys_tick_sec()); }
    // The fake clock counts milliseconds. Widening before the multiplication keeps large second
    // counts from wrapping at 32 bits.
    void advance(uint32_t seconds) { sys_fake_clock_advance(uint64_t(seconds) * 1000); }
};

TEST_F(Viv2udoClass, OpenBlockCarriesIdentityLoginAndPassword) {
    struct open_case {
        bool proxy;
        uint8_t mode;
        const char *proxy_name;
        uint8_t proxy_id_low;
    };
    const open_case cases[] = {{false, 0, "", 0}, {true, 1, "serwer", 7}};
    for (const open_case &c : cases) {
        SCOPED_TRACE(c.proxy);
        ASSERT_EQ(make(c.proxy), 0);
        const viv2udo_open_param_t &o = g_gateway.open;
        EXPECT_EQ(o.mode, c.mode);
        // The name is cut to its 14 characters; the number follows high byte first.
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(o.auth), 14), "BRAMA-POLNOCNA");
        EXPECT_EQ(o.auth[14], 0x12);
        EXPECT_EQ(o.auth[15], 0x34);
        EXPECT_STREQ(reinterpret_cast<const char *>(o.auth + 16), c.proxy_name);
        // In direct mode this byte is 0 although the configuration holds 7.
        EXPECT_EQ(o.auth[31], c.proxy_id_low);
        EXPECT_STREQ(reinterpret_cast<const char *>(o.auth + 32), "tajne");
        EXPECT_EQ(o.extra, 0);
        device_->close_driver();
        device_.reset();
    }
}

// Each step moves the clock, sets the connection and polls once. The expected status is 0 while
// connected, 7 while establishing and 2 when not connected. Limits are tested on both sides: a
// direct gateway isn't woken at 200 s but is at 201 s, then again 30 + 171 = 201 s after that
// wake. Through the proxy the wakes fall at 31 s and 62 s.
TEST_F(Viv2udoClass, StatusAndWakeUpsOfAGatewayThatIsAway) {
    struct step {
        uint32_t advance_s;
        uint8_t connected;
        uint32_t status;
        int restarts; // in all so far
    };
    struct away_case {
        const char *name;
        bool proxy;
        std::vector<step> steps;
    };
    const away_case cases[] = {
        {"seen 10 s ago, then away: establishing, after 40 s not connected",
         false,
         {{0, 1, 0, 0}, {10, 0, 7, 0}, {30, 0, 2, 0}}},
        {"direct: woken once more than 200 s passed since the last wake",
         false,
         {{0, 0, 7, 0}, {200, 0, 2, 0}, {1, 0, 2, 1}, {30, 0, 2, 1}, {171, 0, 2, 2}}},
        {"through the proxy: woken every 31 s",
         true,
         {{0, 0, 7, 0}, {30, 0, 2, 0}, {1, 0, 2, 1}, {30, 0, 2, 1}, {1, 0, 2, 2}}},
    };
    for (const away_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The cases run within one test, so the restart count must start from zero again here,
        // before make opens the next device.
        g_gateway = {};
        ASSERT_EQ(make(c.proxy), 0);
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            const step &s = c.steps[i];
            advance(s.advance_s);
            g_gateway.connected = s.connected;
            // Stamped after the clock has moved, so the traffic carries the time of this poll.
            // While the gateway is away the old time stays.
            if (s.connected) g_gateway.activity = now();
            EXPECT_EQ(poll(), 0);
            EXPECT_EQ(device_->status, s.status);
            EXPECT_EQ(g_gateway.restarts, s.restarts);
        }
        device_->close_driver();
        device_.reset();
    }
}

// Here the gateway stays connected and only its traffic time grows old, unlike the case of a
// gateway that is away. Restarts come at 201 s and 402 s, with none at 200 s or 401 s.
TEST_F(Viv2udoClass, SilentGatewayIsRestartedOnceIn200Seconds) {
    ASSERT_EQ(make(false), 0);
    g_gateway.connected = 1;
    g_gateway.activity = now();
    vqx::put_le32(g_gateway.state + 56, 1000); // bytes written
    // The copy leaves out the terminator; the zeroed state buffer supplies it.
    std::memcpy(g_gateway.state + 18, "VIV2UDO-GW", 10);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(device_->status, 0u);
    // Connected but silent: nothing for 200 s, then one restart, the next only 200 s later.
    advance(200);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(g_gateway.restarts, 0);
    advance(1);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(g_gateway.restarts, 1);
    advance(200);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(g_gateway.restarts, 1);
    advance(1);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(g_gateway.restarts, 2);
    // Traffic again: the activity raises the last connection, so no restart follows.
    g_gateway.activity = now();
    advance(150);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(g_gateway.restarts, 2);

    const vqxc_device_model_t *row = vqxc_device_model_find("VIV2UDO");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->type, 78u);
    EXPECT_EQ(row->size, 236u);
    EXPECT_EQ(row->version, 4);
    vqxc_viv2udo_data_t data{};
    // Decoding with the codec and version from the model's row checks that the driver's state
    // bytes reach clients at the same offsets.
    ASSERT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, row->version, &data), 0);
    EXPECT_EQ(vqx::get_le32(data.bytes + 56), 1000u);
    EXPECT_STREQ(reinterpret_cast<const char *>(data.bytes + 18), "VIV2UDO-GW");
    vqxs_device_query_t found = nullptr;
    ASSERT_EQ(vqxs_device_class_resolve("VIV2UDO", &found), 0);
    // The registry must give the real class, not the query above that runs on the scripted driver.
    EXPECT_EQ(found, &viv2udo_device_query);
}

TEST(Viv2udoRecords, StringsEndInsideTheirWidth) {
    // A state record whose texts fill their fields: each comes back cut to its width - 1.
    vqxc_viv2udo_data_t full{};
    // No zero byte is left anywhere, so a terminator found after decoding can only come from the
    // codec.
    std::memset(full.bytes, 'A', sizeof full.bytes);
    pbuf_t pb;
    pbuf_init(&pb);
    ASSERT_EQ(vqxc_viv2udo_data_serialize(&pb, PBUF_MODE_ENCODE, &full, 4, nullptr), 0);
    vqxc_viv2udo_data_t back{};
    // Encoding and decoding share one cursor, so it goes back to the start before the record is
    // read.
    pb.cursor = 0;
    ASSERT_EQ(vqxc_viv2udo_data_serialize(&pb, PBUF_MODE_DECODE, &back, 4, nullptr), 0);
    pbuf_free(&pb);
    struct width_case {
        uint32_t at, width;
    };
    // Some fields touch, such as 18 + 17 = 35 and 68 + 64 = 132. Without a terminator inside its
    // width, a text would run on into the next one. The first field, 16 bytes wide, must come back
    // with 15 characters.
    for (const width_case &c : {width_case{0, 16}, {18, 17}, {35, 17}, {68, 64}, {132, 64}}) {
        SCOPED_TRACE(c.at);
        EXPECT_EQ(std::strlen(reinterpret_cast<const char *>(back.bytes + c.at)), c.width - 1);
    }
    // Version 3 carries no collision counters.
    uint32_t v3 = 0, v4 = 0;
    // Size mode needs no buffer; the result goes into the counter, which starts at zero.
    vqxc_viv2udo_data_serialize(nullptr, PBUF_MODE_SIZE, &full, 3, &v3);
    vqxc_viv2udo_data_serialize(nullptr, PBUF_MODE_SIZE, &full, 4, &v4);
    EXPECT_EQ(v4 - v3, 8u);
}

} // namespace viv2udo_class_test
