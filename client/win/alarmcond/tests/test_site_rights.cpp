// The rights of the logged user over a configuration with "dev_rights" entries, the
// alarm-action index, and both built at a site's connect against a vqxdnt child.
#include <gtest/gtest.h>

#include <QMenu>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "alarmcond/alarm_action_index.h"
#include "client/device.h"
#include "common/cfg.h"
#include "device/device_factory.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "site/vars_grid.h"
#include "alarmcond/device_site_parts.h"
#include "alarmcond/site_rights.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "sitedlg/password_new_dialog.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "stored_password.h"
#include "ui/dialog.h"
#include "ui/strings.h"
#include <ctime>

namespace {

struct rights_tree {
    rights_tree() { cfg_init(&tree); }
    ~rights_tree() { cfg_destroy(&tree); }
    void set(const char *section, const char *key, const char *value)
    {
        EXPECT_EQ(cfg_set_string_at(&tree, section, key, value), 0);
    }
    cfg_node_t tree;
};

// Users 1 "ola" (id 11, rights on device 5 input 2 and the whole device 8) and 2 "adm"
// (id 12, no entries); entry 4 belongs to nobody known, entry 5 names no device.
void rights_config(rights_tree &t)
{
    t.set("user/1", "login", "ola");
    t.set("user/1", "id", "11");
    t.set("user/2", "login", "adm");
    t.set("user/2", "id", "12");
    t.set("user/2", "ignore_alarm_general", "1");
    t.set("user/3", "login", "bez_id");
    t.set("dev_rights/1", "user", "11");
    t.set("dev_rights/1", "device", "5");
    t.set("dev_rights/1", "input", "2");
    t.set("dev_rights/1", "type", "1");
    t.set("dev_rights/2", "user", "11");
    t.set("dev_rights/2", "device", "8");
    t.set("dev_rights/3", "user", "13");
    t.set("dev_rights/3", "device", "9");
    t.set("dev_rights/5", "user", "11");
    t.set("dev_rights/5", "device", "0");
}

// A model whose alarm parameters and variables map to inputs: "<name>/in<n>" is input n,
// alarm id 100 + n is input n.
class rights_device : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    bool FindAlarmParam(const char *name, int *param) override
    {
        const char *in = std::strstr(name, "/in");
        if (in == nullptr)
            return false;
        *param = std::atoi(in + 3);
        return true;
    }
    bool MapAlarmParam(int alarm, int, int *param) override
    {
        if (alarm < 100)
            return false;
        *param = alarm - 100;
        return true;
    }
};

// A site (not connected) with devices 5 "Piec", 7 "Hala" and 8 "Suszarnia" in its list.
class SiteRights : public ::testing::Test {
protected:
    SiteRights()
    {
        site_.SetParts(&parts_);
        EXPECT_TRUE(site_.Init("Zaklad", "Hala", "local_internal:", "", "", SITE_CONNECT_MANUAL,
                               false));
        parts_.MenuOf(site_);
        const struct {
            int id;
            const char *name;
        } devices[] = {{5, "Piec"}, {7, "Hala"}, {8, "Suszarnia"}};
        for (const auto &d : devices) {
            library_.push_back(std::make_unique<vqxc::device>(nullptr, nullptr, nullptr, "x", d.id,
                                                              d.name, "ZT652"));
            site_.Menu()->RegisterDeviceCommands(new rights_device(library_.back().get(), &site_));
        }
        rights_config(config_);
    }
    ~SiteRights() override { parts_.Forget(site_); }

    CSite site_;
    engine_site_ids ids_;
    CDeviceSiteParts parts_{ids_};
    std::vector<std::unique_ptr<vqxc::device>> library_;
    rights_tree config_;
};

} // namespace

