// The texts of the screens folder, one row per string id, each text exactly as the user sees
// it; the ids are in screens_string_ids.h, the folder's registration adds the rows to the lookup.
#include "screens/screens_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row screens_rows[] = {
    // The screen model: the name of a new screen and the control descriptions.
    {IDS_SCREEN_DEFAULT_NAME, u8"Ekran %d"},
    {IDS_SCREEN_DESC_TYPE, u8"Typ kontolki"},
    {IDS_SCREEN_DESC_SIZE, u8"rozmiar"},
    {IDS_SCREEN_DESC_POSITION, u8"pozycja"},
    {IDS_SCREEN_DESC_VARIABLE, u8"zmienna"},
    {IDS_SCREEN_DESC_VARIABLES, u8"zmienne"},
    {IDS_SCREEN_KIND_STATIC, u8"tekst"},
    {IDS_SCREEN_KIND_HYPERLINK, u8"przełączenie ekranu"},
    {IDS_SCREEN_KIND_ANALOG_METER, u8"miernik"},
    {IDS_SCREEN_KIND_KNOB, u8"pokrętło"},
    {IDS_SCREEN_KIND_SLIDE, u8"wypełnienie"},
    {IDS_SCREEN_KIND_BUTTON, u8"przycisk"},
    {IDS_SCREEN_KIND_EDIT, u8"edycja"},
    {IDS_SCREEN_KIND_GRAPH, u8"wykres"},
    {IDS_SCREEN_KIND_WIND, u8"wiatr"},
    {IDS_SCREEN_INFO_NAME, u8"Nazwa: %s"},
    {IDS_SCREEN_INFO_NAME_UNIT, u8"Nazwa: %s Jednostka: %s"},
    // The screen list and the screens' operations of the site menu.
    {IDS_SCREEN_LOAD_FAILED, u8"Błąd w trakcie pobierania ekranu użytkownika"},
    {IDS_SCREEN_SAVE_FAILED, u8"Wystąpił błąd w trakcie zapisu konfiguracji ekranu"},
    {IDS_SCREEN_DELETE_IN_EDIT, u8"Nie można usunąć wybranego ekranu ponieważ aktualnie znajduje się on w trybie edycji."},
    {IDS_SCREEN_DELETE_QUESTION, u8"Usunąć ekran zbiorczy:"},
    // The screen documents.
    {IDS_SCREEN_PICTURE_COPY_FAILED, u8"Błąd w trakcie kopiowania pliku tła"},
    {IDS_SCREEN_SAVE_QUESTION, u8"Ustawienia okna zostały zmienione. Zapisać zmiany?"},
    // The runtime screen view.
    {IDS_SCREEN_BACKGROUND_FAILED, u8"Nie można ustawić pliku tła: %s"},
    // The control property dialogs.
    {IDS_SCREEN_PROP_NO_ALIGNMENT, u8"Nie wybrano wyrównania"},
    {IDS_SCREEN_PROP_NO_TARGET, u8"Należy wybrać nazwę ekranu użytkownika"},
    {IDS_SCREEN_PROP_NO_ALARM_VARIABLE, u8"Wybierz nazwę zmiennej"},
    {IDS_SCREEN_PROP_METER_RANGE, u8"Zakres górny powinien być większy niż zakres dolny"},
    {IDS_SCREEN_PROP_KNOB_RANGE, u8"Zakres górny powinien być większy niż zakres dolny"},
    {IDS_SCREEN_PROP_GAUGE_RANGE, u8"Zakres górny powinien być większy niż zakres dolny"},
    {IDS_SCREEN_PROP_BAD_VALUE, u8"Należy podać poprawną wartość progu"},
    {IDS_SCREEN_PROP_VALUE_ORDER, u8"Wartość wyłączenia powinna być mniejsza niż wartość progu, a wartość włączenia powinna być większa niż wartość progu."},
    {IDS_SCREEN_PROP_PICKER_OTHER, u8"Inne"},
    {IDS_SCREEN_PROP_PICKER_CUSTOM, u8"Kolory niestandardowe"},
    // The screen's name, size, users and import dialogs.
    {IDS_SCREEN_RENAME_CAPTION, u8"Zmiana nazwy ekranu zbiorczego"},
    {IDS_SCREEN_NAME_EMPTY, u8"Wpisz nazwę"},
    {IDS_SCREEN_NAME_CHARACTERS, u8"Nazwa nie może zawierać następujących znaków: znak zapytania, cudzysłów, slash, backslash, gwiadka, dwukropek, nawiasy kwadratowe."},
    {IDS_SCREEN_USERS_CURRENT, u8"zalogowany"},
    {IDS_SCREEN_IMPORT_FOUND, u8"W konfiguracji klienta VQX został wykryty ekran użytkownika: %s"},
    {IDS_SCREEN_IMPORT_UNREADABLE, u8"Nie można odczytać konfiguracji ekranu użytkownika.\nDane ekranu zostaną usunięte."},
    {IDS_SCREEN_IMPORT_SITE_FOUND, u8"Wybrany ekran użytkownika zostanie zapisany w konfiguracji serwera."},
    {IDS_SCREEN_IMPORT_NO_SITE, u8"Wybrany ekran użytkownika nie zawiera informacji o serwerze.\nNależy wybrać serwer i zapisać konfigurację."},
    {IDS_SCREEN_IMPORT_NO_SERVER, u8"Nie wybrano serwera"},
    {IDS_SCREEN_IMPORT_SERVER_MISSING, u8"Wybrany serwer nie istnieje"},
    {IDS_SCREEN_IMPORT_NOT_CONNECTED, u8"Wybrany serwer nie jest teraz połączony"},
    {IDS_SCREEN_IMPORT_NO_NAME, u8"Nie podano nazwy ekranu"},
    {IDS_SCREEN_IMPORT_NAME_TAKEN, u8"Ekran o podanej nazwie już istnieje. Należy wybrać inną nazwę."},
    {IDS_SCREEN_IMPORT_NO_ACTION, u8"Należy wybrać akcję do wykonania"},
    // The variable choice dialogs.
    {IDS_SCREEN_CHOOSE_VARIABLE, u8"Wybierz nazwę zmiennej"},
    {IDS_SCREEN_CHOOSE_MODE, u8"Wybierz typ zmiennej"},
    {IDS_SCREEN_CHOOSE_ARGUMENT_VARIABLE, u8"Wybierz nazwę zmiennej"},
    {IDS_SCREEN_CHOOSE_PARAMETER, u8"Wybierz parametr"},
};

} // namespace

std::span<const string_row> screens_strings()
{
    return screens_rows;
}

} // namespace vqxw
