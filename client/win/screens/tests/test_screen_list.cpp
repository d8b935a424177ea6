// The screen list: rebuilt from server configuration texts (names, versions, users, natural
// order), who may open a screen, the names that may become folders, and the fetching of a
// screen's files through a scripted transfer: a stale local copy fetched again and never sent,
// a failed download keeping the old file, a rebuild during the transfer, a picture name that
// leaves the folder; storing and deleting screens.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "common/sys/time.h"
#include "controls/config_tree.h"
#include "screens/screen_file.h"
#include "screens/screen_list.h"
#include "screens/screens_string_ids.h"
#include "site/site.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "site_test_host.h"
#include "vqx_test.h"

namespace {

namespace fs = std::filesystem;

void scl_write(const std::string &path, const std::string &text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The list rebuilt from a configuration text.
void scl_load(CCollectiveScreenList &list, const std::string &text)
{
    CConfigTree tree;
    ASSERT_EQ(cfg_parse_text(tree.Tree(), text.c_str()), 0) << text;
    list.LoadFromConfig(tree.Tree());
}

// "name:version:user,user;" for each screen, in the list's order (loaded copies).
std::string scl_dump(CCollectiveScreenList &list)
{
    std::vector<std::string> names;
    list.GetNames(names);
    std::string out;
    for (const std::string &n : names) {
        out += n + ";";
    }
    return out;
}

TEST(ScreenList, RebuildFromServerConfiguration)
{
    struct row {
        const char *what;
        const char *text;
        const char *names;
    };
    const row rows[] = {
        {"no section", "/site\nname Zaklad\n", ""},
        {"natural order", "/collective_screen/a\nname \"Ekran 10\"\n/collective_screen/b\nname \"Ekran 2\"\n"
                          "/collective_screen/c\nname \"Ekran 1\"\n",
         "Ekran 1;Ekran 2;Ekran 10;"},
        {"a child without a name is skipped", "/collective_screen/1\nversion 5\n/collective_screen/2\nname Hala\n",
         "Hala;"},
        {"names that cannot be folders are skipped",
         "/collective_screen/1\nname ..\n/collective_screen/2\nname a/b\n/collective_screen/3\nname .ukryty\n"
         "/collective_screen/4\nname x:y\n/collective_screen/5\nname Hala\n",
         "Hala;"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        CCollectiveScreenList list;
        const int before = list.GetChangeCounter();
        scl_load(list, r.text);
        EXPECT_EQ(scl_dump(list), r.names);
        EXPECT_EQ(list.GetChangeCounter(), before + 1);
        EXPECT_EQ(list.GetCount(), static_cast<int>(std::count(r.names, r.names + strlen(r.names), ';')));
    }
}

TEST(ScreenList, VersionsUsersAndWhoMayOpen)
{
    CCollectiveScreenList list;
    list.SetLocalServerFunction([] { return true; });
    scl_load(list, "/collective_screen/1\nname Hala\nversion 1800000000\n"
                   "/collective_screen/1/user/1\nid 11\n/collective_screen/1/user/2\n"
                   "/collective_screen/1/user/3\nid 12\n/collective_screen/1/user/4\nid 11\n"
                   "/collective_screen/2\nname Magazyn\n");
    // A loaded copy from the local server's folder (nothing copied): the version read from the
    // server configuration, each user once, a user entry without an id skipped.
    QTemporaryDir dir;
    list.SetFolderFunction([&](const std::string &name) { return dir.path().toStdString() + "/" + name; });
    CCollectiveScreen hala;
    hala.name = "Hala";
    hala.version = 1800000000;
    CConfigTree tree;
    ASSERT_TRUE(CCollectiveScreen::SaveConfig(hala, tree));
    cfg_set_int_at(tree.Tree(), "options", "version", 1800000000);
    fs::create_directories(dir.path().toStdString() + "/Hala");
    ASSERT_EQ(cfg_save(tree.Tree(), (dir.path().toStdString() + "/Hala/screen.cfg").c_str()), 0);
    CCollectiveScreen out;
    ASSERT_TRUE(list.GetScreen("Hala", out));
    EXPECT_EQ(out.version, 1800000000);
    EXPECT_EQ(out.users, (std::vector<std::string>{"11", "12"}));
    EXPECT_TRUE(out.loaded);

    struct row {
        std::vector<std::string> users;
        bool empty_login;
        const char *id;
        bool allowed;
    };
    const row rows[] = {
        {{"11", "12"}, false, "11", true},  {{"11", "12"}, false, "13", false},
        {{"11", "12"}, false, "", false},   {{}, false, "13", true},
        {{"11"}, true, "", true},           {{"11"}, false, "1", false},
    };
    for (const row &r : rows)
        EXPECT_EQ(ScreenUserAllowed(r.users, r.empty_login, r.id), r.allowed) << r.id << " " << r.empty_login;
    // A screen the list does not have is not allowed; without a site the login is empty.
    EXPECT_TRUE(list.IsScreenAllowed("Hala"));
    EXPECT_FALSE(list.IsScreenAllowed("Brak"));
}

TEST(ScreenList, NamesThatMayBecomeFolders)
{
    struct row {
        const char *name;
        bool screen;
        bool picture;
    };
    const row rows[] = {
        {"Ekran 1", true, true},  {"tlo.png", true, true},   {"", false, false},
        {"..", false, false},     {"a..b", false, false},    {".ukryty", false, false},
        {"a/b", false, false},    {"a\\b", false, false},    {"x\ny", false, false},
        {"a:b", false, true},     {"a\"b", false, true},     {"a|b", false, true},
        {"a?b", false, true},     {"a*b", false, true},      {"a<b", false, true},
        {"a>b", false, true},     {" Hala", false, true},    {"Hala ", false, true},
        {"Żuraw ciśnienie", true, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ScreenNameUsable(r.name), r.screen);
        EXPECT_EQ(ScreenPictureNameUsable(r.name), r.picture);
    }
    EXPECT_EQ(CollectiveScreenPath("/d/user_screens", true, "Zaklad", "Hala"), "/d/user_screens/1/Hala");
    EXPECT_EQ(CollectiveScreenPath("/d/user_screens", false, "Zakład/2", "Hala"),
              "/d/user_screens/site-Zak__ad_2/Hala");
    EXPECT_EQ(CollectiveScreenPath("/d/user_screens", false, "Zaklad", "../Hala"), "");
    EXPECT_EQ(CollectiveScreenPath("", false, "Zaklad", "Hala"), "");
}

// A remote server of the test: its screen files by remote path, the calls it saw.
struct scl_server {
    std::map<std::string, std::string> files;
    std::vector<std::string> calls;
    int fail_read = 0; // answered by read_file for every call when not 0
    std::function<void()> during_read;

    screen_list_transfer_t transfer()
    {
        screen_list_transfer_t t;
        t.read_file = [this](uint8_t kind, const std::string &remote, int fd) {
            calls.push_back("read " + std::to_string(kind) + " " + remote);
            if (during_read) {
                auto f = std::move(during_read);
                f();
            }
            if (fail_read != 0) {
                // Half a file, then the failure.
                (void)!write(fd, "/options\n", 9);
                return fail_read;
            }
            auto it = files.find(remote);
            if (it == files.end())
                return 0x30000003;
            return write(fd, it->second.data(), it->second.size()) == static_cast<ssize_t>(it->second.size()) ? 0 : 1;
        };
        t.store = [this](const std::string &name, const std::vector<std::string> &users, cfg_node_t *) {
            std::string u;
            for (const std::string &id : users)
                u += id + ",";
            calls.push_back("store " + name + " " + u);
            return 0;
        };
        t.show_error = [this] { calls.push_back("error"); };
        return t;
    }
};

// A screen file text: revision 2 (or an older one) of that version, with a picture.
std::string scl_file(int version, const char *bitmap, int rev = kScreenFileRevision)
{
    std::string text = "/version\nrev " + std::to_string(rev) + "\n/options\nversion " + std::to_string(version) +
                       "\nwidth 640\nheight 480\n";
    if (bitmap != nullptr)
        text += std::string("bitmap ") + bitmap + "\n";
    return text;
}

class ScreenListFetch : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        root_ = dir_.path().toStdString();
        list_.SetTransfer(server_.transfer());
        list_.SetLocalServerFunction([] { return false; });
        list_.SetFolderFunction([this](const std::string &name) { return root_ + "/" + name; });
    }
    void Announce(const std::string &name, int version)
    {
        scl_load(list_, "/collective_screen/1\nname \"" + name + "\"\nversion " + std::to_string(version) + "\n");
    }
    void Local(const std::string &name, const std::string &file, const std::string &text)
    {
        fs::create_directories(root_ + "/" + name);
        scl_write(root_ + "/" + name + "/" + file, text);
    }
    std::string LocalText(const std::string &name, const std::string &file)
    {
        return vqx_test::read_file(root_ + "/" + name + "/" + file);
    }

    QTemporaryDir dir_;
    std::string root_;
    scl_server server_;
    CCollectiveScreenList list_;
};

TEST_F(ScreenListFetch, StaleLocalCopiesAreFetchedAgainAndNeverSent)
{
    // The server's screen is of version 200 and names a picture.
    server_.files["Hala\\screen.cfg"] = scl_file(200, "tlo.png");
    server_.files["Hala\\tlo.png"] = "PNG-200";
    struct row {
        const char *what;
        std::string local; // "" : no local file
    };
    const row rows[] = {
        {"missing", ""},
        {"an older version of the current revision", scl_file(100, "tlo.png")},
        {"an older version of revision 1", scl_file(100, "tlo.png", 1)},
        {"a newer version", scl_file(300, "stary.png")},
        {"unreadable", "/options\nversion"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        fs::remove_all(root_ + "/Hala");
        if (!r.local.empty())
            Local("Hala", "screen.cfg", r.local);
        server_.calls.clear();
        Announce("Hala", 200);
        CCollectiveScreen out;
        ASSERT_TRUE(list_.GetScreen("Hala", out));
        EXPECT_EQ(server_.calls, (std::vector<std::string>{"read 3 Hala\\screen.cfg", "read 2 Hala\\tlo.png"}));
        EXPECT_EQ(out.version, 200);
        EXPECT_EQ(out.width, 640);
        EXPECT_EQ(out.picture_file, "tlo.png");
        EXPECT_EQ(LocalText("Hala", "screen.cfg"), server_.files["Hala\\screen.cfg"]);
        EXPECT_EQ(LocalText("Hala", "tlo.png"), "PNG-200");
        // Loaded once: a second open reads nothing.
        server_.calls.clear();
        ASSERT_TRUE(list_.GetScreen("Hala", out));
        EXPECT_TRUE(server_.calls.empty());
    }
}

TEST_F(ScreenListFetch, CurrentCopiesAreReadLocallyAndAnOlderRevisionIsSentOnce)
{
    // The server's version, current revision: nothing fetched or sent, not even the picture.
    Local("Hala", "screen.cfg", scl_file(200, "tlo.png"));
    Announce("Hala", 200);
    CCollectiveScreen out;
    ASSERT_TRUE(list_.GetScreen("Hala", out));
    EXPECT_TRUE(server_.calls.empty());
    EXPECT_EQ(out.picture_file, "tlo.png");

    // The server's version in revision 1: upgraded and sent with its users.
    Local("Piec", "screen.cfg", scl_file(200, nullptr, 1));
    scl_load(list_, "/collective_screen/1\nname Piec\nversion 200\n/collective_screen/1/user/1\nid 11\n");
    ASSERT_TRUE(list_.GetScreen("Piec", out));
    EXPECT_EQ(server_.calls, (std::vector<std::string>{"store Piec 11,"}));
}

TEST_F(ScreenListFetch, AFailedDownloadKeepsTheOldFile)
{
    Local("Hala", "screen.cfg", scl_file(100, nullptr));
    Announce("Hala", 200);
    server_.fail_read = 0x30000003;
    vqxw::message_box_script boxes{vqxw::IDOK};
    CCollectiveScreen out;
    EXPECT_FALSE(list_.GetScreen("Hala", out));
    EXPECT_EQ(LocalText("Hala", "screen.cfg"), scl_file(100, nullptr));
    EXPECT_EQ(server_.calls, (std::vector<std::string>{"read 3 Hala\\screen.cfg", "error"}));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SCREEN_LOAD_FAILED));
    // Nothing but the file is left in the folder (the temporary file is gone).
    size_t files = 0;
    for (const auto &e : fs::directory_iterator(root_ + "/Hala"))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);
}

