// The texts of the device configuration, one row per string id, each text exactly as the user
// sees it; the ids are in devcfg_string_ids.h, the folder's registration adds the rows.
#include "devcfg/devcfg_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row devcfg_rows[] = {
    // The device kinds, the general page and the network connection pages.
    {IDS_DEVICE_CONNECTION_SERIAL, u8"COM (port szeregowy)"},
    {IDS_DEVICE_CONNECTION_USB, u8"USB"},
    {IDS_DEVICE_CONNECTION_INET_UDPS, u8"połączenie przychodzące UDP"},
    {IDS_DEVICE_CONNECTION_UDPS, u8"połączenie przychodzące UDP"},
    {IDS_DEVICE_CONNECTION_INCOMING, u8"połączenie przychodzące TCP/IP"},
    {IDS_DEVICE_CONNECTION_INET, u8"sieć TCP/IP"},
    {IDS_DEVICE_CONNECTION_PROXY, u8"serwer proxy"},
    {IDS_DEVICE_CONNECTION_DEVICE, u8"przez inne urządzenie (tunel)"},
    {IDS_DEVICE_CONNECTION_GPRS, u8"QRA GPRS"},
    {IDS_DEVICE_CONNECTION_DEMO, u8"demonstracja"},
    {IDS_DEVICE_CONNECTION_BLE, u8"Bluetooth"},
    {IDS_DEVICE_CONNECTION_BACNET, u8"BACnet"},
    {IDS_DEVICE_NO_KIND, u8"Nie wybrano typu urządzenia !"},
    {IDS_DEVICE_NO_CONNECTION, u8"Nie wybrano miejsca dołączenia urządzenia !"},
    {IDS_DEVICE_USB_NO_SERIAL, u8"Nie podano numeru seryjnego urządzenia podłączonego przez USB.\nW tej sytuacji program połączy się z pierwszym napotkanym urządzeniem danego typu.\nJeśli podłączone jest tylko jedno urządzenie tego typu, to program połączy się z tym urządzeniem i będzie działać prawidłowo.\nJeśli jest podłączonych więcej urządzeń tego typu, kolejność połączeń z urządzeniami jest nieokreślona i działanie programu nie będzie prawidłowe.\n\nCzy zapisać konfigurację bez podania numeru seryjnego urządzenia?"},
    {IDS_DEVICE_USB_NONE_FOUND, u8"Nie znaleziono żadnego podłączonego urządzenia USB wybranego typu."},
    {IDS_DEVICE_NO_ADDRESS, u8"Nie podano adresu IP lub nazwy"},
    {IDS_DEVICE_ADDRESS_CHARACTERS, u8"Adres IP zawiera niedozwolone znaki"},
    {IDS_DEVICE_NO_UDP_PORT, u8"Nie podano numeru portu UDP"},
    {IDS_DEVICE_NO_PORT, u8"Nie podano numeru portu"},
    {IDS_DEVICE_NO_PROXY_ADDRESS, u8"Nie podano adresu serwera proxy"},
    {IDS_DEVICE_NO_PROXY_PASSWORD, u8"Hasło dla połączenia proxy nie może być puste"},
    {IDS_DEVICE_NO_BACNET_ADDRESS, u8"Nie podano adresu urządzenia BACnet"},
    {IDS_DEVICE_BACNET_NONE_FOUND, u8"Nie znaleziono w sieci urządzenia typu BACnet"},
};

} // namespace

std::span<const string_row> devcfg_strings()
{
    return devcfg_rows;
}

} // namespace vqxw
