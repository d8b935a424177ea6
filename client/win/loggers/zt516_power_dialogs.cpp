// The transmit power dialogs (zt516_power_dialogs.h).
#include "loggers/zt516_power_dialogs.h"

#include <QRadioButton>

#include "device/device_generic.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516_dialog_support.h"
#include "records/radio_logger_records.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt516_power_dialog.h"
#include "ui_zt516_power_interface_dialog.h"

// Lets the user pick one of five transmit power levels for a logger or for the interface unit, and
// writes the chosen code. zt516_power_choice translates between codes and radio buttons through
// two tables read with the same index, and both dialogs share it: OnInitDialog clears the buttons
// and shows the held code, OnOK takes the ticked one into code_. The Run functions obtain the
// current code, run the dialog and, after OK, send Code() to the device.
void zt516_power_choice::Show(int code)
{
    // Code 132 stands at index 2 of the codes, so button 2379, index 2 of the buttons, is ticked;
    // reordering one table alone would pair codes with the wrong buttons.
    for (int i = 0; i < 5; ++i)
        if (auto *b = dialog_.Control<QRadioButton>(kZt516PowerButtons[i]))
            b->setChecked(kZt516PowerCodes[i] == code);
}

bool zt516_power_choice::Take(int *code)
{
    // *code is written only when a ticked button is found, so a refused OK leaves the dialog's
    // code_ as it was.
    for (int i = 0; i < 5; ++i) {
        auto *b = dialog_.Control<QRadioButton>(kZt516PowerButtons[i]);
        if (b != nullptr && b->isChecked()) {
            *code = kZt516PowerCodes[i];
            return true;
        }
    }
    // Reached when the held code was outside the table, so nothing was ticked at the start, and
    // the user chose nothing.
    vqxw::message_box(&dialog_, vqxw::load_string(vqxw::IDS_ZT516_CHOOSE_POWER), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONERROR);
    if (auto *first = dialog_.Control<QRadioButton>(kZt516PowerButtons[0]))
        first->setFocus();
    return false;
}

namespace {

// Automatic radio buttons of one group untick each other only while one of them is ticked;
// a code outside the table must show none, so exclusivity is set back after the untick.
void zt516_untick_all(vqxw::dialog &dialog)
{
    for (unsigned id : kZt516PowerButtons)
        if (auto *b = dialog.Control<QRadioButton>(id)) {
            b->setAutoExclusive(false);
            b->setChecked(false);
            b->setAutoExclusive(true);
        }
}

} // namespace

CDialogZT516Power::CDialogZT516Power(int code, uint16_t address, const QString &device_name,
                                     QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT516Power), code_(code), address_(address),
      device_name_(device_name)
{
    // Creates the buttons that choice_ later looks up by id; choice_ itself holds just a reference
    // to the dialog, so Show and Take may run only after this.
    form_->setupUi(this);
    caption_ = windowTitle();
    ConnectButtons();
}

CDialogZT516Power::~CDialogZT516Power() = default;

void CDialogZT516Power::OnInitDialog()
{
    setWindowTitle(Zt516AddressTitle(zt516_radio_model::zt516, device_name_, address_, caption_));
    // Must come before Show, or it would clear the button Show has just ticked.
    zt516_untick_all(*this);
    choice_.Show(code_);
    vqxw::dialog::OnInitDialog();
}

void CDialogZT516Power::OnOK()
{
    // The dialog ends only with a code taken; otherwise it stays open for another choice.
    if (choice_.Take(&code_))
        EndDialog(vqxw::IDOK);
}

CDialogZT516PowerInterface::CDialogZT516PowerInterface(int code, const QString &device_name,
                                                       QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT516PowerInterface), code_(code),
      device_name_(device_name)
{
    form_->setupUi(this);
    caption_ = windowTitle();
    ConnectButtons();
}

CDialogZT516PowerInterface::~CDialogZT516PowerInterface() = default;

void CDialogZT516PowerInterface::OnInitDialog()
{
    setWindowTitle(Zt516DeviceTitle(device_name_, caption_));
    zt516_untick_all(*this);
    choice_.Show(code_);
    vqxw::dialog::OnInitDialog();
}

void CDialogZT516PowerInterface::OnOK()
{
    if (choice_.Take(&code_))
        EndDialog(vqxw::IDOK);
}

int Zt516RunLoggerPower(CDeviceZT516 &device)
{
    if (!device.CheckCommunication())
        return 0;
    const uint16_t address = device.GetSelectedAddress();
    device.Lock();
    const uint8_t *l = device.FindSelectedLogger();
    const bool found = l != nullptr;
    // The 0 for a missing logger goes nowhere, as the test of found below ends the command first.
    const int code = found ? l[ZT516_L_POWER] : 0;
    device.Unlock();
    if (!found)
        return 0;
    CDialogZT516Power dialog(code, address, QString::fromUtf8(device.GetDeviceName()));
    if (dialog.DoModal() != vqxw::IDOK)
        return 0;
    // After OK the code comes from kZt516PowerCodes, whose largest value, 200, fits the byte.
    vqxc_zt516_power_request_t request{address, static_cast<uint8_t>(dialog.Code())};
    return device.RequestRecords(false, vqxw::IDS_ZT516_REQ_WRITE_POWER,
                                 DeviceRequestIn<vqxc_zt516_power_request_t>(
                                     ZT516_FN_LOGGER_POWER, vqxc_zt516_power_request_serialize),
                                 &request, sizeof request, nullptr, 0) == 1
               ? 1
               : 0;
}

int Zt516RunInterfacePower(CDeviceZT516 &device)
{
    // No lock is needed around this record: it is local and filled by the read, not taken from the
    // logger list.
    vqxc_radio_interface_settings_t settings{};
    if (!device.ReadInterfaceSettings(&settings, nullptr))
        return 0;
    CDialogZT516PowerInterface dialog(settings.power, QString::fromUtf8(device.GetDeviceName()));
    if (dialog.DoModal() != vqxw::IDOK)
        return 0;
    vqxc_zt516_interface_power_t request{static_cast<uint8_t>(dialog.Code()), 0};
    return device.RequestRecords(false, vqxw::IDS_ZT516_REQ_WRITE_INTERFACE_POWER,
                                 DeviceRequestIn<vqxc_zt516_interface_power_t>(
                                     ZT516_FN_INTERFACE_POWER, vqxc_zt516_interface_power_serialize),
                                 &request, sizeof request, nullptr, 0) == 1
               ? 1
               : 0;
}

#include "moc_zt516_power_dialogs.cpp"
