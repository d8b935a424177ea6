// The ZT620 controller classes on the bus emulator, each device wired as the device manager
// wires it and polled as its group thread polls it, on the fake clock: identification until a
// valid application, the clock, the log download into the data cache with its series and the
// ZT620A's boil file, alarm edges armed only by a good poll, the gas block of the collectives,
// the averages, the self-tuning run and its expiry, and the firmware command's input check.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/config.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/pbuf.h"
#include "common/sys/error.h"
#include "config_home.h"
#include "db/buffered.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/registry.h"
#include "devices/zt62x_controller.h"
#include "records/device_settings.h"
#include "records/zt620a_record.h"
#include "records/zt620c_record.h"
#include "records/zt620d_record.h"
#include "records/zt620e_record.h"
#include "support_device_wiring.h"
#include "zt620/zt620a.h"
#include "zt620_emu_blocks.h"
#include "zt620_emu_fixture.h"

namespace {

// What the classes hand to the engine: device events and variables.
struct zt620_seen {
    // Guards both containers. The sinks lock it when they record, and the fixture's readers lock
    // it before they look, so a class may report from a thread other than the test's.
    std::mutex m;
    std::vector<std::pair<int32_t, int32_t>> events; // {event, state}
    // Keyed by the variable's full path, with {valid, value} as the entry. Setting a path again
    // overwrites the entry, so the map holds the latest publication and not a history.
    std::map<std::string, std::pair<bool, int32_t>> vars;
};
// The sinks are plain functions that get no pointer to the fixture, so what they record has to be
// global. SetUp empties it, which keeps one test's events out of the next.
zt620_seen g_zt620_seen;

int zt620_event_sink(vqxs_device_t *, int32_t event, int32_t, int32_t state) {
    std::lock_guard<std::mutex> hold(g_zt620_seen.m);
    // Negative event numbers are dropped here, so the vectors the tests compare hold just the
    // numbered events in the order they were raised.
    if (event >= 0) g_zt620_seen.events.emplace_back(event, state);
    return 0;
}

int zt620_var_set(vqxs_vars_t *, void **, uint32_t, const char *path, const char *, uint16_t,
                  const char *, const void *value, bool valid) {
    std::lock_guard<std::mutex> hold(g_zt620_seen.m);
    // The value is read as four little-endian bytes whatever its declared type, so a published
    // variable must point to at least four readable bytes. A null value is recorded as 0.
    int32_t v = value != nullptr ? int32_t(vqx::get_le32(static_cast<const uint8_t *>(value))) : 0;
    g_zt620_seen.vars[path] = {valid, v};
    return 0;
}

// Publishing needs just the setter. The three other operations are left null, so a class that
// called one of them would need an entry here first.
const vqxs_device_var_ops_t zt620_var_ops = {zt620_var_set, nullptr, nullptr, nullptr};

// Holds one emulated line and the devices on it. A test adds controllers to emu_, calls start(),
// creates devices with make(), then drives them with poll() and command(). Results come back three
// ways: the emulator's counters and blocks through controller() and count(), the device's record
// through published(), and the database and sinks through rows(), events() and var().
class Zt620Class : public zt620_test::emu_fixture {
  protected:
    void SetUp() override {
        emu_fixture::SetUp();
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        ASSERT_EQ(vqxdb_global_init(), 0);
        // The main database is shared by the whole process. rows() counts complete tables, so
        // samples kept from an earlier test would change the expected numbers.
        vqxs_db_reset(vqxs_db_main());
        vqxs_db_cache_init(vqxs_db_cache_main());
        std::string location = "fdb:" + home_.data("cache_fdb.dat").string();
        ASSERT_EQ(vqxdb_open(vqxs_db_main(), location.c_str(), 0, nullptr, 0), 0);
        // The lambda captures nothing, which lets it convert to the plain function pointer the
        // setter takes.
        vqxs_device_set_data_writer(
            [](vqxdb_t *db, const char *name, const char *info, const void *record) {
                return vqxdb_data_append(db, name, info, record, true);
            });
        vqxs_device_set_event_sink(zt620_event_sink);
        vqxs_device_set_var_ops(&zt620_var_ops);
        {
            std::lock_guard<std::mutex> hold(g_zt620_seen.m);
            g_zt620_seen.events.clear();
            g_zt620_seen.vars.clear();
        }
    }
    void TearDown() override {
        // Devices are stopped and closed first, while the queue, the request node, the sinks and
        // the database they were wired to still exist. Moving this below the resets would let a
        // closing device reach hooks that are already gone.
        for (auto &d : devices_) {
            d->query(VQXS_QUERY_STOP, nullptr);
            d->close_driver();
        }
        devices_.clear();
        vqxs_device_set_var_ops(nullptr);
        vqxs_device_set_event_sink(nullptr);
        vqxs_device_set_data_writer(nullptr);
        vqxs_db_reset(vqxs_db_main());
        vqxdb_global_done();
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        emu_fixture::TearDown();
    }

