// The texts of the server configuration folder, one row per string id, each text exactly as the
// user sees it; the ids are in srvcfg_string_ids.h, the folder's registration adds the rows.
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row srvcfg_rows[] = {
    // Server connection dialogs.
    {IDS_SITE_CONN_NO_ADDRESS, u8"Nie wybrano żadnego adresu!"},
    {IDS_SITE_CONN_NO_TCP_ADDRESS, u8"Nie podano adresu TCP/IP!"},
    {IDS_SITE_CONN_NO_PROXY_ADDRESS, u8"Nie podano adresu serwera proxy!"},
    {IDS_SITE_CONN_NO_SERVER_NAME, u8"Nie podano nazwy serwera!"},
    {IDS_SITE_CONN_NO_OTHER_ADDRESS, u8"Nie podano żadnego adresu !"},
    {IDS_SITE_CONN_LOGIN_AND_PASSWORD, u8"Podaj nazwę użytkownika i hasło!"},
    {IDS_SITE_CONN_BAD_CHARACTERS, u8"Adres IP zawiera niedozwolone znaki"},
};

} // namespace

std::span<const string_row> srvcfg_strings() { return srvcfg_rows; }

} // namespace vqxw
