// The operations a site offers its windows: archive copies, camera files, the PDF of a report
// sheet, the save-folder test, comments of the logged data, the active alarms and the alarm
// output tests, and the texts, actions and help topics of the server's warnings.
#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

#include <cstring>
#include <ctime>
#include <mutex>

#include "client/last_error.h"
#include "client/site_exchange.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/file.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "site/site.h"
#include "site/site_files.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace {

const char kOperationsLog[] = "site";

// The folder kinds of command 20.
constexpr uint8_t kFolderArchive = 0;
constexpr uint8_t kFolderCamera = 1;

// After a comment changed, the cache is looked at this often, this far apart, until it shows
// the change.
constexpr int kCommentSettleChecks = 6;
constexpr uint32_t kCommentSettlePauseMs = 500;

std::mutex g_hooks_lock;
site_operation_dialogs_t g_dialogs;
site_file_opener_t g_opener;

// A name from the server as the log and a message may show it: control characters as '?'.
QString site_printable(const char *name)
{
    QString out = QString::fromUtf8(name);
    for (QChar &c : out)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    return out;
}

} // namespace

void SiteSetOperationDialogs(site_operation_dialogs_t dialogs)
{
    std::lock_guard<std::mutex> hold(g_hooks_lock);
    g_dialogs = std::move(dialogs);
}

site_operation_dialogs_t SiteOperationDialogs()
{
    std::lock_guard<std::mutex> hold(g_hooks_lock);
    return g_dialogs;
}

void SiteSetFileOpener(site_file_opener_t opener)
{
    std::lock_guard<std::mutex> hold(g_hooks_lock);
    g_opener = std::move(opener);
}

bool SiteOpenFile(const QString &path)
{
    site_file_opener_t opener;
    {
        std::lock_guard<std::mutex> hold(g_hooks_lock);
        opener = g_opener;
    }
    if (opener)
        return opener(path);
    // The desktop's opener starts even when no program takes the file's kind, and then fails
    // where nobody sees it: ask first which program it would start.
    const QString mime = QMimeDatabase().mimeTypeForFile(path).name();
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mime});
    if (query.waitForStarted(5000) && query.waitForFinished(5000) &&
        query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0 &&
        query.readAllStandardOutput().trimmed().isEmpty()) {
        sys_log_print(nullptr, SYS_LOG_WARNING, kOperationsLog, "no program opens %s (%s)",
                      path.toLocal8Bit().constData(), mime.toLatin1().constData());
        return false;
    }
    if (query.state() != QProcess::NotRunning) {
        query.kill();
        query.waitForFinished(1000);
    }
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool SiteOpenSavedFile(QWidget *parent, const QString &path)
{
    if (SiteOpenFile(path))
        return true;
    vqxw::message_box(parent, vqxw::format_string(vqxw::IDS_SITE_FILE_NOT_OPENED, path), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONWARNING);
    return false;
}

site_comment_record_t SiteCommentRecord(uint32_t time, const QString &text)
{
    site_comment_record_t r;
    memcpy(r.bytes, &time, sizeof time);
    const QByteArray utf8 = text.toUtf8();
    size_t length = std::min<size_t>(static_cast<size_t>(utf8.size()), SITE_COMMENT_TEXT_SIZE - 1);
    // Never half a character: back to the start of the one that does not fit.
    const auto continuation = [&](size_t at) {
        return (static_cast<uint8_t>(utf8[static_cast<qsizetype>(at)]) & 0xC0) == 0x80;
    };
    if (length < static_cast<size_t>(utf8.size()))
        while (length > 0 && continuation(length))
            --length;
    memcpy(r.bytes + 4, utf8.constData(), length);
    return r;
}

uint32_t SiteCommentTime(const site_comment_record_t &record)
{
    uint32_t time = 0;
    memcpy(&time, record.bytes, sizeof time);
    return time;
}

QString SiteCommentText(const site_comment_record_t &record)
{
    const char *text = reinterpret_cast<const char *>(record.bytes + 4);
    return QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, SITE_COMMENT_TEXT_SIZE)));
}

// ---- files and reports ----

