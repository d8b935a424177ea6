// The dynamic commands of a site: registration order and ids, the menus built from the
// records, and the commands coming back to their site, against a vqxdnt child on loopback.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "controls/app_warning.h"
#include "controls/client_config.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/site_menu.h"
#include "ui/command.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "site/site_string_ids.h"
#include "ui/strings.h"
#include "site_test_host.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the main window. A lost connection arrives here as a window message whose lparam
// carries the CSite pointer, and the site is disconnected from the window's message handler.
class sitemenu_window : public vqxw::window<QWidget> {
public:
    intptr_t on_message(unsigned msg, uintptr_t, intptr_t lparam) override
    {
        // Other messages are left alone. The cast relies on the sender putting a live CSite into
        // lparam, so a site must not be destroyed while such a message for it can still arrive.
        if (msg == vqxw::WM_SITE_LOST)
            reinterpret_cast<CSite *>(lparam)->Disconnect(true);
        return 0;
    }
};

// Answers a site's questions with fixed values. AskLogin declines, so a test that connects has to
// give the login and the digest to make_site or AddSite itself.
class sitemenu_site_host : public site_test_host {
public:
    sitemenu_site_host() : site_test_host("sitemenu-home-") {}
    QWidget *MainWindow() override { return &window; }
    bool StartLocalService() override { return true; }
    bool SaveSites() override { return true; }
    bool AskLogin(const QString &, site_login_t *) override { return false; }

    // The same window serves MainWindow() and the progress frame link set by the fixture.
    sitemenu_window window;
};

// Ids handed out from 40000 upwards, the lowest free first; notes the site commands run.
class sitemenu_ids : public CSiteMenuHost {
public:
    // The set's insert does the search: it fails for an id already taken, so the first success is
    // the lowest free id. The bound is inclusive, so the default limit of 5999 covers 40000 to
    // 45999. Returns 0 when the range is used up, which the menu code takes as "no id".
    int AllocateCommandId() override
    {
        for (int id = 40000; id <= 40000 + limit; ++id)
            if (used.insert(id).second)
                return id;
        return 0;
    }
    // An id given back is the next one handed out if it is the lowest free, so tests can tell from
    // the numbers whether records were released.
    void ReleaseCommandId(int id) override { used.erase(id); }
    std::vector<QString> ScreenNames(CSite &) override { return screens; }
    // Runs nothing: the command and its text are noted, and true reports the command as handled.
    bool RunSiteCommand(CSite &, int command, const QString &text) override
    {
        ran.push_back({command, text});
        return true;
    }
    // Every other part's window is there.
    bool HasSiteCommand(CSite &, int) override { return true; }
    // Null until a test sets docs; the tests that leave it so open no documents.
    vqxw::doc_template_registry *Documents() override { return docs; }
    std::set<int> used;
    // Largest offset from 40000 that may be handed out. Tests lower it to used.size() - 1 to
    // exhaust the range: with 30 ids taken from 40000 without a gap, a limit of 29 leaves none
    // free.
    int limit = 5999;
    // Not owned. It points at a registry local to one test, which must set it back to null before
    // that registry goes.
    vqxw::doc_template_registry *docs = nullptr;
    std::vector<QString> screens;
    // Command and text of each call in call order, so back() is the latest one.
    std::vector<std::pair<int, QString>> ran;
};

// A device with a command table of its own; notes what it executes.
class sitemenu_device : public CSiteMenuDevice {
public:
    // With library set to false the device plays the site's pseudo device, which the devices menu
    // lists last.
    sitemenu_device(int number, std::vector<site_command_row_t> rows, bool library = true)
        : number_(number), library_(library), rows_(std::move(rows))
    {
        // GetCommandTable hands out a bare pointer without a length, so the table is closed with a
        // default-constructed row. Without it a reader would run past the end of the vector.
        rows_.push_back(site_command_row_t{});
    }
    int GetNumber() const override { return number_; }
    QString GetName() const override { return QStringLiteral("Urz %1").arg(number_); }
    bool HasLibraryDevice() const override { return library_; }
    // The pointer stays valid for the device's lifetime because rows_ changes only in the
    // constructor.
    const site_command_row_t *GetCommandTable() const override { return rows_.data(); }
    QString GetCommandCaption(int command, int argument) const override
    {
        // Makes captions that name their row: command 20 with argument 2 reads "K20/2", so the
        // expected menu texts show which variant landed where.
        return QStringLiteral("K%1/%2").arg(command).arg(argument);
    }
    int ExecuteCommand(int command, int variant, int argument) override
    {
        executed.push_back({command, variant, argument});
        return 1;
    }
    // Command 66 is the one this device reports as disabled.
    bool IsCommandEnabled(int command, int) const override { return command != 66; }
    // Each call as {command, variant, argument}.
    std::vector<std::array<int, 3>> executed;

private:
    int number_;
    bool library_;
    std::vector<site_command_row_t> rows_;
};

