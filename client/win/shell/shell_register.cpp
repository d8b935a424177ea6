// The start-up registration of the folder (ui/registration.h): the templates of the user
// screens and their editor (their folder, screens/, is still to come; the rows move there with
// it), and the device command that adds a comment, which opens the comment dialog of
// log_comments.cpp through the site (CSiteReports::AddComment), and the help of the logged-data
// dialogs.
#include "common/cfg.h"
#include "device/device_generic.h"
#include "logdata/log_report_dialog.h"
#include "screens/screen_label.h"
#include "shell/app.h"
#include "shell/app_commands.h"
#include "shell/shell_calibrations.h"
#include "shell/config_wizard.h"
#include "shell/config_wizard_profiles.h"
#include "shell/config_wizard_setup.h"
#include "shell/config_wizard_mushroom.h"
#include "shell/config_wizard_transfer.h"
#include "shell/main_frame.h"
#include "shell/server_config_link.h"
#include "shell/shell_command_ids.h"
#include "shell/shell_string_ids.h"
#include "shell/site_manager_dialog.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_reports.h"
#include "sitedlg/view_system_report.h"
#include "ui/registration.h"
#include "ui/strings.h"
#include "ui/template_rows.h"
#include "sitedlg/password_new_dialog.h"
// The ZT620 controllers' factory-settings prompt.
#include "climate/zt620_device.h"
#include "shell/password_dialogs.h"
#include "ui/message_box.h"

namespace {

// {row, resource, document class, view class, subsystem, help context}
const vqxw::template_row_t shell_template_rows[] = {
    {14, 225, "CDocCollective", "CViewCollective", 20, 327},
    {15, 225, "CDocCollectiveEditor", "CViewCollectiveEditor", 20, 513},
};

// A comment on the device: the comment dialog for its number, no target given, the time now.
int shell_add_device_comment(CDeviceGeneric &device, int)
{
    CSite *site = device.Site();
    return site != nullptr && site->Reports().AddComment(static_cast<uint32_t>(device.GetId()), nullptr, 0)
               ? 1
               : 0;
}

// The help of a logged-data dialog: its page in the application's help.
void shell_logdata_dialog_help(QWidget *, unsigned dialog_id)
{
    CApp *app = GetApp();
    if (app != nullptr && app->MainFrame() != nullptr)
        app->MainFrame()->HtmlHelp(CMainFrame::kHelpBase + dialog_id, CMainFrame::kHelpContext);
}

// The server list on the menu command's copy of the client configuration: the dialog edits a
// copy of its own, handed back on OK only.
bool shell_site_manager(QWidget *parent, cfg_node_t *copy)
{
    CDialogConfigSiteManager dialog(GetSiteList(), parent);
    if (cfg_copy(dialog.Config().Tree(), copy) != 0 || dialog.DoModal() != vqxw::IDOK)
        return false;
    return cfg_copy(copy, dialog.Config().Tree()) == 0;
}

int shell_config_wizard(QWidget *parent)
{
    CDialogConfigWizard wizard(parent);
    return wizard.DoModal();
}

} // namespace

VQXW_FOLDER_REGISTRATION(shell)
{
    vqxw::add_strings("shell", vqxw::shell_strings());
    vqxw::add_command_ids("shell", vqxw::shell_command_ids);
    vqxw::add_template_rows(shell_template_rows);
    device_add_comment_window.set(shell_add_device_comment);
    logdata_dialog_help.set(shell_logdata_dialog_help);
    // The server configuration windows' site and the basic server sheet.
    ShellSetServerConfigWindows();
    // server list and configuration wizard
    app_site_manager_dialog.set(shell_site_manager);
    app_config_wizard_dialog.set(shell_config_wizard);
    // The configuration wizard's profile pages and the import and export summaries.
    ConfigWizardAddProfilePages();
    // The configuration wizard's server set-up pages.
    ConfigWizardAddSetupPages();
    // The configuration wizard's import and export pages.
    ConfigWizardAddTransferPages();
    // The configuration wizard's mushroom-house devices.
    ConfigWizardAddMushroomPage();
    // Screen links open their screens through the application.
    screen_link_open.set([](CSite *site, const QString &screen) { return GetApp() != nullptr && GetApp()->OpenScreen(site, screen); });
    // The system report window shows the application's warnings.
    SystemReportSetHelper([]() -> CWarningHelper * { return GetApp() != nullptr ? &GetApp()->Warnings() : nullptr; });
    // The help of the site dialogs (the expired-password change): their pages in the help.
    sitedlg_dialog_help.set(shell_logdata_dialog_help);
    // The calibration certificates of a site.
    site_calibrations_dialog.set(ShellEditCalibrations);
    // The ZT620 controllers' factory settings ask for their access code in "Podaj hasło".
    zt620_password_prompt.set([](QString &typed) {
        CDialogPassword dialog;
        if (dialog.DoModal() != vqxw::IDOK)
            return false;
        typed = dialog.Password();
        dialog.ClearPassword();
        return true;
    });
}
