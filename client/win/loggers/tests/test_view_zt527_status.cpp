// The ZT527 status tree on an offline site: the rows a logger's present inputs give (readings,
// alarm flags and thresholds, the hardware list with every input of a kind), the sets of
// recorded values, the rain gauge's group, the selected logger's mark, a logger of a firmware
// the client does not know, and the groups kept on their own loggers (paired by the serial)
// while loggers come, go and change places, with the tree made anew when a logger's inputs or
// the external power change.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "loggers/loggers_string_ids.h"
#include "loggers/view_zt527_status.h"
#include "loggers/zt527_device.h"
#include "ui/message.h"
#include "ui/strings.h"
#include "zt527_record_support.h"
#include "logger_view_bench.h"

namespace {

using namespace vqxw;

// No input is set here; each test adds its own with zt527st_input, so the rows it expects follow
// from its own lines. The 10 at byte 176 sits beside the "10 min" expected of the recording period
// row.
vqxc_zt527_logger_t zt527st_logger(uint16_t serial, const char *name)
{
    vqxc_zt527_logger_t l = zt527_test::connected_logger(serial, name);
    l.block[ZT527_B_LOST_VALID] = 1;
    l.block[276] = 1;
    l.block[176] = 10;
    return l;
}

// Stores the low byte first: 0xFF9C at 240 becomes 0x9C at 240 and 0xFF at 241. Signed values go
// in as their two's complement pattern.
void zt527st_word(vqxc_zt527_logger_t &l, int at, uint16_t v)
{
    l.block[at] = static_cast<uint8_t>(v & 0xFF);
    l.block[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The index counts from 0 while the hardware rows count from 1, so index 2 is "wejście 3". The
// kinds used below are 1 temperature, 3 humidity, 4 pressure and 9 rain; the value is the raw
// reading, 215 standing for 21,5 °C.
void zt527st_input(vqxc_zt527_logger_t &l, int i, uint8_t kind, bool on, uint16_t value)
{
    l.block[ZT527_B_KIND + i] = kind;
    // Kind and switch are separate: an input with a kind but switched off keeps its hardware row
    // and loses its reading, alarm and threshold rows.
    l.block[ZT527_B_CH_ON + i] = on ? 1 : 0;
    zt527st_word(l, 128 + 2 * i, value);
}

struct zt527st_bench : logger_view_bench<CViewZT527Status> {
    zt527st_bench() : logger_view_bench("ZT527", "CViewZT527Status", 900, 700)
    {
        // The view class and the template are registered in the constructor, before a test calls
        // open(). The second lambda captures this for the area, so the bench has to outlive the
        // use of the template.
        Zt527RegisterStatusView(docs);
        DeviceViewSetTemplate(*template_,
                              [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT527Status(doc); },
                              [this] { return &area; });
    }
    CDeviceZT527 *device() { return dynamic_cast<CDeviceZT527 *>(FindDevice(site.site, 1, false)); }
    // Publishes a whole new snapshot, not a change to the last one: a logger left out of the list
    // is gone from the tree. Passing the same revision again presents the snapshot as the same
    // list with newer contents.
    void show(const std::vector<vqxc_zt527_logger_t> &loggers, CViewZT527Status *view, uint32_t revision = 1,
              int32_t state = 0)
    {
        zt527_test::record_data r(loggers, revision);
        device_test::record(site.library[1], r.data, state);
        // Recording alone does not refill the tree; this message does. The tests read the rows as
        // soon as show returns, so the refill has to be finished within this call.
        send_message(view, WM_DATA_CHANGED);
    }
};

// Lists direct children only, in tree order, so a comparison with the result checks order and
// completeness as well as names. A null parent stands for the root and gives the logger groups.
std::vector<QString> zt527st_names(CDataReportCtrl *rc, report_tree_node *parent)
{
    std::vector<QString> out;
    for (report_tree_node *c = rc->GetNextTreeItem(parent != nullptr ? parent : RCTI_ROOT, 4); c != nullptr;
         c = c->nextSibling)
        out.push_back(rc->Name(c));
    return out;
}

// Compares whole names, allowing for a missing final colon: "x" finds "x" or "x:" but not "x -
// 1:". The first match wins, and a null parent gives null, which lets zt527st_path run on past a
// missing step.
report_tree_node *zt527st_child(CDataReportCtrl *rc, report_tree_node *parent, const QString &name)
{
    for (report_tree_node *c = parent != nullptr ? parent->firstChild : nullptr; c != nullptr; c = c->nextSibling)
        if (rc->Name(c) == name || rc->Name(c) == name + QLatin1Char(':'))
            return c;
    return nullptr;
}

// Descends one level for each name. Once a step is missing the node stays null to the end, so the
// tests also use a null result to prove that a group is absent.
report_tree_node *zt527st_path(CDataReportCtrl *rc, report_tree_node *node, std::initializer_list<QString> names)
{
    for (const QString &name : names)
        node = zt527st_child(rc, node, name);
    return node;
}

QString zt527st_s(unsigned id) { return load_string(id); }
// Rows that carry a value end in a colon in the tree and group rows do not, so exact lists of
// names need the right one of these two helpers.
QString zt527st_c(unsigned id) { return load_string(id) + QLatin1Char(':'); }

// Reads only the colour of column 1 and compares it with the view's own index for red, so no
// colour value is fixed here. The row must not be null.
bool zt527st_red(CViewZT527Status *view, report_tree_node *row)
{
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_TEXTCOLOR;
    info.iItem = row->item;
    info.iSubItem = 1;
    view->Report()->GetItem(info);
    return info.iTextColor == view->RedIndex();
}

// Inputs 1 and 3 present (temperature in alarm, humidity), input 2 of a kind but off.
vqxc_zt527_logger_t zt527st_two_inputs(uint16_t serial, const char *name)
{
    vqxc_zt527_logger_t l = zt527st_logger(serial, name);
    zt527st_input(l, 0, 1, true, 215);
    zt527st_input(l, 1, 4, false, 10132);
    zt527st_input(l, 2, 3, true, 453);
    // The high alarm flag of input 1, the only alarm raised here, which is why the temperature is
    // the one reading expected in red.
    l.block[ZT527_B_CH_HI + 0] = 1;
    // 0xFF9C is 65436, or -100 as a signed word, shown as -10,0 °C. Thresholds are in tenths like
    // the readings.
    zt527st_word(l, 240, 0xFF9C); // temperature low -10.0
    zt527st_word(l, 256, 300);    // temperature high 30.0
    // Two bytes for each input, so + 4 reaches input 3, the humidity: low 10,0 % and high 90,0 %.
    zt527st_word(l, 240 + 4, 100);
    zt527st_word(l, 256 + 4, 900);
    l.block[106] = 1;
    l.block[72] = 2;  // two recorded values a set
    l.block[184] = 5; // five valid sets
    // Fills all twelve sets although five are valid, so a "---" later can only come from the valid
    // count and not from empty memory. The words end at byte 233, below the thresholds that start
    // at 240.
    for (int n = 0; n < 24; ++n)
        zt527st_word(l, 186 + 2 * n, static_cast<uint16_t>(100 + n));
    // Hundredths of a volt, unlike the tenths of the readings: 362 is shown as 3,62 V.
    zt527st_word(l, 158, 362);
    return l;
}

TEST(Zt527StatusView, RowsFollowThePresentInputs)
{
    zt527st_bench bench;
    CViewZT527Status *view = bench.open();
    ASSERT_NE(view, nullptr);
    bench.show({zt527st_two_inputs(21, "Chlodnia")}, view);
    CDataReportCtrl *rc = view->Report();
    report_tree_node *g = view->FindGroup(21);
    ASSERT_NE(g, nullptr);
    const QString t = zt527st_s(IDS_ZT527_CH_TEMPERATURE), rh = zt527st_s(IDS_ZT527_CH_HUMIDITY);
    // The pressure of input 2 has no row, since that input is off. The readings come straight
    // after the serial number, in the order of the inputs.
    EXPECT_EQ(zt527st_names(rc, g),
              (std::vector<QString>{zt527st_c(IDS_ZT527ST_SERIAL), t + ':', rh + ':', zt527st_c(IDS_ZT527ST_BATTERY), zt527st_c(IDS_ZT527ST_TIME),
                                    zt527st_c(IDS_ZT527ST_REMARKS), zt527st_c(IDS_ZT527ST_NOTICES), zt527st_s(IDS_ZT527ST_SETTINGS),
                                    zt527st_s(IDS_ZT527ST_ADVANCED)}));
    const auto pair = [](const QString &a, unsigned b) { return a + " - " + zt527st_s(b) + ':'; };
    report_tree_node *alarms = zt527st_path(rc, g, {zt527st_s(IDS_ZT527ST_SETTINGS), zt527st_s(IDS_ZT527ST_G_ALARMS)});
    // The on/off rows of the present inputs come first as a block, followed by a high and low pair
    // for each input.
    EXPECT_EQ(zt527st_names(rc, alarms),
              (std::vector<QString>{pair(t, IDS_ZT527ST_ALARM_ON), pair(rh, IDS_ZT527ST_ALARM_ON), pair(t, IDS_ZT527ST_HI),
                                    pair(t, IDS_ZT527ST_LO), pair(rh, IDS_ZT527ST_HI), pair(rh, IDS_ZT527ST_LO),
                                    zt527st_c(IDS_ZT527ST_DELAY), zt527st_c(IDS_ZT527ST_POWER_ALARM), zt527st_c(IDS_ZT527ST_POWER_DELAY)}));
    report_tree_node *hardware = zt527st_path(rc, g, {zt527st_s(IDS_ZT527ST_ADVANCED), zt527st_s(IDS_ZT527ST_G_HARDWARE)});
    EXPECT_EQ(zt527st_names(rc, hardware), (std::vector<QString>{u8"wejście 1:", u8"wejście 2:", u8"wejście 3:"}));
    // No rain input: no rain gauge group.
    EXPECT_EQ(zt527st_path(rc, g, {zt527st_s(IDS_ZT527ST_SETTINGS), zt527st_s(IDS_ZT527ST_G_RAIN)}), nullptr);

    // The struct must stay a plain aggregate initialised in place: that is what keeps the arrays
    // behind the path lists alive as long as the table. Copying the cases into a vector would
    // leave the paths dangling.
    struct value_case {
        std::initializer_list<QString> path;
        QString value;
        bool red;
    };
    const value_case cases[] = {
        {{zt527st_c(IDS_ZT527ST_SERIAL)}, "21", false},
        {{t}, u8"21,5 °C", true},
        {{rh}, "45,3 %", false},
        {{zt527st_c(IDS_ZT527ST_BATTERY)}, "3,62 V", false},
        {{zt527st_s(IDS_ZT527ST_SETTINGS), zt527st_s(IDS_ZT527ST_G_ALARMS), pair(t, IDS_ZT527ST_ALARM_ON)}, u8"1 - włączona", false},
        {{zt527st_s(IDS_ZT527ST_SETTINGS), zt527st_s(IDS_ZT527ST_G_ALARMS), pair(rh, IDS_ZT527ST_ALARM_ON)}, u8"0 - wyłączona", false},
        {{zt527st_s(IDS_ZT527ST_SETTINGS), zt527st_s(IDS_ZT527ST_G_ALARMS), pair(t, IDS_ZT527ST_LO)}, u8"-10,0 °C", false},
        {{zt527st_s(IDS_ZT527ST_SETTINGS), zt527st_s(IDS_ZT527ST_G_ALARMS), pair(rh, IDS_ZT527ST_HI)}, "90,0 %", false},
        {{zt527st_s(IDS_ZT527ST_SETTINGS), zt527st_s(IDS_ZT527ST_G_REC), zt527st_c(IDS_ZT527ST_REC_PERIOD)}, "10 min", false},
        {{zt527st_s(IDS_ZT527ST_ADVANCED), zt527st_s(IDS_ZT527ST_G_HARDWARE), QString::fromUtf8(u8"wejście 2:")},
         zt527st_s(IDS_ZT527_CH_PRESSURE) + QString::fromUtf8(u8" (0 - wyłączone)"), false},
        {{zt527st_s(IDS_ZT527ST_ADVANCED), zt527st_s(IDS_ZT527ST_G_HARDWARE), QString::fromUtf8(u8"wejście 3:")},
         rh + QString::fromUtf8(u8" (1 - włączone)"), false},
        {{zt527st_s(IDS_ZT527ST_ADVANCED), zt527st_s(IDS_ZT527ST_G_STATUS2), pair(t, IDS_ZT527ST_S2_MEAS_ERROR)}, "0", false},
        {{zt527st_s(IDS_ZT527ST_ADVANCED), zt527st_s(IDS_ZT527ST_G_DIAG), zt527st_c(IDS_ZT527ST_RSSI)}, "---", false},
        // (0 + 120) / 2.4 with the device working.
        {{zt527st_s(IDS_ZT527ST_ADVANCED), zt527st_s(IDS_ZT527ST_G_DIAG), zt527st_c(IDS_ZT527ST_ROUTER_RATE)}, "50,0 %", false},
        {{zt527st_s(IDS_ZT527ST_ADVANCED), zt527st_s(IDS_ZT527ST_G_DIAG), zt527st_c(IDS_ZT527ST_AWAKE_TIME)}, "0 ms", false},
    };
    for (const value_case &c : cases) {
        report_tree_node *row = zt527st_path(rc, g, c.path);
        // Names the last step of the path in a failure message, so a case needs at least one name.
        SCOPED_TRACE((c.path.end() - 1)->toStdString());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(rc->Value(row), c.value);
        EXPECT_EQ(zt527st_red(view, row), c.red);
    }

    // Two recorded values a set, five valid: twelve sets of two rows, values 0..9, then "---".
    report_tree_node *memory = zt527st_path(rc, g, {zt527st_s(IDS_ZT527ST_ADVANCED), zt527st_s(IDS_ZT527ST_G_MEMORY)});
    const std::vector<QString> names = zt527st_names(rc, memory);
    // Fatal, because the indexes below go up to 27. The row of a recorded value is 4 + 2 * set +
    // place in the set: set 11, humidity, is 4 + 22 + 1 = 27. The first set carries no number.
    ASSERT_EQ(names.size(), 4u + 24u);
    EXPECT_EQ(names[4], t + ':');
    EXPECT_EQ(names[5], rh + ':');
    EXPECT_EQ(names[6], t + " - 1:");
    EXPECT_EQ(names[27], rh + " - 11:");
    EXPECT_EQ(rc->Value(zt527st_child(rc, memory, t)), u8"10,0 °C");
    // Set 4 is the last valid one; its humidity is word 2 * 4 + 1 = 9, holding 109.
    EXPECT_EQ(rc->Value(zt527st_child(rc, memory, rh + " - 4")), "10,9 %");
    // Set 5 is the first past the valid count. Its memory holds 110, which would read 11,0 °C if
    // the count were ignored.
    EXPECT_EQ(rc->Value(zt527st_child(rc, memory, t + " - 5")), "---");
    EXPECT_EQ(rc->Value(zt527st_child(rc, memory, rh + " - 11")), "---");
}

TEST(Zt527StatusView, RainGroupSelectionAndUnknownFirmware)
{
    zt527st_bench bench;
    CViewZT527Status *view = bench.open();
    ASSERT_NE(view, nullptr);
    // The name is left empty on purpose, for the check of the selection mark at the end.
    vqxc_zt527_logger_t rain = zt527st_logger(3, "");
    zt527st_input(rain, 0, 9, true, 25);
    rain.block[ZT527_B_RAIN_DOUBLE] = 1;
    vqxc_zt527_logger_t rain_off = zt527st_logger(4, "Pole");
    zt527st_input(rain_off, 0, 1, true, 100);
    // A rain input that is switched off must not bring up the rain gauge group in the settings.
    zt527st_input(rain_off, 1, 9, false, 25);
    vqxc_zt527_logger_t unknown = zt527st_logger(5, "Nowy");
    zt527st_input(unknown, 0, 1, true, 100);
    // This byte alone makes the firmware unknown to the view. The input stays on with a value, so
    // the empty temperature below shows that the reading is withheld, not missing.
    unknown.block[ZT527_B_STATE] = 3;
    bench.show({rain, rain_off, unknown}, view);
    CDataReportCtrl *rc = view->Report();
    report_tree_node *g3 = view->FindGroup(3), *g4 = view->FindGroup(4), *g5 = view->FindGroup(5);
    ASSERT_TRUE(g3 && g4 && g5);
    EXPECT_EQ(rc->Value(zt527st_path(rc, g3, {zt527st_s(IDS_ZT527ST_SETTINGS), zt527st_s(IDS_ZT527ST_G_RAIN), zt527st_c(IDS_ZT527ST_RAIN_DOUBLE)})),
              "1");
    EXPECT_EQ(zt527st_path(rc, g4, {zt527st_s(IDS_ZT527ST_SETTINGS), zt527st_s(IDS_ZT527ST_G_RAIN)}), nullptr);
    // The rain input doubled: 25 counts are 5,0 mm.
    EXPECT_EQ(rc->Value(zt527st_child(rc, g3, zt527st_s(IDS_ZT527_CH_RAIN))), "5,0 mm");

    // A firmware the client does not know: the problem in red in the first row, no other value.
    report_tree_node *serial5 = zt527st_child(rc, g5, zt527st_s(IDS_ZT527ST_SERIAL));
    ASSERT_NE(serial5, nullptr);
    EXPECT_FALSE(rc->Value(serial5).isEmpty());
    // The problem text takes the place of the serial number, so the row must not simply read "5".
    EXPECT_NE(rc->Value(serial5), "5");
    EXPECT_TRUE(zt527st_red(view, serial5));
    EXPECT_EQ(rc->Value(zt527st_child(rc, g5, zt527st_s(IDS_ZT527_CH_TEMPERATURE))), QString());

    // The selected logger: its own name with the mark; one without a name keeps its text.
    const QString before = rc->Name(g3);
    // Selecting changes the device only; the group names follow with the message after it.
    bench.device()->SetSelectedLogger(4);
    send_message(view, WM_DATA_CHANGED);
    EXPECT_EQ(rc->Name(view->FindGroup(4)), QString::fromUtf8(u8"Pole (wybrany)"));
    bench.device()->SetSelectedLogger(3);
    send_message(view, WM_DATA_CHANGED);
    EXPECT_EQ(rc->Name(view->FindGroup(3)), before);
    // Moving the selection must also take the mark off the logger that had it before.
    EXPECT_EQ(rc->Name(view->FindGroup(4)), "Pole");
}

TEST(Zt527StatusView, GroupsStayOnTheirLoggers)
{
    zt527st_bench bench;
    CViewZT527Status *view = bench.open();
    ASSERT_NE(view, nullptr);
    const auto logger = [](uint16_t serial, uint16_t value) {
        vqxc_zt527_logger_t l = zt527st_logger(serial, "");
        zt527st_input(l, 0, 1, true, value);
        return l;
    };
    // Each step is judged against the tree left by the step before it, so inserting or moving a
    // step can change the rebuilt value of the next one.
    struct step {
        const char *what;
        std::vector<vqxc_zt527_logger_t> loggers;
        bool ext_power;
        bool rebuilt; // the groups made anew
        uint32_t revision = 1; // the engine starts a new list when one leaves
    };
    // The same serial and temperature as logger 2 in the step before; only the set of inputs
    // differs, so the rebuild in that step has no other cause.
    vqxc_zt527_logger_t four_inputs = logger(2, 20);
    zt527st_input(four_inputs, 3, 3, true, 500);
    vqxc_zt527_logger_t on_mains = logger(3, 30);
    on_mains.block[ZT527_B_EXT_POWER] = 1;
    const step steps[] = {
        {"first", {logger(1, 10), logger(2, 20), logger(3, 30)}, false, true},
        {"values change in place", {logger(1, 11), logger(2, 21), logger(3, 31)}, false, false},
        {"reordered", {logger(3, 32), logger(1, 12), logger(2, 22)}, false, false},
        {"one removed", {logger(3, 33), logger(2, 23)}, false, true, 2},
        {"one added", {logger(3, 34), logger(2, 24), logger(7, 70)}, false, true, 2},
        {"an input switched on", {logger(3, 34), four_inputs, logger(7, 70)}, false, true, 2},
        {"on mains", {on_mains, four_inputs, logger(7, 71)}, true, true, 2},
        {"still on mains", {on_mains, four_inputs, logger(7, 72)}, true, false, 2},
    };
    CDataReportCtrl *rc = view->Report();
    bool first = true;
    for (const step &s : steps) {
        SCOPED_TRACE(s.what);
        // A mark in every group row's value, which no refill writes: a group made anew has none.
        for (report_tree_node *g = rc->GetNextTreeItem(RCTI_ROOT, 4); g != nullptr; g = g->nextSibling)
            rc->SetValue(g, QStringLiteral("mark"));
        bench.show(s.loggers, view, s.revision);
        for (const auto &l : s.loggers) {
            report_tree_node *g = view->FindGroup(Zt527Serial(l));
            ASSERT_NE(g, nullptr);
            // Each group shows its own logger's reading.
            const uint16_t value = Zt527Word(l, 128);
            // Built from tenths by hand: 34 gives "3,4 °C". This works for the positive values
            // used here and not for negative ones.
            EXPECT_EQ(rc->Value(zt527st_child(rc, g, zt527st_s(IDS_ZT527_CH_TEMPERATURE))),
                      QString::number(value / 10) + "," + QString::number(value % 10) + QString::fromUtf8(u8" °C"));
            EXPECT_EQ(zt527st_child(rc, g, zt527st_s(IDS_ZT527_CH_HUMIDITY)) != nullptr, Zt527InputUsed(l, 3));
            // The first step has no earlier tree to compare with, so its rebuilt value is not
            // checked.
            if (!first) {
                EXPECT_EQ(rc->Value(g) == QStringLiteral("mark"), !s.rebuilt);
            }
        }
        first = false;
        // Catches a group left behind by a logger that has gone, which the loop over the present
        // loggers would not notice.
        EXPECT_EQ(zt527st_names(rc, nullptr).size(), s.loggers.size());
        EXPECT_EQ(view->LongIcons(), s.ext_power);
    }
}

} // namespace
