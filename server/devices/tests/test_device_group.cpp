// Device groups and the comm-group poll loop: member order, path status and communication
// events, rescheduling after device and channel errors, the three-phase stop, and a serial
// device over a pty pair that loses and regains its line.
//
// Most cases drive the group's step on the test thread under the fake clock (prepare() does
// what the thread does at its start); the stop cases run the real thread.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../../core/tests/engine_log.h"
#include "base/config.h"
#include "base/status.h"
#include "base/watchdog.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "devices/device.h"
#include "devices/device_group.h"
#include "devices/device_status.h"
#include "devices/registry.h"
#include "pty_pair.h"
#include "support_test_class.h"
#include "vqx_test.h"

namespace {

// ---- a transport whose open answers what the test says ----

std::mutex g_grp_open_mutex;
std::map<std::string, int> g_grp_open_results; // by remainder; missing: 0
std::map<std::string, int> g_grp_open_counts;
std::map<std::string, int> g_grp_close_counts;

int grp_transport_create(void *, const char *) {
    return 0;
}
int grp_transport_ok(void *) {
    return 0;
}
int grp_transport_open(void *, const char *remainder) {
    std::lock_guard<std::mutex> hold(g_grp_open_mutex);
    ++g_grp_open_counts[remainder];
    auto it = g_grp_open_results.find(remainder);
    return it == g_grp_open_results.end() ? 0 : it->second;
}
int grp_transport_close(void *) {
    return 0;
}

const comm_transport_t k_grp_transport = {
    .prefix = "grptest:",
    .context_size = sizeof(void *),
    .create = grp_transport_create,
    .destroy = grp_transport_ok,
    .open = grp_transport_open,
    .close = grp_transport_close,
};

int grp_open_count(const std::string &remainder) {
    std::lock_guard<std::mutex> hold(g_grp_open_mutex);
    return g_grp_open_counts[remainder];
}

void grp_set_open_result(const std::string &remainder, int result) {
    std::lock_guard<std::mutex> hold(g_grp_open_mutex);
    g_grp_open_results[remainder] = result;
}

// ---- what reaches the engine ----

struct grp_event_seen {
    std::string device;
    int32_t event;
    int32_t state;
};
std::mutex g_grp_event_mutex;
std::vector<grp_event_seen> g_grp_events;
std::vector<std::pair<int, std::string>> g_grp_host_events;
uint32_t g_grp_uptime = 1000;

int grp_event_sink(vqxs_device_t *device, int32_t event, int32_t, int32_t state) {
    std::lock_guard<std::mutex> hold(g_grp_event_mutex);
    g_grp_events.push_back({device->name, event, state});
    return 0;
}

void grp_notify_host(void *, int event, uint32_t length, const void *data) {
    std::lock_guard<std::mutex> hold(g_grp_event_mutex);
    g_grp_host_events.emplace_back(event, std::string(static_cast<const char *>(data), length - 1));
}

uint32_t grp_site_uptime() {
    return g_grp_uptime;
}

std::vector<grp_event_seen> grp_events() {
    std::lock_guard<std::mutex> hold(g_grp_event_mutex);
    return g_grp_events;
}

// ---- fixture: a configuration store, the transports, the fake clock and a captured log ----

class DeviceGroup : public ::testing::Test {
  protected:
    void SetUp() override {
        comm_device_library_init();
        comm_register_standard_transports();
        comm_device_register_transport(&k_grp_transport);
        vqx_test::device_test_classes_register();
        vqx_test::device_test_reset();
        {
            std::lock_guard<std::mutex> hold(g_grp_open_mutex);
            g_grp_open_results.clear();
            g_grp_open_counts.clear();
        }
        {
            std::lock_guard<std::mutex> hold(g_grp_event_mutex);
            g_grp_events.clear();
            g_grp_host_events.clear();
        }
        g_grp_uptime = 1000;
        vqxs_device_set_event_sink(grp_event_sink);
        vqxs::device_group_host_t host{grp_site_uptime, grp_notify_host};
        vqxs::device_group_set_host(&host);

        home_ = std::make_unique<vqx_test::config_home>("vqx_group_");

        log_ = std::make_unique<engine_test::log_capture>(SYS_LOG_INFO);

        sys_fake_clock_install(5000000, 1700000000, 0);
    }