    // A device of the type on the line, configured with the keys given (and the address).
    vqxs::device *make(const char *type, const char *name, unsigned address,
                       std::vector<std::pair<const char *, const char *>> keys = {}) {
        vqxs_device_query_t query = nullptr;
        EXPECT_EQ(vqxs_device_class_resolve(type, &query), 0);
        // The section number and the device id both come from the current size of devices_, so the
        // first device is "device/1" with id 1 and the second "device/2" with id 2. The push_back
        // must therefore stay after both uses.
        const std::string section = "device/" + std::to_string(devices_.size() + 1);
        // Held until the function returns, because tree and node are raw pointers into the
        // configuration and are still used by the constructor and the wiring.
        vqxs::config_hold hold(home_.cfg());
        cfg_node_t *tree = hold.tree();
        EXPECT_EQ(cfg_set_string_at(tree, "site", "name", "Lab"), 0);
        EXPECT_EQ(cfg_set_string_at(tree, section.c_str(), "name", name), 0);
        EXPECT_EQ(cfg_set_int_at(tree, section.c_str(), "address", int(address)), 0);
        // Clock setting is off unless a test asks for it, so it adds no traffic to the counted
        // commands. It is written before the caller's keys so that {"auto_sync_clock", "1"} can
        // replace it.
        EXPECT_EQ(cfg_set_int_at(tree, section.c_str(), "auto_sync_clock", 0), 0);
        for (auto &[k, v] : keys)
            EXPECT_EQ(cfg_set_string_at(tree, section.c_str(), k, v), 0);
        cfg_node_t *node = cfg_find_node(tree, nullptr, section.c_str());
        auto device = std::make_unique<vqxs::device>(query, uint32_t(devices_.size() + 1),
                                                     home_.cfg(), tree, node, name, type);
        vqx_test::device_wiring w{&dev_, &queue_, &node_, home_.cfg()};
        EXPECT_EQ(vqx_test::device_wire(*device, w, type, tree, path_.c_str(), section.c_str()), 0);
        // The vector owns the device through a unique_ptr, so the raw pointer returned stays valid
        // when a later make() makes the vector grow. It ends with devices_.clear() in TearDown.
        devices_.push_back(std::move(device));
        return devices_.back().get();
    }
    int poll(vqxs::device *d, uint32_t *next = nullptr) {
        // The wiring is built afresh from the same members make() used, so each poll runs on the
        // same line, queue and request node. When next is given it receives the wait the device
        // asks for before its next poll.
        return vqx_test::device_poll(*d, {&dev_, &queue_, &node_, home_.cfg()}, next);
    }
    // A client command with the session's rights; the answer's bytes into *answer.
    int command(vqxs::device *d, int32_t code, uint8_t rights, const std::string &input,
                std::string *answer = nullptr, dev_progress_callback_t callback = nullptr,
                void *user = nullptr) {
        pbuf_t in, out;
        pbuf_init(&in);
        pbuf_init(&out);
        // An empty string becomes an input of length 0, which is what the commands without
        // parameters are given.
        EXPECT_EQ(pbuf_assign(&in, input.data(), uint32_t(input.size())), 0);
        vqxs_device_command_t c{};
        c.queue = &queue_;
        c.node = &node_;
        c.callback = callback;
        c.user = user;
        c.priority = VQXS_DEVICE_PRIORITY;
        c.code = code;
        c.input = &in;
        c.output = &out;
        c.rights = rights;
        c.user_name = "anna";
        int rc = d->query(VQXS_QUERY_COMMAND, &c);
        // The bytes are copied out before the buffers are freed. This happens for failed commands
        // too, so a caller can check that a refusal left no answer.
        if (answer != nullptr) answer->assign(reinterpret_cast<char *>(out.data), out.length);
        pbuf_free(&in);
        pbuf_free(&out);
        return rc;
    }
    // A command record as a client sends it: its total length, then the record.
    template <typename T>
    static std::string record(vqxs_record_serializer_t codec, T value, int32_t version = 0) {
        // The codec runs twice: once in size mode without a buffer to learn the length, then in
        // encode mode. The total has to go out first, so the length must be known before the
        // record is written.
        uint32_t size = 0;
        codec(nullptr, PBUF_MODE_SIZE, &value, version, &size);
        pbuf_t pb;
        pbuf_init(&pb);
        // The total counts its own four bytes: a record that encodes to 5 bytes is announced as 9.
        uint32_t total = size + 4;
        EXPECT_EQ(pbuf_field_u32(&pb, PBUF_MODE_ENCODE, &total, nullptr), 0);
        EXPECT_EQ(codec(&pb, PBUF_MODE_ENCODE, &value, version, nullptr), 0);
        std::string out(reinterpret_cast<char *>(pb.data), pb.length);
        pbuf_free(&pb);
        return out;
    }
    // The reverse of record(): it steps over the total and decodes what follows. The version is
    // fixed to the ZT620A's, so an answer of another model needs its own version here.
    template <typename T> static T answer_record(vqxs_record_serializer_t codec, const std::string &bytes) {
        pbuf_t pb;
        pbuf_init(&pb);
        EXPECT_EQ(pbuf_assign(&pb, bytes.data(), uint32_t(bytes.size())), 0);
        uint32_t total = 0;
        EXPECT_EQ(pbuf_field_u32(&pb, PBUF_MODE_DECODE, &total, nullptr), 0);
        T value{};
        EXPECT_EQ(codec(&pb, PBUF_MODE_DECODE, &value, VQXS_ZT620A_RECORD_VERSION, nullptr), 0);
        pbuf_free(&pb);
        return value;
    }
    template <typename F> void controller(unsigned address, F change) {
        // bus[address] creates an entry when the address is not there yet, so a mistyped address
        // gives a fresh controller with nothing counted instead of an error. The reference is
        // meant for use inside the callback; tests copy out what they need.
        emu_->with_bus([&](std::map<unsigned, zt620_emu::emu_controller> &bus) { change(bus[address]); });
    }
    // A running total since the controller was added. Tests either expect the accumulated number
    // or take a count beforehand and compare the difference.
    int count(unsigned address, int command) {
        int n = 0;
        controller(address, [&](zt620_emu::emu_controller &c) { n = c.count[command]; });
        return n;
    }
    // The record the device published, decoded with the shared codec.
    template <typename T> T published(vqxs::device *d, vqxs_record_serializer_t codec) {
        T value{};
        EXPECT_EQ(vqx_test::device_snapshot_decode(*d, codec, d->data_version, &value), 0);
        return value;
    }
    static int rows(const std::string &table) {
        // A missing table gives -1, so a series that was never created can be told from one that
        // exists with 0 rows.
        vqxdb_table_t *t = vqxdb_table_find(vqxs_db_main(), VQXDB_TYPE_DATA, table.c_str());
        if (t == nullptr) return -1;
        uint32_t n = 0;
        EXPECT_EQ(vqxdb_table_count_range(vqxs_db_main(), t, 0, 0x7FFFFFFF, &n), 0);
        return int(n);
    }
    static std::vector<std::pair<int32_t, int32_t>> events() {
        std::lock_guard<std::mutex> hold(g_zt620_seen.m);
        auto e = g_zt620_seen.events;
        // Reading empties the list, so each call returns what was raised since the previous one.
        // The alarm test relies on this to check poll by poll.
        g_zt620_seen.events.clear();
        return e;
    }
    static std::pair<bool, int32_t> var(const std::string &path) {
        std::lock_guard<std::mutex> hold(g_zt620_seen.m);
        auto it = g_zt620_seen.vars.find(path);
        // A path that was never published gives {false, -1}, which differs from one published with
        // a null value, whose number is 0.
        return it == g_zt620_seen.vars.end() ? std::pair<bool, int32_t>{false, -1} : it->second;
    }

