// drvprobe's ZT516, ZT529 and ZT821 rows: the words of each request become the driver's request
// code and records, and malformed words are refused with a text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drvprobe.h"
#include "drvprobe_words.h"
#include "radio/zt516.h"
#include "radio/zt529.h"
#include "modbus_instruments/zt821.h"

// Defined with their drivers' rows; extern gives these const objects the linkage needed to reach
// them from here.
extern const drvprobe_row_t drvprobe_row_zt516;
extern const drvprobe_row_t drvprobe_row_zt529;
extern const drvprobe_row_t drvprobe_row_zt821;

namespace {

// Parses without opening anything: the helper supplies a path that is only stored in the request.
int dz_parse_row(const drvprobe_row_t &row, std::vector<std::string> words, drvprobe_request_t *r,
                 std::string *error) {
    return drvprobe_parse_words(row, std::move(words), r, error);
}

int dz_parse(std::vector<std::string> words, drvprobe_request_t *r, std::string *error) {
    return dz_parse_row(drvprobe_row_zt516, std::move(words), r, error);
}

// First checks code and records for each request word, then parses some again to look at the
// fields inside the records.
TEST(DrvprobeZt516, WordsBecomeRequests) {
    const struct {
        std::vector<std::string> words;
        uint32_t code;
        // Whether the request must carry an input record (param1) and an answer record (param2);
        // "reset" has neither.
        bool param1, param2;
    } cases[] = {
        {{"status", "12"}, ZT516_GET_STATUS, true, true},
        {{"readall", "0x20"}, ZT516_READ_ALL, true, true},
        {{"settime", "5"}, ZT516_SET_TIME, true, false},
        {{"settime", "5", "1800000000"}, ZT516_SET_TIME, true, false},
        {{"pages", "5", "507", "3"}, ZT516_LOG_PAGES, true, true},
        {{"parent", "5", "4"}, ZT516_SET_PARENT, true, false},
        {{"noise", "5"}, ZT516_NOISE_SCAN, true, true},
        {{"clearalarm", "5"}, ZT516_CLEAR_ALARM, true, false},
        {{"identity"}, ZT516_IDENTITY, false, true},
        {{"reset"}, ZT516_RESET, false, false},
        {{"logsettings", "5", "3", "run"}, ZT516_LOGGER_SETTINGS, true, false},
        {{"range", "5", "1800000000", "1800003600"}, ZT516_LOG_RANGE, true, true},
        {{"logsince", "5"}, ZT516_LOG_RANGE, true, true},
        {{"fullread", "5"}, ZT516_FULL_READ, true, true},
        {{"pageof", "5", "1800000000"}, ZT516_PAGE_OF_TIME, true, true},
        {{"wholelog", "5"}, ZT516_WHOLE_LOG, true, true},
        {{"settext", "5", "Chłodnia 2"}, ZT516_SET_USER_TEXT, true, false},
        {{"settext", "5", std::string(244, 'x')}, ZT516_SET_USER_TEXT, true, false},
        {{"nodepower", "5", "3"}, ZT516_SET_NODE_POWER, true, false},
        {{"ifacepower", "7"}, ZT516_SET_IFACE_POWER, true, false},
        {{"setchannel", "5", "15"}, ZT516_SET_CHANNEL, true, false},
        {{"bringnode", "5", "3"}, ZT516_SET_CHANNEL, true, false},
        {{"basechannel", "0"}, ZT516_SET_CHANNEL, true, false},
        {{"wakemode", "5"}, ZT516_GET_WAKE_MODE, true, true},
        {{"setpending", "5"}, ZT516_SET_PENDING, true, false},
        {{"clearlatch", "5"}, ZT516_CLEAR_LATCH, true, false},
        {{"nextpending"}, ZT516_NEXT_PENDING, false, true},
        {{"updateroutes"}, ZT516_UPDATE_ROUTES, false, false},
        {{"setcfg", "5", "1", "2", "65535", "0", "1", "255"}, ZT516_SET_CFG, true, false},
        {{"simulator", "5", "-250", "0", "32767"}, ZT516_SIMULATOR, true, false},
        {{"sleepothers", "5"}, ZT516_SLEEP_OTHERS, true, false},
        {{"sleepothers", "5", "routes", "force"}, ZT516_SLEEP_OTHERS, true, false},
    };
    for (const auto &c : cases) {
        // A new request for each case, so no record left by the case before can satisfy the
        // checks.
        drvprobe_request_t r;
        std::string error;
        ASSERT_EQ(dz_parse(c.words, &r, &error), 0) << c.words[0] << ": " << error;
        EXPECT_EQ(r.code, c.code) << c.words[0];
        EXPECT_EQ(r.param1 != nullptr, c.param1) << c.words[0];
        EXPECT_EQ(r.param2 != nullptr, c.param2) << c.words[0];
    }
    // Reused by the parses below. Each one replaces the records, so a pointer taken from param1 is
    // read before the next parse and not after it.
    drvprobe_request_t r;
    std::string error;
    ASSERT_EQ(dz_parse({"pages", "5", "507", "3"}, &r, &error), 0);
    const auto *pages = static_cast<const zt516_pages_t *>(r.param1);
    EXPECT_EQ(pages->node, 5);
    EXPECT_EQ(pages->first, 507);
    EXPECT_EQ(pages->count, 3);
    // No word sets the hint, so the row must fill in -1 by itself.
    EXPECT_EQ(pages->hint, -1);

    // Numbers may be hexadecimal: 0x12 is 18. "stop" and "run" differ in the run flag alone.
    ASSERT_EQ(dz_parse({"logsettings", "5", "0x12", "stop"}, &r, &error), 0) << error;
    const auto *settings = static_cast<const zt516_logger_settings_t *>(r.param1);
    EXPECT_EQ(settings->node, 5);
    EXPECT_EQ(settings->setting, 0x12);
    EXPECT_FALSE(settings->run);
    // "logsince" and "range" share one request code; this flag tells the driver which of the two
    // was meant.
    ASSERT_EQ(dz_parse({"logsince", "5"}, &r, &error), 0) << error;
    EXPECT_TRUE(static_cast<const zt516_range_t *>(r.param1)->since_logger_times);
    ASSERT_EQ(dz_parse({"range", "5", "100", "200"}, &r, &error), 0) << error;
    const auto *range = static_cast<const zt516_range_t *>(r.param1);
    EXPECT_EQ(range->from, 100u);
    EXPECT_EQ(range->to, 200u);
    EXPECT_FALSE(range->since_logger_times);
    // A text that begins with digits must stay a text, with its space and its non-ASCII letter
    // intact.
    ASSERT_EQ(dz_parse({"settext", "5", "12 Chłodnia"}, &r, &error), 0) << error;
    EXPECT_STREQ(static_cast<const zt516_user_text_t *>(r.param1)->text, "12 Chłodnia");
    ASSERT_EQ(dz_parse({"ifacepower", "7"}, &r, &error), 0) << error;
    // This request's record is a single byte, not a structure.
    EXPECT_EQ(*static_cast<const uint8_t *>(r.param1), 7);

    ASSERT_EQ(dz_parse({"setcfg", "5", "1", "2", "3", "0x1234", "1", "10"}, &r, &error), 0)
        << error;
    const auto *cfg = static_cast<const zt516_node_cfg_t *>(r.param1);
    EXPECT_EQ(cfg->node, 5);
    // The four numbers after the node fill words[0] to words[3]; the last of them, 0x1234, shows
    // that none is shifted. The 1 and the 10 after them become flag and byte10.
    EXPECT_EQ(cfg->cfg.words[3], 0x1234);
    EXPECT_TRUE(cfg->cfg.flag);
    EXPECT_EQ(cfg->cfg.byte10, 10);
    EXPECT_FALSE(cfg->cfg.analog);
    // Negative numbers are accepted. Here the three values land in a, c and d, unlike the ZT529
    // row, where they land in a, b and c.
    ASSERT_EQ(dz_parse({"simulator", "5", "-250", "7", "-1"}, &r, &error), 0) << error;
    const auto *sim = static_cast<const zt516_simulator_t *>(r.param1);
    EXPECT_FALSE(sim->select);
    EXPECT_EQ(sim->a, -250);
    EXPECT_EQ(sim->c, 7);
    EXPECT_EQ(sim->d, -1);
    // "force" without "routes" sets its own flag and leaves the other clear.
    ASSERT_EQ(dz_parse({"sleepothers", "5", "force"}, &r, &error), 0) << error;
    EXPECT_TRUE(static_cast<const zt516_sleep_t *>(r.param1)->force);
    EXPECT_FALSE(static_cast<const zt516_sleep_t *>(r.param1)->route_mode);

    // The three channel changes: the node alone, the node brought from its channel to the
    // base station's, the base station alone.
    const struct {
        std::vector<std::string> words;
        uint16_t node;
        // "bringnode" puts its number in node_channel and leaves channel 0, since the target is
        // the base station's own channel; the other two words fill channel.
        uint8_t channel, node_channel;
        bool base_itself, node_moves;
    } changes[] = {
        {{"setchannel", "5", "9"}, 5, 9, 0, false, false},
        {{"bringnode", "5", "9"}, 5, 0, 9, false, true},
        {{"basechannel", "9"}, 0, 9, 0, true, false},
    };
    // All five fields are compared for each word, because the three share one request code and
    // differ just in these fields.
    for (const auto &c : changes) {
        ASSERT_EQ(dz_parse(c.words, &r, &error), 0) << error;
        const auto *in = static_cast<const zt516_channel_change_t *>(r.param1);
        EXPECT_EQ(in->node, c.node) << c.words[0];
        EXPECT_EQ(in->channel, c.channel) << c.words[0];
        EXPECT_EQ(in->node_channel, c.node_channel) << c.words[0];
        EXPECT_EQ(in->base_itself, c.base_itself) << c.words[0];
        EXPECT_EQ(in->node_moves, c.node_moves) << c.words[0];
    }
}

// Each case breaks one rule: too few or too many words, an unknown word, a number out of range or
// ends in the wrong order. Limits are tried one step beyond: 245 characters where 244 pass, 256
// for a byte, channel 16 where 15 passes, 65536 for a 16-bit word and 32768 for a signed one.
TEST(DrvprobeZt516, MalformedWordsAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"status"},
        {"status", "1", "2"},
        {"status", "x"},
        {"jump", "1"},
        {"pages", "1", "2"},
        {"reset", "1"},
        {"range", "5", "200", "100"},
        {"logsince", "5", "100"},
        {"pageof", "5"},
        {"logsettings", "5", "3"},
        {"logsettings", "5", "256", "run"},
        {"logsettings", "5", "3", "go"},
        {"fullread"},
        {"settext", "5"},
        {"settext", "5", std::string(245, 'x')},
        {"nodepower", "5", "256"},
        {"ifacepower", "256"},
        {"ifacepower"},
        {"setchannel", "5", "16"},
        {"bringnode", "5", "16"},
        {"basechannel", "16"},
        {"setchannel", "5"},
        {"nextpending", "5"},
        {"updateroutes", "1"},
        {"setcfg", "5", "1", "2", "3", "4", "1"},
        {"setcfg", "5", "1", "2", "3", "65536", "1", "0"},
        {"setcfg", "5", "1", "2", "3", "4", "2", "0"},
        {"setcfg", "5", "1", "2", "3", "4", "1", "256"},
        {"simulator", "5", "1", "2"},
        {"simulator", "5", "1", "2", "32768"},
        {"sleepothers"},
        {"sleepothers", "5", "now"},
        {"sleepothers", "5", "force", "force"},
    };
    for (const auto &words : cases) {
        drvprobe_request_t r;
        std::string error;
        // The first case has no words at all, so words[0] may be read only after the check for
        // empty.
        EXPECT_EQ(dz_parse(words, &r, &error), 87) << (words.empty() ? "(none)" : words[0]);
        EXPECT_FALSE(error.empty());
    }
}