TEST_F(ScreenListFetch, AFolderThatCannotBeMadeIsShown)
{
    scl_write(root_ + "/Hala", "w drodze");
    Announce("Hala", 200);
    vqxw::message_box_script boxes{vqxw::IDOK, vqxw::IDOK};
    CCollectiveScreen out;
    EXPECT_FALSE(list_.GetScreen("Hala", out));
    EXPECT_TRUE(server_.calls.empty());
    // The error box of the folder (its text is one of the application's), then the fetch's.
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[1].text, vqxw::load_string(vqxw::IDS_SCREEN_LOAD_FAILED));
}

TEST_F(ScreenListFetch, APictureNameOutsideTheFolderShowsNoPicture)
{
    for (const char *bitmap : {"../../etc/passwd", "a/b.png", ".tlo"}) {
        SCOPED_TRACE(bitmap);
        server_.files["Hala\\screen.cfg"] = scl_file(200, bitmap);
        server_.calls.clear();
        fs::remove_all(root_ + "/Hala");
        Announce("Hala", 200);
        CCollectiveScreen out;
        ASSERT_TRUE(list_.GetScreen("Hala", out));
        EXPECT_EQ(out.picture_file, "");
        EXPECT_EQ(server_.calls, (std::vector<std::string>{"read 3 Hala\\screen.cfg"}));
    }
}

