// The BACnet device class's rules: batches of 12 texts and 21 present values, the units table,
// names made fit for variables and series, the log-time rounding, the results applied to the
// objects (kinds, scaling, smoothing, texts and the change counter, a result of an object that
// is not configured), the interface check and the list lines of command 17. Then the class on
// a scripted device on the fake clock: the batches of a poll and the hourly texts, writes
// (scaled, and refused before they reach the device) and the logging settings.
#include "devices/bacnet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bacnet/bacnet_codec.h"
#include "bacnet/bacnet_driver.h"
#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "channels.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "config_home.h"
#include "fake_channel.h"
#include "records/device_records.h"
#include "support_device_wiring.h"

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

// ---- the class on a scripted BACnet device, on the fake clock ----

namespace {

// The device the stand-in driver answers for: objects by (type, instance) with their texts,
// units and present value; the sizes of the ReadPropertyMultiple batches asked and the writes.
struct scripted_object {
    std::string name, description;
    uint32_t units;
    uint8_t kind;
    double value;
};
struct scripted_device {
    std::map<std::pair<uint8_t, uint32_t>, scripted_object> objects;
    std::vector<size_t> batches;
    std::vector<bacnet_value_t> writes;
    int fail = 0;
} g_bacnet;

int scripted_open(void *, const dev_driver_open_t *) {
    return 0;
}
int scripted_close(void *) {
    return 0;
}
int scripted_call(void *, dev_driver_request_t *r) {
    if (r->code == BACNET_WRITE_VALUE) {
        bacnet_value_t w = *static_cast<const bacnet_value_t *>(r->param1);
        w.text = nullptr;
        g_bacnet.writes.push_back(w);
        return 0;
    }
    if (r->code != BACNET_READ_MULTIPLE) return 87;
    auto *items = static_cast<list_t *>(r->param1);
    auto *results = static_cast<list_t *>(r->param2);
    g_bacnet.batches.push_back(list_count(items));
    if (g_bacnet.fail != 0) return g_bacnet.fail;
    for (list_node_t *n = list_first(items); n != nullptr; n = list_node_next(items, n)) {
        const auto *item = static_cast<const bacnet_request_item_t *>(list_node_data(items, n));
        auto *v = static_cast<bacnet_value_t *>(std::calloc(1, sizeof(bacnet_value_t)));
        v->instance = item->instance;
        v->type = item->type;
        v->property = item->property;
        auto it = g_bacnet.objects.find({item->type, item->instance});
        if (it != g_bacnet.objects.end()) {
            const scripted_object &o = it->second;
            v->valid = 1;
            switch (item->property) {
            case BACNET_PROP_OBJECT_NAME:
                v->kind = BACNET_KIND_TEXT;
                v->text = strdup(o.name.c_str());
                break;
            case BACNET_PROP_DESCRIPTION:
                v->kind = BACNET_KIND_TEXT;
                v->text = strdup(o.description.c_str());
                break;
            case BACNET_PROP_UNITS:
                v->kind = BACNET_KIND_UNSIGNED;
                v->integer = o.units;
                break;
            default:
                v->kind = o.kind;
                v->real = o.value;
                v->integer = uint32_t(int32_t(o.value));
                break;
            }
        }
        list_append(results, v);
    }
    return 0;
}
const dev_driver_t scripted_driver =
    vqx_test::stand_in_driver(scripted_open, scripted_close, scripted_call);
const vqxs_device_query_t bacnet_on_script =
    vqx_test::class_on_driver<bacnet_device_query, &scripted_driver>;

// One configured object: instance, type and the keys that differ from the defaults.
struct object_cfg {
    uint32_t instance;
    uint8_t type;
    int read_only = 1;
    const char *scale_a = nullptr; // scale_enable with scale_a and scale_b
    const char *scale_b = "0";
};

class BacnetDevice : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(vqx_test::start_channels({&vqx_test::fake_transport}));
        ASSERT_EQ(access_queue_init(&queue_), 0);
        ASSERT_EQ(access_request_init(&node_), 0);
        sys_fake_clock_install(1000000, 1700000000, 0);
        g_bacnet = {};
        line_ = std::make_unique<vqx_test::channel>();
        ASSERT_EQ(line_->open("fake:bacnet"), 0);
    }
    void TearDown() override {
        vqxs_device_set_user_event_writer(nullptr);
        if (device_ != nullptr) {
            device_->query(VQXS_QUERY_STOP, nullptr);
            device_->close_driver();
        }
        device_.reset();
        sys_fake_clock_remove();
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        line_.reset();
        vqx_test::fake_channel_reset();
        comm_device_library_cleanup();
    }
    void make(const std::vector<object_cfg> &objects) {
        vqxs::config_hold hold(home_.cfg());
        cfg_node_t *tree = hold.tree();
        auto set = [tree](const std::string &key, const std::string &value) {
            ASSERT_EQ(cfg_set_string_at(tree, "device/1", key.c_str(), value.c_str()), 0);
        };
        set("bacnet_record_count", std::to_string(objects.size()));
        for (size_t n = 0; n < objects.size(); ++n) {
            const object_cfg &o = objects[n];
            const std::string s = std::to_string(n);
            set("id" + s, std::to_string(o.instance));
            set("type" + s, std::to_string(o.type));
            set("bacnet_read_only" + s, std::to_string(o.read_only));
            if (o.scale_a != nullptr) {
                set("scale_enable" + s, "1");
                set("scale_a" + s, o.scale_a);
                set("scale_b" + s, o.scale_b);
            }
        }
        cfg_node_t *node = cfg_find_node(tree, nullptr, "device/1");
        ASSERT_NE(node, nullptr);
        device_ = std::make_unique<vqxs::device>(bacnet_on_script, 7, home_.cfg(), tree, node,
                                                 "Centrala", "BACNET");
        ASSERT_EQ(vqx_test::device_wire(*device_, wiring(), "BACNET", tree, "bacnet:2001"), 0);
    }
    vqx_test::device_wiring wiring() { return {&line_->dev, &queue_, &node_, home_.cfg()}; }
    int poll() { return vqx_test::device_poll(*device_, wiring()); }
    std::vector<size_t> batches() {
        std::vector<size_t> out;
        out.swap(g_bacnet.batches);
        return out;
    }
    // The published record as a client decodes it from the snapshot.
    vqxc_bacnet_data_t record() {
        const vqxc_device_model_t *row = vqxc_device_model_find("BACNET");
        vqxc_bacnet_data_t data{};
        list_init(&data.values, true);
        EXPECT_EQ(vqx_test::device_snapshot_decode(*device_, row->codec, row->version, &data), 0);
        return data;
    }
    // A device function with its record (total length added); the answer's bytes to *out.
    int function(int32_t code, vqxs_record_serializer_t codec, void *rec,
                 std::string *out = nullptr) {
        pbuf_t body, in, answer;
        pbuf_init(&body);
        pbuf_init(&in);
        pbuf_init(&answer);
        if (codec != nullptr) codec(&body, PBUF_MODE_ENCODE, rec, VQXC_BACNET_RECORD_VERSION, nullptr);
        pbuf_put_u32(&in, 4 + body.length);
        pbuf_put_bytes(&in, body.data, body.length);
        pbuf_rewind(&in);
        vqxs_device_command_t cmd{};
        cmd.code = code;
        cmd.input = &in;
        cmd.output = &answer;
        cmd.rights = VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE;
        cmd.user_name = "anna";
        int rc = device_->query(VQXS_QUERY_COMMAND, &cmd);
        if (out != nullptr) out->assign(reinterpret_cast<char *>(answer.data), answer.length);
        pbuf_free(&body);
        pbuf_free(&in);
        pbuf_free(&answer);
        return rc;
    }

    vqx_test::config_home home_;
    access_queue_t queue_{};
    access_request_t node_{};
    std::unique_ptr<vqx_test::channel> line_;
    std::unique_ptr<vqxs::device> device_;
};

