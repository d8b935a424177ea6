// The GSM logger device class's rules: the series of a logger's inputs by their kinds and its
// name made safe in them, when a
// logger counts as missing, which per-logger alarms its state raises, and the device's SMS list.
#include "devices/zt514.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices/registry.h"

namespace {

TEST(Zt514Class, InputsAreNamedByTheirKinds) {
    struct series_case {
        std::vector<uint8_t> kinds;
        std::vector<std::string> names;
    };
    const series_case cases[] = {
        {{1, 3, 0, 0, 0, 0, 0, 9}, {"T", "RH", "", "", "", "", "", "RAIN"}},
        {{2, 1, 1, 4, 6, 8, 10, 11}, {"T", "T1", "T2", "P", "R", "UV", "SPEED", "DIR"}},
        {{0, 5, 7, 12, 1, 0, 2, 3}, {"", "P", "R", "", "T", "", "T1", "RH"}},
    };
    for (const series_case &c : cases)
        for (unsigned ch = 0; ch < ZT514_CHANNELS; ++ch)
            EXPECT_EQ(c.names[ch], zt514_device_series(c.kinds.data(), ch)) << ch;
    EXPECT_EQ("", zt514_device_series(cases[0].kinds.data(), 8));
}

// A name the logger supplies stays one level of the series' name: a "/" or a control character
// in it would point at another logger's (or device's) series.
TEST(Zt514Class, ALoggersNameIsMadeSafeInItsSeries) {
    const struct {
        const char *logger, *suffix, *name;
    } cases[] = {
        {"Szklarnia", "T", "Szklarnia/T"},
        {"ZT-514 nr 41", "RAIN", "ZT-514 nr 41/RAIN"},
        {"Hala/../Inny", "RH", "Hala_.._Inny/RH"},
        {"a\tb\x7f", "SMS", "a_b_/SMS"},
        {"Łąka", "DIR", "Łąka/DIR"},
    };
    for (const auto &c : cases) EXPECT_EQ(c.name, zt514_device_var_name(c.logger, c.suffix)) << c.logger;
}

TEST(Zt514Class, ALoggerIsMissingAfterItsIntervalTimesTheFactor) {
    struct missing_case {
        uint32_t now, contact;
        uint16_t interval;
        uint32_t factor;
        bool missing;
    };
    const missing_case cases[] = {
        {10000, 0, 600, 3, true},      // never reached
        {10000, 8200, 600, 3, false},  // three intervals exactly
        {10000, 8199, 600, 3, true},   // one second past
        {10000, 7000, 600, 5, false},  // a larger factor waits longer
        {10000, 0, 0, 3, false},       // no interval known yet
        {10000, 10100, 600, 3, false}, // the clock went back
        {10000, 7000, 600, 0, true},   // factor 0 means the default of 3
    };
    for (const missing_case &c : cases)
        EXPECT_EQ(c.missing, zt514_device_missing(c.now, c.contact, c.interval, c.factor))
            << c.contact << " x" << c.factor;
}

TEST(Zt514Class, AlarmsFollowTheLoggersInputsAndPower) {
    auto bit = [](int id) { return 1u << (id - 1); };
    zt514_data_t base{};
    base.serial = 7;
    base.status.valid = 1;
    base.status.kinds[0] = 1;
    base.status.kinds[1] = 3;
    base.status.kinds[2] = 9; // rain, not logged
    base.status.w18[4] = base.status.w18[5] = 1;
    struct alarm_case {
        const char *what;
        void (*change)(zt514_data_t &);
        bool missing;
        uint32_t bits;
    };
    const alarm_case cases[] = {
        {"quiet", [](zt514_data_t &) {}, false, 0},
        {"input 1 below", [](zt514_data_t &d) { d.status.alarm_a[0] = 1; }, false,
         bit(ZT514_ALARM_LOW)},
        {"input 2 above", [](zt514_data_t &d) { d.status.alarm_b[1] = 1; }, false,
         bit(ZT514_ALARM_HIGH + 1)},
        {"an input not logged", [](zt514_data_t &d) { d.status.alarm_b[2] = 1; }, false, 0},
        {"an input without a kind", [](zt514_data_t &d) { d.status.alarm_a[5] = 1; }, false, 0},
        {"external power", [](zt514_data_t &d) { d.status.w4[8] = 1; }, false,
         bit(ZT514_ALARM_POWER)},
        {"missing: no value alarms", [](zt514_data_t &d) { d.status.alarm_a[0] = 1; }, true,
         bit(ZT514_ALARM_MISSING)},
        {"status not read", [](zt514_data_t &d) { d.status.valid = 0, d.status.w4[8] = 1; },
         false, 0},
    };
    for (const alarm_case &c : cases) {
        zt514_data_t d = base;
        c.change(d);
        EXPECT_EQ(c.bits, zt514_device_alarms(&d, c.missing)) << c.what;
    }
}

TEST(Zt514Class, SmsListKeepsEachMessageOnceAndTheNewest) {
    std::vector<zt514_device_sms_t> list;
    zt514_sms_t a{}, b{};
    a.time = 100;
    std::strcpy(a.text, "Alarm");
    std::strcpy(a.sender, "+48600");
    b = a;
    b.time = 200;
    EXPECT_EQ(2u, zt514_device_sms_merge(&list, 7, {a, b}));
    EXPECT_EQ(0u, zt514_device_sms_merge(&list, 7, {a})); // taken again: known
    EXPECT_EQ(1u, zt514_device_sms_merge(&list, 8, {a})); // another logger's
    std::vector<zt514_sms_t> many(ZT514_DEV_SMS_MAX);
    for (size_t i = 0; i < many.size(); ++i) many[i].time = int32_t(1000 + i);
    zt514_device_sms_merge(&list, 9, many);
    ASSERT_EQ(size_t(ZT514_DEV_SMS_MAX), list.size());
    EXPECT_EQ(1000 + ZT514_DEV_SMS_MAX - 1, list.back().sms.time);
    EXPECT_EQ(9, list.front().serial);
}

TEST(Zt514Class, TheKeywordResolvesToItsClass) {
    vqxs_device_query_t query = nullptr;
    EXPECT_EQ(vqxs_device_class_resolve("ZT514", &query), 0);
    EXPECT_EQ(query, &zt514_device_query);
}

} // namespace

