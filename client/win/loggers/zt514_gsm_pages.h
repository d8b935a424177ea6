// CDialogZT514DevConfigGSM and CDialogZT514DevConfigServer: the "GSM" and "Serwer" pages of the
// ZT514 settings sheet. GSM: the SIM's PIN, the access point (APN, user name, password, filled
// from the operator table or typed), the SMS centre and the alarm SMS numbers (3 and 4 only
// above firmware 1.0.4). Serwer: the address and port the logger sends its data to, and the
// relay account it may connect through.
//
// The PIN, the APN password and the relay password are masked; a secret the engine hands over
// as its placeholder stays the placeholder unless the user types a new one. A text that does
// not fit its field is refused (nothing is cut), as are a dotted address with an octet above
// 255 and a port outside 1..65535.
#pragma once

#include <memory>
#include <vector>

#include "loggers/zt514_config_sheet.h"
#include "loggers/zt514_settings.h"

namespace Ui {
class CDialogZT514DevConfigGSM;
class CDialogZT514DevConfigServer;
} // namespace Ui

class CDialogZT514DevConfigGSM : public CDialogZT514DevConfigPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 859;
    static constexpr unsigned IDC_PIN = 1109;
    static constexpr unsigned IDC_AUTO = 3392;
    static constexpr unsigned IDC_MANUAL = 3393;
    static constexpr unsigned IDC_OPERATOR = 3401;
    static constexpr unsigned IDC_APN = 3394;
    static constexpr unsigned IDC_USER = 3395;
    static constexpr unsigned IDC_PASSWORD = 3396;
    static constexpr unsigned IDC_SMSC = 3397;
    static constexpr unsigned IDC_SMS1 = 1068, IDC_SMS2 = 1069, IDC_SMS3 = 1070, IDC_SMS4 = 1074;

    CDialogZT514DevConfigGSM(CDeviceZT514 &device, vqxc_zt514_settings_t *settings,
                             const vqxc_zt514_logger_t *record, QWidget *parent = nullptr);
    ~CDialogZT514DevConfigGSM() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    void ModeRule();
    void OnOperator(int index);
    std::unique_ptr<Ui::CDialogZT514DevConfigGSM> form_;
    std::vector<zt514_operator_t> operators_;
};

class CDialogZT514DevConfigServer : public CDialogZT514DevConfigPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 860;
    static constexpr unsigned IDC_ADDRESS = 3402;
    static constexpr unsigned IDC_PORT = 3266;
    static constexpr unsigned IDC_RELAY_FILL = 3310;
    static constexpr unsigned IDC_PROXY = 2920;
    static constexpr unsigned IDC_ACCOUNT = 3308;
    static constexpr unsigned IDC_PROXY_PASSWORD = 3307;

    CDialogZT514DevConfigServer(CDeviceZT514 &device, vqxc_zt514_settings_t *settings,
                                const vqxc_zt514_logger_t *record, QWidget *parent = nullptr);
    ~CDialogZT514DevConfigServer() override;

protected:
    void OnInitDialog() override;
    bool OnKillActive() override;

private:
    void ProxyRule();
    std::unique_ptr<Ui::CDialogZT514DevConfigServer> form_;
};
