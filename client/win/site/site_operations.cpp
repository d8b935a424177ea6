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

// ---- files and reports ----

// ---- comments ----

int CSite::WriteLogRecord(const char *table, bool append, bool remove,
                          const site_comment_record_t &record)
{
    // The progress belongs to the main window, as the caller passes no parent. The record always
    // goes out at its full 259 bytes, whatever the length of its text.
    CSiteProgress progress(this, main_window());
    return progress.AddRecord(SITE_COMMENT_TABLE_TYPE, table, append, remove,
                              SITE_COMMENT_RECORD_SIZE, record.bytes);
}

bool CSite::QueryTextList(uint8_t kind, uint32_t parameter, const char *text, QStringList &lines,
                          QWidget *parent, bool show_cancel)
{
    std::string answer;
    int rc;
    {
        // The inner scope ends the progress before any error is shown.
        CSiteProgress progress(this, parent);
        rc = progress.GetList(kind, parameter, text, &answer, show_cancel);
    }
    // Emptied before the result is checked, so a failed query leaves no lines of an earlier one.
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
    // Sent straight over the channel without a progress object. The array size in the parameter is
    // not enforced by the language, so the caller must really pass six entries.
    return vqxc_cmd_test_odbc(channel(), nullptr, settings);
}

int CSite::GetOdbcSources(std::vector<std::pair<std::string, std::string>> &sources)
{
    // A failed query leaves an empty list, not the previous sources.
    sources.clear();
    return vqxc_cmd_get_odbc_info(channel(), nullptr, &sources);
}

// ---- the server's warnings ----

void CSite::GetLongOperationText(const vqxc::warning_entry &warning, QString &text)
{
    // The text is built outside the site, which lends it two look-ups. Both search the menu's
    // devices at the moment they are called and hold the menu lock while they read.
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
        // No such device: name is left untouched and the false result tells the caller so.
        return false;
    };
    devices.function_text = [this](uint32_t number, uint32_t function) {
        if (menu_ == nullptr)
            return QString();
        std::lock_guard<std::recursive_mutex> hold(menu_->MenuLock());
        for (const auto &item : menu_->Devices())
            if (item->device && item->device->GetNumber() == static_cast<int>(number))
                return item->device->FunctionText(static_cast<int>(function));
        // An unknown device yields an empty text, the same as a site without a menu.
        return QString();
    };
    text = SiteLongOperationText(warning, devices);
}

bool CSite::RunWarningAction(const vqxc::warning_entry *warning, bool test_only)
{
    // With test_only the answer says whether the warning has an action, and nothing is opened: an
    // alarms warning gives true without a call to ConfigureAlarms.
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
        // The test is answered before ShowServerMessages can run. In a real run its own result is
        // returned, while the other actions answer true once they have been called.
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
    // Reached for a warning without an action and for a kind not listed above.
    return false;
}

void CSite::ShowWarningHelp(const vqxc::warning_entry *warning)
{
    // A site without a host shows no help and reports nothing.
    if (host_ != nullptr)
        host_->ShowHelp(SiteWarningHelpContext(warning));
}
