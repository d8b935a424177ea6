// The receivers' status trees on an offline site: a unit's rows and values (red and orange
// rows, the distance, the names, the last data with a position entry, the hardware), the
// groups paired with their units by the serial while units come, go and change places under
// one list revision, what a refresh rewrites, and the selection from a deep row.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "loggers/receiver_device.h"
#include "loggers/view_receiver_status.h"
#include "receiver_test_support.h"
#include "status_tree_test_support.h"
#include "ui/strings.h"
#include "view_bench_support.h"

namespace {

using receiver_test::kRcvtNow;
using receiver_test::rcvt_unit;
using status_tree_test::child;
using status_tree_test::path;
using namespace vqxw;

struct rst_factory {
    rst_factory() { LoggersRegisterReceivers(); }
};
// As the first base, rst_factory registers the receivers before view_bench is constructed and asks
// for a device of the given model. Both status views are registered whatever the model is, and vgb
// decides which one open() opens.
struct rst_bench : rst_factory, view_bench_test::view_bench {
    explicit rst_bench(const char *model)
        : view_bench(model, {"CViewVQAStatus", "CViewVGBStatus"},
                     [](doc_template_registry &docs, std::function<QMdiArea *()> area) {
                         LoggersRegisterReceiverStatusViews(docs, std::move(area));
                     }),
          vgb(std::string(model) != "VQA")
    {
    }
    CViewReceiverStatus *open()
    {
        CViewReceiverStatus *view =
            view_bench::open<CViewReceiverStatus>(vgb ? "CViewVGBStatus" : "CViewVQAStatus");
        // The view's own choices are under test, not the report worker's.
        if (CDeviceReceiver *d = device<CDeviceReceiver>())
            d->StopWorker();
        return view;
    }
    // Puts the units into the site's record and then tells the view. The order matters, because
    // the view reads the record when the message reaches it. The units are passed in full each
    // time, so a unit left out of the list is no longer in the record.
    void publish(CViewReceiverStatus *view, const std::vector<rcvt_unit> &units, uint32_t revision,
                 int32_t state = 0)
    {
        receiver_test::rcvt_publish(site.library[1], units, revision, 1, state);
        send_message(view, WM_DATA_CHANGED);
    }
    bool vgb;
};

QString rst_s(unsigned id) { return load_string(id); }

// The serials the top-level groups hold, in order, and whether each group's serial row says
// the same.
std::vector<uint32_t> rst_groups(CDataReportCtrl *rc, unsigned info_group)
{
    // Collects the serials from the groups' item data and compares each with the text of the
    // group's own serial row. A group whose rows were filled from another unit is caught even when
    // the order of the groups is right.
    std::vector<uint32_t> out;
    for (report_tree_node *g = rc->GetNextTreeItem(RCTI_ROOT, 4); g != nullptr; g = g->nextSibling) {
        const uint32_t serial = uint32_t(rc->GetItemData(g->item));
        report_tree_node *row = path(rc, {rst_s(IDS_VQAST_ADVANCED), rst_s(info_group),
                                          rst_s(IDS_VQAST_SERIAL)}, g);
        // EXPECT is used because an ASSERT can only return from a void function. The null check
        // below therefore has to guard the read.
        EXPECT_NE(row, nullptr);
        if (row != nullptr) {
            EXPECT_EQ(rc->Value(row).toStdString(), std::to_string(serial));
        }
        out.push_back(serial);
    }
    return out;
}

// A unit with a temperature, a humidity and a door on channels 0 to 2, and with settings,
// position, texts and counters filled in. No alarm is flagged here; a test adds what it needs to
// its own copy.
rcvt_unit rst_vqa_unit(uint32_t serial, const char *name)
{
    rcvt_unit u(receiver_model_vqa, serial, name, {1, 3, 10});
    // The offsets come from the layout of the unit's model, so the bytes are placed by field and
    // not by fixed numbers.
    const vqa_unit_layout_t &L = u.L();
    // Temperature and humidity are in tenths, shown as "21,5 °C" and "45,5 %", while the door's 30
    // is shown as it is.
    u.value(0, 215);
    u.value(1, 455);
    u.value(2, 30);
    // The cast keeps the bits of the negative number, which is read back as "-5,0 °C".
    u.u16(L.low, uint16_t(-50));
    u.u16(L.high, 300);
    // Thresholds take 2 bytes per channel, so + 4 is channel 2, the door, whose low threshold is a
    // time: "120 s".
    u.u16(L.low + 4, 120);
    u.b[L.cfg_bytes] = 2; // a ZT-512T on slot 0: channels 0 and 1
    u.u32(L.cfg_values, 4711);
    u.u16(L.level, 5);
    // The distance in metres, shown as "1,005 km".
    u.u32(L.extra, 1005);
    u.b[L.position_valid] = 1;
    const double lat = 52.2297, lon = 21.0122;
    // The doubles are copied as bytes, since an offset in the block need not be aligned for a
    // double.
    std::memcpy(u.b.data() + L.latitude, &lat, 8);
    std::memcpy(u.b.data() + L.longitude, &lon, 8);
    u.b[L.texts_valid] = 1;
    std::strcpy(reinterpret_cast<char *>(u.b.data() + L.texts), "WX 1234");
    // The texts lie 64 bytes apart, and each must fit in its place with the terminating zero.
    std::strcpy(reinterpret_cast<char *>(u.b.data() + L.texts + 64), "Warszawa - Gdańsk");
    std::strcpy(reinterpret_cast<char *>(u.b.data() + L.names), "Chłodnia przód");
    u.u32(L.queries, 120);
    u.u32(L.repeats, 4);
    u.u16(L.config_counter, 9);
    // For this model the version is separate bytes, and the first three are shown: "1.3.17".
    const uint8_t version[4] = {1, 3, 17, 0};
    std::memcpy(u.b.data() + L.firmware, version, 4);
    return u;
}

} // namespace

