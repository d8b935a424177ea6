// The web server of a whole engine (a child process on the demo site, fake clock), driven with
// curl and openssl over loopback.
#include <gtest/gtest.h>

#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "common/convert.h"
#include "core/users.h"
#include "db/fdb/fdb.h"
#include "isql.h"
#include "support_web_engine.h"
#include "web/www2.h"
#include "web/www2_pages.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// Passwords of the web accounts.
const char *const k_ewa_password = "haslo123";
const char *const k_lucja_password = "zażółć12"; // digested over its Windows-1250 bytes

std::string digest_of(const std::string &bytes) {
    char d[VQXS_PASSWORD_DIGEST_SIZE];
    vqxs_user_password_digest(bytes.c_str(), d);
    return d;
}

std::string cp1250(const char *utf8) {
    char out[128];
    string_utf8_to_cp1250(utf8, out, sizeof out);
    return out;
}

// The demo site with three web accounts, the web server on loopback with HTTPS, and the files
// the static-file cases need.
void write_site(const web_test::home &h, int ssl, bool web_users = true) {
    cfg_node_t tree;
    cfg_init(&tree);
    const char *rows[][3] = {
        {"site", "name", "Demo"},
        {"user/1", "id", "1"},
        {"user/1", "login", "demo"},
        {"user/1", "rights", "w"},
        {"user/2", "id", "2"},
        {"user/2", "login", "ewa"},
        {"user/2", "rights", "e"},
        {"user/3", "id", "3"},
        {"user/3", "login", "olek"},
        {"user/3", "rights", "e"},
        {"user/3", "ignore_activity_interval", "1"},
        {"user/4", "id", "4"},
        {"user/4", "login", "łucja"},
        {"user/4", "rights", "e"},
        {"user/5", "id", "5"},
        {"user/5", "login", "jan"},
        {"user/5", "rights", "ew"}, // a web account that also operates
        {"user_var/2", "name", "Zadana"},
        {"user_var/2", "info", "f||||4|0|0|0|0|0"},
        {"user_var/2", "type", "1"},
        {"user_var/1", "name", "Formula"},
        {"user_var/1", "info", "f||||4|0|0|0|0|0"},
        {"user_var/1", "type", "2"},
        {"user_var/1", "log", "10"},
        {"user_var/1", "function", "(21.5)*2+MAX((3.1);(4))"},
        {"device/1", "id", "1"},
        {"device/1", "name", "Czujnik"},
        {"device/1", "type", "ZT652"},
        {"device/1", "path", "demo:k480"},
        {"www2", "enable", "1"},
        {"www2", "port", "0"},
        {"www2", "port_ssl", "0"},
        {"www2", "address", "127.0.0.1"},
        {"www2", "names", "vqx.example, panel.example"},
    };
    for (const auto &r : rows) {
        // Without web users the three web accounts become operators of the desktop client.
        const char *value = !web_users && strcmp(r[1], "rights") == 0 ? "w" : r[2];
        EXPECT_EQ(cfg_set_string_at(&tree, r[0], r[1], value), 0);
    }
    EXPECT_EQ(cfg_set_int_at(&tree, "www2", "ssl", ssl), 0);
    const std::string pw = digest_of(k_ewa_password);
    for (const char *u : {"user/1", "user/2", "user/3", "user/5"})
        EXPECT_EQ(cfg_set_string_at(&tree, u, "password", pw.c_str()), 0);
    EXPECT_EQ(
        cfg_set_string_at(&tree, "user/4", "password", digest_of(cp1250(k_lucja_password)).c_str()),
        0);
    EXPECT_EQ(cfg_set_int_at(&tree, "access", "local_port", 0), 0);
    EXPECT_EQ(cfg_set_int_at(&tree, "rlog", "enable", 0), 0);
    EXPECT_EQ(cfg_save(&tree, h.config().c_str()), 0);
    cfg_destroy(&tree);

    // Static files: an icon, a chart, a file and a key outside the images folder, and links
    // that lead out of it.
    std::ofstream(h.dir("images") / "icon_ok.png") << "PNG-ICON";
    fs::create_directories(h.dir("images") / "temp");
    std::ofstream(h.dir("images") / "temp" / "chart.png") << "PNG-CHART";
    // Made at the child's start time, so that the cleaning of old charts keeps it a minute.
    struct utimbuf t;
    t.actime = t.modtime = static_cast<time_t>(web_test::k_child_start_sec);
    EXPECT_EQ(utime((h.dir("images") / "temp" / "chart.png").c_str(), &t), 0);
    std::ofstream(h.root() / "secret.txt") << "SECRET";
    fs::create_symlink(h.dir("www") / "vqx_www.pem", h.dir("images") / "key.png");
    fs::create_directory_symlink(h.dir("www"), h.dir("images") / "wwwlink");
}