    void TearDown() override {
        groups_.clear();
        devices_.clear();
        sys_fake_clock_remove();
        log_.reset();
        home_.reset();
        vqxs::device_group_set_host(nullptr);
        vqxs_device_set_event_sink(nullptr);
        comm_device_library_cleanup();
    }

    // A device of the given class, attached to the group (as the device manager does it).
    vqxs::device *add(vqxs::device_comm_group *group, const std::string &name,
                      const char *type = "GROUP_TEST") {
        vqxs_device_query_t query = nullptr;
        EXPECT_EQ(0, vqxs_device_class_resolve(type, &query));
        cfg_node_t *tree = vqxs_config_lock(home_->cfg());
        std::string section = "device/" + name;
        cfg_add_section(tree, section.c_str());
        cfg_node_t *node = cfg_find_node(tree, nullptr, section.c_str());
        auto device =
            std::make_unique<vqxs::device>(query, static_cast<uint32_t>(devices_.size() + 1),
                                           home_->cfg(), tree, node, name.c_str(), type);
        vqxs_config_unlock(home_->cfg());
        vqxs_device_attach_t record{};
        record.config = home_->cfg();
        record.group = group;
        record.comm = group->comm();
        record.queue = group->access_queue();
        record.node = group->access_node();
        record.closing = group->closing_flag();
        device->attach(&record);
        group->add_device(device.get());
        EXPECT_EQ(0, vqxs_device_open(device.get(), nullptr));
        devices_.push_back(std::move(device));
        return devices_.back().get();
    }

    vqxs::device_comm_group *group(const std::string &path, bool own_comm = false) {
        groups_.push_back(
            std::make_unique<vqxs::device_comm_group>(home_->cfg(), path.c_str(), own_comm, nullptr));
        return groups_.back().get();
    }

    // Lines of the captured log that contain the text.
    int log_count(const std::string &text) const {
        std::istringstream in(log_->peek());
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }

    static int events_of(const std::string &device, int32_t state) {
        int n = 0;
        for (const grp_event_seen &e : grp_events())
            if (e.device == device && e.event == -1 && e.state == state) ++n;
        return n;
    }

