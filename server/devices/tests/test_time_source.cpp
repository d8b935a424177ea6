// The time source: the system clock or a GPS device's time for "now", the reference of a clock
// synchronisation with its tolerance and the device's history, the tick conversions, and the
// GPS device forgotten with the devices it was found among.
#include "devices/time_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "base/config.h"
#include "common/cfg.h"
#include "common/list.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "devices/device.h"
#include "devices/device_manager.h"

namespace {

int time_source_test_query(vqxs_device_t *, int32_t code, void *arg) {
    if (code != VQXS_QUERY_DESCRIPTOR) return VQXS_E_NOT_SUPPORTED;
    auto *info = static_cast<vqxs_device_class_info_t *>(arg);
    // The private data must be at least as large as the GPS record, because gps() copies one to
    // its start.
    info->private_size = sizeof(vqxs_time_gps_record_t) + 8;
    return 0;
}

constexpr uint32_t k_time_source_now = 1030; // the system clock's seconds
constexpr uint32_t k_time_source_ms = 500;
// Far from 1030, so the value alone shows which clock an answer came from.
constexpr uint32_t k_time_source_gps = 5000;

// Runs the time source on a fake clock with two devices, a GPS receiver and a logger whose history
// takes the synchronisations. Finder and source are global settings, so they are set before each
// test and cleared after it.
class TimeSource : public ::testing::Test {
  protected:
    void SetUp() override {
        // Tick 50 s, wall 1030.500.
        sys_fake_clock_install(50000, k_time_source_now, k_time_source_ms);
        // Held until both devices are built, since they are constructed from the tree and its
        // nodes.
        cfg_node_t *tree = vqxs_config_lock(home_.cfg());
        cfg_node_t *a = cfg_add_node(tree, nullptr, "device/gps");
        cfg_node_t *b = cfg_add_node(tree, nullptr, "device/logger");
        // A constructor that throws would otherwise leave the configuration locked.
        try {
            gps_ = std::make_unique<vqxs::device>(time_source_test_query, 1, home_.cfg(), tree, a,
                                                  "Receiver", VQXS_TIME_GPS_TYPE);
            logger_ = std::make_unique<vqxs::device>(time_source_test_query, 2, home_.cfg(), tree,
                                                     b, "Logger", "TSTEST");
        } catch (...) {
            vqxs_config_unlock(home_.cfg());
            throw;
        }
        vqxs_config_unlock(home_.cfg());
        finds_ = 0;
        vqxs_time_set_finder(find, this);
        vqxs_time_set_source(VQXS_TIME_SOURCE_GPS);
    }
    void TearDown() override {
        // Finder and source are cleared before the devices go, so the time source does not keep a
        // pointer to a destroyed receiver. The fake clock is removed last.
        vqxs_time_set_finder(nullptr, nullptr);
        vqxs_time_set_source(0);
        logger_.reset();
        gps_.reset();
        sys_fake_clock_remove();
    }

    // Counts each call, also those that find nothing, so a test can tell a remembered result from
    // a new search. has_gps_ must be false before a search once gps_ is reset, because the loop
    // reads through both pointers.
    static vqxs_device_t *find(void *ctx, const char *type) {
        auto *self = static_cast<TimeSource *>(ctx);
        ++self->finds_;
        if (!self->has_gps_) return nullptr;
        for (vqxs::device *d : {self->gps_.get(), self->logger_.get()})
            if (strcmp(d->type, type) == 0) return d->view();
        return nullptr;
    }
    // Status and record change under one hold of the device lock, so they are seen together.
    void gps(uint32_t status, uint32_t valid, uint32_t time = k_time_source_gps) {
        vqxs_device_t *d = gps_->view();
        vqxs_device_lock(d);
        d->status = status;
        vqxs_time_gps_record_t r{valid, time};
        std::memcpy(d->private_data, &r, sizeof r);
        vqxs_device_unlock(d);
    }
    // The source compared here is the field of the history entry, not the reference source given
    // to the sync call: synchronisations from the system clock and from GPS are both counted under
    // 0.
    size_t history(uint32_t source = 0) {
        vqxs_device_t *d = logger_->view();
        size_t n = 0;
        list_node_t *it = list_first(&d->clock_sync);
        while (auto *e = static_cast<vqxs_device_clock_sync_t *>(list_next(&d->clock_sync, &it)))
            n += e->source == source ? 1 : 0;
        return n;
    }

