// The device manager: the two-pass load from a "vqxs.cfg", groups by path, lookups, the device
// list, client commands on a device and the poll snapshot. A small function class of the test
// stands for the instruments.
#include "devices/device_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/list.h"
#include "common/sys/time.h"
#include "base/config.h"
#include "base/status.h"
#include "base/warnings.h"
#include "common/comm/usb.h"
#include "devices/registry.h"
#include "vqx_test.h"

namespace fs = std::filesystem;

namespace {

// What the test class saw, in order.
std::vector<std::string> g_mgr_configured;
std::vector<std::string> g_mgr_stopped;
// The groups of the manager under test, for the comm stop to look at; and what it saw: per
// comm stop, the device and how many groups had not been told to stop yet.
const std::list<std::unique_ptr<vqxs::device_comm_group>> *g_mgr_groups = nullptr;
std::vector<std::string> g_mgr_comm_stops;

// The test class: keywords "MGRTEST" (reads its configuration: key "fail" makes it fail) and
// "MGRTEST_NOCFG" (reads none). Command 200 answers "pong"; other commands go to the built-in
// table.
int mgr_test_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH: {
        const char *type = static_cast<vqxs_device_match_t *>(arg)->type;
        return strcmp(type, "MGRTEST") == 0 || strcmp(type, "MGRTEST_NOCFG") == 0;
    }
    case VQXS_QUERY_DESCRIPTOR:
        return 0;
    case VQXS_QUERY_CONFIG: {
        auto *cfg = static_cast<vqxs_device_config_t *>(arg);
        if (strcmp(cfg->type, "MGRTEST_NOCFG") == 0) return VQXS_E_NOT_SUPPORTED;
        g_mgr_configured.push_back(std::string(device->name) + "@" + cfg->path + "#" +
                                   cfg->section);
        const char *fail = cfg_get_value_at(cfg->tree, cfg->section, "fail");
        return fail != nullptr ? VQXS_E_CONFIG_INVALID : 0;
    }
    case VQXS_QUERY_STOP:
        g_mgr_stopped.push_back(device->name);
        return 0;
    case VQXS_QUERY_COMM_STOP: {
        int running = 0;
        if (g_mgr_groups != nullptr)
            for (const auto &g : *g_mgr_groups)
                running += g->is_stopping() ? 0 : 1;
        g_mgr_comm_stops.push_back(std::string(device->name) + ":" + std::to_string(running));
        return 0;
    }
    case VQXS_QUERY_POLL:
        static_cast<vqxs_device_poll_t *>(arg)->interval_ms = 60000;
        return 0;
    case VQXS_QUERY_COMMAND: {
        auto *cmd = static_cast<vqxs_device_command_t *>(arg);
        if (cmd->code != 200) return VQXS_E_NOT_SUPPORTED;
        std::string answer = std::string("pong:") + cmd->user_name + ":" +
                             std::to_string(cmd->rights);
        return pbuf_put_bytes(cmd->output, answer.data(), static_cast<uint32_t>(answer.size())) ==
                       0
                   ? 0
                   : VQXS_E_NO_MEMORY;
    }
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

const vqxs_device_class_t g_mgr_test_row = {"MGRTEST", mgr_test_query};

// A null channel standing for the channels of devices behind another device's driver.
comm_transport_t g_mgr_through_transport;

// The comm library with the standard transports and "device:", and the test class.
class DeviceManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_mgr_configured.clear();
        g_mgr_stopped.clear();
        g_mgr_comm_stops.clear();
        g_mgr_groups = nullptr;
        ASSERT_EQ(comm_device_library_init(), 0);
        ASSERT_EQ(comm_register_standard_transports(), 0);
        g_mgr_through_transport = comm_transport_demo;
        g_mgr_through_transport.prefix = VQXS_DEVICE_PATH_THROUGH;
        ASSERT_EQ(comm_device_register_transport(&g_mgr_through_transport), 0);
        ASSERT_EQ(vqxs_device_class_register_test(&g_mgr_test_row), 0);
        cfg_init(&tree_);
        vqxs_warnings_init(&warnings_);
    }
    void TearDown() override {
        g_mgr_groups = nullptr;
        manager_.reset();
        vqxs_warnings_stop(&warnings_);
        config_.reset();
        cfg_destroy(&tree_);
        vqxs_device_class_unregister_test(&g_mgr_test_row);
        comm_device_library_cleanup();
    }

    // One device section of the file to be written.
    void device(const char *node, std::initializer_list<std::pair<const char *, const char *>> kv) {
        std::string section = std::string("device/") + node;
        for (const auto &[k, v] : kv)
            ASSERT_EQ(cfg_set_string_at(&tree_, section.c_str(), k, v), 0);
    }
    // Writes "vqxs.cfg", opens the store on it and builds the manager.
    void open() {
        cfg_path_ = (dir_.path() / "vqxs.cfg").string();
        ASSERT_EQ(cfg_save(&tree_, cfg_path_.c_str()), 0);
        for (int i = 0; i < VQXS_PATH_COUNT; ++i) {
            texts_[i] = i == VQXS_PATH_CONFIG ? cfg_path_ : (dir_.path() / "d").string();
            ptrs_[i] = texts_[i].c_str();
        }
        vqxs_config_create_t args{};
        args.paths = ptrs_;
        config_ = std::make_unique<vqxs::config>(args);
        manager_ = std::make_unique<vqxs::device_manager>(config_.get(), this);
        vqxs_warnings_stop(&warnings_);
        ASSERT_EQ(vqxs_warnings_start(&warnings_, config_.get(), nullptr, nullptr), 0);
        manager_->set_warnings(&warnings_);
    }
    int load() {
        try {
            manager_->load(config_.get(), vqxs_device_manager_attach_t{config_.get(), nullptr});
        } catch (const vqxs::error &e) {
            return e.status();
        }
        return 0;
    }
    std::string list() {
        pbuf_t out;
        pbuf_init(&out);
        pbuf_put_u8(&out, 'x'); // replaced, not appended to
        manager_->list_devices(&out);
        std::string text(reinterpret_cast<char *>(out.data), out.length);
        pbuf_free(&out);
        return text;
    }
    const vqxs::device_comm_group *group_of(uint32_t id) {
        vqxs::device *d = manager_->find_device(id);
        return d != nullptr ? d->attached().group : nullptr;
    }

    vqx_test::temp_dir dir_{"vqxs_devmgr_"};
    cfg_node_t tree_;
    std::string cfg_path_;
    std::string texts_[VQXS_PATH_COUNT];
    const char *ptrs_[VQXS_PATH_COUNT];
    std::unique_ptr<vqxs::config> config_;
    vqxs_warnings_t warnings_{};
    std::unique_ptr<vqxs::device_manager> manager_;
};

