// The merge of several data files: the range choices, the listing by file times, the merge of
// archive files made by the database layer (counts read back with isql-fb), a file that cannot
// be read named in one message, and the dialog's OK, refusals and cancel.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QWidget>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive_files.h"
#include "local_time.h"
#include "common/sys/time.h"
#include "shell/many_files.h"
#include "site/progress_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "shell/shell_string_ids.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

using vqx_test::local_time;

} // namespace

TEST(ManyFilesRange, ChoicesGiveTheirMoments) {
    const int64_t now = local_time(2026, 3, 15, 12, 30);
    const int64_t opened = now - 100;
    const int64_t start = local_time(2025, 6, 1), end = local_time(2025, 7, 1);
    const int64_t fixed = local_time(2004, 1, 1);
    EXPECT_EQ(dbopen_fixed_start(), fixed);
    struct row {
        int index;
        int64_t start, end;
        bool start_enabled, end_enabled;
    };
    const row rows[] = {
        {DBOPEN_RANGE_ALL, fixed, opened, false, false},
        {DBOPEN_RANGE_FROM_TO, start, end, true, true},
        {DBOPEN_RANGE_UNTIL, fixed, end, false, true},
        {DBOPEN_RANGE_SINCE, start, opened, true, false},
        {DBOPEN_RANGE_4_WEEKS, now - 28 * 86400, now, false, false},
        {DBOPEN_RANGE_LAST_MONTH, local_time(2026, 2, 1), local_time(2026, 3, 1), false, false},
    };
    for (const row &r : rows) {
        const dbopen_range_t got = dbopen_apply_choice(r.index, now, opened, start, end);
        EXPECT_EQ(got.start, r.start) << r.index;
        EXPECT_EQ(got.end, r.end) << r.index;
        EXPECT_EQ(got.start_enabled, r.start_enabled) << r.index;
        EXPECT_EQ(got.end_enabled, r.end_enabled) << r.index;
    }
    // January: the previous full month is December of the year before.
    const dbopen_range_t january =
        dbopen_apply_choice(DBOPEN_RANGE_LAST_MONTH, local_time(2026, 1, 10), 0, 0, 0);
    EXPECT_EQ(january.start, local_time(2025, 12, 1));
    EXPECT_EQ(january.end, local_time(2026, 1, 1));
}

namespace {

void set_mtime(const fs::path &p, int64_t t) {
    struct timespec times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

} // namespace

// Only file times decide, with one day of slack: a file whose creation and last write both lie
// more than a day before the start is left out; a start of 0 lists every file. Folders and
// other names never count.
TEST(ManyFilesRange, ListingByFileTimes) {
    vqx_test::temp_dir dir{"shell-many-list-"};
    const int64_t now = static_cast<int64_t>(time(nullptr));
    for (const char *name : {"a.fdb", "b.fdb", "c.txt"})
        std::ofstream(dir.path() / name) << "x";
    fs::create_directories(dir.path() / "d.fdb");
    set_mtime(dir.path() / "a.fdb", now - 30 * 86400);
    bool any = false;
    // The start three days ahead: created today (more than a day before it) and written long
    // ago, a.fdb is out; b.fdb, written a moment before the start's day of slack ends, stays.
    const int64_t start = now + 3 * 86400;
    set_mtime(dir.path() / "b.fdb", start - 86400 + 60);
    const std::string folder = dir.path().string();
    EXPECT_EQ(dbopen_list_files(folder, static_cast<int32_t>(start), &any),
              (std::vector<std::string>{folder + "/b.fdb"}));
    EXPECT_TRUE(any);
    EXPECT_EQ(dbopen_list_files(folder, 0, &any),
              (std::vector<std::string>{folder + "/a.fdb", folder + "/b.fdb"}));
    EXPECT_EQ(dbopen_list_files(folder, static_cast<int32_t>(now + 30 * 86400), &any),
              std::vector<std::string>{});
    EXPECT_TRUE(any);
    fs::remove(dir.path() / "a.fdb");
    fs::remove(dir.path() / "b.fdb");
    EXPECT_TRUE(dbopen_list_files(folder, 0, &any).empty());
    EXPECT_FALSE(any);
}

namespace {

// Three archives of one table (the first and last hour of a day, and a copy of the first) and
// a file that is no database, in a folder of their own.
class ManyFilesMerge : public ::testing::Test {
  protected:
    ManyFilesMerge() {
        folder = dir.path() / "data";
        fs::create_directories(folder);
        shell_test::write_archive((folder / "a_1.fdb").string(), kTable, t0, 30);
        shell_test::write_archive((folder / "a_2.fdb").string(), kTable, t0 + 1800, 30, 30);
        fs::copy_file(folder / "a_1.fdb", folder / "b_1.fdb");
        std::ofstream(folder / "z_broken.fdb") << "no database";
        SetProgressFrameLink({[this] { return &window; }, [](bool) {}, [] {}});
    }
    ~ManyFilesMerge() override {
        SetProgressFrameLink({});
        DBOpenSetMergeRunner(nullptr);
    }
    long count(const fs::path &file) {
        return shell_test::count_records(file.string(), kTable, from, to, dir.path().string());
    }
    // The dialog's run that merges everything of the folder.
    vqxw::dialog_script::run ok_everything() {
        return vqxw::dialog_script::run()
            .look([](vqxw::dialog &d) {
                d.Control<QComboBox>(CDialogDBOpen::IDC_RANGE)->setCurrentIndex(DBOPEN_RANGE_ALL);
            })
            .fill(CDialogDBOpen::IDC_FOLDER, QString::fromStdString(folder.string()))
            .press(vqxw::IDOK);
    }
    std::vector<std::string> files() {
        bool any = false;
        return dbopen_list_files(folder.string(), 0, &any);
    }

