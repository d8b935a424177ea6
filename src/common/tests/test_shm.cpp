// The "shm:" transport: the block's layout as the other process sees it, ring wrap-around,
// one client at a time, a partial read timing out, an exchange between two processes that
// needs two chunks, and a shutdown waking a blocked read.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "channels.h"
#include "common/comm/comm.h"
#include "common/comm/shm.h"
#include "common/sys/sync.h"
#include "peer_process.h"

namespace {

constexpr uint32_t k_shm_wait_ms = 10000; // upper bound of every wait for the other side

class Shm : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_shm}));
        static int serial = 0;
        name_ = "vqxtest" + std::to_string(getpid()) + "x" + std::to_string(++serial);
        path_ = "shm:" + name_;
        comm_device_init(&server_);
        comm_device_init(&client_);
        ASSERT_EQ(comm_device_create(&server_, path_.c_str()), 0);
        ASSERT_EQ(comm_device_create(&client_, path_.c_str()), 0);
    }
    void TearDown() override {
        comm_device_destroy(&client_);
        comm_device_destroy(&server_);
        comm_device_library_cleanup();
    }

    // Makes the server's objects as the server channel's run does, without a handler thread.
    int serve() {
        int accepted = 1;
        int r = comm_transport_shm.server_open(server_.context, name_.c_str(), &accepted);
        EXPECT_EQ(accepted, 0);
        return r;
    }

    // The server channel's run on a thread of its own, whose handler signals once it runs and
    // then does the test's work.
    struct served_t {
        sys_event_t started;
        std::function<int(comm_device_t *)> work;
        std::atomic<int> result{-1}; // the handler's
        int run_result = -1;         // the server run's
        std::thread thread;
        served_t() { sys_event_init(&started); }
        ~served_t() { sys_event_destroy(&started); }
    };

    static int served_handler(comm_device_t *dev, void *user) {
        auto *s = static_cast<served_t *>(user);
        sys_event_set(&s->started);
        s->result = s->work(dev);
        return s->result;
    }

    // Starts the run with work as its handler's; succeeds once the handler has started.
    ::testing::AssertionResult serve_on_thread(served_t *s,
                                               std::function<int(comm_device_t *)> work) {
        s->work = std::move(work);
        if (sys_event_create(&s->started, 1, 0, nullptr) != 0)
            return ::testing::AssertionFailure() << "no event";
        s->thread = std::thread([this, s] {
            s->run_result = comm_device_server_run(&server_, nullptr, served_handler, s);
        });
        int signalled = 0;
        if (sys_event_wait_with_timeout(&s->started, k_shm_wait_ms, &signalled) != 0 ||
            signalled != 1)
            return ::testing::AssertionFailure() << "the handler did not start";
        return ::testing::AssertionSuccess();
    }

    // The block as mapped by an outside reader.
    struct view {
        uint8_t *p = nullptr;
        explicit view(const std::string &name) {
            char n[160];
            comm_shm_object_name(name.c_str(), "mem", n, sizeof n);
            int fd = shm_open(n, O_RDONLY, 0);
            if (fd < 0) return;
            void *m = mmap(nullptr, SHM_BLOCK_SIZE, PROT_READ, MAP_SHARED, fd, 0);
            close(fd);
            if (m != MAP_FAILED) p = static_cast<uint8_t *>(m);
        }
        ~view() {
            if (p) munmap(p, SHM_BLOCK_SIZE);
        }
        uint32_t at(uint32_t offset) const {
            uint32_t v;
            memcpy(&v, p + offset, 4);
            return v;
        }
    };

    std::string name_, path_;
    comm_device_t server_, client_;
};

int write_all(comm_device_t *dev, const std::vector<uint8_t> &data, uint32_t timeout) {
    uint32_t n = uint32_t(data.size());
    int r = comm_device_write(dev, &n, data.data(), timeout);
    return r == 0 && n != data.size() ? -1 : r;
}

std::vector<uint8_t> pattern(size_t n, int seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++)
        v[i] = uint8_t(i * 31 + size_t(seed));
    return v;
}

} // namespace

TEST_F(Shm, BlockLayoutAtFixedOffsets) {
    ASSERT_EQ(serve(), 0);
    view v(name_);
    ASSERT_NE(v.p, nullptr);
    EXPECT_EQ(v.at(0), 4096u);
    EXPECT_EQ(v.at(16), 1u); // server may write
    EXPECT_EQ(v.at(36), 1u); // client may write
    for (uint32_t off : {4u, 8u, 12u, 20u, 24u, 28u, 32u, 40u})
        EXPECT_EQ(v.at(off), 0u) << off;

    ASSERT_EQ(comm_device_open(&client_, path_.c_str(), 0), 0);
    ASSERT_EQ(write_all(&client_, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0), 0);
    EXPECT_EQ(v.at(24), 10u); // client-to-server bytes waiting
    EXPECT_EQ(v.at(28), 10u); // its write position
    EXPECT_EQ(v.at(32), 0u);  // its read position
    EXPECT_EQ(v.at(36), 1u);  // room left: "cwr" released again
    EXPECT_EQ(v.at(40), 1u);  // "crd" released once
    EXPECT_EQ(v.p[4140], 1);  // ring 2
    EXPECT_EQ(v.p[4149], 10);

    uint8_t buf[10];
    uint32_t n = 10;
    ASSERT_EQ(comm_device_read(&server_, &n, buf, 0), 0);
    EXPECT_EQ(v.at(24), 0u);
    EXPECT_EQ(v.at(32), 10u);
    EXPECT_EQ(v.at(40), 0u);

    ASSERT_EQ(write_all(&server_, {42}, 0), 0);
    EXPECT_EQ(v.at(4), 1u); // server-to-client bytes waiting
    EXPECT_EQ(v.p[44], 42); // ring 1
}

