/*
 * Checks the log module by writing lines under a fake clock and comparing the resulting text byte
 * for byte. The fixture fixes the time and the time zone and gives each test its own folder, so a
 * line's stamp is known in advance. The tests cover line format, level filtering, the file,
 * standard error and system log sinks, the default logs and rotation at a size limit. Others write
 * from several threads at once, also while the log rotates or is closed and reopened. The last
 * test switches debug trace categories and needs no log.
 */
#include "common/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "common/sys/error.h"
#include "common/sys/time.h"
#include "vqx_test.h"

namespace fs = std::filesystem;
using vqx_test::read_file;

namespace {

// 2024-03-05 14:07:09.042 UTC
constexpr uint32_t kSec = 1709647629;
constexpr uint32_t kMs = 42;
// The stamp is 24 characters long with its closing space. In a file the 4-character tag follows,
// so the text starts at offset 28, a number several tests rely on.
const std::string kStamp = "2024.03.05 14:07:09.042 ";

// getline drops the line feeds, and a final line feed adds no empty entry. A last line without a
// line feed would still be returned.
std::vector<std::string> lines_of(const std::string &text) {
    std::vector<std::string> out;
    std::stringstream ss(text);
    std::string line;
    while (std::getline(ss, line))
        out.push_back(line);
    return out;
}

// Calls sys_log_write directly to see its result codes. On a log that is not open it returns
// SYS_E_INTERNAL, where sys_log_print returns 0 because the level filter drops the line first.
int write_line(sys_log_t *log, int level, const char *name, const char *decoration, const char *fmt,
               ...) {
    va_list ap;
    va_start(ap, fmt);
    int r = sys_log_write(log, level, name, decoration, fmt, ap);
    va_end(ap);
    return r;
}

class LogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // With this variable set, standard error lines get a level prefix, so a test run started
        // under systemd would otherwise see different text.
        unsetenv("JOURNAL_STREAM");
        sys_fake_clock_install(1000, kSec, kMs);
        sys_log_init(&log_);
    }
    // The default logs are pointers shared by the whole process. Left set, they would point at a
    // log of a finished test. The result of the close is ignored because some tests have already
    // closed the log or never opened it.
    void TearDown() override {
        sys_log_close(&log_);
        sys_log_set_default_first(nullptr);
        sys_log_set_default_second(nullptr);
        sys_fake_clock_remove();
    }
    // The level has to be set as well, since a freshly initialised log has level -1 and lets
    // nothing through.
    void open_file(int level) {
        ASSERT_EQ(sys_log_open(&log_, path_.c_str(), nullptr), 0);
        sys_log_set_level(&log_, level);
    }
    std::string content() { return read_file(path_); }

    vqx_test::scoped_tz tz_{"UTC"};
    // The order of these members matters: dir_ is built from tmp_ and path_ from dir_. Destruction
    // runs the other way, after TearDown has closed the log inside the folder.
    vqx_test::temp_dir tmp_{"vqx_log_"};
    const fs::path dir_ = tmp_.path();
    const fs::path path_ = dir_ / "test.log";
    sys_log_t log_;
};

TEST_F(LogTest, FileLineHasStampTagNameAndNoTrailingPunctuation) {
    open_file(9);
    // Levels 2 and 3 raise error_seen and 4 and above leave it alone. Level 9 has no tag of its
    // own and shares DBG with 7.
    struct {
        int level;
        const char *tag;
        uint8_t error_seen;
    } const cases[] = {
        {2, "CRT ", 1}, {3, "ERR ", 1}, {4, "WRN ", 0}, {5, "NTC ", 0},
        {6, "INF ", 0}, {7, "DBG ", 0}, {9, "DBG ", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.level);
        log_.error_seen = 0;
        // The file is emptied while the log has it open. The next line must land at offset 0; a
        // log that kept its own write position would leave zero bytes in front of it.
        fs::resize_file(path_, 0);
        EXPECT_EQ(sys_log_print(&log_, c.level, "main", "connection %s.\r\n", "closed"), 0);
        EXPECT_EQ(content(), kStamp + c.tag + "main: connection closed\n");
        EXPECT_EQ(log_.error_seen, c.error_seen);
    }
}

