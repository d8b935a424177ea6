// The texts of the sitedlg folder, one row per string id, each text exactly as the user sees
// it; the ids are in sitedlg_string_ids.h, the folder's registration adds the rows to the lookup.
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row sitedlg_rows[] = {
    // The actions on active alarms and their dialogs.
    {IDS_ALARM_ACTIVE_REMOVE_FINISHED, u8"Skwitować wszystkie nieaktywne alarmy?"},
    {IDS_ALARM_ACTIVE_COMMENT_TOO_LONG, u8"Komentarz musi być krótszy niż %d znaków"},
    {IDS_ALARM_ACTIVE_ALL, u8"Wszystkie alarmy"},
    {IDS_ALARM_ACTIVE_BEGIN, u8"czas rozpoczęcia:"},
    // The relay's server list and the archive files.
    {IDS_RELAY_LIST_SERVER, u8"Serwer"},
    {IDS_RELAY_LIST_ADDRESS, u8"Adres"},
    {IDS_RELAY_LIST_VERSION, u8"Wersja vqx"},
    {IDS_RELAY_LIST_SYSTEM, u8"System"},
    {IDS_RELAY_LIST_COMPUTER, u8"Komputer"},
    {IDS_ARCHIVE_COPY_NAME, u8"Nazwa pliku"},
    {IDS_ARCHIVE_COPY_SIZE, u8"Wielkość pliku"},
    {IDS_ARCHIVE_COPY_COPY, u8"Kopiuj"},
};

} // namespace

std::span<const string_row> sitedlg_strings()
{
    return sitedlg_rows;
}

} // namespace vqxw
