// What a site opens of itself: the views after a connect (by its devices, or the default view
// profile), the site-wide views of its cache, the disconnection notice, and the site dialogs
// reached through the site menu's commands only while they are registered, against an engine
// child.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "client/commands.h"
#include "common/cfg.h"
#include "records/device_types.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/command.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "site/site_string_ids.h"
#include "site_engine_fixture.h"
#include "site_test_host.h"
#include "ui/strings.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// --- the views after a connect -------------------------------------------------------------

std::vector<std::string> g_opened;

// A device of the menus with a type; the pseudo device is the one without a library device.
class views_device : public CSiteMenuDevice {
public:
    // The number is the device's place in the menu and is what the recorded entries carry, so a
    // test can tell which device was asked.
    views_device(int number, int type, bool pseudo = false)
        : number_(number), type_(type), pseudo_(pseudo)
    {
    }
    int GetNumber() const override { return number_; }
    QString GetName() const override { return QStringLiteral("U%1").arg(number_); }
    bool HasLibraryDevice() const override { return !pseudo_; }
    int GetType() const override { return type_; }
    // Opens nothing; it and ExecuteCommand append to g_opened, so the list keeps the order of
    // calls across all devices of a site.
    void OpenDefaultView() override { g_opened.push_back("default " + std::to_string(number_)); }
    int ExecuteCommand(int command, int, int) override
    {
        g_opened.push_back("command " + std::to_string(command) + " of " + std::to_string(number_));
        return 1;
    }

private:
    int number_, type_;
    bool pseudo_;
};

class views_host : public site_test_host {
public:
    views_host() : site_test_host("siteviews-home-") {}
    QWidget *MainWindow() override { return &window; }
    // Refuses every login request, so a test cannot stop at a prompt.
    bool AskLogin(const QString &, site_login_t *) override { return false; }
    QString DefaultProfile() override { return profile; }
    // Recorded in the same list as the device calls, so a row can show that a profile takes the
    // place of the devices' views.
    void ApplyProfile(const QString &name) override { g_opened.push_back("profile " + name.toStdString()); }
    void RefreshAll() override { ++refreshes; }
    QWidget window;
    QString profile;
    int refreshes = 0;
};

constexpr int kPlain = static_cast<int>(vqx_device_type_of("ZT652"));
constexpr int kZT620A = static_cast<int>(vqx_device_type_of("ZT620A"));
constexpr int kZT620C = static_cast<int>(vqx_device_type_of("ZT620C"));
constexpr int kZT622 = static_cast<int>(vqx_device_type_of("ZT622"));

TEST(SiteViews, StartViewsByTheDevicesOrTheDefaultProfile)
{
    struct device_t {
        int type;
        bool pseudo;
    };
    struct view_case {
        const char *what;
        std::vector<device_t> devices;
        const char *profile;
        std::vector<std::string> opened;
    };
    // Two plain devices open their default views, three open none. Once the pseudo device is
    // present the commands go to it and not to the controllers: it is registered fourth, so the
    // entries read "of 4", and the second ZT620A adds no command of its own. Type 56 next to the
    // pseudo device opens nothing. A default profile wins over the devices: two plain devices with
    // "Nocny" give just "profile Nocny".
    const view_case cases[] = {
        {"two plain devices", {{kPlain, false}, {kPlain, false}}, "", {"default 1", "default 2"}},
        {"three plain devices", {{kPlain, false}, {kPlain, false}, {kPlain, false}}, "", {}},
        {"controllers with the pseudo device",
         {{kZT620A, false}, {kZT620C, false}, {kZT620A, false}, {9990, true}},
         "",
         {"command 102 of 4", "command 104 of 4"}},
        {"a ZT622 with the pseudo device", {{kZT622, false}, {9990, true}}, "", {"command 105 of 2"}},
        {"only the controllers without views", {{56, false}, {9990, true}}, "", {}},
        {"a controller without the pseudo device", {{kZT620A, false}}, "", {"default 1"}},
        {"the default profile", {{kPlain, false}, {kPlain, false}}, "Nocny", {"profile Nocny"}},
        {"no devices", {}, "", {}},
    };
    for (const view_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Host, ids, parts and site are new for each row, and the site is declared last so that it
        // is destroyed first, while the host and parts it was given still exist.
        views_host host;
        host.profile = QString::fromUtf8(c.profile);
        engine_site_ids ids;
        CSiteMenuParts parts{ids};
        CSite site;
        site.SetHost(&host);
        site.SetParts(&parts);
        ASSERT_TRUE(site.Init("Zaklad", nullptr, "tcp:127.0.0.1:9", nullptr, nullptr, SITE_CONNECT_MANUAL, false));
        CSiteMenu *menu = parts.MenuOf(site);
        ASSERT_NE(menu, nullptr);
        int number = 0;
        // Numbers start at 1 and follow the order of the row, which is what ties "of 4" to the
        // fourth entry.
        for (const device_t &d : c.devices)
            menu->RegisterDeviceCommands(new views_device(++number, d.type, d.pseudo));
        // g_opened is shared by all rows; clearing it right before the call leaves just what
        // OpenStartViews did.
        g_opened.clear();
        parts.OpenStartViews(site);
        EXPECT_EQ(g_opened, c.opened);
        // The parts are looked up by site, so the entry is dropped while the site is still alive.
        parts.Forget(site);
    }
}

