// File operations of the application on the local installation: the backup of the
// configuration (and of the local data cache) into a dated folder, and the clean-up of archive
// database files whose records another archive file of the same series already holds.
//
// The backup copies the client configuration, the server configuration and the user-screen
// tree, then the data cache. The cache is written by a running engine, so its copy is asked of
// the local site's server (command 41, in that site's wait dialog) whenever the local site is
// connected, in-process or through the local service alike; the file is copied directly only
// when no local engine runs. The server leaves its copy in its archive folder under a name of
// the backup's own, from where it is moved into the backup folder.
//
// The clean-up (RemoveArchivedDuplicates) is the body of a wait dialog's worker: it opens the
// archive files through the database layer, compares each file with the later members of its
// series and deletes a member whose every record the first file holds.
//
// Threads: the backup runs on the user-interface thread; the clean-up on the wait dialog's
// worker, reaching the user interface only through its progress record and the log function.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/vqxs.h"

class CSite;
class CSiteList;
class QWidget;

// The folder stamp of a backup: "YY.MM.DD_hh.mm" of the local time of now (seconds since
// 1970), or "_" when the local time cannot be had.
std::string app_backup_stamp(uint32_t now);
// "<backup_dir>/backup_<stamp>", or with "v2", "v3", ... behind it while the path exists.
QString app_backup_folder(const QString &backup_dir, const std::string &stamp);

// What a backup works on.
struct app_backup_env_t {
    QString backup_dir;    // where the dated folders are made
    QString client_config; // "vqxc.cfg"
    QString etc_dir;       // holds "vqxs.cfg"
    QString screens_dir;   // the user-screen tree
    QString cache_dir;     // holds "cache_fdb.dat"
    // The local site (in-process or the local service), may be null.
    CSite *local_site = nullptr;
    // The folder where the local server leaves a database copy (its archive folder).
    QString server_archive_dir;
    // A local engine runs (the local service, or the in-process server).
    bool engine_running = false;
    QWidget *parent = nullptr;
};

// The backup: into target when it is not empty (used as it is, not created), else into a new
// dated folder of env.backup_dir (made with its parents). With config: "vqxc.cfg" and
// "vqxs.cfg" when they exist and the user-screen tree when it exists; with database the data
// cache. True on success; false after the error box of the failing step (a failed copy by the
// server is shown and passed over). *made (may be null) receives the folder.
bool app_backup_config(const app_backup_env_t &env, const QString &target, bool config,
                       bool database, QString *made = nullptr);

// The archive folder of a local server: the value "dir" of its section "archive" while the site
// is connected and the value is not empty, else data_dir.
QString app_local_archive_folder(CSite *site, const QString &data_dir);

// The clean-up's record, handed to RemoveArchivedDuplicates as the worker's data.
struct archive_cleanup_t {
    // False when there is no local site: the clean-up then returns at once.
    bool has_local_site = false;
    std::string folder; // the archive folder
    // One line of the local sites' client logs (may be empty).
    std::function<void(const char *line)> log;
    // Filled by the run: the files deleted, in order.
    std::vector<std::string> deleted;
};
// The record for the site list's local site (the local service allowed), made on the
// user-interface thread before the run: its archive folder and its client log as the log (the
// lines CApp::LogToLocalSites writes; the wait dialog is modal, so the site stays meanwhile).
archive_cleanup_t ArchiveCleanupFor(CSiteList *sites, const QString &data_dir);

// The members of the series of sorted[file]: the indices of the other files whose path begins
// with the series' base name and whose size is at least that of sorted[file] (a size that
// cannot be read counts as a member; the first file's as 0). The base name is the path without
// its extension (its last 4 characters), ended before a '_' at a position above 0 that only
// digits follow up to the extension.
void FindArchiveSeries(const std::vector<std::string> &sorted, size_t file,
                       std::vector<size_t> *out);
// The series' base name of a path (see FindArchiveSeries).
std::string ArchiveSeriesBase(const std::string &path);

// The percentages a wait dialog's worker reports (kind 1), each only when it differs from the
// last one, at most 99; a cancel answer (0x20000006) is remembered. callback is the database
// layer's progress function over it (its cancel answer for a cancelled run).
class worker_percent {
  public:
    explicit worker_percent(const vqxs_host_sink_t *sink) : sink_(sink) {}
    // False once cancelled.
    bool report(int percent);
    bool cancelled() const { return cancelled_; }
    static int callback(void *user, int code, int percent, int b, void *ptr);

  private:
    const vqxs_host_sink_t *sink_;
    int last_ = -1;
    bool cancelled_ = false;
};

// The data files ("*.fdb", folders left out) directly in folder, sorted by path; none when the
// folder cannot be read.
std::vector<std::string> ArchiveDataFiles(const std::string &folder);

// The worker body: data is an archive_cleanup_t. Always 0; a cancel answer of the progress
// record (0x20000006) ends the run.
int RemoveArchivedDuplicates(void *data, const vqxs_host_sink_t *progress);
