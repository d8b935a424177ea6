// The engine's DDE server: values of the variables table by item, shared advise entries, the
// notifier after a change, the locale's decimal separator, and the member of an open engine;
// the advise list on its own with a recording post.
#include "core/dde_server.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/comm/pipe.h"
#include "common/sys/dde.h"
#include "core/dde_advise.h"
#include "dde_client.h"
#include "engine_home.h"
#include "vqx_test.h"

namespace {

// Tenths of a degree; 32767 is the invalid marker.
constexpr const char *k_dde_server_info = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

// Runs the server on a variables table filled by hand, without an engine. The three variables
// cover the cases a request can meet: a valid value, a value flagged not valid, and a cell that is
// flagged valid but holds the invalid marker.
class DdeServer : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the start and removed only after the close, so that the server and the
        // clients of one test look in the same temporary directory.
        setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
        ASSERT_EQ(vqxs_vars_init(&vars_, nullptr), 0);
        vars_.site_name = "plant";
        vars_.site_alias = "P";
        add("plant/t1", 215, true);
        add("plant/off", 100, false);
        add("plant/broken", 0x7fff, true);
        vqxs_dde_set_vars(&vars_);
        ASSERT_EQ(vqxs_dde_start(), 0);
    }
    void TearDown() override {
        // The server reads the table through the pointer it was given, so it is closed first, then
        // the pointer is withdrawn, and only then is the table destroyed.
        EXPECT_EQ(vqxs_dde_close(), 0);
        vqxs_dde_set_vars(nullptr);
        vqxs_vars_destroy(&vars_);
        unsetenv("XDG_RUNTIME_DIR");
    }

    // The raw value goes into the first two bytes of a zeroed cell, low byte first: 215 becomes d7
    // 00 and is served as "21.5". Between lock and unlock the check is an EXPECT, not an ASSERT,
    // because an ASSERT would return with the table still locked.
    void add(const char *name, uint16_t raw, bool valid) {
        uint8_t cell[VQXS_VAR_VALUE_SIZE] = {};
        vqx::put_le16(cell, raw);
        ASSERT_EQ(vqxs_var_lock(&vars_), 0);
        EXPECT_EQ(vqxs_var_set(&vars_, nullptr, 0, name, nullptr, 0, k_dde_server_info, cell, valid,
                               VQXS_VAR_KIND_USER),
                  0);
        EXPECT_EQ(vqxs_var_unlock(&vars_), 0);
    }
    // The callback as the window calls it: the value, or none when not served.
    static std::optional<std::string> value(const char *topic, const char *item) {
        // Prefilled so that a request that reports success without writing a text shows up as
        // "untouched" in the comparison.
        char text[SYS_DDE_TEXT_SIZE] = "untouched";
        if (!vqxs_dde_request(nullptr, SYS_DDE_VALUE, topic, item, text, sizeof text))
            return std::nullopt;
        return std::string(text);
    }
    // Start and stop answer only yes or no, so the text buffer is passed with size 0.
    static bool advise(int kind, const char *item) {
        char none[1] = {0};
        return vqxs_dde_request(nullptr, kind, "var", item, none, 0);
    }
    void start_client(vqx_test::dde_client &c) {
        ASSERT_EQ(c.open(VQXS_DDE_SERVICE), 0);
        ASSERT_TRUE(c.connect(VQXS_DDE_SERVICE, VQXS_DDE_TOPIC));
    }
    // Takes one message from the client's queue. The calls in a test must therefore match the
    // posts in number and order, or a later check reads an earlier value.
    static void expect_advise(vqx_test::dde_client &c, const char *item, const char *text) {
        sys_dde_message_t m;
        ASSERT_TRUE(c.receive(&m));
        EXPECT_EQ(m.kind, 'V');
        EXPECT_STREQ(m.field[0], item);
        EXPECT_STREQ(m.field[1], text);
    }

    vqx_test::temp_dir dir_{"vqxs_dde_"};
    vqxs_vars_t vars_;
};