// --- against the engine --------------------------------------------------------------------

// The engine tests' host, counting the application's refreshes.
class views_engine_host : public engine_site_host {
public:
    views_engine_host() : engine_site_host("siteviews-engine-") {}
    void RefreshAll() override { ++refreshes; }
    int refreshes = 0;
};

// Holds one site connected to the engine child. The dialog and notice hooks are globals that
// outlive a test, and the handlers set in the tests capture local variables, so they are cleared
// on both sides of a test: a handler left behind would refer to variables that are gone.
class SiteViewsEngine : public vqxc_test::engine_suite<SiteViewsEngine> {
protected:
    SiteViewsEngine()
    {
        engine_site_use_window(host_);
        // The folders' registrations give some of these dialogs; each test gives its own.
        site_info_dialog.clear();
        site_messages_dialog.clear();
        site_calibrations_dialog.clear();
        site_disconnect_state.clear();
        site_disconnect_notice.clear();
    }
    ~SiteViewsEngine() override
    {
        // Runs before the members are destroyed. Some tests have already released the site
        // themselves, so this call also has to cope with a second release.
        engine_site_release(site_, parts_);
        site_info_dialog.clear();
        site_messages_dialog.clear();
        site_calibrations_dialog.clear();
        site_report_templates_dialog.clear();
        site_disconnect_state.clear();
        site_disconnect_notice.clear();
    }
    // Logs in as "adm". The returned pointer is borrowed from site_ and must not be used after
    // engine_site_release.
    CSite *connect()
    {
        site_ = engine_site_connect(*server_, host_, parts_, "adm");
        // The channel opens again at once when the restarted server answers (no pause).
        site_->channel()->restart_wait_ms = 0;
        return site_.get();
    }
    // Waits (bounded) until the sessions of earlier tests have gone, so that a write that
    // needs exclusive access meets only the site's own.
    bool only_the_site()
    {
        // A failed query counts as not yet alone and is tried again. The count includes the site's
        // own session, so 1 is the target and 0 would not do.
        return vqx_test::wait_until([&] {
            uint16_t count = 0;
            return vqxc_cmd_get_session_count(site_->channel(), nullptr, &count) == 0 && count == 1;
        });
    }
    // Finds the menu id that stands for a command, looking through the site menu first and the
    // screen menu second and taking the first match. Gives 0 when neither menu has the command.
    int id_of(int command)
    {
        for (int id : site_->Menu()->SiteMenuIds())
            if (const CSiteMapItem *item = site_->Menu()->FindMenuItem(id); item && item->command == command)
                return id;
        for (int id : site_->Menu()->ScreenMenuIds())
            if (const CSiteMapItem *item = site_->Menu()->FindMenuItem(id); item && item->command == command)
                return id;
        return 0;
    }
    bool enabled(int command)
    {
        vqxw::command_ui ui(static_cast<unsigned>(id_of(command)));
        // The command must be handled by the site even when it is disabled; an unknown command,
        // with id 0, is meant to show up here.
        EXPECT_TRUE(site_->OnUpdateCommand(id_of(command), ui)) << command;
        // A handler that sets no state at all counts as disabled.
        return ui.enabled().value_or(false);
    }