// The login token of the login page (issue time, "-", 16 hex digits).
std::string token_of(const std::string &page) {
    std::smatch m;
    if (!std::regex_search(page, m, std::regex("([0-9]{6,20}-[0-9a-f]{16})"))) return "";
    return m[1].str();
}

class WebEngine : public web_test::engine_suite<WebEngine> {
  public:
    static void write_home(web_test::home &h) {
        write_site(h, 1);
        web_test::make_certificate(h);
    }

  protected:
    void SetUp() override {
        ASSERT_TRUE(child_->ok()) << child_->log();
        ASSERT_NE(child_->https_port(), 0) << child_->log();
    }

    std::string cacert() const { return (home_->root() / "cert.pem").string(); }
    // curl over HTTPS with the test certificate and a cookie jar.
    web_test::curl_result get(const std::string &path, const std::string &jar,
                              std::vector<std::string> extra = {}) const {
        std::vector<std::string> args = {"--cacert", cacert(), "--path-as-is"};
        if (!jar.empty()) {
            std::string j = (home_->root() / jar).string();
            args.insert(args.end(), {"-b", j, "-c", j});
        }
        args.insert(args.end(), extra.begin(), extra.end());
        args.push_back(https(path));
        return web_test::curl(home_->root(), args);
    }
    // The login page's token, then the form posted from the same browser (the jar, a new one
    // when empty); the answer of "/authorize".
    web_test::curl_result login(const std::string &jar, const std::string &user,
                                const std::string &password, std::string *token = nullptr) {
        const std::string j = jar.empty() ? fresh_jar() : jar;
        std::string t = token_of(get("/login.html", j).body);
        if (token != nullptr) *token = t;
        return post_login(j, user, password, t);
    }
    // The name of a cookie jar no request has used yet: a browser of its own.
    static std::string fresh_jar() {
        static int count = 0;
        return "browser" + std::to_string(++count) + ".jar";
    }
    web_test::curl_result post_login(const std::string &jar, const std::string &user,
                                     const std::string &password, const std::string &token) {
        return get("/authorize", jar,
                   {"--data-urlencode", "data1=" + user, "--data-urlencode", "data2=" + password,
                    "--data-urlencode", "token=" + token});
    }
    static bool has_session(const web_test::curl_result &r) {
        return r.headers.find("Set-Cookie: session=") != std::string::npos;
    }
};

TEST_F(WebEngine, PlainPortRedirectsPagesAndRefusesDataRequestsWhileWebUsersExist) {
    const std::string ssl_port = std::to_string(child_->https_port());
    struct Case {
        const char *path;
        int status;
        const char *location; // "" when none is expected
        const char *body_has;
    };
    const std::string to_https = "https://127.0.0.1:" + ssl_port;
    const Case cases[] = {
        {"/index.html", 302, to_https.c_str(), ""},
        {"/some/deep/page.html?x=1", 302, to_https.c_str(), ""}, // the path is not carried over
        {"/json/current_data.json", 403, "", ssl_port.c_str()},
        {"/xml/current_data.xml", 403, "", ssl_port.c_str()},
    };
    for (const auto &c : cases) {
        web_test::curl_result r = web_test::curl(
            home_->root(), {"-u", std::string("ewa:") + k_ewa_password, http(c.path)});
        EXPECT_EQ(r.exit_code, 0) << c.path;
        EXPECT_EQ(r.status(), c.status) << c.path << r.headers;
        EXPECT_EQ(r.header("Location"), c.location) << c.path;
        EXPECT_NE(r.body.find(c.body_has), std::string::npos) << c.path << r.body;
    }
    // Without a Host header there is nothing to redirect to.
    web_test::curl_result r = web_test::curl(home_->root(), {"-H", "Host:", http("/index.html")});
    EXPECT_EQ(r.status(), 500);
    EXPECT_EQ(r.body, "Host: header is not set");
}