    std::unique_ptr<vqx_test::config_home> home_;
    std::unique_ptr<engine_test::log_capture> log_;
    // Groups go before the devices: a running thread polls its members.
    std::vector<std::unique_ptr<vqxs::device>> devices_;
    std::vector<std::unique_ptr<vqxs::device_comm_group>> groups_;
};

TEST_F(DeviceGroup, MembersArePolledInNaturalNameOrder) {
    vqxs::device_comm_group *g = group("grptest:order");
    for (const char *name : {"probe10", "probe2", "Probe1", "probe1"})
        add(g, name);
    std::vector<std::string> members;
    for (const auto &m : g->members())
        members.emplace_back(m.device->name);
    EXPECT_EQ((std::vector<std::string>{"Probe1", "probe1", "probe2", "probe10"}), members);
    for (const auto &m : g->members())
        EXPECT_EQ(g->access_queue(), m.device->access_queue);

    g->prepare();
    EXPECT_EQ(1000u, g->step(0)); // every member asks for 1000 ms
    EXPECT_EQ(members, vqx_test::device_test_polls());

    // Removing a member takes it out of the turn.
    EXPECT_TRUE(g->remove_device(devices_[1].get()));
    EXPECT_FALSE(g->remove_device(devices_[1].get()));
    vqx_test::device_test_reset();
    sys_fake_clock_advance(1000);
    g->step(1000);
    EXPECT_EQ((std::vector<std::string>{"Probe1", "probe1", "probe10"}),
              vqx_test::device_test_polls());
}

TEST_F(DeviceGroup, UnknownPathPrefixIsRefused) {
    try {
        vqxs::device_comm_group g(home_->cfg(), "nosuch:x", false, nullptr);
        FAIL() << "constructed";
    } catch (const vqxs::error &e) {
        EXPECT_EQ(0x30000009, e.status());
    }
    // A group whose devices open their own connections never creates the channel.
    vqxs::device_comm_group own(home_->cfg(), "nosuch:x", true, nullptr);
    EXPECT_EQ(vqxs::device_comm_group::path_opening, own.path_status());
}

// Each failing open sets the path status the open's code stands for, copies it into the
// members once (one communication-lost event, one log line however often it is retried) and
// retries after a second.
TEST_F(DeviceGroup, OpenFailureSetsPathStatusOnce) {
    struct open_case {
        int result;
        uint32_t status;
        const char *log; // nullptr: no line
    } cases[] = {
        {1237, 5, nullptr},
        {2, 3, "comm device not found <grptest:"},
        {67, 1, "comm device path invalid <grptest:"},
        {5, 4, "comm device access denied <grptest:"},
        {0x2000000a, 13, "comm device tunnel not ready <grptest:"},
        {31, 6, "cannot open device connection: grptest:"},
    };
    int n = 0;
    for (const open_case &c : cases) {
        SCOPED_TRACE(c.result);
        std::string remainder = "fail" + std::to_string(n);
        vqxs::device_comm_group *g = group("grptest:" + remainder);
        std::string name = "dev" + std::to_string(n++);
        vqxs::device *d = add(g, name);
        grp_set_open_result(remainder, c.result);
        g->prepare();
        for (int round = 0; round < 3; ++round) {
            EXPECT_EQ(1000u, g->step(1000));
            sys_fake_clock_advance(1000);
        }
        EXPECT_EQ(3, grp_open_count(remainder));
        EXPECT_EQ(c.status, g->path_status());
        EXPECT_EQ(c.status, d->status);
        // 7 and 5 both count as communicating: only the other statuses are a loss.
        EXPECT_EQ(c.status == 5 ? 0 : 1, events_of(name, 1));
        if (c.log != nullptr) {
            EXPECT_EQ(1, log_count(c.log));
        }
        EXPECT_TRUE(vqx_test::device_test_polls().empty());
    }
}

// The waits of a path that never opens: its kind's delay for 30 s, then twice the last wait
// each time up to a minute.
std::vector<uint64_t> never_open_waits(uint64_t base) {
    std::vector<uint64_t> w(30000 / base, base);
    for (uint64_t next = base * 2; next < 60000; next *= 2)
        w.push_back(next);
    w.insert(w.end(), {60000, 60000});
    return w;
}

// A path that never opens is retried less and less often; a poll the channel carries starts
// the count again.
TEST_F(DeviceGroup, PathThatNeverOpensIsRetriedLessAndLessOften) {
    struct path_case {
        std::string path;
        std::string remainder; // of the test transport, to set its result; empty: a real path
        std::vector<uint64_t> waits;
    } cases[] = {
        {"grptest:never", "never", never_open_waits(1000)},
        {"usb:neverplugged", "", never_open_waits(5000)},
    };
    for (const path_case &c : cases) {
        SCOPED_TRACE(c.path);
        vqxs::device_comm_group *g = group(c.path);
        add(g, "never_" + std::to_string(groups_.size()));
        if (!c.remainder.empty()) grp_set_open_result(c.remainder, 31);
        g->prepare();
        std::vector<uint64_t> waits;
        for (size_t i = 0; i < c.waits.size(); ++i) {
            waits.push_back(g->step(waits.empty() ? 0 : waits.back()));
            sys_fake_clock_advance(waits.back());
        }
        EXPECT_EQ(c.waits, waits);
    }
    EXPECT_EQ(1, log_count("cannot open device connection: grptest:never"));
    EXPECT_EQ(1, log_count("device not connected <usb:neverplugged>"));

    // It opens, a poll passes, then the channel fails and the path is gone again: quick
    // retries first.
    vqxs::device_comm_group *g = groups_.front().get();
    grp_set_open_result("never", 0);
    vqx_test::device_test_set_script("never_1", {{0, 0x3000001b}, 2000, 0});
    EXPECT_EQ(2000u, g->step(30000));
    EXPECT_EQ(0u, g->path_status());
    sys_fake_clock_advance(2000);
    EXPECT_EQ(1000u, g->step(2000)); // the I/O error
    grp_set_open_result("never", 31);
    std::vector<uint64_t> waits;
    for (int i = 0; i < 32; ++i) {
        sys_fake_clock_advance(1000);
        waits.push_back(g->step(1000)); // the close's pause, then the opens
    }
    std::vector<uint64_t> expected(30, 1000);
    expected.insert(expected.end(), {2000, 4000});
    EXPECT_EQ(expected, waits);
    EXPECT_EQ(2, log_count("cannot open device connection: grptest:never"));
}

// Over an hour of a path that never opens: an open that fails between "opening" and an error
// is reported once; one that fails in changing ways writes a line per change within the
// per-path limit, and the retries are few.
TEST_F(DeviceGroup, OpenFailureLinesOfAPathThatNeverOpens) {
    struct flap_case {
        int first, second; // the opens' results, in turn
        bool every_change;
    } cases[] = {{1237, 31, false}, {2, 31, true}};
    int n = 0;
    for (const flap_case &c : cases) {
        SCOPED_TRACE(c.first);
        const std::string remainder = "flap" + std::to_string(n);
        vqxs::device_comm_group *g = group("grptest:" + remainder);
        add(g, "flapper" + std::to_string(n++));
        g->prepare();
        uint64_t elapsed = 0, wait = 0;
        int steps = 0;
        for (; steps < 10000 && elapsed < 3600000; ++steps) {
            grp_set_open_result(remainder, steps % 2 == 0 ? c.first : c.second);
            wait = g->step(wait);
            ASSERT_GT(wait, 0u);
            sys_fake_clock_advance(wait);
            elapsed += wait;
        }
        EXPECT_EQ(steps, grp_open_count(remainder));
        EXPECT_LT(steps, 150);
        const int lines = log_count("cannot open device connection: grptest:" + remainder) +
                          log_count("comm device not found <grptest:" + remainder + ">");
        if (!c.every_change) {
            EXPECT_EQ(1, lines);
            continue;
        }
        // The first minute's 34 changes pass the per-path limit of 30, with the count of the
        // others; every later one passes.
        EXPECT_EQ(steps - 4, lines);
        EXPECT_EQ(1, log_count("comm device <grptest:" + remainder +
                               ">: 4 open failure messages suppressed in 60 s"));
    }
}

// Leaving the communicating statuses (0, 5, 7) is a loss, reaching 0 from any other status a
// return; moves among the others raise nothing.
TEST_F(DeviceGroup, StatusChangesBecomeCommunicationEvents) {
    vqxs::device_comm_group *g = group("grptest:events");
    vqxs::device *d = add(g, "ev");
    struct step_case {
        uint32_t status;
        int lost, restored; // events raised by this change
    } steps[] = {{0, 0, 1}, {8, 1, 0}, {9, 0, 0}, {0, 0, 1}, {5, 0, 0},
                 {7, 0, 0}, {3, 1, 0}, {7, 0, 0}, {0, 0, 1}, {0, 0, 0}};
    int lost = 0, restored = 0;
    for (const step_case &c : steps) {
        SCOPED_TRACE(c.status);
        d->serial = 1234;
        EXPECT_EQ(0, vqxs_device_set_status(d, c.status, nullptr));
        lost += c.lost;
        restored += c.restored;
        EXPECT_EQ(c.status, d->status);
        EXPECT_EQ(lost, events_of("ev", 1));
        EXPECT_EQ(restored, events_of("ev", 0));
        EXPECT_EQ(c.lost ? -1 : 1234, d->serial);
    }
    EXPECT_EQ(lost, log_count("device <ev> communication lost"));
    EXPECT_EQ(restored, log_count("device <ev> communication restored"));
}

// A class with a current-data record of one u32.
int grp_data_serializer(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return pbuf_field_u32(pb, mode, static_cast<uint32_t *>(record), size);
}

int grp_data_query(vqxs_device_t *, int32_t code, void *arg) {
    if (code == VQXS_QUERY_MATCH)
        return strcmp(static_cast<vqxs_device_match_t *>(arg)->type, "GROUP_TEST_DATA") == 0;
    if (code != VQXS_QUERY_DESCRIPTOR) return 0x30000025;
    auto *info = static_cast<vqxs_device_class_info_t *>(arg);
    info->data_size = 4;
    info->data_serializer = grp_data_serializer;
    return 0;
}

const vqxs_device_class_t k_grp_data_row = {"GROUP_TEST_DATA", grp_data_query};

// A good status with data takes the record and rebuilds the snapshot (total length, record);
// data with any other status is not taken.
TEST_F(DeviceGroup, GoodStatusWithDataRebuildsSnapshot) {
    vqxs_device_class_register_test(&k_grp_data_row);
    vqxs::device_comm_group *g = group("grptest:data");
    vqxs::device *d = add(g, "rec", "GROUP_TEST_DATA");
    uint32_t value = 0x11223344;
    EXPECT_EQ(0, vqxs_device_set_status(d, 0, &value));
    const uint8_t expected[] = {8, 0, 0, 0, 0x44, 0x33, 0x22, 0x11};
    ASSERT_EQ(sizeof expected, d->snapshot()->length);
    EXPECT_EQ(0, memcmp(expected, d->snapshot()->data, sizeof expected));
    uint32_t other = 7;
    vqxs_device_set_status(d, 8, &other);
    EXPECT_EQ(value, *static_cast<uint32_t *>(d->data_record()));
    vqxs_device_class_unregister_test(&k_grp_data_row);
}

// An unplugged USB device: status 2 with one log line, retried every five seconds.
TEST_F(DeviceGroup, UnpluggedUsbDeviceIsRetriedEveryFiveSeconds) {
    vqxs::device_comm_group *g = group("usb:nodevice");
    vqxs::device *d = add(g, "usbdev");
    g->prepare();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(5000u, g->step(5000));
        sys_fake_clock_advance(5000);
    }
    EXPECT_EQ(2u, d->status);
    EXPECT_EQ(1, log_count("device not connected <usb:nodevice>"));
    EXPECT_EQ(1, events_of("usbdev", 1));
}

