// The texts of the modules', recorders' and transmitters' settings dialogs, one row per string
// id, each text exactly as the user sees it; the ids are in modules_string_ids.h.
#include "modules/modules_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row modules_rows[] = {
    // The communication settings sheet.
    {IDS_DEVICE_COMM_SETTINGS_CAPTION, u8"Ustawienia komunikacyjne"},
    // The ZT432 configuration sheet and its scaling page with the coefficient calculator.
    {IDS_ZT432_CFG_CAPTION, u8"konfiguracja"},
    {IDS_ZT432_CFG_PROTECTED, u8"Zmiana konfiguracji urządzenia aktualnie zabezpieczona jest hasłem."},
    {IDS_ZT432_CFG_NO_PASSWORD, u8"Podaj hasło !"},
    {IDS_ZT432_CFG_NOT_REPEATED, u8"Nowe hasło nie zostało poprawnie powtórzone !"},
    {IDS_ZT432_CFG_ADDRESSES, u8"Uzupełnij konfigurację adresów !"},
    {IDS_ZT432_MODE_OFF, u8"wyłączone"},
    {IDS_ZT432_MODE_CALIBRATION, u8"kalibracja"},
    {IDS_ZT432_MODE_K480, u8"K480"},
    {IDS_ZT432_MODE_0_10V, u8"0-10V"},
    {IDS_ZT432_MODE_0_20MA, u8"0-20mA"},
    {IDS_ZT432_MODE_TEMPERATURE, u8"temperatura"},
    {IDS_ZT432_MODE_BINARY, u8"binarne"},
    {IDS_ZT432_MODE_STATE, u8"stanowe"},
    {IDS_ZT432_MODE_PULSES, u8"impulsowe"},
    {IDS_ZT432_MODE_0_10V_SCALED, u8"0-10V skalowane"},
    {IDS_ZT432_MODE_0_20MA_SCALED, u8"0-20mA skalowane"},
    {IDS_ZT432_SCALING_RANGES, u8"Prawidłowe wartości współczynników A i B:\n-1.000 .. + 1.000 | -10.00 + 10.00 | -100.0 .. + 100.0  | -1000 .. +1000\n"},
    {IDS_ZT432_CALC_RANGE_VOLTS, u8"0.00-10.00 V"},
    {IDS_ZT432_CALC_RANGE_MILLIAMPS, u8"0.00-20.00 mA"},
    {IDS_ZT432_CALC_RANGE_UNIT, u8"0.000-1.000"},
    {IDS_ZT432_CALC_EMPTY, u8"Pola zakresów muszą być wypełnione"},
    {IDS_ZT432_CALC_EQUAL, u8"Zakresy 'od' 'do' muszą być różne"},
};

} // namespace

std::span<const string_row> modules_strings() { return modules_rows; }

} // namespace vqxw
