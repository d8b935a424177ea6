// The climate controllers' collectives: which groups a controller type joins, the bus
// addresses and their conflicts, the shared control log, the start delay and host event 218.
//
// The controllers are devices of a test class that answers the bus address from a table; the
// devices carry the controller type strings, so the manager sorts them as it sorts real ones.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "../../core/tests/engine_log.h"
#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "devices/device.h"
#include "devices/col_water.h"
#include "devices/device_manager.h"
#include "devices/zt62x_group.h"
#include "vqx_test.h"

namespace {

std::mutex g_zg_mutex;
std::map<std::string, int> g_zg_addresses; // by device name; missing: the query fails
std::vector<std::pair<int, uint32_t>> g_zg_host_events;
std::map<std::string, const vqxs_col_water_callbacks_t *> g_zg_water_links; // query 24 by name

int zg_class_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_DESCRIPTOR:
        return 0;
    case VQXS_QUERY_BUS_ADDRESS: {
        std::lock_guard<std::mutex> hold(g_zg_mutex);
        auto it = g_zg_addresses.find(device->name);
        if (it == g_zg_addresses.end()) return 0x30000011;
        *static_cast<uint8_t *>(arg) = static_cast<uint8_t>(it->second);
        return 0;
    }
    case VQXS_QUERY_WATER_LINK: {
        std::lock_guard<std::mutex> hold(g_zg_mutex);
        g_zg_water_links[device->name] = static_cast<const vqxs_col_water_callbacks_t *>(arg);
        return 0;
    }
    default:
        return 0x30000025;
    }
}

void zg_notify_host(void *, int event, uint32_t length, const void *) {
    std::lock_guard<std::mutex> hold(g_zg_mutex);
    g_zg_host_events.emplace_back(event, length);
}

int zg_host_events(int event) {
    std::lock_guard<std::mutex> hold(g_zg_mutex);
    int n = 0;
    for (const auto &e : g_zg_host_events)
        if (e.first == event) ++n;
    return n;
}

void zg_set_address(const std::string &name, int address) {
    std::lock_guard<std::mutex> hold(g_zg_mutex);
    if (address < 0)
        g_zg_addresses.erase(name);
    else
        g_zg_addresses[name] = address;
}

// A group whose thread only records when its first step would come, then ends.
class zg_probe_group : public vqxs::zt62x_group {
  public:
    zg_probe_group(vqxs::config *config) : zt62x_group(config, nullptr, "probe") {}
    ~zg_probe_group() override { device_group::stop(); }
    std::promise<uint64_t> started; // the tick of thread_start
    std::promise<void> ended;

  protected:
    bool thread_start() override {
        started.set_value(sys_tick_ms());
        return false;
    }
    void thread_exit(int) override { ended.set_value(); }
};

class Zt62xGroup : public ::testing::Test {
  protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> hold(g_zg_mutex);
            g_zg_addresses.clear();
            g_zg_water_links.clear();
            g_zg_host_events.clear();
        }
        vqxs::device_group_host_t host{nullptr, zg_notify_host};
        vqxs::device_group_set_host(&host);
        home_ = std::make_unique<vqx_test::config_home>("vqx_zt62x_");
        log_ = std::make_unique<engine_test::log_capture>(SYS_LOG_INFO);
        sys_fake_clock_install(5000000, 1700000000, 0);
    }

    void TearDown() override {
        manager_.reset(); // the groups list the devices: they go first
        vqxs::zt62x_group::close_control_log();
        devices_.clear();
        sys_fake_clock_remove();
        log_.reset();
        home_.reset();
        vqxs::device_group_set_host(nullptr);
    }

    vqxs::device_manager *manager() {
        if (!manager_) manager_ = std::make_unique<vqxs::device_manager>(home_->cfg(), nullptr);
        return manager_.get();
    }

    // A controller of the type with the bus address (-1: it does not answer the address).
    vqxs::device *controller(const std::string &name, const char *type, int address) {
        zg_set_address(name, address);
        cfg_node_t *tree = vqxs_config_lock(home_->cfg());
        std::string section = "device/" + name;
        cfg_add_section(tree, section.c_str());
        cfg_node_t *node = cfg_find_node(tree, nullptr, section.c_str());
        auto device = std::make_unique<vqxs::device>(zg_class_query,
                                                     static_cast<uint32_t>(devices_.size() + 1),
                                                     home_->cfg(), tree, node, name.c_str(), type);
        vqxs_config_unlock(home_->cfg());
        vqxs_device_attach_t record{};
        record.config = home_->cfg();
        record.manager = manager();
        device->attach(&record);
        devices_.push_back(std::move(device));
        return devices_.back().get();
    }

    // The device joins its collectives as the manager's load does it.
    vqxs::device *member(const std::string &name, const char *type, int address) {
        vqxs::device *d = controller(name, type, address);
        manager()->add_to_collectives(d);
        return d;
    }

    static void set_status(vqxs::device *d, uint32_t status) {
        vqxs_device_lock(d);
        d->status = status;
        vqxs_device_unlock(d);
    }

    // Lines that contain the text: of a file, or of the captured engine log.
    static int count_lines(std::istream &in, const std::string &text) {
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }
    int log_count(const std::string &path, const std::string &text) const {
        std::ifstream in(path);
        return count_lines(in, text);
    }
    int log_count(const std::string &text) const {
        std::istringstream in(log_->peek());
        return count_lines(in, text);
    }

    std::unique_ptr<vqx_test::config_home> home_;
    std::unique_ptr<engine_test::log_capture> log_;
    std::vector<std::unique_ptr<vqxs::device>> devices_;
    std::unique_ptr<vqxs::device_manager> manager_;
};

