// The site's configuration report command against a vqxdnt child: the registered builder reads
// the server's configuration, and the chosen file holds the report in Windows-1250 with CR LF,
// the variable alarm with its condition and output names.
#include <gtest/gtest.h>

#include <QString>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "controls/cp1250.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// Runs the whole report path, from a server's stored configuration to the bytes of a file on disk.
// The options give the server child its configuration rows, and the test connects a site to that
// server through the fixture's host and menu parts. A replaced file chooser then supplies the
// target path, ConfigReport writes there, and the file is read back and checked first as raw
// bytes, then as UTF-8. The chooser is state outside the fixture, so the destructor resets it.
class AlarmReportEngine : public vqxc_test::engine_suite<AlarmReportEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        // Each row is section, key, value. The alarm's cfg_id 1 refers to the output's id key, not
        // to its section number 20, and this link is what puts "Mail" in the alarm's output line.
        o.rows = {{"site", "alias", "Chłodnia"},
                  {"alarm/out/20", "id", "1"},
                  {"alarm/out/20", "name", "Mail"},
                  {"alarm/out/20", "type", "email"},
                  {"alarm/out/20", "from_email", "vqx@example.com"},
                  {"alarm/action/40", "type", "var"},
                  {"alarm/action/40", "alarm_name", "Temp"},
                  {"alarm/action/40", "var_name", "demo/T"},
                  {"alarm/action/40", "var_cond", ">"},
                  {"alarm/action/40", "var_value", "25"},
                  {"alarm/action/40", "var_hysteresis", "2"},
                  {"alarm/action/40", "state_off", "0"},
                  {"alarm/action/40/out_cfg/1", "cfg_id", "1"}};
        return o;
    }

protected:
    AlarmReportEngine() { engine_site_use_window(host_); }
    ~AlarmReportEngine() override
    {
        // The installed chooser holds a reference to a local of the test body, which is gone by
        // now, so it is dropped before the site is released.
        SiteSetSaveFileChooser({});
        engine_site_release(site_, parts_);
    }

    // Order matters: parts_ is built from ids_, and site_ comes last so that it is destroyed
    // before the objects it was connected with.
    engine_site_host host_{"alarmreport-home-"};
    engine_site_ids ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
};

} // namespace

TEST_F(AlarmReportEngine, ReportOfTheServersConfigurationWrittenToTheChosenFile)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();
    ASSERT_TRUE(SiteConfigReportAvailable()); // the folder's registration
    const std::string target = (host_.dir.path() / "raport.txt").string();
    SiteSetSaveFileChooser([&](QWidget *, const QString &, const QString &) {
        return QString::fromStdString(target);
    });
    // Must exist before ConfigReport runs, so that a message box raised there is recorded; each
    // one then fails the test with its text.
    vqxw::message_box_script boxes;
    EXPECT_TRUE(site_->Config().ConfigReport()) << server_->output();
    for (const auto &b : boxes.boxes())
        ADD_FAILURE() << b.text.toStdString();

    // Binary mode keeps CR LF as written; text mode on Windows would hide the CR.
    std::ifstream in(target, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Single-byte text: "ł" is 0xB3, every line ended by CR LF.
    EXPECT_NE(bytes.find("Nazwa serwera: Ch\xB3odnia\r\n\r\n"), std::string::npos);
    for (size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && bytes[at - 1] == '\r') << "at " << at;
    const std::string text = cp1250_to_utf8(bytes);
    EXPECT_EQ(text.rfind("Raport konfiguracji programu VQX\r\n\r\n", 0), 0u);
    // Only from_email is configured for this output, so the other settings are expected as <?>.
    EXPECT_NE(text.find("Nazwa: Mail\r\nTyp: email\r\nUstawienia: transport: <?>, nazwa nadawcy: "
                        "<?>, email nadawcy: vqx@example.com, do: <?>, temat: <?>\r\n\r\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("* Alarmy dla zmiennych\r\nNazwa: Temp\r\nNazwa zmiennej: "), std::string::npos)
        << text;
    // With state_off 0 the signalling line names only the onset, "wystąpienia".
    EXPECT_NE(text.find("Warunek: > 25\r\nHistereza: 2\r\nSygnalizacja alarmu w momencie: "
                        "wystąpienia\r\nWyjścia alarmowe: Mail\r\n\r\n* Alarmy bazy danych"),
              std::string::npos)
        << text;
}
