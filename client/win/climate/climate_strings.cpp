// The texts of the climate controllers' folder, one row per string id, each text exactly as the
// user sees it; the ids are in climate_string_ids.h.
#include "climate/climate_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row climate_rows[] = {
    // The ZT620 controllers' check.
    {IDS_ZT620_NO_PROGRAM,
     u8"Brak połączenia z regulatorem ZT-620 lub brak właściwego oprogramowania w regulatorze"},
    // The self-tuning experiment's warning.
    {IDS_AUTO_TUNING_RATIO_OUT_OF_RANGE,
     u8"Stosunek To do Tau poza dopuszczalnym zakresem (0.03;0.8).\nWyliczone nastawy mogą odbiegać od nastaw optymalnych."},
};

} // namespace

std::span<const string_row> climate_strings() { return climate_rows; }

} // namespace vqxw
