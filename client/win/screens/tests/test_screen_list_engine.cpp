// The screen list against a vqxdnt child (a K480 sensor on "demo:", the user variable "T"): a
// screen stored through the site lands in the engine's screen folder and comes back to the client
// byte for byte; a picture of 2.5 MB goes up in chunks and down into a second client's data
// folder, where a stale copy of an older revision is fetched again instead of being sent over the
// newer screen; deleting removes the screen on both sides.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "controls/report_ctrl.h"
#include "screens/screen_dialogs.h"
#include "screens/screen_file.h"
#include "screens/screen_docs.h"
#include "screens/screen_list.h"
#include "screens/screen_model.h"
#include "screens/screen_site_ops.h"
#include "screens/screens_string_ids.h"
#include "ui/strings.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_documents.h"
#include "site/site_list.h"
#include "site/var_link.h"
#include "screens/var_choice_dialogs.h"
#include "client/site_tables.h"
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QCheckBox>
#include "ui/message_box.h"
#include "site_engine_fixture.h"
#include "screens/control_prop_dialogs.h"
#include "site/site_list.h"
#include "site/var_link.h"
#include <QComboBox>
#include "screen_test_files.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

namespace fs = std::filesystem;

// The engine's user-screen directory, for the suite.
const fs::path &scleng_screens_dir()
{
    static vqx_test::temp_dir dir("scrlist-engine-screens-");
    return dir.path();
}

void scleng_write(const fs::path &path, const std::string &bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The "collective_screen" entries of the server's configuration: "name:version;".
std::string scleng_entries(CSite &site)
{
    CConfigTree tree;
    EXPECT_TRUE(engine_site_read_config(site, tree.Tree()));
    std::string out;
    cfg_iter_t it;
    if (cfg_children_begin(tree.Tree(), "collective_screen", &it))
        while (void *item = cfg_iter_next_item(&it)) {
            const cfg_node_t *node = static_cast<const cfg_node_t *>(item);
            const char *name = cfg_get_value(tree.Tree(), node, "name");
            const char *version = cfg_get_value(tree.Tree(), node, "version");
            out += std::string(name ? name : "?") + ":" + (version ? version : "?") + ";";
        }
    return out;
}

// The site menu's screens are those of the site's list.
class scleng_ids : public engine_site_ids {
  public:
    std::vector<QString> ScreenNames(CSite &site) override
    {
        std::vector<std::string> names;
        ScreenListOf(site).GetNames(names);
        std::vector<QString> out;
        for (const std::string &n : names)
            out.push_back(QString::fromStdString(n));
        return out;
    }
};

// The names of the site menu's edit entries.
std::vector<std::string> scleng_menu_screens(CSite &site)
{
    std::vector<std::string> out;
    CSiteMenu *menu = site.Menu();
    if (menu == nullptr)
        return out;
    for (int id : menu->ScreenMenuIds())
        if (const CSiteMapItem *item = menu->FindMenuItem(id); item != nullptr && item->command == SITE_CMD_EDIT_SCREEN)
            out.push_back(item->text.toStdString());
    return out;
}

class ScreenListEngine : public engine_site_suite<ScreenListEngine, scleng_ids> {
  public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = engine_site_rows_with_t({{"device/1", "type", "ZT652"},
                                          {"device/1", "name", "Piec"},
                                          {"device/1", "id", "5"},
                                          {"device/1", "path", "demo:"},
                                          {"site", "dir_collective", scleng_screens_dir().string()},
                                          // The users of the screens' users dialog: ola and adm
                                          // with names, ewa of rights "e", jan of another letter.
                                          {"user/1", "name", "Ola Nowak"},
                                          {"user/2", "name", "Administrator"},
                                          {"user/3", "login", "ewa"},
                                          {"user/3", "name", "Ewa"},
                                          {"user/3", "rights", "e"},
                                          {"user/4", "login", "jan"},
                                          {"user/4", "name", "Jan"},
                                          {"user/4", "rights", "x"}});
        return o;
    }

  protected:
    ScreenListEngine() : engine_site_suite("scrlist-home-") {}
    // The site's list, the documents' sites and the application's side go before the site (a
    // test that stopped early left them).
    ~ScreenListEngine() override
    {
        SiteDocumentsSetSites(nullptr);
        SetScreenSiteApp({});
        if (site_)
            ForgetScreenList(*site_);
    }
};