TEST(ReceiverStatus, VqaUnitRows)
{
    rst_bench bench("VQA");
    CViewReceiverStatus *view = bench.open();
    ASSERT_NE(view, nullptr);
    CDataReportCtrl *rc = view->Report();
    rcvt_unit u = rst_vqa_unit(77, "Naczepa 7");
    const vqa_unit_layout_t &L = u.L();
    // The flag alone raises the alarm: 215 is below the upper threshold of 300, and still the row
    // turns red, the remark appears and the alarm state reads "1 - włączone".
    u.flag(L.flag_b, 0); // the temperature above its threshold
    // The last data: a temperature and a position.
    u.b[L.events] = 2;
    u.u32(L.event_time, kRcvtNow - 60);
    u.b[L.event_input] = 0;
    u.u16(L.event_value, 199);
    u.u32(L.event_time + 4, kRcvtNow - 30);
    // Entry 1 points to channel 8, which gets its kind in the next line. With it the entry is
    // shown as "GPS" with the two coordinates, so no event value is set for it.
    u.b[L.event_input + 1] = 8;
    u.b[L.kind + 8] = 11;
    u.b[L.kind + 9] = 12;
    const double lon = 21.5, lat = 52.25;
    std::memcpy(u.b.data() + L.event_longitude + 8, &lon, 8);
    std::memcpy(u.b.data() + L.event_latitude + 8, &lat, 8);
    bench.publish(view, {u}, 1);
    ASSERT_TRUE(view->TreeBuilt());
    report_tree_node *g = view->FindGroup(77);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(rc->Name(g).toStdString(), "Naczepa 7");

    const QString settings = rst_s(IDS_VQAST_SETTINGS), advanced = rst_s(IDS_VQAST_ADVANCED);
    // The colours are numbered here because the view's own indexes are known only at run time. The
    // loop turns an index into 1 or 2, and anything else counts as default.
    struct {
        std::vector<QString> path;
        const char *value;
        int colour; // 0 default, 1 red, 2 orange
    } const rows[] = {
        {{QStringLiteral("temperatura")}, "21,5 °C", 1},
        {{QStringLiteral("wilgotność")}, "45,5 %", 0},
        {{QStringLiteral("drzwi")}, "30", 0},
        {{rst_s(IDS_VQAST_REMARKS)}, "Temperatura - alarm górny.", 1},
        {{rst_s(IDS_VQAST_LATITUDE)}, "52.2297", 0},
        {{rst_s(IDS_VQAST_DISTANCE)}, "1,005 km", 0},
        {{settings, rst_s(IDS_VQAST_ALARMS), QStringLiteral("T: próg górny")}, "30,0 °C", 0},
        {{settings, rst_s(IDS_VQAST_ALARMS), QStringLiteral("T: próg dolny")}, "-5,0 °C", 0},
        {{settings, rst_s(IDS_VQAST_ALARMS), QStringLiteral("D: Próg alarmu otwarcia drzwi")}, "120 s", 0},
        {{settings, rst_s(IDS_VQAST_NAMES), rst_s(IDS_VQAST_CAR)}, "WX 1234", 0},
        {{settings, rst_s(IDS_VQAST_NAMES), QStringLiteral("rejestrator 1")}, "Chłodnia przód", 0},
        {{settings, rst_s(IDS_VQAST_CONNECTION), rst_s(IDS_VQAST_INTERVAL)}, "600 s", 0},
        {{advanced, rst_s(IDS_VQAST_LOGGED), rst_s(IDS_VQAST_HISTORY_COUNT)}, "2", 0},
        {{advanced, rst_s(IDS_VQAST_HARDWARE), QStringLiteral("wejście 1")},
         "temperatura, typ: ZT-512T, nr seryjny 4711", 0},
        {{advanced, rst_s(IDS_VQAST_ALARM_STATES), QStringLiteral("temperatura - próg górny")},
         "1 - włączone", 0},
        {{advanced, rst_s(IDS_VQAST_INFO), rst_s(IDS_VQAST_VERSION)}, "1.3.17", 0},
        {{advanced, rst_s(IDS_VQAST_INFO), rst_s(IDS_VQAST_COMMANDS)}, "120", 0},
        {{advanced, rst_s(IDS_VQAST_INFO), rst_s(IDS_VQAST_CONFIG)}, "9", 0},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.path.back().toStdString());
        report_tree_node *row = g;
        // Goes down one caption at a time from the unit's group. Once a caption is missing, row
        // stays null to the end of the path and the ASSERT below stops the test.
        for (const QString &p : r.path)
            row = row != nullptr ? child(rc, row, p) : nullptr;
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(rc->Value(row).toStdString(), r.value);
        const int colour = status_tree_test::value_colour(rc, row);
        EXPECT_EQ(colour == view->RedIndex() ? 1 : colour == view->OrangeIndex() ? 2 : 0, r.colour);
    }
    // Only slot 0 has a logger: one name row for it.
    EXPECT_EQ(child(rc, path(rc, {settings, rst_s(IDS_VQAST_NAMES)}, g), QStringLiteral("rejestrator 2")),
              nullptr);
    // The last data, newest first: the temperature, then the position as "GPS", the rest "---".
    report_tree_node *logged = path(rc, {advanced, rst_s(IDS_VQAST_LOGGED)}, g);
    ASSERT_NE(logged, nullptr);
    std::vector<report_tree_node *> entries;
    for (report_tree_node *c = logged->firstChild; c != nullptr; c = c->nextSibling)
        entries.push_back(c);
    // Three rows come first, then 60 places. Entry k of the record stands in row 3 + k, so rows 3
    // and 4 are the two entries set above and row 5 is the first unused place.
    ASSERT_EQ(entries.size(), 3u + 60u);
    EXPECT_TRUE(rc->Name(entries[3]).endsWith(QStringLiteral(", temperatura:")));
    EXPECT_EQ(rc->Value(entries[3]).toStdString(), "19,9 °C");
    EXPECT_TRUE(rc->Name(entries[4]).endsWith(QStringLiteral(", GPS:")));
    EXPECT_EQ(rc->Value(entries[4]).toStdString(), "LON: 21.5000000 LAT: 52.2500000");
    EXPECT_EQ(rc->Name(entries[5]).toStdString(), "wejście (-2):");
    EXPECT_EQ(rc->Value(entries[5]).toStdString(), "---");

    // A unit with no data yet: captions and image only, its distance row there.
    rcvt_unit empty(receiver_model_vqa, 78, "Pusty", {1});
    // Only the validity flag is cleared. The group must still be made with its rows, but the time
    // stays empty.
    empty.b[empty.L().data_valid] = 0;
    bench.publish(view, {u, empty}, 2);
    report_tree_node *e = view->FindGroup(78);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(child(rc, e, rst_s(IDS_VQAST_DISTANCE)), nullptr);
    EXPECT_EQ(rc->Value(child(rc, e, rst_s(IDS_VQAST_TIME))).toStdString(), "");
}

