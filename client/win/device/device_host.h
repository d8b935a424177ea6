// What the device framework asks of the running application, which sets it once at start-up
// (the shell's ShellSetDeviceHost): the main frame's MDI area where device windows open when
// their template names no area, its scale of dots per inch, the view it counts as the
// current one, and the client's data folder (the local map tiles under "map/local"). Unset,
// the answers are those of an application without a main window: no area, a scale of 1, no
// current view (setting one does nothing) and no data folder (none named by "dir.cfg"). Tests set their own.
//
// The map-tile rule that the device routines and the application share is here too.
//
// Threads: set before the windows open; read on the user-interface thread.
#pragma once

#include <QString>

#include <functional>

class CSite;
class QMdiArea;
class QWidget;
struct ClientMapSettings;

struct device_host_t {
    std::function<QMdiArea *()> mdi_area;
    std::function<void(double *horizontal, double *vertical)> dpi_scale;
    std::function<QWidget *()> current_view;
    std::function<void(QWidget *view)> set_current_view;
    std::function<QString()> data_dir;
    // Whether the data folder was named by "dir.cfg" (not the program's own folder).
    std::function<bool()> data_dir_configured;
};

void DeviceSetHost(device_host_t host);

QMdiArea *DeviceMdiArea();
void DeviceDpiScale(double *horizontal, double *vertical);
QWidget *DeviceCurrentView();
void DeviceSetCurrentView(QWidget *view);
QString DeviceDataDir();
// The subfolder sub ("settings", "firmware") of the data folder when "dir.cfg" named the data
// folder; empty otherwise (the file dialogs then start in their own default folder).
QString DeviceDataSubfolder(const QString &sub);

// Map settings that are not valid: no tiles. A map server enabled: tiles when its address is
// longer than 2 characters. Otherwise tiles when the folder "map/local" of the data directory
// holds an entry.
bool MapTilesAvailable(const ClientMapSettings &map, const QString &data_dir);
// Whether map tiles can be shown for a site: by the map settings of the site's server
// configuration while it is connected, else by the client's own (MapTilesAvailable over
// data_dir).
bool DeviceMapAvailable(CSite *site, const QString &data_dir);
