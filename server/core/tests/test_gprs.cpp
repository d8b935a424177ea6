// The GPRS server: frame checks and matching on their own, then servers on loopback with
// frames sent by socat over UDP and TCP, answers, unknown senders, failed opens and the stop.
#include "base/gprs.h"

#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/status.h"
#include "channels.h"
#include "common/comm/inet.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "core/server.h"
#include "engine_home.h"
#include "engine_log.h"
#include "peers.h"
#include "records/device_types.h"
#include "vqx_test.h"

using vqx_test::count_of;

// The one type the server matches frames against is the GPRS logger's in the device-type table
// (the GPRS server's library sits below that table, so the check is made here).
static_assert(VQXS_GPRS_DEVICE_TYPE == vqx_device_type_of("ZT647GPRS"));

namespace {

// A frame of the given length with the markers the server checks; the rest is a pattern.
std::string gprs_frame(uint16_t serial, size_t length = 60, uint8_t first = 2, uint8_t type7 = 7,
                       uint8_t type8 = 7) {
    std::string f(length, '\0');
    for (size_t i = 0; i < length; ++i)
        f[i] = static_cast<char>(0x30 + i % 64);
    if (length > 0) f[0] = static_cast<char>(first);
    if (length > 8) {
        f[7] = static_cast<char>(type7);
        f[8] = static_cast<char>(type8);
    }
    if (length > 10) {
        f[9] = static_cast<char>(serial >> 8);
        f[10] = static_cast<char>(serial & 0xFF);
    }
    return f;
}

// What a device's callback saw; with an answer set, the callback sends it back at once.
struct gprs_recorder {
    vqxs_gprs_device_t device{};
    std::string answer;
    std::mutex mutex;
    std::vector<std::string> frames;
    std::atomic<int> count{0};
    std::atomic<int> write_result{-1};

    std::string frame(size_t i) {
        std::lock_guard<std::mutex> g(mutex);
        return i < frames.size() ? frames[i] : std::string();
    }
};

void gprs_record(void *user, uint32_t length, const uint8_t *frame) {
    auto *r = static_cast<gprs_recorder *>(user);
    {
        std::lock_guard<std::mutex> g(r->mutex);
        r->frames.emplace_back(reinterpret_cast<const char *>(frame), length);
    }
    if (!r->answer.empty())
        r->write_result =
            vqxs_gprs_write(&r->device, static_cast<uint32_t>(r->answer.size()), r->answer.data());
    r->count++;
}

void gprs_describe(gprs_recorder *r, uint16_t serial, const std::string &path,
                   uint8_t one_exchange = 0, uint16_t type = VQXS_GPRS_DEVICE_TYPE) {
    r->device.callback = gprs_record;
    r->device.user = r;
    r->device.device_type = type;
    r->device.serial_number = serial;
    r->device.one_exchange = one_exchange;
    std::snprintf(r->device.path, sizeof r->device.path, "%s", path.c_str());
}

// The engine's log, read while it is written.
class gprs_log : public engine_test::log_capture {
  public:
    std::string text() const { return peek(); }
    bool wait_for(const std::string &line, size_t times = 1) const {
        return vqx_test::wait_until([&] { return count_of(text(), line) >= times; });
    }
};

// ---- frames without a server ------------------------------------------------------------

TEST(GprsFrame, ChecksLengthAndMarkersBeforeMatchingTheSerialNumber) {
    gprs_log log;
    gprs_recorder dev;
    gprs_describe(&dev, 0x1234, "inet:udp/127.0.0.1/1");
    gprs_recorder other_type;
    gprs_describe(&other_type, 0x0BAD, "inet:udp/127.0.0.1/1", 0, 65);
    const vqxs_gprs_device_t devices[] = {other_type.device, dev.device};

    struct {
        std::string frame;
        int result;
        const char *line; // nullptr: dispatched
    } cases[] = {
        {gprs_frame(0x1234, 53), VQXS_E_DEVICE_DATA, "parse data: data error\n"},
        {std::string(), VQXS_E_DEVICE_DATA, "parse data: data error\n"},
        {gprs_frame(0x1234, 54, 3), VQXS_E_DEVICE_DATA, "parse data: data error2"},
        {gprs_frame(0x1234, 54, 2, 7, 6), VQXS_E_DEVICE_DATA, "parse data: invalid type"},
        {gprs_frame(0x1234, 54, 2, 6, 7), VQXS_E_DEVICE_DATA, "parse data: invalid type"},
        {gprs_frame(0xFFFF), VQXS_E_INVALID_DEVICE, "missing device type:64, sn -1\n"},
        // Only type 64 is matched, whatever else is registered with that serial number.
        {gprs_frame(0x0BAD), VQXS_E_INVALID_DEVICE, "missing device type:64, sn 2989\n"},
        {gprs_frame(0x1234, 54), 0, nullptr},
        {gprs_frame(0x1234, 511), 0, nullptr},
    };
    int dispatched = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame.size());
        std::string before = log.text();
        EXPECT_EQ(vqxs_gprs_frame_dispatch(devices, 2, static_cast<uint32_t>(c.frame.size()),
                                           reinterpret_cast<const uint8_t *>(c.frame.data())),
                  c.result);
        std::string added = log.text().substr(before.size());
        if (c.line != nullptr) {
            EXPECT_EQ(count_of(added, c.line), 1u) << added;
        } else {
            ++dispatched;
            EXPECT_EQ(dev.frame(dispatched - 1), c.frame);
        }
    }
    EXPECT_EQ(dev.count, dispatched);
    EXPECT_EQ(other_type.count, 0);
}

