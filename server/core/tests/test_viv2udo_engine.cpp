// A VIV2UDO gateway end to end: an engine with a VIV2UDO device on a "gprs_viv2udo:" path (its
// port from the device's key), the gateway played by a plain TCP socket on loopback. Once the
// gateway proved its identity the state record is published and decodes with the shared codec;
// functions 5 (the collision record) and 6 answer. The 30 s and 200 s rules of a gateway that
// is away run on the fake clock in the class's own tests.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "channels.h"
#include "common/byteorder.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "engine_home.h"
#include "engine_site.h"
#include "records/device_records.h"
#include "records/viv2udo_record.h"
#include "viv2udo/viv2udo_modem.h"
#include "viv2udo_gateway.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

using v2bytes = std::vector<uint8_t>;


class Viv2udoEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        port_ = vqx_test::free_loopback_port(SOCK_STREAM);
        ASSERT_NE(port_, 0);
        // The engine builds the listening path from the device's port key.
        const std::string port = std::to_string(port_);
        const std::string revision = std::to_string(VQXS_CONFIG_REVISION);
        const char *rows[][3] = {
            {"version", "revision", revision.c_str()},
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "VIV2UDO"},
            {"device/1", "name", "Brama"},
            {"device/1", "id", "8"},
            {"device/1", "path", "gprs_viv2udo:"},
            {"device/1", "gprs_direct_port", port.c_str()},
            {"device/1", "gprs_modem_name", "GW1"},
            {"device/1", "gprs_modem_id", "7"},
            {"device/1", "gprs_password", "pw"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        client_.reset();
        srv_.close(nullptr);
    }
    vqxs::device *device() { return engine_test::site_device(srv_, 8); }

    uint16_t port_ = 0;
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
};

TEST_F(Viv2udoEngine, GatewayIsReportedWhileConnected) {
    ASSERT_NE(device(), nullptr);

    v2bytes identity(16, 0);
    std::memcpy(identity.data(), "GW1", 3);
    vqx::put_be16(identity.data() + 14, 7);
    // The comm group opens the listening path on its own thread.
    ASSERT_TRUE(vqx_test::wait_until([&] { return vqxs_device_path_status(device()) == 0; }))
        << "path " << vqxs_device_path_status(device());
    {
        viv2udo_test::gateway gateway(port_);
        ASSERT_GE(gateway.fd, 0);
        ASSERT_TRUE(gateway.connect(identity, "pw"));
        ASSERT_TRUE(vqx_test::wait_until([&] { return device()->status == 0; }))
            << device()->status << " path " << vqxs_device_path_status(device());

        vqxc_viv2udo_data_t data{};
        {
            vqxs::device *d = device();
            pbuf_t snap;
            pbuf_init(&snap);
            vqxs_device_lock(d);
            ASSERT_EQ(pbuf_assign(&snap, d->snapshot()->data, d->snapshot()->length), 0);
            vqxs_device_unlock(d);
            uint32_t total = 0;
            ASSERT_EQ(pbuf_get_u32(&snap, &total), 0);
            const vqxc_device_model_t *row = vqxc_device_model_find("VIV2UDO");
            ASSERT_NE(row, nullptr);
            ASSERT_EQ(row->codec(&snap, PBUF_MODE_DECODE, &data, row->version, nullptr), 0);
            pbuf_free(&snap);
        }
        // The identity the gateway proved, and its remote address.
        EXPECT_STREQ(reinterpret_cast<const char *>(data.bytes), "GW1");
        EXPECT_EQ(vqx::get_le16(data.bytes + 16), 7u);
        EXPECT_NE(data.bytes[132], 0);
        EXPECT_EQ(data.bytes[227], 0) << "direct mode";

        // Function 5: the collision record (none so far).
        client_ = engine_test::logged_in(ports_[0], "anna");
        vqx_test::packet rep;
        ASSERT_EQ(client_->request(8, (uint32_t(VQXC_VIV2UDO_FUNC_COLLISIONS) << 16) | 8u, "",
                                   &rep),
                  0);
        ASSERT_EQ(vqxs_packet_code(rep.header.parameter), 0u);
        ASSERT_GE(rep.data.size(), 4u);
        pbuf_t pb;
        pbuf_init(&pb);
        ASSERT_EQ(pbuf_assign(&pb, rep.data.data() + 4, uint32_t(rep.data.size() - 4)), 0);
        vqxc_viv2udo_collisions_t collisions{};
        EXPECT_EQ(vqxc_viv2udo_collisions_serialize(&pb, PBUF_MODE_DECODE, &collisions, 1,
                                                    nullptr),
                  0);
        pbuf_free(&pb);
        EXPECT_EQ(vqx::get_le32(collisions.bytes), 0u);
        ASSERT_EQ(client_->request(8, (uint32_t(VQXC_VIV2UDO_FUNC_CLEAR) << 16) | 8u, "", &rep),
                  0);
        EXPECT_EQ(vqxs_packet_code(rep.header.parameter), 0u);
    }
}

} // namespace
