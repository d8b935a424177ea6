// The ZT622, ZT624 and ZT626 editors' slots (zt62x_sheets.h).
#include "climate/zt62x_sheets.h"

// Defines the eight editor slots that the header declares extern, so that the registration and the
// device commands share one object for each. A slot gets only its name here, no function, and its
// argument list must stay equal to the one in the header.
vqxw::slot<bool(CDeviceGeneric &, zt622_settings_t &, bool, zt622_forced_start &)>
    zt622_settings_sheet{"zt622_settings_sheet"};
vqxw::slot<bool(CDeviceGeneric &, zt622_settings_t &)> zt622_advanced_sheet{"zt622_advanced_sheet"};
vqxw::slot<bool(CDeviceGeneric &, zt622_settings_t &, bool)> zt622_setup_sheet{"zt622_setup_sheet"};
vqxw::slot<bool(CDeviceGeneric &, zt622_settings_t &, uint8_t)> zt622_floor_hum_dialog{
    "zt622_floor_hum_dialog"};
vqxw::slot<bool(CDeviceGeneric &, zt624_settings_t &)> zt624_settings_sheet{"zt624_settings_sheet"};
vqxw::slot<bool(CDeviceGeneric &, zt626_settings_t &)> zt626_settings_sheet{"zt626_settings_sheet"};
vqxw::slot<bool(CDeviceGeneric &, zt624_setup_t &, uint32_t)> zt624_setup_sheet{"zt624_setup_sheet"};
vqxw::slot<bool(CDeviceGeneric &, zt626_setup_t &, uint32_t)> zt626_setup_sheet{"zt626_setup_sheet"};
