// The texts of the screens folder, one row per string id, each text exactly as the user sees
// it; the ids are in screens_string_ids.h, the folder's registration adds the rows to the lookup.
#include "screens/screens_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

// The array takes its size from the rows, so a new text needs only its id and a row. The u8 prefix
// makes the texts UTF-8 whatever character set the compiler uses. Placeholders must fit the
// arguments passed: ScreenFreeName gives IDS_SCREEN_DEFAULT_NAME one int, and without %d there all
// numbers would give the same name, so no free one could be found once it was taken. Equal texts
// under different ids, such as the three range messages, are separate rows, so changing one leaves
// the others as they are. In the numbered command rows at the end, \n separates the prompt from
// the tool tip, so both halves have to be kept.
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
    // The screen editor.
    {IDS_SCREDIT_LABEL_EDIT, u8"Edycja"},
    {IDS_SCREDIT_LABEL_DELETE, u8"Usuń"},
    {IDS_SCREDIT_LABEL_PICTURE, u8"Plik tła"},
    {IDS_SCREDIT_LABEL_COLOR, u8"Kolor tła"},
    {IDS_SCREDIT_LABEL_RENAME, u8"Nazwa"},
    {IDS_SCREDIT_LABEL_SIZE, u8"Rozmiar"},
    {IDS_SCREDIT_LABEL_GRID, u8"Siatka"},
    {IDS_SCREDIT_LABEL_USERS, u8"Użytkownicy"},
    {IDS_SCREDIT_LABEL_SAVE, u8"Zapis ustawień"},
    {IDS_SCREDIT_MODE_SLIDE, u8"Tryb edycji: dodawanie kontrolki \"wypełnienie\""},
    {IDS_SCREDIT_MODE_KNOB, u8"Tryb edycji: dodawanie kontrolki \"pokrętło\""},
    {IDS_SCREDIT_MODE_EDIT, u8"Tryb edycji: dodawanie kontrolki \"edycja\""},
    {IDS_SCREDIT_MODE_STATIC, u8"Tryb edycji: dodawanie kontrolki \"tekst\""},
    {IDS_SCREDIT_MODE_BUTTON, u8"Tryb edycji: dodawanie kontrolki \"przycisk\""},
    {IDS_SCREDIT_MODE_GRAPH, u8"Tryb edycji: dodawanie kontrolki \"wykres\""},
    {IDS_SCREDIT_MODE_METER, u8"Tryb edycji: dodawanie kontrolki \"miernik\""},
    {IDS_SCREDIT_MODE_HYPERLINK, u8"Tryb edycji: dodawanie kontrolki \"otwieranie ekranu\""},
    {IDS_SCREDIT_MODE_WIND, u8"Tryb edycji: dodawanie kontrolki \"wiatr\""},
    {IDS_SCREDIT_MODE_PICTURE, u8"Tryb  wybierania pliku tła"},
    {IDS_SCREDIT_MODE_COLOR, u8"Tryb wybierania koloru tła"},
    {IDS_SCREDIT_MODE_SIZE, u8"Tryb ustawiania rozmiaru okna"},
    {IDS_SCREDIT_SCREEN_SIZE, u8"Rozmiar okna"},
    {IDS_SCREDIT_TITLE, u8"Edytor ekranów użytkownika"},
    {IDS_SCREDIT_DELETE_QUESTION, u8"Na pewno usunąć wybraną kontrolkę?"},
    {IDS_SCREDIT_PICTURE_FILTER, u8"Pliki graficzne"},
    {IDS_SCREDIT_PICTURE_TITLE, u8"Wybierz tło"},
    {IDS_SCREDIT_DELETE_OLD_PICTURE, u8"Skasować poprzedni plik tła %s?"},
    // The editor's commands: the fly-by prompt, a line break and the tool tip (the palette's and
    // the menus' items show the tool tip).
    {32941, u8"Edycja okien\nEdycja okien"},
    {32958, u8"Usuń\nUsuń"},
    {32968, u8"Zmiana pliku tła\nZmiana pliku tła"},
    {32969, u8"Zmiana koloru tła\nZmiana koloru tła"},
    {32970, u8"Nazwa okna\nNazwa okna"},
    {32776, u8"Zmiana rozmiaru okna\nZmiana rozmiaru okna"},
    {33000, u8"Przeciągaj do siatki\nPrzeciągaj do siatki"},
    {33089, u8"Użytkownicy\nUżytkownicy"},
    {32956, u8"Zapisz ustawienia ekranu\nZapisz ustawienia ekranu"},
    {32953, u8"Pokrętło\nPokrętło"},
    {32957, u8"Wypełnienie\nWypełnienie"},
    {32955, u8"Wskaźnik\nWskaźnik"},
    {32974, u8"Włącznik\nWłącznik"},
    {32975, u8"Wartość\nWartość"},
    {32954, u8"Napis\nNapis"},
    {33015, u8"Kierunek\nKierunek"},
    {32976, u8"Wykres\nWykres"},
    {33061, u8"Otwórz ekran\nOtwórz ekran"},
    {32959, u8"Usuń\nUsuń"},
    {32960, u8"Kopiuj\nKopiuj"},
    {32963, u8"Wartość\nWartość"},
    {32961, u8"Właściwości\nWłaściwości"},
    {32940, u8"Plik tła\nPlik tła"},
    {32939, u8"Kolor tła\nKolor tła"},
    {32980, u8"Rozmiar\nRozmiar"},
    {33059, u8"Wklej\nWklej"},
};

} // namespace

// Hands out a view of the table, not a copy. The rows have static storage, so the span stays valid
// for the whole run, and the rows are const, so a receiver can read but not change them.
std::span<const string_row> screens_strings()
{
    // The array converts to a span that takes its length from the array type, so no count has to
    // be kept here when rows are added or removed.
    return screens_rows;
}

} // namespace vqxw
