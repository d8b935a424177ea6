// The start-up registration of the folder (ui/registration.h).
#include "shell/shell_command_ids.h"
#include "shell/shell_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"

VQXW_FOLDER_REGISTRATION(shell)
{
    vqxw::add_strings("shell", vqxw::shell_strings());
    vqxw::add_command_ids("shell", vqxw::shell_command_ids);
}