TEST_F(WebEngine, DataInterfaceNeedsBasicCredentialsOfAWebUser) {
    struct Case {
        std::vector<std::string> auth;
        int status;
    };
    const Case cases[] = {
        {{}, 401},
        {{"-u", std::string("ewa:") + k_ewa_password}, 200},
        {{"-u", "ewa:wrong"}, 401},
        {{"-u", "demo:" + std::string(k_ewa_password)}, 401}, // an account without the web right
        {{"-H", "Authorization: Basic "}, 401},
        {{"-H", "Authorization: Basic ZXdh"}, 401}, // "ewa", no ":"
        {{"-u", std::string("łucja:") + k_lucja_password}, 200},
    };
    for (const auto &c : cases) {
        web_test::curl_result r = get("/json/nothing.json", "", c.auth);
        EXPECT_EQ(r.status(), c.status) << (c.auth.empty() ? "" : c.auth.back());
        if (c.status == 401) {
            EXPECT_EQ(r.header("WWW-Authenticate"), "Basic realm=\"TOVRAN VQX\"");
        } else {
            EXPECT_EQ(r.body, "{}");
        }
    }
}

// Setting values needs, beside Basic credentials of a web account, the operate right: an
// account of rights "ew" sets them, one of "e" is refused, and an operator of the desktop client
// ("w") is no web account at all.
TEST_F(WebEngine, SetValuesNeedAWebAccountThatMayOperate) {
    struct Case {
        const char *user;
        const char *password;
        const char *value;
        int status;
        const char *answer; // the beginning of the answer
    };
    const Case cases[] = {
        {"jan", k_ewa_password, "12,5", 200,
         "{\"set_values\":[{\"name\":\"Zadana\",\"value\":\"12"},
        {"ewa", k_ewa_password, "13,5", 200, "{\"error\":\"no right to set values\"}"},
        {"demo", k_ewa_password, "14,5", 401, ""},
        {"jan", "haslo124", "15,5", 401, ""},
    };
    for (const auto &c : cases) {
        web_test::curl_result r =
            get(std::string("/json/set_values.json?var1=Zadana&value1=") + c.value, "",
                {"-u", std::string(c.user) + ":" + c.password});
        EXPECT_EQ(r.status(), c.status) << c.user;
        if (c.status == 200) {
            EXPECT_EQ(r.body.rfind(c.answer, 0), 0u) << c.user << ": " << r.body;
        }
    }
    // Only the value the account that may operate set is there.
    web_test::curl_result r =
        get("/json/current_data.json", "", {"-u", std::string("ewa:") + k_ewa_password});
    EXPECT_NE(r.body.find("{\"name\":\"Zadana\",\"value\":\"12"), std::string::npos) << r.body;
}

