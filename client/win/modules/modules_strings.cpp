// The texts of the modules', recorders' and transmitters' settings dialogs, one row per string
// id, each text exactly as the user sees it; the ids are in modules_string_ids.h.
#include "modules/modules_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row modules_rows[] = {
    // The communication settings sheet.
    {IDS_DEVICE_COMM_SETTINGS_CAPTION, u8"Ustawienia komunikacyjne"},
    // The communication settings sheet, the GSM modem's and the gateway's dialogs, the
    // I-7188E's information and the display boards' settings.
    {IDS_DEVICE_COMM_PERIOD_RANGE, u8"Należy podać okres odpytywania z zakresu <100; 60000> ms"},
    {IDS_GSM_VP_HOURS, u8"%d h %02d min"},
    {IDS_GSM_VP_DAYS, u8"%d dni"},
    {IDS_GSM_VP_WEEKS, u8"%d tygodni"},
    {IDS_VIV2UDO_NO_COLLISION, u8"Brak kolizji ustawień"},
    {IDS_VIV2UDO_DEVICE_COLLISION, u8"Kolizja ustawień VQX:"},
    {IDS_VIV2UDO_TIME, u8"Czas:"},
    {IDS_VIV2UDO_ADDRESS, u8"Adres:"},
    {IDS_VIV2UDO_INFO, u8"informacje:"},
    {IDS_VIV2UDO_MODEM_COLLISION, u8"Kolizja ustawień modemów"},
    {IDS_VIV2UDO_SERIAL, u8"SN:"},
    {IDS_VIV2UDO_NUMBER, u8"nr:"},
    {IDS_ASC105_NO_VARIABLE, u8"Należy wybrać zmienną z listy"},
    {IDS_DWK_NO_VARIABLE, u8"Należy wybrać zmienną z listy"},
    {IDS_ZT140_NO_VARIABLE, u8"Należy wybrać zmienną z listy"},
    {IDS_GSM_NO_SMSC, u8"Nie podano numeru SMSC!"},
    {IDS_GSM_NO_RECIPIENT, u8"Brak numeru odbiorcy!"},
    {IDS_GSM_NO_TEXT, u8"Brak treści SMS!"},
    {IDS_GSM_PUK_SHORT, u8"Podany kod PUK jest zbyt krótki.\n\nCzy na pewno chcesz spróbować odblokować kartę przy pomocy tego kodu ?"},
    {IDS_ASC105_DELETE, u8"Usunąć zmienną"},
    {IDS_DWK_DELETE, u8"Usunąć zmienną"},
    {IDS_ZT140_DELETE, u8"Usunąć zmienną"},
    {IDS_ZT145_PERIOD_RANGE, u8"Okres zmiany zmiennej powinien zawierać się w przedziale od 5 do 30 sekund"},
    {IDS_ZT145_BRIGHTNESS_RANGE, u8"Jasność wyświetlacza powinna zawierać się w przedziale od 1 do 49"},
    {IDS_CPOWER50_NOT_ALL, u8"Nie wybrano wszystkich zmiennych"},
    {IDS_GSM_NUMBER_FORM, u8"Numer może składać się tylko ze znaku \"+\" i cyfr (najwyżej 20 znaków)!"},
    {IDS_GSM_TEXT_FORM, u8"Treść SMS może mieć najwyżej 160 znaków i nie może zawierać znaków Ctrl-Z ani ESC!"},
    {IDS_GSM_CODES_DIGITS, u8"Kody PUK i PIN mogą składać się tylko z cyfr!"},
};

} // namespace

std::span<const string_row> modules_strings() { return modules_rows; }

} // namespace vqxw
