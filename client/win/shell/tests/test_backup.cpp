// The configuration backup into dated folders on the fake clock, its failures, the cache copy
// without an engine and through the local server (command 41), and the clean-up of archive
// files whose records another file of the series holds, over files the database layer made.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "archive_files.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "shell/backup.h"
#include "shell/shell_string_ids.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "site_engine_fixture.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;

namespace {

void write_text(const fs::path &p, const std::string &text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

class Backup : public ::testing::Test {
  protected:
    Backup() {
        env.backup_dir = QString::fromStdString((dir.path() / "backup").string());
        env.client_config = QString::fromStdString((dir.path() / "etc" / "vqxc.cfg").string());
        env.etc_dir = QString::fromStdString((dir.path() / "etc").string());
        env.screens_dir = QString::fromStdString((dir.path() / "user_screens").string());
        env.cache_dir = QString::fromStdString((dir.path() / "cache").string());
        write_text(dir.path() / "etc" / "vqxc.cfg", "/site/1\nname A\n");
        write_text(dir.path() / "etc" / "vqxs.cfg", "/site\nname S\n");
        write_text(dir.path() / "user_screens" / "1" / "hala.xml", "<screen/>");
        write_text(dir.path() / "cache" / "cache_fdb.dat", "cache");
    }
    ~Backup() override { sys_fake_clock_remove(); }

    vqx_test::temp_dir dir{"shell-backup-"};
    app_backup_env_t env;
};

} // namespace

// Local 2022-03-17 14:05 on the fake clock: the first backup of the minute takes the plain
// name, the next ones "v2" and "v3"; each holds both configurations and the screen tree.
TEST_F(Backup, FoldersOfOneMinuteAreNumbered) {
    struct tm local = {};
    local.tm_year = 122;
    local.tm_mon = 2;
    local.tm_mday = 17;
    local.tm_hour = 14;
    local.tm_min = 5;
    local.tm_sec = 10;
    local.tm_isdst = -1;
    const auto start = static_cast<uint32_t>(mktime(&local));
    sys_fake_clock_install(1000, start, 0);
    EXPECT_EQ(app_backup_stamp(start), "22.03.17_14.05");
    EXPECT_EQ(app_backup_stamp(0xFFFFFFFFu), "_");

    const char *names[] = {"backup_22.03.17_14.05", "backup_22.03.17_14.05v2",
                           "backup_22.03.17_14.05v3"};
    for (const char *name : names) {
        vqxw::message_box_script boxes;
        QString made;
        ASSERT_TRUE(app_backup_config(env, QString(), true, false, &made));
        EXPECT_TRUE(boxes.boxes().empty());
        const fs::path folder = dir.path() / "backup" / name;
        EXPECT_EQ(made.toStdString(), folder.string());
        EXPECT_EQ(vqx_test::read_file(folder / "vqxc.cfg"), "/site/1\nname A\n");
        EXPECT_EQ(vqx_test::read_file(folder / "vqxs.cfg"), "/site\nname S\n");
        EXPECT_EQ(vqx_test::read_file(folder / "user_screens" / "1" / "hala.xml"), "<screen/>");
        EXPECT_FALSE(fs::exists(folder / "cache_fdb.dat"));
        sys_fake_clock_advance(15000); // still 14:05
    }
    // A new minute starts a new name again.
    sys_fake_clock_advance(60000);
    QString made;
    vqxw::message_box_script boxes;
    ASSERT_TRUE(app_backup_config(env, QString(), false, false, &made));
    EXPECT_TRUE(made.endsWith(QStringLiteral("backup_22.03.17_14.06"))) << made.toStdString();
}

// An installation without its own data directory keeps its screens, backups and all in the
// program folder: the backup holds both configurations but not a copy of that folder, which
// would hold the backup itself.
TEST_F(Backup, ProgramFolderIsNoScreenTree) {
    app_backup_env_t single = env;
    single.backup_dir = QString::fromStdString(dir.path().string());
    single.screens_dir = QString::fromStdString(dir.path().string() + "/");
    vqxw::message_box_script boxes;
    QString made;
    ASSERT_TRUE(app_backup_config(single, QString(), true, false, &made));
    EXPECT_TRUE(boxes.boxes().empty());
    const fs::path folder = made.toStdString();
    EXPECT_EQ(folder.parent_path(), dir.path());
    EXPECT_TRUE(fs::exists(folder / "vqxc.cfg"));
    EXPECT_TRUE(fs::exists(folder / "vqxs.cfg"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

// The data cache: copied as a file when no engine runs; while one runs and no site can ask it,
// nothing is copied (the engine may be writing it) and the box says so, the backup going on.
// A folder that cannot be made, and a copy that fails, end with their error boxes.
TEST_F(Backup, CacheCopyAndFailures) {
    const QString target = QString::fromStdString((dir.path() / "given").string());
    fs::create_directories(target.toStdString());
    {
        vqxw::message_box_script boxes;
        ASSERT_TRUE(app_backup_config(env, target, false, true));
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(vqx_test::read_file(dir.path() / "given" / "cache_fdb.dat"), "cache");
    }
    fs::remove(dir.path() / "given" / "cache_fdb.dat");
    env.engine_running = true;
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app_backup_config(env, target, true, true));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_BACKUP_DATABASE_FAILED));
        EXPECT_FALSE(fs::exists(dir.path() / "given" / "cache_fdb.dat"));
        EXPECT_TRUE(fs::exists(dir.path() / "given" / "vqxc.cfg"));
    }
    env.engine_running = false;

