// The ZT622 controller's class on the controller emulator over loopback UDP: the poll's
// identification, state and the current-data record a client decodes with the shared codec;
// name and clock kept in step; the 32 variables (the compost probes, the recirculation output
// only with its status bit); the groups' queries and what the poll sends for them; a module
// change and a failed exchange identifying again; unsupported levels polled for the identity
// only; the client commands of the table.
#include "devices/zt622.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/fifo.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device_services.h"
#include "config_home.h"
#include "vqx_test.h"
#include "devices/registry.h"
#include "devices/zt62x_group.h"
#include "modbus/modbus.h"
#include "records/device_records.h"
#include "records/k480_record.h"
#include "records/zt622_record.h"
#include "support_class_calls.h"
#include "support_device_wiring.h"
#include "zt622/zt622.h"
#include "zt622_emu.h"
#include "zt622_images.h"

namespace {

constexpr uint32_t k_zt622_now = 1700000000;

std::mutex g_zt622_vars_m;
std::map<std::string, std::pair<bool, int32_t>> g_zt622_vars;

int zt622_var_set(vqxs_vars_t *, void **, uint32_t, const char *path, const char *, uint16_t,
                  const char *, const void *value, bool valid) {
    std::lock_guard<std::mutex> hold(g_zt622_vars_m);
    int32_t v = value != nullptr ? int32_t(vqx::get_le32(static_cast<const uint8_t *>(value))) : 0;
    g_zt622_vars[path] = {valid, v};
    return 0;
}
// The measurement writes of the classes: series name and value.
std::vector<std::pair<std::string, int32_t>> g_zt622_points;
int zt622_capture(vqxdb_t *, const char *name, const char *, const void *record) {
    std::lock_guard<std::mutex> hold(g_zt622_vars_m);
    const auto *r = static_cast<const uint8_t *>(record);
    std::string n = name;
    g_zt622_points.emplace_back(n.substr(n.find('/') + 1), int32_t(vqx::get_le32(r + 4)));
    return 0;
}

const vqxs_device_var_ops_t zt622_var_ops = {zt622_var_set, nullptr, nullptr, nullptr};

class ZT622Class : public vqx_test::transports_test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(10000, k_zt622_now, 0);
        vqxs_device_set_var_ops(&zt622_var_ops);
        std::lock_guard<std::mutex> hold(g_zt622_vars_m);
        g_zt622_vars.clear();
    }
    void TearDown() override {
        close();
        vqxs_device_set_var_ops(nullptr);
        sys_fake_clock_remove();
    }

    void start(uint32_t level, const char *name = "ROOM 7") {
        emu_ = std::make_unique<vqx_test::zt622_emu>(level, true, 7);
        emu_->put32(ZT622_BLOCK_STATUS, 0, k_zt622_now);
        emu_->put8(ZT622_BLOCK_CONTROLLER, 2, 7);
        if (level >= 5) {
            // The name the controller has, so that only a changed name is written.
            std::vector<uint8_t> ctl = emu_->block(ZT622_BLOCK_CONTROLLER);
            for (size_t i = 0; name[i] != 0 && i < 16; ++i)
                emu_->put8(ZT622_BLOCK_CONTROLLER, uint32_t(3 + i), uint8_t(name[i]));
        }
        ASSERT_EQ(0, emu_->start_udp()) << emu_->slave().error();
        path_ = emu_->inet_path();
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        cfg_init(&tree_);
        ASSERT_EQ(cfg_set_int_at(&tree_, "device/1", "address", 7), 0);
        ASSERT_EQ(cfg_set_string_at(&tree_, "device/1", "name", "ROOM 7"), 0);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        device_ = std::make_unique<vqxs::device>(zt622_device_query, 4, config_, nullptr, nullptr,
                                                 "Hala", "ZT622");
        ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), "ZT622", &tree_, path_.c_str()), 0);
        ASSERT_EQ(0, comm_device_open(&dev_, path_.c_str(), 0));
        started_ = true;
        // Failures end after one wait, long enough for the emulator to answer on a loaded
        // machine.
        auto *ctx = static_cast<zt622_ctx_t *>(device_->driver_ctx);
        const uint32_t one = 1, ms = 500;
        ASSERT_EQ(0, dev_request_run<modbus_set_attempts_request>(modbus_driver, ctx->modbus, &one));
        ASSERT_EQ(0, dev_request_run<modbus_set_timeout_request>(modbus_driver, ctx->modbus, &ms));
    }
    void close() {
        if (!started_) return;
        device_->close_driver();
        device_.reset();
        comm_device_destroy(&dev_);
        emu_->stop();
        cfg_destroy(&tree_);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        started_ = false;
    }
    vqx_test::device_wiring wiring() { return {&dev_, &queue_, &node_, config_}; }
    int poll(uint32_t *next = nullptr) { return vqx_test::device_poll(*device_, wiring(), next); }
    zt622_current_t published() {
        const vqxc_device_model_t *row = vqxc_device_model_find("ZT622");
        zt622_current_t cur{};
        EXPECT_NE(row, nullptr);
        if (row != nullptr) {
            EXPECT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, row->version, &cur), 0);
        }
        return cur;
    }
    int count(uint8_t function) {
        int n = 0;
        for (const auto &r : emu_->requests()) n += r.function == function;
        return n;
    }
    std::pair<bool, int32_t> var(const std::string &name) {
        std::lock_guard<std::mutex> hold(g_zt622_vars_m);
        auto it = g_zt622_vars.find("Hala/" + name);
        return it == g_zt622_vars.end() ? std::pair<bool, int32_t>{false, -999999} : it->second;
    }
    size_t var_count() {
        std::lock_guard<std::mutex> hold(g_zt622_vars_m);
        return g_zt622_vars.size();
    }
    void publish() {
        {
            std::lock_guard<std::mutex> hold(g_zt622_vars_m);
            g_zt622_vars.clear();
        }
        ASSERT_EQ(device_->query(VQXS_QUERY_VARS, reinterpret_cast<vqxs_vars_t *>(this)), 0);
    }

    // Client command code with the request's bytes after its total length and the caller's
    // rights; the whole answer (its total length first) to *answer when given. The query's
    // result.
    int command(int32_t code, const std::vector<uint8_t> &request, uint8_t rights,
                std::vector<uint8_t> *answer = nullptr, const char *user = "anna") {
        const std::string bytes(request.begin(), request.end());
        std::string out;
        const int rc = vqx_test::run_command(*device_, code, &bytes, rights, &out, -1, user);
        if (answer != nullptr) answer->assign(out.begin(), out.end());
        return rc;
    }

    // A command whose input is the client's bytes as they stand (a firmware image).
    int raw_command(int32_t code, const std::vector<uint8_t> &bytes, uint8_t rights,
                    dev_progress_callback_t callback = nullptr, void *user = nullptr) {
        pbuf_t in, out;
        pbuf_init(&in);
        pbuf_init(&out);
        EXPECT_EQ(pbuf_assign(&in, bytes.data(), uint32_t(bytes.size())), 0);
        vqxs_device_command_t cmd{};
        cmd.code = code;
        cmd.input = &in;
        cmd.output = &out;
        cmd.rights = rights;
        cmd.user_name = "anna";
        cmd.callback = callback;
        cmd.user = user;
        const int rc = device_->query(VQXS_QUERY_COMMAND, &cmd);
        pbuf_free(&in);
        pbuf_free(&out);
        return rc;
    }

    std::unique_ptr<vqx_test::zt622_emu> emu_;
    std::string path_;
    access_queue_t queue_{};
    access_request_t node_{};
    cfg_node_t tree_{};
    comm_device_t dev_{};
    std::unique_ptr<vqxs::device> device_;
    vqxs::config *config_ = nullptr; // the engine's paths, when a test gives them
    bool started_ = false;
};

