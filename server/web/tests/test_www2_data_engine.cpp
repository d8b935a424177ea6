// The data interface over a running engine: the engine opened in-process on a home of its own,
// its answers served by civetweb on a free loopback port and read back with curl, then iconv
// from Windows-1250, jq and xmllint, as a script would. While web accounts exist a request
// names its user with Basic credentials, checked as the router checks them.
#include <gtest/gtest.h>

#include <civetweb.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "../../core/tests/engine_home.h"
#include "common/sys/sync.h"
#include "core/site.h"
#include "core/users.h"
#include "core/vars.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "web/www2.h"
#include "web/www2_internal.h"

using namespace engine_test;

namespace {

const char kInfo[] = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
const char kOdd[] = "dziwna \"nazwa\" \\ z\nlinią";
// The password of both web accounts (the engine home's), and curl's credentials of each.
const char kWebPassword[] = "haslo";
const std::string kEwa = std::string("-u 'ewa:") + kWebPassword + "'";
const std::string kOlek = std::string("-u 'olek:") + kWebPassword + "'";

// Runs a shell pipeline; its standard output.
std::string shell(const std::string &command) {
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (p == nullptr) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

class Www2DataEngine : public ::testing::Test {
  protected:
    void SetUp() override {
        // ewa a web account restricted to device 5, olek one that may also set values.
        const char *const rows[][3] = {
            {"user/1", "id", "1"},         {"user/1", "login", "ewa"},
            {"user/1", "rights", "e"},     {"user/2", "id", "2"},
            {"user/2", "login", "olek"},   {"user/2", "rights", "ew"},
            {"dev_rights/1", "user", "1"}, {"dev_rights/1", "device", "5"},
        };
        write_config(home_, rows, {"user/1", "user/2"}, kWebPassword);
        ASSERT_EQ(status_of_open(srv_, nullptr, home_.params(nullptr, nullptr, 1), nullptr), 0);
        vqxs::site *site = srv_.site();
        ASSERT_NE(site, nullptr);

        vqxs_vars_t *vars = site->vars();
        ASSERT_EQ(vqxs_var_lock(vars), 0);
        auto set = [&](const char *name, int16_t value, bool valid, uint8_t kind) {
            uint8_t cell[VQXS_VAR_VALUE_SIZE] = {static_cast<uint8_t>(value & 0xFF),
                                                 static_cast<uint8_t>((value >> 8) & 0xFF)};
            EXPECT_EQ(vqxs_var_set(vars, nullptr, 0, name, nullptr, 0, kInfo, cell, valid, kind),
                      0);
        };
        set("zadana", 215, true, VQXS_VAR_KIND_USER);
        set("Łódź/temperatura", 123, true, VQXS_VAR_KIND_DEVICE);
        set("źródło ciepła", 456, true, VQXS_VAR_KIND_USER);
        set("bez_wartosci", 0, false, VQXS_VAR_KIND_USER);
        set(kOdd, 7, true, VQXS_VAR_KIND_USER);
        vqxs_var_unlock(vars);

        vqxdb_t *db = vqxs_db_main();
        vqxdb_table_t *t = nullptr;
        ASSERT_EQ(vqxdb_table_open(db, &t, VQXDB_TYPE_DATA, "0000/kotlownia/t1", kInfo), 0);
        now_ = static_cast<int32_t>(time(nullptr));
        for (int i = 0; i < 3; i++) {
            auto rec = measurement(now_ - 600 + i * 60, static_cast<int16_t>(200 + i));
            ASSERT_EQ(vqxdb_table_append(db, t, rec.data()), 0);
        }

        vqxs_www2_init(&www_);
        www_.server = &srv_;
        message_.resize(VQXS_WWW2_MESSAGE_SIZE);
        www_.message = message_.data();
        mg_callbacks callbacks{};
        callbacks.begin_request = answer;
        const char *options[] = {"listening_ports", "127.0.0.1:0", "num_threads", "2", nullptr};
        ctx_ = mg_start(&callbacks, this, options);
        ASSERT_NE(ctx_, nullptr);
        mg_server_port ports[2]{};
        ASSERT_GE(mg_get_server_ports(ctx_, 2, ports), 1);
        base_ = "http://127.0.0.1:" + std::to_string(ports[0].port);
    }
    void TearDown() override {
        if (ctx_ != nullptr) mg_stop(ctx_);
        srv_.close(nullptr);
    }

    // As the engine's router does: the request is answered on a thread with a full stack
    // (civetweb's workers have small ones, too small for the embedded database engine), and
    // while web accounts count it needs Basic credentials of one.
    static int answer(mg_connection *conn) {
        std::thread([conn] {
            const mg_request_info *ri = mg_get_request_info(conn);
            auto *self = static_cast<Www2DataEngine *>(ri->user_data);
            char user[VQXS_WWW2_USER_SIZE] = "";
            if (self->login_required_ && !vqxs_www2_basic_auth(&self->www_, conn, user)) {
                mg_printf(conn, "HTTP/1.1 401 Unauthorized\r\nContent-Length: 0\r\n\r\n");
                return;
            }
            std::lock_guard<std::mutex> g(self->lock_);
            self->www_.login_required = self->login_required_;
            std::snprintf(self->www_.basic_user, sizeof self->www_.basic_user, "%s", user);
            vqxs_www2_api(&self->www_, conn, ri);
            self->www_.basic_user[0] = '\0';
        }).join();
        return 1;
    }

    // curl's answer to path (extra: more curl options), in UTF-8.
    std::string get(const std::string &path, const std::string &extra = "") {
        return shell("curl -s --max-time 30 " + extra + " '" + base_ + path +
                     "' | iconv -f windows-1250 -t utf-8");
    }
    std::string jq(const std::string &path, const std::string &filter,
                   const std::string &extra = "") {
        return shell("curl -s --max-time 30 " + extra + " '" + base_ + path +
                     "' | iconv -f windows-1250 -t utf-8 | jq -c '" + filter + "'");
    }
    std::string xpath(const std::string &path, const std::string &expr) {
        return shell("curl -s --max-time 30 '" + base_ + path + "' | xmllint --xpath '" + expr +
                     "' - 2>&1");
    }
    bool xml_valid(const std::string &path) {
        return shell("curl -s --max-time 30 '" + base_ + path +
                     "' | xmllint --noout - >/dev/null 2>&1 && echo ok") == "ok\n";
    }
    double value_of(const char *name) {
        vqxs_vars_t *vars = srv_.site()->vars();
        EXPECT_EQ(vqxs_var_lock(vars), 0);
        vqxs_var_t *v = vqxs_var_find(vars, name);
        double d = v != nullptr ? vqxs_var_get_double(v) : -1;
        vqxs_var_unlock(vars);
        return d;
    }

    engine_home home_;
    vqxs::main srv_;
    vqxs_www2_t www_{};
    std::string message_;
    std::mutex lock_;
    uint8_t login_required_ = 0;
    mg_context *ctx_ = nullptr;
    std::string base_;
    int32_t now_ = 0;
};

TEST_F(Www2DataEngine, ScriptsReadTheSiteAsJsonAndXml) {
    struct row {
        const char *path;
        const char *filter;
        std::string expected;
    };
    const row rows[] = {
        {"/json/nothing.json", ".", "{}"},
        {"/json/current_data.json", ".current_data|map(.name)",
         "[\"Łódź/temperatura\",\"źródło ciepła\",\"bez_wartosci\","
         "\"dziwna \\\"nazwa\\\" \\\\ z\\nlinią\",\"server/Time\",\"zadana\"]"},
        {"/json/current_data.json", ".current_data[]|select(.name==\"zadana\")",
         "{\"name\":\"zadana\",\"value\":\"21,5\",\"unit\":\"°C\",\"valid\":\"1\"}"},
        {"/json/current_data.json",
         ".current_data[]|select(.name==\"bez_wartosci\")|[.value,.valid]", "[\"\",\"0\"]"},
        {"/json/db_data.json?var=kotlownia/t1&time_m=20",
         ".db_data|map([.name,.unit,(.data|map(.value))])",
         "[[\"kotlownia/t1\",\"°C\",[\"20,0\",\"20,1\",\"20,2\"]]]"},
        {"/json/db_data.json?device=kotlownia&time_h=1", ".db_data|map(.name)",
         "[\"kotlownia/t1\"]"},
        {"/json/db_data.json?var=kotlownia/t1&time_m=5", ".db_data[0].data|length", "0"},
        {"/json/db_data.json?var=a/b;kotlownia/t1&time_d=1", ".db_data|length", "1"},
        // A request that can give nothing says what the address takes.
        {"/json/db_data.json", ".error|startswith(\"db_data names nothing; db_data takes device=\")",
         "true"},
        {"/json/db_data.json?device=8&time_h=1",
         ".error|startswith(\"no stored measurements of device \\\"8\\\"; db_data takes \")",
         "true"},
    };
    for (const row &r : rows)
        EXPECT_EQ(jq(r.path, r.filter), r.expected + "\n") << r.path << " " << r.filter;

    // time_from and time_to pick the middle record; its time is local.
    const std::string range =
        "/json/db_data.json?var=kotlownia/t1&time_from=" + std::to_string(now_ - 540) +
        "&time_to=" + std::to_string(now_ - 540);
    EXPECT_EQ(jq(range, ".db_data[0].data|map(.value)"), "[\"20,1\"]\n");

    // JSONP wraps the object; a callback that is not a script name gets the error form.
    EXPECT_EQ(
        get("/json/current_data.json?callback=app.show").rfind("app.show({\"current_data\":", 0),
        0u);
    EXPECT_EQ(jq("/json/current_data.json?callback=alert(1)", "."),
              "{\"error\":\"invalid callback name\"}\n");

    for (const char *path : {"/xml/current_data.xml", "/xml/db_data.xml?var=kotlownia/t1",
                             "/xml/set_values.xml?var1=zadana&value1=20",
                             "/xml/set_values.xml?var1=zadana&value1=20&callback=x(",
                             "/xml/db_data.xml?var=kotlownia/t1&time_m=99999999999999999999"})
        EXPECT_TRUE(xml_valid(path)) << path << "\n" << get(path);
    EXPECT_EQ(xpath("/xml/current_data.xml", "string(//var[value=\"45,6\"]/@name)"),
              "źródło ciepła\n")
        << get("/xml/current_data.xml");
    EXPECT_EQ(xpath("/xml/current_data.xml", "string(//var[@name=\"zadana\"]/unit)"), "°C\n");
    EXPECT_EQ(xpath("/xml/db_data.xml?var=kotlownia/t1&time_m=20", "count(//data)"), "3\n");
}

TEST_F(Www2DataEngine, SetValuesStoresUserVariablesAndRefusesWhatItMayNot) {
    // Without web users: loopback may set; a device variable without its device fails.
    EXPECT_EQ(
        jq("/json/set_values.json?var1=zadana&value1=19,5&var2=%C5%81%C3%B3d%C5%BA/"
           "temperatura&value2=1"
           "&var3=brak&value3=1",
           ".set_values|map([.name,.value,.error,.valid])"),
        "[[\"zadana\",\"19,5\",\"\",\"1\"],[\"Łódź/temperatura\",\"\",\"value setting error\","
        "\"0\"],[\"brak\",\"\",\"variable doesn't exist\",\"0\"]]\n");
    EXPECT_DOUBLE_EQ(value_of("zadana"), 19.5);

    struct row {
        const char *name;
        uint8_t login_required;
        std::string extra;
        bool refused;
    };
    const row rows[] = {
        {"browser marks cross-site", 0, "-H 'Sec-Fetch-Site: cross-site'", true},
        {"page of another host", 0, "-H 'Origin: http://evil.example'", true},
        {"referer of another host", 0, "-e 'http://evil.example/x'", true},
        {"web user without the operate right", 1, kEwa, true},
        {"web user with the operate right", 1, kOlek, false},
        {"page of this host", 0, "-H 'Origin: http://127.0.0.1'", false},
    };
    double expected = 19.5;
    for (const row &r : rows) {
        login_required_ = r.login_required;
        expected += 1;
        const std::string value = std::to_string(static_cast<int>(expected * 10) / 10) + "," +
                                  std::to_string(static_cast<int>(expected * 10) % 10);
        std::string got = jq("/json/set_values.json?var1=zadana&value1=" + value, ".", r.extra);
        if (r.refused) {
            EXPECT_EQ(got.find("{\"error\":"), 0u) << r.name << ": " << got;
            expected -= 1;
        } else {
            EXPECT_EQ(got.find("{\"set_values\":"), 0u) << r.name << ": " << got;
        }
        EXPECT_DOUBLE_EQ(value_of("zadana"), expected) << r.name;
    }
}

TEST_F(Www2DataEngine, RestrictedUsersSeeNoTablesOfDevicesThatNoLongerExist) {
    login_required_ = 1;
    EXPECT_EQ(jq("/json/db_data.json?var=kotlownia/t1", ".db_data|length", kEwa), "0\n");
    EXPECT_EQ(jq("/json/db_data.json?var=kotlownia/t1", ".db_data|length", kOlek), "1\n");
    EXPECT_EQ(
        jq("/json/current_data.json", ".current_data|map(.name)|index(\"zadana\")!=null", kEwa),
        "true\n");
}

} // namespace

// The current values' order and texts are kept between answers while the variables' descriptions
// stay: each change shows in the next answer, in both formats, whether or not it moves the
// table's change counter.
TEST_F(Www2DataEngine, TheNextAnswerShowsEveryChangeOfTheVariables) {
    vqxs_vars_t *vars = srv_.site()->vars();
    const std::string zadana = ".current_data[]|select(.name==\"zadana\")|[.value,.unit,.valid]";
    auto change = [&](auto what) {
        ASSERT_EQ(vqxs_var_lock(vars), 0);
        what();
        vqxs_var_unlock(vars);
    };
    uint8_t cell[VQXS_VAR_VALUE_SIZE] = {0x2C, 0x01};
    ASSERT_EQ(jq("/json/current_data.json", zadana), "[\"21,5\",\"°C\",\"1\"]\n");
    ASSERT_EQ(jq("/json/current_data.json", zadana), "[\"21,5\",\"°C\",\"1\"]\n");

    // A new description (another unit) and a new variable.
    change([&] {
        EXPECT_EQ(vqxs_var_set(vars, nullptr, 0, "zadana", nullptr, 0,
                               "x3.1|%|888.8|6|4|f830|157c|7fff|7fff|7", nullptr, true,
                               VQXS_VAR_KIND_USER),
                  0);
        EXPECT_EQ(vqxs_var_set(vars, nullptr, 0, "nowa", nullptr, 0, kInfo, cell, true,
                               VQXS_VAR_KIND_USER),
                  0);
    });
    EXPECT_EQ(jq("/json/current_data.json", zadana), "[\"21,5\",\"%\",\"1\"]\n");
    EXPECT_EQ(jq("/json/current_data.json", ".current_data[]|select(.name==\"nowa\")|.value"),
              "\"30,0\"\n");
    EXPECT_EQ(xpath("/xml/current_data.xml", "string(//var[@name=\"zadana\"]/unit)"), "%\n");

    // A value stored, then the valid flag dropped without the table's counters (as the refresh
    // of device values does).
    change([&] { EXPECT_EQ(vqxs_var_set_value(vars, nullptr, "zadana", cell, true), 0); });
    EXPECT_EQ(jq("/json/current_data.json", zadana), "[\"30,0\",\"%\",\"1\"]\n");
    change([&] { vqxs_var_find(vars, "zadana")->valid = false; });
    EXPECT_EQ(jq("/json/current_data.json", zadana), "[\"\",\"%\",\"0\"]\n");
}
