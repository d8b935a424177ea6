// Bluetooth LE scanning: AD structure search, subscribers and waiting listeners, the user
// count, a missing back end, recorded reports reaching "ble:" channel listeners, and the
// HCI back end without an adapter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/comm/ble.h"
#include "common/comm/comm.h"

namespace {

constexpr uint32_t k_wait_ms = 10000; // upper bound of every wait for the scan thread

const uint8_t k_addr_a[6] = {0xC4, 0x7C, 0x8D, 0x6A, 0x11, 0x02};
const uint8_t k_addr_b[6] = {0xE8, 0x12, 0x40, 0x77, 0xA0, 0x01};

// A back end driven by the test: the report callback it is given is called from the test.
struct scripted_t {
    int creates = 0, destroys = 0, starts = 0, stops = 0;
    int start_result = 0;
    sys_ble_t *ble = nullptr;
    int state_at_start = -1; // the service's state seen by the latest start
    sys_ble_report_func_t report = nullptr;
    void *user = nullptr;
    sys_event_t started;
};

sys_ble_backend_t scripted_backend(scripted_t *s) {
    sys_ble_backend_t b{};
    b.name = "scripted";
    b.state = s;
    b.create = [](void *st) {
        static_cast<scripted_t *>(st)->creates++;
        return 0;
    };
    b.destroy = [](void *st) { static_cast<scripted_t *>(st)->destroys++; };
    b.start = [](void *st, int mode, sys_ble_report_func_t report, void *user) {
        auto *s = static_cast<scripted_t *>(st);
        EXPECT_EQ(mode, 1);
        s->starts++;
        if (s->ble) s->state_at_start = sys_ble_state(s->ble);
        s->report = report;
        s->user = user;
        // Read before signalling: once woken, the test may set the next start's result.
        int result = s->start_result;
        sys_event_set(&s->started);
        return result;
    };
    b.stop = [](void *st) { static_cast<scripted_t *>(st)->stops++; };
    return b;
}

sys_ble_report_t report_of(const uint8_t *addr, uint32_t kind, std::vector<uint8_t> data) {
    sys_ble_report_t r;
    sys_ble_report_make(&r, kind, addr, 0, -70, data.data(), uint32_t(data.size()), 0);
    return r;
}

// What a subscriber or listener saw. During a real scan the callback runs on the back end's
// thread under the service's lock, so the addresses are read under that lock. Every report
// posts the semaphore once: reports that come faster than the test waits for them are all
// counted (two sets of an auto-reset event before one wait would count as one).
struct seen_t {
    std::vector<std::vector<uint8_t>> addresses;
    int answer = 0; // what a waiting listener answers
    sys_semaphore_t reports;

    seen_t() {
        sys_semaphore_init(&reports);
        sys_semaphore_create(&reports, 0, nullptr);
    }
    ~seen_t() { sys_semaphore_destroy(&reports); }
    seen_t(const seen_t &) = delete;
    seen_t &operator=(const seen_t &) = delete;
};

int record_callback(void *user, sys_ble_device_t *dev) {
    auto *s = static_cast<seen_t *>(user);
    s->addresses.emplace_back(dev->address, dev->address + 6);
    sys_semaphore_post(&s->reports);
    return s->answer;
}

// Takes one report of the callback, waiting at most k_wait_ms for it.
bool took_report(seen_t &s) {
    int signalled = 0;
    return sys_semaphore_wait_with_timeout(&s.reports, k_wait_ms, &signalled) == 0 &&
           signalled == 1;
}

// Leaves the process-wide service and the channel library as the test found them, also when
// an assertion ends the test early: otherwise the next run finds the service still started,
// and its scan calls back into the finished test's listeners.
struct default_service_scope {
    comm_device_t *channel;
    ~default_service_scope() {
        comm_device_destroy(channel);
        sys_ble_fini(sys_ble_default());
        comm_device_library_cleanup();
    }
};

class Ble : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_event_init(&script_.started);
        ASSERT_EQ(sys_event_create(&script_.started, 0, 0, nullptr), 0);
        ASSERT_TRUE(one_.reports.handle && two_.reports.handle);
        ASSERT_EQ(sys_ble_init(&ble_), 0);
        script_.ble = &ble_;
        backend_ = scripted_backend(&script_);
        sys_ble_set_backend(&ble_, &backend_);
    }
    void TearDown() override {
        sys_ble_fini(&ble_);
        sys_event_destroy(&script_.started);
    }
    void start_and_wait() {
        ASSERT_EQ(sys_ble_start(&ble_), 0);
        int signalled = 0;
        ASSERT_EQ(sys_event_wait_with_timeout(&script_.started, k_wait_ms, &signalled), 0);
        ASSERT_EQ(signalled, 1);
    }
    void deliver(const sys_ble_report_t &r) { script_.report(&r, script_.user); }

    sys_ble_t ble_{}; // zero: not initialised
    scripted_t script_;
    sys_ble_backend_t backend_;
    seen_t one_, two_;
};

} // namespace