TEST_F(ScreenListEngine, StoredFetchedSharedAndDeleted)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();
    CCollectiveScreenList &list = ScreenListOf(*site_);
    const fs::path server_folder = scleng_screens_dir() / "1" / "Hala";
    const fs::path local = GetCollectiveScreenPath(site_.get(), "Hala");
    ASSERT_FALSE(local.empty());

    // Stored (69) with one label on "Zaklad/T" and a picture of 2.5 MB sent in chunks (71).
    auto screen = CreateCollectiveScreen();
    screen->name = "Hala";
    screen->picture_file = "tlo.png";
    screen->background_mode = 0;
    screen->users = {"2"};
    CCollectiveControlType label;
    label.control_type = COLLECTIVE_CONTROL_TYPE_STATIC;
    label.SetDefaults();
    label.control_id = 1;
    label.AddVarName("Zaklad/T");
    ScreenSetText(label.settings.static_text, "Temperatura");
    screen->records.push_back(label);
    std::string picture(2500000, '\0');
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>((i * 7 + i / 1000000) & 0xff);
    scleng_write(local / "tlo.png", picture);
    {
        vqxw::message_box_script boxes;
        ASSERT_TRUE(list.SaveScreen(screen)) << server_->output();
        screen_list_transfer_t t = ScreenListSiteTransfer(site_.get(), nullptr);
        ASSERT_EQ(t.send_file(kScreenFileKindPicture, "Hala\\tlo.png", (local / "tlo.png").string()), 0)
            << server_->output();
        EXPECT_TRUE(boxes.boxes().empty());
    }
    EXPECT_EQ(vqx_test::read_file(server_folder / "tlo.png"), picture);
    const std::string stored = vqx_test::read_file(server_folder / "screen.cfg");
    CCollectiveScreen read;
    read.name = "Hala";
    ASSERT_TRUE(CCollectiveScreen::LoadConfig((server_folder / "screen.cfg").c_str(), read, {}));
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_STREQ(read.records[0].settings.static_text, "Temperatura");
    EXPECT_EQ(read.records[0].GetVarName(0), "Zaklad/T");
    const std::string entries = scleng_entries(*site_);
    EXPECT_EQ(entries, "Hala:" + std::to_string(read.version) + ";");

    // The list follows the reloaded configuration; opening fetches the server's file (20).
    ASSERT_TRUE(site_->Config().LoadServerConfig(true));
    std::vector<std::string> names;
    list.GetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Hala"}));
    // "adm" is the user of id "2" (his section's name).
    EXPECT_EQ(site_->GetLoggedUserId(), QStringLiteral("2"));
    EXPECT_TRUE(list.IsScreenAllowed("Hala"));
    CCollectiveScreen opened;
    {
        vqxw::message_box_script boxes;
        ASSERT_TRUE(list.GetScreen("Hala", opened)) << server_->output();
        EXPECT_TRUE(boxes.boxes().empty());
    }
    EXPECT_EQ(opened.version, read.version);
    EXPECT_EQ(opened.users, (std::vector<std::string>{"2"}));
    EXPECT_EQ(vqx_test::read_file(local / "screen.cfg"), stored);

    // A second client with its own data folder: its stale copy of revision 1 (version 1) is
    // fetched again with the picture, never sent over the server's screen.
    engine_site_host second_host("scrlist-second-");
    std::unique_ptr<CSite> second = engine_site_connect(*server_, second_host, parts_, "adm");
    ASSERT_TRUE(second->IsConnected()) << server_->output();
    const fs::path second_local = GetCollectiveScreenPath(second.get(), "Hala");
    ASSERT_NE(second_local, local);
    scleng_write(second_local / "screen.cfg", "/version\nrev 1\n/options\nversion 1\nwidth 10\nheight 10\n");
    CCollectiveScreen fetched;
    {
        vqxw::message_box_script boxes;
        ASSERT_TRUE(ScreenListOf(*second).GetScreen("Hala", fetched)) << server_->output();
        EXPECT_TRUE(boxes.boxes().empty());
    }
    EXPECT_EQ(fetched.version, read.version);
    EXPECT_EQ(vqx_test::read_file(second_local / "screen.cfg"), stored);
    EXPECT_EQ(vqx_test::read_file(second_local / "tlo.png"), picture);
    EXPECT_EQ(vqx_test::read_file(server_folder / "screen.cfg"), stored);
    EXPECT_EQ(scleng_entries(*second), entries);
    ForgetScreenList(*second);
    engine_site_release(second, parts_);
    engine_site_use_window(host_);

    // Deleted (70): gone from the server, its configuration and the client's folder.
    list.DeleteScreen("Hala");
    {
        vqxw::message_box_script boxes;
        ASSERT_EQ(ScreenListSiteTransfer(site_.get(), nullptr).remove("Hala"), 0) << server_->output();
    }
    EXPECT_FALSE(fs::exists(server_folder));
    EXPECT_FALSE(fs::exists(local));
    EXPECT_EQ(scleng_entries(*site_), "");
    ASSERT_TRUE(site_->Config().LoadServerConfig(true));
    list.GetNames(names);
    EXPECT_TRUE(names.empty());
    ForgetScreenList(*site_);
}