    vqx_test::config_home home_;
    access_queue_t queue_{};
    access_request_t node_{};
    // Declared last and so destroyed first, before the configuration, queue and node the devices
    // point to, should any be left after TearDown.
    std::vector<std::unique_ptr<vqxs::device>> devices_;
};

constexpr uint32_t k_now = 1700000000; // the fixture's wall clock

TEST_F(Zt620Class, IdentifiesUntilTheApplicationIsValidThenReadsTheState) {
    // In the first row the first poll identifies the controller and reads its state in the same
    // pass, so three polls make 1 identification and 3 state reads. In the other two rows the
    // application is not valid, so each poll identifies again and stops there: 3 and 0.
    struct row {
        int application; // the emulator's: 1 answers, 0 none, 2 garbage
        uint8_t app_state;
        int idents, states; // after three polls
    } rows[] = {{1, 0, 1, 3}, {0, 1, 3, 0}, {2, 2, 3, 0}};
    unsigned address = 1;
    for (const row &r : rows) {
        SCOPED_TRACE(r.application);
        emu_->add(address, 'A').application = r.application;
        ++address;
    }
    start();
    address = 1;
    for (const row &r : rows) {
        vqxs::device *d = make("ZT620A", ("Klimat" + std::to_string(address)).c_str(), address);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(poll(d), 0);
        EXPECT_EQ(count(address, 249), r.idents) << r.application;
        EXPECT_EQ(count(address, 65), r.states) << r.application;
        auto data = published<zt620a_data_t>(d, vqxs_zt620a_data_serialize);
        EXPECT_EQ(data.ident.app_state, r.app_state);
        // Both kinds of bad application, state 1 for no answer and state 2 for garbage, clear the
        // flag. A state of 0 sets it.
        EXPECT_EQ(d->firmware_ok, r.app_state == 0 ? 1 : 0);
        EXPECT_EQ(d->data_version, VQXS_ZT620A_RECORD_VERSION);
        ++address;
    }
}

TEST_F(Zt620Class, ClockIsSetOnlyWhenItDiffersMoreThanTheTolerance) {
    emu_->add(1, 'A');
    start();
    vqxs::device *d = make("ZT620A", "Klimat", 1, {{"auto_sync_clock", "1"}, {"clock_sync_diff", "30"}});
    // The counts accumulate. With a tolerance of 30 s, a clock 20 s slow is left alone, 40 s fast
    // is set (1), an exact clock adds nothing (still 1) and 3600 s slow is set again (2). The
    // difference therefore counts in both directions.
    struct {
        uint32_t clock;
        int sets;
    } steps[] = {{k_now - 20, 0}, {k_now + 40, 1}, {k_now, 1}, {k_now - 3600, 2}};
    for (const auto &s : steps) {
        zt620_emu::state_head h;
        h.clock = s.clock;
        // The whole state block is replaced at each step, so the clock the device reads is the
        // step's own and does not depend on what an earlier set command left in the emulator.
        controller(1, [&](auto &c) { c.blocks["state"] = zt620_emu::state_block(zt620_emu::a8::size, h); });
        EXPECT_EQ(poll(d), 0);
        EXPECT_EQ(count(1, 71), s.sets) << s.clock;
    }
}

TEST_F(Zt620Class, LogDownloadWritesTheSeriesAndOneBoilFile) {
    emu_->add(3, 'A');
    start();
    // A device name that is no file name: the boil file still lies in the data folder.
    vqxs::device *d = make("ZT620A", "../Hala:1", 3, {{"auto_log_read", "1"}});
    const uint32_t base = k_now - 600;
    // Offsets are seconds from base. The measured values are the same in each record, so the
    // records differ just in time, phase and the skip mark, which decide where each one goes.
    auto rec = [](uint32_t offset, uint8_t phase, uint8_t skip = 0) {
        return zt620_emu::a_log_record({.offset = offset, .skip = skip, .phase = phase, .rh = 655,
                                        .t_air = 215, .t_compost = 480, .co2 = 1200,
                                        .humidifying = 40});
    };
    // Phase 2, the boil phase twice (and a skipped record between), phase 2 again, and one
    // record dated after now + 1800 s.
    std::vector<std::string> records = {rec(0, 2), rec(60, 4), rec(90, 4, 1), rec(120, 4),
                                        rec(180, 2), rec(600 + 3600, 2)};
    zt620_emu::state_head h;
    h.clock = k_now;
    h.log_first = 7;
    h.log_last = 9;
    h.log_newest = base + 180;
    controller(3, [&](auto &c) {
        c.blocks["state"] = zt620_emu::state_block(zt620_emu::a8::size, h);
        c.blocks["log"] = zt620_emu::log_block(14, base, 41, records);
    });
    uint32_t next = 0;
    ASSERT_EQ(poll(d, &next), 0); // identification, state and the log
    EXPECT_EQ(next, 0u) << "a poll that read the log asks for the next one at once";
    std::string request;
    controller(3, [&](auto &c) { request = c.blocks["log_request"]; });
    ASSERT_EQ(request.size(), 10u);
    // The first four bytes are the starting position, big-endian. It follows the device's own
    // position, which starts at 0, and not the state's log_first of 7.
    EXPECT_EQ(vqx::get_be32(reinterpret_cast<const uint8_t *>(request.data())), 1u); // from 0 + 1
    EXPECT_EQ(vqx::get_be16(reinterpret_cast<const uint8_t *>(request.data()) + 8), 2u);
    // The position now follows the log block, whose 41 is published as 42, and not the state's
    // log_last of 9. The later poll without a log read publishes 9.
    EXPECT_EQ(published<zt620a_data_t>(d, vqxs_zt620a_data_serialize).log_position, 42);
    // The newest accepted record is at base + 180. The one at base + 4200 must not move this time
    // forward, or later records with correct dates would look old.
    EXPECT_EQ(d->last_log_time, base + 180);

    // Samples pass through a write buffer, so they have to be flushed before the tables are
    // counted.
    ASSERT_EQ(vqxdb_buffer_flush(vqxs_db_main(), ""), 0);
    // Six records went in. The skipped one at offset 90 is left out, and so is the one at base +
    // 4200, which is now + 3600 and past the limit of now + 1800. Offsets 0, 60, 120 and 180
    // remain: four rows in each series.
    for (const char *series : {"faza", "RH", "T powietrza", "T podłoża", "CO2", "nawilżanie",
                               "T podłoża zadana", "CO2 zadane"})
        EXPECT_EQ(rows(std::string("Lab/../Hala:1/") + series), 4) << series;

    // One boil file, named after the first boil record's local time, closed by the record of
    // phase 2: the nvs boil start is 0 again.
    struct tm local {};
    const uint32_t boil_start = base + 60;
    // The file name uses local time, so it depends on the time zone of the machine. Computing it
    // here keeps the test independent of that zone.
    sys_localtime(&local, &boil_start);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    // Characters unfit for a file name become underscores: in "../Hala:1" the leading dot, the
    // slash and the colon are replaced, giving "_._Hala_1". The series names keep the device name
    // as configured.
    const auto boil = home_.data(std::string("gotowanie - _._Hala_1 - ") + stamp + ".fdb");
    ASSERT_TRUE(std::filesystem::exists(boil)) << boil;
    int files = 0;
    // The search starts at the configuration home's root and not at the data folder, so a file
    // written beside that folder is counted as well.
    for (const auto &e : std::filesystem::recursive_directory_iterator(home_.root()))
        files += e.path().filename().string().rfind("gotowanie", 0) == 0 ? 1 : 0;
    EXPECT_EQ(files, 1) << "one file, and none outside the data folder";
    {
        cfg_node_t *nvs = vqxs_config_lock_nvs(home_.cfg());
        // The default of -1 tells a missing key from a stored 0. The device must have written the
        // 0 itself when the boil phase ended.
        EXPECT_EQ(cfg_get_int_at(nvs, "zt620/03", "boil-time", -1), 0);
        vqxs_config_unlock_nvs(home_.cfg());
    }
    vqxdb_t file;
    vqxdb_init(&file);
    ASSERT_EQ(vqxdb_open(&file, ("fdb:" + boil.string()).c_str(), 0, nullptr, 0), 0);
    for (const char *series : {"RH", "T powietrza", "T podłoża"}) {
        vqxdb_table_t *t = vqxdb_table_find(&file, VQXDB_TYPE_DATA, (std::string("Lab/../Hala:1/") + series).c_str());
        ASSERT_NE(t, nullptr) << series;
        uint32_t n = 0;
        EXPECT_EQ(vqxdb_table_count_range(&file, t, 0, 0x7FFFFFFF, &n), 0);
        // The two rows are the boil records at offsets 60 and 120. The skipped one at 90 is not
        // written, and the phase 2 record at 180 closes the file without being added to it.
        EXPECT_EQ(n, 2u) << series;
    }
    vqxdb_close(&file);

    // Nothing new: no log read, the position is the state's last one.
    ASSERT_EQ(poll(d, &next), 0);
    EXPECT_EQ(count(3, 73), 1);
    EXPECT_EQ(next, 1000u);
    EXPECT_EQ(published<zt620a_data_t>(d, vqxs_zt620a_data_serialize).log_position, 9);
}

TEST_F(Zt620Class, AlarmEdgesComeOnlyAfterAGoodPollArmedThem) {
    emu_->add(4, 'A');
    start();
    vqxs::device *d = make("ZT620A", "Klimat", 4);
    // With a single attempt, the one negative acknowledgement injected below is enough to fail a
    // poll. With more attempts a retry could succeed, and the failure path would not be tested.
    static_cast<zt620_comm_t *>(d->driver_ctx)->attempts = 1;
    // Builds a default state block where just the alarm word differs, so any event that follows
    // comes from the bits given.
    auto alarms = [&](uint16_t bits) {
        controller(4, [&](auto &c) {
            std::string s = zt620_emu::state_block(zt620_emu::a8::size, {});
            zt620_emu::put16(s, zt620_emu::a8::alarms, bits);
            c.blocks["state"] = s;
        });
    };
    using ev = std::vector<std::pair<int32_t, int32_t>>;
    alarms(0x0001 | 0x1000); // bit 4096 is no alarm of the ZT620A
    ASSERT_EQ(poll(d), 0);   // identified and read, not yet armed
    EXPECT_EQ(events(), ev{});
    ASSERT_EQ(poll(d), 0);
    EXPECT_EQ(events(), ev{}) << "bits already set raise nothing";
    alarms(0x0400 | 0x0002);
    ASSERT_EQ(poll(d), 0);
    // The word goes from 0x1001 to 0x0402. Bit 1 falls, giving {1, 0}; bits 2 and 1024 rise,
    // giving {2, 1} and {1024, 1}. The event number is the bit's value and the order is ascending.
    // Bit 4096 falls too, but has no event.
    EXPECT_EQ(events(), (ev{{1, 0}, {2, 1}, {1024, 1}}));

    // A failed poll; the next good one is not armed yet: what changed meanwhile raises nothing.
    emu_->set_fault(4, zt620_emu::emu_fault::negative_ack, 1);
    EXPECT_NE(poll(d), 0);
    EXPECT_NE(d->status, 0u);
    alarms(0x0008);
    ASSERT_EQ(poll(d), 0);
    EXPECT_EQ(events(), ev{});
    alarms(0x0000);
    ASSERT_EQ(poll(d), 0);
    // The poll after the failure raised nothing, yet its word 0x0008 became the new basis for
    // comparison. So just bit 8 is seen to fall now, and the loss of 0x0402 during the failure is
    // not reported late.
    EXPECT_EQ(events(), (ev{{8, 0}}));

    // The event texts of the table's bits.
    char text[160];
    // One request is used for three questions: the text of event 1024, then with kind 5 its sound
    // file, then an event outside the table. The last still succeeds and gives an empty string, so
    // callers must check the text and not the result code.
    vqxs_device_event_text_t t{0, 1024, 0, 0, 1, text, int32_t(sizeof text)};
    ASSERT_EQ(d->query(VQXS_QUERY_EVENT_TEXT, &t), 0);
    EXPECT_STREQ(text, "Klimat - alarm stezenia CO2\nwlaczenie alarmu");
    t.kind = 5;
    ASSERT_EQ(d->query(VQXS_QUERY_EVENT_TEXT, &t), 0);
    EXPECT_STREQ(text, "alarm-zt620a-co2.wav");
    t.event = 4096;
    ASSERT_EQ(d->query(VQXS_QUERY_EVENT_TEXT, &t), 0);
    EXPECT_STREQ(text, "");
}

TEST_F(Zt620Class, GasBlockAndGroupTimeReachTheCollectives) {
    emu_->add(5, 'A');
    emu_->add(6, 'C').layout = 1;
    start();
    vqxs::device *a = make("ZT620A", "KlimatA", 5);
    vqxs::device *c = make("ZT620C", "KlimatC", 6);
    controller(5, [&](auto &k) {
        std::string s = zt620_emu::state_block(zt620_emu::a8::size, {});
        zt620_emu::put8(s, zt620_emu::a8::gas_status, 0x03); // request, internal valve
        zt620_emu::put8(s, zt620_emu::a8::co2_source, 6);
        zt620_emu::put8(s, zt620_emu::a8::measure, 12);
        zt620_emu::put16(s, zt620_emu::a8::gas_co2, 950);
        k.blocks["state"] = s;
    });
    controller(6, [&](auto &k) {
        std::string s = zt620_emu::c::state({});
        zt620_emu::put8(s, zt620_emu::c::gas_status, 0x08); // external valve
        zt620_emu::put8(s, zt620_emu::c::ext_inlet, 6);
        zt620_emu::put16(s, zt620_emu::c::gas_o2, 209);
        k.blocks["state"] = s;
    });
    uint8_t address = 0;
    vqxs_zt62x_gas_state_t gas{};
    EXPECT_EQ(a->query(VQXS_QUERY_BUS_ADDRESS, &address), 0);
    EXPECT_EQ(address, 5);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(poll(a), 0);
        ASSERT_EQ(poll(c), 0);
    }
    ASSERT_EQ(a->query(VQXS_QUERY_GAS_DATA, &gas), 0);
    EXPECT_EQ(gas.co2_source, 6);
    // The controller's byte holds 12 and the collective gets 120, so the value is multiplied by
    // ten on the way.
    EXPECT_EQ(gas.measure_time, 120u);
    EXPECT_EQ(gas.request, 1);
    // The status 0x03 is split in two: bit 0x01 becomes request and bit 0x02 gives valve state 1.
    // For the ZT620C below, bit 0x08 gives valve state 2.
    EXPECT_EQ(gas.valve_state, 1u);
    EXPECT_EQ(gas.co2, 950);
    // -32768 marks a gas the model does not supply. The ZT620A gives CO2 without O2 and the ZT620C
    // the reverse, so a collective must test for this value before it calculates.
    EXPECT_EQ(gas.o2, -32768);
    ASSERT_EQ(c->query(VQXS_QUERY_GAS_DATA, &gas), 0);
    EXPECT_EQ(gas.ext_inlet_source, 6);
    EXPECT_EQ(gas.valve_state, 2u);
    EXPECT_EQ(gas.co2, -32768);
    EXPECT_EQ(gas.o2, 209);

