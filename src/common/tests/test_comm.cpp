#include "common/comm/comm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/log.h"
#include "common/sys/time.h"
#include "fake_channel.h"
#include "vqx_test.h"

namespace {

using vqx_test::fake_channel_script;

// A row that only answers open, like "inet:" given an empty path.
int refuse_open(void *, const char *) {
    return SYS_ERROR_BAD_NET_NAME;
}
const comm_transport_t k_refusing_inet = {.prefix = "inet:", .open = refuse_open};

// A row with only open and close: no read, write, flush or control.
int ok_path(void *, const char *) {
    return 0;
}
int ok_ctx(void *) {
    return 0;
}
const comm_transport_t k_bare = {.prefix = "bare:", .open = ok_path, .close = ok_ctx};

// A row with an exchange lock of its own that can be told to fail.
std::atomic<int> g_row_lock_result{0};
std::atomic<int> g_row_unlocks{0};
int row_lock(void *) {
    return g_row_lock_result.load();
}
int row_unlock(void *) {
    ++g_row_unlocks;
    return 0;
}
const comm_transport_t k_locking = {
    .prefix = "lock:", .lock = row_lock, .unlock = row_unlock, .open = ok_path, .close = ok_ctx};

class CommTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(0, comm_device_library_init());
        ASSERT_EQ(0, vqx_test::fake_channel_register());
        ASSERT_EQ(0, comm_device_register_transport(&comm_transport_demo));
        ASSERT_EQ(0, comm_device_register_transport(&k_refusing_inet));
        ASSERT_EQ(0, comm_device_register_transport(&k_bare));
        ASSERT_EQ(0, comm_device_register_transport(&k_locking));
        comm_device_init(&dev_);
    }
    void TearDown() override {
        comm_device_destroy(&dev_);
        comm_device_library_cleanup();
        vqx_test::fake_channel_reset();
    }
    comm_device_t dev_;
};

TEST_F(CommTest, PathPrefixSelectsTransport) {
    struct {
        const char *path;
        int create;
        const comm_transport_t *row;
        int open;
    } cases[] = {
        {"demo:station 1", 0, &comm_transport_demo, 0},
        {"fake:dev1", 0, &vqx_test::fake_transport, 0},
        {"inet:", 0, &k_refusing_inet, SYS_ERROR_BAD_NET_NAME},
        {"nothing:x", SYS_ERROR_BAD_NET_NAME, nullptr, 0},
        {"demo", SYS_ERROR_BAD_NET_NAME, nullptr, 0},
        {"", SYS_ERROR_BAD_NET_NAME, nullptr, 0},
        {"DEMO:x", SYS_ERROR_BAD_NET_NAME, nullptr, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        comm_device_t dev;
        comm_device_init(&dev);
        ASSERT_EQ(c.create, comm_device_create(&dev, c.path));
        EXPECT_EQ(c.row, dev.transport);
        if (c.create == 0) {
            EXPECT_STREQ(c.path, dev.path);
            EXPECT_STREQ(c.path + strlen(c.row->prefix), dev.remainder);
            EXPECT_EQ(c.open, comm_device_open(&dev, c.path, 0));
            EXPECT_EQ(c.open == 0, dev.open != 0);
        } else {
            EXPECT_EQ(nullptr, dev.path); // a failed create leaves an empty record
        }
        EXPECT_EQ(0, comm_device_destroy(&dev));
    }
}

// A row whose context is a C++ object: the channel layer constructs it before create and
// destroys it after destroy, also when create fails.
struct typed_ctx {
    std::string remainder; // long paths put it on the heap: LeakSanitizer sees a skipped destructor
    std::vector<std::string> calls;
    static inline std::vector<std::string> ended; // the calls of every destroyed context
    ~typed_ctx() { ended.push_back(remainder + ":" + std::to_string(calls.size())); }
};
int typed_create(void *ctx, const char *remainder) {
    auto *c = static_cast<typed_ctx *>(ctx);
    c->calls.push_back("create");
    c->remainder = remainder;
    return c->remainder.rfind("refuse", 0) == 0 ? SYS_ERROR_ACCESS_DENIED : 0;
}
int typed_destroy(void *ctx) {
    static_cast<typed_ctx *>(ctx)->calls.push_back("destroy");
    return 0;
}
const comm_transport_t k_typed = {
    .prefix = "typed:", VQX_CONTEXT(typed_ctx), .create = typed_create, .destroy = typed_destroy};

TEST_F(CommTest, TypedContextIsConstructedAndDestroyedOnce) {
    ASSERT_EQ(0, comm_device_register_transport(&k_typed));
    typed_ctx::ended.clear();
    const std::string path = "a path long enough to leave the short-string buffer";
    ASSERT_EQ(0, comm_device_create(&dev_, ("typed:" + path).c_str()));
    EXPECT_EQ(static_cast<typed_ctx *>(dev_.context)->calls, std::vector<std::string>{"create"});
    EXPECT_EQ(0, comm_device_destroy(&dev_));
    EXPECT_EQ(nullptr, dev_.context);
    // A failed create ends the context without the row's destroy.
    EXPECT_EQ(SYS_ERROR_ACCESS_DENIED, comm_device_create(&dev_, ("typed:refuse " + path).c_str()));
    EXPECT_EQ(nullptr, dev_.context);
    EXPECT_EQ(typed_ctx::ended, (std::vector<std::string>{path + ":2", "refuse " + path + ":1"}));
}

TEST_F(CommTest, StandardRowsIncludeDemo) {
    ASSERT_EQ(0, comm_device_library_init());
    ASSERT_EQ(0, comm_register_standard_transports());
    ASSERT_EQ(0, comm_device_create(&dev_, "demo:x"));
    EXPECT_EQ(&comm_transport_demo, dev_.transport);
}

TEST_F(CommTest, OpenOfAnOpenChannelNeedsSharedBothTimes) {
    struct {
        int first, second, expected;
    } cases[] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "," << c.second);
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:d"));
        ASSERT_EQ(0, comm_device_open(&dev_, "fake:d", c.first));
        EXPECT_EQ(c.expected, comm_device_open(&dev_, "fake:d", c.second));
        EXPECT_EQ(0, comm_device_destroy(&dev_));
    }
    // Only the first open reached the transport each time; destroy closed every one.
    auto s = fake_channel_script("fake:d");
    EXPECT_EQ(4u, s->opened_paths().size());
    EXPECT_EQ(4, s->close_count());
}

