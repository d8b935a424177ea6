/*
 * Checks that log files are parsed back into a linked list of entries, newest first, and that the
 * list survives being encoded and decoded. Most tests write text by hand and read it through a log
 * record that merely names the file. One test lets the real log module write and rotate instead,
 * which ties the reader to the format the writer produces. Entries are copied into plain structs
 * so that whole results compare at once.
 */
#include "common/log_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/sys/time.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// 2024-03-05 14:07:09 UTC
constexpr int32_t kLogReaderSec = 1709647629;
// Holds no milliseconds, because the reader accepts stamps with or without them; the tests append
// ".042 " or a space.
const std::string kLogReaderStamp = "2024.03.05 14:07:09";

struct log_reader_seen {
    int32_t level;
    int32_t time;
    std::string text;
    bool operator==(const log_reader_seen &o) const {
        return level == o.level && time == o.time && text == o.text;
    }
};

// GoogleTest finds this function through the type's namespace and uses it to show entries in
// failure messages.
void PrintTo(const log_reader_seen &e, std::ostream *os) {
    *os << "{" << e.level << ", " << e.time << ", \"" << e.text << "\"}";
}

std::vector<log_reader_seen> log_reader_entries(const log_list_t &list) {
    std::vector<log_reader_seen> out;
    for (const log_entry_t *e = list.first; e != nullptr; e = e->next)
        out.push_back({e->level, e->time, e->text});
    return out;
}

class LogReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_log_init(&log_);
        log_list_init(&list_);
    }
    // Must work whatever the test did: the log may never have been opened, so the result of its
    // close is ignored.
    void TearDown() override {
        log_list_free(&list_);
        sys_log_close(&log_);
        sys_fake_clock_remove();
    }
    // A file-sink log record over path, as the log module leaves it after opening.
    sys_log_t file_log(const fs::path &path) {
        sys_log_t log;
        sys_log_init(&log);
        log.sink = SYS_LOG_SINK_FILE;
        // The record only borrows the path. path_text_ keeps the characters alive, so the next
        // call of file_log changes the path of a record made earlier.
        path_text_ = path.string();
        log.path = path_text_.data();
        return log;
    }
    int read_text(const std::string &content, int32_t limit, int32_t start) {
        // The temporary stream is closed at the end of the statement, so the text is in the file
        // before the read. Each call replaces the previous content.
        std::ofstream(file_, std::ios::binary) << content;
        sys_log_t log = file_log(file_);
        return log_file_read(&log, &list_, limit, start);
    }

    vqx_test::scoped_tz tz_{"UTC"};
    vqx_test::temp_dir tmp_{"vqx_logreader_"};
    const fs::path file_ = tmp_.path() / "raw.log";
    std::string path_text_;
    sys_log_t log_;
    log_list_t list_;
};

