// The general pages in headless Chromium: the engine opened in-process with its web server on a
// free loopback port, 60 active alarms and a remark, and the browser script of tests/data
// (check_pages.py over browser.py) logging in through the form. Screenshots land in the test
// program's folder (pages_browser/).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../../core/tests/engine_home.h"
#include "alarms/active.h"
#include "base/warnings.h"
#include "core/site.h"
#include "support_web_engine.h"
#include "web/www2.h"

using namespace engine_test;

namespace {

TEST(Www2PagesBrowser, LoginStartPageAlarmListAndPasswordChange) {
    engine_home home;
    const char *const rows[][3] = {
        {"site", "name", "Demo"},  {"site", "alias", "Kotłownia Łódź"},
        {"user/1", "id", "1"},     {"user/1", "login", "łucja"},
        {"user/1", "rights", "e"}, {"www2", "enable", "1"},
        {"www2", "port", "0"},     {"www2", "port_ssl", "0"},
        {"www2", "ssl", "0"},      {"www2", "address", "127.0.0.1"},
    };
    write_config(home, rows, {"user/1"}, "haslo123");
    // The icons and the logo as installed into a site's images folder.
    const std::filesystem::path icons =
        std::filesystem::canonical(VQX_TEST_DATA_DIR) / ".." / ".." / "images";
    for (const auto &e : std::filesystem::directory_iterator(icons))
        if (e.path().extension() == ".png")
            std::filesystem::copy_file(e.path(), home.path(VQXS_PATH_IMAGES) / e.path().filename());
    vqxs::main srv;
    ASSERT_EQ(status_of_open(srv, nullptr, home.params(nullptr, nullptr, 1), nullptr), 0);
    vqxs_www2_t *www = vqxs_www2_get();
    ASSERT_NE(www, nullptr);
    ASSERT_NE(www->port, 0);

    vqxs::site *site = srv.site();
    vqxs_alarm_active_list_t *alarms = site->active_alarms();
    ASSERT_EQ(vqxs_alarm_active_lock(alarms), 0);
    for (int i = 0; i < 60; i++) {
        vqxs_alarm_active_t a{};
        a.type = VQXS_ALARM_TYPE_VARIABLE;
        a.state = VQXS_ALARM_STATE_ACTIVE;
        a.active = 1;
        a.begin = 1700000000 + i;
        std::snprintf(a.name, sizeof a.name, "Przekroczenie %d", i);
        std::snprintf(a.source, sizeof a.source, "temperatura");
        ASSERT_EQ(vqxs_alarm_active_add(alarms, &a, nullptr), 0);
    }
    vqxs_alarm_active_unlock(alarms);
    vqxs_warnings_t *warnings = site->warnings();
    ASSERT_EQ(vqxs_warnings_add(warnings, VQXS_WARNING_ERROR, VQXS_WARNING_CAT_ALARMS,
                                VQXS_WARNING_ALARM_NO_GLOBAL, 0, 0),
              0);
    std::string remark;
    ASSERT_EQ(vqxs_warnings_lock(warnings), 0);
    list_node_t *it = nullptr;
    for (const vqxs_warning_t *w = vqxs_warnings_first(warnings, &it); w != nullptr;
         w = vqxs_warnings_next(warnings, &it)) {
        if (w->category != VQXS_WARNING_CAT_ALARMS || w->kind != VQXS_WARNING_ALARM_NO_GLOBAL)
            continue;
        char text[512];
        vqxs_warning_get_text(warnings, w, text, sizeof text);
        remark = text;
    }
    vqxs_warnings_unlock(warnings);
    ASSERT_FALSE(remark.empty());

    const std::string script = std::string(VQX_TEST_DATA_DIR) + "/check_pages.py";
    const std::string out = std::string(VQX_TEST_BINARY_DIR) + "/pages_browser";
    std::string output;
    int rc = web_test::run_program({"/usr/bin/python3", script,
                                    "http://127.0.0.1:" + std::to_string(www->port), "łucja",
                                    "haslo123", "noweHaslo42", remark, "60", out},
                                   "", &output, 240000);
    EXPECT_EQ(rc, 0) << output;
    srv.close(nullptr);
}

} // namespace