TEST_F(BacnetDevice, TextsHourlyInBatchesOfTwelveValuesInBatchesOfTwentyOne) {
    std::vector<object_cfg> objects;
    for (uint32_t i = 0; i < 25; ++i) {
        objects.push_back({100 + i, 0});
        g_bacnet.objects[{0, 100 + i}] = {"T" + std::to_string(i), "", 62, BACNET_KIND_REAL,
                                          20.0 + i};
    }
    make(objects);
    ASSERT_EQ(poll(), 0);
    // 25 objects: 75 texts in batches of 12 (the last 3), then 25 values as 21 and 4.
    EXPECT_EQ(batches(), (std::vector<size_t>{12, 12, 12, 12, 12, 12, 3, 21, 4}));
    vqxc_bacnet_data_t data = record();
    // 25 names, 25 units; the empty descriptions are no change.
    EXPECT_EQ(data.change_counter, 50u);
    ASSERT_EQ(list_count(&data.values), 25u);
    auto *last = static_cast<vqxc_bacnet_value_t *>(list_last_data(&data.values));
    EXPECT_DOUBLE_EQ(last->value, 44.0);
    vqxc_bacnet_data_free(&data);

    // Within the hour only the present values; after it the texts again, unchanged.
    sys_fake_clock_advance(3600 * 1000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(batches(), (std::vector<size_t>{21, 4}));
    sys_fake_clock_advance(1000);
    ASSERT_EQ(poll(), 0);
    EXPECT_EQ(batches(), (std::vector<size_t>{12, 12, 12, 12, 12, 12, 3, 21, 4}));
    data = record();
    EXPECT_EQ(data.change_counter, 50u);
    vqxc_bacnet_data_free(&data);

    // A failed text batch leaves the present values for the next poll.
    sys_fake_clock_advance(3601 * 1000);
    g_bacnet.fail = 1460;
    EXPECT_NE(poll(), 0);
    EXPECT_EQ(batches(), (std::vector<size_t>{12, 12, 12, 12, 12, 12, 3}));
}

std::vector<std::string> g_bacnet_events;
int bacnet_event_capture(vqxs_device_user_event_t *event) {
    g_bacnet_events.push_back(event->text);
    return 0;
}

TEST_F(BacnetDevice, WritesScaledAndRefusedBeforeTheDevice) {
    g_bacnet_events.clear();
    vqxs_device_set_user_event_writer(bacnet_event_capture);
    make({
        {1, 2, 0, "2", "1"}, // analog value, scaled
        {2, 2},              // analog value, read-only
        {3, 0, 0},           // analog input: read-only whatever the key says
        {4, 5, 0, "0.5"},    // binary value, scaled
        {5, 2, 0, "0", "3"}, // scale_a 0: nothing is written
    });
    struct write_case {
        const char *what;
        uint32_t instance;
        uint8_t type, kind;
        double value;
        uint32_t raw;
        int rc;
        double sent; // NAN: nothing sent
    };
    const write_case cases[] = {
        {"scaled real", 1, 2, 5, 21.5, 0, 0, 10.25},
        {"read-only", 2, 2, 5, 1, 0, VQXS_E_ACCESS_DENIED, NAN},
        {"analog input", 3, 0, 5, 1, 0, VQXS_E_ACCESS_DENIED, NAN},
        {"not configured", 9, 2, 5, 1, 0, VQXS_E_VQXC_DATA, NAN},
        {"real past a float", 1, 2, 5, 1e39, 0, VQXS_E_VQXC_DATA, NAN},
        {"not a number", 1, 2, 5, NAN, 0, VQXS_E_VQXC_DATA, NAN},
        {"unsigned past 32 bits once scaled", 4, 5, 2, 0, 4000000000u, VQXS_E_VQXC_DATA, NAN},
        {"unsigned scaled", 4, 5, 2, 0, 3, 0, 6},
        {"no inverse", 5, 2, 5, 7, 0, 0, NAN},
    };
    for (const write_case &c : cases) {
        SCOPED_TRACE(c.what);
        g_bacnet.writes.clear();
        vqxc_bacnet_value_t item{};
        item.instance = c.instance;
        item.type = c.type;
        item.kind = c.kind;
        item.value = c.value;
        item.raw = c.raw;
        item.valid = 1;
        EXPECT_EQ(function(VQXC_BACNET_FUNC_WRITE, vqxc_bacnet_value_serialize, &item), c.rc);
        if (std::isnan(c.sent)) {
            EXPECT_TRUE(g_bacnet.writes.empty());
            continue;
        }
        ASSERT_EQ(g_bacnet.writes.size(), 1u);
        const bacnet_value_t &w = g_bacnet.writes[0];
        EXPECT_EQ(w.property, BACNET_PROP_PRESENT_VALUE);
        EXPECT_EQ(w.kind, c.kind);
        if (c.kind == 5)
            EXPECT_DOUBLE_EQ(w.real, c.sent);
        else
            EXPECT_EQ(w.integer, uint32_t(c.sent));
    }

    // A written value is the user event's text (the value sent); a refused write is no event,
    // and a write with nothing to send keeps the command's own text.
    vqxs_device_set_user_event_writer(nullptr);
    EXPECT_EQ(g_bacnet_events,
              (std::vector<std::string>{"Zapis wartości '1:2': 10.25", "Zapis wartości '4:5': 6",
                                        "Zapis rejestru"}));

    // A variable write takes the kind the object's value has; none before the first reading.
    bacdev_object_t context{};
    context.instance = 1;
    context.type = 2;
    float f = 41.0f;
    uint8_t cell[5] = {};
    std::memcpy(cell, &f, 4);
    vqxs_device_write_value_t w{cell, &context};
    g_bacnet.writes.clear();
    EXPECT_EQ(device_->query(VQXS_QUERY_WRITE_VALUE, &w), VQXS_E_INTERNAL);
    g_bacnet.objects[{2, 1}] = {"SP", "", 62, BACNET_KIND_REAL, 41.0};
    ASSERT_NE(poll(), VQXS_E_INTERNAL);
    EXPECT_EQ(device_->query(VQXS_QUERY_WRITE_VALUE, &w), 0);
    ASSERT_EQ(g_bacnet.writes.size(), 1u);
    EXPECT_DOUBLE_EQ(g_bacnet.writes[0].real, 20.0);
}

TEST_F(BacnetDevice, LoggingSettingsNameConfiguredObjectsOnly) {
    make({{1, 0}, {2, 2}});
    auto logging = [&](uint32_t period, std::vector<std::tuple<uint8_t, uint32_t, uint8_t>> items) {
        vqxc_bacnet_logging_t rec{};
        list_init(&rec.items, true);
        rec.log_period = period;
        for (auto [enable, instance, type] : items) {
            auto *item = static_cast<vqxc_bacnet_log_item_t *>(
                std::calloc(1, sizeof(vqxc_bacnet_log_item_t)));
            *item = {enable, instance, type};
            list_append(&rec.items, item);
        }
        int rc = function(VQXC_BACNET_FUNC_LOGGING, vqxc_bacnet_logging_serialize, &rec);
        vqxc_bacnet_logging_free(&rec);
        return rc;
    };
    auto key = [&](const char *name) {
        vqxs::config_hold hold(home_.cfg());
        return cfg_get_int_at(hold.tree(), "device/1", name, -1);
    };
    // Instance 1 is configured as an analog input, not as an analog value: refused whole.
    EXPECT_EQ(logging(60, {{1, 2, 2}, {1, 1, 2}}), VQXS_E_VQXC_DATA);
    EXPECT_EQ(device_->log_run, 0);
    EXPECT_EQ(key("log_enable1"), -1);
    EXPECT_EQ(logging(60, {{1, 2, 2}, {0, 1, 0}}), 0);
    EXPECT_EQ(device_->log_run, 1);
    EXPECT_EQ(device_->log_period, 60u);
    EXPECT_EQ(key("log_enable1"), 1); // the second configured object
    EXPECT_EQ(key("log_enable0"), 0);
}

TEST_F(BacnetDevice, ObjectListCarriesTheDevicesNamesAndUnitsOfEachObjectOnce) {
    make({{7, 2}, {1, 0}, {7, 2, 0}}); // the third repeats the first: ignored
    g_bacnet.objects[{0, 1}] = {"Hall/1", "Air", 62, BACNET_KIND_REAL, 21.5};
    g_bacnet.objects[{2, 7}] = {"Set point", "", 95, BACNET_KIND_REAL, 20};
    ASSERT_EQ(poll(), 0);
    std::string answer;
    ASSERT_EQ(function(VQXC_BACNET_FUNC_OBJECTS, nullptr, nullptr, &answer), 0);
    ASSERT_GE(answer.size(), 4u);
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, answer.data() + 4, uint32_t(answer.size() - 4)); // after the total length
    vqxc_bacnet_objects_t objects{};
    list_init(&objects.objects, true);
    ASSERT_EQ(vqxc_bacnet_objects_serialize(&pb, PBUF_MODE_DECODE, &objects,
                                            VQXC_BACNET_RECORD_VERSION, nullptr),
              0);
    pbuf_free(&pb);
    std::vector<std::string> lines;
    for (list_node_t *n = list_first(&objects.objects); n != nullptr;) {
        auto *o = static_cast<vqxc_bacnet_object_info_t *>(list_next(&objects.objects, &n));
        lines.push_back(std::to_string(o->instance) + " " + std::to_string(o->type) + " " +
                        o->name + " " + o->description + " " + o->unit + " " +
                        std::to_string(o->unit_type));
    }
    vqxc_bacnet_objects_free(&objects);
    // The configured order (by type, then instance), the repeated object left out; the unit
    // type is not sent.
    EXPECT_EQ(lines, (std::vector<std::string>{"1 0 Hall_1 Air °C 0", "7 2 Set point   0"}));
}

} // namespace