TEST_F(LogReaderTest, LinesOfAFile) {
    const std::string ms = kLogReaderStamp + ".042 ";
    const std::string plain = kLogReaderStamp + " ";
    // Stamp, space and level word take 28 characters, so these lengths give whole lines of 600,
    // 512 and 513. A line of up to 512 is kept, while a longer one is skipped entirely rather than
    // cut.
    const std::string long_text(600 - 28, 'x');
    const std::string text_512(512 - 28, 'y');
    const std::string text_513(513 - 28, 'z');
    const std::string text_300(300, 't');
    const int32_t t = kLogReaderSec;
    // A line is kept if its level is at most the limit: WRN is 4, so limit 4 keeps it and 3 drops
    // it. Times are whole seconds and the start is inclusive, so 14:07:08.999 counts as t - 1 and
    // falls out. A malformed line, or one without text, is skipped and reading goes on behind it.
    struct {
        const char *what;
        std::string content;
        int32_t limit;
        int32_t start;
        std::vector<log_reader_seen> expected; // newest first
    } cases[] = {
        {"warning within the limit", ms + "WRN a: b\n", 4, 0, {{4, t, "a: b"}}},
        {"warning above the limit", ms + "WRN a: b\n", 3, 0, {}},
        {"line without milliseconds", plain + "ERR gone\n", 7, 0, {{3, t, "gone"}}},
        {"unknown level word", ms + "XYZ what\n", 7, 0, {}},
        {"every level word",
         ms + "CRT c\n" + ms + "ERR e\n" + ms + "WRN w\n" + ms + "NTC n\n" + ms + "INF i\n" + ms +
             "DBG d\n",
         7,
         0,
         {{7, t, "d"}, {6, t, "i"}, {5, t, "n"}, {4, t, "w"}, {3, t, "e"}, {2, t, "c"}}},
        {"600 characters", ms + "INF " + long_text + "\n" + ms + "INF after\n", 7, 0,
         {{6, t, "after"}}},
        {"512 kept, 513 skipped",
         ms + "INF " + text_512 + "\n" + ms + "INF " + text_513 + "\n", 7, 0,
         {{6, t, text_512.substr(0, 255)}}},
        {"text cut to 255", ms + "INF " + text_300 + "\n", 7, 0, {{6, t, text_300.substr(0, 255)}}},
        {"empty text", ms + "INF \n" + ms + "INF\n", 7, 0, {}},
        {"CR LF and blank lines", ms + "INF one\r\n\r\n\n" + ms + "INF two\r\n", 7, 0,
         {{6, t, "two"}, {6, t, "one"}}},
        {"last line without a line feed", ms + "NTC end", 7, 0, {{5, t, "end"}}},
        {"malformed lines",
         "hello\n2024.03.05 14:07:09.04 INF short ms\n2024-03-05 14:07:09.042 INF dashes\n"
         "2024.13.05 14:07:09.042 INF month 13\n2024.03.05 14:07:09.042 WRNX glued\n"
         "2024.03.05 1x:07:09.042 INF letter\n" +
             ms + "INF good\n",
         7, 0, {{6, t, "good"}}},
        {"time range",
         "2024.03.05 14:07:08.999 INF before\n" + ms + "INF at\n" +
             "2024.03.05 14:07:10.000 INF after\n",
         7, t, {{6, t + 1, "after"}, {6, t, "at"}}},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the list between cases, so that entries of the previous case cannot count
        // towards this one.
        log_list_free(&list_);
        ASSERT_EQ(read_text(c.content, c.limit, c.start), 0);
        EXPECT_EQ(log_reader_entries(list_), c.expected);
        EXPECT_EQ(list_.count, c.expected.size());
    }
}

// Lines longer than a read block, and lines cut by the block boundaries, read whole.
TEST_F(LogReaderTest, ManyBlocks) {
    std::string content;
    std::vector<log_reader_seen> expected;
    for (int i = 0; i < 300; i++) {
        std::string text = "line " + std::to_string(i) + " " + std::string(size_t(i % 97), 'q');
        content += kLogReaderStamp + ".000 DBG " + text + "\n";
        expected.insert(expected.begin(), {7, kLogReaderSec, text});
    }
    // Guards the test itself: with less text than this, few block boundaries would be crossed.
    ASSERT_GT(content.size(), 3u * 4096u);
    ASSERT_EQ(read_text(content, 7, 0), 0);
    EXPECT_EQ(log_reader_entries(list_), expected);
}

// What the log module writes reads back with the level and time of its lines, and after a
// rotation the current file and its ".old" each read back their own lines.
TEST_F(LogReaderTest, ReadsWhatTheLogWroteAndItsOldFile) {
    sys_fake_clock_install(1000, uint32_t(kLogReaderSec), 5);
    const fs::path path = tmp_.path() / "vqxs.log";
    ASSERT_EQ(sys_log_open(&log_, path.string().c_str(), nullptr), 0);
    sys_log_set_level(&log_, 7);
    sys_log_print(&log_, SYS_LOG_ERROR, "db", "first %d", 1);
    sys_fake_clock_advance(2000);
    sys_log_print(&log_, SYS_LOG_DEBUG, nullptr, "second");
    sys_fake_clock_advance(2000);
    sys_log_print(&log_, SYS_LOG_WARNING, nullptr, "third");

    // The three lines stand at t, t + 2 and t + 4 seconds. The first is before the start and the
    // debug line is above limit 4, so only the third is left.
    ASSERT_EQ(log_file_read(&log_, &list_, 4, kLogReaderSec + 1), 0);
    ASSERT_EQ(list_.count, 1u);
    EXPECT_EQ(list_.first->level, 4);
    EXPECT_EQ(list_.first->time, kLogReaderSec + 4);
    EXPECT_STREQ(list_.first->text, "third");

    log_list_free(&list_);
    ASSERT_EQ(log_file_read(&log_, &list_, 7, 0), 0);
    ASSERT_EQ(list_.count, 3u);
    EXPECT_EQ(list_.first->next->next->time, kLogReaderSec);
    // A substring search, because the entry's text also contains the name "db" in front of the
    // message.
    EXPECT_NE(strstr(list_.first->next->next->text, "first 1"), nullptr);

    // Rotate: the lines so far move to ".old".
    sys_log_set_limit(&log_, 1, 65536);
    // Each chunk makes a line of 1,029 bytes, so about 64 of them reach the limit of 65,536 and
    // 100 tries are enough.
    const std::string chunk(1000, 'x');
    fs::path old = path;
    old += ".old";
    for (int i = 0; i < 100 && !fs::exists(old); i++)
        sys_log_print(&log_, SYS_LOG_DEBUG, nullptr, "%s", chunk.c_str());
    ASSERT_TRUE(fs::exists(old));
    sys_log_print(&log_, SYS_LOG_NOTICE, nullptr, "after rotation");

    log_list_free(&list_);
    ASSERT_EQ(log_file_read(&log_, &list_, 6, 0), 0);
    EXPECT_EQ(log_reader_entries(list_),
              (std::vector<log_reader_seen>{{5, kLogReaderSec + 4, "after rotation"}}));

    log_list_free(&list_);
    sys_log_t old_log = file_log(old);
    // Limit 4 hides the debug lines, the chunks among them, and leaves the error and the warning.
    // The warning is newer and comes first.
    ASSERT_EQ(log_file_read(&old_log, &list_, 4, 0), 0);
    ASSERT_EQ(list_.count, 2u);
    EXPECT_STREQ(list_.first->text, "third");
}