TEST_F(CommTest, OpenPassesThePathAfterThePrefixLength) {
    ASSERT_EQ(0, comm_device_create(&dev_, "fake:d"));
    ASSERT_EQ(0, comm_device_open(&dev_, "fake:other/9600", 0));
    ASSERT_EQ(0, comm_device_close(&dev_));
    ASSERT_EQ(0, comm_device_open(&dev_, "abc", 0)); // shorter than the prefix
    EXPECT_EQ((std::vector<std::string>{"other/9600", ""}),
              fake_channel_script("fake:d")->opened_paths());
}

// A row without a batched datagram read gives one datagram per call through its read_ex:
// what one read brings (a short one too), nothing on a time-out, the row's failure as it is.
TEST_F(CommTest, DatagramReadOfARowWithoutBatchesTakesOneRead) {
    ASSERT_EQ(0, comm_device_create(&dev_, "fake:d"));
    ASSERT_EQ(0, comm_device_open(&dev_, "fake:d", 0));
    fake_channel_script("fake:d")->answer("abcdefgh", {4, 4}).time_out().fail(1226);
    struct {
        int rc;
        uint32_t got;
        std::string bytes;
    } const cases[] = {{0, 1, "abcd"}, {0, 1, "efgh"}, {1460, 0, ""}, {1226, 0, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        char a[8] = {}, b[8] = {};
        comm_datagram_t items[2] = {{a, sizeof a, nullptr}, {b, sizeof b, nullptr}};
        uint32_t got = 9;
        EXPECT_EQ(c.rc, comm_device_read_datagrams(&dev_, items, 2, &got, 0));
        EXPECT_EQ(c.got, got);
        EXPECT_EQ(c.bytes, std::string(a, items[0].size));
    }
}

TEST_F(CommTest, AbortLastsUntilNextOpenUnlessHeld) {
    ASSERT_EQ(0, comm_device_create(&dev_, "demo:x"));
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    char buf[8];
    uint32_t len = 0;
    uint8_t on = 1, off = 0;

    EXPECT_EQ(0, comm_device_control(&dev_, COMM_CTL_ABORT, 0, nullptr));
    EXPECT_EQ(1117, comm_device_read(&dev_, &len, buf, 0));
    EXPECT_EQ(1117, comm_device_write(&dev_, &len, buf, 0));
    EXPECT_EQ(1117, comm_device_flush(&dev_));
    EXPECT_EQ(1117, comm_device_lock(&dev_));
    EXPECT_EQ(1117, comm_device_bus_lock(&dev_, 0));
    // Aborted without hold: every code, the hold itself included, is refused.
    EXPECT_EQ(1117, comm_device_control(&dev_, COMM_CTL_HOLD_ABORT, 1, &on));
    EXPECT_EQ(1117, comm_device_control(&dev_, 200, 0, nullptr));

    ASSERT_EQ(0, comm_device_close(&dev_));
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    len = 1;
    EXPECT_EQ(0, comm_device_write(&dev_, &len, buf, 0));

    // Held: the open does not clear it, only a release does.
    EXPECT_EQ(0, comm_device_control(&dev_, COMM_CTL_HOLD_ABORT, 1, &on));
    EXPECT_EQ(1117, comm_device_write(&dev_, &len, buf, 0));
    EXPECT_EQ(1117, comm_device_control(&dev_, 200, 0, nullptr));
    EXPECT_EQ(1117, comm_device_control(&dev_, COMM_CTL_ABORT, 0, nullptr));
    ASSERT_EQ(0, comm_device_close(&dev_));
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    EXPECT_EQ(1117, comm_device_write(&dev_, &len, buf, 0));
    EXPECT_EQ(0, comm_device_control(&dev_, COMM_CTL_HOLD_ABORT, 1, &off));
    EXPECT_EQ(0, comm_device_write(&dev_, &len, buf, 0));
    // A hold without a buffer releases as well.
    EXPECT_EQ(0, comm_device_control(&dev_, COMM_CTL_HOLD_ABORT, 1, &on));
    EXPECT_EQ(0, comm_device_control(&dev_, COMM_CTL_HOLD_ABORT, 0, nullptr));
    EXPECT_EQ(0, comm_device_write(&dev_, &len, buf, 0));
}

TEST_F(CommTest, AddressCodesFallBackToThePath) {
    struct {
        const char *path;
        uint32_t code;
        uint32_t size;
        int result;
        const char *text;
    } cases[] = {
        {"bare:port 7", COMM_CTL_LOCAL_ADDRESS, 16, 0, "bare:port 7"},
        {"bare:port 7", COMM_CTL_REMOTE_ADDRESS, 16, 0, "bare:port 7"},
        {"bare:port 7", COMM_CTL_REMOTE_ADDRESS, 5, 0, "bare"}, // cut to the buffer
        {"bare:port 7", 200, 16, 120, "untouched"},
        {"fake:p", COMM_CTL_LOCAL_ADDRESS, 16, 0, "fake:p"}, // transport says 87
        {"fake:p", 204, 16, 87, "untouched"},
        {"demo:p", COMM_CTL_LOCAL_ADDRESS, 16, 0, "untouched"}, // demo answers itself
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " " << c.code << "/" << c.size);
        ASSERT_EQ(0, comm_device_create(&dev_, c.path));
        char buf[16] = "untouched";
        EXPECT_EQ(c.result, comm_device_control(&dev_, c.code, c.size, buf));
        EXPECT_STREQ(c.text, buf);
        comm_device_destroy(&dev_);
    }
}

