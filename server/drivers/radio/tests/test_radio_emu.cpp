// The ZT516 and ZT529 drivers against the base-station emulator over a real serial line (a
// socat pty pair, RTU): ZT516 discovery and a log page, ZT529 READ_ALL payloads of every length
// class, the log from the node's RAM, the searches of its logger memory by time, a node behind a
// relay, answers that come late, get lost or arrive corrupted, and two base stations sharing one
// radio channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/comm/comm.h"
#include "common/list.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "pty_pair.h"
#include "radio/radio_frame.h"
#include "radio/zt516.h"
#include "radio/zt529.h"
#include "radio_base_emu.h"

namespace {

class RadioEmu : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        comm_device_library_init();
        comm_register_standard_transports();
    }
    static void TearDownTestSuite() { comm_device_library_cleanup(); }

    // The core's pauses after a failed exchange pass on the fake clock; the line's own
    // time-outs stay real.
    void SetUp() override { sys_fake_clock_install(1000000, 1800000000, 0); }
    void start(const dev_driver_t *driver, bool long_range) {
        driver_ = driver;
        base_.long_range = long_range;
        ASSERT_TRUE(pair_.ok()) << pair_.error();
        server_ = std::make_unique<radio_base_emu::server>(base_);
        const int baud = long_range ? 115200 : 19200;
        ASSERT_EQ(0, server_->start_rtu(pair_.first(), baud, 'E')) << server_->slave().error();
        path_ = "serial:" + pair_.second();
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, path_.c_str()));
        ASSERT_EQ(0, driver_object_create(&ctx_, driver));
        const dev_driver_open_t o{&dev_, path_.c_str(), nullptr};
        ASSERT_EQ(0, driver->open(ctx_, &o));
        ASSERT_EQ(0, comm_device_open(&dev_, path_.c_str(), 0));
    }
    void TearDown() override {
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, driver_);
        ctx_ = nullptr;
        comm_device_destroy(&dev_);
        server_.reset();
        sys_fake_clock_remove();
    }
    int call(uint32_t code, void *p1, void *p2, vqxdb_text_list_t *texts = nullptr) {
        dev_driver_request_t r{};
        r.code = code;
        r.param1 = p1;
        r.param2 = p2;
        r.extra = texts;
        return driver_->call(ctx_, &r);
    }
    // A request of kind K with its records and their sizes; call_with adds the change record.
    template <class K, class... R> int call(R... records) {
        return call_with<K>(nullptr, records...);
    }
    template <class K, class... R> int call_with(vqxdb_text_list_t *texts, R... records) {
        dev_driver_request_t r = dev_request_make<K>(records...);
        r.extra = texts;
        return driver_->call(ctx_, &r);
    }

    vqx_test::pty_pair pair_;
    radio_base_emu::base base_;
    std::unique_ptr<radio_base_emu::server> server_;
    std::string path_;
    comm_device_t dev_{};
    const dev_driver_t *driver_ = nullptr;
    void *ctx_ = nullptr;
};

TEST_F(RadioEmu, ZT516DiscoversEachNodeOnceThenNoneAndReadsALogPage) {
    base_.nodes[0x0021].firmware = 103;
    base_.nodes[0x0034].firmware = 103;
    auto &pg = base_.nodes[0x0034].pages[12];
    pg[0] = 0x80;
    pg[1] = 10;  // minutes apart
    pg[2] = 100; // minute 100 after 2000
    pg[5] = pg[6] = pg[7] = 2;
    pg[8] = 0xFA; // 250
    pg[10] = 0x18;
    pg[11] = 0xFC; // -1000
    start(&zt516_driver, false);

    // Each step finds one node not found before (found nodes are silenced), then none.
    std::vector<uint16_t> found;
    for (int i = 0; i < 3; ++i) {
        zt516_found_t f{};
        ASSERT_EQ(call<zt516_discover_request>(&f), 0) << i;
        found.push_back(f.node);
    }
    EXPECT_EQ(found, (std::vector<uint16_t>{0x0021, 0x0034, 0}));
    EXPECT_TRUE(base_.nodes[0x0021].silent);
    ASSERT_EQ(call<zt516_discover_end_request>(), 0);
    EXPECT_FALSE(base_.nodes[0x0021].silent);
    EXPECT_FALSE(base_.nodes[0x0034].silent);

    zt516_pages_t in{0x0034, 12, 1, -1};
    radio_log_t log{};
    ASSERT_EQ(call<zt516_log_pages_request>(&in, &log), 0);
    ASSERT_EQ(log.count, 2u);
    const uint32_t first = 946684800u + 100u * 60u;
    EXPECT_EQ(log.items[0].time, first);
    EXPECT_EQ(log.items[1].time, first + 600u);
    EXPECT_EQ(log.items[0].temperature, 250);
    EXPECT_EQ(log.items[1].temperature, -1000);
    EXPECT_EQ(call<zt516_free_log_request>(&log), 0);
}

