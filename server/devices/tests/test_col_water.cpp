// The watering manager on the fake clock: the plan edited with command 68's sub-commands and
// read back from table 29, entries due in order with the fill phase, time and volume waterings
// (a FLOW counter that wraps), blocked flow and a pause that is none, the resume after a restart
// from status 2, the results 4-10, the pump orders with their 30 s refresh, the site data with
// plan versions, and a controller-started watering through the callbacks. Done records are read
// from table 30 of the main database.
//
// The controllers are devices of a test class with a ZT622 current-data record: their watering
// record, sections and start result come from a table, the driver requests are recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/config.h"
#include "common/cfg.h"
#include "common/list.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/col_water.h"
#include "devices/db_cache.h"
#include "devices/device.h"
#include "records/command_records.h"
#include "vqx_test.h"

namespace {

// The wall time SetUp gives the fake clock. Tests plan entries as offsets from it, and since
// step() advances one second before the manager runs, an entry at k_cw_now + 2 falls due in the
// second step.
constexpr uint32_t k_cw_now = 1700000000;
constexpr uint32_t k_cw_output_bit = 1u << 25; // status flags: the controller drives a pump
constexpr uint32_t k_cw_pump_bit = 1u << 13;   // second flags: the pump runs

// One scripted controller, found by device name. The tests set what it answers; the driver
// requests it receives are appended to `starts` and `pumps`, so a test can check both how many
// orders came and in which sequence.
struct cw_controller {
    uint8_t address = 0;
    uint32_t status = 0;
    zt622_group_data_t water{};   // what request 19 answers
    bool water_read_fails = false;
    uint32_t start_result = 0;    // request 20's result word
    bool start_fails = false;
    // Raw section records of 16 bytes; the tests fill only byte 0 (valid) and byte 8 (area), so a
    // section left at zero counts as invalid.
    uint8_t sections[4][16] = {};
    bool output = false;
    bool pump = false;
    std::vector<zt622_group_data_t> starts; // request 20
    std::vector<uint8_t> pumps;             // request 21
};

// Guards g_cw and g_cw_total. It is not recursive, so no helper that takes it may be called while
// it is held; that is why device() closes its locked block before it calls refresh().
std::mutex g_cw_mutex;
std::map<std::string, cw_controller> g_cw;
int32_t g_cw_total = 0; // the FLOW meter's TOTAL

// Stands in for the driver of every device in these tests, the FLOW meter included. The descriptor
// is answered before the mutex and the device name are touched; everything after that works on the
// controller's entry in g_cw.
int cw_class_query(vqxs_device_t *device, int32_t code, void *arg) {
    if (code == VQXS_QUERY_DESCRIPTOR) {
        auto *info = static_cast<vqxs_device_class_info_t *>(arg);
        info->data_size = sizeof(zt622_current_t); // the FLOW meter's TOTAL at byte 8
        (void)device;
        return 0;
    }
    std::lock_guard<std::mutex> hold(g_cw_mutex);
    // operator[] creates a default controller for a name not seen before, so a device without
    // special setup answers with zeros and success.
    cw_controller &c = g_cw[device->name];
    switch (code) {
    case VQXS_QUERY_BUS_ADDRESS:
        *static_cast<uint8_t *>(arg) = c.address;
        return 0;
    case VQXS_QUERY_CALL: {
        auto *r = static_cast<vqxs_device_request_t *>(arg);
        switch (r->code) {
        case ZT622_REQ_WATER_READ:
            if (c.water_read_fails) return 1460;
            *static_cast<zt622_group_data_t *>(r->param2) = c.water;
            return 0;
        case ZT622_REQ_WATER_WRITE:
            // Two different failures: start_fails loses the request, which is then neither
            // recorded nor given a result word, while a nonzero start_result is a request that
            // arrived and was refused, recorded and answered with 0. The manager ends them with
            // results 4 and 7.
            if (c.start_fails) return 1460;
            c.starts.push_back(*static_cast<const zt622_group_data_t *>(r->param1));
            *static_cast<uint32_t *>(r->param2) = c.start_result;
            return 0;
        case ZT622_REQ_SECTIONS:
            std::memcpy(static_cast<zt622_sections_t *>(r->param2)->records, c.sections,
                        sizeof c.sections);
            return 0;
        case ZT622_REQ_PUMP:
            c.pumps.push_back(*static_cast<const uint8_t *>(r->param1));
            // The order takes effect at once in the scripted state, so the next refresh() reports
            // the pump as running. Without this the manager would never see its order confirmed
            // and the 30 s refresh could not be told from a repeated order.
            c.pump = c.pumps.back() != 0;
            return 0;
        default:
            return 0x30000025;
        }
    }
    default:
        return 0x30000025;
    }
}

class WaterManager : public ::testing::Test {
  protected:
    // Also called by hand in tests that loop over cases, so it has to clear the globals, which
    // outlive a fixture. The home directory comes first because the database file lies in it, and
    // the clock is installed before the database and the manager are used.
    void SetUp() override {
        {
            std::lock_guard<std::mutex> hold(g_cw_mutex);
            g_cw.clear();
            g_cw_total = 0;
        }
        home_ = std::make_unique<vqx_test::config_home>("vqx_water_");
        sys_fake_clock_install(5000000, k_cw_now, 0);
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_reset(vqxs_db_main());
        vqxs_db_cache_init(vqxs_db_cache_main());
        const std::string location = "fdb:" + home_->data("cache_fdb.dat").string();
        ASSERT_EQ(vqxdb_open(vqxs_db_main(), location.c_str(), 0, nullptr, 0), 0);
    }
    // Undoes SetUp in dependency order: the manager holds raw pointers to the devices, and the
    // devices and the database use the home directory, so the manager goes first and the directory
    // last.
    void TearDown() override {
        manager_.reset();
        vqxs::zt62x_group::close_control_log();
        devices_.clear();
        vqxs_db_reset(vqxs_db_main());
        vqxdb_global_done();
        sys_fake_clock_remove();
        home_.reset();
    }