// Opening (5), a failure that stays silent while the site is young, then no connection (6),
// then the channel opens (7) and the first good poll restores communication (0).
TEST_F(DeviceGroup, StatusGoesFromOpeningThroughRetryToRunning) {
    vqxs::device_comm_group *g = group("grptest:life");
    vqxs::device *d = add(g, "unit");
    EXPECT_EQ(5u, g->path_status());
    g->prepare();

    grp_set_open_result("life", 1237);
    EXPECT_EQ(1000u, g->step(0));
    EXPECT_EQ(5u, d->status);

    g_grp_uptime = 10; // young site: an unexpected open error leaves the path at 5
    grp_set_open_result("life", 31);
    EXPECT_EQ(1000u, g->step(1000));
    EXPECT_EQ(5u, d->status);
    EXPECT_EQ(0, log_count("cannot open device connection"));

    g_grp_uptime = 31;
    g->step(1000);
    g->step(1000);
    EXPECT_EQ(6u, d->status);
    EXPECT_EQ(1, log_count("cannot open device connection: grptest:life"));
    EXPECT_EQ(1, events_of("unit", 1));

    grp_set_open_result("life", 0);
    vqx_test::device_test_set_script("unit", {{0}, 2000, 0});
    EXPECT_EQ(2000u, g->step(1000));
    EXPECT_EQ(0u, g->path_status());
    EXPECT_EQ(0u, d->status);
    EXPECT_EQ(1, log_count("comm device open <grptest:life>"));
    EXPECT_EQ(1, events_of("unit", 0));
    EXPECT_EQ(1, log_count("device <unit> communication restored"));
    EXPECT_EQ(1, log_count("device <unit> communication lost"));
}

