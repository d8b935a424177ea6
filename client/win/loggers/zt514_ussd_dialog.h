// CDialogZT514USSD: the operator-code dialog of a ZT514 logger (command "Kody operatora"): one
// code such as a balance query, sent to the logger's SIM card through the server (function 19,
// the 34-byte request); the network's answer shows later in the status view.
//
// The code is taken as typed (not trimmed); OK refuses an empty code, one with characters other
// than digits, "*", "#" and "+", and one longer than the engine's field (29 characters).
#pragma once

#include <memory>

#include "records/zt514_record.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogZT514USSD;
}

class CDialogZT514USSD : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 916;
    static constexpr unsigned IDC_CODE = 3519;

    explicit CDialogZT514USSD(uint16_t logger, QWidget *parent = nullptr);
    ~CDialogZT514USSD() override;

    // The request after OK (the logger number, the code zero-filled).
    const vqxc_zt514_ussd_t &Request() const { return request_; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogZT514USSD> form_;
    vqxc_zt514_ussd_t request_;
};
