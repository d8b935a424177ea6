/*
 * Copies configuration files, user screens and the data cache into a backup folder, and removes
 * archive databases that a comparison with a file of the same series finds covered.
 * CApp::BackupConfig gathers paths and engine state into an environment record; app_backup_config
 * then works from that record alone, configuration before cache. The clean-up starts from a record
 * made by ArchiveCleanupFor, which RemoveArchivedDuplicates receives as an untyped pointer. It
 * lists the files once, and that sorted list gives the indices that the series search and the
 * deleted flags share. One worker_percent carries progress and the remembered cancel answer
 * through the whole run.
 */
#include "shell/backup.h"

#include <unistd.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>

#include "common/sys/file.h"
#include "common/sys/time.h"
#include "controls/controls_string_ids.h"
#include "controls/error_box.h"
#include "db/copy.h"
#include "db/vqxdb.h"
#include "shell/app.h"
#include "shell/shell_string_ids.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_list.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

const char backup_client_config[] = "vqxc.cfg";
const char backup_server_config[] = "vqxs.cfg";
const char backup_cache_file[] = "cache_fdb.dat";

// Whether path is folder or lies inside it.
bool backup_inside(const QString &path, const QString &folder) {
    // Both paths are made absolute and cleaned first, so "." and ".." parts or a trailing slash do
    // not affect the text comparison.
    const QString inner = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString outer = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The added slash keeps siblings apart: "/data/screens2" begins with "/data/screens" but not
    // with "/data/screens/".
    return inner == outer || inner.startsWith(outer + QLatin1Char('/'));
}

bool backup_exists(const QString &path) {
    return sys_file_exists(path.toUtf8().constData(), 0) ||
           sys_is_directory(path.toUtf8().constData());
}

void backup_error_box(QWidget *parent, unsigned string_id) {
    vqxw::message_box(parent, vqxw::load_string(string_id), QString(), vqxw::MB_ICONERROR);
}

// Copies from into to; false after the error box of string 357 with shown.
bool backup_copy_file(const QString &from, const QString &to, const QString &shown) {
    int rc = sys_file_copy(from.toUtf8().constData(), to.toUtf8().constData());
    if (rc == 0) return true;
    ShowErrorMessage(static_cast<uint32_t>(rc), vqxw::IDS_COPY_FILE_FAILED, shown);
    return false;
}

// The copy of the data cache by the local site's server: it writes the copy into its archive
// folder under a name of ours, which is then moved into the backup folder.
bool backup_database_by_server(const app_backup_env_t &env, const QString &target) {
    static std::atomic<unsigned> counter{0};
    char name[96];
    // Time, process id and a counter keep names apart, even for two backups within one second in
    // the same process. The name ends in ".dat", so ArchiveDataFiles passes over a copy still
    // lying in the archive folder.
    snprintf(name, sizeof name, "cache_fdb.%u.%ld.%u.dat", static_cast<unsigned>(sys_time_now()),
             static_cast<long>(getpid()), counter++);
    CSiteProgress progress(env.local_site, env.parent);
    int rc = progress.Files().BackupDatabase(name);
    if (rc == 0) {
        const QString made = env.server_archive_dir + QLatin1Char('/') + QString::fromUtf8(name);
        // An earlier copy at the target is removed before the move; this matters when the caller
        // names an existing backup folder.
        sys_file_delete(target.toUtf8().constData());
        rc = sys_file_move(made.toUtf8().constData(), target.toUtf8().constData());
        // When the move fails, the server's copy is removed so that it does not stay behind in the
        // archive folder.
        if (rc != 0) sys_file_delete(made.toUtf8().constData());
    }
    return rc == 0;
}

} // namespace

std::string app_backup_stamp(uint32_t now) {
    struct tm t;
    if (sys_localtime(&t, &now) != 0) return "_";
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, so 5 March 2024, 14:07 has tm_year 124 and
    // tm_mon 2 and gives "24.03.05_14.07". The stamp stops at minutes, so two backups in one
    // minute share it and app_backup_folder must tell them apart.
    snprintf(text, sizeof text, "%02u.%02u.%02u_%02u.%02u", static_cast<unsigned>(t.tm_year % 100),
             static_cast<unsigned>(t.tm_mon + 1), static_cast<unsigned>(t.tm_mday),
             static_cast<unsigned>(t.tm_hour), static_cast<unsigned>(t.tm_min));
    return text;
}

QString app_backup_folder(const QString &backup_dir, const std::string &stamp) {
    const QString base = backup_dir + QStringLiteral("/backup_") + QString::fromStdString(stamp);
    QString path = base;
    // Counting starts at 2 because the plain name stands for the first backup: with "backup_X" and
    // "backup_Xv2" present the result is "backup_Xv3". A plain file of that name blocks it just as
    // a folder does.
    for (int n = 2; backup_exists(path); ++n)
        path = base + QStringLiteral("v%1").arg(n);
    return path;
}

