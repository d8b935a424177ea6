// Radio core against a scripted base station on the fake channel: the transaction procedure
// (recovery counter, link quality, exception 3, failing relays), routes and their SET_NEXT,
// wake modes on the monotonic clock, the base station's configuration and identity, discovery,
// log-page reading and progress.
#include "radio/radio_core.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/comm/serial_port.h"
#include "common/sys/time.h"
#include "fake_channel.h"
#include "fake_channel_test.h"
#include "modbus/modbus.h"

namespace {

using rc_bytes = std::vector<uint8_t>;
constexpr uint16_t k_rc_own = 0x2001;

std::string rc_str(const rc_bytes &b) {
    return std::string(b.begin(), b.end());
}

// RTU frame of unit 0: the PDU and its CRC (high byte of the register value first).
std::string rc_rtu(const rc_bytes &pdu) {
    rc_bytes f{0};
    f.insert(f.end(), pdu.begin(), pdu.end());
    const uint16_t crc = modbus_crc16(0xFFFF, f.data(), f.size());
    f.push_back(static_cast<uint8_t>(crc >> 8));
    f.push_back(static_cast<uint8_t>(crc));
    return rc_str(f);
}

// The node's answer frame (node as source) in function-68 answer data. Bits 6..7 of the
// answer's kind byte carry the node's wake mode.
rc_bytes rc_answer_data(bool direct, uint16_t node, uint8_t kind_byte, const rc_bytes &rest,
                        size_t total) {
    rc_bytes f;
    if (direct) {
        f = {0, 0x01, 0x20, 0x21, static_cast<uint8_t>(node), static_cast<uint8_t>(node >> 8)};
    } else {
        f = {0,
             0,
             0,
             0x21,
             2,
             0x01,
             0x20,
             0,
             0,
             static_cast<uint8_t>(node),
             static_cast<uint8_t>(node >> 8)};
    }
    f.push_back(kind_byte);
    f.insert(f.end(), rest.begin(), rest.end());
    // Padding up to the exact answer length: lead 2 + frame + checksum + signal.
    while (f.size() + 4 < total)
        f.push_back(0);
    f[0] = static_cast<uint8_t>(f.size());
    uint32_t s = 0;
    for (uint8_t b : f)
        s += b;
    f.push_back(static_cast<uint8_t>(s));
    rc_bytes d{0, 0};
    d.insert(d.end(), f.begin(), f.end());
    d.push_back(0x90);
    return d;
}

class RadioCore : public vqx_test::fake_channel_test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1800000000, 0);
        comm_device_init(&dev_);
        ASSERT_EQ(0, comm_device_create(&dev_, "fake:radio"));
        ASSERT_EQ(0, comm_device_open(&dev_, "fake:radio", 0));
        script_ = vqx_test::fake_channel_script("fake:radio");
        serial_settings_t s{19200, 3, 1, 0, 1};
        script_->control_answer(COMM_CTL_SERIAL_GET, 0,
                                std::string(reinterpret_cast<char *>(&s), sizeof s));
        std::memset(&ctx_, 0, sizeof ctx_);
        ASSERT_EQ(0, radio_core_init(&ctx_, RADIO_FAMILY_ZT516));
        const dev_driver_open_t o{&dev_, "fake:radio", nullptr};
        ASSERT_EQ(0, radio_core_open(&ctx_, &o));
        ctx_.own = k_rc_own; // as read from the station
        ctx_.own_known = true;
    }
    void TearDown() override {
        radio_core_fini(&ctx_);
        comm_device_destroy(&dev_);
        vqx_test::fake_channel_reset();
        sys_fake_clock_remove();
    }

    // The function-68 request the core sends to a node as its record stands now, and the
    // node's answer; `answer` empty: the Modbus attempts (2) time out.
    void exchange(uint16_t address, int id, const rc_bytes &payload, bool more,
                  const rc_bytes &answer_rest, uint8_t answer_kind_byte = 0) {
        const radio_node_t *n = radio_node_find(&ctx_, address);
        ASSERT_NE(n, nullptr);
        radio_addr_t a{};
        a.node = address;
        a.own = k_rc_own;
        a.direct = n->direct;
        a.first_relay = n->first_relay;
        a.hops = static_cast<uint8_t>(n->hops2 / 2);
        a.wake_mode = n->direct ? radio_effective_mode(n) : n->relay_wake_mode;
        const radio_command_t *c = radio_command(id);
        uint8_t frame[RADIO_FRAME_MAX];
        const size_t len = radio_frame_encode(&a, frame, sizeof frame, c->kind, payload.data(),
                                              payload.size(), more, c->mark && n->route_capability);
        uint32_t wait = 0;
        for (const radio_node_t *p = n; p != nullptr;) {
            wait += radio_wake_wait_ms(radio_effective_mode(p));
            p = p->direct ? nullptr : radio_node_find(&ctx_, p->parent);
        }
        rc_bytes pdu{RADIO_FN_TRANSACT,
                     static_cast<uint8_t>(std::min<uint32_t>((wait + c->extra_wait_ms) / 100, 255)),
                     static_cast<uint8_t>(len)};
        pdu.insert(pdu.end(), frame, frame + len);
        const std::string request = rc_rtu(pdu);
        if (answer_kind_byte == 0 && answer_rest.empty()) {
            script_->expect(request).time_out().expect(request).time_out();
            return;
        }
        const size_t total = c->answer_length + (n->direct ? 0 : 5);
        rc_bytes reply{RADIO_FN_TRANSACT};
        const rc_bytes d = rc_answer_data(n->direct, address, answer_kind_byte, answer_rest, total);
        reply.insert(reply.end(), d.begin(), d.end());
        script_->expect(request).answer(rc_rtu(reply));
    }
    void ack(uint16_t address, int id, const rc_bytes &payload, bool more, uint8_t echo) {
        exchange(address, id, payload, more, {echo}, 0x02);
    }
    void check_script() {
        EXPECT_TRUE(script_->failures().empty()) << script_->report();
        EXPECT_TRUE(script_->done()) << script_->report();
    }

    comm_device_t dev_;
    std::shared_ptr<vqx_test::fake_script> script_;
    radio_ctx_t ctx_;
};

