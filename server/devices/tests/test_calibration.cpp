// The calibration manager without an engine: the certificate record, the expiry's calendar rule
// in local time, validity and the expiring-soon rule across a device's certificates, the order
// and duplicates of the list, devices in use with their events and warnings on the fake clock,
// the switch in the configuration, and command 45's record.
#include "devices/calibration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/config.h"
#include "base/warnings.h"
#include "common/call_data.h"
#include "common/cfg.h"
#include "common/pbuf.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "devices/device.h"
#include "devices/registry.h"
#include "vqx_test.h"

namespace {

// Checks certificate records, the expiry calculation and the manager that matches certificates to
// devices. The record and expiry tests call plain functions; the others share a fixture, where
// make() builds a manager on recording hooks and must come before set(), which hands it
// certificates. Touches and refreshes then make the manager judge the devices, and the tests read
// the outcome from three places: the recorded events, the warnings list and the manager's own
// lists. Time comes from a fake clock and from the now_ value given by a hook, and advance() moves
// the two together.
constexpr int32_t kCalibDay = 86400;
// 2024-01-31 00:00:00 UTC.
constexpr int32_t kCalibJan31 = 1706659200;
// The engine's time in the fixture: 2024-06-01 00:00:00 UTC.
constexpr int32_t kCalibNow = 1717200000;

// Builds a record from zeroed memory, so unused text bytes are 0. A text longer than its field is
// cut by snprintf and still ends with a terminator.
vqxs_calibration_record_t calib_rec(int32_t date, const char *type, const char *serial,
                                    uint8_t months, const char *description = "",
                                    uint32_t flags = 0) {
    vqxs_calibration_record_t r{};
    r.date = date;
    snprintf(r.type, sizeof r.type, "%s", type);
    snprintf(r.serial, sizeof r.serial, "%s", serial);
    snprintf(r.description, sizeof r.description, "%s", description);
    r.months = months;
    r.flags = flags;
    return r;
}

TEST(CalibrationRecord, DecodesTheFieldsAndCutsUnterminatedTexts) {
    uint8_t raw[VQXS_CALIBRATION_RECORD_SIZE];
    // With every byte set to 'A' no text field holds a terminator. The fields take 32, 16 and 64
    // bytes, and the decoder must give up the last byte of each, which leaves 31, 15 and 63
    // letters.
    memset(raw, 'A', sizeof raw);
    // The date is little-endian: 78 56 34 82 reads as 0x82345678, whose top bit makes it negative
    // as int32_t.
    raw[0] = 0x78, raw[1] = 0x56, raw[2] = 0x34, raw[3] = 0x82; // a negative date
    raw[116] = 200;
    // The flags start at byte 117, right after the months byte, so they are unaligned: 4 + 32 + 16
    // + 64 + 1 = 117. Four more bytes give the record's 121.
    raw[117] = 0x01, raw[118] = 0x02, raw[119] = 0x03, raw[120] = 0x04;
    vqxs_calibration_record_t r;
    ASSERT_EQ(vqxs_calibration_record_decode(raw, sizeof raw, &r), 0);
    EXPECT_EQ(r.date, static_cast<int32_t>(0x82345678u));
    EXPECT_EQ(std::string(r.type), std::string(31, 'A'));
    EXPECT_EQ(std::string(r.serial), std::string(15, 'A'));
    EXPECT_EQ(std::string(r.description), std::string(63, 'A'));
    EXPECT_EQ(r.months, 200);
    EXPECT_EQ(r.flags, 0x04030201u);

    // Empty, one byte short and one byte long: only the exact length of 121 is accepted, so a
    // longer buffer is refused rather than read in part.
    const size_t sizes[] = {0, 120, 122};
    for (size_t n : sizes)
        EXPECT_EQ(vqxs_calibration_record_decode(raw, n, &r), VQXS_E_INTERNAL) << n;
    EXPECT_EQ(vqxs_calibration_record_decode(nullptr, sizeof raw, &r), VQXS_E_INTERNAL);
}

TEST(CalibrationRecord, EncodesWhatItDecodes) {
    const vqxs_calibration_record_t in =
        calib_rec(kCalibJan31, "ZT-512", "12345", 12, "Termometr wzorcowy", 0xA5A5);
    uint8_t raw[VQXS_CALIBRATION_RECORD_SIZE];
    // A fill other than zero shows that the encoder writes the padding itself instead of relying
    // on a cleared buffer.
    memset(raw, 0xFF, sizeof raw);
    vqxs_calibration_record_encode(&in, raw);
    // The type starts at byte 4 and "ZT-512" has 6 characters, so byte 10 is the first after the
    // text and byte 35 the last of the field.
    EXPECT_EQ(raw[4 + 6], 0) << "texts are zero-filled";
    EXPECT_EQ(raw[4 + 31], 0);
    vqxs_calibration_record_t out;
    ASSERT_EQ(vqxs_calibration_record_decode(raw, sizeof raw, &out), 0);
    EXPECT_EQ(out.date, in.date);
    EXPECT_STREQ(out.type, "ZT-512");
    EXPECT_STREQ(out.serial, "12345");
    EXPECT_STREQ(out.description, "Termometr wzorcowy");
    EXPECT_EQ(out.months, 12);
    EXPECT_EQ(out.flags, 0xA5A5u);
}

// The date's UTC calendar fields plus the months, read back as local time (Warsaw).
TEST(CalibrationExpiry, AddsMonthsToTheUtcFieldsAndComposesLocalTime) {
    // A zone away from UTC is needed here: in UTC, composing the time as local or as UTC would
    // give the same number and the rule would go untested.
    vqx_test::scoped_tz tz("Europe/Warsaw");
    // For the summer time row, 2024-02-10 12:00 UTC plus 2 months gives the fields 04-10 12:00.
    // Read as CEST, that is 10:00 UTC, or 1712743200, two hours less than 60 full days after the
    // start.
    struct row {
        int32_t date;
        uint8_t months;
        int32_t expiry;
        const char *what;
    } rows[] = {
        {kCalibJan31, 1, 1709334000, "2024-01-31 + 1 is 2024-02-31, that is 2024-03-02 00:00 CET"},
        {1731664800, 3, 1739610000, "2024-11-15 10:00 + 3 crosses the year: 2025-02-15 10:00"},
        {1707566400, 2, 1712743200, "2024-02-10 12:00 + 2 lands in summer time: 12:00 CEST"},
        {1686787200, 30, 1765753200, "2023-06-15 + 30 months: 2025-12-15 00:00 CET"},
        {2100000000, 255, INT32_MAX, "past 2038 the expiry stays at the largest time"},
    };
    for (const row &r : rows)
        EXPECT_EQ(vqxs_calibration_expiry(r.date, r.months), r.expiry) << r.what;
}

// A manager with the engine's time and the monotonic clock under the test's control, recording
// its events, with a started warnings list.
class CalibrationManager : public ::testing::Test {
  protected:
    // One call of the event hook, flattened; the defaulted comparison lets whole sequences be
    // compared with a single EXPECT_EQ.
    struct calib_event {
        int32_t event;
        uint16_t device;
        uint32_t type, serial;
        int32_t state;
        bool operator==(const calib_event &) const = default;
    };
    // The hooks are lambdas without captures and can't reach the fixture object, so what they use
    // is static. Static values outlive a test, which is why SetUp sets them again.
    static inline std::vector<calib_event> events_;
    static inline uint32_t now_ = kCalibNow;
    static inline vqxs_warnings_t *warnings_list_ = nullptr;