#include "records/zt514_record.h"

namespace {

TEST(Zt514Class, ClientSettingsBecomeTheDriversRecord) {
    uint8_t image[VQXC_ZT514_SETTINGS_SIZE] = {};
    image[0] = 0x58, image[1] = 0x02;           // 600 s
    image[2 + 11] = 1;                          // SMS to number 3 (word 17 flag 12)
    image[18 + 2] = 1;                          // store enthalpy
    image[22 + 7] = 1;                          // input 8 on
    image[32] = 10;                             // logging period
    image[92] = 0xF6, image[93] = 0xFF;         // low threshold of input 1: -10
    image[108 + 14] = 0x2C, image[108 + 15] = 1; // high threshold of input 8: 300
    image[124] = 5;
    std::memcpy(image + 127, "Stacja", 6);
    std::memcpy(image + 160, "12345", 5);
    std::memcpy(image + 166, "****", 4);
    std::memset(image + 191, '9', 6);           // a PIN filling its field
    std::memcpy(image + 197, "internet", 8);
    std::memcpy(image + 447 + 16, "+48600100200", 12);
    image[527] = 0, image[126] = 1;             // rename
    image[528] = 1, image[534] = 1;
    image[536] = 41;
    zt514_settings_t s;
    zt514_device_settings_in(image, &s);
    EXPECT_EQ(600, s.w16);
    EXPECT_EQ(1, s.w17[ZT514_W17_SMS3]);
    EXPECT_EQ(1, s.w18[2]);
    EXPECT_EQ(1, s.logged[7]);
    EXPECT_EQ(10, s.period);
    EXPECT_EQ(0xFFF6, s.threshold_a[0]);
    EXPECT_EQ(300, s.threshold_b[7]);
    EXPECT_EQ(5, s.w20_low);
    EXPECT_STREQ("Stacja", s.name);
    EXPECT_STREQ("12345", s.server1);
    EXPECT_STREQ("****", s.server2);
    EXPECT_STREQ("99999", s.code); // cut to the driver's field
    EXPECT_STREQ("internet", s.texts[0]);
    EXPECT_STREQ("+48600100200", s.numbers[1]);
    EXPECT_EQ(1, s.name_changed);
    EXPECT_EQ(1, s.server_changed);
    EXPECT_EQ(0, s.user_changed);
    EXPECT_EQ(1, s.block0_changed[4]);
    EXPECT_EQ(41u, s.serial);
}

} // namespace

