// The server's warnings of a site: the texts of its long-operation warnings, the actions its
// warnings open and their help topics.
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

// Hands the text builder two callbacks that look devices up by number in the site's menu. Both use
// this and locals by reference-free capture, and they live only as long as devices does. With no
// menu or no matching device, the name lookup returns false and the function text is empty.
void CSite::GetLongOperationText(const vqxc::warning_entry &warning, QString &text)
{
    site_warning_devices_t devices;
    devices.device_name = [this](uint32_t number, QString *name) {
        if (menu_ == nullptr) return false;
        // The lock covers the walk over the devices and the use of the one found, so the list
        // cannot change under the loop by way of code that takes the same lock.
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
        if (menu_ == nullptr) return QString();
        std::lock_guard<std::recursive_mutex> hold(menu_->MenuLock());
        for (const auto &item : menu_->Devices())
            if (item->device && item->device->GetNumber() == static_cast<int>(number))
                return item->device->FunctionText(static_cast<int>(function));
        return QString();
    };
    text = SiteLongOperationText(warning, devices);
}

// Returns whether the warning has an action. With test_only nothing is opened, so a caller can ask
// first and run later with the same call.
bool CSite::RunWarningAction(const vqxc::warning_entry *warning, bool test_only)
{
    const site_warning_action_t action = SiteWarningAction(warning);
    switch (action.kind) {
    case SITE_WARNING_ACTION_ALARMS:
        if (!test_only) configuration_.ConfigureAlarms(action.page);
        return true;
    case SITE_WARNING_ACTION_BASIC:
        if (!test_only) configuration_.ConfigureBasic(action.page);
        return true;
    case SITE_WARNING_ACTION_ADVANCED:
        if (!test_only) configuration_.ConfigureAdvanced(action.page);
        return true;
    case SITE_WARNING_ACTION_MESSAGES:
        // The site dialogs that are not registered have no action.
        if (!site_messages_dialog.available()) return false;
        // Unlike the other actions, a real run returns what ShowServerMessages answers; the test
        // alone returns true once the dialog is available.
        return test_only || configuration_.ShowServerMessages();
    case SITE_WARNING_ACTION_CALIBRATIONS:
        if (!site_calibrations_dialog.available()) return false;
        if (!test_only) configuration_.EditCalibrationCertificates();
        return true;
    case SITE_WARNING_ACTION_NONE:
        break;
    }
    return false;
}

void CSite::ShowWarningHelp(const vqxc::warning_entry *warning)
{
    // Without a host there is nowhere to show help, and the request is dropped.
    if (host_ != nullptr) host_->ShowHelp(SiteWarningHelpContext(warning));
}

void CSite::ShowHelp(unsigned long context)
{
    if (host_ != nullptr) host_->ShowHelp(context);
}