    // The backup directory is a file: the folder cannot be made.
    write_text(dir.path() / "blocked", "x");
    app_backup_env_t blocked = env;
    blocked.backup_dir = QString::fromStdString((dir.path() / "blocked").string());
    {
        vqxw::message_box_script boxes;
        EXPECT_FALSE(app_backup_config(blocked, QString(), true, false));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_TRUE(boxes.boxes()[0].text.contains(QStringLiteral("Błąd w trakcie tworzenia folderu: ")));
    }
    // A given folder is not created: the first copy into it fails and names its target.
    const QString missing = QString::fromStdString((dir.path() / "missing").string());
    {
        vqxw::message_box_script boxes;
        EXPECT_FALSE(app_backup_config(env, missing, true, false));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_TRUE(boxes.boxes()[0].text.contains(
            QStringLiteral("Błąd w trakcie kopiowania pliku: ") + missing + QStringLiteral("/vqxc.cfg")))
            << boxes.boxes()[0].text.toStdString();
        EXPECT_FALSE(fs::exists(missing.toStdString()));
    }
}

namespace {

// The series rule on real files: sizes decide membership, a missing file counts as a member.
class ArchiveSeries : public ::testing::Test {
  protected:
    std::string file(const char *name, size_t size) {
        const fs::path p = dir.path() / name;
        std::ofstream(p) << std::string(size, 'x');
        return p.string();
    }
    vqx_test::temp_dir dir{"shell-series-"};
};

} // namespace

TEST_F(ArchiveSeries, BaseNamesAndMembers) {
    struct row {
        const char *path;
        const char *base;
    };
    const row bases[] = {
        {"/a/a_1.fdb", "/a/a"},   {"/a/a_12.fdb", "/a/a"}, {"/a/a_x.fdb", "/a/a_x"},
        {"/a/a.fdb", "/a/a"},     {"_1.fdb", "_1"},        {"/a/a_1b.fdb", "/a/a_1b"},
        {"/a/b_2_3.fdb", "/a/b_2"},
    };
    for (const row &r : bases)
        EXPECT_EQ(ArchiveSeriesBase(r.path), r.base) << r.path;

    std::vector<std::string> sorted = {file("a_1.fdb", 10), file("a_2.fdb", 10),
                                       file("a_3.fdb", 9), file("a_x.fdb", 20),
                                       (dir.path() / "a_y.fdb").string(), file("b_1.fdb", 50)};
    std::vector<size_t> members;
    FindArchiveSeries(sorted, 0, &members);
    // a_3 is smaller; a_y cannot be measured and counts; b_1 is another series.
    EXPECT_EQ(members, (std::vector<size_t>{1, 3, 4}));
    FindArchiveSeries(sorted, 3, &members); // a_x: its own base, only itself
    EXPECT_TRUE(members.empty());
    FindArchiveSeries(sorted, 4, &members); // a_y unreadable: its size counts as 0
    EXPECT_TRUE(members.empty());
}

namespace {

struct cleanup_sink {
    std::vector<int> percents;
    int cancel_at = -1; // the report whose answer is cancel
    static int call(void *user, int kind, int value, uint32_t, const void *) {
        auto *self = static_cast<cleanup_sink *>(user);
        EXPECT_EQ(kind, 1);
        self->percents.push_back(value);
        return static_cast<int>(self->percents.size()) - 1 == self->cancel_at
                   ? PROGRESS_ANSWER_CANCEL
                   : 0;
    }
};

} // namespace

