// A serial-to-Ethernet converter end to end: an engine with a DOV2IDI device on an "incoming:"
// path, the converter played by a socket that connects on loopback. Until it connects the
// device has no communication; once it has, "list" shows the device running and the site data
// (command 9) carries its identification (the converter's address) in the shared codec's form.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "channels.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "engine_site.h"
#include "records/device_records.h"
#include "records/dov2idi_record.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

class Dov2idiEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        port_ = vqx_test::free_loopback_port(SOCK_STREAM);
        ASSERT_NE(port_, 0);
        path_ = "incoming:" + std::to_string(port_);
        const std::string revision = std::to_string(VQXS_CONFIG_REVISION);
        const char *rows[][3] = {
            {"version", "revision", revision.c_str()},
            {"site", "name", "Lab"},
            {"user/1", "login", "anna"},
            {"user/1", "rights", "s"},
            {"device/1", "type", "DOV2IDI"},
            {"device/1", "name", "Konwerter"},
            {"device/1", "id", "2"},
            {"device/1", "path", path_.c_str()},
            {"device/1", "port1", "tcp:4001"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
    }
    void TearDown() override {
        client_.reset();
        srv_.close(nullptr);
        if (fd_ >= 0) ::close(fd_);
    }
    vqxs::device *device() { return engine_test::site_device(srv_, 2); }
    uint16_t port_ = 0;
    std::string path_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    int fd_ = -1;
};

TEST_F(Dov2idiEngine, ConnectedConverterIsListedAndIdentified) {
    ASSERT_NE(device(), nullptr);
    // Nobody connected yet: the polls time out.
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->poll_count >= 1; }));
    EXPECT_NE(device()->status, 0u);

    bool connected = false;
    uint16_t local = 0;
    fd_ = vqx_test::connect_loopback(SOCK_STREAM, port_, &connected, &local);
    ASSERT_GE(fd_, 0);
    ASSERT_TRUE(connected);
    ASSERT_TRUE(vqx_test::wait_until([&] { return device()->status == 0; }))
        << "status " << device()->status;

    client_ = engine_test::logged_in(ports_[0], "anna");
    vqx_test::text_reply listing;
    ASSERT_EQ(client_->text("list", &listing), 0);
    EXPECT_EQ(listing.data, "2;0;Konwerter;DOV2IDI;" + path_ + "\n");

    dov2idi_info_t info{};
    ASSERT_TRUE(engine_test::site_device_record(*client_, 2, "DOV2IDI", &info));
    EXPECT_EQ(info.model, 0u);
    EXPECT_EQ(info.incoming, 1);
    EXPECT_EQ(std::string(info.identity), "127.0.0.1:" + std::to_string(local));
}

} // namespace
