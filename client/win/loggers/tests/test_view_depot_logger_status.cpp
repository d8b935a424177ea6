// The DEPOT-LOGGER status tree on an offline site: the rows of the enabled inputs (a door with
// one threshold and one alarm switch, other inputs two), the values logged with the last
// report, the version text, red rows, the unsupported firmware's remark, and what rebuilds or
// rewrites the tree.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "loggers/depot_logger_device.h"
#include "loggers/view_depot_logger_status.h"
#include "records/depot_logger_record.h"
#include "status_tree_test_support.h"
#include "ui/strings.h"
#include "view_bench_support.h"

namespace {

using status_tree_test::child;
using status_tree_test::path;
// A fixed clock for the records. Contact, report and log times are offsets from it, so the tests
// do not depend on the time of the run.
constexpr uint32_t kDstNow = 1790000000;

// Builds the raw block of one logger's record. The constructor gives a communicating logger with a
// valid report but no enabled input and no names read. The setters return the record, so that
// calls can be chained.
struct dst_record {
    vqxc_depot_data_t r{};
    dst_record()
    {
        // The serial must not be 0, because the view makes no tree for a record without one.
        put32(VQXC_DEPOT_SERIAL, 5001);
        r.block[VQXC_DEPOT_LINK_STATE] = DEPOT_LINK_COMMUNICATING;
        put32(VQXC_DEPOT_NOW, kDstNow);
        put32(VQXC_DEPOT_LAST_CONTACT, kDstNow - 100);
        put16(VQXC_DEPOT_REPORT + VQXC_DEPOT_R_INTERVAL, 300);
        r.block[VQXC_DEPOT_REPORT + VQXC_DEPOT_R_VALID] = 1;
        put32(VQXC_DEPOT_REPORT + VQXC_DEPOT_R_TIME, kDstNow - 100);
        put32(VQXC_DEPOT_CONFIG_REVISION, 1);
        std::strcpy(reinterpret_cast<char *>(r.block + VQXC_DEPOT_NAME), "Magazyn");
        // Bytes 4 and 5 are the year, low byte first: 0xE4, 0x07 is 0x07E4, or 2020. The whole
        // array is shown as "1.2.3-b4 / 2020-05-06".
        const uint8_t version[8] = {1, 2, 3, 4, 0xE4, 0x07, 5, 6};
        std::memcpy(r.block + VQXC_DEPOT_FIRMWARE, version, 8);
        put32(VQXC_DEPOT_COMMANDS_SENT, 77);
        put32(VQXC_DEPOT_COMM_ERRORS, 3);
        put16(VQXC_DEPOT_REPORT + VQXC_DEPOT_R_CONFIG_ID, 12);
    }
    // Enables input i and sets its kind, value and thresholds. Temperatures and humidities are in
    // tenths, so 215 is shown as "21,5 °C". For a door, low is the alarm delay in seconds and high
    // has no row. Negative numbers keep their bits through the cast: -100 is stored as 0xFF9C and
    // read back as "-10,0 °C".
    dst_record &input(int i, uint8_t kind, int16_t value, int16_t low, int16_t high)
    {
        r.block[VQXC_DEPOT_KIND + i] = kind;
        r.block[VQXC_DEPOT_ENABLED + i] = 1;
        put16(VQXC_DEPOT_REPORT + VQXC_DEPOT_R_VALUE + 2 * i, uint16_t(value));
        put16(VQXC_DEPOT_THRESHOLD_LOW + 2 * i, uint16_t(low));
        put16(VQXC_DEPOT_THRESHOLD_HIGH + 2 * i, uint16_t(high));
        return *this;
    }
    // Flags take one byte per input. The offset is counted from the start of the report, not of
    // the block.
    dst_record &flag(int report_offset, int i)
    {
        r.block[VQXC_DEPOT_REPORT + report_offset + i] = 1;
        return *this;
    }
    dst_record &logged(int k, uint32_t time, uint8_t input, int16_t value)
    {
        // The count only grows, to k + 1, so entries may be set in any order. An index left out
        // below the highest one still counts as logged, with zeros in it.
        uint8_t &count = r.block[VQXC_DEPOT_REPORT + VQXC_DEPOT_R_LOGGED_COUNT];
        if (count < k + 1)
            count = uint8_t(k + 1);
        // An entry is spread over three parallel arrays with different steps: 4 bytes for the
        // time, 1 for the input and 2 for the value.
        put32(VQXC_DEPOT_REPORT + VQXC_DEPOT_R_LOGGED_TIME + 4 * k, time);
        r.block[VQXC_DEPOT_REPORT + VQXC_DEPOT_R_LOGGED_INPUT + k] = input;
        put16(VQXC_DEPOT_REPORT + VQXC_DEPOT_R_LOGGED_VALUE + 2 * k, uint16_t(value));
        return *this;
    }
    dst_record &sensor_name(int s, const char *name)
    {
        // Names lie 64 bytes apart, so a name with its terminating zero must fit in 64 bytes of
        // UTF-8 or it runs into the next one.
        std::strcpy(reinterpret_cast<char *>(r.block + VQXC_DEPOT_SENSOR_NAMES + 64 * s), name);
        // This flag covers all the names. While it is 0, the input names use the logger's number
        // instead.
        r.block[VQXC_DEPOT_NAMES_READ] = 1;
        return *this;
    }
    dst_record &put32(int at, uint32_t v)
    {
        // Low byte first, whatever the host's byte order: 5001 is 0x1389 and is stored as 89 13 00
        // 00.
        for (int k = 0; k < 4; ++k)
            r.block[at + k] = uint8_t(v >> (8 * k));
        return *this;
    }
    dst_record &put16(int at, uint16_t v)
    {
        r.block[at] = uint8_t(v);
        r.block[at + 1] = uint8_t(v >> 8);
        return *this;
    }
};

struct dst_factory {
    dst_factory() { LoggersRegisterDepot(); }
};
// The order of the bases matters. dst_factory is constructed first and registers the device, and
// only then does view_bench ask for a "DEPOT-LOGGER". With the bases swapped, the bench would be
// set up before the registration.
struct dst_bench : dst_factory, view_bench_test::view_bench {
    dst_bench()
        : view_bench("DEPOT-LOGGER", {"CViewDepotLoggerStatus"},
                     [](vqxw::doc_template_registry &docs, std::function<QMdiArea *()> area) {
                         LoggersRegisterDepotStatusView(docs, std::move(area));
                     })
    {
    }
    CViewDepotLoggerStatus *open()
    {
        // The qualified name is needed because this open() hides the template of the same name in
        // the base.
        return view_bench::open<CViewDepotLoggerStatus>("CViewDepotLoggerStatus");
    }
};

QString dst_s(unsigned id) { return vqxw::load_string(id); }

// A temperature, a door and (on the second logger) a humidity input.
dst_record dst_three_inputs()
{
    dst_record d;
    // Inputs 0 and 1 belong to the first logger and input 6 to the second. The door's 45 is shown
    // as "45 s".
    d.input(0, 1, 215, -100, 300).input(1, 10, 1, 45, 0).input(6, 3, 655, 200, 800);
    d.sensor_name(0, "Chłodnia").sensor_name(1, "Hala");
    return d;
}

} // namespace