TEST_F(SiteRights, TableOfTheLoggedUser)
{
    CSiteRights r;
    // No login, an unknown login, a user without an id or without entries: no table.
    for (const char *login : {"", "nikt", "bez_id", "adm"}) {
        ASSERT_TRUE(r.Build(&config_.tree, login)) << login;
        EXPECT_FALSE(r.HasTable()) << login;
        EXPECT_TRUE(r.CheckDeviceRights(9, 0, RIGHTS_KIND_VISIBLE)) << login;
    }
    EXPECT_FALSE(r.Build(nullptr, "ola"));

    ASSERT_TRUE(r.Build(&config_.tree, "ola"));
    ASSERT_TRUE(r.HasTable());
    const struct {
        uint32_t device, input;
        uint8_t kind;
        bool allowed;
    } cases[] = {
        {5, 0, RIGHTS_KIND_VISIBLE, true},  {5, 2, RIGHTS_KIND_INPUT, true},
        {5, 3, RIGHTS_KIND_INPUT, false},   {5, 0, RIGHTS_KIND_DEVICE, false},
        {8, 0, RIGHTS_KIND_DEVICE, true},   {8, 0, RIGHTS_KIND_VISIBLE, true},
        {7, 0, RIGHTS_KIND_VISIBLE, false}, {9, 0, RIGHTS_KIND_VISIBLE, false},
        {0, 0, RIGHTS_KIND_VISIBLE, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(r.CheckDeviceRights(c.device, c.input, c.kind), c.allowed)
            << c.device << "/" << c.input << "/" << int(c.kind);
    EXPECT_TRUE(r.CheckDeviceRights(7, 0, RIGHTS_KIND_VISIBLE, true));
    r.Free();
    EXPECT_TRUE(r.CheckDeviceRights(7, 0, RIGHTS_KIND_VISIBLE));
}

TEST_F(SiteRights, InputsVariablesAndTables)
{
    CSiteRights r;
    ASSERT_TRUE(r.Build(&config_.tree, "ola"));
    r.variable_type = [](CSite &, const char *name) {
        if (std::strcmp(name, "licznik") == 0 || std::strcmp(name, "user/suma") == 0)
            return 1;
        if (std::strcmp(name, "user/piec") == 0)
            return 0;
        return -1;
    };
    // Device alarms: a whole-device entry allows all, else the input the model maps to.
    EXPECT_TRUE(r.CheckDeviceAlarmRights(site_, 5, 102, 0));
    EXPECT_FALSE(r.CheckDeviceAlarmRights(site_, 5, 103, 0));
    EXPECT_FALSE(r.CheckDeviceAlarmRights(site_, 5, 1, 0)); // no input for it
    EXPECT_TRUE(r.CheckDeviceAlarmRights(site_, 8, 1, 0));
    EXPECT_FALSE(r.CheckDeviceAlarmRights(site_, 7, 102, 0));
    EXPECT_FALSE(r.CheckDeviceAlarmRights(site_, 42, 102, 0)); // no such device

    const struct {
        const char *name;
        bool plain, allowed;
    } names[] = {
        {"Piec/in2", false, true},       {"Piec/in3", false, false},
        {"Suszarnia/in7", false, true},  {"Hala/in2", false, false},
        {"Nieznane/in2", false, false},  {"zmienna", true, true},
        {"zmienna", false, false},       {"licznik", false, true},
        {"", false, true},               {"piec/in2", false, false},
    };
    for (const auto &c : names)
        EXPECT_EQ(r.CheckVariableNameRights(site_, c.name, c.plain), c.allowed)
            << c.name << " " << c.plain;

    const struct {
        int type;
        const char *name;
        bool allowed;
    } tables[] = {
        {2, "Zaklad/Piec/in2", true},   {2, "Zaklad/Piec/in3", false},
        {2, "Zaklad/Hala/in1", false},  {4, "Zaklad/Hala/in1", true},
        {2, "bez_ukosnika", true},      {23, "Zaklad/Hala", false},
        {23, "Zaklad/Suszarnia", true}, {15, "Zaklad/user/suma", true},
        {15, "Zaklad/brak", false},     {2, "Zaklad/user/suma", true},
        {2, "Zaklad/user/nic", false},
    };
    for (const auto &c : tables)
        EXPECT_EQ(r.CheckTableRights(site_, c.type, c.name), c.allowed) << c.type << " " << c.name;
    EXPECT_TRUE(r.CheckTableRights(site_, 2, nullptr));
}

// The entries of the site's alarm-action table and of its active-alarm list, by their kinds
// and types; "ignore_alarm_general" hides general active alarms even without a rights table.
TEST_F(SiteRights, AlarmEntries)
{
    auto action = [](uint8_t kind, uint16_t device, int16_t event, const char *source) {
        vqx_alarm_action_rec_t e{};
        e.kind = kind;
        e.device = device;
        e.event = event;
        std::snprintf(e.source, sizeof e.source, "%s", source);
        return e;
    };
    auto active = [](uint8_t type, uint16_t device, int16_t event, const char *source) {
        vqx_alarm_active_rec_t e{};
        e.type = type;
        e.device = device;
        e.event = event;
        std::snprintf(e.source, sizeof e.source, "%s", source);
        return e;
    };
    struct row {
        const char *login;
        uint8_t kind; // action kind or active type
        uint16_t device;
        int16_t event;
        const char *source;
        bool action_allowed, active_allowed;
    };
    // Action kinds: 0 device, 1-3 variable/database/log, 4 general; active types: 2 device,
    // 1, 3, 5 variable/log/database, 4 general. Rows give both where the kind means the same.
    const row rows[] = {
        {"ola", 0, 5, 102, "", true, true},          // action: device alarm of input 2
        {"ola", 0, 5, 103, "", false, true},         // input 3 refused; active type 0: other
        {"ola", 0, 7, 102, "", false, true},
        {"ola", 0, 8, 1, "", true, true},            // the whole device 8
        {"ola", 1, 0, 0, "Piec/in2", true, true},
        {"ola", 1, 0, 0, "Hala/in1", false, false},
        {"ola", 1, 0, 0, "zmienna", true, true},     // a plain name is allowed
        {"ola", 2, 0, 0, "Hala/in1", false, false},  // active type 2: a device alarm, no device 0
        {"ola", 2, 5, 102, "Hala/in1", false, true},
        {"ola", 3, 0, 0, "Suszarnia/in7", true, true},
        {"ola", 5, 0, 0, "Hala/in1", true, false},   // no action kind 5 condition; active: db
        {"ola", 4, 0, 0, "", true, true},            // general alarm of the server
        {"ola", 4, 7, 0, "", false, false},
        {"ola", 4, 8, 0, "", true, true},
        {"ola", 9, 7, 0, "Hala/in1", true, true},
        {"adm", 4, 7, 0, "", true, false},           // no table, general alarms ignored
        {"adm", 1, 0, 0, "Hala/in1", true, true},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(std::string(r.login) + " " + std::to_string(r.kind) + " " +
                     std::to_string(r.device) + " " + std::to_string(r.event) + " " + r.source);
        CSiteRights rights;
        ASSERT_TRUE(rights.Build(&config_.tree, r.login));
        const vqx_alarm_action_rec_t a = action(r.kind, r.device, r.event, r.source);
        EXPECT_EQ(rights.CheckEventRights(site_, &a), r.action_allowed);
        EXPECT_EQ(rights.CheckActiveAlarmRights(site_, active(r.kind, r.device, r.event, r.source)),
                  r.active_allowed);
    }
    CSiteRights rights;
    ASSERT_TRUE(rights.Build(&config_.tree, "ola"));
    EXPECT_FALSE(rights.CheckEventRights(site_, nullptr));
}

// A report sheet: an id up to 0xFFFF is a device that must be visible; every variable of the
// sheet and of its graphs names a table that must be catalogued and allowed.
TEST_F(SiteRights, ReportSheets)
{
    rights_tree &t = config_;
    // Sheet 0x10005: one allowed table and a graph whose variable is of type 4.
    t.set("sheet/1", "id", "65541");
    t.set("sheet/1/var/1", "var_name", "Zaklad/Piec/in2");
    t.set("sheet/1/graph/1/graph_var/1", "graph_var_name", "Zaklad/Hala/in1");
    t.set("sheet/1/graph/1/graph_var/1", "graph_var_type", "4");
    // Sheet 0x10006: a graph variable of a device the user may not see.
    t.set("sheet/2", "id", "65542");
    t.set("sheet/2/graph/1/graph_var/1", "graph_var_name", "Zaklad/Hala/in1");
    // Sheet 0x10007: a table missing from the catalogue.
    t.set("sheet/3", "id", "65543");
    t.set("sheet/3/var/1", "var_name", "Zaklad/Piec/in9");
    // Sheet 7 (a device's own) with nothing in it; a sheet without an id is 0x10000.
    t.set("sheet/4", "id", "7");
    t.set("sheet/5", "name", "bez id");
    t.set("sheet/5/var/1", "var_name", "Zaklad/Hala/in1");
    CSiteRights r;
    ASSERT_TRUE(r.Build(&t.tree, "ola"));
    std::vector<std::string> looked_up;
    r.table_exists = [&](CSite &, int type, const char *name) {
        looked_up.push_back(std::to_string(type) + ":" + name);
        return std::strcmp(name, "Zaklad/Piec/in9") != 0;
    };
    const struct {
        uint32_t sheet;
        bool allowed;
    } cases[] = {
        {0x10005, true},  {0x10006, false}, {0x10007, false},
        {7, false},       {5, true},        {8, true}, // devices: 7 hidden, 5 and 8 visible
        {0x10000, false}, {0x10009, true},             // no id; no such sheet
    };
    for (const auto &c : cases)
        EXPECT_EQ(r.CheckSheetRights(site_, &t.tree, c.sheet), c.allowed) << std::hex << c.sheet;
    EXPECT_EQ(looked_up.front(), "2:Zaklad/Piec/in2");
    EXPECT_NE(std::find(looked_up.begin(), looked_up.end(), "4:Zaklad/Hala/in1"),
              looked_up.end());
    // Without a table everything is allowed, and nothing is looked up.
    CSiteRights none;
    ASSERT_TRUE(none.Build(&t.tree, "adm"));
    none.table_exists = r.table_exists;
    looked_up.clear();
    EXPECT_TRUE(none.CheckSheetRights(site_, &t.tree, 0x10006));
    EXPECT_TRUE(looked_up.empty());
}

// "ignore_alarm_general" hides the general entries of the active-alarm list even without a
// table; the alarm-action table's general entries are allowed then.
TEST_F(SiteRights, GeneralAlarms)
{
    CSiteRights r;
    ASSERT_TRUE(r.Build(&config_.tree, "adm"));
    EXPECT_FALSE(r.HasTable());
    EXPECT_TRUE(r.IgnoreAlarmGeneral());
    EXPECT_FALSE(r.CheckGeneralAlarmRights(0, true));
    EXPECT_TRUE(r.CheckGeneralAlarmRights(0, false));
    ASSERT_TRUE(r.Build(&config_.tree, "ola"));
    EXPECT_FALSE(r.IgnoreAlarmGeneral());
    EXPECT_TRUE(r.CheckGeneralAlarmRights(0, false));
    EXPECT_TRUE(r.CheckGeneralAlarmRights(5, true));
    EXPECT_FALSE(r.CheckGeneralAlarmRights(7, false));
}

// What the site answers the logged-data windows of the user's event rights: restricted only by
// a rights table, each alarm action entry by its kind (a device alarm of an input the user has
// not: hidden); a site without parts restricts nothing.
TEST_F(SiteRights, TheSitesEventRights)
{
    // Device alarms of device 5: input 2 allowed to "ola", input 3 not.
    vqx_alarm_action_rec_t allowed{}, refused{};
    allowed.kind = refused.kind = 0;
    allowed.device = refused.device = 5;
    allowed.event = 102;
    refused.event = 103;
    struct rights_case {
        const char *login;
        bool active;
        bool refused_passes;
    };
    const rights_case cases[] = {{"ola", true, false}, {"adm", false, true}};
    for (const rights_case &c : cases) {
        SCOPED_TRACE(c.login);
        ASSERT_TRUE(parts_.Rights(site_).Build(&config_.tree, c.login));
        EXPECT_EQ(site_.IsRightsFilterActive(), c.active);
        EXPECT_TRUE(site_.CheckEventRights(&allowed));
        EXPECT_EQ(site_.CheckEventRights(&refused), c.refused_passes);
        EXPECT_FALSE(site_.CheckEventRights(nullptr));
    }
    CSite bare;
    EXPECT_FALSE(bare.IsRightsFilterActive());
    EXPECT_TRUE(bare.CheckEventRights(&refused));
    EXPECT_FALSE(bare.CheckEventRights(nullptr));
}

// Valid actions of the six kinds are indexed; one whose condition does not load is left out
// and the ones after it stay checked.
// Variables of the site's table by their kind and owner: a device's input by that device and
// input, the site's own always, an alarm action's by its condition, a computed one by the
// variables its formula reads; the table of a variable (type 15) by the variable.
TEST_F(SiteRights, VariablesByKindAndFormulas)
{
    rights_tree t;
    rights_config(t);
    // Formulas: "suma" reads Piec/in2 (allowed) and Hala/in1; "hala" reads only Hala/in1;
    // "pusta" reads nothing; "reczna" is no formula; "posrednia" reads the user variable
    // "wynik" (kind 1); "petla" reads the formula "hala".
    const struct {
        const char *entry, *name, *type;
        std::vector<const char *> reads;
    } defs[] = {
        {"1", "suma", "2", {"a:Hala/in1", "b:Piec/in2"}},
        {"2", "hala", "2", {"a:Hala/in1", ":Piec/in2", "c:"}},
        {"3", "pusta", "2", {}},
        {"4", "reczna", "1", {"a:Hala/in1"}},
        {"5", "posrednia", "2", {"x:wynik"}},
        {"6", "petla", "2", {"x:hala"}},
    };
    for (const auto &d : defs) {
        const std::string section = std::string("user_var/") + d.entry;
        t.set(section.c_str(), "name", d.name);
        t.set(section.c_str(), "type", d.type);
        int n = 0;
        for (const char *read : d.reads) {
            const std::string sub =
                std::string("user_var") + d.entry + "/" + std::to_string(++n);
            t.set(sub.c_str(), "function_var", read);
        }
    }
    t.set("alarm/action/3", "type", "device");
    t.set("alarm/action/3", "dev_id", "5");
    t.set("alarm/action/3", "dev_alarm_id", "103");
    t.set("alarm/action/4", "type", "device");
    t.set("alarm/action/4", "dev_id", "5");
    t.set("alarm/action/4", "dev_alarm_id", "102");
    CAlarmActionIndex index;
    ASSERT_TRUE(index.Build(&t.tree));

    const std::map<std::string, rights_variable_t> table = {
        {"Piec/in2", {"Piec/in2", 0, 5}},     {"Piec/in3", {"Piec/in3", 0, 5}},
        {"Hala/in1", {"Hala/in1", 0, 7}},     {"wynik", {"wynik", 1, 0}},
        {"serwer", {"serwer", 5, 0}},         {"alarm3", {"alarm3", 3, 3}},
        {"alarm4", {"alarm4", 3, 4}},         {"alarm9", {"alarm9", 3, 9}},
        {"suma", {"suma", 2, 0}},             {"hala", {"hala", 2, 0}},
        {"pusta", {"pusta", 2, 0}},           {"reczna", {"reczna", 2, 0}},
        {"posrednia", {"posrednia", 2, 0}},   {"petla", {"petla", 2, 0}},
        {"brak_def", {"brak_def", 2, 0}},     {"Suszarnia/x", {"Suszarnia/x", 9, 0}},
        {"Hala/x", {"Hala/x", 9, 0}},         {"inna", {"inna", 9, 0}},
    };
    CSiteRights r;
    ASSERT_TRUE(r.Build(&t.tree, "ola"));
    r.find_variable = [&](CSite &, const char *name, rights_variable_t *out) {
        auto it = table.find(name);
        if (it == table.end())
            return false;
        *out = it->second;
        return true;
    };
    const struct {
        const char *name;
        bool allowed;
    } cases[] = {
        {"Piec/in2", true},  {"Piec/in3", false}, {"Hala/in1", false},   {"wynik", true},
        {"serwer", true},    {"alarm3", false},   {"alarm4", true},      {"alarm9", true},
        {"suma", true},      {"hala", false},     {"pusta", true},       {"reczna", true},
        {"posrednia", true}, {"petla", false},    {"brak_def", true},    {"Suszarnia/x", true},
        {"Hala/x", false},   {"inna", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(r.CheckVariableRights(site_, &t.tree, &index, table.at(c.name)), c.allowed)
            << c.name;
    // Without a configuration no formula is known; without an index no action.
    EXPECT_TRUE(r.CheckVariableRights(site_, nullptr, &index, table.at("hala")));
    EXPECT_TRUE(r.CheckVariableRights(site_, &t.tree, nullptr, table.at("alarm3")));
    // A variable's table follows its variable; one the table does not hold is refused.
    EXPECT_TRUE(r.CheckTableRights(site_, 15, "Zaklad/suma", &t.tree, &index));
    EXPECT_FALSE(r.CheckTableRights(site_, 15, "Zaklad/hala", &t.tree, &index));
    EXPECT_FALSE(r.CheckTableRights(site_, 15, "Zaklad/Piec/in3", &t.tree, &index));
    EXPECT_FALSE(r.CheckTableRights(site_, 15, "Zaklad/nieznana", &t.tree, &index));
    // The site's own variables are allowed by name, with or without allow_plain.
    EXPECT_TRUE(r.CheckVariableNameRights(site_, "serwer", false));
    // A user without a table sees every variable.
    CSiteRights all;
    ASSERT_TRUE(all.Build(&t.tree, "adm"));
    EXPECT_TRUE(all.CheckVariableRights(site_, &t.tree, &index, table.at("petla")));
}

TEST_F(SiteRights, AlarmActionIndexAndItsRights)
{
    rights_tree t;
    t.set("alarm/action/1", "type", "var");
    t.set("alarm/action/1", "var_name", "Hala/in1");
    t.set("alarm/action/1", "var_cond", ">");
    t.set("alarm/action/1", "var_value", "1");
    t.set("alarm/action/1", "var_hysteresis", "0");
    t.set("alarm/action/2", "type", "device"); // no dev_id: does not load
    t.set("alarm/action/3", "type", "device");
    t.set("alarm/action/3", "dev_id", "5");
    t.set("alarm/action/3", "dev_alarm_id", "103");
    t.set("alarm/action/4", "type", "general");
    t.set("alarm/action/4", "valid", "0");
    t.set("alarm/action/5", "type", "unknown");
    t.set("alarm/action/6", "type", "log");
    t.set("alarm/action/6", "log_name", "Piec/in2");
    t.set("alarm/action/6", "log_cond", ">");
    t.set("alarm/action/6", "log_value", "3");
    t.set("alarm/action/7", "type", "periodical_report");
    t.set("alarm/action/10", "type", "db");
    t.set("alarm/action/10", "db_name", "Suszarnia/in1");
    t.set("alarm/action/10", "db_interval", "2");

    CAlarmActionIndex index;
    EXPECT_FALSE(index.Build(&t.tree));
    EXPECT_EQ(index.Size(), 5u);
    const struct {
        uint32_t id;
        int kind; // -1: no entry
        bool allowed;
    } cases[] = {
        {1, ALARM_KIND_VAR, false},     {2, -1, true},
        {3, ALARM_KIND_DEVICE, false},  {4, -1, true},
        {5, -1, true},                  {6, ALARM_KIND_LOG, true},
        {7, ALARM_KIND_PERIODICAL_REPORT, true}, {10, ALARM_KIND_DB, true},
    };
    CSiteRights r;
    ASSERT_TRUE(r.Build(&config_.tree, "ola"));
    for (const auto &c : cases) {
        const alarm_action_entry_t *e = index.Find(c.id);
        if (c.kind < 0)
            EXPECT_EQ(e, nullptr) << c.id;
        else
            EXPECT_EQ(e != nullptr ? static_cast<int>(e->kind) : -1, c.kind) << c.id;
        EXPECT_EQ(r.CheckAlarmActionRights(site_, index, c.id), c.allowed) << c.id;
    }
    t.set("alarm/action/2", "dev_id", "7");
    EXPECT_TRUE(index.Build(&t.tree));
    EXPECT_EQ(index.Size(), 6u);
    EXPECT_FALSE(index.Build(nullptr));
    EXPECT_EQ(index.Size(), 0u);
}

namespace {

// The application's host: the factory's devices, seen by the rights of the parts.
class rights_engine_host : public engine_site_ids {
public:
    std::vector<std::unique_ptr<CSiteMenuDevice>> MakeDevices(CSite &site) override
    {
        return DeviceFactoryMakeDevices(site);
    }
    bool CanSeeDevice(CSite &site, int device) override
    {
        return parts->Rights(site).CheckDeviceRights(static_cast<uint32_t>(device), 0,
                                                     RIGHTS_KIND_VISIBLE);
    }
    CDeviceSiteParts *parts = nullptr;
};

class SiteRightsEngine : public vqxc_test::engine_suite<SiteRightsEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"device/1", "type", "ZT652"}, {"device/1", "name", "Piec"},
                  {"device/1", "id", "5"},       {"device/1", "path", "demo:k480"},
                  {"device/2", "type", "ZT652"}, {"device/2", "name", "Hala"},
                  {"device/2", "id", "7"},       {"device/2", "path", "demo:k481"},
                  {"user/1", "id", "11"},        {"dev_rights/1", "user", "11"},
                  {"dev_rights/1", "device", "5"}, {"dev_rights/1", "input", "1"},
                  {"dev_rights/1", "type", "1"},   {"sheet/1", "id", "65541"},
                  {"sheet/1/var/1", "var_name", "Zaklad/Hala/T"}};
        // Passwords live 30 days: the suite's own users' are new, those of "ewa" and "jan"
        // are from 1970.
        const std::string now = std::to_string(static_cast<long long>(std::time(nullptr)));
        const std::string stored = vqx_test::stored_password(vqxc_test::password_digest("haslo"));
        o.rows.insert(o.rows.end(), {{"site", "change_password_period", "30"},
                                     {"user/1", "created", now},
                                     {"user/2", "created", now},
                                     {"user/3", "login", "ewa"},
                                     {"user/3", "rights", "r"},
                                     {"user/3", "password", stored},
                                     {"user/3", "created", "1000"},
                                     {"user/4", "login", "jan"},
                                     {"user/4", "rights", "r"},
                                     {"user/4", "password", stored},
                                     {"user/4", "created", "1000"}});
        return o;
    }

protected:
    SiteRightsEngine()
    {
        host_.parts = &parts_;
        engine_site_use_window(site_host_);
    }
    ~SiteRightsEngine() override
    {
        engine_site_release(site_, parts_);
    }
    CSite *connect(const char *login)
    {
        site_ = engine_site_connect(*server_, site_host_, parts_, login);
        return site_.get();
    }
    static QStringList menu_titles(QMenu &menu)
    {
        QStringList out;
        for (QAction *a : menu.actions())
            out << a->text();
        return out;
    }

    engine_site_host site_host_{"rights-home-"};
    rights_engine_host host_;
    CDeviceSiteParts parts_{host_};
    std::unique_ptr<CSite> site_;
};

} // namespace

