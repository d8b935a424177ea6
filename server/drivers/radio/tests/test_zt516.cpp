// ZT516 driver against a scripted DO-519 base station on the fake channel: the USB path and
// match, the change texts, SET_TIME's clock, the log pages across the ring's end with their
// wake-ups and progress, READ_ALL's single re-read, and GET_STATUS's online tracking.
#include "radio/zt516.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/usb.h"
#include "common/comm/usb_transport.h"
#include "common/list.h"
#include "common/sys/time.h"
#include "db/buffered.h"
#include "fake_channel.h"
#include "fake_channel_test.h"
#include "modbus/modbus.h"
#include "request_case.h"

namespace {

using zt_bytes = std::vector<uint8_t>;
constexpr uint16_t k_zt_own = 0x0519;
constexpr uint32_t k_zt_wall = 1800000000;

std::string zt_rtu(const zt_bytes &pdu) {
    zt_bytes f{0};
    f.insert(f.end(), pdu.begin(), pdu.end());
    const uint16_t crc = modbus_crc16(0xFFFF, f.data(), f.size());
    f.push_back(static_cast<uint8_t>(crc >> 8));
    f.push_back(static_cast<uint8_t>(crc));
    return std::string(f.begin(), f.end());
}

// Request to a direct node in wake mode `mode`; `marked`: a mark command to a node with the
// route capability, here always the last request (no stay-awake mark).
std::string zt_request(uint16_t node, uint8_t mode, uint8_t kind, const zt_bytes &payload,
                       uint32_t extra_ms, bool marked = false) {
    radio_addr_t a{};
    a.node = node;
    a.own = k_zt_own;
    a.direct = true;
    a.wake_mode = mode;
    uint8_t frame[RADIO_FRAME_MAX];
    const size_t n = radio_frame_encode(&a, frame, sizeof frame, kind, payload.data(),
                                        payload.size(), false, marked);
    zt_bytes pdu{RADIO_FN_TRANSACT,
                 static_cast<uint8_t>((radio_wake_wait_ms(mode) + extra_ms) / 100),
                 static_cast<uint8_t>(n)};
    pdu.insert(pdu.end(), frame, frame + n);
    return zt_rtu(pdu);
}

// The node's answer of exact length `total` (function-68 answer data), kind byte with the
// node's wake mode in bits 6..7.
std::string zt_answer(uint16_t node, uint8_t mode, uint8_t kind, const zt_bytes &rest,
                      size_t total) {
    zt_bytes f{0,
               0x19,
               0x05,
               0x21,
               static_cast<uint8_t>(node),
               static_cast<uint8_t>(node >> 8),
               static_cast<uint8_t>((mode << 6) | kind)};
    f.insert(f.end(), rest.begin(), rest.end());
    while (f.size() + 4 < total)
        f.push_back(0);
    f[0] = static_cast<uint8_t>(f.size());
    uint32_t s = 0;
    for (uint8_t b : f)
        s += b;
    f.push_back(static_cast<uint8_t>(s));
    zt_bytes pdu{RADIO_FN_TRANSACT, 0, 0};
    pdu.insert(pdu.end(), f.begin(), f.end());
    pdu.push_back(0x80);
    return zt_rtu(pdu);
}

class ZT516 : public vqx_test::fake_channel_test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, k_zt_wall, 0);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:zt516"));
        ASSERT_EQ(0, comm_device_open(&dev_, "fake:zt516", 0));
        script_ = vqx_test::fake_channel_script("fake:zt516");
        ASSERT_EQ(0, driver_object_create(&context_, &zt516_driver));
        const dev_driver_open_t o{&dev_, "fake:zt516", nullptr};
        ASSERT_EQ(0, zt516_driver.open(context_, &o));
        ctx_ = static_cast<zt516_ctx_t *>(context_);
        ctx_->radio.own = k_zt_own; // as read from the station
        ctx_->radio.own_known = true;
        list_init(&lines_, true);
        texts_.lines = &lines_;
    }
    void TearDown() override {
        list_destroy(&lines_);
        driver_object_destroy(&context_, &zt516_driver);
        comm_device_destroy(&dev_);
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }
    int call(uint32_t code, void *p1, void *p2, dev_progress_callback_t cb = nullptr,
             void *user = nullptr) {
        dev_driver_request_t r{};
        r.code = code;
        r.param1 = p1;
        r.param2 = p2;
        r.callback = cb;
        r.user = user;
        r.extra = &texts_;
        return zt516_driver.call(context_, &r);
    }
    // A request of kind K with its records and their sizes; call_with adds the progress callback.
    template <class K, class... R> int call(R... records) {
        return call_with<K>(nullptr, nullptr, records...);
    }
    template <class K, class... R>
    int call_with(dev_progress_callback_t cb, void *user, R... records) {
        dev_driver_request_t r = dev_request_make<K>(records...);
        r.callback = cb;
        r.user = user;
        r.extra = &texts_;
        return zt516_driver.call(context_, &r);
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (list_node_t *n = list_first(&lines_); n != nullptr; n = list_node_next(&lines_, n))
            out.emplace_back(static_cast<const char *>(list_node_data(&lines_, n)));
        return out;
    }
    void check_script() {
        EXPECT_TRUE(script_->failures().empty()) << script_->report();
        EXPECT_TRUE(script_->done()) << script_->report();
    }

    comm_device_t dev_;
    std::shared_ptr<vqx_test::fake_script> script_;
    void *context_ = nullptr;
    zt516_ctx_t *ctx_ = nullptr;
    list_t lines_;
    vqxdb_text_list_t texts_{};
};