    void SetUp() override {
        // The clock's wall time and now_ start at the same second, so code reading either one sees
        // the same date.
        sys_fake_clock_install(100000000, static_cast<uint32_t>(kCalibNow), 0);
        now_ = kCalibNow;
        events_.clear();
        vqxs_warnings_init(&warnings_);
        ASSERT_EQ(vqxs_warnings_start(&warnings_, nullptr, nullptr, nullptr), 0);
        warnings_list_ = &warnings_;
    }
    void TearDown() override {
        // The manager goes first, while the warnings list its hook hands out is still running; the
        // list is stopped and the pointer cleared only afterwards.
        manager_.reset();
        vqxs_warnings_stop(&warnings_);
        warnings_list_ = nullptr;
        sys_fake_clock_remove();
    }

    static vqxs_calibration_hooks_t hooks() {
        vqxs_calibration_hooks_t h{};
        // Runs within the manager's check, so events_ keeps the exact order of sending. The
        // parameter's zero field is checked for every event in passing.
        h.general_event = [](int32_t e, const vqxs_calibration_event_param_t *p, int32_t state) {
            EXPECT_EQ(p->zero, 0);
            events_.push_back({e, p->device, p->device_type, p->serial, state});
            return 0;
        };
        h.warnings = [](void *) { return warnings_list_; };
        h.now = [] { return now_; };
        return h;
    }
    // Replaces the manager of an earlier call. Without a configuration the manager works as
    // switched on, which the tests of events and warnings rely on.
    vqxs::calibration_manager &make(vqxs::config *cfg = nullptr) {
        manager_ = std::make_unique<vqxs::calibration_manager>(cfg, hooks());
        return *manager_;
    }
    // The records replace the manager's whole list rather than add to it, so an empty list clears
    // the certificates.
    void set(std::initializer_list<vqxs_calibration_record_t> records) {
        std::vector<vqxs_calibration_record_t> v(records);
        ASSERT_EQ(vqxs_calibration_set_records(manager_.get(), v.data(), v.size()), 0);
    }
    // The state of warning 5/kind, 0 when absent.
    int warning(int16_t kind) {
        list_node_t *it = nullptr;
        for (const vqxs_warning_t *w = vqxs_warnings_first(&warnings_, &it); w != nullptr;
             w = vqxs_warnings_next(&warnings_, &it))
            if (w->category == VQXS_WARNING_CAT_CALIBRATION && w->kind == kind) return w->state;
        return 0;
    }
    static void advance(uint32_t seconds) {
        // The clock takes milliseconds. The product is made in 64 bits because 360 days are
        // 31104000 s, or 31104000000 ms, more than 32 bits hold.
        sys_fake_clock_advance(uint64_t{seconds} * 1000);
        // Both times must move: a device's last touch is kept in ticks of the fake clock, while
        // certificates are judged by the hook's time.
        now_ += seconds;
    }