TEST_F(Zt62xGroup, EachControllerTypeJoinsItsCollectives) {
    std::vector<std::string> names;
    for (const auto &c : manager()->collectives())
        names.push_back(c->name());
    EXPECT_EQ((std::vector<std::string>{"zt62x_address_pool", "col_gas_measurement",
                                        "col_heat_pump", "col_floor_hum", "col_water"}),
              names);

    struct row {
        const char *type;
        std::vector<std::string> groups;
    };
    const std::vector<std::string> pool_gas{"zt62x_address_pool", "col_gas_measurement"};
    const row rows[] = {
        {"ZT620A", pool_gas},
        {"ZT620B", pool_gas},
        {"ZT620C", pool_gas},
        {"ZT620D", {}},
        {"ZT620E", {}},
        {"ZT624", pool_gas},
        {"ZT626", pool_gas},
        {"ZT622S", {"zt62x_address_pool", "col_gas_measurement", "col_floor_hum"}},
        {"ZT622",
         {"zt62x_address_pool", "col_gas_measurement", "col_heat_pump", "col_floor_hum",
          "col_water"}},
        {"K480", {}},
    };
    int address = 1;
    for (const row &r : rows) {
        SCOPED_TRACE(r.type);
        vqxs::device *d = member(std::string("c_") + r.type, r.type, address++);
        std::vector<std::string> joined;
        for (const auto &c : manager()->collectives())
            for (const auto &m : c->members())
                if (m.device == d) joined.push_back(c->name());
        EXPECT_EQ(r.groups, joined);
        // The watering manager's members hold its callbacks.
        std::lock_guard<std::mutex> hold(g_zg_mutex);
        const auto link = g_zg_water_links.find(d->name);
        if (std::strcmp(r.type, "ZT622") == 0) {
            ASSERT_NE(link, g_zg_water_links.end());
            EXPECT_EQ(link->second, manager()->watering()->callbacks());
        } else {
            EXPECT_EQ(link, g_zg_water_links.end());
        }
    }
}

TEST_F(Zt62xGroup, AddressUsedTwiceCountsThePoolMembers) {
    vqxs::device_manager *m = manager();
    EXPECT_FALSE(vqxs_device_manager_zt62x_address_used(m, 0)); // an empty pool
    EXPECT_FALSE(vqxs_device_manager_zt62x_address_used(nullptr, 3));
    member("house 1", "ZT620A", 3);
    EXPECT_FALSE(vqxs_device_manager_zt62x_address_used(m, 3)); // alone
    member("house 2", "ZT620C", 5);
    member("house 3", "ZT620D", 5); // in no group: does not count
    EXPECT_FALSE(vqxs_device_manager_zt62x_address_used(m, 5));
    member("house 4", "ZT622", 3);
    EXPECT_TRUE(vqxs_device_manager_zt62x_address_used(m, 3));
    EXPECT_FALSE(vqxs_device_manager_zt62x_address_used(m, 5));

    // A refresh reads the addresses again: the controller was readdressed.
    zg_set_address("house 4", 5);
    m->collectives().front()->refresh();
    EXPECT_FALSE(vqxs_device_manager_zt62x_address_used(m, 3));
    EXPECT_TRUE(vqxs_device_manager_zt62x_address_used(m, 5));

    // A controller that does not answer its address is refused with the query's code.
    vqxs::device *mute = controller("house 5", "ZT620A", -1);
    try {
        m->add_to_collectives(mute);
        FAIL() << "added";
    } catch (const vqxs::error &e) {
        EXPECT_EQ(0x30000011, e.status());
    }
}