// Devices behind another device's driver come in the second pass, whatever their place in the
// file; a "port" without "path" becomes a "serial:" path that is saved; serial paths share a
// group, "inet:" and "demo:" paths get one each; each group lists its members in natural name
// order.
TEST_F(DeviceManagerTest, LoadsInTwoPassesAndGroupsByPath) {
    device("1", {{"type", "MGRTEST"}, {"name", "Behind"}, {"id", "5"}, {"path", "device:Piec 2/IN-1"}});
    device("2", {{"type", "MGRTEST"}, {"name", "Piec 10"}, {"id", "10"}, {"path", "serial:/dev/ttyMGR0"}});
    device("3", {{"type", "MGRTEST"}, {"name", "Piec 2"}, {"id", "2"}, {"port", "/dev/ttyMGR0"}});
    device("4", {{"type", "MGRTEST_NOCFG"}, {"name", "Net A"}, {"id", "7"}, {"path", "inet:tcp/127.0.0.1/1"}});
    device("5", {{"type", "MGRTEST"}, {"name", "Net B"}, {"id", "8"}, {"path", "inet:tcp/127.0.0.1/1"}});
    device("6", {{"type", "MGRTEST"}, {"name", "Demo"}, {"id", "9"}, {"path", "demo:1"}});
    open();
    ASSERT_EQ(load(), 0);

    // Creation order: pass 0 in file order, then the device behind another one.
    std::vector<std::string> order;
    for (vqxs_device_t *v : manager_->devices())
        order.push_back(v->name);
    EXPECT_EQ(order, (std::vector<std::string>{"Piec 10", "Piec 2", "Net A", "Net B", "Demo",
                                               "Behind"}));
    // The class got its section and its group's path (Net A reads no configuration and stays).
    ASSERT_EQ(g_mgr_configured.size(), 5u);
    EXPECT_EQ(g_mgr_configured[0], "Piec 10@serial:/dev/ttyMGR0#device/2");
    EXPECT_EQ(g_mgr_configured.back(), "Behind@device:Piec 2/IN-1#device/1");

    // Groups: one serial group for two devices, two inet groups, one demo, one "device:".
    EXPECT_EQ(manager_->groups().size(), 5u);
    EXPECT_EQ(group_of(10), group_of(2));
    EXPECT_NE(group_of(7), group_of(8));
    EXPECT_EQ(group_of(7)->path(), group_of(8)->path());
    std::vector<std::string> members;
    for (const auto &m : group_of(10)->members())
        members.push_back(m.device->name);
    EXPECT_EQ(members, (std::vector<std::string>{"Piec 2", "Piec 10"}));

    // The built path was written back and saved with the load.
    cfg_node_t saved;
    cfg_init(&saved);
    ASSERT_EQ(cfg_load(&saved, cfg_path_.c_str()), 0);
    EXPECT_STREQ(cfg_get_value_at(&saved, "device/3", "path"), "serial:/dev/ttyMGR0");
    cfg_destroy(&saved);

    // Lookups.
    EXPECT_STREQ(vqxs_device_find(manager_.get(), 8)->name, "Net B");
    EXPECT_EQ(vqxs_device_find(manager_.get(), 99), nullptr);
    EXPECT_EQ(vqxs_device_find_by_name(manager_.get(), "Demo")->id, 9u);
    EXPECT_EQ(vqxs_device_find_by_name(manager_.get(), "demo"), nullptr);
    EXPECT_EQ(vqxs_device_find_by_type(manager_.get(), "MGRTEST_NOCFG")->id, 7u);
    EXPECT_EQ(manager_->count_devices_of_type("MGRTEST"), 5u);
    EXPECT_EQ(vqxs_device_find(nullptr, 8), nullptr);

    // The list: number, status, name, type, path; devices are still establishing (7).
    std::string text = list();
    EXPECT_EQ(text.rfind("10;7;Piec 10;MGRTEST;serial:/dev/ttyMGR0\n", 0), 0u) << text;
    EXPECT_NE(text.find("5;7;Behind;MGRTEST;device:Piec 2/IN-1\n"), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 6);

    manager_->clear();
    EXPECT_TRUE(manager_->devices().empty());
    EXPECT_TRUE(manager_->groups().empty());
    // Every device was asked to stop, the members of the last group first.
    EXPECT_EQ(g_mgr_stopped.size(), 6u);
    EXPECT_EQ(g_mgr_stopped.front(), "Behind");
}

