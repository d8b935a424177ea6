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
    // The ZT432 alarms, the ZT432 and ZT434 calibration, the ZT434 configuration dialog and the
    // ZT436 configuration sheet.
    {IDS_ZT432_ALARM_INPUT, u8"wejście %u"},
    {IDS_ZT432_ALARM_INPUT_NO_SENSOR, u8"wejście %u (brak czujnika)"},
    {IDS_ZT432_ALARM_MEASUREMENT_N, u8"pomiar %d"},
    {IDS_ZT432_ALARM_HUMIDITY, u8"wilgotność"},
    {IDS_ZT432_ALARM_TEMPERATURE, u8"temperatura"},
    {IDS_ZT432_ALARM_TEMPERATURE_N, u8"temperatura %d"},
    {IDS_ZT432_ALARM_PRESSURE, u8"ciśnienie"},
    {IDS_ZT432_ALARM_DIRECTION, u8"kierunek"},
    {IDS_ZT432_ALARM_SPEED, u8"prędkość"},
    {IDS_ZT432_ALARM_WATER, u8"woda"},
    {IDS_ZT432_ALARM_SURFACE_R, u8"rezystancja powierzchniowa R"},
    {IDS_ZT432_ALARM_SURFACE_C, u8"rezystancja powierzchniowa C"},
    {IDS_ZT432_ALARM_TEMPERATURE_0CM, u8"temperatura 0cm"},
    {IDS_ZT432_ALARM_TEMPERATURE_6CM, u8"temperatura 6cm"},
    {IDS_ZT432_ALARM_FREEZING, u8"temperatura zamarzania"},
    {IDS_ZT432_ALARM_PERMITTIVITY, u8"przenikalność elektryczna"},
    {IDS_ZT432_ALARM_CONDUCTIVITY, u8"konduktywność"},
    {IDS_ZT432_ALARM_CO2, u8"stężenie CO2"},
    {IDS_ZT432_ALARM_RADIATION, u8"promieniowanie"},
    {IDS_ZT432_ALARM_RADIATION_1, u8"promieniowanie 1"},
    {IDS_ZT432_ALARM_RADIATION_2, u8"promieniowanie 2"},
    {IDS_ZT432_ALARM_GAS, u8"stężenie gazu"},
    {IDS_ZT432_ALARM_RESISTANCE, u8"rezystancja"},
    {IDS_ZT432_ALARM_VOLTAGE_CURRENT, u8"napięcie/prąd"},
    {IDS_ZT432_ALARM_OUTPUT_NONE, u8"brak"},
    {IDS_ZT432_ALARM_OUTPUT_INTERNAL, u8"przekaźnik wewnętrzny %d - port %d"},
    {IDS_ZT432_ALARM_OUTPUT_ZT821, u8"ZT-821 port %d - przekaźnik %d"},
    {IDS_ZT432_ALARM_CHOOSE_INPUT, u8"Należy wybrać numer wyjścia dla każdego aktywnego alarmu"},
    {IDS_ZT432_ALARM_OUT_OF_RANGE, u8"Podana wartość jest poza zakresem (alarm: %d)"},
    {IDS_ZT432_CAL_STEP_ZERO, u8"Kalibracja offsetu zera:\r\n\r\nzałóż zworę G"},
    {IDS_ZT432_CAL_STEP_10V, u8"Kalibracja 10V:\r\n\r\nzałóż zworę C + G\r\npodłącz 10.000V do wejścia"},
    {IDS_ZT432_CAL_STEP_20MA, u8"Kalibracja 20mA:\r\n\r\nzałóż zworę C + E + F\r\npodłącz źródło 20.000mA do wejścia"},
    {IDS_ZT432_CAL_STEP_THERMISTOR, u8"Kalibracja pomiaru temperatury:\r\n\r\nzałóż zworę C + D + F\r\npodłącz rezystor 10.000kohm do wejścia"},
    {IDS_ZT434_CAL_STEP_ZERO, u8"Kalibracja offsetu zera:\r\n\r\nzewrzyj termistor"},
    {IDS_ZT434_CAL_STEP_THERMISTOR, u8"Kalibracja pomiaru temperatury:\r\n\r\npodłącz rezystor 10.00 kohm do wejścia"},
    {IDS_ZT_NET_CONFIG_CAPTION, u8"konfiguracja"},
    {IDS_ZT_NET_ENTER_PASSWORD, u8"Podaj hasło !"},
    {IDS_ZT_NET_PASSWORD_NOT_REPEATED, u8"Nowe hasło nie zostało poprawnie powtórzone !"},
    {IDS_ZT_NET_PASSWORD_PROTECTED, u8"Zmiana konfiguracji urządzenia aktualnie zabezpieczona jest hasłem."},
    {IDS_ZT436_MODE_OFF, u8"wyłączone"},
    {IDS_ZT436_MODE_CALIBRATION, u8"kalibracja"},
    {IDS_ZT436_MODE_K480, u8"K480"},
    {IDS_ZT436_MODE_THERMISTOR_TK, u8"termistor typ TK"},
    {IDS_ZT436_MODE_0_3V, u8"0-3V"},
    {IDS_ZT436_MODE_BINARY, u8"binarne"},
    {IDS_ZT436_MODE_STATE, u8"stanowe"},
    {IDS_ZT436_MODE_THERMISTOR_TN, u8"termistor typ TN"},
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
