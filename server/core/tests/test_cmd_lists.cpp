// The server lists (command 17) over the client protocol: request checks, each kind of list,
// and the failures of lists this build cannot read.
#include "core/commands/cmd_lists.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/cfg.h"
#include "common/comm/serial_port.h"
#include "common/pbuf.h"
#include "common/sys/sound.h"
#include "common/vqxs_packet.h"
#include "core/access.h"
#include "core/server.h"
#include "core/users.h"
#include "devices/device_manager.h"
#include "engine_home.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

// The request: kind, number and a block of the given bytes.
std::string lists_test_request(uint8_t kind, uint32_t number, const std::string &block) {
    // The parts go in wire order: one byte of kind, four of number, then the block behind its own
    // length. An empty block therefore still makes a request of 1 + 4 + 4 = 9 bytes.
    pbuf_t req;
    pbuf_init(&req);
    pbuf_put_u8(&req, kind);
    pbuf_put_u32(&req, number);
    pbuf_put_blob(&req, block.data(), static_cast<uint32_t>(block.size()));
    // The bytes are copied out before the buffer is freed, with an explicit length because the
    // request holds zero bytes.
    std::string out(reinterpret_cast<char *>(req.data), req.length);
    pbuf_free(&req);
    return out;
}

// A malloc'ed list text as the reply carries it: with its zero, or nothing.
std::string lists_test_reply_of(char *text) {
    // NULL and "" both become an empty string, so a list without entries is expected as a reply of
    // no bytes, not as a lone zero.
    std::string out = text != nullptr && *text != '\0' ? std::string(text) + '\0' : "";
    free(text);
    return out;
}

// An engine run as a service with a reading user "ola", logged in over the protocol.
class ServerLists : public ::testing::Test {
  protected:
    void SetUp() override {
        vqxs_user_delays_reset();
        const char *values[][3] = {{"user/1", "login", "ola"}, {"user/1", "rights", "r"}};
        // The configuration must be on disk before the service opens, as the login below depends
        // on its user.
        engine_test::write_config(home_, values, {"user/1"});
        std::vector<uint16_t> ports = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports.empty());
        client_ = engine_test::logged_in(ports[0], "ola");
    }
    void TearDown() override {
        // The client goes first, so that its connection is not left open on a server that is
        // closing.
        client_.reset();
        srv_.close(nullptr);
    }
    int call(const std::string &request, std::string *out) {
        vqx_test::packet rep;
        // The result of request() tells only whether the exchange worked; the command's own status
        // comes from the reply header. EXPECT is used because ASSERT cannot return from a function
        // with a result.
        EXPECT_EQ(client_->request(17, 0, request, &rep), 0);
        *out = rep.data;
        return vqxs_packet_code(rep.header.parameter);
    }

    engine_test::engine_home home_;
    vqxs::main srv_;
    std::unique_ptr<vqx_test::vqx_client> client_;
};

