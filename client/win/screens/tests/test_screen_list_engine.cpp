// The screen list against a vqxdnt child (a K480 sensor on "demo:", the user variable "T"): a
// screen stored through the site lands in the engine's screen folder and comes back to the client
// byte for byte; a picture of 2.5 MB goes up in chunks and down into a second client's data
// folder, where a stale copy of an older revision is fetched again instead of being sent over the
// newer screen; deleting removes the screen on both sides.
#include <gtest/gtest.h>

#include <QString>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "screens/screen_file.h"
#include "screens/screen_list.h"
#include "screens/screen_model.h"
#include "screens/screen_site_ops.h"
#include "screens/screens_string_ids.h"
#include "ui/strings.h"
#include "site/site.h"
#include "site/site_config.h"
#include "ui/message_box.h"
#include "site_engine_fixture.h"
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

class ScreenListEngine : public engine_site_suite<ScreenListEngine> {
  public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = engine_site_rows_with_t({{"device/1", "type", "ZT652"},
                                          {"device/1", "name", "Piec"},
                                          {"device/1", "id", "5"},
                                          {"device/1", "path", "demo:"},
                                          {"site", "dir_collective", scleng_screens_dir().string()}});
        return o;
    }

  protected:
    ScreenListEngine() : engine_site_suite("scrlist-home-") {}
    // The site's list goes before the site (a test that stopped early left it).
    ~ScreenListEngine() override
    {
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

} // namespace