TEST_F(ScreenListEngine, SiteMenuAddsAndDeletesScreens)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();
    std::vector<std::string> log;
    bool editing = false;
    screen_site_app_t app;
    app.open_new_editor = [&](CSite &, const std::string &name) { log.push_back("editor " + name); };
    app.activate_editor = [&](CSite &, const std::string &name) {
        log.push_back("editing? " + name);
        return editing;
    };
    app.close_views = [&](CSite &, const std::string &name) { log.push_back("close " + name); };
    app.refresh_all = [&] { log.push_back("refresh"); };

    // Two new screens: the first free names, the logged user allowed, each opened in the editor.
    {
        vqxw::message_box_script boxes;
        ASSERT_TRUE(AddNewScreen(*site_, app)) << server_->output();
        ASSERT_TRUE(AddNewScreen(*site_, app)) << server_->output();
        EXPECT_TRUE(boxes.boxes().empty());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"editor Ekran 1", "editor Ekran 2"}));
    CCollectiveScreenList &list = ScreenListOf(*site_);
    std::vector<std::string> names;
    list.GetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Ekran 1", "Ekran 2"}));
    CCollectiveScreen opened;
    ASSERT_TRUE(list.GetScreen("Ekran 2", opened));
    EXPECT_EQ(opened.users, (std::vector<std::string>{site_->GetLoggedUserId().toStdString()}));
    EXPECT_FALSE(opened.users[0].empty());
    EXPECT_TRUE(list.IsScreenAllowed("Ekran 2"));
    // A screen of another user only is not offered to this one.
    {
        vqxw::message_box_script boxes;
        auto other = CreateCollectiveScreen();
        other->name = "Tylko 99";
        other->users = {"99"};
        ASSERT_TRUE(list.SaveScreen(other)) << server_->output();
        ASSERT_TRUE(site_->Config().LoadServerConfig(true));
        EXPECT_FALSE(list.IsScreenAllowed("Tylko 99"));
        ASSERT_EQ(ScreenListSiteTransfer(site_.get(), nullptr).remove("Tylko 99"), 0);
        ASSERT_TRUE(site_->Config().LoadServerConfig(true));
    }

    // The menu was made again with the new screens (and once more, from the event loop, after
    // the list followed the last reload).
    list.GetNames(names);
    QCoreApplication::processEvents();
    EXPECT_EQ(scleng_menu_screens(*site_), (std::vector<std::string>{"Ekran 1", "Ekran 2"}));
    // A screen another client stores reaches the menu once the configuration is read again.
    {
        CConfigTree tree;
        ASSERT_EQ(vqxc_cmd_upload_screens(&admin_, nullptr, "Magazyn", {}, tree.Tree()), 0) << server_->output();
        ASSERT_TRUE(site_->Config().LoadServerConfig(true));
        list.GetNames(names);
        QCoreApplication::processEvents();
        EXPECT_EQ(scleng_menu_screens(*site_), (std::vector<std::string>{"Ekran 1", "Ekran 2", "Magazyn"}));
        vqxw::message_box_script boxes;
        ASSERT_EQ(ScreenListSiteTransfer(site_.get(), nullptr).remove("Magazyn"), 0);
        ASSERT_TRUE(site_->Config().LoadServerConfig(true));
    }

    // Refused while its editor is open; kept on No; deleted on Yes.
    log.clear();
    editing = true;
    {
        vqxw::message_box_script boxes{vqxw::IDOK};
        EXPECT_FALSE(DeleteScreenByName(*site_, "Ekran 1", app));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SCREEN_DELETE_IN_EDIT));
    }
    editing = false;
    {
        vqxw::message_box_script boxes{vqxw::IDNO, vqxw::IDYES};
        EXPECT_FALSE(DeleteScreenByName(*site_, "Ekran 1", app));
        EXPECT_TRUE(DeleteScreenByName(*site_, "Ekran 1", app)) << server_->output();
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[1].text, QStringLiteral("Usunąć ekran zbiorczy: Ekran 1?"));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"editing? Ekran 1", "editing? Ekran 1", "editing? Ekran 1",
                                             "close Ekran 1", "refresh"}));
    list.GetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Ekran 2"}));
    EXPECT_EQ(scleng_entries(*site_).substr(0, 8), "Ekran 2:");
    EXPECT_FALSE(fs::exists(scleng_screens_dir() / "1" / "Ekran 1"));
    // The next new screen takes the free name again.
    EXPECT_EQ(ScreenFreeName(names), "Ekran 1");
    EXPECT_EQ(ScreenFreeName({"Ekran 1", "Ekran 3"}), "Ekran 2");
    EXPECT_EQ(ScreenFreeName({}), "Ekran 1");
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        EXPECT_TRUE(DeleteScreenByName(*site_, "Ekran 2", app));
    }
    ForgetScreenList(*site_);
}