TEST_F(WebEngine, RouterSendsEachPathWhereItBelongs) {
    // Without a session: the login page and the login action pass, every other path goes to the
    // login page and remembers where it was going.
    struct Anonymous {
        const char *path;
        int status;
        const char *location;
        const char *original_url; // "" when no cookie is set
    };
    const Anonymous anonymous[] = {
        {"/login.html?x", 200, "", ""},
        {"/login.htmlfoo", 200, "", ""},
        {"/authorize/", 302, "/login.html", ""}, // needs a session, is not remembered
        {"/index.html?a=1", 302, "/login.html", "/index.html?a=1"},
        {"/img", 302, "/login.html", "/img"},
        {"/favicon.ico", 302, "/login.html", ""},
        {"/logout.html", 302, "/login.html", ""},
        {"//evil.example/x", 302, "/login.html", ""},
        {"/a%0d%0aSet-Cookie:%20x=1", 302, "/login.html", ""},
        {"/a;b", 302, "/login.html", ""},
    };
    for (const auto &c : anonymous) {
        web_test::curl_result r = get(c.path, "");
        EXPECT_EQ(r.status(), c.status) << c.path;
        EXPECT_EQ(r.header("Location"), c.location) << c.path;
        std::string cookie = r.header("Set-Cookie");
        if (c.original_url[0] == '\0') {
            EXPECT_EQ(cookie.find("original_url"), std::string::npos) << c.path << cookie;
        } else {
            EXPECT_EQ(cookie, std::string("original_url=") + c.original_url + "; Secure; HttpOnly")
                << c.path;
        }
        EXPECT_EQ(r.headers.find("x=1\r\n"), std::string::npos) << c.path;
    }

    // With a session: pages, static files and refused names.
    ASSERT_TRUE(has_session(login("router.jar", "ewa", k_ewa_password)));
    struct Browsing {
        const char *path;
        std::vector<std::string> extra;
        int exit_code; // 52: curl's "empty reply", the refusal without an answer
        int status;
        const char *body;     // exact, when not NULL
        const char *type_has; // part of the Content-Type
    };
    const Browsing browsing[] = {
        {"/img", {}, 0, 200, nullptr, "text/html"},
        {"/a.html.png", {}, 0, 200, nullptr, "text/html"},
        {"/", {}, 0, 200, nullptr, "text/html"},
        {"/icon_ok.png", {}, 0, 200, "PNG-ICON", "image/png"},
        {"/images/icon_ok.png", {}, 0, 200, "PNG-ICON", "image/png"},
        {"/images\\icon_ok.png", {}, 0, 200, "PNG-ICON", "image/png"},
        {"/temp/chart.png", {}, 0, 200, "PNG-CHART", "image/png"},
        {"/temp/chart.png", {"-e", "http://x/s.html?page=scr"}, 0, 200, "PNG-CHART", ""},
        {"/missing.png", {}, 0, 404, nullptr, ""},
        {"/../secret.txt", {}, 52, 0, nullptr, ""},
        {"/%2e%2e/secret.txt", {}, 52, 0, nullptr, ""},
        {"/temp/../icon_ok.png", {}, 52, 0, nullptr, ""},
        {"/key.png", {}, 52, 0, nullptr, ""},             // a link out of the images folder
        {"/wwwlink/vqx_www.pem", {}, 52, 0, nullptr, ""}, // a folder link out of it
        {"/vqx_www.pem", {"-e", "http://127.0.0.1/x.html?page=."}, 52, 0, nullptr, ""},
        {"/vqx_www.pem", {"-e", "http://127.0.0.1/x.html?page=scr"}, 52, 0, nullptr, ""},
        {"/vqx_www.pem", {}, 52, 0, nullptr, ""}, // a key is never served, nor looked for
    };
    for (const auto &c : browsing) {
        web_test::curl_result r = get(c.path, "router.jar", c.extra);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.path;
        EXPECT_EQ(r.status(), c.status) << c.path << r.headers;
        if (c.body != nullptr) {
            EXPECT_EQ(r.body, c.body) << c.path;
        }
        EXPECT_NE(r.header("Content-Type").find(c.type_has), std::string::npos) << c.path;
        EXPECT_EQ(r.body.find("PRIVATE KEY"), std::string::npos) << c.path;
        EXPECT_EQ(r.body.find("SECRET"), std::string::npos) << c.path;
    }
}

TEST_F(WebEngine, LoginFollowsTheRememberedLocalAddressOnly) {
    struct Case {
        const char *cookie;
        const char *location;
    };
    const Case cases[] = {
        {"", "/"},
        {"original_url=/alarms.html?x=1", "/alarms.html?x=1"},
        {"original_url=//evil.example/", "/"},
        {"original_url=/\\evil.example/", "/"},
        {"original_url=https://evil.example/", "/"},
    };
    for (const auto &c : cases) {
        web_test::curl_result page = get("/login.html", "");
        std::string token = token_of(page.body);
        // The browser's login cookie goes with the form, and the cookie of the case.
        std::smatch m;
        const std::string heads = page.headers;
        ASSERT_TRUE(std::regex_search(heads, m, std::regex("Set-Cookie: (login_key=[0-9a-f]{32})")))
            << page.headers;
        std::string cookie = m[1].str();
        if (c.cookie[0] != '\0') cookie += std::string("; ") + c.cookie;
        std::vector<std::string> extra = {"--data-urlencode",
                                          "data1=ewa",
                                          "--data-urlencode",
                                          std::string("data2=") + k_ewa_password,
                                          "--data-urlencode",
                                          "token=" + token,
                                          "-b",
                                          cookie};
        web_test::curl_result r = get("/authorize", "", extra);
        EXPECT_TRUE(has_session(r)) << c.cookie;
        EXPECT_EQ(r.header("Location"), c.location) << c.cookie;
        // Neither cookie goes with a request of another site's page, nor is seen by scripts.
        EXPECT_NE(r.headers.find("Set-Cookie: user=ewa; Secure; HttpOnly; SameSite=Strict\r\n"),
                  std::string::npos)
            << r.headers;
        EXPECT_NE(r.headers.find("; max-age=3600; Secure; HttpOnly; SameSite=Strict\r\n"),
                  std::string::npos)
            << r.headers;
    }
    // The user cookie of a Polish name is percent-encoded.
    web_test::curl_result r = login("", "łucja", k_lucja_password);
    EXPECT_TRUE(has_session(r)) << r.headers;
    EXPECT_NE(r.headers.find("Set-Cookie: user=%C5%82ucja;"), std::string::npos) << r.headers;
}