// A time-out belongs to the device: it is polled again one interval after the poll began and
// the channel stays open. An I/O error belongs to the channel: the group closes it, waits a
// second and opens it again.
TEST_F(DeviceGroup, TimeoutReschedulesDeviceIoErrorReopensChannel) {
    vqxs::device_comm_group *g = group("grptest:resched");
    vqxs::device *slow = add(g, "a_slow");
    vqxs::device *other = add(g, "b_other");
    vqx_test::device_test_set_script("a_slow", {{0x30000012, 0}, 60000, 0});
    vqx_test::device_test_set_script("b_other", {{0, 0x3000001b, 0}, 30000, 0});
    g->prepare();

    uint64_t start = vqxs_device_now_ns();
    EXPECT_EQ(30000u, g->step(0));
    EXPECT_EQ(8u, slow->status);
    EXPECT_EQ(start + 60000ull * 1000000ull, slow->next_poll);
    EXPECT_EQ(start + 30000ull * 1000000ull, other->next_poll);
    EXPECT_EQ(1, grp_open_count("resched"));

    // b_other is due: its I/O error asks for a reopen a second later.
    sys_fake_clock_advance(30000);
    EXPECT_EQ(1000u, g->step(30000));
    EXPECT_EQ(10u, other->status);
    // The next step closes the channel and pauses; the one after opens it and polls.
    sys_fake_clock_advance(1000);
    EXPECT_EQ(1000u, g->step(1000));
    EXPECT_EQ(1, log_count("comm device closed <grptest:resched>"));
    EXPECT_FALSE(g->comm()->open);
    sys_fake_clock_advance(1000);
    uint64_t wait = g->step(1000);
    EXPECT_EQ(2, grp_open_count("resched"));
    EXPECT_EQ(0u, other->status);
    // a_slow is next, 60 s after its first poll began.
    EXPECT_EQ(60000u - 32000u, wait);
    EXPECT_EQ((std::vector<std::string>{"a_slow", "b_other", "b_other", "b_other"}),
              vqx_test::device_test_polls());
}