TEST_F(DdeServer, ValuesByItemAndTopic) {
    // An empty optional means the request was refused; "---" means the variable was found and
    // served but has no usable value.
    struct {
        const char *topic, *item;
        std::optional<std::string> value;
    } cases[] = {
        {"var", "plant/t1", "21.5"},
        {"var", "t1", "21.5"}, // behind the site name
        {"var", "P/t1", "21.5"},
        {"VAR", "t1", std::nullopt}, // topic is case-sensitive
        {"other", "t1", std::nullopt},
        {"var", "nosuch", std::nullopt}, // unknown variable
        {"var", "plant/nosuch", std::nullopt},
        {"var", "off", "---"},
        {"var", "broken", "---"}, // not valid, invalid marker
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::string(t.topic) + " " + t.item);
        EXPECT_EQ(value(t.topic, t.item), t.value);
    }
    // Without a table nothing is served.
    vqxs_dde_set_vars(nullptr);
    EXPECT_EQ(value("var", "t1"), std::nullopt);
    vqxs_dde_set_vars(&vars_);
}

TEST_F(DdeServer, ClientsOfOneItemShareAnEntry) {
    EXPECT_TRUE(advise(SYS_DDE_ADVISE_START, "t1"));
    EXPECT_TRUE(advise(SYS_DDE_ADVISE_START, "t1"));
    EXPECT_TRUE(advise(SYS_DDE_ADVISE_START, "plant/t1")); // its own entry
    EXPECT_TRUE(advise(SYS_DDE_ADVISE_STOP, "t1"));        // count 2 -> 1
    EXPECT_TRUE(advise(SYS_DDE_ADVISE_STOP, "t1"));        // removed
    EXPECT_FALSE(advise(SYS_DDE_ADVISE_STOP, "t1"));       // nobody advises it any more
    EXPECT_TRUE(advise(SYS_DDE_ADVISE_STOP, "plant/t1"));  // the other item kept its entry
    EXPECT_FALSE(advise(SYS_DDE_ADVISE_STOP, "off"));      // never advised
    // A start is refused too when the item names no variable.
    EXPECT_FALSE(advise(SYS_DDE_ADVISE_START, "nosuch"));
}

TEST_F(DdeServer, ClientIsNotifiedAfterAChange) {
    vqx_test::dde_client c1, c2;
    start_client(c1);
    start_client(c2);
    std::string v;
    ASSERT_TRUE(c1.request("t1", &v));
    EXPECT_EQ(v, "21.5");
    ASSERT_TRUE(c1.advise("t1"));
    // The advise itself brings the present value, with no change needed.
    expect_advise(c1, "t1", "21.5");
    ASSERT_TRUE(c2.advise("t1"));
    expect_advise(c2, "t1", "21.5");
    expect_advise(c1, "t1", "21.5"); // the new advise's post reaches every client of the item

    uint8_t cell[VQXS_VAR_VALUE_SIZE] = {};
    // Raw 223 in tenths is the "22.3" expected below. The table is unlocked again before the
    // notifier is run by hand.
    vqx::put_le16(cell, 223);
    ASSERT_EQ(vqxs_var_lock(&vars_), 0);
    ASSERT_EQ(vqxs_var_set_value(&vars_, nullptr, "plant/t1", cell, true), 0);
    ASSERT_EQ(vqxs_var_unlock(&vars_), 0);
    ASSERT_EQ(vqxs_dde_advise_post_all(), 0);
    expect_advise(c1, "t1", "22.3");
    expect_advise(c2, "t1", "22.3");

    // One client stops: the other is still notified.
    ASSERT_TRUE(c1.unadvise("t1"));
    // Nothing has changed since the last round, yet the value is posted again: a round covers the
    // advised items, not just the changed ones.
    ASSERT_EQ(vqxs_dde_advise_post_all(), 0);
    expect_advise(c2, "t1", "22.3");
    // The second stop removes the entry; a further one is refused.
    ASSERT_TRUE(c2.unadvise("t1"));
    // Asked through the callback instead of a client; both ways work on the same entries.
    EXPECT_FALSE(advise(SYS_DDE_ADVISE_STOP, "t1"));
}

