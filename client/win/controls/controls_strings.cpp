// The texts of the controls folder, one row per string id, each text exactly as the user sees
// it; the ids are in controls_string_ids.h, the folder's registration adds the rows to the lookup.
#include "controls/controls_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row controls_rows[] = {
    // The status bar.
    {IDS_MAINFRM_STATUS_BAR_FAILED, u8"Błąd przy tworzeniu paska statusu"},
    // The client configuration file, and the warnings of the system report.
    {IDS_CONFIG_KEY_TOO_LONG, u8"Błąd zapisu do pliku konfiguracyjnego.\nPodany klucz jest zbyt długi:\n%s"},
    {IDS_CONFIG_VALUE_TOO_LONG, u8"Błąd zapisu do pliku konfiguracyjnego.\nPodana wartość jest zbyt długa:\n%s"},
    {IDS_CONFIG_READ_ERROR, u8"Błąd odczytu pliku konfiguracyjnego: %s"},
    {IDS_CONFIG_WRITE_ERROR, u8"Błąd zapisu pliku konfiguracyjnego: %s"},
    {IDS_WARN_VERSION, u8"Różne wersje klienta i serwera."},
    {IDS_WARN_VERSION_DESC, u8"Wersje programu klienta i serwera VQX powinny być takie same.\nNależy zaktualizować starszą wersję, gdyż taka sytuacja może doprowadzić do nieokreślonych błędów."},
    {IDS_WARN_VERSION_ADVICE, u8"Należy zaktualizować program klienta VQX lub serwer VQX do nowszej wersji.\nWszystkie wersje programu są dostępne na stronie internetowej producenta."},
    {IDS_WARN_VERSION_FINE, u8"Wersje programu klienta i serwera VQX są takie same."},
    {IDS_WARN_NEW_ALARM, u8"Wykryto nowy alarm"},
    {IDS_WARN_NEW_ALARM_DESC, u8"Wykryto nowy alarm"},
    {IDS_WARN_NEW_ALARM_ADVICE, u8"Należy otworzyć okno 'Aktywne alarmy' w celu sprawdzenia informacji o alarmie."},
    {IDS_WARN_NEW_ALARM_FINE, u8"Brak nowych alarmów."},
    {IDS_WARN_ACTIVE_ALARMS, u8"Są aktywne alarmy"},
    {IDS_WARN_ACTIVE_ALARMS_ADVICE, u8"Należy rozwiązać przyczynę uruchamiania alarmów.\nInformacje o aktywnych alarmach są dostępne z menu 'Serwer->Aktywne Alarmy'."},
    {IDS_WARN_ACTIVE_ALARMS_FINE, u8"Nie ma aktywnych alarmów.\nInformacje o aktywnych alarmach są dostępne z menu 'Serwer->Aktywne Alarmy'."},
    {IDS_WARN_GLOBAL_ALARM, u8"Wykryto alarm globalny"},
    {IDS_WARN_GLOBAL_ALARM_ADVICE, u8"Należy sprawdzić co powoduje alarm globalny.\nW prawidłowo działającym systemie nie powinno być żadnych alarmów globalnych.\nInformacje o aktywnych alarmach są dostępne z menu 'Serwer->Aktywne Alarmy'."},
    {IDS_WARN_GLOBAL_ALARM_FINE, u8"Nie ma alarmów globalnych.\nInformacje o aktywnych alarmach są dostępne z menu 'Serwer->Aktywne Alarmy'."},
    {IDS_WARN_CHECK_ALARMS, u8"Sprawdź aktywne alarmy"},
    {IDS_WARN_CHECK_ALARMS_DESC, u8"Sprawdź aktywne alarmy"},
    {IDS_WARN_CHECK_ALARMS_ADVICE, u8"Należy wyświetlić okno 'Aktywne alarmy'."},
    {IDS_WARN_CHECK_ALARMS_FINE, u8"Nie ma aktywnych alarmów."},
    {IDS_WARN_DISCONNECT, u8"Żądanie rozłączenia z serwerem"},
    {IDS_WARN_DISCONNECT_DESC, u8"Żądanie rozłączenia z serwerem"},
    {IDS_WARN_DISCONNECT_ADVICE, u8"Użytkownik u którego pojawiło się okno żądania rozłączenia z serwerem powinien na jakiś czas wylogować się z serwera VQX.\nRozłączenie ma na celu umożliwienie zmian w konfiguracji przez innego użytkownika."},
    {IDS_WARN_DISCONNECT_FINE, u8"Nie ma żądania rozłączenia z serwerem."},
    {IDS_WARN_NO_ADMIN_PASSWORD, u8"Brak hasła administratora"},
    {IDS_WARN_ADMIN_PASSWORD_ADVICE, u8"Należy skonfigurować hasło administratora dla klienta VQX.\nZabezpieczenie to zapewnia ochronę dla ustawień dostępnych z menu 'Konfiguracja'.\nUstawienia są dostępne z menu 'Konfiguracja->Hasło administratora'."},
    {IDS_WARN_ADMIN_PASSWORD_FINE, u8"Hasło administratora zostało skonfigurowane.\nDodatkowe informacje są dostępne po wybraniu menu 'Konfiguracja->Hasło administratora'."},
    {IDS_WARN_NO_SERVER, u8"Brak skonfigurowanego połączenia do serwera VQX."},
    {IDS_WARN_NO_SERVER_ADVICE, u8"Należy wybrać z menu 'Konfiguracja->Serwery'.\nW oknie Serwery należy włączyć obsługę serwera VQX na lokalnym komputerze lub dodać serwer zdalny."},
    {IDS_WARN_NO_SERVER_FINE, u8"Połączenie do serwera VQX zostało skonfigurowane."},
    {IDS_WARN_NO_SERVICE, u8"Brak skonfigurowanej usługi systemowej."},
    {IDS_WARN_NO_SERVICE_ADVICE, u8"Należy wybrać z menu 'Konfiguracja->Serwery'.\nW oknie Serwery należy wybrać serwer uruchomiony w tle jako usługa systemowa vqxd (vqxdnt install, vqxdnt start)."},
    {IDS_WARN_NO_SERVICE_FINE, u8"Serwer działa w trybie usługi systemowej."},
    // The error box.
    {IDS_ERR_NO_MEMORY, u8"Za mało wolnej pamięci niezbędnej dla działania programu."},
    {IDS_ERR_NO_COMMUNICATION, u8"Brak komunikacji z urządzeniem !"},
    {IDS_ERR_NO_RESOURCES, u8"Brak zasobów systemowych !"},
    {IDS_ERR_SYSTEM, u8"Błąd systemowy !"},
    {IDS_ERR_UNKNOWN, u8"Błąd nieznany (kod %u)"},
    {IDS_ERR_BAD_PASSWORD, u8"Podane hasło jest nieprawidłowe !"},
    {IDS_ERR_NONE, u8"<brak>"},
    {IDS_ERR_CODE_LINE, u8"Kod błędu: %u\nOpis błędu: %s"},
    {IDS_SYSTEM_ERROR, u8"błąd systemowy #%u: %s"},
    {IDS_COPY_FILE_FAILED, u8"Błąd w trakcie kopiowania pliku: %s"},
    // The folder dialog.
    {IDS_CHOOSE_FOLDER, u8"Wybierz katalog"},
    {IDS_CURRENT_FOLDER, u8"Aktualnie wybrany katalog:"},
    {IDS_YES_TEXT, u8"Tak"},
    {IDS_PATH_CREATE_ASK, u8"Katalog:\n\n%s\n\nnie istnieje. Czy chcesz go utworzyć ?"},
    {IDS_PATH_INVALID, u8"Nazwa katalogu:\n\n%s\n\nnie jest prawidłowa. Podaj poprawną nazwę."},
    {IDS_PATH_CANNOT_CREATE, u8"Katalog:\n\n%s\n\nnie może zostać utworzony."},
    // The report list control and the table views (their file messages are shown by the
    // device's, the site's and the application's routines too).
    {439, u8"Filtr:"},
    {1190, u8"Błąd otwarcia pliku do zapisu"},
    {1191, u8"Błąd zapisu do pliku"},
    {1192, u8"Błąd zamknięcia pliku"},
    {1598, u8"Brak pamięci dla schowka"},
    {1599, u8"Brak dostępu do schowka"},
    {1714, u8"Zapis raportu do pliku"},
    {2059, u8"There are no items to show in this view."},
    {2060, u8"Sort by: %s"},
    {3993, u8"Data i czas wydruku: %s, użytkownik: %s"},
    {3994, u8"Data i czas wydruku: %s"},
    {32862, u8"Kopiuj\nKopiuj do schowka"},
    {32885, u8"Eksport\nEksport danych do pliku CSV"},
    {57607, u8"Drukuj\nDrukuj"},
    {57609, u8"Pokaż podgląd wydruku\nPodgląd wydruku"},
    // The graph control.
    {IDS_GRAPH_INFO_RANGE, u8"Zakres danych na wykresie: od %s do %s"},
    {IDS_GRAPH_NO_ROOM, u8"Zbyt mało miejsca do narysowania wykresu !"},
    {IDS_GRAPH_NO_DATA, u8"Zbyt mało danych do narysowania wykresu ! "},
    {IDS_GRAPH_NO_SPAN, u8"Zbyt mało miejsca do narysowania wykresu !"},
    {IDS_GRAPH_MODIFY, u8"Modyfikuj"},
    {IDS_GRAPH_INTEGRITY, u8"UWAGA! Wykryto nieautoryzowaną modyfikację danych w bazie danych!"},
    {IDS_GRAPH_UPDATE_FAILED, u8"Błąd w trakcie aktualizacji danych"},
    // ---- The graph pane's tool-bar buttons ----
    {IDS_TB_CHOOSE_BUTTONS, u8"Wybór przycisków"},
    {IDS_GRAPH_TB_SETTINGS, u8"Ustawienia"},
    {IDS_GRAPH_TB_GLOBAL_OPTIONS, u8"Opcje globalne"},
    {IDS_GRAPH_TB_INFO, u8"Informacje"},
    {IDS_GRAPH_TB_LEGEND, u8"Legenda"},
    {IDS_GRAPH_TB_MIN_MAX, u8"Min/Max/Śr"},
    {IDS_GRAPH_TB_DESCRIPTION, u8"Opis"},
    {IDS_GRAPH_TB_ZOOM_IN, u8"Przybliż"},
    {IDS_GRAPH_TB_ZOOM_OUT, u8"Oddal"},
    {IDS_GRAPH_TB_COMMENT, u8"Komentarz"},
    {IDS_MAINFRM_TB_PRINT, u8"Drukuj"},
    // The map's markers: their tips and the status of a build.
    {IDS_MAP_MIN, u8"Min"},
    {IDS_MAP_MAX, u8"Maks"},
    {IDS_MAP_ALARM_LOW, u8"alarm dolny (<= %s %s)"},
    {IDS_MAP_ALARM_HIGH, u8"alarm górny (>= %s %s)"},
    {IDS_MAP_ALARM_DOOR, u8"alarm drzwi (>= %s %s)"},
    {IDS_MAP_UPDATING, u8"Aktualizacja danych na mapie"},
    // The map control.
    {IDS_MKDIR_FAILED, u8"Błąd w trakcie tworzenia folderu: %s"},
    {IDS_MAP_WAIT, u8"Proszę czekać. Trwa pobieranie danych ..."},
    {IDS_MAP_CACHE_UPDATE, u8"Aktualizacja lokalnej bazy danych"},
    {IDS_MAP_DB_PROCESSING, u8"Przetwarzanie danych w bazie danych"},
    {IDS_MAP_PROCESSING, u8"Przetwarzanie danych"},
    {IDS_MAP_NO_ROUTE, u8"Brak danych o trasie!"},
    {IDS_MAP_TIME_RANGE, u8"Czas od: %s do %s"},
    {IDS_MAP_ATTRIBUTION, u8"© OpenStreetMap contributors, License"},
};

} // namespace

std::span<const string_row> controls_strings()
{
    return controls_rows;
}

} // namespace vqxw