TEST_F(CommTest, ChannelWithoutOperations) {
    // Never created: no transport at all.
    uint32_t len = 4;
    char buf[4] = {};
    EXPECT_EQ(SYS_E_CLOSING, comm_device_read(&dev_, &len, buf, 0));
    EXPECT_EQ(SYS_E_CLOSING, comm_device_write(&dev_, &len, buf, 0));
    EXPECT_EQ(87, comm_device_flush(&dev_));
    EXPECT_EQ(120, comm_device_control(&dev_, 200, 0, nullptr));
    EXPECT_EQ(SYS_E_INTERNAL, comm_device_write(nullptr, &len, buf, 0));
    EXPECT_EQ(SYS_E_INTERNAL, comm_device_flush(nullptr));
    EXPECT_EQ(SYS_E_INTERNAL, comm_device_server_run(&dev_, "x", nullptr, nullptr));

    // A row without read, write and flush.
    ASSERT_EQ(0, comm_device_create(&dev_, "bare:"));
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    EXPECT_EQ(SYS_E_CLOSING, comm_device_read(&dev_, &len, buf, 0));
    EXPECT_EQ(SYS_E_CLOSING, comm_device_write(&dev_, &len, buf, 0));
    EXPECT_EQ(87, comm_device_flush(&dev_));
}

TEST_F(CommTest, FlushOfAClosedChannelDoesNothing) {
    ASSERT_EQ(0, comm_device_create(&dev_, "fake:f"));
    auto s = fake_channel_script("fake:f");
    EXPECT_EQ(0, comm_device_flush(&dev_));
    EXPECT_EQ(0, s->flush_count());
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    EXPECT_EQ(0, comm_device_flush(&dev_));
    EXPECT_EQ(1, s->flush_count());
}

TEST_F(CommTest, DemoReadWaitsTheTimeOutOnTheClock) {
    sys_fake_clock_install(10000, 1700000000, 0);
    ASSERT_EQ(0, comm_device_create(&dev_, "demo:sim"));
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    char buf[8];
    uint32_t len = sizeof buf;
    EXPECT_EQ(1460, comm_device_read(&dev_, &len, buf, 500));
    EXPECT_EQ(10500u, sys_tick_ms());
    EXPECT_EQ(0u, len);
    len = sizeof buf;
    EXPECT_EQ(1460, comm_device_read(&dev_, &len, buf, COMM_TIMEOUT_INFINITE));
    EXPECT_EQ(10500u, sys_tick_ms());
    len = 7;
    EXPECT_EQ(0, comm_device_write(&dev_, &len, "payload", 100));
    EXPECT_EQ(7u, len);
    EXPECT_EQ(0, comm_device_flush(&dev_));
    sys_fake_clock_remove();
}