TEST_F(Shm, RingWrapsAround) {
    ASSERT_EQ(serve(), 0);
    ASSERT_EQ(comm_device_open(&client_, path_.c_str(), 0), 0);
    view v(name_);
    for (int round = 0; round < 3; round++) {
        auto data = pattern(3000, round);
        ASSERT_EQ(write_all(&client_, data, 0), 0);
        std::vector<uint8_t> got(3000);
        uint32_t n = 3000;
        ASSERT_EQ(comm_device_read(&server_, &n, got.data(), 0), 0) << round;
        EXPECT_EQ(got, data) << round;
        EXPECT_EQ(v.at(32), (3000u * uint32_t(round + 1)) % 4096u);
    }
    // A full ring takes no more: the writer times out.
    ASSERT_EQ(write_all(&client_, pattern(4096, 9), 0), 0);
    uint32_t n = 1;
    uint8_t one = 0;
    EXPECT_EQ(comm_device_write(&client_, &n, &one, 0), COMM_E_TIMEOUT);
    EXPECT_EQ(n, 0u);
}

TEST_F(Shm, OneClientAtATimeAndNoServer) {
    EXPECT_EQ(comm_device_open(&client_, path_.c_str(), 0), SYS_ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(serve(), 0);
    ASSERT_EQ(comm_device_open(&client_, path_.c_str(), 0), 0);
    comm_device_t second;
    comm_device_init(&second);
    ASSERT_EQ(comm_device_create(&second, path_.c_str()), 0);
    EXPECT_EQ(comm_device_open(&second, path_.c_str(), 0), SYS_ERROR_BUSY);
    ASSERT_EQ(comm_device_close(&client_), 0);
    EXPECT_EQ(comm_device_open(&second, path_.c_str(), 0), 0);
    comm_device_destroy(&second);
}

TEST_F(Shm, PartialReadTimesOutWithLengthZero) {
    ASSERT_EQ(serve(), 0);
    ASSERT_EQ(comm_device_open(&client_, path_.c_str(), 0), 0);
    ASSERT_EQ(write_all(&client_, {1, 2, 3, 4}, 0), 0);
    uint8_t buf[10];
    uint32_t n = 10;
    EXPECT_EQ(comm_device_read(&server_, &n, buf, 0), COMM_E_TIMEOUT);
    EXPECT_EQ(n, 0u);
    n = 0;
    EXPECT_EQ(comm_device_read(&server_, &n, buf, 0), 0);
}

TEST_F(Shm, ExchangeWithAClientProcessInTwoChunks) {
    served_t served;
    ASSERT_TRUE(serve_on_thread(&served, [](comm_device_t *dev) {
        // 6000 bytes do not fit the 4096-byte ring: they arrive in two chunks.
        std::vector<uint8_t> buf(6000);
        uint32_t n = 6000;
        int r = comm_device_read(dev, &n, buf.data(), k_shm_wait_ms);
        if (r == 0 && buf != pattern(6000, 5)) r = -2;
        if (r == 0) {
            std::reverse(buf.begin(), buf.end());
            r = write_all(dev, buf, k_shm_wait_ms);
        }
        return r;
    }));

    pid_t peer = peer_process::spawn("ShmPeer.DISABLED_Client", {{"VQX_PEER_SHM", path_}});
    ASSERT_GT(peer, 0);
    EXPECT_EQ(peer_process::wait(peer, int(k_shm_wait_ms)), 0);
    served.thread.join();
    EXPECT_EQ(served.result.load(), 0);
    EXPECT_EQ(served.run_result, 0);
    EXPECT_EQ(comm_device_server_close(&server_), 0);
}

// The client side, run in its own process by the test above.
TEST(ShmPeer, DISABLED_Client) {
    const char *path = peer_process::env("VQX_PEER_SHM");
    ASSERT_TRUE(path);
    alarm(30);
    ASSERT_TRUE(vqx_test::start_channels({&comm_transport_shm}));
    {
        vqx_test::channel ch;
        ASSERT_EQ(ch.open(path), 0);
        auto data = pattern(6000, 5);
        ASSERT_EQ(write_all(&ch.dev, data, k_shm_wait_ms), 0);
        std::vector<uint8_t> back(6000);
        uint32_t n = 6000;
        ASSERT_EQ(comm_device_read(&ch.dev, &n, back.data(), k_shm_wait_ms), 0);
        std::reverse(data.begin(), data.end());
        EXPECT_EQ(back, data);
    }
    comm_device_library_cleanup();
}

TEST_F(Shm, ShutdownWakesABlockedRead) {
    served_t served;
    ASSERT_TRUE(serve_on_thread(&served, [](comm_device_t *dev) {
        uint8_t b;
        uint32_t n = 1;
        return comm_device_read(dev, &n, &b, COMM_TIMEOUT_INFINITE);
    }));
    EXPECT_EQ(comm_device_server_shutdown(&server_), 0);
    served.thread.join();
    EXPECT_EQ(served.result.load(), SYS_E_CLOSING);
    EXPECT_EQ(served.run_result, 0);
    EXPECT_EQ(comm_device_server_close(&server_), 0);
}
