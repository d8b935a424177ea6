// The application's side of the device framework.
#include "shell/shell_device_host.h"

#include "device/device_host.h"
#include "device/device_string_ids.h"
#include "logdata/logdata_host.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "shell/tool_bar_customize.h"
#include "site/site_list.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include <utility>

// Builds both callback tables and hands them over by move. It runs before the windows open, so no
// callback keeps a pointer to the application or its frame: each looks them up when called and has
// an answer for their absence.
void ShellSetDeviceHost()
{
    device_host_t host;
    host.mdi_area = []() -> QMdiArea * {
        CApp *app = GetApp();
        CMainFrame *frame = app != nullptr ? app->MainFrame() : nullptr;
        return frame != nullptr ? frame->MdiArea() : nullptr;
    };
    // Without a main frame the two values are left untouched, so the caller must set them to
    // usable defaults first.
    host.dpi_scale = [](double *horizontal, double *vertical) {
        if (CApp *app = GetApp(); app != nullptr && app->MainFrame() != nullptr)
            app->MainFrame()->GetDpiScale(horizontal, vertical);
    };
    host.current_view = []() -> QWidget * {
        CApp *app = GetApp();
        return app != nullptr ? app->CurrentView() : nullptr;
    };
    host.set_current_view = [](QWidget *view) {
        if (CApp *app = GetApp())
            app->SetCurrentView(view);
    };
    host.data_dir = [] {
        CApp *app = GetApp();
        return app != nullptr ? app->DataDir() : QString();
    };
    // True only when the application exists and does not keep separate data; with no application
    // it is false, matching the empty folder that data_dir gives then.
    host.data_dir_configured = [] {
        CApp *app = GetApp();
        return app != nullptr && !app->SeparateData();
    };
    DeviceSetHost(std::move(host));
    // The logged-data windows open in the same area.
    LogDataSetMdiArea([]() -> QMdiArea * {
        CApp *app = GetApp();
        CMainFrame *frame = app != nullptr ? app->MainFrame() : nullptr;
        return frame != nullptr ? frame->MdiArea() : nullptr;
    });
    // What the logged-data panes ask of the application.
    logdata_pane_host_t pane;
    // Zero stands for "no id": a missing site list and any result that is not positive both end
    // there. The test comes before the cast, since -1 cast to unsigned would look like the valid
    // id 4294967295.
    pane.alloc_command_id = []() -> unsigned {
        CSiteList *sites = GetSiteList();
        const int id = sites != nullptr ? sites->AllocateCommandId() : 0;
        return id > 0 ? static_cast<unsigned>(id) : 0u;
    };
    pane.release_command_id = [](unsigned id) {
        if (CSiteList *sites = GetSiteList()) sites->ReleaseCommandId(static_cast<int>(id));
    };
    // Gives the application's own record pointer, or null when there is no application.
    pane.applying_record = []() -> const CProfileView::ProfileWnd * {
        CApp *app = GetApp();
        return app != nullptr ? app->ApplyRecord() : nullptr;
    };
    pane.current_view = []() -> QWidget * {
        CApp *app = GetApp();
        return app != nullptr ? app->CurrentView() : nullptr;
    };
    pane.set_current_view = [](QWidget *view) {
        if (CApp *app = GetApp()) app->SetCurrentView(view);
    };
    pane.restore_placement = [](QWidget *view) {
        if (CApp *app = GetApp(); app != nullptr && app->MainFrame() != nullptr)
            app->MainFrame()->RestoreViewPlacement(view);
    };
    // The kind is set before DoModal, so it is in place when the dialog opens. True means OK was
    // pressed; any other ending gives false.
    pane.customize = [](QWidget *parent, const customize_item_t *table, int kind) {
        CDialogCustomizeOptions dialog(table, parent);
        dialog.SetKind(kind);
        return dialog.DoModal() == vqxw::IDOK;
    };
    pane.global_options = [] {
        if (CApp *app = GetApp()) app->OnOptions();
    };
    // Only answers whether the map is there, using the device side's data folder. check_map below
    // asks the application instead and tells the user when the answer is no.
    pane.map_available = [](CSite *site) { return DeviceMapAvailable(site, DeviceDataDir()); };
    pane.data_dir = [] {
        CApp *app = GetApp();
        return app != nullptr ? app->DataDir() : QString();
    };
    // A missing application counts as a missing map, so the message is shown in that case too. The
    // caller gets false after the user has been told and needs no message of its own.
    pane.check_map = [](CSite *site) {
        CApp *app = GetApp();
        if (app != nullptr && app->IsMapAvailable(site)) return true;
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_DEVICE_MAP_NOT_INSTALLED), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return false;
    };
    LogDataSetPaneHost(std::move(pane));
}
