// drvprobe's ZT620A, ZT620B and ZT62x rows: every request of the drivers by its word after the
// bus address, the ZT620B and common rows refusing the ZT620A's own words, malformed words
// refused with a text, and the two clock orders run as the tool runs them against a controller
// of the bus emulator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drvprobe.h"
#include "drvprobe_words.h"
#include "zt620/zt620a.h"
#include "zt620_emu_fixture.h"

// Tables of command words go through drvprobe_parse_words, and the tests look at what comes out:
// the request code, which of param1 and param2 are set, and the bus address behind open_param.
// Refused words must give 87 together with a text. Those two tests open no driver. The last one
// carries a parsed request on through drvprobe_call_record into the driver's call, then reads back
// what the emulated controller received.
extern const drvprobe_row_t drvprobe_row_zt620a;
extern const drvprobe_row_t drvprobe_row_zt620b;
extern const drvprobe_row_t drvprobe_row_zt62x;

namespace {

// The two log cases show that the later numbers are optional: "log 0" and "log 0 99 3" give the
// same code and the same pointers. "set-clock" and "clock-set" differ only in word order but must
// end at different codes.
TEST(DrvprobeZt620a, WordsBecomeRequests) {
    const struct {
        const drvprobe_row_t *row;
        std::vector<std::string> words;
        uint32_t code;
        // Whether each pointer must be non-null. A request that only reads, such as "state", has
        // param2 alone, one that only sends, such as "clock-set", has param1 alone, and "log"
        // needs both.
        bool param1, param2;
    } cases[] = {
        {&drvprobe_row_zt620a, {"7", "cmd229"}, ZT62X_REQ_CMD229, false, false},
        {&drvprobe_row_zt620a, {"7", "boot"}, ZT62X_REQ_BOOT_IDENT, false, true},
        {&drvprobe_row_zt620a, {"7", "ident"}, ZT620A_REQ_IDENT, false, true},
        {&drvprobe_row_zt620a, {"7", "clock"}, ZT62X_REQ_CLOCK_GET, false, true},
        {&drvprobe_row_zt620a, {"7", "set-clock", "now"}, ZT62X_REQ_CLOCK_SET, true, false},
        {&drvprobe_row_zt620a, {"7", "clock-set", "1700000000"}, ZT620A_REQ_CLOCK_SET, true, false},
        {&drvprobe_row_zt620a, {"7", "firmware", "/dev/null"}, ZT620A_REQ_FIRMWARE, true, true},
        {&drvprobe_row_zt620a, {"7", "state"}, ZT620A_REQ_STATE, false, true},
        {&drvprobe_row_zt620a, {"7", "settings"}, ZT620A_REQ_SETTINGS_READ, false, true},
        {&drvprobe_row_zt620a, {"7", "rewrite-settings"}, ZT620A_REQ_SETTINGS_WRITE, true, false},
        {&drvprobe_row_zt620a, {"7", "log", "0"}, ZT620A_REQ_LOG_READ, true, true},
        {&drvprobe_row_zt620a, {"7", "log", "0", "99", "3"}, ZT620A_REQ_LOG_READ, true, true},
        {&drvprobe_row_zt620a, {"7", "erase-log"}, ZT620A_REQ_LOG_ERASE, false, false},
        {&drvprobe_row_zt620a,
         {"7", "outside-air", "655", "-12"},
         ZT620A_REQ_OUTSIDE_AIR,
         true,
         false},
        {&drvprobe_row_zt620a, {"7", "init"}, ZT620A_REQ_INIT, false, false},
        {&drvprobe_row_zt620a, {"7", "memory"}, ZT620A_REQ_MEMORY, false, true},
        {&drvprobe_row_zt620a,
         {"7", "gas", "1", "1500", "0", "-32768"},
         ZT620A_REQ_GAS_SET,
         true,
         false},
        {&drvprobe_row_zt620b, {"99", "ident"}, ZT62X_REQ_IDENT, false, true},
        {&drvprobe_row_zt620b, {"99", "set-clock", "0"}, ZT62X_REQ_CLOCK_SET, true, false},
        {&drvprobe_row_zt620b, {"99", "firmware", "/dev/null"}, ZT62X_REQ_FIRMWARE, true, true},
        {&drvprobe_row_zt62x, {"0", "boot"}, ZT62X_REQ_BOOT_IDENT, false, true},
        {&drvprobe_row_zt62x, {"0", "cmd229"}, ZT62X_REQ_CMD229, false, false},
    };
    for (const auto &c : cases) {
        drvprobe_request_t r;
        std::string error;
        SCOPED_TRACE(std::string(c.row->name) + " " + c.words[1]);
        // A fatal check, because the lines below read r, which holds a request only after a result
        // of 0.
        ASSERT_EQ(drvprobe_parse_words(*c.row, c.words, &r, &error), 0) << error;
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.param1 != nullptr, c.param1);
        EXPECT_EQ(r.param2 != nullptr, c.param2);
        // Must stay ahead of the next check, which reads through the pointer.
        ASSERT_NE(r.open_param, nullptr);
        // The first word is the bus address and comes back as a uint32_t, so "99" gives 99 and "0"
        // is a valid address as well.
        EXPECT_EQ(*static_cast<const uint32_t *>(r.open_param), uint32_t(std::stoul(c.words[0])));
    }
}

