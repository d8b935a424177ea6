// The alarms end to end on a service engine: a user variable crosses the threshold of a
// variable action with an e-mail output (an SMTP catcher on loopback receives the mail), ends
// (the "off" mail), the site data shows the active alarm (decoded with the clients' codec) and
// the alarm variable follows, the event rows are in the main database; a restart keeps the
// alarm without a second mail; commands 31, 34 and 30 postpone, switch off and delete it; an
// invalid action is marked and warned about.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "alarms/active.h"
#include "base/config.h"
#include "base/status.h"
#include "base/warnings.h"
#include "common/call_data.h"
#include "common/pbuf.h"
#include "common/vqxs_packet.h"
#include "core/server.h"
#include "core/site.h"
#include "core/vars.h"
#include "db/fdb/fdb.h"
#include "engine_calls.h"
#include "engine_home.h"
#include "isql.h"
#include "records/alarm_records.h"
#include "smtp_catcher.h"
#include "vqx_client.h"
#include "vqx_test.h"

namespace {

// Commands 30 and 34 (comment, count, numbers) and 31 (number, seconds, comment), each led by
// its whole length.
std::string alarms_e2e_list(const char *comment, std::vector<uint32_t> numbers) {
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_put_u32(&pb, 0);
    pbuf_put_string(&pb, comment);
    pbuf_put_u32(&pb, static_cast<uint32_t>(numbers.size()));
    for (uint32_t n : numbers)
        pbuf_put_u32(&pb, n);
    std::string out = engine_test::taken_bytes(&pb);
    uint32_t len = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(len >> (8 * i));
    return out;
}

std::string alarms_e2e_postpone(uint32_t number, uint32_t seconds, const char *comment) {
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_put_u32(&pb, 0);
    pbuf_put_u32(&pb, number);
    pbuf_put_u32(&pb, seconds);
    pbuf_put_string(&pb, comment);
    std::string out = engine_test::taken_bytes(&pb);
    uint32_t len = static_cast<uint32_t>(out.size());
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(len >> (8 * i));
    return out;
}

// The site data of command 9 (no devices), its alarm parts decoded with the clients' codec.
struct alarms_e2e_site_data {
    vqx_alarm_active_section_t active;
    vqx_alarm_action_section_t actions;
};

class AlarmsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!vqx_test::smtp_catcher::available()) GTEST_SKIP() << "python3 aiosmtpd not available";
        catcher_ = std::make_unique<vqx_test::smtp_catcher>();
        ASSERT_TRUE(catcher_->ok());
        port_text_ = std::to_string(catcher_->port());
        const char *rows[][3] = {
            {"user/1", "login", "adam"},
            {"user/1", "rights", "a"},
            {"user_var/1", "name", "T"},
            {"user_var/1", "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|0"}, // no value until set
            {"user_var/1", "type", "1"},
            {"alarm/out/1", "type", "email"},
            {"alarm/out/1", "id", "1"},
            {"alarm/out/1", "name", "poczta"},
            {"alarm/out/1", "mode", "smtp"},
            {"alarm/out/1", "smtp_host", "127.0.0.1"},
            {"alarm/out/1", "smtp_port", port_text_.c_str()},
            {"alarm/out/1", "smtp_connection", "no_enctryption"},
            {"alarm/out/1", "from_email", "vqx@localhost"},
            {"alarm/out/1", "default_recipient", "ops@localhost"},
            {"alarm/action/1", "type", "var"},
            {"alarm/action/1", "alarm_name", "Goraco"},
            {"alarm/action/1", "var_name", "T"},
            {"alarm/action/1", "var_cond", ">"},
            {"alarm/action/1", "var_value", "25"},
            {"alarm/action/1", "var_hysteresis", "0"},
            {"alarm/action/1/out_cfg/1", "cfg_id", "1"},
            {"alarm/action/1/out_cfg/1", "email_subject", "Alarm temperatury"},
            {"alarm/action/2", "type", "var"}, // no variable, no condition: invalid
            {"alarm/action/2", "alarm_name", "Zepsuty"},
        };
        engine_test::write_config(home_, rows, {"user/1"});
        start();
    }
    void TearDown() override {
        client_.reset();
        srv_.close(nullptr);
    }
    void start() {
        ports_ = engine_test::open_service(srv_, home_);
        ASSERT_FALSE(ports_.empty());
        client_ = engine_test::logged_in(ports_[0], "adam");
    }
    void restart() {
        client_.reset();
        srv_.close(nullptr);
        start();
    }
    int call(uint32_t command, const std::string &data, std::string *out = nullptr) {
        vqx_test::packet rep;
        EXPECT_EQ(client_->request(command, 0, data, &rep), 0);
        if (out != nullptr) *out = rep.data;
        return vqxs_packet_code(rep.header.parameter);
    }
    alarms_e2e_site_data site_data() {
        pbuf_t req;
        pbuf_init(&req);
        for (int i = 0; i < 4; ++i)
            pbuf_put_u32(&req, 0);
        std::string out;
        EXPECT_EQ(call(9, engine_test::taken_bytes(&req), &out), 0);
        alarms_e2e_site_data d{};
        pbuf_t pb;
        pbuf_init(&pb);
        EXPECT_EQ(pbuf_assign(&pb, out.data(), static_cast<uint32_t>(out.size())), 0);
        uint8_t u8 = 0;
        int32_t i32 = 0;
        uint32_t u32 = 0;
        EXPECT_EQ(pbuf_get_u8(&pb, &u8), 0);
        EXPECT_EQ(u8, 255);
        pbuf_get_i32(&pb, &i32);
        pbuf_get_i32(&pb, &i32);
        pbuf_get_u32(&pb, &u32);
        for (int i = 0; i < 3; ++i)
            pbuf_get_u8(&pb, &u8);
        pbuf_get_i32(&pb, &i32);
        EXPECT_EQ(pbuf_get_u8(&pb, &u8), 0);
        EXPECT_EQ(u8, 0); // no lease
        EXPECT_EQ(vqx_alarm_active_section_decode(&pb, 0, &d.active), 0);
        EXPECT_EQ(vqx_alarm_action_section_decode(&pb, 0, &d.actions), 0);
        pbuf_free(&pb);
        return d;
    }
    // The alarm's state as the site data shows it (0: not in the list).
    uint8_t state_of(uint32_t id) {
        for (const auto &e : site_data().active.entries)
            if (e.id == id) return e.state;
        return 0;
    }
    bool wait_state(uint32_t id, uint8_t state) {
        return vqx_test::wait_until([&] { return state_of(id) == state; });
    }
    int alarm_var() {
        vqxs_vars_t *vars = srv_.site()->vars();
        vqxs_var_lock(vars);
        const vqxs_var_t *v = vqxs_var_find(vars, "alarm/Goraco");
        int value = v != nullptr ? v->value[0] : -1;
        vqxs_var_unlock(vars);
        return value;
    }

    engine_test::engine_home home_;
    std::unique_ptr<vqx_test::smtp_catcher> catcher_;
    std::string port_text_;
    vqxs::main srv_;
    std::vector<uint16_t> ports_;
    std::unique_ptr<vqx_test::vqx_client> client_;
};

