// The start-up registration of the folder (ui/registration.h): its texts and the settings
// dialogs the device objects open through their slots.
#include "modules/modules_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"
// The ZT420 logger's and the ZT416's settings dialogs.
#include "modules/zt420_dialogs.h"

VQXW_FOLDER_REGISTRATION(modules)
{
    vqxw::add_strings("modules", vqxw::modules_strings());
    // The ZT420 logger's and the ZT416's settings dialogs.
    ModulesSetZT420Dialogs();
}
