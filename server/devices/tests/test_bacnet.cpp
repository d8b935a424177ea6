// The BACnet device class's rules: batches of 12 texts and 21 present values, the units table,
// names made fit for variables and series, the log-time rounding, the results applied to the
// objects (kinds, scaling, smoothing, texts and the change counter, a result of an object that
// is not configured), the interface check and the list lines of command 17.
#include "devices/bacnet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bacnet/bacnet_codec.h"

namespace {

TEST(BacnetRules, BatchesOfTwelveTextsAndTwentyOnePresentValues) {
    struct batch_case {
        size_t objects, per_object, above;
        std::vector<size_t> sizes;
    };
    const batch_case cases[] = {
        {8, 3, BACDEV_TEXT_BATCH_ABOVE, {12, 12}},
        {5, 3, BACDEV_TEXT_BATCH_ABOVE, {12, 3}},
        {3, 3, BACDEV_TEXT_BATCH_ABOVE, {9}},
        {45, 1, BACDEV_VALUE_BATCH_ABOVE, {21, 21, 3}},
        {21, 1, BACDEV_VALUE_BATCH_ABOVE, {21}},
        {20, 1, BACDEV_VALUE_BATCH_ABOVE, {20}},
        {0, 1, BACDEV_VALUE_BATCH_ABOVE, {}},
    };
    for (const batch_case &c : cases)
        EXPECT_EQ(bacdev_batch_sizes(c.objects, c.per_object, c.above), c.sizes)
            << c.objects << " objects of " << c.per_object;
}

TEST(BacnetRules, UnitsNamesAndLogTimes) {
    struct unit_case {
        uint32_t units;
        bool known;
        const char *text;
        uint8_t type;
    };
    const unit_case units[] = {
        {4, true, "ohm", 15}, {5, true, "V", 24},     {29, true, "%", 5},
        {53, true, "Pa", 17}, {54, true, "kPa", 18},  {62, true, "\xC2\xB0" "C", 6},
        {95, true, "", 0},    {133, true, "hPa", 7},  {98, false, "", 0},
    };
    for (const unit_case &c : units) {
        const char *text = "";
        uint8_t type = 0;
        EXPECT_EQ(bacdev_units(c.units, &text, &type), c.known) << c.units;
        EXPECT_STREQ(text, c.text) << c.units;
        EXPECT_EQ(type, c.type) << c.units;
    }

    struct name_case {
        std::string in, out;
    };
    const std::string long_name(70, 'x');
    // 62 bytes and a two-byte character: the character does not fit and is not split.
    const std::string split = std::string(62, 'a') + "\xC3\xB3";
    const name_case names[] = {
        {"Hall \"A\"/1: temp", "Hall _A__1_ temp"},
        {"Tab\there\x7f\r\n", "Tab_here___"},
        {"Pokój 2", "Pokój 2"},
        {long_name, std::string(63, 'x')},
        {split, std::string(62, 'a')},
    };
    for (const name_case &c : names) {
        char out[VQXC_BACNET_NAME];
        bacdev_clean_name(c.in.c_str(), out, sizeof out);
        EXPECT_EQ(std::string(out), c.out) << c.in;
    }

    // A log period of 600 s due at 10:10:07 (36607 s into the day here).
    struct log_case {
        uint32_t due, period, started, now, time;
    };
    const log_case logs[] = {
        {36607, 600, 36598, 36607, 36600}, // the poll began at 10:09:58: 10:10:00
        {36607, 600, 36602, 36607, 36607}, // it began at 10:10:02: the due time
        {36607, 600, 36590, 36620, 36607}, // a poll of 30 s: the due time
        {36607, 600, 36598, 36599, 36607}, // the rounded time is after now
        {36607, 0, 36598, 36607, 36607},
    };
    for (const log_case &c : logs)
        EXPECT_EQ(bacdev_log_time(c.due, c.period, c.started, c.now), c.time)
            << c.started << " " << c.now;
}

// Objects and values as the class keeps them, and driver results to apply.
struct apply_fixture {
    std::vector<bacdev_object_t> objects;
    std::vector<vqxc_bacnet_value_t> values;
    list_t results;
    uint32_t changes = 0;