TEST_F(ServerLists, EachKindAnswersItsList) {
    // Sound and USB devices differ between machines, so the expected texts come from the same
    // listing functions, called directly in this process.
    uint32_t count = 0;
    char *text = nullptr;
    ASSERT_EQ(sys_wave_list_devices(&count, &text), 0);
    const std::string sound = lists_test_reply_of(text);
    text = nullptr;
    ASSERT_EQ(vqxs_usb_device_list(0, nullptr, &text), 0);
    const std::string usb = lists_test_reply_of(text);

    // Refused requests expect an empty reply beside their code. The last case cuts a 17-byte
    // request to 12, leaving 3 of the 8 block bytes its length announces.
    struct {
        const char *what;
        std::string request;
        int code;
        std::string reply;
    } cases[] = {
        {"e-mail", lists_test_request(3, 0, std::string(1, '\0')), 0, std::string("smtp\n") + '\0'},
        {"sound devices", lists_test_request(0, 0, std::string(1, '\0')), 0, sound},
        {"telephone lines: none", lists_test_request(1, 0, std::string(1, '\0')), 0, ""},
        {"USB devices of every class", lists_test_request(4, 0, std::string(1, '\0')), 0, usb},
        {"USB list of a mode that lists nothing", lists_test_request(4, 1, "ZT\0"), 0, ""},
        // The BACnet lists refuse an interface that is neither an interface nor an address,
        // and a path that is no BACnet path.
        {"BACnet addresses through a path", lists_test_request(5, 0, "lo/../x"), VQXS_E_SYSTEM, ""},
        {"BACnet addresses, a line feed", lists_test_request(5, 0, "lo\n"), VQXS_E_SYSTEM, ""},
        {"BACnet objects of no BACnet path", lists_test_request(6, 2, std::string(1, '\0')),
         VQXS_E_SYSTEM, ""},
        {"BACnet objects, a bad interface", lists_test_request(6, 2, "bacnet:5/a b"), VQXS_E_SYSTEM,
         ""},
        {"unknown kind", lists_test_request(7, 0, std::string(1, '\0')), VQXS_E_VQXC_DATA, ""},
        {"kind 255", lists_test_request(255, 0, std::string(1, '\0')), VQXS_E_VQXC_DATA, ""},
        {"9 bytes", lists_test_request(3, 0, ""), VQXS_E_INTERNAL, ""},
        {"empty", "", VQXS_E_INTERNAL, ""},
        {"block longer than the request", lists_test_request(3, 0, "abcdefgh").substr(0, 12),
         VQXS_E_INTERNAL, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A starting text that no case expects shows that call() really replaced it, even where
        // the reply is empty.
        std::string reply = "unchanged";
        EXPECT_EQ(call(c.request, &reply), c.code);
        EXPECT_EQ(reply, c.reply);
    }
}

TEST_F(ServerLists, SerialPortsAreDevicePathsOneALine) {
    uint32_t count = 0;
    char *text = nullptr;
    // Only the count is needed here; it is compared with the lines of the reply at the end.
    ASSERT_EQ(sys_com_list(&count, &text), 0);
    free(text);
    std::string reply;
    ASSERT_EQ(call(lists_test_request(2, 0, std::string(1, '\0')), &reply), 0);
    if (count == 0) {
        EXPECT_EQ(reply, "");
        return;
    }
    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply.back(), '\0');
    // The closing zero is taken off so that only the lines remain.
    reply.pop_back();
    uint32_t lines = 0;
    // Only text ended by a line feed counts as a line: "/dev/ttyS0\n/dev/ttyUSB0\n" gives ends at
    // 10 and 23, then the search from 24 finds nothing and lines is 2. The cap bounds the loop on
    // a runaway reply.
    for (size_t at = 0, end; (end = reply.find('\n', at)) != std::string::npos && lines < 10000;
         at = end + 1, ++lines) {
        std::string line = reply.substr(at, end - at);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check.
        EXPECT_EQ(line.rfind("/dev/", 0), 0u) << line;
        EXPECT_EQ(line.find(':'), std::string::npos) << line;
    }
    EXPECT_EQ(lines, count);
}

// The name ends at the first colon, so "ttyS1:a:b" gives "/dev/ttyS1". Lines with an empty name
// are dropped, and a last line without a line feed still counts.
TEST(ServerListsSerial, PortNamesBecomeDevicePaths) {
    struct {
        const char *ports;
        const char *paths; // NULL: no text
    } cases[] = {
        {"ttyS0:16550A\nttyUSB0:FT232R USB UART\n", "/dev/ttyS0\n/dev/ttyUSB0\n"},
        {"ttyACM0\n", "/dev/ttyACM0\n"},
        {"ttyS1:a:b", "/dev/ttyS1\n"},
        {"\n:only a description\nttyS2\n", "/dev/ttyS2\n"},
        {"", nullptr},
    };
    for (const auto &c : cases) {
        // The pointer starts as neither NULL nor a real address, so the check for NULL passes only
        // if the function itself stored it.
        char *text = reinterpret_cast<char *>(1);
        ASSERT_EQ(vqxs_lists_serial_paths(c.ports, &text), 0) << c.ports;
        if (c.paths == nullptr) {
            EXPECT_EQ(text, nullptr) << c.ports;
        } else {
            ASSERT_NE(text, nullptr) << c.ports;
            EXPECT_STREQ(text, c.paths);
        }
        free(text);
    }
}

} // namespace
