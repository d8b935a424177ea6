// The configuration report over configuration texts: the empty configuration's defaults, a
// configuration with every section kind against its whole text (Windows-1250 bytes, CR LF),
// and the alarm output settings lines as a table.
#include <gtest/gtest.h>

#include <string>

#include "common/cfg.h"
#include "controls/cp1250.h"
#include "srvcfg/site_config_report.h"
#include "srvcfg/site_config_tree.h"
#include "vqx_test.h"

namespace {

class SiteConfigReportTest : public ::testing::Test {
  protected:
    // The parts are set through a free function, not on config, so they would outlive the test
    // that set them. Clearing them here keeps the results independent of test order.
    void TearDown() override { SiteConfigSetReportParts({}); }

    // ASSERT_EQ leaves only this helper, so after a parse error the calling test still runs on and
    // compares its report. The line and key in the message show where parsing stopped.
    void load(const std::string &text) {
        cfg_parse_error_t where{};
        ASSERT_EQ(cfg_parse_text_at(config.Tree(), text.c_str(), &where), 0)
            << "line " << where.line << " " << where.key;
    }
    // The report's bytes, and as UTF-8 with "\n" line ends (every line end checked CR LF).
    std::string report() {
        // Being non-void, this method can't use ASSERT macros; it records failures and still
        // returns the text, so the caller's comparison also gets printed.
        std::string bytes;
        config.BuildReport(nullptr, &bytes);
        std::string text = cp1250_to_utf8(bytes), out;
        for (size_t i = 0; i < text.size(); ++i) {
            // Only an LF with no CR before it gets here, because the CR branch below steps over
            // the LF of a proper pair. For "a\r\nb" the CR at 1 is checked against index 2, one
            // "\n" is added and the loop goes on at 3.
            if (text[i] == '\n')
                ADD_FAILURE() << "a line end without CR at " << i;
            if (text[i] == '\r') {
                // If the CR is the last character, text[i + 1] is the string's terminating null,
                // so the check fails without reading out of range.
                EXPECT_EQ(text[i + 1], '\n') << "a CR alone at " << i;
                ++i;
                out += '\n';
                continue;
            }
            out += text[i];
        }
        return out;
    }