    uint32_t left = 77;
    // This query carries a value into the device: the collective hands over the remaining 77, and
    // the record published by the next poll shows it.
    ASSERT_EQ(a->query(VQXS_QUERY_GAS_TIME, &left), 0);
    ASSERT_EQ(poll(a), 0);
    EXPECT_EQ(published<zt620a_data_t>(a, vqxs_zt620a_data_serialize).state.gas_time_left, 77);

    // The ZT620D and ZT620E belong to no collective.
    emu_->add(7, 'D').layout = 1;
    vqxs::device *dd = make("ZT620D", "KlimatD", 7);
    EXPECT_EQ(dd->query(VQXS_QUERY_BUS_ADDRESS, &address), int(VQXS_E_NOT_SUPPORTED));
}

TEST_F(Zt620Class, AveragesTakeTheNewestSamplesOfTheRing) {
    emu_->add(8, 'A');
    start();
    vqxs::device *d = make("ZT620A", "Klimat", 8);
    auto averages = [&](uint32_t n) {
        std::string out;
        EXPECT_EQ(command(d, 1000, VQXS_RIGHT_READ,
                          record(vqxs_zt620a_averages_request_serialize, zt620a_averages_request_t{n}),
                          &out),
                  0);
        return answer_record<zt620a_averages_t>(vqxs_zt620a_averages_serialize, out);
    };
    EXPECT_EQ(averages(0).samples, 0) << "an empty ring";
    // Heating 10, 20, 30, 40, 51 % in five polls; fresh air always 100 %.
    for (unsigned heating : {10u, 20u, 30u, 40u, 51u}) {
        controller(8, [&](auto &c) {
            std::string s = zt620_emu::state_block(zt620_emu::a8::size, {});
            zt620_emu::put8(s, zt620_emu::a8::heating, heating);
            // The byte four places after humidifying is fresh air, which comes back as average[6].
            // Heating is average[0], and average[1] stays 0 because its byte was not set.
            zt620_emu::put8(s, zt620_emu::a8::humidifying + 4, 100);
            c.blocks["state"] = s;
        });
        ASSERT_EQ(poll(d), 0);
    }
    // Asking for 10 with five samples in the ring averages all five: 151 / 5 = 30.2, so 30. Zero
    // also means the whole ring. Two takes 40 and 51, and 45.5 is rounded up to 46. One gives the
    // newest sample, 51.
    struct {
        uint32_t n;
        uint8_t heating;
    } cases[] = {{10, 30}, {0, 30}, {2, 46}, {1, 51}};
    for (const auto &c : cases) {
        zt620a_averages_t a = averages(c.n);
        // samples is the number held in the ring, not the number averaged, so it is 5 even when
        // one sample was asked for.
        EXPECT_EQ(a.samples, 5) << c.n;
        EXPECT_EQ(a.average[0], c.heating) << c.n;
        EXPECT_EQ(a.average[6], 100) << c.n;
        EXPECT_EQ(a.average[1], 0) << c.n;
    }
}

