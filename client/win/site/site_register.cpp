// The start-up registration of the folder (ui/registration.h).
#include "site/site_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"

VQXW_FOLDER_REGISTRATION(site)
{
    vqxw::add_strings("site", vqxw::site_strings());
}