// Command 0 makes a separator, which has no caption id; other rows take their caption from the
// device. A variant of -1 heads a group and positive variants are its members: (20, -1) followed
// by (20, 1, 0, 0, 1) gives the header K20/0 and the member K20/1.
site_command_row_t sitemenu_row(int command, int variant = 0, int on_tool_bar = 0,
                                int in_panel = 0, int argument = 0)
{
    site_command_row_t r;
    r.command = command;
    r.caption_id = command == 0 ? 0 : SITE_CAPTION_DEVICE;
    r.on_tool_bar = on_tool_bar;
    r.in_panel = in_panel;
    r.variant = variant;
    r.argument = argument;
    return r;
}

// The menu as text: items by caption, separators "-", popups "name[...]".
QString sitemenu_text(const QMenu *menu)
{
    // Recurses into popups. The "(x)" mark is put on plain items only: a disabled popup looks like
    // an enabled one here, so tests check a popup's own state separately.
    QStringList out;
    for (QAction *a : menu->actions()) {
        // Separators are tested first, since they have no caption worth printing.
        if (a->isSeparator())
            out << QStringLiteral("-");
        else if (a->menu() != nullptr)
            out << a->text() + QLatin1Char('[') + sitemenu_text(a->menu()) + QLatin1Char(']');
        else
            out << a->text() + (a->isEnabled() ? QString() : QStringLiteral("(x)"));
    }
    return out.join(QLatin1Char('|'));
}

// Not derived from ::testing::Test, so that it can be combined both with a plain test and with the
// engine suite, which brings its own test base.
class SitemenuFixture {
protected:
    SitemenuFixture()
    {
        // The link's first function captures this, so the destructor has to replace the link
        // before the fixture is gone.
        SetProgressFrameLink({[this] { return &host_.window; }, [](bool) {}, [] {}});
    }
    // The order matters: connections end first, while host, menus and sites are all still there;
    // then parts_ drops what it keeps for each site, which needs the site alive; only then are the
    // sites destroyed.
    ~SitemenuFixture()
    {
        for (auto &s : sites_)
            if (s->IsConnected(true))
                s->Disconnect(false);
        for (auto &s : sites_)
            parts_.Forget(*s);
        sites_.clear();
        SetProgressFrameLink({});
    }
    // Creates a site owned by sites_ and returns a plain pointer to it. Ids count from 1 in order
    // of creation, which is why the first site's documents have paths such as "1:3". A test that
    // needs a derived site passes it as s and keeps its own typed pointer.
    CSite *make_site(const std::string &path, const char *login = "", const char *digest = "",
                     std::unique_ptr<CSite> s = std::make_unique<CSite>())
    {
        // Host, parts and id are set before Init because Init already builds the site menu, which
        // takes its command ids through parts_.
        s->SetHost(&host_);
        s->SetParts(&parts_);
        s->SetId(static_cast<uint32_t>(sites_.size() + 1));
        EXPECT_TRUE(s->Init("Zaklad", "Kotlownia", path.c_str(), login, digest,
                            SITE_CONNECT_MANUAL, false));
        sites_.push_back(std::move(s));
        return sites_.back().get();
    }
    // Declaration order is part of the design: parts_ holds on to ids_, and the sites use host_
    // and parts_. Members are destroyed in reverse, so sites_ has to stay last.
    sitemenu_site_host host_;
    sitemenu_ids ids_;
    CSiteMenuParts parts_{ids_};
    std::vector<std::unique_ptr<CSite>> sites_;
};

// For tests that need no server: the menus are filled from test devices, and the connection state
// is set by hand where it matters.
class SitemenuLocal : public ::testing::Test, public SitemenuFixture {};

// Adds a server child to connect to. The fixture is the second base, so it is destroyed first and
// disconnects its sites before the engine base goes.
class SitemenuEngine : public vqxc_test::engine_suite<SitemenuEngine>, public SitemenuFixture {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        // The names are chosen so that the orders differ: plain text order puts "Pompa 10" before
        // "Pompa 2", natural order the other way round. The numbers 5 and 7 come from the "id"
        // rows, not from the position of the device.
        o.rows = {{"device/1", "type", "ZT652"},    {"device/1", "name", "Pompa 10"},
                  {"device/1", "id", "5"},          {"device/1", "path", "demo:k480"},
                  {"device/2", "type", "ZT652"},    {"device/2", "name", "Pompa 2"},
                  {"device/2", "id", "7"},          {"device/2", "path", "demo:k481"}};
        return o;
    }
};

// Text of the boxes shown so far, added to a failed Connect so that the log tells why it was
// refused.
std::string sitemenu_boxes(const vqxw::message_box_script &script)
{
    QStringList out;
    for (const auto &b : script.boxes())
        out << b.text;
    return out.join(QLatin1Char('|')).toStdString();
}

// A site whose connection state the test sets.
class sitemenu_online_site : public CSite {
public:
    // Replaces the real connection state, so menus of a "connected" site can be tested without a
    // server.
    bool IsConnected() const override { return online; }
    bool online = false;
};

// Asks the site for the state of one command. The site must own the id, or the check fails; a
// command whose state was left unset counts as disabled.
bool sitemenu_enabled(CSite *site, int id)
{
    vqxw::command_ui ui(static_cast<unsigned>(id));
    EXPECT_TRUE(site->OnUpdateCommand(id, ui)) << id;
    return ui.enabled().value_or(false);
}