// GET_STATUS keeps the node's online state (online after an answer, offline once a silent node
// has run its counter down, and the link quality follows: 1000 -> 900 -> 910); READ_ALL reads a
// second time only when the limiter objects to a reading; the logger status is answered from
// the driver's cache for 30 s; log pages 507, 0 and 1 go across the ring's end after one
// wake-up, with their progress.
TEST_F(RadioEmu, ZT516StatusReadAllLoggerStatusAndPagesAcrossTheRingEnd) {
    constexpr uint16_t node = 0x0200;
    base_.nodes[node].firmware = 3; // 0.03: pages of the old format, without a checksum
    base_.nodes[node].flags = 0x20; // a humidity sensor
    base_.nodes[node].read_all.assign(36, 0);
    base_.nodes[node].read_all[0] = 1; // a temperature node
    base_.nodes[node].read_all[1] = 3;
    auto &pg = base_.nodes[node].pages[507];
    pg[0] = 0x80;
    pg[1] = 5;
    pg[2] = 100; // minute 100 after 2000
    pg[5] = pg[6] = pg[7] = 3;
    pg[8] = 200;
    pg[10] = 0x18;
    pg[11] = 0xFC; // -1000
    pg[12] = 0x70;
    pg[13] = 0x17; // 6000: outside the range
    start(&zt516_driver, false);
    uint16_t in = node;
    auto kinds = [&](uint8_t kind) { return base_.count(kind); };
    auto quality = [&] {
        uint16_t q = 0;
        EXPECT_EQ(call<zt516_link_quality_request>(&in, &q), 0);
        return q;
    };

    zt516_status_t s{};
    ASSERT_EQ(call<zt516_get_status_request>(&in, &s), 0);
    EXPECT_EQ(s.minor, 3);
    EXPECT_EQ(s.identifier, node);
    EXPECT_TRUE(s.temperature_node);
    EXPECT_TRUE(s.humidity_sensor);
    EXPECT_EQ(quality(), 1000);
    // One lost answer, asked again at once: 900, then the answer: 910.
    {
        std::lock_guard<std::mutex> g(base_.m);
        base_.nodes[node].drop = 2;
    }
    ASSERT_EQ(call<zt516_get_status_request>(&in, &s), 0);
    EXPECT_EQ(quality(), 910);
    // A node that stays silent runs its counter down and is offline.
    {
        std::lock_guard<std::mutex> g(base_.m);
        base_.nodes[node].drop = 1000;
    }
    EXPECT_EQ(call<zt516_get_status_request>(&in, &s), 1460);
    {
        std::lock_guard<std::mutex> g(base_.m);
        base_.nodes[node].drop = 0;
    }
    uint8_t mode = 0;
    ASSERT_EQ(call<zt516_get_status_request>(&in, &s), 0);
    ASSERT_EQ(call<zt516_get_wake_mode_request>(&in, &mode), 0);

    // READ_ALL: a steady reading is read once; a jump beyond the limiter's margin twice.
    auto read_all = [&](int16_t t) {
        {
            std::lock_guard<std::mutex> g(base_.m);
            auto &p = base_.nodes[node].read_all;
            p[4] = static_cast<uint8_t>(t);
            p[5] = static_cast<uint8_t>(t >> 8);
        }
        const int before = kinds(5);
        radio_read_all_t r{};
        EXPECT_EQ(call<zt516_read_all_request>(&in, &r), 0) << t;
        EXPECT_EQ(r.temperature, t);
        EXPECT_FALSE(r.temperature_invalid) << t;
        return kinds(5) - before;
    };
    EXPECT_EQ(read_all(200), 1);
    EXPECT_EQ(read_all(210), 1);
    EXPECT_EQ(read_all(1000), 2);

    // The logger status: asked once, then from the cache until its 30 s have passed.
    radio_logger_status_t ls{};
    const int asked = kinds(4);
    ASSERT_EQ(call<zt516_logger_status_request>(&in, &ls), 0);
    EXPECT_EQ(kinds(4), asked + 1);
    sys_fake_clock_advance(20000);
    ASSERT_EQ(call<zt516_logger_status_request>(&in, &ls), 0);
    EXPECT_EQ(kinds(4), asked + 1);
    sys_fake_clock_advance(11000);
    ASSERT_EQ(call<zt516_logger_status_request>(&in, &ls), 0);
    EXPECT_EQ(kinds(4), asked + 2);

    // Pages 507, 0, 1 of a node gone back to sleep (its wake mode's hold over on both clocks):
    // one wake-up, four quarter pages of 507 read, the unused pages 0 and 1 stop at their
    // first quarter; progress 33, 67, 100 (508 of 508).
    sys_fake_clock_advance(200000);
    {
        std::lock_guard<std::mutex> g(base_.m);
        base_.nodes[node].wake_mode = 0;
    }
    std::vector<int> progress;
    auto cb = [](void *user, int, int value, int, int) {
        static_cast<std::vector<int> *>(user)->push_back(value);
        return 0;
    };
    zt516_pages_t pages{node, 507, 3, -1};
    radio_log_t log{};
    const int reads = kinds(4);
    dev_driver_request_t r = dev_request_make<zt516_log_pages_request>(&pages, &log);
    r.callback = cb;
    r.user = &progress;
    const int wakes = kinds(2);
    ASSERT_EQ(zt516_driver.call(ctx_, &r), 0);
    EXPECT_EQ(kinds(2) - wakes, 1);
    EXPECT_EQ(kinds(4) - reads, 6);
    EXPECT_EQ(progress, (std::vector<int>{33, 67, 100}));
    {
        std::lock_guard<std::mutex> g(base_.m);
        EXPECT_EQ(base_.nodes[node].wake_mode, 3); // woken for the read
    }
    ASSERT_EQ(log.count, 3u);
    const uint32_t first = 946684800u + 100u * 60u;
    EXPECT_EQ(log.items[0].time, first);
    EXPECT_EQ(log.items[2].time, first + 2 * 5 * 60);
    EXPECT_EQ(log.items[0].temperature, 200);
    EXPECT_EQ(log.items[1].temperature, -1000);
    EXPECT_EQ(log.items[2].temperature, RADIO_INVALID16);
    EXPECT_EQ(call<zt516_free_log_request>(&log), 0);
}

