// The site data against a real engine (vqxdnt as a child on loopback): the variables table of
// command 10 and its revision, the site data of command 9 with its revisions sent back, and the
// cache download of command 14 into the client's cache file, read back with isql-fb.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "client/connect.h"
#include "client/last_error.h"
#include "client/server_channel.h"
#include "client/site_data.h"
#include "client/site_tables.h"
#include "db/fdb/fdb.h"
#include "db/tablelist.h"
#include "isql.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;

namespace {

class SiteEngine : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"user_var/1", "name", "licznik"},
                  {"user_var/1", "info", "b3||888|0|4|00|fe|ff|ff|7"},
                  {"user_var/1", "type", "1"},
                  {"user_var/2", "name", "licznik10"},
                  {"user_var/2", "info", "r3||888|0|4|00|fe|ff|ff|7"},
                  {"user_var/2", "type", "1"},
                  {"var/1", "name", "licznik"},
                  {"var/1", "alias", "Licznik wejsc"},
                  {"alarm/action/42", "type", "var"},
                  {"alarm/action/42", "alarm_name", "Piec"},
                  {"alarm/action/42", "var_name", "licznik"},
                  {"alarm/action/42", "var_cond", ">="},
                  {"alarm/action/42", "var_value", "5"}};
        server_ = new vqxc_test::server_child(o);
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(server_->running()) << server_->output();
        vqxc_server_init(&ch_, nullptr);
        const std::string digest = vqxc_test::password_digest("haslo");
        ASSERT_EQ(vqxc_server_create_remote(&ch_, nullptr, server_->local_path().c_str(), "ola",
                                            digest.c_str(), keys_.path().c_str(), "Zaklad"),
                  0)
            << server_->output();
        ASSERT_EQ(vqxc_site_tables_create(&t_), 0);
        ASSERT_EQ(vqxc_site_data_create(&d_), 0);
    }
    void TearDown() override {
        vqxc_site_data_destroy(&d_);
        vqxc_site_tables_destroy(&t_);
        vqxc_server_destroy(&ch_, nullptr);
    }

    static vqxc_test::server_child *server_;
    vqx_test::temp_dir keys_{"vqxc-keys-"};
    vqxc_server_t ch_;
    vqxc_site_tables_t t_;
    vqxc_site_data_t d_;
};

vqxc_test::server_child *SiteEngine::server_ = nullptr;

TEST_F(SiteEngine, VariablesAndTheirRevision) {
    ASSERT_EQ(vqxc_site_get_variables(&t_, &ch_, nullptr, "Zaklad"), 0);
    const uint32_t full = ch_.reply2.length;
    ASSERT_EQ(vqxc_vars_lock(&t_.vars), 0);
    const vqxc::var_entry *v = vqxc_vars_find(&t_.vars, "licznik");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->full_name, "Zaklad/licznik");
    EXPECT_EQ(v->alias, "Licznik wejsc");
    EXPECT_EQ(v->width, 1u);
    const vqxc::var_entry *r = vqxc_vars_find(&t_.vars, "licznik10");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->width, 5u);
    const uint32_t revision = t_.vars.revision;
    const size_t count = t_.vars.vars.size();
    EXPECT_NE(revision, 0u);
    ASSERT_EQ(vqxc_vars_unlock(&t_.vars), 0);

    // The same revision: the values alone come back.
    ASSERT_EQ(vqxc_site_get_variables(&t_, &ch_, nullptr, "Zaklad"), 0);
    EXPECT_LT(ch_.reply2.length, full);
    EXPECT_EQ(t_.vars.revision, revision);
    EXPECT_EQ(t_.vars.vars.size(), count);
}

TEST_F(SiteEngine, SiteDataStateAndRevisionsSentBack) {
    ASSERT_EQ(vqxc_site_get_data(&d_, &t_, &ch_, nullptr), 0) << server_->output();
    EXPECT_GE(d_.status, 0x80);
    EXPECT_GT(d_.start_mark, 0);
    EXPECT_EQ(d_.lease.state, 0);
    // The alarm actions of the configuration.
    vqx_alarm_action_rec_t action{};
    ASSERT_TRUE(vqxc_actions_find(&t_.actions, "Piec", &action)) << server_->output();
    EXPECT_EQ(action.id, 42u);
    EXPECT_EQ(action.kind, 1);
    EXPECT_STREQ(action.source, "licznik");
    EXPECT_NE(t_.actions.revision, 0u);
    const uint32_t first = ch_.reply1.length;
    const uint32_t warnings = t_.warnings.revision;
    // A second poll with the revisions just received: the tables are not sent again.
    ASSERT_EQ(vqxc_site_get_data(&d_, &t_, &ch_, nullptr), 0);
    EXPECT_LE(ch_.reply1.length, first);
    EXPECT_EQ(t_.warnings.revision, warnings);
    // A request the engine does not expect (a device it does not have) is refused: at once,
    // with the session kept, so the next poll is answered on the same connection.
    const auto devices = d_.devices;
    d_.devices = {{1, 0}};
    EXPECT_NE(vqxc_site_get_data(&d_, &t_, &ch_, nullptr), 0);
    EXPECT_EQ(ch_.repeats, 0u);
    EXPECT_EQ(ch_.last_failure.load(), 0);
    d_.devices = devices;
    EXPECT_EQ(vqxc_site_get_data(&d_, &t_, &ch_, nullptr), 0) << server_->output();
}

TEST_F(SiteEngine, CacheDownloadFillsTheLocalCacheFile) {
    vqx_test::temp_dir cache{"vqxc-cache-"};
    d_.site_name = "Zaklad";
    d_.cache_dir = cache.path().string();
    d_.user_name = "a.b c";
    ASSERT_EQ(vqxc_site_open_cache(&d_), 0);
    const fs::path file = cache.path() / "Zaklad" / "a_b_c" / "cache_local.dat";
    EXPECT_EQ(d_.cache_path, "fdb:" + file.string());
    ASSERT_TRUE(vqxc_site_cache_is_open(&d_));

    ASSERT_EQ(vqxc_site_poll_data(&d_, &t_, &ch_, nullptr), 0) << server_->output();
    EXPECT_EQ(d_.forced_index, 0);
    std::vector<std::string> names;
    vqxdb_iter_t it;
    for (vqxdb_table_t *tb = vqxdb_table_first(&d_.cache, &it); tb != nullptr;
         tb = vqxdb_table_next(&d_.cache, &it))
        names.push_back(tb->name);
    ASSERT_FALSE(names.empty()) << server_->output();
    vqxc_cache_range_t wanted;
    wanted.type = vqxdb_table_first(&d_.cache, &it)->type;
    wanted.name = names.front();
    wanted.from = 1000;
    wanted.to = 2000;
    std::vector<vqxc_cache_range_t> missing;
    EXPECT_EQ(vqxc_site_cache_missing_ranges(&d_, {wanted}, &missing), 0);
    ASSERT_EQ(vqxc_site_close_cache(&d_), 0);

    const std::string out =
        vqx_test::isql(file.string(), "SELECT '#' || name || '#' FROM tables;",
                       cache.path().string(), vqxdb_fdb_default_password());
    for (const std::string &n : names)
        EXPECT_NE(out.find("#" + n + "#"), std::string::npos) << n << "\n" << out;

    // A file the database layer cannot use is made again at the next open.
    {
        std::ofstream f(file, std::ios::trunc);
        f << "not a database";
    }
    ASSERT_EQ(vqxc_site_open_cache(&d_), 0);
    EXPECT_TRUE(vqxc_site_cache_is_open(&d_));
}

} // namespace