// A driver call through a member with poll_after_call makes it due at once; the group's wait
// is not shortened, the member is polled at the next step.
TEST_F(DeviceGroup, CallAfterPollMakesMemberDue) {
    vqxs::device_comm_group *g = group("grptest:relay");
    vqxs::device *d = add(g, "relay");
    vqx_test::device_test_set_script("relay", {{}, 60000, 1});
    g->prepare();
    EXPECT_EQ(60000u, g->step(0));
    EXPECT_EQ(1, d->poll_after_call);

    vqxs_device_request_t request{};
    vqxs_device_request_init(&request, d, 0, nullptr, nullptr);
    vqxs_device_query(d, VQXS_QUERY_CALL, &request);
    EXPECT_EQ(0, d->poll_after_call);
    EXPECT_LE(d->next_poll, vqxs_device_now_ns());
    sys_fake_clock_advance(5);
    g->step(5);
    EXPECT_EQ(2u, vqx_test::device_test_polls().size());
}

// A poll that answers "closing" ends the group's thread (except on USB paths).
TEST_F(DeviceGroup, ClosingResultEndsTheThread) {
    vqxs::device_comm_group *g = group("grptest:closing");
    add(g, "c");
    vqx_test::device_test_set_script("c", {{0x30000020}, 1000, 0});
    g->prepare();
    EXPECT_EQ(0u, g->step(0));
    EXPECT_TRUE(g->is_stopping());
}

// stop_devices asks every member to stop communicating, shutdown wakes the thread at once
// even from a long wait, close joins it and closes the channel.
TEST_F(DeviceGroup, ThreePhaseStop) {
    vqxs::device_comm_group *a = group("grptest:stop_a");
    vqxs::device_comm_group *b = group("grptest:stop_b");
    add(a, "a1");
    add(a, "a2");
    add(b, "b1");
    for (const char *name : {"a1", "a2", "b1"})
        vqx_test::device_test_set_script(name, {{}, 3600000, 0});
    vqxs::watchdog wd;
    vqxs_watchdog_set_engine(&wd);
    a->start();
    b->start();
    ASSERT_TRUE(vqx_test::wait_until([] { return vqx_test::device_test_polls().size() == 3; }));
    auto watched = [&wd](const char *name) {
        for (const auto &entry : wd.threads())
            if (entry.second.name == name) return true;
        return false;
    };
    EXPECT_TRUE(watched("Grupa: grptest:stop_a"));

    for (auto *g : {a, b})
        g->stop_devices();
    EXPECT_EQ((std::vector<std::string>{"a1", "a2", "b1"}), vqx_test::device_test_comm_stops());
    for (auto *g : {a, b})
        g->shutdown();
    EXPECT_TRUE(a->closed());
    for (auto *g : {a, b})
        g->close();
    EXPECT_FALSE(a->comm()->open);
    EXPECT_FALSE(watched("Grupa: grptest:stop_a"));
    vqxs_watchdog_set_engine(nullptr);
    // A stop is no failure: the line says so, at the info level, without a status number.
    EXPECT_EQ(1, log_count("INF group exit: <grptest:stop_a> stopped"));
    EXPECT_EQ(0, log_count("group exit: <grptest:stop_a> status"));
    EXPECT_EQ(1, log_count("device group close <grptest:stop_b>"));
    std::lock_guard<std::mutex> hold(g_grp_event_mutex);
    EXPECT_EQ((std::vector<std::pair<int, std::string>>{{205, "grptest:stop_a"},
                                                        {205, "grptest:stop_b"},
                                                        {206, "grptest:stop_a"},
                                                        {206, "grptest:stop_b"}}),
              g_grp_host_events);
}