bool app_backup_config(const app_backup_env_t &env, const QString &target, bool config,
                       bool database, QString *made) {
    QString folder = target;
    if (folder.isEmpty()) {
        folder = app_backup_folder(env.backup_dir, app_backup_stamp(sys_time_now()));
        int rc = sys_mkdir_recursive(folder.toUtf8().constData());
        if (rc != 0) {
            ShowErrorMessage(static_cast<uint32_t>(rc), vqxw::IDS_BACKUP_MKDIR_FAILED, folder);
            return false;
        }
    }
    // Set before any copying, so the caller learns the folder even when a later step fails; it
    // stays untouched when the folder could not be created.
    if (made != nullptr) *made = folder;
    if (config) {
        const QString client_copy = folder + QLatin1Char('/') + backup_client_config;
        // A missing file is skipped, while a failed copy ends the backup at once, leaving what was
        // copied so far in the folder and the cache step not reached.
        if (backup_exists(env.client_config) &&
            !backup_copy_file(env.client_config, client_copy, client_copy))
            return false;
        const QString server = env.etc_dir + QLatin1Char('/') + backup_server_config;
        if (backup_exists(server) &&
            !backup_copy_file(server, folder + QLatin1Char('/') + backup_server_config, server))
            return false;
        // A fresh installation has no user screens yet: nothing to copy is no failure. An
        // installation without its own data directory keeps everything in the program folder,
        // the backups too: that folder is no screen tree of its own, and copying it would copy
        // the backup into itself.
        if (sys_is_directory(env.screens_dir.toUtf8().constData()) &&
            !backup_inside(folder, env.screens_dir) &&
            sys_copy_tree(env.screens_dir.toUtf8().constData(), folder.toUtf8().constData()) != 0) {
            backup_error_box(env.parent, vqxw::IDS_BACKUP_SCREENS_FAILED);
            return false;
        }
    }
    if (database) {
        const QString copy = folder + QLatin1Char('/') + backup_cache_file;
        const QString cache = env.cache_dir + QLatin1Char('/') + backup_cache_file;
        // The order of the branches matters: a connected site is asked even though its engine is
        // running, and the running engine rules out a copy only when there is no such connection.
        // In both of the box-only cases the function still returns true.
        if (env.local_site != nullptr && env.local_site->IsConnected()) {
            if (!backup_database_by_server(env, copy))
                backup_error_box(env.parent, vqxw::IDS_BACKUP_DATABASE_FAILED);
        } else if (env.engine_running) {
            // The engine writes the cache while it runs and no site can ask it for a copy: a
            // file-by-file copy could be torn, so none is made.
            backup_error_box(env.parent, vqxw::IDS_BACKUP_DATABASE_FAILED);
        } else if (backup_exists(cache) && !backup_copy_file(cache, copy, cache)) {
            return false;
        }
    }
    return true;
}

QString app_local_archive_folder(CSite *site, const QString &data_dir) {
    // The setting is read through the site's configuration, so a disconnected site falls back to
    // data_dir just like an empty value.
    if (site != nullptr && site->IsConnected()) {
        const std::string dir = site->Config().GetConfigValue("archive", "dir");
        if (!dir.empty()) return QString::fromStdString(dir);
    }
    return data_dir;
}

archive_cleanup_t ArchiveCleanupFor(CSiteList *sites, const QString &data_dir) {
    archive_cleanup_t c;
    CSite *site = sites != nullptr ? sites->FindLocal(true) : nullptr;
    c.has_local_site = site != nullptr;
    if (site == nullptr) return c;
    c.folder = app_local_archive_folder(site, data_dir).toStdString();
    // The function keeps this bare pointer, not the site, so the log must outlive the record.
    vqxc_log_t *log = site->channel()->log;
    // The line goes in as an argument and not as the format, because file names in it may contain
    // percent signs.
    c.log = [log](const char *line) { vqxc_log_line(log, "%s", line); };
    return c;
}

