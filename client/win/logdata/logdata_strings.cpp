// The texts of the logged-data folder, one row per string id, each text exactly as the user
// sees it; the ids are in logdata_string_ids.h, the folder's registration adds the rows.
#include "logdata/logdata_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row logdata_rows[] = {
    // ---- The documents, their reads and the time ranges ----
    {IDS_LOGDATA_DB_TITLE, u8"Baza danych: %s"},
    {IDS_LOGDATA_WRONG_PASSWORD, u8"Plik: %s\r\n\r\nOdczyt pliku nie jest możliwy - niewłaściwe hasło"},
    {IDS_LOGDATA_WRONG_FILE_TYPE, u8"Plik: %s\r\n\r\nOdczyt pliku nie jest możliwy - niewłaściwy typ pliku"},
    {IDS_LOGDATA_FILE_DAMAGED, u8"Plik: %s\r\n\r\nBłąd danych w pliku - plik jest uszkodzony"},
    {IDS_LOGDATA_CANCELLED, u8"Czynność została przerwana"},
    {IDS_LOGDATA_FILE_ACCESS_FDB, u8"Błąd dostępu do pliku rejestracji danych\n\nPlik: %s\n\nUwaga! Jeśli podany plik znajduje się na dysku sieciowym, to należy go otwierać z lokalnego dysku komputera."},
    {IDS_LOGDATA_FILE_ACCESS, u8"Błąd dostępu do pliku rejestracji danych\n\nPlik: %s"},
    {IDS_LOGDATA_NOT_SAVED, u8"Dane nie zostały zapisane do pliku.\nCzy na pewno chcesz kontynuować bez zapisania danych ?"},
    {IDS_DBOPEN_RANGE_ALL, u8"wszystko"},
    {IDS_DBOPEN_RANGE_FROM_TO, u8"od ... do ..."},
    {IDS_DBOPEN_RANGE_UNTIL, u8"od początku do ..."},
    {IDS_DBOPEN_RANGE_SINCE, u8"od ... do końca"},
    {IDS_LOGDATA_RANGE_HOUR, u8"za ostatnią godzinę"},
    {IDS_LOGDATA_RANGE_6_HOURS, u8"za ostatnie 6 godzin"},
    {IDS_LOGDATA_RANGE_12_HOURS, u8"za ostatnie 12 godzin"},
    {IDS_LOGDATA_RANGE_DAY, u8"za ostatnią dobę"},
    {IDS_LOGDATA_RANGE_7_DAYS, u8"za ostatnie 7 dni"},
    {IDS_LOGDATA_RANGE_FULL_WEEK, u8"za ostatni pełny tydzień"},
    {IDS_DBOPEN_RANGE_4_WEEKS, u8"za ostatnie 4 tygodnie"},
    {IDS_DBOPEN_RANGE_LAST_MONTH, u8"za ostatnii pełny miesiąc"},
    {IDS_LOGDATA_RANGE_TODAY, u8"dziś"},
    {IDS_LOGDATA_RANGE_YESTERDAY, u8"wczoraj"},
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
};

} // namespace

std::span<const string_row> logdata_strings()
{
    return logdata_rows;
}

} // namespace vqxw