TEST(ZT516Path, UsbPathsAndMatch) {
    const struct {
        const char *path, *expected;
    } paths[] = {
        {"usb:123", "usb:ftd2xx/TOVRAN DO-519/DO-519-00123:19200/8/E/1/N"},
        {"usb:ABC", "usb:ftd2xx/TOVRAN DO-519/ABC:19200/8/E/1/N"},
        {"usb:1234567", "usb:ftd2xx/TOVRAN DO-519/DO-519-1234567:19200/8/E/1/N"},
        {"serial:/dev/ttyS0", "serial:/dev/ttyS0"},
    };
    for (const auto &p : paths)
        EXPECT_EQ(usb_ftdi_instrument_path(p.path, "DO-519-", "TOVRAN DO-519", "19200/8/E/1/N"), p.expected)
            << p.path;
    const struct {
        const char *manufacturer, *product, *serial;
        bool match;
    } devices[] = {
        {"", "", "DO-519-00001", true},
        {"TOVRAN", "TOVRAN DO-519", "DO-519-00001", true},
        {"OTHER", "TOVRAN DO-519", "DO-519-00001", false},
        {"TOVRAN", "TOVRAN ZT-531", "DO-519-00001", false},
        {"TOVRAN", "TOVRAN DO-519", "ZT-531-00001", false},
    };
    for (const auto &d : devices) {
        sys_usb_device_t u{};
        std::snprintf(u.manufacturer, sizeof u.manufacturer, "%s", d.manufacturer);
        std::snprintf(u.product, sizeof u.product, "%s", d.product);
        std::snprintf(u.serial_number, sizeof u.serial_number, "%s", d.serial);
        EXPECT_EQ(zt516_driver.usb_match(&u), d.match)
            << d.manufacturer << "/" << d.product << "/" << d.serial;
    }
}

TEST_F(ZT516, SetTimeSendsTheServerClockSince2000AndTextsTheChange) {
    const uint16_t node = 0x0042;
    const uint32_t s = k_zt_wall - 946684800u;
    const zt_bytes payload{4, static_cast<uint8_t>(s >> 24), static_cast<uint8_t>(s >> 16),
                           static_cast<uint8_t>(s >> 8), static_cast<uint8_t>(s)};
    script_->expect(zt_request(node, 0, 2, payload, 0)).answer(zt_answer(node, 0, 2, {4}, 18));
    zt516_node_time_t in{node, 0xFFFFFFFFu};
    EXPECT_EQ(call<zt516_set_time_request>(&in), 0);
    EXPECT_EQ(texts(), std::vector<std::string>{"Zmiana czasu dla VA-516 nr 66"});
    EXPECT_TRUE(radio_node_find(&ctx_->radio, node)->pending);
    check_script();
    // Before 2000 a node's clock cannot say it: refused, nothing sent.
    zt516_node_time_t old{node, 946684799u};
    EXPECT_EQ(call<zt516_set_time_request>(&old), 87);
    check_script();
}