// The sites the documents of the test look in.
std::vector<CSite *> scleng_doc_sites;
std::vector<CSite *> scleng_sites() { return scleng_doc_sites; }

TEST_F(ScreenListEngine, DocumentsOpenOnTheirPathsAndTheEditorRenames)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();
    scleng_doc_sites = {site_.get()};
    SiteDocumentsSetSites(scleng_sites);
    std::vector<std::string> app_log;
    screen_site_app_t app;
    app.close_views = [&](CSite &, const std::string &name) { app_log.push_back("close " + name); };
    app.refresh_all = [&] { app_log.push_back("refresh"); };
    SetScreenSiteApp(app);

    // "Hala" with a label and a picture, stored and announced.
    CCollectiveScreenList &list = ScreenListOf(*site_);
    const fs::path local = GetCollectiveScreenPath(site_.get(), "Hala");
    auto screen = CreateCollectiveScreen();
    screen->name = "Hala";
    screen->picture_file = "tlo.png";
    screen->background_mode = 0;
    CCollectiveControlType label;
    label.control_type = COLLECTIVE_CONTROL_TYPE_STATIC;
    label.SetDefaults();
    label.control_id = 4;
    ScreenSetText(label.settings.static_text, "Piec");
    screen->records.push_back(label);
    scleng_write(local / "tlo.png", "PNG");
    {
        vqxw::message_box_script boxes;
        ASSERT_TRUE(list.SaveScreen(screen)) << server_->output();
        ASSERT_EQ(ScreenListSiteTransfer(site_.get(), nullptr)
                      .send_file(kScreenFileKindPicture, "Hala\\tlo.png", (local / "tlo.png").string()),
                  0);
        ASSERT_TRUE(site_->Config().LoadServerConfig(true));
    }

    // The site numbered 1 takes "1:" paths only; numbered 12, "12:" ones only.
    struct row {
        uint32_t id;
        const char *path;
        bool opened;
    };
    const row rows[] = {{1, "1:Hala", true},   {1, "12:Hala", false}, {12, "1:Hala", false},
                        {12, "12:Hala", true}, {1, "1:Brak", false},  {1, "Hala", false}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.path);
        site_->SetId(r.id);
        vqxw::message_box_script boxes{vqxw::IDOK};
        CDocCollective doc;
        EXPECT_EQ(doc.on_open_document(QString::fromUtf8(r.path)), r.opened);
        if (!r.opened)
            continue;
        EXPECT_EQ(doc.GetSite(), site_.get());
        EXPECT_EQ(doc.screen_name, "Hala");
        EXPECT_EQ(doc.picture_path, (local / "tlo.png").string());
        EXPECT_EQ(doc.background_mode, 0);
        ASSERT_EQ(doc.GetControlCount(), 1u);
        CCollectiveControlType stored;
        ASSERT_TRUE(doc.GetStoredControl(0, &stored));
        EXPECT_STREQ(stored.settings.static_text, "Piec");
        EXPECT_FALSE(doc.GetStoredControl(1, &stored));
    }
    site_->SetId(1);

    // The editor: "new:" and "old:" paths only.
    for (const char *path : {"1:Hala", "nowy:1:Hala", "old:12:Hala"}) {
        CDocCollectiveEditor refused;
        EXPECT_FALSE(refused.on_open_document(QString::fromUtf8(path))) << path;
    }
    CDocCollectiveEditor editor;
    ASSERT_TRUE(editor.on_open_document(QStringLiteral("old:1:Hala")));
    EXPECT_EQ(editor.is_new, 0);
    EXPECT_EQ(editor.stored_name, "Hala");
    EXPECT_EQ(editor.GetControlCount(), 1u);
    EXPECT_EQ(editor.right, 400);

    // Closing a modified editor: Cancel keeps it open, No closes it and sends nothing.
    const std::string before = scleng_entries(*site_);
    editor.modified = 1;
    {
        vqxw::message_box_script boxes{vqxw::IDCANCEL, vqxw::IDNO};
        EXPECT_FALSE(editor.can_close_frame());
        EXPECT_TRUE(editor.can_close_frame());
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SCREEN_SAVE_QUESTION));
    }
    EXPECT_EQ(scleng_entries(*site_), before);
    EXPECT_TRUE(app_log.empty());

    // Renamed on a remote site: stored under the new name, the picture sent from the old
    // folder under it, the old screen deleted.
    editor.screen_name = "Nowa";
    editor.modified = 1;
    {
        vqxw::message_box_script boxes;
        ASSERT_TRUE(editor.SaveScreen()) << server_->output();
        EXPECT_TRUE(boxes.boxes().empty());
    }
    EXPECT_EQ(editor.stored_name, "Nowa");
    EXPECT_EQ(editor.modified, 0);
    EXPECT_EQ(app_log, (std::vector<std::string>{"refresh"}));
    const fs::path server_dir = scleng_screens_dir() / "1";
    EXPECT_EQ(vqx_test::read_file(server_dir / "Nowa" / "tlo.png"), "PNG");
    EXPECT_TRUE(fs::exists(server_dir / "Nowa" / "screen.cfg"));
    EXPECT_FALSE(fs::exists(server_dir / "Hala"));
    EXPECT_EQ(scleng_entries(*site_).substr(0, 5), "Nowa:");
    std::vector<std::string> names;
    list.GetNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Nowa"}));

    // Ids: the smallest one no control has.
    struct ids_row {
        std::vector<int> ids;
        int free;
    };
    const ids_row ids_rows[] = {{{1, 2, 4}, 3}, {{}, 1}, {{2, 3}, 1}, {{1, 1, 2}, 3}, {{-1, 0}, 1}};
    for (const ids_row &r : ids_rows)
        EXPECT_EQ(ScreenSmallestFreeId(r.ids), r.free);

    {
        vqxw::message_box_script boxes;
        EXPECT_EQ(ScreenListSiteTransfer(site_.get(), nullptr).remove("Nowa"), 0);
    }
    SetScreenSiteApp({});
    SiteDocumentsSetSites(nullptr);
    ForgetScreenList(*site_);
}

} // namespace

