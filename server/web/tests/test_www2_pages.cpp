#include "web/www2_pages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

size_t count_of(const std::string &text, const std::string &part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        n++;
    return n;
}

TEST(Www2Pages, TextsAreEscapedAndLinkParametersEncoded) {
    struct row {
        std::string in, html, url;
    };
    const row rows[] = {
        {"Kocioł 1", "Kocioł 1", "Kocio%C5%82%201"},
        {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&#39;", "a%3Cb%3E%26%22c%27"},
        {"x-y_z.~", "x-y_z.~", "x-y_z.~"},
        {"a/b?c=d#e%", "a/b?c=d#e%", "a%2Fb%3Fc%3Dd%23e%25"},
    };
    for (const row &r : rows) {
        EXPECT_EQ(vqxs_www2_html_escape(r.in), r.html) << r.in;
        EXPECT_EQ(vqxs_www2_url_encode(r.in), r.url) << r.in;
    }
}

TEST(Www2Pages, InsertsKeepTheirOrderAndTheMarkerIsRemovedOnce) {
    std::string page = "<a>####X####</a>####X####";
    vqxs_www2_insert_part(&page, "####X####", "1");
    vqxs_www2_insert_part(&page, "####X####", "2");
    vqxs_www2_insert_part(&page, "####MISSING####", "3");
    vqxs_www2_remove_part(&page, "####X####");
    EXPECT_EQ(page, "<a>12</a>####X####");
    const std::string frame = vqxs_www2_frame_template();
    EXPECT_EQ(frame.rfind("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=windows-1250\r\n"
                          "X-Frame-Options: deny\r\n\r\n<!DOCTYPE html><html>",
                          0),
              0u);
    for (const char *m : {"####TITLE_PART####", "####HEADER_PART####", "####USER_PART####",
                          "####LOGOUT_PART####", "####LEFT_MENU_PART####", "####CONTENT_PART####"})
        EXPECT_EQ(count_of(frame, m), 1u) << m;
    EXPECT_NE(frame.find(".header_menu td {background-color: #266B99; color: #FFFFFF;}"),
              std::string::npos);
}

vqxs_www2_menu_t demo_menu() {
    vqxs_www2_menu_t m{};
    m.prefix = "images";
    m.mode = "info";
    m.devices = {{"Czujnik 2", 2, true, 0}, {"Hala <A>", 7, false, 3}};
    m.screens = {"Ekran główny"};
    return m;
}

TEST(Www2Pages, MenuSelectsThePageAndListsDevicesScreensAndAlarms) {
    struct row {
        const char *name;
        int page;
        bool login_required;
        const char *mode;
        uint32_t dev_id;
        int active, all;
        std::vector<std::string> present, absent;
    };
    const row rows[] = {
        {"start page without login",
         VQXS_WWW2_PAGE_INDEX,
         false,
         "info",
         0,
         0,
         0,
         {"<tr><td class='menu_sel'><a href='index.html'><img src='images\\icon_info.png' "
          "height='16' "
          "width='16' alt='Menu'> Informacje</a></td></tr>\r\n",
          "<tr class='menu_left_gray'><td>Urządzenia</td></tr>\r\n",
          "<a href='device.html?dev_id=2'><img src='images\\icon_ok.png' height='16' width='16' "
          "alt=''> Czujnik 2</a>",
          "<a href='device.html?dev_id=7'><img src='images\\icon_error.png' height='16' width='16' "
          "alt=''> Hala &lt;A&gt;</a>",
          "<a href='user_screen.html?page=Ekran%20g%C5%82%C3%B3wny'><img "
          "src='images\\icon_user_screen.png' height='16' width='16' alt=''> Ekran główny</a>",
          "<img src='images\\icon_alarm_gray.png' height='16' width='16' alt=''> Alarmy (brak)",
          "<img src='images\\icon_warning_gray.png' height='16' width='16' alt=''> Wszystkie "
          "(brak)"},
         {"user.html", "Dane"}},
        {"user page with login",
         VQXS_WWW2_PAGE_USER,
         true,
         "info",
         0,
         60,
         75,
         {"<tr><td class='menu_sel'><a href='user.html'><img src='images\\icon_user.png' "
          "height='16' "
          "width='16' alt='Menu'> Użytkownik</a></td></tr>\r\n",
          "<tr><td><a href='alarms.html'><img src='images\\icon_alarm.png' height='16' width='16' "
          "alt=''> Alarmy (60 szt)</a></td></tr>\r\n",
          "<tr><td><a href='alarms.html?all=1'><img src='images\\icon_warning.png' height='16' "
          "width='16' alt=''> Wszystkie (75 szt)</a></td></tr>\r\n"},
         {"class='menu_sel'><a href='index.html'"}},
        {"device page, alarms of a device",
         VQXS_WWW2_PAGE_DEVICE,
         false,
         "alarms",
         7,
         0,
         0,
         {"<tr class='menu_left_submenu'><td><a href='device.html?dev_id=7'><img "
          "src='images\\icon_info.png' height='16' width='16' alt=''> Dane</a></td></tr>\r\n",
          "<tr class='menu_left_submenu'><td class='menu_sel'><a "
          "href='device.html?dev_id=7&amp;mode=alarms'><img src='images\\icon_alarm.png' "
          "height='16' width='16' alt=''> Alarmy (3 szt)</a></td></tr>\r\n",
          "<a href='device.html?dev_id=7&amp;mode=all'><img src='images\\icon_all.png' height='16' "
          "width='16' alt=''> Zbiorczy</a>"},
         {"dev_id=2&amp;mode", "class='menu_sel'><a href='device.html?dev_id=7'>"}},
        {"device page, a device in another mode",
         VQXS_WWW2_PAGE_DEVICE,
         false,
         "chart",
         2,
         0,
         0,
         {"<tr><td class='menu_sel'><a href='device.html?dev_id=2'>",
          "<a href='device.html?dev_id=2&amp;mode=alarms'><img src='images\\icon_alarm_gray.png' "
          "height='16' width='16' alt=''> Alarmy (brak)</a>"},
         {}},
    };
    for (const row &r : rows) {
        vqxs_www2_menu_t m = demo_menu();
        m.page = r.page;
        m.login_required = r.login_required;
        m.mode = r.mode;
        m.dev_id = r.dev_id;
        m.active_alarms = r.active;
        m.all_alarms = r.all;
        const std::string out = vqxs_www2_menu(&m);
        for (const auto &p : r.present)
            EXPECT_NE(out.find(p), std::string::npos) << r.name << ": " << p;
        for (const auto &a : r.absent)
            EXPECT_EQ(out.find(a), std::string::npos) << r.name << ": " << a;
    }
}

vqxs_alarm_active_t alarm(uint32_t id, uint8_t type, uint8_t state, int32_t begin) {
    vqxs_alarm_active_t a{};
    a.id = id;
    a.type = type;
    a.state = state;
    a.begin = begin;
    std::snprintf(a.name, sizeof a.name, "Alarm <%u>", id);
    std::snprintf(a.source, sizeof a.source, "Hala/t%u", id);
    return a;
}

struct table_case {
    std::vector<vqxs_alarm_active_t> alarms;
    std::vector<vqxs_www2_alarm_view_t> views;
    std::vector<bool> visible;
    void add(const vqxs_alarm_active_t &a, bool shown = true) {
        alarms.push_back(a);
        views.push_back({"Hala/t" + std::to_string(a.id), "zdarzenie & opis"});
        visible.push_back(shown);
    }
    std::string run(bool all, bool summary, vqxs_www2_alarm_counts_t *c,
                    const vqxs_www2_alarm_filter_t *f = nullptr) const {
        return vqxs_www2_alarms_table(alarms, views, visible, all, summary, "images", f, 1800000000,
                                      1000, c);
    }
};

TEST(Www2Pages, AlarmListStopsAtFiftyRowsWithItsWarningLine) {
    table_case t;
    for (uint32_t i = 0; i < 60; i++)
        t.add(alarm(100 + i, VQXS_ALARM_TYPE_VARIABLE, VQXS_ALARM_STATE_ACTIVE, 1700000000 + i));
    for (uint32_t i = 0; i < 10; i++)
        t.add(alarm(200 + i, VQXS_ALARM_TYPE_VARIABLE, VQXS_ALARM_STATE_FINISHED, 1600000000 + i));
    t.add(alarm(300, VQXS_ALARM_TYPE_VARIABLE, VQXS_ALARM_STATE_ACTIVE, 1), false);
    struct row {
        const char *name;
        bool all, summary;
        size_t rows;
        int active, total;
        bool warning;
    };
    const row rows[] = {
        {"active only", false, false, 50, 60, 70, true},
        {"all", true, false, 50, 60, 70, true},
        {"summary", true, true, 0, 60, 70, false},
    };
    for (const row &r : rows) {
        vqxs_www2_alarm_counts_t c;
        const std::string out = t.run(r.all, r.summary, &c);
        EXPECT_EQ(count_of(out, "<tr class='table_alarms_red'>"), r.rows) << r.name;
        EXPECT_EQ(c.active, r.active) << r.name;
        EXPECT_EQ(c.total, r.total) << r.name;
        EXPECT_EQ(out.find("Liczba alarmów przekracza 50") != std::string::npos, r.warning)
            << r.name;
        EXPECT_NE(out.find("<img src='images\\icon_alarm.png' height='16' width='16' alt='Aktywne "
                           "alarmy'><a href='alarms.html?all=0'>Aktywne alarmy (60 szt)</a>"),
                  std::string::npos)
            << r.name;
        EXPECT_EQ(out.find("Alarm &lt;300&gt;"), std::string::npos) << r.name;
    }

    // With all, rows stop when the total passes 50 even though fewer are active.
    table_case few;
    for (uint32_t i = 0; i < 10; i++)
        few.add(alarm(i + 1, VQXS_ALARM_TYPE_VARIABLE, VQXS_ALARM_STATE_ACTIVE, 1700000000));
    for (uint32_t i = 0; i < 50; i++)
        few.add(alarm(i + 100, VQXS_ALARM_TYPE_VARIABLE, VQXS_ALARM_STATE_FINISHED, 1600000000));
    vqxs_www2_alarm_counts_t c;
    const std::string out = few.run(true, false, &c);
    EXPECT_EQ(count_of(out, "<tr"), 51u); // head row and 50 alarms
    EXPECT_TRUE(c.too_many);
    EXPECT_FALSE(few.run(false, false, &c).find("przekracza") != std::string::npos);
}

TEST(Www2Pages, AlarmRowsShowStateOriginAndEscapedTexts) {
    vqxs_alarm_active_t postponed =
        alarm(5, VQXS_ALARM_TYPE_DEVICE, VQXS_ALARM_STATE_ACTIVE_DEFERRED, 1700000000);
    postponed.postpone_tick = 1600; // 600 s after the monotonic now of 1000
    std::snprintf(postponed.comment, sizeof postponed.comment, "okno <otwarte>");
    std::snprintf(postponed.user, sizeof postponed.user, "ewa");
    vqxs_alarm_active_t general =
        alarm(6, VQXS_ALARM_TYPE_GENERAL, VQXS_ALARM_STATE_DEFERRED, 1700000001);
    vqxs_alarm_active_t log = alarm(7, VQXS_ALARM_TYPE_LOG, VQXS_ALARM_STATE_OFF, 1700000002);
    log.end = 1700000100;
    table_case t;
    t.add(postponed);
    t.add(general);
    t.add(log);
    vqxs_www2_alarm_counts_t c;
    const std::string out = t.run(true, false, &c);
    const std::string begin = vqxs_www2_local_time(1700000000),
                      until = vqxs_www2_local_time(1800000000 + 600);
    const std::string expected[] = {
        "<tr class='table_alarms_red'><td>Alarm &lt;5&gt;</td><td>Hala/t5</td><td>zdarzenie &amp; "
        "opis</td><td>" +
            begin + "</td><td></td><td>akt., odroczony do: " + until +
            ", komentarz: okno &lt;otwarte&gt;, użytkownik ewa</td></tr>\r\n",
        "<tr class='table_alarms_blue'><td>Alarm &lt;6&gt;</td><td>Alarm globalny</td>",
        "<tr><td>Alarm &lt;7&gt;</td><td>Pamięć rejestracji: Hala/t7</td><td>zdarzenie &amp; "
        "opis</td><td>" +
            vqxs_www2_local_time(1700000002) + "</td><td>" + vqxs_www2_local_time(1700000100) +
            "</td><td>wyłączony</td></tr>\r\n",
    };
    for (const auto &e : expected)
        EXPECT_NE(out.find(e), std::string::npos) << e << "\n" << out;
}

TEST(Www2Pages, AlarmFiltersByDeviceInputAndVariable) {
    std::vector<vqxs_alarm_active_t> all = {
        alarm(1, VQXS_ALARM_TYPE_VARIABLE, 1, 10), alarm(2, VQXS_ALARM_TYPE_DEVICE, 1, 20),
        alarm(3, VQXS_ALARM_TYPE_GENERAL, 1, 30), alarm(4, VQXS_ALARM_TYPE_DATABASE, 1, 40)};
    std::snprintf(all[0].source, sizeof all[0].source, "Hala/t1");
    all[1].device = 7;
    all[1].parameter = 2;
    std::snprintf(all[3].source, sizeof all[3].source, "Hala/t1");
    auto ids = [&](const vqxs_www2_alarm_filter_t &f) {
        std::string s;
        for (const auto &a : vqxs_www2_filter_alarms(all, &f))
            s += std::to_string(a.id);
        return s;
    };
    vqxs_www2_alarm_filter_t none;
    EXPECT_EQ(ids(none), "4321");
    vqxs_www2_alarm_filter_t device;
    device.device_id = 7;
    device.device_name = "Hala";
    EXPECT_EQ(ids(device), "21");
    vqxs_www2_alarm_filter_t input = device;
    input.input_id = 2;
    input.inputs = {"Hala/t1"};
    EXPECT_EQ(ids(input), "21");
    input.input_id = 3;
    EXPECT_EQ(ids(input), "1");
    vqxs_www2_alarm_filter_t var;
    var.variable = "Hala/t1";
    EXPECT_EQ(ids(var), "1");
}

TEST(Www2Pages, UserPageShowsTheStatusOfAPasswordChange) {
    for (int status = 0; status <= 13; status++) {
        const std::string out = vqxs_www2_user_page("Łucja <x>", status);
        const bool known = status >= 1 && status <= 12;
        EXPECT_EQ(out.rfind("<font color='red'>", 0) == 0, known) << status;
        EXPECT_NE(out.find("<br>Użytkownik: <b>Łucja &lt;x&gt;</b><br>\r\n"), std::string::npos);
        EXPECT_NE(out.find("name='data_new2'"), std::string::npos);
    }
    EXPECT_STREQ(vqxs_www2_user_status_text(11), "<font color='red'><b>Nowe hasło powinno mieć "
                                                 "długość od 8 do 20 znaków</b></font><br>\r\n");
}

} // namespace