TEST_F(ZT516, ClearAlarmWithoutAlarmsSendsNothingButTextsTheChange) {
    const uint16_t node = 0x0007;
    // GET_LOGGER_STATUS: no alarm flag in byte 7.
    script_->expect(zt_request(node, 0, 4, {4}, 0))
        .answer(zt_answer(node, 0, 4, {4, 10, 0, 0, 0, 0x02, 0x00}, 33));
    uint16_t in = node;
    EXPECT_EQ(call<zt516_clear_alarm_request>(&in), 0);
    EXPECT_EQ(texts(), std::vector<std::string>{"Kasowanie alarmów dla VA-516 nr 7"});
    check_script();
    // With an alarm flag (bit 3 of byte 7) CLEAR_ALARM follows, with its long wait; the status
    // comes from the cache.
    (*ctx_->extra)[node].status.flags8_13[2] = true;
    script_->expect(zt_request(node, 0, 2, {5, 7}, 5000)).answer(zt_answer(node, 0, 2, {5, 7}, 15));
    EXPECT_EQ(call<zt516_clear_alarm_request>(&in), 0);
    check_script();
}

TEST_F(ZT516, LogPagesAcrossTheRingEndWakeTheNodeAndReport508) {
    const uint16_t node = 0x0033;
    radio_node_t *n = radio_node_get(&ctx_->radio, node);
    n->online = true;
    n->attempts = RADIO_ATTEMPTS_OK;
    // Page 507 in use with 3 temperatures; pages 0 and 1 unused.
    zt_bytes page(RADIO_PAGE_SIZE, 0);
    page[0] = 0x80;
    page[1] = 5;
    page[2] = 100; // minute 100 after 2000
    page[5] = page[6] = page[7] = 3;
    page[8] = 200;
    page[10] = 0x18;
    page[11] = 0xFC; // -1000
    page[12] = 0x70;
    page[13] = 0x17; // 6000: outside the range
    // The wake-up once (SET_WOR(3) in mode 0); then the node stays validly in mode 3.
    script_->expect(zt_request(node, 0, 2, {1, 192}, 0)).answer(zt_answer(node, 3, 2, {1}, 15));
    auto part = [&](uint16_t number, uint8_t p, const zt_bytes &bytes) {
        zt_bytes rest{3};
        rest.insert(rest.end(), bytes.begin() + 32 * p, bytes.begin() + 32 * (p + 1));
        script_
            ->expect(zt_request(
                node, 3, 4, {3, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8), p},
                200))
            .answer(zt_answer(node, 3, 4, rest, 52));
    };
    for (uint8_t p = 0; p < 4; ++p)
        part(507, p, page);
    const zt_bytes unused(RADIO_PAGE_SIZE, 0);
    part(0, 0, unused);
    part(1, 0, unused);
    std::vector<int> progress;
    auto cb = [](void *user, int, int value, int, int) {
        static_cast<std::vector<int> *>(user)->push_back(value);
        return 0;
    };
    zt516_pages_t in{node, 507, 3, -1};
    radio_log_t log{};
    ASSERT_EQ(call_with<zt516_log_pages_request>(cb, &progress, &in, &log), 0);
    check_script();
    EXPECT_EQ(progress, (std::vector<int>{33, 67, 100}));
    ASSERT_EQ(log.count, 3u);
    const uint32_t first = (100 + 15778080u) * 60u;
    EXPECT_EQ(log.items[0].time, first);
    EXPECT_EQ(log.items[2].time, first + 2 * 5 * 60);
    EXPECT_EQ(log.items[0].temperature, 200);
    EXPECT_EQ(log.items[1].temperature, -1000);
    EXPECT_EQ(log.items[2].temperature, RADIO_INVALID16);
    EXPECT_EQ(log.items[0].humidity, RADIO_INVALID16); // no humidity on the page
    EXPECT_EQ(log.items[0].dew_point, RADIO_INVALID16);
    EXPECT_EQ(call<zt516_free_log_request>(&log), 0);
    EXPECT_EQ(log.items, nullptr);
    EXPECT_EQ(log.count, 0u);
}

