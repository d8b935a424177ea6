// The site's files (site_files.h): the shared pieces that need no site, how a saved file is
// opened, and CSiteFiles, the site's part for the files of the server it copies.
#include "site/site_files.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "common/log.h"
#include "common/sys/file.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_host.h"
#include "site/site_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace fs = std::filesystem;

namespace {

// Copies files from a site's server to local folders, opens saved files, and turns the server's
// binary answers and warnings into texts, actions and help topics. A copy runs in a fixed order:
// the local folder is made, SiteJoinInside checks the server's file name against it, and
// SiteWriteFileWhole lets a callback fill a temporary file that is then renamed into place.
// CSiteFiles adds the dialogs and error boxes around these steps, while the free functions work
// without a site. The state shared between calls is the replaceable file opener, under its lock,
// and the atomic counter for temporary names.
const char kFilesLog[] = "site";

// The folder kinds of command 20.
constexpr uint8_t kFolderArchive = 0;
constexpr uint8_t kFolderCamera = 1;

// Guards g_opener, which SiteSetFileOpener replaces and SiteOpenFile copies.
std::mutex g_opener_lock;
site_file_opener_t g_opener;

// A name from the server as the log and a message may show it: control characters as '?'.
QString site_printable(const char *name)
{
    QString out = QString::fromUtf8(name);
    for (QChar &c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char('?');
    return out;
}

// The save-folder test answer: eight detail texts, eight step codes, the step count.
constexpr size_t kFolderSteps = 8;
constexpr size_t kFolderDetail = 128;
// The detail texts fill bytes 0 to 1023, the codes 1024 to 1031, and the count is byte 1032.
// SiteSaveFolderText computes its offsets from these constants, so a changed size must stop the
// build here.
static_assert(kFolderSteps * kFolderDetail + kFolderSteps + 1 == VQXC_TEST_FOLDER_SIZE,
              "the save-folder test answer is 1033 bytes");

// The operation texts of the long-operation warnings by kind (0: none; kinds 20 and 24 are
// made from the device).
constexpr unsigned kLongOperationTexts[] = {
    311, 312, 313, 315, 316, 317, 318, 319, 320, 321, 322,  323,  324, 325, 326, 327, 328,
    329, 330, 331, 0,   333, 334, 335, 0,   389, 394, 395,  396,  5434, 604, 4876, 4877,
};
// The table above holds 0 at indexes 20 and 24, the places of these two kinds. Its position is the
// kind, so an entry added in the middle would shift the texts of all later kinds.
constexpr uint16_t kLongOperationDeviceStep = 20;
constexpr uint16_t kLongOperationDeviceFunction = 24;
// The step texts of kind 20 by the warning's id (1 to 11).
constexpr unsigned kLongOperationSteps[] = {337, 338, 339, 340, 341, 342, 343, 344, 345, 346, 360};

// Warning categories.
constexpr uint16_t kWarningAlarms = 2;
constexpr uint16_t kWarningMessages = 3;
constexpr uint16_t kWarningDevices = 4;
constexpr uint16_t kWarningCalibrations = 5;
// Category 6 is not in this list because the header declares it as SITE_WARNING_LONG_OPERATION.
constexpr uint16_t kWarningUsers = 7;

// A path made canonical as far as it exists, the rest kept as written.
bool site_real_path(const fs::path &p, fs::path *out)
{
    // weakly_canonical resolves links in the part that exists and accepts a missing tail, so a
    // file not yet created can be checked. With the error code it reports failure instead of
    // throwing.
    std::error_code ec;
    *out = fs::weakly_canonical(p, ec);
    return !ec;
}

// Gives each attempt in this process its own number, also when several threads write at once; the
// process id in the name separates processes.
std::atomic<unsigned> g_temp_counter{0};

} // namespace

bool SiteJoinInside(const std::string &folder, const std::string &name, bool subfolders,
                    std::string *out)
{
    if (folder.empty() || name.empty())
        return false;
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos
                                                                                : slash - start);
        // A zero byte has to be looked for in the std::string, since c_str() would show the
        // plain-name check only the characters before it.
        if (part.find('\0') != std::string::npos || !sys_file_name_plain(part.c_str()))
            return false;
        if (slash == std::string::npos)
            break;
        // A slash was found, so name has more than one component.
        if (!subfolders)
            return false;
        start = slash + 1;
    }
    fs::path real_folder, real;
    // This path, as written, is what *out receives; the resolved forms serve only for the
    // comparison.
    const std::string joined = folder + "/" + name;
    if (!site_real_path(folder, &real_folder) || !site_real_path(joined, &real))
        return false;
    // Inside: the folder's components are the first ones of the result, and more follow.
    auto f = real_folder.begin();
    auto r = real.begin();
    for (; f != real_folder.end(); ++f, ++r) {
        if (f->empty())
            continue;
        // Whole components are compared, not characters: with the folder "/data/a", the result
        // "/data/ab/x" fails at "a" against "ab", where a plain text prefix would match.
        if (r == real.end() || *f != *r)
            return false;
    }
    // Nothing follows the folder's components, so the result is the folder itself and not a file
    // in it.
    if (r == real.end())
        return false;
    *out = joined;
    return true;
}