// The property dialogs over the site's own lists: the link offers the site's other screens,
// sorted, with its target chosen; the value field lists the site's variables by its filter.
namespace {
class scrprop_engine_list : public CSiteList {
  public:
    std::vector<CSite *> Sites() const override { return sites; }
    std::vector<CSite *> sites;
};
} // namespace

TEST_F(ScreenListEngine, PropertyDialogsOfferTheSitesScreensAndVariables)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();
    CCollectiveScreenList &list = ScreenListOf(*site_);
    for (const char *name : {"Hala", "Biuro", "Ekran A"}) {
        auto screen = CreateCollectiveScreen();
        screen->name = name;
        vqxw::message_box_script boxes;
        ASSERT_TRUE(list.SaveScreen(screen)) << server_->output();
    }
    {
        CDialogCollectiveHyperlinkConfig link;
        link.m_site = site_.get();
        link.m_holder_screen = "Hala";
        ScreenSetText(link.m_settings.screen, "Ekran A");
        QStringList offered;
        QString chosen;
        vqxw::dialog_script script({vqxw::dialog_script::run()
                                        .look([&](vqxw::dialog &d) {
                                            auto *combo = d.Control<QComboBox>(3678);
                                            ASSERT_NE(combo, nullptr);
                                            for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
                                            chosen = combo->currentText();
                                            combo->setCurrentIndex(combo->findText("Biuro"));
                                        })
                                        .press(vqxw::IDOK)});
        ASSERT_EQ(link.DoModal(), vqxw::IDOK);
        EXPECT_EQ(offered, (QStringList{"Biuro", "Ekran A"}));
        EXPECT_EQ(chosen, "Ekran A");
        EXPECT_STREQ(link.m_settings.screen, "Biuro");
    }
    {
        scrprop_engine_list sites;
        sites.sites = {site_.get()};
        VarNamesSetSiteList(&sites);
        const std::string t = site_->GetName().toStdString() + "/T";
        ASSERT_TRUE(vqx_test::wait_until([&] {
            QCoreApplication::processEvents();
            vqxc_vars_t *vars = site_->GetVariables();
            if (vars == nullptr || !LockSiteVariables(vars)) return false;
            bool found = false;
            vqxc_vars_iter_t it;
            for (const vqxc::var_entry *v = vqxc_vars_first(vars, &it); v != nullptr; v = vqxc_vars_next(vars, &it))
                found = found || std::string(v->name) == "T";
            UnlockSiteVariables(vars);
            return found;
        }));
        CDialogCollectiveEditConfig edit;
        edit.m_settings.alarm[0] = 1;
        std::vector<std::string> all, filtered, kept;
        vqxw::dialog_script script({vqxw::dialog_script::run()
                                        .look([&](vqxw::dialog &d) {
                                            auto &dlg = static_cast<CDialogCollectiveEditConfig &>(d);
                                            all = dlg.RowNames(0);
                                            auto *combo = d.Control<QComboBox>(2702);
                                            combo->setCurrentIndex(static_cast<int>(
                                                std::find(all.begin(), all.end(), t) - all.begin()));
                                        })
                                        .fill(3520, "zzz-nic")
                                        .look([&](vqxw::dialog &d) {
                                            kept = static_cast<CDialogCollectiveEditConfig &>(d).RowNames(0);
                                        })
                                        .fill(3520, "")
                                        .fill(3518, "zzz-nic")
                                        .look([&](vqxw::dialog &d) {
                                            filtered = static_cast<CDialogCollectiveEditConfig &>(d).RowNames(1);
                                        })
                                        .press(vqxw::IDOK)});
        ASSERT_EQ(edit.DoModal(), vqxw::IDOK);
        VarNamesSetSiteList(nullptr);
        // Every variable of the site, "T" among them; a filter that matches nothing keeps only
        // the chosen one, and lists nothing in a row without a choice.
        EXPECT_GE(all.size(), 2u);
        EXPECT_NE(std::find(all.begin(), all.end(), t), all.end());
        EXPECT_EQ(kept, std::vector<std::string>{t});
        EXPECT_TRUE(filtered.empty());
        EXPECT_EQ(edit.m_alarm_var[0], t);
        EXPECT_EQ(edit.m_settings.alarm[0], 1);
    }
    for (const char *name : {"Hala", "Biuro", "Ekran A"}) {
        vqxw::message_box_script boxes;
        EXPECT_EQ(ScreenListSiteTransfer(site_.get(), nullptr).remove(name), 0);
    }
    ForgetScreenList(*site_);
}

