// Planet ICA102: the UDP path of its open hook, and its status read from a camera emulator on
// loopback UDP (the fields at their positions, the date and time texts as seconds).
#include "instruments/planet_ica102.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "common/comm/comm.h"
#include "common/convert.h"
#include "peers.h"

namespace {

// Checks the path rewriting alone, then the driver end to end. The second test fills an answer
// frame by hand, lets a thread serve it once on a loopback socket, and runs open, read and destroy
// against that socket's port. The thread uses the socket, the frame and the query counter of the
// test body, so it has to end before they do.
TEST(PlanetIca102, PathsBecomeUdp) {
    struct Case {
        const char *path, *udp;
    } cases[] = {
        {"inet:10.0.0.5", "inet:udp/10.0.0.5/916"},
        {"inet:10.0.0.5/9000", "inet:udp/10.0.0.5/9000"},
        {"inet:cam.local:9000", "inet:udp/cam.local:9000"},
        {"serial:/dev/ttyS0", nullptr},
    };
    for (const Case &c : cases) {
        char out[300];
        // A path with no port gets 916; a given port keeps its own separator, slash or colon.
        const bool ok = planet_ica102_path(c.path, out, sizeof out);
        EXPECT_EQ(ok, c.udp != nullptr) << c.path;
        if (ok && c.udp != nullptr) {
            EXPECT_STREQ(out, c.udp);
        }
    }
}

TEST(PlanetIca102, ReadsTheStatusFromAnEmulator) {
    uint16_t port = 0;
    const int fd = vqx_test::bind_loopback(SOCK_DGRAM, false, &port);
    ASSERT_GE(fd, 0);
    // Zeroed, so the bytes after "firmware 1.2" end that text, while the 16 characters at 35 run
    // right up to byte 51 with no terminator and are compared with memcmp.
    uint8_t answer[PLANET_ICA102_ANSWER] = {};
    memcpy(answer + 35, "ICA-102 camera  ", 16);
    answer[51] = 7;
    memcpy(answer + 52, "firmware 1.2", 12);
    answer[84] = 9;
    memcpy(answer + 85, "12/18/2026", 10);
    memcpy(answer + 96, "10:20:30", 8);
    // Low byte first: 78 56 34 12 must read back as 0x12345678.
    answer[29] = 0x78, answer[30] = 0x56, answer[31] = 0x34, answer[32] = 0x12;
    answer[143] = 1;
    std::atomic<int> queries{0};
    std::thread camera([&] {
        // One query (the 8 bytes) answered; bounded by its time-out.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0) return;
        // Larger than the query, so a datagram that is too long shows as n != 8 instead of being
        // cut to a matching 8 bytes.
        uint8_t in[16];
        sockaddr_storage from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(fd, in, sizeof in, 0, reinterpret_cast<sockaddr *>(&from), &len);
        const uint8_t query[8] = {0, 0, 0, 0, 4, 0, 0, 0};
        // The answer goes out even for a wrong query, which then shows as a count of 0 and not as
        // a failed read.
        if (n == 8 && memcmp(in, query, 8) == 0) ++queries;
        sendto(fd, answer, sizeof answer, 0, reinterpret_cast<sockaddr *>(&from), len);
    });
    // Joined on every way out of the test, a failed assertion included.
    struct joiner {
        std::thread &t;
        int fd;
        ~joiner() {
            // Joining comes before the close, so the thread never uses a closed descriptor;
            // joinable() is false once the test body has joined.
            if (t.joinable()) t.join();
            close(fd);
        }
    } join_camera{camera, fd};
    comm_device_library_init();
    comm_register_standard_transports();
    const std::string path = "inet:127.0.0.1:" + std::to_string(port);
    comm_device_t dev;
    comm_device_init(&dev);
    void *ctx = nullptr;
    ASSERT_EQ(comm_device_create(&dev, path.c_str()), 0);
    ASSERT_EQ(driver_object_create(&ctx, &dev_planet_ica102_driver), 0);
    dev_driver_open_t o{&dev, path.c_str(), nullptr};
    // The open hook runs before comm_device_open and is given the plain inet path.
    ASSERT_EQ(dev_planet_ica102_driver.open(ctx, &o), 0);
    ASSERT_EQ(comm_device_open(&dev, path.c_str(), 0), 0);
    planet_ica102_status_t s{};
    dev_driver_request_t r = dev_request_make<planet_ica102_read_request>(&s);
    EXPECT_EQ(dev_planet_ica102_driver.call(ctx, &r), 0);
    camera.join();
    EXPECT_EQ(queries.load(), 1);
    EXPECT_EQ(memcmp(s.bytes35, "ICA-102 camera  ", 16), 0);
    EXPECT_EQ(s.byte51, 7);
    EXPECT_STREQ(reinterpret_cast<const char *>(s.bytes52), "firmware 1.2");
    EXPECT_EQ(s.byte84, 9);
    EXPECT_EQ(s.time, conv_date_to_time(2026, 12, 18, 10, 20, 30));
    EXPECT_EQ(s.bytes29, 0x12345678u);
    EXPECT_EQ(s.bytes143, 1u);
    driver_object_destroy(&ctx, &dev_planet_ica102_driver);
    comm_device_destroy(&dev);
    comm_device_library_cleanup();
}

} // namespace
