// The DDE window over its socket, with the test client: requests, advises after a post,
// advise stop, the end of a conversation, malformed messages, and the one-window rule.
#include <gtest/gtest.h>

#include <cstring>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/comm/pipe.h"
#include "common/log.h"
#include "common/peer_log.h"
#include "common/sys/time.h"
#include "common/sys/dde.h"
#include "dde_client.h"
#include "vqx_test.h"

namespace {

// The window's owner: values by topic and item, and a record of what it was asked.
struct dde_test_owner {
    // Taken by request() and by the test bodies. Fill values or refused_advises without it only
    // while no client is talking to the window.
    std::mutex lock;
    std::map<std::string, std::string> values; // "topic/item" -> value
    // Holds the item name alone, without the topic, so an entry "b" would refuse both "var/b" and
    // "other/b".
    std::set<std::string> refused_advises;     // items whose advise start is refused
    // Counts only values actually handed out: an unknown key returns before the switch and leaves
    // it unchanged.
    int value_asks = 0;
    std::vector<std::string> starts, stops; // "topic/item"

    // Static, so that it can be given to sys_dde_open as a plain callback; user carries the owner.
    // Whatever the kind, an unknown topic and item pair is refused first and leaves no record.
    static bool request(void *user, int kind, const char *topic, const char *item, char *text,
                        size_t size) {
        auto *o = static_cast<dde_test_owner *>(user);
        std::lock_guard<std::mutex> g(o->lock);
        std::string key = std::string(topic) + "/" + item;
        auto v = o->values.find(key);
        if (v == o->values.end()) return false;
        switch (kind) {
        case SYS_DDE_ADVISE_START:
            // Refused before it is recorded, so starts lists accepted advises only.
            if (o->refused_advises.count(item)) return false;
            o->starts.push_back(key);
            return true;
        case SYS_DDE_ADVISE_STOP:
            o->stops.push_back(key);
            return true;
        case SYS_DDE_VALUE:
            o->value_asks++;
            snprintf(text, size, "%s", v->second.c_str());
            return true;
        }
        return false;
    }
    // Changes the value without telling the window. A test must call sys_dde_post_advise
    // afterwards for clients to hear of it.
    void set(const std::string &key, const std::string &value) {
        std::lock_guard<std::mutex> g(lock);
        values[key] = value;
    }
    // Locked because tests poll it while the window may still be reporting stops through
    // request().
    size_t stop_count() {
        std::lock_guard<std::mutex> g(lock);
        return stops.size();
    }
};

class DdeWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        // Must come before the open: the window puts its socket in this directory, so each test
        // gets an endpoint of its own.
        setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
        owner_.values = {{"var/a", "1.5"}, {"var/b", "7"}, {"other/a", "x"}};
        sys_dde_init(&dde_);
        ASSERT_EQ(sys_dde_open(&dde_, "vqx", dde_test_owner::request, &owner_), 0);
    }
    // Runs after the test body's clients are destroyed. Tests that close dde_ themselves open it
    // again before they end.
    void TearDown() override {
        EXPECT_EQ(sys_dde_close(&dde_), 0);
        unsetenv("XDG_RUNTIME_DIR");
    }

    // A client in a conversation on the topic.
    void start(vqx_test::dde_client &c, const char *topic = "var") {
        // A failed ASSERT leaves only this helper; the test body carries on with the client as it
        // is.
        ASSERT_EQ(c.open("vqx"), 0);
        ASSERT_TRUE(c.connect("vqx", topic));
    }
    // The next message must be a notification of item with value.
    static void expect_advise(vqx_test::dde_client &c, const char *item, const char *value) {
        sys_dde_message_t m;
        // Stops here on failure, so that the fields of an unfilled message are not read.
        ASSERT_TRUE(c.receive(&m)) << "no advise of " << item;
        EXPECT_EQ(m.kind, 'V');
        EXPECT_STREQ(m.field[0], item);
        EXPECT_STREQ(m.field[1], value);
    }

    // Declared first and so destroyed last, after the owner and the window that use the directory.
    vqx_test::temp_dir dir_{"vqxdde"};
    // The window holds its address as the callback's user pointer, so it has to outlive the open
    // window.
    dde_test_owner owner_;
    sys_dde_t dde_;
};