TEST_F(ZT622Class, PollPublishesTheRecordAndVariables) {
    vqxs_device_query_t query = nullptr;
    ASSERT_EQ(vqxs_device_class_resolve("ZT622", &query), 0);
    EXPECT_EQ(query, &zt622_device_query);
    ASSERT_EQ(vqxs_device_class_resolve("ZT622S", &query), 0);
    EXPECT_EQ(query, &zt622_device_query);

    start(28);
    emu_->put16(ZT622_BLOCK_STATUS, 53, 875);  // room RH
    emu_->put16(ZT622_BLOCK_STATUS, 55, 215);  // room temp
    emu_->put8(ZT622_BLOCK_STATUS, 40, 40);    // humidifier
    emu_->put8(ZT622_BLOCK_STATUS, 44, 30);    // air inlet
    emu_->put8(ZT622_BLOCK_STATUS, 180, 10);   // inputs 0 and 2: compost probes
    emu_->put8(ZT622_BLOCK_STATUS, 182, 10);
    emu_->put16(ZT622_BLOCK_STATUS, 150, 301);
    emu_->put16(ZT622_BLOCK_STATUS, 154, 302);
    emu_->put16(ZT622_BLOCK_STATUS, 94, 209);  // gas O2
    emu_->put8(ZT622_BLOCK_STATUS, 30, 12);    // CO2 source
    emu_->set_image_byte(2, 540, 0x80);        // watering section 1 valid
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(device_->status, 0u);
    const zt622_current_t cur = published();
    EXPECT_EQ(28, zt622_identity_level(&cur.identity));
    EXPECT_EQ(1, cur.status_present);
    EXPECT_EQ(875, cur.status.values[4]);
    EXPECT_EQ(7, cur.address);
    EXPECT_EQ(ZT622_NO_VALUE16, cur.status.outside_rh) << "no ZT652: the pair sent is none";
    EXPECT_EQ(0, count(109)) << "the controller has the configured name";
    EXPECT_EQ(1, cur.watering_capable);
    EXPECT_EQ(1u, vqx::get_le32(cur.watering_sections[0]));

    vqxs_zt62x_gas_state_t gas{};
    ASSERT_EQ(device_->query(VQXS_QUERY_GAS_DATA, &gas), 0);
    EXPECT_EQ(12, gas.co2_source);
    EXPECT_EQ(209, gas.o2);
    uint8_t address = 0;
    ASSERT_EQ(device_->query(VQXS_QUERY_BUS_ADDRESS, &address), 0);
    EXPECT_EQ(7, address);

    publish();
    EXPECT_EQ(var("room RH"), (std::pair<bool, int32_t>{true, 875}));
    EXPECT_EQ(var("room temp"), (std::pair<bool, int32_t>{true, 215}));
    EXPECT_EQ(var("out:humidifier"), (std::pair<bool, int32_t>{true, 40}));
    EXPECT_EQ(var("compost temp COMP#1"), (std::pair<bool, int32_t>{true, 301}));
    EXPECT_EQ(var("compost temp COMP#2"), (std::pair<bool, int32_t>{true, 302}));
    EXPECT_EQ(var("compost temp COMP#3").second, -999999);
    EXPECT_EQ(var("out:recirc air inlet").second, -999999) << "bit 30 is clear";
    EXPECT_EQ(var_count(), 32u - 4u - 1u);

    emu_->put16(ZT622_BLOCK_STATUS, 77, 0x4000); // status flags bit 30: recirculation
    ASSERT_EQ(poll(), 0);
    publish();
    EXPECT_EQ(var("out:recirc air inlet"), (std::pair<bool, int32_t>{true, 70}));
}

