// The application's side of the device framework, and the map-tile rule.
#include "device/device_host.h"

#include <QDir>

#include <utility>

#include "controls/client_config.h"
#include "site/site.h"

namespace {

// Built at the first call, so code that registers or asks during static initialisation still finds
// a constructed host.
device_host_t &device_host()
{
    static device_host_t host;
    return host;
}

} // namespace

// Replaces the whole host without merging: a callback left empty in the new one is gone, even if
// the previous host had it.
void DeviceSetHost(device_host_t host) { device_host() = std::move(host); }

QMdiArea *DeviceMdiArea()
{
    const device_host_t &host = device_host();
    return host.mdi_area ? host.mdi_area() : nullptr;
}

// Both pointers must be valid; 1.0 is stored first so that the caller has a usable scale when no
// callback is set.
void DeviceDpiScale(double *horizontal, double *vertical)
{
    *horizontal = 1.0;
    *vertical = 1.0;
    const device_host_t &host = device_host();
    if (host.dpi_scale)
        host.dpi_scale(horizontal, vertical);
}

QWidget *DeviceCurrentView()
{
    const device_host_t &host = device_host();
    return host.current_view ? host.current_view() : nullptr;
}

void DeviceSetCurrentView(QWidget *view)
{
    const device_host_t &host = device_host();
    if (host.set_current_view)
        host.set_current_view(view);
}

QString DeviceDataDir()
{
    const device_host_t &host = device_host();
    return host.data_dir ? host.data_dir() : QString();
}

QString DeviceDataSubfolder(const QString &sub)
{
    const device_host_t &host = device_host();
    // A missing callback counts as not configured. The empty result lets a file dialog choose its
    // own starting folder.
    if (!host.data_dir_configured || !host.data_dir_configured()) return QString();
    const QString data = DeviceDataDir();
    return data.isEmpty() ? QString() : data + QLatin1Char('/') + sub;
}

bool MapTilesAvailable(const ClientMapSettings &map, const QString &data_dir)
{
    if (map.valid == 0)
        return false;
    // The server setting decides alone: with a two-character address the answer is false, even if
    // local tiles exist.
    if (map.enabled != 0)
        return map.address.size() > 2;
    // One entry of any kind, even a hidden file, makes the local folder count as filled.
    const QDir local(QStringLiteral("%1/map/local").arg(data_dir));
    return local.exists() &&
           !local.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                .isEmpty();
}

bool DeviceMapAvailable(CSite *site, const QString &data_dir)
{
    ClientMapSettings map;
    // A connected site's values are final: if they are invalid, the client's own settings are not
    // tried.
    if (site != nullptr && site->IsConnected()) {
        const site_config_values_t values = site->Config().GetConfigValues();
        map.valid = values.valid ? 1 : 0;
        map.enabled = values.map_server_enabled ? 1 : 0;
        map.address = values.map_server_address;
        map.port = values.map_server_port;
    } else {
        map = GetClientConfig()->GetMapSettings();
    }
    return MapTilesAvailable(map, data_dir);
}