TEST_F(LogTest, MessageEdges) {
    open_file(6);
    // All trailing dots go, not just one. A null name and an empty one both leave out the "name: "
    // part, while an empty message keeps it with its space.
    struct {
        const char *name;
        const char *message;
        const char *expected; // after stamp and tag
    } const cases[] = {
        {"main", "wait...", "main: wait\n"},
        {"", "no name", "no name\n"},
        {nullptr, "no name.", "no name\n"},
        {"x", "", "x: \n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        fs::resize_file(path_, 0);
        sys_log_print(&log_, 6, c.name, "%s", c.message);
        EXPECT_EQ(content(), kStamp + "INF " + c.expected);
    }
}

TEST_F(LogTest, LevelFilter) {
    open_file(5);
    // A filtered line counts as success: it returns 0 and writes nothing. A negative level is
    // dropped as well, although it is below the limit of 5.
    EXPECT_EQ(sys_log_print(&log_, 6, "m", "info"), 0);
    EXPECT_EQ(sys_log_print(&log_, -1, "m", "never"), 0);
    EXPECT_EQ(sys_log_debug(&log_, "m", "debug"), 0);
    EXPECT_EQ(content(), "");
    sys_log_print(&log_, 5, "m", "notice");
    EXPECT_EQ(content(), kStamp + "NTC m: notice\n");

    sys_log_t closed;
    sys_log_init(&closed);
    EXPECT_EQ(closed.level, -1);
    EXPECT_EQ(sys_log_print(&closed, 2, "m", "x"), 0);
}

TEST_F(LogTest, ErrorDecoration) {
    open_file(6);
    char text[512];
    // The system's wording differs between platforms, so the expected text is fetched here and
    // loses its trailing punctuation, as it does in the log line.
    sys_error_text(SYS_ERROR_KIND_SYSTEM, 2, text, sizeof text);
    std::string t = text;
    while (!t.empty() && (t.back() == '.' || t.back() == '\n' || t.back() == '\r'))
        t.pop_back();
    ASSERT_FALSE(t.empty());

    sys_log_with_error(&log_, 3, SYS_ERROR_KIND_SYSTEM, 2, "f", "open failed.");
    // There is no system text for this code, so only the number appears, in decimal and
    // hexadecimal: 0x30000005 is 805306368 + 5 = 805306373. Code 0 adds nothing at all.
    sys_log_with_error(&log_, 3, SYS_ERROR_KIND_SYSTEM, 0x30000005, "f", "x");
    sys_log_with_error(&log_, 3, SYS_ERROR_KIND_SYSTEM, 0, "f", "plain");
    auto lines = lines_of(content());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], kStamp + "ERR f: open failed (" + t + " [#2/0x2])");
    EXPECT_EQ(lines[1], kStamp + "ERR f: x (error #805306373/0x30000005)");
    EXPECT_EQ(lines[2], kStamp + "ERR f: plain");
}

TEST_F(LogTest, LongMessageIsCutToLineMaximum) {
    open_file(6);
    // Of the 2,000 letters 1,474 remain: 1,503 bytes in the file, less 24 for the stamp, 4 for the
    // tag and 1 for the line feed. The line feed must survive the cut, or the next line would be
    // glued on.
    std::string big(2000, 'a');
    sys_log_print(&log_, 6, nullptr, "%s", big.c_str());
    std::string c = content();
    // 1,499 characters with the line feed, plus the file sink's 4-character tag.
    ASSERT_EQ(c.size(), size_t(SYS_LOG_LINE_MAX) + 4);
    EXPECT_EQ(c.back(), '\n');
    EXPECT_EQ(c.substr(0, 28), kStamp + "INF ");
}