TEST_F(LogReaderTest, OtherSinksAndMissingFile) {
    ASSERT_EQ(sys_log_open(&log_, ":stderr", nullptr), 0);
    // A sink without a file is no error: the read succeeds with an empty list. A file that cannot
    // be found does report one.
    EXPECT_EQ(log_file_read(&log_, &list_, 7, 0), 0);
    EXPECT_EQ(list_.count, 0u);

    sys_log_t missing = file_log(tmp_.path() / "none" / "x.log");
    EXPECT_EQ(log_file_read(&missing, &list_, 7, 0), SYS_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(list_.first, nullptr);
}

TEST_F(LogReaderTest, RecordsRoundTrip) {
    ASSERT_EQ(read_text(kLogReaderStamp + ".000 ERR one\n" + kLogReaderStamp + " INF two\n", 7, 0),
              0);
    list_.level = 7;
    pbuf_t pb;
    pbuf_init(&pb);
    uint32_t size = 0;
    ASSERT_EQ(log_list_serialize(&pb, PBUF_MODE_SIZE, &list_, &size), 0);
    // The size pass and the encode pass must agree to the byte, which the length check below
    // confirms.
    ASSERT_EQ(log_list_serialize(&pb, PBUF_MODE_ENCODE, &list_, nullptr), 0);
    EXPECT_EQ(pb.length, size);

    log_list_t back;
    log_list_init(&back);
    // Decoding reads from the cursor, so it goes back to the start of the encoded bytes.
    pb.cursor = 0;
    ASSERT_EQ(log_list_serialize(&pb, PBUF_MODE_DECODE, &back, nullptr), 0);
    EXPECT_EQ(back.level, 7);
    EXPECT_EQ(log_reader_entries(back), log_reader_entries(list_));
    log_list_free(&back);

    // Cut short anywhere: an error and no entries left behind.
    for (uint32_t cut = 0; cut < size; cut++) {
        pbuf_t part;
        pbuf_init(&part);
        // Takes the first cut bytes, from none up to one short of the full size, so the data ends
        // once at each possible position.
        ASSERT_EQ(pbuf_assign(&part, pb.data, cut), 0);
        EXPECT_NE(log_list_serialize(&part, PBUF_MODE_DECODE, &back, nullptr), 0) << cut;
        // Entries decoded before the cut must be released by the failing call itself, since the
        // loop never frees back.
        EXPECT_EQ(back.first, nullptr);
        EXPECT_EQ(back.count, 0u);
        pbuf_free(&part);
    }
    pbuf_free(&pb);

    // log_entry_serialize carries a read request, not a log entry. got starts zeroed, so the
    // values checked below can only come from decoding.
    log_read_request_t req{6, 123456, 1}, got{};
    pbuf_init(&pb);
    size = 0;
    ASSERT_EQ(log_entry_serialize(&pb, PBUF_MODE_SIZE, &req, &size), 0);
    ASSERT_EQ(log_entry_serialize(&pb, PBUF_MODE_ENCODE, &req, nullptr), 0);
    EXPECT_EQ(pb.length, size);
    pb.cursor = 0;
    ASSERT_EQ(log_entry_serialize(&pb, PBUF_MODE_DECODE, &got, nullptr), 0);
    EXPECT_EQ(got.level, 6);
    EXPECT_EQ(got.start, 123456);
    EXPECT_EQ(got.since_start, 1);
    pbuf_free(&pb);
}

} // namespace