// After the login the rights table of the user decides which devices the menus show.
TEST_F(SiteRightsEngine, DevicesMenuShowsWhatTheUserMaySee)
{
    const struct {
        const char *login;
        QStringList devices;
        bool table;
    } cases[] = {
        {"ola", {QStringLiteral("Piec")}, true},
        {"adm", {QStringLiteral("Hala"), QStringLiteral("Piec")}, false},
    };
    for (const auto &c : cases) {
        CSite *site = connect(c.login);
        ASSERT_TRUE(site->IsConnected()) << c.login;
        EXPECT_EQ(parts_.Rights(*site).HasTable(), c.table) << c.login;
        // Report sheets: the device's own (7 "Hala" hidden from "ola"), and one naming a table
        // of the hidden device that the catalogue does not hold either.
        EXPECT_EQ(site->Config().CheckSheetRights(7), !c.table) << c.login;
        EXPECT_EQ(site->Config().CheckSheetRights(0x10005), !c.table) << c.login;
        EXPECT_TRUE(site->Config().CheckSheetRights(5)) << c.login;
        // The logged data's tables, as the logged-data windows and the screens' charts ask.
        EXPECT_EQ(site->CheckTableRights(RIGHTS_TABLE_MEASUREMENTS, "Zaklad/Hala/T"), !c.table) << c.login;
        QMenu menu;
        site->Menu()->FillDevicesMenu(&menu);
        EXPECT_EQ(menu_titles(menu), c.devices) << c.login;
        site->Disconnect(false);
        EXPECT_FALSE(parts_.Rights(*site).HasTable());
        parts_.Forget(*site);
        site_.reset();
    }
}

