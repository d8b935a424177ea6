// The display boards' and the road-weather display's classes.
#include "device/display_device.h"

#include "device/device_string_ids.h"
#include "records/device_settings.h"
#include "ui/strings.h"

// These are the definitions of the header's extern slots. They stay at global scope so that the
// folder owning a dialog can fill the same object that the routines below test with available().
vqxw::slot<bool(QWidget *, CSite *, QByteArray &)> asc105_settings_dialog{
    "asc105_settings_dialog"};
vqxw::slot<bool(QWidget *, CSite *, QByteArray &)> dwk_settings_dialog{"dwk_settings_dialog"};
vqxw::slot<bool(QWidget *, CSite *, vqxc_cpower50_settings_t &)> cpower50_settings_dialog{
    "cpower50_settings_dialog"};

// Ties the record type to its serialize function for the two request types below. It has to come
// before the first use that would instantiate the template for this type.
template <> struct vqxs_device_record_codec<vqxc_cpower50_settings_t> {
    static constexpr auto codec = &vqxc_cpower50_settings_serialize;
};

namespace {

using cpower50_read_function =
    dev_request<VQXC_CPOWER50_FUNC_READ, dev_none, vqxc_cpower50_settings_t>;
using cpower50_write_function = dev_request<VQXC_CPOWER50_FUNC_WRITE, vqxc_cpower50_settings_t>;

using vqxw::IDS_DEVICE_CMD_DATA;

// The closing empty row ends the table. The settings number 3802 is repeated in RunOwnCommand and
// OwnCommandEnabled, so it must change in all three places.
const site_command_row_t kASC105Rows[] = {
    DeviceCommandRow(3801, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(3802, vqxw::IDS_DEVICE_CMD_SETTINGS, 267, 1, 1, 0),
    site_command_row_t{},
};
const site_command_row_t kDWKRows[] = {
    DeviceCommandRow(4901, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(1, 1),
    DeviceCommandRow(4902, vqxw::IDS_DEVICE_CMD_SETTINGS, 267, 1, 1, 0),
    site_command_row_t{},
};
const site_command_row_t kCPower50Rows[] = {
    DeviceCommandRow(8701, IDS_DEVICE_CMD_DATA, 266, 0, 1, 1),
    DeviceSeparatorRow(0, 1),
    DeviceCommandRow(8702, vqxw::IDS_DEVICE_CMD_SETTINGS, 267, 1, 0, 0),
    site_command_row_t{},
};

// The type numbers 76, 81 and 122 are repeated in the constructors, which dereference the row they
// look up; removing or renumbering a row here would make them dereference null.
const device_model_row_t kDisplayRows[] = {
    {76, kASC105Rows, 3801, "CViewASC105Data", 0, false, true, nullptr},
    {81, kDWKRows, 4901, "CViewDWKData", 0, false, true, nullptr},
    {122, kCPower50Rows, 8701, "CViewCPower50Data", 0, false, true, nullptr},
};

// The boards' routine: the list read (1002), the dialog, the list written (1001).
bool edit_display_list(CDeviceModelBase &device,
                       vqxw::slot<bool(QWidget *, CSite *, QByteArray &)> &dialog)
{
    // Both checks come before any traffic, so nothing is read from a board whose list couldn't be
    // edited anyway.
    if (!dialog.available() || !device.CheckCommunication())
        return false;
    QByteArray frame, list;
    if (device.SendBytes(vqxw::IDS_DEVICE_REQ_READ_SETTINGS, DISPLAY_LIST_READ_FUNCTION,
                         QByteArray(), &frame) != 1)
        return false;
    // A reply that is no whole list: nothing to edit.
    if (!DeviceRecordOf(frame, &list))
        return false;
    // The dialog edits the list in place. If it returns false, the write is skipped and the board
    // keeps its old list.
    if (!dialog(nullptr, device.Site(), list))
        return false;
    // The edited list is wrapped again by DeviceRecordBytes, the counterpart of DeviceRecordOf on
    // the read side. Only a result of 1 counts as written.
    return device.SendBytes(vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS, DISPLAY_LIST_WRITE_FUNCTION,
                            DeviceRecordBytes(list), nullptr) == 1;
}

} // namespace

bool DeviceEditDisplayList(CDeviceModelBase &device,
                           vqxw::slot<bool(QWidget *, CSite *, QByteArray &)> &dialog)
{
    return edit_display_list(device, dialog);
}

const device_model_row_t *DeviceDisplayRow(int type)
{
    return DeviceModelRowOf(kDisplayRows, type);
}

CDeviceASC105::CDeviceASC105(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, *DeviceDisplayRow(76))
{
}

bool CDeviceASC105::EditSettings() { return edit_display_list(*this, asc105_settings_dialog); }

// The return value says whether the command belongs to this class; the outcome goes to *result. A
// cancelled dialog thus returns true with *result 0.
bool CDeviceASC105::RunOwnCommand(int command, int, int, int *result)
{
    if (command != 3802)
        return false;
    *result = EditSettings() ? 1 : 0;
    return true;
}

// For other commands it returns false and leaves *enabled untouched.
bool CDeviceASC105::OwnCommandEnabled(int command, bool *enabled) const
{
    if (command != 3802)
        return false;
    *enabled = asc105_settings_dialog.available();
    return true;
}

CDeviceDWK::CDeviceDWK(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, *DeviceDisplayRow(81))
{
}

bool CDeviceDWK::EditSettings() { return edit_display_list(*this, dwk_settings_dialog); }

bool CDeviceDWK::RunOwnCommand(int command, int, int, int *result)
{
    if (command != 4902)
        return false;
    *result = EditSettings() ? 1 : 0;
    return true;
}

bool CDeviceDWK::OwnCommandEnabled(int command, bool *enabled) const
{
    if (command != 4902)
        return false;
    *enabled = dwk_settings_dialog.available();
    return true;
}

CDeviceCPower50::CDeviceCPower50(vqxc::device *device, CSite *site)
    : CDeviceModelBase(device, site, *DeviceDisplayRow(122))
{
}

void CDeviceCPower50::GetFunctionText(int function, QString &text) const
{
    // Functions 1 and VQXC_CPOWER50_FUNC_READ share one text; for an unlisted function the
    // caller's text stays as it was.
    switch (function) {
    case 1:
    case VQXC_CPOWER50_FUNC_READ: text = vqxw::load_string(vqxw::IDS_DEVICE_FN_READ_DATA); break;
    case VQXC_CPOWER50_FUNC_WRITE:
        text = vqxw::load_string(vqxw::IDS_DEVICE_FN_WRITE_DATA);
        break;
    default: break;
    }
}

bool CDeviceCPower50::EditSettings()
{
    if (!cpower50_settings_dialog.available() || !CheckCommunication())
        return false;
    // The same record is filled by the read, changed by the dialog and sent back whole, so a field
    // the dialog leaves alone is written as it was read.
    vqxc_cpower50_settings_t settings{};
    if (SendRecords(vqxw::IDS_DEVICE_REQ_READ_SETTINGS, DeviceRequestRow<cpower50_read_function>(),
                    nullptr, 0, &settings, sizeof settings) != 1)
        return false;
    if (!cpower50_settings_dialog(nullptr, site_, settings))
        return false;
    return SendRecords(vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                       DeviceRequestRow<cpower50_write_function>(), &settings, sizeof settings,
                       nullptr, 0) == 1;
}

bool CDeviceCPower50::RunOwnCommand(int command, int, int, int *result)
{
    if (command != 8702)
        return false;
    *result = EditSettings() ? 1 : 0;
    return true;
}

bool CDeviceCPower50::OwnCommandEnabled(int command, bool *enabled) const
{
    if (command == 8701) {
        // The data view: as the base answers it.
        return false;
    }
    // Unlike the two boards, which test only their slot, this command also needs the device state
    // to be OK.
    if (command != 8702)
        return false;
    *enabled = GetState().code == DEVICE_STATE_OK && cpower50_settings_dialog.available();
    return true;
}
