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
    {IDS_MODULES_CAL_AERO_CFG_NO_PROBES, u8"Brak zadeklarowanych urządzeń do kalibracji"},
    {IDS_MODULES_CAL_AERO_CFG_DEFAULT_NAME, u8"Kalibracja"},
    {IDS_MODULES_CAL_AERO_CFG_PROBE_COLUMN, u8"Kalibrowane urządzenie"},
    {IDS_MODULES_CAL_AERO_CFG_NO_NAME, u8"Brak nazwy modułu kalibracji"},
    {IDS_MODULES_CAL_AERO_CFG_NO_PROBE, u8"Należy wybrać kalibrowane urządzenie"},
    {IDS_MODULES_CAL_AERO_CFG_NO_FAN, u8"Należy wybrać falownik"},
    {IDS_MODULES_CAL_AERO_CFG_NO_PITOT, u8"Należy wybrać zmienną ciśnienia rurki Pitota"},
    {IDS_MODULES_CAL_AERO_CFG_NO_THROTTLE, u8"Należy wybrać zmienną ciśnienia przepustnicy"},
    {IDS_MODULES_CAL_AERO_CFG_NO_NOZZLE, u8"Należy wybrać zmienną ciśnienia dyszy"},
    {IDS_MODULES_CAL_AERO_CFG_NO_STATIC, u8"Należy wybrać zmienną ciśnienia statycznego dyszy"},
    {IDS_MODULES_CAL_AERO_CFG_NO_C, u8"Należy podać współczynnik dyszy C"},
    {IDS_MODULES_CAL_AERO_CFG_NO_E, u8"Należy podać współczynnik dyszy E"},
    {IDS_MODULES_CAL_AERO_CFG_NO_B, u8"Należy podać współczynnik dyszy B"},
    {IDS_MODULES_CAL_AERO_CFG_NO_P, u8"Należy podać współczynnik dyszy P"},
    {IDS_MODULES_CAL_AERO_CFG_NAME_TAKEN,
     u8"Moduł o takiej nazwie już istnieje. Należy podać inną nazwę modułu kalibracji."},
    {IDS_MODULES_CAL_AERO_CFG_BAD_NAME,
     u8"Nazwa modułu kalibracji nie może zawierać znaków \"/\", \":\" ani znaków sterujących"},
};

} // namespace

std::span<const string_row> modules_strings() { return modules_rows; }

} // namespace vqxw