    // Sets one key of the col_watering section under the configuration lock. The tests call it
    // before make_manager(), so the manager finds the value when it is prepared.
    void configure(const char *key, int value) {
        cfg_node_t *tree = vqxs_config_lock(home_->cfg());
        cfg_set_int_at(tree, "col_watering", key, value);
        vqxs_config_unlock(home_->cfg());
    }
    // The manager over the devices made so far (ZT622 ones are its members).
    void make_manager() {
        manager_ = std::make_unique<vqxs::col_water::manager>(
            home_->cfg(), nullptr, [this](uint32_t id, const char *type) -> vqxs::device * {
                // With a type the first device of that type is returned, whatever the id, which is
                // how a FLOW meter can be found; without one the id decides. The lookup covers all
                // devices, so a ZT622S is found by id although it is never added as a member.
                for (const auto &d : devices_)
                    if (type != nullptr ? std::strcmp(d->type, type) == 0 : d->id == id)
                        return d.get();
                return nullptr;
            });
        for (const auto &d : devices_)
            if (std::strcmp(d->type, "ZT622") == 0) manager_->add_device(d.get());
        manager_->open_control_log();
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // an unprepared manager.
        ASSERT_TRUE(manager_->prepare());
    }
    vqxs::device *device(uint32_t id, const std::string &name, const char *type, uint8_t address) {
        {
            std::lock_guard<std::mutex> hold(g_cw_mutex);
            g_cw[name].address = address;
            // Section 0: valid, area 10; section 1: valid, area 0; section 2: invalid.
            g_cw[name].sections[0][0] = 1;
            g_cw[name].sections[0][8] = 10;
            g_cw[name].sections[1][0] = 1;
        }
        cfg_node_t *tree = vqxs_config_lock(home_->cfg());
        const std::string section = "device/" + name;
        cfg_add_section(tree, section.c_str());
        cfg_node_t *node = cfg_find_node(tree, nullptr, section.c_str());
        // Built while the configuration is still locked, because `tree` and `node` point into the
        // locked tree.
        auto d = std::make_unique<vqxs::device>(cw_class_query, id, home_->cfg(), tree, node,
                                                name.c_str(), type);
        vqxs_config_unlock(home_->cfg());
        d->status = 0;
        devices_.push_back(std::move(d));
        // Fills the data record right away, so the manager does not meet an empty one before the
        // first step().
        refresh(devices_.back().get());
        return devices_.back().get();
    }
    // The device's current data as its poll would have stored it.
    void refresh(vqxs::device *d) {
        // Lock order is device first, then g_cw_mutex. Code holding g_cw_mutex must not lock a
        // device, or the two could deadlock.
        vqxs_device_lock(d);
        if (std::strcmp(d->type, "FLOW") == 0) {
            std::lock_guard<std::mutex> hold(g_cw_mutex);
            std::memcpy(static_cast<uint8_t *>(d->data_record()) + 8, &g_cw_total, 4);
        } else {
            std::lock_guard<std::mutex> hold(g_cw_mutex);
            const cw_controller &c = g_cw[d->name];
            auto *cur = static_cast<zt622_current_t *>(d->data_record());
            cur->status.status_flags = c.output ? k_cw_output_bit : 0;
            cur->status.second_flags = c.pump ? k_cw_pump_bit : 0;
            // Overwrites the status 0 set in device(). A status changed with edit() therefore
            // reaches the device only at the next refresh, normally in the next step().
            d->status = c.status;
        }
        vqxs_device_unlock(d);
    }
    // The callback runs with g_cw_mutex held, so it must work on its argument only and not call
    // edit(), starts() or pumps().
    static void edit(const std::string &name, const std::function<void(cw_controller &)> &f) {
        std::lock_guard<std::mutex> hold(g_cw_mutex);
        f(g_cw[name]);
    }
    // Returns a copy taken under the lock; requests that arrive later do not show in it, so a test
    // calls it again after each step.
    static std::vector<zt622_group_data_t> starts(const std::string &name) {
        std::lock_guard<std::mutex> hold(g_cw_mutex);
        return g_cw[name].starts;
    }
    static std::vector<uint8_t> pumps(const std::string &name) {
        std::lock_guard<std::mutex> hold(g_cw_mutex);
        return g_cw[name].pumps;
    }
    // One second: the meter counts `flow` more, the devices are polled, the manager steps.
    void step(int32_t flow = 0) {
        // The order matters: time moves first, then the meter and the device records, and the
        // manager last, so it sees data that belongs to the new second.
        sys_fake_clock_advance(1000);
        {
            std::lock_guard<std::mutex> hold(g_cw_mutex);
            // The sum is made in 64 bits so that it cannot overflow, then wrapped below 1000000000
            // as the meter's counter does: 999999800 + 200 gives 0.
            g_cw_total = int32_t((int64_t(g_cw_total) + flow) % 1000000000);
        }
        for (const auto &d : devices_) refresh(d.get());
        EXPECT_EQ(manager_->step(1000), 1000u);
    }
    // Hands the sub-commands over as one request. The stored rows change at once, but plan() shows
    // the edit only after the next step().
    void command(const std::vector<vqx_water_command_t> &commands) {
        vqx_water_command_request_t r;
        r.commands = commands;
        manager_->command(r);
    }
    // Builds one sub-command with arguments in the order code, time, device, section, amount type,
    // amount, start order. sub(VQX_WATER_ADD, t, 1, 0, 1, 5, 0) plans a volume watering of 5 units
    // for section 0 of device 1.
    static vqx_water_command_t sub(uint8_t code, int32_t t = 0, uint32_t device = 0,
                                   uint8_t section = 0, uint8_t type = 0, uint16_t amount = 0,
                                   uint8_t order = 0) {
        vqx_water_command_t c;
        c.code = code;
        c.entry = {0, t, device, section, type, amount, 0, order};
        return c;
    }
    // Reads a whole table from time 0 to INT32_MAX into records of type R. Each record is copied
    // by sizeof(R) bytes, so R must be trivially copyable and no larger than the stored record.
    template <class R> std::vector<R> rows(int type, const char *name) {
        std::vector<R> out;
        vqxdb_t *db = vqxs_db_main();
        vqxdb_table_t *table = vqxdb_table_find(db, type, name);
        // A table that does not exist gives an empty result, not a failure, so done().empty()
        // holds whether the table is missing or has no rows.
        if (table == nullptr) return out;
        list_t l;
        list_init(&l, true);
        EXPECT_EQ(vqxdb_table_read(db, table, 0, INT32_MAX, &l, nullptr), 0);
        for (list_node_t *n = list_first(&l); n != nullptr; n = list_node_next(&l, n)) {
            R r{};
            std::memcpy(&r, list_node_data(&l, n), sizeof r);
            out.push_back(r);
        }
        list_destroy(&l);
        return out;
    }
    std::vector<vqxs_col_water_done_t> done() {
        return rows<vqxs_col_water_done_t>(VQXDB_TYPE_WATERING_DONE, VQXS_COL_WATER_DONE_TABLE);
    }
    // Reads the plan rows as raw bytes of the stored record size and copies them into a zeroed
    // struct. Passing the struct to rows() directly would tie the copy to sizeof the struct
    // instead of to the stored length.
    std::vector<vqxs_col_water_plan_t> stored_plan() {
        std::vector<vqxs_col_water_plan_t> out;
        struct rec {
            uint8_t b[VQXS_COL_WATER_PLAN_RECORD];
        };
        for (const rec &r : rows<rec>(VQXDB_TYPE_WATERING_PLAN, VQXS_COL_WATER_PLAN_TABLE)) {
            vqxs_col_water_plan_t e{};
            std::memcpy(&e, r.b, sizeof r.b);
            out.push_back(e);
        }
        return out;
    }
    // The watering section for a client that holds the plan's version `version`.
    vqx_site_watering_t site(uint32_t version) {
        pbuf_t pb;
        pbuf_init(&pb);
        EXPECT_EQ(manager_->site_poll(&pb, version), 0);
        // The buffer was just written, so it is rewound for the decoder to read from the start.
        pb.cursor = 0;
        vqx_site_watering_t w;
        // Set before decoding, so the decoder works from the same held version that site_poll()
        // was asked with.
        w.plan.held = version;
        EXPECT_EQ(vqx_record_decode<vqx_site_watering>(&pb, &w), 0);
        pbuf_free(&pb);
        return w;
    }