// A stand-in for the site's watering manager: the record it reports, the calls it got.
struct zt622_water_manager {
    zt622_group_data_t state{};
    int result = 0;
    int starts = 0, stops = 0;
    zt622_group_data_t asked{};
    vqxs_col_water_callbacks_t callbacks{
        this,
        [](void *m, zt622_group_data_t *out) {
            auto *self = static_cast<zt622_water_manager *>(m);
            *out = self->state;
            return self->result;
        },
        [](void *m, vqxs_device_t *, const zt622_group_data_t *asked, zt622_group_data_t *out) {
            auto *self = static_cast<zt622_water_manager *>(m);
            ++self->starts;
            self->asked = *asked;
            *out = self->state;
            return 0;
        },
        [](void *m, void *, zt622_group_data_t *out) {
            auto *self = static_cast<zt622_water_manager *>(m);
            ++self->stops;
            *out = self->state;
            return 0;
        }};
};

// The watering exchange: what the controller asks for goes to the manager, and the manager's
// record goes to the controller when it concerns this controller (bus address 7) or a start it
// asked for; the record keeps the watering's state.
TEST_F(ZT622Class, WateringExchangeWithTheManager) {
    start(28);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(0, count(111)) << "no manager yet";
    zt622_water_manager manager;
    ASSERT_EQ(device_->query(VQXS_QUERY_WATER_LINK, &manager.callbacks), 0);
    emu_->put16(ZT622_BLOCK_STATUS, 77, 0x0200); // status flags bit 25: the watering output
    const struct {
        const char *what;
        uint16_t second_flags;    // 0x1000 the controller asks, 0x0800 to start, 0x2000 pump on
        uint8_t owner;            // the section owner in the manager's record
        uint8_t asked_command;    // of the controller's own watering record
        int written_command;      // -1: nothing written
        int starts, stops;
    } cases[] = {
        {"no watering anywhere", 0x2000, 255, 0, -1, 0, 0},
        {"another controller's watering", 0, 9, 0, -1, 0, 0},
        {"this controller's watering", 0, 7, 0, 0, 0, 0},
        {"the controller asks to start", 0x1800, 255, 2, 2, 1, 0},
        {"a start the controller's record does not hold", 0x1800, 255, 0, -1, 0, 0},
        {"the controller asks to stop", 0x1000, 9, 0, 1, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        manager.starts = manager.stops = 0;
        manager.state = zt622_group_data_t{};
        manager.state.owner = c.owner;
        manager.state.phase = 2;
        manager.state.section = 3;
        manager.state.amount = 120;
        manager.state.done = 30;
        manager.state.progress = 25;
        emu_->put16(ZT622_BLOCK_STATUS, 81, c.second_flags);
        std::vector<uint8_t> own(21, 0);
        own[1] = 19;
        own[9] = c.asked_command;
        own[10] = 7;
        emu_->set_watering(own);
        emu_->clear_requests();
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(c.written_command < 0 ? 0 : 1, count(111));
        if (c.written_command >= 0) {
            const auto written = emu_->watering_written();
            ASSERT_GE(written.size(), 12u);
            EXPECT_EQ(c.written_command, written[9]);
            EXPECT_EQ(c.owner, written[10]);
            EXPECT_EQ(3, written[11]);
        }
        EXPECT_EQ(c.starts, manager.starts);
        EXPECT_EQ(c.stops, manager.stops);
        if (c.starts != 0) {
            EXPECT_EQ(7, manager.asked.owner);
        }
        const zt622_current_t cur = published();
        EXPECT_EQ(1, cur.watering_capable);
        EXPECT_EQ(1, cur.watering_output);
        EXPECT_EQ((c.second_flags & 0x2000) != 0 ? 1 : 0, cur.pump_output);
        if (c.written_command >= 0) {
            EXPECT_EQ(c.owner == 7 ? 2u : 0u, cur.watering_phase);
            EXPECT_EQ(3, cur.watering_section);
            EXPECT_EQ(120, cur.watering_amount);
            EXPECT_EQ(30, cur.watering_done);
            EXPECT_EQ(25, cur.watering_progress);
        }
    }
    // A manager that fails: the poll reports it and starts again from the identity.
    manager.result = VQXS_E_INTERNAL;
    EXPECT_NE(0, poll());
    EXPECT_NE(0u, device_->status);
    manager.result = 0;
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(0u, device_->status);
}

// The state read takes the external sensors and the I/O configuration only while clients ask
// for them (request bits 0 and 2, which lapse 10 s after the last request).
TEST_F(ZT622Class, ClientsDemandTheSensorsAndTheIoConfiguration) {
    start(28);
    auto state_mask = [&] {
        emu_->clear_requests();
        EXPECT_EQ(poll(), 0);
        uint8_t mask = 0;
        for (const auto &r : emu_->requests())
            if (r.function == 100 && !r.data.empty()) mask = uint8_t(mask | r.data[0]);
        return mask;
    };
    const uint8_t asked = ZT622_BLOCK_SENSORS | ZT622_BLOCK_IO_CONFIG;
    EXPECT_EQ(0, state_mask() & asked);
    EXPECT_EQ(ZT622_BLOCK_STATUS | ZT622_BLOCK_CONTROLLER, state_mask() & 0x05);
    device_->request_client_flags(1u << 0);
    EXPECT_EQ(ZT622_BLOCK_SENSORS, state_mask() & asked);
    EXPECT_EQ(1, published().sensors_present);
    device_->request_client_flags(1u << 2);
    EXPECT_EQ(asked, state_mask() & asked);
    EXPECT_EQ(1, published().io_present);
    sys_fake_clock_advance(VQXS_DEVICE_CLIENT_FLAG_MS);
    state_mask(); // the poll that finds the requests lapsed
    EXPECT_EQ(0, state_mask() & asked);
    EXPECT_EQ(0, published().sensors_present);
}

TEST_F(ZT622Class, NameClockAndTheGroupsValues) {
    start(28, "OLD");
    device_->auto_sync_clock = 1;
    emu_->put32(ZT622_BLOCK_STATUS, 0, k_zt622_now - 3600);
    emu_->put8(ZT622_BLOCK_STATUS, 103, 20); // the heat-pump value the controller holds
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(1, count(109));
    EXPECT_EQ(0, std::memcmp(emu_->block(ZT622_BLOCK_CONTROLLER).data() + 3, "ROOM 7", 6));
    const uint32_t set = uint32_t(emu_->slave().holding(0)) << 16 | emu_->slave().holding(1);
    EXPECT_EQ(k_zt622_now, set);
    EXPECT_EQ(0, emu_->slave().holding(9)) << "the first poll takes the controller's value";

    uint8_t hp = 35;
    ASSERT_EQ(device_->query(VQXS_QUERY_HEAT_PUMP, &hp), 0);
    zt622_floor_hum_t floor{};
    floor.bytes[11] = 1; // the valve request
    ASSERT_EQ(device_->query(VQXS_QUERY_FLOOR_HUM, &floor), 0);
    uint32_t gas_time = 0x10005;
    ASSERT_EQ(device_->query(VQXS_QUERY_GAS_TIME, &gas_time), 0);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(35, emu_->slave().holding(9));
    EXPECT_EQ(1, emu_->slave().holding(11));
    const zt622_current_t cur = published();
    EXPECT_EQ(5, cur.gas_time);
    EXPECT_EQ(1, cur.floor_hum.bytes[11]);
}

TEST_F(ZT622Class, FailuresAndModuleChangesIdentifyAgain) {
    start(21);
    ASSERT_EQ(poll(), 0);
    emu_->clear_requests();
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(0, count(0x2B)) << "identified once";

    emu_->slave().script_silence(1);
    EXPECT_NE(poll(), 0);
    EXPECT_NE(device_->status, 0u);
    emu_->clear_requests();
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(2, count(0x2B));
    EXPECT_EQ(device_->status, 0u);

    emu_->clear_requests();
    emu_->put8(ZT622_BLOCK_CONTROLLER, 0, ZT622_CTL_FD_MODULE);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(2, count(100)) << "a module came: the poll starts again";
    EXPECT_EQ(1, published().identity.fd_present);
}

TEST_F(ZT622Class, UnsupportedLevelsAreIdentifiedOnly) {
    for (uint32_t level : {0u, 35u}) {
        SCOPED_TRACE(level);
        start(level);
        ASSERT_EQ(poll(), 0);
        ASSERT_EQ(poll(), 0);
        EXPECT_EQ(0, count(100));
        const zt622_current_t cur = published();
        EXPECT_EQ(level == 0 ? 1u : 2u, cur.identity.support);
        EXPECT_EQ(0, device_->firmware_ok);
        publish();
        EXPECT_EQ(var_count(), 0u);
        close();
    }
}

TEST_F(ZT622Class, ClientCommands) {
    start(28);
    struct row {
        int32_t code;
        uint32_t rights;
        bool with_value;
        uint32_t value;
        int result;
    } rows[] = {
        {6, VQXS_RIGHT_CONFIGURE, true, 0x11223344u, 0},
        {6, VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE, true, 1u, 0x3000000E},
        {11, VQXS_RIGHT_CONFIGURE, false, 0, 0},
        {23, VQXS_RIGHT_OPERATE, true, 0x01020304u, 0},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.code);
        std::vector<uint8_t> value;
        if (r.with_value) {
            value.resize(4);
            vqx::put_le32(value.data(), r.value);
        }
        EXPECT_EQ(command(r.code, value, r.rights), r.result);
    }
    EXPECT_EQ(0x1122, emu_->slave().holding(0));
    EXPECT_EQ(0x3344, emu_->slave().holding(1));
    EXPECT_EQ(1, emu_->log_clears());
    ASSERT_FALSE(emu_->requests().empty());
    EXPECT_EQ(112, emu_->requests().back().function);
    EXPECT_EQ(std::vector<uint8_t>({1, 2, 3, 4}), emu_->requests().back().data);
}

} // namespace