TEST_F(WebEngine, LoginTokenHoldsTwoHoursAndOnlyForItsCreate) {
    struct Case {
        int64_t wait_s; // negative: the server's clock is set back after the issue
        bool restart;
        bool accepted;
    };
    const Case cases[] = {
        {0, false, true},     {7200, false, true},
        {7201, false, false}, {-1, false, false}, // issued in the server's future
        {0, true, false},                         // a form of the web server before its new create
    };
    for (const auto &c : cases) {
        std::string token = token_of(get("/login.html", "token.jar").body);
        ASSERT_FALSE(token.empty());
        // A token's age is counted in server time (the wall clock).
        if (c.wait_s != 0) {
            ASSERT_TRUE(child_->advance_wall(c.wait_s * 1000));
        }
        if (c.restart) {
            ASSERT_TRUE(child_->restart());
        }
        web_test::curl_result r = post_login("token.jar", "ewa", k_ewa_password, token);
        EXPECT_EQ(has_session(r), c.accepted) << c.wait_s << " " << c.restart;
        EXPECT_EQ(r.header("Location"), c.accepted ? "/" : "/login.html?status=1");
    }
    // Without a token, or with a wrong password, no session either.
    EXPECT_FALSE(has_session(post_login("token.jar", "ewa", k_ewa_password, "")));
    EXPECT_FALSE(has_session(login("", "ewa", "haslo124")));
}

TEST_F(WebEngine, ARefusedLoginIsToldOnTheFormItComesBackTo) {
    struct Case {
        const char *user;
        const char *password;
        bool accepted;
    };
    const Case cases[] = {
        {"ewa", "haslo124", false},
        {"nikt", k_ewa_password, false},
        {"", "", false},
        {"ewa", k_ewa_password, true},
    };
    const std::string refusal = cp1250(VQXS_WWW2_LOGIN_REFUSED_TEXT); // as the pages are sent
    for (const auto &c : cases) {
        const std::string jar = fresh_jar();
        web_test::curl_result r = login(jar, c.user, c.password);
        EXPECT_EQ(has_session(r), c.accepted) << c.user;
        if (c.accepted) {
            EXPECT_EQ(r.header("Location"), "/") << c.user;
            continue;
        }
        ASSERT_EQ(r.header("Location"), "/login.html?status=1") << c.user;
        const std::string page = get(r.header("Location"), jar).body;
        EXPECT_NE(page.find(refusal), std::string::npos) << page;
        // The form is there again, with a fresh token.
        EXPECT_NE(page.find("name='data1'"), std::string::npos) << page;
        EXPECT_FALSE(token_of(page).empty());
    }
    // The form asked for plainly says nothing of a refusal.
    EXPECT_EQ(get("/login.html", fresh_jar()).body.find(refusal), std::string::npos);
}