// The ways a channel's waits are ended, and the code a wait then gives.
struct wait_end_case {
    const char *name;
    int (*end)(comm_device_t *dev);
    int result;
};
int end_by_abort(comm_device_t *dev) {
    return comm_device_abort(dev);
}
int end_by_close(comm_device_t *dev) {
    return comm_device_close(dev);
}
int end_by_abort_control(comm_device_t *dev) {
    comm_device_control(dev, COMM_CTL_ABORT, 0, nullptr);
    return 0;
}
const wait_end_case k_wait_ends[] = {
    {"abort", end_by_abort, SYS_E_CLOSING},
    {"close", end_by_close, SYS_E_CLOSING},
    {"abort control", end_by_abort_control, COMM_E_ABORTED},
};

TEST_F(CommTest, WaitTakesItsTimeUnlessTheChannelEndedBefore) {
    sys_fake_clock_install(10000, 1700000000, 0);
    ASSERT_EQ(0, comm_device_create(&dev_, "demo:sim"));
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    EXPECT_EQ(0, comm_device_wait(&dev_, 700));
    EXPECT_EQ(10700u, sys_tick_ms());
    for (const wait_end_case &c : k_wait_ends) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, c.end(&dev_));
        const uint64_t before = sys_tick_ms();
        EXPECT_EQ(c.result, comm_device_wait(&dev_, 700));
        EXPECT_EQ(before, sys_tick_ms()) << "an ended channel does not wait";
        // Opened again, the channel waits its time again.
        comm_device_close(&dev_);
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
        EXPECT_EQ(0, comm_device_wait(&dev_, 700));
        EXPECT_EQ(before + 700, sys_tick_ms());
    }
    sys_fake_clock_remove();
}

TEST_F(CommTest, EndOfTheChannelWakesAThreadThatWaits) {
    for (const wait_end_case &c : k_wait_ends) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, comm_device_create(&dev_, "demo:sim"));
        ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
        // Shared with the thread: a thread that is never woken keeps them.
        struct outcome {
            sys_semaphore_t done{};
            std::atomic<int> result{-1};
        };
        auto out = std::make_shared<outcome>();
        sys_semaphore_init(&out->done);
        ASSERT_EQ(0, sys_semaphore_create(&out->done, 0, nullptr));
        comm_device_t *dev = &dev_;
        // Without limit: only the end of the channel ends this wait.
        std::thread waiter([out, dev] {
            out->result = comm_device_wait(dev, COMM_TIMEOUT_INFINITE);
            sys_semaphore_post(&out->done);
        });
        // Bounded: the waiting thread makes the channel's wait record before it waits.
        for (int i = 0; i < 100000 && dev_.waiter.load() == nullptr; ++i)
            std::this_thread::yield();
        ASSERT_EQ(0, c.end(&dev_));
        int signalled = 0;
        ASSERT_EQ(0, sys_semaphore_wait_with_timeout(&out->done, 10000, &signalled));
        if (signalled == 0) {
            ADD_FAILURE() << "the waiting thread was not woken";
            waiter.detach();
            comm_device_init(&dev_); // the thread still waits on the record: left behind
            return;
        }
        waiter.join();
        EXPECT_EQ(c.result, out->result.load());
        sys_semaphore_destroy(&out->done);
        ASSERT_EQ(0, comm_device_destroy(&dev_));
    }
}

TEST_F(CommTest, FailuresWhileClosingAreReportedAsClosing) {
    ASSERT_EQ(0, comm_device_create(&dev_, "fake:c"));
    auto s = fake_channel_script("fake:c");
    s->fail(995).fail(995).fail(1226).control_answer(204, 31);
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    char buf[4];
    uint32_t len = sizeof buf;
    EXPECT_EQ(995, comm_device_read(&dev_, &len, buf, 0));
    EXPECT_EQ(31, comm_device_control(&dev_, 204, 0, nullptr));

    // Abort from another thread sets closing; the row has no abort, so it is closed.
    ASSERT_EQ(0, comm_device_abort(&dev_));
    EXPECT_FALSE(dev_.open);
    EXPECT_EQ(1, s->close_count());
    EXPECT_EQ(SYS_E_CLOSING, comm_device_read(&dev_, &len, buf, 0));
    EXPECT_EQ(SYS_E_CLOSING, comm_device_write(&dev_, &len, buf, 0));
    EXPECT_EQ(SYS_E_CLOSING, comm_device_control(&dev_, 204, 0, nullptr));

    // Closing ends with the next open.
    s->fail(995);
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    EXPECT_EQ(995, comm_device_read(&dev_, &len, buf, 0));
}