TEST_F(Zt620Class, SelfTuningEndsOnceByExpiryAndAgainByTheEndCommand) {
    emu_->add(9, 'A');
    start();
    vqxs::device *d = make("ZT620A", "Klimat", 9);
    ASSERT_EQ(poll(d), 0);
    auto begin = [&](uint32_t seconds, uint8_t mode, std::string *out) {
        return command(d, 1001, VQXS_RIGHT_CONFIGURE,
                       record(vqxs_zt620a_tuning_start_serialize, zt620a_tuning_start_t{seconds, mode}),
                       out);
    };
    std::string out;
    ASSERT_EQ(begin(60, 2, &out), 0);
    auto answer = answer_record<zt620a_tuning_answer_t>(vqxs_zt620a_tuning_answer_serialize, out);
    EXPECT_EQ(answer.state, 2);
    EXPECT_EQ(answer.counter, 1);
    EXPECT_EQ(count(9, 67), 1) << "the settings were read to be kept";
    EXPECT_EQ(begin(60, 2, nullptr), int(VQXS_E_INTERNAL)) << "a second run is refused";

    ASSERT_EQ(poll(d), 0);
    // Command 69 writes the settings. The run still has time left, so this poll must not send it.
    EXPECT_EQ(count(9, 69), 0);
    // The clock advances in milliseconds: 61000 puts the run of 60 s one second past its end
    // without real waiting.
    sys_fake_clock_advance(61000);
    ASSERT_EQ(poll(d), 0);
    EXPECT_EQ(count(9, 69), 1) << "the saved settings go back once the time is over";
    ASSERT_EQ(poll(d), 0);
    EXPECT_EQ(count(9, 69), 1);
    auto data = published<zt620a_data_t>(d, vqxs_zt620a_data_serialize);
    EXPECT_EQ(data.tuning_state, 2) << "the state stays until the end command";
    // Expiry restored the settings but left the state at 2, so a new run is still refused until
    // the end command arrives.
    EXPECT_EQ(begin(60, 1, nullptr), int(VQXS_E_INTERNAL));

    ASSERT_EQ(command(d, 1002, VQXS_RIGHT_CONFIGURE, ""), 0);
    // The end command writes the saved settings once more, although the expiry had already done
    // so; hence 2.
    EXPECT_EQ(count(9, 69), 2);
    ASSERT_EQ(poll(d), 0);
    data = published<zt620a_data_t>(d, vqxs_zt620a_data_serialize);
    EXPECT_EQ(data.tuning_state, 5);
    // The counter moved to 1 at the start and to 2 at the end command. The expiry between them did
    // not change it.
    EXPECT_EQ(data.tuning_counter, 2);
    ASSERT_EQ(command(d, 1002, VQXS_RIGHT_CONFIGURE, ""), 0);
    EXPECT_EQ(count(9, 69), 2) << "an idle end writes nothing";
    // The device is idle again here, so the refusal can come just from the missing configure
    // right. During a run the same start would fail with VQXS_E_INTERNAL instead.
    EXPECT_EQ(command(d, 1001, VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE,
                      record(vqxs_zt620a_tuning_start_serialize, zt620a_tuning_start_t{60, 1})),
              int(VQXS_E_ACCESS_DENIED));
}