    apply_fixture() { list_init(&results, true); }
    ~apply_fixture() {
        bacnet_value_list_clear(&results);
        list_destroy(&results);
    }
    void add(uint32_t instance, uint8_t type) {
        bacdev_object_t o{};
        o.instance = instance;
        o.type = type;
        std::snprintf(o.name, sizeof o.name, "%u:%u", unsigned(instance), unsigned(type));
        o.weight = 1.0;
        objects.push_back(o);
        vqxc_bacnet_value_t v{};
        v.instance = instance;
        v.type = type;
        values.push_back(v);
    }
    void result(uint32_t instance, uint8_t type, uint8_t property, uint8_t kind, double real,
                uint32_t integer, const char *text = nullptr, uint8_t valid = 1) {
        auto *r = static_cast<bacnet_value_t *>(std::calloc(1, sizeof(bacnet_value_t)));
        *r = {instance, type, property, kind, real, integer,
              text != nullptr ? strdup(text) : nullptr, valid};
        list_append(&results, r);
    }
    size_t apply(uint32_t now) {
        size_t n = bacdev_apply_results(objects.data(), values.data(), objects.size(), &results,
                                        now, &changes);
        bacnet_value_list_clear(&results);
        return n;
    }
};

TEST(BacnetRules, PresentValuesByKindScaledAndSmoothed) {
    struct pv_case {
        const char *what;
        uint8_t kind;
        double real;
        uint32_t integer;
        double scale_a, scale_b; // scale_a 0: no scaling
        double value;
        uint32_t raw;
    };
    const pv_case cases[] = {
        {"boolean", 1, 0, 1, 0, 0, 1.0, 1},
        {"enumerated", 2, 0, 4000000000u, 0, 0, 4000000000.0, 4000000000u},
        {"signed -5", 3, 0, uint32_t(-5), 0, 0, -5.0, uint32_t(-5)},
        {"real", 5, 21.75, 0, 0, 0, 21.75, 21},
        {"real past 32 bits saturates", 5, 1e12, 0, 0, 0, 1e12, 0x7FFFFFFFu},
        {"double below", 4, -1e12, 0, 0, 0, -1e12, 0x80000000u},
        {"scaled real", 5, 10.25, 0, 2, 1, 21.5, 10},
    };
    for (const pv_case &c : cases) {
        SCOPED_TRACE(c.what);
        apply_fixture f;
        f.add(1, 2);
        if (c.scale_a != 0) {
            f.objects[0].scale = 1;
            f.objects[0].scale_a = c.scale_a;
            f.objects[0].scale_b = c.scale_b;
        }
        f.result(1, 2, BACNET_PROP_PRESENT_VALUE, c.kind, c.real, c.integer);
        EXPECT_EQ(f.apply(100), 1u);
        EXPECT_EQ(f.values[0].valid, 1);
        EXPECT_EQ(f.values[0].kind, c.kind);
        EXPECT_DOUBLE_EQ(f.values[0].value, c.value);
        EXPECT_EQ(f.values[0].raw, c.raw);
        EXPECT_EQ(f.values[0].read_time, 100u);
    }

    // Smoothing: only into a valid reading younger than 15 s; raw rounds half away from zero.
    apply_fixture f;
    f.add(7, 0);
    f.objects[0].filter = 1;
    f.objects[0].weight = 0.5;
    f.result(7, 0, BACNET_PROP_PRESENT_VALUE, 3, 0, uint32_t(-4));
    f.apply(100);
    f.result(7, 0, BACNET_PROP_PRESENT_VALUE, 3, 0, uint32_t(-5));
    f.apply(110);
    EXPECT_DOUBLE_EQ(f.values[0].value, -4.5);
    EXPECT_EQ(int32_t(f.values[0].raw), -5);
    f.result(7, 0, BACNET_PROP_PRESENT_VALUE, 3, 0, uint32_t(-5));
    f.apply(130); // 20 s later: the reading stands alone
    EXPECT_DOUBLE_EQ(f.values[0].value, -5.0);
    EXPECT_EQ(int32_t(f.values[0].raw), -5);
    // A failed reading is stored invalid, and the next one is not smoothed into it.
    f.result(7, 0, BACNET_PROP_PRESENT_VALUE, 0, 0, 0, nullptr, 0);
    f.apply(131);
    EXPECT_EQ(f.values[0].valid, 0);
    f.result(7, 0, BACNET_PROP_PRESENT_VALUE, 3, 0, 9);
    f.apply(132);
    EXPECT_DOUBLE_EQ(f.values[0].value, 9.0);
}

TEST(BacnetRules, TextsCountTheirChangesAndAnUnknownObjectEndsTheBatch) {
    apply_fixture f;
    f.add(1, 0);
    f.add(2, 2);
    // Name, units and description of both objects; the second's name is empty.
    f.result(1, 0, BACNET_PROP_OBJECT_NAME, 6, 0, 0, "Hall/temp");
    f.result(1, 0, BACNET_PROP_UNITS, 2, 0, 62);
    f.result(1, 0, BACNET_PROP_DESCRIPTION, 6, 0, 0, "Air\tin the hall");
    f.result(2, 2, BACNET_PROP_OBJECT_NAME, 6, 0, 0, "");
    f.result(2, 2, BACNET_PROP_UNITS, 2, 0, 98);         // unknown units: nothing changes
    f.result(2, 2, BACNET_PROP_DESCRIPTION, 0, 0, 0, nullptr, 0); // not known to the device
    EXPECT_EQ(f.apply(500), 6u);
    EXPECT_STREQ(f.objects[0].name, "Hall_temp");
    EXPECT_STREQ(f.objects[0].unit, "°C");
    EXPECT_EQ(f.objects[0].unit_type, 6);
    EXPECT_STREQ(f.objects[0].description, "Air\tin the hall");
    EXPECT_STREQ(f.objects[1].name, "2:2");
    EXPECT_STREQ(f.objects[1].unit, "");
    EXPECT_EQ(f.objects[0].text_time, 500u);
    EXPECT_EQ(f.objects[1].text_time, 500u);
    EXPECT_EQ(f.changes, 3u); // name, units and description of the first

    // The same answers an hour later change nothing; units as a real are not taken.
    f.result(1, 0, BACNET_PROP_OBJECT_NAME, 6, 0, 0, "Hall/temp");
    f.result(1, 0, BACNET_PROP_UNITS, 2, 0, 62);
    f.result(2, 2, BACNET_PROP_UNITS, 5, 62, 0);
    EXPECT_EQ(f.apply(4100), 3u);
    EXPECT_EQ(f.changes, 3u);
    EXPECT_EQ(f.objects[0].text_time, 4100u);
    EXPECT_EQ(f.objects[1].text_time, 500u);

    // A result of an object that is not configured ends the batch; a result of an earlier
    // object than the last match is not searched back for.
    f.result(1, 0, BACNET_PROP_PRESENT_VALUE, 5, 1, 0);
    f.result(9, 0, BACNET_PROP_PRESENT_VALUE, 5, 2, 0);
    f.result(2, 2, BACNET_PROP_PRESENT_VALUE, 5, 3, 0);
    EXPECT_EQ(f.apply(4101), 1u);
    EXPECT_EQ(f.values[1].kind, 0);
    f.result(2, 2, BACNET_PROP_PRESENT_VALUE, 5, 3, 0);
    f.result(1, 0, BACNET_PROP_PRESENT_VALUE, 5, 4, 0);
    EXPECT_EQ(f.apply(4102), 1u);
    EXPECT_DOUBLE_EQ(f.values[0].value, 1.0);
}

TEST(BacnetRules, InterfaceCheckAndListLines) {
    struct iface_case {
        const char *text;
        bool valid;
    };
    const iface_case cases[] = {
        {"", true},          {"lo", true},           {"127.0.0.1", true},
        {"10.1.2.3", true},  {"no-such-if0", false}, {"../etc", false},
        {"lo/x", false},     {"lo\n", false},        {"300.1.1.1", false},
        {"127.0.0.1/8", false},
    };
    for (const iface_case &c : cases)
        EXPECT_EQ(bacdev_interface_valid(c.text), c.valid) << c.text;

    list_t objects;
    list_init(&objects, true);
    auto add = [&objects](uint32_t instance, uint8_t type, const char *name,
                          const char *description, const char *unit) {
        auto *o = static_cast<bacnet_object_t *>(std::calloc(1, sizeof(bacnet_object_t)));
        o->instance = instance;
        o->type = type;
        o->name = name != nullptr ? strdup(name) : nullptr;
        o->description = description != nullptr ? strdup(description) : nullptr;
        o->unit = unit != nullptr ? strdup(unit) : nullptr;
        list_append(&objects, o);
    };
    add(4194302, 2, "Set\tpoint", "Line one\r\nline two", "°C");
    add(0, 0, nullptr, nullptr, nullptr);
    uint32_t count = 0;
    char *text = nullptr;
    ASSERT_EQ(bacdev_list_lines(&objects, &count, &text), 0);
    EXPECT_EQ(count, 2u);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "4194302\t2\tSet point\tLine one  line two\t°C\n0\t0\t\t\t\n");
    std::free(text);
    bacnet_object_list_clear(&objects);
    list_destroy(&objects);
    ASSERT_EQ(bacdev_list_lines(&objects, &count, &text), 0);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(text, nullptr);
}

} // namespace