TEST_F(LogTest, RotatesToOldWhenLimitExceeded) {
    fs::path old = path_;
    old += ".old";
    // An older rotated file must be replaced, not appended to. Its known content also tells the
    // loop below when the rotation has happened.
    std::ofstream(old) << "stale";
    open_file(6);
    // A limit of 1,000 is raised to the minimum of 65,536, and 0 gives the same value.
    sys_log_set_limit(&log_, 1, 1000);
    EXPECT_EQ(log_.size_limit, 65536u);
    sys_log_set_limit(&log_, 1, 0);
    EXPECT_EQ(log_.size_limit, 65536u);

    std::string chunk(999, 'x');
    int written = 0;
    while (read_file(old) == "stale" && written < 200) {
        ASSERT_EQ(sys_log_print(&log_, 6, nullptr, "%s", chunk.c_str()), 0);
        ++written;
    }
    // Each line is 24 + 4 + 999 + 1 = 1028 bytes: the 64th passes 65,536.
    EXPECT_EQ(written, 64);
    // 63 lines make 64,764 bytes and 64 make 65,792. The line that passes the limit still belongs
    // to the old file, and the new one starts empty.
    EXPECT_EQ(fs::file_size(old), 64u * 1028u);
    EXPECT_EQ(content(), "");
    sys_log_print(&log_, 6, nullptr, "next");
    EXPECT_EQ(content(), kStamp + "INF next\n");
}

