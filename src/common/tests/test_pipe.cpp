// The "pipe:" transport: name rules, client path errors, a server with several client
// processes, and a close from another thread waking a blocked read.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "channels.h"
#include "common/comm/comm.h"
#include "common/comm/pipe.h"
#include "peer_process.h"
#include "vqx_test.h"

namespace {

constexpr uint32_t k_pipe_wait_ms = 10000; // upper bound of every wait for the other side

class Pipe : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&comm_transport_pipe}));
        setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
        name_ = "t" + std::to_string(getpid());
    }
    void TearDown() override {
        unsetenv("XDG_RUNTIME_DIR");
        comm_device_library_cleanup();
    }

    // Waits until the server of name_ listens: its socket file gets its mode once listening.
    bool wait_listening() {
        int fd = inotify_init1(IN_CLOEXEC);
        if (fd < 0) return false;
        std::string file = (dir_.path() / ("pipe-" + name_)).string();
        inotify_add_watch(fd, dir_.path().c_str(), IN_ATTRIB);
        bool ready = false;
        for (int i = 0; i < 100 && !ready; i++) {
            struct stat st;
            if (stat(file.c_str(), &st) == 0 && (st.st_mode & 0777) == 0600) {
                ready = true;
                break;
            }
            pollfd p = {fd, POLLIN, 0};
            if (poll(&p, 1, int(k_pipe_wait_ms)) <= 0) break;
            char buf[4096];
            ssize_t n = read(fd, buf, sizeof buf);
            (void)n;
        }
        close(fd);
        return ready;
    }

    vqx_test::temp_dir dir_{"vqxpipe"};
    std::string name_;
};

// Each client sends its number and 1000 bytes; the server answers with the number plus 100
// and the bytes reversed.
int echo_handler(comm_device_t *client, void *user) {
    auto *served = static_cast<std::atomic<int> *>(user);
    uint8_t buf[1004];
    uint32_t n = sizeof buf;
    int r = comm_device_read(client, &n, buf, k_pipe_wait_ms);
    if (r != 0) return r;
    buf[0] = uint8_t(buf[0] + 100);
    std::reverse(buf + 4, buf + sizeof buf);
    n = sizeof buf;
    r = comm_device_write(client, &n, buf, k_pipe_wait_ms);
    if (r == 0) ++*served;
    // Waits for the client to hang up, so the answer is never cut off.
    n = 1;
    comm_device_read(client, &n, buf, k_pipe_wait_ms);
    return r;
}

int server_thread(comm_device_t *server, std::atomic<int> *served) {
    return comm_device_server_run(server, nullptr, echo_handler, served);
}

} // namespace

TEST_F(Pipe, SocketPathKeepsNamesInsideTheRuntimeDirectory) {
    char out[108];
    ASSERT_EQ(comm_pipe_socket_path("station", out, sizeof out), 0);
    EXPECT_EQ(std::string(out), (dir_.path() / "pipe-station").string());

    const struct {
        const char *name;
        int expected;
    } cases[] = {
        {"a/b", 87}, {"../x", 87}, {"..", 87},   {".", 87},
        {"", 87},    {"a\\b", 87}, {"x\ny", 87}, {nullptr, 206}, // nullptr: a name too long
    };
    std::string long_name(150, 'n');
    for (const auto &c : cases) {
        const char *name = c.expected == 206 ? long_name.c_str() : c.name;
        EXPECT_EQ(comm_pipe_socket_path(name, out, sizeof out), c.expected) << name;
    }
}

// Servers of one name starting at once over a file a crashed server left: one serves, every
// other is told the name is served (none removes the first's file or fails its bind), and a
// client reaches the one that serves.
TEST_F(Pipe, ServersStartingAtOnceOverADeadOnesFileLeaveOneServing) {
    const std::string file = (dir_.path() / ("pipe-" + name_)).string();
    for (int round = 0; round < 20; ++round) {
        {
            comm_pipe_listener_t dead;
            comm_pipe_listener_init(&dead);
            ASSERT_EQ(comm_pipe_listen(&dead, name_.c_str()), 0);
            close(dead.fd); // killed: its file stays
        }
        constexpr int k_servers = 8;
        comm_pipe_listener_t listeners[k_servers];
        int results[k_servers];
        std::atomic<int> go{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < k_servers; ++i) {
            comm_pipe_listener_init(&listeners[i]);
            threads.emplace_back([&, i] {
                while (go.load() == 0)
                    std::this_thread::yield();
                results[i] = comm_pipe_listen(&listeners[i], name_.c_str());
            });
        }
        go.store(1);
        for (auto &t : threads)
            t.join();
        int serving = -1;
        for (int i = 0; i < k_servers; ++i) {
            if (results[i] == 0) {
                EXPECT_EQ(serving, -1) << "round " << round << ": two servers";
                serving = i;
            } else {
                EXPECT_EQ(results[i], SYS_ERROR_ALREADY_EXISTS) << "round " << round;
            }
        }
        ASSERT_NE(serving, -1) << "round " << round;
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_ino, listeners[serving].file_ino) << "round " << round;
        int fd = -1;
        EXPECT_EQ(comm_pipe_connect(name_.c_str(), &fd), 0) << "round " << round;
        if (fd >= 0) close(fd);
        for (auto &l : listeners)
            comm_pipe_unlisten(&l);
    }
}

