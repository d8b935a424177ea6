#include "core/dispatch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/status.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "core/clients.h"
#include "core/server.h"
#include "engine_log.h"

namespace {

// A server object that was never opened: its lock, client list and session are all the
// dispatcher needs.
class DispatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(5000000, 1700000000, 0);
        srv_ = std::make_unique<vqxs::main>();
        pbuf_init(&req_);
        pbuf_init(&rep_);
    }
    void TearDown() override {
        for (auto &c : conns_)
            vqxs_clients_remove(srv_->clients(), c.get());
        srv_.reset();
        pbuf_free(&req_);
        pbuf_free(&rep_);
        sys_fake_clock_remove();
    }

    vqxs_client_t *connect(const char *user, uint8_t rights) {
        conns_.push_back(std::make_unique<vqxs_client_t>());
        vqxs_client_t *c = conns_.back().get();
        vqxs_client_init(c, "192.0.2.7:40000", false, nullptr, nullptr);
        if (user) vqxs_clients_set_login(srv_->clients(), c, user, rights, VQXS_LOGIN_OK, 77);
        EXPECT_EQ(vqxs_clients_add(srv_->clients(), c), 0);
        return c;
    }

    // The status of one command, thrown errors included, as vqxs_call answers it.
    int run(uint32_t cmd, uint8_t rights, vqxs_client_t *conn = nullptr) {
        vqxs_call_t cp{};
        cp.command = cmd;
        cp.request = &req_;
        cp.reply = &rep_;
        cp.connection = conn;
        cp.rights = conn ? conn->rights : rights;
        try {
            return vqxs_dispatch(*srv_, nullptr, &cp);
        } catch (const vqxs::error &e) {
            return e.status();
        }
    }

    static std::string last_error_text() {
        int code, kind, sys;
        const char *text = nullptr;
        sys_error_get(&code, &kind, &sys, &text);
        return text ? text : "";
    }

    std::unique_ptr<vqxs::main> srv_;
    pbuf_t req_, rep_;
    std::vector<std::unique_ptr<vqxs_client_t>> conns_;
};

TEST_F(DispatchTest, InvalidNumbersAnswerInvalidCommandWithTheNumber) {
    for (uint32_t cmd : {0u, 1u, 2u, 6u, 26u, 27u, 35u, 49u, 74u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(cmd);
        EXPECT_EQ(run(cmd, 0xFF), VQXS_E_QUERY);
        int code = 0, sys = 0;
        sys_error_get(&code, nullptr, &sys, nullptr);
        EXPECT_EQ(code, VQXS_E_QUERY);
        EXPECT_EQ(sys, SYS_ERROR_INVALID_PARAMETER);
        EXPECT_NE(last_error_text().find("invalid command: " + std::to_string(cmd)),
                  std::string::npos);
    }
}

TEST_F(DispatchTest, RightsAndLoginRulesOfTheTable) {
    struct row {
        uint32_t cmd;
        uint8_t rights;
        int expected; // passes: the rights check lets it through to its handler
    };
    const int passes = -1;
    const row rows[] = {
        {3, 0, VQXS_E_BYE},           // end of session needs nothing
        {4, 0, VQXS_E_ACCESS_DENIED}, // identity needs read
        {4, 1, passes},
        {10, 0, VQXS_E_RETRY},         // no device manager, checked before the rights
        {12, 7, VQXS_E_ACCESS_DENIED}, // write configuration needs administer
        {13, 7, VQXS_E_ACCESS_DENIED},
        {13, 8, 0},
        {30, 1, VQXS_E_ACCESS_DENIED}, // alarm commands need operate
        {37, 1, VQXS_E_ACCESS_DENIED},
        {66, 2, VQXS_E_ACCESS_DENIED}, // the short lease needs administer
        {21, 0, VQXS_E_ACCESS_DENIED}, // setting variables needs a logged-in caller
        {42, 0, VQXS_E_ACCESS_DENIED},
        {43, 0, VQXS_E_ACCESS_DENIED},
        {21, 1, VQXS_E_ACCESS_DENIED}, // and the operate bit
        {21, 3, passes},
        {5, 0, VQXS_E_NOT_SUPPORTED}, // login needs nothing
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << "cmd " << r.cmd << " rights " << int(r.rights));
        if (r.expected == passes)
            EXPECT_NE(run(r.cmd, r.rights), VQXS_E_ACCESS_DENIED);
        else
            EXPECT_EQ(run(r.cmd, r.rights), r.expected);
    }
}