bool CSite::ArchiveFileTransfer()
{
    const auto dialog = SiteOperationDialogs().archive_copy;
    if (!dialog)
        return false;
    QWidget *parent = main_window();
    std::vector<vqxc_archive_file_t> files;
    int rc;
    {
        CSiteProgress progress(this, parent);
        rc = progress.ListArchiveFiles(&files);
    }
    if (rc != 0) {
        ShowError(QString());
        return false;
    }
    if (files.empty()) {
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_ARCHIVE_EMPTY), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return true;
    }
    if (!dialog(parent, *this, files))
        return true;
    return CopyArchiveFiles(files);
}

bool CSite::CopyArchiveFiles(const std::vector<vqxc_archive_file_t> &files)
{
    QWidget *parent = main_window();
    const std::vector<std::string> paths = local_paths();
    const std::string folder = paths.empty() ? std::string() : paths[VQXS_PATH_DATA];
    for (const vqxc_archive_file_t &file : files) {
        if (file.size == 0)
            continue;
        const std::string name(file.name, strnlen(file.name, sizeof file.name));
        if (folder.empty() || sys_mkdir_recursive(folder.c_str()) != 0) {
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_DEVICE_FILE_OPEN_WRITE),
                              QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
            return false;
        }
        std::string path;
        if (!SiteJoinInside(folder, name, false, &path)) {
            sys_log_print(nullptr, SYS_LOG_WARNING, kOperationsLog,
                          "archive copy of %s: file name refused", this->name().c_str());
            vqxw::message_box(parent,
                              vqxw::format_string(vqxw::IDS_SITE_ARCHIVE_NAME_REFUSED,
                                                  site_printable(name.c_str())),
                              QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
            return false;
        }
        const QString shown = QString::fromStdString(path);
        if (sys_file_exists(path.c_str(), 0) &&
            vqxw::message_box(parent, vqxw::format_string(vqxw::IDS_SITE_FILE_EXISTS_ASK, shown),
                              QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
            continue;
        int code = 0;
        const site_file_write_t written = SiteWriteFileWhole(
            path,
            [&](int fd) {
                CSiteProgress progress(this, parent);
                return progress.ReadFile(name.c_str(), kFolderArchive, fd);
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
            ShowError(QString());
            return false;
        case SITE_FILE_NOT_REPLACED:
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_DEVICE_FILE_CLOSE), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONERROR);
            return false;
        }
    }
    return true;
}

std::string CSite::GetCameraFolder()
{
    const std::vector<std::string> paths = local_paths();
    if (paths.empty())
        return std::string();
    std::string folder = paths[VQXS_PATH_CAMERA];
    if (kind() >= VQXC_SITE_REMOTE)
        folder += "/" + SiteFolderName(GetName().toStdString());
    return folder;
}

bool CSite::DownloadServerFile(uint8_t folder, const char *name)
{
    if (!IsConnected() || kind() < VQXC_SITE_REMOTE || folder != kFolderCamera || name == nullptr)
        return false;
    const std::string camera = GetCameraFolder();
    if (camera.empty() || sys_mkdir_recursive(camera.c_str()) != 0)
        return false;
    std::string path;
    if (!SiteJoinInside(camera, name, true, &path)) {
        sys_log_print(nullptr, SYS_LOG_WARNING, kOperationsLog,
                      "camera file of %s: file name refused", this->name().c_str());
        return false;
    }
    const size_t slash = path.rfind('/');
    if (sys_mkdir_recursive(path.substr(0, slash).c_str()) != 0)
        return false;
    // The subfolders just made must still lie inside the camera folder.
    std::string checked;
    if (!SiteJoinInside(camera, name, true, &checked))
        return false;
    int code = 0;
    return SiteWriteFileWhole(path,
                              [&](int fd) {
                                  return vqxc_cmd_read_file(channel(), nullptr, name, folder, fd);
                              },
                              &code) == SITE_FILE_WRITTEN;
}

void CSite::MakeSheetReport(uint32_t sheet)
{
    QWidget *parent = main_window();
    cfg_node_t tree;
    cfg_init(&tree);
    int rc;
    {
        CSiteProgress progress(this, parent);
        rc = progress.GetSheetReport(sheet, &tree);
    }
    char *text = nullptr;
    if (rc == 0 && cfg_to_text(&tree, &text) != 0)
        rc = vqxc_error(VQXC_E_SYSTEM, SYS_ERROR_NOT_ENOUGH_MEMORY, "report sheet");
    cfg_destroy(&tree);
    if (rc != 0) {
        free(text);
        ShowError(QString());
        return;
    }
    const std::string definition = text != nullptr ? text : "";
    free(text);

    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    const QString path = SiteChooseSaveFile(parent, QStringLiteral("PDF file (*.pdf)"),
                                            QStringLiteral("pdf"), SiteReportFileName(local));
    if (path.isEmpty())
        return;
    int code = 0;
    const site_file_write_t written = SiteWriteFileWhole(
        path.toStdString(),
        [&](int fd) {
            CSiteProgress progress(this, parent);
            return progress.GetReport(definition.c_str(), fd);
        },
        &code);
    switch (written) {
    case SITE_FILE_WRITTEN:
        SiteOpenSavedFile(parent, path);
        break;
    case SITE_FILE_NO_TEMP:
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_DEVICE_FILE_OPEN_WRITE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        break;
    case SITE_FILE_WRITE_FAILED:
        ShowError(QString());
        break;
    case SITE_FILE_NOT_REPLACED:
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_DEVICE_FILE_CLOSE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        break;
    }
}

bool CSite::TestSaveFolder()
{
    QWidget *parent = main_window();
    uint8_t answer[VQXC_TEST_FOLDER_SIZE] = {};
    int rc;
    {
        CSiteProgress progress(this, parent);
        rc = progress.TestFolder(answer);
    }
    if (rc != 0) {
        ShowError(QString());
        return false;
    }
    QString text;
    if (!SiteSaveFolderText(answer, &text))
        return false;
    vqxw::message_box(parent, text, QString(), vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
    return true;
}

// ---- comments ----

int CSite::WriteLogRecord(const char *table, bool append, bool remove,
                          const site_comment_record_t &record)
{
    CSiteProgress progress(this, main_window());
    return progress.AddRecord(SITE_COMMENT_TABLE_TYPE, table, append, remove,
                              SITE_COMMENT_RECORD_SIZE, record.bytes);
}

bool CSite::AddComment(uint32_t device, QString *target, int32_t time)
{
    const auto dialog = SiteOperationDialogs().add_comment;
    if (!dialog)
        return false;
    QWidget *parent = main_window();
    site_comment_form_t form;
    form.device = device;
    if (target != nullptr)
        form.target = *target;
    form.time = time;
    if (!dialog(parent, *this, form))
        return false;
    const uint32_t when =
        form.time != 0 ? static_cast<uint32_t>(form.time) : static_cast<uint32_t>(sys_time_now());
    const site_comment_record_t record = SiteCommentRecord(when, form.text);
    const QString table = GetName() + QLatin1Char('/') + form.target;
    const QByteArray name = table.toUtf8();
    if (WriteLogRecord(name.constData(), true, false, record) != 0) {
        ShowError(QString());
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_COMMENT_WRITE_ERROR),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    if (target != nullptr)
        *target = table;
    return true;
}

bool CSite::ModifyComment(const QString &table, const site_comment_record_t &record)
{
    const auto dialog = SiteOperationDialogs().modify_comment;
    if (!dialog)
        return false;
    QWidget *parent = main_window();
    site_comment_form_t form;
    const QString prefix = GetName() + QLatin1Char('/');
    form.target = table.startsWith(prefix) ? table.mid(prefix.size()) : table;
    form.text = SiteCommentText(record);
    if (!dialog(parent, *this, form))
        return false;
    const QByteArray name = table.toUtf8();
    // The cache's change counter of the table before the change (none: not in the cache).
    const auto counter = [&](bool *found) {
        int32_t update = 0;
        *found = false;
        logdata_.ForEachCatalogueTable(SITE_COMMENT_TABLE_TYPE, name.toStdString(),
                                       [&](const vqxdb_table_t &t) {
                                           if (std::strcmp(t.name, name.constData()) == 0) {
                                               *found = true;
                                               update = t.update_id;
                                           }
                                       });
        return update;
    };
    bool known = false;
    const int32_t noted = counter(&known);

    if (WriteLogRecord(name.constData(), false, true, record) != 0) {
        ShowError(QString());
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_COMMENT_DELETE_ERROR),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    if (!form.remove) {
        const site_comment_record_t changed = SiteCommentRecord(SiteCommentTime(record), form.text);
        if (WriteLogRecord(name.constData(), true, false, changed) != 0) {
            ShowError(QString());
            // The old comment back, so the failure loses nothing.
            if (WriteLogRecord(name.constData(), true, false, record) != 0) {
                sys_log_print(nullptr, SYS_LOG_ERROR, kOperationsLog,
                              "comment of %s could not be written back", this->name().c_str());
                ShowError(QString());
            }
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_COMMENT_WRITE_ERROR),
                              QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
            return false;
        }
    }
    if (known) {
        for (int i = 0; i < kCommentSettleChecks; ++i) {
            bool still = false;
            const int32_t now = counter(&still);
            if (!still || now != noted)
                break;
            sys_sleep(kCommentSettlePauseMs);
        }
    }
    return true;
}

bool CSite::QueryTextList(uint8_t kind, uint32_t parameter, const char *text, QStringList &lines,
                          QWidget *parent, bool show_cancel)
{
    std::string answer;
    int rc;
    {
        CSiteProgress progress(this, parent);
        rc = progress.GetList(kind, parameter, text, &answer, show_cancel);
    }
    lines.clear();
    if (rc != 0) {
        ShowError(QString());
        return false;
    }
    lines = SiteSplitListAnswer(answer.data(), answer.size());
    return true;
}

int CSite::TestOdbc(const char *const settings[6])
{
    return vqxc_cmd_test_odbc(channel(), nullptr, settings);
}

int CSite::GetOdbcSources(std::vector<std::pair<std::string, std::string>> &sources)
{
    sources.clear();
    return vqxc_cmd_get_odbc_info(channel(), nullptr, &sources);
}

// ---- the server's warnings ----

void CSite::GetLongOperationText(const vqxc::warning_entry &warning, QString &text)
{
    site_warning_devices_t devices;
    devices.device_name = [this](uint32_t number, QString *name) {
        if (menu_ == nullptr)
            return false;
        std::lock_guard<std::recursive_mutex> hold(menu_->MenuLock());
        for (const auto &item : menu_->Devices()) {
            if (item->device && item->device->GetNumber() == static_cast<int>(number)) {
                *name = item->device->GetName();
                return true;
            }
        }
        return false;
    };
    devices.function_text = [this](uint32_t number, uint32_t function) {
        if (menu_ == nullptr)
            return QString();
        std::lock_guard<std::recursive_mutex> hold(menu_->MenuLock());
        for (const auto &item : menu_->Devices())
            if (item->device && item->device->GetNumber() == static_cast<int>(number))
                return item->device->FunctionText(static_cast<int>(function));
        return QString();
    };
    text = SiteLongOperationText(warning, devices);
}

bool CSite::RunWarningAction(const vqxc::warning_entry *warning, bool test_only)
{
    const site_warning_action_t action = SiteWarningAction(warning);
    switch (action.kind) {
    case SITE_WARNING_ACTION_ALARMS:
        if (!test_only)
            ConfigureAlarms(action.page);
        return true;
    case SITE_WARNING_ACTION_BASIC:
        if (!test_only)
            ConfigureBasic(action.page);
        return true;
    case SITE_WARNING_ACTION_ADVANCED:
        if (!test_only)
            ConfigureAdvanced(action.page);
        return true;
    case SITE_WARNING_ACTION_MESSAGES:
        // The site dialogs that are not registered have no action.
        if (!SiteDialogs().messages)
            return false;
        return test_only || ShowServerMessages();
    case SITE_WARNING_ACTION_CALIBRATIONS:
        if (!SiteDialogs().calibrations)
            return false;
        if (!test_only)
            EditCalibrationCertificates();
        return true;
    case SITE_WARNING_ACTION_NONE:
        break;
    }
    return false;
}

void CSite::ShowWarningHelp(const vqxc::warning_entry *warning)
{
    if (host_ != nullptr)
        host_->ShowHelp(SiteWarningHelpContext(warning));
}