TEST_F(Zt62xGroup, AddressConflictIsLoggedOnceAndShownAsFlag4) {
    member("a", "ZT620A", 7);
    member("b", "ZT620C", 7);
    member("c", "ZT620A", 8);
    vqxs::zt62x_address_check conflict;
    vqxs::zt62x_address_check alone;
    for (int poll = 0; poll < 3; ++poll) {
        conflict.check(manager(), 7);
        alone.check(manager(), 8);
    }
    EXPECT_EQ(1, log_count("  address 07 is already used"));
    EXPECT_EQ(0, log_count("address 08"));
    EXPECT_EQ(0x5u, conflict.apply(0x1));
    EXPECT_EQ(0x1u, alone.apply(0x5));
    // Checked once per device life: a later conflict is not noticed, an old one is kept.
    member("d", "ZT620A", 8);
    alone.check(manager(), 8);
    EXPECT_FALSE(alone.conflict());
}

TEST_F(Zt62xGroup, ControlLogOpensOnceInTheLogDirectory) {
    member("a", "ZT620A", 1);
    std::string dir = home_->cfg()->settings.dir_log;
    std::string path = (std::filesystem::path(dir) / "ctl.log").string();

    // A log directory that cannot be written leaves the log closed; the next open tries again.
    std::filesystem::remove_all(dir);
    for (const auto &c : manager()->collectives())
        c->open_control_log();
    EXPECT_EQ(0, vqxs::zt62x_group::control_log()->open);
    sys_log_print(vqxs::zt62x_group::control_log(), 6, "cloop", "lost line");

    std::filesystem::create_directories(dir);
    for (const auto &c : manager()->collectives())
        c->open_control_log();
    ASSERT_EQ(1, vqxs::zt62x_group::control_log()->open);
    sys_log_print(vqxs::zt62x_group::control_log(), 7, "cloop", "gas: debug line");
    vqxs::zt62x_group::close_control_log();
    EXPECT_EQ(1, log_count(path, "gas: debug line"));
    EXPECT_EQ(0, log_count(path, "lost line"));
}

TEST_F(Zt62xGroup, StartDelayEndsWhenAllMembersCommunicate) {
    zg_probe_group group(home_->cfg());
    vqxs::device *a = controller("a", "ZT620A", 1);
    vqxs::device *b = controller("b", "ZT620C", 2);
    group.add_device(a);
    group.add_device(b);
    group.start(); // sets the 10 s delay; the thread waits on b (status 7 since construction)
    group.request_stop();
    group.stop();

    struct row {
        uint32_t status_a, status_b;
        uint64_t waited_ms;
        bool over;
    };
    const row rows[] = {
        {0, 0, 0, true},     // all communicate: no wait at all
        {0, 7, 0, false},    // one still silent
        {0, 7, 9999, false}, //
        {0, 7, 10000, true}, // the delay is over all the same
        {7, 0, 5000, false}, //
        {0, 0, 5000, true},  // the last one came up during the wait
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.status_a << "/" << r.status_b << " " << r.waited_ms);
        set_status(a, r.status_a);
        set_status(b, r.status_b);
        EXPECT_EQ(r.over, group.start_wait_over(r.waited_ms));
    }
}

TEST_F(Zt62xGroup, ThreadStartsAtOnceWhenAllMembersCommunicate) {
    zg_probe_group group(home_->cfg());
    for (int i = 1; i <= 3; ++i) {
        vqxs::device *d = controller("m" + std::to_string(i), "ZT620A", i);
        set_status(d, 0);
        group.add_device(d);
    }
    std::future<uint64_t> started = group.started.get_future();
    std::future<void> ended = group.ended.get_future();
    uint64_t begin = sys_tick_ms();
    group.start();
    // The fake clock stands still: only a start without any wait can see the same tick.
    ASSERT_EQ(std::future_status::ready, started.wait_for(std::chrono::seconds(30)));
    EXPECT_EQ(begin, started.get());
    ASSERT_EQ(std::future_status::ready, ended.wait_for(std::chrono::seconds(30)));
}

TEST_F(Zt62xGroup, HostEvent218OnlyWhenAGroupWithMembersStops) {
    vqxs::device_manager *m = manager();
    m->start();
    m->stop(); // no controller: no group has members
    EXPECT_EQ(0, zg_host_events(VQXS_EVENT_GROUP_STOP));

    // One controller in the pool and the gas group: the gas group alone reports (the pool is
    // never started or stopped), with value 0 and no data.
    member("a", "ZT620A", 1);
    m->start();
    m->stop();
    EXPECT_EQ(1, zg_host_events(VQXS_EVENT_GROUP_STOP));
    {
        std::lock_guard<std::mutex> hold(g_zg_mutex);
        for (const auto &e : g_zg_host_events)
            EXPECT_EQ(0u, e.second);
    }
    m->stop(); // a second stop of a stopped manager reports nothing
    EXPECT_EQ(1, zg_host_events(VQXS_EVENT_GROUP_STOP));
}

} // namespace