TEST(BleFindAd, SearchesTheStructuresOfTheReportOfTheKind) {
    sys_ble_device_t dev{};
    const std::vector<uint8_t> adv = {0x02, 0x01, 0x06, 0x03, 0xFF, 0x34, 0x12};
    dev.advertising = report_of(k_addr_a, 0, adv);
    dev.scan_response = report_of(k_addr_a, 4, {0x03, 0x09, 'A', 'B'});
    const struct {
        uint32_t kind;
        uint8_t type;
        bool found;
        std::vector<uint8_t> data;
    } cases[] = {
        {0, 0xFF, true, {0x34, 0x12}}, {3, 0x01, true, {0x06}}, {0, 0x09, false, {}},
        {4, 0x09, true, {'A', 'B'}},   {4, 0xFF, false, {}},    {5, 0xFF, false, {}},
    };
    for (const auto &c : cases) {
        const uint8_t *data = nullptr;
        uint32_t len = 99;
        ASSERT_EQ(sys_ble_find_ad(&dev, c.kind, c.type, &data, &len), c.found)
            << c.kind << " " << int(c.type);
        if (c.found) {
            EXPECT_EQ(std::vector<uint8_t>(data, data + len), c.data);
        }
    }
    // A zero length byte, or a structure running past the data, ends the search.
    const uint8_t *data;
    uint32_t len;
    dev.advertising = report_of(k_addr_a, 0, {0x02, 0x01, 0x06, 0x00, 0x02, 0xFF, 0x01});
    EXPECT_FALSE(sys_ble_find_ad(&dev, 0, 0xFF, &data, &len));
    dev.advertising = report_of(k_addr_a, 0, {0x02, 0x01, 0x06, 0x05, 0xFF, 0x01});
    EXPECT_FALSE(sys_ble_find_ad(&dev, 0, 0xFF, &data, &len));
    // A length field larger than the report holds is cut to the report.
    dev.advertising.bytes[SYS_BLE_REPORT_DATA_LENGTH] = 0xFF;
    dev.advertising.bytes[SYS_BLE_REPORT_DATA_LENGTH + 1] = 0xFF;
    EXPECT_FALSE(sys_ble_find_ad(&dev, 0, 0x77, &data, &len));
}

TEST_F(Ble, SubscriberGetsReportsOfItsAddress) {
    start_and_wait();
    EXPECT_EQ(sys_ble_state(&ble_), 0);
    EXPECT_TRUE(sys_ble_is_running(&ble_));
    EXPECT_EQ(sys_ble_subscribe(&ble_, k_addr_a, record_callback, &one_), 2); // not seen yet
    deliver(report_of(k_addr_a, 0, {0x02, 0x01, 0x06}));
    deliver(report_of(k_addr_a, 4, {0x03, 0x09, 'A', 'B'}));
    deliver(report_of(k_addr_b, 0, {0x02, 0x01, 0x06})); // nobody listens for it
    ASSERT_EQ(one_.addresses.size(), 2u);
    EXPECT_EQ(one_.addresses[0], std::vector<uint8_t>(k_addr_a, k_addr_a + 6));

    auto *dev = static_cast<sys_ble_device_t *>(hashtab_find(&ble_.devices, k_addr_a));
    ASSERT_NE(dev, nullptr);
    EXPECT_TRUE(dev->have_advertising && dev->have_scan_response);
    EXPECT_EQ(dev->kind, 4u);
    EXPECT_EQ(sys_ble_subscribe(&ble_, k_addr_b, record_callback, &two_), 0); // seen before

    // Unsubscribing removes the record: the next report makes a fresh one without subscriber.
    EXPECT_EQ(sys_ble_unsubscribe(&ble_, k_addr_a, record_callback, &one_), 0);
    deliver(report_of(k_addr_a, 0, {}));
    EXPECT_EQ(one_.addresses.size(), 2u);
}