namespace {

// The log catch-up: one record a poll, written into the series of the data cache, the next
// poll asked for at once while the controller holds more, the progress in per mille.
class ZT622Log : public ZT622Class {
  protected:
    void SetUp() override {
        ZT622Class::SetUp();
        ASSERT_EQ(vqxdb_global_init(), 0);
        vqxs_db_reset(vqxs_db_main());
        vqxs_db_cache_init(vqxs_db_cache_main());
        const std::string location = "fdb:" + (dir_.path() / "cache_fdb.dat").string();
        ASSERT_EQ(vqxdb_open(vqxs_db_main(), location.c_str(), 0, nullptr, 0), 0);
        vqxs_device_set_data_writer(zt622_capture);
        std::lock_guard<std::mutex> hold(g_zt622_vars_m);
        g_zt622_points.clear();
    }
    void TearDown() override {
        ZT622Class::TearDown();
        vqxs_device_set_data_writer(nullptr);
        vqxs_db_reset(vqxs_db_main());
        vqxdb_global_done();
    }
    std::vector<std::pair<std::string, int32_t>> points() {
        std::lock_guard<std::mutex> hold(g_zt622_vars_m);
        auto p = g_zt622_points;
        g_zt622_points.clear();
        return p;
    }
    vqx_test::temp_dir dir_{"vqx_zt622_log_"};
};

TEST_F(ZT622Log, CatchUpWritesTheSeries) {
    start(28);
    device_->auto_log_read = 1;
    const uint32_t t0 = k_zt622_now - 600, t1 = k_zt622_now - 300;
    emu_->put32(ZT622_BLOCK_STATUS, 4, t0);
    emu_->put32(ZT622_BLOCK_STATUS, 8, t1);
    emu_->add_log(t0, vqx_test::zt622_emu::tagged(t0, {{0, 3}, {1, 215}, {14, 900}}));
    const uint32_t tm = k_zt622_now - 450;
    emu_->add_log(tm, vqx_test::zt622_emu::tagged(tm, {{2, 555}}));
    emu_->add_log(t1, vqx_test::zt622_emu::tagged(t1, {{1, 216}}));
    uint32_t next = 99;
    ASSERT_EQ(poll(&next), 0);
    EXPECT_EQ(0u, next) << "behind: the next poll at once";
    EXPECT_EQ(points(), (std::vector<std::pair<std::string, int32_t>>{
                            {"Hala/phase", 3}, {"Hala/room temp", 215}, {"Hala/CO2", 900}}));
    EXPECT_EQ(t0, device_->last_log_time);
    const int state_reads = count(100);
    ASSERT_EQ(poll(&next), 0);
    EXPECT_EQ(state_reads, count(100)) << "the catch-up poll reads the log only";
    EXPECT_EQ(0u, next);
    EXPECT_EQ(points(), (std::vector<std::pair<std::string, int32_t>>{{"Hala/room RH", 555}}));
    EXPECT_EQ(500, published().log_progress);
    ASSERT_EQ(poll(&next), 0);
    EXPECT_EQ(1000u, next);
    EXPECT_EQ(points(), (std::vector<std::pair<std::string, int32_t>>{{"Hala/room temp", 216}}));
    EXPECT_EQ(t1, device_->last_log_time);
    EXPECT_EQ(1000, published().log_progress);
    ASSERT_EQ(poll(&next), 0);
    EXPECT_TRUE(points().empty()) << "nothing new";

    device_->auto_log_read = 0;
    ASSERT_EQ(poll(&next), 0);
    EXPECT_EQ(-1, published().log_progress);
}

} // namespace