// The variables grid of a connected site shows the variables of the devices the user may see:
// the administrator's grid has those of both devices, grouped under the devices' names; once
// his rights are limited to device 5, the other device's variables go at the next refresh.
TEST_F(SiteRightsEngine, VariablesGridFollowsTheRights)
{
    CSite *site = connect("adm");
    ASSERT_TRUE(site->IsConnected());
    const auto names = [](const CGridVarsCtrl &grid, const char *prefix) {
        size_t n = 0;
        for (const auto &[number, row] : grid.Rows())
            n += row.cells[0].startsWith(QString::fromUtf8(prefix)) ? 1 : 0;
        return n;
    };
    CGridVarsCtrl grid;
    grid.SetSite(site);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        grid.UpdateValues();
        return names(grid, "Hala/") > 0 && names(grid, "Piec/") > 0;
    })) << server_->output();
    grid.SetGroupByOrigin(true);
    QStringList origins;
    for (int i = 0; i < grid.topLevelItemCount(); ++i)
        origins << grid.topLevelItem(i)->text(0);
    EXPECT_TRUE(origins.contains(QStringLiteral("Hala"))) << origins.join(',').toStdString();
    EXPECT_TRUE(origins.contains(QStringLiteral("Piec"))) << origins.join(',').toStdString();
    grid.SetGroupByOrigin(false);

    rights_tree limited;
    limited.set("user/1", "login", "adm");
    limited.set("user/1", "id", "12");
    limited.set("dev_rights/1", "user", "12");
    limited.set("dev_rights/1", "device", "5");
    ASSERT_TRUE(parts_.Rights(*site).Build(&limited.tree, "adm"));
    grid.UpdateValues();
    EXPECT_EQ(names(grid, "Hala/"), 0u);
    EXPECT_GT(names(grid, "Piec/"), 0u);
}

