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
    // The calibration certificates.
    {IDS_SITECAL_NO_TYPE, u8"Należy wybrać typ urządzenia"},
    {IDS_SITECAL_BAD_SERIAL, u8"Należy podać prawidłowy numer seryjny urządzenia"},
    {IDS_SITECAL_BAD_DATE, u8"Nieprawidłowa data wzorcowania"},
    {IDS_SITECAL_BAD_MONTHS, u8"Ważność świadectwa wzorcowania nie powinna być większa niż 60 miesięcy.\nTypowo okres ważności wynosi 12 lub 24 miesiące dla dobrych warunków środowiskowych."},
    {IDS_SITECAL_EXISTS, u8"Świadectwo o podanym typie, numerze seryjnym i dacie wydania już istnieje"},
    {IDS_SITECAL_EXPIRES_SOON, u8"wkrótce upływa termin"},
    {IDS_SITECAL_NO_CERTIFICATE, u8"Brak świadectwa wzorcowania"},
    {IDS_SITECAL_INVALID, u8"świadectwo nieważne"},
    // The server information dialog.
    {IDS_SITEINFO_CONNECTED, u8"OK, czas połączenia: %lu d %lu h %lu m %lu s"},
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
