// The start-up registration of the folder (ui/registration.h): its texts and the settings
// dialogs the device objects open through their slots.
#include "modules/modules_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"
// The ZT645 and ZT647 logging, threshold and modem dialogs.
#include "modules/zt645_settings_dialogs.h"

VQXW_FOLDER_REGISTRATION(modules)
{
    vqxw::add_strings("modules", vqxw::modules_strings());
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
}
