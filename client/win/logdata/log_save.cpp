// Saving, appending, deleting and the SWAT export of logged data (log_save.h, log_document.h).
#include "logdata/log_save.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "controls/controls_string_ids.h"
#include "controls/folder_dialog.h"
#include "db/copy.h"
#include "db/infostr.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/log_document.h"
#include "logdata/log_export_dialog.h"
#include "logdata/logdata_command_ids.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "ui/command.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// Table types never copied into a data file: 7, 12, 16, 20 and 21 (the server's own tables).
bool logsave_copied_type(int32_t type)
{
    return type != 7 && type != 12 && type != 16 && type != 20 && type != 21;
}

// Code of a lock refused to the copy.
constexpr int kLogSaveLockFailed = 67;

// Guards the chooser below, which LogDataSetFileChooser replaces and LogDataChooseDataFile copies.
std::mutex logsave_mutex;
log_file_chooser_t &logsave_chooser()
{
    static log_file_chooser_t chooser;
    return chooser;
}

struct logsave_kind_t {
    const char *file;
    const char *word;
};
// Indexed by kind - 1. The order must agree with the cases of WriteSwatLine and with the dialog's
// m_names, which use the same kinds 1 to 5.
const logsave_kind_t logsave_kinds[kSwatKinds] = {
    {"swat.tmp", "Temperature"}, {"swat.hmd", "Humidity"}, {"swat.wnd", "Wind"},
    {"swat.slr", "Solar radiation"}, {"swat.pcp", "Precipitation"},
};

// A name for the new file beside path that nothing else has.
std::string logsave_temp_path(const std::string &path)
{
    // Process id and counter together keep names apart between processes and between threads of
    // one process: "/d/a.fdb" may give "/d/.a.fdb.1234.0.part". The file must lie in the folder of
    // the final one, because rename does not work across file systems. logsave_remove_stale parses
    // this form, so the two change together.
    static std::atomic<unsigned> counter{0};
    const QFileInfo info(QString::fromStdString(path));
    const std::string folder = info.absolutePath().toStdString();
    const std::string name = info.fileName().toStdString();
    for (;;) {
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%ld.%u.part", static_cast<long>(getpid()),
                      counter.fetch_add(1));
        std::string candidate = folder + "/." + name + suffix;
        if (access(candidate.c_str(), F_OK) != 0) return candidate;
    }
}

