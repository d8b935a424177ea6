// The start-up registration of the folder (ui/registration.h): its texts and the settings
// dialogs the device objects open through their slots.
#include "modules/modules_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"
// The communication settings sheet, the GSM, gateway, converter and display dialogs.
#include "modules/comm_settings_sheet.h"
#include "modules/display_dialogs.h"
#include "modules/gsm_dialogs.h"

VQXW_FOLDER_REGISTRATION(modules)
{
    vqxw::add_strings("modules", vqxw::modules_strings());
    // The communication settings sheet, the GSM, gateway, converter and display dialogs.
    device_comm_settings_dialog.set(&RunDeviceCommSettingsSheet);
    gsm_puk_dialog.set(&RunGsmPukDialog);
    gsm_send_sms_sheet.set(&RunGsmSendSmsSheet);
    viv2udo_collision_dialog.set(&RunViv2udoCollisionDialog);
    i7188e_info_dialog.set(&RunI7188eInfoDialog);
    asc105_settings_dialog.set(&RunAsc105SettingsDialog);
    dwk_settings_dialog.set(&RunDwkSettingsDialog);
    zt140_settings_dialog.set(&RunZt140SettingsDialog);
    zt145_settings_dialog.set(&RunZt145SettingsDialog);
    cpower50_settings_dialog.set(&RunCPower50SettingsDialog);
}
