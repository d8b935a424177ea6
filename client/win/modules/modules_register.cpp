// The start-up registration of the folder (ui/registration.h): its texts and the settings
// dialogs the device objects open through their slots.
#include "modules/modules_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"
// The ZT432 configuration sheet.
#include "modules/zt432_config_sheet.h"

VQXW_FOLDER_REGISTRATION(modules)
{
    vqxw::add_strings("modules", vqxw::modules_strings());
    // The ZT432 configuration sheet.
    zt432_config_dialog.set(&RunZT432ConfigSheet);
}