// The id of the site command in the site menu.
int sitemenu_id_of(CSite *site, int command)
{
    // Returns the first match in menu order. For the separator command, which occurs several
    // times, that is the first separator. 0 means not found, and no record has that id.
    for (int id : site->Menu()->SiteMenuIds())
        if (site->Menu()->FindMenuItem(id)->command == command)
            return id;
    return 0;
}

} // namespace

TEST_F(SitemenuEngine, ConnectedSiteGetsItsDevicesAndCommandsInOrder)
{
    // Declared before the first call that may show a box, so that boxes go to the script and their
    // texts are at hand for a failure message.
    vqxw::message_box_script boxes;
    const std::string digest = vqxc_test::password_digest("haslo");
    CSite *site = make_site(server_->local_path(), "adm", digest.c_str());
    CSiteMenu *menu = site->Menu();
    ASSERT_NE(menu, nullptr);

    // The site menu from Init: 21 records, 40000 upwards, in menu order.
    const std::vector<int> site_ids = menu->SiteMenuIds();
    // 15 commands and 6 separators: a separator is a record too and uses up an id.
    ASSERT_EQ(site_ids.size(), 21u);
    for (size_t i = 0; i < site_ids.size(); ++i)
        EXPECT_EQ(site_ids[i], 40000 + static_cast<int>(i));
    QMenu site_menu;
    menu->AppendSiteMenu(&site_menu);
    EXPECT_EQ(sitemenu_text(&site_menu),
              QString::fromUtf8("Połącz|Rozłącz|-|Konfiguracja podstawowa|Konfiguracja "
                                "zaawansowana|Alarmy|-|Informacje|Wzorcowania|Aktywni "
                                "użytkownicy|Komunikaty|-|Baza danych|Transfer plików z "
                                "archiwum|-|Aktywne alarmy|-|Raporty PDF|Dodaj notatkę|-|Raport "
                                "konfiguracji systemu"));

    // The menu is asked for before the connection as well, when it holds just a disabled
    // placeholder.
    QMenu before;
    menu->FillDevicesMenu(&before);
    EXPECT_EQ(sitemenu_text(&before), QString::fromUtf8("brak połączenia(x)"));

    // Set before Connect, because the screen commands are registered from these names while the
    // site connects.
    ids_.screens = {QStringLiteral("Hala"), QStringLiteral("Kotly")};
    ASSERT_TRUE(site->Connect(false)) << sitemenu_boxes(boxes);
    ASSERT_TRUE(site->IsConnected());

    // The devices in natural name order ("Pompa 2" before "Pompa 10"), their ids handed out in
    // the server's device order, each with its other-commands entry next.
    {
        // The device list is read under the menu's lock. The mutex is recursive, so a menu method
        // called in this block may take it again on the same thread.
        std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
        ASSERT_EQ(menu->Devices().size(), 2u);
        // Number 7 is "Pompa 2", first in the list but second on the server. That is why it has
        // 40022, while "Pompa 10" (number 5), registered first, has 40021.
        EXPECT_EQ(menu->Devices()[0]->device->GetNumber(), 7);
        EXPECT_EQ(menu->Devices()[1]->device->GetNumber(), 5);
        EXPECT_EQ(menu->Devices()[0]->ids, std::vector<int>{40022});
        EXPECT_EQ(menu->Devices()[1]->ids, std::vector<int>{40021});
        const CSiteMapItem *other = menu->FindMenuItem(40021);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->command, SITE_DEVICE_OTHER_COMMANDS);
        EXPECT_EQ(other->other_commands, 1);
        EXPECT_EQ(other->on_tool_bar, 1);
        EXPECT_EQ(other->caption, QString::fromUtf8("Pozostałe komendy z menu urządzenia"));
    }
    // The user screens follow for a user with the screens right.
    ASSERT_NE(site->GetRights() & SITE_RIGHT_SCREENS, 0);
    {
        // Five ids for two screens: one entry for adding, plus editing and deleting for each
        // screen, 1 + 2 * 2. They start after the 21 site records and the two device records.
        EXPECT_EQ(menu->ScreenMenuIds(), (std::vector<int>{40023, 40024, 40025, 40026, 40027}));
        QMenu popup;
        menu->AppendScreenMenu(QStringLiteral("Kotly"), &popup);
        EXPECT_EQ(sitemenu_text(&popup), QString::fromUtf8("Dodaj nowy ekran|Edytuj|Usuń"));
        // The last of the five ids is the deletion of the last screen, so the command has to
        // arrive with the text "Kotly".
        EXPECT_TRUE(site->OnCommand(40027));
        ASSERT_FALSE(ids_.ran.empty());
        EXPECT_EQ(ids_.ran.back(), std::make_pair(int(SITE_CMD_DELETE_SCREEN), QStringLiteral("Kotly")));
    }

    // The devices menu in natural name order.
    QMenu devices;
    menu->FillDevicesMenu(&devices);
    EXPECT_EQ(sitemenu_text(&devices),
              QString::fromUtf8("Pompa 2[Pozostałe komendy z menu urządzenia]|Pompa 10[Pozostałe "
                                "komendy z menu urządzenia]"));

    // A dynamic command reaches its site; an id of no site is not taken.
    EXPECT_TRUE(site->OnCommand(sitemenu_id_of(site, SITE_CMD_INFO)));
    EXPECT_EQ(ids_.ran.back().first, SITE_CMD_INFO);
    // 39999 lies just below the range. 45999 is the last id the allocator could give, but nothing
    // was registered under it.
    EXPECT_FALSE(site->OnCommand(39999));
    EXPECT_FALSE(site->OnCommand(45999));

    // "Rozłącz" ends the connection: device records go, their ids are free again, the site
    // menu is built anew.
    EXPECT_TRUE(site->OnCommand(sitemenu_id_of(site, SITE_CMD_DISCONNECT)));
    EXPECT_FALSE(site->IsConnected(true));
    // Before this there were 28 records: 21 of the site, 2 of the devices and 5 of the screens.
    // The last 7 are gone.
    EXPECT_EQ(menu->ItemCount(), 21u);
    EXPECT_TRUE(menu->ScreenMenuIds().empty());
    // Checked on the allocator's side as well: dropping the records without releasing their ids
    // would leave 28 here.
    EXPECT_EQ(ids_.used.size(), 21u);
    {
        std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
        EXPECT_TRUE(menu->Devices().empty());
    }
}