// The ZT529 row uses many of the same words as the ZT516 row, yet must produce its own driver's
// request codes.
TEST(DrvprobeZt516, LongRangeWordsBecomeRequests) {
    const struct {
        std::vector<std::string> words;
        uint32_t code;
        // Only the answer record is checked here; the input records are examined field by field in
        // the tests below.
        bool param2;
    } cases[] = {
        {{"readall", "4"}, ZT529_READ_ALL, true},
        {{"ramlog", "4"}, ZT529_LOG_RAM, true},
        {{"pages", "4", "0", "2"}, ZT529_LOG_PAGES, true},
        {{"noise", "4"}, ZT529_NOISE_SCAN, true},
        {{"settime", "4"}, ZT529_SET_TIME, false},
        {{"discover"}, ZT529_DISCOVER, true},
        {{"logsettings", "4", "1", "30", "5", "run"}, ZT529_LOGGER_SETTINGS, false},
        {{"range", "4", "1800000000", "1800003600"}, ZT529_LOG_RANGE, true},
        {{"fullread", "4"}, ZT529_FULL_READ, true},
        {{"pageof", "4", "1800000000"}, ZT529_PAGE_OF_TIME, true},
        {{"logsummary", "4"}, ZT529_LOGGER_SUMMARY, true},
        {{"settext", "4", "Magazyn 3"}, ZT529_SET_USER_TEXT, false},
        {{"settext", "4", std::string(20, 'x')}, ZT529_SET_USER_TEXT, false},
        {{"setchannel", "4", "15"}, ZT529_SET_CHANNEL, false},
        {{"bringnode", "4", "3"}, ZT529_SET_CHANNEL, false},
        {{"basechannel", "0"}, ZT529_SET_CHANNEL, false},
        {{"freelog"}, ZT529_FREE_LOG, true},
        {{"wakemode", "4"}, ZT529_GET_WAKE_MODE, true},
        {{"sleepothers", "4"}, ZT529_SLEEP_OTHERS, false},
        {{"sleepothers", "4", "routes", "force"}, ZT529_SLEEP_OTHERS, false},
        {{"updateroutes"}, ZT529_UPDATE_ROUTES, false},
        {{"nextpending"}, ZT529_NEXT_PENDING, true},
        {{"wholelog", "4"}, ZT529_WHOLE_LOG, true},
        {{"simulator", "4", "-250", "0", "32767"}, ZT529_SIMULATOR, false},
        {{"setpending", "4"}, ZT529_SET_PENDING, false},
    };
    for (const auto &c : cases) {
        drvprobe_request_t r;
        std::string error;
        ASSERT_EQ(dz_parse_row(drvprobe_row_zt529, c.words, &r, &error), 0)
            << c.words[0] << ": " << error;
        EXPECT_EQ(r.code, c.code) << c.words[0];
        EXPECT_EQ(r.param2 != nullptr, c.param2) << c.words[0];
        // The time's field is unsigned, so -1 is stored as 0xFFFFFFFF.
        if (c.code == ZT529_SET_TIME) {
            // Without seconds: -1, the server's clock (0 would be a time before 2000).
            EXPECT_EQ(static_cast<const zt516_node_time_t *>(r.param1)->time, 0xFFFFFFFFu);
        }
    }
}

