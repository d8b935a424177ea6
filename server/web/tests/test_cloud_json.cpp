// The cloud documents in "JSON_DATA" of a PostgreSQL database reached through its ODBC driver,
// read back with psql: each document's keys in their order and its value forms, and the
// triggers on the fake clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <fstream>
#include <string>
#include <vector>

#include "alarms/active.h"
#include "alarms/alarm_manager.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "base/config.h"
#include "core/site.h"
#include "base/status.h"
#include "common/log.h"
#include "core/vars.h"
#include "devices/device.h"
#include "web/cloud.h"
#include "web/odbc_export.h"
#include "config_home.h"
#include "pg_cluster.h"
#include "support_odbc.h"
#include "vqx_test.h"

namespace {

// The fake wall clock starts here, and expected times are counted from it: an alarm begun 60 s
// earlier must appear as 1789999940.
constexpr uint32_t kCloudNow = 1790000000;
// Variable info shared by the temperature variables. Its second field comes out as "unit" in
// document 4, and 12.5 is written with one decimal under it.
const char *const kCloudInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";

// The list assigns the id when an alarm is added, so the expected text of document 6 has to ask
// for it. Returns 0 for an empty list.
uint32_t first_alarm_id(vqxs_alarm_active_list_t *list) {
    return list->entries->empty() ? 0 : list->entries->begin()->second.id;
}

// Each test gets a new fixture object, hence its own configuration home, variables, alarm list and
// cloud link. The database is shared, so rows left by one test are still there for the next.
class CloudJson : public ::testing::Test {
  public:
    // Runs once for the suite. The tables are created through the cluster's own connection, so the
    // login used over ODBC needs the GRANT before it can read or write them. A null pg_ is left
    // for SetUp to turn into a skip.
    static void SetUpTestSuite() {
        pg_ = odbc_test::postgres();
        // The cloud service's tables, as its database holds them.
        if (pg_ != nullptr)
            pg_->exec("CREATE TABLE VQX_0005_JSON_DATA ( data JSON, type SMALLINT, t TIMESTAMP); "
                      "CREATE TABLE VQX_0005_EXTERNAL_ORDER ( id INTEGER PRIMARY KEY, t TIMESTAMP "
                      "NOT NULL, command CHAR(32), param1 INTEGER, param2 INTEGER, param_str1 "
                      "CHAR(256), param_str2 CHAR(256), username CHAR(256),done BOOLEAN); "
                      "GRANT ALL ON VQX_0005_JSON_DATA, VQX_0005_EXTERNAL_ORDER TO " +
                      std::string(odbc_test::kLogin) + ";");
    }