TEST_F(ScreenListFetch, ARebuildDuringTheTransferIsFollowed)
{
    // While the first download runs the server stores a newer version and the list is rebuilt
    // (the list's lock is not held meanwhile): the screen is fetched again in that version.
    server_.files["Hala\\screen.cfg"] = scl_file(200, nullptr);
    Announce("Hala", 200);
    server_.during_read = [this] {
        server_.files["Hala\\screen.cfg"] = scl_file(300, nullptr);
        Announce("Hala", 300);
    };
    CCollectiveScreen out;
    ASSERT_TRUE(list_.GetScreen("Hala", out));
    EXPECT_EQ(out.version, 300);
    EXPECT_EQ(server_.calls.size(), 1u);
    // Gone meanwhile: not found.
    server_.calls.clear();
    Announce("Magazyn", 1);
    server_.files["Magazyn\\screen.cfg"] = scl_file(1, nullptr);
    server_.during_read = [this] { Announce("Hala", 300); };
    EXPECT_FALSE(list_.GetScreen("Magazyn", out));
}

TEST_F(ScreenListFetch, StoringAndDeletingScreens)
{
    Announce("Hala", 200);
    auto screen = CreateCollectiveScreen();
    screen->name = "Ekran 1";
    screen->users = {"11"};
    ASSERT_TRUE(list_.SaveScreen(screen));
    EXPECT_EQ(screen, nullptr);
    EXPECT_EQ(server_.calls, (std::vector<std::string>{"store Ekran 1 11,"}));
    EXPECT_EQ(scl_dump(list_), "Hala;Ekran 1;");

    // A refused store leaves the screen with the caller and the list as it was.
    screen = CreateCollectiveScreen();
    screen->name = "Ekran 2";
    screen_list_transfer_t refusing = server_.transfer();
    refusing.store = [](const std::string &, const std::vector<std::string> &, cfg_node_t *) { return 0x3000000c; };
    list_.SetTransfer(refusing);
    EXPECT_FALSE(list_.SaveScreen(screen));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(server_.calls.back(), "error");
    EXPECT_EQ(list_.GetCount(), 2);

    // Deleting removes the local folder of a remote site's screen, not of a local server's.
    Local("Hala", "screen.cfg", "x");
    Local("Ekran 1", "screen.cfg", "x");
    list_.DeleteScreen("Hala");
    EXPECT_FALSE(fs::exists(root_ + "/Hala"));
    list_.SetLocalServerFunction([] { return true; });
    list_.DeleteScreen("Ekran 1");
    EXPECT_TRUE(fs::exists(root_ + "/Ekran 1/screen.cfg"));
    EXPECT_EQ(list_.GetCount(), 0);
}