TEST_F(AlarmsEndToEnd, ThresholdMailSiteDataRestartAndOperatorCommands) {
    // The invalid action is marked and warned about (category 2, kind 6).
    {
        vqxs::config_hold hold(srv_.cfg());
        EXPECT_STREQ(cfg_get_value_at(hold.tree(), "alarm/action/2", "valid"), "0");
        EXPECT_EQ(cfg_get_value_at(hold.tree(), "alarm/action/1", "valid"), nullptr);
    }
    {
        vqxs_warnings_t *w = srv_.site()->warnings();
        bool found = false;
        ASSERT_EQ(vqxs_warnings_lock(w), 0);
        list_node_t *it = nullptr;
        for (const vqxs_warning_t *e = vqxs_warnings_first(w, &it); e != nullptr;
             e = vqxs_warnings_next(w, &it))
            found = found || (e->category == 2 && e->kind == 6);
        vqxs_warnings_unlock(w);
        EXPECT_TRUE(found);
    }

    // T = 30.0: the alarm comes on and the mail goes out.
    ASSERT_EQ(call(21, engine_test::set_variable_request("T", 300)), 0);
    ASSERT_TRUE(wait_state(10, VQXS_ALARM_STATE_ACTIVE));
    ASSERT_TRUE(catcher_->wait_messages(1));
    std::string mail = catcher_->messages()[0];
    EXPECT_NE(vqx_test::smtp_header(mail, "Subject").find("Alarm temperatury"), std::string::npos)
        << mail;
    EXPECT_NE(vqx_test::smtp_header(mail, "To").find("ops@localhost"), std::string::npos);
    alarms_e2e_site_data d = site_data();
    ASSERT_EQ(d.active.entries.size(), 1u);
    EXPECT_EQ(d.active.entries[0].type, VQXS_ALARM_TYPE_VARIABLE);
    EXPECT_STREQ(d.active.entries[0].name, "Goraco");
    EXPECT_STREQ(d.active.entries[0].source, "T");
    EXPECT_EQ(d.active.entries[0].value, 25.0);
    EXPECT_TRUE(d.active.entries[0].terminable);
    ASSERT_TRUE(d.actions.changed);
    ASSERT_EQ(d.actions.entries.size(), 2u);
    ASSERT_TRUE(vqx_test::wait_until([&] { return alarm_var() == 1; }));

    // T = 20.0: the "off" mail, state 2.
    ASSERT_EQ(call(21, engine_test::set_variable_request("T", 200)), 0);
    ASSERT_TRUE(wait_state(10, VQXS_ALARM_STATE_FINISHED));
    ASSERT_TRUE(catcher_->wait_messages(2));
    ASSERT_TRUE(vqx_test::wait_until([&] { return alarm_var() == 0; }));

    // On again, then a restart: the same alarm, no further mail.
    ASSERT_EQ(call(21, engine_test::set_variable_request("T", 310)), 0);
    ASSERT_TRUE(wait_state(11, VQXS_ALARM_STATE_ACTIVE));
    ASSERT_TRUE(catcher_->wait_messages(3));
    restart();
    ASSERT_EQ(call(21, engine_test::set_variable_request("T", 310)), 0);
    EXPECT_EQ(state_of(11), VQXS_ALARM_STATE_ACTIVE);
    EXPECT_EQ(state_of(10), VQXS_ALARM_STATE_FINISHED);
    EXPECT_FALSE(catcher_->wait_messages(4, 3000));

    // Postpone (31), switch off (34), delete (30).
    EXPECT_EQ(call(31, alarms_e2e_postpone(11, 600, "serwis")), 0);
    EXPECT_EQ(state_of(11), VQXS_ALARM_STATE_ACTIVE_DEFERRED);
    EXPECT_NE(call(31, alarms_e2e_postpone(99, 600, "brak")), 0); // its real status
    EXPECT_EQ(call(34, alarms_e2e_list("koniec", {11})), 0);
    EXPECT_EQ(state_of(11), VQXS_ALARM_STATE_OFF);
    EXPECT_EQ(call(30, alarms_e2e_list("porzadki", {})), 0);
    EXPECT_TRUE(site_data().active.entries.empty());
    EXPECT_FALSE(catcher_->wait_messages(4, 2000));

    // The event rows of the main database (after the engine closed it).
    client_.reset();
    srv_.close(nullptr);
    std::string out = vqx_test::isql(
        (home_.path(VQXS_PATH_CACHE) / "cache_fdb.dat").string(),
        "SELECT 'ID=' || id || '|' FROM tables WHERE type = 8 AND name = 'Progi dla zmiennych';",
        home_.root().string(), vqxdb_fdb_default_password());
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("ID=([0-9]+)\\|"))) << out;
    out = vqx_test::isql((home_.path(VQXS_PATH_CACHE) / "cache_fdb.dat").string(),
                         "SELECT 'R=' || status || '#' FROM table" + m[1].str() + " ORDER BY t;",
                         home_.root().string(), vqxdb_fdb_default_password());
    EXPECT_NE(out.find("R=1#"), std::string::npos) << out;
    EXPECT_NE(out.find("R=2#"), std::string::npos) << out;
}

} // namespace