TEST_F(LogTest, OpenAndCloseErrors) {
    EXPECT_EQ(sys_log_open(&log_, nullptr, nullptr), SYS_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(sys_log_close(&log_), SYS_ERROR_INVALID_STATE);
    // The folder "no" does not exist, so the file cannot be created. The record must stay closed
    // and be usable for the successful open below.
    fs::path missing = dir_ / "no" / "such.log";
    EXPECT_NE(sys_log_open(&log_, missing.c_str(), nullptr), 0);
    EXPECT_EQ(log_.open, 0);
    EXPECT_EQ(write_line(&log_, 6, nullptr, nullptr, "x"), SYS_E_INTERNAL);

    open_file(6);
    // A second open is refused and leaves the first one in force, as the successful close shows.
    EXPECT_EQ(sys_log_open(&log_, path_.c_str(), nullptr), SYS_ERROR_INVALID_STATE);
    EXPECT_EQ(write_line(&log_, 6, nullptr, nullptr, nullptr), SYS_ERROR_INVALID_PARAMETER);
    EXPECT_EQ(sys_log_close(&log_), 0);
    EXPECT_EQ(log_.open, 0);
    EXPECT_EQ(log_.path, nullptr);
    EXPECT_EQ(sys_log_close(&log_), SYS_ERROR_INVALID_STATE);
}

TEST_F(LogTest, SyslogTargetsOpenTheSystemLog) {
    // Both names select the same sink. Each round closes the log again because an open log refuses
    // another open.
    for (const char *target : {":syslog", ":eventlog"}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(sys_log_open(&log_, target, "vqx_test"), 0);
        EXPECT_EQ(log_.sink, SYS_LOG_SINK_EVENTLOG);
        sys_log_set_level(&log_, 6);
        EXPECT_EQ(sys_log_print(&log_, 6, "t", "log test line"), 0);
        EXPECT_EQ(sys_log_close(&log_), 0);
    }
}

// Redirects the process's standard error into a file for the life of the object.
class StderrCapture {
  public:
    explicit StderrCapture(const fs::path &p) : path_(p) {
        // Text buffered earlier is flushed to the real standard error before descriptor 2 changes,
        // so it cannot end up in the file.
        fflush(stderr);
        saved_ = dup(2);
        int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Descriptor 2 now refers to the file and keeps it open, so fd itself can be closed.
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { restore(); }
    // Ends the capture before reading, so nothing written afterwards is part of the text.
    std::string text() {
        restore();
        return read_file(path_);
    }

  private:
    void restore() {
        // saved_ doubles as the "still capturing" flag. After text() has restored the stream, the
        // destructor finds -1 and does nothing.
        if (saved_ < 0) return;
        // The flush must come before dup2, while descriptor 2 is still the file; otherwise
        // buffered text would go to the real standard error and be absent from the result.
        fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    fs::path path_;
    int saved_ = -1;
};

TEST_F(LogTest, StderrSinkHasStampButNoTag) {
    for (const char *target : {":stderr", ":win32ods"}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(sys_log_open(&log_, target, nullptr), 0);
        sys_log_set_level(&log_, 6);
        StderrCapture cap(dir_ / "stderr.txt");
        sys_log_print(&log_, 3, "main", "connection closed.\r\n");
        EXPECT_EQ(cap.text(), kStamp + "main: connection closed\n");
        sys_log_close(&log_);
    }
}

TEST_F(LogTest, StderrSinkUnderSystemdPrefixesJournalLevel) {
    // systemd sets this variable for services whose output goes to the journal, and the journal
    // reads a leading "<n>" as the priority of the line. Debug lines carry 7.
    setenv("JOURNAL_STREAM", "8:1234", 1);
    ASSERT_EQ(sys_log_open(&log_, ":stderr", nullptr), 0);
    sys_log_set_level(&log_, 7);
    StderrCapture cap(dir_ / "stderr.txt");
    sys_log_print(&log_, 2, nullptr, "a");
    sys_log_print(&log_, 4, nullptr, "b");
    sys_log_debug(&log_, nullptr, "c");
    EXPECT_EQ(cap.text(), "<2>" + kStamp + "a\n<4>" + kStamp + "b\n<7>" + kStamp + "c\n");
    unsetenv("JOURNAL_STREAM");
}

TEST_F(LogTest, NoLogGoesToDefaultsByLevel) {
    fs::path second_path = dir_ / "debug.log";
    sys_log_t second;
    sys_log_init(&second);
    open_file(5);
    ASSERT_EQ(sys_log_open(&second, second_path.c_str(), nullptr), 0);
    sys_log_set_level(&second, 7);
    // With a null log a line is offered to both defaults, and each applies its own level. Level 3
    // passes the limits 5 and 7; the debug line passes only 7.
    sys_log_set_default_first(&log_);
    sys_log_set_default_second(&second);

    sys_log_print(nullptr, 3, "m", "both");
    sys_log_debug(nullptr, "m", "debug only");
    EXPECT_EQ(content(), kStamp + "ERR m: both\n");
    EXPECT_EQ(read_file(second_path), kStamp + "ERR m: both\n" + kStamp + "DBG m: debug only\n");
    sys_log_close(&second);
}

TEST_F(LogTest, SimpleLineBeforeLogsAreOpen) {
    fs::path p = dir_ / "early.log";
    EXPECT_EQ(
        sys_log_write_simple(SYS_LOG_SINK_FILE, 3, 0, 0x30000005, p.c_str(), "start %s", "failed"),
        0);
    // This form has no milliseconds and no tag, and the error stands in square brackets rather
    // than parentheses.
    EXPECT_EQ(read_file(p), "2024.03.05 14:07:09 start failed [error #805306373/0x30000005]\n");

    // A bare name gets ".log" and lands in the working directory.
    fs::path cwd = fs::current_path();
    // The working directory belongs to the whole process, so it is put back before the check.
    fs::current_path(dir_);
    sys_log_write_simple(SYS_LOG_SINK_FILE, 3, 0, 0, "vqxs", "bare");
    fs::current_path(cwd);
    EXPECT_EQ(read_file(dir_ / "vqxs.log"), "2024.03.05 14:07:09 bare\n");

    EXPECT_EQ(sys_log_write_simple(99, 3, 0, 0, "x", "ignored"), 0);
}

// Threads writing "<letter><number> <letters...>" lines at once: every line is whole and
// each thread's lines stand in the order they were written, "files" read one after another.
void write_numbered_lines(sys_log_t *log, int threads, int lines, size_t width) {
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The lambda copies its captures. By reference, t would change under the running threads
        // and mix up their letters. Only the log behind the pointer is shared.
        workers.emplace_back([=] {
            std::string text(width, char('a' + t));
            for (int i = 0; i < lines; ++i)
                sys_log_print(log, 6, nullptr, "%c%04d %s", char('a' + t), i, text.c_str());
        });
    }
    for (auto &w : workers)
        w.join();
}

void expect_numbered_lines(const std::vector<std::string> &lines, int threads, int count,
                           size_t width) {
    ASSERT_EQ(lines.size(), size_t(threads * count));
    std::vector<int> next(threads, 0);
    for (const auto &line : lines) {
        // 28 characters of stamp and tag, 6 for a prefix such as "a0007 ", then the letters. With
        // a width of 1,200 that makes 1,234.
        ASSERT_EQ(line.size(), 28 + 6 + width) << line.substr(0, 40);
        const int t = line[28] - 'a';
        ASSERT_TRUE(t >= 0 && t < threads) << line.substr(0, 40);
        EXPECT_EQ(std::stoi(line.substr(29, 4)), next[t]);
        // Counting resumes from the number found, so a single gap is reported once and not again
        // for every later line.
        next[t] = std::stoi(line.substr(29, 4)) + 1;
        // From offset 34 on, each character must be the thread's own letter. Text mixed in from
        // another thread shows up here even if the length is right.
        EXPECT_EQ(line.find_first_not_of(line[28], 34), std::string::npos);
    }
}

TEST_F(LogTest, ConcurrentLinesAreWholeAndInOrderPerThread) {
    open_file(6);
    write_numbered_lines(&log_, 4, 50, 1200);
    expect_numbered_lines(lines_of(content()), 4, 50, 1200);
}

// 120 lines of 1,028 bytes from four threads with the smallest limit: exactly one rotation,
// after which no line is missing, cut or out of its thread's order across the two files.
TEST_F(LogTest, ConcurrentLinesAcrossARotation) {
    fs::path old = path_;
    old += ".old";
    open_file(6);
    sys_log_set_limit(&log_, 1, 65536);
    // 28 + 6 + 993 + 1 gives the 1,028 bytes. The first 64 lines fill the old file, and the
    // remaining 56 make 57,568 bytes, too few for a second rotation.
    write_numbered_lines(&log_, 4, 30, 993);
    std::string before = read_file(old);
    std::string after = content();
    EXPECT_GT(before.size(), 65536u);
    EXPECT_LE(after.size(), 65536u);
    auto lines = lines_of(before);
    auto rest = lines_of(after);
    // The old file has to come first, because each thread's numbers continue from it into the
    // current one.
    lines.insert(lines.end(), rest.begin(), rest.end());
    expect_numbered_lines(lines, 4, 30, 993);
}

// A log closed and opened again while another thread writes to it (an engine's restart does so):
// a line goes whole into the log or nowhere, never into a file that took the closed descriptor.
TEST_F(LogTest, CloseAndReopenWhileAnotherThreadWrites) {
    open_file(6);
    std::atomic<bool> done{false};
    std::atomic<int> written{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t)
        writers.emplace_back([&] {
            for (int i = 0; i < 5000000 && !done.load(); ++i) {
                // The result is ignored: while the log is closed, a failed write is expected.
                write_line(&log_, 4, "w", nullptr, "line %d", i);
                written.fetch_add(1);
            }
        });
    // Waits until a writer has really started, so that the closing and reopening overlaps with
    // writes.
    for (int i = 0; i < 10000000 && written.load() == 0; ++i)
        std::this_thread::yield();
    const fs::path other = dir_ / "other.dat";
    for (int round = 0; round < 500; ++round) {
        ASSERT_EQ(sys_log_close(&log_), 0);
        // Most likely the descriptor the log just gave back.
        int fd = ::open(other.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ASSERT_GE(fd, 0);
        // POSIX open takes the lowest free number, so other.dat tends to get the one the log
        // released. Reopening while fd is held gives the log a different one, and a writer still
        // using the old number would write into other.dat.
        open_file(6);
        ::close(fd);
    }
    done = true;
    for (std::thread &w : writers)
        w.join();
    EXPECT_EQ(fs::file_size(other), 0u);
    // The fake clock stands still, so each line must begin with the same stamp. A torn line would
    // not.
    for (const std::string &line : lines_of(content()))
        ASSERT_EQ(line.rfind(kStamp, 0), 0u) << line;
}

// A rotation whose new file cannot be made leaves the log open without a file: the line that
// caused it reports the failure and later lines are dropped, even once the folder is back.
TEST_F(LogTest, FailedReopenDropsLaterLines) {
    fs::path sub = dir_ / "sub";
    fs::create_directory(sub);
    fs::path p = sub / "test.log";
    ASSERT_EQ(sys_log_open(&log_, p.c_str(), nullptr), 0);
    sys_log_set_level(&log_, 6);
    sys_log_set_limit(&log_, 1, 65536);
    // The log still holds its deleted file open, and POSIX lets writes to it succeed. Trouble
    // starts only when the 64th line passes the limit and a new file is needed.
    fs::remove_all(sub);

    std::string chunk(999, 'x');
    int failed = 0;
    int written = 0;
    while (failed == 0 && written < 200) {
        failed = sys_log_print(&log_, 6, nullptr, "%s", chunk.c_str());
        ++written;
    }
    EXPECT_EQ(written, 64);
    EXPECT_NE(failed, 0);
    EXPECT_EQ(log_.open, 1);
    fs::create_directory(sub);
    EXPECT_EQ(sys_log_print(&log_, 3, nullptr, "dropped"), 0);
    EXPECT_FALSE(fs::exists(p));
    EXPECT_EQ(sys_log_close(&log_), 0);
}

// The stamp is read for each line: it follows the clock into the next second, and a log
// opened after a change of time zone shows the new zone at once, within the same second.
TEST_F(LogTest, StampFollowsClockAndZone) {
    open_file(6);
    sys_log_print(&log_, 6, nullptr, "a");
    // 42 + 957 = 999 milliseconds, the last moment of the second. One more gives 10.000, and
    // another 60,999 gives 14:08:10.999.
    sys_fake_clock_advance(957);
    sys_log_print(&log_, 6, nullptr, "b");
    sys_fake_clock_advance(1);
    sys_log_print(&log_, 6, nullptr, "c");
    sys_fake_clock_advance(60999);
    sys_log_print(&log_, 6, nullptr, "d");
    EXPECT_EQ(content(), kStamp + "INF a\n" + "2024.03.05 14:07:09.999 INF b\n" +
                             "2024.03.05 14:07:10.000 INF c\n" + "2024.03.05 14:08:10.999 INF d\n");

    sys_log_close(&log_);
    fs::resize_file(path_, 0);
    // POSIX zone strings count westwards, so "-2" means two hours east of UTC and 14:08 becomes
    // 16:08. The clock does not move, so a stamp cached for the same second would show the old
    // hour.
    vqx_test::scoped_tz east("XXX-2");
    open_file(6);
    sys_log_print(&log_, 6, nullptr, "e");
    EXPECT_EQ(content(), "2024.03.05 16:08:10.999 INF e\n");
}

TEST(LogDebugTrace, CategoriesSwitchByList) {
    // Static, so the registered addresses stay valid after the test has ended.
    static sys_debug_category_t main_cat, device_cat, device2_cat, client_cat;
    // Without an allocated table, enabling a list has to fail, so any table left by earlier code
    // is released first.
    sys_debug_trace_free();
    EXPECT_FALSE(sys_debug_trace_enable_list("main"));
    int m = sys_debug_trace_register(&main_cat, "main");
    int d = sys_debug_trace_register(&device_cat, "device");
    // A second registration under the same name still gets its own id, which is why client ends up
    // at m + 3.
    int d2 = sys_debug_trace_register(&device2_cat, "device");
    int c = sys_debug_trace_register(&client_cat, "client");
    EXPECT_GT(m, 0);
    EXPECT_EQ(d, m + 1);
    EXPECT_EQ(c, m + 3);
    ASSERT_TRUE(sys_debug_trace_alloc());
    EXPECT_FALSE(sys_debug_trace_on(m));

    // Names match whole and by case, so "dev" does not switch on device and "Main" does not switch
    // on main. Comma and semicolon both separate names. Each list replaces the one before; a null
    // or empty list switches on everything, and only then is id 0 on.
    struct {
        const char *list;
        bool zero, main, device, client;
    } const cases[] = {
        {"main, device", false, true, true, false}, {"client;dev", false, false, false, true},
        {"Main", false, false, false, false},       {"", true, true, true, true},
        {nullptr, true, true, true, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.list ? k.list : "(null)");
        EXPECT_TRUE(sys_debug_trace_enable_list(k.list));
        EXPECT_EQ(sys_debug_trace_on(0), k.zero);
        EXPECT_EQ(sys_debug_trace_on(m), k.main);
        EXPECT_EQ(sys_debug_trace_on(d), k.device);
        EXPECT_EQ(sys_debug_trace_on(d2), k.device);
        EXPECT_EQ(sys_debug_trace_on(c), k.client);
    }
    sys_debug_trace_set_all(0);
    // The length 6 limits the name to "device", so the "x" behind it is ignored, and both
    // categories with that name come on.
    sys_debug_trace_enable("devicex", 6, 1);
    EXPECT_TRUE(sys_debug_trace_on(d) && sys_debug_trace_on(d2));
    EXPECT_FALSE(sys_debug_trace_on(m));
    sys_debug_trace_free();
    EXPECT_FALSE(sys_debug_trace_on(d));
}

} // namespace
