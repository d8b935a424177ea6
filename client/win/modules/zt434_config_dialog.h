// CDialogZT434Config: the ZT434's configuration on one template (508 "konfiguracja"): the
// password, the device name, the Ethernet mode, the addressing and the four addresses, the
// permitted peer, the MODBUS address and the two ports' functions. Opened by
// CDeviceZT434::EditConfig through zt434_config_dialog with the values of the current-data
// record; the device object builds the write (function 4) from the form after OK.
//
// With no addressing radio chosen (a mode byte the module does not know), the form keeps the
// record's byte, so OK never sends a mode nobody chose. The typed passwords are cleared from
// the dialog when it closes.
//
// User-interface thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "device/zt432_device.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogZT434Config;
}

class CDialogZT434Config : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 508;
    static constexpr unsigned IDC_PASSWORD = 1780, IDC_PASSWORD_LABEL = 2240,
                              IDC_PROTECTED = 1009, IDC_SET_NEW = 1005, IDC_NEW = 1006,
                              IDC_REPEAT = 1007, IDC_NAME = 1782, IDC_ETHERNET = 1822,
                              IDC_STATIC = 2384, IDC_BOOTP = 2386, IDC_DHCP = 2392,
                              IDC_ADDRESS = 1818, IDC_MASK = 1819, IDC_GATEWAY = 1820,
                              IDC_RESTRICT = 2390, IDC_PEER = 1826, IDC_MODBUS = 1830,
                              IDC_PORT1 = 1831, IDC_PORT2 = 1832;

    explicit CDialogZT434Config(QWidget *parent = nullptr);
    ~CDialogZT434Config() override;

    // The form of the device object: read at the start, written back on OK.
    zt434_config_form_t m_form;

    void Enable();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    std::unique_ptr<Ui::CDialogZT434Config> form_;
    QString m_repeat;
    bool m_restrict = false;
    unsigned m_modbus = 0;
};

// The runner zt434_config_dialog is set to.
bool RunZT434ConfigDialog(QWidget *parent, zt434_config_form_t &form);
