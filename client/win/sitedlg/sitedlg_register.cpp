// The start-up registration of the folder (ui/registration.h).
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"

VQXW_FOLDER_REGISTRATION(sitedlg)
{
    vqxw::add_strings("sitedlg", vqxw::sitedlg_strings());
}