    static constexpr const char *kTable = "Zaklad/Piec/T";
    static constexpr int32_t t0 = 1700000000;
    const int32_t from = t0 + 600, to = t0 + 2400; // minutes 10 to 40
    vqx_test::temp_dir dir{"shell-many-"};
    fs::path folder;
    QWidget window;
};

struct merge_sink {
    std::vector<int> percents;
    int cancel_at = -1;
    static int call(void *user, int, int value, uint32_t, const void *) {
        auto *self = static_cast<merge_sink *>(user);
        self->percents.push_back(value);
        return value == self->cancel_at ? PROGRESS_ANSWER_CANCEL : 0;
    }
};

} // namespace

// The merged file holds the range's records of every source (the copy of a file is found
// contained and not copied again); the broken file is reported, the others still merged.
TEST_F(ManyFilesMerge, RangeOfThreeArchivesIsMerged) {
    const std::string merged = (dir.path() / "merged.fdb").string();
    vqxdb_t destination;
    vqxdb_init(&destination);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    options.checksum_default = 1;
    ASSERT_EQ(vqxdb_open(&destination, ("fdb:" + merged).c_str(), 0, &options, 0), 0);
    dbopen_merge_t m;
    m.destination = &destination;
    m.files = files();
    ASSERT_EQ(m.files.size(), 4u);
    m.start = from;
    m.end = to;
    merge_sink sink;
    const vqxs_host_sink_t progress{&merge_sink::call, &sink};
    EXPECT_EQ(DBOpenMerge(&m, &progress), 0);
    EXPECT_EQ(vqxdb_close(&destination), 0);
    EXPECT_FALSE(m.cancelled);
    EXPECT_EQ(m.failed, (std::vector<std::string>{(folder / "z_broken.fdb").string()}));
    const long expected = count(folder / "a_1.fdb") + count(folder / "a_2.fdb");
    EXPECT_EQ(expected, 31); // minutes 10-29 and 30-40
    EXPECT_EQ(count(merged), expected);
    ASSERT_FALSE(sink.percents.empty());
    EXPECT_EQ(sink.percents.front(), 20); // the first file's share starts at 100/5
    EXPECT_TRUE(std::is_sorted(sink.percents.begin(), sink.percents.end()));
    EXPECT_LE(sink.percents.back(), 99);
}

// The dialog: a folder without data files and a range without files are refused with their
// messages and the dialog stays; OK merges behind the wait dialog, names the broken file once
// and ends with the done flag and the merged file in the private folder.
TEST_F(ManyFilesMerge, DialogMergesAndReports) {
    vqx_test::temp_dir empty{"shell-many-empty-"};
    {
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .fill(CDialogDBOpen::IDC_FOLDER,
                                             QString::fromStdString(empty.path().string()))
                                       .press(vqxw::IDOK)
                                       .look([&](vqxw::dialog &d) {
                                           d.Control<QComboBox>(CDialogDBOpen::IDC_RANGE)
                                               ->setCurrentIndex(DBOPEN_RANGE_SINCE);
                                       })
                                       .fill(CDialogDBOpen::IDC_FOLDER,
                                             QString::fromStdString(folder.string()))
                                       .look([&](vqxw::dialog &d) {
                                           auto &dlg = static_cast<CDialogDBOpen &>(d);
                                           EXPECT_EQ(dlg.Choice(), DBOPEN_RANGE_SINCE);
                                           EXPECT_TRUE(dlg.Range().start_enabled);
                                           EXPECT_FALSE(dlg.Range().end_enabled);
                                       })};
        CDialogDBOpen dlg;
        dlg.DoModal();
        EXPECT_EQ(dlg.m_done, 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_DBOPEN_NO_FILES));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
    }
    // Files of today only, a range starting in a month: no data in the range.
    {
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{
            vqxw::dialog_script::run()
                .look([&](vqxw::dialog &d) {
                    d.Control<QComboBox>(CDialogDBOpen::IDC_RANGE)->setCurrentIndex(DBOPEN_RANGE_FROM_TO);
                    d.Control<QDateTimeEdit>(CDialogDBOpen::IDC_START_TIME)
                        ->setDateTime(QDateTime::currentDateTime().addDays(30));
                })
                .fill(CDialogDBOpen::IDC_FOLDER, QString::fromStdString(folder.string()))
                .press(vqxw::IDOK)};
        CDialogDBOpen dlg;
        dlg.DoModal();
        EXPECT_EQ(dlg.m_done, 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_DBOPEN_NO_DATA_IN_RANGE));
    }
    // Everything: the real wait dialog runs the merge.
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{ok_everything()};
    CDialogDBOpen dlg;
    dlg.DoModal();
    ASSERT_EQ(dlg.m_done, 1);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.contains(
        QString::fromStdString((folder / "z_broken.fdb").string())));
    const fs::path merged = dlg.m_output.toStdString();
    ASSERT_TRUE(fs::exists(merged));
    EXPECT_EQ(merged.filename().string().rfind("vqx.", 0), 0u);
    EXPECT_EQ(fs::status(merged.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(shell_test::count_records(merged.string(), kTable, t0, t0 + 3600, dir.path().string()),
              60);
    DBOpenRemoveOutput(dlg.m_output);
    EXPECT_FALSE(fs::exists(merged.parent_path()));
}

// Cancel during the second of three files: the merge stops, the new file is deleted and the
// dialog stays open without the done flag.
TEST_F(ManyFilesMerge, CancelRemovesTheNewFile) {
    fs::remove(folder / "z_broken.fdb");
    std::string output;
    int runs = 0;
    DBOpenSetMergeRunner([&](QWidget *, dbopen_merge_t &m) {
        ++runs;
        output = vqxdb_get_path(m.destination) ? vqxdb_get_path(m.destination) : "";
        if (output.rfind("fdb:", 0) == 0) output = output.substr(4);
        EXPECT_TRUE(fs::exists(output)) << output;
        EXPECT_EQ(m.files.size(), 3u);
        merge_sink sink;
        sink.cancel_at = 58; // the second file (its share 50-75) is open
        const vqxs_host_sink_t progress{&merge_sink::call, &sink};
        const int rc = DBOpenMerge(&m, &progress);
        EXPECT_TRUE(m.cancelled);
        return rc;
    });
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{ok_everything()};
    CDialogDBOpen dlg;
    dlg.DoModal();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dlg.m_done, 0);
    EXPECT_TRUE(boxes.boxes().empty());
    ASSERT_FALSE(output.empty());
    EXPECT_FALSE(fs::exists(output)) << output;
    ASSERT_EQ(script.dialogs().size(), 1u);
    EXPECT_EQ(script.dialogs()[0].refused, 1);
}
