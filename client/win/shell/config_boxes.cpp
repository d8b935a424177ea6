// The boxes and texts of the configuration file and of the application warnings, on the
// windows' side: the one place that ties the Qt-free classes to the message box and the
// string table.
#include "shell/config_boxes.h"

#include <QMessageBox>
#include <QString>
#include <cstdio>
#include <map>

#include "shell/app_warning.h"
#include "shell/config_tree.h"

namespace {

// The recorder lives in a function-local static and is handed out by reference, so the setter can
// assign to it and both box functions see the change at once. It starts empty, and an empty
// recorder means that real message boxes appear.
std::function<void(const ConfigBoxCall &)> &config_boxes_recorder() {
    static std::function<void(const ConfigBoxCall &)> recorder;
    return recorder;
}

// Message texts by string id, built on the first call and kept for the rest of the run. The texts
// of 4725, 4728, 5089 and 5090 hold a "%s" for an argument. An entry may have at most one, because
// config_boxes_format fills in just the first.
const std::map<unsigned, const char *> &config_boxes_texts() {
    static const std::map<unsigned, const char *> texts = {
        {41, "Brak hasła administratora"},
        {160, "Wykryto nowy alarm"},
        {161, "Są aktywne alarmy"},
        {175, "Wykryto nowy alarm"},
        {176, "Wykryto alarm globalny"},
        {382, "Różne wersje klienta i serwera."},
        {383, "Wersje programu klienta i serwera VQX powinny być takie same.\nNależy "
              "zaktualizować starszą wersję, gdyż taka sytuacja może doprowadzić do "
              "nieokreślonych błędów."},
        {574, "Należy zaktualizować program klienta VQX lub serwer VQX do nowszej wersji.\n"
              "Wszystkie wersje programu są dostępne na stronie internetowej producenta."},
        {577, "Należy otworzyć okno 'Aktywne alarmy' w celu sprawdzenia informacji o alarmie."},
        {578, "Brak nowych alarmów."},
        {579, "Wersje programu klienta i serwera VQX są takie same."},
        {580, "Nie ma aktywnych alarmów.\nInformacje o aktywnych alarmach są dostępne z menu "
              "'Serwer->Aktywne Alarmy'."},
        {581, "Należy rozwiązać przyczynę uruchamiania alarmów.\nInformacje o aktywnych "
              "alarmach są dostępne z menu 'Serwer->Aktywne Alarmy'."},
        {582, "Nie ma alarmów globalnych.\nInformacje o aktywnych alarmach są dostępne z menu "
              "'Serwer->Aktywne Alarmy'."},
        {583, "Należy sprawdzić co powoduje alarm globalny.\nW prawidłowo działającym systemie "
              "nie powinno być żadnych alarmów globalnych.\nInformacje o aktywnych alarmach są "
              "dostępne z menu 'Serwer->Aktywne Alarmy'."},
        {584, "Hasło administratora zostało skonfigurowane.\nDodatkowe informacje są dostępne "
              "po wybraniu menu 'Konfiguracja->Hasło administratora'."},
        {585, "Należy skonfigurować hasło administratora dla klienta VQX.\nZabezpieczenie to "
              "zapewnia ochronę dla ustawień dostępnych z menu 'Konfiguracja'.\nUstawienia są "
              "dostępne z menu 'Konfiguracja->Hasło administratora'."},
        {611, "Brak skonfigurowanego połączenia do serwera VQX."},
        {612, "Połączenie do serwera VQX zostało skonfigurowane."},
        {613, "Należy wybrać z menu 'Konfiguracja->Serwery'.\nW oknie Serwery należy włączyć "
              "obsługę serwera VQX na lokalnym komputerze lub dodać serwer zdalny."},
        {614, "Brak skonfigurowanej usługi systemowej."},
        {615, "Serwer działa w trybie usługi systemowej."},
        {616, "Należy wybrać z menu 'Konfiguracja->Serwery'.\nW oknie Serwery należy wybrać "
              "opcję 'Serwer uruchomiony w tle przez system Windows jako usługa systemowa'."},
        {4725, "Błąd zapisu do pliku konfiguracyjnego.\nPodany klucz jest zbyt długi:\n%s"},
        {4728, "Błąd zapisu do pliku konfiguracyjnego.\nPodana wartość jest zbyt długa:\n%s"},
        {5089, "Błąd odczytu pliku konfiguracyjnego: %s"},
        {5090, "Błąd zapisu pliku konfiguracyjnego: %s"},
        {61204, "Sprawdź aktywne alarmy"},
        {61205, "Żądanie rozłączenia z serwerem"},
        {61206, "Sprawdź aktywne alarmy"},
        {61207, "Żądanie rozłączenia z serwerem"},
        {61215, "Nie ma aktywnych alarmów."},
        {61216, "Należy wyświetlić okno 'Aktywne alarmy'."},
        {61217, "Nie ma żądania rozłączenia z serwerem."},
        {61218, "Użytkownik u którego pojawiło się okno żądania rozłączenia z serwerem powinien "
                "na jakiś czas wylogować się z serwera VQX.\nRozłączenie ma na celu umożliwienie "
                "zmian w konfiguracji przez innego użytkownika."},
    };
    return texts;
}

// Puts the argument into the text by cutting and joining, not through printf, so a percent sign in
// a path or value stays as it is. Id 5089 with "vqxc.cfg" gives "Błąd odczytu pliku
// konfiguracyjnego: vqxc.cfg".
std::string config_boxes_format(unsigned string_id, const char *argument) {
    std::string format = AppWarningString(string_id);
    std::string out;
    size_t at = format.find("%s");
    // A text without "%s" drops the argument. An unknown id also ends here, with an empty text.
    if (at == std::string::npos) return format;
    // The 2 skips the two characters of "%s". A null argument counts as empty, since adding a null
    // pointer to a std::string is undefined.
    return format.substr(0, at) + (argument ? argument : "") + format.substr(at + 2);
}

} // namespace