// Removes the new files that saves to path left behind when their process died before the
// rename (".<name>.<pid>.<n>.part" of a process that is gone).
void logsave_remove_stale(const std::string &path)
{
    const QFileInfo info(QString::fromStdString(path));
    const QDir folder = info.absoluteDir();
    const QString prefix = QLatin1Char('.') + info.fileName() + QLatin1Char('.');
    // The names begin with a dot, so without QDir::Hidden none of them would be listed.
    const QStringList parts = folder.entryList({prefix + QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
    for (const QString &part : parts) {
        const QStringList fields = part.mid(prefix.size()).split(QLatin1Char('.'));
        bool ok = false;
        // What follows the prefix must be exactly pid, counter and "part". For a target named "a"
        // the pattern also finds ".a.fdb.1234.0.part", but its rest splits into four fields, so
        // the new file of another target is left alone. Files of this process are skipped too, as
        // another save may still be writing them.
        const long pid = fields.size() == 3 ? fields[0].toLong(&ok) : 0;
        if (!ok || pid <= 0 || pid == static_cast<long>(getpid())) continue;
        // Signal 0 sends nothing and only asks whether the process exists. Just ESRCH proves it
        // gone; a refusal such as EPERM means it lives under another user, and its file stays.
        if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            std::remove(folder.filePath(part).toStdString().c_str());
    }
}

// Makes a closed file's contents and its name in its folder durable.
int logsave_sync(const std::string &path, bool folder)
{
    // A folder can only be opened for reading, hence the separate flags. Syncing the folder is
    // what makes a rename inside it last through a crash.
    const int fd = open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return errno;
    const int rc = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return rc;
}

// Types the copy leaves to their owners: the key tables (12, 21) and the note entities (28,
// copied with their notes), as the database layer's copy does.
bool logsave_served_type(int32_t type)
{
    // Type 28 passes logsave_copied_type, so SaveToFile still asks for it in the cache; only the
    // table by table copy below leaves it out.
    return logsave_copied_type(type) && type != 28;
}

// The copy of a cache the site serves: it holds no records ("fake:"), so every table of its
// catalogue is read from the server (command 15) and written into the same table of target. A
// read or write that fails fails the copy (an empty file must not pass for the data).
int logsave_copy_served(CSite *site, vqxdb_t *target, vqxdb_t *source, int32_t from, int32_t to,
                        const log_progress_fn &progress)
{
    struct table_ref {
        int32_t type;
        std::string name, info;
    };
    // Type, name and info are copied out first, so the loop that reads the server and writes
    // target does not depend on the iterator or on table pointers of source.
    std::vector<table_ref> tables;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(source, &it); t != nullptr; t = vqxdb_table_next(source, &it))
        if (t->name != nullptr && logsave_served_type(t->type) && LogDataTableVisible(site, t->type, t->name))
            tables.push_back({t->type, t->name, t->info != nullptr ? t->info : ""});
    for (size_t i = 0; i < tables.size(); ++i) {
        // Reported before each table: four tables give 0, 25, 50 and 75. Any answer but 0 cancels
        // the copy between tables. With no tables the loop does not run, so nothing is divided by
        // zero.
        if (progress(static_cast<int>(i * 100 / tables.size())) != 0) return VQXDB_E_CANCELLED;
        const table_ref &r = tables[i];
        list_t records, days;
        list_init(&records, true);
        list_init(&days, true);
        int rc = LogDataReadSiteTable(site, r.type, r.name.c_str(), from, to, &records, &days);
        // The target is locked only after the server has answered, and for one table at a time. A
        // table without records in the range is not opened in target at all.
        if (rc == 0 && list_count(&records) != 0 && (rc = vqxdb_lock(target, true)) == 0) {
            vqxdb_table_t *t = nullptr;
            rc = vqxdb_table_open(target, &t, r.type, r.name.c_str(), r.info.empty() ? nullptr : r.info.c_str());
            if (rc == 0) rc = vqxdb_table_append_list_raw(target, t, &records, nullptr);
            // Unlocking also follows a failed open or append, so no path leaves target locked. Its
            // own error counts only when nothing failed before it.
            const int unlock = vqxdb_unlock(target);
            if (rc == 0) rc = unlock;
        }
        // Both lists are destroyed before rc is looked at, so a failing table releases them as
        // well.
        list_destroy(&records);
        list_destroy(&days);
        if (rc != 0) return rc;
    }
    return 0;
}

// The copy of the source's records of [from, to] into target on the wait dialog's worker.
int logsave_copy(CSite *site, vqxdb_t *target, vqxdb_t *source, int32_t from, int32_t to,
                 const log_progress_fn &progress)
{
    // The source stays locked for the whole copy, and both branches below come back to the one
    // unlock at the end. A refused lock gives the fixed code instead of the lock's own.
    if (vqxdb_lock(source, false) != 0) return kLogSaveLockFailed;
    int rc;
    if (LogDataServedBySite(source)) {
        // Without a site there is nowhere to read the records from, so a served cache then fails
        // the copy instead of giving an empty file.
        rc = site != nullptr ? logsave_copy_served(site, target, source, from, to, progress) : LOGDATA_E_COPY;
    } else {
        struct context {
            const log_progress_fn *progress;
        } c{&progress};
        // The callback captures nothing and reaches the progress function through the user
        // pointer. The context is a local, which is enough because the callback is needed only
        // until vqxdb_copy returns.
        const vqxdb_copy_progress_t p{[](void *user, int, int percent, int, void *) -> int {
                                          const auto *cc = static_cast<context *>(user);
                                          return (*cc->progress)(percent) != 0 ? VQXDB_E_CANCELLED : 0;
                                      },
                                      &c, 0, 100};
        rc = vqxdb_copy(target, source, nullptr, from, to, false, &p);
    }
    const int unlock = vqxdb_unlock(source);
    return rc != 0 ? rc : unlock;
}

void logsave_box(QWidget *parent, const QString &text)
{
    vqxw::message_box(parent, text, QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

} // namespace

// ---- the SWAT files ----

const char *SwatFileName(int kind)
{
    // Kinds count from 1. Any other number gives null, which ExportSwatFile takes as nothing to
    // export.
    return kind >= 1 && kind <= kSwatKinds ? logsave_kinds[kind - 1].file : nullptr;
}

std::string SwatHeader(int kind)
{
    if (kind < 1 || kind > kSwatKinds) return std::string();
    const logsave_kind_t &k = logsave_kinds[kind - 1];
    // The files keep the line ends of the model's own platform.
    return std::string(k.word) + " Input File " + k.file + " created by TOVRAN vqx\r\n" +
           "Lati    0\r\nLong    0\r\nElev    0\r\n";
}

// Appends one day's line to out and returns 1, or returns 0 and leaves out alone for an unknown
// kind. The fields have fixed widths with no separators, so the zero padding is part of the
// format. Each kind uses only some of the figures.
int WriteSwatLine(std::string &out, int kind, unsigned year, unsigned day, double minimum,
                  double maximum, double sum, unsigned count, double integral)
{
    char line[96];
    switch (kind) {
    case 1:
        // The maximum comes before the minimum, the reverse of the parameters. Day 5 of 2024 with
        // 3.5 and -1.5 gives "2024005003.5-01.5".
        std::snprintf(line, sizeof line, "%04u%03u%05.1f%05.1f\r\n", year, day, maximum, minimum);
        break;
    case 2:
    case 3:
        // The day's plain mean, each sample weighing the same: a sum of 150 over 2 samples gives
        // "0075.000". A count of 0 gives 0 instead of a division by zero.
        std::snprintf(line, sizeof line, "%04u%03u%08.3f\r\n", year, day,
                      count != 0 ? sum / count : 0.0);
        break;
    case 4:
        // The integral is value times seconds, scaled down by a million: 500 held for 36000
        // seconds is 18000000 and prints as "0018.000".
        std::snprintf(line, sizeof line, "%04u%03u%08.3f\r\n", year, day, integral / 1000000.0);
        break;
    case 5:
        std::snprintf(line, sizeof line, "%04u%03u%05.1f\r\n", year, day, sum);
        break;
    default:
        return 0;
    }
    out += line;
    return 1;
}

// Gathers one day at a time and writes its line when a sample of another day arrives, then once
// more after the loop for the last day. The samples must be in time order, or a day met twice
// would get two lines. Days without samples get no line, and no samples at all give an empty text.
std::string SwatDayLines(int kind, const std::vector<swat_sample_t> &samples)
{
    std::string out;
    bool open = false, first = true;
    int year = 0, day = 0;
    double minimum = 0, maximum = 0, sum = 0, integral = 0;
    unsigned count = 0;
    int32_t previous = 0;
    for (const swat_sample_t &s : samples) {
        const time_t t = s.time;
        struct tm local {};
        localtime_r(&t, &local);
        // The year is compared as well as the day, so equal days of two years do not merge.
        // tm_yday counts from 0, so 1 January becomes day 1. The days are those of local time.
        const bool new_day = !open || local.tm_year + 1900 != year || local.tm_yday + 1 != day;
        if (new_day) {
            if (open)
                WriteSwatLine(out, kind, static_cast<unsigned>(year), static_cast<unsigned>(day),
                              minimum, maximum, sum, count, integral);
            open = true;
            year = local.tm_year + 1900;
            day = local.tm_yday + 1;
            // Both extremes start from the day's first value; starting from 0 would give a day of
            // only positive values a minimum of 0.
            minimum = maximum = s.value;
            sum = integral = 0;
            count = 0;
        }
        sum += s.value;
        minimum = std::min(minimum, s.value);
        maximum = std::max(maximum, s.value);
        ++count;
        if (!first) {
            // Each value counts for the time leading up to it. The first sample of a later day
            // counts from midnight, so a gap of several days does not put all its seconds into one
            // day: a value of 100 at 00:10 adds 100 * 600. The very first sample has nothing
            // before it and adds nothing.
            const int64_t since = new_day ? static_cast<int64_t>(s.time) - LocalMidnight(s.time)
                                          : static_cast<int64_t>(s.time) - previous;
            integral += s.value * static_cast<double>(since);
        }
        first = false;
        previous = s.time;
    }
    if (open)
        WriteSwatLine(out, kind, static_cast<unsigned>(year), static_cast<unsigned>(day), minimum,
                      maximum, sum, count, integral);
    return out;
}

// Writes one file and returns 1, or returns 0 on failure, which ends the export in OnExportSwat.
// Failures to open, read or write are reported here, so the caller shows nothing itself.
int CDocLogData::ExportSwatFile(int kind, const QString &folder, vqxdb_table_t *table, int32_t from,
                                int32_t to, QWidget *parent)
{
    const char *name = SwatFileName(kind);
    if (name == nullptr || table == nullptr) return 0;
    const QString path = folder + QLatin1Char('/') + QLatin1String(name);
    const std::string file = path.toStdString();
    // Binary mode keeps the "\r\n" line ends as they are built. Opening before the read reports an
    // unusable folder at once, but it also empties a file already there.
    FILE *f = std::fopen(file.c_str(), "wb");
    if (f == nullptr) {
        logsave_box(parent, vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_SWAT_OPEN_ERROR), path));
        return 0;
    }
    list_t records, days;
    list_init(&records, true);
    list_init(&days, true);
    const int rc = ReadLogDataTable(GetSite(), GetDatabase(), table, from, to, &records, &days);
    if (rc != 0) {
        list_destroy(&records);
        list_destroy(&days);
        std::fclose(f);
        // A file of the header alone would pass for a range without data.
        std::remove(file.c_str());
        logsave_box(parent, vqxw::load_string(vqxw::IDS_LOGDATA_SWAT_READ_ERROR));
        return 0;
    }
    // Entries in days only bring up a warning; the export goes on with the records that were read.
    if (list_count(&days) != 0)
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_GRAPH_INTEGRITY), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
    vqxdb_info_t info;
    if (vqxdb_info_parse(&info, table->info) != 0) std::memset(&info, 0, sizeof info);
    std::vector<swat_sample_t> samples;
    samples.reserve(list_count(&records));
    // list_next moves n on, so the loop has no step of its own and the invalid readings below can
    // be skipped with a plain continue.
    for (list_node_t *n = list_first(&records); n != nullptr;) {
        // A history record: the time (u32) and the value cell.
        const auto *r = static_cast<const uint8_t *>(list_next(&records, &n));
        uint32_t time = 0;
        // Copied byte by byte because a record in the list need not be aligned for a 32-bit read.
        std::memcpy(&time, r, sizeof time);
        const uint8_t *cell = r + sizeof time;
        double v = 0;
        // Invalid readings are no weather: left out.
        if (!vqxdb_value_is_valid(cell, &info) || !vqxdb_value_to_double(cell, &info, &v, false) ||
            !std::isfinite(v))
            continue;
        samples.push_back({static_cast<int32_t>(time), v});
    }
    list_destroy(&records);
    list_destroy(&days);
    const std::string text = SwatHeader(kind) + SwatDayLines(kind, samples);
    // fflush must come before fsync, which sees only what has left the stdio buffer. The close
    // stands apart from this chain so that it also happens after a failed write.
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() &&
                         std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::remove(file.c_str());
        logsave_box(parent, vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_SWAT_WRITE_ERROR), path));
        return 0;
    }
    return 1;
}