TEST_F(DispatchTest, EveryChangingCommandIsRefusedToAConnectionThatHasNotLoggedIn) {
    // Its call record claims every right; the connection's login state decides.
    vqxs_client_t *c = connect(nullptr, 0);
    c->rights = 0xFF;
    for (uint32_t cmd = VQXS_CMD_FIRST; cmd <= VQXS_CMD_LAST; ++cmd) {
        const vqxs_command_t *row = vqxs_command_get(cmd);
        if (row == nullptr || (row->flags & (VQXS_CMD_BEFORE_LOGIN | VQXS_CMD_NEEDS_DEVICES)))
            continue;
        SCOPED_TRACE(cmd);
        EXPECT_EQ(run(cmd, 0, c), VQXS_E_ACCESS_DENIED);
    }
}

TEST_F(DispatchTest, AnotherUsersPasswordNeedsAdminister) {
    vqxs_client_t *operator_ = connect("olga", 3);
    vqxs_client_t *admin = connect("adam", 15);
    struct row {
        vqxs_client_t *who;
        const char *login;
        bool denied; // else it passes the rights check to its handler
    };
    const row rows[] = {
        {operator_, "olga", false}, // own password
        {operator_, "adam", true},
        {admin, "olga", false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.login);
        pbuf_reset(&req_, 0);
        ASSERT_EQ(pbuf_put_string(&req_, r.login), 0);
        ASSERT_EQ(pbuf_put_string(&req_, "0123456789abcdef0123456789abcdef"), 0);
        EXPECT_EQ(run(43, 0, r.who) == VQXS_E_ACCESS_DENIED, r.denied);
    }
}

// A client without a stored password first tries an empty one, and opens its login dialog on
// the answer: that answer is logged as a notice, a request that cannot be read as an error.
TEST_F(DispatchTest, EmptyLoginIsANoticeAndAnUnreadableOneAnError) {
    vqxs_client_t *c = connect(nullptr, 0);
    const struct {
        const char *what;
        std::vector<const char *> strings;
        const char *tag; // the level tag of its log line
    } rows[] = {
        {"empty password", {"demo", ""}, "NTC "},
        {"empty user", {"", "secret"}, "NTC "},
        {"no password", {"demo"}, "ERR "},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        engine_test::log_capture log(SYS_LOG_INFO);
        pbuf_reset(&req_, 0);
        for (const char *s : r.strings)
            ASSERT_EQ(pbuf_put_string(&req_, s), 0);
        EXPECT_EQ(run(5, 0, c), VQXS_E_SYSTEM);
        int sys = 0;
        sys_error_get(nullptr, nullptr, &sys, nullptr);
        EXPECT_EQ(sys, SYS_ERROR_INVALID_DATA);
        const std::string said = log.text();
        const size_t at = said.find("login: invalid request");
        ASSERT_NE(at, std::string::npos) << said;
        const size_t line =
            said.rfind('\n', at) == std::string::npos ? 0 : said.rfind('\n', at) + 1;
        // The tag follows the time stamp "YYYY.MM.DD hh:mm:ss.mmm ".
        EXPECT_EQ(said.substr(line + 24, 4), r.tag) << said;
    }
}

TEST_F(DispatchTest, AccessDeniedIsRecordedAsTheLastError) {
    sys_error_set(0, 0, 0, nullptr);
    EXPECT_EQ(run(4, 0), VQXS_E_ACCESS_DENIED);
    int code = 0;
    sys_error_get(&code, nullptr, nullptr, nullptr);
    EXPECT_EQ(code, VQXS_E_ACCESS_DENIED);
}