namespace {

// A set point written through its variable goes to the settings field of the active mode;
// where the mode has none, or the value is the stored one, nothing is written.
TEST_F(ZT622Class, SetPointsReachTheActiveMode) {
    start(30);
    ASSERT_EQ(poll(), 0);
    const struct {
        uint8_t mode;
        uint8_t index;
        int32_t value;
        uint32_t image_offset; // configuration image byte of the field's high half (0: none)
        bool written;
    } cases[] = {
        {1, 0, 0x0312, 173, true}, // RH of mode 1: record 392 = C 173..174
        {2, 1, 0x0415, 203, true}, // temperature of mode 2: record 422 = C 203..204
        {0, 0, 500, 0, false},     // mode 0 has no RH set point
        {4, 4, 77, 610, true},     // air flow of mode 4: record 1044 = C 610
        {1, 2, 250, 0, false},     // compost of mode 1 without bit 2 of record 389
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.index) * 10 + c.mode);
        emu_->set_image_byte(2, 6, c.mode); // the regulation mode (record 104)
        emu_->clear_requests();
        uint8_t cell[5] = {};
        vqx::put_le32(cell, uint32_t(c.value));
        const uint8_t index = c.index;
        vqxs_device_write_value_t w{cell, &index};
        ASSERT_EQ(device_->query(VQXS_QUERY_WRITE_VALUE, &w), 0);
        EXPECT_EQ(c.written ? 2 : 0, count(102));
        if (c.written && c.index == 4) {
            EXPECT_EQ(77, emu_->image_byte(2, c.image_offset));
        } else if (c.written) {
            EXPECT_EQ(uint8_t(c.value >> 8), emu_->image_byte(2, c.image_offset));
            EXPECT_EQ(uint8_t(c.value), emu_->image_byte(2, c.image_offset + 1));
        }
        // The same value again: nothing written.
        if (c.written) {
            emu_->clear_requests();
            ASSERT_EQ(device_->query(VQXS_QUERY_WRITE_VALUE, &w), 0);
            EXPECT_EQ(0, count(102));
        }
    }
    uint8_t cell[5] = {};
    const uint8_t bad = 5;
    vqxs_device_write_value_t w{cell, &bad};
    EXPECT_EQ(device_->query(VQXS_QUERY_WRITE_VALUE, &w), 0x30000002);

    // Commands 7 and 8: the record read, written back with the session's rights.
    std::vector<uint8_t> out;
    ASSERT_EQ(command(7, {}, VQXS_RIGHT_READ, &out, "ola"), 0);
    ASSERT_GE(out.size(), 1080u);
    const std::vector<uint8_t> settings(out.end() - 1080, out.end());
    EXPECT_EQ(30u, vqx::get_le32(settings.data()));
    EXPECT_EQ(command(8, settings, VQXS_RIGHT_READ, nullptr, "ola"), 0x3000000E)
        << "reading rights only";
    emu_->clear_requests();
    EXPECT_EQ(command(8, settings, VQXS_RIGHT_OPERATE, nullptr, "ola"), 0);
    EXPECT_EQ(2, count(102));
}

} // namespace