    // Returns the whole control log, or an empty string when the file cannot be opened; a test on
    // its content then fails with nothing to show.
    std::string control_log() const {
        std::ifstream in(std::filesystem::path(home_->cfg()->settings.dir_log) / "ctl.log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Members are destroyed in reverse order, manager, devices, home, which is the same order
    // TearDown relies on.
    std::unique_ptr<vqx_test::config_home> home_;
    std::vector<std::unique_ptr<vqxs::device>> devices_;
    std::unique_ptr<vqxs::col_water::manager> manager_;
};

TEST_F(WaterManager, PlanIsEditedThroughItsSubCommandsAndReloadedAtTheNextStep) {
    device(1, "R1", "ZT622", 7);
    make_manager();
    const int32_t later = int32_t(k_cw_now + 3600);
    // The section 1 entry is added second but has the lower start order, so after the reload it
    // must come first.
    command({sub(VQX_WATER_ADD, later, 1, 0, 0, 60, 1), sub(VQX_WATER_ADD, later, 1, 1, 0, 30, 0)});
    EXPECT_EQ(stored_plan().size(), 2u) << "written at once";
    const uint32_t v0 = manager_->plan_version();
    step();
    auto plan = manager_->plan();
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[0].section_nr, 1) << "read by time, then start order";
    // Ids follow the reading order, not the order of adding: section 1 came second in the command
    // and still gets id 1.
    EXPECT_EQ(plan[0].id, 1u);
    EXPECT_EQ(plan[1].id, 2u);
    EXPECT_GT(manager_->plan_version(), v0);

    // A change of amount keeps the key; one whose key is not planned changes nothing.
    command({sub(VQX_WATER_CHANGE, later, 1, 0, 0, 90, 1), sub(VQX_WATER_CHANGE, later, 1, 3, 0, 5)});
    step();
    plan = manager_->plan();
    ASSERT_EQ(plan.size(), 2u);
    EXPECT_EQ(plan[1].amount, 90);
    EXPECT_EQ(stored_plan().size(), 2u);

    // The delete carries amount 0 while the planned entry has 30, so the amount takes no part in
    // finding the entry.
    command({sub(VQX_WATER_DELETE, later, 1, 1, 0, 0)});
    step();
    plan = manager_->plan();
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0].section_nr, 0);