namespace {

class scleng_list : public CSiteList {
  public:
    std::vector<CSite *> Sites() const override { return sites; }
    std::vector<CSite *> sites;
};

// Whether the site's variables table holds that plain name (events pumped while waiting).
bool scleng_has_variable(CSite &site, const char *name)
{
    return vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        vqxc_vars_t *vars = site.GetVariables();
        if (vars == nullptr || !LockSiteVariables(vars))
            return false;
        const bool found = vqxc_vars_find(vars, name) != nullptr;
        UnlockSiteVariables(vars);
        return found;
    });
}

using scleng_run = vqxw::dialog_script::run;

} // namespace

// A screen folder found under "controls" goes to the server under a name no screen has: its
// variables name the connected site, which is chosen and locked; a taken name is refused until
// another one is typed; the picture follows; the folder is kept in the backup and deleted.
TEST_F(ScreenListEngine, ImportedFolderStoredUnderAFreeName)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();
    scleng_list sites;
    sites.sites = {site_.get()};
    vqx_test::temp_dir home("scrlist-import-");
    const fs::path backup = home.path() / "backup";

    // A screen of that name exists already.
    auto taken = CreateCollectiveScreen();
    taken->name = "Zajety";
    ASSERT_TRUE(ScreenListOf(*site_).SaveScreen(taken));

    const fs::path folder = home.path() / "controls" / "Zajety";
    {
        auto found = CreateCollectiveScreen();
        found->name = "Zajety";
        found->picture_file = "tlo.png";
        found->background_mode = 0;
        found->records.push_back(screen_test_label(1, "Zaklad/T"));
        ASSERT_NO_FATAL_FAILURE(screen_test_save_folder(folder, *found));
        scleng_write(folder / "tlo.png", "obraz tla");
    }

    CDialogCollectiveImport dialog;
    dialog.m_sites = &sites;
    dialog.m_folder_path = QString::fromStdString(folder.string());
    dialog.m_folder_name = "Zajety";
    dialog.m_backup_dir = QString::fromStdString(backup.string());
    ASSERT_TRUE(dialog.ReadScreenFolder());
    ASSERT_EQ(dialog.m_state, CDialogCollectiveImport::kSiteFound);
    EXPECT_EQ(dialog.m_site, site_.get());

    bool servers_on = true;
    QString server;
    vqxw::message_box_script boxes({vqxw::IDOK});
    vqxw::dialog_script script({scleng_run()
                                    .look([&](vqxw::dialog &d) {
                                        auto *list = d.Control<QComboBox>(CDialogCollectiveImport::IDC_SERVER);
                                        servers_on = list->isEnabled();
                                        server = list->currentText();
                                    })
                                    .press(vqxw::IDOK)
                                    .fill(CDialogCollectiveImport::IDC_NAME, "  Hala z importu ")
                                    .press(vqxw::IDOK)});
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK) << server_->output();
    EXPECT_FALSE(servers_on);
    EXPECT_EQ(server, site_->GetCaption(false));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, QStringLiteral("Ekran o podanej nazwie już istnieje. Należy wybrać inną nazwę."));

    // Stored for this user only, with its picture; the folder kept in the backup and gone.
    EXPECT_NE(scleng_entries(*site_).find("Hala z importu:"), std::string::npos) << scleng_entries(*site_);
    std::vector<std::string> names;
    ScreenListOf(*site_).GetNames(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "Hala z importu"), names.end());
    CCollectiveScreen stored;
    ASSERT_TRUE(ScreenListOf(*site_).GetScreen("Hala z importu", stored));
    EXPECT_EQ(stored.users, (std::vector<std::string>{site_->GetLoggedUserId().toStdString()}));
    ASSERT_EQ(stored.records.size(), 1u);
    EXPECT_EQ(stored.records[0].GetVarName(0), "Zaklad/T");
    EXPECT_TRUE(fs::exists(scleng_screens_dir() / "1" / "Hala z importu" / "tlo.png"));
    EXPECT_FALSE(fs::exists(folder));
    bool kept = false;
    for (const auto &entry : fs::directory_iterator(backup))
        kept = kept || fs::exists(entry.path() / "Zajety" / "screen.cfg");
    EXPECT_TRUE(kept);
    // The screen of that name before stays as it was.
    CCollectiveScreen before;
    ASSERT_TRUE(ScreenListOf(*site_).GetScreen("Zajety", before));
    EXPECT_TRUE(before.records.empty());
}

