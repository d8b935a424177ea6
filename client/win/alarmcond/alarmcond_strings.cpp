// The texts of the alarmcond folder, one row per string id, each text exactly as the user sees
// it; the ids are in alarmcond_string_ids.h, the folder's registration adds the rows to the lookup.
#include "alarmcond/alarmcond_string_ids.h"
#include "ui/strings.h"

namespace vqxw {

namespace {

// The u8 prefix makes the Polish letters UTF-8 whatever character set the compiler uses for plain
// literals, so a new row needs it too. Texts with %s or %u are formats that take exactly one
// argument: IDS_ALARMOUT_SMS_BAD_CHAR, for instance, gets the number as a string. A reworded text
// must keep its placeholder, since a changed kind or count would no longer match what the caller
// passes. Line breaks are part of the texts and differ between rows, "\r\n" in the deletion
// questions and "\n" in the question about an odd number length.
const string_row alarmcond_rows[] = {
    // The alarm condition records.
    {IDS_ALARM_NO_COMMUNICATION, u8"Zanik komunikacji"},
    // The alarm output definitions and their dialogs.
    {IDS_ALARMOUT_REPEAT_INTERVAL, u8"Należy podać interwał powtarzania alarmowania"},
    {IDS_ALARMOUT_DEFAULT_SUBJECT, u8"vqx: alarm"},
    {IDS_ALARMOUT_NO_SMTP_HOST, u8"Brak adresu serwera SMTP"},
    {IDS_ALARMOUT_BAD_SMTP_PORT, u8"Nieprawiłowy port SMTP"},
    {IDS_ALARMOUT_NO_SMTP_USER, u8"Brak nazwy użytkownika dla serwera SMTP"},
    {IDS_ALARMOUT_NO_SMTP_PASSWORD, u8"Brak hasła dla serwera SMTP"},
    {IDS_ALARMOUT_NO_SENDER, u8"Brak adresu e-mail nadawcy poczty"},
    {IDS_ALARMOUT_NO_RECIPIENT, u8"Brak adresu e-mail domyślego odbiorcy"},
    {IDS_ALARMOUT_NO_SUBJECT, u8"Brak domyślego tematu wiadomości"},
    {IDS_ALARMOUT_NO_TRANSPORT, u8"Brak wybranego rodzaju transportu"},
    {IDS_ALARMOUT_NO_GSM_MODEM, u8"Brak modemu GSM w serwerze"},
    {IDS_ALARMOUT_CHOOSE_MODEM, u8"Wybierz modem"},
    {IDS_ALARMOUT_NO_SMS_NUMBER, u8"Brak domyślnego numeru telefonu"},
    {IDS_ALARMOUT_SMS_BAD_CHAR, u8"W numerze '%s' występuje niedozwolony znak. Dozwolone znaki to liczby od 0 do 9, #, *, +"},
    {IDS_ALARMOUT_SMS_ODD_LENGTH, u8"Podany numer '%s' ma nietypową długość.\nNa pewno kontynuować?"},
    {IDS_ALARMOUT_SMS_LIMIT, u8"Należy podać maksymalną liczbę wiadomości SMS w zakresie <1, 20>"},
    {IDS_ALARMOUT_NO_MODEMS, u8"Brak zainstalowanych modemów"},
    {IDS_ALARMOUT_PHONE_NAME, u8"telefon"},
    {IDS_ALARMOUT_CHOOSE_PHONE, u8"Wybierz modem/telefon"},
    {IDS_ALARMOUT_NO_PHONE_NUMBER, u8"Brak domyślnego numeru telefonu alarmowego"},
    {IDS_ALARMOUT_NO_PLAY_DELAY, u8"Brak opóźnienia rozpoczęcia odtwarzania"},
    {IDS_ALARMOUT_NO_PLAY_TIME, u8"Brak czasu trwania odtwarzania"},
    {IDS_ALARMOUT_NO_AUDIO, u8"Brak dostępnych wyjść audio"},
    {IDS_ALARMOUT_SOUND_NAME, u8"dźwięk"},
    {IDS_ALARMOUT_CHOOSE_AUDIO, u8"Wybierz wyjście audio"},
    {IDS_ALARMOUT_EXEC_NAME, u8"program"},
    {IDS_ALARMOUT_NO_ZT681, u8"Brak ZT-681 w serwerze"},
    {IDS_ALARMOUT_NO_ASC105, u8"Brak urządzenia ASC105 w serwerze"},
    {IDS_ALARMOUT_NO_DWK, u8"Brak urządzenia DWK w konfiguracji"},
    {IDS_ALARMOUT_NO_ZT416, u8"Brak ZT-416 w serwerze"},
    {IDS_ALARMOUT_NO_ZT420, u8"Brak ZT-420 w serwerze"},
    {IDS_ALARMOUT_NO_ZT432, u8"Brak ZT-432 w serwerze"},
    {IDS_ALARMOUT_NO_ZT821, u8"Brak ZT-821 w serwerze"},
    {IDS_ALARMOUT_CHOOSE_ZT681, u8"Wybierz ZT-681"},
    {IDS_ALARMOUT_CHOOSE_ASC105, u8"Wybierz urządzenie"},
    {IDS_ALARMOUT_CHOOSE_DWK, u8"Wybierz urządzenie"},
    {IDS_ALARMOUT_CHOOSE_ZT416, u8"Wybierz ZT-416"},
    {IDS_ALARMOUT_CHOOSE_ZT420, u8"Wybierz ZT-420"},
    {IDS_ALARMOUT_CHOOSE_ZT432, u8"Wybierz ZT-432"},
    {IDS_ALARMOUT_CHOOSE_ZT821, u8"Wybierz ZT-821"},
    {IDS_ALARMOUT_CHOOSE_ACTION, u8"Wybierz sposób sygnalizacji zdarzenia alarmowego!"},
    {IDS_ALARMOUT_CHOOSE_RELAY, u8"Wybierz przekaźnik"},
    {IDS_ALARMOUT_POSTPONE_RANGE, u8"Wartość odroczenia alarmu powinna zawierać się w przedziale <0; 2500> sekund"},
    {IDS_ALARMOUT_PULSE_RANGE, u8"Należy wybrać okres pulsowania od 1 do 120 sekund"},
    {IDS_ALARMOUT_RELAY_ENTRY, u8"Przekaźnik %u"},
    {IDS_ALARMOUT_COLUMN_NAME, u8"Nazwa"},
    {IDS_ALARMOUT_COLUMN_INFO, u8"Informacje"},
    {IDS_ALARMOUT_PAGE_LABEL, u8"Wyjścia alarmowe dostępne w serwerze:"},
    {IDS_ALARMOUT_DELETE_USED, u8"Wyjście alarmowe: %s\r\n\r\nIstnieją alarmy które korzystają z tego wyjścia.\r\nCzy na pewno chcesz usunąć wyjście alarmowe oraz zmienić konfigurację alarmów?"},
    {IDS_ALARMOUT_DELETE, u8"Wyjście alarmowe: %s\r\n\r\nCzy na pewno chcesz je usunąć ?"},
    {IDS_ALARMOUT_NO_TRANSPORTS, u8"Serwer nie udostępnia żadnego rodzaju transportu poczty e-mail."},
    {IDS_ALARMOUT_NO_DOUT_DEVICE, u8"Brak urządzenia %s w serwerze"},
    {IDS_ALARMOUT_CHOOSE_DOUT_DEVICE, u8"Wybierz urządzenie %s"},
    {IDS_ALARMOUT_DOUT_CAPTION, u8"Wyjście alarmowe %s"},
};

} // namespace

// The one way to reach the rows from outside, since the array itself has internal linkage. A text
// added to the array is handed out without any change here, while an id that is merely declared in
// the header gets no text from this folder until a row names it.
std::span<const string_row> alarmcond_strings()
{
    // The span takes its length from the array type, so no count has to be kept in step with the
    // rows. It copies nothing and points at the array, which has static storage duration, so the
    // caller may keep the span for as long as the program runs.
    return alarmcond_rows;
}

} // namespace vqxw