    vqxs_warnings_t warnings_{};
    std::unique_ptr<vqxs::calibration_manager> manager_;
};

TEST_F(CalibrationManager, KeepsCertificatesInOrderWithoutDuplicates) {
    make();
    set({calib_rec(kCalibNow - 10, "ZT-512", "2", 12), calib_rec(kCalibNow - 20, "ZT-512", "2", 12),
         calib_rec(kCalibNow - 20, "ZT-512", "2", 6), calib_rec(kCalibNow - 30, "ZT-432", "9", 12),
         calib_rec(kCalibNow - 20, "ZT-512", "10", 1, "pierwszy"),
         calib_rec(kCalibNow - 20, "ZT-512", "10", 1, "drugi")});
    auto lists = manager_->lists();
    struct key {
        std::string type, serial;
        int32_t date;
        uint8_t months;
        std::string description;
    };
    // The order is type, serial, date, then months. Serials compare as text, so "10" comes before
    // "2". Six records went in and five remain: the last two differ only in their description,
    // which doesn't make them distinct, and the first one given is kept.
    const key want[] = {{"ZT-432", "9", kCalibNow - 30, 12, ""},
                        {"ZT-512", "10", kCalibNow - 20, 1, "pierwszy"},
                        {"ZT-512", "2", kCalibNow - 20, 6, ""},
                        {"ZT-512", "2", kCalibNow - 20, 12, ""},
                        {"ZT-512", "2", kCalibNow - 10, 12, ""}};
    ASSERT_EQ(lists.certificates.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        const vqxs_calibration_cert_t &c = lists.certificates[i];
        EXPECT_EQ(c.type, want[i].type) << i;
        EXPECT_EQ(c.serial, want[i].serial) << i;
        EXPECT_EQ(c.date, want[i].date) << i;
        EXPECT_EQ(c.months, want[i].months) << i;
        EXPECT_EQ(c.description, want[i].description) << i;
    }
    // Three certificates match, two dated 20 s before now and one 10 s before; the latest date
    // wins. Type and serial must match in full, so the prefix "ZT-51" finds nothing.
    const vqxs_calibration_cert_t *newest =
        vqxs_calibration_find_cert(manager_.get(), "ZT-512", "2");
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->date, kCalibNow - 10);
    EXPECT_EQ(vqxs_calibration_find_cert(manager_.get(), "ZT-512", "3"), nullptr);
    EXPECT_EQ(vqxs_calibration_find_cert(manager_.get(), "ZT-51", "2"), nullptr);
}