TEST(DepotLoggerStatus, RowsAndValues)
{
    dst_bench bench;
    CViewDepotLoggerStatus *view = bench.open();
    ASSERT_NE(view, nullptr);
    CDataReportCtrl *rc = view->Report();
    dst_record d = dst_three_inputs();
    // The alarm is taken from this flag and not worked out from the value: 21,5 is below the upper
    // threshold of 30,0, and yet the row is expected in red with a remark.
    d.flag(VQXC_DEPOT_R_ALARM_HIGH, 0);
    // The entries are given from the oldest to the newest, and the tree keeps the order of the
    // record.
    d.logged(0, kDstNow - 600, 0, 199).logged(1, kDstNow - 500, 6, 610).logged(2, kDstNow - 400, 1, 1);
    bench.show(view, d.r);
    ASSERT_TRUE(view->TreeBuilt());

    const QString t = QStringLiteral("chłodnia - temperatura");
    const QString door = QStringLiteral("chłodnia - drzwi");
    const QString rh = QStringLiteral("hala - wilgotność");
    const QString settings = dst_s(vqxw::IDS_DEPOTST_SETTINGS), alarms = dst_s(vqxw::IDS_DEPOTST_ALARMS);
    const QString advanced = dst_s(vqxw::IDS_DEPOTST_ADVANCED);
    const QString states = dst_s(vqxw::IDS_DEPOTST_ALARM_STATES), info = dst_s(vqxw::IDS_DEPOTST_INFO);
    // Every row is also checked for its colour, so red = false means that the value must not have
    // the red index.
    struct {
        std::initializer_list<QString> path;
        const char *value;
        bool red;
    } const rows[] = {
        {{dst_s(vqxw::IDS_DEPOTST_NAME)}, "Magazyn", false},
        {{t}, "21,5 °C", true},
        {{door}, "1", false},
        {{rh}, "65,5 %", false},
        {{dst_s(vqxw::IDS_DEPOTST_REMARKS)}, "Chłodnia - temperatura: alarm górny.", true},
        {{settings, alarms, t + ": próg górny"}, "30,0 °C", false},
        {{settings, alarms, t + ": próg dolny"}, "-10,0 °C", false},
        {{settings, alarms, door + ": alarm"}, "45 s", false},
        {{settings, alarms, rh + ": próg dolny"}, "20,0 %", false},
        {{settings, dst_s(vqxw::IDS_DEPOTST_NAMES), QStringLiteral("rejestrator 2")}, "Hala", false},
        {{settings, dst_s(vqxw::IDS_DEPOTST_CONNECTION), dst_s(vqxw::IDS_DEPOTST_INTERVAL)}, "300 s", false},
        {{advanced, dst_s(vqxw::IDS_DEPOTST_HARDWARE), QStringLiteral("wejście 7")}, "hala - wilgotność", false},
        {{advanced, states, t + ": próg górny"}, "1 - włączone", false},
        {{advanced, states, door + ": alarm"}, "0 - wyłączone", false},
        {{advanced, info, dst_s(vqxw::IDS_DEPOTST_VERSION)}, "1.2.3-b4 / 2020-05-06", false},
        {{advanced, info, dst_s(vqxw::IDS_DEPOTST_SERIAL)}, "5001", false},
        {{advanced, info, dst_s(vqxw::IDS_DEPOTST_COMMANDS)}, "77", false},
        {{advanced, info, dst_s(vqxw::IDS_DEPOTST_CONFIG_ID)}, "12", false},
    };
    for (const auto &r : rows) {
        // An initializer_list has no back(), so the last caption is reached through end(). A path
        // must hold at least one caption.
        SCOPED_TRACE((*(r.path.end() - 1)).toStdString());
        report_tree_node *row = path(rc, r.path);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(rc->Value(row).toStdString(), r.value);
        EXPECT_EQ(status_tree_test::value_colour(rc, row) == view->RedIndex(), r.red);
    }
    // A door has one threshold row and one switch; the other inputs two of each. Only loggers
    // with an enabled input have a name row, numbered from 1.
    EXPECT_EQ(status_tree_test::count(rc, path(rc, {settings, alarms})), 5);
    // The sum is two for the temperature, one for the door and two for the humidity.
    EXPECT_EQ(status_tree_test::count(rc, path(rc, {advanced, states})), 5);
    EXPECT_EQ(status_tree_test::count(rc, path(rc, {settings, dst_s(vqxw::IDS_DEPOTST_NAMES)})), 3);

    // Three logged values: their pairs carry the time, the input's name and value; the rest "---".
    report_tree_node *logged = path(rc, {advanced, dst_s(vqxw::IDS_DEPOTST_LOGGED)});
    ASSERT_NE(logged, nullptr);
    std::vector<report_tree_node *> pairs;
    for (report_tree_node *c = logged->firstChild; c != nullptr; c = c->nextSibling)
        pairs.push_back(c);
    // The first row is the count, followed by two rows for each of the 90 places. Entry k has its
    // time in row 1 + 2k and its value in row 2 + 2k, so the last row is 180.
    ASSERT_EQ(pairs.size(), 1u + 2u * 90u);
    EXPECT_EQ(rc->Value(pairs[0]).toStdString(), "3");
    // Row 4 is the value row of entry 1, the humidity of 610 tenths.
    EXPECT_EQ(rc->Name(pairs[4]).toStdString(), "hala - wilgotność:");
    EXPECT_EQ(rc->Value(pairs[4]).toStdString(), "61,0 %");
    EXPECT_EQ(rc->Name(pairs[6]).toStdString(), "chłodnia - drzwi:");
    EXPECT_NE(rc->Value(pairs[5]).toStdString(), "---");
    // Row 7 is the time row of entry 3, the first place past the logged count.
    EXPECT_EQ(rc->Value(pairs[7]).toStdString(), "---");
    EXPECT_EQ(rc->Name(pairs[8]).toStdString(), "---");
    EXPECT_EQ(rc->Value(pairs[8]).toStdString(), "---");
    EXPECT_EQ(rc->Name(pairs[180]).toStdString(), "---");
}

