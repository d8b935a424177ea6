// The panel recorders' dialog slots the modules' ZT645 panel dialogs fill
// (ModulesSetZT645PanelDialogs), emptied again at a test's end.
#pragma once

#include "device/zt643_device.h"
#include "device/zt645_device.h"

inline void zt645_panel_dialogs_clear()
{
    zt645_display_dialog.clear();
    zt647_display_dialog.clear();
    zt645_pressure_dialog.clear();
    zt647_pressure_dialog.clear();
    zt645_switch_off_dialog.clear();
    zt647_switch_off_dialog.clear();
    zt647_battery_dialog.clear();
    zt647_power_dialog.clear();
    zt645_info_dialog.clear();
    zt647_info_dialog.clear();
    zt643_info_dialog.clear();
    zt643v3_info_dialog.clear();
}