TEST_F(ZT516, ReadAllRereadsOnceWhenTheLimiterObjects) {
    const uint16_t node = 0x0100;
    (*ctx_->extra)[node].text_valid = true; // no wake-up before READ_ALL
    auto read_all = [&](int16_t t, uint8_t flags27) {
        zt_bytes rest(36, 0);
        rest[0] = 1; // P[1]: temperature node
        rest[1] = 3; // firmware 0.03: no route capability
        rest[4] = static_cast<uint8_t>(t);
        rest[5] = static_cast<uint8_t>(t >> 8);
        rest[26] = flags27;
        script_->expect(zt_request(node, 0, 5, {}, 0)).answer(zt_answer(node, 0, 5, rest, 47));
    };
    radio_read_all_t r{};
    uint16_t in = node;
    read_all(200, 0);
    ASSERT_EQ(call<zt516_read_all_request>(&in, &r), 0);
    EXPECT_EQ(r.temperature, 200);
    EXPECT_FALSE(r.temperature_invalid);
    check_script();
    // A jump beyond the margin: read once more, and the second reading is taken unmarked.
    read_all(1000, 0);
    read_all(1000, 0);
    ASSERT_EQ(call<zt516_read_all_request>(&in, &r), 0);
    EXPECT_EQ(r.temperature, 1000);
    EXPECT_FALSE(r.temperature_invalid);
    check_script();
    // Flagged by the node twice: accepted after the re-read, with the node's mark.
    read_all(300, 1);
    read_all(300, 1);
    ASSERT_EQ(call<zt516_read_all_request>(&in, &r), 0);
    EXPECT_TRUE(r.temperature_invalid);
    check_script();
    // Outside -2000..5500 twice: marked invalid.
    read_all(6000, 0);
    read_all(6000, 0);
    ASSERT_EQ(call<zt516_read_all_request>(&in, &r), 0);
    EXPECT_TRUE(r.temperature_invalid);
    check_script();
}

TEST_F(ZT516, GetStatusTracksWhetherTheNodeIsOnline) {
    const uint16_t node = 0x0200;
    zt_bytes cfg(RADIO_CONFIG_SIZE, 0);
    cfg[0] = 1;
    cfg[1] = 0x80;
    cfg[2] = 3;
    cfg[3] = static_cast<uint8_t>(k_zt_own);
    cfg[4] = static_cast<uint8_t>(k_zt_own >> 8);
    zt_bytes reply{RADIO_FN_READ_CONFIG};
    reply.insert(reply.end(), cfg.begin(), cfg.end());
    script_->expect(zt_rtu({RADIO_FN_READ_CONFIG, 1, 0x80})).answer(zt_rtu(reply));
    script_->expect(zt_request(node, 0, 0, {}, 0))
        .answer(zt_answer(node, 0, 0, {1, 35, 0x34, 0x12, 0x20, 0, 120}, 18));
    uint16_t in = node;
    zt516_status_t s{};
    ASSERT_EQ(call<zt516_get_status_request>(&in, &s), 0);
    EXPECT_TRUE(radio_node_find(&ctx_->radio, node)->online);
    EXPECT_EQ(s.minor, 35);
    EXPECT_EQ(s.identifier, 0x1234);
    EXPECT_TRUE(s.temperature_node);
    EXPECT_TRUE(s.humidity_sensor);
    EXPECT_EQ(s.node_signal, -14);
    check_script();
    // Firmware 0.35 gave the node the route capability: GET_STATUS now carries the mark.
    EXPECT_TRUE(radio_node_find(&ctx_->radio, node)->route_capability);
    // Silent (exception 3) with the counter at 5: five transactions (GET_STATUS goes on while
    // the counter is at least 1), each of two Modbus attempts (an exception is retried on this
    // line), then offline with the counter at 2.
    const std::string silent = zt_rtu({RADIO_FN_TRANSACT | 0x80, 3});
    for (int i = 0; i < 10; ++i)
        script_->expect(zt_request(node, 0, 0, {}, 0, true)).answer(silent);
    EXPECT_EQ(call<zt516_get_status_request>(&in, &s), 1460);
    const radio_node_t *n = radio_node_find(&ctx_->radio, node);
    EXPECT_FALSE(n->online);
    EXPECT_EQ(n->attempts, RADIO_ATTEMPTS_NEW);
    check_script();
}