    views_engine_host host_;
    // parts_ is built on ids_, so ids_ has to stay declared before it; site_ comes last and is
    // destroyed first.
    engine_site_documents<> ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
};

// The seven site-wide views open a new document of the cache each; a template not registered
// opens nothing; a site without its cache says so only when asked.
TEST_F(SiteViewsEngine, SiteWideViewsOfTheCache)
{
    vqxw::doc_template_registry docs;
    // The ids object keeps a plain pointer to this local registry, so it is set back to null
    // before the test returns.
    ids_.docs = &docs;
    using open_fn = vqxw::document *(CSiteLogData::*)(bool);
    const std::pair<const char *, open_fn> views[] = {
        {"CViewLogDataGraph", &CSiteLogData::OpenLogDataGraph},
        {"CViewLogDataHistogram", &CSiteLogData::OpenLogDataHistogram},
        {"CViewLogDataInfoPack", &CSiteLogData::OpenLogDataInfoPack},
        {"CViewLogDataMap", &CSiteLogData::OpenLogDataMap},
        {"CViewLogDataNote", &CSiteLogData::OpenLogDataNotes},
        {"CViewLogDataReportEvent", &CSiteLogData::OpenLogDataEventReport},
        {"CViewLogDataReportVar", &CSiteLogData::OpenLogDataVarReport},
    };
    // Every view but the last has its template.
    std::vector<vqxw::doc_template *> templates;
    // Stops one short of the end: views[6], the variable report, stays without a template and
    // serves as the unregistered case below.
    for (size_t i = 0; i + 1 < std::size(views); ++i) {
        vqxw::doc_template t;
        t.document_class = QStringLiteral("CDocLogDataCache");
        t.view_class = QString::fromLatin1(views[i].first);
        t.make_document = [] { return std::make_unique<vqxw::document>(); };
        t.make_view = [](vqxw::document &) { return new QWidget; };
        // The view doubles as its own frame, so no real window frame is needed.
        t.make_frame = [](vqxw::document &, QWidget *view) { return view; };
        // The pointer returned by the registry is kept to count the documents of each template
        // later; t itself has been moved from.
        templates.push_back(docs.add(std::move(t)));
    }
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    // A cache document is named after the site's id followed by a colon, and all the views must
    // use that same name.
    const QString path = QStringLiteral("%1:").arg(site->GetId());
    for (size_t i = 0; i + 1 < std::size(views); ++i) {
        SCOPED_TRACE(views[i].first);
        vqxw::document *first = (site->LogData().*views[i].second)(true);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->path_name(), path);
        // A second call must create another document instead of returning the one already open,
        // hence two documents for the template.
        EXPECT_NE((site->LogData().*views[i].second)(true), first);
        EXPECT_EQ(templates[i]->documents().size(), 2u);
    }
    {
        vqxw::message_box_script boxes;
        // The argument true asks for a message when there is no cache. Here the cache exists and
        // the template is what is lacking, so the result is null and no box appears.
        EXPECT_EQ(site->LogData().OpenLogDataVarReport(true), nullptr);
        EXPECT_TRUE(boxes.boxes().empty());
    }
    // The documents go first, then the site whose cache they were opened on, and the registry
    // pointer last.
    docs.close_all_documents(false);
    engine_site_release(site_, parts_);
    ids_.docs = nullptr;

    // Never connected: no cache.
    CSite offline;
    // Uses the address of the running server, but nothing connects it, so the missing cache comes
    // from the site's state and not from an unreachable server.
    offline.SetHost(&host_);
    ASSERT_TRUE(offline.Init("Zaklad", "Hala", server_->local_path().c_str(), "", "",
                             SITE_CONNECT_MANUAL, false));
    vqxw::message_box_script boxes;
    // The same call is made twice with different flags: false gives null silently, true gives null
    // and a single box.
    EXPECT_EQ(offline.LogData().OpenLogDataMap(false), nullptr);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_EQ(offline.LogData().OpenLogDataMap(true), nullptr);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SITE_NO_CACHE_YET));
}