TEST_F(CommTest, BusLocks) {
    ASSERT_EQ(0, comm_device_create(&dev_, "demo:bus"));
    EXPECT_EQ(SYS_E_INTERNAL, comm_device_bus_lock(&dev_, 16));
    EXPECT_EQ(SYS_E_INTERNAL, comm_device_bus_unlock(&dev_, 16));
    EXPECT_EQ(SYS_E_INTERNAL, comm_device_bus_lock(&dev_, -1));
    EXPECT_EQ(0, comm_device_bus_lock(&dev_, 3)); // empty slot
    EXPECT_EQ(0, comm_device_bus_unlock(&dev_, 3));

    sys_mutex_t m;
    sys_mutex_clear(&m);
    ASSERT_EQ(0, sys_mutex_init(&m));
    comm_device_set_bus_mutex(&m, 15);
    comm_device_set_bus_mutex(&m, 16); // ignored
    EXPECT_EQ(0, comm_device_bus_lock(&dev_, 15));
    EXPECT_EQ(sys_thread_id(nullptr), m.owner);
    // An abort meanwhile: unlock still releases, then reports it.
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    ASSERT_EQ(0, comm_device_control(&dev_, COMM_CTL_ABORT, 0, nullptr));
    EXPECT_EQ(1117, comm_device_bus_unlock(&dev_, 15));
    EXPECT_EQ(0u, m.owner);
    EXPECT_EQ(1117, comm_device_bus_lock(&dev_, 15));
    EXPECT_EQ(0u, m.owner);
    comm_device_set_bus_mutex(nullptr, 15);
    sys_mutex_destroy(&m);
}

TEST_F(CommTest, ExchangeLock) {
    g_row_lock_result = 0;
    g_row_unlocks = 0;
    ASSERT_EQ(0, comm_device_create(&dev_, "lock:"));
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    EXPECT_EQ(0, comm_device_lock(&dev_));
    EXPECT_EQ(0, comm_device_lock(&dev_)); // recursive
    EXPECT_EQ(2u, dev_.exchange_lock.count);
    EXPECT_EQ(0, comm_device_unlock(&dev_));
    EXPECT_EQ(0, comm_device_unlock(&dev_));
    EXPECT_EQ(0u, dev_.exchange_lock.owner);
    EXPECT_EQ(2, g_row_unlocks.load());

    // A failing row lock gives the mutex back; while closing the failure reads as closing.
    g_row_lock_result = 31;
    EXPECT_EQ(31, comm_device_lock(&dev_));
    EXPECT_EQ(0u, dev_.exchange_lock.owner);
    dev_.closing = 1;
    EXPECT_EQ(SYS_E_CLOSING, comm_device_lock(&dev_));
    EXPECT_EQ(0u, dev_.exchange_lock.owner);
    g_row_lock_result = 0;

    // Aborted while held: unlock releases both and reports the abort.
    ASSERT_EQ(0, comm_device_close(&dev_));
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    EXPECT_EQ(0, comm_device_lock(&dev_));
    // The row has no control operation: the abort takes effect, the answer is its 120.
    EXPECT_EQ(120, comm_device_control(&dev_, COMM_CTL_ABORT, 0, nullptr));
    EXPECT_EQ(1117, comm_device_unlock(&dev_));
    EXPECT_EQ(0u, dev_.exchange_lock.owner);
    EXPECT_EQ(3, g_row_unlocks.load());
}

struct handler_log {
    std::vector<std::string> calls;
    comm_device_t *dev = nullptr;
};

int rewriting_open_handler(comm_device_t *dev, const char *path, void *user) {
    auto *h = static_cast<handler_log *>(user);
    h->calls.push_back(std::string("open ") + path);
    // The nested open reaches the transport while this handler is marked busy.
    return comm_device_open(dev, "fake:rewritten", 0);
}

int other_handler(comm_device_t *, const char *, void *user) {
    static_cast<handler_log *>(user)->calls.push_back("other");
    return 0;
}

int closing_handler(comm_device_t *dev, const char *path, void *user) {
    static_cast<handler_log *>(user)->calls.push_back(std::string("close ") + path);
    return comm_device_close(dev);
}

void record_callback(comm_device_t *, const char *path, void *user) {
    static_cast<handler_log *>(user)->calls.push_back(std::string("callback ") + path);
}