TEST_F(DdeServer, DecimalSeparatorOfTheUsersLocale) {
    // Only probes whether the locale is installed. The server gets it from LC_ALL, so the object
    // is freed at once.
    locale_t pl = newlocale(LC_NUMERIC_MASK, "pl_PL.UTF-8", locale_t(0));
    if (pl == locale_t(0)) GTEST_SKIP() << "no Polish locale on this system";
    freelocale(pl);
    // The server from SetUp has already taken its separator, so it has to be started anew under
    // the other locale.
    ASSERT_EQ(vqxs_dde_close(), 0);
    const char *old = getenv("LC_ALL");
    // A copy, because the setenv below may invalidate the pointer that getenv returned.
    std::string saved = old ? old : "";
    setenv("LC_ALL", "pl_PL.UTF-8", 1);
    int rc = vqxs_dde_start(); // the separator is taken at start
    // The environment is put back before the result is asserted, so that a failed start does not
    // leave the Polish locale to later tests.
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(value("var", "t1"), "21,5");
}

TEST_F(DdeServer, ServiceOfAnotherProcessLeavesThisServerIdle) {
    ASSERT_EQ(vqxs_dde_close(), 0);
    EXPECT_EQ(vqxs_dde_advise_post_all(), 0); // not running: nothing to post
    comm_pipe_listener_t other;
    comm_pipe_listener_init(&other);
    // Occupies the endpoint's name before the server starts. The start still reports success, and
    // posting and closing succeed as well.
    ASSERT_EQ(comm_pipe_listen(&other, "dde-vqx"), 0);
    EXPECT_EQ(vqxs_dde_start(), 0);
    EXPECT_EQ(vqxs_dde_advise_post_all(), 0);
    EXPECT_EQ(vqxs_dde_close(), 0);
    comm_pipe_unlisten(&other);
    // With the name free again the server can start as usual, which also leaves TearDown a started
    // one to close.
    ASSERT_EQ(vqxs_dde_start(), 0);
}

// The member of an engine: the open starts the window, which answers from the site's
// variables table; the close ends it.
TEST(DdeServerMember, OpenEngineServesTheEndpoint) {
    vqx_test::temp_dir dir{"vqxs_dde_engine_"};
    setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    engine_test::engine_home home;
    {
        // One plain user variable in the configuration.
        cfg_node_t tree;
        cfg_init(&tree);
        std::string file = home.path(VQXS_PATH_CONFIG).string();
        int rc = cfg_load(&tree, file.c_str());
        // A missing file is accepted; the variable is then added to the empty tree and the save
        // creates the file.
        ASSERT_TRUE(rc == 0 || rc == SYS_ERROR_FILE_NOT_FOUND) << rc;
        ASSERT_EQ(cfg_set_string_at(&tree, "user_var/1", "name", "Plain"), 0);
        ASSERT_EQ(cfg_set_string_at(&tree, "user_var/1", "info", "f||||4|0|0|0|0|0"), 0);
        ASSERT_EQ(cfg_set_int_at(&tree, "user_var/1", "type", 1), 0);
        ASSERT_EQ(cfg_save(&tree, file.c_str()), 0);
        cfg_destroy(&tree);
    }
    {
        vqxs::main srv;
        ASSERT_EQ(engine_test::status_of_open(srv, nullptr, home.params(), nullptr), 0);
        vqx_test::dde_client c;
        ASSERT_EQ(c.open(VQXS_DDE_SERVICE), 0);
        EXPECT_TRUE(c.connect(VQXS_DDE_SERVICE, VQXS_DDE_TOPIC));
        std::string value;
        EXPECT_TRUE(c.request("Plain", &value));
        EXPECT_FALSE(c.request("NoSuchVariable", &value));
        srv.close(nullptr);
        // The connected client sees its connection end, and a client that comes later finds no
        // endpoint at all.
        EXPECT_TRUE(c.wait_closed());
        vqx_test::dde_client late;
        EXPECT_EQ(late.open(VQXS_DDE_SERVICE), SYS_ERROR_FILE_NOT_FOUND);
    }
    unsetenv("XDG_RUNTIME_DIR");
}

// ---- the advise list on its own ----------------------------------------------------------------

struct dde_advise_posts {
    // Items in the order they were posted, a failed one with "!" in front to show that it was
    // attempted.
    std::vector<std::string> items;
    size_t fail_at = SIZE_MAX; // the post of this index fails
};