const rc_bytes k_rc_clear_alarm = {5, 7};

TEST_F(RadioCore, LinkQualityFallsOnFailureAndRisesOnSuccess) {
    const uint16_t node = 0x0101;
    ASSERT_NE(radio_node_get(&ctx_, node), nullptr);
    EXPECT_EQ(radio_link_quality_value(radio_node_find(&ctx_, node)), 1000);
    radio_node_find(&ctx_, node)->attempts = RADIO_ATTEMPTS_OK;
    radio_answer_t a{};
    // One transaction failure, repeated (the counter allows it), then a success:
    // 1000 -> 900 -> 910.
    exchange(node, RADIO_CMD_CLEAR_ALARM, k_rc_clear_alarm, false, {});
    exchange(node, RADIO_CMD_CLEAR_ALARM, k_rc_clear_alarm, false, {5, 7}, 0x02);
    EXPECT_EQ(radio_node_command(&ctx_, node, RADIO_CMD_CLEAR_ALARM, k_rc_clear_alarm.data(), 2,
                                 false, &a),
              0);
    const radio_node_t *n = radio_node_find(&ctx_, node);
    EXPECT_EQ(radio_link_quality_value(n), 910);
    EXPECT_EQ(n->attempts, RADIO_ATTEMPTS_OK);
    EXPECT_TRUE(n->pending); // a configuring command
    check_script();
}