// The site commands of other parts' windows are disabled until their dialog or view is
// registered; then each opens it: the information form of the connected site, the messages,
// the calibration certificates (the changed "calibration"/"enable" written to the server), the
// report templates (the application refreshed after a change), and the logged data and active
// alarms through their templates.
TEST_F(SiteViewsEngine, SiteCommandsOpenTheRegisteredDialogs)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    // The calibration command below writes the configuration, which needs exclusive access; a
    // session lingering from an earlier test would get in its way.
    ASSERT_TRUE(only_the_site());
    const int window_commands[] = {SITE_CMD_INFO,          SITE_CMD_DATABASE,     SITE_CMD_MESSAGES,
                                   SITE_CMD_ACTIVE_ALARMS, SITE_CMD_CALIBRATIONS, SITE_CMD_PDF_REPORTS,
                                   SITE_CMD_ADD_SCREEN};
    for (int command : window_commands)
        EXPECT_FALSE(enabled(command)) << command;
    // A disabled command runs nothing (and logs nothing).
    EXPECT_TRUE(site->OnCommand(id_of(SITE_CMD_INFO)));

    std::vector<site_info_form_t> infos;
    int messages = 0;
    std::vector<int> enables;
    int templates = 0;
    site_info_dialog.set([&](QWidget *, const site_info_form_t &form) { infos.push_back(form); });
    // Adds 1 for the right site and 100 for a wrong one, so the final sum of 1 proves a single
    // call with the expected site.
    site_messages_dialog.set([&](QWidget *, CSite &s) { messages += &s == site ? 1 : 100; });
    // enable goes in and out: the value offered to the dialog is noted, then replaced by 0, and
    // setting changed is what makes the site write it to the server.
    site_calibrations_dialog.set([&](QWidget *, CSite &, int *enable, bool *changed) {
        enables.push_back(*enable);
        *enable = 0;
        *changed = true;
        return true;
    });
    // Reports a change on the first call and none on the second.
    site_report_templates_dialog.set([&](QWidget *, CSite &) { return ++templates == 1; });
    vqxw::doc_template_registry docs;
    ids_.docs = &docs;
    // Registers a template under a pair of class names and returns the registry's pointer, through
    // which the opened documents are counted at the end.
    auto add = [&](const char *doc_class, const char *view_class) {
        vqxw::doc_template t;
        t.document_class = QString::fromLatin1(doc_class);
        t.view_class = QString::fromLatin1(view_class);
        t.make_document = [] { return std::make_unique<vqxw::document>(); };
        t.make_view = [](vqxw::document &) { return new QWidget; };
        t.make_frame = [](vqxw::document &, QWidget *view) { return view; };
        return docs.add(std::move(t));
    };
    vqxw::doc_template *log = add("CDocLogDataCache", "CViewLogData");
    vqxw::doc_template *alarms = add("CDocActiveAlarms", "CViewActiveAlarms");
    // The site was connected before these hooks were set, so the enabled state has to be worked
    // out at each query and not remembered from the connect.
    for (int command : {SITE_CMD_INFO, SITE_CMD_DATABASE, SITE_CMD_MESSAGES, SITE_CMD_ACTIVE_ALARMS,
                        SITE_CMD_CALIBRATIONS, SITE_CMD_PDF_REPORTS})
        EXPECT_TRUE(enabled(command)) << command;
    // The user-screen operations are not in the program yet.
    EXPECT_FALSE(enabled(SITE_CMD_ADD_SCREEN));

    // Calibrations come last because the write makes the server restart and the channel reconnect;
    // the information and messages are opened on the first connection.
    for (int command : {SITE_CMD_INFO, SITE_CMD_MESSAGES, SITE_CMD_CALIBRATIONS})
        EXPECT_TRUE(site->OnCommand(id_of(command))) << command;
    ASSERT_TRUE(site->IsConnected()) << "connected again after the write";
    // Taken after the reconnect, so refreshes caused by connecting are not counted.
    const int refreshes = host_.refreshes;
    // The report templates run twice, once with a change and once without, and must add exactly
    // one refresh.
    for (int command : {SITE_CMD_PDF_REPORTS, SITE_CMD_PDF_REPORTS, SITE_CMD_DATABASE, SITE_CMD_ACTIVE_ALARMS})
        EXPECT_TRUE(site->OnCommand(id_of(command))) << command;
    ASSERT_EQ(infos.size(), 1u);
    const site_info_form_t &info = infos[0];
    EXPECT_EQ(info.address, site->GetAddressText());
    EXPECT_EQ(info.name, site->GetCaption(false));
    EXPECT_TRUE(info.connected);
    EXPECT_FALSE(info.hide_counters);
    EXPECT_FALSE(info.server.isEmpty());
    EXPECT_EQ(info.login.toStdString(), "adm");
    EXPECT_EQ(info.rights.toStdString(), "administrator");
    EXPECT_GT(info.connection_time, 0);
    ASSERT_NE(info.sent, nullptr);
    ASSERT_NE(info.received, nullptr);
    // The form carries pointers to the counters, so load() reads the count at this moment and not
    // the one from when the dialog was opened.
    EXPECT_GT(info.sent->load(), 0u);
    EXPECT_EQ(info.certificate_subject.toStdString(), "-") << "no TLS on the local channel";
    EXPECT_EQ(messages, 1);
    // The configuration has no such key yet, so the dialog is offered the default of 1.
    EXPECT_EQ(enables, std::vector<int>{1}) << "a configuration without the key: in use";
    EXPECT_EQ(templates, 2);
    EXPECT_EQ(host_.refreshes, refreshes + 1) << "only the change refreshes";
    EXPECT_EQ(log->documents().size(), 1u);
    EXPECT_EQ(alarms->documents().size(), 1u);

    // The server took the changed value.
    cfg_node_t copy;
    cfg_init(&copy);
    ASSERT_TRUE(site_->Config().ReadServerConfig(&copy, false, true, nullptr));
    // The fallback of 1 differs from the written 0, so a key that never reached the server fails
    // the check.
    EXPECT_EQ(cfg_get_int_at(&copy, "calibration", "enable", 1), 0);
    cfg_destroy(&copy);
    docs.close_all_documents(false);
    engine_site_release(site_, parts_);
    ids_.docs = nullptr;
}