namespace {

// Commands 2 and 3 hand the client's image to the driver, which refuses it before anything is
// sent when the keys directory lacks the family's constants; the device identifies again.
TEST_F(ZT622Class, FirmwareCommands) {
    start(28);
    ASSERT_EQ(poll(), 0);
    for (int32_t code : {2, 3}) {
        SCOPED_TRACE(code);
        const std::vector<uint8_t> image(256, 0x5A);
        EXPECT_EQ(command(code, image, VQXS_RIGHT_OPERATE), 0x3000000E);
        EXPECT_NE(command(code, image, VQXS_RIGHT_CONFIGURE), 0);
        EXPECT_TRUE(emu_->firmware_frames().empty());
    }
    emu_->clear_requests();
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(1, count(100));
}

// A refused image reaches the client as the controller's own code with the driver's reason as
// its cause: an image for a module the controller lacks, an image cut short.
TEST_F(ZT622Class, FirmwareRefusalsCarryTheControllersReason) {
    vqx_test::config_home home;
    config_ = home.cfg();
    const vqx_test::zt622_firmware_keys keys(home.cfg()->settings.dir_keys);
    start(28);
    ASSERT_EQ(poll(), 0);
    const struct {
        const char *what;
        int32_t code;
        std::vector<uint8_t> image;
        int cause;
    } cases[] = {
        {"absent IO module", 2, vqx_test::zt622_module_image(keys, true, 512, 512),
         SYS_E_INVALID_DEVICE},
        {"main image cut short", 2, vqx_test::zt622_main_image(keys, 1024, 2048),
         SYS_ERROR_FILE_INVALID},
        {"broadcast image cut short", 3, vqx_test::zt622_main_image(keys, 1024, 2048),
         SYS_ERROR_FILE_INVALID},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(raw_command(c.code, c.image, VQXS_RIGHT_CONFIGURE), VQXS_E_DEVICE_CODE);
        int code = 0, kind = 0, cause = 0;
        const char *text = nullptr;
        sys_error_get(&code, &kind, &cause, &text);
        EXPECT_EQ(code, VQXS_E_DEVICE_CODE);
        EXPECT_EQ(cause, c.cause);
        EXPECT_TRUE(emu_->firmware_frames().empty());
    }
    // A whole image passes through with its own result.
    EXPECT_EQ(raw_command(2, vqx_test::zt622_main_image(keys, 1024, 1024), VQXS_RIGHT_CONFIGURE), 0);
    EXPECT_FALSE(emu_->firmware_frames().empty());
}

} // namespace