TEST_F(RadioCore, FailingCommandCountsDownAndResendsTheRouteAtThree) {
    const uint16_t relay = 0x0010, node = 0x0020;
    ASSERT_EQ(radio_node_set_parent(&ctx_, node, relay), 0);
    radio_node_t *n = radio_node_find(&ctx_, node);
    ASSERT_FALSE(n->direct);
    EXPECT_EQ(n->hops2, 2);
    EXPECT_EQ(n->first_relay, relay);
    n->attempts = RADIO_ATTEMPTS_OK;
    // First the relay learns its next hop (once), then the command fails four times: the
    // counter goes 4, 3 (the whole route re-sent, SET_NEXT even though unchanged), 2, 1.
    ack(relay, RADIO_CMD_SET_NEXT, {0x00, 0x20, 0x00}, true, 0);
    exchange(node, RADIO_CMD_GET_TIME, {1}, false, {});
    exchange(node, RADIO_CMD_GET_TIME, {1}, false, {});
    ack(relay, RADIO_CMD_SET_NEXT, {0x00, 0x20, 0x00}, true, 0);
    exchange(node, RADIO_CMD_GET_TIME, {1}, false, {});
    exchange(node, RADIO_CMD_GET_TIME, {1}, false, {});
    uint8_t payload[1] = {1};
    radio_answer_t a{};
    EXPECT_EQ(radio_node_command(&ctx_, node, RADIO_CMD_GET_TIME, payload, 1, false, &a), 1460);
    EXPECT_EQ(n->attempts, 1);
    EXPECT_EQ(radio_node_find(&ctx_, relay)->next_sent, node);
    check_script();
}

TEST_F(RadioCore, SetNextOnlyWhenTheNextHopChanges) {
    const uint16_t relay = 0x0010, node = 0x0020;
    ASSERT_EQ(radio_node_set_parent(&ctx_, node, relay), 0);
    radio_answer_t a{};
    const uint8_t payload[2] = {5, 0};
    ack(relay, RADIO_CMD_SET_NEXT, {0x00, 0x20, 0x00}, true, 0);
    ack(node, RADIO_CMD_START_LOGGER, {5, 0}, false, 5);
    ack(node, RADIO_CMD_START_LOGGER, {5, 0}, false, 5);
    EXPECT_EQ(radio_node_command(&ctx_, node, RADIO_CMD_START_LOGGER, payload, 2, false, &a), 0);
    EXPECT_EQ(radio_node_command(&ctx_, node, RADIO_CMD_START_LOGGER, payload, 2, false, &a), 0);
    check_script();
}

TEST_F(RadioCore, ExceptionThreeIsANodeThatDidNotAnswer) {
    const uint16_t node = 0x0101;
    ASSERT_NE(radio_node_get(&ctx_, node), nullptr);
    radio_node_find(&ctx_, node)->attempts = 1; // no transaction repeat
    const std::string exc = rc_rtu({RADIO_FN_TRANSACT | 0x80, 3});
    std::string request;
    {
        const radio_node_t *n = radio_node_find(&ctx_, node);
        radio_addr_t ad{};
        ad.node = node;
        ad.own = k_rc_own;
        ad.direct = true;
        ad.wake_mode = n->wake_mode;
        uint8_t frame[32];
        const size_t len = radio_frame_encode(&ad, frame, sizeof frame, 2, k_rc_clear_alarm.data(),
                                              2, false, false);
        rc_bytes pdu{RADIO_FN_TRANSACT, 80, static_cast<uint8_t>(len)};
        pdu.insert(pdu.end(), frame, frame + len);
        request = rc_rtu(pdu);
    }
    // The base station answers exception 3: the node was silent.
    script_->expect(request).answer(exc);
    radio_answer_t a{};
    const uint64_t t0 = sys_tick_ms();
    EXPECT_EQ(radio_node_command(&ctx_, node, RADIO_CMD_CLEAR_ALARM, k_rc_clear_alarm.data(), 2,
                                 false, &a),
              1460);
    EXPECT_GE(sys_tick_ms() - t0, 500u);
    check_script();
}

