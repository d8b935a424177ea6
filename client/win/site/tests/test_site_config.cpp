// The server configuration held by the client against a vqxdnt child: the cached copy kept at
// the server's revision, a read, an edit written back with restart (the site's devices made
// again), and the refusal while another user is logged in.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>

#include "client/commands.h"
#include "common/cfg.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

class SiteConfigEngine : public vqxc_test::engine_suite<SiteConfigEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"device/1", "type", "ZT652"}, {"device/1", "name", "Piec"},
                  {"device/1", "id", "5"},       {"device/1", "path", "demo:k480"},
                  {"device/2", "type", "ZT652"}, {"device/2", "name", "Hala"},
                  {"device/2", "id", "7"},       {"device/2", "path", "demo:k481"},
                  {"mkt", "gas_constant", "8.5"},  {"map", "server_enable", "1"},
                  {"map", "server_address", "mapy.zaklad.lan"}};
        return o;
    }

protected:
    SiteConfigEngine()
    {
        engine_site_use_window(host_);
    }
    ~SiteConfigEngine() override
    {
        engine_site_release(site_, parts_);
    }
    static void logout(vqxc_server_t *ch)
    {
        vqxc_server_close(ch, nullptr);
        vqxc_server_destroy(ch, nullptr);
        vqxc_server_init(ch, nullptr);
    }
    // The suite's own two channels log out: only the site's session stays.
    void alone()
    {
        for (vqxc_server_t *ch : {&admin_, &reader_})
            logout(ch);
    }
    CSite *connect(const char *login = "adm")
    {
        site_ = engine_site_connect(*server_, host_, parts_, login);
        // The channel opens again at once when the restarted server answers (no pause).
        site_->channel()->restart_wait_ms = 0;
        return site_.get();
    }
    // The server drops a closed session when it sees the connection end, a moment after the
    // client closed it: waits (bounded) until only the site's own session is left, so that a
    // write that needs exclusive access does not meet a session that is on its way out.
    bool only_the_site()
    {
        return vqx_test::wait_until([&] {
            uint16_t count = 0;
            return vqxc_cmd_get_session_count(site_->channel(), nullptr, &count) == 0 &&
                   count == 1;
        });
    }
    std::vector<std::string> device_names()
    {
        std::vector<std::string> out;
        std::lock_guard<std::recursive_mutex> hold(site_->Menu()->MenuLock());
        for (const auto &item : site_->Menu()->Devices())
            out.push_back(item->device->GetName().toStdString());
        return out;
    }
    const cfg_node_t *cached()
    {
        const cfg_node_t *seen = nullptr;
        site_->Config().WithServerConfig([&](const cfg_node_t *c) { seen = c; });
        return seen;
    }

    engine_site_host host_{"sitecfg-home-"};
    engine_site_ids ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
};

} // namespace

TEST_F(SiteConfigEngine, ReadEditWriteWithRestart)
{
    alone();
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    ASSERT_TRUE(only_the_site());

    // Without a revision change the cached copy stays (no second read); a cleared revision
    // reads again.
    uint32_t revision = 0;
    ASSERT_TRUE(site->Config().GetServerConfig(nullptr, &revision));
    const cfg_node_t *first = cached();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(site->Config().GetServerConfig(nullptr));
    ASSERT_TRUE(site->Config().LoadServerConfig(false));
    EXPECT_EQ(cached(), first);
    site->Config().ClearServerConfigRevision();
    ASSERT_TRUE(site->Config().GetServerConfig(nullptr));
    EXPECT_NE(cached(), first);

    cfg_node_t tree;
    cfg_init(&tree);
    vqxw::message_box_script boxes;
    ASSERT_TRUE(site->Config().ReadServerConfig(&tree, false, true, nullptr));
    EXPECT_STREQ(cfg_get_value_at(&tree, "device/2", "name"), "Hala");
    ASSERT_EQ(cfg_set_string_at(&tree, "device/2", "name", "Hala 2"), 0);
    EXPECT_TRUE(site->Config().WriteServerConfig(&tree, true, true, nullptr));
    cfg_destroy(&tree);
    for (const auto &b : boxes.boxes())
        ADD_FAILURE() << b.text.toStdString();
    EXPECT_TRUE(site->IsConnected());
    EXPECT_EQ(site->Config().GetConfigValue("device/2", "name"), "Hala 2");
    EXPECT_EQ(device_names(), (std::vector<std::string>{"Hala 2", "Piec"}));
}

// With another user logged in the server refuses the write; the administrator is asked and
// "Yes" disconnects the others, after which the write goes through.
TEST_F(SiteConfigEngine, OtherUsersRefuseTheWrite)
{
    alone();
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    ASSERT_EQ(open(&reader_, "ola"), 0);

    cfg_node_t tree;
    cfg_init(&tree);
    ASSERT_TRUE(site->Config().ReadServerConfig(&tree, false, true, nullptr));
    ASSERT_EQ(cfg_set_string_at(&tree, "device/1", "name", "Piec 1"), 0);
    {
        vqxw::message_box_script boxes({vqxw::IDYES});
        EXPECT_FALSE(site->Config().WriteServerConfig(&tree, true, true, nullptr));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(
            QString::fromUtf8("Zmiana konfiguracji nie jest możliwa")))
            << boxes.boxes()[0].text.toStdString();
    }
    // The devices are there again after the refusal.
    EXPECT_EQ(device_names().size(), 2u);
    // "Yes" took the edit lease (command 37), which the other clients answer by logging out,
    // as this one does now.
    logout(&reader_);
    ASSERT_TRUE(only_the_site());
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(site->Config().WriteServerConfig(&tree, true, true, nullptr))
            << (boxes.boxes().empty() ? std::string() : boxes.boxes()[0].text.toStdString());
    }
    cfg_destroy(&tree);
    EXPECT_EQ(site->Config().GetConfigValue("device/1", "name"), "Piec 1");
    ASSERT_EQ(device_names().size(), 2u);
    EXPECT_EQ(device_names()[1], "Piec 1");
}