// The site list with the menus' hooks: the main menu's site and devices menus follow the sites
// and their connection, and dynamic commands and their state reach the site that owns the id.
TEST_F(SitemenuEngine, SiteListBuildsTheMainMenusAndRoutesCommands)
{
    vqxw::message_box_script boxes;
    const std::string digest = vqxc_test::password_digest("haslo");
    CClientConfig cfg;
    // The configuration is loaded from the test's own home directory, and cfg is declared before
    // the list that keeps using it.
    ASSERT_EQ(cfg.Load((host_.dir.path() / "vqxc.cfg").string().c_str(), false), 0);
    CSiteList list;
    list.SetHost(&host_);
    list.SetConfig(&cfg);
    // Host, configuration and menu hooks are all set before the first AddSite, so the new site has
    // its menu from the start.
    SiteListUseMenus(list, parts_);
    CSite *plant = nullptr;
    ASSERT_TRUE(list.AddSite("Zaklad", "Kotlownia", server_->local_path().c_str(), "adm",
                             digest.c_str(), SITE_CONNECT_MANUAL, false, &plant));
    QMenu site_menu;
    QMenu devices_menu(QStringLiteral("&Urządzenia"));
    // sitemenu_text does not show the state of the menu it is given, so it is put in front here.
    // "(x)" alone means disabled and empty. The lambda reads the menu anew at each call.
    const auto devices_text = [&] {
        return (devices_menu.isEnabled() ? QString() : QStringLiteral("(x)")) +
               sitemenu_text(&devices_menu);
    };

    // One site, not connected: its own menu, no devices menu.
    list.BuildMenus(&site_menu, &devices_menu, nullptr);
    EXPECT_TRUE(site_menu.isEnabled());
    // With a single site the entries stand directly in the menu, without a submenu for the site.
    EXPECT_EQ(site_menu.actions().size(), 21);
    EXPECT_EQ(site_menu.actions().at(0)->text(), QString::fromUtf8("Połącz"));
    EXPECT_EQ(devices_text(), QStringLiteral("(x)"));
    // The title was set with "&", and the build leaves it without the accelerator mark.
    EXPECT_EQ(devices_menu.title(), QString::fromUtf8("Urządzenia"));

    // Connected with devices: they fill the devices menu straight away.
    ASSERT_TRUE(plant->Connect(false)) << sitemenu_boxes(boxes);
    // The same QMenu objects are built again and again: each build has to replace the old entries,
    // or the text below would show them twice.
    list.BuildMenus(&site_menu, &devices_menu, nullptr);
    EXPECT_EQ(devices_text(),
              QString::fromUtf8("Pompa 2[Pozostałe komendy z menu urządzenia]|Pompa 10[Pozostałe "
                                "komendy z menu urządzenia]"));

    // A second site: one submenu per site in title order, the one not connected disabled.
    CSite *office = nullptr;
    // Points at the same server over TCP, but is never connected in this test.
    ASSERT_TRUE(list.AddSite("Biuro", "Biuro", server_->tcp_path().c_str(), "adm", digest.c_str(),
                             SITE_CONNECT_MANUAL, false, &office));
    list.BuildMenus(&site_menu, &devices_menu, nullptr);
    ASSERT_EQ(devices_menu.actions().size(), 2);
    // "Biuro" was added second and comes first, so the submenus follow the titles and not the
    // order of adding.
    EXPECT_EQ(devices_menu.actions().at(0)->text(), office->GetDisplayName());
    EXPECT_FALSE(devices_menu.actions().at(0)->menu()->isEnabled());
    EXPECT_EQ(devices_menu.actions().at(1)->text(), plant->GetDisplayName());
    EXPECT_TRUE(devices_menu.actions().at(1)->menu()->isEnabled());
    EXPECT_EQ(sitemenu_text(devices_menu.actions().at(0)->menu()),
              QString::fromUtf8("brak połączenia(x)"));
    ASSERT_EQ(site_menu.actions().size(), 2);
    EXPECT_EQ(site_menu.actions().at(1)->menu()->actions().size(), 21);

    // Commands go to the site that owns the id, with their state.
    const int info = sitemenu_id_of(plant, SITE_CMD_INFO);
    EXPECT_TRUE(list.OnCommand(info));
    EXPECT_EQ(ids_.ran.back().first, SITE_CMD_INFO);
    EXPECT_FALSE(list.OnCommand(39999));
    QAction connect_office;
    list.OnUpdateCommand(sitemenu_id_of(office, SITE_CMD_CONNECT), &connect_office);
    EXPECT_TRUE(connect_office.isEnabled());
    QAction connect_plant;
    // A new QAction starts out enabled, so this disabled result shows that the list really writes
    // the state into the action.
    list.OnUpdateCommand(sitemenu_id_of(plant, SITE_CMD_CONNECT), &connect_plant);
    EXPECT_FALSE(connect_plant.isEnabled());

    // A removed site's menus go with it, and their ids are free again.
    const size_t used = ids_.used.size();
    list.RemoveSite(office);
    // Exactly 21, because a site that never connected holds only the ids of its site menu.
    EXPECT_EQ(ids_.used.size(), used - 21);
    EXPECT_NE(parts_.FindMenu(*plant), nullptr);
    EXPECT_EQ(list.Sites().size(), 1u);
    // The sites of this list are not in the fixture's sites_, so its destructor does not
    // disconnect them; the test has to do so itself. The call empties the list as well.
    list.DisconnectAll();
    EXPECT_FALSE(list.HasSites());
}

