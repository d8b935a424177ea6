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

#include <functional>
#include <memory>

#include "loggers/zt512_device.h"
#include "loggers/zt527_device.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogZT512Firmware;
}

// One class for both models: the ZT527's differs only in its form id and caption.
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
    // The ZT527's (form 3177, its own caption).
    CDialogZT512Firmware(CDeviceZT527 &device, int logger, const vqxc_zt512_wifi_t &wifi,
                         QWidget *parent = nullptr);
    ~CDialogZT512Firmware() override;

    // "Aktualizuj firmware WiFi".
    void OnUpdate();

protected:
    void OnInitDialog() override;

private:
    CDialogZT512Firmware(CDeviceGeneric &device, unsigned template_id, QString name,
                         std::function<bool(QWidget *, vqxc_zt512_fw_reply_t *)> start, int logger,
                         const vqxc_zt512_wifi_t &wifi, QWidget *parent);

    std::unique_ptr<Ui::CDialogZT512Firmware> form_;
    CDeviceGeneric &device_;
    QString name_;
    std::function<bool(QWidget *, vqxc_zt512_fw_reply_t *)> start_;
    int logger_;
    vqxc_zt512_wifi_t wifi_;
    QString caption_;
};

// The slots' dialog: runs CDialogZT512Firmware on the panel (ZT512) or the system (ZT527).
void Zt512RunFirmwareDialog(CDeviceGeneric &device, int logger, const vqxc_zt512_wifi_t &wifi);
void Zt527RunFirmwareDialog(CDeviceGeneric &device, int logger, const vqxc_zt512_wifi_t &wifi);
