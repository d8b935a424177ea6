// The texts of the device folder, one row per string id, each text exactly as the user sees
// it; the ids are in device_string_ids.h, the folder's registration adds the rows to the lookup.
#include "device/device_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

// Rows are found by their id, not by position, and they aren't sorted by value: 1955 is followed
// by 1552, so a binary search over the array as it stands would miss rows. The %s and %u in a text
// are part of its contract with the code that formats it: changing their number or type needs a
// change at each caller. Where a text spans several literals, the compiler joins them with nothing
// in between, which is why the pieces end in a space before the break.
const string_row device_rows[] = {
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
    // The report view of device values, the shared routines' questions and file messages.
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
};

} // namespace

// The function stands outside the unnamed namespace because the header declares it in vqxw, while
// the array itself has internal linkage and can be reached from other source files only through
// this call. The caller gets a read-only view, not a copy: there is nothing to free, and the
// span's own pointer stays valid as long as the program's static data does. Making the array a
// local, non-static variable of this function would leave the caller with a dangling span.
std::span<const string_row> device_strings()
{
    // The conversion from array to span takes the length from the array's type, so a row added
    // above is counted without any other edit. The table therefore has no closing empty row,
    // unlike the command tables in display_device.cpp; an empty row added here would be handed on
    // as a text like the others.
    return device_rows;
}

} // namespace vqxw