TEST_F(SitemenuEngine, SiteCommandsFollowTheConnectionState)
{
    vqxw::message_box_script boxes;
    const std::string digest = vqxc_test::password_digest("haslo");
    // Two sites on one server plus one in-process site, each with 21 ids of its own, so a command
    // id also tells which site it belongs to.
    CSite *remote = make_site(server_->tcp_path(), "adm", digest.c_str());
    CSite *other = make_site(server_->local_path(), "adm", digest.c_str());
    CSite *internal = make_site("local_internal:");
    struct row {
        int command;
        bool off, on;      // a remote site not connected, connected
        bool internal_off; // an in-process site not connected
    };
    // The in-process site differs from a remote one without connection in the configuration and
    // alarm commands, which it offers right away. SITE_CMD_INFO is enabled in each state, a
    // separator in none.
    const row rows[] = {
        {SITE_CMD_CONNECT, true, false, true},
        {SITE_CMD_DISCONNECT, false, true, false},
        {SITE_CMD_INFO, true, true, true},
        {SITE_CMD_CONFIG_BASIC, false, true, true},
        {SITE_CMD_CONFIG_ADVANCED, false, true, true},
        {SITE_CMD_ALARMS, false, true, true},
        {SITE_CMD_DATABASE, false, true, false},
        {SITE_CMD_ACTIVE_USERS, false, true, false},
        {SITE_CMD_ARCHIVE_TRANSFER, false, true, false},
        {SITE_CMD_MESSAGES, false, true, false},
        {SITE_CMD_ACTIVE_ALARMS, false, true, false},
        {SITE_CMD_CONFIG_REPORT, false, true, false},
        {SITE_CMD_CALIBRATIONS, false, true, false},
        {SITE_CMD_PDF_REPORTS, false, true, false},
        {SITE_CMD_ADD_NOTE, false, true, false},
        {SITE_CMD_SEPARATOR, false, false, false},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.command);
        // Both columns for the unconnected state are checked before Connect changes the remote
        // site.
        EXPECT_EQ(sitemenu_enabled(remote, sitemenu_id_of(remote, r.command)), r.off);
        EXPECT_EQ(sitemenu_enabled(internal, sitemenu_id_of(internal, r.command)), r.internal_off);
    }
    ASSERT_TRUE(remote->Connect(false)) << sitemenu_boxes(boxes);
    for (const row &r : rows) {
        SCOPED_TRACE(r.command);
        EXPECT_EQ(sitemenu_enabled(remote, sitemenu_id_of(remote, r.command)), r.on);
    }
    // A disabled site command does nothing: "Połącz" of a connected site.
    const size_t ran = ids_.ran.size();
    // True only means that the id belongs to this site and was taken. That nothing was run shows
    // in the unchanged connection and in the unchanged length of ran.
    EXPECT_TRUE(remote->OnCommand(sitemenu_id_of(remote, SITE_CMD_CONNECT)));
    EXPECT_TRUE(remote->IsConnected());
    EXPECT_EQ(ids_.ran.size(), ran);
    // Another site's ids are not this one's; its commands follow its own state.
    EXPECT_FALSE(remote->OnCommand(sitemenu_id_of(other, SITE_CMD_INFO)));
    // The other site was never connected, although it uses the same server as the remote one.
    EXPECT_FALSE(sitemenu_enabled(other, sitemenu_id_of(other, SITE_CMD_DISCONNECT)));
    // Losing the connection takes the connected commands away.
    remote->Disconnect(true);
    EXPECT_TRUE(sitemenu_enabled(remote, sitemenu_id_of(remote, SITE_CMD_CONNECT)));
    EXPECT_FALSE(sitemenu_enabled(remote, sitemenu_id_of(remote, SITE_CMD_DISCONNECT)));
}