TEST(GprsFrame, HexLineHasOneBlankBetweenBytesAndFitsItsBuffer) {
    const uint8_t bytes[] = {0x02, 0xAB, 0x00, 0x7F};
    struct {
        uint32_t length;
        size_t size;
        const char *text;
    } cases[] = {
        {4, 64, "02 ab 00 7f"}, {1, 64, "02"}, {0, 64, ""}, {4, 9, "02 ab 00"}, {4, 3, "02"},
    };
    for (const auto &c : cases) {
        char buf[64];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_STREQ(vqxs_gprs_hex(bytes, c.length, buf, c.size), c.text);
    }
}

// ---- servers on loopback ----------------------------------------------------------------

class GprsServer : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_inet}));
        ASSERT_EQ(vqxs_gprs_init(), 0);
    }
    void TearDown() override {
        vqxs_gprs_stop();
        comm_device_library_cleanup();
    }

    // Registers r at a free loopback port of kind ("udp" or "tcp"); the port opened in *port.
    ::testing::AssertionResult register_at_free_port(gprs_recorder *r, uint16_t serial,
                                                     const char *kind, uint16_t *port,
                                                     uint8_t one_exchange = 0) {
        int type = std::strcmp(kind, "udp") == 0 ? SOCK_DGRAM : SOCK_STREAM;
        int rc = -1;
        for (int attempt = 0; attempt < 20 && rc != 0; ++attempt) {
            *port = vqx_test::free_loopback_port(type);
            if (*port == 0) return ::testing::AssertionFailure() << "no free port";
            gprs_describe(r, serial,
                          std::string("inet:") + kind + "/127.0.0.1/" + std::to_string(*port),
                          one_exchange);
            rc = vqxs_gprs_register(&r->device);
        }
        if (rc != 0) return ::testing::AssertionFailure() << "register gave " << rc;
        return ::testing::AssertionSuccess();
    }

    static std::vector<std::string> socat(const char *kind, uint16_t port) {
        return {"socat", "-t", "10", "-", std::string(kind) + ":127.0.0.1:" + std::to_string(port)};
    }

    gprs_log log_;
};

