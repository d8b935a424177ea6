// The texts of the modules', recorders' and transmitters' settings dialogs, one row per string
// id, each text exactly as the user sees it; the ids are in modules_string_ids.h.
#include "modules/modules_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row modules_rows[] = {
    // The communication settings sheet.
    {IDS_DEVICE_COMM_SETTINGS_CAPTION, u8"Ustawienia komunikacyjne"},
    // The calibration station's tab pages.
    {IDS_MODULES_CAL_AERO_TYPE_MISMATCH, u8"Typ miernika się nie zgadza. "},
    {IDS_MODULES_CAL_AERO_VERSION_MISMATCH, u8"Wersja miernika się nie zgadza. "},
    {IDS_MODULES_CAL_AERO_VERSION_MISMATCH_TABLE, u8"Wersja miernika się nie zgada. "},
    {IDS_MODULES_CAL_AERO_SERIAL_MISMATCH, u8"Numer seryjny miernika się nie zgadza. "},
    {IDS_MODULES_CAL_AERO_MEMORY_ERROR, u8"Błąd zapisu do pamięci kalibracji. "},
    {IDS_MODULES_CAL_AERO_POWER_ERROR, u8"Błąd zasilania. "},
    {IDS_MODULES_CAL_AERO_UNKNOWN_ERROR, u8"Wystąpił nieznany błąd. "},
    {IDS_MODULES_CAL_AERO_BAD_TABLE, u8"Nieprawidłowy format danych"},
    {IDS_MODULES_CAL_AERO_NOTHING_CHANGED, u8"Nic nie zostało zmienione"},
    {IDS_MODULES_CAL_AERO_TABLE_4, u8"Tabela zawiera 4 punkty"},
    {IDS_MODULES_CAL_AERO_TABLE_12, u8"Tabela zawiera 12 punktów"},
    {IDS_MODULES_CAL_AERO_FILE_WRITE_ERROR, u8"Błąd zapisu do pliku"},
};

} // namespace

std::span<const string_row> modules_strings() { return modules_rows; }

} // namespace vqxw