TEST_F(SitemenuLocal, DeviceMenusFromTheCommandTable)
{
    CSite *site = make_site("local_internal:");
    CSiteMenu *menu = site->Menu();
    ASSERT_NE(menu, nullptr);
    // other_only leaves out the closing entry for the other commands; menu is the expected text in
    // the notation of sitemenu_text.
    struct row {
        const char *name;
        std::vector<site_command_row_t> table;
        bool other_only;
        const char *menu;
    };
    // In the first case the separators at both ends vanish and the double one becomes one: 0, 10,
    // 0, 0, 11, 0 gives "K10/0|-|K11/0". In the third the tool-bar header takes its variants 1 and
    // 2 out of the menu with it. In the last the separator has variant 1, which keeps it inside
    // the group's popup instead of ending the group.
    const row rows[] = {
        {"separators collapse",
         {sitemenu_row(0), sitemenu_row(10), sitemenu_row(0), sitemenu_row(0), sitemenu_row(11),
          sitemenu_row(0)},
         true,
         "K10/0|-|K11/0"},
        {"full menu keeps the other-commands entry",
         {sitemenu_row(10), sitemenu_row(0)},
         false,
         "K10/0|-|Pozostałe komendy z menu urządzenia"},
        {"group header on the tool bar gives nothing",
         {sitemenu_row(10), sitemenu_row(20, -1, 1), sitemenu_row(20, 1, 0, 0, 1),
          sitemenu_row(20, 2, 0, 0, 2), sitemenu_row(30)},
         true,
         "K10/0|K30/0"},
        {"group as a popup",
         {sitemenu_row(20, -1), sitemenu_row(20, 1, 0, 0, 1), sitemenu_row(0, 1),
          sitemenu_row(20, 2, 0, 0, 2)},
         true,
         "K20/0[K20/1|-|K20/2]"},
    };
    // All cases register with the same menu, so each device needs a number of its own.
    int number = 1;
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        auto *device = new sitemenu_device(number++, r.table);
        ASSERT_NE(menu->RegisterDeviceCommands(device), nullptr);
        QMenu out;
        menu->BuildDeviceMenu(device, &out, r.other_only);
        EXPECT_EQ(sitemenu_text(&out), QString::fromUtf8(r.menu));
    }
}

TEST_F(SitemenuLocal, ReRegisteringKeepsIdsAndRefreshRenewsMenuOnlyOnes)
{
    CSite *site = make_site("local_internal:");
    CSiteMenu *menu = site->Menu();
    // One row of each kind: command 10 on the tool bar, a separator, command 11 in a panel, and
    // command 66 for the menu only.
    auto *device = new sitemenu_device(
        3, {sitemenu_row(10, 0, 1), sitemenu_row(0), sitemenu_row(11, 0, 0, 1),
            sitemenu_row(66)});
    CSiteDeviceListItem *item = menu->RegisterDeviceCommands(device);
    ASSERT_NE(item, nullptr);
    const std::vector<int> first = item->ids;
    // Four rows plus the other-commands entry added at the end; the row closing the table gets no
    // record.
    ASSERT_EQ(first.size(), 5u);
    // Registering again: equal records keep their ids, the separator gets a new one.
    menu->RegisterDeviceCommands(device);
    // Separators cannot be told apart, so the second registration adds one as a sixth record
    // instead of matching the old one.
    ASSERT_EQ(item->ids.size(), 6u);
    for (size_t i = 0; i < first.size(); ++i)
        EXPECT_EQ(item->ids[i], first[i]);
    EXPECT_EQ(menu->FindMenuItem(item->ids[5])->command, 0);

    // A refresh keeps tool-bar and panel commands, and the menu-only ones come back.
    menu->RemoveDeviceMenu(device);
    // After the refresh the list still begins with the tool-bar command under its old id, so a
    // button holding that id keeps working.
    EXPECT_EQ(item->ids[0], first[0]);
    EXPECT_EQ(menu->FindMenuItem(first[2])->command, 11);
    EXPECT_EQ(menu->FindMenuItem(first[4])->command, SITE_DEVICE_OTHER_COMMANDS);
    std::set<int> live(item->ids.begin(), item->ids.end());
    // A set drops duplicates, so equal sizes mean that no id is listed twice after the renewal.
    EXPECT_EQ(live.size(), item->ids.size());

    // The device gets its commands and answers their state.
    const int cmd66 = item->ids[std::distance(
        item->ids.begin(), std::find_if(item->ids.begin(), item->ids.end(), [&](int id) {
            // Looked up by command, not by its old place: as a menu-only record it was renewed, so
            // neither its position nor its id can be relied on.
            return menu->FindMenuItem(id)->command == 66;
        }))];
    EXPECT_TRUE(site->OnCommand(first[0]));
    ASSERT_EQ(device->executed.size(), 1u);
    EXPECT_EQ(device->executed[0][0], 10);
    EXPECT_FALSE(sitemenu_enabled(site, cmd66));
    EXPECT_TRUE(sitemenu_enabled(site, first[0]));

    // No free id: nothing is registered.
    ids_.limit = static_cast<int>(ids_.used.size()) - 1;
    // The limit now allows just as many ids as are taken, so AllocateCommandId returns 0.
    // AddCommand passes the 0 on and leaves no record behind.
    EXPECT_EQ(menu->AddCommand(nullptr, nullptr, vqxw::IDS_SITEMENU_INFO, 0, 0, 0, 77, 0, 0, 0, 0,
                               QString()),
              0);
    EXPECT_EQ(menu->FindMenuItem(0), nullptr);
}