// ---- the document's commands ----

bool CDocLogData::GetDataSpan(int32_t *begin, int32_t *end)
{
    *begin = *end = 0;
    if (GetDatabase() == nullptr) return false;
    CLogDataLock lock(GetDatabase());
    if (!lock.Lock()) return false;
    // The -1 marks a time that was not found, and the clamp at the end turns it into 0.
    int32_t b = -1, e = -1;
    int rc = vqxdb_table_get_time_min(GetDatabase(), nullptr, &b);
    if (rc == 0) rc = vqxdb_table_get_time_max(GetDatabase(), nullptr, &e);
    // The error is shown only after the unlock, so the database is not held while the user reads
    // the message.
    if (!lock.Unlock()) return false;
    if (rc != 0) {
        ShowDatabaseError(GetDatabase(), rc, QString());
        return false;
    }
    *begin = std::max(0, b);
    *end = std::max(0, e);
    return true;
}

// Returns 0 when saved, -1 when the user backs out at a question, or an error code. A new file is
// built under a temporary name and renamed at the end, so the old one survives any failure; an
// append writes straight into the chosen file.
int CDocLogData::SaveToFile(const QString &path, int32_t from, int32_t to, bool append, QWidget *parent)
{
    vqxdb_t *source = GetDatabase();
    if (source == nullptr) return LOGDATA_E_INPUT;
    CSite *site = GetSite();
    // What the cache must hold first: every table but the server's own and those the user may
    // not see.
    std::vector<log_cache_request_t> requests;
    {
        // The inner block limits the lock to collecting the requests; it is released before
        // UpdateCache runs. The names are copied into the requests for the same reason.
        CLogDataLock lock(source);
        if (!lock.Lock()) return LOGDATA_E_CACHE;
        vqxdb_iter_t it;
        for (vqxdb_table_t *t = vqxdb_table_first(source, &it); t != nullptr;
             t = vqxdb_table_next(source, &it)) {
            if (!logsave_copied_type(t->type)) continue;
            if (site != nullptr && !LogDataTableVisible(site, t->type, t->name)) continue;
            log_cache_request_t r;
            r.type = t->type;
            r.name = t->name != nullptr ? t->name : "";
            r.from = from;
            r.to = to;
            requests.push_back(std::move(r));
        }
        if (!lock.Unlock()) return LOGDATA_E_CACHE;
    }
    // A result of 0 means the cache could not be filled. No is the default button, so a careless
    // Enter gives up the save. Without a site this step is skipped.
    if (site != nullptr && UpdateCache(requests, true, true, nullptr, true) == 0) {
        // An incomplete file must not pass for a complete one.
        if (vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_LOGDATA_CACHE_FILL_FAILED), QString(),
                              vqxw::MB_YESNO | vqxw::MB_ICONWARNING | vqxw::MB_DEFBUTTON2) != vqxw::IDYES)
            return -1;
    }

    const std::string chosen = path.toStdString();
    if (!append) logsave_remove_stale(chosen);
    const std::string target_path = append ? chosen : logsave_temp_path(chosen);
    const std::string location = "fdb:" + target_path;
    vqxdb_t target;
    vqxdb_init(&target);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    options.checksum_default = source->checksums;
    int rc = LogDataOpenFile(&target, location.c_str(), &options, VQXDB_OPEN_KEEP_PERIODS, nullptr);
    // Only an append, which opens an existing file, asks for a password, and only once: a second
    // refusal is reported like any other error. The password goes through LogDataClearSecret
    // whether or not it was used.
    if (rc == 86 && append) {
        std::string password;
        if (!logdata_password_dialog.available() || !logdata_password_dialog(parent, path, &password)) {
            LogDataClearSecret(password);
            return -1;
        }
        vqxdb_init(&target);
        vqxdb_open_options_init(&options);
        options.checksum_default = source->checksums;
        rc = LogDataOpenFile(&target, location.c_str(), &options, VQXDB_OPEN_KEEP_PERIODS, password.c_str());
        LogDataClearSecret(password);
    }
    if (rc == 0) {
        // The worker uses target, source and the range by reference, so they must outlive the
        // call.
        rc = LogDataRunProgress(site, parent, vqxw::IDS_LOGDATA_COPYING,
                                [&](const log_progress_fn &progress) {
                                    return logsave_copy(site, &target, source, from, to, progress);
                                });
        // Closing follows a failed copy too. An error on closing fails the save, and only then is
        // it safe to go on to syncing and renaming.
        const int closed = vqxdb_close(&target);
        if (rc == 0) rc = closed;
    }
    if (!append) {
        // The order matters: contents to disk first, then the rename, then the folder. Renaming
        // earlier could leave the chosen name on an incomplete file after a crash.
        if (rc == 0) rc = logsave_sync(target_path, false);
        if (rc == 0 && std::rename(target_path.c_str(), chosen.c_str()) != 0) rc = errno;
        if (rc == 0) {
            logsave_sync(QFileInfo(path).absolutePath().toStdString(), true);
        } else {
            // Only the new file goes: the file that was there stays as it was.
            std::remove(target_path.c_str());
        }
    }
    if (rc != 0) {
        ShowDatabaseError(nullptr, rc, path);
        return rc;
    }
    // Only CDocLogDataFDB has its modified mark cleared; for other documents the cast gives null.
    // An append leaves the mark as it is.
    if (!append)
        if (auto *file = dynamic_cast<CDocLogDataFDB *>(this)) file->SetModified(false);
    return 0;
}