    // Builds the whole chain in dependency order: fake clock, configuration, ODBC link, then the
    // sources the cloud reads. It ends with a reset, so the first vqxs_cloud_step of a test stores
    // every document it has a source for.
    void SetUp() override {
        if (pg_ == nullptr) GTEST_SKIP() << "PostgreSQL 15 not available";
        ASSERT_EQ(vqxdb_global_init(), 0);
        sys_fake_clock_install(5000000, kCloudNow, 0);
        pg_->exec("DELETE FROM VQX_0005_JSON_DATA;");
        cfg_node_t *tree = vqxs_config_lock(home_.cfg());
        // The site name is the 0005 in the table names created above, and prefix_enable is
        // switched on below to go with it.
        cfg_set_string_at(tree, "site", "name", "0005");
        const char *odbc[][2] = {{"enable", "1"},
                                 {"dsn", "vqxpg"},
                                 {"prefix_enable", "1"},
                                 {"cloud_mode", "1"},
                                 {"login", odbc_test::kLogin},
                                 {"password", odbc_test::kPassword}};
        for (const auto &kv : odbc)
            cfg_set_string_at(tree, "odbc", kv[0], kv[1]);
        // Only these two names are exported at first. A variable outside this list, such as
        // 0005/P, must not show up in documents 4 and 5.
        cfg_set_string_at(tree, "odbc_var/1", "name", "0005/T");
        cfg_set_string_at(tree, "odbc_var/2", "name", "0005/Clock");
        // Columns are section, type, name, path and id. Device 3 has no path and is absent from
        // the expected document 2; device 4 has quotes to escape and a type that is written
        // without an added hyphen.
        const char *devices[][5] = {{"device/1", "ZT622", "Hala", "inet:tcp/10.0.0.1/4001", "1"},
                                    {"device/2", "ZT416", "Hub", "serial:/dev/ttyS0", "2"},
                                    {"device/3", "ZTX", "Bez sciezki", nullptr, "3"},
                                    {"device/4", "ABC1", "Inny \"A\"", "demo:", "4"}};
        for (const auto &d : devices) {
            cfg_set_string_at(tree, d[0], "type", d[1]);
            cfg_set_string_at(tree, d[0], "name", d[2]);
            if (d[3] != nullptr) cfg_set_string_at(tree, d[0], "path", d[3]);
            cfg_set_string_at(tree, d[0], "id", d[4]);
        }
        // The tree is edited only between lock and unlock, and is released before the same
        // configuration is handed to vqxs_odbc_configure.
        vqxs_config_unlock(home_.cfg());
        vqxs_odbc_init(&odbc_);
        ASSERT_EQ(vqxs_odbc_configure(&odbc_, home_.cfg()), 0);
        ASSERT_EQ(vqxs_odbc_open(&odbc_), 0);

        ASSERT_EQ(vqxs_vars_init(&vars_, nullptr), 0);
        vqxs_alarm_active_list_zero(&active_);
        ASSERT_EQ(vqxs_alarm_active_list_init(&active_, home_.cfg()), 0);
        // Status 0 and firmware_ok 1 are what document 7 reports as "conn" and "firm" true. A
        // later test sets another status to simulate a lost connection.
        for (auto *d : {&dev1_, &dev2_}) {
            d->status = 0;
            d->firmware_ok = 1;
        }
        dev1_.id = 1;
        dev1_.type = "ZT622";
        dev1_.serial = 622001;
        dev2_.id = 2;
        dev2_.type = "ZT416";
        // A serial of -1 means none is known: document 7 then leaves out "sn" instead of writing
        // -1.
        dev2_.serial = -1;
        // These running devices feed document 7. Document 2 also lists device 4, which is not
        // here, because it is built from the configuration.
        devices_ = {&dev1_, &dev2_};
        cloud_.sources.vars = &vars_;
        cloud_.sources.active = &active_;
        cloud_.sources.devices = &devices_;
        vqxs_cloud_reset(&cloud_);
    }
    // Googletest calls TearDown even after a skip in SetUp. With pg_ null nothing was initialised,
    // so nothing may be destroyed.
    void TearDown() override {
        if (pg_ == nullptr) return;
        vqxs_alarm_active_list_destroy(&active_);
        vqxs_vars_destroy(&vars_);
        vqxs_odbc_stop(&odbc_);
        sys_fake_clock_remove();
    }
    // Adds a variable with a zeroed value and returns the entry, which belongs to vars_ and dies
    // with it in TearDown. Ids follow the order of creation, starting at 1, so the order of calls
    // matters to the expected documents.
    vqxs_var_t *var(const char *name, const char *info, uint8_t kind) {
        vqxs_var_t *v = nullptr;
        uint8_t cell[5] = {};
        EXPECT_EQ(vqxs_var_set(&vars_, &v, 0, name, nullptr, 0, info, cell, false, kind), 0);
        return v;
    }
    // The column is JSON, not JSONB, so PostgreSQL gives back the text exactly as it was stored.
    // Key order and escapes such as \/ can therefore be compared literally.
    std::string doc(int type) {
        return pg_->value(
            "SELECT data::text FROM VQX_0005_JSON_DATA WHERE type = " + std::to_string(type) + ";");
    }

