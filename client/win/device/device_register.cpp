// The start-up registration of the folder (ui/registration.h).
#include "device/device_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"

VQXW_FOLDER_REGISTRATION(device)
{
    vqxw::add_strings("device", vqxw::device_strings());
}
