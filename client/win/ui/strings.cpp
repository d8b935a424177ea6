/*
 * Holds a table of user texts by string id and fills in their printf-like directives. load_string
 * finds a row through a hash built once from the table and answers the raw text, directives
 * included. format_text_args walks such a text once, left to right, and takes its arguments in the
 * order the directives ask for them: numbers go through strings_number, where snprintf writes the
 * digits, and texts through strings_pad. Arguments carry their own type, so a directive that does
 * not match its argument converts the value instead of misreading memory. The table and the hash
 * stay constant once built.
 */
#include "ui/strings.h"

#include <QHash>
#include <cstdio>

#include "common/log.h"
#include "ui/string_ids.h"

namespace vqxw {

namespace {

// One row per string id, the text exactly as the user sees it. Each module keeps its rows in
// its own section.
const string_row strings_rows[] = {
    // site: the site list
    {IDS_SITE_LIST_INIT_FAILED, u8"Inicjalizacja połączenia z przyrządami pomiarowymi się nie powiodła"},
    {IDS_SITE_LIST_RETRY_ADD_SERVICE, u8"Powtórzyć operację dodawania usługi systemowej?"},
    {IDS_SITE_LIST_RETRY_REMOVE_SERVICE, u8"Powtórzyć operację usuwania usługi systemowej?"},
    {IDS_SITE_LIST_DEVICES, u8"Urządzenia"},
    // site: connection life cycle
    {IDS_SITE_NO_NAME, u8"<brak nazwy>"},
    {IDS_SITE_HOST_RUNNING, u8"Wykryto uruchomiony serwer VQX działający jako usługa systemowa.\nProgram automatycznie zmieni konfigurację w celu komunikacji z usługą systemową.\nKontynuować?"},
    {IDS_SITE_START_SERVICE, u8"Nie wykryto uruchomionej usługi systemowej VQX.\nProgram automatycznie uruchomi usługę.\nKontynuować?"},
    {IDS_SITE_RETRY_CONNECT, u8"Połączenie z serwerem VQX nie powiodło się. Powtórzyć operację?"},
    {IDS_SITE_DB_UPDATE, u8"Aktualizacja bazy danych"},
    {IDS_SITE_DB_UPDATED, u8"Baza danych została zaktualizowana. Należy ponownie połączyć się z serwerem."},
    {IDS_SITE_VERSIONS_WARNING, u8"Wersje programu klienta i serwera VQX powinny być takie same.\nKlient: %s\nSerwer: %s"},
    {IDS_SITE_NO_REMOTE_USERS, u8"Brak zdalnie zalogowanych użytkowników"},
    {IDS_SITE_DB_MAINTENANCE, u8"Trwa wykonywanie zaplanowanych czynności w bazie danych. Operacja potrwa jeszcze kilka minut."},
    {IDS_SITE_USERS_LIST, u8"Lista zalogowanych użytkowników:"},
    {IDS_SITE_DISCONNECT_NOW, u8"UWAGA! Na serwerze są zalogowani inni użytkownicy.\n\nRozłączyć teraz wszystich użytkowników i zapisać konfigurację?\n\nWybierz 'Nie', aby rozłączyć użytkowników z odczekaniem 60 sekund w następnym kroku."},
    {IDS_SITE_EXCLUSIVE_NEEDED, u8"Zmiana konfiguracji nie jest możliwa - na serwerze są zalogowani inni użytkownicy.\nZmiana konfiguracji wymaga wyłącznego dostępu.\n\nRozłączyć innych użytkowników?"},
    {IDS_SITE_CERT_FIRST, u8"Pierwsze szyfrowane połączenie z serwerem %s.\nOdcisk certyfikatu serwera:\n%s\n\nCzy uznać ten certyfikat za zaufany i zapamiętać go?"},
    {IDS_SITE_CERT_CHANGED, u8"Certyfikat serwera %s jest inny niż zapamiętany przy poprzednich połączeniach.\nZapamiętany odcisk:\n%s\nOdcisk przesłany przez serwer:\n%s\n\nPołączenie zostało odrzucone."},
    // site: address texts, captions and the site's error box
    {IDS_SITE_IN_PROCESS, u8"serwer wewnętrzny"},
    {IDS_SITE_LOCAL, u8"serwer lokalny"},
    {IDS_SITE_SHM, u8"pamięć dzielona"},
    {IDS_SITE_SHM_NAME, u8"pamięć dzielona: %s"},
    {IDS_SITE_PIPE, u8"potok lokalny"},
    {IDS_SITE_PIPE_NAME, u8"potok: %s"},
    {IDS_SITE_DEVICE_INPUT, u8"%.*s wejście %s"},
    {IDS_SITE_DEMO, u8"demonstracja"},
    {IDS_SITE_GPRS, u8"GPRS %s port %s"},
    {IDS_SITE_GPRS_PROXY, u8"GPRS Proxy %.*s port %.*s"},
    {IDS_SITE_ERROR_HEADING, u8"Serwer: %s (%s)\r\n\r\n"},
    {IDS_SITE_ERROR_HEADING_LOCAL, u8"Serwer: lokalny\r\n\r\n"},
    {IDS_SITE_VERSIONS_DIFFER, u8"Uwaga! Wersje klienta i serwera są różne. Poniższy komunikat może być spowodowany tą niezgodnością."},
    {IDS_SITE_ERROR_WITH_SYSTEM, u8"%s\r\n\r\n%s\r\nBłąd #%u: %s"},
    {IDS_SITE_ERROR_PLAIN, u8"%s\r\n\r\n%s"},
    {IDS_SITE_SERVER_ERROR, u8"Błąd vqxs\r\n\r\n%s\r\n%s"},
    {IDS_SITE_STATUS_UNEXPECTED, u8"Nieoczekiwany status: %u"},
    {IDS_SITE_LOGIN_REFUSED_AT, u8"Serwer: %s\r\nUżytkownik: %s\r\n\r\nBłąd logowania - nieprawidłowa nazwa użytkownika lub hasło"},
    {IDS_SITE_LOGIN_REFUSED, u8"Błąd logowania: nieprawidłowa nazwa użytkownika lub hasło"},
    {IDS_SITE_NO_RIGHTS_AT, u8"Serwer: %s\r\nUżytkownik: %s\r\n\r\nBrak uprawnień !"},
    {IDS_SITE_NO_RIGHTS, u8"Brak uprawnień !"},
    // site: texts of client codes and server statuses in the site's error box
    {1028, u8"Niewłaściwa wersja serwera VQX.\nW celu połączenia z serwerem należy zaktualizować oprogramowanie VQX na tym komputerze."},
    {1340, u8"Błąd inicjalizacji połączenia z urządzeniami"},
    {1341, u8"Błąd zamknięcia połączenia z urządzeniami"},
    {1342, u8"Błąd otwarcia biblioteki dynamicznej"},
    {1343, u8"Niewłaściwa wersja biblioteki dynamicznej"},
    {1344, u8"Otwarcie połączenia z serwerem się nie powiodło"},
    {1027, u8"Błędne dane odebrane z serwera"},
    {1346, u8"Wystąpił błąd w czasie połączenia z serwerem"},
    {1422, u8"Błąd aktualizacji danych"},
    {1614, u8"Błąd otwarcia pliku kopii bazy danych"},
    {1615, u8"Błąd dostępu do pliku kopii bazy danych"},
    {1065, u8"Serwer proxy nie został odnaleziony"},
    {1176, u8"Poszukiwany serwer aktualnie nie zgłosił swojej obecności"},
    {1177, u8"Brak autoryzacji dla dostępu do serwera proxy"},
    {1178, u8"Błąd komunikacji z serwerem proxy"},
    {1082, u8"Wyczerpany limit połączeń sieciowych na serwerze"},
    {2634, u8"Błąd dostępu - aktualnie są zalogowani inni użytkownicy"},
    {393, u8"Serwer zajęty"},
    {4137, u8"Otwarcie połączenia z serwerem się nie powiodło.\n\nNależy sprawdzić czy:\n- serwer VQX jest uruchomiony (usługa vqxd: systemctl status vqxd, albo vqxdnt console)\n- adres i port serwera podane w kliencie są adresem i portem punktu dostępu TCP/IP serwera (sekcja \"server\" pliku vqxs.cfg)\n- zapora sieciowa na tym komputerze i na serwerze przepuszcza połączenia TCP na ten port"},
    {4912, u8"Błąd protokołu TLS"},
    {1416, u8"Nieoczekiwany status: OK"},
    {1012, u8"Błąd wewnętrzny @ %s:%u"},
    {1333, u8"Błąd otwarcia punktu dostępu"},
    {1334, u8"Błąd otwarcia połączenia z urządzeniem"},
    {1335, u8"Błąd otwarcia pliku konfiguracyjnego"},
    {1336, u8"Błąd dostępu do pliku danych"},
    {1337, u8"Błąd w pliku konfiguracyjnym"},
    {1338, u8"Błąd otwarcia pliku logu"},
    {1339, u8"Błędne dane w zapytaniu"},
    {1947, u8"Odmowa dostępu - brak uprawnień"},
    {1417, u8"Niewłaściwy adres urządzenia"},
    {1418, u8"Błąd zapisu pliku danych"},
    {1520, u8"Błąd odczytu pliku danych"},
    {1419, u8"Brak komunikacji z urządzeniem - minął czas oczekiwania"},
    {1420, u8"Błąd danych w komunikacji z urządzeniem"},
    {1521, u8"Błąd działania urządzenia"},
    {1522, u8"Błąd tymczasowy - powtórz operację"},
    {1024, u8"Plik jest niewłaściwy"},
    {1544, u8"Błąd obsługi urządzeń telefonicznych (TAPI)"},
    {1025, u8"Błąd wysłania e-mail"},
    {1026, u8"Błąd operacji wejścia/wyjścia"},
    {1345, u8"Błędne dane odebrane od klienta"},
    {1064, u8"Błąd połączenia z serwerem proxy"},
    {2296, u8"Niewłaściwy typ urządzenia"},
    {2317, u8"Błąd dostępu do bazy danych SQL"},
    {2472, u8"Błąd biblioteki GD"},
    {2473, u8"Operacja nie jest obsługiwana"},
    {2352, u8"Urządzenie zgłosiło wyjątek"},
    {4808, u8"Nieznany wyjątek C++"},
    {4809, u8"Runtime error"},
    // ui: dialog data exchange
    {IDS_DDX_NO_VALUE, u8"Brak podanej wartości !"},
    {IDS_DDX_OUT_OF_RANGE, u8"Wprowadzona liczba jest poza dopuszczalnym zakresem.\n\nWprowadź liczbę z zakresu %s do %s"},
    {IDS_DDX_NOT_INTEGER, u8"Wprowadź liczbę całkowitą."},
    {IDS_DDX_NOT_NUMBER, u8"Wprowadź liczbę."},
    {IDS_DDX_TOO_LONG, u8"Wprowadź nie więcej niż %u znaków."},
    {IDS_DOC_NO_VIEW, u8"Okno \"%s\" nie jest dostępne w tej wersji programu."},

    // shell: child frame

    // shell: main frame
    {IDS_MAINFRM_PROBLEMS_1, u8"Wykryto %d problem, należy sprawdzić raport działania systemu"},
    {IDS_MAINFRM_PROBLEMS_2_4, u8"Wykryto %d problemy, należy sprawdzić raport działania systemu"},
    {IDS_MAINFRM_PROBLEMS_MANY, u8"Wykryto %d problemów, należy sprawdzić raport działania systemu"},
    {IDS_MAINFRM_PANEL, u8"Panel"},
    {IDS_MAINFRM_TB_OPEN, u8"Otwórz"},
    {IDS_MAINFRM_TB_SAVE, u8"Zapisz"},
    {IDS_MAINFRM_TB_PRINT, u8"Drukuj"},
    {IDS_MAINFRM_TB_INFO, u8"Info"},
    {IDS_MAINFRM_TB_OPTIONS, u8"Opcje"},
    {IDS_MAINFRM_EXIT_IN_PROCESS, u8"Czy na pewno chcesz zakończyć działanie programu?\nZamknięcie programu wyłączy obsługę podłączonych urządzeń."},
    {IDS_MAINFRM_SITE_LOST, u8"Połączenie z serwerem zostało zerwane"},
    {IDS_MAINFRM_STATUS_BAR_FAILED, u8"Błąd przy tworzeniu paska statusu"},
    {IDS_MAINFRM_EXIT_VIEW_ONLY, u8"Czy na pewno chcesz zakończyć działanie programu?\nZostanie wyłączony tylko podgląd danych, dołączone serwery pozostaną włączone."},
    {IDS_MAINFRM_PREVIEW_ON, u8"Włączono tryb podglądu.\nWyjście po naciśnięciu przycisku ESC"},
    {IDS_MAINFRM_HELP_F1, u8"Pomoc - F1"},
    {IDS_MAINFRM_NO_HELP_FILE, u8"Nie znaleziono pliku pomocy:\n%s"},

    // shell: application and local service
    {IDS_APP_TITLE, u8"TOVRAN VQX"},
    {IDS_APP_DATE_ERROR, u8"Błąd przy obsłudze aktualnej daty. Należy sprawdzić, czy data systemowa jest poprawna."},
    {IDS_APP_DATE_2038, u8"Obecna wersja programu VQX jest wspierana do 19.01.2038. Należy zaktualizować program VQX."},
    {IDS_APP_RUNNING, u8"Program VQX jest już uruchomiony w innym oknie lub na koncie innego użytkownika."},
    {IDS_APP_TITLE_VERSION, u8"TOVRAN VQX %u, wersja %s"},
    {IDS_APP_TITLE_YEAR, u8"TOVRAN VQX %u"},
    {IDS_SERVICE_START_ERROR, u8"Wystąpił błąd w trakcie uruchamiania usługi systemowej"},
    {IDS_SERVICE_STOP_ERROR, u8"Wystąpił błąd w trakcie odinstalowywania usługi systemowej"},

    // shell: configuration file and warnings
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

    // shell: error box, workers; site: progress dialog; controls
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
    {IDS_PROGRESS_NO_DIALOG, u8"Utworzenie okna dialogowego nie jest możliwe"},
    {IDS_PROGRESS_TITLE_SITE, u8"Serwer: %s\r\nAdres: %s"},
    {IDS_PROGRESS_TITLE_DEVICE, u8"Serwer: %s\r\nUrządzenie: %s"},
    {IDS_PROGRESS_RETRY, u8"Powtórka operacji: %u"},
    {IDS_PROGRESS_DB_UPDATE, u8"Aktualizacja bazy danych"},
    {IDS_PROGRESS_DB_UPDATE_PERCENT, u8"Aktualizacja bazy danych: %d%%"},
    {IDS_PROGRESS_DB_PROCESSING, u8"Przetwarzanie bazy danych ..."},
    {IDS_PROGRESS_DB_PROCESSING_PERCENT, u8"Przetwarzanie bazy danych ... %d%%"},
    {IDS_PROGRESS_INIT, u8"Inicjalizacja ..."},
    {IDS_PROGRESS_READ_CONFIG_FILE, u8"Odczyt pliku konfiguracyjnego %s ..."},
    {IDS_PROGRESS_OPEN_LOG, u8"Otwieranie pliku logu %s ..."},
    {IDS_PROGRESS_OPEN_DATABASE, u8"Otwieranie pliku bazy danych ..."},
    {IDS_PROGRESS_OPEN_PORT, u8"Otwieranie portu %s ..."},
    {IDS_PROGRESS_CLOSE_PORT, u8"Zamykanie portu %s ..."},
    {IDS_PROGRESS_OPEN_ALARM_OUTPUT, u8"Otwieranie wyjścia alarmowego %s ..."},
    {IDS_PROGRESS_CLOSE_ALARM_OUTPUT, u8"Zamykanie wyjścia alarmowego %s ..."},
    {IDS_PROGRESS_OPEN_ACCESS_POINTS, u8"Otwieranie punktów dostępu ..."},
    {IDS_PROGRESS_END_COMMUNICATION, u8"Kończenie komunikacji z %s ..."},
    {IDS_PROGRESS_PROXY_SERVER, u8"Łączenie z serwerem proxy ..."},
    {IDS_PROGRESS_TRANSMISSION, u8" Transmisja danych ..."},
    {IDS_PROGRESS_PROCESSING_PERCENT, u8" Przetwarzanie danych ... %u%%"},
    {IDS_PROGRESS_FINISHED, u8"Zakończono"},
    {IDS_PROGRESS_CONNECTING, u8"Łączenie z %s ..."},
    {IDS_PROGRESS_DISCONNECTING, u8"Rozłączanie połączenia ..."},
    {IDS_PROGRESS_LOGIN, u8"Logowanie ..."},
    {IDS_PROGRESS_IDENTITY, u8"Odczyt identyfikacji ..."},
    {IDS_PROGRESS_READ_CONFIG, u8"Odczyt konfiguracji ..."},
    {IDS_PROGRESS_READ_DATA, u8"Odczyt danych ..."},
    {IDS_PROGRESS_READ_VARIABLES, u8"Odczyt zmiennych ..."},
    {IDS_PROGRESS_READ_INDEX, u8"Odczyt indeksu bazy danych ..."},
    {IDS_PROGRESS_OPEN_LIBRARIES, u8"Otwieranie bibliotek dynamicznych ..."},
    {IDS_PROGRESS_CLOSE_LIBRARIES, u8"Zamykanie bibliotek dynamicznych ..."},
    {IDS_PROGRESS_END_READ_DATA, u8"Kończenie odczytu danych ..."},
    {IDS_PROGRESS_DELETE_DATA, u8"Usuwanie danych ..."},
    {IDS_PROGRESS_CHECK_CONFIG, u8"Sprawdzanie konfiguracji ..."},
    {IDS_PROGRESS_WAIT_TRANSMISSION, u8" Oczekiwanie na zakończenie bieżącej transmisji ..."},
    {IDS_PROGRESS_RECEIVING, u8" Odbieranie danych ..."},
    {IDS_PROGRESS_RECEIVING_PERCENT, u8" Odbieranie danych ... %u%%"},
    {IDS_PROGRESS_SENDING, u8" Wysyłanie danych ..."},
    {IDS_PROGRESS_SENDING_PERCENT, u8" Wysyłanie danych ... %u%%"},
    {IDS_PROGRESS_PROXY, u8"Łączenie z proxy (%s) ..."},
    {IDS_PROGRESS_CLIENT_LIST, u8"Odczyt listy klientów ..."},
    {IDS_PROGRESS_MESSAGES, u8"Odczyt komunikatów ..."},
    {IDS_PROGRESS_ACK_WARNING, u8"Kwitowanie ostrzegania ..."},
    {IDS_PROGRESS_RETRY_SERVER, u8"Ponawianie komunikacji z serwerem ..."},
    {IDS_PROGRESS_RESTORE_DATABASE, u8"Przywracanie pliku bazy danych z kopii..."},
    {IDS_PROGRESS_STOP_CO2, u8"Zatrzymywanie CO2"},
    {IDS_PROGRESS_WRITE_CONFIG, u8"Zapis konfiguracji"},
    {IDS_PROGRESS_COUNT_PERCENT, u8"Sprawdzanie liczby danych ... %u%%"},
    {IDS_PROGRESS_DOWNLOAD_PERCENT, u8" Pobieranie danych ... %u%%"},
    {IDS_PROGRESS_TLS, u8"Inicjalizacja protokołu TLS"},
    {IDS_PROGRESS_COPY_FILE, u8"Kopiowanie pliku: %s"},
    {IDS_PROGRESS_CHECK_FILE, u8"Sprawdzanie pliku: %s"},
    {IDS_SITEMENU_OTHER_COMMANDS, u8"Pozostałe komendy z menu urządzenia"},
    {IDS_SITEMENU_CONNECT, u8"Połącz"},
    {IDS_SITEMENU_DISCONNECT, u8"Rozłącz"},
    {IDS_SITEMENU_INFO, u8"Informacje"},
    {IDS_SITEMENU_CONFIG_BASIC, u8"Konfiguracja podstawowa"},
    {IDS_SITEMENU_CONFIG_ADVANCED, u8"Konfiguracja zaawansowana"},
    {IDS_SITEMENU_ALARMS, u8"Alarmy"},
    {IDS_SITEMENU_DATABASE, u8"Baza danych"},
    {IDS_SITEMENU_ACTIVE_USERS, u8"Aktywni użytkownicy"},
    {IDS_SITEMENU_ARCHIVE_TRANSFER, u8"Transfer plików z archiwum"},
    {IDS_SITEMENU_MESSAGES, u8"Komunikaty"},
    {IDS_SITEMENU_ACTIVE_ALARMS, u8"Aktywne alarmy"},
    {IDS_SITEMENU_CONFIG_REPORT, u8"Raport konfiguracji systemu"},
    {IDS_SITEMENU_CALIBRATIONS, u8"Wzorcowania"},
    {IDS_SITEMENU_PDF_REPORTS, u8"Raporty PDF"},
    {IDS_SITEMENU_ADD_NOTE, u8"Dodaj notatkę"},
    {IDS_SITEMENU_ADD_SCREEN, u8"Dodaj nowy ekran"},
    {IDS_SITEMENU_EDIT_SCREEN, u8"Edytuj"},
    {IDS_SITEMENU_DELETE_SCREEN, u8"Usuń"},
    {IDS_SITEMENU_NOT_CONNECTED, u8"brak połączenia"},
    {IDS_SITEMENU_NO_DEVICES, u8"brak urządzeń"},
    {IDS_SITEMENU_EMPTY, u8"Puste menu"},

    // controls: the folder dialog
    {IDS_PATH_CREATE_ASK, u8"Katalog:\n\n%s\n\nnie istnieje. Czy chcesz go utworzyć ?"},
    {IDS_PATH_INVALID, u8"Nazwa katalogu:\n\n%s\n\nnie jest prawidłowa. Podaj poprawną nazwę."},
    {IDS_PATH_CANNOT_CREATE, u8"Katalog:\n\n%s\n\nnie może zostać utworzony."},
    // controls: the display texts of well-known variable names
    {IDS_VAR_ALIAS_2450, u8"Zmiany ustawień"},
    {IDS_VAR_ALIAS_2466, u8"Operacje na bazie danych"},
    {IDS_VAR_ALIAS_2693, u8"Praca serwera"},
    {IDS_VAR_ALIAS_191, u8"Wysłane e-maile"},
    {IDS_VAR_ALIAS_4949, u8"Wysłane SMS"},
    {IDS_VAR_ALIAS_4950, u8"Odebrane SMS"},
    {IDS_VAR_ALIAS_130, u8"Dostęp lokalny"},
    {IDS_VAR_ALIAS_192, u8"Zdalny dostęp"},
    {IDS_VAR_ALIAS_4946, u8"Dostęp WWW"},
    {IDS_VAR_ALIAS_131, u8"Alarm globalny"},
    {IDS_VAR_ALIAS_135, u8"Progi dla zmiennych"},
    {IDS_VAR_ALIAS_136, u8"Zdarzenia w urzadzeniu"},
    {IDS_VAR_ALIAS_137, u8"Alarm zapisu do bazy danych"},
    {IDS_VAR_ALIAS_551, u8"Wzorcowania"},
    {IDS_VAR_ALIAS_4767, u8"Testy wyjść alarmowych"},
    {IDS_VAR_ALIAS_3755, u8"komentarz"},
    {IDS_VAR_ALIAS_4550, u8"faza"},
    {IDS_VAR_ALIAS_4930, u8"czas trwania fazy"},
    {IDS_VAR_ALIAS_4931, u8"czas trwania uprawy"},
    {IDS_VAR_ALIAS_4551, u8"wy:nawilżanie"},
    {IDS_VAR_ALIAS_4552, u8"wy:osuszanie"},
    {IDS_VAR_ALIAS_4553, u8"wy:grzanie"},
    {IDS_VAR_ALIAS_4554, u8"wy:chłodzenie"},
    {IDS_VAR_ALIAS_4555, u8"wy:para"},
    {IDS_VAR_ALIAS_4556, u8"wy:wentylacja główna"},
    {IDS_VAR_ALIAS_4557, u8"wy:dopływ powietrza zewn."},
    {IDS_VAR_ALIAS_4867, u8"wy:dopływ powietrza recyrk."},
    {IDS_VAR_ALIAS_4558, u8"wy:dod.wym.ciepła"},
    {IDS_VAR_ALIAS_4559, u8"wy:nagrzewnica wstępna"},
    {IDS_VAR_ALIAS_4560, u8"wy:wentylacja wyciągowa"},
    {IDS_VAR_ALIAS_4561, u8"wy:nawilżanie posadzkowe"},
    {IDS_VAR_ALIAS_4745, u8"wy:nawilżanie parowe"},
    {IDS_VAR_ALIAS_4563, u8"RH powietrza"},
    {IDS_VAR_ALIAS_4564, u8"RH powietrza zadana"},
    {IDS_VAR_ALIAS_4565, u8"AH powietrza"},
    {IDS_VAR_ALIAS_4566, u8"AH powietrza zadana"},
    {IDS_VAR_ALIAS_4567, u8"deficyt wody"},
    {IDS_VAR_ALIAS_4541, u8"deficyt wody zadany"},
    {IDS_VAR_ALIAS_4542, u8"odparowanie"},
    {IDS_VAR_ALIAS_4543, u8"odparowanie zadane"},
    {IDS_VAR_ALIAS_4544, u8"RH wlotu"},
    {IDS_VAR_ALIAS_4545, u8"RH wlotu zadana"},
    {IDS_VAR_ALIAS_4546, u8"T powietrza"},
    {IDS_VAR_ALIAS_4547, u8"T powietrza zadana"},
    {IDS_VAR_ALIAS_4548, u8"T wlotu"},
    {IDS_VAR_ALIAS_4549, u8"T podłoża"},
    {IDS_VAR_ALIAS_4533, u8"T podłoża zadana"},
    {IDS_VAR_ALIAS_4534, u8"T wlotu zadana"},
    {IDS_VAR_ALIAS_4535, u8"T nagrzewnicy"},
    {IDS_VAR_ALIAS_4536, u8"T chłodnicy"},
    {IDS_VAR_ALIAS_4537, u8"T nagrzewnicy wstępnej"},
    {IDS_VAR_ALIAS_4538, u8"T chłodnicy wstępnej"},
    {IDS_VAR_ALIAS_4539, u8"T dodatkowego wymiennika"},
    {IDS_VAR_ALIAS_4540, u8"T anemometru"},
    {IDS_VAR_ALIAS_4525, u8"T dodatkowa"},
    {IDS_VAR_ALIAS_4526, u8"CO2"},
    {IDS_VAR_ALIAS_4527, u8"CO2 zadane"},
    {IDS_VAR_ALIAS_4528, u8"O2"},
    {IDS_VAR_ALIAS_4529, u8"O2 zadane"},
    {IDS_VAR_ALIAS_4530, u8"nadciśnienie"},
    {IDS_VAR_ALIAS_5270, u8"nadciśnienie zadane"},
    {IDS_VAR_ALIAS_4531, u8"prędkość powietrza"},
    {IDS_VAR_ALIAS_4568, u8"RH PSYCH1"},
    {IDS_VAR_ALIAS_4569, u8"RH PSYCH2"},
    {IDS_VAR_ALIAS_4570, u8"RH PSYCH3"},
    {IDS_VAR_ALIAS_4571, u8"RH PSYCH4"},
    {IDS_VAR_ALIAS_4572, u8"prędkość powietrza 1"},
    {IDS_VAR_ALIAS_4573, u8"prędkość powietrza 2"},
    {IDS_VAR_ALIAS_4574, u8"prędkość powietrza 3"},
    {IDS_VAR_ALIAS_4575, u8"prędkość powietrza 4"},
    {IDS_VAR_ALIAS_5245, u8"PSYCH#1 suchy"},
    {IDS_VAR_ALIAS_5246, u8"PSYCH#2 suchy"},
    {IDS_VAR_ALIAS_5247, u8"PSYCH#3 suchy"},
    {IDS_VAR_ALIAS_5248, u8"PSYCH#4 suchy"},
    {IDS_VAR_ALIAS_5249, u8"PSYCH#1 mokry"},
    {IDS_VAR_ALIAS_5250, u8"PSYCH#2 mokry"},
    {IDS_VAR_ALIAS_5251, u8"PSYCH#3 mokry"},
    {IDS_VAR_ALIAS_5252, u8"PSYCH#4 mokry"},
    {IDS_VAR_ALIAS_5253, u8"T PSYCH#1 suchy"},
    {IDS_VAR_ALIAS_5254, u8"T PSYCH#2 suchy"},
    {IDS_VAR_ALIAS_5257, u8"T PSYCH#3 suchy"},
    {IDS_VAR_ALIAS_5258, u8"T PSYCH#4 suchy"},
    {IDS_VAR_ALIAS_5259, u8"T PSYCH#1 mokry"},
    {IDS_VAR_ALIAS_5260, u8"T PSYCH#2 mokry"},
    {IDS_VAR_ALIAS_5261, u8"T PSYCH#3 mokry"},
    {IDS_VAR_ALIAS_5262, u8"T PSYCH#4 mokry"},
    {IDS_VAR_ALIAS_4739, u8"T podłoża #1"},
    {IDS_VAR_ALIAS_4740, u8"T podłoża #2"},
    {IDS_VAR_ALIAS_4741, u8"T podłoża #3"},
    {IDS_VAR_ALIAS_4742, u8"T podłoża #4"},
    {IDS_VAR_ALIAS_4743, u8"T podłoża #5"},
    {IDS_VAR_ALIAS_4744, u8"T podłoża #6"},
    {IDS_VAR_ALIAS_4580, u8"T anemometru ANEM#1"},
    {IDS_VAR_ALIAS_4581, u8"T anemometru ANEM#2"},
    {IDS_VAR_ALIAS_4582, u8"T anemometru ANEM#3"},
    {IDS_VAR_ALIAS_4583, u8"T anemometru ANEM#4"},
    // The device base class, its state texts and its requests.
    {IDS_DEVICE_STATE_BAD_PATH, u8"Błędna ścieżka do urządzenia!"},
    {IDS_DEVICE_STATE_NOT_CONNECTED, u8"Urządzenie nie podłączone!"},
    {IDS_DEVICE_STATE_NO_PORT, u8"Port komunikacyjny nie istnieje!"},
    {IDS_DEVICE_STATE_PORT_BUSY, u8"Port komunikacyjny jest zajęty!"},
    {IDS_DEVICE_STATE_OPENING, u8"Otwieranie połączenia ..."},
    {IDS_DEVICE_STATE_RETRYING, u8"Brak połączenia - próby trwają ..."},
    {IDS_DEVICE_STATE_STARTING, u8"Trwa nawiązywanie komunikacji ..."},
    {IDS_DEVICE_STATE_NO_LINK, u8"Brak połączenia !"},
    {IDS_DEVICE_STATE_TRANSMISSION, u8"Błędy w transmisji danych !"},
    {IDS_DEVICE_STATE_PORT_ACCESS, u8"Błąd dostępu do portu komunikacyjnego!"},
    {IDS_DEVICE_STATE_FAILURE, u8"Awaria urządzenia !"},
    {IDS_DEVICE_STATE_GATEWAY, u8"Urządzenie pośredniczące nie jest gotowe !"},
    {IDS_DEVICE_STATE_BROKEN, u8"Połączenie zerwane"},
    {IDS_DEVICE_STATE_WRONG_TYPE, u8"Niewłaściwy typ urządzenia !"},
    {IDS_DEVICE_STATE_EXCEPTION, u8"Urządzenie zgłosiło wyjątek"},
    {IDS_DEVICE_STATE_OUT_OF_RANGE, u8"Urządzenie poza zasięgiem!"},
    {IDS_DEVICE_STATE_CLIENT_VERSION, u8"Nieprawidłowa wersja klienta VQX"},
    {IDS_DEVICE_STATE_UNAUTHORISED, u8"Brak autoryzacji - odmowa dostępu"},
    {IDS_DEVICE_STATE_UNKNOWN, u8"Status nieznany"},
    {IDS_DEVICE_STATE_OTHER, u8"Status nieznany: %u"},
    {IDS_DEVICE_STATE_CONFIG_ERROR, u8"Błąd w konfiguracji urządzenia"},
    {IDS_DEVICE_STATE_MALFUNCTION, u8"Problem z działaniem urządzenia, sprawdź status"},
    {IDS_DEVICE_STATE_OK, u8"Połączenie: OK"},
    {IDS_DEVICE_NO_COMMUNICATION, u8"%s: brak poprawnej komunikacji z urządzeniem"},
    {IDS_DEVICE_REQ_CLEAR_LOG, u8"Kasowanie pamięci rejestracji"},
    {IDS_DEVICE_REQ_SET_CLOCK, u8"Ustawianie czasu ..."},
    {IDS_DEVICE_REQ_END_TUNING, u8"Kończenie samostrojenia..."},
    {IDS_DEVICE_REQ_READ_LOG, u8"Odczyt pamięci rejestracji ..."},
    {IDS_DEVICE_REQ_READ_SETTINGS, u8"Odczyt ustawień ..."},
    {IDS_DEVICE_REQ_WRITE_SETTINGS, u8"Zapis ustawień ..."},
    {IDS_DEVICE_REQ_FIRMWARE, u8"Ładowanie programu ..."},
    {IDS_DEVICE_REQ_DB_COPY, u8"Zapis do bazy danych"},
    {IDS_DEVICE_COMMON_NAME, u8"ekran zbiorczy"},
    {IDS_DEVICE_COMMON_VERSIONS, u8"Wersje oprogramowania"},
    {IDS_DEVICE_COMMON_ZT620A, u8"ZT-620A"},
    {IDS_DEVICE_COMMON_ZT620B, u8"ZT-620B"},
    {IDS_DEVICE_COMMON_ZT620C, u8"ZT-620C"},
    {IDS_DEVICE_COMMON_ZT622, u8"ZT-622"},
    {IDS_DEVICE_COMMON_ZT622S, u8"ZT-622S"},
    {IDS_DEVICE_COMMON_CO2, u8"Pomiar CO2/O2"},
    {IDS_DEVICE_COMMON_FLOOR, u8"Centralne nawilżanie posadzkowe"},
    {IDS_DEVICE_COMMON_WATERING, u8"Centralne podlewanie"},
    {IDS_DEVICE_CMD_DATA, u8"Dane"},
    {IDS_DEVICE_CMD_STATUS, u8"Status"},
    {IDS_DEVICE_CMD_INFO, u8"Informacje"},
    {IDS_DEVICE_CMD_DATABASE, u8"Baza danych"},
    {IDS_DEVICE_CMD_LOG_MEMORY, u8"Pamięć rejestracji"},
    {IDS_DEVICE_CMD_GRAPH_24H, u8"Wykres za 24h"},
    {IDS_DEVICE_CMD_REPORT_24H, u8"Raport za 24h"},
    {IDS_DEVICE_CMD_ADD_COMMENT, u8"Dodaj komentarz"},
    {IDS_DEVICE_CMD_END_GROWING, u8"Zakończenie cyklu uprawy"},
    {IDS_DEVICE_CMD_END_CYCLE, u8"Zakończenie cyklu"},
    {IDS_DEVICE_CMD_CAMERA, u8"Zdjęcia z kamery"},
    {IDS_DEVICE_CMD_ADD_NOTE, u8"Dodaj notatkę"},
    {IDS_DEVICE_CMD_WATERING, u8"Zakończone podlewanie"},
    {IDS_DEVICE_VIEW_WAITING, u8"Oczekiwanie na dane ..."},
    // The splash screen.
    {IDS_SPLASH_VERSION3, u8"VQX 2022 wersja %u.%u.%u"},
    {IDS_SPLASH_VERSION2, u8"VQX 2022 wersja %u.%u"},
    {IDS_SPLASH_NOTICE, u8"System monitoringu warunków środowiskowych\nUruchamianie programu ..."},
    {IDS_DEVICE_REPORT_NAME, u8"Parametr"},
    {IDS_DEVICE_REPORT_VALUE, u8"Wartość"},
    {IDS_DEVICE_REPORT_FILTER, u8"Filtr"},
    {IDS_DEVICE_CLOCK_AUTO_SYNC,
     u8"%s: aktualnie włączony jest tryb automatycznej synchronizacji zegara do czasu bieżącego "
     u8"komputera.\nCzy na pewno chcesz wymusić ustawienie czasu niezależnie od synchronizacji "
     u8"automatycznej ?"},
    {IDS_DEVICE_CLOCK_ASK,
     u8"Urządzenie: %s\n\nCzy na pewno chcesz ustawić czas w urządzeniu na podstawie czasu "
     u8"komputera ?"},
    {IDS_DEVICE_FIRMWARE_CHOOSE, u8"Ładowanie programu: wybierz plik"},
    {IDS_DEVICE_FILE_OPEN_READ, u8"Błąd otwarcia pliku do odczytu"},
    {IDS_DEVICE_FILE_READ, u8"Błąd odczytu pliku !"},
    {IDS_DEVICE_LOG_AUTO_READ_RUNNING, u8"%s: aktualnie trwa automatyczny odczyt pamięci rejestracji. Możesz poczekać na jego dokończenie (postęp jest w oknie statusu), albo przeczytać dane bezpośrednio z pamięci rejestracji - bez pośrednictwa bazy danych, co ograniczy zakres danych tylko do tego co jest aktualnie w pamięci.\n\nCzy chcesz przeczytać dane bezpośrednio ?"},
    {IDS_DEVICE_LOG_EMPTY, u8"Pamieć rejestracji jest pusta"},
    {IDS_DEVICE_LOG_IMAGE_TITLE, u8"%s: bezpośredni odczyt z pamięci rejestracji"},
    {IDS_DEVICE_MAP_NOT_INSTALLED, u8"Pliki map nie są zainstalowane.\n\nPliki map należy umieścić w folderze \"map/local\" katalogu danych programu albo włączyć serwer map w ustawieniach map."},
    {IDS_DEVICE_ROUTE_MAP_FAILED, u8"Nie można otworzyć mapy dla wybranej trasy"},
    // The alarm condition records.
    {IDS_ALARM_NO_COMMUNICATION, u8"Zanik komunikacji"},
    // The server configuration held by the client.
    {IDS_SITE_CONFIG_WRONG_REVISION, u8"Niewłaściwa wersja pliku konfiguracyjnego serwera VQX. Należy użyć innej wersji programu."},
    {IDS_SITE_NO_CACHE_YET, u8"Kopia bazy danych nie została jeszcze utworzona.\r\nWymagane jest pierwsze połączenie z serwerem."},
    {IDS_SITE_CACHE_LARGE_DOWNLOAD, u8"Wybrano dużą liczbę danych do przesłania, operacja może długo trwać.\nKontynuować?"},
    // The variables grid.
    {IDS_VARS_GRID_ALARMS, u8"Alarmy"},
    {IDS_VARS_GRID_USER, u8"Zmienne użytkownika"},
    {IDS_VARS_GRID_OTHER, u8"Inne"},
    {IDS_SITE_CONFIG_LOCAL_FILE_ASK, u8"Brak połączenia z serwerem.\nCzy otworzyć konfigurację serwera z lokalnego pliku?"},
    // The report list control and the table views.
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
    // shell: options sheet and tool-bar choice
    {IDS_OPTIONS_CAPTION, u8"Opcje"},
    {IDS_CUSTOMIZE_NAME, u8"Nazwa"},
    {IDS_CUSTOMIZE_GROUP_BASIC, u8"Podstawowe"},
    {IDS_CUSTOMIZE_GROUP_TIME, u8"Czas"},
    {IDS_CUSTOMIZE_GROUP_OTHER, u8"Pozostałe"},
    // shell: application commands, administrator password, about and language dialogs
    {IDS_ADMIN_PASSWORD_WRONG, u8"Nieprawidłowe hasło administratora VQX"},
    {IDS_APP_RESTART_NOTICE, u8"W celu dokończenia zmian proszę ponownie uruchomić program."},
    {IDS_APP_REMOTE_SUPPORT_A_ERROR, u8"Wystąpił błąd w trakcie uruchamiania programu "},
    {IDS_APP_REMOTE_SUPPORT_B_ERROR, u8"Wystąpił błąd w trakcie uruchamiania programu "},
    {IDS_APP_REMOTE_SUPPORT_NOT_SET, u8"Zdalna pomoc nie jest skonfigurowana.\nPełną ścieżkę programu zdalnej pomocy podaje wpis %s w sekcji [RemoteSupport] pliku ustawień:\n%s"},
    {IDS_APP_DATA_FILE_FILTER, u8"Pliki rejestracji danych (*.fdb)|*.fdb|Wszystkie pliki (*.*)|*.*||"},
    {IDS_PASSWORD_EMPTY, u8"Nowe hasło nie może być puste"},
    {IDS_PASSWORD_DIFFERENT, u8"Należy wpisać dwukrotnie to samo hasło"},
    {IDS_PASSWORD_TOO_LONG, u8"Nowe hasło może mieć maksymalnie 20 znaków"},
    {IDS_PASSWORD_TOO_SHORT, u8"Nowe hasło powinno mieć przynajmniej 8 znaków"},
    {IDS_ABOUT_VERSION, u8"Wersja %s"},
    {IDS_ABOUT_NOTICE, u8"Ten program jest chroniony prawem autorskim. Kopiowanie i rozpowszechnianie programu lub jego części bez zgody producenta jest zabronione."},
    // shell: backup, archive clean-up, diagnostic package, several data files, log comments
    {IDS_BACKUP_MKDIR_FAILED, u8"Błąd w trakcie tworzenia folderu: %s"},
    {IDS_BACKUP_SCREENS_FAILED, u8"Błąd w trakcie kopiowania ustawień kontrolek"},
    {IDS_BACKUP_DATABASE_FAILED, u8"Wystąpił błąd w trakcie wykonywania kopii bazy danych"},
    {IDS_DIAG_ZIP_FILTER, u8"Zip file (*.zip)|*.zip|All Files (*.*)|*.*||"},
    {IDS_DIAG_ZIP_OPEN_FAILED, u8"Wystąpił błąd w takcie otwierania pliku zip"},
    {IDS_DIAG_TEMP_FAILED, u8"Wystąpił błąd w trakcie tworzenia pliku tymczasowego"},
    {IDS_DIAG_SERVER_FAILED, u8"Wystąpił błąd w trakcie pobierania danych z serwera %s.  Kontynuować?"},
    {IDS_DIAG_ZIP_WRITE_FAILED, u8"Wystąpił błąd w trakcie zapisu do pliku zip"},
    {IDS_DIAG_SERVER_DISCONNECTED, u8"Serwer '%s' jest aktualnie rozłączony. Kontynuować?"},
    {IDS_DIAG_DONE, u8"Plik z danymi diagnostycznymi został zapisany.\n\nProsimy o wysłanie wiadomości na adres %s i dołączenie do niej pliku \"%s\" oraz opisu problemu."},
    {IDS_DBOPEN_NO_FILES, u8"Wybrany folder nie zawiera plików z danymi"},
    {IDS_DBOPEN_NO_DATA_IN_RANGE, u8"Brak danych w wybranym zakresie czasu"},
    {IDS_DBOPEN_MERGING, u8"Tworzenie pliku z danymi"},
    {IDS_DBOPEN_CHOOSE_FOLDER, u8"Wybierz katalog"},
    {IDS_DBOPEN_CURRENT_FOLDER, u8"Aktualnie wybrany katalog:"},
    {IDS_DBOPEN_RANGE_ALL, u8"wszystko"},
    {IDS_DBOPEN_RANGE_FROM_TO, u8"od ... do ..."},
    {IDS_DBOPEN_RANGE_UNTIL, u8"od początku do ..."},
    {IDS_DBOPEN_RANGE_SINCE, u8"od ... do końca"},
    {IDS_DBOPEN_RANGE_4_WEEKS, u8"za ostatnie 4 tygodnie"},
    {IDS_DBOPEN_RANGE_LAST_MONTH, u8"za ostatnii pełny miesiąc"},
    {IDS_DBOPEN_FILES_SKIPPED, u8"Danych z następujących plików nie udało się odczytać lub skopiować:\n%s"},
    {IDS_COMMENT_LENGTH, u8"Komentarz powinien zawierać od 1 do 254 znaków"},
    {IDS_COMMENT_TIME_RANGE, u8"Czas komentarza powinien zawierać się w okresie od ostatnich 2 lat do czasu bieżącego"},
    {IDS_COMMENT_NO_TARGET, u8"Należy wybrać miejsce zapisu komentarza"},
    {IDS_COMMENT_TABLE_COLUMN, u8"Nazwa tabeli"},
    // shell: commands of the archive clean-up and of several data files
    {IDS_APP_MULTI_FILE_TITLE, u8"Wybrane dane z archiwum"},
    {IDS_APP_DUPLICATES_TITLE, u8"Usuwanie duplikatów z archiwum ..."},
    {IDS_APP_DUPLICATES_ASK, u8"Na pewno usunąć zdublowane pliki z folderu archiwum?"},
    {IDS_APP_NO_LOCAL_SITE, u8"Nie znaleziono lokalnego serwera"},
    // The site's operations (files, reports, comments, alarms, the server's warnings).
    {IDS_SITE_ARCHIVE_EMPTY, u8"Brak plików w archiwum"},
    {IDS_SITE_FILE_EXISTS_ASK, u8"Plik o zadanej nazwie (%s) już istnieje na lokalnym dysku. Nadpisać?"},
    {IDS_SITE_COMMENT_WRITE_ERROR, u8"Błąd zapisu komentarza"},
    {IDS_SITE_COMMENT_DELETE_ERROR, u8"Błąd w trakcie usuwania danych"},
    {IDS_SITE_ARCHIVE_NAME_REFUSED, u8"Serwer podał niedozwoloną nazwę pliku (%s): plik nie został skopiowany."},
    {IDS_SITE_FILE_NOT_OPENED, u8"Plik został zapisany:\n%s\n\nNie udało się go otworzyć: w systemie brak programu do przeglądania plików tego rodzaju."},
    {61851, u8"Test zakończony pomyślnie"},
    {61852, u8"Brak konfiguracji nazwy folderu zapisu"},
    {61853, u8"Dodatkowy folder zapisu jest dostępny"},
    {61854, u8"Brak dostępu do danych foldera zapisu"},
    {61855, u8"Błąd przy tworzeniu pliku testowego"},
    {61856, u8"Błąd kopiowania pliku"},
    {61857, u8"Błąd usuwania lokalnego pliku"},
    {61858, u8"Błąd usuwania pliku w folderze zapisu"},
    {IDS_SITE_LONG_OPERATION, u8"Proszę czekać:"},
    {311, u8"Otwieranie bazy danych"},
    {312, u8"Kopiowanie bazy danych"},
    {313, u8"Zamykanie bazy danych"},
    {315, u8"Tworzenie archiwum bazy danych"},
    {316, u8"Usuwanie starych danych"},
    {317, u8"Backup bazy danych"},
    {318, u8"Wywołanie wyjścia alarmowego"},
    {319, u8"Tworzenie obsługi alarmów"},
    {320, u8"Usuwanie obsługi alarmów"},
    {321, u8"Rekonfiguracja alarmów"},
    {322, u8"Weryfikacja alarmów"},
    {323, u8"Usuwanie wyjścia alarmowego"},
    {324, u8"Usuwanie pętli alarmów"},
    {325, u8"Zatrzymywanie pętli alarmów"},
    {326, u8"Odtwarzanie dźwięku alarmowego"},
    {327, u8"Pobieranie plików z serwera"},
    {328, u8"Pobieranie listy archiwów"},
    {329, u8"Przywracanie bazy danych"},
    {330, u8"Tworzenie urządzenia"},
    {331, u8"Usuwamoe urządzenia"},
    {IDS_SITE_LONG_OPERATION_STEP, u8"Wywołanie komendy w urządzeniu"},
    {333, u8"Zapis danych do bazy"},
    {334, u8"Otwieranie serwera VQX"},
    {335, u8"Zamykanie serwera VQX"},
    {IDS_SITE_LONG_OPERATION_FUNCTION, u8"obsługa rozkazu"},
    {337, u8"sprawdzanie typu"},
    {338, u8"inicjacja drivera"},
    {339, u8"dodawanie obsługi"},
    {340, u8"usuwanie obsługi"},
    {341, u8"wywołanie komendy"},
    {342, u8"rozkaz użytkownika"},
    {343, u8"obsługa urządzenia"},
    {344, u8"obsługa zmiennych"},
    {345, u8"obsługa alarmów"},
    {346, u8"ustawienie zmiennej"},
    {360, u8"zatrzymywanie urządzeń"},
    {389, u8"Pobieranie plików diagnostycznych z serwera"},
    {394, u8"Kopiowanie plików bazy danych"},
    {395, u8"Sprawdzanie konfiguracji urządzeń"},
    {396, u8"Konwertowanie starej wersji pliku konfiguracji"},
    {604, u8"Sprawdzanie poprawności konfiguracji użytkowników"},
    {4876, u8"Sprawdzanie plików na serwerze"},
    {4877, u8"Usuwanie plików na serwerze"},
    {5434, u8"Tworzenie kopii archiwum"},
    // The navigation panel.
    {IDS_PANEL_REPORT, u8"Raport"},
    {IDS_PANEL_REPORT_1, u8"Raport: %d problem"},
    {IDS_PANEL_REPORT_2_4, u8"Raport: %d problemy"},
    {IDS_PANEL_REPORT_MANY, u8"Raport: %d problemów"},
    {IDS_PANEL_VARIABLES, u8"Zmienne"},
    {IDS_PANEL_ALL_VARIABLES, u8"Wszystkie zmienne"},
    {IDS_PANEL_PDF_REPORTS, u8"Raporty PDF"},
    {IDS_PANEL_REPORT_CONFIG, u8"Konfiguracja"},
    {IDS_PANEL_DEVICE, u8"Urządzenie"},
    {IDS_PANEL_SCREENS, u8"Ekrany użytkownika"},
    {IDS_PANEL_PROFILES, u8"Widoki"},
    {IDS_PANEL_DEFAULT_PROFILE, u8"(widok domyślny)"},
    // The server information's rights.
    {IDS_SITE_RIGHTS_BLOCKED, u8"zablokowany"},
    {IDS_SITE_RIGHTS_VIEW, u8"podgląd"},
    {IDS_SITE_RIGHTS_SETTINGS, u8"podgląd, nastawy"},
    {IDS_SITE_RIGHTS_CONFIG, u8"podgląd, nastawy, konfiguracja"},
    {IDS_SITE_RIGHTS_ADMIN, u8"administrator"},
    // shell: view profiles
    {IDS_PROFILE_VIEW_PROPOSAL, u8"Widok"},
    {IDS_PROFILE_VIEW_NAME_TAKEN, u8"Podana nazwa już istnieje w konfiguracji widoków. Należy podać nową nazwę schematu widoków."},
    {IDS_PROFILE_VIEW_NAME_EMPTY, u8"Nazwa widoku nie może być pusta. Należy wpisać nazwę (np. Widok1)."},
    {IDS_PROFILE_VIEW_REPLACE_ASK, u8"Na pewno zastąpić istniejący widok: %s?"},
    {IDS_PROFILE_VIEW_DELETE_ASK, u8"Usunąć widok:"},
    // device: K480 family
    {IDS_K480_CMD_LOGGING, u8"Ustawienia rejestracji"},
    {IDS_K480_CMD_SETUP, u8"Ustawienia komunikacyjne"},
    {IDS_K480_ERR_CALIBRATION, u8"błąd kalibracji"},
    {IDS_K480_ERR_FLOOD, u8"alarm zalania"},
    {IDS_K480_ERR_RESISTANCE, u8"błąd rezystancji"},
    {IDS_K480_ERR_DISTANCE, u8"błąd pomiaru dystansu"},
    {IDS_K480_ERR_HUMIDITY, u8"błąd wilgotności"},
    {IDS_K480_ERR_TEMPERATURE, u8"błąd temperatury"},
    {IDS_K480_ERR_PRESSURE, u8"błąd ciśnienia"},
    {IDS_K480_ERR_T0, u8"błąd T0"},
    {IDS_K480_ERR_T6, u8"błąd T6"},
    {IDS_K480_ERR_CHARACTERISTIC, u8"błąd charakterystyki"},
    {IDS_K480_ERR_CO2, u8"błąd CO2"},
    {IDS_K480_ERR_RADIATION, u8"błąd promieniowania"},
    {IDS_K480_ERR_RADIATION_1, u8"błąd promieniowania 1"},
    {IDS_K480_ERR_RADIATION_2, u8"błąd promieniowania 2"},
    {IDS_K480_ERR_MEASUREMENT, u8"błąd pomiaru"},
    {IDS_K480_ERR_TEMPERATURE_1, u8"błąd temperatury 1"},
    {IDS_K480_ERR_TEMPERATURE_2, u8"błąd temperatury 2"},
    {IDS_K480_ERR_SPEED, u8"błąd prędkości"},
    {IDS_K480_ERR_DIRECTION, u8"błąd kierunku"},
    {IDS_K480_ERR_SHORT_CIRCUIT, u8"zwarcie"},
    {IDS_K480_ERR_AUTOZERO, u8"błąd autozerowania"},
    {IDS_K480_ERR_SUPPLY, u8"błąd zasilania"},
    {IDS_K480_ERR_RELAY, u8"błąd przekaźnika"},
    {IDS_K480_ERR_DIFF_PRESSURE, u8"błąd ciśnienia różnicowego"},
    {IDS_K480_FEVER, u8"gorączka"},
    {IDS_K480_ELEVATED, u8"podwyższona temperatura"},
    {IDS_K480_STATE_WET, u8"MOKRA"},
    {IDS_K480_STATE_DRY, u8"SUCHA"},
    {IDS_K480_STATE_MOIST, u8"WILGOTNA"},
    {IDS_K480_STATE_SALTED, u8"ZASOLONA"},
    {IDS_K480_NOT_READY, u8"Wynik nie jest gotowy"},
    {IDS_K480_TYPE, u8"typ"},
    {IDS_K480_RESULT, u8"wynik pomiaru"},
    {IDS_K480_Q_VOLTAGE, u8"Napięcie"},
    {IDS_K480_Q_CURRENT, u8"Prąd"},
    {IDS_K480_Q_DISTANCE, u8"Odległość"},
    {IDS_K480_Q_TEMPERATURE, u8"Temperatura"},
    {IDS_K480_Q_DRY_BULB, u8"Termometr suchy"},
    {IDS_K480_Q_WET_BULB, u8"Termometr mokry"},
    {IDS_K480_Q_HUMIDITY, u8"Wilgotność"},
    {IDS_K480_Q_PRESSURE, u8"Ciśnienie"},
    {IDS_K480_Q_DIRECTION, u8"Kierunek"},
    {IDS_K480_Q_SPEED, u8"Prędkość"},
    {IDS_K480_Q_WATER, u8"Woda"},
    {IDS_K480_Q_RESISTANCE, u8"Rezystancja"},
    {IDS_K480_Q_CONDUCTANCE, u8"Konduktancja"},
    {IDS_K480_Q_PERMITTIVITY, u8"Przenikalność"},
    {IDS_K480_Q_CO2, u8"Stężenie CO2"},
    {IDS_K480_Q_O2, u8"Stężenie O2"},
    {IDS_K480_Q_RADIATION, u8"Promieniowanie"},
    {IDS_K480_Q_CONCENTRATION, u8"Stężenie"},
    {IDS_K480_Q_PM25, u8"PM2.5"},
    {IDS_K480_Q_PM10, u8"PM10"},
    {IDS_K480_Q_MOTION, u8"Ruch"},
    {IDS_K480_Q_CAL_PRESSURE, u8"Ciśnienie kalibracji"},
    {IDS_K480_Q_DIFF_PRESSURE, u8"Ciśnienie różnicowe"},
    {IDS_K480_Q_DOSE, u8"Promieniowanie"},
    {IDS_K480_ZT652_SERIAL_TIP, u8"Numer seryjny termohigrometru ZT-652"},
    {IDS_K480_ZT652_SERIAL_ALARM, u8"BŁĄD KALIBRACJI!"},
    {IDS_K480_ZT652_T_TIP, u8"Odczyt temperatury z termohigrometru ZT-652"},
    {IDS_K480_ZT652_T_ALARM, u8"BŁĄD POMIARU TEMPERATURY!"},
    {IDS_K480_ZT652_RH_TIP, u8"Odczyt wilgotności z termohigrometru ZT-652"},
    {IDS_K480_ZT652_RH_ALARM, u8"BŁĄD POMIARU WILGOTNOŚCI!"},
    {IDS_K480_ZT652_DEW_POINT_TIP, u8"Temperatura punktu rosy"},
    {IDS_K480_ZT652_MIXING_TIP, u8"Masa wody w powietrzu"},
    {IDS_K480_ZT652_ENTHALPY_TIP, u8"Entalpia powietrza"},
    {IDS_K480_ZT412D_SERIAL_TIP, u8"Numer seryjny"},
    {IDS_K480_ZT412D_SERIAL_ALARM, u8"BŁĄD KALIBRACJI!"},
    {IDS_K480_ZT412D_DISTANCE_TIP, u8"Odczyt odlegości"},
    {IDS_K480_ZT412D_DISTANCE_ALARM, u8"BŁĄD POMIARU ODLEGŁOŚCI!"},
    {IDS_K480_ZT414_SERIAL_TIP, u8"Numer seryjny"},
    {IDS_K480_ZT414_SERIAL_ALARM, u8"BŁĄD KALIBRACJI!"},
    {IDS_K480_ZT414_T_TIP, u8"Odczyt temperatury"},
    {IDS_K480_ZT414_T_ALARM, u8"BŁĄD POMIARU TEMPERATURY!"},
    {IDS_K480_ZT418_T_TIP, u8"Odczyt temperatury"},
    {IDS_K480_ZT418_T_ALARM, u8"BŁĄD POMIARU TEMPERATURY!"},
};

// The index from id to text, so that a look-up does not scan several hundred rows. Its values
// point at the string literals of strings_rows, which live as long as the program, so no text is
// copied here. QHash::insert replaces the value of a key that is already present: if two rows
// carried the same id, the later row of the table would be shown, and nothing would report it.
// Check that an id is free before adding a row.
const QHash<unsigned, const char8_t *> &strings_index()
{
    // A local static is initialised once, at the first look-up, and C++ makes another thread that
    // arrives meanwhile wait until it is done. The lambda is called on the spot: it lets a loop
    // fill the hash while the finished object is const.
    static const QHash<unsigned, const char8_t *> index = [] {
        QHash<unsigned, const char8_t *> h;
        for (const auto &row : strings_rows) h.insert(row.id, row.text);
        return h;
    }();
    return index;
}

// Appends `text` padded to `width` (left-aligned with '-').
void strings_pad(QString &out, const QString &text, int width, bool left)
{
    // The width is -1 when the directive named none. Then, as with a width not above the length of
    // the text, the fill is 0 and the text goes out whole: padding never cuts. Lengths are counted
    // in QString units and not in UTF-8 bytes, so a Polish letter counts as one: "Prąd" in a width
    // of 8 gets 4 spaces.
    const qsizetype fill = width > text.size() ? width - text.size() : 0;
    // Without the minus flag the text is right-aligned, as in printf: the spaces go before it. The
    // fill is made of spaces even when the directive had the 0 flag, which is not passed in here;
    // zero filling happens in snprintf, for numbers.
    if (!left) out += QString(fill, QLatin1Char(' '));
    out += text;
    if (left) out += QString(fill, QLatin1Char(' '));
}

// The text of an argument shown by %s, whatever type the caller passed. A number is therefore
// accepted there too: 42 gives "42" and 2.5 gives "2.5". A double gets QString::number's default
// of six significant digits, so 1234567.0 would come out as "1.23457e+06"; a row that needs the
// full digits has to use %f with a precision. The number is written in the C locale, with a point
// and without grouping.
QString strings_arg_text(const format_arg &a)
{
    return std::visit(
        [](const auto &v) -> QString {
            using T = std::decay_t<decltype(v)>;
            // The choice has to be made at compile time. std::visit instantiates this lambda for
            // each alternative of the variant, and QString::number has no overload that takes a
            // QString, so with a plain if the text alternative would not compile.
            if constexpr (std::is_same_v<T, QString>) return v;
            else return QString::number(v);
        },
        a.value());
}

// Formats one number with the C library's printf: the directive is rebuilt here from its
// flags, width, precision and a conversion of d, u, x, X, o, f, F, e, E, g, G.
QString strings_number(const std::string &flags, int width, int precision, char conv,
                       const format_arg &a)
{
    // A width or precision of -1 means that the directive had none; it is then left out and printf
    // applies its own default. 0 is a real value and is written. Flags "-", width 8, precision 2
    // and the letter f give "%-8.2f". The parts come from format_text_args, which lets through
    // nothing but the five printf flags and limits both numbers, so snprintf gets a directive put
    // together from checked parts and not a piece of the row's own text.
    std::string directive = "%" + flags;
    if (width >= 0) directive += std::to_string(width);
    if (precision >= 0) directive += "." + std::to_string(precision);
    // Width and precision reach at most 1000 each, so an integer needs no more than 1002
    // characters ("0x" and 1000 digits) and the final zero. snprintf is told the size: a longer
    // result, such as a huge double with hundreds of decimals, is cut at 1199 characters and still
    // ended. Raising max_width in format_text_args means enlarging this buffer too.
    char buf[1200];
    // The conversion letter picks the branch, not the type of the argument. snprintf takes its
    // values as variable arguments and believes the directive, so the value passed must have
    // exactly the type the letter names: a double for these six letters, a 64-bit integer for the
    // others. The branches below convert the argument to that type first.
    const bool floating = conv == 'f' || conv == 'F' || conv == 'e' || conv == 'E' ||
                          conv == 'g' || conv == 'G';
    const auto &v = a.value();
    if (floating) {
        // An integer argument is turned into a double, so "%.1f" of the integer 7 prints 7.0. A
        // double holds integers exactly up to 2^53 (9007199254740992); above that the last digits
        // may change.
        double d = 0;
        if (auto *p = std::get_if<double>(&v)) d = *p;
        else if (auto *i = std::get_if<int64_t>(&v)) d = static_cast<double>(*i);
        else if (auto *u = std::get_if<uint64_t>(&v)) d = static_cast<double>(*u);
        // The letter stands alone, because f, e and g without a length modifier already take a
        // double. Precision 1 and the letter f give "%.1f", which prints 21.46 as 21.5.
        directive += conv;
        std::snprintf(buf, sizeof buf, directive.c_str(), d);
        // The digits, signs and exponents are ASCII, so Latin-1 is enough to read them. The
        // decimal separator is the one of the process's LC_NUMERIC locale, because that is what
        // printf uses: whether a comma or a point appears depends on setlocale and not on this
        // code. %s of the same double, through strings_arg_text, shows a point in both cases.
        return QString::fromLatin1(buf);
    }
    // Text given to an integer directive is shown as it is and not turned into 0: "%d" with "abc"
    // shows abc. printf has not run, so width and flags are not applied yet; format_text_args pads
    // this case itself. The test stands after the floating branch and so concerns the integer
    // letters alone.
    if (const auto *s = std::get_if<QString>(&v)) return *s;
    // d and i mean the same to printf, so both are written as lld below. The signed letters are
    // kept apart from the unsigned ones because the variable passed must match the directive in
    // sign as well as in size.
    if (conv == 'd' || conv == 'i') {
        // How the other types become signed: an unsigned value above the largest int64 keeps its
        // bits and turns negative, so 2^64 - 1 prints as -1; a double loses its fraction toward
        // zero, so 3.9 prints 3 and -3.9 prints -3. A rounded number needs "%.0f" instead.
        long long n = 0;
        if (auto *i = std::get_if<int64_t>(&v)) n = *i;
        else if (auto *u = std::get_if<uint64_t>(&v)) n = static_cast<long long>(*u);
        else if (auto *p = std::get_if<double>(&v)) n = static_cast<long long>(*p);
        // ll is added here because n is a long long, whatever width the caller's integer had. The
        // length modifiers written in the row were skipped by format_text_args, so %d, %ld and
        // %lld behave alike. Flag "0" and width 5 give "%05lld", and 42 prints as 00042.
        directive += "lld";
        std::snprintf(buf, sizeof buf, directive.c_str(), n);
    } else {
        // The letters u, x, X and o. A double goes through long long first, because converting a
        // negative double straight to an unsigned type is undefined in C++.
        unsigned long long n = 0;
        // A negative int64 converts modulo 2^64, so -1 has all 64 bits set at this point. The mask
        // further down keeps the low 32 bits for values from INT32_MIN to -1: "%u" of -1 then
        // prints 4294967295 and "%x" prints ffffffff, where the unmasked value would give
        // 18446744073709551615 and sixteen f's. Values below INT32_MIN did not come from a 32-bit
        // int and keep their 64 bits.
        if (auto *i = std::get_if<int64_t>(&v)) n = static_cast<unsigned long long>(*i);
        else if (auto *u = std::get_if<uint64_t>(&v)) n = *u;
        else if (auto *p = std::get_if<double>(&v)) n = static_cast<unsigned long long>(static_cast<long long>(*p));
        // The modifier has to stand before the letter: "%llu", "%llx". The letter is copied and
        // not normalised, because x and X differ in the case of the digits they print.
        directive += "ll";
        directive += conv;
        // %u of a negative 32-bit value prints as the C function would with an unsigned int.
        if (std::holds_alternative<int64_t>(v) && std::get<int64_t>(v) < 0 &&
            std::get<int64_t>(v) >= INT32_MIN)
            n &= 0xFFFFFFFFull;
        std::snprintf(buf, sizeof buf, directive.c_str(), n);
    }
    // The width has already been applied by snprintf here, in both integer branches. A caller that
    // padded the result again would do no harm, since the text is at least as wide as asked, but
    // the zero flag and the sign are settled at this point and cannot be added later.
    return QString::fromLatin1(buf);
}

} // namespace

// A view of the rows themselves and not a copy: the array is static, so the span stays valid for
// the whole run. The rows come in the order of the table and not by id. Two rows with the same id
// would both be seen here, while load_string would answer the later one; a check for duplicate ids
// therefore has to go through this list.
std::span<const string_row> string_table()
{
    return strings_rows;
}

// The text comes back as the row holds it, with its directives and doubled percent signs. A row
// such as "Aktualizacja bazy danych: %d%%" has to go through format_text_args before it is shown,
// while a row without a percent sign can be shown directly. The UTF-8 is decoded anew at each
// call, so code that shows the same texts often may keep them, as CStringTable does.
QString load_string(unsigned id)
{
    const auto &index = strings_index();
    auto it = index.find(id);
    // A missing row does not stop the caller: it gets a null QString, and the log line is the one
    // sign of it. The warning is written at each such look-up, not just the first, so a text asked
    // for in a paint or a timer can fill the log. Formatting the null text gives an empty result
    // and ignores the arguments.
    if (it == index.end()) {
        sys_log_print(nullptr, SYS_LOG_WARNING, "vqxw", "no text for string id %u", id);
        return QString();
    }
    // The rows are char8_t literals, while the decoder is given a char pointer. The cast is
    // allowed because a char pointer may look at the bytes of an object of another type. No length
    // is passed, so decoding stops at the first zero: a row cannot hold a zero character inside
    // its text.
    return QString::fromUtf8(reinterpret_cast<const char *>(it.value()));
}

// Reads each directive as flags, width, precision, length letters and conversion letter, in that
// order. Arguments are taken by position, with no way to name one, so a reworded row must keep the
// order of its directives: in "Klient: %s\nSerwer: %s" the first argument is the client's version
// because its %s comes first. Too few arguments leave gaps and do not fail; surplus ones are
// ignored. The arguments are read in place, so the span has to stay valid during the call.
QString format_text_args(const QString &format, std::span<const format_arg> args)
{
    // Width and precision are capped: a text asks for no more than this.
    constexpr int max_width = 1000;
    // The result is built apart from the format and is not scanned again: a file name such as
    // "100%d.csv" given to %s appears unchanged. For the same reason a finished text must not be
    // used as the format of another call, where its percent signs would count as directives.
    QString out;
    // The index of the next argument, shared by read_number and the switch below. A star takes its
    // argument before the conversion letter takes the value, as in C.
    size_t next = 0;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n; ++i) {
        // The walk goes by UTF-16 unit. The percent sign is a single unit and cannot be half of a
        // surrogate pair, so characters outside the basic plane are copied correctly in two steps.
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // Keeps the place of the percent sign, because i moves on while the directive is read. An
        // unfinished or unknown directive is copied from here, with the flags and numbers already
        // stepped over.
        const qsizetype start = i;
        ++i;
        // Tested before the flags, since a doubled percent sign takes no argument. With 40, the
        // row "Aktualizacja bazy danych: %d%%" ends in "40%". i stands on the second sign, and the
        // loop's own step moves past it. The two signs have to be neighbours: "%-%" is an unknown
        // directive and stays as written.
        if (i < n && format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // The space is one of the flags, so a single percent sign in running text can start a
        // directive by accident. In "50% do" the part "% d" is read as a number; with no argument
        // left the result is "50o", and with one left that argument is used up here. A percent
        // sign meant for the user has to be doubled in the row.
        std::string flags;
        while (i < n && QStringLiteral("-+ 0#").contains(format[i])) {
            // There are five different flags, so five places can hold each of them once. Further
            // flag characters are stepped over without being kept, which bounds the length of the
            // directive built in strings_number. A 0 directly after the percent sign is taken here
            // as a flag and not as the first digit of the width: "%08d" has flag 0 and width 8.
            if (flags.size() < 5) flags += static_cast<char>(format[i].unicode());
            ++i;
        }
        // Reads a width or a precision at the current place: a star, a run of digits, or nothing.
        // When there is nothing, value is left as it was, so the caller's starting value is the
        // answer for a number not given. The captures are references on purpose: the lambda moves
        // i past what it read and moves next past an argument taken by a star.
        auto read_number = [&](int &value) {
            if (i < n && format[i] == QLatin1Char('*')) {
                ++i;
                // This 0 remains when no argument is left, and when the star's argument is a text
                // or a double, which is used up all the same. "%.*s" without arguments therefore
                // gives an empty text.
                int64_t w = 0;
                if (next < args.size()) {
                    // Stepping next here makes the following argument the value. For "%.*s wejście
                    // %s" with 6, "ZT-622S" and "2", the star takes 6 as the precision, the first
                    // %s takes "ZT-622S" and cuts it to "ZT-622", and the second takes "2": the
                    // result is "ZT-622 wejście 2".
                    const auto &v = args[next++].value();
                    // The unsigned case is limited to 1000 before its cast, since a value beyond
                    // the range of int64 would otherwise turn negative and be read as some other
                    // width.
                    if (auto *s = std::get_if<int64_t>(&v)) w = *s;
                    else if (auto *u = std::get_if<uint64_t>(&v)) w = static_cast<int64_t>(std::min<uint64_t>(*u, max_width));
                }
                // The sign is dropped and the size limited: -8 gives 8, and 5000 gives 1000. The
                // limiting is done in 64 bits, so the narrowing to int loses nothing. After a star
                // the value lies between 0 and 1000 and cannot be the -1 that means "not given".
                value = static_cast<int>(std::clamp<int64_t>(w < 0 ? -w : w, 0, max_width));
                return;
            }
            // QChar::isDigit is also true for the digits of other scripts, for which subtracting
            // '0' would give a wrong number. The comparison with 128 leaves 0 to 9; another digit
            // ends the run and is then treated as the conversion letter.
            while (i < n && format[i].isDigit() && format[i].unicode() < 128) {
                // The first digit starts from 0 and not from the -1 of a missing width. Limiting
                // after each digit keeps the product within int however long the run is: "99999"
                // goes through 9, 99, 999, 1000 and 1000. The remaining digits are still read, so
                // that none of them is taken for the conversion letter.
                value = std::min(max_width, (value < 0 ? 0 : value) * 10 + (format[i].unicode() - '0'));
                ++i;
            }
        };
        // -1 means "not given" and has to differ from 0 for the precision: 0 cuts a text to
        // nothing and prints a number without decimals, while -1 leaves the text whole and gives
        // printf's six decimals for %f.
        int width = -1;
        int precision = -1;
        // The width is read before the precision, and each may take an argument through a star.
        // "%*.*f" with 8, 2 and 3.14159 gives width 8, precision 2 and the value: four spaces and
        // 3.14.
        read_number(width);
        if (i < n && format[i] == QLatin1Char('.')) {
            ++i;
            // A dot without digits means precision 0, as in C, so "%.f" of 2.6 prints 3. Digits
            // after the dot are added up from this 0.
            precision = 0;
            read_number(precision);
        }
        while (i < n && QStringLiteral("hlLqjzt").contains(format[i])) ++i;
        // The text ended inside the directive, as in "Gotowe w 100%". The length letters before
        // the conversion letter have been skipped as well by now, so "%l" ends here too. Without
        // this test the next line would read a character past the end of the format.
        if (i >= n) {
            out += format.mid(start); // an unfinished directive stays as it was written
            break;
        }
        const QChar conv = format[i];
        const bool left = flags.find('-') != std::string::npos;
        // Takes the place of a missing argument, so that arg can be a reference in both cases and
        // nothing is copied. It is a named object of the loop body, hence it lives as long as arg
        // is used. arg and have are both settled before the switch: the cases step next at once,
        // and looked up after that they would describe the following argument.
        const format_arg none{QString()};
        const format_arg &arg = next < args.size() ? args[next] : none;
        const bool have = next < args.size();
        // The known letters step next even when the arguments have run out; the default branch
        // does not. An unknown directive therefore does not shift the arguments of those after it:
        // "%y %s" with "a" gives "%y a".
        switch (conv.unicode()) {
        // The capital forms S and C mean the other character width in Windows format strings.
        // Texts are QString here, so both forms do the same and rows may use either.
        case 's':
        case 'S': {
            ++next;
            // A missing argument shows as an empty text, but the width still holds: "%5s" without
            // arguments gives five spaces. A number is accepted as well and turned into text by
            // strings_arg_text.
            QString text = have ? strings_arg_text(arg) : QString();
            // The precision is the largest number of QString units to keep, not of bytes, so it
            // does not split a Polish letter: "%.3s" of "Błąd" gives "Błą". It has to be applied
            // before the padding: "%6.3s" gives three spaces and "Błą", while the other order
            // would cut into the spaces.
            if (precision >= 0 && text.size() > precision) text.truncate(precision);
            strings_pad(out, text, width, left);
            break;
        }
        case 'c':
        case 'C': {
            ++next;
            // A text gives its first unit, and an integer is taken as a character code of which
            // the low 16 bits count: 65 gives "A". A double matches none of the tests and gives an
            // empty text. The width applies to %c, the precision is not looked at.
            QString text;
            if (const auto *s = std::get_if<QString>(&arg.value())) text = s->left(1);
            else if (const auto *i64 = std::get_if<int64_t>(&arg.value()))
                text = QChar(static_cast<char16_t>(*i64 & 0xFFFF));
            else if (const auto *u64 = std::get_if<uint64_t>(&arg.value()))
                text = QChar(static_cast<char16_t>(*u64 & 0xFFFF));
            if (!have) text.clear();
            strings_pad(out, text, width, left);
            break;
        }
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
        case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': {
            ++next;
            // Without an argument a number leaves nothing at all, not even its width: "[%5d]"
            // gives "[]". The break stands after next has been stepped, as for the other known
            // letters.
            if (!have) break;
            // The case labels admit twelve ASCII letters, so the cast to char loses nothing and no
            // other letter reaches snprintf. %n, which would write through a pointer, and %p fall
            // into the default branch and are printed as text.
            QString text = strings_number(flags, width, precision,
                                          static_cast<char>(conv.unicode()), arg);
            // A text argument comes back from an integer directive without its width, so it is
            // padded here: "%5d" with "abc" gives two spaces and abc. A number was already laid
            // out by snprintf from its flags and width and is appended as it is.
            if (std::holds_alternative<QString>(arg.value())) strings_pad(out, text, width, left);
            else out += text;
            break;
        }
        // The copy runs from the percent sign to the letter, both included: for "%5y" at the start
        // of a text, start is 0 and i is 2, which makes 3 characters. No argument is taken for the
        // letter, though a star read before it has used up its own.
        default:
            // Not a directive we know: kept as written.
            out += format.mid(start, i - start + 1);
            break;
        }
    }
    return out;
}

} // namespace vqxw
