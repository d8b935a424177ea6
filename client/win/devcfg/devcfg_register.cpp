// The start-up registration of the folder (ui/registration.h).
#include "devcfg/devcfg_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"

VQXW_FOLDER_REGISTRATION(devcfg)
{
    vqxw::add_strings("devcfg", vqxw::devcfg_strings());
}