    // Pause and resume show in the client state of a running watering only.
    command({sub(VQX_WATER_PAUSE)});
    step();
    // Nothing is running here, since the one entry left is an hour away; client_state() still
    // reads 2 after the pause.
    EXPECT_EQ(manager_->client_state(), 2u);
    // Sub-command 9 travels in the same request and must disturb nothing: the resume still brings
    // the state back to 0 and no done record appears.
    command({sub(VQX_WATER_RESUME), sub(9)});
    step();
    EXPECT_EQ(manager_->client_state(), 0u);
    EXPECT_TRUE(done().empty());
}

TEST_F(WaterManager, DueEntriesRunInOrderWithTheFillPhaseAndEndInTheDoneTable) {
    configure("fill_duration", 4);
    device(1, "R1", "ZT622", 7);
    make_manager();
    // Times on this clock: both first entries fall due at second 2. The first fills from 2 to 6,
    // waters from 6 to 11 and leaves the second to begin at 12.
    command({sub(VQX_WATER_ADD, int32_t(k_cw_now + 2), 1, 0, 0, 5, 0),
             sub(VQX_WATER_ADD, int32_t(k_cw_now + 2), 1, 1, 0, 3, 1),
             sub(VQX_WATER_ADD, int32_t(k_cw_now + 100), 1, 2, 0, 3, 0)});
    step();
    EXPECT_EQ(manager_->state().phase, 0u) << "not due yet";
    EXPECT_EQ(manager_->state().owner, 0);
    step();
    // The first is begun: the controller gets the start, the plan's row shows it running.
    auto s = manager_->state();
    EXPECT_EQ(s.phase, 1u);
    EXPECT_EQ(s.owner, 7);
    EXPECT_EQ(s.mode, 1u);
    ASSERT_EQ(starts("R1").size(), 1u);
    EXPECT_EQ(starts("R1")[0].command, 2u);
    EXPECT_EQ(starts("R1")[0].fill_duration, 4);
    // This stored status is what a restarted manager uses to recognise the interrupted entry.
    EXPECT_EQ(stored_plan()[0].status, 2u);
    step();
    step();
    s = manager_->state();
    EXPECT_EQ(s.phase, 1u);
    EXPECT_EQ(s.progress, 50) << "two of four filling seconds";
    step();
    step();
    EXPECT_EQ(manager_->state().phase, 2u) << "filled";
    // Filling does not count towards the amount: four seconds of watering after it give 4 of 5, or
    // 80 percent.
    for (int i = 0; i < 4; ++i) step();
    s = manager_->state();
    EXPECT_EQ(s.phase, 2u);
    EXPECT_EQ(s.done, 4);
    EXPECT_EQ(s.progress, 80);
    step();
    auto d = done();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].status, 1u);
    EXPECT_STREQ(d[0].device_name, "R1");
    EXPECT_EQ(d[0].section_nr, 0);
    EXPECT_EQ(d[0].amount, 5);
    EXPECT_EQ(manager_->state().phase, 0u);
    // The second of the same time begins at the next step; the third waits for its time.
    step();
    EXPECT_EQ(manager_->state().section, 1);
    EXPECT_EQ(starts("R1").size(), 2u);
    // The finished entry has left the table; the running second and the waiting third remain.
    EXPECT_EQ(stored_plan().size(), 2u);
}