// A node hears only frames from its base station's own address: every first request to a node
// after the driver was opened goes out from that address (read from the station first), not
// from the 0000 of a context that has not asked the station yet.
TEST_F(RadioEmu, ZT516FirstNodeRequestAfterTheOpenComesFromTheStationsAddress) {
    constexpr uint16_t node = 0x0200;
    base_.own = 0x0733;
    base_.nodes[node].firmware = 103;
    base_.nodes[node].read_all.assign(36, 0);
    start(&zt516_driver, false);
    struct row {
        const char *what;
        uint8_t kind; // the command kind the emulator counts the request under
        std::function<int(uint16_t *)> send;
    } const rows[] = {
        {"time", 4,
         [this](uint16_t *n) {
             zt516_time_out_t clock{};
             return call<zt516_get_time_request>(n, &clock);
         }},
        {"readall", 5,
         [this](uint16_t *n) {
             radio_read_all_t r{};
             return call<zt516_read_all_request>(n, &r);
         }},
        {"status", 0,
         [this](uint16_t *n) {
             zt516_status_t s{};
             return call<zt516_get_status_request>(n, &s);
         }},
    };
    for (const row &r : rows) {
        // A fresh context on the open line, as after an engine start.
        driver_object_destroy(&ctx_, driver_);
        ASSERT_EQ(0, driver_object_create(&ctx_, driver_));
        const dev_driver_open_t o{&dev_, path_.c_str(), nullptr};
        ASSERT_EQ(0, driver_->open(ctx_, &o));
        {
            std::lock_guard<std::mutex> g(base_.m);
            base_.senders.clear();
        }
        uint16_t in = node;
        (void)r.send(&in);
        EXPECT_EQ(base_.sender(r.kind), 0x0733) << r.what;
    }
}

// The base station's own requests against the emulator: a node found on another channel by the
// channel search, moved to the base station's channel, the noise at the node and at the base
// station on every channel, the node's and the base station's power, a channel change of the
// base station itself, its configuration and its reset; the base station is back on its
// channel after each search.
TEST_F(RadioEmu, ZT516ChannelSearchAndChangeNoisePowerAndReset) {
    constexpr uint16_t node = 0x0044;
    base_.nodes[node].channel = 9;
    for (uint8_t c = 0; c < 16; ++c) {
        base_.nodes[node].noise[c] = static_cast<uint8_t>(200 + c);
        base_.noise[c] = static_cast<uint8_t>(100 + c);
    }
    start(&zt516_driver, false);
    auto on = [&](auto f) {
        std::lock_guard<std::mutex> g(base_.m);
        return f();
    };
    uint16_t in = node;
    zt516_status_t s{};
    EXPECT_EQ(call<zt516_get_status_request>(&in, &s), 1460); // not on the base station's channel 3

    zt516_channel_found_t found{};
    ASSERT_EQ(call<zt516_find_channel_request>(&in, &found), 0);
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.channel, 9);
    EXPECT_EQ(on([&] { return base_.channel; }), 3);

    // The node moves: the base station goes to the node's channel, tells it channel 3, returns.
    zt516_channel_change_t move{3, node, false, true, 9};
    ASSERT_EQ(call<zt516_set_channel_request>(&move), 0);
    EXPECT_EQ(on([&] { return base_.nodes[node].channel; }), 3);
    EXPECT_EQ(on([&] { return base_.channel; }), 3);
    ASSERT_EQ(call<zt516_get_status_request>(&in, &s), 0);

    zt516_noise_request_t noise_in{node, false};
    radio_noise_scan_t scan{};
    ASSERT_EQ(call<zt516_noise_scan_request>(&noise_in, &scan), 0);
    EXPECT_EQ(scan.channel, 3);
    for (uint8_t c = 0; c < 16; ++c) {
        EXPECT_EQ(scan.node[c], radio_signal_dbm(static_cast<uint8_t>(200 + c))) << int{c};
        EXPECT_EQ(scan.base[c], radio_signal_dbm(static_cast<uint8_t>(100 + c))) << int{c};
    }
    EXPECT_EQ(on([&] { return base_.channel; }), 3);

    zt516_node_power_t node_power{node, 5};
    ASSERT_EQ(call<zt516_set_node_power_request>(&node_power), 0);
    EXPECT_EQ(on([&] { return base_.nodes[node].power; }), 5);
    uint8_t power = 1;
    ASSERT_EQ(call<zt516_set_iface_power_request>(&power), 0);
    EXPECT_EQ(on([&] { return base_.power; }), 1);

    zt516_channel_change_t base_moves{12, 0, true, false, 0};
    ASSERT_EQ(call<zt516_set_channel_request>(&base_moves), 0);
    EXPECT_EQ(on([&] { return base_.channel; }), 12);
    radio_iface_cfg_t cfg{};
    ASSERT_EQ(call<zt516_iface_config_request>(&cfg), 0);
    EXPECT_EQ(cfg.channel, 12);
    EXPECT_EQ(cfg.own, 0x0519);
    EXPECT_EQ(cfg.power, 1);

    ASSERT_EQ(call<zt516_reset_request>(), 0);
    EXPECT_EQ(on([&] { return base_.resets; }), 1);
}