std::string ArchiveSeriesBase(const std::string &path) {
    // An empty base would match every path in FindArchiveSeries. Paths from ArchiveDataFiles have
    // at least five characters, a slash and ".fdb", so the clean-up does not get here.
    if (path.size() < 4) return std::string();
    std::string base = path.substr(0, path.size() - 4);
    // "/a/log_12.fdb" gives "/a/log", while "/a/log_x.fdb" keeps "/a/log_x". Only the last number
    // goes: "/a/log_1_2.fdb" gives "/a/log_1". With "/my_1/log.fdb" the last '_' lies in the
    // folder name, but "1/log" is not all digits, so nothing is cut. No digits at all also passes:
    // "/a/log_.fdb" gives "/a/log".
    const size_t bar = base.rfind('_');
    if (bar != std::string::npos && bar > 0 &&
        std::all_of(base.begin() + static_cast<std::ptrdiff_t>(bar) + 1, base.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
        base.resize(bar);
    return base;
}

void FindArchiveSeries(const std::vector<std::string> &sorted, size_t file,
                       std::vector<size_t> *out) {
    out->clear();
    if (file >= sorted.size()) return;
    const std::string base = ArchiveSeriesBase(sorted[file]);
    uint64_t size = 0;
    if (sys_file_size(sorted[file].c_str(), &size) != 0) size = 0;
    for (size_t i = 0; i < sorted.size(); ++i) {
        // The match is a plain prefix test on the whole path, and a path shorter than the base
        // never matches.
        if (i == file || sorted[i].compare(0, base.size(), base) != 0) continue;
        uint64_t other = 0;
        // With log.fdb at 10 MB, log_1.fdb at 12 MB and log_2.fdb at 8 MB, the series of log.fdb
        // holds just log_1.fdb. Files of equal size are members of each other's series.
        if (sys_file_size(sorted[i].c_str(), &other) != 0 || other >= size) out->push_back(i);
    }
}

namespace {

// fmt may hold at most one %s, filled from arg; without one the argument is ignored. Lines longer
// than 599 characters are cut.
void cleanup_log(const archive_cleanup_t &c, const char *fmt, const std::string &arg = {}) {
    if (!c.log) return;
    char line[600];
    snprintf(line, sizeof line, fmt, arg.c_str());
    c.log(line);
}

// Opens an archive file as a measurement database (read as it is: open alarm periods and the
// checksum setting left alone).
int cleanup_open(vqxdb_t *db, const std::string &path) {
    vqxdb_init(db);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    const std::string location = "fdb:" + path;
    int rc = vqxdb_open(db, location.c_str(), 0, &options, VQXDB_OPEN_KEEP_PERIODS);
    // A failed open is closed here, so callers close a database only after a return of 0.
    if (rc != 0) vqxdb_close(db);
    return rc;
}


// One file of the run with its series; false when the run must stop.
bool cleanup_one(archive_cleanup_t &c, const std::vector<std::string> &files, size_t index,
                 std::vector<bool> &deleted, worker_percent &progress, int lo, int hi) {
    std::vector<size_t> members;
    FindArchiveSeries(files, index, &members);
    // Files deleted earlier in the run are still in the list, so they are dropped here before
    // anything is opened.
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&](size_t m) { return deleted[m]; }),
                  members.end());
    if (members.empty()) return true;
    vqxdb_t first;
    // A file that cannot be opened does not stop the run; it is just not used for comparison.
    if (cleanup_open(&first, files[index]) != 0) return true;
    const int span = hi - lo;
    if (!progress.report(lo + span / 3)) {
        vqxdb_close(&first);
        return false;
    }
    bool go_on = true;
    // A third of the span goes to opening the first file, the rest is divided among the members.
    // For lo 25, hi 50 and two members, the report after opening is 33, share is 8, and the
    // members start at 33 and 41.
    const int share = members.empty() ? 0 : (span - span / 3) / static_cast<int>(members.size());
    for (size_t k = 0; k < members.size() && go_on; ++k) {
        const size_t m = members[k];
        const int from = lo + span / 3 + static_cast<int>(k) * share;
        cleanup_log(c, "RemoveArchivedDuplicates, file2: %s", "fdb:" + files[m]);
        vqxdb_t member;
        if (cleanup_open(&member, files[m]) != 0) continue;
        if (!progress.report(from + share / 2)) {
            vqxdb_close(&member);
            go_on = false;
            break;
        }
        // The comparison reports within the second half of the member's share: 37 to 41 for the
        // first member in the example above.
        const vqxdb_copy_progress_t compare_progress{&worker_percent::callback, &progress,
                                                     from + share / 2, from + share};
        uint8_t same = 0;
        int rc = vqxdb_compare(&first, &member, 0, 0x7fffffff, &same, &compare_progress);
        vqxdb_close(&member);
        // Cancellation is tested before the result is used, so a comparison that finished with a
        // match still deletes nothing once the user has cancelled.
        if (rc == VQXDB_E_CANCELLED || progress.cancelled()) {
            go_on = false;
            break;
        }
        // A failed comparison leaves the member in place, whatever same holds.
        if (rc == 0 && same == 1) {
            // The flag is set even if the deletion then fails, so the file is neither compared
            // again nor used as a first file later; c.deleted lists just the files really removed.
            deleted[m] = true;
            if (sys_file_delete(files[m].c_str()) == 0) c.deleted.push_back(files[m]);
        }
    }
    vqxdb_close(&first);
    cleanup_log(c, "RemoveArchivedDuplicates, file1 end: %s", files[index]);
    return go_on;
}

} // namespace