TEST_F(RadioCore, RelayThatFailedItsPollBlocksTrafficFor30s) {
    const uint16_t relay = 0x0010, node = 0x0020;
    ASSERT_EQ(radio_node_set_parent(&ctx_, node, relay), 0);
    radio_node_t *r = radio_node_find(&ctx_, relay);
    r->online = false;
    r->poll_time = static_cast<uint32_t>(sys_tick_sec());
    radio_node_find(&ctx_, node)->attempts = 1;
    sys_fake_clock_advance(30000);
    uint8_t payload[1] = {1};
    radio_answer_t a{};
    EXPECT_EQ(radio_node_command(&ctx_, node, RADIO_CMD_GET_TIME, payload, 1, false, &a), 1460);
    EXPECT_TRUE(script_->written().empty());
    EXPECT_EQ(radio_node_find(&ctx_, node)->attempts, 0);
}

TEST_F(RadioCore, RoutesRefuseLoopsAndCountHops) {
    // 1 <- 2 <- 3 <- 4 (1 direct)
    ASSERT_EQ(radio_node_set_parent(&ctx_, 2, 1), 0);
    ASSERT_EQ(radio_node_set_parent(&ctx_, 3, 2), 0);
    ASSERT_EQ(radio_node_set_parent(&ctx_, 4, 3), 0);
    const struct {
        uint16_t node, parent;
        int result;
    } cases[] = {{1, 4, RADIO_E_INTERNAL},
                 {2, 4, RADIO_E_INTERNAL},
                 {3, 3, RADIO_E_INTERNAL},
                 {2, 3, RADIO_E_INTERNAL},
                 {5, 4, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(radio_node_set_parent(&ctx_, c.node, c.parent), c.result)
            << c.node << "<-" << c.parent;
    const struct {
        uint16_t node;
        uint8_t hops2;
        uint16_t first;
    } want[] = {{1, 0, 0}, {2, 2, 1}, {3, 4, 1}, {4, 6, 1}, {5, 8, 1}};
    for (const auto &w : want) {
        const radio_node_t *n = radio_node_find(&ctx_, w.node);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->hops2, w.hops2) << w.node;
        EXPECT_EQ(n->first_relay, w.first) << w.node;
    }
    // A loop that got into the records is found and bounded: the node loses its parent.
    radio_node_find(&ctx_, 1)->parent = 4;
    radio_node_find(&ctx_, 1)->direct = false;
    EXPECT_EQ(radio_routes_update(&ctx_), RADIO_E_INTERNAL);
    EXPECT_TRUE(radio_node_find(&ctx_, 1)->direct);
}

TEST_F(RadioCore, WakeModesRunDownOnTheMonotonicClock) {
    const struct {
        uint8_t mode;
        uint32_t awake_s;
    } cases[] = {{3, 22}, {2, 52}, {1, 112}};
    for (const auto &c : cases) {
        radio_node_t *n = radio_node_get(&ctx_, 0x0300);
        n->wake_mode = c.mode;
        n->mode_time = static_cast<uint32_t>(sys_tick_sec());
        sys_fake_clock_advance(uint64_t{c.awake_s - 1} * 1000);
        EXPECT_EQ(radio_effective_mode(n), c.mode) << int{c.mode};
        sys_fake_clock_advance(1000);
        EXPECT_EQ(radio_effective_mode(n), 0) << int{c.mode};
    }
}

TEST_F(RadioCore, BaseStationConfigurationIsCachedFor60s) {
    rc_bytes answer(RADIO_CONFIG_SIZE, 0);
    answer[0] = 1;
    answer[1] = 0x80;
    answer[2] = 6;
    answer[3] = 0x34;
    answer[4] = 0x12;
    answer[6] = 2;
    rc_bytes reply{RADIO_FN_READ_CONFIG};
    reply.insert(reply.end(), answer.begin(), answer.end());
    script_->expect(rc_rtu({RADIO_FN_READ_CONFIG, 0x01, 0x80})).answer(rc_rtu(reply));
    radio_iface_cfg_t cfg{};
    ASSERT_EQ(radio_iface_config(&ctx_, &cfg), 0);
    EXPECT_EQ(cfg.channel, 6);
    EXPECT_EQ(ctx_.own, 0x1234);
    sys_fake_clock_advance(59000);
    ASSERT_EQ(radio_iface_config(&ctx_, &cfg), 0); // from the cache
    check_script();
    sys_fake_clock_advance(1000);
    answer[2] = 16; // a channel over 15 is an invalid answer
    reply = {RADIO_FN_READ_CONFIG};
    reply.insert(reply.end(), answer.begin(), answer.end());
    script_->expect(rc_rtu({RADIO_FN_READ_CONFIG, 0x01, 0x80})).answer(rc_rtu(reply));
    EXPECT_EQ(radio_iface_config(&ctx_, &cfg), 13);
    check_script();
}

TEST_F(RadioCore, DiscoveryWithoutAnswerGivesAddressZero) {
    uint16_t address = 1;
    int32_t ns = 0, bs = 0;
    uint8_t frame[16];
    radio_addr_t b{};
    b.own = k_rc_own;
    b.direct = true;
    const size_t len = radio_frame_encode(&b, frame, sizeof frame, 0, nullptr, 0, false, false);
    rc_bytes pdu{RADIO_FN_TRANSACT, 30, static_cast<uint8_t>(len)};
    pdu.insert(pdu.end(), frame, frame + len);
    // Four transactions of the Modbus master's own attempts (3 by default), all silent.
    const std::string request = rc_rtu(pdu);
    const uint32_t attempts = static_cast<modbus_ctx_t *>(ctx_.modbus)->attempts;
    for (int i = 0; i < 4; ++i)
        for (uint32_t k = 0; k < std::max<uint32_t>(attempts, 1); ++k)
            script_->expect(request).time_out();
    EXPECT_EQ(radio_discover(&ctx_, &address, &ns, &bs), 0);
    EXPECT_EQ(address, 0);
    check_script();
}

TEST_F(RadioCore, LogPagesStopWhenUnusedAndAcceptABadSumAfterThreeReadings) {
    const uint16_t node = 0x0440;
    radio_node_t *n = radio_node_get(&ctx_, node);
    n->attempts = RADIO_ATTEMPTS_OK;
    n->new_firmware = true;
    rc_bytes page(RADIO_PAGE_SIZE, 0);
    page[0] = 0x80;
    page[1] = 10;
    page[5] = 2;    // two records
    page[6] = 0x55; // a sum that never matches
    page[8] = 100;
    page[10] = 101;
    auto part_answer = [&](uint16_t number, int part, const rc_bytes &bytes) {
        rc_bytes rest{3};
        rest.insert(rest.end(), bytes.begin() + 32 * part, bytes.begin() + 32 * (part + 1));
        exchange(node, RADIO_CMD_READ_PAGE,
                 {3, static_cast<uint8_t>(number), static_cast<uint8_t>(number >> 8),
                  static_cast<uint8_t>(part)},
                 false, rest, 0x04);
    };
    for (int reading = 0; reading < 3; ++reading)
        for (int part = 0; part < 4; ++part)
            part_answer(507, part, page);
    uint8_t buffer[RADIO_PAGE_SIZE] = {};
    ASSERT_EQ(radio_read_page(&ctx_, node, 507, -1, buffer, false, false), 0);
    EXPECT_EQ(0, std::memcmp(buffer, page.data(), RADIO_PAGE_SIZE));
    EXPECT_TRUE(n->page_valid);
    EXPECT_EQ(n->page_number, 507);
    check_script();

    // A page not in use: part 0 only.
    rc_bytes unused(RADIO_PAGE_SIZE, 0);
    part_answer(0, 0, unused);
    ASSERT_EQ(radio_read_page(&ctx_, node, 0, -1, buffer, false, false), 0);
    EXPECT_EQ(buffer[0], 0);
    check_script();

    // Page numbers stop at 507.
    EXPECT_EQ(radio_read_page(&ctx_, node, RADIO_PAGES, -1, buffer, false, false), 87);
}

// A broadcast-form request (short form, no node record, 3000 ms wait) to `to`.
std::string rc_broadcast_request(uint16_t to, uint8_t kind, const rc_bytes &payload) {
    radio_addr_t a{};
    a.node = to;
    a.own = k_rc_own;
    a.direct = true;
    uint8_t frame[32];
    const size_t len = radio_frame_encode(&a, frame, sizeof frame, kind, payload.data(),
                                          payload.size(), false, false);
    rc_bytes pdu{RADIO_FN_TRANSACT, 30, static_cast<uint8_t>(len)};
    pdu.insert(pdu.end(), frame, frame + len);
    return rc_rtu(pdu);
}

std::string rc_reply(const rc_bytes &data) {
    rc_bytes pdu{RADIO_FN_TRANSACT};
    pdu.insert(pdu.end(), data.begin(), data.end());
    return rc_rtu(pdu);
}

TEST_F(RadioCore, DiscoveryFindsSilencesAndEnds) {
    const uint16_t found = 0x0777;
    // First call: the broadcast GET_STATUS, answered by a node.
    script_->expect(rc_broadcast_request(0, 0, {}))
        .answer(rc_reply(rc_answer_data(true, found, 0x00, {1, 35, 1, 0, 0, 0, 150}, 18)));
    uint16_t address = 0;
    int32_t ns = 0, bs = 0;
    ASSERT_EQ(radio_discover(&ctx_, &address, &ns, &bs), 0);
    EXPECT_EQ(address, found);
    EXPECT_EQ(ns, radio_signal_dbm(150));
    EXPECT_EQ(bs, radio_signal_dbm(0x90));
    check_script();
    // Second call: the node found before is silenced first (its entry's time is 0), then the
    // broadcast finds nobody: four silent transactions of the Modbus master's attempts.
    script_->expect(rc_broadcast_request(found, 2, {3, 1}))
        .answer(rc_reply(rc_answer_data(true, found, 0x02, {3}, 15)));
    const uint32_t attempts =
        std::max<uint32_t>(static_cast<modbus_ctx_t *>(ctx_.modbus)->attempts, 1);
    for (int i = 0; i < 4; ++i)
        for (uint32_t k = 0; k < attempts; ++k)
            script_->expect(rc_broadcast_request(0, 0, {})).time_out();
    ASSERT_EQ(radio_discover(&ctx_, &address, &ns, &bs), 0);
    EXPECT_EQ(address, 0);
    check_script();
    // The end: the silenced node answers broadcasts again; the list is cleared.
    script_->expect(rc_broadcast_request(found, 2, {3, 0}))
        .answer(rc_reply(rc_answer_data(true, found, 0x02, {3}, 15)));
    ASSERT_EQ(radio_discover_end(&ctx_), 0);
    EXPECT_TRUE(ctx_.found->empty());
    check_script();
}

TEST_F(RadioCore, ProgressPercentages) {
    int last = -1;
    dev_driver_request_t req{};
    req.callback = [](void *user, int, int value, int, int) {
        *static_cast<int *>(user) = value;
        return 0;
    };
    req.user = &last;
    ctx_.request = &req;
    const struct {
        int64_t done, total;
        int percent;
    } cases[] = {{5, 0, 100}, {0, 10, 0}, {-1, 10, 0},     {10, 10, 100}, {11, 10, 100},
                 {1, 3, 33},  {2, 3, 67}, {508, 508, 100}, {1, 508, 0},   {3, 508, 1}};
    for (const auto &c : cases) {
        EXPECT_EQ(radio_progress(&ctx_, c.done, c.total), 0);
        EXPECT_EQ(last, c.percent) << c.done << "/" << c.total;
    }
    ctx_.request = nullptr;
}

} // namespace