namespace {

// A client's log read tells its progress, direct or cached: the queue's start notice once, the
// share of the log read (by the records' times between the first and the last) whenever it
// changes, 100 % once as the done notice, and the end.
TEST_F(ZT622Log, ClientReadsTellTheirProgress) {
    start(28);
    const uint32_t t0 = k_zt622_now - 400;
    emu_->put32(ZT622_BLOCK_STATUS, 4, t0);
    emu_->put32(ZT622_BLOCK_STATUS, 8, t0 + 400);
    for (uint32_t at : {0u, 50u, 51u, 60u, 200u, 400u})
        emu_->add_log(t0 + at, vqx_test::zt622_emu::tagged(t0 + at, {{1, 215}}));
    using notices = std::vector<int>;
    auto record = [](void *user, int kind, int value, int, int) {
        EXPECT_EQ(ACCESS_EVENT_KIND, kind);
        static_cast<notices *>(user)->push_back(value);
        return 0;
    };
    for (int32_t code : {1001, 10}) {
        SCOPED_TRACE(code);
        device_->auto_log_read = 0;
        ASSERT_EQ(poll(), 0);
        notices seen;
        ASSERT_EQ(raw_command(code, {}, VQXS_RIGHT_READ, record, &seen), 0);
        EXPECT_EQ(seen, (notices{ACCESS_EVENT_START, 0, 12, 15, 50, ACCESS_EVENT_DONE,
                                 VQXS_EVENT_WORK_DONE}));
    }
}

// A client's direct read ends at the end of the log, and also when a faulty controller answers
// an older record again.
TEST_F(ZT622Log, DirectReadEndsWhenTimeStopsAdvancing) {
    start(28);
    device_->auto_log_read = 0;
    emu_->add_log(100, vqx_test::zt622_emu::tagged(100, {{1, 215}}));
    emu_->add_log(200, vqx_test::zt622_emu::tagged(200, {{1, 216}}));
    ASSERT_EQ(poll(), 0);
    for (bool stuck : {false, true}) {
        SCOPED_TRACE(stuck);
        emu_->log_stuck(stuck);
        emu_->clear_requests();
        std::vector<uint8_t> out;
        ASSERT_EQ(command(1001, {}, VQXS_RIGHT_READ, &out, "ola"), 0);
        EXPECT_GT(out.size(), 1000u) << "the records as a database file";
        EXPECT_EQ(stuck ? 2 : 3, count(103));
    }
}

} // namespace

namespace {

// The ZT652's current data as the controllers' outside-air step knows it: behind a 16-byte
// head, the reading's kind at byte 16 and, for kind 6, the humidity at 26 and the temperature
// at 28. Those are the places of the K480 family's 36-byte record that k480_device_last_reading
// hands over.
TEST(ZT622OutsideAir, Zt652OffsetsAgreeWithTheK480Record) {
    k480_data_t r{};
    r.kind = 6;
    r.k6.value1 = 655;
    r.k6.value2 = -123;
    uint8_t current[16 + VQXS_K480_RECORD_SIZE] = {};
    std::memcpy(current + 16, &r, sizeof r);
    EXPECT_EQ(6u, vqx::get_le32(current + 16));
    EXPECT_EQ(655, int16_t(vqx::get_le16(current + 26)));
    EXPECT_EQ(-123, int16_t(vqx::get_le16(current + 28)));
}

} // namespace