TEST_F(GprsServer, UdpFramesReachTheirDeviceAndAnswersGoBackToTheSender) {
    gprs_recorder a, b;
    uint16_t port = 0;
    ASSERT_TRUE(register_at_free_port(&a, 0x1234, "udp", &port));
    a.answer = "answer-to-a";
    gprs_describe(&b, 0x0102, a.device.path);
    ASSERT_EQ(vqxs_gprs_register(&b.device), 0);
    // Same type and serial number as a, on the same path: nothing changes.
    gprs_recorder again;
    gprs_describe(&again, 0x1234, a.device.path);
    ASSERT_EQ(vqxs_gprs_register(&again.device), 0);
    EXPECT_EQ(vqxs_gprs_server_count(), 1u);
    EXPECT_EQ(vqxs_gprs_device_count(a.device.path), 2u);

    vqx_test::child_process peer(socat("UDP", port));
    ASSERT_TRUE(peer.ok());
    std::string fa = gprs_frame(0x1234, 80);
    ASSERT_TRUE(peer.write(fa));
    ASSERT_TRUE(peer.wait_for_output("answer-to-a", 10000)) << peer.output();
    ASSERT_TRUE(vqx_test::wait_until([&] { return a.count == 1; }));
    EXPECT_EQ(a.frame(0), fa);
    EXPECT_EQ(a.write_result, 0);
    EXPECT_EQ(again.count, 0);

    // Unknown serial number, a short frame, one too long: logged and dropped.
    ASSERT_TRUE(peer.write(gprs_frame(0xFFFF)));
    EXPECT_TRUE(log_.wait_for("gprs server parse data: missing device type:64, sn -1\n"));
    ASSERT_TRUE(peer.write(gprs_frame(0x0102, 53)));
    EXPECT_TRUE(log_.wait_for("gprs server parse data: data error\n"));
    ASSERT_TRUE(peer.write(gprs_frame(0x0102, 512)));
    EXPECT_TRUE(log_.wait_for("gprs server rx data: 512 bytes or more, dropped"));

    std::string fb = gprs_frame(0x0102, 54);
    ASSERT_TRUE(peer.write(fb));
    ASSERT_TRUE(vqx_test::wait_until([&] { return b.count == 1; }));
    EXPECT_EQ(b.frame(0), fb);
    EXPECT_EQ(a.count, 1);

    // Outside a callback the answer goes to the last sender.
    EXPECT_EQ(vqxs_gprs_write(&b.device, 5, "later"), 0);
    EXPECT_TRUE(peer.wait_for_output("later", 10000)) << peer.output();

    std::string text = log_.text();
    EXPECT_EQ(count_of(text, "gprs server start"), 1u);
    EXPECT_EQ(count_of(text, "gprs server rx data: 02 31 32 33 34 35 36 07 07 12 34 3b"), 1u);
    EXPECT_EQ(count_of(text, "cannot write gprs query"), 0u);
}

TEST_F(GprsServer, TcpOneExchangeDeliversOneFrameAndItsAnswerPerConnection) {
    gprs_recorder dev;
    uint16_t port = 0;
    ASSERT_TRUE(register_at_free_port(&dev, 0x4321, "tcp", &port, 1));
    dev.answer = "tcp-answer";
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        vqx_test::child_process peer(socat("TCP", port));
        ASSERT_TRUE(peer.ok());
        std::string f = gprs_frame(0x4321, 100 + round);
        ASSERT_TRUE(peer.write(f));
        peer.close_stdin(); // the end of the frame
        EXPECT_TRUE(peer.wait_for_output("tcp-answer", 10000)) << peer.output();
        // The server ends the connection after its one exchange: socat ends with it.
        EXPECT_EQ(peer.wait_exit(10000), 0);
        ASSERT_TRUE(vqx_test::wait_until([&] { return dev.count == round; }));
        EXPECT_EQ(dev.frame(round - 1), f);
        EXPECT_EQ(dev.write_result, 0);
    }
    // A TCP server has no connection outside a callback: the failure is recorded, 0 returned.
    EXPECT_EQ(vqxs_gprs_write(&dev.device, 3, "abc"), 0);
    EXPECT_EQ(count_of(log_.text(), "cannot write gprs query"), 1u);
}