// Configuration faults stop the load with their code; devices made before stay until clear, a
// failed device leaves neither itself nor an empty group behind.
TEST_F(DeviceManagerTest, ConfigurationFaultsStopTheLoad) {
    struct row {
        const char *what;
        std::vector<std::pair<const char *, const char *>> kv;
        int status;
    };
    const row rows[] = {
        {"no path, no port", {{"type", "MGRTEST"}, {"name", "X"}, {"id", "3"}}, VQXS_E_CONFIG_INVALID},
        // (A missing or zero "id" is filled in by the configuration store when it reads the file.)
        {"no type", {{"name", "X"}, {"id", "3"}, {"path", "demo:x"}}, VQXS_E_CONFIG_INVALID},
        {"empty name", {{"type", "MGRTEST"}, {"name", ""}, {"id", "3"}, {"path", "demo:x"}}, VQXS_E_CONFIG_INVALID},
        {"unknown type", {{"type", "NOSUCH"}, {"name", "X"}, {"id", "3"}, {"path", "demo:x"}}, VQXS_E_CONFIG_INVALID},
        {"class refuses", {{"type", "MGRTEST"}, {"name", "X"}, {"id", "3"}, {"path", "serial:/dev/ttyMGR9"}, {"fail", "1"}}, VQXS_E_CONFIG_INVALID},
        {"unknown path", {{"type", "MGRTEST"}, {"name", "X"}, {"id", "3"}, {"path", "nosuch:1"}}, VQXS_E_CONFIG_INVALID},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        cfg_destroy(&tree_);
        cfg_init(&tree_);
        device("1", {{"type", "MGRTEST"}, {"name", "Good"}, {"id", "1"}, {"path", "serial:/dev/ttyMGR8"}});
        std::string section = "device/2";
        for (const auto &[k, v] : r.kv)
            ASSERT_EQ(cfg_set_string_at(&tree_, section.c_str(), k, v), 0);
        open();
        EXPECT_EQ(load(), r.status);
        ASSERT_EQ(manager_->device_count(), 1u);
        EXPECT_EQ(manager_->groups().size(), 1u);
        manager_->clear();
        manager_.reset();
        config_.reset();
    }
}

