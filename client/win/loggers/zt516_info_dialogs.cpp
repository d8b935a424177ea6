// The interface information and minute counter dialogs (zt516_info_dialogs.h).
#include "loggers/zt516_info_dialogs.h"

#include <QLineEdit>

#include "device/device_generic.h"
#include "loggers/loggers_string_ids.h"
#include "ui_zt516_clock_counter_dialog.h"
#include "ui_zt516_interface_dialog.h"

// Shows what one read from a radio network returned, in two read-only dialogs that each serve both
// models. The two Run functions are the entry points: they choose the function number and the
// serializer by target.model, read the record with RequestRecords and only then build the dialog
// and run it modally. The constructors copy the values into members and OnInitDialog puts them
// into the form's fields, so the dialogs themselves send no request. A read that does not return 1
// ends the command with 0 before any window opens.
CDialogZT516Interface::CDialogZT516Interface(const vqxc_radio_interface_info_t &info,
                                             const QString &device_name, QWidget *parent)
    : CDialogZT516Interface(IDD, info, device_name, parent)
{
}

// Both models set up the same form class here; the long-range twin differs only in the IDD it
// passes on.
CDialogZT516Interface::CDialogZT516Interface(unsigned idd, const vqxc_radio_interface_info_t &info,
                                             const QString &device_name, QWidget *parent)
    : vqxw::dialog(idd, parent), form_(new Ui::CDialogZT516Interface), info_(info),
      device_name_(device_name)
{
    form_->setupUi(this);
    // Taken before OnInitDialog replaces the window title, because the form's own title is an
    // input of Zt516DeviceTitle.
    caption_ = windowTitle();
    ConnectButtons();
}

// Defined here, where the generated form class is complete: the header only declares it, and
// unique_ptr needs the full type to delete it.
CDialogZT516Interface::~CDialogZT516Interface() = default;

void CDialogZT516Interface::OnInitDialog()
{
    setWindowTitle(Zt516DeviceTitle(device_name_, caption_));
    form_->id2305->setText(Zt516VersionText(info_.protocol));
    form_->id2303->setText(QString::number(info_.serial));
    form_->id2306->setText(Zt516VersionText(info_.firmware));
    form_->id1862->setText(QString::number(info_.address));
    form_->id2355->setText(QString::number(info_.channel));
    vqxw::dialog::OnInitDialog();
}

CDialogZT516ClockCounter::CDialogZT516ClockCounter(int counter, uint16_t address,
                                                   const QString &device_name, QWidget *parent)
    : CDialogZT516ClockCounter(IDD, zt516_radio_model::zt516, counter, address, device_name,
                               parent)
{
}

CDialogZT516ClockCounter::CDialogZT516ClockCounter(unsigned idd, zt516_radio_model model,
                                                   int counter, uint16_t address,
                                                   const QString &device_name, QWidget *parent)
    : vqxw::dialog(idd, parent), form_(new Ui::CDialogZT516ClockCounter), model_(model),
      counter_(counter), address_(address), device_name_(device_name)
{
    form_->setupUi(this);
    caption_ = windowTitle();
    ConnectButtons();
}

CDialogZT516ClockCounter::~CDialogZT516ClockCounter() = default;

void CDialogZT516ClockCounter::OnInitDialog()
{
    setWindowTitle(Zt516AddressTitle(model_, device_name_, address_, caption_));
    form_->id2356->setText(QString::number(counter_));
    vqxw::dialog::OnInitDialog();
}

int Zt516RunInterfaceInfo(const zt516_radio_target &target)
{
    CDeviceGeneric *device = target.device;
    if (device == nullptr)
        return 0;
    const bool zt516 = target.model == zt516_radio_model::zt516;
    vqxc_radio_interface_info_t info{};
    // This read sends nothing: the request size 0 and null serializer match the null, 0 arguments
    // of the call below.
    const device_request_row_t row{
        zt516 ? ZT516_FN_INTERFACE_INFO : ZT529_FN_INTERFACE_INFO, 0, nullptr, sizeof info,
        zt516 ? vqxc_zt516_interface_info_serialize : vqxc_zt529_interface_info_serialize};
    if (device->RequestRecords(false, vqxw::IDS_ZT516_REQ_READ_DATA, row, nullptr, 0, &info,
                               sizeof info) != 1)
        return 0;
    const QString name = target.DeviceName();
    if (zt516) {
        CDialogZT516Interface dialog(info, name);
        dialog.DoModal();
    } else {
        CDialogZT516LRInterface dialog(info, name);
        dialog.DoModal();
    }
    return 1;
}

int Zt516RunClockCounter(const zt516_radio_target &target)
{
    CDeviceGeneric *device = target.device;
    if (device == nullptr || !device->CheckCommunication())
        return 0;
    const bool zt516 = target.model == zt516_radio_model::zt516;
    // One copy of the address serves the request and the dialog's title, so both name the same
    // logger even if the selection moves meanwhile.
    const uint16_t address = target.SelectedAddress();
    vqxc_radio_address_t request{address};
    vqxc_zt516_time_t clock{-1, 0};
    const device_request_row_t row{zt516 ? ZT516_FN_CLOCK_READ : ZT529_FN_CLOCK_READ,
                                   sizeof request, vqxc_radio_address_serialize, sizeof clock,
                                   vqxc_zt516_time_serialize};
    if (device->RequestRecords(false, vqxw::IDS_ZT516_REQ_READ_CLOCK, row, &request,
                               sizeof request, &clock, sizeof clock) != 1)
        return 0;
    const QString name = target.DeviceName();
    if (zt516) {
        // Only the minutes of the record are shown; Zt516RunLogSettings reads the same record type
        // for its clock value.
        CDialogZT516ClockCounter dialog(clock.minutes, address, name);
        dialog.DoModal();
    } else {
        CDialogZT516LRClockCounter dialog(clock.minutes, address, name);
        dialog.DoModal();
    }
    return 1;
}

#include "moc_zt516_info_dialogs.cpp"