TEST_F(WaterManager, VolumeWateringCountsTheMeterAcrossItsWrap) {
    // With a threshold of 0 no flow can be too little, so the step without flow does not end the
    // watering as blocked.
    configure("block_detect_flow", 0);
    device(1, "R1", "ZT622", 7);
    device(2, "Licznik", "FLOW", 0);
    {
        std::lock_guard<std::mutex> hold(g_cw_mutex);
        g_cw_total = 999999800;
    }
    make_manager();
    // 5 units on an area of 10: 500 meter units.
    command({sub(VQX_WATER_ADD, int32_t(k_cw_now), 1, 0, 1, 5, 0)});
    // This step first copies the new total into the meter's record, then begins the entry, so
    // counting starts at 999999800.
    step(0);
    EXPECT_EQ(manager_->state().area, 10);
    EXPECT_EQ(manager_->state().phase, 2u) << "no fill time";
    step(200); // the counter wraps to 0
    // 500 meter units for an amount of 5 make 100 per unit, so the 200 counted across the wrap are
    // 2 units and 40 percent. A plain difference of the totals would be negative here.
    EXPECT_EQ(manager_->state().done, 2);
    EXPECT_EQ(manager_->state().progress, 40);
    EXPECT_TRUE(done().empty());
    step(300);
    auto d = done();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].status, 1u);
    EXPECT_EQ(d[0].amount_type, 1u);
}