// Devices on a "gprs_viv2udo:" path get the direct form with their listening port or, with the
// proxy switched on, the proxy form.
TEST_F(DeviceManagerTest, GprsPathsAreRewritten) {
    // The channels of these paths are the GPRS server's; null ones stand for them here.
    comm_transport_t direct = comm_transport_demo, proxy = comm_transport_demo;
    direct.prefix = "gprs_viv2udo:";
    proxy.prefix = "gprs_viv2udo_proxy:";
    ASSERT_EQ(comm_device_register_transport(&direct), 0);
    ASSERT_EQ(comm_device_register_transport(&proxy), 0);
    device("1", {{"type", "MGRTEST"}, {"name", "G1"}, {"id", "4"}, {"path", "gprs_viv2udo:"},
                 {"gprs_direct_port", "5000"}});
    device("2", {{"type", "MGRTEST"}, {"name", "G2"}, {"id", "5"}, {"path", "gprs_viv2udo:"},
                 {"gprs_proxy_enable", "1"}, {"gprs_proxy_address", "relay.example"},
                 {"gprs_proxy_port", "7"}});
    open();
    ASSERT_EQ(load(), 0);
    ASSERT_EQ(g_mgr_configured.size(), 2u);
    EXPECT_EQ(g_mgr_configured[0], "G1@gprs_viv2udo:tcp//5000#device/1");
    EXPECT_EQ(g_mgr_configured[1], "G2@gprs_viv2udo_proxy:relay.example/7#device/2");
    manager_->clear();
}

// Client commands reach the device's class with the caller's rights and name; an unknown
// number is refused; built-in command 100 needs no rights with input byte 0.
TEST_F(DeviceManagerTest, CommandsReachTheDevice) {
    device("1", {{"type", "MGRTEST"}, {"name", "A"}, {"id", "3"}, {"path", "demo:a"}});
    open();
    ASSERT_EQ(load(), 0);
    pbuf_t in, out;
    pbuf_init(&in);
    pbuf_init(&out);
    vqxs_device_manager_command_t cmd{};
    cmd.code = 200;
    cmd.device = 3;
    cmd.input = &in;
    cmd.output = &out;
    cmd.user = "anna";
    cmd.rights = 2;
    manager_->command_device(cmd);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(out.data), out.length), "pong:anna:2");

    cmd.device = 4;
    try {
        manager_->command_device(cmd);
        ADD_FAILURE() << "no error";
    } catch (const vqxs::error &e) {
        EXPECT_EQ(e.status(), VQXS_E_QUERY);
    }
    pbuf_free(&in);
    pbuf_free(&out);
}

