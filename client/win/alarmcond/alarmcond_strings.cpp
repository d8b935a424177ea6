// The texts of the alarmcond folder, one row per string id, each text exactly as the user sees
// it; the ids are in alarmcond_string_ids.h, the folder's registration adds the rows to the lookup.
#include "alarmcond/alarmcond_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

const string_row alarmcond_rows[] = {
    // The alarm condition records.
    {IDS_ALARM_NO_COMMUNICATION, u8"Zanik komunikacji"},
    // The alarm sheet and its lists (then the groups, the output choice and the alarm texts).
    {IDS_ALARMS_SHEET, u8"Alarmy"},
    {IDS_ALARMS_PAGE_GROUPS, u8"Grupy alarmów"},
    {IDS_ALARMS_PAGE_REPORT, u8"Raport okresowy"},
    {IDS_ALARMS_PAGE_GENERAL, u8"Alarm globalny"},
    {IDS_ALARMS_PAGE_DEVICE, u8"Alarmy dla urządzeń"},
    {IDS_ALARMS_PAGE_VAR, u8"Alarmy dla bieżących zmiennych"},
    {IDS_ALARMS_PAGE_DB, u8"Alarmy bazy danych"},
    {IDS_ALARMS_PAGE_LOG, u8"Przekroczenia w pamięci rejestracji"},
    {IDS_ALARMS_DB_NAME, u8"Nazwa alarmu"},
    {IDS_ALARMS_GROUP, u8"Grupa"},
    {IDS_ALARMS_DB_VARIABLE, u8"Zmienna"},
    {IDS_ALARMS_DB_INTERVAL, u8"Maks. intervał"},
    {IDS_ALARMS_OUTPUTS, u8"Wyjścia alarmowe"},
    {IDS_ALARMS_REACTION, u8"Reakcja na"},
    {IDS_ALARMS_DEVICE_NAME, u8"Nazwa alarmu"},
    {IDS_ALARMS_DEVICE, u8"Urządzenie"},
    {IDS_ALARMS_DEVICE_EVENT, u8"Zdarzenie"},
    {IDS_ALARMS_DEVICE_DELAY, u8"Min.czas trwania"},
    {IDS_ALARMS_GENERAL_NAME, u8"Nazwa alarmu"},
    {IDS_ALARMS_GENERAL_EXCEPTIONS, u8"Wyjątki"},
    {IDS_ALARMS_GENERAL_REACTION, u8"Reakcja na"},
    {IDS_ALARMS_LOG_NAME, u8"Nazwa alarmu"},
    {IDS_ALARMS_LOG_VARIABLE, u8"Zmienna"},
    {IDS_ALARMS_LOG_THRESHOLD, u8"Próg alarmowy"},
    {IDS_ALARMS_REPORT_NAME, u8"Nazwa alarmu"},
    {IDS_ALARMS_REPORT_INTERVAL, u8"Okres wysyłania raportów (h)"},
    {IDS_ALARMS_REPORT_PARTS, u8"Wyjątki"},
    {IDS_ALARMS_VAR_NAME, u8"Nazwa alarmu"},
    {IDS_ALARMS_VAR_VARIABLE, u8"Zmienna"},
    {IDS_ALARMS_VAR_THRESHOLD, u8"Próg al."},
    {IDS_ALARMS_VAR_HYSTERESIS, u8"Histereza"},
    {IDS_ALARMS_VAR_DELAY, u8"Min.czas trwania"},
    {IDS_ALARMS_NO_NAME, u8"<brak>"},
    {IDS_ALARMS_CONFIG_ERROR_NAME, u8"Błąd konfiguracji"},
    {IDS_ALARMS_REACTION_BOTH, u8"wyst. i zanik"},
    {IDS_ALARMS_REACTION_ON, u8"wystąpienie"},
    {IDS_ALARMS_REACTION_OFF, u8"zanik"},
    {IDS_ALARMS_GENERAL_YES, u8"tak"},
    {IDS_ALARMS_REPORT_YES, u8"tak"},
    {IDS_ALARMS_CONFIG_ERROR, u8"UWAGA! Program wykrył błąd w konfiguracji alarmów.\nNależy sprawdzić ustawienia alarmów zawierających błąd konfiguracji (ikona braku aktywności przy nazwie alarmu)"},
    {IDS_ALARMS_SELECT_DB, u8"Wybierz alarm"},
    {IDS_ALARMS_SELECT_DEVICE, u8"Wybierz alarm"},
    {IDS_ALARMS_SELECT_GENERAL, u8"Wybierz alarm"},
    {IDS_ALARMS_SELECT_LOG, u8"Wybierz alarm"},
    {IDS_ALARMS_SELECT_VAR, u8"Wybierz alarm"},
    {IDS_ALARMS_SELECT_REPORT, u8"Wybierz raport"},
    {IDS_ALARMS_CHANGED, u8"Ustawienia alarmów zostały zmienione.\nPrzed przetestowniem wyjścia alarmowego, należy wybrać przycisk 'Zastosuj'"},
    {IDS_ALARMS_REPORT_CHANGED, u8"Ustawienia raportów zostały zmienione.\nPrzed przetestowniem wyjścia alarmowego, należy wybrać przycisk 'Zastosuj'"},
    {IDS_ALARMS_OPTIONS_OUTPUT, u8"Wyjście"},
    {IDS_ALARMS_ACTIVE, u8"Aktywne"},
    // The alarm groups.
    {IDS_ALARM_GROUP_NAME_COLUMN, u8"Nazwa grupy"},
    {IDS_ALARM_GROUP_NO_NAME, u8"<brak>"},
    {IDS_ALARM_GROUP_KIND_COLUMN, u8"Typ"},
    {IDS_ALARM_GROUP_KIND_VAR, u8"Alarmy dla bieżących zmiennych"},
    {IDS_ALARM_GROUP_KIND_DEVICE, u8"Alarmy dla urządzeń"},
    {IDS_ALARM_GROUP_KIND_LOG, u8"Przekroczenia w pamięci rejestracji"},
    {IDS_ALARM_GROUP_KIND_DB, u8"Alarmy bazy danych"},
    {IDS_ALARM_GROUP_NAME_MISSING, u8"Należy podać nazwę grupy"},
    {IDS_ALARM_GROUP_NAME_CHARS, u8"Nazwa nie może zawierać następujących znaków: dwukropek, średnik, cudzysłów, apostrof, slash, backslash."},
    {IDS_ALARM_GROUP_NO_VARIABLE, u8"Nie wybrano zmiennej włączającej aktywność grupy"},
    // The output choice for one alarm.
    {IDS_ALARM_OUT_ADD_NEXT, u8"Dalej"},
    {IDS_ALARM_OUT_NOT_CHOSEN, u8"Nie wybrano wyjścia alarmowego"},
    // The groups and outputs texts of an alarm.
    {IDS_ALARM_OUTPUTS_OTHER, u8"inne"},
    {IDS_ALARM_OUTPUTS_COUNT, u8"%d szt:"},
};

} // namespace

std::span<const string_row> alarmcond_strings()
{
    return alarmcond_rows;
}

} // namespace vqxw