// A long-range READ_ALL payload (after the kind byte) of `length` bytes with the kind byte
// counted: temperature 25.0, humidity 50.0, the newest RAM values 10, 20, ... from byte 27.
std::vector<uint8_t> lr_read_all(size_t length, bool humidity) {
    std::vector<uint8_t> p(length, 0);
    p[5] = 0xFA;
    p[7] = 0xF4;
    p[8] = 0x01;
    p[17] = 10; // interval, minutes
    p[18] = 0x46;
    p[19] = humidity ? 0x10 : 0;
    p[24] = 100;
    for (size_t at = 27, i = 0; at + 1 < length; at += 2, ++i)
        p[at] = static_cast<uint8_t>(10 * (i + 1));
    p.erase(p.begin()); // the kind byte is the emulator's
    return p;
}

TEST_F(RadioEmu, ZT529ReadAllPayloadsAndTheLogFromRam) {
    const struct {
        size_t length;
        bool humidity;
        int result;
        uint32_t ram_items;
    } cases[] = {
        {26, false, 13, 0}, {27, false, 0, 0}, {28, false, 0, 0},
        {35, false, 0, 4},  {35, true, 0, 2},  {46, false, 0, 8},
        {46, true, 0, 4},   {47, false, 13, 0},
    };
    uint16_t address = 0x0100;
    for (const auto &c : cases)
        base_.nodes[address++].read_all = lr_read_all(c.length, c.humidity);
    start(&zt529_driver, true);
    address = 0x0100;
    for (const auto &c : cases) {
        uint16_t node = address++;
        radio_read_all_lr_t r{};
        EXPECT_EQ(call<zt529_read_all_request>(&node, &r), c.result) << c.length;
        if (c.result != 0) continue;
        EXPECT_EQ(r.temperature, 250) << c.length;
        EXPECT_EQ(r.humidity, 500) << c.length;
        zt529_log_t log{};
        ASSERT_EQ(call<zt529_log_ram_request>(&node, &log), 0) << c.length;
        EXPECT_EQ(log.count, c.ram_items) << c.length << (c.humidity ? " with humidity" : "");
        if (log.count > 0) {
            // Oldest first, one interval apart, ending with the newest value.
            EXPECT_EQ(log.items[log.count - 1].temperature, 10) << c.length;
            EXPECT_EQ(log.items[log.count - 1].time - log.items[0].time, (log.count - 1) * 600u);
        }
        EXPECT_EQ(call<zt529_free_log_request>(&log), 0);
    }
}