TEST_F(CommTest, OpenAndCloseHandlers) {
    handler_log h;
    ASSERT_EQ(0, comm_device_create(&dev_, "fake:h"));
    ASSERT_EQ(0, comm_device_set_open_handler(&dev_, rewriting_open_handler, &h));
    ASSERT_EQ(0, comm_device_set_open_handler(&dev_, other_handler, &h)); // first one stays
    ASSERT_EQ(0, comm_device_set_close_handler(&dev_, closing_handler, &h));
    ASSERT_EQ(0, comm_device_add_open_callback(&dev_, record_callback, &h));
    ASSERT_EQ(0, comm_device_add_open_callback(&dev_, record_callback, &h));

    ASSERT_EQ(0, comm_device_open(&dev_, "fake:h", 0));
    EXPECT_TRUE(dev_.open);
    ASSERT_EQ(0, comm_device_close(&dev_));
    EXPECT_FALSE(dev_.open);
    EXPECT_EQ((std::vector<std::string>{"open fake:h", "callback fake:h", "callback fake:h",
                                        "close fake:h"}),
              h.calls);
    auto s = fake_channel_script("fake:h");
    EXPECT_EQ((std::vector<std::string>{"rewritten"}), s->opened_paths());
    EXPECT_EQ(1, s->close_count());

    // A failing handler: no callbacks, channel stays closed.
    h.calls.clear();
    s->fail_open(1225);
    EXPECT_EQ(1225, comm_device_open(&dev_, "fake:h", 0));
    EXPECT_FALSE(dev_.open);
    EXPECT_EQ((std::vector<std::string>{"open fake:h"}), h.calls);
}

TEST_F(CommTest, DestroyClosesAnOpenChannel) {
    ASSERT_EQ(0, comm_device_create(&dev_, "fake:z"));
    ASSERT_EQ(0, comm_device_open(&dev_, nullptr, 0));
    EXPECT_EQ(0, comm_device_destroy(&dev_));
    EXPECT_EQ(1, fake_channel_script("fake:z")->close_count());
    EXPECT_EQ(nullptr, dev_.path);
    EXPECT_EQ(0, comm_device_destroy(&dev_)); // empty record
}

TEST(CommPathForLog, PasswordOfProxyPathIsMasked) {
    struct {
        const char *path;
        const char *shown;
    } cases[] = {
        {"proxy:relay.example/5000/s3cret/user/7/a/b", "proxy:relay.example/5000/***/user/7/a/b"},
        {"proxy:h/1/pw", "proxy:h/1/***"},
        {"proxy:h/1/", "proxy:h/1/***"},
        {"proxy:h", "proxy:h"},
        {"proxy:h/1", "proxy:h/1"},
        {"inet:tcp/host/502", "inet:tcp/host/502"},
        {"serial:COM1:9600/8/n/1/n", "serial:COM1:9600/8/n/1/n"},
        {"", ""},
    };
    for (const auto &c : cases) {
        char buf[128];
        EXPECT_STREQ(c.shown, comm_path_for_log(c.path, buf, sizeof buf)) << c.path;
    }
    // A short buffer never shows a part of the password.
    char small[14];
    EXPECT_STREQ("proxy:h/1/***", comm_path_for_log("proxy:h/1/secretpw/u", small, sizeof small));
    char tiny[12];
    EXPECT_STREQ("proxy:h/1/*", comm_path_for_log("proxy:h/1/secretpw/u", tiny, sizeof tiny));
}

// ---- server channels ----

// A listener row that hands out a set number of clients, then waits for its abort. Each
// accepted client reads until its own abort.
struct srv_ctx {
    int id;      // client number, 0 for the listener
    int pending; // listener: the accepted connection not yet attached
};

struct srv_world {
    std::mutex m;
    int to_accept = 0;
    bool in_place = false; // the peer is served on the listener channel itself
    int accepted = 0;
    int fail_attach_id = -1;
    sys_event_t listener_stop;
    sys_event_t client_stop[8];
    std::vector<int> client_closes; // ids; -1 for a close on the listener
    int server_closes = 0;
    std::vector<int> handler_results;
    std::atomic<int> threads_exited{0}; // client threads past their thread-local destructors
};
srv_world *g_world;