TEST(ReceiverStatus, GroupsStayWithTheirUnits)
{
    rst_bench bench("VQA");
    CViewReceiverStatus *view = bench.open();
    ASSERT_NE(view, nullptr);
    CDataReportCtrl *rc = view->Report();
    CDeviceReceiver *device = bench.device<CDeviceReceiver>();
    const rcvt_unit a = rst_vqa_unit(1, "A"), b = rst_vqa_unit(2, "B"), c = rst_vqa_unit(3, "C");
    rcvt_unit hidden_b = b;
    hidden_b.b[hidden_b.L().hidden] = 1;
    rcvt_unit fewer_c = c;
    // Kind 0 means no channel, so unit 3 needs other rows while its serial and name stay the same.
    fewer_c.b[fewer_c.L().kind + 2] = 0; // the door gone: other rows
    // Units added, reordered, hidden and changed under one list revision (units leave only
    // with a new one): the groups follow the units by serial.
    struct {
        // The steps build on each other: each starts from the tree the previous one left, so their
        // order is part of the test. For example, unit 2 is hidden in the fifth step and must come
        // back between 3 and 1 in the sixth, under the same revision 2.
        std::vector<rcvt_unit> units;
        uint32_t revision;
        std::vector<uint32_t> groups;
    } const steps[] = {
        {{a, b}, 1, {1, 2}},
        {{a, b, c}, 1, {1, 2, 3}},       // added
        {{c, a, b}, 1, {3, 1, 2}},       // reordered
        {{c, b}, 2, {3, 2}},             // removed
        {{c, hidden_b, a}, 2, {3, 1}},   // hidden
        {{fewer_c, b, a}, 2, {3, 2, 1}}, // other channels, shown again
        {{fewer_c, a}, 3, {3, 1}},
    };
    for (const auto &s : steps) {
        bench.publish(view, s.units, s.revision);
        EXPECT_EQ(rst_groups(rc, IDS_VQAST_INFO), s.groups);
    }
    // The door row is gone from unit 3 only; unit 1 keeps its own, so the change of rows did not
    // spill over to another group.
    ASSERT_EQ(child(rc, view->FindGroup(3), QStringLiteral("drzwi")), nullptr);
    ASSERT_NE(child(rc, view->FindGroup(1), QStringLiteral("drzwi")), nullptr);

    // Only the last contact changed: nothing is written.
    rcvt_unit later = a;
    // A changed contact time must not count as a change of the unit's data, or the group would be
    // rewritten at each contact.
    later.u32(later.L().last_activity, kRcvtNow - 1);
    bench.publish(view, {fewer_c, later}, 3);
    EXPECT_EQ(view->LastFilled(), 0);
    rcvt_unit warmer = a;
    warmer.value(0, 250);
    bench.publish(view, {fewer_c, warmer}, 3);
    // One unit was filled: the temperature of unit 1 changed, while unit 3 was published with the
    // same bytes as before.
    EXPECT_EQ(view->LastFilled(), 1);
    EXPECT_EQ(rc->Value(child(rc, view->FindGroup(1), QStringLiteral("temperatura"))).toStdString(),
              "25,0 °C");

    // A value row of unit 1 selects unit 1, and the mark moves.
    device->SelectUnit(3, false);
    bench.publish(view, {fewer_c, warmer}, 3);
    EXPECT_EQ(rc->Name(view->FindGroup(3)).toStdString(), "C (wybrany)");
    // The row lies below the group, so the view has to find the unit from the group above it.
    report_tree_node *deep = child(rc, view->FindGroup(1), rst_s(IDS_VQAST_TIME));
    ASSERT_NE(deep, nullptr);
    rc->SelectItem(deep->item, false);
    // The handler is called directly, and nothing is published afterwards: the mark must move from
    // unit 3 to unit 1 within this call.
    view->OnReportSelection();
    EXPECT_EQ(device->GetSelectedUnit(), 1u);
    EXPECT_EQ(rc->Name(view->FindGroup(1)).toStdString(), "A (wybrany)");
    EXPECT_EQ(rc->Name(view->FindGroup(3)).toStdString(), "C");
}

