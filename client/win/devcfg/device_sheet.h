// CDialogConfigDevice: the device sheet, a wizard over one device of a server configuration
// (CSiteConfig): the general page first (kind, name, connection kind), then the connection
// page of the chosen connection kind, for a serial gateway's tunnel the serial settings page,
// and the model page of the chosen kind. The pages write into the sheet: the kind key, the
// name, the connection path and the device key set (the device's keys other than "name",
// "type" and "path", at the root of the sheet's own tree); the device list page stores them
// into the device's section when the sheet ends with "Zakończ" (IDOK). Cancel leaves the
// configuration as it was.
//
// Pages are found by their form ids: each page's maker is registered under its id
// (DeviceSheetSetPageMaker, by the folder's registration), and the sheet makes a page each
// time it adds it to its list, so a page shown again reads the key set again. A page that has
// no maker is left out of the list; without the general page's the sheet cannot run
// (DeviceSheetAvailable). The pages that decide what follows (the general page, the tunnel
// page) set the three page ids and rebuild the list behind themselves (RebuildPages).
//
// The sheet also holds the connection-point check (CheckPathConflict): two devices on one
// path unless both kinds share a point or the other's kind never conflicts.
//
// The user-interface thread only; the caller owns the configuration and the site and outlives
// the sheet.
#pragma once

#include <QString>
#include <functional>
#include <string>

#include "controls/config_tree.h"
#include "devcfg/device_pages.h"
#include "ui/property_sheet.h"

class CSite;
class CSiteConfig;
class CDialogConfigDevice;

// The form ids of the device sheet's pages.
enum : unsigned {
    DEVICE_PAGE_GENERAL = 261,
    DEVICE_PAGE_SERIAL = 360,
    DEVICE_PAGE_USB = 3186,
    DEVICE_PAGE_TUNNEL = 3187,
    DEVICE_PAGE_UDPS = 3188,
    DEVICE_PAGE_UDPS_MULTIPLEXED = 3189,
    DEVICE_PAGE_INCOMING = 3190,
    DEVICE_PAGE_INET = 3191,
    DEVICE_PAGE_PROXY = 3192,
    DEVICE_PAGE_BACNET_PATH = 4623,
    DEVICE_PAGE_CAMERA = 3200,
    DEVICE_PAGE_CO2A = 802,
    DEVICE_PAGE_CS450 = 738,
    DEVICE_PAGE_DWK = 4629,
    DEVICE_PAGE_DOV2IDI = 418,
    DEVICE_PAGE_MODEM_GSM = 359,
    DEVICE_PAGE_ODE2 = 840,
    DEVICE_PAGE_SR50A = 717,
    DEVICE_PAGE_WSH = 4599,
    DEVICE_PAGE_WXT520 = 766,
};

// What makes a page of the sheet (a new object each time the sheet adds it).
using device_page_maker_t = std::function<vqxw::property_page *(CDialogConfigDevice &sheet)>;
// Registration (start-up, user-interface thread); an empty maker removes the page's.
void DeviceSheetSetPageMaker(unsigned form_id, device_page_maker_t maker);
device_page_maker_t DeviceSheetPageMaker(unsigned form_id);
// Whether the sheet can run: its general page is registered.
bool DeviceSheetAvailable();

// The kind's flags as the device sheet reads them (unknown kind: false).
bool DeviceKindSharesPoint(const char *kind);
bool DeviceKindParentCapable(const char *kind);

class CDialogConfigDevice : public vqxw::property_sheet, public CDeviceSheetLink {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 1540; // its caption's string

    explicit CDialogConfigDevice(QWidget *parent = nullptr);
    ~CDialogConfigDevice() override;

    // Set by the opener before the run.
    void SetSite(CSite *site) { m_site = site; }
    void SetConfig(CSiteConfig *config) { m_config = config; }
    void SetSectionPath(const std::string &path) { m_sectionPath = path; }
    void SetEdit(bool edit) { m_edit = edit; }

    CSite *Site() const override { return m_site; }
    CSiteConfig *Config() const override { return m_config; }
    const std::string &SectionPath() const override { return m_sectionPath; }
    bool IsEdit() const override { return m_edit; }

    // The device key set: the device's keys except "name", "type" and "path", at the root.
    CConfigTree &DeviceKeys() override { return m_keys; }
    // What the pages give: the kind key and name (the general page's), the connection path.
    const std::string &KindKey() const override { return m_kind; }
    void SetKindKey(const std::string &kind) override { m_kind = kind; }
    const std::string &DeviceName() const override { return m_name; }
    void SetDeviceName(const std::string &name) override { m_name = name; }
    const std::string &ConnectionPath() const override { return m_path; }
    void SetConnectionPath(const std::string &path) override { m_path = path; }

    // The pages that follow the general page, by form id (0: none).
    unsigned ConnectionPage() const { return m_connectionPage; }
    unsigned ExtraPage() const { return m_extraPage; }
    unsigned ModelPage() const { return m_modelPage; }
    void SetConnectionPage(unsigned id) override { m_connectionPage = id; }
    void SetExtraPage(unsigned id) { m_extraPage = id; }
    void SetModelPage(unsigned id) override { m_modelPage = id; }
    // The serial page's role: port mode (the connection page, "serial:" paths) or settings
    // mode (the extra page of a serial gateway's tunnel, with the tunnel's settings text).
    // The last setter wins.
    void SetSerialPortMode(bool port_mode) override { m_serialPortMode = port_mode; }
    bool SerialPortMode() const { return m_serialPortMode; }
    void SetGatewaySettings(const std::string &settings) { m_gatewaySettings = settings; }
    const std::string &GatewaySettings() const { return m_gatewaySettings; }

    // Brings the list behind page (its own place kept) into line with the three page ids:
    // general page, connection page, extra page, model page, those that are set and have a
    // maker.
    void RebuildPages(vqxw::property_page *page) override;
    // Whether the path may be used by this device: not when another device (not of a kind
    // that never conflicts, and with kind sharing not when both kinds share points) has the
    // same path; with the message, the conflict is shown and the user may ignore it.
    bool CheckPathConflict(const std::string &path, bool with_kind_sharing, bool with_message) override;

private:
    int AddDevicePage(unsigned id);

    CSite *m_site = nullptr;
    CSiteConfig *m_config = nullptr;
    std::string m_sectionPath;
    bool m_edit = false;
    CConfigTree m_keys;
    std::string m_kind, m_name, m_path;
    unsigned m_connectionPage = 0, m_extraPage = 0, m_modelPage = 0;
    bool m_serialPortMode = true;
    std::string m_gatewaySettings;
};
