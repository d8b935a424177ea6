// The texts of the logged-data folder, one row per string id, each text exactly as the user
// sees it; the ids are in logdata_string_ids.h, the folder's registration adds the rows to the
// lookup.
#include "logdata/logdata_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

// Each row carries its own id, so a text belongs to the id beside it and not to its place in the
// table. The array takes its length from the initialiser, so adding or removing a row needs no
// count changed elsewhere in this file. A text with %s, %d or %u is a format: a new wording must
// keep the number, order and type of its placeholders, as in the history status line, which takes
// two %d and then two %s. Five ids share the text "Błąd zakresu daty", so rewording one leaves the
// other four as they are.
const string_row logdata_rows[] = {
    // Time-range presets.
    {IDS_LOG_RANGE_ALL, u8"wszystko"},
    {IDS_LOG_RANGE_FROM_TO, u8"od ... do ..."},
    {IDS_LOG_RANGE_UNTIL, u8"od początku do ..."},
    {IDS_LOG_RANGE_SINCE, u8"od ... do końca"},
    {IDS_LOG_RANGE_HOUR, u8"za ostatnią godzinę"},
    {IDS_LOG_RANGE_6_HOURS, u8"za ostatnie 6 godzin"},
    {IDS_LOG_RANGE_12_HOURS, u8"za ostatnie 12 godzin"},
    {IDS_LOG_RANGE_DAY, u8"za ostatnią dobę"},
    {IDS_LOG_RANGE_7_DAYS, u8"za ostatnie 7 dni"},
    {IDS_LOG_RANGE_LAST_WEEK, u8"za ostatni pełny tydzień"},
    {IDS_LOG_RANGE_4_WEEKS, u8"za ostatnie 4 tygodnie"},
    {IDS_LOG_RANGE_LAST_MONTH, u8"za ostatnii pełny miesiąc"},
    {IDS_LOG_RANGE_TODAY, u8"dziś"},
    {IDS_LOG_RANGE_YESTERDAY, u8"wczoraj"},
    {IDS_LOG_RANGE_FROM_NOW, u8"od teraz"},
    // Viewer profiles.
    {IDS_LOG_PROFILE_EXISTS, u8"Profil %s już istnieje.\nCzy chcesz go zastąpić ?"},
    {IDS_LOG_PROFILE_DELETE_ASK, u8"Czy na pewno chcesz usunąć profil %s ?"},
    // Series picker, time range, filter.
    {IDS_LOG_RANGE_ERROR, u8"Błąd zakresu daty"},
    {IDS_LOG_FILTER_SHOW, u8"Pokaż"},
    // Data-file information, comments.
    {IDS_LOG_INFO_COLUMN, u8"Informacje"},
    {IDS_LOG_INFO_NAME, u8"Nazwa pliku"},
    {IDS_LOG_INFO_SIZE, u8"Wielkość pliku"},
    {IDS_LOG_INFO_VERSION, u8"Wersja"},
    {IDS_LOG_INFO_VERIFY, u8"Weryfikacja nieautoryzowanych zmian"},
    {IDS_LOG_INFO_CREATED, u8"Data utworzenia"},
    {IDS_LOG_INFO_MODIFIED, u8"Data modyfikacji"},
    {IDS_LOG_NO, u8"Nie"},
    // The comment record holds 254 characters and its terminator: the box names the real limit.
    {IDS_LOG_COMMENT_LENGTH, u8"Komentarz powinien zawierać od 1 do 254 znaków"},
    // ---- The documents, their reads and the time ranges ----
    {IDS_LOGDATA_DB_TITLE, u8"Baza danych: %s"},
    {IDS_LOGDATA_WRONG_PASSWORD, u8"Plik: %s\r\n\r\nOdczyt pliku nie jest możliwy - niewłaściwe hasło"},
    {IDS_LOGDATA_WRONG_FILE_TYPE, u8"Plik: %s\r\n\r\nOdczyt pliku nie jest możliwy - niewłaściwy typ pliku"},
    {IDS_LOGDATA_FILE_DAMAGED, u8"Plik: %s\r\n\r\nBłąd danych w pliku - plik jest uszkodzony"},
    {IDS_LOGDATA_CANCELLED, u8"Czynność została przerwana"},
    {IDS_LOGDATA_FILE_ACCESS_FDB, u8"Błąd dostępu do pliku rejestracji danych\n\nPlik: %s\n\nUwaga! Jeśli podany plik znajduje się na dysku sieciowym, to należy go otwierać z lokalnego dysku komputera."},
    {IDS_LOGDATA_FILE_ACCESS, u8"Błąd dostępu do pliku rejestracji danych\n\nPlik: %s"},
    {IDS_LOGDATA_NOT_SAVED, u8"Dane nie zostały zapisane do pliku.\nCzy na pewno chcesz kontynuować bez zapisania danych ?"},
    // ---- The browser of a document's tables ----
    {IDS_LOGDATA_TAB_HISTORY, u8"Historia"},
    {IDS_LOGDATA_TAB_REPORTS, u8"Raporty"},
    {IDS_LOGDATA_TAB_ALARMS, u8"Alarmy"},
    {IDS_LOGDATA_TAB_INFO_PACKS, u8"Zestawy / Przesyłki"},
    {IDS_LOGDATA_TAB_CAMERAS, u8"Zdjęcia z kamer"},
    {IDS_LOGDATA_TAB_NOTES, u8"Notatki"},
    {IDS_LOGDATA_SN_LOCKS, u8"Typy i numery seryjne urządzeń"},
    {IDS_LOGDATA_COL_NAME, u8"Nazwa"},
    {IDS_LOGDATA_COL_RECORDS, u8"Rekordy"},
    {IDS_LOGDATA_COL_FROM, u8"Od"},
    {IDS_LOGDATA_COL_TO, u8"Do"},
    {IDS_LOGDATA_STATUS_HISTORY, u8"Ilość zmiennych: %d, ilość rekordów: %d, dane od %s do %s"},
    {IDS_LOGDATA_STATUS_REPORTS, u8"Ilość typów raportów: %u, ilość wszystkich raportów: %u"},
    {IDS_LOGDATA_STATUS_ALARMS, u8"Ilość typów alarmów: %d, ilość wszystkich alarmów: %d"},
    {IDS_LOGDATA_STATUS_INFO_PACKS, u8"Ilość typów zestawów: %d, ilość wszystkich zestawów: %d"},
    {IDS_LOGDATA_REFRESH_ERROR, u8"Wystąpił błąd dostępu do danych rejestracji"},
    {IDS_LOGDATA_PAGE_ERROR, u8"Wystąpił błąd dostępu do danych rejestracji"},
    {IDS_LOGDATA_CMD_INFO, u8"Informacje"},
    {IDS_LOGDATA_CMD_GRAPH, u8"Wykres"},
    {IDS_LOGDATA_CMD_REPORT, u8"Raport"},
    {IDS_LOGDATA_CMD_HISTOGRAM, u8"Histogram"},
    {IDS_LOGDATA_CMD_MAP, u8"Mapa"},
    {IDS_LOGDATA_CMD_CAMERAS, u8"Kamery"},
    {IDS_LOGDATA_CHOOSE_HISTOGRAM, u8"Należy wybrać jeden wiersz z listy i nacisnąć przycisk \"Histogram\""},
    {IDS_LOGDATA_CHOOSE_CAMERA, u8"Należy wybrać wiersz z nazwą kamery"},
    {IDS_LOGDATA_CHOOSE_REPORT, u8"Wybierz raport do pokazania"},

    // ---- The histogram ----
    {IDS_HISTOGRAM_FRAME_TITLE, u8"Histogram"},
    {IDS_HISTOGRAM_EMPTY, u8"Histogram jest pusty !"},
    {IDS_HISTOGRAM_STATUS, u8"Histogram: dane od %s do %s"},
    {IDS_HISTOGRAM_NO_ROOM, u8"Za mało miejsca do narysowania histogramu !"},
    {IDS_HISTOGRAM_TITLE, u8"Histogram - %s"},
    {IDS_HISTOGRAM_DIALOG_TITLE, u8"Ustawienia histogramu - %s"},
    {IDS_HISTOGRAM_MIN_MAX, u8"Wartość minimum powinna być mniejsza od maksimum!"},
    {IDS_HISTOGRAM_TOO_LARGE, u8"Przekroczono maksymalny rozmiar histogramu"},
    {IDS_HISTOGRAM_SHOW_DATE, u8"Błąd zakresu daty"},
    {IDS_HISTOGRAM_TIP_X_DATA, u8"Oś X ograniczona do obecnych danych"},
    {IDS_HISTOGRAM_TIP_X_FULL, u8"Następne"},
    {IDS_HISTOGRAM_TIP_Y_DATA, u8"Oś Y ograniczona do obecnych danych"},
    {IDS_HISTOGRAM_TIP_Y_FULL, u8"Oś Y bez ograniczenia"},
    {IDS_HISTOGRAM_TIP_Y_TIME, u8"Oś Y wyrażona w jednostkach pierwotnych"},
    {IDS_HISTOGRAM_TIP_Y_PERCENT, u8"Oś Y wyrażona w procentach"},
    {IDS_HISTOGRAM_TIP_LABELS, u8"Słupki histogramu z opisem"},
    {IDS_HISTOGRAM_TIP_NO_LABELS, u8"Słupki histogramu bez opisu"},

    // Saving, appending, deleting and the SWAT export.
    {IDS_LOGDATA_COPYING, u8"Tworzenie pliku z danymi"},
    {IDS_LOGDATA_DATA_FILE_FILTER, u8"Pliki rejestracji danych (*.fdb)|*.fdb|Wszystkie pliki (*.*)|*.*||"},
    {IDS_LOGDATA_APPEND_TITLE, u8"Dopisz do pliku"},
    {IDS_LOGDATA_CMD_SAVE, u8"Zapisz"},
    {IDS_LOGDATA_CMD_APPEND, u8"Dopisz"},
    {IDS_LOGDATA_CMD_DELETE, u8"Usuń"},
    {IDS_LOGDATA_DELETE_ASK, u8"Na pewno usunąć dane z bazy danych?"},
    {IDS_LOGDATA_DELETE_CHOOSE, u8"Należy wybrać jeden wiersz do usunięcia"},
    {IDS_LOGDATA_DELETED, u8"Usunięte dane zostały przeniesione do katalogu z archiwalnymi danymi"},
    {IDS_LOGDATA_DELETE_UNTIL_ASK, u8"Na pewno usunąć dane\ndo %s?"},
    {IDS_LOGDATA_DELETE_SINCE_ASK, u8"Na pewno usunąć dane\nod %s?"},
    {IDS_LOGDATA_DELETE_ALL_ASK, u8"Na pewno usunąć wszystkie dane?"},
    {IDS_LOGDATA_EXPORT_RANGE_ERROR, u8"Błąd zakresu daty"},
    {IDS_LOGDATA_REMOVE_RANGE_ERROR, u8"Błąd zakresu daty"},
    {IDS_LOGDATA_SWAT_FOLDER, u8"Wybierz katalog do eksportu SWAT"},
    // The graph settings dialog and its axis-range and description dialogs.
    {IDS_LOG_GRAPH_RANGE, u8"%s - %s"},
    {IDS_LOG_GRAPH_AXIS, u8"Oś"},
    {IDS_LOG_GRAPH_AXIS_MIN, u8"Min"},
    {IDS_LOG_GRAPH_AXIS_MAX, u8"Max"},
    {IDS_LOG_GRAPH_COLOUR, u8"Kolor"},
    {IDS_LOG_GRAPH_UNIT, u8"Jednostka"},
    {IDS_LOG_GRAPH_AXIS_TITLE, u8"%s: zakres osi Y"},
    {IDS_LOG_GRAPH_MIN_ABOVE_MAX, u8"Wartość minimum musi być mniejsza od maksimum !"},
    {IDS_LOG_GRAPH_BAD_NUMBER, u8"Wprowadź poprawną liczbę !"},
    {IDS_LOGDATA_CACHE_FILL_FAILED, u8"Nie udało się pobrać z serwera wszystkich danych z wybranego przedziału czasu.\nCzy zapisać dane, które są w pamięci lokalnej?"},
    {IDS_LOGDATA_SWAT_OPEN_ERROR, u8"Błąd otwarcia pliku %s do zapisu"},
    {IDS_LOGDATA_SWAT_READ_ERROR, u8"Błąd odczytu z bazy danych"},
    {IDS_LOGDATA_SWAT_NOT_ALL, u8"Nie wybrano wszystkich parametrów. Czy zapisać dane SWAT z pominięciem wybranych parametrów ?"},
    {IDS_LOGDATA_SWAT_WRITE_ERROR, u8"Błąd zapisu do pliku %s"},
    // ---- The report settings dialog ----
    {IDS_LOG_REPORT_MOVE, u8"Należy podać dopuszczalne przesunięcie używane do korekty czasów w tabeli (np. 5 minut)"},
    {IDS_LOG_REPORT_EQUAL, u8"Należy podać nowy podział czasów w tabeli (np. 60 minut)"},
    {IDS_LOG_REPORT_HALF, u8"Dopuszczale przesunięcie nie może być większe niż połowa nowego podziału czasu"},
    {IDS_LOG_REPORT_RANGE_ERROR, u8"Błąd zakresu daty"},
    {IDS_LOG_SETTINGS_OK, u8"OK"},
    {IDS_LOG_SETTINGS_CANCEL, u8"Anuluj"},
    // The alarm events pane.
    {IDS_LOG_EVENT_COMM_LOST, u8"zanik komunikacji"},
    {IDS_LOG_EVENT_COMM_BACK, u8"wznowienie komunikacji"},
    {IDS_LOG_EVENT_ALARM_ON, u8"włączenie alarmu"},
    {IDS_LOG_EVENT_ALARM_OFF, u8"wyłączenie alarmu"},
    {IDS_LOG_EVENT_STATUS_ON, u8"włączenie alarmu"},
    {IDS_LOG_EVENT_STATUS_OFF, u8"wyłączenie alarmu"},
    {IDS_LOG_EVENT_STATUS_AVAILABLE, u8"włączenie dostępności alarmu"},
    {IDS_LOG_EVENT_STATUS_UNAVAILABLE, u8"wyłączenie dostępności alarmu"},
    {IDS_LOG_EVENT_STATUS_DEFERRED, u8"odroczenie alarmu"},
    {IDS_LOG_EVENT_COL_TIME, u8"Czas i data"},
    {IDS_LOG_EVENT_COL_NAME, u8"Nazwa"},
    {IDS_LOG_EVENT_COL_STATUS, u8"Status"},
    {IDS_LOG_EVENT_COL_SOURCE, u8"Źródło alarmu"},
    {IDS_LOG_EVENT_COL_DESCRIPTION, u8"Opis"},
    {IDS_LOG_EVENT_COL_USER, u8"Użytkownik"},
    {IDS_LOG_EVENT_COL_ID, u8"ID"},
    {IDS_LOG_EVENT_TITLE, u8"Dostępne dane"},
    {IDS_LOG_EVENT_EXPORT_SELECTED, u8"Eksport zaznaczonych\nEksport zaznaczonych wierszy do pliku CSV"},
    // ---- The graph pane ----
    {IDS_LOG_GRAPH_TITLE, u8"%s - wykres z historii pomiarów"},
};

} // namespace

// The array converts to a span that takes its length from the array type, so the row count cannot
// drift from the table. The span is a view and copies nothing. It stays valid for the whole run
// because the rows have static storage, and callers can read but not change them. The array sits
// in an unnamed namespace, which makes this function the way in for other translation units. The
// u8 prefix fixes the bytes of each text as UTF-8 whatever character set the compiler is set to,
// so a reader must treat them as UTF-8.
std::span<const string_row> logdata_strings() { return logdata_rows; }

} // namespace vqxw
