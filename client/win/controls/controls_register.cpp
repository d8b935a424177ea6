// The start-up registration of the folder (ui/registration.h).
#include "controls/controls_command_ids.h"
#include "controls/controls_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"

VQXW_FOLDER_REGISTRATION(controls)
{
    vqxw::add_strings("controls", vqxw::controls_strings());
    vqxw::add_command_ids("controls", vqxw::controls_command_ids);
}
