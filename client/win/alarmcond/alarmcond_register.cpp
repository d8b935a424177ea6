// The start-up registration of the folder (ui/registration.h).
#include "alarmcond/alarmcond_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"

VQXW_FOLDER_REGISTRATION(alarmcond)
{
    vqxw::add_strings("alarmcond", vqxw::alarmcond_strings());
}