namespace {

// The client's record of a logger: what the driver has, the secrets never (even when a copy
// still held them), the pending orders in their places, and the word flags by firmware.
TEST(Zt514Class, ClientRecordCarriesTheLoggerAndNeverItsSecrets) {
    zt514_data_t d{};
    d.serial = 41;
    d.firmware = {1, 0, 6, 0, 2026, 5, 4};
    d.version_valid = 1;
    d.status.kinds[0] = 1;
    d.status.w16 = 600;
    d.status.valid = 1;
    d.status.current_page = 129;
    std::strcpy(d.name, "Stacja");
    d.name_valid = 1;
    d.user.valid = 1;
    std::strcpy(d.user.code, "1234");
    std::strcpy(d.user.texts[0], "internet");
    std::strcpy(d.user.texts[2], "apnpw");
    std::strcpy(d.server1, "55555");
    std::strcpy(d.server2, "relaypw");
    std::strcpy(d.settings.code, "4321");
    std::strcpy(d.settings.texts[2], "newpw");
    std::strcpy(d.settings.server2, "newrelay");
    d.settings.serial = 41;
    d.settings.w16 = 900;
    d.write_settings = 1;
    d.operator_order = 1;
    d.delete_sms = 1;
    d.removed = 1;
    vqxc_zt514_logger_t l;
    zt514_device_logger_out(&d, 1790000000u, &l);
    EXPECT_EQ(l.serial, 41);
    EXPECT_EQ(l.fw_build, 6);
    EXPECT_EQ(l.fw_year, 2026);
    EXPECT_EQ(l.interval, 600);
    EXPECT_EQ(l.mem_fill, 500); // page 129 of the ring 2..255
    EXPECT_STREQ(l.name, "Stacja");
    EXPECT_STREQ(l.texts[0], "internet");
    EXPECT_STREQ(l.proxy_account, "55555");
    EXPECT_EQ(l.hidden, 1);
    EXPECT_EQ(l.last_contact, 1790000000u);
    for (const char *shown : {l.pin, l.texts[2], l.proxy_password})
        EXPECT_STREQ(shown, ZT514_SECRET_PLACEHOLDER);
    const auto *image = l.pending;
    EXPECT_STREQ(reinterpret_cast<const char *>(image + VQXC_ZT514_S_PIN),
                 ZT514_SECRET_PLACEHOLDER);
    EXPECT_STREQ(reinterpret_cast<const char *>(image + VQXC_ZT514_S_TEXTS + 100),
                 ZT514_SECRET_PLACEHOLDER);
    EXPECT_STREQ(reinterpret_cast<const char *>(image + VQXC_ZT514_S_PASSWORD),
                 ZT514_SECRET_PLACEHOLDER);
    EXPECT_EQ(image[VQXC_ZT514_S_SERIAL], 41);
    const auto *orders = l.pending + VQXC_ZT514_SETTINGS_SIZE;
    EXPECT_EQ(orders[VQXC_ZT514_P_SETTINGS], 1);
    EXPECT_EQ(orders[VQXC_ZT514_P_OPERATOR], 1);
    EXPECT_EQ(orders[VQXC_ZT514_P_DELETE_SMS], 1);
    EXPECT_EQ(orders[VQXC_ZT514_P_CLEAR_MEMORY], 0);
    // The pending image goes back to the driver's record unchanged (the placeholders the
    // driver then keeps the logger's values for).
    zt514_settings_t back;
    zt514_device_settings_in(image, &back);
    EXPECT_EQ(back.w16, 900);
    EXPECT_EQ(back.serial, 41u);
    EXPECT_STREQ(back.code, ZT514_SECRET_PLACEHOLDER);
    // No byte of a secret anywhere in the record.
    const std::string bytes(reinterpret_cast<const char *>(&l), sizeof l);
    for (const char *secret : {"1234", "apnpw", "relaypw", "4321", "newpw", "newrelay"})
        EXPECT_EQ(bytes.find(secret), std::string::npos) << secret;

    // Word 4 bit 2 and word 5 bit 12 are kept in two places by firmware; the client has one.
    struct flag_case {
        ztdp_version_t fw;
    };
    for (const flag_case &c : {flag_case{{1, 0, 1, 0, 2013, 1, 1}},
                               flag_case{{1, 0, 6, 0, 2026, 5, 4}}}) {
        zt514_data_t f{};
        f.firmware = c.fw;
        const uint16_t words[5] = {0, 0, 0x0004, 0x1000, 0};
        zt514_status_flags(words, &c.fw, &f.status);
        zt514_device_logger_out(&f, 0, &l);
        EXPECT_EQ(l.status[2], 1) << int(c.fw.patch);
        EXPECT_EQ(l.wake[4], 1) << int(c.fw.patch);
        EXPECT_EQ(l.status[4], 1) << int(c.fw.patch); // inverted bit 4
        EXPECT_EQ(l.status[3], 0) << int(c.fw.patch);
    }
}

} // namespace
