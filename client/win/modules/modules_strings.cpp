// The texts of the modules', recorders' and transmitters' settings dialogs, one row per string
// id, each text exactly as the user sees it; the ids are in modules_string_ids.h.
#include "modules/modules_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row modules_rows[] = {
    // The communication settings sheet.
    {IDS_DEVICE_COMM_SETTINGS_CAPTION, u8"Ustawienia komunikacyjne"},
    // The ZT645 and ZT647 logging, threshold and modem dialogs.
    {IDS_ZT645_INTERVAL_RANGE, u8"Interwał powinien zawierać się w przedziale od 1min do 44dni 23h 59min."},
    {IDS_ZT647_INTERVAL_RANGE, u8"Interwał powinien zawierać się w przedziale od 1min do 44dni 23h 59min."},
    {IDS_ZT645_PIN_LENGTH, u8"Numer PIN powinien składać się z 4 cyfr"},
    {IDS_ZT645_PIN_QUESTION, u8"Na pewno chcesz zapisać numer PIN?"},
    {IDS_ZT645_PIN_LEADING_ZERO, u8"Numer PIN nie może zaczynać się od zera: panel zapisuje go jako liczbę, więc zero na początku zostałoby utracone."},
    {IDS_ZT645_PAP_QUESTION, u8"Na pewno chcesz zapisać hasło PAP?"},
    {IDS_ZT647_GPRS_BLOCKED, u8"Rejestracja i alarmowanie przez GPRS/Internet są zablokowane niezależnie od innych ustawień"},
    {IDS_ZT647_GPRS_ON, u8"Funkcje internetowe panelu zostaną odblokowane.\nRejestracja i alarmowanie przez sieć mogą być wykorzystywane.\nProszę zadbać o prawidłowe wpisy w pozostałych polach."},
    {IDS_ZT647_GPRS_OFF, u8"Funkcje internetowe panelu zostaną zablokowane.\nNiezależnie od innych nastaw alarmowanie i rejestracja przez sieć będzie wyłączona."},
    {IDS_ZT647_BACKUP_ADDRESS, u8"Wpisz adres zapasowego serwera"},
    {IDS_ZT647_BACKUP_PORT, u8"Wpisz port zapasowego serwera"},
    {IDS_ZT647_MAX_ATTEMPTS, u8"Wpisz maksymalną liczbę prób zestawienia polaczenia w ciągu 24 godzin (1-30)"},
    {IDS_ZT645_BAD_ADDRESS, u8"Nieprawidłowy adres IP"},
    {IDS_ZT645_BAD_PORT, u8"Port powinien zawierać się w przedziale od 0 do 65535"},
    {IDS_ZT645_BAD_SMS, u8"Numer SMS może zawierać tylko cyfry, ze znakiem + na początku (najwyżej 16 znaków)"},
    {IDS_ZT645_MODEM_BLOCK_SIZE, u8"Ustawienia modemu odczytane z urządzenia mają nieprawidłową długość"},
};

} // namespace

std::span<const string_row> modules_strings() { return modules_rows; }

} // namespace vqxw