// A UDP socket of the test bound to a loopback address of its choice, sending to the server.
class gprs_sender {
  public:
    gprs_sender(const char *from, uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        inet_pton(AF_INET, from, &a.sin_addr);
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        to_.sin_family = AF_INET;
        to_.sin_port = htons(port);
        inet_pton(AF_INET, "127.0.0.1", &to_.sin_addr);
    }
    ~gprs_sender() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    bool send(const std::string &d) const {
        return ::sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<const sockaddr *>(&to_),
                        sizeof to_) == static_cast<ssize_t>(d.size());
    }

  private:
    int fd_ = -1;
    sockaddr_in to_{};
};

// A device that unregisters while its callback runs waits for it; no frame reaches it after.
struct gprs_gate {
    std::mutex m;
    std::condition_variable cv;
    bool entered = false, released = false;
    std::atomic<int> calls{0};
};

void gprs_gated(void *user, uint32_t, const uint8_t *) {
    auto *g = static_cast<gprs_gate *>(user);
    g->calls++;
    std::unique_lock<std::mutex> lock(g->m);
    g->entered = true;
    g->cv.notify_all();
    g->cv.wait_for(lock, std::chrono::seconds(30), [&] { return g->released; });
}

TEST_F(GprsServer, UnregisterWaitsForARunningCallbackAndStopsTheNext) {
    gprs_recorder other;
    uint16_t port = 0;
    ASSERT_TRUE(register_at_free_port(&other, 0x0102, "udp", &port));
    gprs_gate gate;
    vqxs_gprs_device_t gated{};
    gated.callback = gprs_gated;
    gated.user = &gate;
    gated.device_type = VQXS_GPRS_DEVICE_TYPE;
    gated.serial_number = 0x0777;
    std::memcpy(gated.path, other.device.path, sizeof gated.path);
    ASSERT_EQ(vqxs_gprs_register(&gated), 0);

    vqx_test::child_process peer(socat("UDP", port));
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(peer.write(gprs_frame(0x0777)));
    {
        std::unique_lock<std::mutex> lock(gate.m);
        ASSERT_TRUE(gate.cv.wait_for(lock, std::chrono::seconds(10), [&] { return gate.entered; }));
    }
    std::atomic<bool> removed{false};
    std::thread remover([&] {
        EXPECT_EQ(vqxs_gprs_unregister(&gated), 0);
        removed = true;
    });
    // The removal cannot end while the callback runs.
    EXPECT_FALSE(vqx_test::wait_until([&] { return removed.load(); },
                                      std::chrono::seconds(1)));
    {
        std::lock_guard<std::mutex> lock(gate.m);
        gate.released = true;
    }
    gate.cv.notify_all();
    remover.join();
    EXPECT_TRUE(removed);
    EXPECT_EQ(vqxs_gprs_device_count(other.device.path), 1u);

    // Its serial number is unknown now; the other device still gets its frames.
    ASSERT_TRUE(peer.write(gprs_frame(0x0777)));
    EXPECT_TRUE(log_.wait_for("gprs server parse data: missing device type:64, sn 1911\n"));
    ASSERT_TRUE(peer.write(gprs_frame(0x0102)));
    ASSERT_TRUE(vqx_test::wait_until([&] { return other.count == 1; }));
    EXPECT_EQ(gate.calls, 1);
    // A path without a server, or none at all.
    vqxs_gprs_device_t nowhere = gated;
    std::snprintf(nowhere.path, sizeof nowhere.path, "inet:udp/127.0.0.1/1");
    EXPECT_EQ(vqxs_gprs_unregister(&nowhere), 0);
    nowhere.path[0] = 0;
    EXPECT_NE(vqxs_gprs_unregister(&nowhere), 0);
}