TEST_F(WebEngine, LoginFormHoldsOnlyInTheBrowserThatFetchedIt) {
    // The attacker fetches a form and has another site's page post it, with the attacker's
    // account, from the victim's browser: the victim would be logged in as the attacker.
    std::string token = token_of(get("/login.html", "attacker.jar").body);
    ASSERT_FALSE(token.empty());
    get("/login.html", "victim.jar"); // the victim's browser has a login cookie of its own
    struct Case {
        const char *jar; // the browser that posts the form
        bool accepted;
    };
    const Case cases[] = {
        {"victim.jar", false},
        {"nocookies.jar", false}, // a browser that sends no cookie with another site's post
        {"attacker.jar", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(has_session(post_login(c.jar, "ewa", k_ewa_password, token)), c.accepted)
            << c.jar;
}

TEST_F(WebEngine, SessionEndsAfterExpiryInactivityAndLogout) {
    // Each step: seconds on the fake clock, then the page asked; whether the session still holds.
    struct Step {
        uint64_t wait_s;
        const char *path;
        bool valid;
    };
    struct Case {
        const char *user;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        // 125 s without a request ends a session; a request renews it.
        {"ewa",
         {{124, "/index.html", true}, {124, "/index.html", true}, {126, "/index.html", false}}},
        // The same page every 60 s keeps the session, but 300 s without a change of page end
        // it under the activity rule...
        {"ewa",
         {{0, "/index.html", true},
          {60, "/index.html", true},
          {60, "/index.html", true},
          {60, "/index.html", true},
          {60, "/index.html", true},
          {60, "/index.html", true},
          {60, "/index.html", false}}},
        // ... and a change of page counts as activity.
        {"ewa",
         {{0, "/index.html", true},
          {100, "/index.html?x=1", true},
          {100, "/index.html?x=1", true},
          {100, "/index.html?x=1", true},
          {100, "/index.html?x=1", true}}},
        // A user who ignores the activity rule stays.
        {"olek",
         {{0, "/index.html", true},
          {60, "/index.html", true},
          {60, "/index.html", true},
          {60, "/index.html", true},
          {60, "/index.html", true},
          {60, "/index.html", true},
          {60, "/index.html", true}}},
        // Logout ends the session at once.
        {"ewa", {{0, "/logout.html", false}, {0, "/index.html", false}}},
    };
    int n = 0;
    for (const auto &c : cases) {
        const std::string jar = "expiry" + std::to_string(n++) + ".jar";
        ASSERT_TRUE(has_session(login(jar, c.user, k_ewa_password))) << c.user;
        int i = 0;
        for (const auto &s : c.steps) {
            if (s.wait_s > 0) {
                ASSERT_TRUE(child_->advance(s.wait_s * 1000));
            }
            web_test::curl_result r = get(s.path, jar);
            bool valid = r.status() == 200;
            EXPECT_EQ(valid, s.valid) << c.user << " step " << i << " " << s.path << r.headers;
            if (!valid) {
                EXPECT_EQ(r.header("Location"), "/login.html");
            }
            ++i;
        }
    }
}

TEST_F(WebEngine, PasswordChangeAnswersItsStatus) {
    ASSERT_TRUE(has_session(login("pw.jar", "ewa", k_ewa_password)));
    struct Case {
        const char *jar;
        const char *old_pw;
        const char *new_pw;
        const char *new2_pw;
        int status;
    };
    const Case cases[] = {
        {"", "haslo123", "nowehaslo1", "nowehaslo1", 12},       // no session
        {"pw.jar", "haslo123", "haslo123", "haslo123", 7},      // old equals new
        {"pw.jar", "haslo123", "nowehaslo1", "nowehaslo2", 6},  // the two differ
        {"pw.jar", "haslo999", "nowehaslo1", "nowehaslo1", 4},  // wrong old password
        {"pw.jar", "haslo123", "", "", 9},                      // empty
        {"pw.jar", "haslo123", " nowehaslo", " nowehaslo", 10}, // blank at an edge
        {"pw.jar", "haslo123", "krotkie", "krotkie", 11},       // under 8 characters
        {"pw.jar", "haslo123", "123456789012345678901", "123456789012345678901", 11},
        {"pw.jar", "haslo123", "nowehaslo1", "nowehaslo1", 2},     // changed
        {"pw.jar", "nowehaslo1", "drugiehaslo", "drugiehaslo", 2}, // changed again
        {"pw.jar", "drugiehaslo", "nowehaslo1", "nowehaslo1", 8},  // used before
    };
    for (const auto &c : cases) {
        web_test::curl_result r =
            c.jar[0] == '\0'
                ? get("/set_user_data", "",
                      {"--data-urlencode", std::string("data_old=") + c.old_pw})
                : get("/set_user_data", c.jar,
                      {"--data-urlencode", std::string("data_old=") + c.old_pw, "--data-urlencode",
                       std::string("data_new=") + c.new_pw, "--data-urlencode",
                       std::string("data_new2=") + c.new2_pw, "--data-urlencode", "token=x"});
        if (c.status == 12) {
            // Without a session the router sends the browser to the login page first.
            EXPECT_EQ(r.header("Location"), "/login.html");
            continue;
        }
        EXPECT_EQ(r.status(), 302);
        EXPECT_EQ(r.header("Location"), "/user.html?status=" + std::to_string(c.status))
            << c.old_pw << " -> " << c.new_pw;
    }
    // The last password set logs in, the first one no longer.
    EXPECT_TRUE(has_session(login("", "ewa", "drugiehaslo")));
    EXPECT_FALSE(has_session(login("", "ewa", k_ewa_password)));

    // A configuration that cannot be written: status 3.
    ASSERT_TRUE(child_->fail_writes(true));
    web_test::curl_result r =
        get("/set_user_data", "pw.jar",
            {"--data-urlencode", "data_old=drugiehaslo", "--data-urlencode",
             "data_new=trzeciehaslo", "--data-urlencode", "data_new2=trzeciehaslo"});
    ASSERT_TRUE(child_->fail_writes(false));
    EXPECT_EQ(r.header("Location"), "/user.html?status=3");
}

TEST_F(WebEngine, TlsShowsTheTestCertificate) {
    std::string out;
    int rc = web_test::run_program({"openssl", "s_client", "-connect",
                                    "127.0.0.1:" + std::to_string(child_->https_port()), "-CAfile",
                                    cacert(), "-verify_return_error"},
                                   "Q\n", &out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("subject=CN = 127.0.0.1"), std::string::npos) << out;
    EXPECT_NE(out.find("Verify return code: 0 (ok)"), std::string::npos) << out;
    web_test::curl_result r = get("/login.html", "");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.status(), 200);
}

TEST_F(WebEngine, RefusalHeldBackByItsDelayDoesNotHoldUpOtherBrowsers) {
    // Three wrong passwords of one login at once: the users module holds the first refusal back
    // 0.5 s and queues the others behind it, each longer (1.5 s and 3.5 s in all). The last
    // leaves another browser seconds to be served, also on a loaded machine.
    const std::vector<std::string> wrong = {"curl", "-s",       "--max-time",
                                            "20",   "--cacert", cacert(),
                                            "-u",   "nikt:zle", https("/json/nothing.json")};
    std::vector<pid_t> refused;
    for (int i = 0; i < 3; ++i) {
        refused.push_back(web_test::start_program(wrong));
        ASSERT_GT(refused.back(), 0);
    }
    auto running = [&] {
        return std::count_if(refused.begin(), refused.end(),
                             [](pid_t p) { return web_test::program_running(p); });
    };
    ASSERT_TRUE(vqx_test::wait_until([&] { return running() < 3; }));
    // While the others wait out their delays, another browser is served.
    web_test::curl_result r = get("/login.html", "");
    EXPECT_EQ(r.status(), 200);
    EXPECT_GE(running(), 1);
    for (pid_t p : refused)
        EXPECT_EQ(web_test::wait_program(p), 0);
}

TEST_F(WebEngine, AccessRecordsShowLoginsAndSessionEndsAfterTheStop) {
    ASSERT_TRUE(has_session(login("rec.jar", "łucja", k_lucja_password)));
    EXPECT_EQ(get("/logout.html", "rec.jar").header("Location"), "/login.html");
    ASSERT_TRUE(has_session(login("rec2.jar", "olek", k_ewa_password))); // ended by the stop
    ASSERT_TRUE(child_->stop()) << child_->log();
    const std::string db = (home_->dir("cache") / "cache_fdb.dat").string();
    std::string out = vqx_test::isql(
        db, "SELECT 'ID=' || id || '|' FROM tables WHERE type = 11 AND name = 'Dostęp WWW';",
        home_->root().string(), vqxdb_fdb_default_password());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("ID=([0-9]+)\\|"))) << out;
    out = vqx_test::isql(db,
                         "SELECT 'R=' || status || ',' || TRIM(username) || ',' || "
                         "TRIM(from_str) || '#' FROM table" +
                             m[1].str() + " ORDER BY t;",
                         home_->root().string(), vqxdb_fdb_default_password());
    for (const char *row : {"R=0,łucja,127.0.0.1#", "R=1,łucja,127.0.0.1#", "R=0,olek,127.0.0.1#",
                            "R=1,olek,127.0.0.1#"})
        EXPECT_NE(out.find(row), std::string::npos) << row << "\n" << out;
}