TEST_F(DispatchTest, NullRecordIsRefused) {
    try {
        vqxs_dispatch(*srv_, nullptr, nullptr);
        FAIL() << "no exception";
    } catch (const vqxs::error &e) {
        EXPECT_EQ(e.status(), VQXS_E_INTERNAL);
    }
    EXPECT_NE(last_error_text().find("vqxs_call: cp is null"), std::string::npos);
}

TEST_F(DispatchTest, ReplyIsEmptiedAndClientListWritten) {
    connect("anna", 1);
    connect(nullptr, 0);
    ASSERT_EQ(pbuf_put_string(&rep_, "stale answer"), 0);
    ASSERT_EQ(run(13, VQXS_RIGHT_ADMIN), 0);
    pbuf_rewind(&rep_);
    uint32_t count = 0;
    ASSERT_EQ(pbuf_get_u32(&rep_, &count), 0);
    // The in-process caller (engine inside a client) and the one logged-in connection.
    EXPECT_EQ(count, 2u);
}

TEST_F(DispatchTest, WhileTheLockIsHeldExclusivelyEveryCommandIsBusyAtOnce) {
    std::promise<void> locked, release;
    std::future<void> release_f = release.get_future();
    std::thread holder([&] {
        srv_->lock_exclusive();
        locked.set_value();
        release_f.wait();
        srv_->unlock_exclusive();
    });
    locked.get_future().wait();
    sys_error_set(0, 0, 0, nullptr);
    for (uint32_t cmd : {3u, 4u, 13u, 26u, 37u}) {
        SCOPED_TRACE(cmd);
        EXPECT_EQ(run(cmd, 0xFF), VQXS_E_LOCKED);
    }
    int code = -1;
    sys_error_get(&code, nullptr, nullptr, nullptr);
    EXPECT_EQ(code, 0); // busy is not recorded
    release.set_value();
    holder.join();
    EXPECT_EQ(run(13, 0xFF), 0);
}

TEST_F(DispatchTest, ExclusiveCommandReleasesTheLockAndSinkOnEveryPath) {
    int events = 0;
    vqxs_host_sink_t sink{[](void *u, int, int, uint32_t, const void *) {
                              ++*static_cast<int *>(u);
                              return 0;
                          },
                          &events};
    vqxs_call_t cp{};
    cp.command = 12;
    cp.reply = &rep_;
    cp.rights = 1;
    EXPECT_THROW(vqxs_dispatch(*srv_, &sink, &cp), vqxs::error);
    cp.rights = VQXS_RIGHT_ADMIN;
    // No request: the handler refuses it.
    EXPECT_THROW(vqxs_dispatch(*srv_, &sink, &cp), vqxs::error);
    // Neither path left the lock taken nor the sink behind.
    EXPECT_EQ(run(13, 0xFF), 0);
    EXPECT_EQ(srv_->notify_host(nullptr, VQXS_EVENT_PROGRESS), 0);
    EXPECT_EQ(events, 0);
}

TEST_F(DispatchTest, LeaseCommandsCloseOtherConnectionsWhenTheShortLeaseEnds) {
    vqxs_client_t *admin = connect("adam", 15);
    vqxs_client_t *other = connect("olga", 3);
    EXPECT_EQ(run(66, 0, admin), 0);
    EXPECT_EQ(run(37, 0, other), 0); // a running lease is not taken over
    vqxs_lease_t l = vqxs_lease_get(srv_->clients());
    EXPECT_EQ(l.state, static_cast<uint32_t>(VQXS_LEASE_RUNNING));
    EXPECT_STREQ(l.owner, "adam");

    sys_fake_clock_advance(4000);
    vqxs_lease_expire(srv_->clients(), sys_tick_sec());
    EXPECT_EQ(admin->stop.load(), 0);
    EXPECT_EQ(other->stop.load(), 1);

    EXPECT_EQ(run(37, 0, other), 0);
    EXPECT_EQ(run(38, 0, admin), 0);
    l = vqxs_lease_get(srv_->clients());
    EXPECT_EQ(l.state, static_cast<uint32_t>(VQXS_LEASE_RELEASED));
    EXPECT_STREQ(l.owner, "olga");
    EXPECT_STREQ(l.releaser, "adam");
}

} // namespace