// Several cases sit just past a limit the accepting test keeps within: address 100 against 99, and
// gas selector 2 against 1. 40000 is above 32767, the largest signed 16-bit value. The missing
// firmware image shows that the file is already looked at while the words are parsed.
TEST(DrvprobeZt620a, MalformedWordsAreRefused) {
    const struct {
        const drvprobe_row_t *row;
        std::vector<std::string> words;
    } cases[] = {
        {&drvprobe_row_zt620a, {"7"}},
        {&drvprobe_row_zt620a, {"100", "ident"}},
        {&drvprobe_row_zt620a, {"x", "ident"}},
        {&drvprobe_row_zt620a, {"7", "state", "1"}},
        {&drvprobe_row_zt620a, {"7", "clock-set"}},
        {&drvprobe_row_zt620a, {"7", "clock-set", "soon"}},
        {&drvprobe_row_zt620a, {"7", "log"}},
        {&drvprobe_row_zt620a, {"7", "outside-air", "40000", "0"}},
        {&drvprobe_row_zt620a, {"7", "gas", "2", "0", "0", "0"}},
        {&drvprobe_row_zt620a, {"7", "firmware", "/nonexistent/image"}},
        {&drvprobe_row_zt620a, {"7", "reboot"}},
        // The ZT620B has only the common requests.
        {&drvprobe_row_zt620b, {"7", "state"}},
        {&drvprobe_row_zt620b, {"7", "clock-set", "now"}},
        {&drvprobe_row_zt620b, {"7", "gas", "1", "0", "0", "0"}},
        {&drvprobe_row_zt62x, {"7", "settings"}},
    };
    for (const auto &c : cases) {
        drvprobe_request_t r;
        std::string error;
        // Not fatal, so one case that is wrongly accepted does not hide the rest; r is not read
        // afterwards. The size test in the message is needed because the first case has no second
        // word.
        EXPECT_EQ(drvprobe_parse_words(*c.row, c.words, &r, &error), 87)
            << c.row->name << " " << (c.words.size() > 1 ? c.words[1] : "");
        // The string is new in each pass, so a text found here comes from this refusal and not
        // from an earlier one.
        EXPECT_FALSE(error.empty());
    }
}

// A fixture class of its own is needed because googletest does not allow TEST and TEST_F to share
// one suite name.
class DrvprobeZt620aEmu : public zt620_test::emu_fixture {};

// The two clock orders as the tool sends them: "set-clock" is the common order (command 106,
// month to second), "clock-set" the ZT620A's own (command 71, with the year).
TEST_F(DrvprobeZt620aEmu, BothClockOrdersReachTheController) {
    // The address 12 appears four times and has to agree: here, in open_driver, in the parsed
    // words and in the lookup of the received commands.
    emu_->add(12, 'A');
    start();
    void *ctx = open_driver(&dev_zt620a_driver, 12);
    const struct {
        const char *word;
        int command;
        // 1700000000 is 2023-11-14 22:13:20 UTC. Month to second gives 11 14 22 13 20, hence
        // "1114221320", and the year in front gives "20231114221320".
        const char *data;
    } cases[] = {
        {"set-clock", 106, "1114221320"},
        {"clock-set", 71, "20231114221320"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.word);
        drvprobe_request_t r;
        std::string error;
        ASSERT_EQ(
            drvprobe_parse_words(drvprobe_row_zt620a, {"12", c.word, "1700000000"}, &r, &error), 0);
        // The call record is built from r, so r has to stay alive and unchanged until the driver's
        // call has returned.
        dev_driver_request_t q = drvprobe_call_record(r);
        ASSERT_EQ(0, dev_zt620a_driver.call(ctx, &q));
        std::vector<std::string> received;
        // The list is copied out inside the callback, so the checks below work on a copy and not
        // on the bus's own data.
        emu_->with_bus(
            [&](std::map<unsigned, zt620_emu::emu_controller> &b) { received = b[12].received; });
        // back() on an empty vector is undefined, so this check has to be fatal and come first.
        ASSERT_FALSE(received.empty());
        // Only the last entry counts, since the list may also hold commands from earlier in the
        // test. An entry is the command number, a colon and the data, for example
        // "71:20231114221320".
        EXPECT_EQ(received.back(), std::to_string(c.command) + ":" + c.data);
    }
}

} // namespace