// Without web users nobody logs in: a browser gets a session without a user name, and scripts
// read the data interface without credentials, over plain HTTP.
class WebEngineOpen : public web_test::engine_suite<WebEngineOpen> {
  public:
    static void write_home(web_test::home &h) { write_site(h, 0, false); }

  protected:
    web_test::curl_result get(const std::string &path, const std::string &jar) {
        std::vector<std::string> args = {"--path-as-is"};
        if (!jar.empty()) {
            std::string j = (home_->root() / jar).string();
            args.insert(args.end(), {"-b", j, "-c", j});
        }
        args.push_back(http(path));
        return web_test::curl(home_->root(), args);
    }};

TEST_F(WebEngineOpen, BrowsersGetASessionWithoutUserAndScriptsNeedNoCredentials) {
    ASSERT_TRUE(child_->ok()) << child_->log();
    ASSERT_EQ(child_->https_port(), 0);
    struct Step {
        const char *path;
        int status;
        const char *location;
    };
    const Step steps[] = {
        {"/alarms.html", 302, "/login.html"}, // pages still need a session
        {"/login.html", 302, "/alarms.html"}, // given at once, back to the page wanted
        {"/alarms.html", 200, ""},
        {"/icon_ok.png", 200, ""},
        {"/json/nothing.json", 200, ""},
        {"/logout.html", 302, "/login.html"},
        {"/alarms.html", 302, "/login.html"},
    };
    for (const auto &s : steps) {
        web_test::curl_result r = get(s.path, "open.jar");
        EXPECT_EQ(r.status(), s.status) << s.path << r.headers;
        EXPECT_EQ(r.header("Location"), s.location) << s.path;
        if (strcmp(s.path, "/login.html") == 0) {
            EXPECT_NE(r.headers.find("Set-Cookie: user=; HttpOnly; SameSite=Strict\r\n"),
                      std::string::npos)
                << r.headers;
            EXPECT_NE(r.headers.find("; max-age=3600; HttpOnly; SameSite=Strict"),
                      std::string::npos);
            EXPECT_EQ(r.headers.find("Secure"), std::string::npos);
        }
    }
    web_test::curl_result r = get("/json/nothing.json", "");
    EXPECT_EQ(r.body, "{}");
}

