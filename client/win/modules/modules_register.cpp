// The start-up registration of the folder (ui/registration.h): its texts and the settings
// dialogs the device objects open through their slots.
#include "modules/modules_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"
// The ZT633, ZT643, ZT643v3, ZT645 and ZT647 recorders' dialogs.
#include "modules/zt643_dialogs.h"
#include "modules/zt645_panel_dialogs.h"
#include "modules/zt645_printer_dialogs.h"

VQXW_FOLDER_REGISTRATION(modules)
{
    vqxw::add_strings("modules", vqxw::modules_strings());
    // The ZT633, ZT643, ZT643v3, ZT645 and ZT647 recorders' dialogs.
    ModulesSetZT643Dialogs();
    ModulesSetZT645PanelDialogs();
    ModulesSetZT645PrinterDialogs();
}