// What the tree does on a change: only the server's time changed leaves every value; an input
// switched on without a new configuration revision makes the rows anew; unsupported firmware
// writes only its remark, in red, into the remarks row.
TEST(DepotLoggerStatus, RebuildsAndRewrites)
{
    dst_bench bench;
    CViewDepotLoggerStatus *view = bench.open();
    ASSERT_NE(view, nullptr);
    CDataReportCtrl *rc = view->Report();
    // Without a serial nothing is made.
    dst_record none;
    // Overwrites the serial set by the constructor. The rest of the record stays valid, so the
    // missing serial alone keeps the tree from being made.
    none.put32(VQXC_DEPOT_SERIAL, 0);
    bench.show(view, none.r);
    EXPECT_FALSE(view->TreeBuilt());
    EXPECT_EQ(rc->GetItemCount(), 0);

    dst_record d = dst_three_inputs();
    bench.show(view, d.r);
    const QString t = QStringLiteral("chłodnia - temperatura");
    report_tree_node *row = child(rc, nullptr, t);
    ASSERT_NE(row, nullptr);
    // The view would never write this text itself, so finding it after the next update proves that
    // the value was left alone.
    rc->SetValue(row, QStringLiteral("marker"));
    d.put32(VQXC_DEPOT_NOW, kDstNow + 1);
    bench.show(view, d.r);
    EXPECT_EQ(rc->Value(row).toStdString(), "marker");

    // The configuration revision stays 1, so only the newly enabled input can cause the change.
    // The first logger now has two temperatures, and their names get the numbers 1 and 2 to tell
    // them apart.
    d.input(2, 1, 100, 0, 0);
    bench.show(view, d.r);
    ASSERT_NE(child(rc, nullptr, QStringLiteral("chłodnia - temperatura2")), nullptr);
    // The row is looked up again by its new name, since the pointer taken earlier may belong to a
    // row that is gone.
    EXPECT_EQ(rc->Value(child(rc, nullptr, QStringLiteral("chłodnia - temperatura1"))).toStdString(),
              "21,5 °C");

    d.r.block[VQXC_DEPOT_LINK_STATE] = DEPOT_LINK_UNSUPPORTED;
    bench.show(view, d.r);
    ASSERT_NE(view->RemarksRow(), nullptr);
    // The remarks row is fetched from the view, as the rows were made anew after the first lookup.
    EXPECT_EQ(rc->Name(view->RemarksRow()).toStdString(), "uwagi:");
    EXPECT_FALSE(rc->Value(view->RemarksRow()).isEmpty());
    EXPECT_EQ(status_tree_test::value_colour(rc, view->RemarksRow()), view->RedIndex());

    // A new configuration revision builds the tree again.
    dst_record single;
    // A fresh record, so the link is communicating again and the names are not read. Its revision
    // 2 differs from the 1 shown so far.
    single.input(0, 3, 400, 0, 1000).put32(VQXC_DEPOT_CONFIG_REVISION, 2);
    bench.show(view, single.r);
    EXPECT_EQ(child(rc, nullptr, t), nullptr);
    // Without the names the loggers count from 0 in the input names.
    EXPECT_NE(child(rc, nullptr, QStringLiteral("rejestrator 0 - wilgotność")), nullptr);
}