TEST_F(GprsServer, WriteWithoutServerAndBadDescriptorsAreRefused) {
    gprs_recorder dev;
    gprs_describe(&dev, 1, "inet:udp/127.0.0.1/9");
    EXPECT_EQ(vqxs_gprs_write(&dev.device, 3, "abc"), SYS_E_INTERNAL);
    EXPECT_EQ(count_of(log_.text(), "gprs error: server doesn't exist"), 1u);

    vqxs_gprs_device_t no_callback = dev.device;
    no_callback.callback = nullptr;
    EXPECT_EQ(vqxs_gprs_register(&no_callback), SYS_E_INTERNAL);
    vqxs_gprs_device_t unterminated = dev.device;
    std::memset(unterminated.path, 'x', sizeof unterminated.path);
    EXPECT_EQ(vqxs_gprs_register(&unterminated), SYS_E_INTERNAL);
    EXPECT_EQ(vqxs_gprs_register(nullptr), SYS_E_INTERNAL);
    EXPECT_EQ(vqxs_gprs_server_count(), 0u);
}

TEST_F(GprsServer, AServerThatCannotOpenLeavesTheOthersServing) {
    gprs_recorder a;
    uint16_t port = 0;
    ASSERT_TRUE(register_at_free_port(&a, 7, "udp", &port));

    uint16_t taken = 0;
    int fd = vqx_test::bind_loopback(SOCK_DGRAM, false, &taken);
    ASSERT_GE(fd, 0);
    gprs_recorder busy, unknown;
    gprs_describe(&busy, 8, "inet:udp/127.0.0.1/" + std::to_string(taken));
    gprs_describe(&unknown, 9, "nosuch:path");
    EXPECT_EQ(vqxs_gprs_register(&busy.device), VQXS_E_ACCESS_POINT);
    EXPECT_EQ(vqxs_gprs_register(&unknown.device), VQXS_E_ACCESS_POINT);
    ::close(fd);
    std::string text = log_.text();
    EXPECT_EQ(count_of(text, "cannot open gprs server"), 1u);
    EXPECT_EQ(count_of(text, "cannot create gprs server channel <nosuch:path>"), 1u);
    EXPECT_EQ(vqxs_gprs_server_count(), 1u);
    EXPECT_EQ(vqxs_gprs_device_count(busy.device.path), 0u);

    vqx_test::child_process peer(socat("UDP", port));
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(peer.write(gprs_frame(7)));
    EXPECT_TRUE(vqx_test::wait_until([&] { return a.count == 1; }));
}

TEST_F(GprsServer, StopFreesEveryServerAndItsPort) {
    gprs_recorder u, t;
    uint16_t udp_port = 0, tcp_port = 0;
    ASSERT_TRUE(register_at_free_port(&u, 1, "udp", &udp_port));
    ASSERT_TRUE(register_at_free_port(&t, 2, "tcp", &tcp_port));
    // A connection that sends nothing is cut by the stop.
    bool connected = false;
    uint16_t local_port = 0;
    int idle = vqx_test::connect_loopback(SOCK_STREAM, tcp_port, &connected, &local_port);
    ASSERT_TRUE(connected);
    ASSERT_TRUE(log_.wait_for("gprs: waiting for data", 2));
    EXPECT_EQ(vqxs_gprs_server_count(), 2u);

    vqxs_gprs_stop();
    EXPECT_EQ(vqxs_gprs_server_count(), 0u);
    EXPECT_EQ(count_of(log_.text(), "gprs stop"), 1u);
    EXPECT_EQ(count_of(log_.text(), "cannot read gprs query"), 0u);
    ::close(idle);

    // The same paths open again after a restart's init.
    ASSERT_EQ(vqxs_gprs_init(), 0);
    EXPECT_EQ(vqxs_gprs_register(&u.device), 0);
    EXPECT_EQ(vqxs_gprs_register(&t.device), 0);
    EXPECT_EQ(vqxs_gprs_server_count(), 2u);
}