// A 12-month certificate issued `age` days ago on its own, and the same with a second,
// newer certificate of the same device.
TEST_F(CalibrationManager, ValidityAndExpiringSoonFollowTheDevicesNewestCertificate) {
    vqx_test::scoped_tz tz("UTC0");
    make();
    // Now is 2024-06-01. A 12-month certificate of 359 days ago dates from 2023-06-08 and ends on
    // 2024-06-08, 7 days ahead, so it is expiring. The limit is strict: exactly 30 days left is
    // not yet expiring, 29 days is. A newer certificate lifts the mark only if it is valid itself;
    // with 0 months it ends at its own date, a day ago.
    struct row {
        int32_t date;
        uint8_t months;
        int32_t newer_date; // 0: none
        uint8_t newer_months;
        bool valid, expiring;
        const char *what;
    } rows[] = {
        {kCalibNow - 10 * kCalibDay, 12, 0, 0, true, false, "fresh"},
        {kCalibNow - 359 * kCalibDay, 12, 0, 0, true, true, "ends in a week"},
        {kCalibNow - 359 * kCalibDay, 12, kCalibNow - kCalibDay, 12, true, false,
         "ends in a week, but a newer one runs for a year"},
        {kCalibNow - 359 * kCalibDay, 12, kCalibNow - kCalibDay, 0, true, true,
         "the newer one is no longer valid"},
        {kCalibNow - 359 * kCalibDay, 12, kCalibNow + kCalibDay, 12, true, true,
         "the newer one is not valid yet"},
        {kCalibNow - 400 * kCalibDay, 12, 0, 0, false, false, "expired"},
        {kCalibNow + kCalibDay, 12, 0, 0, false, false, "dated in the future"},
        {kCalibNow, 1, 0, 0, true, false, "issued now for a month: ends 30 days on, not sooner"},
        {kCalibNow - 2 * kCalibDay, 1, 0, 0, true, true,
         "issued 05-30 for a month: ends in 29 days"},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        // The newer record is handed over first, yet the list sorts by date, so the front is still
        // the older certificate that the row describes.
        if (r.newer_date != 0)
            set({calib_rec(r.newer_date, "ZT-512", "1", r.newer_months),
                 calib_rec(r.date, "ZT-512", "1", r.months)});
        else
            set({calib_rec(r.date, "ZT-512", "1", r.months)});
        auto lists = manager_->lists();
        ASSERT_FALSE(lists.certificates.empty());
        const vqxs_calibration_cert_t &c = lists.certificates.front();
        EXPECT_EQ(c.date, r.date);
        EXPECT_EQ(c.valid, r.valid);
        EXPECT_EQ(c.expiring, r.expiring);
        EXPECT_EQ(c.expiry, vqxs_calibration_expiry(r.date, r.months));
    }
}