TEST_F(WaterManager, TooLittleFlowEndsAsBlockedButAPauseDoesNot) {
    configure("block_detect_duration", 3);
    configure("block_detect_flow", 1); // 1000 meter units over the window
    device(1, "R1", "ZT622", 7);
    device(2, "Licznik", "FLOW", 0);
    make_manager();
    // 100 units on an area of 10 need 10000 meter units; the 1900 that flow in this test stay far
    // below, so the watering can end only as blocked.
    command({sub(VQX_WATER_ADD, int32_t(k_cw_now), 1, 0, 1, 100, 0)});
    step(0);
    // Paused: the window rests, however long the pause.
    command({sub(VQX_WATER_PAUSE)});
    for (int i = 0; i < 10; ++i) step(0);
    EXPECT_EQ(manager_->state().phase, 3u);
    EXPECT_TRUE(done().empty());
    // Resumed with enough flow, then too little over three steps.
    command({sub(VQX_WATER_RESUME)});
    // If the ten paused seconds counted, the window after this step would hold just 400 of the
    // required 1000 and the watering would end here.
    step(400);
    step(400);
    step(400);
    EXPECT_EQ(manager_->state().phase, 2u);
    // The window slides by one step each time: 400 + 400 + 300 = 1100, then 400 + 300 + 300 =
    // 1000, which still passes because only less than the threshold blocks. The last step gives
    // 300 + 300 + 100 = 700.
    step(300);
    step(300);
    EXPECT_EQ(manager_->state().phase, 2u) << "1000 over the last three";
    EXPECT_TRUE(done().empty());
    step(100);
    auto d = done();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].status, 10u);
}

TEST_F(WaterManager, EntriesThatCannotRunEndWithTheirResult) {
    struct row {
        const char *what;
        uint8_t type;
        uint8_t section;
        uint32_t device;
        std::function<void(cw_controller &)> change;
        bool meter;
        uint32_t result;
    };
    // Each row breaks one condition only. The meter is present except in the last row, so that its
    // absence cannot hide another result.
    const row rows[] = {
        {"controller without communication", 0, 0, 1, [](cw_controller &c) { c.status = 8; },
         true, 4},
        {"start request lost", 0, 0, 1, [](cw_controller &c) { c.start_fails = true; }, true, 4},
        {"no such device", 0, 0, 9, [](cw_controller &) {}, true, 5},
        {"a ZT622S", 0, 0, 3, [](cw_controller &) {}, true, 5},
        {"amount type 2", 2, 0, 1, [](cw_controller &) {}, true, 6},
        {"start refused", 0, 0, 1, [](cw_controller &c) { c.start_result = 1; }, true, 7},
        {"section of area 0", 1, 1, 1, [](cw_controller &) {}, true, 8},
        {"invalid section record", 1, 2, 1, [](cw_controller &) {}, true, 8},
        {"no flow meter", 1, 0, 1, [](cw_controller &) {}, false, 9},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        // The framework has already run SetUp once, so each case tears down first and sets up
        // again; the last case is left for the framework's own TearDown.
        TearDown();
        SetUp();
        device(1, "R1", "ZT622", 7);
        device(3, "S1", "ZT622S", 8);
        if (r.meter) device(2, "Licznik", "FLOW", 0);
        edit("R1", r.change);
        make_manager();
        command({sub(VQX_WATER_ADD, int32_t(k_cw_now), r.device, r.section, r.type, 10, 0)});
        // The amount of 10 cannot be reached in two steps, neither in time nor in volume without
        // flow, so a done record by then means the entry was turned away.
        step();
        step();
        auto d = done();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].status, r.result);
        // Device 9 does not exist and has no name to record, hence the question mark.
        EXPECT_STREQ(d[0].device_name, r.device == 9 ? "?" : r.device == 3 ? "S1" : "R1");
        // A rejected entry is removed from the plan as well, so it is not tried again at the next
        // step.
        EXPECT_TRUE(stored_plan().empty());
        EXPECT_EQ(manager_->state().phase, 0u);
    }
}

