// The application's side of the device framework.
#include "shell/shell_device_host.h"

#include "device/device_host.h"
#include "logdata/logdata_host.h"
#include "shell/app.h"
#include "shell/main_frame.h"

#include <utility>

void ShellSetDeviceHost()
{
    device_host_t host;
    host.mdi_area = []() -> QMdiArea * {
        CApp *app = GetApp();
        CMainFrame *frame = app != nullptr ? app->MainFrame() : nullptr;
        return frame != nullptr ? frame->MdiArea() : nullptr;
    };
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
    DeviceSetHost(std::move(host));
    // The logged-data windows open in the same area.
    LogDataSetMdiArea([]() -> QMdiArea * {
        CApp *app = GetApp();
        CMainFrame *frame = app != nullptr ? app->MainFrame() : nullptr;
        return frame != nullptr ? frame->MdiArea() : nullptr;
    });
    logdata_views_t views;
    views.applying_record = []() -> const CProfileView::ProfileWnd * {
        CApp *app = GetApp();
        return app != nullptr ? app->ApplyRecord() : nullptr;
    };
    views.current_view = []() -> QWidget * {
        CApp *app = GetApp();
        return app != nullptr ? app->CurrentView() : nullptr;
    };
    views.set_current_view = [](QWidget *view) {
        if (CApp *app = GetApp()) app->SetCurrentView(view);
    };
    LogDataSetViews(std::move(views));
}