// Archives made by the database layer: a copy of the first file of the series is deleted; a
// file of the series with records the first lacks stays (and the first stays, since that file
// lacks some of its records too); a copy in another series is not compared. What stays still
// reads with isql-fb.
TEST_F(ArchiveSeries, ContainedCopiesAreDeleted) {
    const std::string work = dir.path().string();
    const int32_t t0 = 1600000000;
    const std::string a1 = (dir.path() / "arch_1.fdb").string();
    const std::string a2 = (dir.path() / "arch_2.fdb").string();
    const std::string a3 = (dir.path() / "arch_3.fdb").string();
    const std::string other = (dir.path() / "other.fdb").string();
    shell_test::write_archive(a1, "S/dev/T", t0, 30);
    fs::copy_file(a1, a2); // the same records
    shell_test::write_archive(a3, "S/dev/T", t0 + 600, 30); // ten newer, ten older missing
    fs::copy_file(a1, other);                          // another series
    write_text(dir.path() / "sub.fdb" / "x", "a folder is no file");

    archive_cleanup_t c;
    c.has_local_site = true;
    c.folder = dir.path().string();
    std::vector<std::string> lines;
    c.log = [&](const char *line) { lines.emplace_back(line); };
    cleanup_sink sink;
    const vqxs_host_sink_t progress{&cleanup_sink::call, &sink};
    EXPECT_EQ(RemoveArchivedDuplicates(&c, &progress), 0);

    EXPECT_EQ(c.deleted, (std::vector<std::string>{a2}));
    EXPECT_FALSE(fs::exists(a2));
    ASSERT_TRUE(fs::exists(a1));
    ASSERT_TRUE(fs::exists(a3));
    EXPECT_TRUE(fs::exists(other));
    EXPECT_EQ(shell_test::count_records(a1, "S/dev/T", t0, t0 + 3600, work), 30);
    EXPECT_EQ(shell_test::count_records(a3, "S/dev/T", t0, t0 + 3600, work), 30);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "RemoveArchivedDuplicates start");
    EXPECT_EQ(lines.back(), "RemoveArchivedDuplicates end");
    EXPECT_EQ(vqx_test::count_of(
                  [&] {
                      std::string all;
                      for (auto &l : lines) all += l + "\n";
                      return all;
                  }(),
                  "RemoveArchivedDuplicates, file2: fdb:" + a2),
              1u);
    // The deleted member is not examined as a first file, but its turn is still logged.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "RemoveArchivedDuplicates, file1 start: " + a2),
              lines.end());
    EXPECT_EQ(std::find(lines.begin(), lines.end(), "RemoveArchivedDuplicates, file1 end: " + a2),
              lines.end());
    // Percentages rise and stay below 100.
    ASSERT_FALSE(sink.percents.empty());
    EXPECT_TRUE(std::is_sorted(sink.percents.begin(), sink.percents.end()));
    EXPECT_LE(sink.percents.back(), 99);

    // A cancel at the first report deletes nothing more; without a local site nothing runs.
    fs::copy_file(a1, a2);
    archive_cleanup_t again = c;
    again.deleted.clear();
    cleanup_sink stop;
    stop.cancel_at = 0;
    const vqxs_host_sink_t stopping{&cleanup_sink::call, &stop};
    EXPECT_EQ(RemoveArchivedDuplicates(&again, &stopping), 0);
    EXPECT_TRUE(again.deleted.empty());
    EXPECT_EQ(stop.percents.size(), 1u);
    again.has_local_site = false;
    EXPECT_EQ(RemoveArchivedDuplicates(&again, &progress), 0);
    EXPECT_TRUE(fs::exists(a2));
}

namespace {

fs::path backup_server_archive() {
    static vqx_test::temp_dir archive{"shell-backup-archive-"};
    return archive.path();
}

class BackupEngine : public vqxc_test::engine_suite<BackupEngine> {
  public:
    static vqxc_test::server_options options() {
        vqxc_test::server_options o;
        o.rows = {{"archive", "dir", backup_server_archive().string()}};
        return o;
    }

  protected:
    BackupEngine() { engine_site_use_window(host_); }
    ~BackupEngine() override { engine_site_release(site_, parts_); }

    engine_site_host host_{"shell-backup-home-"};
    engine_site_ids ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
};

} // namespace

// A connected local site is asked for the cache copy (command 41), also while its engine runs:
// the copy is a database file that isql-fb reads; nothing is left in the server's archive.
TEST_F(BackupEngine, ConnectedSiteWritesTheCacheCopy) {
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    vqx_test::temp_dir dir{"shell-backup-target-"};
    app_backup_env_t env;
    env.backup_dir = QString::fromStdString((dir.path() / "backup").string());
    env.cache_dir = QString::fromStdString((dir.path() / "cache").string());
    env.local_site = site_.get();
    env.server_archive_dir = QString::fromStdString(backup_server_archive().string());
    env.engine_running = true;
    vqxw::message_box_script boxes;
    QString made;
    ASSERT_TRUE(app_backup_config(env, QString(), false, true, &made));
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes()[0].text.toStdString();
    const std::string copy = made.toStdString() + "/cache_fdb.dat";
    ASSERT_TRUE(fs::exists(copy)) << server_->output();
    const std::string out = vqx_test::isql(copy, "SELECT 'N=' || COUNT(*) || '|' FROM tables;",
                                           dir.path().string(), vqxdb_fdb_default_password());
    EXPECT_NE(out.find("N="), std::string::npos) << out;
    EXPECT_TRUE(fs::is_empty(backup_server_archive()));
}
