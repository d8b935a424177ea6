// The texts of the device configuration, one row per string id, each text exactly as the user
// sees it; the ids are in devcfg_string_ids.h, the folder's registration adds the rows.
#include "devcfg/devcfg_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

// Each row pairs an id with its text by name, so a number may change in the header without an edit
// here. The u8 prefix fixes the bytes as UTF-8 whatever character set the compiler uses, which the
// Polish letters depend on. A %s or %d is part of the contract with the code that formats the
// text: its type and count must stay when the wording changes. For example, "VA-516 nr %d" with 7
// gives "VA-516 nr 7", and a %s in its place would read that number as a pointer in printf-style
// formatting.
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
    // The device sheet, the device list, the model pages, the serial and tunnel pages.
    {IDS_DEVICE_SHEET_CAPTION, u8"Konfiguracja urządzenia"},
    {IDS_DEVICE_LIST_NAME, u8"Nazwa"},
    {IDS_DEVICE_LIST_TYPE, u8"Typ"},
    {IDS_DEVICE_LIST_PATH, u8"Miejsce dołączenia"},
    {IDS_DEVICE_DELETE_PARENT, u8"Urządzenie wybrane do usunięcia: %s\n\nTo urządzenie jest punktem dołączenia dla innych urządzeń.\nJego usunięcie wymaga usunięcia również tych urządzeń zależnych.\n\nCzy na pewno chcesz usunąć urządzenie i wszystkie inne do niego dołączone urządzenia ?"},
    {IDS_DEVICE_DELETE_ALARM_OUTPUT, u8"Urządzenie wybrane do usunięcia: %s\n\nTo urządzenie używane jest jako wyjście dla alarmów.\nJego usunięcie wymaga usunięcia również tych alarmów.\n\nCzy na pewno usunąć urządzenie wraz ze wszystkimi korzystającymi z niego alarmami ?"},
    {IDS_DEVICE_DELETE, u8"Urządzenie wybrane do usunięcia: %s\n\nCzy na pewno chcesz usunąć wybrane urządzenie ?"},
    {IDS_DEVICE_PATH_CONFLICT, u8"W konfiguracji istnieje już urządzenie o identycznym miejscu dołączenia: %s"},
    {IDS_DEVICE_PATH_CONFLICT_IGNORE, u8"Czy zignorować powtórzone miejsce dołączenia urządzenia?"},
    {IDS_DEVICE_CO2A_UNKNOWN, u8"Nieznany typ miernika CO2"},
    {IDS_DEVICE_CS450_RANGE, u8"Odległość od poziomu 0 powinna znajdować się w zakresie <-20000; 20000>"},
    {IDS_DEVICE_DWK_NO_TYPE, u8"Nie wybrano typu wyświetlacza"},
    {IDS_DEVICE_GSM_PIN, u8"Kod PIN musi składać się z 4 cyfr !"},
    {IDS_DEVICE_GSM_NO_SMSC, u8"Nie podano numeru SMSC !"},
    {IDS_DEVICE_GSM_SMSC_FORMAT, u8"Zły format numeru SMSC"},
    {IDS_DEVICE_GSM_NO_POWER, u8"Nie wybrano sposobu włączania modemu !"},
    {IDS_DEVICE_GSM_NO_MODEM, u8"Nie wybrano typu modemu!"},
    {IDS_DEVICE_ODE2_NO_SPEED, u8"Nie podano maksymalnej prędkości"},
    {IDS_DEVICE_WSH_INCOMPLETE, u8"Należy uzupełnić wszystkie ustawienia"},
    {IDS_DEVICE_WXT520_ADDRESS, u8"Należy podać adres z zakresu 0-9 lub a-z lub A-Z"},
    {IDS_DEVICE_NO_SERIAL_PORT, u8"Nie wybrano portu szeregowego"},
    {IDS_DEVICE_SERIAL_INCOMPLETE, u8"Nie wybrano wszystkich ustawień portu szeregowego !"},
    {IDS_DEVICE_NO_SERIAL_PORTS_FOUND, u8"Nie znaleziono żadnego portu szeregowego."},
    {IDS_DEVICE_NO_PARENT, u8"Nie wybrano urządzenia z serwera"},
    {IDS_DEVICE_NO_PARENT_INPUT, u8"Nie wybrano wejścia dla urządzenia z serwera"},
    {IDS_DEVICE_GPRS_ID_RANGE, u8"Numer ID powinien zawierać się w przedziale <1; 65535>"},
    {IDS_DEVICE_GPRS_PASSWORD_LENGTH, u8"Hasło powinno mieć od 6 do 32 znaków długości"},
    {IDS_DEVICE_GPRS_NAME_LENGTH, u8"Nazwa powinna mieć od 3 do 14 znaków długości"},
    {IDS_SMESH_ZT516_ADDRESS, u8"Adres"},
    {IDS_SMESH_ZT516_INFO, u8"Informacje"},
    {IDS_SMESH_ZT516_LOGGER, u8"VA-516 nr %d"},
    {IDS_SMESH_ZT516_IN_USE_NAMED, u8"W użyciu (%s)"},
    {IDS_SMESH_ZT516_IN_USE, u8"W użyciu"},
    {IDS_SMESH_ZT516_RELAY, u8"rejestrator poprzedzający: nr %d"},
    {IDS_SMESH_ZT516_NONE_TICKED, u8"Należy zaznaczyć przynajmniej jeden rejestrator"},
    {IDS_SMESH_ZT516_RELAY_LOOP, u8"Błąd w konfiguracji połączenia dla rejestratora nr %d"},
    {IDS_SMESH_ZT516_RELAY_INACTIVE, u8"Brak aktywności dla rejestratora przekaźnikowego nr %d"},
    {IDS_SMESH_ZT516_INTERVAL_RANGE, u8"Okres komunikacji powinien zawierać się w przedziale <60, 1200> sekund"},
    {IDS_SMESH_ZT516_INTERVAL_SHORT, u8"Uwaga! Zbyt krótki okres komunikacji skróci żywotność baterii. Kontynuować?"},
    {IDS_SMESH_ZT516_EXT_POWER, u8"Uwaga! Ustawiono możliwość używania urządzeń przekaźnikowych bez dołączonego zewnętrznego zasilania. Kontynuować?"},
    {IDS_SMESH_ZT529_ADDRESS, u8"Adres"},
    {IDS_SMESH_ZT529_INFO, u8"Informacje"},
    {IDS_SMESH_ZT529_LOGGER, u8"VU-529 nr %d"},
    {IDS_SMESH_ZT529_IN_USE, u8"W użyciu"},
    {IDS_SMESH_ZT529_IN_USE_NAMED, u8"W użyciu (%s)"},
    {IDS_SMESH_ZT529_NONE_TICKED, u8"Należy zaznaczyć przynajmniej jeden rejestrator"},
    {IDS_SMESH_ZT529_RELAY_LOOP, u8"Błąd w konfiguracji połączenia dla rejestratora nr %d"},
    {IDS_SMESH_ZT529_RELAY_INACTIVE, u8"Brak aktywności dla rejestratora przekaźnikowego nr %d"},
    {IDS_SMESH_ZT529_INTERVAL_RANGE, u8"Okres komunikacji powinien zawierać się w przedziale <60, 1200> sekund"},
    {IDS_SMESH_ZT529_INTERVAL_SHORT, u8"Uwaga! Zbyt krótki okres komunikacji skróci żywotność baterii. Kontynuować?"},
    {IDS_SMESH_ZT529_EXT_POWER, u8"Uwaga! Ustawiono możliwość używania urządzeń przekaźnikowych bez dołączonego zewnętrznego zasilania. Kontynuować?"},
    {IDS_CUMULATIVE_POINT, u8"Pomiar%d"},
    {IDS_CUMULATIVE_NAME_TAKEN, u8"Urządzenie o takiej nazwie już istnieje. Należy podać inną nazwę urządzenia zbiorczego."},
    {IDS_CUMULATIVE_DEFAULT_NAME, u8"Zbiorcze"},
    {IDS_CUMULATIVE_NO_SWITCHES, u8"Brak zadeklarowanych urządzeń do przełączania pomiarów"},
    {IDS_CUMULATIVE_NO_VARIABLES, u8"Brak zmiennych w serwerze.\nNależy poczekać na nawiązanie komunikacji z urządzeniami."},
    {IDS_CUMULATIVE_INPUT_NUMBER, u8"Numer wejścia"},
    {IDS_CUMULATIVE_INPUT_NAME, u8"Nazwa wejścia"},
    {IDS_CUMULATIVE_NO_NAME, u8"Brak nazwy zbioru pomiarów"},
    {IDS_CUMULATIVE_NO_SWITCH, u8"Należy wybrać właściwe urządzenie"},
    {IDS_CUMULATIVE_NO_VARIABLE, u8"Należy wybrać zmienną"},
    {IDS_CUMULATIVE_INPUT_COUNT, u8"Należy podać odpowiednią liczbę wejść dla danego urządzenia"},
    {IDS_CUMULATIVE_SWITCH_TIME, u8"Czas przełączania pomiarów powinien zawierać się w przedziale <10; 3600>"},
    {IDS_CUMULATIVE_NO_INPUT_NAME, u8"Należy podać nazwy wszystkich wejść"},
    {IDS_CUMULATIVE_INPUT_NAMES_SAME, u8"Nazwy wejść muszą być różne"},
    {IDS_CUMULATIVE_SWITCH_COLUMN, u8"Urządzenie sterujące"},
    {IDS_CUMULATIVE_VARIABLE_COLUMN, u8"Zmienna pomiarowa"},
};

} // namespace

// Gives a read-only view of the table and copies no rows. The array has static storage, so the
// span stays valid after the return and the receiver may keep it for as long as the program runs.
// The array itself has internal linkage through the unnamed namespace, which makes this function
// the one way to reach it from other source files. The folder's registration calls it and passes
// the result to add_strings under the name "devcfg".
std::span<const string_row> devcfg_strings()
{
    // The array converts to a span that takes its length from the array's type, so adding or
    // removing a row needs no count to be updated. A bare pointer to the first row would lose that
    // length.
    return devcfg_rows;
}

} // namespace vqxw