    // Declared ahead of the devices and so destroyed after them; they are built on its
    // configuration.
    vqx_test::config_home home_{"vqxs_time_source_"};
    std::unique_ptr<vqxs::device> gps_, logger_;
    bool has_gps_ = true;
    int finds_ = 0;
};

// The status decides, not the valid flag: with the flag clear the time is still 5000, but with
// status 8 it falls back to 1030. The GPS record has whole seconds, hence 0 milliseconds.
TEST_F(TimeSource, NowIsTheGpsTimeOnlyWhileTheGpsDeviceAnswers) {
    struct {
        const char *what;
        int32_t source;
        bool has_gps;
        uint32_t status, valid;
        uint32_t now, ms;
    } cases[] = {
        {"system clock", VQXS_TIME_SOURCE_SYSTEM, true, 0, 1, k_time_source_now, k_time_source_ms},
        {"source 0 at load", 0, true, 0, 1, k_time_source_now, k_time_source_ms},
        {"GPS with a fix", VQXS_TIME_SOURCE_GPS, true, 0, 1, k_time_source_gps, 0},
        {"GPS, valid flag clear", VQXS_TIME_SOURCE_GPS, true, 0, 0, k_time_source_gps, 0},
        {"GPS timed out", VQXS_TIME_SOURCE_GPS, true, 8, 1, k_time_source_now, k_time_source_ms},
        {"no GPS device", VQXS_TIME_SOURCE_GPS, false, 0, 1, k_time_source_now,
         k_time_source_ms},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        has_gps_ = c.has_gps;
        vqxs_time_set_finder(find, this); // looked up again
        vqxs_time_set_source(c.source);
        gps(c.status, c.valid);
        EXPECT_EQ(vqxs_time_now(), c.now);
        sys_timestamp_t t{};
        vqxs_time_now_ms(&t);
        EXPECT_EQ(t.sec, c.now);
        EXPECT_EQ(t.ms, c.ms);
    }
}

// The GPS device is looked up once, also when there is none, and forgotten with its devices.
TEST_F(TimeSource, GpsDeviceIsLookedUpOnceAndForgottenWithItsDevices) {
    gps(0, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(vqxs_time_now(), k_time_source_gps);
    // Three reads, one search: the result is kept after the first.
    EXPECT_EQ(finds_, 1);

    vqxs_time_set_devices(nullptr); // the site clears its devices
    // find() would still return the receiver, as has_gps_ is true, so 1030 here means that no new
    // search was made.
    EXPECT_EQ(vqxs_time_now(), k_time_source_now);
    // Allowed only after the time source has dropped its pointer.
    gps_.reset(); // nothing points at it any more
    EXPECT_EQ(vqxs_time_now(), k_time_source_now);

    has_gps_ = false;
    vqxs_time_set_finder(find, this);
    finds_ = 0;
    EXPECT_EQ(vqxs_time_now(), k_time_source_now);
    EXPECT_EQ(vqxs_time_now(), k_time_source_now);
    // A search that found nothing is remembered as well, so two reads cost one call.
    EXPECT_EQ(finds_, 1);
}

// The tolerance is inclusive and works both ways: against 1030, a device at 1000 or 1060 is 30 s
// off and passes with 30, while 1000 with 29 or 1061 with 30 is given the reference. Unlike the
// plain time of day, a GPS reference needs the valid flag and does not fall back to the system
// clock.
TEST_F(TimeSource, SyncReferenceHonoursTheToleranceAndRecordsTheSync) {
    struct {
        const char *what;
        int32_t source;
        // -1 stands for a clock that was not read; it gets the reference even with a negative
        // tolerance, which otherwise turns the synchronisation off.
        int64_t device_time;
        int32_t tolerance;
        uint32_t gps_status, gps_valid;
        // -1 means no reference is given, either because the clock is close enough or because the
        // source has no time to offer.
        int64_t expected;
    } cases[] = {
        {"within the tolerance", 1, 1000, 30, 0, 1, -1},
        {"one second beyond it", 1, 1000, 29, 0, 1, 1030},
        {"device ahead, within", 1, 1060, 30, 0, 1, -1},
        {"device ahead, beyond", 1, 1061, 30, 0, 1, 1030},
        {"clock not read: any tolerance", 1, -1, -5, 0, 1, 1030},
        {"negative tolerance", 1, 1000, -1, 0, 1, -1},
        {"device time 0 is never close", 1, 0, 100000, 0, 1, 1030},
        {"GPS with a fix", 2, 1000, 30, 0, 1, k_time_source_gps},
        {"GPS without a fix", 2, 1000, 30, 0, 0, -1},
        {"GPS timed out", 2, 1000, 30, 8, 1, -1},
        {"unknown source", 3, 1000, 0, 0, 1, -1},
    };
    // The engine's own source does not matter: source 1 is the system clock.
    vqxs_time_set_source(VQXS_TIME_SOURCE_GPS);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        gps(c.gps_status, c.gps_valid);
        size_t before = history();
        EXPECT_EQ(vqxs_time_get_for_sync(c.source, c.device_time, c.tolerance, logger_->view()),
                  c.expected);
        // An entry is added exactly when a reference is handed out.
        EXPECT_EQ(history(), before + (c.expected != -1 ? 1 : 0));
    }
    // Without a device nothing is recorded.
    size_t before = history();
    EXPECT_EQ(vqxs_time_get_for_sync(1, 1000, 29, nullptr), 1030);
    EXPECT_EQ(history(), before);
}

// Differences are taken over seconds and milliseconds together: 1029.900 to 1030.500 is 600 ms and
// passes with 600, while 1031.100 is 600 ms ahead and fails 599.
TEST_F(TimeSource, SyncReferenceInMilliseconds) {
    struct {
        const char *what;
        int32_t source;
        sys_timestamp_t device;
        int64_t tolerance;
        bool allowed;
        sys_timestamp_t reference;
    } cases[] = {
        {"500 ms behind, tolerance 500", 1, {1030, 0}, 500, false, {}},
        {"500 ms behind, tolerance 499", 1, {1030, 0}, 499, true, {1030, 500}},
        {"across the second", 1, {1029, 900}, 600, false, {}},
        {"ahead", 1, {1031, 100}, 599, true, {1030, 500}},
        {"clock not read", 1, {0xFFFFFFFFu, 0}, 1000000, true, {1030, 500}},
        {"negative tolerance", 1, {1030, 0}, -1, false, {}},
        {"GPS: no milliseconds", 2, {1000, 0}, 0, true, {k_time_source_gps, 0}},
    };
    gps(0, 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        size_t before = history();
        // Matches none of the references, so the 0 milliseconds expected from GPS must have been
        // written by the call.
        sys_timestamp_t out{7, 7};
        EXPECT_EQ(vqxs_time_get_for_sync_ms(c.source, &out, &c.device, c.tolerance,
                                            logger_->view()),
                  c.allowed);
        // After a refusal the output is not looked at, so its content then is not pinned down
        // here.
        if (c.allowed) {
            EXPECT_EQ(out.sec, c.reference.sec);
            EXPECT_EQ(out.ms, c.reference.ms);
        }
        EXPECT_EQ(history(), before + (c.allowed ? 1 : 0));
    }
}

TEST_F(TimeSource, TickConversions) {
    // The fixture starts on GPS; the sums below need the system clock. Tick 50 at 1030 puts tick 0
    // at 980.
    vqxs_time_set_source(VQXS_TIME_SOURCE_SYSTEM);
    // Tick 50, now 1030.
    EXPECT_EQ(vqxs_time_age(1030 - 100), 0u); // before the tick's start
    // 980 is tick 0 itself, and earlier times such as 930 also give 0 instead of wrapping round
    // below zero.
    EXPECT_EQ(vqxs_time_age(1030 - 50), 0u);
    EXPECT_EQ(vqxs_time_age(1030 - 10), 40u);
    EXPECT_EQ(vqxs_time_age(1030), 50u);
    // The reverse direction: 980 + 40 = 1020.
    EXPECT_EQ(vqxs_time_offset(40), 1020u);
    EXPECT_EQ(vqxs_time_offset(50), 1030u);
    sys_fake_clock_advance(5000);
    // Tick and wall clock have moved on together, so their difference is still 980 and both
    // conversions give the same results as before.
    EXPECT_EQ(vqxs_time_offset(50), 1030u);
    EXPECT_EQ(vqxs_time_age(1030), 50u);
}

} // namespace
