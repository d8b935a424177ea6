// The start-up registration of the folder (ui/registration.h).
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"

VQXW_FOLDER_REGISTRATION(srvcfg)
{
    // The server configuration object.
    vqxw::add_strings("srvcfg", vqxw::srvcfg_strings());
}
