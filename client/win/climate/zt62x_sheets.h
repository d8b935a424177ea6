// The editors of the ZT622, ZT624 and ZT626 controllers as their device objects reach them. A
// device's command checks the controller and reads the record; the editor's function (set by
// the folder's registration) builds the sheet or dialog with the device's display name and the
// values that decide its pages, fills it from the record, runs it modally and, on OK, copies it
// back into the record and answers true. The command then checks the controller again and
// writes the record. An empty slot leaves the command disabled.
#pragma once

#include <cstdint>

#include "ui/slot.h"
#include "zt622/zt622_settings.h"
#include "zt624/zt624_records.h"

class CDeviceGeneric;

// What the ZT622 settings sheet's phase page asks after the write: the forced start of a new
// growing cycle (device function 23) at `time`, or at once when `time` is -1.
struct zt622_forced_start {
    bool requested = false;
    int32_t time = -1;
};

// The ZT622 settings sheet (the growing phases): the S variant's pages when variant_s.
extern vqxw::slot<bool(CDeviceGeneric &device, zt622_settings_t &record, bool variant_s,
                       zt622_forced_start &start)>
    zt622_settings_sheet;
// The ZT622 advanced settings sheet (the regulation pages).
extern vqxw::slot<bool(CDeviceGeneric &device, zt622_settings_t &record)> zt622_advanced_sheet;
// The ZT622 set-up sheet: io_module when the current data shows the IO extension module.
extern vqxw::slot<bool(CDeviceGeneric &device, zt622_settings_t &record, bool io_module)>
    zt622_setup_sheet;
// The ZT622 floor humidification dialog with the state from the current data.
extern vqxw::slot<bool(CDeviceGeneric &device, zt622_settings_t &record, uint8_t state)>
    zt622_floor_hum_dialog;
// The ZT624 and ZT626 settings sheets.
extern vqxw::slot<bool(CDeviceGeneric &device, zt624_settings_t &record)> zt624_settings_sheet;
extern vqxw::slot<bool(CDeviceGeneric &device, zt626_settings_t &record)> zt626_settings_sheet;
// The ZT624 and ZT626 set-up sheets with the record's version (the ZT624's byte, the ZT626's
// 32 bits).
extern vqxw::slot<bool(CDeviceGeneric &device, zt624_setup_t &record, uint32_t version)>
    zt624_setup_sheet;
extern vqxw::slot<bool(CDeviceGeneric &device, zt626_setup_t &record, uint32_t version)>
    zt626_setup_sheet;
