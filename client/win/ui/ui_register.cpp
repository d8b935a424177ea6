// The start-up registration of the folder (ui/registration.h).
#include "ui/registration.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

VQXW_FOLDER_REGISTRATION(ui)
{
    vqxw::add_strings("ui", vqxw::ui_strings());
}