// A user whose password has expired changes it right after the login: a wrong current password
// is refused (2823) and nothing is sent; the right one passes the server's reuse check (42),
// the new password is set (43) and the user is told to change a stored one. The site keeps
// working with the new digest, the old password no longer logs in and the new one does, with
// no question. Giving up the change disconnects the site.
TEST_F(SiteRightsEngine, ExpiredPasswordIsChangedAfterTheLogin)
{
    const std::string old_digest = vqxc_test::password_digest("haslo");
    const std::string new_digest = PasswordDigestOf(QStringLiteral("noweHaslo1"));
    const auto make_site = [&](const char *login, const std::string &digest) {
        auto site = std::make_unique<CSite>();
        site->SetHost(&site_host_);
        site->SetParts(&parts_);
        site->SetId(1);
        EXPECT_TRUE(site->Init("Zaklad", "Hala", server_->local_path().c_str(), login, digest.c_str(),
                               SITE_CONNECT_MANUAL, false));
        return site;
    };
    {
        vqxw::dialog_script::run change;
        change.fill(CDialogPasswordNew::IDC_CURRENT, QStringLiteral("zle"))
            .fill(CDialogPasswordNew::IDC_NEW, QStringLiteral("noweHaslo1"))
            .fill(CDialogPasswordNew::IDC_REPEAT, QStringLiteral("noweHaslo1"))
            .press(vqxw::IDOK)
            .fill(CDialogPasswordNew::IDC_CURRENT, QStringLiteral("haslo"))
            .press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{change};
        site_ = make_site("ewa", old_digest);
        EXPECT_TRUE(site_->Connect(false));
        ASSERT_TRUE(site_->IsConnected()) << server_->output();
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogPasswordNew::IDD);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDOK);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(shown[0].text, vqxw::load_string(vqxw::IDS_PASSWORD_NEW_CURRENT_WRONG));
        EXPECT_EQ(shown[1].text, vqxw::load_string(vqxw::IDS_PASSWORD_NEW_CHANGE_STORED));
        EXPECT_EQ(site_->GetPasswordDigest(), new_digest);
        site_->Disconnect(false);
        EXPECT_TRUE(site_->GetPasswordDigest().empty());
        parts_.Forget(*site_);
        site_.reset();
    }
    vqxc_server_t ch;
    for (const auto &[digest, opens] : {std::pair{old_digest, false}, std::pair{new_digest, true}}) {
        vqxc_server_init(&ch, nullptr);
        EXPECT_EQ(vqxc_server_create_remote(&ch, nullptr, server_->local_path().c_str(), "ewa", digest.c_str(),
                                            keys_.path().c_str(), "Zaklad") == 0,
                  opens);
        vqxc_server_close(&ch, nullptr);
        vqxc_server_destroy(&ch, nullptr);
    }
    // Its age starts again: the next login asks nothing.
    {
        vqxw::message_box_script boxes;
        vqxw::dialog_script script;
        site_ = make_site("ewa", new_digest);
        EXPECT_TRUE(site_->Connect(false));
        EXPECT_TRUE(site_->IsConnected());
        EXPECT_TRUE(script.dialogs().empty());
        EXPECT_TRUE(boxes.boxes().empty());
        site_->Disconnect(false);
        parts_.Forget(*site_);
        site_.reset();
    }
    {
        vqxw::dialog_script::run give_up;
        give_up.press(vqxw::IDCANCEL);
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{give_up};
        site_ = make_site("jan", old_digest);
        site_->Connect(false);
        EXPECT_FALSE(site_->IsConnected());
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
    }
}
