// The start-up registration of the folder (ui/registration.h): its texts, the climate
// controllers' device classes, their sheets and their windows.
#include "climate/climate_sheets.h"
#include "climate/climate_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"
// The ZT620 advanced settings sheet and the ZT620D settings sheet.
#include "climate/zt620_advanced_sheet.h"
#include "climate/zt620d_settings_sheet.h"
// The ZT620A settings sheet and the ZT620C sheets.
#include "climate/zt620_settings_sheet.h"
#include "climate/zt620c_sheets.h"
// The ZT620 controllers' device objects.
#include "climate/zt620_device.h"
// The ZT620A set-up sheet.
#include "climate/zt620a_setup_sheet.h"
// The ZT620E settings and PID sheets.
#include "climate/zt620e_sheets.h"
// The ZT622 floor humidification dialog.
#include "climate/zt622_floor_hum_dialog.h"
#include "climate/zt62x_sheets.h"

VQXW_FOLDER_REGISTRATION(climate)
{
    vqxw::add_strings("climate", vqxw::climate_strings());
    // The ZT620 advanced settings sheet and the ZT620D settings sheet.
    zt620_advanced_sheet.set(&Zt620RunAdvancedSheet);
    zt620d_settings_sheet.set(&Zt620dRunSettingsSheet);
    // The ZT620A settings sheet and the ZT620C settings and set-up sheets.
    zt620_settings_sheet.set(&RunZT620SettingsSheet);
    zt620c_settings_sheet.set(&RunZT620CSettingsSheet);
    zt620c_setup_sheet.set(&RunZT620CSetupSheet);
    // The ZT620 controllers' device classes (type codes 50-54).
    ClimateRegisterZT620();
    // The ZT620A set-up sheet.
    zt620a_setup_sheet.set(&RunZT620SetupSheet);
    // The ZT620E settings and PID sheets.
    zt620e_settings_sheet.set(&Zt620eRunSettingsSheet);
    zt620e_pid_sheet.set(&Zt620eRunPidSheet);
    // The ZT622 floor humidification dialog.
    zt622_floor_hum_dialog.set(&Zt622RunFloorHumDialog);
}