namespace {

// However many objects, each goes before the first one listed whose type and instance are both
// not less than its own, else at the end, as one walk of the list puts it; repeated ones are
// left out. Orders of many kinds, over more objects than one block of the class holds.
TEST_F(BacnetDevice, ManyObjectsTakeTheListsOrder) {
    std::vector<object_cfg> objects;
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (uint32_t i = 0; i < 1500; ++i) // ascending: each one goes to the end
        objects.push_back({i, uint8_t(i / 500)});
    for (uint32_t i = 0; i < 1500; ++i) // descending: each one goes before the others
        objects.push_back({3000 - i, 4});
    for (uint32_t i = 0; i < 2000; ++i) // mixed, with repeats
        objects.push_back({next() % 400, uint8_t(next() % 6)});
    make(objects);

    std::vector<std::pair<uint32_t, uint8_t>> expected;
    std::set<std::pair<uint32_t, uint8_t>> seen;
    for (const object_cfg &o : objects) {
        if (!seen.insert({o.instance, o.type}).second) continue;
        auto at = std::find_if(expected.begin(), expected.end(), [&o](const auto &e) {
            return e.second >= o.type && e.first >= o.instance;
        });
        expected.insert(at, {o.instance, o.type});
    }

    std::string answer;
    ASSERT_EQ(function(VQXC_BACNET_FUNC_OBJECTS, nullptr, nullptr, &answer), 0);
    ASSERT_GE(answer.size(), 4u);
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_assign(&pb, answer.data() + 4, uint32_t(answer.size() - 4));
    vqxc_bacnet_objects_t listed{};
    list_init(&listed.objects, true);
    ASSERT_EQ(vqxc_bacnet_objects_serialize(&pb, PBUF_MODE_DECODE, &listed,
                                            VQXC_BACNET_RECORD_VERSION, nullptr),
              0);
    pbuf_free(&pb);
    std::vector<std::pair<uint32_t, uint8_t>> got;
    for (list_node_t *n = list_first(&listed.objects); n != nullptr;) {
        auto *o = static_cast<vqxc_bacnet_object_info_t *>(list_next(&listed.objects, &n));
        got.push_back({o->instance, o->type});
    }
    vqxc_bacnet_objects_free(&listed);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

// The object count is bounded as the register count of the Modbus class: what the records
// carry, refused above it or when it is no whole number.
TEST_F(BacnetDevice, ObjectCountIsBoundedByWhatTheRecordsCarry) {
    const struct {
        const char *text;
        bool taken;
    } cases[] = {
        {"65535", true},       {"2", true},   {"65536", false},
        {"2147483647", false}, {"-1", false}, {"not a number", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        vqxs::config_hold hold(home_.cfg());
        cfg_node_t *tree = hold.tree();
        ASSERT_EQ(cfg_set_string_at(tree, "device/1", "bacnet_record_count", c.text), 0);
        cfg_node_t *node = cfg_find_node(tree, nullptr, "device/1");
        device_ = std::make_unique<vqxs::device>(bacnet_on_script, 7, home_.cfg(), tree, node,
                                                 "Centrala", "BACNET");
        EXPECT_EQ(vqx_test::device_wire(*device_, wiring(), "BACNET", tree, "bacnet:2001"),
                  c.taken ? 0 : VQXS_E_CONFIG_INVALID);
        device_->query(VQXS_QUERY_STOP, nullptr);
        device_->close_driver();
        device_.reset();
    }
}

} // namespace
