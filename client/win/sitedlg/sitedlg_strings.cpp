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
    // The note definitions and their items.
    {IDS_NOTE_DEF_NAME_EMPTY, u8"Należy podać nazwę nowej notatki"},
    {IDS_NOTE_ITEM_NAME_EMPTY, u8"Należy podać nazwę"},
    {IDS_NOTE_ITEM_NAME_TAKEN, u8"Podana nazwa już istnieje"},
    {IDS_NOTE_ITEM_TYPE_NONE, u8"Należy wybrać typ"},
    {IDS_NOTE_ITEM_TYPE_TEXT, u8"Tekst"},
    {IDS_NOTE_ITEM_TYPE_NUMBER, u8"Liczba"},
    {IDS_NOTE_DEF_COLUMN_TYPE, u8"Typ"},
    {IDS_NOTE_DEF_NAME_CHARACTERS, u8"Nazwa nie może zawierać następujących znaków: dwukropek, średnik, cudzysłów, apostrof, slash, backslash, pionowa kreska."},
    {IDS_NOTE_DEF_NAME_TOO_LONG, u8"Nazwa notatki nie może być dłuższa niż %d znaków"},
    {IDS_NOTE_ITEM_NAME_TOO_LONG, u8"Nazwa nie może być dłuższa niż %d znaków"},
    {IDS_NOTE_ITEM_DELETE_ASK, u8"Na pewno usunąć wybrany wiersz?"},
    {IDS_NOTE_ITEM_IN_USE, u8"Wybrany wiersz jest używany w notatce '%s'"},
    {IDS_NOTE_DEF_NAME_TAKEN, u8"Notatka o podanej nazwie już istnieje"},
    {IDS_LOG_VARS_COLUMN, u8"Zmienna"},
    {IDS_LOG_VARS_NONE_CHOSEN, u8"Nie wybrano żadnych kolumn !"},
};

} // namespace

std::span<const string_row> sitedlg_strings()
{
    return sitedlg_rows;
}

} // namespace vqxw