std::string SiteFolderName(const std::string &site_name)
{
    std::string out;
    for (size_t i = 0; i < site_name.size(); ++i) {
        // Unsigned, because the bytes of a UTF-8 letter are 0x80 and above; as signed values they
        // would be below 0x20 and turn into underscores.
        const unsigned char c = static_cast<unsigned char>(site_name[i]);
        const bool bad = c < 0x20 || c == 0x7f || c == '/' || c == '\\' || (i == 0 && c == '.');
        out += bad ? '_' : static_cast<char>(c);
    }
    // Searches again from the start after each change, so runs of dots are covered too: "a...b"
    // becomes "a_..b" and then "a__.b". Each pass removes one dot, so the loop ends.
    for (size_t p = out.find(".."); p != std::string::npos; p = out.find(".."))
        out[p] = '_';
    return out.empty() ? std::string("_") : out;
}

site_file_write_t SiteWriteFileWhole(const std::string &path,
                                     const std::function<int(int fd)> &write, int *code)
{
    *code = 0;
    const fs::path target(path);
    const std::string dir = target.has_parent_path() ? target.parent_path().string() : ".";
    const std::string base = target.filename().string();
    std::string temp;
    int fd = -1;
    // Another attempt is made only when the name is taken (EEXIST); any other error, such as a
    // missing folder, would come back each time and ends the loop.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        char suffix[48];
        snprintf(suffix, sizeof suffix, ".part%ld.%u", static_cast<long>(getpid()),
                 g_temp_counter.fetch_add(1));
        temp = dir + "/." + base + suffix;
        // O_EXCL makes the open fail on an existing name, a symbolic link included, so no other
        // file is opened or emptied. The file lies in the target's folder because rename cannot
        // cross file systems.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *code = errno;
        return SITE_FILE_NO_TEMP;
    }
    // The callback must leave fd open: it is still needed for fchmod and fsync and is closed here
    // on every path.
    const int written = write(fd);
    if (written != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        *code = written;
        return SITE_FILE_WRITE_FAILED;
    }
    // A replaced file keeps its permissions.
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0)
        (void)::fchmod(fd, old.st_mode & 07777);
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on an incomplete file.
    int rc = ::fsync(fd) == 0 ? 0 : errno;
    // Closes even when fsync failed, and keeps the first error as the one reported.
    if (::close(fd) != 0 && rc == 0)
        rc = errno;
    // rename swaps the file in one step, so a reader of path finds either the old file or the
    // complete new one.
    if (rc == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
        rc = errno;
    if (rc != 0) {
        ::unlink(temp.c_str());
        *code = rc;
        return SITE_FILE_NOT_REPLACED;
    }
    return SITE_FILE_WRITTEN;
}

