// The texts of the climate controllers' folder, one row per string id, each text exactly as the
// user sees it; the ids are in climate_string_ids.h.
#include "climate/climate_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

// Pairs each string id with its UTF-8 Polish text; climate_strings() exposes the rows and the
// folder's registration passes them to add_strings under "climate". Rows are grouped by sheet, not
// sorted by id. An alias id shares its row: IDS_ZT620C_SETTINGS_TITLE equals
// IDS_ZT620D_SETTINGS_CAPTION (1488), so a row for it would enter 1488 twice. Keep printf
// placeholders in number, order and type: the firmware question takes five hexadecimal values, so
// 1, 5, 10, 11, 12 read "1.5  (0a.0b.000c)", %-2x padding the 5 with a space. In file filters ";;"
// separates the choices and the parentheses hold the pattern.
const string_row climate_rows[] = {
    // The ZT620 controllers' check.
    {IDS_ZT620_NO_PROGRAM,
     u8"Brak połączenia z regulatorem ZT-620 lub brak właściwego oprogramowania w regulatorze"},
    // The self-tuning experiment's warning.
    {IDS_AUTO_TUNING_RATIO_OUT_OF_RANGE,
     u8"Stosunek To do Tau poza dopuszczalnym zakresem (0.03;0.8).\nWyliczone nastawy mogą odbiegać od nastaw optymalnych."},
    // The ZT620 advanced settings sheet and the ZT620D settings sheet.
    {IDS_ZT620_ADVANCED_CAPTION, u8"Ustawienia zaawansowane"},
    {IDS_ZT620D_SETTINGS_CAPTION, u8"Ustawienia"},
    {IDS_ZT620_PREHEAT_ORDER,
     u8"Temperatura włączenia nagrzewnicy wstępnej nie może być większa od temperatury wyłączenia"},
    {IDS_ZT620_AIR_CLOSE_ORDER,
     u8"Temperatura zamknięcia dopływu powietrza nie może być większa od temperatury otwarcia"},
    {IDS_ZT620_FAN_OFF_ORDER,
     u8"Temperatura wyłączenia wentylacji powinna być nie większa niż temperatura zamknięcia dopływu powietrza"},
    {IDS_ZT620_RESTORE_DEFAULTS,
     u8"Czy na pewno przywrócić ustawienia domyślne dla wszystkich parametrów regulacyjnych RH,T,CO2 ?"},
    {IDS_ZT620_FREON_ORDER,
     u8"Temperatura zamknięcia chłodnicy freonowej musi być niższa od temperatury otwarcia !"},
    {IDS_ZT620_V1_PREHEAT_ORDER,
     u8"Temperatura włączenia nagrzewnicy wstępnej nie może być większa od temperatury wyłączenia"},
    // The ZT620A settings sheet and the ZT620C settings and set-up sheets.
    {IDS_ZT620_SETTINGS_TITLE, u8"Ustawienia podstawowe"},
    {IDS_ZT620C_SETUP_TITLE, u8"Ustawienia sprzętowe"},
    {IDS_ZT620_SUBPHASE_NONE, u8"brak"},
    {IDS_ZT620_PHASE_OFF, u8"wyłączenie"},
    {IDS_ZT620C_PHASE_FERMENT_1, u8"fermentacja 1"},
    {IDS_ZT620C_PHASE_FERMENT_2, u8"fermentacja 2"},
    {IDS_ZT620_PHASE_GROWTH, u8"przerost grzybni"},
    {IDS_ZT620_PHASE_SHOCK, u8"szok"},
    {IDS_ZT620_PHASE_CROPPING, u8"plonowanie"},
    {IDS_ZT620_PHASE_COOKING, u8"gotowanie"},
    {IDS_ZT620_SUBPHASE_DRYING, u8"osusz. po podl."},
    {IDS_ZT620_SUBPHASE_GASSING, u8"gazowanie"},
    {IDS_ZT620_PHASE_THAWING, u8"rozmrażanie"},
    // The ZT620 controllers' device objects, their dialogs and the program upload.
    {IDS_ZT620_CMD_FACTORY, u8"Przywrócenie nastaw fabrycznych"},
    {IDS_ZT620_Q_FACTORY,
     u8"Przywrócenie nastaw fabrycznych spowoduje ustawienie wszystkich parametrów regulatora "
     u8"ORAZ KALIBRACJI na wartości programowane fabrycznie. Spowoduje to utratę nastaw i "
     u8"kalibracji wprowadzonych przez użytkownika.\r\n\r\nCzy na pewno przywrócić nastawy "
     u8"fabryczne ?"},
    {IDS_ZT620_CMD_SAVE_FILE, u8"Zapis ustawień do pliku"},
    {IDS_ZT620_CMD_LOAD_FILE, u8"Odczyt ustawień z pliku"},
    {IDS_ZT620_CMD_ADVANCED, u8"Ustawienia zaawansowane"},
    {IDS_ZT620_CMD_SETUP, u8"Ustawienia sprzętowe"},
    {IDS_ZT620_FILE_INFO_FAILED, u8"Błąd odczytu informacji o pliku"},
    {IDS_ZT620_FILE_BAD_LENGTH, u8"Plik ma niewłaściwą długość"},
    {IDS_ZT620_FILE_READ_FAILED, u8"Błąd odczytu pliku"},
    {IDS_ZT620_FILE_NO_PROGRAM, u8"Zadany plik nie zawiera programu dla danej wersji regulatora"},
    {IDS_ZT620_CO2_VOLTS_TOO_CLOSE,
     u8"Zbyt mała różnica napięć pomiędzy punktami kalibracyjnymi !\nPowtórz procedurę "
     u8"kalibracji."},
    {IDS_ZT620_CO2_PPM_TOO_CLOSE,
     u8"Zbyt mała różnica stężęń CO2 pomiędzy punktami kalibracyjnymi !\nPowtórz procedurę "
     u8"kalibracji."},
    {IDS_ZT620_Q_ERASE, u8"Czy na pewno chcesz skasować pamięć rejestracji\nw regulatorze '%s' ?"},
    {IDS_ZT620A_GROUP_RH_T, u8"RH - T"},
    {IDS_ZT620A_GROUP_SUBSTRATE, u8"T podłoża"},
    {IDS_ZT620A_GROUP_OUTPUTS, u8"wyjścia"},
    {IDS_ZT620A_GROUP_CO2, u8"CO2"},
    {IDS_ZT620C_GROUP_INLET, u8"T wlot/wylot"},
    {IDS_ZT620C_GROUP_COMPOST, u8"T kompostu"},
    {IDS_ZT620C_GROUP_O2, u8"O2"},
    {IDS_ZT620C_GROUP_OUTPUTS, u8"wyjścia"},
    {IDS_ZT620A_Q_END_CYCLE,
     u8"Hala: %s\n\nCzy na pewno chcesz zakończyć cykl uprawy i przenieść dane do archiwum ?"},
    {IDS_ZT620A_CMD_SETTINGS, u8"Ustawienia podstawowe"},
    {IDS_ZT620C_Q_END_CYCLE,
     u8"%s:\n\nCzy na pewno chcesz zakończyć cykl fermentacji i przenieść dane do archiwum ?"},
    {IDS_ZT620_ALARM_RH, u8"Alarm wilgotności"},
    {IDS_ZT620_ALARM_T_DRY, u8"Alarm T powietrza (suchy)"},
    {IDS_ZT620_ALARM_T_WET, u8"Alarm T powietrza (mokry)"},
    {IDS_ZT620_ALARM_T_SUBSTRATE, u8"Alarm T podłoża (średnia)"},
    {IDS_ZT620_ALARM_T_SUBSTRATE1, u8"Alarm T podłoża 1"},
    {IDS_ZT620_ALARM_T_SUBSTRATE2, u8"Alarm T podłoża 2"},
    {IDS_ZT620_ALARM_T_SUBSTRATE3, u8"Alarm T podłoża 3"},
    {IDS_ZT620_ALARM_T_SUBSTRATE4, u8"Alarm T podłoża 4"},
    {IDS_ZT620_ALARM_T_HEATER, u8"Alarm T nagrzewnicy"},
    {IDS_ZT620_ALARM_T_COOLER, u8"Alarm T chłodnicy"},
    {IDS_ZT620_ALARM_CO2, u8"Alarm CO2"},
    {IDS_ZT620_NO_PROGRAM_LOADED, u8"brak programu"},
    {IDS_ZT620_VERSION_UNKNOWN, u8"nieznana"},
    {IDS_ZT620A_CMD_TUNING, u8"Samostrojenie"},
    {IDS_ZT620A_REQ_AVERAGES, u8"Odczyt średnich wartości ..."},
    {IDS_ZT620_FLASH_ZEROING, u8"Zerowanie pamięci FLASH ..."},
    {IDS_ZT620_FLASH_ZEROED, u8"Pamięć FLASH wyzerowana"},
    {IDS_ZT620_FLASH_ZERO_FAILED, u8"Błąd zerowania pamięci FLASH"},
    {IDS_ZT620_FLASH_ERASING, u8"Kasowanie pamięci FLASH ..."},
    {IDS_ZT620_FLASH_ERASED, u8"Pamięć FLASH skasowana"},
    {IDS_ZT620_FLASH_ERASE_FAILED, u8"Błąd kasowania pamięci FLASH"},
    {IDS_ZT620_FLASH_PROGRAMMING, u8"Programowanie pamięci FLASH ..."},
    {IDS_ZT620_FLASH_PROGRAM_FAILED_AT, u8"Błąd programowania pamięci FLASH"},
    {IDS_ZT620_FLASH_PROGRAM_FAILED, u8"Błąd programowania pamięci FLASH"},
    {IDS_ZT620_FLASH_VERIFYING, u8"Weryfikacja pamięci FLASH ..."},
    {IDS_ZT620_FLASH_PROGRAMMED, u8"Pamięć FLASH zaprogramowana poprawnie"},
    {IDS_ZT620_FLASH_VERIFY_FAILED, u8"Błąd weryfikacji pamięci FLASH"},
    {IDS_ZT620_FLASH_COMPRESSING, u8"Kompresja danych do zapisu"},
    {IDS_ZT620_FLASH_RESTARTING, u8"Restart regulatora ..."},
    {IDS_ZT620_Q_FIRMWARE,
     u8"Program do zaladowania: wersja %x.%-2x (%02x.%02x.%04x)\r\n\r\nCzy na pewno chcesz "
     u8"załadować ten program ?"},
    {IDS_ZT620D_GROUP_RH_T, u8"RH - T"},
    {IDS_ZT620D_GROUP_MEDIA, u8"T mediów"},
    {IDS_ZT620D_GROUP_HUMIDIFYING, u8"nawilżanie"},
    {IDS_ZT620E_CMD_SETTINGS, u8"Ustawienia"},
    {IDS_ZT620E_CMD_PID, u8"Nastawy PID"},
    {IDS_ZT620E_CMD_SCHEDULER, u8"Cykle pracy"},
    {IDS_ZT620_FIRMWARE_FILTER, u8"Plik programu ZT620 (*.ovl);;Wszystkie pliki (*)"},
    {IDS_ZT620_SETTINGS_OPEN, u8"Odczyt ustawień: wybierz plik"},
    {IDS_ZT620E_SET_FILTER, u8"Plik ustawień (*.set);;Wszystkie pliki (*)"},
    // The ZT620E settings and PID sheets, the work-cycle step dialog.
    {IDS_ZT620E_SETTINGS_CAPTION, u8"Ustawienia"},
    {IDS_ZT620E_PID_CAPTION, u8"Nastawy PID"},
    {IDS_ZT620E_STEP_NO_FILE, u8"Brak nazwy pliku z ustawieniami !"},
    {IDS_ZT620E_STEP_CHOOSE_TITLE, u8"Wybierz plik"},
};

} // namespace

// The array converts to a span that takes its length from the array's own bound, so a row added to
// the table is included with no count to update. Nothing is copied: the span points at the rows
// themselves, which have static storage, so it stays valid after the call returns and for as long
// as the program runs. The table sits in an unnamed namespace, which makes this function the way
// in for other sources, and the const element type keeps them from changing a row. The ids header
// only forward-declares string_row, so a caller that reads the rows also needs ui/strings.h.
std::span<const string_row> climate_strings() { return climate_rows; }

} // namespace vqxw