TEST_F(Pipe, ClientPathErrors) {
    const struct {
        std::string path;
        int expected;
    } cases[] = {
        {"pipe:noslash", 67},           // a client path needs "/"
        {"pipe:/", 67},                 // and a name after it
        {"pipe:far.example.org/x", 53}, // pipes of other hosts are not reachable
        {"pipe:/missing", 2},           // nobody serves it
        {"pipe:./missing", 2},
        {"pipe:/../etc", 87},
    };
    for (const auto &c : cases) {
        comm_device_t dev;
        comm_device_init(&dev);
        ASSERT_EQ(comm_device_create(&dev, c.path.c_str()), 0);
        EXPECT_EQ(comm_device_open(&dev, c.path.c_str(), 0), c.expected) << c.path;
        comm_device_destroy(&dev);
    }
}

TEST_F(Pipe, ServerAnswersSeveralClientProcesses) {
    comm_device_t server;
    comm_device_init(&server);
    std::string path = "pipe:" + name_;
    ASSERT_EQ(comm_device_create(&server, path.c_str()), 0);
    std::atomic<int> served{0};
    int run_result = -1;
    std::thread t([&] { run_result = server_thread(&server, &served); });
    ASSERT_TRUE(wait_listening());

    struct stat st;
    ASSERT_EQ(stat((dir_.path() / ("pipe-" + name_)).c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    pid_t peers[3];
    for (int i = 0; i < 3; i++)
        peers[i] = peer_process::spawn(
            "PipePeer.DISABLED_Client",
            {{"VQX_PEER_PIPE", "pipe:/" + name_}, {"VQX_PEER_ID", std::to_string(i + 1)}});
    for (pid_t p : peers) {
        ASSERT_GT(p, 0);
        EXPECT_EQ(peer_process::wait(p, int(k_pipe_wait_ms)), 0);
    }
    EXPECT_EQ(served.load(), 3);

    // A second server of the same name is refused while the first one listens.
    comm_device_t twin;
    comm_device_init(&twin);
    ASSERT_EQ(comm_device_create(&twin, path.c_str()), 0);
    EXPECT_EQ(comm_device_server_run(&twin, nullptr, echo_handler, &served),
              SYS_ERROR_ALREADY_EXISTS);
    comm_device_destroy(&twin);

    EXPECT_EQ(comm_device_server_shutdown(&server), 0);
    t.join();
    EXPECT_EQ(run_result, 0);
    EXPECT_EQ(comm_device_server_close(&server), 0);
    comm_device_destroy(&server);
    EXPECT_NE(access((dir_.path() / ("pipe-" + name_)).c_str(), F_OK), 0) << "socket file left";
}

// The client side, run in its own process by the test above.
TEST(PipePeer, DISABLED_Client) {
    const char *path = peer_process::env("VQX_PEER_PIPE");
    const char *id = peer_process::env("VQX_PEER_ID");
    ASSERT_TRUE(path && id);
    alarm(30);
    ASSERT_TRUE(vqx_test::start_channels({&comm_transport_pipe}));
    {
        vqx_test::channel ch;
        ASSERT_EQ(ch.open(path), 0);
        uint8_t out[1004], in[1004];
        memset(out, 0, 4);
        out[0] = uint8_t(atoi(id));
        for (int i = 4; i < 1004; i++)
            out[i] = uint8_t(i * 7 + out[0]);
        uint32_t n = sizeof out;
        ASSERT_EQ(comm_device_write(&ch.dev, &n, out, k_pipe_wait_ms), 0);
        EXPECT_EQ(n, sizeof out);
        n = sizeof in;
        ASSERT_EQ(comm_device_read(&ch.dev, &n, in, k_pipe_wait_ms), 0);
        ASSERT_EQ(n, sizeof in);
        EXPECT_EQ(in[0], out[0] + 100);
        std::reverse(out + 4, out + sizeof out);
        EXPECT_EQ(memcmp(in + 4, out + 4, 1000), 0);
    }
    comm_device_library_cleanup();
}

TEST_F(Pipe, CloseWakesABlockedReadAndAReadTimesOut) {
    comm_device_t server;
    comm_device_init(&server);
    std::string path = "pipe:" + name_;
    ASSERT_EQ(comm_device_create(&server, path.c_str()), 0);
    std::atomic<int> served{0};
    std::thread t([&] { server_thread(&server, &served); });
    ASSERT_TRUE(wait_listening());

    comm_device_t client;
    comm_device_init(&client);
    std::string cpath = "pipe:/" + name_;
    ASSERT_EQ(comm_device_create(&client, cpath.c_str()), 0);
    ASSERT_EQ(comm_device_open(&client, cpath.c_str(), 0), 0);

    // Nothing sent yet: a read with time-out 0 ends at once with 1460 and length 0.
    uint8_t buf[16];
    uint32_t n = sizeof buf;
    EXPECT_EQ(comm_device_read(&client, &n, buf, 0), COMM_E_TIMEOUT);
    EXPECT_EQ(n, 0u);
    // Control codes fall back to the path.
    char text[64] = {};
    EXPECT_EQ(comm_device_control(&client, COMM_CTL_REMOTE_ADDRESS, sizeof text, text), 0);
    EXPECT_EQ(std::string(text), cpath);

    int read_result = -1;
    std::thread reader([&] {
        uint32_t len = sizeof buf;
        read_result = comm_device_read(&client, &len, buf, COMM_TIMEOUT_INFINITE);
    });
    EXPECT_EQ(comm_device_abort(&client), 0);
    reader.join();
    EXPECT_EQ(read_result, SYS_E_CLOSING);

    // Shutdown wakes the server's client thread blocked in its read as well.
    comm_device_destroy(&client);
    EXPECT_EQ(comm_device_server_shutdown(&server), 0);
    t.join();
    EXPECT_EQ(comm_device_server_close(&server), 0);
    comm_device_destroy(&server);
}