TEST_F(SitemenuLocal, DevicesMenuByStateRightsAndNames)
{
    // The derived pointer is taken before ownership moves into make_site, which returns only a
    // CSite pointer and could not give access to online.
    auto owned = std::make_unique<sitemenu_online_site>();
    sitemenu_online_site *site = owned.get();
    make_site("local_internal:", "", "", std::move(owned));
    CSiteMenu *menu = site->Menu();
    // The steps build on each other: a device added in one step is still there in the next, so the
    // expected text grows.
    struct step {
        const char *name;
        bool online;
        int add_device; // number; 0 none
        const char *device_name_kind; // "lib", "pseudo", "no ids"
        const char *menu;
    };
    // The pseudo device has number 1 and would come first by name; it stays last even after "Urz
    // 2" is added. "Urz 3" gets no ids and still takes its natural place, with a placeholder in
    // its popup.
    const step steps[] = {
        {"not connected", false, 0, "", "brak połączenia(x)"},
        {"connected without devices", true, 0, "", "brak urządzeń(x)"},
        {"one device", true, 10, "lib", "Urz 10[K5/0|Pozostałe komendy z menu urządzenia]"},
        {"the site's pseudo device goes last", true, 1, "pseudo",
         "Urz 10[K5/0|Pozostałe komendy z menu urządzenia]|Urz 1[K5/0|Pozostałe komendy z menu "
         "urządzenia]"},
        {"natural order", true, 2, "lib",
         "Urz 2[K5/0|Pozostałe komendy z menu urządzenia]|Urz 10[K5/0|Pozostałe komendy z menu "
         "urządzenia]|Urz 1[K5/0|Pozostałe komendy z menu urządzenia]"},
        {"a device without ids", true, 3, "no ids",
         "Urz 2[K5/0|Pozostałe komendy z menu urządzenia]|Urz 3[Puste menu(x)]|Urz "
         "10[K5/0|Pozostałe komendy z menu urządzenia]|Urz 1[K5/0|Pozostałe komendy z menu "
         "urządzenia]"},
    };
    for (const step &st : steps) {
        SCOPED_TRACE(st.name);
        site->online = st.online;
        if (st.add_device != 0) {
            const std::string kind = st.device_name_kind;
            // Leaves the allocator without a free id for this one registration, so the device is
            // listed but has no commands.
            if (kind == "no ids")
                ids_.limit = static_cast<int>(ids_.used.size()) - 1;
            menu->RegisterDeviceCommands(
                new sitemenu_device(st.add_device, {sitemenu_row(5)}, kind != "pseudo"));
            // Put back at once, or the devices of later steps would get no ids either.
            ids_.limit = 5999;
        }
        QMenu out;
        menu->FillDevicesMenu(&out);
        EXPECT_EQ(sitemenu_text(&out), QString::fromUtf8(st.menu));
    }
    // An in-process site never offers the archive transfer, even connected; its
    // configuration commands are there without a connection.
    EXPECT_FALSE(sitemenu_enabled(site, sitemenu_id_of(site, SITE_CMD_ARCHIVE_TRANSFER)));
    site->online = false;
    EXPECT_TRUE(sitemenu_enabled(site, sitemenu_id_of(site, SITE_CMD_CONFIG_BASIC)));
    // The devices submenu: every device in list order (natural order, the pseudo device
    // last), no empty-menu entry.
    QMenu main;
    // The call fills the submenu that is already in main and adds no entry of its own, so the
    // submenu has to be there first.
    main.addMenu(QStringLiteral("Urządzenia"));
    menu->FillDevicesSubmenu(&main, 0);
    // "Urz 3" has an empty popup here, where FillDevicesMenu showed the disabled "Puste menu".
    EXPECT_EQ(sitemenu_text(&main),
              QString::fromUtf8("Urządzenia[Urz 2[K5/0|Pozostałe komendy z menu urządzenia]|Urz "
                                "3[]|Urz 10[K5/0|Pozostałe komendy z menu urządzenia]|Urz "
                                "1[K5/0|Pozostałe komendy z menu urządzenia]]"));
    // The variants of a group for a tool-bar button's popup.
    auto *grouped = new sitemenu_device(
        4, {sitemenu_row(20, -1, 1), sitemenu_row(20, 1, 0, 0, 1), sitemenu_row(20, 2, 0, 0, 2),
            sitemenu_row(21, 1)});
    menu->RegisterDeviceCommands(grouped);
    QMenu popup;
    // The tool-bar header leaves its variants out of the ordinary device menu; this popup is where
    // they show up. Neither the header nor row 21, which has a variant but another command, is in
    // it.
    EXPECT_TRUE(menu->BuildDevicePopup(grouped, 20, &popup));
    EXPECT_EQ(sitemenu_text(&popup), QStringLiteral("K20/1|K20/2"));
    QMenu none;
    // No row has command 99, so there is nothing to show and the result says so.
    EXPECT_FALSE(menu->BuildDevicePopup(grouped, 99, &none));
}