QString SiteReportFileName(const struct tm &local)
{
    char name[40];
    // tm_year counts from 1900 and tm_mon from 0. For 5 March 2024, 14:07:09, the fields 124 and 2
    // give "24" and "03", and the name is VQX_240305140709.pdf.
    snprintf(name, sizeof name, "VQX_%02d%02d%02d%02d%02d%02d.pdf", local.tm_year % 100,
             local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return QString::fromLatin1(name);
}

QString SiteSaveFolderStepText(uint8_t code)
{
    if (code < 1 || code > kFolderSteps)
        return QString();
    // The eight step texts must have consecutive resource ids: code 1 loads the first, code 8 the
    // id seven above it.
    return vqxw::load_string(vqxw::IDS_SITE_FOLDER_TEST_STEP_1 + code - 1);
}

bool SiteSaveFolderText(const uint8_t answer[VQXC_TEST_FOLDER_SIZE], QString *text)
{
    const uint8_t *codes = answer + kFolderSteps * kFolderDetail;
    const uint8_t count = answer[kFolderSteps * kFolderDetail + kFolderSteps];
    // The count comes from the server and bounds the loop below. A value of 9 would read past the
    // codes, so it is refused before *text is touched; 0 is valid and gives an empty text.
    if (count > kFolderSteps)
        return false;
    QString out;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0)
            out += QStringLiteral("\r\n\r\n");
        out += SiteSaveFolderStepText(codes[i]);
        const char *detail = reinterpret_cast<const char *>(answer + i * kFolderDetail);
        // A detail that fills all 128 bytes has no terminating zero, so the length is limited to
        // the field.
        const size_t length = strnlen(detail, kFolderDetail);
        if (length > 0)
            out += QStringLiteral(": ") + QString::fromUtf8(detail, static_cast<qsizetype>(length));
    }
    *text = out;
    return true;
}

QStringList SiteSplitListAnswer(const char *text, size_t length)
{
    QStringList lines;
    if (text == nullptr)
        return lines;
    size_t start = 0;
    while (start < length) {
        // The search is limited to the bytes left, so text needs no terminating zero. For "a\nb"
        // the first pass takes "a" and moves start to 2; the second finds no line end and drops
        // "b".
        const void *end = memchr(text + start, '\n', length - start);
        if (end == nullptr)
            break;
        const size_t stop = static_cast<size_t>(static_cast<const char *>(end) - text);
        if (stop == start)
            break;
        lines << QString::fromUtf8(text + start, static_cast<qsizetype>(stop - start));
        start = stop + 1;
    }
    return lines;
}

QString SiteLongOperationText(const vqxc::warning_entry &warning,
                              const site_warning_devices_t &devices)
{
    QString operation;
    const uint16_t kind = warning.kind;
    if (kind == kLongOperationDeviceStep || kind == kLongOperationDeviceFunction) {
        QString device;
        bool found = false;
        if (warning.sub_id != 0) {
            // Either callback may be unset. Without device_name the device counts as not found,
            // and sub id 7 is shown as "dev7".
            found = devices.device_name && devices.device_name(warning.sub_id, &device);
            if (!found)
                device = QStringLiteral("dev%1").arg(warning.sub_id);
        }
        if (kind == kLongOperationDeviceStep) {
            // Ids start at 1 and the array at 0: id 1 takes entry 0 and id 11 the last. Id 0 or 12
            // gets the general step text.
            const unsigned step = warning.id >= 1 && warning.id <= std::size(kLongOperationSteps)
                                      ? kLongOperationSteps[warning.id - 1]
                                      : vqxw::IDS_SITE_LONG_OPERATION_STEP;
            operation = device + QStringLiteral(": ") + vqxw::load_string(step);
        } else {
            QString function;
            // A function is asked for only when the device was found; for an unknown device, as
            // for an empty answer, the general function text is used.
            if (found && devices.function_text)
                function = devices.function_text(warning.sub_id, warning.id);
            if (function.isEmpty())
                function = vqxw::load_string(vqxw::IDS_SITE_LONG_OPERATION_FUNCTION);
            operation = device + QStringLiteral(":") + function;
        }
    } else if (kind < std::size(kLongOperationTexts) && kLongOperationTexts[kind] != 0) {
        // A kind past the end of the table adds no operation text, and only the leading words are
        // returned.
        operation = vqxw::load_string(kLongOperationTexts[kind]);
    }
    return vqxw::load_string(vqxw::IDS_SITE_LONG_OPERATION) + QLatin1Char(' ') + operation;
}

