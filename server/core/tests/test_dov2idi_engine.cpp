// A serial-to-Ethernet converter end to end: an engine with a DOV2IDI device on an "incoming:"
// path, the converter played by a socket that connects on loopback. Until it connects the
// device has no communication; once it has, "list" shows the device running and the site data
// (command 9) carries its identification (the converter's address) in the shared codec's form.
// A path whose port another program holds does not open, and the device waits unpolled.
#include <gtest/gtest.h>
#include <netinet/in.h>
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

// The device's group opens the "incoming:" path at the engine's start: its listener needs the
// port the test chose, which another program may have taken since. The open then fails, the
// path reports "opening the connection" (status 5) to the device, unpolled, and tries again only
// after the path's retry delay (10 s, longer after failures). The first outcome of the open, a
// poll or that report, ends the wait; a taken port starts the engine again on another one.
class Dov2idiEngine : public ::testing::Test {
  protected:
    void TearDown() override {
        client_.reset();
        if (open_) srv_.close(nullptr);
        if (fd_ >= 0) ::close(fd_);
    }
    // Starts the engine on port: true once the device was polled, false when its path could
    // not open (the engine is closed again).
    bool start_on(uint16_t port) {
        port_ = port;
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
        open_ = !ports_.empty();
        if (!open_ || device() == nullptr) {
            ADD_FAILURE() << "the engine did not start with its device";
            return false;
        }
        bool polled = false;
        EXPECT_TRUE(vqx_test::wait_until([&] {
            polled = device()->poll_count >= 1;
            return polled || device()->status == VQXS_DEVICE_STATUS_OPENING;
        })) << "status " << device()->status;
        if (polled) return true;
        srv_.close(nullptr);
        open_ = false;
        return false;
    }
    // Starts the engine on a free port (up to 10 tried).
    void start() {
        for (int attempt = 0; attempt < 10 && !open_; ++attempt) {
            const uint16_t port = vqx_test::free_loopback_port(SOCK_STREAM);
            ASSERT_NE(port, 0);
            if (start_on(port)) return;
            if (HasFailure()) return;
        }
        ASSERT_TRUE(open_) << "no port the converter's path could open";
    }
    vqxs::device *device() { return engine_test::site_device(srv_, 2); }
    uint16_t port_ = 0;
    std::string path_;
    engine_test::engine_home home_;
    vqxs::main srv_;
    bool open_ = false;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
    int fd_ = -1;
};

// A port another program holds: the path does not open and the device is not polled.
TEST_F(Dov2idiEngine, ATakenPortLeavesThePathOpening) {
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(holder, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    socklen_t length = sizeof a;
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr *>(&a), &length), 0);
    EXPECT_FALSE(start_on(ntohs(a.sin_port)));
    EXPECT_FALSE(HasFailure());
    ::close(holder);
}

TEST_F(Dov2idiEngine, ConnectedConverterIsListedAndIdentified) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Nobody connected yet: the polls time out.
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