TEST_F(SitemenuLocal, DeviceWindowsNotesAndClosingTheSiteWindows)
{
    vqxw::doc_template_registry docs;
    ids_.docs = &docs;
    // The templates differ only in the document class name, by which the menu code tells their
    // documents apart. The view serves as its own frame.
    auto tpl = [&](const char *cls) {
        vqxw::doc_template t;
        t.document_class = QString::fromLatin1(cls);
        t.make_document = [] { return std::make_unique<vqxw::document>(); };
        t.make_view = [](vqxw::document &) { return new QWidget; };
        t.make_frame = [](vqxw::document &, QWidget *view) { return view; };
        return docs.add(std::move(t));
    };
    vqxw::doc_template *device_tpl = tpl("CDocDevice");
    vqxw::doc_template *note_tpl = tpl("CDocNoteEditor");
    vqxw::doc_template *screen_tpl = tpl("CDocCollective");
    vqxw::doc_template *cache_tpl = tpl("CDocLogDataCache");
    vqxw::doc_template *file_tpl = tpl("CDocLogDataFDB");

    auto owned = std::make_unique<sitemenu_online_site>();
    sitemenu_online_site *site = owned.get();
    make_site("local_internal:", "", "", std::move(owned));
    CSiteMenu *menu = site->Menu();
    auto *device = new sitemenu_device(3, {sitemenu_row(10), sitemenu_row(11)});
    menu->RegisterDeviceCommands(device);

    // 99 is not in the device's table, so no window is opened.
    EXPECT_FALSE(menu->OpenDeviceWindow(device, 99, device_tpl, false));
    ASSERT_TRUE(menu->OpenDeviceWindow(device, 10, device_tpl, false));
    ASSERT_EQ(device_tpl->documents().size(), 1u);
    vqxw::document *first = device_tpl->documents()[0];
    // The path is the site's id and the device's number: site 1, device 3.
    EXPECT_EQ(first->path_name(), QStringLiteral("1:3"));
    // Asked again: the open document is shown, no second one.
    EXPECT_TRUE(menu->OpenDeviceWindow(device, 10, device_tpl, false));
    EXPECT_EQ(device_tpl->documents().size(), 1u);
    // A document closed elsewhere is forgotten once.
    EXPECT_TRUE(menu->ForgetDocument(first));
    // The second call finds no record with this document any more. Forgetting comes before the
    // close, so no record keeps a pointer to a closed document.
    EXPECT_FALSE(menu->ForgetDocument(first));
    docs.close_document(first);
    // Opens a window again after the first was forgotten, so that the device has one open when the
    // site's windows are closed below.
    EXPECT_TRUE(menu->OpenDeviceWindow(device, 11, device_tpl, false));

    // Notes only when connected.
    EXPECT_FALSE(menu->OpenNote(0));
    // From here the site counts as connected, and the same note command that was refused now opens
    // a document.
    site->online = true;
    EXPECT_TRUE(site->OnCommand(sitemenu_id_of(site, SITE_CMD_ADD_NOTE)));
    ASSERT_EQ(note_tpl->documents().size(), 1u);
    EXPECT_EQ(note_tpl->documents()[0]->path_name(), QStringLiteral("1:0"));
    // Documents of another site stay, user screens of any site close.
    docs.open_document(note_tpl, QStringLiteral("2:0"));
    // Belongs to site 2 as well, but is a user screen, and those close whichever site they belong
    // to.
    docs.open_document(screen_tpl, QStringLiteral("2:x"));
    docs.open_document(device_tpl, QStringLiteral("2:3"));
    // The site's cache browser closes with it (its database goes with the site); another
    // site's and a data file's stay.
    docs.open_document(cache_tpl, QStringLiteral("1:"));
    docs.open_document(cache_tpl, QStringLiteral("2:"));
    docs.open_document(file_tpl, QStringLiteral("/dane/kociol.fdb"));

    menu->CloseSiteWindows();
    // Of "1:" and "2:" only the second is left: the number before the colon decides, not the
    // template.
    ASSERT_EQ(cache_tpl->documents().size(), 1u);
    EXPECT_EQ(cache_tpl->documents()[0]->path_name(), QStringLiteral("2:"));
    EXPECT_EQ(file_tpl->documents().size(), 1u);
    ASSERT_EQ(device_tpl->documents().size(), 1u);
    EXPECT_EQ(device_tpl->documents()[0]->path_name(), QStringLiteral("2:3"));
    ASSERT_EQ(note_tpl->documents().size(), 1u);
    EXPECT_EQ(note_tpl->documents()[0]->path_name(), QStringLiteral("2:0"));
    EXPECT_TRUE(screen_tpl->documents().empty());
    // The device's records must not point at the windows just closed, or the next opening would
    // try to show a document that is gone.
    for (int id : menu->Devices()[0]->ids)
        EXPECT_EQ(menu->FindMenuItem(id)->window, nullptr);
    site->online = false;
    // The registry is local and goes at the end of the test, before the fixture is taken down, so
    // the host must not keep its address.
    ids_.docs = nullptr;
}