// The records the driver reads for the logger settings, the time range and the page of a time.
TEST(DrvprobeZt516, LongRangeLoggerWordsFillTheirRecords) {
    drvprobe_request_t r;
    std::string error;
    // The flags word is a bit mask: 5 is binary 101, so flag_a and flag_c are set and flag_b is
    // clear.
    ASSERT_EQ(dz_parse_row(drvprobe_row_zt529, {"logsettings", "7", "2", "0x1e", "5", "stop"}, &r,
                           &error),
              0)
        << error;
    const auto *s = static_cast<const zt529_logger_settings_t *>(r.param1);
    EXPECT_EQ(s->node, 7);
    EXPECT_FALSE(s->run);
    // Two different settings: the first number goes to the record itself, the second to its
    // configuration. 0x1e is 30.
    EXPECT_EQ(s->setting, 2);
    EXPECT_EQ(s->cfg.setting, 0x1e);
    EXPECT_TRUE(s->cfg.flag_a);
    EXPECT_FALSE(s->cfg.flag_b);
    EXPECT_TRUE(s->cfg.flag_c);

    // A request of its own, so the record behind s is not replaced.
    drvprobe_request_t range;
    // Equal ends are a valid range; it is refused only when the start lies after the end.
    ASSERT_EQ(dz_parse_row(drvprobe_row_zt529, {"range", "7", "100", "100"}, &range, &error), 0)
        << error;
    const auto *g = static_cast<const zt529_range_t *>(range.param1);
    EXPECT_EQ(g->node, 7);
    EXPECT_EQ(g->from, 100u);
    EXPECT_EQ(g->to, 100u);

    drvprobe_request_t page;
    ASSERT_EQ(dz_parse_row(drvprobe_row_zt529, {"pageof", "7", "1800000000"}, &page, &error), 0)
        << error;
    // The page request uses the same node-and-time record as "settime".
    EXPECT_EQ(static_cast<const zt516_node_time_t *>(page.param1)->node, 7);
    EXPECT_EQ(static_cast<const zt516_node_time_t *>(page.param1)->time, 1800000000u);
}

