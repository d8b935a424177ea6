// The device page over a running engine: the engine opened in-process with its web server on a
// free loopback port and two ZT652 sensors polled on their "demo:" paths, variables of inputs
// and groups and stored tables written into the data cache beside them; pages read with curl
// (the texts and links of every mode, the rights rules, the charts' files), and the browser
// script (check_device.py) for the pictures.
#include <gtest/gtest.h>

#include <civetweb.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "../../core/tests/engine_home.h"
#include "alarms/active.h"
#include "common/byteorder.h"
#include "common/sys/time.h"
#include "core/site.h"
#include "core/vars.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device.h"
#include "devices/device_manager.h"
#include "support_web_engine.h"
#include "vqx_test.h"
#include "web/www2.h"
#include "web/www2_pages.h"

using namespace engine_test;
namespace fs = std::filesystem;

namespace {

const char kDevInfo[] = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
const char kDevHumInfo[] = "x3.1|%|888.8|5|4|0|3e8|7fff|7fff|7";

class Www2DeviceEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        const char *const rows[][3] = {
            {"site", "name", "Demo"},          {"user/1", "id", "1"},
            {"user/1", "login", "ewa"},        {"user/1", "rights", "e"},
            {"user/2", "id", "2"},             {"user/2", "login", "olek"},
            {"user/2", "rights", "e"},         {"dev_rights/1", "user", "2"},
            {"dev_rights/1", "device", "5"},   {"device/1", "type", "ZT652"},
            {"device/1", "name", "Czujnik"},   {"device/1", "id", "5"},
            {"device/1", "path", "demo:k480"}, {"device/2", "type", "ZT652"},
            {"device/2", "name", "Kocioł <1>"}, {"device/2", "id", "6"},
            {"device/2", "path", "demo:k480"}, {"device/3", "type", "ZT652"},
            {"device/3", "name", "Magazyn"},   {"device/3", "id", "7"},
            {"device/3", "path", "demo:k480"}, {"www2", "enable", "1"},
            {"www2", "port", "0"},             {"www2", "port_ssl", "0"},
            {"www2", "ssl", "0"},              {"www2", "address", "127.0.0.1"},
        };
        write_config(home_, rows, {"user/1", "user/2"}, "haslo123");
        write_screens();
        ASSERT_EQ(status_of_open(srv_, nullptr, home_.params(nullptr, nullptr, 1), nullptr), 0);
        ASSERT_NE(vqxs_www2_get(), nullptr);
        port_ = vqxs_www2_get()->port;
        ASSERT_NE(port_, 0);
        vqxs::device_manager *dm = srv_.site()->device_manager();
        ASSERT_TRUE(vqx_test::wait_until([&] {
            vqxs_device_t *d = vqxs_device_find(dm, 5);
            return d != nullptr && d->status == VQXS_DEVICE_STATUS_OK;
        }));
        // Its variables come with the variables' next update after the poll: the pages list
        // them.
        vqxs_vars_t *vars = srv_.site()->vars();
        ASSERT_TRUE(vqx_test::wait_until([&] {
            if (vqxs_var_lock(vars) != 0) return false;
            const vqxs_var_t *v = vqxs_var_find_prefix(vars, "Czujnik/", nullptr);
            const bool published = v != nullptr && v->owner == 5;
            vqxs_var_unlock(vars);
            return published;
        }));
        now_ = static_cast<int32_t>(sys_time_now());
        seed();
    }
    void TearDown() override { srv_.close(nullptr); }

    // The icons as installed into a site's images folder.
    void install_icons() {
        const fs::path icons = fs::canonical(VQX_TEST_DATA_DIR) / ".." / ".." / "images";
        for (const auto &e : fs::directory_iterator(icons))
            if (e.path().extension() == ".png")
                fs::copy_file(e.path(), home_.path(VQXS_PATH_IMAGES) / e.path().filename(),
                              fs::copy_options::overwrite_existing);
    }

    // Kocioł <1>: inputs 1 and 2 ("Obieg A", model ZT652, nr 3; "Obieg B"), and variables not
    // tied to an input, in groups; stored tables of three of them and one of a variable gone.
    // Magazyn: 13 stored tables written within the last hour. Czujnik: one table.
    void seed() {
        vqxs_vars_t *vars = srv_.site()->vars();
        ASSERT_EQ(vqxs_var_lock(vars), 0);
        struct v {
            const char *name, *description, *group_name, *info;
            uint16_t group;
            int16_t input;
            const char *title, *type;
            int32_t number;
            int16_t value;
        } const list[] = {
            {"Kocioł <1>/Obieg A/T", "Kocioł <1>/Obieg A/Temperatura & co", "Pomiar", kDevInfo,
             1, 1, "Obieg A", "ZT652", 3, 215},
            {"Kocioł <1>/Obieg A/RH", "Kocioł <1>/Obieg A/RH", "Pomiar", kDevHumInfo, 1, 1,
             "Obieg A", "ZT652", 3, 455},
            {"Kocioł <1>/Obieg A/Nastawa", "Kocioł <1>/Obieg A/Nastawa", "Ustawienia", kDevInfo, 3,
             1, "Obieg A", "ZT652", 3, 200},
            {"Kocioł <1>/Obieg B/T", "Kocioł <1>/Obieg B/T", "Pomiar", kDevInfo, 1, 2, "Obieg B",
             "", -1, 199},
            {"Kocioł <1>/Zasilanie", "Kocioł <1>/Zasilanie", "Ogólne", kDevInfo, 0, -2, nullptr,
             nullptr, -1, 301},
            {"Kocioł <1>/Powrót", "Kocioł <1>/Powrót", "Ogólne", kDevInfo, 0, -2, nullptr, nullptr,
             -1, 0x7fff},
        };
        for (const auto &x : list) {
            vqxs_var_t *var = nullptr;
            uint8_t cell[VQXS_VAR_VALUE_SIZE] = {};
            std::memcpy(cell, &x.value, 2);
            // User variables: the device's polls leave them as they are.
            ASSERT_EQ(vqxs_var_set(vars, &var, 0, x.name, x.description, x.group, x.info, cell,
                                   true, VQXS_VAR_KIND_USER),
                      0);
            var->group_name = x.group_name;
            ASSERT_EQ(vqxs_var_set_device_input(vars, var, x.name, x.input, x.title, x.type,
                                                x.number),
                      0);
        }
        vqxs_var_unlock(vars);

        // One active alarm of input 1's temperature.
        vqxs_alarm_active_list_t *alarms = srv_.site()->active_alarms();
        ASSERT_EQ(vqxs_alarm_active_lock(alarms), 0);
        vqxs_alarm_active_t a{};
        a.type = VQXS_ALARM_TYPE_VARIABLE;
        a.state = VQXS_ALARM_STATE_ACTIVE;
        a.active = 1;
        a.begin = static_cast<uint32_t>(now_ - 60);
        std::snprintf(a.name, sizeof a.name, "Za ciepło <A>");
        std::snprintf(a.source, sizeof a.source, "Kocioł <1>/Obieg A/T");
        ASSERT_EQ(vqxs_alarm_active_add(alarms, &a, nullptr), 0);
        vqxs_alarm_active_unlock(alarms);

        vqxdb_t *db = vqxs_db_main();
        vqxs::db_cache_hold hold(db, VQXS_DB_LOCK_WAIT);
        ASSERT_EQ(hold.status(), 0);
        auto table = [&](const std::string &name, const char *info, int16_t base) {
            vqxdb_table_t *t = nullptr;
            ASSERT_EQ(vqxdb_table_open(db, &t, VQXDB_TYPE_DATA, name.c_str(), info), 0);
            for (int i = 0; i < 30; i++) {
                auto rec = measurement(now_ - 3000 + 100 * i, int16_t(base + (i % 10) * 5));
                ASSERT_EQ(vqxdb_table_append(db, t, rec.data()), 0);
            }
        };
        table("Demo/Kocioł <1>/Obieg A/T", kDevInfo, 200);
        table("Demo/Kocioł <1>/Obieg A/RH", kDevHumInfo, 400);
        table("Demo/Kocioł <1>/Zasilanie", kDevInfo, 300);
        table("Demo/Kocioł <1>/Stary czujnik", kDevInfo, 100);
        table("Demo/Czujnik/Archiwum", kDevInfo, 150);
        for (int i = 1; i <= 13; i++) table("Demo/Magazyn/K" + std::to_string(i), kDevInfo, 100);
    }

    // The user screens of the www folder, read when the web server is created.
    void write_screens() {
        const fs::path www = home_.path(VQXS_PATH_WWW);
        auto write = [](const fs::path &p, const std::string &text) {
            fs::create_directories(p.parent_path());
            std::ofstream(p, std::ios::binary) << text;
        };
        write(www / "kotlownia" / "index.html",
              "<html><head><title>x</title></head><BODY class=x>"
              "<p id='if'>{{$$IF VAR=Kocioł <1>/Zasilanie$$}}zasilanie"
              "{{$$IF VAR=Kocioł <1>/Powrót$$}} i powrót{{$$ELSE$$}} bez powrotu{{$$ENDIF$$}}"
              "{{$$ELSE$$}}brak zasilania{{$$ENDIF$$}}</p>"
              "<p id='v'>{{$$V VAR=Kocioł <1>/Obieg A/T$$}}|{{$$V VAR=Kocioł <1>/Obieg A/T;UNIT=0$$}}"
              "|{{$$V VAR=nieznana$$}}|{{$$V VAR=Czujnik/Archiwum$$}}</p>"
              "<p id='g'>{{$$G VAR=Kocioł <1>/Obieg A/T;VAR=Czujnik/Archiwum;X=50;Y=200;TIME=0$$}}"
              "</p></body></html>");
        write(www / "bledny" / "index.html", "<body>{{$$IF X=1$$}}a{{$$ENDIF$$}}</body>");
        fs::create_directories(www / "pusty");
    }

    web_test::curl_result get(const std::string &path, const std::string &jar = "jar") {
        return web_test::page_get(home_.root(), port_, path, jar);
    }
    void login(const char *user, const std::string &jar = "jar") {
        ASSERT_TRUE(web_test::page_login(home_.root(), port_, user, "haslo123", jar));
    }
    // The page's content cell.
    std::string content(const std::string &path, const std::string &jar = "jar") {
        const std::string body = get(path, jar).body;
        const std::string open = "<td class='content_data'>";
        const size_t a = body.find(open);
        const size_t b = body.find("</td></tr></table></body>", a);
        if (a == std::string::npos || b == std::string::npos) return "<no content cell> " + body;
        return body.substr(a + open.size(), b - a - open.size());
    }
    fs::path temp_dir() const { return home_.path(VQXS_PATH_IMAGES) / "temp"; }

    engine_home home_;
    vqxs::main srv_;
    uint16_t port_ = 0;
    int32_t now_ = 0;
};