TEST_F(Ble, WaitingListenerBecomesSubscriberWhenItAccepts) {
    start_and_wait();
    one_.answer = 1; // declines
    two_.answer = 0; // accepts
    ASSERT_EQ(sys_ble_subscribe(&ble_, nullptr, record_callback, &one_), 0);
    ASSERT_EQ(sys_ble_subscribe(&ble_, nullptr, record_callback, &two_), 0);
    deliver(report_of(k_addr_a, 0, {}));
    EXPECT_EQ(one_.addresses.size(), 1u);
    EXPECT_EQ(two_.addresses.size(), 1u);
    EXPECT_EQ(list_count(&ble_.listeners), 1u); // the declining one still waits

    // Address a now belongs to listener two; b is offered to the one still waiting.
    deliver(report_of(k_addr_a, 0, {}));
    deliver(report_of(k_addr_b, 0, {}));
    EXPECT_EQ(two_.addresses.size(), 2u);
    ASSERT_EQ(one_.addresses.size(), 2u);
    EXPECT_EQ(one_.addresses[1], std::vector<uint8_t>(k_addr_b, k_addr_b + 6));

    EXPECT_EQ(sys_ble_unsubscribe(&ble_, nullptr, record_callback, &one_), 0);
    EXPECT_EQ(list_count(&ble_.listeners), 0u);
}

// Waiting listeners may unsubscribe themselves or others from inside their callback.
struct unsubscribing_t {
    sys_ble_t *ble;
    seen_t *others[2];
    int calls = 0;
};

int unsubscribe_all_callback(void *user, sys_ble_device_t *) {
    auto *u = static_cast<unsubscribing_t *>(user);
    u->calls++;
    sys_ble_unsubscribe(u->ble, nullptr, unsubscribe_all_callback, u);
    for (seen_t *o : u->others)
        sys_ble_unsubscribe(u->ble, nullptr, record_callback, o);
    return 1; // declines
}

TEST_F(Ble, WaitingListenerMayRemoveListenersFromItsCallback) {
    start_and_wait();
    unsubscribing_t first{&ble_, {&one_, &two_}};
    ASSERT_EQ(sys_ble_subscribe(&ble_, nullptr, unsubscribe_all_callback, &first), 0);
    ASSERT_EQ(sys_ble_subscribe(&ble_, nullptr, record_callback, &one_), 0);
    ASSERT_EQ(sys_ble_subscribe(&ble_, nullptr, record_callback, &two_), 0);
    deliver(report_of(k_addr_a, 0, {}));
    EXPECT_EQ(first.calls, 1);
    EXPECT_TRUE(one_.addresses.empty()); // removed before its turn came
    EXPECT_TRUE(two_.addresses.empty());
    EXPECT_EQ(list_count(&ble_.listeners), 0u);
}

TEST_F(Ble, BackEndIsLoadedOnceForTwoUsers) {
    start_and_wait();
    ASSERT_EQ(sys_ble_start(&ble_), 0);
    EXPECT_EQ(script_.creates, 1);
    EXPECT_EQ(sys_ble_stop(&ble_), 0);
    EXPECT_EQ(script_.destroys, 0);
    EXPECT_TRUE(sys_ble_is_running(&ble_));
    EXPECT_EQ(sys_ble_stop(&ble_), 0);
    EXPECT_EQ(script_.stops, 1);
    EXPECT_EQ(script_.destroys, 1);
    EXPECT_EQ(sys_ble_state(&ble_), 2);
}

TEST_F(Ble, EndedScanIsStartedAgainAndUnavailableRadioReadsTwo) {
    script_.start_result = SYS_ERROR_OPERATION_ABORTED;
    start_and_wait();
    // The end of a scan makes the scan thread start it again; that second start sees the
    // state the first one left: 995 is stored as 2.
    script_.start_result = 0;
    script_.report(nullptr, script_.user);
    int signalled = 0;
    ASSERT_EQ(sys_event_wait_with_timeout(&script_.started, k_wait_ms, &signalled), 0);
    ASSERT_EQ(signalled, 1);
    EXPECT_EQ(script_.starts, 2);
    EXPECT_EQ(script_.state_at_start, 2);
    EXPECT_EQ(sys_ble_stop(&ble_), 0);
    EXPECT_EQ(script_.stops, 1);
}

TEST(BleService, MissingBackEndLeavesItUnavailable) {
    for (const char *choice : {"none", "replay:/nonexistent/adverts.txt", "no-such-radio"}) {
        sys_ble_t ble{};
        ASSERT_EQ(sys_ble_init(&ble), 0);
        ASSERT_EQ(sys_ble_select_backend(&ble, choice), 0);
        EXPECT_EQ(sys_ble_start(&ble), 0) << choice;
        EXPECT_EQ(sys_ble_state(&ble), 2) << choice;
        EXPECT_FALSE(sys_ble_is_running(&ble)) << choice;
        EXPECT_EQ(ble.users, 0u) << choice;
        EXPECT_FALSE(sys_thread_is_joinable(&ble.thread)) << choice;
        EXPECT_EQ(sys_ble_stop(&ble), 0);
        sys_ble_fini(&ble);
    }
    // An uninitialised service does nothing.
    sys_ble_t idle{};
    EXPECT_EQ(sys_ble_start(&idle), 0);
    EXPECT_EQ(sys_ble_subscribe(&idle, k_addr_a, record_callback, nullptr), 0);
    EXPECT_EQ(sys_ble_state(&idle), 2);
}