int srv_server_open(void *ctx, const char *, int *accepted) {
    auto *c = static_cast<srv_ctx *>(ctx);
    {
        std::lock_guard<std::mutex> lock(g_world->m);
        if (g_world->in_place) return 0;
        if (g_world->accepted < g_world->to_accept) {
            c->pending = ++g_world->accepted;
            *accepted = 1;
            return 0;
        }
    }
    int signalled = 0;
    sys_event_wait_with_timeout(&g_world->listener_stop, 5000, &signalled);
    return signalled ? SYS_ERROR_OPERATION_ABORTED : SYS_ERROR_TIMEOUT;
}
int srv_server_close(void *) {
    std::lock_guard<std::mutex> lock(g_world->m);
    ++g_world->server_closes;
    return 0;
}
int srv_attach(void *client, void *server) {
    auto *s = static_cast<srv_ctx *>(server);
    if (s->pending == g_world->fail_attach_id) return SYS_ERROR_GEN_FAILURE;
    static_cast<srv_ctx *>(client)->id = s->pending;
    s->pending = 0;
    return 0;
}
int srv_client_close(void *ctx) {
    auto *c = static_cast<srv_ctx *>(ctx);
    std::lock_guard<std::mutex> lock(g_world->m);
    g_world->client_closes.push_back(c->id != 0 ? c->id : -1);
    return 0;
}
int srv_read(void *ctx, uint32_t *length, void *, uint32_t, comm_param *) {
    *length = 0;
    int signalled = 0;
    sys_event_wait_with_timeout(&g_world->client_stop[static_cast<srv_ctx *>(ctx)->id], 5000,
                                &signalled);
    return signalled ? SYS_ERROR_OPERATION_ABORTED : SYS_ERROR_TIMEOUT;
}
int srv_abort(void *ctx) {
    auto *c = static_cast<srv_ctx *>(ctx);
    sys_event_set(c->id == 0 ? &g_world->listener_stop : &g_world->client_stop[c->id]);
    return 0;
}
const comm_transport_t k_listener = {.prefix = "srv:",
                                     .context_size = sizeof(srv_ctx),
                                     .server_open = srv_server_open,
                                     .server_close = srv_server_close,
                                     .client_attach = srv_attach,
                                     .client_close = srv_client_close,
                                     .read_ex = srv_read,
                                     .abort = srv_abort};

int reading_client(comm_device_t *client, void *) {
    char buf[4];
    uint32_t len = sizeof buf;
    int r = comm_device_read(client, &len, buf, COMM_TIMEOUT_INFINITE);
    std::lock_guard<std::mutex> lock(g_world->m);
    g_world->handler_results.push_back(r);
    return r;
}

// Counts a client thread's exit: its destructor runs after the handler has returned and the
// record has left the server's list, while the thread is on its way out. The yields make that
// way out as long as a real one's (a thread's language, its logs, the sanitizers' teardown).
struct exit_mark {
    bool armed = false;
    ~exit_mark() {
        if (!armed) return;
        for (int i = 0; i < 200; ++i)
            sys_yield();
        ++g_world->threads_exited;
    }
};
thread_local exit_mark t_exit_mark;

int marked_reading_client(comm_device_t *client, void *user) {
    t_exit_mark.armed = true;
    return reading_client(client, user);
}

struct server_args {
    comm_device_t *dev;
    int result = -1;
};
int run_server(void *arg) {
    auto *a = static_cast<server_args *>(arg);
    a->result = comm_device_server_run(a->dev, "srv:any", reading_client, nullptr);
    return 0;
}
int run_marked_server(void *arg) {
    auto *a = static_cast<server_args *>(arg);
    a->result = comm_device_server_run(a->dev, "srv:any", marked_reading_client, nullptr);
    return 0;
}

class CommServerTest : public CommTest {
  protected:
    void SetUp() override {
        CommTest::SetUp();
        ASSERT_EQ(0, comm_device_register_transport(&k_listener));
        sys_event_init(&world_.listener_stop);
        ASSERT_EQ(0, sys_event_create(&world_.listener_stop, 1, 0, nullptr));
        for (auto &e : world_.client_stop) {
            sys_event_init(&e);
            ASSERT_EQ(0, sys_event_create(&e, 1, 0, nullptr));
        }
        g_world = &world_;
        sys_log_init(&log_);
        log_path_ = (dir_.path() / "comm.log").string();
        ASSERT_EQ(0, sys_log_open(&log_, log_path_.c_str(), nullptr));
        sys_log_set_level(&log_, SYS_LOG_DEBUG);
        sys_log_set_default_first(&log_);
        ASSERT_TRUE(sys_debug_trace_alloc());
        sys_debug_trace_set_all(1);
    }
    void TearDown() override {
        CommTest::TearDown();
        sys_debug_trace_free();
        sys_log_set_default_first(nullptr);
        sys_log_close(&log_);
        sys_event_destroy(&world_.listener_stop);
        for (auto &e : world_.client_stop)
            sys_event_destroy(&e);
        g_world = nullptr;
    }
    // Waits (bounded) until the server lists n clients.
    bool wait_for_clients(uint32_t n) {
        uint64_t start = sys_tick_ms();
        for (int i = 0; i < 1000000 && sys_tick_ms() - start < 5000; ++i) {
            comm_device_state_lock(&dev_, 1);
            uint32_t count = list_count(&dev_.clients);
            comm_device_state_lock(&dev_, 0);
            if (count == n) return true;
            sys_yield();
        }
        return false;
    }
    std::string log_text() { return vqx_test::read_file(log_path_); }

    srv_world world_;
    vqx_test::temp_dir dir_{"vqx_comm_"};
    sys_log_t log_;
    std::string log_path_;
};