void CDocLogData::OnSaveToNewFile(QWidget *parent)
{
    int32_t begin = 0, end = 0;
    if (!GetDataSpan(&begin, &end)) return;
    CDialogLogDataExport dialog(parent);
    dialog.m_dataBegin = begin;
    dialog.m_dataEnd = end;
    if (dialog.DoModal() != vqxw::IDOK) return;
    // The prompt before overwriting is wanted here, because SaveToFile replaces the chosen file.
    const QString path = LogDataChooseDataFile(parent, QString(), true);
    if (path.isEmpty()) return;
    SaveToFile(path, dialog.m_from, dialog.m_to, false, parent);
}

void CDocLogData::OnAppendToFile(QWidget *parent)
{
    int32_t begin = 0, end = 0;
    if (!GetDataSpan(&begin, &end)) return;
    CDialogLogDataExport dialog(parent);
    dialog.m_dataBegin = begin;
    dialog.m_dataEnd = end;
    if (dialog.DoModal() != vqxw::IDOK) return;
    // No overwrite prompt, since an existing file is added to and not replaced.
    const QString path = LogDataChooseDataFile(parent, vqxw::load_string(vqxw::IDS_LOGDATA_APPEND_TITLE), false);
    if (path.isEmpty()) return;
    SaveToFile(path, dialog.m_from, dialog.m_to, true, parent);
}