TEST_F(Zt620Class, CommandsRunWithTheRightsOfTheirRows) {
    emu_->add(11, 'A');
    start();
    vqxs::device *d = make("ZT620A", "Klimat", 11);
    ASSERT_EQ(poll(d), 0);
    const uint8_t r = VQXS_RIGHT_READ, w = VQXS_RIGHT_OPERATE, s = VQXS_RIGHT_CONFIGURE;
    // The counts accumulate over the rows, and each refused row stands before the permitted one
    // with the same code. The 0 in the refused row thus shows that rights are checked before
    // anything is sent.
    struct {
        int32_t code;
        uint8_t rights;
        int result;
        int emulator_command; // what reached the controller (0: nothing counted)
        int sent;
    } rows[] = {
        {14, uint8_t(r | w), VQXS_E_ACCESS_DENIED, 81, 0},
        {14, s, 0, 81, 1}, // the initialisation, with its pause (the fake clock's)
        {12, uint8_t(r | w), VQXS_E_ACCESS_DENIED, 75, 0},
        {12, s, 0, 75, 1},
        {7, r, 0, 65, 2}, // the poll's and the command's
        {8, r, 0, 67, 1},
        {13, s, int(VQXS_E_QUERY), 0, 0}, // outside air is no client command
    };
    for (const auto &row : rows) {
        EXPECT_EQ(command(d, row.code, row.rights, ""), row.result) << row.code;
        if (row.emulator_command != 0) {
            EXPECT_EQ(count(11, row.emulator_command), row.sent) << row.code;
        }
    }
}