// The users dialog over the server's users: who is listed and how, the logged user's mark that
// cannot go, the filter, the two buttons and the "every user" box.
TEST_F(ScreenListEngine, UsersDialogOverTheServersUsers)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();
    ASSERT_TRUE(site_->Config().GetServerConfig(nullptr));
    const std::string me = site_->GetLoggedUserId().toStdString();
    ASSERT_FALSE(me.empty());
    auto rows = [](CDialogCollectiveScreenUsers &d) {
        std::vector<std::string> out;
        for (int r = 0; r < d.RowCount(); ++r)
            out.push_back(d.RowText(r, 0).toStdString() + "|" + d.RowText(r, 2).toStdString() + "|" +
                          (d.RowChecked(r) ? "x" : ""));
        return out;
    };

    // Visible to all: the box ticked, the list off; leaving it ticked gives the empty list.
    {
        CDialogCollectiveScreenUsers dialog;
        dialog.m_site = site_.get();
        dialog.m_screen_name = "Hala";
        std::vector<std::string> shown;
        bool list_on = true;
        QString title;
        vqxw::dialog_script script({scleng_run()
                                        .look([&](vqxw::dialog &) {
                                            shown = rows(dialog);
                                            list_on = dialog.List()->isEnabled();
                                            title = dialog.windowTitle();
                                            dialog.OnMarkClicked(0, true); // refused: the list is off
                                        })
                                        .press(vqxw::IDOK)});
        ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
        EXPECT_EQ(title, QStringLiteral("Hala - Użytkownicy"));
        EXPECT_FALSE(list_on);
        EXPECT_EQ(shown, (std::vector<std::string>{"ola|podgląd|", "adm (zalogowany)|administrator|x", "jan||"}));
        EXPECT_TRUE(dialog.m_users.empty());
    }

    // Marks, filter and buttons on a list of one other user.
    CDialogCollectiveScreenUsers dialog;
    dialog.m_site = site_.get();
    dialog.m_screen_name = "Hala";
    dialog.m_users = {"4"};
    std::vector<std::string> marked, filtered, admins, removed, selected;
    vqxw::dialog_script script({scleng_run()
                                    .look([&](vqxw::dialog &) {
                                        dialog.OnMarkClicked(0, true);  // ola on
                                        dialog.OnMarkClicked(1, true);  // adm stays
                                        dialog.OnMarkClicked(2, false); // beside the box: jan stays
                                        marked = rows(dialog);
                                    })
                                    .fill(CDialogCollectiveScreenUsers::IDC_FILTER, " o")
                                    .look([&](vqxw::dialog &) { filtered = rows(dialog); })
                                    .fill(CDialogCollectiveScreenUsers::IDC_FILTER, "admini")
                                    .look([&](vqxw::dialog &) { admins = rows(dialog); })
                                    .fill(CDialogCollectiveScreenUsers::IDC_FILTER, "")
                                    .press(CDialogCollectiveScreenUsers::IDC_REMOVE_ALL)
                                    .look([&](vqxw::dialog &) { removed = rows(dialog); })
                                    .fill(CDialogCollectiveScreenUsers::IDC_FILTER, "jan")
                                    .press(CDialogCollectiveScreenUsers::IDC_SELECT_ALL)
                                    .fill(CDialogCollectiveScreenUsers::IDC_FILTER, "")
                                    .look([&](vqxw::dialog &) { selected = rows(dialog); })
                                    .press(vqxw::IDOK)});
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(marked, (std::vector<std::string>{"ola|podgląd|x", "adm (zalogowany)|administrator|x", "jan||x"}));
    // "o" upper-cased: the logins and names with an O.
    EXPECT_EQ(filtered, (std::vector<std::string>{"ola|podgląd|x", "adm (zalogowany)|administrator|x"}));
    EXPECT_EQ(admins, (std::vector<std::string>{"adm (zalogowany)|administrator|x"}));
    EXPECT_EQ(removed, (std::vector<std::string>{"ola|podgląd|", "adm (zalogowany)|administrator|x", "jan||"}));
    EXPECT_EQ(selected, (std::vector<std::string>{"ola|podgląd|", "adm (zalogowany)|administrator|x", "jan||x"}));
    std::vector<std::string> users = dialog.m_users;
    std::sort(users.begin(), users.end());
    std::vector<std::string> expected = {me, "4"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(users, expected);
}

