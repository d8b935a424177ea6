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
}
