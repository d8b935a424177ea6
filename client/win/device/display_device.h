// The display boards ASC105 and DWK and the road-weather display CPOWER50: a data view and one
// settings routine each. The ASC105 and DWK settings are the board's list of shown variables
// (device function 1002 reads it, 1001 writes it); the CPOWER50's are its five variable names
// (1001 reads the 1280-byte record, 1002 writes it).
//
// The settings dialogs are other folders' windows, reached through the slots below; while one
// is empty its command is disabled and the routine refuses. The boards' list travels to the
// dialog as the bytes the device gives (the display list's wire form: a 16-bit count, then per
// variable its name and options) and the dialog hands back the list to write in the same form.
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QByteArray>

#include "device/io_module_device.h"
#include "records/cpower50_record.h"
#include "ui/slot.h"

// true: OK, the list or the record holds what is to be written.
extern vqxw::slot<bool(QWidget *parent, CSite *site, QByteArray &list)> asc105_settings_dialog;
extern vqxw::slot<bool(QWidget *parent, CSite *site, QByteArray &list)> dwk_settings_dialog;
extern vqxw::slot<bool(QWidget *parent, CSite *site, vqxc_cpower50_settings_t &settings)>
    cpower50_settings_dialog;

// The boards' list functions.
enum : int {
    DISPLAY_LIST_WRITE_FUNCTION = 1001,
    DISPLAY_LIST_READ_FUNCTION = 1002,
};

// A board's list edited: read (1002), given to the dialog, written (1001); true once written.
// The MML16R (instrument_devices.h) edits its list through it too.
bool DeviceEditDisplayList(CDeviceModelBase &device,
                           vqxw::slot<bool(QWidget *parent, CSite *site, QByteArray &list)> &dialog);

class CDeviceASC105 : public CDeviceModelBase {
public:
    CDeviceASC105(vqxc::device *device, CSite *site);
    // Command 3802.
    bool EditSettings();

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
    bool OwnCommandEnabled(int command, bool *enabled) const override;
};

class CDeviceDWK : public CDeviceModelBase {
public:
    CDeviceDWK(vqxc::device *device, CSite *site);
    // Command 4902.
    bool EditSettings();

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
    bool OwnCommandEnabled(int command, bool *enabled) const override;
};

class CDeviceCPower50 : public CDeviceModelBase {
public:
    CDeviceCPower50(vqxc::device *device, CSite *site);
    // 1 and 1001 "odczyt danych", 1002 "zapis danych"; other functions leave the text.
    void GetFunctionText(int function, QString &text) const override;
    // Command 8702.
    bool EditSettings();

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
    bool OwnCommandEnabled(int command, bool *enabled) const override;
};

// The display classes' rows (type 76, 81, 122; null: another type).
const device_model_row_t *DeviceDisplayRow(int type);