// The records of the text, simulator, channel and sleep words, as the driver reads them.
TEST(DrvprobeZt516, LongRangeNodeWordsFillTheirRecords) {
    drvprobe_request_t r;
    std::string error;
    // The letter ł takes two bytes in UTF-8, so this text is 3 + 9 = 12 bytes long, which leaves 8
    // zeros in the block.
    ASSERT_EQ(dz_parse_row(drvprobe_row_zt529, {"settext", "7", "12 Chłodnia"}, &r, &error), 0)
        << error;
    const auto *t = static_cast<const zt529_text_in_t *>(r.param1);
    EXPECT_EQ(t->node, 7);
    // The 20-byte block: the text, then zeros.
    EXPECT_EQ(std::string(t->text, ZT529_TEXT_SIZE),
              std::string("12 Chłodnia") + std::string(ZT529_TEXT_SIZE - 12, '\0'));
    // Twenty letters fill the block and leave no room for a NUL. The text must therefore be read
    // by its size, as below, and not as a C string.
    drvprobe_request_t full;
    ASSERT_EQ(dz_parse_row(drvprobe_row_zt529, {"settext", "7", "ABCDEFGHIJKLMNOPQRST"}, &full,
                           &error),
              0)
        << error;
    EXPECT_EQ(std::string(static_cast<const zt529_text_in_t *>(full.param1)->text,
                          ZT529_TEXT_SIZE),
              "ABCDEFGHIJKLMNOPQRST");

    // The long-range driver sends a, b and c as the simulator data.
    drvprobe_request_t sim;
    ASSERT_EQ(dz_parse_row(drvprobe_row_zt529, {"simulator", "7", "-250", "7", "-1"}, &sim, &error),
              0)
        << error;
    const auto *m = static_cast<const zt516_simulator_t *>(sim.param1);
    EXPECT_EQ(m->node, 7);
    EXPECT_FALSE(m->select);
    EXPECT_EQ(m->a, -250);
    // The second number is in b and the third in c for this row; a record filled as for the ZT516
    // would fail here.
    EXPECT_EQ(m->b, 7);
    EXPECT_EQ(m->c, -1);

    drvprobe_request_t sleep;
    // The reverse of the ZT516 check: "routes" alone sets route_mode and must not set force.
    ASSERT_EQ(dz_parse_row(drvprobe_row_zt529, {"sleepothers", "7", "routes"}, &sleep, &error), 0)
        << error;
    const auto *z = static_cast<const zt516_sleep_t *>(sleep.param1);
    EXPECT_EQ(z->node, 7);
    EXPECT_FALSE(z->force);
    EXPECT_TRUE(z->route_mode);

    // The channels here are 9, 12 and 6, values that the long-range row accepts; 4 and 7 are among
    // those refused in the next test.
    const struct {
        std::vector<std::string> words;
        uint16_t node;
        uint8_t channel, node_channel;
        bool base_itself, node_moves;
    } moves[] = {
        {{"setchannel", "5", "9"}, 5, 9, 0, false, false},
        {{"bringnode", "5", "12"}, 5, 0, 12, false, true},
        {{"basechannel", "6"}, 0, 6, 0, true, false},
    };
    for (const auto &c : moves) {
        // A new request per case, so fields left from the case before cannot hide a missing one.
        drvprobe_request_t q;
        ASSERT_EQ(dz_parse_row(drvprobe_row_zt529, c.words, &q, &error), 0) << error;
        const auto *ch = static_cast<const zt516_channel_change_t *>(q.param1);
        EXPECT_EQ(ch->node, c.node) << c.words[0];
        EXPECT_EQ(ch->channel, c.channel) << c.words[0];
        EXPECT_EQ(ch->node_channel, c.node_channel) << c.words[0];
        EXPECT_EQ(ch->base_itself, c.base_itself) << c.words[0];
        EXPECT_EQ(ch->node_moves, c.node_moves) << c.words[0];
    }
}