// The page depends on the warning's kind. SiteWarningHelpContext tells the same kinds apart to
// choose a topic, so a kind added to one of the two usually concerns the other as well.
site_warning_action_t SiteWarningAction(const vqxc::warning_entry *warning)
{
    if (warning == nullptr)
        return {};
    switch (warning->category) {
    case kWarningAlarms:
        switch (warning->kind) {
        case 7:
            return {SITE_WARNING_ACTION_ALARMS, 3};
        case 11:
            return {SITE_WARNING_ACTION_ALARMS, 5};
        case 17:
            return {SITE_WARNING_ACTION_ALARMS, 2};
        default:
            // Other alarm kinds still open the sheet, at page 0, whereas unlisted device and user
            // kinds give no action at all.
            return {SITE_WARNING_ACTION_ALARMS, 0};
        }
    case kWarningMessages:
        return {SITE_WARNING_ACTION_MESSAGES, 0};
    case kWarningDevices:
        return warning->kind == 14 ? site_warning_action_t{SITE_WARNING_ACTION_BASIC, 3}
                                   : site_warning_action_t{};
    case kWarningCalibrations:
        return {SITE_WARNING_ACTION_CALIBRATIONS, 0};
    case kWarningUsers:
        if (warning->kind == 15)
            return {SITE_WARNING_ACTION_BASIC, 2};
        if (warning->kind == 16)
            return {SITE_WARNING_ACTION_ADVANCED, 1};
        return {};
    default:
        return {};
    }
}

unsigned SiteWarningHelpContext(const vqxc::warning_entry *warning)
{
    // The general topic, kept for a null warning, for an unknown category and for device and user
    // kinds without a topic of their own.
    unsigned id = 813;
    if (warning != nullptr) {
        const uint16_t kind = warning->kind;
        switch (warning->category) {
        case kWarningAlarms:
            id = kind == 7 ? 666 : kind == 11 ? 681 : kind == 17 ? 663 : 406;
            break;
        case kWarningMessages:
            id = 563;
            break;
        case kWarningDevices:
            switch (kind) {
            case 8: id = 814; break;
            case 10: id = 815; break;
            case 14: id = 378; break;
            case 18: id = 918; break;
            case 20: id = 4614; break;
            case 21: id = 4615; break;
            default: id = 813; break;
            }
            break;
        case kWarningCalibrations:
            id = 810;
            break;
        case SITE_WARNING_LONG_OPERATION:
            id = 816;
            break;
        case kWarningUsers:
            id = kind == 15 ? 380 : kind == 16 ? 483 : 813;
            break;
        default:
            break;
        }
    }
    // The help base is added once here for all branches: an alarm of kind 11 gives the base plus
    // 681.
    return static_cast<unsigned>(kSiteHelpBase) + id;
}

// ---- how a saved file is opened ----

void SiteSetFileOpener(site_file_opener_t opener)
{
    std::lock_guard<std::mutex> hold(g_opener_lock);
    g_opener = std::move(opener);
}

