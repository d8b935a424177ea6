// The settings sheets of the climate controllers as their device objects reach them. A device's
// settings command checks the controller and reads the record; the sheet's function (set by the
// folder's registration) builds the sheet with its caption and the values that decide its
// pages, fills the pages from the record, selects the first page, runs the sheet modally and,
// on OK, copies the pages back into the record and answers true. The command then checks the
// controller again where it must and writes the record. An empty slot leaves the command
// disabled.
#pragma once

#include <cstdint>

#include "ui/slot.h"
#include "zt620/zt620a.h"
#include "zt620/zt620c.h"
#include "zt620/zt620d.h"
#include "zt620/zt620e.h"

class CDeviceGeneric;

// The ZT620A settings sheet (the phases) and advanced sheet.
extern vqxw::slot<bool(CDeviceGeneric &device, zt620a_settings_t &record)> zt620_settings_sheet;
extern vqxw::slot<bool(CDeviceGeneric &device, zt620a_settings_t &record)> zt620_advanced_sheet;
// The ZT620A set-up sheet: the ROM's major version and the program version (major * 256 + minor)
// from the current data.
extern vqxw::slot<bool(CDeviceGeneric &device, zt620a_settings_t &record, unsigned rom_major,
                       unsigned program_version)>
    zt620a_setup_sheet;
// The ZT620C settings sheet (the program's variant letter) and set-up sheet (the ROM's major
// version and the protocol version).
extern vqxw::slot<bool(CDeviceGeneric &device, zt620c_settings_t &record, uint8_t variant)>
    zt620c_settings_sheet;
extern vqxw::slot<bool(CDeviceGeneric &device, zt620c_settings_t &record, uint8_t rom_major,
                       uint8_t protocol)>
    zt620c_setup_sheet;
// The ZT620D settings sheet (the protocol version).
extern vqxw::slot<bool(CDeviceGeneric &device, zt620d_settings_t &record, uint8_t protocol)>
    zt620d_settings_sheet;
// The ZT620E settings and PID sheets.
extern vqxw::slot<bool(CDeviceGeneric &device, zt620e_settings_t &record)> zt620e_settings_sheet;
extern vqxw::slot<bool(CDeviceGeneric &device, zt620e_settings_t &record)> zt620e_pid_sheet;