// The node's configuration (block addresses 10 and 11) and user text (from 12) read back as
// written; the logger setting written at 0, the configuration only when it changes, the logger
// started and stopped from READ_ALL's running flag; READ_ALL's byte 16 stands as the
// configuration's setting byte in the full read and the summary.
TEST_F(RadioEmu, ZT529LoggerSettingsFullReadAndSummary) {
    constexpr uint16_t k_node = 0x0200;
    radio_base_emu::node &n = base_.nodes[k_node];
    n.read_all = lr_read_all(27, false);
    n.read_all[16 - 1] = 0x5A; // byte 16: the caller's optional byte
    n.block[10] = 0x33;
    n.block[11] = 0x05; // flags A and C
    std::memcpy(&n.block[12], "Cold room 3", 11);
    list_t lines;
    list_init(&lines, true);
    vqxdb_text_list_t texts{0, &lines};
    auto taken = [&]() {
        std::vector<std::string> out;
        for (list_node_t *l = list_first(&lines); l != nullptr; l = list_node_next(&lines, l))
            out.emplace_back(static_cast<const char *>(list_node_data(&lines, l)));
        list_clear(&lines);
        return out;
    };
    start(&zt529_driver, true);
    uint16_t node = k_node;

    zt529_full_t full{};
    ASSERT_EQ(call<zt529_full_read_request>(&node, &full), 0);
    EXPECT_STREQ(full.text.text, "Cold room 3");
    EXPECT_TRUE(full.text.valid);
    EXPECT_TRUE(full.cfg.valid);
    EXPECT_EQ(full.cfg.setting, 0x5A);
    EXPECT_TRUE(full.cfg.flag_a);
    EXPECT_FALSE(full.cfg.flag_b);
    EXPECT_TRUE(full.cfg.flag_c);
    EXPECT_EQ(full.read_all.temperature, 250);

    // Requests 4 in a row: what is sent, and what the node holds afterwards.
    const struct {
        bool run;
        uint8_t setting;
        radio_lr_config_t cfg;
        int writes; // block writes sent: the setting, and the configuration when it changed
        bool logging;
        uint8_t block10, block11;
    } steps[] = {
        {true, 7, {0x44, false, true, false, true}, 2, true, 0x44, 0x02},
        // The configuration the node was just read to have is not written again.
        {false, 8, {0x44, false, true, false, true}, 1, false, 0x44, 0x02},
        {false, 9, {0x44, true, true, true, true}, 2, false, 0x44, 0x07},
    };
    for (const auto &st : steps) {
        int before = 0;
        {
            std::lock_guard<std::mutex> g(base_.m);
            before = n.block_writes;
        }
        zt529_logger_settings_t in{k_node, st.run, st.setting, st.cfg};
        ASSERT_EQ(call_with<zt529_logger_settings_request>(&texts, &in), 0);
        std::vector<std::string> expected = {
            "Zapis ustawień pamięci rejestracji dla VU-529 nr 512"};
        if (st.writes == 2) expected.emplace_back("Zapis ustawień dla VU-529 nr 512");
        EXPECT_EQ(taken(), expected) << int{st.setting};
        {
            std::lock_guard<std::mutex> g(base_.m);
            EXPECT_EQ(n.block_writes - before, st.writes) << int{st.setting};
            EXPECT_EQ(n.block[0], st.setting);
            EXPECT_EQ(n.block[10], st.block10) << int{st.setting};
            EXPECT_EQ(n.block[11], st.block11) << int{st.setting};
            EXPECT_EQ(n.logging, st.logging) << int{st.setting};
        }
        uint16_t pending = 0;
        ASSERT_EQ(call<zt529_next_pending_request>(&pending), 0);
        EXPECT_EQ(pending, k_node);
        // The summary reads the configuration the node now has, and whether its logger runs.
        zt529_summary_t sum{};
        ASSERT_EQ(call<zt529_logger_summary_request>(&node, &sum), 0);
        EXPECT_EQ(sum.node, k_node);
        EXPECT_EQ(sum.running, st.logging) << int{st.setting};
        EXPECT_EQ(sum.interval, 10);
        EXPECT_EQ(sum.cfg.setting, 0x5A);
        EXPECT_EQ(sum.cfg.flag_a, st.cfg.flag_a);
        EXPECT_EQ(sum.cfg.flag_b, st.cfg.flag_b);
        EXPECT_EQ(sum.cfg.flag_c, st.cfg.flag_c);
    }
    // The full read takes the pending mark away.
    ASSERT_EQ(call<zt529_full_read_request>(&node, &full), 0);
    uint16_t pending = 1;
    ASSERT_EQ(call<zt529_next_pending_request>(&pending), 0);
    EXPECT_EQ(pending, 0);
    // Codes 3 and 10 are no requests of this driver.
    for (uint32_t code : {3u, 10u})
        EXPECT_EQ(call(code, &node, &full), 87) << code;
    list_destroy(&lines);
}

// ---- ZT529: the log searches by time ---------------------------------------------------------

constexpr uint32_t k_minutes_2000 = 15778080u; // minutes from 1970 to 2000
constexpr uint32_t k_first_minute = 10000;
constexpr uint32_t k_page_minutes = 200; // page i starts at minute 10000 + 200 i
constexpr uint8_t k_page_records = 10;   // 10 minutes apart: a page spans 90 minutes

uint32_t lr_time(uint32_t index, uint32_t minute_in_page) {
    return (k_minutes_2000 + k_first_minute + index * k_page_minutes + minute_in_page) * 60u;
}

// The page that holds the ring's index-th oldest records: ten temperatures 10 i + k, 10 minutes
// apart, with the long-range nodes' page checksum.
std::array<uint8_t, radio_base_emu::k_page_size> lr_page(uint32_t index) {
    std::array<uint8_t, radio_base_emu::k_page_size> p{};
    const uint32_t minute = k_first_minute + index * k_page_minutes;
    p[0] = 0x80;
    p[1] = 10;
    p[2] = static_cast<uint8_t>(minute);
    p[3] = static_cast<uint8_t>(minute >> 8);
    p[4] = static_cast<uint8_t>(minute >> 16);
    p[5] = k_page_records;
    for (uint32_t k = 0; k < k_page_records; ++k) {
        const uint32_t v = 10 * index + k;
        p[8 + 2 * k] = static_cast<uint8_t>(v);
        p[9 + 2 * k] = static_cast<uint8_t>(v >> 8);
    }
    const uint16_t sum = radio_page_sum(p.data(), k_page_records, false);
    p[6] = static_cast<uint8_t>(sum);
    p[7] = static_cast<uint8_t>(sum >> 8);
    return p;
}

