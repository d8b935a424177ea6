// The page renderer behind the engine's router, read with curl: the engine opened in-process
// with its web server on a free loopback port.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "../../core/tests/engine_home.h"
#include "support_web_engine.h"
#include "web/www2.h"

using namespace engine_test;

namespace {

class Www2PagesEngine : public ::testing::Test {
  protected:
    // The site with the given extra configuration rows; web users make login required.
    template <size_t N>
    void open(const char *const (&rows)[N][3], std::initializer_list<const char *> users) {
        write_config(home_, rows, users, "haslo123");
        ASSERT_EQ(status_of_open(srv_, nullptr, home_.params(nullptr, nullptr, 1), nullptr), 0);
        ASSERT_NE(vqxs_www2_get(), nullptr);
        port_ = vqxs_www2_get()->port;
        ASSERT_NE(port_, 0);
    }
    void TearDown() override { srv_.close(nullptr); }

    // The answer to path (after following redirects when follow), its body in UTF-8.
    web_test::curl_result get(const std::string &path, bool follow = true,
                              std::vector<std::string> extra = {}) {
        return web_test::page_get(home_.root(), port_, path, "jar", follow, extra);
    }
    // Logs in through the form with the login page's token.
    void login(const char *user, const char *password) {
        ASSERT_TRUE(web_test::page_login(home_.root(), port_, user, password));
    }

    engine_home home_;
    vqxs::main srv_;
    uint16_t port_ = 0;
};

const char kSelectedInfo[] = "<tr><td class='menu_sel'><a href='index.html'>";

TEST_F(Www2PagesEngine, WithoutWebUsersEveryPathRendersItsPageWithoutUserOrLogout) {
    const char *const rows[][3] = {
        {"site", "name", "Demo"},         {"site", "alias", "Kotłownia <A> & B"},
        {"www2", "enable", "1"},          {"www2", "port", "0"},
        {"www2", "port_ssl", "0"},        {"www2", "ssl", "0"},
        {"www2", "address", "127.0.0.1"},
    };
    open(rows, {});
    struct row {
        const char *path;
        std::vector<std::string> present, absent;
    };
    const row cases[] = {
        {"/",
         {kSelectedInfo, "<title>Serwer VQX: Kotłownia &lt;A&gt; &amp; B</title>",
          "<b>Serwer VQX: Kotłownia &lt;A&gt; &amp; B</b> dane z: ", "Wersja oprogramowania: <b>",
          "<b>Uwagi:</b>",
          "alt='Aktywne alarmy'><a href='alarms.html?all=0'>Aktywne alarmy (brak)</a>"},
         {"wyloguj", "Użytkownik", "####"}},
        {"/nieznana.html?hide_menu=1", {"Wersja oprogramowania", kSelectedInfo}, {"####"}},
        {"/device.html?dev_id=1", {"<td class='content_data'></td>"}, {"Wersja oprogramowania"}},
        {"/alarms.html?hide_menu=1",
         {"<table class='menu_left'></table>"},
         {kSelectedInfo, "Wersja"}},
        {"/alarms.html?all=1",
         {"<tr><td class='menu_sel'><a href='alarms.html?all=1'>", "Wszystkie alarmy (brak)"},
         {}},
    };
    for (const row &c : cases) {
        web_test::curl_result r = get(c.path);
        EXPECT_EQ(r.status(), 200) << c.path;
        EXPECT_EQ(r.header("X-Frame-Options"), "deny") << c.path;
        for (const auto &p : c.present)
            EXPECT_NE(r.body.find(p), std::string::npos) << c.path << ": " << p;
        for (const auto &a : c.absent)
            EXPECT_EQ(r.body.find(a), std::string::npos) << c.path << ": " << a;
    }
}

TEST_F(Www2PagesEngine, AnExpiredPasswordLeadsEveryPageButTheUserPageThere) {
    const char *const rows[][3] = {
        {"site", "name", "Demo"},  {"site", "change_password_period", "30"},
        {"user/1", "id", "1"},     {"user/1", "login", "ewa"},
        {"user/1", "rights", "e"}, {"www2", "enable", "1"},
        {"www2", "port", "0"},     {"www2", "port_ssl", "0"},
        {"www2", "ssl", "0"},      {"www2", "address", "127.0.0.1"},
    };
    open(rows, {"user/1"}); // no "created": the password counts as too old
    login("ewa", "haslo123");
    for (const char *path : {"/", "/index.html", "/alarms.html?all=1"}) {
        web_test::curl_result r = get(path, false);
        EXPECT_EQ(r.status(), 302) << path;
        EXPECT_EQ(r.header("Location"), "/user.html?status=1") << path;
    }
    web_test::curl_result r = get("/user.html?status=1", false);
    EXPECT_EQ(r.status(), 200);
    for (const char *p :
         {"Stare hasło jest zbyt stare. Należy ustawić nowe hasło.", "<br>Użytkownik: <b>ewa</b>",
          "Użytkownik: ewa", "wyloguj", "<tr><td class='menu_sel'><a href='user.html'>"})
        EXPECT_NE(r.body.find(p), std::string::npos) << p;
}

} // namespace