// The same kinds of mistakes as for the ZT516 row, with this row's narrower limits: a text of 21
// bytes is one too long, and a channel such as 4 is refused although it is below 15.
TEST(DrvprobeZt516, MalformedLongRangeWordsAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"range", "4", "200", "100"},                  // FROM after TO
        {"range", "4", "100"},                         // no TO
        {"pageof", "4"},                               // no time
        {"pageof", "4", "-1"},                         // not a time
        {"fullread", "4", "1"},                        // one number too many
        {"logsummary"},                                // no node
        {"logsettings", "4", "1", "30", "5"},          // run or stop missing
        {"logsettings", "4", "1", "30", "5", "go"},    // neither run nor stop
        {"logsettings", "4", "1", "30", "8", "run"},   // flags above three bits
        {"logsettings", "4", "256", "30", "5", "run"}, // setting above a byte
        {"logsettings", "4", "1", "256", "5", "run"},  // configuration above a byte
        {"logsettings", "4", "1", "30", "5", "run", "x"},
        {"settext", "4"},                              // no text
        {"settext", "4", std::string(21, 'x')},        // longer than the 20-byte block
        {"setchannel", "4", "4"},                      // not a long-range channel
        {"setchannel", "4", "18"},                     // beyond channel 15
        {"bringnode", "4", "16"},
        {"basechannel", "7"},
        {"setchannel", "4"},                           // no channel
        {"simulator", "4", "1", "2"},                  // C missing
        {"simulator", "4", "1", "2", "32768"},         // above 16 bits
        {"sleepothers"},                               // no node
        {"sleepothers", "4", "now"},
        {"sleepothers", "4", "force", "force"},
        {"wakemode"},
        {"setpending", "4", "1"},
        {"wholelog"},
        {"nextpending", "4"},
        {"updateroutes", "1"},
        {"freelog", "4"},
    };
    for (const auto &words : cases) {
        drvprobe_request_t r;
        std::string error;
        // No case here is empty, so words[0] can name the failing one directly.
        EXPECT_EQ(dz_parse_row(drvprobe_row_zt529, words, &r, &error), 87) << words[0];
        EXPECT_FALSE(error.empty()) << words[0];
    }
}