// A node whose ring holds `used` pages: unwrapped from page 0, or wrapped with the oldest at
// the write page.
void lr_fill_ring(radio_base_emu::node *n, uint16_t write_page, bool wrapped) {
    const uint32_t used = wrapped ? radio_base_emu::k_pages : write_page;
    const uint32_t oldest = wrapped ? write_page : 0;
    for (uint32_t i = 0; i < used; ++i)
        n->pages[(oldest + i) % radio_base_emu::k_pages] = lr_page(i);
    std::vector<uint8_t> p = lr_read_all(27, false);
    // lr_read_all drops the kind byte: payload byte b stands at b - 1.
    p[9 - 1] = static_cast<uint8_t>(write_page);
    p[10 - 1] = static_cast<uint8_t>(write_page >> 8);
    p[19 - 1] = wrapped ? 0x80 : 0; // memory full: the ring has wrapped
    n->read_all = p;
}

TEST_F(RadioEmu, ZT529FindsThePageOfATimeAndTheLogOfARangeOnWrappedAndUnwrappedRings) {
    // Node 0x0201: 40 pages from page 0; node 0x0202: all 508 pages, the oldest at page 300.
    lr_fill_ring(&base_.nodes[0x0201], 40, false);
    lr_fill_ring(&base_.nodes[0x0202], 300, true);
    start(&zt529_driver, true);
    const struct {
        uint16_t node;
        uint32_t oldest, used; // page of index 0, pages in use
    } rings[] = {{0x0201, 0, 40}, {0x0202, 300, 508}};
    for (const auto &ring : rings) {
        SCOPED_TRACE(ring.node);
        auto page_of = [&](uint32_t index) {
            return static_cast<int16_t>((ring.oldest + index) % radio_base_emu::k_pages);
        };
        const uint32_t newest = ring.used - 1;
        // Page of a time: the oldest page for a time before it, the page that holds the time,
        // the next one for a time between two pages, the newest for a time after all.
        const struct {
            uint32_t time;
            uint32_t index;
        } times[] = {
            {lr_time(0, 0) - 3600, 0},       {lr_time(17, 50), 17},
            {lr_time(17, 150), 18},          {lr_time(newest, 90), newest},
            {lr_time(newest, 5000), newest}, {lr_time(newest - 2, 0), newest - 2},
            // The checksum of page index 6 is 0x0404: two equal bytes, which old firmware's
            // pages use as a repeated record count. Still 10 records, up to minute 90.
            {lr_time(6, 50), 6},
        };
        for (const auto &c : times) {
            zt516_node_time_t in{ring.node, c.time};
            int16_t page = -2;
            ASSERT_EQ(call<zt529_page_of_time_request>(&in, &page), 0) << c.index;
            EXPECT_EQ(page, page_of(c.index)) << c.index;
        }
        // Log of a time range: the records inside it, across a page end (on the wrapped ring
        // across the ring's end, pages 507 and 0).
        const uint32_t at = ring.used == radio_base_emu::k_pages ? 207 : 5;
        const struct {
            uint32_t from, to;
            std::vector<int16_t> values;
            uint32_t first_time; // of the first record taken
        } ranges[] = {
            {lr_time(at, 80),
             lr_time(at + 1, 10),
             {static_cast<int16_t>(10 * at + 8), static_cast<int16_t>(10 * at + 9),
              static_cast<int16_t>(10 * at + 10), static_cast<int16_t>(10 * at + 11)},
             lr_time(at, 80)},
            {lr_time(newest, 85),
             lr_time(newest, 5000),
             {static_cast<int16_t>(10 * newest + 9)},
             lr_time(newest, 90)},
            {lr_time(0, 0) - 7200, lr_time(0, 0) - 60, {}, 0},
            {lr_time(newest, 91), lr_time(newest, 5000), {}, 0},
        };
        for (const auto &c : ranges) {
            zt529_range_t in{ring.node, c.from, c.to};
            zt529_log_t log{};
            ASSERT_EQ(call<zt529_log_range_request>(&in, &log), 0);
            std::vector<int16_t> got;
            for (uint32_t i = 0; i < log.count; ++i)
                got.push_back(log.items[i].temperature);
            EXPECT_EQ(got, c.values) << c.from;
            if (!got.empty()) {
                EXPECT_EQ(log.items[0].time, c.first_time);
            }
            EXPECT_EQ(call<zt529_free_log_request>(&log), 0);
        }
    }
}

TEST_F(RadioEmu, ZT529ARangeBetweenTwoPagesReadsNoPage) {
    // Page 5's records end at minute 90 of it, page 6's begin at minute 200: a range from 120
    // to 150 holds nothing. Reading "from the first page after it round to the last page
    // before it" would be the whole ring.
    lr_fill_ring(&base_.nodes[0x0203], 40, false);
    start(&zt529_driver, true);
    zt529_range_t in{0x0203, lr_time(5, 120), lr_time(5, 150)};
    zt529_log_t log{};
    ASSERT_EQ(call<zt529_log_range_request>(&in, &log), 0);
    EXPECT_EQ(log.count, 0u);
    // Headers only: the ring's ends and two bisections of at most 6 probes over 40 pages.
    EXPECT_LE(base_.count(4), 2 + 2 * 6);
    EXPECT_EQ(call<zt529_free_log_request>(&log), 0);
}

// ---- relayed nodes and faults --------------------------------------------------------------