TEST(ReceiverStatus, VgbMeasurementsAndUnsupportedFirmware)
{
    // A model other than "VQA" makes the bench open the "CViewVGBStatus" view.
    rst_bench bench("VOYAGE-LOGGER-B");
    CViewReceiverStatus *view = bench.open();
    ASSERT_NE(view, nullptr);
    CDataReportCtrl *rc = view->Report();
    // Each probe has two channels: 0 and 1 are probe 1, 2 and 3 are probe 2 with no kinds, and 4
    // is the door on probe 3.
    rcvt_unit u(receiver_model_vgb, 5, "Chłodnia", {1, 3, 0, 0, 10});
    u.value(0, -183);
    // With this flag the humidity has no value to show: its row reads "-" in red.
    u.flag(u.L().flag_c, 1);
    u.u16(u.L().level, 3);
    u.u32(u.L().extra, 250);
    u.b[u.L().position_valid] = 1;
    // For this model the firmware is written as one 32-bit number, not as separate bytes.
    u.u32(u.L().firmware, 20000);
    bench.publish(view, {u}, 1);
    report_tree_node *g = view->FindGroup(5);
    ASSERT_NE(g, nullptr);
    report_tree_node *values = child(rc, g, rst_s(IDS_VGBST_MEASUREMENTS));
    ASSERT_NE(values, nullptr);
    // One row for each channel with a kind: temperature, humidity and door.
    EXPECT_EQ(status_tree_test::names(rc, values).size(), 3u);
    report_tree_node *t = child(rc, values, QStringLiteral("Rejestrator 1 - temperatura"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(rc->Value(t).toStdString(), "-18,3 °C");
    report_tree_node *rh = child(rc, values, QStringLiteral("Rejestrator 1 - wilgotność"));
    ASSERT_NE(rh, nullptr);
    EXPECT_EQ(rc->Value(rh).toStdString(), "-");
    EXPECT_EQ(status_tree_test::value_colour(rc, rh), view->RedIndex());
    EXPECT_EQ(rc->Value(child(rc, g, rst_s(IDS_VGBST_DISTANCE))).toStdString(), "0,250 km");
    // Probe slots with a channel of a kind get their name rows (probes 1 and 3).
    report_tree_node *names = path(rc, {rst_s(IDS_VGBST_SETTINGS), rst_s(IDS_VGBST_NAMES)}, g);
    EXPECT_NE(child(rc, names, QStringLiteral("rejestrator 3")), nullptr);
    EXPECT_EQ(child(rc, names, QStringLiteral("rejestrator 2")), nullptr);

    // Unsupported firmware: only the remark, in orange.
    u.link(3);
    // If the measurements were still written, this would appear as "10,0 °C". The last check of
    // the test expects the old "-18,3 °C" instead.
    u.value(0, 100);
    // The list revision stays 1 and the channels are the same, so the group and the temperature
    // row found earlier are used again below.
    bench.publish(view, {u}, 1);
    report_tree_node *remarks = child(rc, g, rst_s(IDS_VGBST_REMARKS));
    ASSERT_NE(remarks, nullptr);
    EXPECT_EQ(rc->Value(remarks), load_string(IDS_ZT512_PROBLEM_UNSUPPORTED));
    EXPECT_EQ(status_tree_test::value_colour(rc, remarks), view->OrangeIndex());
    EXPECT_EQ(rc->Value(t).toStdString(), "-18,3 °C");
}

TEST(ReceiverStatus, DistanceText)
{
    // The bench is not used by name, but it has to exist while the texts are made.
    rst_bench bench("VQA"); // the decimal separator ","
    // Zero metres gives an empty text, not "0,000 km". Otherwise the last three digits are the
    // decimals, padded with zeros: 1005 is 1 km and 005. The kilometres are not grouped by
    // thousands, as the largest case shows.
    const struct {
        uint32_t metres;
        const char *text;
    } cases[] = {{0, ""}, {1005, "1,005 km"}, {999, "0,999 km"}, {123456789, "123456,789 km"}};
    for (const auto &c : cases)
        EXPECT_EQ(ReceiverDistanceText(c.metres).toStdString(), c.text);
}