TEST_F(CalibrationManager, DevicesInUseRaiseEventsAndWarningsUntilTheyFallSilent) {
    vqx_test::scoped_tz tz("UTC0");
    make();
    // Certificates name the device type by its printable name.
    char type82[32];
    ASSERT_EQ(vqxs_device_type_name(82, type82, sizeof type82), 0);
    char type84[32];
    ASSERT_EQ(vqxs_device_type_name(84, type84, sizeof type84), 0);
    set({calib_rec(kCalibNow - 359 * kCalibDay, type82, "7", 12),
         calib_rec(kCalibNow - 10 * kCalibDay, type84, "8", 12)});
    EXPECT_EQ(warning(VQXS_WARNING_CERT_MISSING), 0) << "no warning before the first check";

    // The first touch of each device checks at once.
    ASSERT_EQ(vqxs_calibration_touch(manager_.get(), 0x10001, 82, 7), 0);
    ASSERT_EQ(vqxs_calibration_touch(manager_.get(), 2, 84, 8), 0);
    ASSERT_EQ(vqxs_calibration_touch(manager_.get(), 3, 84, 9), 0);
    // Each device in use gives a pair. Event 15 has state 1 when the device has no valid
    // certificate, as device 3 here; event 39 has state 1 when its certificate is expiring, as for
    // device 1.
    const std::vector<calib_event> last_check = {
        {15, 1, 82, 7, 0}, {39, 1, 82, 7, 1}, {15, 2, 84, 8, 0},
        {39, 2, 84, 8, 0}, {15, 3, 84, 9, 1}, {39, 3, 84, 9, 0},
    };
    // The first two touches ran checks of their own, so older events come before these. Only the
    // last six, from the third touch's check, cover all three devices; the size is asserted first
    // because the next line steps back from the end.
    ASSERT_GE(events_.size(), last_check.size());
    EXPECT_EQ(std::vector<calib_event>(events_.end() - 6, events_.end()), last_check);
    // One device is enough for each warning: device 3 causes the missing one, device 1 the
    // expiring one.
    EXPECT_EQ(warning(VQXS_WARNING_CERT_MISSING), VQXS_WARNING_WARNING);
    EXPECT_EQ(warning(VQXS_WARNING_CERT_EXPIRING), VQXS_WARNING_WARNING);

    auto lists = manager_->lists();
    ASSERT_EQ(lists.in_use.size(), 3u);
    EXPECT_EQ(lists.in_use[0].device_id, 0x10001u);
    EXPECT_TRUE(lists.in_use[0].expiring);
    EXPECT_EQ(lists.in_use[0].expiry, vqxs_calibration_expiry(kCalibNow - 359 * kCalibDay, 12));
    EXPECT_EQ(lists.in_use[2].expiry, 0) << "no certificate";

    // A touch of a known device changes nothing else and checks nothing.
    events_.clear();
    ASSERT_EQ(vqxs_calibration_touch(manager_.get(), 2, 84, 8), 0);
    EXPECT_TRUE(events_.empty());

    // 31 minutes later only the device touched meanwhile is still in use.
    advance(20 * 60);
    // Restarts the silence of device 2 alone. At the refresh it has been quiet for 11 minutes,
    // devices 1 and 3 for 31, so those two are dropped. They get no closing event; only their
    // warnings end.
    ASSERT_EQ(vqxs_calibration_touch(manager_.get(), 2, 84, 8), 0);
    advance(11 * 60);
    events_.clear();
    ASSERT_EQ(vqxs_calibration_refresh(manager_.get()), 0);
    EXPECT_EQ(events_, (std::vector<calib_event>{{15, 2, 84, 8, 0}, {39, 2, 84, 8, 0}}));
    EXPECT_EQ(warning(VQXS_WARNING_CERT_MISSING), VQXS_WARNING_ABSENT);
    EXPECT_EQ(warning(VQXS_WARNING_CERT_EXPIRING), VQXS_WARNING_ABSENT);

    // A year on its certificate has run out: the device asks for calibration again.
    advance(360 * kCalibDay);
    // Without this touch the refresh would drop the device as silent and never look at its
    // certificate. That one dates from 2024-05-22 and ended on 2025-05-22, five days before the
    // time now reached.
    ASSERT_EQ(vqxs_calibration_touch(manager_.get(), 2, 84, 8), 0);
    events_.clear();
    ASSERT_EQ(vqxs_calibration_refresh(manager_.get()), 0);
    // An expired certificate counts as missing, not as expiring: event 15 turns to 1 while event
    // 39 stays 0.
    EXPECT_EQ(events_, (std::vector<calib_event>{{15, 2, 84, 8, 1}, {39, 2, 84, 8, 0}}));
    EXPECT_EQ(warning(VQXS_WARNING_CERT_MISSING), VQXS_WARNING_WARNING);

    // Without certificates and devices both warnings go.
    set({});
    // Clearing the certificates isn't enough, since a device in use without one keeps the missing
    // warning up; the device has to fall silent too.
    advance(31 * 60);
    ASSERT_EQ(vqxs_calibration_refresh(manager_.get()), 0);
    EXPECT_EQ(warning(VQXS_WARNING_CERT_MISSING), 0);
    EXPECT_EQ(warning(VQXS_WARNING_CERT_EXPIRING), 0);
}