TEST_F(RadioEmu, ZT529RelayedNodeGetsItsRouteOnceAndAgainAtCounterThree) {
    base_.nodes[0x0030].read_all = lr_read_all(27, false); // the relay, in reach
    base_.nodes[0x0031].read_all = lr_read_all(27, false);
    base_.nodes[0x0031].parent = 0x0030; // out of reach but through the relay
    start(&zt529_driver, true);
    zt516_parent_t route{0x0031, 0x0030};
    ASSERT_EQ(call<zt529_set_parent_request>(&route), 0);
    ASSERT_EQ(call<zt529_update_routes_request>(), 0);

    uint16_t node = 0x0031;
    radio_read_all_lr_t r{};
    ASSERT_EQ(call<zt529_read_all_request>(&node, &r), 0);
    EXPECT_EQ(r.temperature, 250);
    EXPECT_EQ(base_.next_count(0x0030), 1);
    EXPECT_EQ(base_.nodes[0x0030].next, 0x0031);

    // The route stands: no SET_NEXT before the next request. The node (mode 0) waits 3000 ms,
    // and 700 ms for its relay, which SET_NEXT's stay-awake mark keeps in mode 3 (as its
    // answers say).
    zt516_time_out_t t{};
    EXPECT_EQ(call<zt529_get_time_request>(&node, &t), 0);
    EXPECT_EQ(base_.next_count(0x0030), 1);
    EXPECT_EQ(base_.last_wait_ms, 3700u);

    // The relay forgets the route (a restart): the node falls silent until the failures bring
    // its counter to 3 and the route is sent again.
    {
        std::lock_guard<std::mutex> g(base_.m);
        base_.nodes[0x0030].next = 0;
    }
    EXPECT_EQ(call<zt529_get_time_request>(&node, &t), 0);
    EXPECT_EQ(base_.next_count(0x0030), 2);
    EXPECT_EQ(base_.nodes[0x0030].next, 0x0031);
}

// Wake modes on the test's clock: a request with the stay-awake mark keeps a relay awake (mode
// 3) for 30 s, so that its sleeping child (mode 0) is waited for 3000 + 700 ms, and in that time
// the emulated pair does answer; once the hold has run out the relay sleeps again and the wait
// is 6000 ms.
TEST_F(RadioEmu, ZT529WaitsBehindAnAwakeRelayOnlyWhileItsHoldLasts) {
    base_.wake_times = true;
    base_.clock_ms = [] { return sys_tick_ms(); };
    base_.nodes[0x0030].read_all = lr_read_all(27, false); // the relay, in reach
    base_.nodes[0x0031].read_all = lr_read_all(27, false);
    base_.nodes[0x0031].parent = 0x0030;
    start(&zt529_driver, true);
    zt516_parent_t route{0x0031, 0x0030};
    ASSERT_EQ(call<zt529_set_parent_request>(&route), 0);
    ASSERT_EQ(call<zt529_update_routes_request>(), 0);
    uint16_t node = 0x0031;
    radio_read_all_lr_t r{};
    // Built while both slept; the route's SET_NEXT (with the mark) wakes the relay.
    ASSERT_EQ(call<zt529_read_all_request>(&node, &r), 0);
    EXPECT_EQ(base_.last_wait_ms, 6000u);
    // The logger setting goes to the relay with the mark too; the child is left asleep.
    zt529_logger_settings_t in{0x0030, false, 1, {0, false, false, false, true}};
    ASSERT_EQ(call<zt529_logger_settings_request>(&in), 0);
    {
        std::lock_guard<std::mutex> g(base_.m);
        EXPECT_EQ(base_.nodes[0x0030].wake_mode, 3);
        EXPECT_EQ(base_.nodes[0x0031].wake_mode, 0);
    }
    // Past the READ_ALL cache, inside the relay's hold.
    sys_fake_clock_advance(11000);
    ASSERT_EQ(call<zt529_read_all_request>(&node, &r), 0);
    EXPECT_EQ(base_.last_wait_ms, 3700u);

    // 31 s after the marks the relay is asleep again, and waited for as such.
    sys_fake_clock_advance(20000);
    ASSERT_EQ(call<zt529_read_all_request>(&node, &r), 0);
    EXPECT_EQ(base_.last_wait_ms, 6000u);
    std::lock_guard<std::mutex> g(base_.m);
    EXPECT_EQ(base_.nodes[0x0030].wake_mode, 0);
}