TEST_F(ZT516, PageOfATimeBisectsTheUsedPages) {
    const uint16_t node = 0x0055;
    radio_node_get(&ctx_->radio, node)->attempts = RADIO_ATTEMPTS_OK;
    // Logger status: write page 5, not wrapped; pages 0..4 hold 10 records each, 10 minutes
    // apart, from minute 1000, 2000, ... 5000 after 2000.
    auto header = [](uint32_t minutes) {
        zt_bytes part(32, 0);
        part[0] = 0x80;
        part[1] = 10;
        part[2] = static_cast<uint8_t>(minutes);
        part[3] = static_cast<uint8_t>(minutes >> 8);
        part[5] = part[6] = part[7] = 10;
        return part;
    };
    auto probe = [&](uint16_t page) {
        zt_bytes rest{3};
        const zt_bytes h = header(1000 * (page + 1u));
        rest.insert(rest.end(), h.begin(), h.end());
        script_->expect(zt_request(node, 3, 4, {3, static_cast<uint8_t>(page), 0, 0}, 200))
            .answer(zt_answer(node, 3, 4, rest, 52));
    };
    script_->expect(zt_request(node, 0, 2, {1, 192}, 0)).answer(zt_answer(node, 3, 2, {1}, 15));
    script_->expect(zt_request(node, 3, 4, {4}, 0))
        .answer(zt_answer(node, 3, 4, {4, 5, 0, 0, 0, 0x02, 0}, 33));
    // Oldest used page 0, newest 4, then the bisection: 2, 1.
    for (uint16_t page : {0, 4, 2, 1})
        probe(page);
    // Minute 2500: after page 1's last record (2090), before page 2's first (3000).
    zt516_node_time_t in{node, (2500 + 15778080u) * 60u};
    int16_t page = 0;
    ASSERT_EQ(call<zt516_page_of_time_request>(&in, &page), 0);
    EXPECT_EQ(page, 2);
    check_script();
}

