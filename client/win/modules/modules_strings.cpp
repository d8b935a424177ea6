// The texts of the modules', recorders' and transmitters' settings dialogs, one row per string
// id, each text exactly as the user sees it; the ids are in modules_string_ids.h.
#include "modules/modules_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row modules_rows[] = {
    // The communication settings sheet.
    {IDS_DEVICE_COMM_SETTINGS_CAPTION, u8"Ustawienia komunikacyjne"},
    // The ZT420 logger's and the ZT416's settings dialogs.
    {IDS_ZT420_INTERVAL_RANGE, u8"Interwał powinien zawierać się w przedziale od 1min do 24h"},
    {IDS_ZT420_AUTO_DETECT, u8"Automatyczna detekcja"},
    {IDS_ZT420_BINARY_INPUT, u8"Wejście binarne"},
    {IDS_ZT420_HEAD_HUMIDITY, u8"Wilgotność"},
    {IDS_ZT420_HEAD_TEMPERATURE, u8"Temperatura"},
    {IDS_ZT420_HEAD_PRESSURE, u8"Ciśnienie"},
    {IDS_ZT420_HEAD_DIRECTION, u8"Kierunek"},
    {IDS_ZT420_HEAD_SPEED, u8"Prędkość"},
    {IDS_ZT420_HEAD_NO_FILTER, u8"Bez filtru"},
    {IDS_ZT420_HEAD_FILTER, u8"Z filtrem"},
    {IDS_ZT420_HEAD_TEMP1, u8"Temp. 1"},
    {IDS_ZT420_HEAD_TEMP1 + 1, u8"Temp. 2"},
    {IDS_ZT420_HEAD_TEMP1 + 2, u8"Temp. 3"},
    {IDS_ZT420_HEAD_TEMP1 + 3, u8"Temp. 4"},
    {IDS_ZT420_HEAD_TEMP1 + 4, u8"Temp. 5"},
    {IDS_ZT420_HEAD_TEMP1 + 5, u8"Temp. 6"},
    {IDS_ZT420_HEAD_TEMP1 + 6, u8"Temp. 7"},
    {IDS_ZT420_HEAD_TEMP1 + 7, u8"Temp. 8"},
    {IDS_ZT416_MODE_MISSING, u8"Wybierz tryb pracy brzęczyka i przekaźnika."},
};

} // namespace

std::span<const string_row> modules_strings() { return modules_rows; }

} // namespace vqxw