// An id that is not in the table gives an empty string instead of an error, so a new id needs its
// entry above or its box shows no message.
std::string AppWarningString(unsigned id) {
    const auto &texts = config_boxes_texts();
    auto it = texts.find(id);
    return it == texts.end() ? std::string() : std::string(it->second);
}

// The recorder is global and stays in force until the next call, so a test that sets one has to
// pass an empty function when it is done.
void ConfigBoxesSetRecorder(std::function<void(const ConfigBoxCall &)> recorder) {
    config_boxes_recorder() = std::move(recorder);
}

// With a recorder set, the call ends before any dialog opens and nothing waits for a click.
// Otherwise the box is modal, has no parent window and blocks the caller until it is closed. The
// code field is 0 here because warnings carry none.
void ConfigShowWarningBox(unsigned string_id, const char *argument) {
    ConfigBoxCall call{false, 0, string_id, config_boxes_format(string_id, argument)};
    if (config_boxes_recorder()) {
        config_boxes_recorder()(call);
        return;
    }
    QMessageBox::warning(nullptr, QString(), QString::fromStdString(call.text));
}

// The recorder gets the code in its own field and the text without the "Kod błędu" line, which is
// added just for the box on the screen.
void ConfigShowErrorBox(unsigned code, unsigned string_id, const char *argument) {
    ConfigBoxCall call{true, code, string_id, config_boxes_format(string_id, argument)};
    if (config_boxes_recorder()) {
        config_boxes_recorder()(call);
        return;
    }
    // The fixed part takes 15 bytes in UTF-8, where "ł" and "ę" need two each. With up to 10
    // digits and the final zero that makes 26, well within 48.
    char tail[48];
    snprintf(tail, sizeof tail, "\n\nKod błędu: %u", code);
    QMessageBox::critical(nullptr, QString(), QString::fromStdString(call.text + tail));
}
