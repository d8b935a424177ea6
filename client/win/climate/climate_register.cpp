// The start-up registration of the folder (ui/registration.h): its texts, the climate
// controllers' device classes, their sheets and their windows.
#include "climate/climate_sheets.h"
#include "climate/climate_string_ids.h"
#include "ui/registration.h"
#include "ui/strings.h"
// The ZT620 controllers' device objects.
#include "climate/zt620_device.h"

VQXW_FOLDER_REGISTRATION(climate)
{
    vqxw::add_strings("climate", vqxw::climate_strings());
    // The ZT620 controllers' device classes (type codes 50-54).
    ClimateRegisterZT620();
}