// A group whose path cannot be opened keeps retrying on its own thread; the other group polls
// on, and both stop at once.
TEST_F(DeviceGroup, UnopenablePathDoesNotBlockOtherGroups) {
    vqxs::device_comm_group *bad = group("grptest:absent");
    vqxs::device_comm_group *good = group("grptest:present");
    grp_set_open_result("absent", 2);
    add(bad, "lost");
    add(good, "fine");
    vqx_test::device_test_set_script("fine", {{}, 0, 0});
    bad->start();
    good->start();
    // The bad group's first open may come after the good one's polls on a busy machine.
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return vqx_test::device_test_polls().size() >= 20 && bad->path_status() == 3u; }));
    for (auto *g : {bad, good})
        g->shutdown();
    for (auto *g : {bad, good})
        g->close();
    for (const std::string &name : vqx_test::device_test_polls())
        EXPECT_EQ("fine", name);
}

// ---- a serial device over a pty pair ----

// The far end of the line: answers "PONG\n" to every "PING\n" until stopped.
class grp_serial_peer {
  public:
    explicit grp_serial_peer(const std::string &path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) return;
        termios t{};
        tcgetattr(fd_, &t);
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
        thread_ = std::thread([this] { run(); });
    }
    ~grp_serial_peer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

  private:
    void run() {
        std::string pending;
        // Bounded by the stop flag and by 200000 rounds of at most 50 ms.
        for (int round = 0; round < 200000 && !stop_; ++round) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[64];
            ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) continue;
            pending.append(buf, static_cast<size_t>(n));
            size_t at;
            while ((at = pending.find('\n')) != std::string::npos) {
                if (pending.compare(0, at, "PING") == 0) (void)!::write(fd_, "PONG\n", 5);
                pending.erase(0, at + 1);
            }
        }
    }

    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST_F(DeviceGroup, SerialDeviceSurvivesLineLossAndReturn) {
    // The device's path is a link of our own that follows the pty pair of the moment.
    std::filesystem::path line = home_->root() / "line";
    vqxs::device_comm_group *g = group("serial:" + line.string());
    vqxs::device *d = add(g, "pinger", "GROUP_TEST_SERIAL");
    EXPECT_EQ(5u, g->path_status()); // opening
    EXPECT_EQ(7u, d->status);
    g->prepare();

    // No line yet: the port does not exist.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(1000u, g->step(1000));
        sys_fake_clock_advance(1000);
    }
    EXPECT_EQ(3u, d->status);

    auto connect = [&](std::unique_ptr<vqx_test::pty_pair> &pair,
                       std::unique_ptr<grp_serial_peer> &peer) {
        pair = std::make_unique<vqx_test::pty_pair>();
        ASSERT_TRUE(pair->ok()) << pair->error();
        std::filesystem::remove(line);
        std::filesystem::create_symlink(vqx_test::pty_pair::target(pair->first()), line);
        peer = std::make_unique<grp_serial_peer>(pair->second());
        ASSERT_TRUE(peer->ok());
    };
    std::unique_ptr<vqx_test::pty_pair> pair;
    std::unique_ptr<grp_serial_peer> peer;
    connect(pair, peer);
    EXPECT_EQ(1000u, g->step(1000));
    EXPECT_EQ(0u, g->path_status());
    EXPECT_EQ(0u, d->status);

    // The line goes away: the poll fails, the group reopens and finds no port.
    peer.reset();
    pair.reset();
    std::filesystem::remove(line);
    // Bounded: a few steps reach the missing port.
    for (int i = 0; i < 8 && g->path_status() != 3; ++i) {
        sys_fake_clock_advance(1000);
        g->step(1000);
    }
    EXPECT_EQ(3u, g->path_status());
    for (int i = 0; i < 3; ++i) {
        sys_fake_clock_advance(1000);
        g->step(1000);
    }
    EXPECT_EQ(3u, d->status);

    connect(pair, peer);
    sys_fake_clock_advance(1000);
    g->step(1000);
    EXPECT_EQ(0u, d->status);

    std::string path = "serial:" + line.string();
    EXPECT_EQ(2, log_count("comm device not found <" + path + ">"));
    EXPECT_EQ(2, log_count("comm device open <" + path + ">"));
    EXPECT_EQ(2, log_count("device <pinger> communication lost"));
    EXPECT_EQ(2, log_count("device <pinger> communication restored"));
    EXPECT_EQ(2, events_of("pinger", 1));
    EXPECT_EQ(2, events_of("pinger", 0));
    g->shutdown();
    g->close();
}

} // namespace