// The ZT620B has no functions of its own: a client's function is one of the built-in ones,
// with the rights of its row, or refused as unknown; nothing reaches the controller, and its
// poll reads nothing.
TEST_F(Zt620Class, Zt620bServesTheBuiltInFunctionsAndRefusesEveryOtherUnsent) {
    emu_->add(12, 'B');
    start();
    vqxs::device *d = make("ZT620B", "Rezerwa", 12);
    ASSERT_EQ(poll(d), 0);
    const uint8_t r = VQXS_RIGHT_READ, w = VQXS_RIGHT_OPERATE, s = VQXS_RIGHT_CONFIGURE;
    // With every right granted, a VQXS_E_QUERY result means the function is unknown to the class
    // and not that a right is missing.
    const uint8_t all = uint8_t(r | w | s);
    struct {
        int32_t code;
        uint8_t rights;
        int result;
        bool answered; // an answer record came back
    } rows[] = {
        {ZT62X_REQ_IDENT, all, int(VQXS_E_QUERY), false},
        {ZT62X_REQ_FIRMWARE, all, int(VQXS_E_QUERY), false},
        {ZT62X_REQ_CLOCK_SET, all, int(VQXS_E_QUERY), false},
        {ZT620A_REQ_STATE, all, int(VQXS_E_QUERY), false},
        {ZT620A_REQ_SETTINGS_READ, all, int(VQXS_E_QUERY), false},
        {ZT620A_REQ_SETTINGS_WRITE, all, int(VQXS_E_QUERY), false},
        {ZT620A_REQ_LOG_READ, all, int(VQXS_E_QUERY), false},
        {ZT620A_REQ_CLOCK_SET, all, int(VQXS_E_QUERY), false},
        {ZT620A_REQ_LOG_ERASE, all, int(VQXS_E_QUERY), false},
        {ZT620A_REQ_INIT, all, int(VQXS_E_QUERY), false},
        {VQXS_DEVICE_CMD_COMM_READ, uint8_t(r | w), VQXS_E_ACCESS_DENIED, false},
        {VQXS_DEVICE_CMD_COMM_READ, s, 0, true},
        {VQXS_DEVICE_CMD_LOG_READ, s, 0, true},
    };
    for (const auto &row : rows) {
        // Created anew for each row, so an answer left from the previous command cannot pass for
        // this one's.
        std::string answer;
        EXPECT_EQ(command(d, row.code, row.rights, "", &answer), row.result) << row.code;
        EXPECT_EQ(!answer.empty(), row.answered) << row.code;
    }
    std::string answer;
    ASSERT_EQ(command(d, VQXS_DEVICE_CMD_COMM_READ, s, "", &answer), 0);
    pbuf_t pb;
    pbuf_init(&pb);
    ASSERT_EQ(pbuf_assign(&pb, answer.data(), uint32_t(answer.size())), 0);
    // The answer starts with its total length, which has to be read first to bring the buffer to
    // the record itself.
    uint32_t total = 0;
    vqxs_device_comm_settings_t comm{};
    EXPECT_EQ(pbuf_field_u32(&pb, PBUF_MODE_DECODE, &total, nullptr), 0);
    EXPECT_EQ(vqxs_device_comm_settings_serialize(&pb, PBUF_MODE_DECODE, &comm,
                                                  VQXS_DEVICE_BUILTIN_VERSION, nullptr),
              0);
    pbuf_free(&pb);
    EXPECT_EQ(comm.auto_sync_clock, 0) << "the device's own key";
    EXPECT_TRUE(emu_->headers().empty()) << "nothing was sent on the line";
    // Preset to 0xFF so that the 0 checked below must have been written by the query. The device
    // was configured with address 12, yet this class reports 0.
    uint8_t address = 0xFF;
    EXPECT_EQ(d->query(VQXS_QUERY_BUS_ADDRESS, &address), 0);
    EXPECT_EQ(address, 0);
}

// What the firmware command's progress saw of the device's record.
struct zt620_firmware_watch {
    vqxs::device *device;
    // Starts at -1, so a progress callback that was never called fails the test instead of looking
    // like application state 0.
    int app_state = -1;
};
int zt620_firmware_progress(void *user, int, int, int, int) {
    auto *w = static_cast<zt620_firmware_watch *>(user);
    // The record is read under the device's lock, since the command is changing the same record
    // while it reports progress. Each call overwrites the value, so the last one seen remains. The
    // cast fits the ZT620A's record alone.
    vqxs_device_lock(w->device);
    w->app_state = static_cast<zt620a_data_t *>(w->device->data_record())->ident.app_state;
    vqxs_device_unlock(w->device);
    return 0;
}