TEST_F(WaterManager, RunningEntryResumesAfterARestartWhenTheControllerStillRunsIt) {
    struct row {
        const char *what;
        uint32_t phase;
        uint32_t result; // 0: resumed
    };
    const row rows[] = {{"controller still waters", 2, 0}, {"controller idle", 0, 3}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        TearDown();
        SetUp();
        device(1, "R1", "ZT622", 7);
        make_manager();
        command({sub(VQX_WATER_ADD, int32_t(k_cw_now), 1, 0, 0, 20, 0)});
        step();
        step();
        ASSERT_EQ(stored_plan().at(0).status, 2u);
        // The engine restarts: a new manager finds the entry running in table 29.
        manager_.reset();
        edit("R1", [&](cw_controller &c) {
            // Time, section and amount match the planned entry in both cases, so the phase alone
            // decides between resuming and ending with result 3.
            c.water.phase = r.phase;
            c.water.mode = 1;
            c.water.start = int32_t(k_cw_now);
            c.water.section = 0;
            c.water.amount = 20;
            c.water.done = 12;
        });
        make_manager();
        step();
        if (r.result == 0) {
            EXPECT_EQ(manager_->state().phase, 2u);
            EXPECT_EQ(manager_->state().done, 12) << "the controller's amount done";
            EXPECT_EQ(starts("R1").size(), 1u) << "no second start";
            // 12 of 20 seconds are already done, so 8 more steps finish the entry. Only a few
            // seconds have passed on the fake clock, so the 12 can come only from the controller's
            // record.
            for (int i = 0; i < 8; ++i) step();
            ASSERT_EQ(done().size(), 1u);
            EXPECT_EQ(done()[0].status, 1u);
        } else {
            ASSERT_EQ(done().size(), 1u);
            EXPECT_EQ(done()[0].status, r.result);
        }
    }
}

TEST_F(WaterManager, PumpsOfCapableControllersFollowTheWateringWithA30sRefresh) {
    device(1, "R1", "ZT622", 7);
    device(4, "R2", "ZT622", 8);
    device(5, "R3", "ZT622", 9);
    edit("R1", [](cw_controller &c) { c.output = true; });
    edit("R2", [](cw_controller &c) { c.output = true; });
    make_manager();
    step();
    EXPECT_TRUE(pumps("R1").empty()) << "off and reported off";
    command({sub(VQX_WATER_ADD, int32_t(k_cw_now), 1, 0, 0, 60, 0)});
    step();
    EXPECT_EQ(pumps("R1"), std::vector<uint8_t>{1});
    // Only R1 waters, yet the pump of every controller with a pump output is switched on.
    EXPECT_EQ(pumps("R2"), std::vector<uint8_t>{1});
    EXPECT_TRUE(pumps("R3").empty()) << "no pump output";
    // The first order came in the step that began the watering; 29 further steps are still within
    // the 30 s, and the next one brings the second order.
    for (int i = 0; i < 29; ++i) step();
    EXPECT_EQ(pumps("R1").size(), 1u) << "reported on: nothing until the refresh";
    step();
    EXPECT_EQ(pumps("R1"), (std::vector<uint8_t>{1, 1}));
    // The watering of 60 s has used 30 by now; 31 more steps carry it past its end. Only the last
    // order is checked, not how many came before it.
    for (int i = 0; i < 31; ++i) step();
    EXPECT_EQ(pumps("R1").back(), 0) << "watering over";
    EXPECT_EQ(done().size(), 1u);
}

TEST_F(WaterManager, SiteDataCarriesTheStateAndThePlanForAnOlderVersionOnly) {
    device(1, "R1", "ZT622", 7);
    make_manager();
    command({sub(VQX_WATER_ADD, int32_t(k_cw_now), 1, 0, 0, 60, 0),
             sub(VQX_WATER_ADD, int32_t(k_cw_now + 500), 1, 1, 0, 30, 0)});
    step();
    const uint32_t version = manager_->plan_version();
    // Version 0 is older than the manager's, so the plan entries are sent along; asking again with
    // the current version brings the revision without entries.
    vqx_site_watering_t w = site(0);
    EXPECT_EQ(w.state, 1);
    ASSERT_EQ(w.current, 1);
    EXPECT_EQ(w.entry.id, 1u);
    EXPECT_EQ(w.entry.status, 2);
    EXPECT_EQ(w.block[20], 7) << "the section owner of the state block";
    EXPECT_EQ(w.plan.revision, version);
    ASSERT_EQ(w.entries.size(), 1u) << "the running one is not listed";
    EXPECT_EQ(w.entries[0].section_nr, 1);
    w = site(version);
    EXPECT_TRUE(w.entries.empty());
    EXPECT_EQ(w.plan.revision, version);
}

