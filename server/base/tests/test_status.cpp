/*
 * Checks how status codes become texts, log lines and the last-error record, and how exceptions
 * are turned back into status codes. Most tests use a fixture that fixes the clock and the time
 * zone, so a complete log line can be compared with a literal behind one constant stamp. A typical
 * test opens the logs, reports through one front end, and then reads back both the log file and
 * the record. The logs, starting flag and early sink given to the status module outlast a single
 * test, so the fixture resets them afterwards.
 */
#include "base/status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "common/cfg.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
using vqx_test::read_file;

namespace {

// 2024-03-05 14:07:09.042 UTC
const std::string kStamp = "2024.03.05 14:07:09.042 ";

// The numbers start at -1, so a field that sys_error_get left unset would not pass for a zero.
struct record {
    int code = -1, kind = -1, system_code = -1;
    std::string text;
};

// The text is copied into a string at once, so a later report cannot change what a test is
// holding. A null text becomes an empty one.
record last_error() {
    record r;
    const char *text = nullptr;
    sys_error_get(&r.code, &r.kind, &r.system_code, &text);
    r.text = text ? text : "";
    return r;
}

// Error texts differ between platforms, so the expected strings are built from this call instead
// of being written out.
std::string system_text(int code) {
    char buf[SYS_ERROR_TEXT_SIZE];
    sys_error_text(SYS_ERROR_KIND_SYSTEM, code, buf, sizeof buf);
    return buf;
}

// Log text without the dots the log strips from the system text.
std::string log_system_text(int code) {
    std::string t = system_text(code);
    while (!t.empty() && t.back() == '.')
        t.pop_back();
    return t;
}

// Times in log lines read as the local date and time; a count that has none stays a number.
TEST(LogTime, LocalDateAndTimeOrTheNumber) {
    // The sign in a POSIX zone is reversed, so "CET-1" is one hour ahead of UTC: midnight UTC
    // reads 01:00 in December and 02:00 in June, when summer time applies. UINT32_MAX is widened
    // to 64 bits before the addition; in 32 bits the sum would wrap to 0 and test the wrong thing.
    const struct {
        const char *tz;
        int64_t t;
        const char *text;
    } cases[] = {
        {"UTC0", 0, "1970.01.01 00:00:00"},
        {"UTC0", 1766016000, "2025.12.18 00:00:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1766016000, "2025.12.18 01:00:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1782777600, "2026.06.30 02:00:00"},
        {"UTC0", -1, "-1"},
        {"UTC0", int64_t{UINT32_MAX} + 1, "4294967296"},
    };
    for (const auto &c : cases) {
        vqx_test::scoped_tz tz(c.tz);
        EXPECT_STREQ(vqxs_log_time(c.t).text, c.text) << c.tz << " " << c.t;
    }
}

TEST(StatusText, TableAndUnknownCodes) {
    // Unknown codes are shown in decimal and then in unpadded upper-case hexadecimal. 0x3000001e
    // is a gap between known codes, so being inside the range is not enough to have a text.
    struct {
        int code;
        const char *text;
    } const cases[] = {
        {0x30000001, "unknown error"},
        {0x3000000a, "cannot open log file"},
        {0x3000000e, "access denied"},
        {0x3000001b, "I/O error"},
        {0x3000001d, "proxy communication error"},
        {0x30000021, "operation cancelled"},
        {0x30000029, "server busy"},
        {0x3000002d, "runtime error"},
        {0x30000020, "server locked"},
        {0x3000002e, "TLS not supported"},
        {0x30000026, "device exception"},
        {0x3000001e, "unknown status code 805306398/0x3000001E"},
        {0x3000002f, "unknown status code 805306415/0x3000002F"},
        {0, "unknown status code 0/0x0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        char buf[64];
        vqxs_status_describe(c.code, buf, sizeof buf);
        EXPECT_STREQ(buf, c.text);
    }
    // The plain lookup gives null for an unknown code; the "unknown status code" wording comes
    // from vqxs_status_describe.
    EXPECT_EQ(vqxs_status_text(0x3000001e), nullptr);
}

// Every status code written in the engine's sources (the VQXS_E_* definitions and any code
// a module keeps to itself) has a text: a log line never says "unknown status code" for a
// status the engine produced.
TEST(StatusText, EveryCodeTheEngineProducesHasAText) {
    // The data folder is a link beside the program to <source>/server/base/tests/data.
    fs::path data(VQX_TEST_DATA_DIR);
    // The parent steps below must start from the link's target: from data they climb through tests
    // and base to server. Starting from the link itself, they would climb the build folder.
    if (fs::is_symlink(data)) data = fs::read_symlink(data);
    const fs::path server = data.parent_path().parent_path().parent_path();
    // Stops at once when the climb ended in the wrong folder, before a different tree is scanned.
    ASSERT_TRUE(fs::exists(server / "base" / "status.h")) << server;
    // Literals "0x3000" and four hexadecimal digits (found by hand: std::regex over the whole
    // tree took seconds in the sanitized build).
    std::set<long> codes;
    for (const auto &entry : fs::recursive_directory_iterator(server)) {
        const fs::path &p = entry.path();
        if (!entry.is_regular_file() || (p.extension() != ".cpp" && p.extension() != ".h"))
            continue;
        // Tests use codes that have no text on purpose, 0x3000001e above being one, and would make
        // this test fail.
        if (p.string().find("/tests/") != std::string::npos) continue;
        std::string text = read_file(p);
        for (size_t at = text.find("0x3000"); at != std::string::npos;
             at = text.find("0x3000", at + 1)) {
            // The length is checked first, because the iterators would otherwise run past the end
            // of a file that stops in the middle of a literal. In "0x3000000e" the prefix takes
            // positions 0 to 5 and the digits "000e" positions 6 to 9. The cast is needed because
            // isxdigit is undefined for negative char values.
            if (at + 10 > text.size() ||
                !std::all_of(text.begin() + long(at) + 6, text.begin() + long(at) + 10,
                             [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
                continue;
            // Base 16 accepts the leading "0x". The set drops repeats, so a code used in many
            // places is checked once.
            long code = std::stol(text.substr(at, 10), nullptr, 16);
            if (code != SYS_E_APPLICATION) codes.insert(code); // the family's base
        }
    }
    // status.h alone defines some forty codes; far fewer means the scan went wrong.
    EXPECT_GE(codes.size(), 40u);
    for (long code : codes)
        EXPECT_NE(vqxs_status_text(static_cast<int>(code)), nullptr)
            << "0x" << std::hex << code << " has no text";
}

// Gives each test its own folder, fixed time and two log objects that start out closed; a test
// opens them itself, which lets it also try reports made while no log is open.
class ReporterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // 1709647629 is 2024-03-05 14:07:09 UTC and 42 is the millisecond part, which together
        // make kStamp. Changing either means changing the expected stamps too.
        sys_fake_clock_install(1000, 1709647629, 42);
        sys_log_init(&main_);
        sys_log_init(&debug_);
        // Clears the record, so that an error left by an earlier test is not taken for this one's.
        sys_error_set(0, 0, 0, nullptr);
    }
    void TearDown() override {
        // The module is detached before the logs are closed, because both logs are members of the
        // fixture and disappear with it.
        vqxs_status_set_logs(nullptr, nullptr);
        vqxs_status_set_starting(false);
        vqxs_status_set_early_sink(VQXS_EARLY_SINK_NONE, nullptr, nullptr);
        sys_log_close(&main_);
        sys_log_close(&debug_);
        sys_fake_clock_remove();
    }
    // A failed ASSERT leaves this helper but not the test that called it. Level 6 on the main log
    // keeps out the level 7 lines that the debug log takes.
    void open_logs(bool with_debug) {
        ASSERT_EQ(sys_log_open(&main_, main_path().c_str(), nullptr), 0);
        sys_log_set_level(&main_, 6);
        if (with_debug) {
            ASSERT_EQ(sys_log_open(&debug_, debug_path().c_str(), nullptr), 0);
            sys_log_set_level(&debug_, 7);
        }
        vqxs_status_set_logs(&main_, with_debug ? &debug_ : nullptr);
    }
    fs::path main_path() const { return dir_ / "vqxs.log"; }
    fs::path debug_path() const { return dir_ / "vqxs_debug.log"; }
    std::string main_log() const { return read_file(main_path()); }

    vqx_test::scoped_tz tz_{"UTC"};
    vqx_test::temp_dir tmp_{"vqx_status_"};
    // Initialised from tmp_, so it has to stay declared after it: members are built in declaration
    // order.
    const fs::path dir_ = tmp_.path();
    sys_log_t main_;
    sys_log_t debug_;
};

TEST_F(ReporterTest, NoFormatLogsStatusTextAndLeavesEmptyRecordText) {
    open_logs(true);
    // Level 3 gives the ERR tag. With no format the log falls back on the status text, while the
    // record stays empty, so a reader of the record has to look the text up from the code.
    EXPECT_EQ(vqxs_error_set(3, 0x3000000e, nullptr), 0x3000000e);
    EXPECT_EQ(main_log(), kStamp + "ERR error: access denied\n");
    EXPECT_EQ(read_file(debug_path()), kStamp + "ERR error: access denied\n");
    record r = last_error();
    EXPECT_EQ(r.code, 0x3000000e);
    EXPECT_EQ(r.system_code, 0);
    EXPECT_EQ(r.text, "");
}

TEST_F(ReporterTest, SystemCodeGoesToLogDecorationAndRecordAppendix) {
    open_logs(false);
    // The phrase appears twice in the log line because the status text comes first and the
    // formatted message follows it. The record holds the message alone, with the system text after
    // a line break and its final dots kept.
    EXPECT_EQ(vqxs_error_set_sys(2, 0x3000000a, 5, "cannot open log file: %s", "/x/y.log"),
              0x3000000a);
    EXPECT_EQ(main_log(), kStamp +
                              "CRT error: cannot open log file: cannot open log file: /x/y.log (" +
                              log_system_text(5) + " [#5/0x5])\n");
    record r = last_error();
    EXPECT_EQ(r.code, 0x3000000a);
    EXPECT_EQ(r.kind, 0);
    EXPECT_EQ(r.system_code, 5);
    EXPECT_EQ(r.text,
              "cannot open log file: /x/y.log\r\n" + system_text(5) + " (error code #5/0x5)");

    // A code without system text gets the bare number.
    vqxs_error_set_sys(3, 0x30000006, 0x30000005, "dev");
    EXPECT_EQ(last_error().text, "dev\r\nerror code #805306373/0x30000005");
    // A device's own code is not a system error: no appendix.
    vqxs_error_set_sys(3, 0x30000016, 5, "device said %d", 5);
    EXPECT_EQ(last_error().text, "device said 5");
    // Leaving out the appendix does not lose the number; the record still carries it.
    EXPECT_EQ(last_error().system_code, 5);
}

TEST_F(ReporterTest, FrontEndsChooseLevelAndText) {
    open_logs(false);
    // Lambdas without captures convert to plain function pointers, so one table can hold calls
    // with different arguments. The two no-memory calls report the same status and differ in
    // level, CRT against ERR.
    struct {
        int (*report)();
        const char *line; // after the stamp
        int code;
    } const cases[] = {
        {[] { return vqxs_error_set_auto(0x30000012, 0, "t"); }, "WRN error: device timeout: t",
         0x30000012},
        {[] { return vqxs_error_no_memory(); }, "CRT error: not enough memory", 0x30000004},
        {[] { return vqxs_error_no_memory_3(); }, "ERR error: not enough memory", 0x30000004},
        {[] { return vqxs_error_set(4, 0x30000031, "x"); },
         "WRN error: unknown status code 805306417/0x30000031: x", 0x30000031},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // The log stays open while its file is cut to nothing, so the next line has to land at the
        // start for the whole-file comparison to hold.
        fs::resize_file(main_path(), 0);
        EXPECT_EQ(c.report(), c.code);
        EXPECT_EQ(main_log(), kStamp + c.line + "\n");
    }

    fs::resize_file(main_path(), 0);
    EXPECT_EQ(vqxs_error_set_auto(0x30000003, 2, "open"), 0x30000003);
    // The stamp is 24 characters long and the compared part 30. The comparison ends there because
    // platform text follows.
    EXPECT_EQ(main_log().substr(24, 30), "ERR error: system error: open ");

    fs::resize_file(main_path(), 0);
    EXPECT_EQ(vqxs_error_resources(2), 0x30000003);
    EXPECT_EQ(last_error().text.substr(0, 34), "error accessing system resources\r\n");
    EXPECT_EQ(main_log().substr(24, 4), "ERR ");
    // Both resource calls return the same status; the wording of the record tells them apart.
    EXPECT_EQ(vqxs_error_no_resources(2), 0x30000003);
    EXPECT_EQ(last_error().text.substr(0, 45), "cannot allocate/initialize system resources\r\n");
}

TEST_F(ReporterTest, ConfigErrorNamesTheSection) {
    open_logs(false);
    cfg_node_t tree;
    cfg_init(&tree);
    cfg_node_t *node = cfg_add_node(&tree, nullptr, "site/devices");
    ASSERT_NE(node, nullptr);
    // The section's full path is added after the formatted message, with a leading slash that the
    // name given to cfg_add_node did not have.
    EXPECT_EQ(vqxs_error_config(node, "bad key %s", "port"), 0x30000009);
    EXPECT_EQ(last_error().text, "bad key port (cfg node /site/devices)");
    EXPECT_EQ(main_log(), kStamp + "CRT error: invalid config file: bad key port (cfg node " +
                              "/site/devices)\n");
    cfg_destroy(&tree);
}

TEST_F(ReporterTest, CodeZeroClearsAndLongTextsAreCut) {
    open_logs(false);
    vqxs_error_set(3, 0x30000001, "old");
    // Code 0 clears code and text and drops the message, but the system code passed with it is
    // still stored.
    EXPECT_EQ(vqxs_error_set_full(3, 0, 0, 9, "ignored"), 0);
    record r = last_error();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.system_code, 9);
    EXPECT_EQ(r.text, "");

    fs::resize_file(main_path(), 0);
    std::string big(400, 'z');
    vqxs_error_set(3, 0x30000001, "%s", big.c_str());
    // The record and the log have separate limits: 255 characters of the message here, 254 for the
    // log message below.
    EXPECT_EQ(last_error().text, std::string(255, 'z'));
    // Stamp, tag and a 254-character message.
    EXPECT_EQ(main_log().size(), 24u + 4 + 254 + 1);
}

TEST_F(ReporterTest, EarlySinkWhileStartingTakesOnlyErrors) {
    vqxs_status_set_early_sink(VQXS_EARLY_SINK_FILE, dir_.c_str(), "vqxd");
    fs::path early = dir_ / "vqxd.log";

    // The sink is set but the starting flag is not, and no file may appear; both are needed.
    vqxs_error_set(3, 0x30000001, "not starting");
    EXPECT_FALSE(fs::exists(early));

    vqxs_status_set_starting(true);
    // Level 4 is a warning and -1 is the quiet level; neither may create the file, while levels 2
    // and 3 below do.
    vqxs_error_set(4, 0x30000001, "warning");
    vqxs_error_set(-1, 0x30000001, "quiet");
    EXPECT_FALSE(fs::exists(early));
    vqxs_error_set(2, 0x3000000e, "boot");
    vqxs_error_set_sys(3, 0x30000007, 0x30000005, "cfg");
    // Early lines have no milliseconds and no level tag, and a system code is given as a number
    // without its text.
    EXPECT_EQ(read_file(early), "2024.03.05 14:07:09 error: access denied: boot\n"
                                "2024.03.05 14:07:09 error: cannot open config file: cfg "
                                "[error #805306373/0x30000005]\n");

    // Once the main log is open the early sink is no longer used.
    open_logs(false);
    vqxs_error_set(3, 0x30000001, "late");
    // The starting flag is still set here, so it is the open main log that takes over from the
    // sink.
    EXPECT_EQ(read_file(early).find("late"), std::string::npos);
    EXPECT_EQ(main_log(), kStamp + "ERR error: unknown error: late\n");
}

int status_of(void (*thrower)()) {
    try {
        thrower();
    } catch (...) {
        // The function takes no argument and works on the exception being handled, so it has to be
        // called inside the catch block.
        return vqxs_exception_to_status();
    }
    return 0;
}

// Derives straight from std::exception, so it matches neither the logic nor the runtime error
// family and shows what happens to the rest.
struct odd_exception : std::exception {
    const char *what() const noexcept override { return "odd"; }
};

TEST_F(ReporterTest, ExceptionsMapToStatuses) {
    // "50% bad" checks that exception text is treated as data and not as a format string. A null
    // text means the wording is not compared. Throwing 42 covers a type outside std::exception,
    // which has a status but no text to give.
    struct {
        void (*thrower)();
        int status;
        int system_code;
        const char *text;
    } const cases[] = {
        {[] { throw std::out_of_range("index 7"); }, 0x30000002, 0, "index 7"},
        {[] { throw std::invalid_argument("50% bad"); }, 0x30000002, 0, "50% bad"},
        {[] { throw std::runtime_error("ran"); }, 0x3000002d, 0, "ran"},
        {[] { throw std::bad_alloc(); }, 0x30000004, 8, nullptr},
        {[] { throw odd_exception(); }, 0x3000002c, 0, "odd"},
        {[] { throw 42; }, 0x3000002c, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(status_of(c.thrower), c.status);
        record r = last_error();
        EXPECT_EQ(r.code, c.status);
        EXPECT_EQ(r.system_code, c.system_code);
        if (c.text != nullptr) {
            EXPECT_EQ(r.text, c.text);
        }
    }

    // std::system_error is also a std::runtime_error, so it has to be recognised first; otherwise
    // it would come out as 0x3000002d and lose its code 5.
    EXPECT_EQ(status_of([] { throw std::system_error(5, std::generic_category(), "boom"); }),
              0x30000003);
    record r = last_error();
    EXPECT_EQ(r.system_code, 5);
    // The library decides how what() joins the message and the system text, so the expected string
    // is taken from an equal exception.
    std::system_error probe(5, std::generic_category(), "boom");
    EXPECT_EQ(r.text.substr(0, r.text.find("\r\n")), std::string("generic - ") + probe.what());
}

TEST_F(ReporterTest, EngineErrorCarriesItsStatusWithoutNewReport) {
    open_logs(false);
    // Building the error with a level and a format reports it on the spot. Turning it into a
    // status must not report again, which the single log line below proves.
    EXPECT_EQ(status_of([] { throw vqxs::error(3, 0x30000012, 0, "dev %d", 4); }), 0x30000012);
    EXPECT_EQ(last_error().text, "dev 4");
    EXPECT_EQ(main_log(), kStamp + "ERR error: device timeout: dev 4\n");

    vqxs_error_set(3, 0x30000001, "before");
    // Throwing from a bare status leaves the record alone, so the details of the earlier report
    // survive the trip through the exception.
    EXPECT_EQ(status_of([] { vqxs_throw_if_error(0x30000029); }), 0x30000029);
    EXPECT_EQ(last_error().code, 0x30000001);
    EXPECT_EQ(last_error().text, "before");
    EXPECT_NO_THROW(vqxs_throw_if_error(0));

    vqxs::error e(0x30000029);
    EXPECT_EQ(e.status(), 0x30000029);
    // The status travels apart from the std::error_code, whose value is the system code, here 0.
    EXPECT_EQ(e.code().value(), 0);
    EXPECT_STREQ(e.what(), "server busy");
    const std::system_error &base = e;
    // Categories are compared by address, so error_category has to return the same object each
    // time.
    EXPECT_EQ(&base.code().category(), &vqxs::error_category());
}

TEST_F(ReporterTest, EngineLogWritesToOpenLogs) {
    // Logging before a log is open is allowed and returns 0.
    EXPECT_EQ(vqxs_log(3, "nothing open"), 0);
    open_logs(true);
    vqxs_log(5, "up %d", 1);
    vqxs_log(7, "detail");
    EXPECT_EQ(main_log(), kStamp + "NTC up 1\n");
    EXPECT_EQ(read_file(debug_path()), kStamp + "NTC up 1\n" + kStamp + "DBG detail\n");

    fs::resize_file(main_path(), 0);
    // The two times are 3600 seconds apart, hence 14:07:09 and 15:07:09 in the fixture's UTC zone.
    vqxs_log_time_range(5, "range", 1709647629, 1709651229);
    EXPECT_EQ(main_log(), kStamp + "NTC range <2024.03.05 14:07:09> : <2024.03.05 15:07:09>\n");
}

TEST(StatusTranslate, WithoutTranslatorTextsPassThrough) {
    vqxs_status_set_translator(nullptr);
    const char *text = "access denied";
    // This compares pointers, not characters: the caller gets back the very string it passed in.
    EXPECT_EQ(vqxs_translate(text), text);
    vqxs_set_thread_language(); // no translator: nothing changes, nothing fails

    gettext_translator_t t;
    gettext_translator_init(&t);
    ASSERT_EQ(gettext_translator_open(&t, GETTEXT_MODE_NONE, "/nonexistent", "vqxs"), 0);
    vqxs_status_set_translator(&t);
    EXPECT_EQ(vqxs_translate(text), text);
    // Detached before closing, because t is a local variable and must not stay in use after this
    // test.
    vqxs_status_set_translator(nullptr);
    gettext_translator_close(&t);
}

} // namespace
