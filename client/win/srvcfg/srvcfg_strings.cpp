// The texts of the srvcfg folder, one row per string id, each text exactly as the user sees it;
// the ids are in srvcfg_string_ids.h, the folder's registration adds the rows to the lookup.
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

// Each row pairs an id with its UTF-8 text; neighbouring literals in a row are joined into one, so
// a split text needs its blank kept at the end of the first piece. Placeholders are part of the
// contract with the code that formats the text: IDS_SRVCFG_DEVICE_INPUT takes a string and then a
// number, so a rewording must keep their kinds and order. In the ranges, angle brackets include
// the limits and round ones exclude them: <42; 125> accepts 42, while (0; 100) refuses 0. Equal
// texts may stand under several ids, as "Zmienna" does, so that each place can be reworded alone.
const string_row srvcfg_rows[] = {
    // The server configuration object.
    {IDS_SRVCFG_NO_NAME, u8"Nie podano nazwy !"},
    {IDS_SRVCFG_ALARM_NAME_TOO_LONG, u8"Nazwa alarmu nie może być dłuższa niż 63 znaki"},
    {IDS_SRVCFG_ALARM_NAME_EXISTS, u8"Istnieje już alarm o podanej nazwie"},
    {IDS_SRVCFG_ALARM_NAME_CHARACTERS,
     u8"Nazwa nie może zawierać następujących znaków: dwukropek, średnik, cudzysłów, apostrof, "
     u8"slash, backslash."},
    {IDS_SRVCFG_DEVICE_NAME_EXISTS,
     u8"Istnieje już zadeklarowane urządzenie o podanej nazwie. Nazwa nie może zostać użyta "
     u8"ponownie. Użyj innej nazwy."},
    {IDS_SRVCFG_OUTPUT_NAME_EXISTS,
     u8"Istnieje już zadeklarowane wyjście alarmowe o podanej nazwie. Nazwa nie może zostać "
     u8"użyta ponownie. Użyj innej nazwy."},
    {IDS_SRVCFG_NAME_CHARACTERS,
     u8"Nazwa nie może zawierać następujących znaków: dwukropek, średnik, cudzysłów, apostrof, "
     u8"slash, backslash, pionowa kreska."},
    {IDS_SRVCFG_DELETE_DEVICE_CASCADE,
     u8"Razem z urządzeniem zostaną usunięte powiązane wyjścia alarmowe i alarmy.  Kontynuować?"},
    {IDS_SRVCFG_CONFIG_DATA_ERROR, u8"Błąd w danych konfiguracyjnych!"},
    {IDS_SRVCFG_LOG_FOLDER_MISSING, u8"Ustawienia pliku log: wybrany folder nie istnieje"},
    {IDS_SRVCFG_ARCHIVE_FOLDER_MISSING, u8"Ustawienia archiwum: wybrany folder nie istnieje"},
    {IDS_SRVCFG_GENERAL_ALARM, u8"alarm globalny"},
    // ---- The basic sheet, its users, server and log pages and the folder choice (basic) ----
    {IDS_SRVCFG_BASIC_TITLE, u8"Konfiguracja serwera - ustawienia podstawowe"},
    {IDS_SRVCFG_NO_SERVER_NAME, u8"Brak nazwy serwera !"},
    {IDS_SRVCFG_NO_LANGUAGE, u8"Nie wybrano języka"},
    {IDS_SRVCFG_LANGUAGE_PL, u8"polski"},
    {IDS_SRVCFG_LANGUAGE_EN, u8"angielski"},
    {IDS_SRVCFG_ARCHIVE_REMOTE, u8"Archiwum danych:\nUWAGA: ustawienia dotyczą serwera, wybór folderów na archiwizowane dane jest możliwy tylko bezpośrednio z serwera VQX!"},
    {IDS_SRVCFG_ARCHIVE_SAME_DISK, u8"Katalog kopii archiwum nie może znajdować się na tym samym dysku co archiwum"},
    {IDS_SRVCFG_ARCHIVE_NO_DELAY, u8"Podaj poprawną wartość czasu na dokończenie odczytu danych"},
    {IDS_SRVCFG_ARCHIVE_DELAY_RANGE, u8"Wartość czasu na dokończenie odczytu danych powinna zawierać się w przedziale od 1 do 336 godzin"},
    {IDS_SRVCFG_ARCHIVE_PURGE_RANGE, u8"Podaj poprawny okres usuwania danych.\nWartość powinna być większa niż okres archiwizacji danych i mniejsza niż %d dni."},
    {IDS_SRVCFG_ARCHIVE_NO_PERIOD, u8"Wybierz okres archiwizacji danych."},
    {IDS_SRVCFG_APPLY_FIRST, u8"Konfiguracja serwera została zmieniona.\nNależy wybrać przycisk 'Zastosuj'."},
    {IDS_SRVCFG_NO_ADMIN, u8"Wymagany jest przynajmniej jeden użytkownik z uprawnieniami administracyjnymi !"},
    {IDS_SRVCFG_PASSWORD_PERIOD, u8"Okres zmiany hasła powinien zawierać się w przedziale <1; 365> dni"},
    {IDS_SRVCFG_INACTIVITY_RANGE, u8"Należy podać okres braku aktywności użytkownika z zakresu <1; 21600> minut"},
    {IDS_SRVCFG_USER_DELETE_ASK, u8"Czy na pewno usunąć zadanego użytkownika ?"},
    {IDS_SRVCFG_NO_LOGIN, u8"Podaj login dla użytkownika !"},
    {IDS_SRVCFG_LOGIN_EXISTS, u8"Podany login już istnieje"},
    {IDS_SRVCFG_NO_FULL_NAME, u8"Podaj pełną nazwę użytkownika !"},
    {IDS_SRVCFG_PASSWORDS_DIFFER, u8"Błąd hasła - wpisz dwukrotnie to samo hasło !"},
    {IDS_SRVCFG_NO_PASSWORD, u8"Podaj hasło dla użytkownika !"},
    {IDS_SRVCFG_PASSWORD_TOO_SHORT, u8"Nowe hasło powinno mieć przynajmniej 8 znaków"},
    {IDS_SRVCFG_PASSWORD_TOO_LONG, u8"Nowe hasło może mieć maksymalnie 20 znaków"},
    {IDS_SRVCFG_NO_DEVICE, u8"Nie wybrano żadnego urządzenia"},
    {IDS_SRVCFG_RIGHTS_BLOCKED, u8"zablokowany"},
    {IDS_SRVCFG_RIGHTS_VIEW, u8"podgląd"},
    {IDS_SRVCFG_RIGHTS_SETTINGS, u8"podgląd, nastawy"},
    {IDS_SRVCFG_RIGHTS_CONFIG, u8"podgląd, nastawy, konfiguracja"},
    {IDS_SRVCFG_RIGHTS_ADMIN, u8"administrator"},
    {IDS_SRVCFG_RIGHTS_WEB, u8"WWW"},
    {IDS_SRVCFG_COLUMN_LOGIN, u8"Login"},
    {IDS_SRVCFG_COLUMN_FULL_NAME, u8"Pełna nazwa"},
    {IDS_SRVCFG_COLUMN_RIGHTS, u8"Uprawnienia"},
    {IDS_SRVCFG_COLUMN_IGNORE_ACTIVITY, u8"Ignoruj brak aktywności"},
    {IDS_SRVCFG_COLUMN_DEVICE, u8"Nazwa urządzenia"},
    {IDS_SRVCFG_COLUMN_ACCESS, u8"Dostęp"},
    {IDS_SRVCFG_DEVICE_INPUT, u8"%s, wejście nr %d"},
    {IDS_SRVCFG_PORT_RANGE, u8"Podaj poprawny numer portu (1-65535)"},
    {IDS_SRVCFG_NO_GATEWAY_PORT, u8"Nie podano numeru portu przekierowania"},
    {IDS_SRVCFG_SERVER_REMOTE, u8"Zmiana ustawień konfiguracji połączeń sieciowych serwera możliwa jest tylko bezpośrednio na serwerze."},
    {IDS_SRVCFG_PROXY_LOCKED, u8"Serwer proxy - konfiguracja zablokowana dla połączeń przez proxy"},
    {IDS_SRVCFG_LOG_NO_NAME, u8"Brak nazwy pliku dziennika zdarzeń !"},
    {IDS_SRVCFG_LOG_NO_PATH, u8"Nazwy pliku dziennika powinna zawierać tylko nazwę pliku (bez podawania ścieżki)"},
    {IDS_SRVCFG_LOG_RESERVED, u8"Wybrana nazwa jest zarezerwowana. Proszę podać inną nazwę pliku."},
    {IDS_SRVCFG_LOG_BAD_LIMIT, u8"Nieprawidłowa wartość limitu wielkości pliku !"},
    {IDS_SRVCFG_CHOOSE_FOLDER, u8"Należy wybrać katalog"},
    // Server connection dialogs.
    {IDS_SITE_CONN_NO_ADDRESS, u8"Nie wybrano żadnego adresu!"},
    {IDS_SITE_CONN_NO_TCP_ADDRESS, u8"Nie podano adresu TCP/IP!"},
    {IDS_SITE_CONN_NO_PROXY_ADDRESS, u8"Nie podano adresu serwera proxy!"},
    {IDS_SITE_CONN_NO_SERVER_NAME, u8"Nie podano nazwy serwera!"},
    {IDS_SITE_CONN_NO_OTHER_ADDRESS, u8"Nie podano żadnego adresu !"},
    {IDS_SITE_CONN_LOGIN_AND_PASSWORD, u8"Podaj nazwę użytkownika i hasło!"},
    {IDS_SITE_CONN_BAD_CHARACTERS, u8"Adres IP zawiera niedozwolone znaki"},
    {IDS_RELAY_ENTRY, u8"Przekaźnik %u"},
    // The variable pages of the advanced sheet and their dialogs.
    {IDS_SRVCFG_COLUMN_VARIABLE, u8"Zmienna"},
    {IDS_SRVCFG_COLUMN_ALIAS, u8"Nazwa skrócona"},
    {IDS_SRVCFG_COLUMN_VAR_TYPE, u8"Typ zmiennej"},
    {IDS_SRVCFG_COLUMN_BUDDY, u8"Zmienna powiązana"},
    {IDS_SRVCFG_USER_VAR_TYPE_USER, u8"Zmienna użytkownika"},
    {IDS_SRVCFG_USER_VAR_TYPE_FUNCTION, u8"Funkcja"},
    {IDS_SRVCFG_USER_VAR_TYPE_ALARM, u8"Alarm"},
    {IDS_SRVCFG_ALIAS_DELETE_ASK, u8"Na pewno usunąć opisową nazwę dla zmiennej %s?"},
    {IDS_SRVCFG_USER_VAR_DELETE_ASK, u8"Na pewno usunąć zmienną użytkownika %s?"},
    {IDS_SRVCFG_BINDING_DELETE_ASK, u8"Na pewno usunąć  powiązanie zmiennej modyfikowalnej %s?"},
    {IDS_SRVCFG_ALL_BOUND,
     u8"Wszystkie zmienne modyfikowalne mają już przypisane zmienne ustawiające wartość"},
    // ---- The Modbus/TCP, ODBC and PostgreSQL pages of the advanced sheet ----
    {IDS_SRVCFG_TCP_PORT_ERROR, u8"Błąd numeru portu TCP"},
    {IDS_SRVCFG_MBS_FLOAT, u8"float"},
    {IDS_SRVCFG_MBS_U16, u8"16 bitów bez znaku"},
    {IDS_SRVCFG_MBS_S16, u8"16 bitów ze znakiem"},
    {IDS_SRVCFG_MBS_U32, u8"32 bity bez znaku"},
    {IDS_SRVCFG_MBS_S32, u8"32 bity ze znakiem"},
    {IDS_SRVCFG_MBS_COLUMN_REGISTER, u8"Rejestr"},
    {IDS_SRVCFG_MBS_COLUMN_TYPE, u8"Typ"},
    {IDS_SRVCFG_MBS_COLUMN_VARIABLE, u8"Zmienna"},
    {IDS_SRVCFG_MBS_DELETE_ASK, u8"Czy usunąć wybrane powiązanie rejestr-zmienna ?"},
    {IDS_SRVCFG_MBS_NO_VARIABLE, u8"Brak nazwy zmiennej !"},
    {IDS_SRVCFG_MBS_BAD_ADDRESS, u8"Nieprawidłowy adres rejestru.\nDopuszczalny zakres rejestrów to 0-65535."},
    {IDS_SRVCFG_MBS_NO_TYPE, u8"Brak typu rejestru"},
    {IDS_SRVCFG_MBS_BULK_COLUMN_VARIABLE, u8"Zmienna"},
    {IDS_SRVCFG_MBS_BULK_COLUMN_TICK, u8"Zaznaczenie"},
    {IDS_SRVCFG_MBS_BULK_NONE, u8"Nie wybrano  żadnej zmiennej"},
    {IDS_SRVCFG_MBS_BULK_START, u8"Należy podać numer początkowy adresu z zakresu <0; 65535>"},
    {IDS_SRVCFG_ODBC_ALL_VARS, u8"Wybrano wszystkie zmienne"},
    {IDS_SRVCFG_ODBC_NO_VARS, u8"Nie wybrano żadnej zmiennej"},
    {IDS_SRVCFG_ODBC_VARS_COUNT, u8"Wybrano %d zmienn."},
    {IDS_SRVCFG_ODBC_NO_DSN, u8"Brak nazwy DSN"},
    {IDS_SRVCFG_ODBC_NO_SEPARATOR, u8"Brak wybranego separatora"},
    {IDS_SRVCFG_ODBC_NO_TIME_FORMAT, u8"Nie podano formatu czasu"},
    {IDS_SRVCFG_ODBC_INTERVAL_RANGE, u8"Odstęp zapisu bieżących danych powinien zawierać się w przedziale <10; 21600> sekund"},
    {IDS_SRVCFG_ODBC_ADMIN_FAILED, u8"Wystąpił problem z uruchomieniem konfiguracji źródeł danych dla ODBC"},
    {IDS_SRVCFG_ODBC_TEST_OK, u8"Test dostępu do bazy danych został zakończony pozytywnie"},
    {IDS_SRVCFG_ODBC_TEST_FAILED, u8"Błąd przy próbie dostępu do bazy danych.\nDodatkowe informacje można uzyskać w pliku log."},
    {IDS_SRVCFG_ODBC_COLUMN_VARIABLES, u8"Zmienne"},
    {IDS_SRVCFG_ODBC_COLUMN_WRITE, u8"Zapisuj"},
    {IDS_SRVCFG_ODBC_NONE_TICKED, u8"Nie wybrano żadnej zmiennej do zapisu"},
    {IDS_SRVCFG_SQL_INCOMPLETE, u8"Uzupełnij dane do połączenia z bazą danych"},
    // ---- The advanced sheet, its web server and special settings pages ----
    {IDS_SRVCFG_ADVANCED_TITLE, u8"Konfiguracja serwera - ustawienia zaawansowane"},
    {IDS_SRVCFG_WWW_SSL_PORT_ERROR, u8"Błąd numeru portu TCP dla SSL"},
    {IDS_SRVCFG_WWW_PORTS_EQUAL, u8"Numery portów muszą być różne"},
    {IDS_SRVCFG_SPECIAL_NO_VARIABLE, u8"Nie została wybrana zmienna potrzebna do obliczeń dla heliografu"},
    {IDS_SRVCFG_SPECIAL_ENERGY_RANGE, u8"Energia aktywacji poza dopuszcalnym zakresem <42; 125> kJ mol-1"},
    {IDS_SRVCFG_SPECIAL_GAS_RANGE, u8"Stała gazowa poza dopuszczalnym zakresem (0; 100)"},
    {IDS_SRVCFG_SPECIAL_NO_MAP, u8"Nie podano pochodzenia mapy"},
    {IDS_SRVCFG_SPECIAL_NO_MAP_SERVER, u8"Nie podano adresu serwera map (tile server)"},
    {IDS_SRVCFG_SPECIAL_BAD_MAP_SERVER, u8"Adres serwera map (tile server) nie może zawierać spacji ani znaków sterujących"},
};

} // namespace

// Gives the folder's registration a view of the table, which is otherwise hidden in the unnamed
// namespace. The span owns nothing and copies no rows; it stays valid because the array has static
// storage and lives until the program ends.
std::span<const string_row> srvcfg_strings()
{
    // The span takes its length from the array type, so a row added to the table is included
    // without any count to update.
    return srvcfg_rows;
}

} // namespace vqxw