bool SiteOpenFile(const QString &path)
{
    site_file_opener_t opener;
    {
        std::lock_guard<std::mutex> hold(g_opener_lock);
        // Copied under the lock and called after it is released, so an opener may itself call
        // SiteSetFileOpener without a deadlock, and a slow one does not hold up other threads.
        opener = g_opener;
    }
    if (opener) return opener(path);
    // The desktop's opener starts even when no program takes the file's kind, and then fails
    // where nobody sees it: ask first which program it would start.
    const QString mime = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"),
                {QStringLiteral("query"), QStringLiteral("default"), mime});
    // Only a query that ended normally with an empty answer counts as "no program". When xdg-mime
    // is missing, fails or takes too long, the file is still handed to the desktop. The waits
    // block the calling thread, up to five seconds each.
    if (query.waitForStarted(5000) && query.waitForFinished(5000) &&
        query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
        query.readAllStandardOutput().trimmed().isEmpty()) {
        sys_log_print(nullptr, SYS_LOG_WARNING, kFilesLog, "no program opens %s (%s)",
                      path.toLocal8Bit().constData(), mime.toLatin1().constData());
        return false;
    }
    // Reached with a running process when the wait for its end timed out; it is killed so that it
    // does not outlive this check.
    if (query.state() != QProcess::NotRunning) {
        query.kill();
        query.waitForFinished(1000);
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool SiteOpenSavedFile(QWidget *parent, const QString &path)
{
    if (SiteOpenFile(path)) return true;
    vqxw::message_box(parent, vqxw::format_string(vqxw::IDS_SITE_FILE_NOT_OPENED, path), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONWARNING);
    return false;
}

// ---- the site's files ----

vqxw::slot<bool(QWidget *, CSite &, std::vector<vqxc_archive_file_t> &)> site_archive_copy_dialog{
    "site_archive_copy_dialog"};

bool CSiteFiles::ArchiveFileTransfer()
{
    const auto dialog = site_archive_copy_dialog.get();
    // Checked first, so the server is not asked for a list that nobody could choose from.
    if (!dialog) return false;
    QWidget *parent = site_.main_window();
    std::vector<vqxc_archive_file_t> files;
    int rc;
    {
        // The braces end the wait dialog before the error box, the empty-list message or the
        // selection dialog appears.
        CSiteProgress progress(&site_, parent);
        rc = progress.Files().ListArchiveFiles(&files);
    }
    if (rc != 0) {
        site_.ShowError(QString());
        return false;
    }
    if (files.empty()) {
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_ARCHIVE_EMPTY), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return true;
    }
    // The dialog gets files by reference and records the user's choice in the entries, so the same
    // vector goes on to CopyArchiveFiles. Cancelling counts as success.
    if (!dialog(parent, site_, files)) return true;
    return CopyArchiveFiles(files);
}

bool CSiteFiles::CopyArchiveFiles(const std::vector<vqxc_archive_file_t> &files)
{
    QWidget *parent = site_.main_window();
    const std::vector<std::string> paths = site_.local_paths();
    const std::string folder = paths.empty() ? std::string() : paths[VQXS_PATH_DATA];
    for (const vqxc_archive_file_t &file : files) {
        if (file.size == 0) continue;
        // The name field may be filled to its last byte without a terminating zero, so strnlen
        // stops at its size.
        const std::string name(file.name, strnlen(file.name, sizeof file.name));
        // Made inside the loop, so the folder is created only when there is an entry to copy.
        // Without local paths the folder is empty and the same message appears.
        if (folder.empty() || sys_mkdir_recursive(folder.c_str()) != 0) {
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_DEVICE_FILE_OPEN_WRITE),
                              QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
            return false;
        }
        std::string path;
        if (!SiteJoinInside(folder, name, false, &path)) {
            sys_log_print(nullptr, SYS_LOG_WARNING, kFilesLog,
                          "archive copy of %s: file name refused", site_.name().c_str());
            vqxw::message_box(parent,
                              vqxw::format_string(vqxw::IDS_SITE_ARCHIVE_NAME_REFUSED,
                                                  site_printable(name.c_str())),
                              QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
            return false;
        }
        const QString shown = QString::fromStdString(path);
        // Answering No skips this file only; the loop goes on, and the method can still return
        // true.
        if (sys_file_exists(path.c_str(), 0) &&
            vqxw::message_box(parent, vqxw::format_string(vqxw::IDS_SITE_FILE_EXISTS_ASK, shown),
                              QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
            continue;
        int code = 0;
        const site_file_write_t written = SiteWriteFileWhole(
            path,
            [&](int fd) {
                // A wait dialog for each file, living only as long as the callback, so it is gone
                // before the switch below shows a message.
                CSiteProgress progress(&site_, parent);
                return progress.Files().ReadFile(name.c_str(), kFolderArchive, fd);
            },
            &code);
        switch (written) {
        case SITE_FILE_WRITTEN:
            break;
        case SITE_FILE_NO_TEMP:
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_DEVICE_FILE_OPEN_WRITE),
                              QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
            return false;
        case SITE_FILE_WRITE_FAILED:
            // The callback's failure is a failed read from the server, so the site's own error box
            // reports it; the other cases concern the local disk and have their own texts.
            site_.ShowError(QString());
            return false;
        case SITE_FILE_NOT_REPLACED:
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_DEVICE_FILE_CLOSE), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONERROR);
            return false;
        }
    }
    return true;
}

