// The GPRS connection page and the GPRS gateway's model page of the device sheet.
//
// CDialogConfigDeviceGPRS (form 701) is the connection page of the "gprs_viv2udo:" connection
// kind: the modem reaches the server either through the maker's relay service (an ID number,
// an ID name, the relay's address and port) or straight on a TCP port the server listens on.
// It reads the device key set each time it is shown and, when left forward, writes the keys of
// the chosen mode, deletes those of the other and sets the sheet's connection path.
// CDialogConfigDeviceVIV2UDO (form 679) names the gateway's modem by ID number and ID name.
// Both keep their settings under "gprs_" keys; each page is a form (Load, Validate, Apply over
// the key set) under a thin view, as the other model pages.
#pragma once

#include <QString>
#include <memory>

#include "devcfg/device_model_pages.h"
#include "devcfg/device_page.h"

class CConfigTree;

// The connection page's fields.
struct gprs_form_t {
    enum : int { MODE_PROXY = 0, MODE_DIRECT = 1 };
    QString password;
    int mode = MODE_DIRECT;
    QString proxy_id, proxy_name, proxy_address, proxy_port, direct_port;

    void Load(const CConfigTree &keys);
    // The chosen mode's port, when empty, becomes the default port.
    void FillDefaultPort();
    // The password always; the ID number and name in proxy mode only.
    device_form_check_t Validate() const;
    // Writes the chosen mode's keys and deletes the other's; false when a write was refused
    // (its box shown).
    bool Apply(CConfigTree &keys) const;
};

// The gateway page's fields.
struct viv2udo_form_t {
    QString modem_id, modem_name;
    void Load(const CConfigTree &keys);
    device_form_check_t Validate() const;
    bool Apply(CConfigTree &keys) const;
};

// The default port of both modes.
constexpr int GPRS_DEFAULT_PORT = 24150;

void DeviceRegisterGprsPages();

namespace Ui {
class CDialogConfigDeviceGPRS;
}
class CDialogConfigDeviceGPRS : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 701;
    explicit CDialogConfigDeviceGPRS(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceGPRS() override;
    bool Apply() override;
    // Takes the fields, enables those of the chosen mode, fills its empty port, shows them.
    void UpdateModeControls();
    gprs_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    bool OnSetActive() override;

private:
    std::unique_ptr<Ui::CDialogConfigDeviceGPRS> form_;
};

namespace Ui {
class CDialogConfigDeviceVIV2UDO;
}
class CDialogConfigDeviceVIV2UDO : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 679;
    explicit CDialogConfigDeviceVIV2UDO(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceVIV2UDO() override;
    bool Apply() override;
    viv2udo_form_t m_form;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogConfigDeviceVIV2UDO> form_;
};
