// The texts of the modules', recorders' and transmitters' settings dialogs, one row per string
// id, each text exactly as the user sees it; the ids are in modules_string_ids.h.
#include "modules/modules_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row modules_rows[] = {
    // The communication settings sheet.
    {IDS_DEVICE_COMM_SETTINGS_CAPTION, u8"Ustawienia komunikacyjne"},
    // The ZT633, ZT643, ZT643v3, ZT645 and ZT647 recorders' settings and information dialogs.
    {IDS_ZT643_BAD_INTERVAL,
     u8"Interwał powinien zawierać się w przedziale od 1 minuty do 1 dnia 15 godzin 50 minut."},
    {IDS_ZT643V3_BAD_INTERVAL,
     u8"Interwał powinien zawierać się w przedziale od 1min do 44dni 23h 59min."},
    {IDS_PANEL_PROBE_ZT640, u8"Sonda ZT-640"},
    {IDS_ZT643_NO_PROBE, u8"Brak sondy"},
    {IDS_ZT643_MEMORY_POINTS, u8"%d pp"},
    {IDS_PANEL_INFO_CALIBRATION, u8"Data kalibracji sondy:"},
    {IDS_PANEL_NO_PROBE, u8"Brak sondy"},
    {IDS_PANEL_MEMORY_BYTES, u8"%d bajtów"},
    {IDS_PANEL_INFO_PANEL_VERSION, u8"Wersja panelu:"},
    {IDS_PANEL_INFO_SERIAL, u8"Numer seryjny:"},
    {IDS_PANEL_INFO_PROBE_VERSION, u8"Wersja sondy:"},
    {IDS_PANEL_INFO_PROBE_TYPE, u8"Typ sondy:"},
    {IDS_PANEL_INFO_PROBE_SERIAL, u8"Nr seryjny sondy:"},
    {IDS_PANEL_PROBE_ZT693, u8"Sonda ZT-693"},
    {IDS_ZT647_BAD_POWER_DELAY, u8"Wpisz wartość opóźnienia z zakresu 0-60"},
};

} // namespace

std::span<const string_row> modules_strings() { return modules_rows; }

} // namespace vqxw