TEST_F(CommServerTest, ShutdownAbortsEveryClientAndCloseWaitsForThem) {
    world_.to_accept = 3;
    ASSERT_EQ(0, comm_device_create(&dev_, "srv:any"));
    server_args args{&dev_};
    sys::thread server;
    server.start(run_server, &args);
    ASSERT_TRUE(wait_for_clients(3));
    EXPECT_TRUE(comm_device_server_is_ready(&dev_));

    ASSERT_EQ(0, comm_device_server_shutdown(&dev_));
    server.join();
    EXPECT_EQ(0, args.result); // 995 from the listener is a normal stop
    EXPECT_EQ(0, comm_device_server_close(&dev_));
    EXPECT_EQ(0u, list_count(&dev_.clients));
    EXPECT_FALSE(dev_.open);

    std::lock_guard<std::mutex> lock(world_.m);
    // Each client's failure came while it was closing.
    EXPECT_EQ((std::vector<int>{SYS_E_CLOSING, SYS_E_CLOSING, SYS_E_CLOSING}),
              world_.handler_results);
    EXPECT_EQ(3u, world_.client_closes.size());
    EXPECT_EQ(1, world_.server_closes);
    std::string log = log_text();
    EXPECT_NE(std::string::npos, log.find("shutting down client"));
    EXPECT_NE(std::string::npos, log.find("client count 0"));
    EXPECT_EQ(std::string::npos, log.find("dropping"));
}

// A client's thread still runs for a while after it has left the server's list; the close (and
// the destroy that closes) returns only when every client thread has ended, so that the owner
// can stop the process without a thread of the server still running.
TEST_F(CommServerTest, CloseReturnsAfterEveryClientThreadHasEnded) {
    for (bool by_destroy : {false, true}) {
        SCOPED_TRACE(by_destroy ? "destroy" : "close");
        world_.to_accept = 3;
        world_.accepted = 0;
        world_.threads_exited = 0;
        sys_event_reset(&world_.listener_stop);
        for (auto &e : world_.client_stop)
            sys_event_reset(&e);
        ASSERT_EQ(0, comm_device_create(&dev_, "srv:any"));
        server_args args{&dev_};
        sys::thread server;
        server.start(run_marked_server, &args);
        ASSERT_TRUE(wait_for_clients(3));
        ASSERT_EQ(0, comm_device_server_shutdown(&dev_));
        server.join();
        if (by_destroy)
            EXPECT_EQ(0, comm_device_destroy(&dev_));
        else
            EXPECT_EQ(0, comm_device_server_close(&dev_));
        EXPECT_EQ(3, world_.threads_exited.load());
        comm_device_destroy(&dev_);
    }
}

TEST_F(CommServerTest, ClientThatCannotBeSetUpIsDroppedAndServerGoesOn) {
    world_.to_accept = 3;
    world_.fail_attach_id = 2;
    ASSERT_EQ(0, comm_device_create(&dev_, "srv:any"));
    server_args args{&dev_};
    sys::thread server;
    server.start(run_server, &args);
    ASSERT_TRUE(wait_for_clients(2));
    {
        // The listener has asked for a fourth client: the third one came after the drop.
        std::lock_guard<std::mutex> lock(world_.m);
        EXPECT_EQ(3, world_.accepted);
        EXPECT_EQ((std::vector<int>{-1}), world_.client_closes);
    }
    std::string log = log_text();
    EXPECT_NE(std::string::npos, log.find("error: dropping new client connection"));
    ASSERT_EQ(0, comm_device_server_shutdown(&dev_));
    server.join();
    EXPECT_EQ(0, args.result);
    EXPECT_EQ(0, comm_device_destroy(&dev_)); // closes the server and waits for its clients
    EXPECT_EQ(1, world_.server_closes);
    EXPECT_EQ(2u, world_.handler_results.size());
}

int count_calls(comm_device_t *dev, void *user) {
    ++*static_cast<int *>(user);
    EXPECT_TRUE(dev->server);
    return SYS_E_CLOSING;
}

TEST_F(CommServerTest, PeerServedOnTheServerChannelItself) {
    int calls = 0;
    world_.in_place = true;
    ASSERT_EQ(0, comm_device_create(&dev_, "srv:line"));
    EXPECT_EQ(0, comm_device_server_run(&dev_, nullptr, count_calls, &calls)); // closing is 0
    EXPECT_EQ(1, calls);
    EXPECT_TRUE(dev_.open);
    EXPECT_EQ(0, comm_device_destroy(&dev_));
    EXPECT_EQ(1, world_.server_closes);

    // A row that cannot listen at all stops the loop with its code.
    ASSERT_EQ(0, comm_device_create(&dev_, "fake:line"));
    EXPECT_EQ(SYS_ERROR_INVALID_STATE, comm_device_server_run(&dev_, nullptr, count_calls, &calls));
    EXPECT_EQ(1, calls);
    EXPECT_FALSE(dev_.open);
}

} // namespace