class scl_site_host : public site_test_host {
  public:
    scl_site_host() : site_test_host("scrlist-home-") {}
    QWidget *MainWindow() override { return nullptr; }
    bool AskLogin(const QString &, site_login_t *) override { return false; }
};

TEST(ScreenListSite, AnInProcessSiteCopiesNothing)
{
    scl_site_host host;
    CSite site;
    site.SetHost(&host);
    ASSERT_TRUE(site.Init("Zaklad", "Hala", "local_internal:", "", "", SITE_CONNECT_MANUAL, false));
    CCollectiveScreenList &list = ScreenListOf(site);
    EXPECT_EQ(&ScreenListOf(site), &list);
    bool read = false;
    screen_list_transfer_t t;
    t.read_file = [&](uint8_t, const std::string &, int) { return read = true, 0; };
    list.SetTransfer(t);
    CCollectiveScreen screen;
    screen.name = "Hala";
    screen.picture_file = "tlo.png";
    EXPECT_TRUE(list.DownloadFile(screen, kScreenFileKindConfig));
    EXPECT_TRUE(list.DownloadFile(screen, kScreenFileKindPicture));
    EXPECT_FALSE(read);
    // The folder is the server's own: "<user screens>/1/<name>".
    EXPECT_EQ(GetCollectiveScreenPath(&site, "Hala"), host.paths[VQXS_PATH_USER_SCREENS] + "/1/Hala");
    ForgetScreenList(site);
}

} // namespace