TEST_F(CalibrationManager, SwitchedOffKeepsTheListsAndSendsEverythingOff) {
    vqx_test::config_home home;
    {
        // The inner block ends the hold on the configuration before the manager is built from it.
        vqxs::config_hold hold(home.cfg());
        ASSERT_EQ(cfg_set_int_at(hold.tree(), VQXS_CALIBRATION_CONFIG_SECTION,
                                 VQXS_CALIBRATION_CONFIG_ENABLE, 0),
                  0);
    }
    make(home.cfg());
    EXPECT_FALSE(manager_->enabled());
    set({calib_rec(kCalibNow - 359 * kCalibDay, "ZT-512", "7", 12)});
    ASSERT_EQ(vqxs_calibration_touch(manager_.get(), 1, 84, 1), 0);
    // The device has no certificate, so with the switch on event 15 would carry state 1. Switched
    // off, the touch still checks and sends both events, but with state 0.
    EXPECT_EQ(events_, (std::vector<calib_event>{{15, 1, 84, 1, 0}, {39, 1, 84, 1, 0}}));
    EXPECT_EQ(warning(VQXS_WARNING_CERT_MISSING), VQXS_WARNING_ABSENT);
    EXPECT_EQ(warning(VQXS_WARNING_CERT_EXPIRING), VQXS_WARNING_ABSENT);
    auto lists = manager_->lists();
    EXPECT_EQ(lists.certificates.size(), 1u);
    // The switch silences events and warnings only; the certificate's own marks are still worked
    // out.
    EXPECT_TRUE(lists.certificates[0].expiring);
    EXPECT_EQ(lists.in_use.size(), 1u);
}

TEST_F(CalibrationManager, ADeviceTouchesThroughItsAttachedManager) {
    make();
    // Zeroed, so the device starts with no manager attached; the touch then succeeds and leaves
    // the fixture's manager untouched.
    vqxs_device_t device{};
    device.id = 42;
    EXPECT_EQ(vqxs_device_calibration_touch(&device, 84, 5), 0) << "no manager: nothing to do";
    EXPECT_TRUE(manager_->lists().in_use.empty());
    device.calibration = manager_.get();
    EXPECT_EQ(vqxs_device_calibration_touch(&device, 84, 5), 0);
    auto lists = manager_->lists();
    ASSERT_EQ(lists.in_use.size(), 1u);
    EXPECT_EQ(lists.in_use[0].device_id, 42u);
    EXPECT_EQ(lists.in_use[0].device_type, 84u);
    EXPECT_EQ(lists.in_use[0].serial, 5u);
    // The fake clock stands still between the touch and this line, so the two tick values can be
    // compared exactly.
    EXPECT_EQ(lists.in_use[0].last_touch, static_cast<uint32_t>(sys_tick_sec()));
}