// The poll snapshot: one entry per device in list order; an entry carries the group's path
// status while the path is not open; request bits reach the device.
TEST_F(DeviceManagerTest, PollSnapshotHasOneEntryPerDevice) {
    device("1", {{"type", "MGRTEST"}, {"name", "A"}, {"id", "3"}, {"path", "demo:a"}});
    device("2", {{"type", "MGRTEST"}, {"name", "B"}, {"id", "4"}, {"path", "serial:/dev/ttyMGR7"}});
    open();
    ASSERT_EQ(load(), 0);
    EXPECT_EQ(manager_->poll_count(), 2u);
    manager_->update_device_poll_data();
    pbuf_t out;
    pbuf_init(&out);
    manager_->serialize_poll_data(&out);
    ASSERT_EQ(out.length, 2u * 16u);
    pbuf_rewind(&out);
    uint32_t v[8];
    for (uint32_t &x : v)
        ASSERT_EQ(pbuf_get_u32(&out, &x), 0);
    EXPECT_EQ(v[0], 3u);
    EXPECT_EQ(v[2], 5u); // the group's path is still opening
    EXPECT_EQ(v[4], 4u);
    pbuf_free(&out);

    EXPECT_TRUE(manager_->set_client_flags(4, 0x3));
    EXPECT_EQ(manager_->find_device(4)->client_flags & 0x3u, 0x3u);
    EXPECT_FALSE(manager_->set_client_flags(5, 0x1));
}

// Start runs the groups and marks the manager running; the warning that no device is
// configured follows the device count; stop and clear release everything.
TEST_F(DeviceManagerTest, StartStopClear) {
    auto no_device_state = [&] {
        int state = -1;
        EXPECT_EQ(vqxs_warnings_lock(&warnings_), 0);
        list_node_t *it = nullptr;
        for (const vqxs_warning_t *e = vqxs_warnings_first(&warnings_, &it); e != nullptr;
             e = vqxs_warnings_next(&warnings_, &it)) {
            if (e->category == VQXS_WARNING_CAT_DEVICES && e->kind == 14) state = e->state;
        }
        vqxs_warnings_unlock(&warnings_);
        return state;
    };
    open();
    ASSERT_EQ(load(), 0);
    manager_->start();
    EXPECT_TRUE(manager_->running());
    EXPECT_EQ(no_device_state(), VQXS_WARNING_ERROR);
    EXPECT_EQ(list(), "");
    manager_->stop();
    manager_->clear();

    device("1", {{"type", "MGRTEST"}, {"name", "A"}, {"id", "3"}, {"path", "demo:a"}});
    open();
    ASSERT_EQ(load(), 0);
    manager_->start();
    EXPECT_TRUE(manager_->running());
    EXPECT_NE(no_device_state(), VQXS_WARNING_ERROR);
    manager_->stop();
    EXPECT_FALSE(manager_->running());
    EXPECT_TRUE(manager_->find_device(3) != nullptr);
    manager_->clear();
    EXPECT_EQ(manager_->find_device(3), nullptr);
    EXPECT_EQ(g_mgr_stopped, std::vector<std::string>{"A"});
}

// A stop tells every group's thread to end before the first comm stop and before any group
// is waited for, so no thread polls on while the others are stopped one after another; each
// member still gets its comm stop.
TEST_F(DeviceManagerTest, StopTellsEveryGroupBeforeTheCommStops) {
    device("1", {{"type", "MGRTEST"}, {"name", "A"}, {"id", "3"}, {"path", "demo:a"}});
    device("2", {{"type", "MGRTEST"}, {"name", "B"}, {"id", "4"}, {"path", "demo:b"}});
    device("3", {{"type", "MGRTEST"}, {"name", "C"}, {"id", "5"}, {"path", "serial:/dev/ttyMGR6"}});
    device("4", {{"type", "MGRTEST"}, {"name", "D"}, {"id", "6"}, {"path", "serial:/dev/ttyMGR6"}});
    open();
    ASSERT_EQ(load(), 0);
    g_mgr_groups = &manager_->groups();
    ASSERT_EQ(manager_->groups().size(), 3u);
    manager_->start();
    for (const auto &g : manager_->groups())
        EXPECT_FALSE(g->is_stopping()) << g->path();
    manager_->stop();
    EXPECT_EQ(g_mgr_comm_stops, (std::vector<std::string>{"A:0", "B:0", "C:0", "D:0"}));
    for (const auto &g : manager_->groups())
        EXPECT_TRUE(g->closed()) << g->path();
    manager_->clear();
}

