// drvprobe's ZT516, ZT529 and ZT821 rows: the words of each request become the driver's request
// code and records, and malformed words are refused with a text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drvprobe.h"
#include "radio/zt516.h"
#include "radio/zt529.h"
#include "modbus_instruments/zt821.h"

extern const drvprobe_row_t drvprobe_row_zt516;
extern const drvprobe_row_t drvprobe_row_zt529;
extern const drvprobe_row_t drvprobe_row_zt821;

namespace {

int dz_parse(std::vector<std::string> words, drvprobe_request_t *r, std::string *error) {
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    r->path = "serial:/dev/null";
    return drvprobe_row_zt516.parse(static_cast<int>(argv.size()), argv.data(), r, error);
}

TEST(DrvprobeZt516, WordsBecomeRequests) {
    const struct {
        std::vector<std::string> words;
        uint32_t code;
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
    };
    for (const auto &c : cases) {
        drvprobe_request_t r;
        std::string error;
        ASSERT_EQ(dz_parse(c.words, &r, &error), 0) << c.words[0] << ": " << error;
        EXPECT_EQ(r.code, c.code) << c.words[0];
        EXPECT_EQ(r.param1 != nullptr, c.param1) << c.words[0];
        EXPECT_EQ(r.param2 != nullptr, c.param2) << c.words[0];
    }
    drvprobe_request_t r;
    std::string error;
    ASSERT_EQ(dz_parse({"pages", "5", "507", "3"}, &r, &error), 0);
    const auto *pages = static_cast<const zt516_pages_t *>(r.param1);
    EXPECT_EQ(pages->node, 5);
    EXPECT_EQ(pages->first, 507);
    EXPECT_EQ(pages->count, 3);
    EXPECT_EQ(pages->hint, -1);
}

TEST(DrvprobeZt516, MalformedWordsAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"status"},
        {"status", "1", "2"},
        {"status", "x"},
        {"jump", "1"},
        {"pages", "1", "2"},
        {"reset", "1"},
    };
    for (const auto &words : cases) {
        drvprobe_request_t r;
        std::string error;
        EXPECT_EQ(dz_parse(words, &r, &error), 87) << (words.empty() ? "(none)" : words[0]);
        EXPECT_FALSE(error.empty());
    }
}

TEST(DrvprobeZt516, LongRangeWordsBecomeRequests) {
    const struct {
        std::vector<std::string> words;
        uint32_t code;
    } cases[] = {
        {{"readall", "4"}, ZT529_READ_ALL},          {{"ramlog", "4"}, ZT529_LOG_RAM},
        {{"pages", "4", "0", "2"}, ZT529_LOG_PAGES}, {{"noise", "4"}, ZT529_NOISE_SCAN},
        {{"settime", "4"}, ZT529_SET_TIME},          {{"discover"}, ZT529_DISCOVER},
    };
    for (const auto &c : cases) {
        std::vector<std::string> words = c.words;
        std::vector<char *> argv;
        for (std::string &w : words)
            argv.push_back(w.data());
        drvprobe_request_t r;
        r.path = "serial:/dev/null";
        std::string error;
        ASSERT_EQ(drvprobe_row_zt529.parse(static_cast<int>(argv.size()), argv.data(), &r, &error),
                  0)
            << c.words[0] << ": " << error;
        EXPECT_EQ(r.code, c.code) << c.words[0];
        if (c.code == ZT529_SET_TIME) {
            // Without seconds: -1, the server's clock (0 would be a time before 2000).
            EXPECT_EQ(static_cast<const zt516_node_time_t *>(r.param1)->time, 0xFFFFFFFFu);
        }
    }
}

TEST(DrvprobeZt516, RelayWordsNameRelaysAndStates) {
    const struct {
        std::vector<std::string> words;
        int result;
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
        if (c.result != 0) continue;
        const auto *req = static_cast<const zt821_relay_request_t *>(r.param1);
        uint8_t change = 0, state = 0;
        for (int i = 0; i < ZT821_RELAYS; ++i) {
            if (req->change[i]) change = static_cast<uint8_t>(change | (1u << i));
            if (req->state[i]) state = static_cast<uint8_t>(state | (1u << i));
        }
        EXPECT_EQ(change, c.change);
        EXPECT_EQ(state, c.state);
    }
}

} // namespace