    // GoogleTest builds a new fixture object for each test, so this starts without sections every
    // time.
    CSiteConfig config;
};

// The headings from the global alarms on, as they stand with no sections loaded. User variables
// differ from the rest: an empty list gives a blank line there, not "brak".
const char *const kEmptyTail = "* Alarmy globalne\nbrak\n\n"
                               "* Alarmy dla urządzeń\nbrak\n\n"
                               "* Alarmy dla zmiennych\nbrak\n\n"
                               "* Alarmy bazy danych\nbrak\n\n"
                               "* Alarmy dla pamięci rejestracji\nbrak\n\n"
                               "* Zmienne użytkownika\n\n\n"
                               "* Użytkownicy\nbrak\n\n";

TEST_F(SiteConfigReportTest, EmptyConfigurationShowsTheDefaults) {
    EXPECT_EQ(report(), std::string("Raport konfiguracji programu VQX\n\n"
                                    "Nazwa serwera: <brak nazwy>\n\n"
                                    "Automatyczny odczyt pamięci: włączony\n"
                                    "Automatyczny zapis danych do bazy danych po odczycie ręcznym: włączony\n"
                                    "Synchronizacja zegara: do czasu PC\n\n"
                                    "Archiwum danych:\n"
                                    "Katalog na archiwizowane pliki danych: <brak danych>\n"
                                    "Czas na dokończenie odczytów danych [min]: 60\n"
                                    "Okres archiwizacji danych: miesiąc\n"
                                    "Automatyczne usuwanie danych starszych niż [dni]: 365\n\n"
                                    "* Urządzenia\n\n\n"
                                    "* Wyjścia alarmowe\nbrak\n\n") +
                  kEmptyTail);
}

TEST_F(SiteConfigReportTest, EveryKindOfSectionGivesItsLines) {
    // The other folders' parts as plain stand-ins: what the report makes of their answers.
    site_config_report_parts_t parts;
    // Only t1 answers differently when the alias is asked for. The expected text therefore has an
    // alias line for t1 and none for f.
    parts.var_display_name = [](CSite *, const char *name, bool with_alias) {
        const std::string plain = std::string("[") + name + "]";
        return with_alias && std::string(name) == "t1" ? plain + " piec" : plain;
    };
    // An empty answer means the kind is unknown; the report is then expected to show the raw type,
    // as with XYZ.
    parts.device_kind_name = [](const char *type) {
        return std::string(type) == "ZT652" ? std::string("Rejestrator ZT-652") : std::string();
    };
    parts.path_text = [](CSite *, const char *path) { return std::string("<") + path + ">"; };
    // Both states default to 1, so an alarm that sets neither reads "wystąpienia i zaniku". The
    // line ends in CR LF because it goes into the report as it is, and report() rejects a bare LF.
    parts.alarm_condition = [](CSite *, const CSiteConfig &c, const cfg_node_t *alarm,
                               const char *type) {
        site_config_report_alarm_t r;
        r.loaded = true;
        r.lines = std::string("kind ") + type + "\r\n";
        r.state_on = cfg_get_int(c.Tree(), alarm, "state_on", 1) != 0;
        r.state_off = cfg_get_int(c.Tree(), alarm, "state_off", 1) != 0;
        return r;
    };
    // A missing value comes back as null, which std::string must not be built from. The empty
    // answer is what yields "<tylko rejestracja>".
    parts.outputs_text = [](const CSiteConfig &c, const cfg_node_t *alarm) {
        const char *out = cfg_get_value(c.Tree(), alarm, "outs");
        return std::string(out != nullptr ? out : "");
    };
    SiteConfigSetReportParts(parts);
    // Several entries are there for what the report leaves out or reorders. Devices 2 and 3 and
    // the nameless user_var/3 get no block. Device alarms come out by name, not number: the
    // unnamed 13, then Zanik A (12), then Zanik B (11). Alarm 14 has valid 0, so an error line
    // replaces its condition. Clock value 7 shows as "<?>", and an empty login reads "<brak>" just
    // like a missing one.
    load("/site\nalias \"Chłodnia\"\nauto_log_read 0\nauto_log_archive 0\nauto_sync_clock 7\n"
         "/archive\ndir /srv/archiwum\ndelay 15\nperiod w\npurge_time 30\n"
         "/device/1\nname Piec\ntype ZT652\npath demo:\n"
         "/device/2\nname Licznik\ntype CUMULATIVE\n"
         "/device/3\nname Wzorzec\ntype CAL_AERO\n"
         "/device/4\nname Inny\ntype XYZ\npath device:Piec/1\n"
         "/device/5\nname Bez\n"
         "/alarm/out/1\nname Buzer\ntype ZT420\nbuzzer_postpone 3\nrelay 0\n"
         "/alarm/out/2\nname Poczta\ntype email\nsender alarm@x\nrepeat 5\n"
         "/alarm/out/3\ntype ZT416\n"
         "/alarm/action/10\ntype general\nalarm_name Ogólny\n"
         "/alarm/action/11\ntype device\nalarm_name \"Zanik B\"\nstate_on 0\nouts Buzer\n"
         "/alarm/action/12\ntype device\nalarm_name \"Zanik A\"\noff 1\nstate_off 0\n"
         "/alarm/action/13\ntype device\nstate_on 0\nstate_off 0\n"
         "/alarm/action/14\ntype var\nalarm_name Zły\nvalid 0\n"
         "/alarm/action/15\ntype log\nalarm_name Pamięć\nstate_on 0\n"
         "/user_var/1\nname t1\ntype 1\ninfo i\nlog 600\n"
         "/user_var/2\nname f\ntype 2\ninfo x\nfunction X1*1.8+32\n"
         "/user_var/3\ntype 1\n"
         "/user_var2/0\nfunction_var demo:/t\n"
         "/user/1\nlogin ala\nname \"Ala Kot\"\nrights a\n"
         "/user/2\nrights x\n"
         "/user/3\nlogin \"\"\nrights e\n");
    const std::string got = report();
    // Postpone values are shown times ten, so buzzer_postpone 3 reads 30 s; a buzzer or relay that
    // is off shows "brak" instead.
    const std::string want =
        "Raport konfiguracji programu VQX\n\n"
        "Nazwa serwera: Chłodnia\n\n"
        "Automatyczny odczyt pamięci: brak\n"
        "Automatyczny zapis danych do bazy danych po odczycie ręcznym: brak\n"
        "Synchronizacja zegara: <?>\n\n"
        "Archiwum danych:\n"
        "Katalog na archiwizowane pliki danych: /srv/archiwum\n"
        "Czas na dokończenie odczytów danych [min]: 15\n"
        "Okres archiwizacji danych: tydzień\n"
        "Automatyczne usuwanie danych starszych niż [dni]: 30\n\n"
        "* Urządzenia\n"
        "Nazwa urządzenia: Piec\nTyp urządzenia: Rejestrator ZT-652\nŚcieżka: <demo:>\n\n"
        "Nazwa urządzenia: Inny\nTyp urządzenia: XYZ\nŚcieżka: <device:Piec/1>\n\n"
        "Nazwa urządzenia: Bez\nTyp urządzenia: \nŚcieżka: <>\n\n"
        "* Wyjścia alarmowe\n"
        "Nazwa: Buzer\nTyp: ZT420\nUstawienia: buzer: włączony, odraczanie [s]: 30, "
        "przekaźnik: wyłączony, odraczanie [s]: brak\n\n"
        "Nazwa: Poczta\nTyp: email\nUstawienia: transport: <?>, nazwa nadawcy: <?>, "
        "email nadawcy: alarm@x, do: <?>, temat: <?>, powtarzaj co [min]: 5\n\n"
        "Nazwa: <brak>\nTyp: ZT416\n\n\n"
        "* Alarmy globalne\n"
        "Nazwa: Ogólny\nkind general\nSygnalizacja alarmu w momencie: wystąpienia i zaniku\n"
        "Wyjścia alarmowe: <tylko rejestracja>\n\n"
        "* Alarmy dla urządzeń\n"
        "Nazwa: <brak>\nkind device\nSygnalizacja alarmu w momencie: \n"
        "Wyjścia alarmowe: <tylko rejestracja>\n\n"
        "Nazwa: Zanik A\nAktywny: nie\nkind device\nSygnalizacja alarmu w momencie: wystąpienia\n"
        "Wyjścia alarmowe: <tylko rejestracja>\n\n"
        "Nazwa: Zanik B\nkind device\nSygnalizacja alarmu w momencie: zaniku\n"
        "Wyjścia alarmowe: Buzer\n\n"
        "* Alarmy dla zmiennych\n"
        "Nazwa: Zły\nBłąd konfiguracji alarmu\n\n\n"
        "* Alarmy bazy danych\nbrak\n\n"
        "* Alarmy dla pamięci rejestracji\n"
        "Nazwa: Pamięć\nkind log\nSygnalizacja alarmu w momencie: zaniku\n"
        "Wyjścia alarmowe: <tylko rejestracja>\n\n"
        "* Zmienne użytkownika\n"
        "Nazwa zmiennej: [t1]\nAlias zmiennej: [t1] piec\nTyp zmiennej: Zmienna użytkownika\n"
        "Interwał rejestracji: 600\n\n"
        "Nazwa zmiennej: [f]\nTyp zmiennej: Funkcja\nFunkcja: X1*1.8+32\nArgument demo:/t\n\n\n"
        "* Użytkownicy\n"
        "Login: ala\nPełna nazwa: Ala Kot\nUprawnienia: administrator\n\n"
        "Login: <brak>\nPełna nazwa: <brak>\nUprawnienia: x\n\n"
        "Login: <brak>\nPełna nazwa: <brak>\nUprawnienia: WWW\n\n\n";
    EXPECT_EQ(got, want);
}

TEST_F(SiteConfigReportTest, AlarmOutputSettingsLines) {
    // The section holds only the body lines; the loop puts the "/o" header in front. The flag is
    // the expected return value and the line the expected text.
    struct row {
        const char *section;
        bool described;
        const char *line;
    };
    // The rows fix defaults and precedence. A missing buzzer or relay key counts as on, and
    // from_email wins over sender. A repeat of 0 adds nothing, and exec shows no repeat even when
    // it is set. A phone without play_delay reports no call detection; with one, it shows the
    // delay. The last three rows, two types without a description and one section without a type,
    // expect false.
    const row rows[] = {
        {"type ZT420\nbuzzer 0\nrelay_postpone 2\n", true,
         "buzer: wyłączony, odraczanie [s]: brak, przekaźnik: włączony, odraczanie [s]: 20"},
        {"type ZT821\noutput 2\n", true, "wyjście alarmowe: Przekaźnik 2"},
        {"type ZT821\n", true, "wyjście alarmowe: brak"},
        {"type sound\ndevice hw0\nrepeat 0\n", true, "urządzenie: hw0, dźwięk: <?>"},
        {"type phone\nmodem m\nplay_time 9\ndefault_number 123\ndefault_sound s\nrepeat 2\n", true,
         "modem: m, brak detekcji stanu połączenia, czas odtwarzania: 9, numer: 123, dźwięk: s, "
         "powtarzaj co [min]: 2"},
        {"type phone\nplay_delay 3\n", true,
         "modem: <?>, opóźnienie odtwarzania: 3, czas odtwarzania: <?>, numer: <?>, dźwięk: <?>"},
        {"type email\nfrom_email a@b\nsender c@d\nmode smtp\n", true,
         "transport: smtp, nazwa nadawcy: <?>, email nadawcy: a@b, do: <?>, temat: <?>"},
        {"type ZT438SMS\ndefault_action sms\nrepeat 1\n", true, "sms, powtarzaj co [min]: 1"},
        {"type GSM\n", true, "<?>"},
        {"type exec\ncmd /bin/true\nrepeat 4\n", true, "program: /bin/true"},
        {"type ZT424DOUT\n", false, ""},
        {"type nowy\n", false, ""},
        {"name x\n", false, ""},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.section);
        CSiteConfig c;
        // A parse failure here ends the whole test, so the rows after it don't run.
        ASSERT_EQ(cfg_parse_text(c.Tree(), (std::string("/o\n") + r.section).c_str()), 0);
        // The preset text must be gone afterwards even when the call returns false, since those
        // rows expect an empty string.
        std::string text = "<brak>";
        EXPECT_EQ(CSiteConfig::DescribeAlarmOutput(c.Tree(), cfg_find_node(c.Tree(), nullptr, "o"),
                                                   &text),
                  r.described);
        EXPECT_EQ(text, r.line);
    }
}

} // namespace