// Relays are numbered from 1 in the words and from 0 in the record, and one request may name
// several of them.
TEST(DrvprobeZt516, RelayWordsNameRelaysAndStates) {
    const struct {
        std::vector<std::string> words;
        int result;
        // The change bit says that a relay was named, the state bit that it goes on. "1 off 8 on"
        // gives change 0x01 | 0x80 = 0x81 and state 0x80: relay 1 is told from the unnamed ones by
        // its change bit alone.
        uint8_t change, state; // bit i: relay i + 1
    } cases[] = {
        {{"relay", "3", "on"}, 0, 0x04, 0x04},
        {{"unit=5", "relay", "1", "off", "8", "on"}, 0, 0x81, 0x80},
        {{"relay", "9", "on"}, 87, 0, 0},
        {{"relay", "2", "up"}, 87, 0, 0},
        {{"relay", "2"}, 87, 0, 0},
        {{"status", "1"}, 87, 0, 0},
    };
    for (const auto &c : cases) {
        // The words are copied because the parse takes writable char pointers and the cases are
        // const.
        std::vector<std::string> words = c.words;
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        drvprobe_request_t r;
        r.path = "serial:/dev/null";
        std::string error;
        ASSERT_EQ(drvprobe_row_zt821.parse(static_cast<int>(argv.size()), argv.data(), &r, &error),
                  c.result)
            << c.words.back();
        // A refused parse has no record to read, so its case ends with the result.
        if (c.result != 0) continue;
        const auto *req = static_cast<const zt821_relay_request_t *>(r.param1);
        // The record holds one entry per relay; packing them into bytes lets one comparison also
        // catch a relay that was set without being named.
        uint8_t change = 0, state = 0;
        for (int i = 0; i < ZT821_RELAYS; ++i) {
            // The shift and the OR work in a wider type than uint8_t, so the result is cast back.
            // Relay 3 has i = 2 and gives 1 << 2 = 0x04.
            if (req->change[i]) change = static_cast<uint8_t>(change | (1u << i));
            if (req->state[i]) state = static_cast<uint8_t>(state | (1u << i));
        }
        EXPECT_EQ(change, c.change);
        EXPECT_EQ(state, c.state);
    }
}

} // namespace