// The engine's member: the open starts with an empty list, a restart empties it (the devices
// register again as they reopen), the close stops what is left.
TEST(GprsEngine, OpenStartsEmptyRestartEmptiesCloseStops) {
    engine_test::engine_home home;
    vqxs::main srv;
    ASSERT_EQ(engine_test::status_of_open(srv, nullptr, home.params(), nullptr), 0);
    EXPECT_EQ(vqxs_gprs_server_count(), 0u);
    gprs_recorder dev;
    gprs_describe(&dev, 5, "inet:udp/127.0.0.1/0");
    ASSERT_EQ(vqxs_gprs_register(&dev.device), 0);
    EXPECT_EQ(vqxs_gprs_server_count(), 1u);

    vqxs_restart_t req{};
    srv.lock_exclusive();
    EXPECT_NO_THROW(srv.restart(req));
    srv.unlock_exclusive();
    EXPECT_EQ(vqxs_gprs_server_count(), 0u);
    ASSERT_EQ(vqxs_gprs_register(&dev.device), 0);

    srv.close(nullptr);
    EXPECT_EQ(vqxs_gprs_server_count(), 0u);
    std::string log = vqx_test::read_file(home.path(VQXS_PATH_LOG) / "vqxs.log");
    EXPECT_EQ(count_of(log, "gprs server start"), 2u);
    EXPECT_EQ(count_of(log, "gprs stop"), 2u);
}

// A flood of datagrams from one address (random bytes and lengths: too short, malformed, too
// long, unknown serial numbers) at an engine's GPRS server writes the per-address share of
// lines to the engine's log, not lines per datagram; a logger at another address still has its
// frame's lines written.
TEST(GprsEngine, FloodOfDatagramsFromOneSenderKeepsTheLogSmall) {
    engine_test::engine_home home;
    vqxs::main srv;
    ASSERT_EQ(engine_test::status_of_open(srv, nullptr, home.params(), nullptr), 0);
    const std::filesystem::path log_path = home.path(VQXS_PATH_LOG) / "vqxs.log";
    gprs_recorder dev;
    uint16_t port = 0;
    int rc = -1;
    for (int attempt = 0; attempt < 20 && rc != 0; ++attempt) {
        port = vqx_test::free_loopback_port(SOCK_DGRAM);
        gprs_describe(&dev, 0x2345, "inet:udp/127.0.0.1/" + std::to_string(port));
        rc = vqxs_gprs_register(&dev.device);
    }
    ASSERT_EQ(rc, 0);
    gprs_sender flood("127.0.0.1", port), logger("127.0.0.2", port);
    ASSERT_TRUE(flood.ok());
    ASSERT_TRUE(logger.ok());
    const size_t before = vqx_test::read_file(log_path).size();

    constexpr int k_datagrams = 3000;
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int i = 0; i < k_datagrams; ++i) {
        std::string d(1 + next() % 600, '\0');
        for (char &c : d)
            c = static_cast<char>(next());
        if (i % 3 == 0) d = gprs_frame(static_cast<uint16_t>(next()), 60 + next() % 400);
        ASSERT_TRUE(flood.send(d));
        if (i % 200 == 199) std::this_thread::sleep_for(std::chrono::milliseconds(2)); // paced
    }
    // The logger's frame comes after the flood (a datagram may be dropped: sent again, bounded).
    const std::string frame = gprs_frame(0x2345, 70);
    for (int i = 0; i < 50 && dev.count == 0; ++i) {
        ASSERT_TRUE(logger.send(frame));
        vqx_test::wait_until([&] { return dev.count > 0; }, std::chrono::seconds(1));
    }
    ASSERT_GT(dev.count, 0);
    srv.close(nullptr);
    const std::string text = vqx_test::read_file(log_path);
    const size_t written = text.size() - before;
    // 30 lines of at most about 1.6 kB and the count, with the engine's own lines at its close.
    EXPECT_LT(written, 80000u) << written << " bytes for " << k_datagrams << " datagrams";
    EXPECT_EQ(count_of(text, "gprs server rx data: 02 31 32 33 34 35 36 07 07 23 45"), 1u);
    EXPECT_EQ(count_of(text, "gprs server <127.0.0.1>: "), 1u) << "the count of the others";
}

} // namespace