TEST(BleChannel, RecordedReportsReachListenersOfBleChannels) {
    seen_t sub, any;
    ASSERT_TRUE(sub.reports.handle && any.reports.handle);
    any.answer = 0;
    comm_device_t ch;
    comm_device_init(&ch);
    default_service_scope scope{&ch};

    sys_ble_t *ble = sys_ble_default();
    ASSERT_EQ(sys_ble_init(ble), 0);
    ASSERT_EQ(sys_ble_select_backend(
                  ble, (std::string("replay:") + VQX_TEST_DATA_DIR + "/ble/adverts.txt").c_str()),
              0);
    ASSERT_EQ(comm_device_library_init(), 0);
    ASSERT_EQ(comm_device_register_transport(&comm_transport_ble), 0);

    sys_ble_listener_t for_a = {k_addr_a, record_callback, &sub};
    sys_ble_listener_t for_any = {nullptr, record_callback, &any};
    // The replay plays its first report as soon as the scan starts. Holding the service's
    // locks (in the service's order: control, then the table's lock) until both listeners
    // are in keeps that report waiting, so that it finds them. Nothing in between may return
    // early with the locks held: the scope's stop would wait for the blocked report.
    sys_mutex_lock(&ble->control);
    sys_mutex_lock(&ble->lock);
    int created = comm_device_create(&ch, "ble:");
    int added_a = comm_device_control(&ch, COMM_CTL_BLE_ADD_LISTENER, sizeof for_a, &for_a);
    int added_any = comm_device_control(&ch, COMM_CTL_BLE_ADD_LISTENER, sizeof for_any, &for_any);
    sys_mutex_unlock(&ble->lock);
    sys_mutex_unlock(&ble->control);
    ASSERT_EQ(created, 0);
    EXPECT_EQ(added_a, 2); // a not seen yet
    EXPECT_EQ(added_any, 0);
    EXPECT_EQ(comm_device_open(&ch, "ble:", 0), 0);
    EXPECT_EQ(comm_device_control(&ch, 102, 0, nullptr), 87);

    // Device a sends three reports, b one; b goes to the waiting listener.
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(took_report(sub)) << "report " << i << " of a";
    ASSERT_TRUE(took_report(any));

    sys_mutex_lock(&ble->lock);
    EXPECT_EQ(sub.addresses.size(), 3u);
    EXPECT_EQ(any.addresses.size(), 1u);
    if (!any.addresses.empty()) {
        EXPECT_EQ(any.addresses[0], std::vector<uint8_t>(k_addr_b, k_addr_b + 6));
    }
    auto *dev = static_cast<sys_ble_device_t *>(hashtab_find(&ble->devices, k_addr_a));
    EXPECT_NE(dev, nullptr);
    const uint8_t *data;
    uint32_t len;
    if (dev && sys_ble_find_ad(dev, 0, 0xFF, &data, &len)) {
        EXPECT_EQ(len, 9u);
        EXPECT_EQ(data[4], 0xFD); // the last advertising report is kept
    } else {
        ADD_FAILURE() << "no manufacturer data for a";
    }
    if (dev && sys_ble_find_ad(dev, 4, 0x09, &data, &len)) {
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), len), "Sensor 11-02");
    } else {
        ADD_FAILURE() << "no name for a";
    }
    if (dev) {
        EXPECT_EQ(sys_ble_report_rssi(&dev->advertising), -60);
    }
    sys_mutex_unlock(&ble->lock);

    EXPECT_EQ(comm_device_control(&ch, COMM_CTL_BLE_REMOVE_LISTENER, sizeof for_a, &for_a), 0);
    EXPECT_EQ(hashtab_find(&ble->devices, k_addr_a), nullptr);
    EXPECT_EQ(comm_device_destroy(&ch), 0);
    EXPECT_EQ(sys_ble_state(ble), 2); // the last channel stopped the service
}

TEST(BleBluez, NoAdapterGivesConnectionBroken) {
    sys_ble_backend_t b;
    ASSERT_EQ(sys_ble_bluez_backend(&b), 0);
    ASSERT_EQ(b.create(b.state), 0);
    int r = b.start(
        b.state, 1, [](const sys_ble_report_t *, void *) {}, nullptr);
    b.stop(b.state);
    b.destroy(b.state);
    b.unload(b.state);
    if (r == 0) GTEST_SKIP() << "a Bluetooth adapter is present";
    // Without an adapter (or without the socket family at all) the scan cannot start; the
    // service stores this as "not available".
    EXPECT_EQ(r, SYS_ERROR_OPERATION_ABORTED);
}
