/*
 * Takes one operator code and turns it into the request for the logger whose number the
 * constructor stored; a refused code leaves the dialog open with the typed text in place, so the
 * request gets its code only when the dialog ends with OK.
 */
#include "loggers/zt514_ussd_dialog.h"

#include <QLabel>
#include <QLineEdit>

#include <cstring>

#include "loggers/loggers_string_ids.h"
#include "loggers/zt514_settings.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt514_ussd_dialog.h"

CDialogZT514USSD::CDialogZT514USSD(uint16_t logger, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT514USSD)
{
    form_->setupUi(this);
    ConnectButtons();
    std::memset(&request_, 0, sizeof request_);
    request_.serial = logger;
}

CDialogZT514USSD::~CDialogZT514USSD() = default;

void CDialogZT514USSD::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    form_->id3519->setFocus();
}

void CDialogZT514USSD::OnOK()
{
    const QString code = form_->id3519->text();
    // Zero means the code is taken. The length refusal is formatted with its limit, 29; the others
    // are shown as plain text.
    if (const unsigned refusal = Zt514OperatorCodeRefusal(code)) {
        vqxw::message_box(this,
                          refusal == vqxw::IDS_ZT514CFG_CODE_LONG
                              ? vqxw::format_string(refusal, kZt514OperatorCodeMax)
                              : vqxw::load_string(refusal),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONWARNING);
        form_->id3519->setFocus();
        return;
    }
    request_ = Zt514UssdRequest(request_.serial, code);
    EndDialog(vqxw::IDOK);
}