TEST_F(Zt620Class, FirmwareTakesExactlyTheWholeImageAndShowsState3) {
    emu_->add(10, 'A');
    start();
    vqxs::device *d = make("ZT620A", "Klimat", 10);
    ASSERT_EQ(poll(d), 0);
    // An empty image, a short one, one byte less and one byte more than the 65536 required: the
    // size must match exactly, because a shorter image is not padded and a longer one is not cut.
    for (size_t size : {size_t(0), size_t(100), size_t(65535), size_t(65537)}) {
        EXPECT_EQ(command(d, 5, VQXS_RIGHT_CONFIGURE, std::string(size, 'x')), int(VQXS_E_INTERNAL))
            << size;
        int code = 0, kind = 0, system = 0;
        const char *text = nullptr;
        sys_error_get(&code, &kind, &system, &text);
        EXPECT_EQ(system, 87) << size;
    }
    std::string sent;
    controller(10, [&](auto &c) { sent = c.flash_image; });
    EXPECT_TRUE(sent.empty()) << "nothing reached the controller";
    // The size is right this time, so the refusal comes from the operate right not being enough
    // for this command.
    EXPECT_EQ(command(d, 5, VQXS_RIGHT_OPERATE, std::string(65536, 'x')), int(VQXS_E_ACCESS_DENIED));

    std::string image(65536, '\0');
    // The low byte of i * 7 runs through all 256 values before it repeats, so shifted or lost
    // bytes show in the comparison. Two exchanged blocks of 256 bytes would not, since the pattern
    // is the same in each.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = char(i * 7);
    zt620_firmware_watch watch{d};
    ASSERT_EQ(command(d, 5, VQXS_RIGHT_CONFIGURE, image, nullptr, zt620_firmware_progress, &watch), 0);
    EXPECT_EQ(watch.app_state, 3) << "the application state while the image is replaced";
    controller(10, [&](auto &c) { sent = c.flash_image; });
    EXPECT_EQ(sent.substr(0, 65536), image);
    // Taken after the update, so the difference below counts just what the next poll sends.
    const int idents = count(10, 249);
    ASSERT_EQ(poll(d), 0);
    EXPECT_EQ(count(10, 249), idents + 1) << "identified again after the update";
}

// Every model's poll on the emulator: its record as clients decode it, its variables and its
// logged series.
TEST_F(Zt620Class, EachModelPublishesItsRecordVariablesAndSeries) {
    // The ZT620C's log record carries its full time, base + 60 in a block with base 0. The ZT620D
    // and ZT620E records carry the offset 60 and take base from their block. All three must end at
    // the same last_log_time.
    const uint32_t base = k_now - 300;
    zt620_emu::state_head h;
    h.clock = k_now;
    h.log_last = 5;
    h.log_newest = base + 60;
    std::string c_state = zt620_emu::c::state(h);
    // The values are two bytes each, so index 11 lies 22 bytes after the start of the list.
    zt620_emu::put16(c_state, zt620_emu::c::values + 2 * 11, 195); // O2
    struct model {
        const char *type;
        char letter;
        uint8_t layout;
        std::string state, log;
        const char *var;       // one variable and its value
        int32_t value;
        size_t vars;           // how many the class publishes
        const char *series[2]; // two of its logged series
    } models[] = {
        {"ZT620C", 'C', 1, c_state,
         zt620_emu::log_block(10, 0, 0, {zt620_emu::c_log_record(base + 60, 195, 30)}), "O2", 195,
         16, {"O2", "wentylacja"}},
        {"ZT620D", 'D', 1, zt620_emu::state_block(zt620_emu::d::size, h),
         zt620_emu::log_block(14, base, 0, {zt620_emu::d_log_record(60, 512, 203)}), "RH", 0, 9,
         {"RH", "T pomocniczy 4"}},
        {"ZT620E", 'E', 6, zt620_emu::state_block(zt620_emu::e::size, h),
         zt620_emu::log_block(14, base, 0, {zt620_emu::e_log_record(60, 87, 612)}), nullptr, 0, 0,
         {"T ZT652", "PID_T_D"}},
    };
    // Addresses are given in the order of the table, 20, 21 and 22, and the second loop counts the
    // same way, so each device meets the controller of its own model.
    unsigned address = 20;
    for (model &m : models) {
        zt620_emu::emu_controller &c = emu_->add(address++, m.letter);
        c.layout = m.layout;
        c.blocks["state"] = m.state;
        c.blocks["log"] = m.log;
    }
    start();
    address = 20;
    for (model &m : models) {
        SCOPED_TRACE(m.type);
        const std::string name = std::string("K") + m.letter;
        vqxs::device *d = make(m.type, name.c_str(), address++, {{"auto_log_read", "1"}});
        ASSERT_EQ(poll(d), 0);
        ASSERT_EQ(poll(d), 0);
        EXPECT_EQ(d->status, 0u);
        EXPECT_EQ(d->last_log_time, base + 60);
        // The fixture's address serves just as a non-null token. zt620_var_set ignores that
        // argument, and nothing may treat it as a real variable store.
        ASSERT_EQ(d->query(VQXS_QUERY_VARS, reinterpret_cast<vqxs_vars_t *>(this)), 0);
        size_t published_vars = 0;
        {
            std::lock_guard<std::mutex> hold(g_zt620_seen.m);
            // The map still holds the variables of the models before this one, so just the paths
            // starting with this device's name and a slash are counted.
            for (auto &[k, v] : g_zt620_seen.vars)
                published_vars += k.rfind(name + "/", 0) == 0 ? 1 : 0;
        }
        EXPECT_EQ(published_vars, m.vars);
        if (m.var != nullptr) {
            EXPECT_EQ(var(name + "/" + m.var), (std::pair<bool, int32_t>{true, m.value}));
        }
        ASSERT_EQ(vqxdb_buffer_flush(vqxs_db_main(), ""), 0);
        for (const char *s : m.series)
            EXPECT_EQ(rows("Lab/" + name + "/" + s), 1) << s;
    }
    // devices_ follows the order of the models table, so index 0 is the ZT620C, 1 the ZT620D and 2
    // the ZT620E. Adding a model in the middle would shift these.
    auto c = published<zt620c_data_t>(devices_[0].get(), vqxs_zt620c_data_serialize);
    EXPECT_EQ(c.state.clock, k_now);
    EXPECT_EQ(c.ext_rh, -32768) << "no ZT652 on the site";
    auto dd = published<zt620d_data_t>(devices_[1].get(), vqxs_zt620d_data_serialize);
    EXPECT_EQ(dd.log_position, 5) << "nothing new at the second poll";
    auto e = published<zt620e_data_t>(devices_[2].get(), vqxs_zt620e_data_serialize);
    EXPECT_EQ(e.ident.layout, 6);
    EXPECT_EQ(e.state.log_newest, base + 60);
}

} // namespace
