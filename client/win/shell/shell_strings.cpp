// The texts of the shell folder, one row per string id, each text exactly as the user sees
// it; the ids are in shell_string_ids.h, the folder's registration adds the rows to the lookup.
#include "shell/shell_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

// Holds the Polish texts as pairs of id and UTF-8 literal, and shell_strings hands the whole table
// out as a span. Some texts are templates, and their conversions are a contract with the code that
// formats them: a change in the number, order or type of %d, %u and %s needs the same change
// there. Counted messages come in three rows, since Polish changes the noun with the number: "1
// problem", "3 problemy", "5 problemów". The number alone does not give the range, as 22 goes with
// "problemy" but 12 with "problemów".
const string_row shell_rows[] = {
    // Server list and configuration wizard.
    {IDS_SITE_MANAGER_NO_NAME, u8"< nazwa nieznana >"},
    {IDS_SITE_MANAGER_COL_SERVER, u8"Serwer"},
    {IDS_SITE_MANAGER_COL_ADDRESS, u8"Adres"},
    {IDS_SITE_MANAGER_COL_CONNECTION, u8"Połączenie"},
    {IDS_SITE_MANAGER_MANUAL, u8"Ręczne"},
    {IDS_SITE_MANAGER_AUTOMATIC, u8"Automatyczne"},
    {IDS_SITE_MANAGER_TEMPORARY, u8"Tymczasowe"},
    {IDS_SITE_MANAGER_DELETE_ASK, u8"Czy na pewno usunąć wybrany serwer ?"},
    {IDS_SITE_MANAGER_NO_LOCAL_KIND, u8"Nie wybrano sposobu działania lokalnego serwera"},
    {IDS_CONFIG_WIZARD_NO_LOCAL_SERVER, u8"Aby kontynuować konfigurację musi być uruchomiony lokalny serwer.\nW przypadku nie zainstalowania osobnego serwera należy ponownie\nuruchomić instalator programu i wybrać instalację tej usługi systemowej."},
    // Main frame.
    {IDS_MAINFRM_PROBLEMS_1, u8"Wykryto %d problem, należy sprawdzić raport działania systemu"},
    {IDS_MAINFRM_PROBLEMS_2_4, u8"Wykryto %d problemy, należy sprawdzić raport działania systemu"},
    {IDS_MAINFRM_PROBLEMS_MANY, u8"Wykryto %d problemów, należy sprawdzić raport działania systemu"},
    {IDS_MAINFRM_PANEL, u8"Panel"},
    {IDS_MAINFRM_TB_OPEN, u8"Otwórz"},
    {IDS_MAINFRM_TB_SAVE, u8"Zapisz"},
    {IDS_MAINFRM_TB_INFO, u8"Info"},
    {IDS_MAINFRM_TB_OPTIONS, u8"Opcje"},
    {IDS_MAINFRM_EXIT_IN_PROCESS, u8"Czy na pewno chcesz zakończyć działanie programu?\nZamknięcie programu wyłączy obsługę podłączonych urządzeń."},
    {IDS_MAINFRM_SITE_LOST, u8"Połączenie z serwerem zostało zerwane"},
    {IDS_MAINFRM_EXIT_VIEW_ONLY, u8"Czy na pewno chcesz zakończyć działanie programu?\nZostanie wyłączony tylko podgląd danych, dołączone serwery pozostaną włączone."},
    {IDS_MAINFRM_PREVIEW_ON, u8"Włączono tryb podglądu.\nWyjście po naciśnięciu przycisku ESC"},
    {IDS_MAINFRM_HELP_F1, u8"Pomoc - F1"},
    {IDS_MAINFRM_NO_HELP_FILE, u8"Nie znaleziono pliku pomocy:\n%s"},
    // Application and local service.
    {IDS_APP_TITLE, u8"TOVRAN VQX"},
    {IDS_APP_DATE_ERROR, u8"Błąd przy obsłudze aktualnej daty. Należy sprawdzić, czy data systemowa jest poprawna."},
    {IDS_APP_DATE_2038, u8"Obecna wersja programu VQX jest wspierana do 19.01.2038. Należy zaktualizować program VQX."},
    {IDS_APP_RUNNING, u8"Program VQX jest już uruchomiony w innym oknie lub na koncie innego użytkownika."},
    {IDS_APP_TITLE_VERSION, u8"TOVRAN VQX %u, wersja %s"},
    {IDS_APP_TITLE_YEAR, u8"TOVRAN VQX %u"},
    {IDS_SERVICE_START_ERROR, u8"Wystąpił błąd w trakcie uruchamiania usługi systemowej"},
    {IDS_SERVICE_STOP_ERROR, u8"Wystąpił błąd w trakcie odinstalowywania usługi systemowej"},
    // The splash screen.
    {IDS_SPLASH_VERSION3, u8"VQX 2022 wersja %u.%u.%u"},
    {IDS_SPLASH_VERSION2, u8"VQX 2022 wersja %u.%u"},
    {IDS_SPLASH_NOTICE, u8"System monitoringu warunków środowiskowych\nUruchamianie programu ..."},
    // Options sheet and tool-bar choice.
    {IDS_OPTIONS_CAPTION, u8"Opcje"},
    {IDS_CUSTOMIZE_NAME, u8"Nazwa"},
    {IDS_CUSTOMIZE_GROUP_BASIC, u8"Podstawowe"},
    {IDS_CUSTOMIZE_GROUP_TIME, u8"Czas"},
    {IDS_CUSTOMIZE_GROUP_OTHER, u8"Pozostałe"},
    // Application commands, administrator password, about and language dialogs.
    {IDS_ADMIN_PASSWORD_WRONG, u8"Nieprawidłowe hasło administratora VQX"},
    {IDS_APP_RESTART_NOTICE, u8"W celu dokończenia zmian proszę ponownie uruchomić program."},
    {IDS_APP_REMOTE_SUPPORT_A_ERROR, u8"Wystąpił błąd w trakcie uruchamiania programu "},
    {IDS_APP_REMOTE_SUPPORT_B_ERROR, u8"Wystąpił błąd w trakcie uruchamiania programu "},
    {IDS_APP_REMOTE_SUPPORT_NOT_SET, u8"Zdalna pomoc nie jest skonfigurowana.\nPełną ścieżkę programu zdalnej pomocy podaje wpis %s w sekcji [RemoteSupport] pliku ustawień:\n%s"},
    {IDS_PASSWORD_EMPTY, u8"Nowe hasło nie może być puste"},
    {IDS_PASSWORD_DIFFERENT, u8"Należy wpisać dwukrotnie to samo hasło"},
    {IDS_ABOUT_VERSION, u8"Wersja %s"},
    {IDS_ABOUT_NOTICE, u8"Ten program jest chroniony prawem autorskim. Kopiowanie i rozpowszechnianie programu lub jego części bez zgody producenta jest zabronione."},
    // Backup, archive clean-up, diagnostic package, several data files, log comments.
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
    {IDS_DBOPEN_FILES_SKIPPED, u8"Danych z następujących plików nie udało się odczytać lub skopiować:\n%s"},
    {IDS_COMMENT_TIME_RANGE, u8"Czas komentarza powinien zawierać się w okresie od ostatnich 2 lat do czasu bieżącego"},
    {IDS_COMMENT_NO_TARGET, u8"Należy wybrać miejsce zapisu komentarza"},
    {IDS_COMMENT_TABLE_COLUMN, u8"Nazwa tabeli"},
    // Commands of the archive clean-up and of several data files.
    {IDS_APP_MULTI_FILE_TITLE, u8"Wybrane dane z archiwum"},
    {IDS_APP_DUPLICATES_TITLE, u8"Usuwanie duplikatów z archiwum ..."},
    {IDS_APP_DUPLICATES_ASK, u8"Na pewno usunąć zdublowane pliki z folderu archiwum?"},
    {IDS_APP_NO_LOCAL_SITE, u8"Nie znaleziono lokalnego serwera"},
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
    // View profiles.
    {IDS_PROFILE_VIEW_PROPOSAL, u8"Widok"},
    {IDS_PROFILE_VIEW_NAME_TAKEN, u8"Podana nazwa już istnieje w konfiguracji widoków. Należy podać nową nazwę schematu widoków."},
    {IDS_PROFILE_VIEW_NAME_EMPTY, u8"Nazwa widoku nie może być pusta. Należy wpisać nazwę (np. Widok1)."},
    {IDS_PROFILE_VIEW_REPLACE_ASK, u8"Na pewno zastąpić istniejący widok: %s?"},
    {IDS_PROFILE_VIEW_DELETE_ASK, u8"Usunąć widok:"},
    // The configuration wizard's profile pages.
    {IDS_CONFIG_WIZARD_PROFILES_CHOOSE, u8"Wybór pliku konfiguracyjnego"},
    {IDS_CONFIG_WIZARD_PROFILES_FILTER, u8"Plik konfiguracji (*.cfg)|*.cfg||"},
    {IDS_CONFIG_WIZARD_PROFILES_NO_FILE, u8"Nie wypełniono nazwy pliku"},
    {IDS_CONFIG_WIZARD_PROFILES_EXISTS, u8"Wybrany plik już istnieje"},
    {IDS_CONFIG_WIZARD_PROFILES_BAD_PATH, u8"Nieprawidłowa ścieżka pliku"},
    {IDS_CONFIG_WIZARD_PROFILES_EXPORT_NAME, u8"Należy użyć innej nazwy pliku"},
    {IDS_CONFIG_WIZARD_PROFILES_IMPORT_NAME, u8"Należy wybrać inną nazwę pliku"},
    // The configuration wizard's server set-up pages.
    {IDS_CONFIG_WIZARD_NO_SERVER_CHOSEN, u8"Nie wybrano serwera"},
    {IDS_CONFIG_WIZARD_NO_REMOTE_SERVER, u8"Nie skonfigurowano połączenia dla zdalnego serwera"},
    {IDS_CONFIG_WIZARD_NO_DEVICES_ASK, u8"Do konfiguracji nie zostały dodane żadne urządzenia. Czy program będzie obsługiwał dołączone urządzenia?"},
    {IDS_CONFIG_WIZARD_USERS_ASK, u8"Zaleca się konfigurowanie przynajmniej jednego użytkownika, który nie jest administratorem programu. Pomoże to zarządzać programem w bardziej bezpieczny sposób.\nCzy skonfigurować konta użytkowników?"},
    {IDS_CONFIG_WIZARD_CONNECTION_ASK, u8"Konfiguracja serwera zawiera konta użytkowników\nCzy skonfigurować sposób połączenia przy uruchomieniu programu?"},
    {IDS_CONFIG_WIZARD_ADD_DEVICES, u8"Do konfiguracji należy dodać obsługiwane urządzenia."},
    {IDS_CONFIG_WIZARD_SETUP_TYPE, u8"Typ instalacji:"},
    {IDS_CONFIG_WIZARD_KIND_IN_CLIENT, u8"Bezpośrednia obsługa lokalnego serwera"},
    {IDS_CONFIG_WIZARD_KIND_SERVICE, u8"Klient + serwer jako usługa"},
    {IDS_CONFIG_WIZARD_KIND_REMOTE, u8"Tylko klient (podłączenie do zdalnego serwera)"},
    // The configuration wizard's import and export pages.
    {IDS_CONFIG_WIZARD_EMPTY_FOLDER, u8"Nazwa folderu nie może być pusta"},
    {IDS_CONFIG_WIZARD_CLIENT_FILTER, u8"Plik konfiguracji klienta (%s)|%s||"},
    {IDS_CONFIG_WIZARD_SERVER_FILTER, u8"Plik konfiguracji (%s)|%s|%s|%s||"},
    {IDS_CONFIG_WIZARD_DATABASE_FILTER, u8"Plik bazy danych (%s)|%s||"},
    {IDS_CONFIG_WIZARD_IMPORT_ASK,
     u8"UWAGA! Przejście do następnego kroku spowoduje import wszystkich wybranych danych.\nZastosować zmiany?"},
    {IDS_CONFIG_WIZARD_EXPORT_ASK, u8"UWAGA! Przejście do następnego kroku spowoduje eksport danych.\nKontynuować?"},
    {IDS_CONFIG_WIZARD_EXPORT_NO_CHOICE, u8"Należy zaznaczyć przynajmniej jedną opcję lub wybrać 'Anuluj'"},
    {IDS_CONFIG_WIZARD_EXPORT_CLIENT_ONLY,
     u8"Zostanie wykonana kopia konfiguracji lokalnego klienta. Nie wykryto lokalnego serwera."},
    {IDS_CONFIG_WIZARD_EXPORT_SERVER, u8"Zostanie wykonana kopia danych serwera %s."},
    // The configuration wizard's mushroom-house devices.
    {IDS_CONFIG_WIZARD_MUSHROOM_CONVERTER, u8"Konwerter"},
    {IDS_CONFIG_WIZARD_MUSHROOM_CONVERTER_N, u8"Konwerter%d"},
    {IDS_CONFIG_WIZARD_MUSHROOM_METEO, u8"Meteo"},
    {IDS_CONFIG_WIZARD_MUSHROOM_METEO_N, u8"Meteo %d"},
    {IDS_CONFIG_WIZARD_MUSHROOM_HALL, u8"Hala %d"},
};

} // namespace

// The span views shell_rows without copying it. The array has static storage, so the view stays
// usable after the call returns. Rows come out unformatted: a filter row such as "Plik
// konfiguracji klienta (%s)|%s||" needs its pattern twice, so "*.cfg" gives "Plik konfiguracji
// klienta (*.cfg)|*.cfg||". The bars separate label and pattern and the double bar closes the
// list, so a translation may change the label but must keep the bars. The two remote support error
// rows end in a space, which keeps whatever is appended apart from the sentence.
std::span<const string_row> shell_strings()
{
    // The array converts to a span that takes its length from the array type, so a row added to or
    // removed from the table changes the count with no number to keep in step. Code that measures
    // these texts must tell bytes from letters: "Połączenie" has 10 letters but takes 12 bytes in
    // UTF-8, because "ł" and "ą" take two each. A buffer sized by letters would therefore be too
    // short, and a cut at a fixed byte could split a letter.
    return shell_rows;
}

} // namespace vqxw