TEST_F(DdeWindow, EndpointIsTheServicesPrivateSocket) {
    struct stat st;
    ASSERT_EQ(stat((dir_.path() / "pipe-dde-vqx").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    // The mask drops the file type bits; what remains must be read and write for the owning user
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DdeWindow, RequestIsAnsweredByTheOwner) {
    vqx_test::dde_client c;
    start(c);
    std::string value;
    EXPECT_TRUE(c.request("a", &value));
    EXPECT_EQ(value, "1.5");
    EXPECT_FALSE(c.request("missing", &value)); // answered 'N', the conversation goes on
    EXPECT_TRUE(c.request("b", &value));
    EXPECT_EQ(value, "7");
}

TEST_F(DdeWindow, ConnectChecksTheServiceOnly) {
    vqx_test::dde_client c;
    ASSERT_EQ(c.open("vqx"), 0);
    sys_dde_message_t m;
    // The topic exists but the service is not this window's. The refusal names the service and
    // leaves the socket open, so the next connect goes over the same connection.
    ASSERT_TRUE(c.send('C', "other", "var"));
    ASSERT_TRUE(c.receive(&m));
    EXPECT_EQ(m.kind, 'N');
    EXPECT_STREQ(m.field[0], "other");
    // Service names compare without case; the topic is the owner's to judge.
    ASSERT_TRUE(c.connect("VQX", "other"));
    std::string value;
    EXPECT_TRUE(c.request("a", &value));
    // "x" belongs to "other/a", while "var/a" holds "1.5": the conversation's topic is what
    // reaches the owner.
    EXPECT_EQ(value, "x");
}

TEST_F(DdeWindow, AdviseSendsDataAtOnceAndAfterEveryPost) {
    vqx_test::dde_client c;
    start(c);
    ASSERT_TRUE(c.advise("a"));
    // No post has been made yet; accepting the advise is enough to send the current value.
    expect_advise(c, "a", "1.5");
    owner_.set("var/a", "2.5");
    ASSERT_EQ(sys_dde_post_advise(&dde_, "var", "a"), 0);
    expect_advise(c, "a", "2.5");
    // The same item posted again is the same item, advised again.
    ASSERT_EQ(sys_dde_post_advise(&dde_, "var", "a"), 0);
    expect_advise(c, "a", "2.5");
    // An item nobody advises, or the same name on another topic, sends nothing: the next
    // message is the advised one's.
    ASSERT_TRUE(c.advise("b"));
    expect_advise(c, "b", "7");
    // A post answers 0 even when no conversation advises the item.
    ASSERT_EQ(sys_dde_post_advise(&dde_, "var", "missing"), 0);
    ASSERT_EQ(sys_dde_post_advise(&dde_, "other", "a"), 0);
    ASSERT_EQ(sys_dde_post_advise(&dde_, "var", "b"), 0);
    expect_advise(c, "b", "7");
}

TEST_F(DdeWindow, AdviseStopEndsTheNotifications) {
    vqx_test::dde_client c;
    start(c);
    ASSERT_TRUE(c.advise("a"));
    expect_advise(c, "a", "1.5");
    ASSERT_TRUE(c.advise("b"));
    expect_advise(c, "b", "7");
    // Advising an advised item again does not ask the owner again.
    ASSERT_TRUE(c.advise("a"));
    // Advises of one item do not add up: "a" was advised twice and a single stop ends it.
    ASSERT_TRUE(c.unadvise("a"));
    EXPECT_FALSE(c.unadvise("a")); // not advised any more
    ASSERT_EQ(sys_dde_post_advise(&dde_, "var", "a"), 0);
    ASSERT_EQ(sys_dde_post_advise(&dde_, "var", "b"), 0);
    expect_advise(c, "b", "7");
    std::lock_guard<std::mutex> g(owner_.lock);
    EXPECT_EQ(owner_.starts, (std::vector<std::string>{"var/a", "var/b"}));
    // The owner would accept and record a second stop of "var/a", so the single entry shows that
    // the repeated unadvise never reached it. "b" is missing because its conversation is still
    // open.
    EXPECT_EQ(owner_.stops, (std::vector<std::string>{"var/a"}));
}

TEST_F(DdeWindow, RefusedAdviseAndUnknownItemAnswerNo) {
    owner_.refused_advises.insert("b");
    vqx_test::dde_client c;
    start(c);
    EXPECT_FALSE(c.advise("b"));
    EXPECT_FALSE(c.advise("missing"));
    // The owner's stop branch would say yes to "var/b", so this no comes from the window, which
    // has no such advise.
    EXPECT_FALSE(c.unadvise("b"));
}

TEST_F(DdeWindow, TwoConversationsGetOnePostAskedOnce) {
    vqx_test::dde_client c1, c2;
    start(c1);
    start(c2);
    ASSERT_TRUE(c1.advise("a"));
    expect_advise(c1, "a", "1.5");
    ASSERT_TRUE(c2.advise("a"));
    expect_advise(c2, "a", "1.5");
    int before;
    {
        // The scope frees the lock before the post. The callback needs the same mutex to supply
        // the value, so holding it would keep both notifications from arriving.
        std::lock_guard<std::mutex> g(owner_.lock);
        before = owner_.value_asks;
    }
    ASSERT_EQ(sys_dde_post_advise(&dde_, "var", "a"), 0);
    expect_advise(c1, "a", "1.5");
    expect_advise(c2, "a", "1.5");
    std::lock_guard<std::mutex> g(owner_.lock);
    // One post reads the value once and sends it to both conversations, rather than asking the
    // owner for each.
    EXPECT_EQ(owner_.value_asks, before + 1);
}

TEST_F(DdeWindow, EndedConversationStopsItsAdvises) {
    {
        vqx_test::dde_client gone;
        start(gone);
        ASSERT_TRUE(gone.advise("a"));
        expect_advise(gone, "a", "1.5");
        ASSERT_TRUE(gone.advise("b"));
    } // the socket closes without a word
    // The window notices the closed socket in its own time, hence the polling. Two stops are due,
    // for "a" and "b".
    EXPECT_TRUE(vqx_test::wait_until([&] { return owner_.stop_count() == 2; }));

    vqx_test::dde_client c;
    start(c);
    ASSERT_TRUE(c.advise("a"));
    ASSERT_TRUE(c.send('X'));
    EXPECT_TRUE(c.wait_closed());
    // The two earlier stops plus the one for this client's "a".
    EXPECT_TRUE(vqx_test::wait_until([&] { return owner_.stop_count() == 3; }));
}

struct dde_bad_case {
    const char *what;
    // A raw frame: two length bytes, high byte first, then the kind and its fields, each a length
    // byte and its text. {0, 3, 'R', 5, 'a'} has a body of 3 bytes whose field claims 5 but has 1
    // left.
    std::vector<unsigned char> bytes; // sent after the conversation started (or before, see)
    bool connect_first;
    // The exact text expected in the first field of the 'E' answer.
    const char *error;
};

TEST_F(DdeWindow, MalformedMessagesAreRefusedAndEndTheConnection) {
    // The lengths are right except where the length is the point of the case. The second connect
    // has 9: the kind plus two fields of 1 + 3 bytes. "Too long" announces 514 bytes and sends
    // one, so the refusal must come from the length alone, without waiting for the rest.
    const dde_bad_case cases[] = {
        {"empty body", {0, 0}, true, "empty message"},
        {"too long", {0x02, 0x02, 'R'}, true, "message too long"},
        {"unknown kind", {0, 1, 'Q'}, true, "unknown message kind"},
        {"field past end", {0, 3, 'R', 5, 'a'}, true, "message field beyond the message's end"},
        {"missing field", {0, 1, 'R'}, true, "message fields missing"},
        {"trailing bytes", {0, 4, 'R', 1, 'a', 'b'}, true, "bytes after the message's fields"},
        {"NUL in field", {0, 4, 'R', 2, 'a', 0}, true, "NUL byte in a message field"},
        {"request before connect", {0, 3, 'R', 1, 'a'}, false, "no conversation: connect first"},
        {"server's kind", {0, 3, 'A', 1, 'a'}, true, "message kind is not a client's"},
        {"second connect",
         {0, 9, 'C', 3, 'v', 'q', 'x', 3, 'v', 'a', 'r'},
         true,
         "already connected"},
    };
    for (const dde_bad_case &t : cases) {
        SCOPED_TRACE(t.what);
        // A new client for each case, since every refusal ends its connection.
        vqx_test::dde_client c;
        if (t.connect_first)
            start(c);
        else
            ASSERT_EQ(c.open("vqx"), 0);
        ASSERT_TRUE(c.send_raw(t.bytes.data(), t.bytes.size()));
        sys_dde_message_t m;
        ASSERT_TRUE(c.receive(&m));
        EXPECT_EQ(m.kind, 'E');
        EXPECT_STREQ(m.field[0], t.error);
        EXPECT_TRUE(c.wait_closed());
    }
    // The window still serves.
    vqx_test::dde_client c;
    start(c);
    std::string value;
    EXPECT_TRUE(c.request("a", &value));
}

// A client in a loop of malformed messages: 30 warnings a minute pass for its user, and the
// count of the others comes before the next one once the minute is over.
TEST_F(DdeWindow, RefusalWarningsOfOneUserAreLimited) {
    // Installed before the first refusal, so that the whole burst falls within one period however
    // slowly the test runs.
    sys_fake_clock_install(1000, 1700000000, 0);
    vqx_test::temp_dir logs{"vqxddelog"};
    const std::string path = (logs.path() / "dde.log").string();
    sys_log_t log;
    sys_log_init(&log);
    ASSERT_EQ(sys_log_open(&log, path.c_str(), nullptr), 0);
    sys_log_set_level(&log, SYS_LOG_WARNING);
    sys_log_set_default_first(&log);
    auto refused_once = [] {
        vqx_test::dde_client c;
        ASSERT_EQ(c.open("vqx"), 0);
        const unsigned char bad[] = {0, 1, 'Q'};
        ASSERT_TRUE(c.send_raw(bad, sizeof bad));
        sys_dde_message_t m;
        ASSERT_TRUE(c.receive(&m));
        EXPECT_EQ(m.kind, 'E');
        // Waiting for the close finishes one refusal before the next client starts.
        EXPECT_TRUE(c.wait_closed());
    };
    // Ten above the limit of 30, which gives the suppressed count checked below.
    const int burst = 40;
    for (int i = 0; i < burst; ++i)
        refused_once();
    sys_fake_clock_advance(SYS_PEER_LOG_PERIOD_MS);
    // The first refusal of the new period brings out the count of the suppressed ones and is
    // logged itself.
    refused_once();
    // The log is a local object, so it is withdrawn as the default before it is closed.
    sys_log_set_default_first(nullptr);
    sys_log_close(&log);
    sys_fake_clock_remove();
    const std::string text = vqx_test::read_file(path);
    const std::string user = "uid " + std::to_string(getuid());
    // 30 lines from the burst and one after the minute: 31 of the 41 refusals.
    EXPECT_EQ(
        vqx_test::count_of(text, "client message refused <" + user + ">: unknown message kind"),
        SYS_PEER_LOG_LINES + 1)
        << text;
    EXPECT_NE(text.find("DDE client <" + user + ">: 10 refusal messages suppressed in 60 s"),
              std::string::npos)
        << text;
}

TEST_F(DdeWindow, OneWindowPerProcessAndServedNamesAreRefused) {
    sys_dde_t second;
    sys_dde_init(&second);
    // The name is free; it is the window already open in this process that makes the answer busy.
    EXPECT_EQ(sys_dde_open(&second, "other", dde_test_owner::request, &owner_), SYS_ERROR_BUSY);
    EXPECT_EQ(sys_dde_close(&second), 0); // never opened: nothing to do
    // With dde_ closed, the refusals below depend on the name and no longer on the one-window
    // rule.
    ASSERT_EQ(sys_dde_close(&dde_), 0);

    const std::string too_long(SYS_DDE_NAME_MAX + 1, 's');
    for (const char *bad : {"", "a/b", too_long.c_str()}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(sys_dde_open(&second, bad, dde_test_owner::request, &owner_),
                  SYS_ERROR_INVALID_PARAMETER);
    }
    // Another server of the name (another process's window) keeps it.
    comm_pipe_listener_t other;
    comm_pipe_listener_init(&other);
    // Takes the pipe name that the window of "vqx" would use, without opening a window, so the
    // answer is "already exists" and not "busy".
    ASSERT_EQ(comm_pipe_listen(&other, "dde-vqx"), 0);
    EXPECT_EQ(sys_dde_open(&second, "vqx", dde_test_owner::request, &owner_),
              SYS_ERROR_ALREADY_EXISTS);
    comm_pipe_unlisten(&other);
    // Posting to a closed window is refused; opening right after a close works again.
    EXPECT_EQ(sys_dde_post_advise(&dde_, "var", "a"), SYS_ERROR_INVALID_PARAMETER);
    // Also shows that the failed opens of second did not keep the process's one window taken.
    ASSERT_EQ(sys_dde_open(&dde_, "vqx", dde_test_owner::request, &owner_), 0);
}

TEST_F(DdeWindow, CloseEndsOpenConversations) {
    vqx_test::dde_client c;
    start(c);
    ASSERT_TRUE(c.advise("a"));
    // Closes while the client is still connected and advising; it does not need the client to
    // leave first.
    ASSERT_EQ(sys_dde_close(&dde_), 0);
    EXPECT_TRUE(c.wait_closed());
    struct stat st;
    EXPECT_NE(stat((dir_.path() / "pipe-dde-vqx").c_str(), &st), 0); // endpoint removed
    vqx_test::dde_client late;
    EXPECT_EQ(late.open("vqx"), SYS_ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(sys_dde_open(&dde_, "vqx", dde_test_owner::request, &owner_), 0);
}

TEST(DdeMessage, EncodeDecodeRoundTripAndPartialFrames) {
    sys_dde_message_t m, back;
    const std::string longest(SYS_DDE_NAME_MAX, 'z');
    ASSERT_EQ(sys_dde_message_set(&m, 'D', "item", longest.c_str()), 0);
    unsigned char frame[2 + SYS_DDE_MESSAGE_MAX];
    size_t n = 0;
    ASSERT_EQ(sys_dde_message_encode(&m, frame, sizeof frame, &n), 0);
    // Two length bytes, the kind, 1 + 4 for "item" and 1 + 255 for the longest name: 264 in all.
    EXPECT_EQ(n, 2u + 1 + 5 + 256);
    // Starts non-zero, so the 0 expected below must have been written by the decoder.
    size_t used = 1;
    const char *error = nullptr;
    // A frame one byte short is not an error: the result is 0 and only used == 0 tells the caller
    // to read more.
    EXPECT_EQ(sys_dde_message_decode(frame, n - 1, &back, &used, &error), 0);
    EXPECT_EQ(used, 0u); // not complete yet
    ASSERT_EQ(sys_dde_message_decode(frame, n, &back, &used, &error), 0);
    EXPECT_EQ(used, n);
    EXPECT_EQ(back.kind, 'D');
    EXPECT_STREQ(back.field[0], "item");
    EXPECT_EQ(back.field[1], longest);
    EXPECT_EQ(sys_dde_message_encode(&m, frame, n - 1, &n), SYS_ERROR_INSUFFICIENT_BUFFER);
    // Fields that the kind does not have, or too long ones, make no message.
    EXPECT_EQ(sys_dde_message_set(&m, 'R', "a", "b"), SYS_ERROR_INVALID_PARAMETER);
    // With the case above, this fixes 'R' at exactly one field: two are refused, and so is none.
    EXPECT_EQ(sys_dde_message_set(&m, 'R', nullptr, nullptr), SYS_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(sys_dde_message_set(&m, 'Q', nullptr, nullptr), SYS_ERROR_INVALID_PARAMETER);
    const std::string too_long(SYS_DDE_NAME_MAX + 1, 'z');
    // A name one byte over the limit is refused, not cut to fit.
    EXPECT_EQ(sys_dde_message_set(&m, 'R', too_long.c_str(), nullptr), SYS_ERROR_INVALID_PARAMETER);
}

} // namespace