// A write the server does not take (here: a user without the administer bit) shows the error
// once, reads the server's configuration again and answers false; the devices stay.
TEST_F(SiteConfigEngine, RefusedWriteAnswersFalse)
{
    alone();
    CSite *site = connect("ola");
    ASSERT_TRUE(site->IsConnected());
    cfg_node_t tree;
    cfg_init(&tree);
    ASSERT_TRUE(site->Config().ReadServerConfig(&tree, false, true, nullptr));
    ASSERT_EQ(cfg_set_string_at(&tree, "device/1", "name", "Zmieniony"), 0);
    const cfg_node_t *before = cached();
    {
        vqxw::message_box_script boxes({vqxw::IDOK});
        EXPECT_FALSE(site->Config().WriteServerConfig(&tree, true, true, nullptr));
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
    cfg_destroy(&tree);
    EXPECT_NE(cached(), before); // read again
    EXPECT_NE(site->Config().GetConfigValue("device/1", "name"), "Zmieniony");
    EXPECT_TRUE(site->IsConnected());
    EXPECT_EQ(device_names().size(), 2u);
}

// The values kept of the cached configuration: what the server holds, the defaults for what
// it lacks (the activation energy, the map port 80).
TEST_F(SiteConfigEngine, CachedValuesOfTheConfiguration)
{
    alone();
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    ASSERT_TRUE(site->Config().GetServerConfig(nullptr));
    const site_config_values_t v = site->Config().GetConfigValues();
    EXPECT_TRUE(v.valid);
    EXPECT_DOUBLE_EQ(v.gas_constant, 8.5);
    EXPECT_DOUBLE_EQ(v.activation_energy, 83.144621);
    EXPECT_TRUE(v.map_server_enabled);
    EXPECT_EQ(v.map_server_address, "mapy.zaklad.lan");
    EXPECT_EQ(v.map_server_port, 80);
}

// The configuration sheets edit a fresh copy read with the caller's rights: OK writes it with
// restart, Cancel writes nothing, an alarm sheet that reports no change writes nothing; a
// sheet not registered yet does nothing.
TEST_F(SiteConfigEngine, SheetsWriteWhatTheyChanged)
{
    alone();
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    ASSERT_TRUE(only_the_site());
    struct seen_t {
        int page = -1;
        std::string device_name; // of the copy the sheet got
    } seen;
    bool answer = true, changed = false;
    const char *new_name = nullptr;
    auto edit = [&](cfg_node_t *copy, int page) {
        seen.page = page;
        const char *name = cfg_get_value_at(copy, "device/1", "name");
        seen.device_name = name != nullptr ? name : "";
        if (new_name != nullptr)
            cfg_set_string_at(copy, "device/1", "name", new_name);
        return answer;
    };
    SiteSetConfigSheets({});
    EXPECT_FALSE(site->Config().ConfigureBasic(0));
    EXPECT_EQ(seen.page, -1);
    SiteSetConfigSheets({[&](QWidget *, CSite &, cfg_node_t *copy, int page) { return edit(copy, page); },
                         [&](QWidget *, CSite &, cfg_node_t *copy, int page) { return edit(copy, page); },
                         [&](QWidget *, CSite &, cfg_node_t *copy, int page, bool *c) {
                             *c = changed;
                             return edit(copy, page);
                         }});
    struct row {
        const char *what;
        bool (CSiteServerConfig::*configure)(int);
        bool ok, changed;
        const char *name;
        const char *held_after;
    };
    const row rows[] = {
        {"basic OK", &CSiteServerConfig::ConfigureBasic, true, false, "Piec A", "Piec A"},
        {"basic cancelled", &CSiteServerConfig::ConfigureBasic, false, false, "Piec B", "Piec A"},
        {"advanced OK", &CSiteServerConfig::ConfigureAdvanced, true, false, "Piec C", "Piec C"},
        {"alarms unchanged", &CSiteServerConfig::ConfigureAlarms, true, false, "Piec D", "Piec C"},
        {"alarms changed", &CSiteServerConfig::ConfigureAlarms, true, true, "Piec E", "Piec E"},
        {"alarms cancelled", &CSiteServerConfig::ConfigureAlarms, false, true, "Piec F", "Piec E"},
    };
    std::string held =
        site->Config().GetConfigValue("device/1", "name"); // earlier tests may rename it
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        answer = r.ok;
        changed = r.changed;
        new_name = r.name;
        vqxw::message_box_script boxes;
        EXPECT_TRUE((site->Config().*r.configure)(3));
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
        EXPECT_EQ(seen.page, 3);
        EXPECT_EQ(seen.device_name, held); // the sheet saw what the server held
        EXPECT_TRUE(site->IsConnected());
        EXPECT_EQ(site->Config().GetConfigValue("device/1", "name"), r.held_after);
        held = r.held_after;
    }
    SiteSetConfigSheets({});
}