TEST_F(ZT516, LogOfATimeRangeKeepsOnlyItsRecords) {
    const uint16_t node = 0x0057;
    radio_node_get(&ctx_->radio, node)->attempts = RADIO_ATTEMPTS_OK;
    // The base station's configuration (the request needs it).
    zt_bytes cfg(RADIO_CONFIG_SIZE, 0);
    cfg[0] = 1;
    cfg[1] = 0x80;
    cfg[2] = 4;
    cfg[3] = static_cast<uint8_t>(k_zt_own);
    cfg[4] = static_cast<uint8_t>(k_zt_own >> 8);
    zt_bytes reply{RADIO_FN_READ_CONFIG};
    reply.insert(reply.end(), cfg.begin(), cfg.end());
    script_->expect(zt_rtu({RADIO_FN_READ_CONFIG, 1, 0x80})).answer(zt_rtu(reply));
    // Wake-up and the logger status: write page 2, not wrapped.
    script_->expect(zt_request(node, 0, 2, {1, 192}, 0)).answer(zt_answer(node, 3, 2, {1}, 15));
    script_->expect(zt_request(node, 3, 4, {4}, 0))
        .answer(zt_answer(node, 3, 4, {4, 2, 0, 0, 0, 0x02, 0}, 33));
    // Pages 0 and 1: five temperatures 10 minutes apart from minute 1000 and 2000.
    auto page = [](uint16_t number) {
        zt_bytes p(RADIO_PAGE_SIZE, 0);
        const uint32_t minutes = 1000u * (number + 1u);
        p[0] = 0x80;
        p[1] = 10;
        p[2] = static_cast<uint8_t>(minutes);
        p[3] = static_cast<uint8_t>(minutes >> 8);
        p[5] = p[6] = p[7] = 5;
        for (int i = 0; i < 5; ++i)
            p[8 + 2 * i] = static_cast<uint8_t>(100 * (number + 1) + i);
        return p;
    };
    auto part = [&](uint16_t number, uint8_t p) {
        const zt_bytes bytes = page(number);
        zt_bytes rest{3};
        rest.insert(rest.end(), bytes.begin() + 32 * p, bytes.begin() + 32 * (p + 1));
        script_->expect(zt_request(node, 3, 4, {3, static_cast<uint8_t>(number), 0, p}, 200))
            .answer(zt_answer(node, 3, 4, rest, 52));
    };
    part(0, 0); // the oldest used page
    part(1, 0); // the newest used page
    for (uint16_t n : {0, 1})
        for (uint8_t p = 0; p < 4; ++p)
            part(n, p);
    const uint32_t base = (15778080u) * 60u;
    zt516_range_t in{node, base + 1020 * 60, base + 2010 * 60, false};
    radio_log_t log{};
    ASSERT_EQ(call<zt516_log_range_request>(&in, &log), 0);
    check_script();
    ASSERT_EQ(log.count, 5u);
    const int16_t want[] = {102, 103, 104, 200, 201};
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(log.items[i].temperature, want[i]) << i;
    EXPECT_EQ(log.items[0].time, base + 1020 * 60);
    EXPECT_EQ(log.items[4].time, base + 2010 * 60);
    EXPECT_EQ(call<zt516_free_log_request>(&log), 0);
}

TEST_F(ZT516, PageOfATimeInAnEmptyMemoryIsMinusOne) {
    const uint16_t node = 0x0056;
    radio_node_get(&ctx_->radio, node)->attempts = RADIO_ATTEMPTS_OK;
    script_->expect(zt_request(node, 0, 2, {1, 192}, 0)).answer(zt_answer(node, 3, 2, {1}, 15));
    script_->expect(zt_request(node, 3, 4, {4}, 0))
        .answer(zt_answer(node, 3, 4, {4, 0, 0, 0, 0, 0x02, 0}, 33));
    zt_bytes rest(33, 0);
    rest[0] = 3;
    script_->expect(zt_request(node, 3, 4, {3, 0, 0, 0}, 200))
        .answer(zt_answer(node, 3, 4, rest, 52));
    zt516_node_time_t in{node, k_zt_wall};
    int16_t page = 0;
    ASSERT_EQ(call<zt516_page_of_time_request>(&in, &page), 0);
    EXPECT_EQ(page, -1);
    check_script();
}