// The binding dialog over the connected site's variables: the bound one chosen with its mode,
// a choice of another variable falls back to view mode, one that cannot be written keeps both
// mode buttons off; OK gives the record the full name and mode.
TEST_F(ScreenListEngine, BindingDialogOverTheSitesVariables)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected()) << server_->output();
    ASSERT_TRUE(scleng_has_variable(*site_, "T"));
    scleng_list sites;
    sites.sites = {site_.get()};
    VarNamesSetSiteList(&sites);
    struct scleng_unset {
        ~scleng_unset() { VarNamesSetSiteList(nullptr); }
    } unset;

    CDialogCollectiveControlValue dialog;
    dialog.m_sites = &sites;
    dialog.m_record.control_type = COLLECTIVE_CONTROL_TYPE_STATIC;
    dialog.m_record.SetDefaults();
    dialog.m_record.SetVarName(0, "Zaklad/T");
    dialog.m_record.var_control_mode = 1;
    auto radio = [&](unsigned id) { return dialog.Control<QRadioButton>(id); };
    std::string first, other;
    bool control_at_start = false, control_on_other = true, control_back = false, view_after_back = false;
    int other_row = -1, t_row = -1;
    vqxw::dialog_script script({scleng_run()
                                    .look([&](vqxw::dialog &) {
                                        first = dialog.EntryName(dialog.List()->currentIndex());
                                        control_at_start = radio(CDialogCollectiveControlValue::IDC_CONTROL)->isChecked();
                                        t_row = dialog.List()->currentIndex();
                                        for (int r = 0; r < dialog.List()->count(); ++r)
                                            if (!dialog.EntryWritable(r))
                                                other_row = r;
                                        if (other_row >= 0) {
                                            dialog.List()->setCurrentIndex(other_row);
                                            other = dialog.EntryName(other_row);
                                            control_on_other = radio(CDialogCollectiveControlValue::IDC_CONTROL)->isEnabled();
                                        }
                                        dialog.List()->setCurrentIndex(t_row);
                                        control_back = radio(CDialogCollectiveControlValue::IDC_CONTROL)->isEnabled();
                                        view_after_back = radio(CDialogCollectiveControlValue::IDC_VIEW)->isChecked();
                                    })
                                    .check(CDialogCollectiveControlValue::IDC_CONTROL, true)
                                    .press(vqxw::IDOK)});
    ASSERT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(first, "Zaklad/T");
    EXPECT_TRUE(control_at_start);
    ASSERT_GE(other_row, 0) << "no variable that cannot be written";
    EXPECT_EQ(other.rfind("Zaklad/", 0), 0u) << other;
    EXPECT_FALSE(control_on_other);
    EXPECT_TRUE(control_back);
    EXPECT_TRUE(view_after_back);
    EXPECT_EQ(dialog.m_record.GetVarName(0), "Zaklad/T");
    EXPECT_EQ(dialog.m_record.var_control_mode, 1);
}