// The chart images a content names, as files of the images folder's "temp".
std::vector<std::string> device_images_of(const std::string &content) {
    std::vector<std::string> out;
    std::regex img("<img src='[^']*\\\\temp\\\\(chart_[0-9a-f]{16})\\.png' alt='Wykres'>");
    for (std::sregex_iterator it(content.begin(), content.end(), img), end; it != end; ++it)
        out.push_back((*it)[1].str() + ".png");
    return out;
}

std::pair<uint32_t, uint32_t> device_png_dimensions(const fs::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::vector<uint8_t> b(24);
    in.read(reinterpret_cast<char *>(b.data()), 24);
    if (!in || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return {0, 0};
    return {vqx::get_be32(b.data() + 16), vqx::get_be32(b.data() + 20)};
}

TEST_F(Www2DeviceEngine, EveryModeAndTheEdgeCases) {
    login("ewa");
    const std::string kocio = "/device.html?dev_id=6";
    struct row {
        const char *what;
        std::string path;
        std::vector<std::string> present, absent;
        int images; // chart images in the content
    };
    const row cases[] = {
        {"no dev_id: empty content", "/device.html", {}, {"Typ:"}, 0},
        {"unknown device", "/device.html?dev_id=99", {}, {"Typ:"}, 0},
        {"info with two inputs: the inputs table, then the variables without input",
         kocio,
         {"<span class='header_title'>Kocioł &lt;1&gt;: dane</span>",
          "Typ: ZT-652, status: ",
          "<a href='device.html?dev_id=6&amp;input_id=1&amp;mode=input' title=\"Dane dla Obieg "
          "A\">Obieg A:</a>",
          "<a href='device.html?dev_id=6&amp;input_id=1&amp;mode=alarms&amp;all=0' "
          "title=\"Aktywne alarmy\">1 szt</a></td>",
          "<a href='device.html?dev_id=6&amp;input_id=1&amp;mode=alarms&amp;all=1' "
          "title=\"Wszystkie alarmy\">1 szt</a></td><td>ZT-652 nr 3</td>",
          // value cells: group 3 ("Nastawa") left out; the row of input 2 padded to two cells
          "<span title=\"Pełna nazwa zmiennej: Kocioł &lt;1&gt;/Obieg A/T, Temperatura &amp; "
          "co\">T:</span> <b>21,5 °C</b></td>",
          "<b>19,9 °C</b></td><td></td>", "status: <span style='color:red'>DEMO</span>",
          "<tr><td><b>Ogólne:</b></td>",
          "Zasilanie:</span></td><td><b>30,1 °C</b></td>",
          "Pozostałe zmienne z bazy danych (1 szt)</a>",
          "<b>Alarmy VQX dla urządzenia:</b>",
          "mode=alarms&amp;all=0"},
         {"Nastawa:</span> <b>", "<b>Pomiar:</b>"},
         0},
        {"one input: no inputs table, its variables table; the sensor's readings are measurements",
         "/device.html?dev_id=5",
         {"<span class='header_title'>Czujnik: dane</span>", "<table class='table_vars'>",
          "<tr><td><b>Pomiary:</b></td>"},
         {"mode=input", "<b>?:</b>"},
         0},
        {"mode all with 13 tables written today: no summary chart",
         "/device.html?dev_id=7&mode=all",
         {"<span class='header_title'>Zbiorczy</span>", "Pozostałe zmienne z bazy danych (13 szt)"},
         {},
         0},
        {"mode all with 4 tables written today: the summary chart",
         kocio + "&mode=all",
         {"<span class='header_title'>Zbiorczy</span>"},
         {},
         1},
        {"input view: its variables and sub-groups, Nastawa included",
         kocio + "&mode=input&input_id=1",
         {"<b>Wybrane dane - Obieg A, typ: ZT-652, nr: 3</b><br><br>",
          "<tr><td><b>Pomiar:</b></td><td></td><td></td><td><a "
          "href='device.html?dev_id=6&amp;mode=graph&amp;time=0&amp;group=Pomiar&amp;input_id=1'",
          "<tr><td><b>Ustawienia:</b>", "Nastawa:</span>",
          "<b>Alarmy VQX dla wybranych danych:</b>"},
         {},
         0},
        {"var view: its table's chart over 24 hours",
         kocio + "&mode=var&var_name=" + vqxs_www2_url_encode("Kocioł <1>/Obieg A/T"),
         {"<tr><td>Zmienna</td><td>Kocioł &lt;1&gt;/Obieg A/T</td></tr>",
          "<tr><td>Wartość</td><td><b>21,5 °C</b></td></tr>",
          "<b>Wykres 24 godziny dla zmiennej: Kocioł &lt;1&gt;/Obieg A/T</b>",
          "<b>Alarmy VQX dla zmiennej:</b>"},
         {},
         1},
        {"var view of an invalid value", kocio + "&mode=var&var_name=" +
                                             vqxs_www2_url_encode("Kocioł <1>/Powrót"),
         {"<tr><td>Wartość</td><td><b>-</b></td></tr>"}, {"Wykres"}, 0},
        {"graph of time=7: one hour under the general title",
         kocio + "&mode=graph&time=7&table=" + vqxs_www2_url_encode("Demo/Kocioł <1>/Obieg A/T"),
         {"<span class='header_title'>Wykres</span>",
          "<b>Wykres dla zmiennej: Kocioł &lt;1&gt;/Obieg A/T</b><br>",
          "Wykres 1h</a>&nbsp;&nbsp;<a"},
         {},
         1},
        {"group chart without input_id: the variables of no input",
         kocio + "&mode=graph&time=3&group=" + vqxs_www2_url_encode("Ogólne"),
         {"<b>Wykres 24 godziny dla danych: Ogólne</b>", "input_id=65534'"},
         {"Brak danych do wykresu"},
         1},
        {"a table of another device draws no chart",
         kocio + "&mode=graph&table=" + vqxs_www2_url_encode("Demo/Czujnik/Archiwum"),
         {"<b>Wykres 24 godziny dla zmiennej: Czujnik/Archiwum</b>", "Brak danych do wykresu"},
         {},
         0},
        {"db_other: the table without variable, first row row2",
         kocio + "&mode=db_other",
         {"<span class='header_title'>Pozostałe zmienne z bazy danych</span>",
          "<tr class='table_vars_row2'><td>Kocioł &lt;1&gt;/Stary czujnik:</td>"},
         {"Obieg A/T:"},
         0},
        {"alarms of an input", kocio + "&mode=alarms&input_id=1&all=1",
         {"<b>Wszystkie alarmy VQX dla: Obieg A, typ: ZT-652 nr 3</b>", "Za ciepło &lt;A&gt;",
          "&nbsp;Dane</a>"},
         {},
         0},
        {"alarms of another input: none listed", kocio + "&mode=alarms&input_id=2&all=1",
         {"<b>Wszystkie alarmy VQX dla: Obieg B</b>"}, {"Za ciepło"}, 0},
        {"alarms of an unknown input: only the header", kocio + "&mode=alarms&input_id=9",
         {"<span class='header_title'>Alarmy</span>"}, {"Dane</a>"}, 0},
        {"an unknown mode: the header alone", kocio + "&mode=xyz", {"Typ: ZT-652"},
         {"header_title", "table_vars"}, 0},
    };
    for (const row &c : cases) {
        const std::string page = content(c.path);
        for (const auto &p : c.present)
            EXPECT_NE(page.find(p), std::string::npos) << c.what << ": " << p << "\n" << page;
        for (const auto &a : c.absent)
            EXPECT_EQ(page.find(a), std::string::npos) << c.what << ": " << a;
        const auto images = device_images_of(page);
        EXPECT_EQ(int(images.size()), c.images) << c.what << "\n" << page;
        for (const auto &i : images) {
            const auto size = device_png_dimensions(temp_dir() / i);
            EXPECT_EQ(size.first, 700u) << c.what;
            EXPECT_TRUE(size.second == 300u || size.second == 400u) << c.what;
        }
        if (c.path == "/device.html") {
            EXPECT_EQ(page, "") << c.what;
        }
    }
    // A chart asked again within the same second (the same window) is the same file, not drawn
    // again. Bounded tries: two requests may straddle a second (on a loaded machine every try
    // may; the chart module's tests show the sharing itself).
    const std::string path = kocio + "&mode=var&var_name=" +
                             vqxs_www2_url_encode("Kocioł <1>/Obieg A/T");
    bool compared = false;
    for (int attempt = 0; attempt < 5 && !compared; attempt++) {
        const uint32_t t0 = sys_time_now();
        const auto first = device_images_of(content(path));
        ASSERT_EQ(first.size(), 1u);
        const auto stamp = fs::last_write_time(temp_dir() / first[0]);
        const auto second = device_images_of(content(path));
        if (sys_time_now() != t0) continue;
        compared = true;
        EXPECT_EQ(second, first);
        EXPECT_EQ(fs::last_write_time(temp_dir() / first[0]), stamp);
    }
}

TEST_F(Www2DeviceEngine, ARestrictedUserSeesOnlyItsDevice) {
    login("olek", "jar_olek");
    EXPECT_EQ(content("/device.html?dev_id=6", "jar_olek"), "");
    const std::string own = content("/device.html?dev_id=5&mode=db_other", "jar_olek");
    EXPECT_NE(own.find("Czujnik/Archiwum:"), std::string::npos) << own;
    // Another device's table through the own device's page: no chart.
    const std::string other = content(
        "/device.html?dev_id=5&mode=graph&table=" + vqxs_www2_url_encode("Demo/Kocioł <1>/Zasilanie"),
        "jar_olek");
    EXPECT_NE(other.find("Brak danych do wykresu"), std::string::npos) << other;
}

TEST_F(Www2DeviceEngine, UserScreensFillTheirTagsForTheUser) {
    login("ewa");
    login("olek", "jar_olek");
    const std::string page = "/user_screen.html?page=kotlownia";
    const std::string ewa = content(page);
    for (const char *p : {"<div  class=x>", "<p id='if'>zasilanie bez powrotu</p>",
                          "<p id='v'>21,5 °C|21,5|-|-</p>", "</p></div>"})
        EXPECT_NE(ewa.find(p), std::string::npos) << p << "\n" << ewa;
    const auto ewa_images = device_images_of(ewa);
    ASSERT_EQ(ewa_images.size(), 1u) << ewa;
    EXPECT_EQ(device_png_dimensions(temp_dir() / ewa_images[0]), std::make_pair(300u, 200u));
    // A user of device 5 alone: the other device's variables read "-", count as false and add
    // no series.
    const std::string olek = content(page, "jar_olek");
    for (const char *p : {"<p id='if'>brak zasilania</p>", "<p id='v'>-|-|-|-</p>"})
        EXPECT_NE(olek.find(p), std::string::npos) << p << "\n" << olek;
    const auto olek_images = device_images_of(olek);
    ASSERT_EQ(olek_images.size(), 1u) << olek;
    EXPECT_NE(olek_images[0], ewa_images[0]);
    // The menu lists the screens; a folder without index.html shows the open error; a tag error
    // replaces the whole page by its text.
    const std::string body = get("/index.html").body;
    EXPECT_NE(body.find("user_screen.html?page=kotlownia"), std::string::npos);
    EXPECT_NE(content("/user_screen.html?page=pusty").find("VQX error: unable to open file "),
              std::string::npos);
    const std::string broken = get("/user_screen.html?page=bledny").body;
    EXPECT_EQ(broken, "VQX user www screen error: {{$$IF VAR parameter is missing");
    EXPECT_EQ(content("/user_screen.html?page=nieznany"), "");
}

TEST_F(Www2DeviceEngine, PagesInTheBrowser) {
    install_icons();
    const std::string script = std::string(VQX_TEST_DATA_DIR) + "/check_device.py";
    const std::string out = std::string(VQX_TEST_BINARY_DIR) + "/device_browser";
    std::string output;
    int rc = web_test::run_program({"/usr/bin/python3", script,
                                    "http://127.0.0.1:" + std::to_string(port_), "ewa", "haslo123",
                                    out},
                                   "", &output, 240000);
    EXPECT_EQ(rc, 0) << output;
}

// The start page, the device page (its readings, an input's, a chart) and the alarm list at a
// desktop's width and at a phone's: every image loads, and at the phone's width nothing is cut
// at the right edge and the menu leaves the content the screen's width. The alarm list names a
// device event and a general event in the users' words.
TEST_F(Www2DeviceEngine, PagesAtADesktopsAndAPhonesWidth) {
    install_icons();
    vqxs_alarm_active_list_t *alarms = srv_.site()->active_alarms();
    ASSERT_EQ(vqxs_alarm_active_lock(alarms), 0);
    for (int16_t general : {-1, 13}) {
        vqxs_alarm_active_t a{};
        a.type = general < 0 ? VQXS_ALARM_TYPE_DEVICE : VQXS_ALARM_TYPE_GENERAL;
        a.state = VQXS_ALARM_STATE_ACTIVE;
        a.active = 1;
        a.begin = static_cast<uint32_t>(now_ - 30);
        a.device = 6;
        a.event = general < 0 ? 1 : general;
        std::snprintf(a.name, sizeof a.name, general < 0 ? "Kocioł: zdarzenie" : "Globalny");
        ASSERT_EQ(vqxs_alarm_active_add(alarms, &a, nullptr), 0);
    }
    vqxs_alarm_active_unlock(alarms);
    const std::string script = std::string(VQX_TEST_DATA_DIR) + "/check_widths.py";
    const std::string out = std::string(VQX_TEST_BINARY_DIR) + "/widths_browser";
    std::string output;
    int rc = web_test::run_program({"/usr/bin/python3", script,
                                    "http://127.0.0.1:" + std::to_string(port_), "ewa", "haslo123",
                                    out, "Zdarzenie urządzenia 1 (0)",
                                    "Błąd wartości lub brak wartości zmiennej dla alarmu"},
                                   "", &output, 240000);
    EXPECT_EQ(rc, 0) << output;
}

} // namespace
