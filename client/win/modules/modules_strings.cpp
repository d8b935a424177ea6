// The texts of the modules', recorders' and transmitters' settings dialogs, one row per string
// id, each text exactly as the user sees it; the ids are in modules_string_ids.h.
#include "modules/modules_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row modules_rows[] = {
    // The communication settings sheet.
    {IDS_DEVICE_COMM_SETTINGS_CAPTION, u8"Ustawienia komunikacyjne"},
    // The ZT418 panel controller's and the ZT428 converter's dialogs.
    {IDS_ZT418_CHOOSE_TRACK, u8"Wybierz tor pomiarowy"},
    {IDS_ZT418_CV_RANGE, u8"Wypełnienie sterowania powinno zawierać się w przedziale <-100, 100>"},
    {IDS_ZT418_CHOOSE_OPTION, u8"Należy wybrać jedną z opcji"},
    {IDS_ZT418_PANEL_SERIAL, u8"Numer seryjny panelu:"},
    {IDS_ZT418_PANEL_VERSION, u8"Wersja panelu:"},
    {IDS_ZT418_TYPE_P, u8"Typ: ZT-418P"},
    {IDS_ZT418_TYPE_C, u8"Typ: ZT-418C"},
    {IDS_ZT418_TYPE_REGULATOR, u8"Typ: sterownik temperatury"},
    {IDS_ZT418_TYPE_A, u8"Typ: ZT-418A"},
    {IDS_ZT418_PROBE_SERIAL, u8"Numer seryjny sondy:"},
    {IDS_ZT418_PROBE_DATE, u8"Data kalibracji sondy:"},
    {IDS_ZT418_PROBE_ERROR, u8"Błąd kalibracji sondy!"},
    {IDS_ZT418_NO_INPUT, u8"Brak wybranej wielkości wejściowej"},
    {IDS_ZT418_NO_OUTPUT, u8"Brak wybranego wyjścia sterowania"},
    {IDS_ZT418_NO_ALARMS, u8"Brak wybranej konfiguracji alarmów"},
    {IDS_ZT418_NO_LOGIC, u8"Brak wybranej logiki sterowania"},
    {IDS_ZT418_SP_DIFF_RANGE, u8"Wartość zadana powinna zawierać się w przedziale <-99.9, 99.9>"},
    {IDS_ZT418_SP_RANGE, u8"Wartość zadana powinna zawierać się w przedziale <-99.9, 250.0>"},
    {IDS_ZT418_ON_OFFSET_1, u8"Offset włączenia powinien zawierać się w przedziale <-12.7, 12.7>"},
    {IDS_ZT418_OFF_OFFSET_1, u8"Offset wyłączenia powinien zawierać się w przedziale <-12.7, 12.7>"},
    {IDS_ZT418_ON_OFFSET_2, u8"Offset włączenia drugiego programu powinien zawierać się w przedziale <-12.7, 12.7>"},
    {IDS_ZT418_OFF_OFFSET_2, u8"Offset wyłączenia drugiego programu powinien zawierać się w przedziale <-12.7, 12.7>"},
    {IDS_ZT418_ALARM_LOW, u8"Dolny próg alarmowy powinien zawierać się w przedziale <-99.9, 250.0>"},
    {IDS_ZT418_ALARM_HIGH, u8"Górny próg alarmowy powinien zawierać się w przedziale <-99.9, 250.0>"},
    {IDS_ZT418_TM_OPEN, u8"Czas otwierania zaworu powinien zawierać się w przedziale <0, 999.9>"},
    {IDS_ZT418_TM_CLOSE, u8"Czas zamykania zaworu powinien zawierać się w przedziale <0, 999.9>"},
    {IDS_ZT418_TM_CTLGAP, u8"Czas nieczułości sterowania powinien zawierać się w przedziale <0, 999.9>"},
    {IDS_ZT418_TM_CTLREV, u8"Minimalny czas postoju przed zmianą kierunku\npowinien zawierać się w przedziale <0, 999.9>"},
    {IDS_ZT418_TM_MINON, u8"Minimalny czas włączenia zaworu powinien zawierać się w przedziale <0, 999.9>"},
    {IDS_ZT418_CV_CTLGAP, u8"Nieczułość sterowania powinna zawierać się w przedziale <0, 25.5>"},
    {IDS_ZT418_ALARM_DT, u8"Alarm dT powinien zawierać się w przedziale <-99.9, 259>"},
    {IDS_ZT418_ALARM_HYST, u8"Histereza alarmu powinna zawierać się w przedziale <0, 25.5>"},
    {IDS_ZT418_TM_PER, u8"Okres zamykania powinien zawierać się w przedziale <0, 9999>"},
    {IDS_ZT418_TM_PULSE, u8"Czas zamykania powinien zawierać się w przedziale <0, 255>"},
    {IDS_ZT418_KP, u8"Wartość Kp powinna zawierać się w przedziale <0, 999.9>"},
    {IDS_ZT418_TI, u8"Wartość Ti powinna zawierać się w przedziale <0, 9999>"},
    {IDS_ZT418_TD, u8"Wartość Td powinna zawierać się w przedziale <0, 9999>"},
    {IDS_ZT418_TA, u8"Wartość Ta powinna zawierać się w przedziale <0, 9999>"},
    {IDS_ZT418_SP1_RANGE, u8"Wartość zadana 1 poza dopuszczalnym zakresem"},
    {IDS_ZT418_SP2_RANGE, u8"Wartość zadana 2 poza dopuszczalnym zakresem"},
    {IDS_ZT428_SEC, u8"sec"},
    {IDS_ZT428_MIN, u8"min"},
    {IDS_ZT428_RANGE_SEC, u8"Dopuszczalny zakres: 1-65535 sekund"},
    {IDS_ZT428_RANGE_MIN, u8"Dopuszczalny zakres: 1-255 minut"},
    {IDS_ZT428_PERIOD_RANGE, u8"Podany okres rejestracji danych jest poza dopuszczalnym zakresem.\nWprowadź poprawną wartość"},
    {IDS_ZT428_SETTINGS_TITLE, u8"Ustawienia"},
};

} // namespace

std::span<const string_row> modules_strings() { return modules_rows; }

} // namespace vqxw