// A request whose records are not those of its code's row is refused before anything is sent
// and before its change is noted. A whole log, a full read or a log handed back without its
// record were sent (a wake-up), read through a null record or answered 0 having done nothing.
TEST_F(ZT516, RequestsOfOtherSizesAreRefusedUnsent) {
    uint16_t node = 9;
    zt516_node_time_t time{node, 0};
    zt516_status_t status{};
    zt516_user_text_t text{};
    uint8_t power = 96;
    uint8_t big[1024] = {};
    const vqx_test::request_case cases[] = {
        {"status without the address", ZT516_GET_STATUS, nullptr, 0, &status, sizeof status},
        {"status of a one-byte address", ZT516_GET_STATUS, &node, 1, &status, sizeof status},
        {"status into a shorter record", ZT516_GET_STATUS, &node, 2, &status, sizeof status - 1},
        {"status into a longer record", ZT516_GET_STATUS, &node, 2, big, sizeof status + 1},
        {"clock into a null record of its size", ZT516_GET_TIME, &node, 2, nullptr,
         sizeof(zt516_time_out_t)},
        {"clock set as two bytes", ZT516_SET_TIME, &time, 2, nullptr, 0},
        {"clock set with a stray answer", ZT516_SET_TIME, &time, sizeof time, big, 4},
        {"configuration into a longer record", ZT516_GET_CFG, &node, 2, big,
         sizeof(radio_eeprom_cfg_t) + 1},
        {"user text one byte short", ZT516_SET_USER_TEXT, &text, sizeof text - 1, nullptr, 0},
        {"user text read into a shorter buffer", ZT516_GET_USER_TEXT, &node, 2, big,
         RADIO_USER_TEXT_SIZE - 1},
        {"interface power as a word", ZT516_SET_IFACE_POWER, &power, 2, nullptr, 0},
        {"link quality as a byte", ZT516_LINK_QUALITY, &node, 2, big, 1},
        {"noise scan into nothing", ZT516_NOISE_SCAN, big, sizeof(zt516_noise_request_t), nullptr,
         0},
        {"page of a time into nothing", ZT516_PAGE_OF_TIME, &time, sizeof time, nullptr, 0},
        {"log pages into a shorter log", ZT516_LOG_PAGES, big, sizeof(zt516_pages_t), big,
         sizeof(radio_log_t) - 1},
        {"whole log without its log", ZT516_WHOLE_LOG, &node, 2, nullptr, 0},
        {"full read into nothing", ZT516_FULL_READ, &node, 2, nullptr, 0},
        {"log handed back without the log", ZT516_FREE_LOG, nullptr, 0, nullptr, 0},
        {"next pending into nothing", ZT516_NEXT_PENDING, nullptr, 0, nullptr, 0},
        {"routes with a stray record", ZT516_UPDATE_ROUTES, &node, 2, nullptr, 0},
        {"reset with a stray answer", ZT516_RESET, nullptr, 0, &node, 2},
        {"interface configuration into a shorter record", ZT516_IFACE_CONFIG, nullptr, 0, big,
         sizeof(radio_iface_cfg_t) - 1},
        {"search with a stray request record", ZT516_DISCOVER, &node, 2, big,
         sizeof(zt516_found_t)},
    };
    for (const auto &c : cases) {
        dev_driver_request_t r = c.request();
        r.extra = &texts_;
        EXPECT_EQ(zt516_driver.call(context_, &r), 87) << c.what;
    }
    EXPECT_TRUE(script_->written().empty());
    EXPECT_TRUE(texts().empty());
}

TEST_F(ZT516, RequestsWithoutAMeaningAreRefused) {
    for (uint32_t code : {0u, 5u, 11u, 40u})
        EXPECT_EQ(call(code, nullptr, nullptr), 87) << code;
    // A user text that does not fit the block with its terminating zero: 244 characters fit
    // after the configuration (addresses 11..255), 245 do not; nothing is sent, no text noted.
    zt516_user_text_t t{};
    t.node = 9;
    std::memset(t.text, 'a', 245);
    EXPECT_EQ(call<zt516_set_user_text_request>(&t), 87);
    EXPECT_TRUE(script_->written().empty());
    EXPECT_TRUE(texts().empty());
    // Page requests outside the ring: a first page above 507 or more than 508 pages.
    const zt516_pages_t bad_pages[] = {{9, 508, 1, -1}, {9, 0, 509, -1}, {9, 0, 0, -1}};
    for (const zt516_pages_t &p : bad_pages) {
        zt516_pages_t in = p;
        radio_log_t log{};
        EXPECT_EQ(call<zt516_log_pages_request>(&in, &log), 87) << in.first << "+" << in.count;
    }
    EXPECT_TRUE(script_->written().empty());
}

} // namespace