// The general events the site-thread checks raise: "event:device:param:active" or
// "event:all:active" for a reset of every device.
std::vector<std::string> g_mgr_events;
int mgr_general_event(int32_t event, const vqxs_device_event_param_t *param, int32_t active,
                      int32_t reset_all) {
    if (param == nullptr) {
        g_mgr_events.push_back(std::to_string(event) + (reset_all ? ":all:" : ":none:") +
                               std::to_string(active));
    } else {
        g_mgr_events.push_back(std::to_string(event) + ":" + std::to_string(param->device) + ":" +
                               std::to_string(param->param) + ":" + std::to_string(active));
    }
    return 0;
}

// The site thread's checks on two devices: firmware and problem flags count only while the
// device communicates; a device-side general alarm raises its event only after 300 s and is
// deleted once it is no longer active; five synchronisations of one source within two hours
// are too many.
TEST_F(DeviceManagerTest, SiteThreadChecks) {
    sys_fake_clock_install(1000000, 1700000000, 0);
    device("1", {{"type", "MGRTEST"}, {"name", "A"}, {"id", "3"}, {"path", "demo:a"}});
    device("2", {{"type", "MGRTEST"}, {"name", "B"}, {"id", "4"}, {"path", "demo:b"}});
    open();
    ASSERT_EQ(load(), 0);
    manager_->set_general_event(mgr_general_event);
    vqxs::device *a = manager_->find_device(3);
    vqxs::device *b = manager_->find_device(4);

    // Firmware: B refused but still establishing: nothing flagged, event 38 reset for all.
    b->firmware_ok = 0;
    g_mgr_events.clear();
    EXPECT_EQ(manager_->check_firmware(), 0);
    EXPECT_EQ(g_mgr_events,
              (std::vector<std::string>{"38:3:0:0", "38:4:0:0", "38:all:0"}));
    b->status = VQXS_DEVICE_STATUS_OK;
    g_mgr_events.clear();
    manager_->check_firmware();
    EXPECT_EQ(g_mgr_events, (std::vector<std::string>{"38:3:0:0", "38:4:0:1"}));

    // Problem flags: A's configuration error counts only once A communicates.
    a->problem_flags = VQXS_DEVICE_PROBLEM_CONFIG;
    g_mgr_events.clear();
    manager_->update_problem_events();
    EXPECT_EQ(g_mgr_events, (std::vector<std::string>{"41:all:0", "42:all:0"}));
    a->status = VQXS_DEVICE_STATUS_OK;
    g_mgr_events.clear();
    manager_->update_problem_events();
    EXPECT_EQ(g_mgr_events, (std::vector<std::string>{"41:3:0:1", "42:all:0"}));
    EXPECT_FALSE(manager_->any_comm_error());
    b->status = VQXS_DEVICE_STATUS_TIMEOUT;
    EXPECT_TRUE(manager_->any_comm_error());

    // General alarms of A: one set and cleared within 300 s, one active for longer.
    auto alarm = [&](uint32_t event, uint32_t param, uint32_t active) {
        auto *e = static_cast<vqxs_device_general_alarm_t *>(calloc(1, sizeof(vqxs_device_general_alarm_t)));
        e->first_time = static_cast<uint32_t>(sys_tick_sec());
        e->active = active;
        e->event = event;
        e->param = param;
        list_append(&a->general_alarms, e);
        return e;
    };
    vqxs_device_general_alarm_t *brief = alarm(0, 7, 1);
    alarm(1, 9, 1);
    sys_fake_clock_advance(100 * 1000);
    brief->active = 0;
    sys_fake_clock_advance(250 * 1000);
    g_mgr_events.clear();
    EXPECT_EQ(manager_->update_general_alarms(), 0);
    EXPECT_EQ(g_mgr_events, (std::vector<std::string>{"5:3:7:0", "6:3:9:1"}));
    EXPECT_EQ(list_count(&a->general_alarms), 1u);

    // Clock synchronisation: four of one source and one of another are not too many; a fifth
    // of the first is; entries older than two hours drop out.
    auto sync = [&](vqxs::device *d, uint32_t source) {
        auto *e = static_cast<vqxs_device_clock_sync_t *>(calloc(1, sizeof(vqxs_device_clock_sync_t)));
        e->time = static_cast<uint32_t>(sys_tick_sec());
        e->source = source;
        list_append(&d->clock_sync, e);
    };
    for (int i = 0; i < 4; ++i)
        sync(b, 1);
    sync(b, 2);
    g_mgr_events.clear();
    manager_->check_clock_sync();
    EXPECT_EQ(g_mgr_events, (std::vector<std::string>{"3:0:0:0"}));
    sync(b, 1);
    g_mgr_events.clear();
    manager_->check_clock_sync();
    EXPECT_EQ(g_mgr_events, (std::vector<std::string>{"3:4:0:1"}));
    sys_fake_clock_advance(7201ull * 1000);
    g_mgr_events.clear();
    manager_->check_clock_sync();
    EXPECT_EQ(g_mgr_events, (std::vector<std::string>{"3:0:0:0"}));
    EXPECT_EQ(list_count(&b->clock_sync), 0u);
    sys_fake_clock_remove();
}

} // namespace