// The disconnection notice shows while connected and its countdown runs (state 1) only.
TEST_F(SiteViewsEngine, DisconnectionNoticeWhileItsCountdownRuns)
{
    int state = 1;
    int shown = 0;
    // state is captured by reference, so the assignments below change what the site sees without
    // setting the hook again.
    site_disconnect_state.set([&](CSite &) { return state; });
    site_disconnect_notice.set([&](QWidget *, CSite &) { ++shown; });
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    site->OfferDisconnect();
    EXPECT_EQ(shown, 1);
    state = 2;
    site->OfferDisconnect();
    EXPECT_EQ(shown, 1);
    // Put back to 1 so that the lost connection is the sole reason why the next offer shows
    // nothing.
    state = 1;
    site->Disconnect(false);
    site->OfferDisconnect();
    EXPECT_EQ(shown, 1);
}

TEST(SiteViews, RightsTextsByTheHighestBit)
{
    // The highest set bit decides, whatever is below it: 8 alone reads the same as 15, and 3 is
    // named after its second bit. No bits at all means a blocked user.
    const std::pair<uint8_t, const char *> rows[] = {
        {0, "zablokowany"},       {1, "podgląd"},
        {3, "podgląd, nastawy"},  {7, "podgląd, nastawy, konfiguracja"},
        {15, "administrator"},    {8, "administrator"},
    };
    for (const auto &[rights, text] : rows)
        EXPECT_EQ(vqxw::load_string(SiteRightsTextId(rights)).toStdString(), text) << int(rights);
}

} // namespace