    static vqx_test::pg_cluster *pg_;
    vqx_test::config_home home_{"vqx_cloud_json_"};
    vqxs_odbc_t odbc_;
    vqxs_vars_t vars_;
    vqxs_alarm_active_list_t active_;
    vqxs_device_t dev1_{}, dev2_{};
    std::vector<vqxs_device_t *> devices_;
    // Keeps a pointer to odbc_ and, after SetUp, to the sources above. Being declared last, it is
    // destroyed before them.
    vqxs::cloud::thread cloud_{&odbc_};
};

vqx_test::pg_cluster *CloudJson::pg_ = nullptr;

// A single step after the reset must store documents 2 to 9. Number 9 is among them only because
// this test supplies an alarm manager.
TEST_F(CloudJson, AfterAStartEveryDocumentIsStoredWithItsKeysInOrder) {
    // Created first, so it has id 1 and the clock variable id 2. Documents 4 and 5 list id 2
    // first: their arrays are not in id order.
    vqxs_var_t *t = var("0005/T", kCloudInfo, VQXS_VAR_KIND_USER);
    vqxs_var_set_double(t, 12.5);
    t->valid = true;
    var("0005/Clock", "T||8888.88.88 88:88:88|36|9|00000000|7fffffff|ffffffff|ffffffff|7",
        VQXS_VAR_KIND_SERVER);
    vqxs_var_t *clock = vqxs_var_find(&vars_, "0005/Clock");
    ASSERT_NE(clock, nullptr);
    // The value is stored least significant byte first: 00 00 00 F0 is 0xF0000000, or 4026531840.
    // Read as a signed number it would come out negative.
    clock->value[0] = 0x00;
    clock->value[1] = 0x00;
    clock->value[2] = 0x00;
    clock->value[3] = 0xF0; // above 2^31: an unsigned decimal
    clock->valid = true;
    var("0005/P", kCloudInfo, VQXS_VAR_KIND_USER); // not exported
    // An alarm still running: it has a begin time but no end, so document 6 shows "de_t"
    // 1789999940 and "fi_t" 0. The "cond" text is not set here; the server supplies it.
    vqxs_alarm_active_t general{};
    general.type = VQXS_ALARM_TYPE_GENERAL;
    general.state = VQXS_ALARM_STATE_ACTIVE;
    general.active = 1;
    general.begin = static_cast<int32_t>(kCloudNow) - 60;
    general.event = 0;
    std::snprintf(general.name, sizeof general.name, "Baza ODBC");
    ASSERT_EQ(vqxs_alarm_active_add(&active_, &general, nullptr), 0);

    vqxs::alarm_manager alarms;
    vqxs_alarm_action_t hot{};
    hot.id = 3;
    hot.kind = VQXS_ALARM_SOURCE_VARIABLE;
    hot.valid = 1;
    hot.group_enabled = 1;
    hot.condition = VQXS_ALARM_COND_GT;
    hot.threshold = 12.5;
    std::snprintf(hot.name, sizeof hot.name, "Gorąco");
    std::snprintf(hot.var_name, sizeof hot.var_name, "0005/T");
    std::snprintf(hot.alarm_var, sizeof hot.alarm_var, "alarm/Gorąco");
    alarms.actions[VQXS_ALARM_SOURCE_VARIABLE].push_back(hot);
    cloud_.alarm_manager = &alarms;

    ASSERT_EQ(vqxs_cloud_step(&cloud_), 0);
    EXPECT_EQ(odbc_.error.load(), 0);
    // The threshold with six decimals; the alarm variable does not exist: no "a_var_id".
    EXPECT_EQ(doc(9), "[{\"id\":3,\"name\":\"Gorąco\",\"value\":12.500000,\"cond\":\">\","
                      "\"var_name\":\"0005\\/T\",\"var_id\":1,\"a_var_name\":\"alarm\\/Gorąco\","
                      "\"enable\":true}]");
    // The manager is a local of this test while cloud_ belongs to the fixture and lives longer, so
    // the pointer is taken back once document 9 has been checked.
    cloud_.alarm_manager = nullptr;
    EXPECT_EQ(
        doc(2),
        "[{\"type\":\"ZT-622\",\"id\":1,\"name\":\"Hala\",\"path\":\"inet:tcp\\/10.0.0.1\\/4001\","
        "\"hub\":false},{\"type\":\"ZT-416\",\"id\":2,\"name\":\"Hub\",\"path\":\"serial:\\/dev\\/"
        "ttyS0\","
        "\"hub\":true},{\"type\":\"ABC1\",\"id\":4,\"name\":\"Inny \\\"A\\\"\",\"path\":\"demo:\","
        "\"hub\":false}]");
    EXPECT_EQ(doc(7), "[{\"id\":1,\"firm\":true,\"conn\":true,\"sn\":622001},"
                      "{\"id\":2,\"firm\":true,\"conn\":true}]");
    // A time variable's value as an unsigned decimal, 12.5 with the info's one decimal.
    EXPECT_EQ(doc(5), "[{\"id\":2,\"v\":\"4026531840\",\"ok\":true},{\"id\":1,\"v\":\"12.5\","
                      "\"ok\":true}]");
    EXPECT_EQ(doc(4),
              "[{\"id\":2,\"name\":\"0005\\/Clock\",\"nm_l\":\"0005\\/Clock\",\"g_id\":0,"
              "\"type\":5},{\"id\":1,\"name\":\"0005\\/T\",\"nm_l\":\"0005\\/T\",\"g_id\":0,"
              "\"type\":1,\"unit\":\"°C\"}]");
    // With nothing to list, the document is still stored, as an empty array.
    EXPECT_EQ(doc(3), "[]");
    EXPECT_EQ(doc(6), "[{\"id\":" + std::to_string(first_alarm_id(&active_)) +
                          ",\"name\":\"Baza ODBC\",\"d_co\":\"\",\"d_us\":\"\","
                          "\"src\":\"Serwer\",\"cond\":\"Błąd uruchomienia bazy danych ODBC\","
                          "\"de_t\":1789999940,"
                          "\"fi_t\":0,\"d_t\":0,\"stat\":1,\"type\":4,\"ab\":true,\"g_type\":0}]");
    EXPECT_EQ(doc(8), "{\"vqx_version\":\"\",\"vqx_name\":\"\",\"vqx_os\":\"\",\"step\":0}");
}

// Which documents a step stores again, on the fake clock.
TEST_F(CloudJson, EachDocumentFollowsItsTrigger) {
    vqxs_var_t *t = var("0005/T", kCloudInfo, VQXS_VAR_KIND_USER);
    t->valid = true;
    double value = 1;
    // Documents are compared by their text, so storing the same value again would go unnoticed.
    // Changing the value before a step makes any new store of the data document visible.
    auto bump = [&] {
        value += 1;
        vqxs_var_set_double(t, value);
    };
    bump();
    ASSERT_EQ(vqxs_cloud_step(&cloud_), 0);

    enum { DATA = 5, VARS = 4, ALARMS = 6, STATUS = 7, SERVER = 8, DEVICES = 2 };
    // The rows build on each other, as the clock and all state carry over. Counted from the first
    // step, the data document is stored at 10, 20 and 80 s: the 60 s interval set at 30 s runs
    // from the store at 20 s, so 79 s is still too early.
    struct {
        const char *what;
        uint32_t advance_s;
        std::function<void()> action;
        std::vector<int> stored; // the documents whose text changed
    } steps[] = {
        {"a second later nothing is due", 1, bump, {}},
        {"the data document every 10 s with an interval of 0", 9, bump, {DATA}},
        {"with 5, still every 10 s",
         5,
         [&] {
             bump();
             odbc_.current_interval = 5;
         },
         {}},
        {"... the 10 s are up (the server notes the new step)", 5, bump, {DATA, SERVER}},
        {"with 60, every 60 s",
         10,
         [&] {
             bump();
             odbc_.current_interval = 60;
         },
         {SERVER}},
        {"... not after 59 s", 49, bump, {}},
        {"... after 60 s", 1, bump, {DATA}},
        {"a new exported variable",
         1,
         [&] {
             // The name must be in the export list for the new variable to count. Only the
             // variable list changes now; the data document is not due again until 140 s.
             odbc_.names.emplace("0005/New");
             var("0005/New", kCloudInfo, VQXS_VAR_KIND_USER);
         },
         {VARS}},
        {"an alarm starts",
         1,
         [&] {
             // Unlike the device state in the next row, a new alarm is sent by the very next step,
             // without waiting for a periodic check.
             vqxs_alarm_active_t a{};
             a.type = VQXS_ALARM_TYPE_DEVICE;
             a.state = VQXS_ALARM_STATE_ACTIVE;
             a.device = 1;
             ASSERT_EQ(vqxs_alarm_active_add(&active_, &a, nullptr), 0);
         },
         {ALARMS}},
        {"a device loses its connection: seen at the next 10 s check",
         1,
         [&] { dev2_.status = 3; },
         {}},
        {"... here", 9, [] {}, {STATUS}},
        {"nothing changed at the next check", 10, [] {}, {}},
    };
    // The texts after the first step are the baseline. Document 3 is not followed here.
    std::map<int, std::string> last;
    for (int type : {DATA, VARS, ALARMS, STATUS, SERVER, DEVICES})
        last[type] = doc(type);
    for (auto &st : steps) {
        SCOPED_TRACE(st.what);
        // The clock moves before the action, so the change and the step that may report it happen
        // at the same fake time.
        sys_fake_clock_advance(st.advance_s * 1000ull);
        st.action();
        ASSERT_EQ(vqxs_cloud_step(&cloud_), 0);
        std::vector<int> changed;
        // The map is walked in ascending type order, so changed comes out sorted; the expected
        // list is sorted below to match. Each new text becomes the baseline for the next row.
        for (auto &[type, text] : last) {
            std::string now = doc(type);
            if (now != text) changed.push_back(type);
            text = now;
        }
        std::sort(st.stored.begin(), st.stored.end());
        EXPECT_EQ(changed, st.stored);
    }

    // A reset (a new start of the link) sends everything again.
    pg_->exec("DELETE FROM VQX_0005_JSON_DATA;");
    vqxs_cloud_reset(&cloud_);
    ASSERT_EQ(vqxs_cloud_step(&cloud_), 0);
    // The clock has not moved since the last step, so only the reset can explain these stores. The
    // list would also reveal a type stored twice. Type 9 is missing because this test sets no
    // alarm manager.
    EXPECT_EQ(
        pg_->value("SELECT string_agg(type::text, ',' ORDER BY type) FROM VQX_0005_JSON_DATA;"),
        "2,3,4,5,6,7,8");
    EXPECT_EQ(odbc_.error.load(), 0);
}

// Orders: which run (by age, done flag and id), that every row read leaves the table, and that
// an order whose update and delete failed does not run again when its row comes back.
TEST_F(CloudJson, OrdersRunOnceWhileDueAndEveryRowReadIsDeleted) {
    struct call {
        std::string command;
        uint32_t param1;
        std::string user;
    };
    std::vector<call> calls;
    // Stands in for the executor: ctx is the calls vector set below. The order is recorded before
    // the result is chosen, so FOO counts as run although it fails. The columns are blank-padded
    // CHARs, so the exact comparisons with "FOO" and "ola" also require the padding to be trimmed.
    cloud_.sources.execute = [](void *ctx, const vqxs_site_order_t *o) {
        static_cast<std::vector<call> *>(ctx)->push_back({o->command, o->param1, o->user});
        return std::strcmp(o->command, "FOO") == 0 ? 0x30000025 : 0;
    };
    cloud_.sources.execute_ctx = &calls;
    sys_log_t log;
    sys_log_init(&log);
    const std::string log_path = (home_.root() / "cloud.log").string();
    ASSERT_EQ(sys_log_open(&log, log_path.c_str(), nullptr), 0);
    sys_log_set_level(&log, SYS_LOG_DEBUG);
    vqxs_status_set_logs(&log, nullptr);

    // Inserts an order that is age seconds old; a negative age lies in the future. The id is
    // repeated as param1, which lets the recorded calls be traced to their rows. AT TIME ZONE
    // 'UTC' keeps the stored time independent of the session's time zone.
    auto insert = [&](uint32_t id, int64_t age, const char *command, const char *done) {
        pg_->exec("INSERT INTO VQX_0005_EXTERNAL_ORDER VALUES (" + std::to_string(id) +
                  ", to_timestamp(" + std::to_string(int64_t(kCloudNow) - age) +
                  ") AT TIME ZONE 'UTC', '" + command + "', " + std::to_string(id) +
                  ", 60, 'komentarz', NULL, 'ola', " + done + ");");
    };
    pg_->exec("DELETE FROM VQX_0005_EXTERNAL_ORDER;");
    // The age limit is tested from both sides: 1199 s still runs, 1200 s does not. A NULL done
    // flag counts as not done.
    insert(1, 1199, "ALARM-ACTIVE-ABORT", "NULL");
    insert(2, 1200, "ALARM-ACTIVE-ABORT", "FALSE");
    insert(3, -500, "ALARM-ACTIVE-DEFERMENT", "FALSE"); // dated in the future
    insert(4, 10, "ALARM-ACTIVE-REMOVE", "TRUE");
    insert(5, 10, "FOO", "FALSE");
    ASSERT_EQ(vqxs_cloud_step(&cloud_), 0);
    std::vector<uint32_t> run;
    for (const call &c : calls) {
        run.push_back(c.param1);
        EXPECT_EQ(c.user, "ola");
    }
    EXPECT_EQ(run, (std::vector<uint32_t>{1, 3, 5}));
    // The expired, the already done and the failed order are gone too, not only those that ran
    // well.
    EXPECT_EQ(pg_->value("SELECT COUNT(*) FROM VQX_0005_EXTERNAL_ORDER;"), "0");

    // The row can be neither marked done nor deleted for one step: it runs once.
    calls.clear();
    insert(6, 5, "ALARM-ACTIVE-ABORT", "FALSE");
    // SELECT stays granted, so the step can still read the order and run it, but cannot record
    // that it did.
    ASSERT_TRUE(pg_->exec("REVOKE UPDATE, DELETE ON VQX_0005_EXTERNAL_ORDER FROM " +
                          std::string(odbc_test::kLogin) + ";"));
    sys_fake_clock_advance(1000);
    // The step reports success although its update and delete were refused; the failures show only
    // in the log checked below.
    ASSERT_EQ(vqxs_cloud_step(&cloud_), 0);
    ASSERT_TRUE(pg_->exec("GRANT UPDATE, DELETE ON VQX_0005_EXTERNAL_ORDER TO " +
                          std::string(odbc_test::kLogin) + ";"));
    // Confirms that the row survived unmarked, so the table itself gives no hint that the order
    // has run.
    EXPECT_EQ(pg_->value("SELECT COUNT(*) || '|' || bool_or(coalesce(done, false)) FROM "
                         "VQX_0005_EXTERNAL_ORDER;"),
              "1|false");
    sys_fake_clock_advance(1000);
    ASSERT_EQ(vqxs_cloud_step(&cloud_), 0);
    // The order is only 7 s old and not flagged done, so neither its age nor the table holds it
    // back: the link has to remember that it ran. The row is deleted this time.
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(pg_->value("SELECT COUNT(*) FROM VQX_0005_EXTERNAL_ORDER;"), "0");

    // The status module must let go of the log before it is closed, since log is a local of this
    // test. The file is read only after closing.
    vqxs_status_set_logs(nullptr, nullptr);
    sys_log_close(&log);
    const std::string text = vqx_test::read_file(log_path);
    EXPECT_NE(text.find("ODBC: command cannot be executed: FOO"), std::string::npos) << text;
    EXPECT_NE(text.find("ODBC: error while updating command: ALARM-ACTIVE-ABORT"),
              std::string::npos);
    EXPECT_NE(text.find("ODBC: error while removing command: ALARM-ACTIVE-ABORT"),
              std::string::npos);
}

} // namespace