bool worker_percent::report(int percent) {
    percent = std::min(percent, 99);
    // An unchanged percentage skips the sink but still returns the remembered cancel state, so
    // callers can rely on the result each time.
    if (percent == last_) return !cancelled_;
    last_ = percent;
    if (sink_ != nullptr && sink_->callback != nullptr &&
        sink_->callback(sink_->user_data, 1, percent, 0, nullptr) == PROGRESS_ANSWER_CANCEL)
        cancelled_ = true;
    return !cancelled_;
}

int worker_percent::callback(void *user, int, int percent, int, void *) {
    // Turns the bool of report into the database layer's convention, where 0 means go on; user
    // must be the worker_percent given in the progress record.
    return static_cast<worker_percent *>(user)->report(percent) ? 0 : VQXDB_E_CANCELLED;
}

int RemoveArchivedDuplicates(void *data, const vqxs_host_sink_t *sink) {
    auto &c = *static_cast<archive_cleanup_t *>(data);
    cleanup_log(c, "RemoveArchivedDuplicates start");
    if (!c.has_local_site) return 0;
    const std::vector<std::string> files = ArchiveDataFiles(c.folder);
    worker_percent progress(sink);
    std::vector<bool> deleted(files.size(), false);
    const int count = static_cast<int>(files.size());
    for (int n = 1; n <= count && !progress.cancelled(); ++n) {
        const size_t index = static_cast<size_t>(n - 1);
        // Dividing by count + 1 leaves room at both ends: three files start at 25, 50 and 75, and
        // the last one's upper bound of 100 is held at 99.
        const int lo = std::min(n * 100 / (count + 1), 99);
        const int hi = std::min((n + 1) * 100 / (count + 1), 99);
        if (!progress.report(lo)) break;
        cleanup_log(c, "RemoveArchivedDuplicates, file1 start: %s", files[index]);
        if (deleted[index]) continue;
        try {
            if (!cleanup_one(c, files, index, deleted, progress, lo, hi)) break;
        } catch (const std::exception &) {
            cleanup_log(c, "RemoveArchivedDuplicates error");
        }
    }
    cleanup_log(c, "RemoveArchivedDuplicates end");
    return 0;
}

bool CApp::BackupConfig(const QString &folder, bool config, bool database) {
    app_backup_env_t env;
    env.backup_dir = Path(APP_PATH_BACKUP);
    env.client_config = ClientConfigPath();
    env.etc_dir = Path(APP_PATH_ETC);
    env.screens_dir = Path(APP_PATH_USER_SCREENS);
    env.cache_dir = Path(APP_PATH_CACHE);
    CSiteList *sites = GetSiteList();
    env.local_site = sites != nullptr ? sites->FindLocal(true) : nullptr;
    env.server_archive_dir = app_local_archive_folder(env.local_site, Path(APP_PATH_DATA));
    // An in-process site counts as a running engine only while connected. The host is queried only
    // when a service object or a service runner hook is present.
    const bool in_process_runs = env.local_site != nullptr && env.local_site->IsInProcess() &&
                                 env.local_site->IsConnected(true);
    const bool can_ask_service = service_ != nullptr || hooks_.service_runner != nullptr;
    env.engine_running = in_process_runs || (can_ask_service && IsHostRunning());
    env.parent = main_frame_;
    return app_backup_config(env, folder, config, database);
}

void CApp::LogToLocalSites(const char *text) {
    CSiteList *sites = GetSiteList();
    CSite *site = sites != nullptr ? sites->FindLocal(true) : nullptr;
    if (site != nullptr) vqxc_log_line(site->channel()->log, "%s", text);
}

std::vector<std::string> ArchiveDataFiles(const std::string &folder) {
    std::vector<std::string> files;
    sys_dir_t dir;
    if (sys_dir_open(&dir, folder.c_str()) != 0) return files;
    const char *name = nullptr;
    // A read error ends the listing like the end of the folder does, and the files found so far
    // are used.
    while (sys_dir_read(&dir, &name) == 0 && name != nullptr) {
        const size_t n = strlen(name);
        // The extension must match in case, so "a.FDB" is left out.
        if (n < 4 || strcmp(name + n - 4, ".fdb") != 0) continue;
        std::string path = folder + "/" + name;
        if (!sys_is_directory(path.c_str())) files.push_back(std::move(path));
    }
    sys_dir_close(&dir);
    // The order decides which file of a series is compared first and so tends to survive. It goes
    // by bytes, not by number: "log.fdb" comes before "log_1.fdb", and "log_10.fdb" before
    // "log_2.fdb".
    std::sort(files.begin(), files.end());
    return files;
}
