// CDialogZT512Firmware: the dialog in which the user starts the server's update of a ZT512
// panel's Wi-Fi module firmware and then sees the module's new version and the server's update
// log. An update that reset the module's access-point settings gets the previous ones written
// back. Opened by the panel's firmware command (and after the configuration sheet) through the
// slot zt512_firmware_dialog, with the module's block as just read.
//
// After the update (or after the user declined it) the block is read again; when that read
// fails nothing is written back and the failure is shown (a zero-filled block would otherwise
// look like a reset module and the old settings would go back over a working one).
//
// The user-interface thread only; the requests run behind the device's progress window.
#pragma once

#include <QString>

#include <memory>

#include "loggers/zt512_device.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogZT512Firmware;
}

class CDialogZT512Firmware : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3175;
    static constexpr unsigned IDC_SERIAL = 2303;
    static constexpr unsigned IDC_VERSION = 2306;
    static constexpr unsigned IDC_LOG = 3503;
    static constexpr unsigned IDC_UPDATE = 3479;

    CDialogZT512Firmware(CDeviceZT512 &device, int logger, const vqxc_zt512_wifi_t &wifi,
                         QWidget *parent = nullptr);
    ~CDialogZT512Firmware() override;

    // "Aktualizuj firmware WiFi".
    void OnUpdate();

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogZT512Firmware> form_;
    CDeviceZT512 &device_;
    int logger_;
    vqxc_zt512_wifi_t wifi_;
    QString caption_;
};

// The slot's dialog: runs CDialogZT512Firmware on the panel.
void Zt512RunFirmwareDialog(CDeviceGeneric &device, int logger, const vqxc_zt512_wifi_t &wifi);
