// The start-up registration of the folder (ui/registration.h): its texts and the settings
// dialogs the device objects open through their slots.
#include "modules/modules_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"
// The ZT432 configuration sheet.
#include "modules/zt432_config_sheet.h"
// The ZT432 alarms and calibration, the ZT434 calibration and configuration, the ZT436 sheet.
#include "device/zt432_device.h"
#include "modules/zt432_alarms_dialog.h"
#include "modules/zt432_cal_dialogs.h"
#include "modules/zt434_config_dialog.h"
#include "modules/zt436_config_sheet.h"
// The ZT420 logger's and the ZT416's settings dialogs.
#include "modules/zt420_dialogs.h"
// The ZT418 and ZT428 dialogs.
#include "modules/zt418_dialogs.h"
#include "modules/zt428_dialogs.h"
// The ZT645 and ZT647 logging, threshold and modem dialogs.
#include "modules/zt645_settings_dialogs.h"
// The ZT633, ZT643, ZT643v3, ZT645 and ZT647 recorders' dialogs.
#include "modules/zt643_dialogs.h"
#include "modules/zt645_panel_dialogs.h"
#include "modules/zt645_printer_dialogs.h"
// The calibration station's tab pages.
#include "device/cal_aero_tab_ctrl.h"
#include "modules/cal_aero_pages.h"
#include "modules/cal_aero_config.h"
#include "srvcfg/advanced_sheet.h"
#include "srvcfg/config_pages.h"
// The communication settings sheet, the GSM, gateway, converter and display dialogs.
#include "modules/comm_settings_sheet.h"
#include "modules/display_dialogs.h"
#include "modules/gsm_dialogs.h"

VQXW_FOLDER_REGISTRATION(modules)
{
    vqxw::add_strings("modules", vqxw::modules_strings());
    // The ZT432 configuration sheet.
    zt432_config_dialog.set(&RunZT432ConfigSheet);
    // The ZT432 alarms and calibration, the ZT434 calibration and configuration, the ZT436 sheet.
    zt432_alarms_dialog.set(&RunZT432AlarmsDialog);
    zt432_cal_dialog.set(&RunZT432CalDialog);
    zt434_cal_dialog.set(&RunZT434CalDialog);
    zt434_config_dialog.set(&RunZT434ConfigDialog);
    zt436_config_dialog.set(&RunZT436ConfigSheet);
    // The ZT420 logger's and the ZT416's settings dialogs.
    ModulesSetZT420Dialogs();
    // The ZT418 panel controller's and the ZT428 converter's dialogs.
    ModulesSetZT418Dialogs();
    ModulesSetZT428Dialogs();
    // The ZT645 and ZT647 logging, threshold and modem dialogs.
    zt645_log_settings_dialog.set(&RunZT645LogSettingsDialog);
    zt647_log_settings_dialog.set(&RunZT647LogSettingsDialog);
    zt645_history_dialog.set(&RunZT645HistoryDialog);
    zt647_history_dialog.set(&RunZT647HistoryDialog);
    zt645_alarm_dialog.set(&RunZT645AlarmDialog);
    zt647_alarm_dialog.set(&RunZT647AlarmDialog);
    zt645_modem_alarm_dialog.set(&RunZT645ModemAlarmDialog);
    zt647_modem_alarm_dialog.set(&RunZT647ModemAlarmDialog);
    zt645_modem_dialog.set(&RunZT645ModemDialog);
    zt647_modem_dialog.set(&RunZT647ModemDialog);
    zt645_pin_dialog.set(&RunZT645PinDialog);
    zt647_pin_dialog.set(&RunZT647PinDialog);
    zt645_pap_dialog.set(&RunZT645PapDialog);
    zt647_pap_dialog.set(&RunZT647PapDialog);
    // The ZT633, ZT643, ZT643v3, ZT645 and ZT647 recorders' dialogs.
    ModulesSetZT643Dialogs();
    ModulesSetZT645PanelDialogs();
    ModulesSetZT645PrinterDialogs();
    // The calibration station's tab pages, made by its tab control.
    cal_aero_wizard_page.set(&CalAeroMakeWizardPage);
    cal_aero_cal_page.set(&CalAeroMakeCalPage);
    cal_aero_matrix_page.set(&CalAeroMakeMatrixPage);
    cal_aero_table_page.set(&CalAeroMakeTablePage);
    // The calibration stations' page, the last of the advanced server sheet (which takes the
    // whole copy back on OK: no change flag of its own).
    SrvCfgSetPageMaker(CDialogConfigSiteAdvanced::IDD_CALIBRATION,
                       [](const srvcfg_page_context_t &c) -> vqxw::property_page * {
                           return new CDialogConfigSiteCalAero({c.site, c.config, nullptr, {}});
                       });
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