TEST_F(CalibrationManager, ListsRecordCarriesItsTotalAndDecodesBack) {
    vqx_test::scoped_tz tz("UTC0");
    make();
    set({calib_rec(kCalibNow - 10 * kCalibDay, "ZT-512", "77", 12, "opis", 9)});
    ASSERT_EQ(vqxs_calibration_touch(manager_.get(), 3, 84, 6), 0);
    pbuf_t pb;
    pbuf_init(&pb);
    manager_->get_lists(&pb);
    pbuf_rewind(&pb);
    uint32_t total = 0, u = 0;
    int32_t count = 0, i = 0;
    bool b = true;
    uint8_t months = 0;
    char text[80];
    uint32_t cap = 0;
    // The leading total counts the whole record, its own four bytes included.
    ASSERT_EQ(pbuf_get_u32(&pb, &total), 0);
    EXPECT_EQ(total, pb.length);
    ASSERT_EQ(pbuf_get_i32(&pb, &count), 0);
    EXPECT_EQ(count, 1);
    // Each certificate opens with its two marks, valid and then expiring; 10 days into 12 months
    // they are true and false.
    ASSERT_EQ(pbuf_get_bool(&pb, &b), 0);
    EXPECT_TRUE(b);
    ASSERT_EQ(pbuf_get_bool(&pb, &b), 0);
    EXPECT_FALSE(b);
    ASSERT_EQ(pbuf_get_i32(&pb, &i), 0);
    EXPECT_EQ(i, kCalibNow - 10 * kCalibDay);
    ASSERT_EQ(pbuf_get_i32(&pb, &i), 0);
    EXPECT_EQ(i, vqxs_calibration_expiry(kCalibNow - 10 * kCalibDay, 12));
    for (const char *want : {"ZT-512", "77", "opis"}) {
        // The capacity is passed by address, so it is set again before each text instead of
        // carrying over what the previous read left in it.
        cap = sizeof text;
        ASSERT_EQ(pbuf_get_string_into(&pb, text, &cap), 0);
        EXPECT_STREQ(text, want);
    }
    ASSERT_EQ(pbuf_get_u8(&pb, &months), 0);
    EXPECT_EQ(months, 12);
    ASSERT_EQ(pbuf_get_u32(&pb, &u), 0);
    EXPECT_EQ(u, 9u);
    ASSERT_EQ(pbuf_get_i32(&pb, &count), 0);
    EXPECT_EQ(count, 1);
    // The device in use follows as id, type, serial, last touch and expiry. No certificate names
    // serial 6, so the expiry is 0 and the expiring mark after it is false.
    const uint32_t want_u32[] = {3, 84, 6, static_cast<uint32_t>(sys_tick_sec()), 0};
    for (uint32_t w : want_u32) {
        ASSERT_EQ(pbuf_get_u32(&pb, &u), 0);
        EXPECT_EQ(u, w);
    }
    ASSERT_EQ(pbuf_get_bool(&pb, &b), 0);
    EXPECT_FALSE(b);
    // The reads by hand have used up every byte, so the record holds no field beyond those checked
    // above.
    EXPECT_EQ(pb.cursor, pb.length);

    // What a client reads back with the shared codec is what the manager holds.
    vqxs_calibration_lists_t lists;
    // The reads above left the cursor at the end; the codec has to start again from the total.
    pbuf_rewind(&pb);
    ASSERT_EQ(call_data_decode(&pb, vqx_calibration_lists_field, &lists), 0);
    auto held = manager_->lists();
    ASSERT_EQ(lists.certificates.size(), 1u);
    ASSERT_EQ(lists.in_use.size(), 1u);
    EXPECT_EQ(lists.certificates[0].description, held.certificates[0].description);
    EXPECT_EQ(lists.certificates[0].expiry, held.certificates[0].expiry);
    EXPECT_EQ(lists.in_use[0].last_touch, held.in_use[0].last_touch);
    pbuf_free(&pb);
}

} // namespace