// ---- the USB list ---------------------------------------------------------------------------

namespace {

// A driver serving USB devices whose serial number begins with "UT-".
bool mgr_usb_match(const void *usb) {
    return strncmp(static_cast<const sys_usb_device_t *>(usb)->serial_number, "UT-", 3) == 0;
}
const dev_driver_t g_mgr_usb_driver = {.usb_match = mgr_usb_match};

int mgr_usb_query(vqxs_device_t *, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH:
        return strcmp(static_cast<vqxs_device_match_t *>(arg)->type, "MGRUSB") == 0;
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &g_mgr_usb_driver;
        return 0;
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}
const vqxs_device_class_t g_mgr_usb_row = {"MGRUSB", mgr_usb_query};

} // namespace

TEST(DeviceManagerUsbList, ListsTheSerialNumbersThatAClassServes) {
    ASSERT_EQ(vqxs_device_class_register_test(&g_mgr_usb_row), 0);
    list_t usb;
    list_init(&usb, true);
    for (const char *serial : {"UT-1", "OTHER-2", "UT-3"}) {
        auto *d = static_cast<sys_usb_device_t *>(calloc(1, sizeof(sys_usb_device_t)));
        snprintf(d->serial_number, sizeof d->serial_number, "%s", serial);
        // A maker and product no class of the build serves (some drivers take any cable that
        // names none).
        snprintf(d->manufacturer, sizeof d->manufacturer, "%s", "ACME");
        snprintf(d->product, sizeof d->product, "%s", "Widget");
        ASSERT_NE(list_append(&usb, d), nullptr);
    }
    const struct {
        uint32_t mode;
        const char *type;
        const char *text; // NULL: no text
    } cases[] = {
        {0, nullptr, "UT-1\nUT-3\n"},
        {2, "MGRUSB", "UT-1\nUT-3\n"},
        {2, "", "UT-1\nUT-3\n"},
        {0, "MGRTEST", nullptr}, // a class that serves no USB device
        {1, nullptr, nullptr},   // only modes 0 and 2 list
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + (c.type ? c.type : "(none)"));
        char *text = reinterpret_cast<char *>(1);
        EXPECT_EQ(vqxs_usb_device_list_from(&usb, c.mode, c.type, &text), 0);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.text);
        }
        free(text);
    }
    list_destroy(&usb);
    vqxs_device_class_unregister_test(&g_mgr_usb_row);
}
