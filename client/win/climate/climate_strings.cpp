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
    // The ZT620 advanced settings sheet and the ZT620D settings sheet.
    {IDS_ZT620_ADVANCED_CAPTION, u8"Ustawienia zaawansowane"},
    {IDS_ZT620D_SETTINGS_CAPTION, u8"Ustawienia"},
    {IDS_ZT620_PREHEAT_ORDER,
     u8"Temperatura włączenia nagrzewnicy wstępnej nie może być większa od temperatury wyłączenia"},
    {IDS_ZT620_AIR_CLOSE_ORDER,
     u8"Temperatura zamknięcia dopływu powietrza nie może być większa od temperatury otwarcia"},
    {IDS_ZT620_FAN_OFF_ORDER,
     u8"Temperatura wyłączenia wentylacji powinna być nie większa niż temperatura zamknięcia dopływu powietrza"},
    {IDS_ZT620_RESTORE_DEFAULTS,
     u8"Czy na pewno przywrócić ustawienia domyślne dla wszystkich parametrów regulacyjnych RH,T,CO2 ?"},
    {IDS_ZT620_FREON_ORDER,
     u8"Temperatura zamknięcia chłodnicy freonowej musi być niższa od temperatury otwarcia !"},
    {IDS_ZT620_V1_PREHEAT_ORDER,
     u8"Temperatura włączenia nagrzewnicy wstępnej nie może być większa od temperatury wyłączenia"},
};

} // namespace

std::span<const string_row> climate_strings() { return climate_rows; }

} // namespace vqxw