// Deleting goes through the site; a document without one deletes nothing and returns false.
bool CDocLogData::DeleteTableData(const std::vector<log_table_ref_t> &tables, int32_t from, int32_t to,
                                  QWidget *parent)
{
    if (GetSite() == nullptr) return false;
    return LogDataDeleteSiteData(GetSite(), parent, from, to, tables);
}

void CDocLogData::OnExportSwat(QWidget *parent)
{
    int32_t begin = 0, end = 0;
    if (!GetDataSpan(&begin, &end)) return;
    CDialogLogDataExportSWAT dialog(parent);
    dialog.m_dataBegin = begin;
    dialog.m_dataEnd = end;
    dialog.m_database = GetDatabase();
    dialog.m_site = GetSite();
    if (dialog.DoModal() != vqxw::IDOK) return;
    CPathDialog folder_dialog(vqxw::load_string(vqxw::IDS_LOGDATA_SWAT_FOLDER),
                              vqxw::load_string(vqxw::IDS_LOGDATA_CURRENT_FOLDER), QString(), parent);
    if (folder_dialog.DoModal() != 1) return;
    const QString folder = folder_dialog.GetPathName();
    // Held across all the exports because ExportSwatFile works on table pointers from this
    // iteration.
    CLogDataLock lock(GetDatabase());
    if (!lock.Lock()) return;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(GetDatabase(), &it); t != nullptr;
         t = vqxdb_table_next(GetDatabase(), &it)) {
        if (t->type != VQXDB_TYPE_DATA || t->name == nullptr) continue;
        int kind = 0;
        // An empty name means that no table was chosen for the kind, so it is passed over before
        // comparing.
        for (int k = 1; k <= kSwatKinds && kind == 0; ++k)
            if (!dialog.m_names[k - 1].empty() && dialog.m_names[k - 1] == t->name) kind = k;
        // The first failure stops the remaining files; those already written stay.
        if (kind != 0 && ExportSwatFile(kind, folder, t, dialog.m_from, dialog.m_to, parent) == 0) break;
    }
    lock.Unlock();
}