std::string CSiteFiles::GetCameraFolder()
{
    const std::vector<std::string> paths = site_.local_paths();
    if (paths.empty()) return std::string();
    std::string folder = paths[VQXS_PATH_CAMERA];
    // Remote sites get a subfolder each, so that their pictures stay apart. The name is cleaned
    // first: "Hall 1/2" gives the one folder "Hall 1_2", not two levels.
    if (site_.kind() >= VQXC_SITE_REMOTE)
        folder += "/" + SiteFolderName(site_.GetName().toStdString());
    return folder;
}

std::string CSiteFiles::GetUserScreensFolder()
{
    const std::vector<std::string> paths = site_.local_paths();
    return paths.empty() ? std::string() : paths[VQXS_PATH_USER_SCREENS];
}

bool CSiteFiles::DownloadServerFile(uint8_t folder, const char *name)
{
    // The comparison takes VQXC_SITE_REMOTE and every kind above it. The null test must come
    // before name is turned into a std::string below.
    if (!site_.IsConnected() || site_.kind() < VQXC_SITE_REMOTE || folder != kFolderCamera ||
        name == nullptr)
        return false;
    const std::string camera = GetCameraFolder();
    if (camera.empty() || sys_mkdir_recursive(camera.c_str()) != 0) return false;
    std::string path;
    if (!SiteJoinInside(camera, name, true, &path)) {
        sys_log_print(nullptr, SYS_LOG_WARNING, kFilesLog, "camera file of %s: file name refused",
                      site_.name().c_str());
        return false;
    }
    // Always found, because SiteJoinInside puts a slash between folder and name. For "c1/a.jpg"
    // the part before the last slash ends in "/c1", the subfolder that has to exist before the
    // temporary file is made.
    const size_t slash = path.rfind('/');
    if (sys_mkdir_recursive(path.substr(0, slash).c_str()) != 0) return false;
    // The subfolders just made must still lie inside the camera folder.
    std::string checked;
    if (!SiteJoinInside(camera, name, true, &checked)) return false;
    int code = 0;
    return SiteWriteFileWhole(
               path,
               [&](int fd) {
                   // Reads straight over the channel without CSiteProgress, which keeps this
                   // method free of dialogs; a failure shows only in the returned false.
                   return vqxc_cmd_read_file(site_.channel(), nullptr, name, folder, fd);
               },
               &code) == SITE_FILE_WRITTEN;
}

bool CSiteFiles::TestSaveFolder()
{
    QWidget *parent = site_.main_window();
    uint8_t answer[VQXC_TEST_FOLDER_SIZE] = {};
    int rc;
    {
        CSiteProgress progress(&site_, parent);
        rc = progress.Files().TestFolder(answer);
    }
    if (rc != 0) {
        site_.ShowError(QString());
        return false;
    }
    QString text;
    // An answer with too many steps ends here without a message, unlike a failed command, which
    // has shown the site's error box above.
    if (!SiteSaveFolderText(answer, &text)) return false;
    vqxw::message_box(parent, text, QString(), vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
    return true;
}
