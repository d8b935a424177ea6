// CDialogConfigDeviceSerial: the serial port page of the device sheet (form 360). In port mode
// it is the connection page of a serial connection: the port (from the server's list of its
// serial ports, "..."), and the port settings, the device kind's defaults or chosen one by one,
// make "serial:<port>" or "serial:<port>:<settings>". In settings mode it is the extra page
// after the tunnel page of a serial gateway: only the settings, appended to the tunnel path.
// The role is the sheet's (CDialogConfigDevice::SerialPortMode); the page prepares itself from
// the sheet's path each time it is shown.
#pragma once

#include <QString>
#include <memory>
#include <string>

#include "devcfg/device_page.h"
#include "devcfg/serial_settings.h"

namespace Ui {
class CDialogConfigDeviceSerial;
}

class CDialogConfigDeviceSerial : public CDialogConfigDeviceCommon {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 360;
    static constexpr unsigned IDC_PORT = 1050;
    static constexpr unsigned IDC_DETECT = 1051;
    static constexpr unsigned IDC_DEFAULT = 1052;
    static constexpr unsigned IDC_INDIVIDUAL = 1053;
    // The first radio of each setting group (baud, data bits, parity, stop bits, flow) and the
    // group boxes.
    static constexpr unsigned kFirstRadio[SERIAL_PARTS] = {1100, 1120, 1130, 1140, 1150};
    static constexpr unsigned kGroup[SERIAL_PARTS] = {1099, 1119, 1129, 1139, 1149};

    explicit CDialogConfigDeviceSerial(CDialogConfigDevice &sheet);
    ~CDialogConfigDeviceSerial() override;

    bool Apply() override;
    // The default settings class of the sheet's kind (a GSM modem's by its modem type).
    int GetDefaultSettingsClass() const;
    // "...": the server's serial ports (list 2) into the port list.
    void DetectPorts();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    bool OnSetActive() override;

private:
    void EnableSettings();

    std::unique_ptr<Ui::CDialogConfigDeviceSerial> form_;
    QString m_port;
    int m_individual = 0;
    serial_settings_t m_settings;
    std::string m_basePath;
    int m_defaultClass = 0;
};