// ---- the file dialog and the commands ----

void LogDataSetFileChooser(log_file_chooser_t chooser)
{
    // Setting an empty chooser brings the ordinary file dialog back.
    std::lock_guard<std::mutex> guard(logsave_mutex);
    logsave_chooser() = std::move(chooser);
}

// Turns pairs of text and patterns split by "|" into Qt's form: "Data (*.fdb)|*.fdb|All
// files|*.*|" becomes "Data (*.fdb);;All files (*)". A last text without patterns is dropped.
QString LogDataDialogFilter(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString text = parts[i];
        const QString patterns = parts[i + 1];
        if (!text.contains(QLatin1Char('('))) text += QStringLiteral(" (") + patterns + QLatin1Char(')');
        // Qt would take "*.*" literally and hide names without a dot.
        out << text.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    }
    return out.join(QStringLiteral(";;"));
}

QString LogDataChooseDataFile(QWidget *parent, const QString &title, bool overwrite_prompt)
{
    log_file_chooser_t chooser;
    {
        // The chooser is copied under the lock and called after it is released, so one that sets a
        // new chooser cannot deadlock. An empty result means that nothing was chosen.
        std::lock_guard<std::mutex> guard(logsave_mutex);
        chooser = logsave_chooser();
    }
    if (chooser) return chooser(parent, title, overwrite_prompt);
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(LogDataDialogFilter(vqxw::load_string(vqxw::IDS_LOGDATA_DATA_FILE_FILTER)));
    dialog.setDefaultSuffix(QStringLiteral("fdb"));
    if (!overwrite_prompt) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (vqxw::run_modal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().front();
}

// The handlers keep a reference to doc and the bare parent pointer, so both must live as long as
// map can call them.
void LogDataAddDocumentCommands(vqxw::command_map &map, CDocLogData &doc, QWidget *parent)
{
    map.on(vqxw::ID_LOGDATA_SAVE, [&doc, parent](unsigned) { doc.OnSaveToNewFile(parent); });
    map.on(vqxw::ID_LOGDATA_APPEND, [&doc, parent](unsigned) { doc.OnAppendToFile(parent); });
    map.on(vqxw::ID_LOGDATA_EXPORT_SWAT, [&doc, parent](unsigned) { doc.OnExportSwat(parent); });
}