TEST_F(RadioEmu, ZT529AnswersThatComeLateAreLostOrCorruptedAreRetriedWithinBounds) {
    const struct {
        const char *what;
        uint32_t delay_ms;
        int drop, corrupt;
        bool relayed;
        int result;
    } cases[] = {
        {"in time for the 3000-ms wait", 2900, 0, 0, false, 0},
        {"later than the wait", 3100, 0, 0, false, 1460},
        {"behind a relay, in time for both hops' 6000 ms", 5500, 0, 0, true, 0},
        {"one request lost", 0, 1, 0, false, 0},
        {"every request lost", 0, 100, 0, false, 1460},
        {"two answers corrupted", 0, 0, 2, false, 0},
        {"three answers corrupted", 0, 0, 3, false, 13},
    };
    base_.nodes[0x0030].read_all = lr_read_all(27, false);
    uint16_t address = 0x0100;
    for (const auto &c : cases) {
        radio_base_emu::node &n = base_.nodes[address++];
        n.read_all = lr_read_all(27, false);
        n.delay_ms = c.delay_ms;
        n.drop = c.drop;
        n.corrupt = c.corrupt;
        if (c.relayed) n.parent = 0x0030;
    }
    start(&zt529_driver, true);
    address = 0x0100;
    for (const auto &c : cases) {
        uint16_t node = address++;
        if (c.relayed) {
            zt516_parent_t route{node, 0x0030};
            ASSERT_EQ(call<zt529_set_parent_request>(&route), 0);
            ASSERT_EQ(call<zt529_update_routes_request>(), 0);
        }
        radio_read_all_lr_t r{};
        EXPECT_EQ(call<zt529_read_all_request>(&node, &r), c.result) << c.what;
        std::lock_guard<std::mutex> g(base_.m);
        if (c.result == 0) {
            EXPECT_EQ(base_.nodes[node].drop, 0) << c.what;
            EXPECT_EQ(base_.nodes[node].corrupt, 0) << c.what;
        }
    }
}

// Two base stations on one radio channel, each on a pty of its own and driven from a thread of
// its own: the emulators keep the times of their function-68 exchanges on the shared channel,
// and no two of them overlap because the drivers take the channel's bus lock.
TEST(RadioEmuTwoStations, ExchangesOnOneRadioChannelNeverOverlap) {
    comm_device_library_init();
    comm_register_standard_transports();
    sys_fake_clock_install(1000000, 1800000000, 0);
    sys_mutex_t bus;
    sys_mutex_clear(&bus);
    ASSERT_EQ(0, sys_mutex_init(&bus));
    constexpr int k_channel = 7;
    comm_device_set_bus_mutex(&bus, k_channel);

    radio_base_emu::air air;
    struct station {
        vqx_test::pty_pair pair;
        radio_base_emu::base base;
        std::unique_ptr<radio_base_emu::server> server;
        std::string path;
        comm_device_t dev{};
        void *ctx = nullptr;
    };
    station st[2];
    for (int i = 0; i < 2; ++i) {
        station &s = st[i];
        ASSERT_TRUE(s.pair.ok()) << s.pair.error();
        s.base.long_range = true;
        s.base.channel = k_channel;
        s.base.own = static_cast<uint16_t>(0x0531 + i);
        s.base.shared = &air;
        s.base.station = i;
        s.base.nodes[static_cast<uint16_t>(0x0050 + i)].read_all = lr_read_all(27, false);
        s.server = std::make_unique<radio_base_emu::server>(s.base);
        ASSERT_EQ(0, s.server->start_rtu(s.pair.first(), 115200, 'E')) << s.server->slave().error();
        s.path = "serial:" + s.pair.second();
        comm_device_init(&s.dev);
        ASSERT_EQ(0, comm_device_create(&s.dev, s.path.c_str()));
        ASSERT_EQ(0, driver_object_create(&s.ctx, &zt529_driver));
        const dev_driver_open_t o{&s.dev, s.path.c_str(), nullptr};
        ASSERT_EQ(0, zt529_driver.open(s.ctx, &o));
        ASSERT_EQ(0, comm_device_open(&s.dev, s.path.c_str(), 0));
        // The bus lock is the configured channel's: the driver knows it once it has read it.
        dev_driver_request_t r =
            dev_request_make<zt529_iface_config_request>(static_cast<radio_iface_cfg_t *>(nullptr));
        ASSERT_EQ(0, zt529_driver.call(s.ctx, &r));
    }
    constexpr int k_rounds = 100;
    int failed[2] = {0, 0};
    auto drive = [&](int i) {
        uint16_t node = static_cast<uint16_t>(0x0050 + i);
        for (int k = 0; k < k_rounds; ++k) {
            zt516_time_out_t t{};
            dev_driver_request_t r = dev_request_make<zt529_get_time_request>(&node, &t);
            if (zt529_driver.call(st[i].ctx, &r) != 0) ++failed[i];
        }
    };
    std::thread other(drive, 1);
    drive(0);
    other.join();
    EXPECT_EQ(failed[0], 0);
    EXPECT_EQ(failed[1], 0);

    // Both stations took the air, one at a time.
    EXPECT_EQ(air.most, 1);
    std::vector<radio_base_emu::air::exchange> x = air.exchanges;
    std::sort(x.begin(), x.end(), [](const auto &a, const auto &b) { return a.begin < b.begin; });
    int per_station[2] = {0, 0};
    for (size_t i = 0; i < x.size(); ++i) {
        ++per_station[x[i].station];
        if (i > 0) {
            EXPECT_LE(x[i - 1].end, x[i].begin) << "exchange " << i;
        }
    }
    EXPECT_GE(per_station[0], k_rounds);
    EXPECT_GE(per_station[1], k_rounds);

    for (station &s : st) {
        driver_object_destroy(&s.ctx, &zt529_driver);
        comm_device_destroy(&s.dev);
        s.server.reset();
    }
    comm_device_set_bus_mutex(nullptr, k_channel);
    sys_mutex_destroy(&bus);
    sys_fake_clock_remove();
    comm_device_library_cleanup();
}

} // namespace
