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
    // The ZT620A settings sheet and the ZT620C settings and set-up sheets.
    {IDS_ZT620_SETTINGS_TITLE, u8"Ustawienia podstawowe"},
    {IDS_ZT620C_SETUP_TITLE, u8"Ustawienia sprzętowe"},
    {IDS_ZT620C_SETTINGS_TITLE, u8"Ustawienia"},
    {IDS_ZT620_SUBPHASE_NONE, u8"brak"},
    {IDS_ZT620_PHASE_OFF, u8"wyłączenie"},
    {IDS_ZT620C_PHASE_FERMENT_1, u8"fermentacja 1"},
    {IDS_ZT620C_PHASE_FERMENT_2, u8"fermentacja 2"},
    {IDS_ZT620_PHASE_GROWTH, u8"przerost grzybni"},
    {IDS_ZT620_PHASE_SHOCK, u8"szok"},
    {IDS_ZT620_PHASE_CROPPING, u8"plonowanie"},
    {IDS_ZT620_PHASE_COOKING, u8"gotowanie"},
    {IDS_ZT620_SUBPHASE_DRYING, u8"osusz. po podl."},
    {IDS_ZT620_SUBPHASE_GASSING, u8"gazowanie"},
    {IDS_ZT620_PHASE_THAWING, u8"rozmrażanie"},
};

} // namespace

std::span<const string_row> climate_strings() { return climate_rows; }

} // namespace vqxw
