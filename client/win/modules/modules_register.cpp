// The start-up registration of the folder (ui/registration.h): its texts and the settings
// dialogs the device objects open through their slots.
#include "modules/modules_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"
// The ZT418 and ZT428 dialogs.
#include "modules/zt418_dialogs.h"
#include "modules/zt428_dialogs.h"

VQXW_FOLDER_REGISTRATION(modules)
{
    vqxw::add_strings("modules", vqxw::modules_strings());
    // The ZT418 panel controller's and the ZT428 converter's dialogs.
    ModulesSetZT418Dialogs();
    ModulesSetZT428Dialogs();
}
