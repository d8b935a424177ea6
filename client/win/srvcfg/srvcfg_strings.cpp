// The texts of the srvcfg folder, one row per string id, each text exactly as the user sees it;
// the ids are in srvcfg_string_ids.h, the folder's registration adds the rows to the lookup.
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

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
};

} // namespace

std::span<const string_row> srvcfg_strings()
{
    return srvcfg_rows;
}

} // namespace vqxw