TEST_F(WaterManager, ControllerStartedWateringRunsThroughTheCallbacks) {
    device(1, "R1", "ZT622", 7);
    make_manager();
    const vqxs_col_water_callbacks_t *cb = manager_->callbacks();
    zt622_group_data_t state{};
    // Nothing runs: stop only reports.
    EXPECT_EQ(cb->stop(cb->context, nullptr, &state), 0);
    EXPECT_TRUE(done().empty());
    zt622_group_data_t asked{};
    asked.owner = 7;
    asked.section = 2;
    asked.amount = 30;
    asked.command = 2;
    // A start by callback is reported with mode 0, where a watering from the plan has mode 1, and
    // its state is filled in before any step has run.
    EXPECT_EQ(cb->start(cb->context, devices_[0].get(), &asked, &state), 0);
    EXPECT_EQ(state.phase, 1u);
    EXPECT_EQ(state.mode, 0u);
    EXPECT_EQ(state.owner, 7);
    // A second start while one runs changes nothing.
    asked.section = 3;
    // The refused second start also returns 0, so a caller learns what is running only from the
    // state, which still names section 2.
    EXPECT_EQ(cb->start(cb->context, devices_[0].get(), &asked, &state), 0);
    EXPECT_EQ(state.section, 2);
    step();
    vqx_site_watering_t w = site(manager_->plan_version() + 1);
    ASSERT_EQ(w.current, 1);
    // The watering has no plan entry, so its id is 0; the device id is taken from the running
    // device.
    EXPECT_EQ(w.entry.id, 0u);
    EXPECT_EQ(w.entry.device_id, 1u);
    EXPECT_EQ(cb->stop(cb->context, nullptr, &state), 0);
    EXPECT_EQ(state.phase, 0u);
    auto d = done();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].status, 3u);
    EXPECT_EQ(d[0].section_nr, 2);
    EXPECT_EQ(cb->get_state(cb->context, &state), 0);
    // A start of -1 marks that nothing is running, as 0 would be a possible time.
    EXPECT_EQ(state.start, -1);
}

// The running check is the running device, not the section owner: a controller at bus address 0
// waters as any other, and an entry due meanwhile waits.
TEST_F(WaterManager, WateringOfAControllerAtAddress0KeepsTheNextEntryWaiting) {
    device(1, "R1", "ZT622", 0);
    device(4, "R2", "ZT622", 8);
    make_manager();
    command({sub(VQX_WATER_ADD, int32_t(k_cw_now), 1, 0, 0, 5, 0),
             sub(VQX_WATER_ADD, int32_t(k_cw_now), 4, 0, 0, 5, 1)});
    step();
    // Owner 0 is also what the idle state shows, so only the phase tells here that a watering
    // runs.
    EXPECT_EQ(manager_->state().owner, 0);
    EXPECT_EQ(manager_->state().phase, 2u);
    for (int i = 0; i < 4; ++i) step();
    EXPECT_TRUE(starts("R2").empty());
    // The fifth second ends the watering of R1; the entry of R2, due since the beginning, starts
    // one step later.
    step();
    ASSERT_EQ(done().size(), 1u);
    step();
    EXPECT_EQ(starts("R2").size(), 1u);
}

// A done record the database does not take is in the control log with its fields.
TEST_F(WaterManager, DoneRecordThatCannotBeWrittenIsLogged) {
    device(1, "R1", "ZT622", 7);
    make_manager();
    // Resetting the database after prepare() takes away the place for the done record, while the
    // manager itself stays ready to run.
    vqxs_db_reset(vqxs_db_main());
    const vqxs_col_water_callbacks_t *cb = manager_->callbacks();
    zt622_group_data_t asked{};
    asked.owner = 7;
    asked.section = 2;
    asked.amount = 30;
    zt622_group_data_t state{};
    EXPECT_EQ(cb->start(cb->context, devices_[0].get(), &asked, &state), 0);
    // stop still succeeds: the watering ends even though its record could not be stored. No step()
    // follows, so the log line has to be written during the stop itself.
    EXPECT_EQ(cb->stop(cb->context, nullptr, &state), 0);
    const std::string log = control_log();
    EXPECT_NE(log.find("watering: done record not written"), std::string::npos) << log;
    EXPECT_NE(log.find("device R1 section 2 amount type 0 amount 30 status 3"), std::string::npos)
        << log;
}

} // namespace
