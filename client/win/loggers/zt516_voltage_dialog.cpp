// The input voltage scaling dialog (zt516_voltage_dialog.h).
#include "loggers/zt516_voltage_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QtEndian>

#include <cstring>

#include "common/units.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516_dialog_support.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt516_voltage_dialog.h"

// Lets the user edit the scaling part of a ZT516 logger's settings and carries it from the device
// and back. Zt516RunVoltageSettings reads the block, gives the dialog the scaling bytes, and after
// OK joins them again with the untouched head of the block for the write. The dialog keeps its
// state in scaling_, its own copy: OnInitDialog fills the widgets from it and OnOK changes it once
// the input has passed. The slot defined here is asked each time the dialog opens.
vqxw::slot<bool()> zt516_units_with_degree{"zt516_units_with_degree"};

namespace {

// Offsets in the dialog's copy (settings bytes 12-31).
constexpr int kLow = 0, kHigh = 4, kUnit = 8, kOn = 9, kValid = 18;

} // namespace

CDialogZT516VoltageSettings::CDialogZT516VoltageSettings(const uint8_t *scaling, uint16_t address,
                                                         const QString &device_name,
                                                         QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT516VoltageSettings), address_(address),
      device_name_(device_name)
{
    // Copies 20 bytes, so the caller must pass at least that many. The caller's block is never
    // edited, which is why a cancelled dialog leaves nothing to undo.
    std::memcpy(scaling_, scaling, sizeof scaling_);
    form_->setupUi(this);
    caption_ = windowTitle();
    ConnectButtons();
}

CDialogZT516VoltageSettings::~CDialogZT516VoltageSettings() = default;

void CDialogZT516VoltageSettings::OnInitDialog()
{
    setWindowTitle(Zt516AddressTitle(zt516_radio_model::zt516, device_name_, address_, caption_));
    const bool degree = !zt516_units_with_degree.available() || zt516_units_with_degree();
    QComboBox *units = form_->id2413;
    units->clear();
    // Each item carries its unit code as data. After the sort below, an item's position no longer
    // tells its code, so both the selection here and OnOK go through the data.
    for (int code = 1; code <= 34; ++code)
        units->addItem(QString::fromUtf8(unit_name(static_cast<uint32_t>(code), degree)), code);
    // The list is sorted by its texts, as the template's combo box is.
    units->model()->sort(0);
    // findData gives -1 for a code outside 1-34, such as the 0 that OnOK stores when scaling is
    // off. No unit is then selected, and OnOK asks for one if scaling is turned on.
    units->setCurrentIndex(units->findData(int(scaling_[kUnit])));
    // With scaling off the edits stay blank instead of showing stored numbers, so turning it on
    // requires both values to be typed.
    const bool on = scaling_[kOn] != 0;
    form_->id2013->setText(on ? Zt516Hundredths(qFromLittleEndian<int32_t>(scaling_ + kLow))
                              : QString());
    form_->id2014->setText(on ? Zt516Hundredths(qFromLittleEndian<int32_t>(scaling_ + kHigh))
                              : QString());
    form_->id2389->setChecked(on);
    vqxw::dialog::OnInitDialog();
}

void CDialogZT516VoltageSettings::OnOK()
{
    const auto refuse = [this](QWidget *focus, unsigned message) {
        vqxw::message_box(this, vqxw::load_string(message), QString(), vqxw::MB_OK);
        if (focus != nullptr)
            focus->setFocus();
    };
    if (!form_->id2389->isChecked()) {
        // Eight bytes from kLow clear both 32-bit values, low in 0-3 and high in 4-7. The edits
        // are not read on this path, so their texts cannot be refused.
        std::memset(scaling_ + kLow, 0, 8);
        scaling_[kUnit] = 0;
        scaling_[kOn] = 0;
        scaling_[kValid] = 1;
        EndDialog(vqxw::IDOK);
        return;
    }
    int64_t low = 0, high = 0;
    // Values beyond 32 bits would wrap in the record: refused as not given.
    if (!Zt516ReadScaled(form_->id2013->text(), 100, &low) || low < INT32_MIN || low > INT32_MAX) {
        refuse(form_->id2013, vqxw::IDS_ZT516_NO_SCALING_VALUE);
        return;
    }
    if (!Zt516ReadScaled(form_->id2014->text(), 100, &high) || high < INT32_MIN ||
        high > INT32_MAX) {
        refuse(form_->id2014, vqxw::IDS_ZT516_NO_SCALING_VALUE);
        return;
    }
    const int index = form_->id2413->currentIndex();
    if (index < 0) {
        refuse(form_->id2413, vqxw::IDS_ZT516_NO_UNIT);
        return;
    }
    // Written only after both values and the unit have passed, so a refusal never leaves scaling_
    // half changed.
    qToLittleEndian<int32_t>(static_cast<int32_t>(low), scaling_ + kLow);
    qToLittleEndian<int32_t>(static_cast<int32_t>(high), scaling_ + kHigh);
    scaling_[kOn] = 1;
    scaling_[kUnit] = static_cast<uint8_t>(form_->id2413->itemData(index).toInt());
    scaling_[kValid] = 1;
    EndDialog(vqxw::IDOK);
}

int Zt516RunVoltageSettings(CDeviceZT516 &device)
{
    if (!device.CheckCommunication())
        return 0;
    // Taken once and used for the read, the title and the write, so the block goes back to the
    // logger it came from even if the selection changes while the dialog is open.
    const uint16_t address = device.GetSelectedAddress();
    // The lock covers just the lookup. The pointer is compared with null and not kept, so the
    // requests and the modal dialog run with this lock released.
    device.Lock();
    const bool found = device.FindSelectedLogger() != nullptr;
    device.Unlock();
    if (!found)
        return 0;
    vqxc_radio_address_t request{address};
    vqxc_zt516_settings_t settings{};
    const device_request_row_t read{ZT516_FN_SETTINGS_READ, sizeof request,
                                    vqxc_radio_address_serialize, sizeof settings,
                                    vqxc_zt516_settings_serialize};
    if (device.RequestRecords(false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, read, &request,
                              sizeof request, &settings, sizeof settings) != 1)
        return 0;
    CDialogZT516VoltageSettings dialog(settings.bytes + 12, address,
                                       QString::fromUtf8(device.GetDeviceName()));
    if (dialog.DoModal() != vqxw::IDOK)
        return 0;
    vqxc_zt516_settings_request_t write{};
    write.address = address;
    std::memcpy(write.settings.bytes, settings.bytes, 12);
    // 12 + 20 bytes make up the whole block. Scaling bytes the dialog does not own (10-17 and 19,
    // which are settings bytes 22-29 and 31) return as read, because the dialog started from a
    // copy of them.
    std::memcpy(write.settings.bytes + 12, dialog.Scaling(), 20);
    return device.RequestRecords(false, vqxw::IDS_ZT516_REQ_WRITE_SETTINGS,
                                 DeviceRequestIn<vqxc_zt516_settings_request_t>(
                                     ZT516_FN_SETTINGS_WRITE,
                                     vqxc_zt516_settings_request_serialize),
                                 &write, sizeof write, nullptr, 0) == 1
               ? 1
               : 0;
}

#include "moc_zt516_voltage_dialog.cpp"