int dde_advise_test_post(void *ctx, const char *topic, const char *item) {
    auto *p = static_cast<dde_advise_posts *>(ctx);
    EXPECT_STREQ(topic, VQXS_DDE_TOPIC);
    // The size before the push is the index of the present post, counted from 0 since the record
    // was last cleared.
    if (p->items.size() == p->fail_at) {
        p->items.push_back(std::string("!") + item);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    p->items.push_back(item);
    return 0;
}

// Drives the list without a window or a variables table: the variables are bare structs with a
// name, and the running flag, without which nothing is posted, is set by hand.
class DdeAdviseList : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(vqxs_dde_advise_init(dde_advise_test_post, &posts_), 0);
        vqxs_dde_advise_set_running(true);
        temp_.name = "plant/temp";
        rain_.name = "plant/rain";
    }
    void TearDown() override { vqxs_dde_advise_destroy(); }
    // Clears the record first, so the result is exactly one round. It expects the round to
    // succeed, so the test of a failing post calls the notifier directly.
    std::vector<std::string> post() {
        posts_.items.clear();
        EXPECT_EQ(vqxs_dde_advise_post_all(), 0);
        return posts_.items;
    }
    using items = std::vector<std::string>;

    dde_advise_posts posts_;
    vqxs_var_t temp_, rain_;
};

TEST_F(DdeAdviseList, LoopsOnAnItemShareOneCountedEntry) {
    // An entry is keyed by the item's exact text, so "temp" and "TEMP" are separate although both
    // name the same variable. Two loops on "temp" give one post per round, and after one stop the
    // count of 1 still keeps it posted. Rounds follow the order in which the entries were made.
    struct {
        const char *what;
        bool start; // else stop
        vqxs_var_t *var;
        const char *item;
        bool answer;
        std::vector<std::string> posted;
    } steps[] = {
        {"first loop", true, &temp_, "temp", true, {"temp"}},
        {"second loop on it", true, &temp_, "temp", true, {"temp"}},
        {"other spelling: its own entry", true, &temp_, "TEMP", true, {"temp", "TEMP"}},
        {"other variable", true, &rain_, "rain", true, {"temp", "TEMP", "rain"}},
        {"one of two loops ends", false, &temp_, "temp", true, {"temp", "TEMP", "rain"}},
        {"never advised", false, &rain_, "RAIN", false, {"temp", "TEMP", "rain"}},
        {"the other spelling ends", false, &temp_, "TEMP", true, {"temp", "rain"}},
        {"the last loop ends", false, &temp_, "temp", true, {"rain"}},
        {"a further stop", false, &temp_, "temp", false, {"rain"}},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(s.start ? vqxs_dde_advise_start(s.var, s.item)
                          : vqxs_dde_advise_stop(s.var, s.item),
                  s.answer);
        EXPECT_EQ(post(), s.posted);
    }
}

TEST_F(DdeAdviseList, FirstFailedPostEndsTheNotification) {
    ASSERT_TRUE(vqxs_dde_advise_start(&temp_, "a"));
    ASSERT_TRUE(vqxs_dde_advise_start(&temp_, "b"));
    ASSERT_TRUE(vqxs_dde_advise_start(&temp_, "c"));
    // Index 1 is the second post: "a" goes out, "b" fails and is recorded as "!b", and "c" is not
    // tried.
    posts_.fail_at = 1;
    EXPECT_EQ(vqxs_dde_advise_post_all(), VQXS_E_SYSTEM);
    EXPECT_EQ(posts_.items, (items{"a", "!b"}));
    int code = 0, kind = 0, sys = 0;
    // The caller gets the general system error; the code the post returned is kept as the system
    // part of the error state.
    sys_error_get(&code, &kind, &sys, nullptr);
    EXPECT_EQ(sys, SYS_ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(DdeAdviseList, NothingIsPostedWhileNotRunning) {
    ASSERT_TRUE(vqxs_dde_advise_start(&temp_, "temp"));
    // Stopping suspends the posts but keeps the entries: the same item is posted again once the
    // flag is back, without a new start.
    vqxs_dde_advise_set_running(false);
    EXPECT_EQ(post(), items{});
    vqxs_dde_advise_set_running(true);
    EXPECT_EQ(post(), items{"temp"});
    vqxs_dde_advise_snapshot_free();
    EXPECT_EQ(post(), items{});
    // TearDown destroys the list once more, so a second destroy has to be harmless. A round
    // without a list still returns 0, as the helper expects.
    vqxs_dde_advise_destroy();
    EXPECT_FALSE(vqxs_dde_advise_start(&temp_, "temp")); // no list
    EXPECT_EQ(post(), items{});
}

} // namespace