// Sessions without a login cost a request each: past their cap the oldest ends, the newest
// hold.
TEST_F(WebEngineOpen, SessionsWithoutLoginAreCappedAndTheOldestEnds) {
    ASSERT_TRUE(child_->ok()) << child_->log();
    ASSERT_EQ(get("/login.html", "first.jar").status(), 302);
    ASSERT_EQ(get("/login.html", "second.jar").status(), 302);
    // As many more sessions as the cap, from browsers that keep no cookie, in one curl run.
    std::vector<std::string> args = {"-s"};
    const std::string url =
        "http://127.0.0.1:" + std::to_string(child_->http_port()) + "/login.html";
    for (int i = 0; i < VQXS_WWW2_OPEN_SESSIONS - 1; ++i)
        args.push_back(url);
    ASSERT_EQ(web_test::curl(home_->root(), args).exit_code, 0);
    struct Case {
        const char *jar;
        int status; // of a page: 200 with its session, 302 to the login page without
    };
    const Case cases[] = {{"first.jar", 302}, {"second.jar", 200}};
    for (const auto &c : cases)
        EXPECT_EQ(get("/alarms.html", c.jar).status(), c.status) << c.jar;
}

// A page of another name that resolves to this server (a rebound name) reads nothing: only the
// server's names and this machine's addresses reach it.
TEST_F(WebEngineOpen, OnlyTheServersNamesAndAddressesReachIt) {
    ASSERT_TRUE(child_->ok()) << child_->log();
    const std::string port = std::to_string(child_->http_port());
    char host[256] = "";
    ASSERT_EQ(gethostname(host, sizeof host), 0);
    struct Case {
        std::string host;
        int status;
    };
    const Case cases[] = {
        {"evil.example:" + port, 421},
        {"evil.example", 421},
        {"127.0.0.1.evil.example:" + port, 421},
        {"192.0.2.1:" + port, 421}, // an address of another machine
        {"127.0.0.1:" + port + " x", 421},
        {"127.0.0.1:" + port, 200},
        {"127.0.0.2", 200},
        {"localhost:" + port, 200},
        {"LocalHost.:" + port, 200},
        {"[::1]:" + port, 200},
        {"panel.example:" + port, 200}, // a name of key "names"
        {std::string(host) + ":" + port, 200},
    };
    for (const auto &c : cases) {
        web_test::curl_result r =
            web_test::curl(home_->root(), {"-H", "Host: " + c.host,
                                           "http://127.0.0.1:" + port + "/json/current_data.json"});
        EXPECT_EQ(r.status(), c.status) << c.host;
        EXPECT_EQ(r.body.find("current_data"), c.status == 200 ? 2u : std::string::npos) << c.host;
    }
    // The page of the rebound name sets nothing either, though its Origin matches its Host.
    web_test::curl_result r = web_test::curl(
        home_->root(),
        {"-H", "Host: evil.example:" + port, "-H", "Origin: http://evil.example:" + port,
         "http://127.0.0.1:" + port + "/json/set_values.json?var1=Formula&value1=1"});
    EXPECT_EQ(r.status(), 421);
    EXPECT_EQ(r.body.find("set_values"), std::string::npos);
}

} // namespace
