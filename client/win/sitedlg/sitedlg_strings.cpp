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
    // The levels of warnings and the titles, descriptions and advice of a site's warnings.
    {IDS_WARNING_TEXT_17, u8"Błąd konfiguracji alarmów."},
    {IDS_WARNING_TEXT_18, u8"Błąd konfiguracji alarmów."},
    {IDS_WARNING_TEXT_19, u8"Brak konfiguracji alarmu bazy danych."},
    {IDS_WARNING_TEXT_21, u8"Błąd urządzeń."},
    {IDS_WARNING_TEXT_26, u8"Błąd konfiguracji alarmów.\nNależy sprawdzić ustawienia alarmów zawierających błąd konfiguracji (ikona braku aktywności przy nazwie alarmu). Część zdarzeń alarmowych może nie działać poprawnie."},
    {IDS_WARNING_TEXT_28, u8"Błąd konfiguracji alarmów\nNależy sprawdzić ustawienia alarmów zawierających błąd konfiguracji (ikona braku aktywności przy nazwie alarmu). Część zdarzeń alarmowych może nie działać poprawnie."},
    {IDS_WARNING_TEXT_30, u8"Błąd urządzeń.\nNależy sprawdzić, czy wszystkie urządzenia działają prawidłowo."},
    {IDS_WARNING_TEXT_31, u8"Wykryto błąd w działaniu serwera."},
    {IDS_WARNING_TEXT_53, u8"Brak konfiguracji alarmu globalnego."},
    {IDS_WARNING_TEXT_162, u8"Sprawdź komunikaty błędów"},
    {IDS_WARNING_TEXT_163, u8"Brak komunikacji z urządzeniami"},
    {IDS_WARNING_TEXT_165, u8"Błąd firmware w jednym z urządzeń"},
    {IDS_WARNING_TEXT_172, u8"Sprawdź komunikaty błędów."},
    {IDS_WARNING_TEXT_173, u8"Brak komunikacji z urządzeniami.\nNiektóre urządzenia nie komunikują się z programem. W panelu bocznym są oznaczone ikoną przekreślonej żarówki."},
    {IDS_WARNING_TEXT_174, u8"Błąd firmware w jednym z urządzeń.\nNależy wgrać nowy program do urządzenia za pomocą programu VQX. Nowy firmware mógł być skopiowany przez instalator, jest także dostępny na www.tovran.pl"},
    {IDS_WARNING_TEXT_542, u8"Jedno ze świadectw wzorcowania niedługo utraci ważność"},
    {IDS_WARNING_TEXT_543, u8"Jedno ze świadectw wzorcowania niedługo utraci ważność.\nNależy ponownie wykonać wymagane wzorcowanie.\nDodatkowe informacje są dostępne z menu Serwer->Wzorcowania"},
    {IDS_WARNING_TEXT_544, u8"Brak informacji o świadectwie wzorcowania dla jednego z urządzeń"},
    {IDS_WARNING_TEXT_545, u8"Brak informacji o świadectwie wzorcowania dla jednego z urządzeń.\nDodatkowe informacje są dostępne z menu Serwer->Wzorcowania"},
    {IDS_WARNING_TEXT_546, u8"Błąd w świadectwach wzorcowania"},
    {IDS_WARNING_TEXT_547, u8"Błąd w świadectwach wzorcowania.\nDodatkowe informacje są dostępne z menu Serwer->Wzorcowania"},
    {IDS_WARNING_TEXT_557, u8"Błąd"},
    {IDS_WARNING_TEXT_559, u8"Ostrzeżenie"},
    {IDS_WARNING_TEXT_560, u8"OK"},
    {IDS_WARNING_TEXT_562, u8"Brak błędu konfiguracji alarmów."},
    {IDS_WARNING_TEXT_563, u8"Alarmy rejestracji zostały skonfigurowane."},
    {IDS_WARNING_TEXT_564, u8"Alarm globalny został skonfigurowany."},
    {IDS_WARNING_TEXT_565, u8"Brak błędu konfiguracji alarmów."},
    {IDS_WARNING_TEXT_566, u8"Brak komunikatów błędów w pliku log. Nie zostały zarejestrowane nieprawidłowości w działaniu serwera.\nDodatkowe informacje są dostępne z menu 'Serwer->Komunikaty'."},
    {IDS_WARNING_TEXT_567, u8"Poprawna komunikacja z urządzeniami.\nWszystkie urządzenia komunikują się z programem."},
    {IDS_WARNING_TEXT_569, u8"Wszystkie urządzenia posiadają firmware obsługiwany przez program VQX."},
    {IDS_WARNING_TEXT_570, u8"Brak błędów urządzeń."},
    {IDS_WARNING_TEXT_571, u8"Nie ma brakujących świadectw wzorcowania.\nDodatkowe informacje są dostępne z menu 'Serwer->Wzorcowania'."},
    {IDS_WARNING_TEXT_573, u8"Wszystkie świadectwa wzorcowania dla dołączonych czujników są ważne przez przynajmniej 30 dni.\nDodatkowe informacje są dostępne z menu 'Serwer->Wzorcowania'."},
    {IDS_WARNING_TEXT_591, u8"Należy sprawdzić ustawienia alarmów zawierających błąd konfiguracji (ikona braku aktywności przy nazwie alarmu).\nCzęść zdarzeń alarmowych może być wyłączona lub nie działa poprawnie."},
    {IDS_WARNING_TEXT_592, u8"Należy skonfigurować alarm bazy danych dla rejestrowanych danych pomiarowych.\nAlarm bazy danych zapewni skuteczny nadzór nad rejestracją nawet w przypadku zmiany konfiguracji urządzeń.\nKonfiguracja alarmów jest dostępna z menu 'Serwer->Alarmy->Alarmy bazy danych'."},
    {IDS_WARNING_TEXT_593, u8"Należy skonfigurować alarm globalny.\nAlarm globalny informuje o nietypowych sytuacjach w działaniu serwera VQX.\nKonfiguracja alarmów jest dostępna z menu 'Serwer->Alarmy->Alarm globalny'."},
    {IDS_WARNING_TEXT_594, u8"Należy sprawdzić ustawienia alarmów zawierających błąd konfiguracji (ikona braku aktywności przy nazwie alarmu).\nNależy wybrać z menu Serwer->Alarmy."},
    {IDS_WARNING_TEXT_595, u8"Należy wybrać z menu Serwer->Komunikaty. Po zapoznaniu się z komunikatem błędu należy wybrać przycisk 'Kwituj'."},
    {IDS_WARNING_TEXT_596, u8"Należy dołączyć wszystkie urządzenia do serwera.\nPo automatycznym nawiązaniu komunikacji przy urządzeniach zniknie ikona przekreślonej żarówki."},
    {IDS_WARNING_TEXT_598, u8"Należy wgrać nowy program do urządzenia za pomocą menu urządzenia.\nNowy firmware dla urządzenia jest dostępny na stronie www.tovran.pl"},
    {IDS_WARNING_TEXT_599, u8"Nieznany błąd jednego z urządzeń.\nNależy sprawdzić, czy wszystkie urządzenia działają prawidłowo."},
    {IDS_WARNING_TEXT_600, u8"Należy ponownie wykonać wymagane wzorcowanie oraz wprowadzić dane do programu.\nDodatkowe informacje są dostępne z menu Serwer->Wzorcowania."},
    {IDS_WARNING_TEXT_601, u8"Należy wprowadzić informację o wykonanym wzorcowaniu do programu.\nDodatkowe informacje są dostępne z menu Serwer->Wzorcowania."},
    {IDS_WARNING_TEXT_602, u8"Należy sprawdzić informacje dostępne z menu Serwer->Wzorcowania."},
    {IDS_WARNING_TEXT_606, u8"Serwer wykonuje czasochłonną operację. Należy czekać do jej zakończenia."},
    {IDS_WARNING_TEXT_607, u8"Serwer nie wykonuje aktualnie żadnych czasochłonnych operacji."},
    {IDS_WARNING_TEXT_608, u8"Brak konfiguracji konta zwykłego użytkownika (nie administratora).\nDodatkowe informacje są dostępne w menu 'Serwer->Konfiguracja podstawowa->Użytkownicy'."},
    {IDS_WARNING_TEXT_617, u8"Nie dodano obsługi żadnego urządzenia."},
    {IDS_WARNING_TEXT_618, u8"Dodano obsługę urządzeń."},
    {IDS_WARNING_TEXT_619, u8"Należy dodać do konfiguracji urządzenia obsługiwane przez serwer VQX.\nOkno konfiguracji jest dostępne po wybraniu z menu 'Serwer->Konfiguracja podstawowa->Urządzenia'."},
    {IDS_WARNING_TEXT_626, u8"Skonfigurowano konta użytkowników."},
    {IDS_WARNING_TEXT_627, u8"Należy dodać do konfiguracji konto zwykłego użytkownika.\nNależy wybrać z menu 'Serwer->Konfiguracja podstawowa->Użytkownicy'."},
    {IDS_WARNING_TEXT_628, u8"Błąd konfiguracji serwera VQX."},
    {IDS_WARNING_TEXT_629, u8"Nie wykryto błędów w konfiguracji serwera VQX."},
    {IDS_WARNING_TEXT_630, u8"Należy sprawdzić błędy konfiguracji serwera VQX."},
    {IDS_WARNING_TEXT_631, u8"W pliku log włączono rejestrowanie informacji uruchomieniowych i diagnostycznych.\nPo zapisaniu oczekiwanych danych należy przywrócić mniej szczegółowy poziom rejestrowanych zdarzeń.\nDodatkowe informacje są dostępne w menu 'Serwer->Konfiguracja zaawansowana->Log'."},
    {IDS_WARNING_TEXT_632, u8"W pliku log włączono rejestrowanie zdarzeń bez informacji uruchomieniowych i diagnostycznych."},
    {IDS_WARNING_TEXT_633, u8"Po zapisaniu oczekiwanych danych (zwykle po kilku dniach) należy przywrócić mniej szczegółowy poziom rejestrowanych zdarzeń.\nNależy wybrać z menu 'Serwer->Konfiguracja zaawansowana->Log'."},
    {IDS_WARNING_TEXT_634, u8"Brak konfiguracji alarmów dla urządzeń."},
    {IDS_WARNING_TEXT_635, u8"Alarmy dla urządzeń zostały skonfigurowane."},
    {IDS_WARNING_TEXT_636, u8"Należy dodać do konfiguracji alarmy dla urządzeń, np. od zaniku komunikacji.\nNależy wybrać z menu 'Serwer->Alarmy->Alarmy dla urządzeń'."},
    {IDS_WARNING_TEXT_641, u8"Porada"},
    {IDS_WARNING_TEXT_3379, u8"Jedno z urządzeń działa w trybie serwisowym."},
    {IDS_WARNING_TEXT_3380, u8"Jedno z urządzeń działa w trybie serwisowym.\nNależy skontaktować się z serwisem firmy TOVRAN."},
    {IDS_WARNING_TEXT_3381, u8"Brak urządzeń w trybie serwisowym."},
    {IDS_WARNING_TEXT_3382, u8"Należy skontaktować się z serwisem firmy TOVRAN."},
    {IDS_WARNING_TEXT_3939, u8"Alarm(y):"},
    {IDS_WARNING_TEXT_3940, u8"Urządzenie(a):"},
    {IDS_WARNING_TEXT_4756, u8"Błąd konfiguracji w jednym z urządzeń"},
    {IDS_WARNING_TEXT_4757, u8"Błąd konfiguracji w jednym z urządzeń.\nNależy sprawdzić konfigurację urządzenia."},
    {IDS_WARNING_TEXT_4758, u8"Nie wykryto błędu konfiguracji urządzeń."},
    {IDS_WARNING_TEXT_4759, u8"Należy sprawdzić konfigurację urządzenia."},
    {IDS_WARNING_TEXT_4760, u8"Jedno z urządzeń nie działa prawidłowo"},
    {IDS_WARNING_TEXT_4761, u8"Jedno z urządzeń nie działa prawidłowo.\nNależy sprawdzić status urządzenia."},
    {IDS_WARNING_TEXT_4762, u8"Nie wykryto nieprawidłowości w działaniu urządzeń."},
    {IDS_WARNING_TEXT_4763, u8"Należy sprawdzić status urządzenia."},
};

} // namespace

std::span<const string_row> sitedlg_strings()
{
    return sitedlg_rows;
}

} // namespace vqxw
