// The ZT512 status tree on an offline site: one group per shown logger paired by its serial,
// the rows a humidity, a door and a temperature-only logger get, the values and the red
// rows, refills only of loggers that changed, a new logger or revision making the tree anew,
// and the selected row's logger becoming the device's selected logger.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loggers/loggers_string_ids.h"
#include "ui/strings.h"
#include "zt512_status_support.h"

namespace {

using zt512_test::logger;
using zt512_test::record_spec;
using namespace vqxw;

// The child of a row whose name starts with text (null: none).
report_tree_node *zt512st_child(CDataReportCtrl *rc, report_tree_node *parent, const QString &name)
{
    // The whole caption has to match, bare or with one colon after it, so a search for the
    // temperature caption does not stop at a row with "-1" behind it. The first match wins, and a
    // null parent skips the loop and gives null.
    for (report_tree_node *c = parent != nullptr ? parent->firstChild : nullptr; c != nullptr;
         c = c->nextSibling)
        if (rc->Name(c) == name || rc->Name(c) == name + QLatin1Char(':'))
            return c;
    return nullptr;
}

// Walks down one caption at a time, loading each id's text and looking among the direct children
// of the node reached so far. A step that finds nothing leaves null, and the steps after it keep
// null, so a caller needs a single check at the end. An empty path gives the group itself.
report_tree_node *zt512st_path(CDataReportCtrl *rc, report_tree_node *group,
                               std::initializer_list<unsigned> ids)
{
    report_tree_node *node = group;
    for (unsigned id : ids)
        node = zt512st_child(rc, node, vqxw::load_string(id));
    return node;
}

// Captions of the direct children in display order, colons included; a null parent stands for the
// root and so lists the groups.
std::vector<QString> zt512st_names(CDataReportCtrl *rc, report_tree_node *parent)
{
    std::vector<QString> out;
    for (report_tree_node *c = rc->GetNextTreeItem(parent != nullptr ? parent : RCTI_ROOT, 4); c != nullptr;
         c = c->nextSibling)
        out.push_back(rc->Name(c));
    return out;
}

// Values are held in tenths: 456 shows as "45,6 %". The single recorded measurement is a pair,
// temperature then humidity, so -12 and 500 become "-1,2 °C" and "50,0 %".
vqxc_zt512_logger_t zt512st_humidity(uint16_t serial)
{
    vqxc_zt512_logger_t l = logger(serial, "Chlodnia");
    l.has_humidity = 1;
    l.humidity = 456;
    l.alarm_rh_hi = 1;
    l.rec_count = 1;
    l.rec_values[0] = -12;
    l.rec_values[1] = 500;
    // Version 1.0.2 is the first to show the router counter as a success rate; the door logger
    // below stays at 1.0.1 to get the plain counter.
    l.fw_major = 1;
    l.fw_minor = 0;
    l.fw_build = 2;
    l.router_fail = 0;
    return l;
}

// With two recorded pairs, indexes 2 and 3 are the second pair: temperature 215 and door time 30.
// The door time is in whole seconds, not tenths, and shows as "30 s".
vqxc_zt512_logger_t zt512st_door(uint16_t serial)
{
    vqxc_zt512_logger_t l = logger(serial, "Magazyn");
    l.has_door = 1;
    l.door_open = 1;
    l.alarm_door = 1;
    l.door_min_time = 90;
    l.rec_count = 2;
    l.rec_values[2] = 215;
    l.rec_values[3] = 30;
    l.fw_major = 1;
    l.fw_minor = 0;
    l.fw_build = 1;
    l.router_fail = 7;
    return l;
}

TEST(Zt512StatusView, GroupsRowsAndValuesByLoggerKind)
{
    zt512_test::status_bench bench;
    CViewZT512Status *view = bench.open();
    ASSERT_NE(view, nullptr);
    // The removed logger stands between two shown ones, so pairing groups with loggers by position
    // instead of by serial would give the later groups wrong values.
    vqxc_zt512_logger_t removed = logger(9, "Usuniety");
    removed.removed = 1;
    vqxc_zt512_logger_t plain = logger(3, "Biuro");
    plain.rec_count = 3;
    // A temperature-only logger records single values, so index 2 is its third measurement and
    // lands in the row ending in "-2", not in a second pair.
    plain.rec_values[2] = 199;
    bench.show({{zt512st_humidity(5), removed, zt512st_door(8), plain}}, view);
    CDataReportCtrl *rc = view->Report();
    ASSERT_TRUE(view->TreeBuilt());

    // One group per shown logger, in list order, paired with its logger by the serial.
    const std::vector<QString> groups = zt512st_names(rc, nullptr);
    ASSERT_EQ(groups, (std::vector<QString>{"Chlodnia", "Magazyn", "Biuro"}));
    EXPECT_EQ(view->FindGroup(9), nullptr);
    report_tree_node *hum = view->FindGroup(5), *door = view->FindGroup(8), *temp = view->FindGroup(3);
    // The groups must exist before the table below runs: from a null group each path search gives
    // null, and the cases expecting an absent row would pass without testing anything.
    ASSERT_TRUE(hum && door && temp);
    EXPECT_EQ(rc->Name(hum), "Chlodnia");

    // The readings: humidity only for the humidity logger, the door only for the door logger.
    const QString serial = vqxw::load_string(IDS_ZT512ST_SERIAL) + ':';
    const QString t = vqxw::load_string(IDS_ZT512ST_TEMPERATURE) + ':';
    const QString rh = vqxw::load_string(IDS_ZT512ST_HUMIDITY) + ':';
    const QString dr = vqxw::load_string(IDS_ZT512ST_DOOR) + ':';
    const QString bat = vqxw::load_string(IDS_ZT512ST_BATTERY) + ':';
    const QString tm = vqxw::load_string(IDS_ZT512ST_TIME) + ':';
    const QString rem = vqxw::load_string(IDS_ZT512ST_REMARKS) + ':';
    // Settings and advanced are branches without a value, and their captions carry no colon,
    // unlike the reading rows above.
    const QString set = vqxw::load_string(IDS_ZT512ST_SETTINGS);
    const QString adv = vqxw::load_string(IDS_ZT512ST_ADVANCED);
    EXPECT_EQ(zt512st_names(rc, hum), (std::vector<QString>{serial, t, rh, bat, tm, rem, set, adv}));
    EXPECT_EQ(zt512st_names(rc, door), (std::vector<QString>{serial, t, dr, bat, tm, rem, set, adv}));
    EXPECT_EQ(zt512st_names(rc, temp), (std::vector<QString>{serial, t, bat, tm, rem, set, adv}));

    // A null value means that the row must not exist at the path; any other value is compared with
    // the row's text. The red flag is checked both ways, so a row that turns red without an alarm
    // fails too.
    struct value_case {
        report_tree_node *group;
        std::initializer_list<unsigned> path;
        QString value;
        bool red;
    };
    const value_case cases[] = {
        {hum, {IDS_ZT512ST_SERIAL}, "5", false},
        {hum, {IDS_ZT512ST_TEMPERATURE}, u8"21,5 °C", false},
        {hum, {IDS_ZT512ST_HUMIDITY}, "45,6 %", true},
        {door, {IDS_ZT512ST_DOOR}, u8"otwarte", true},
        {temp, {IDS_ZT512ST_REC_ON}, QString(), false},
        {hum, {IDS_ZT512ST_SETTINGS, IDS_ZT512ST_G_REC, IDS_ZT512ST_REC_ON}, u8"1 - włączona", false},
        {hum, {IDS_ZT512ST_SETTINGS, IDS_ZT512ST_G_REC, IDS_ZT512ST_REC_DP}, u8"0 - wyłączona", false},
        {temp, {IDS_ZT512ST_SETTINGS, IDS_ZT512ST_G_REC, IDS_ZT512ST_REC_DP}, QString(), false},
        {hum, {IDS_ZT512ST_SETTINGS, IDS_ZT512ST_G_CONNECTION, IDS_ZT512ST_INTERVAL}, "300 s", false},
        {hum, {IDS_ZT512ST_SETTINGS, IDS_ZT512ST_G_CONNECTION, IDS_ZT512ST_ENERGY}, u8"0 - wyłączone", false},
        {door, {IDS_ZT512ST_SETTINGS, IDS_ZT512ST_G_ALARMS, IDS_ZT512ST_DOOR_TIME}, "90 s", false},
        {door, {IDS_ZT512ST_SETTINGS, IDS_ZT512ST_G_ALARMS, IDS_ZT512ST_DELAY_T}, "0 min", false},
        {hum, {IDS_ZT512ST_SETTINGS, IDS_ZT512ST_G_ALARMS, IDS_ZT512ST_DELAY_T_RH}, "0 min", false},
        {hum, {IDS_ZT512ST_ADVANCED, IDS_ZT512ST_G_MEMORY, IDS_ZT512ST_LAST_REC}, "---", false},
        {hum, {IDS_ZT512ST_ADVANCED, IDS_ZT512ST_G_DIAG, IDS_ZT512ST_VERSION}, "1.0.2 / 0000-00-00", false},
        {hum, {IDS_ZT512ST_ADVANCED, IDS_ZT512ST_G_DIAG, IDS_ZT512ST_RSSI}, "---", false},
        // From 1.0.2 the counters are success rates: (0 + 120) / 2.4 = 50 %.
        {hum, {IDS_ZT512ST_ADVANCED, IDS_ZT512ST_G_DIAG, IDS_ZT512ST_ROUTER_RATE}, "50,0 %", false},
        {door, {IDS_ZT512ST_ADVANCED, IDS_ZT512ST_G_DIAG, IDS_ZT512ST_ROUTER_RATE}, QString(), false},
        {door, {IDS_ZT512ST_ADVANCED, IDS_ZT512ST_G_DIAG, IDS_ZT512ST_ROUTER_FAIL}, "7", false},
        {door, {IDS_ZT512ST_ADVANCED, IDS_ZT512ST_G_STATUS2, IDS_ZT512ST_S2_ALARM_DOOR}, "1", false},
        {temp, {IDS_ZT512ST_ADVANCED, IDS_ZT512ST_G_STATUS2, IDS_ZT512ST_S2_ALARM_DOOR}, QString(), false},
    };
    for (const value_case &c : cases) {
        report_tree_node *row = zt512st_path(rc, c.group, c.path);
        // The trace names the case by its group and the last caption of its path, so a path in the
        // table must hold at least one id.
        SCOPED_TRACE(rc->Name(c.group).toStdString() + " " +
                     vqxw::load_string(*(c.path.end() - 1)).toStdString());
        if (c.value.isNull()) {
            EXPECT_EQ(row, nullptr);
            continue;
        }
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(rc->Value(row), c.value);
        // The colour is read from column 1, the value's cell, and compared with the view's own
        // index for red, not with a fixed number.
        CReportModel::structITEMINFO info;
        info.nMask = RCIF_TEXTCOLOR;
        info.iItem = row->item;
        info.iSubItem = 1;
        rc->GetItem(info);
        EXPECT_EQ(info.iTextColor == view->RedIndex(), c.red);
    }

    // The recorded values: pairs for a humidity or door logger, twenty rows for a
    // temperature-only one; values up to the count of valid measurements.
    const QString rt = vqxw::load_string(IDS_ZT512ST_REC_T);
    report_tree_node *hm = zt512st_path(rc, hum, {IDS_ZT512ST_ADVANCED, IDS_ZT512ST_G_MEMORY});
    EXPECT_EQ(rc->Value(zt512st_child(rc, hm, rt)), u8"-1,2 °C");
    EXPECT_EQ(rc->Value(zt512st_child(rc, hm, vqxw::load_string(IDS_ZT512ST_REC_RH))), "50,0 %");
    // One pair is recorded, so the second pair's row exists but shows dashes.
    EXPECT_EQ(rc->Value(zt512st_child(rc, hm, rt + "-1")), "---");
    report_tree_node *dm = zt512st_path(rc, door, {IDS_ZT512ST_ADVANCED, IDS_ZT512ST_G_MEMORY});
    EXPECT_EQ(rc->Value(zt512st_child(rc, dm, vqxw::load_string(IDS_ZT512ST_REC_DOOR) + "-1")), "30 s");
    report_tree_node *tmm = zt512st_path(rc, temp, {IDS_ZT512ST_ADVANCED, IDS_ZT512ST_G_MEMORY});
    // Four other rows stand in the memory group before the twenty values are counted.
    EXPECT_EQ(zt512st_names(rc, tmm).size(), 4u + 20u);
    EXPECT_EQ(rc->Value(zt512st_child(rc, tmm, rt + "-2")), u8"19,9 °C");
    // Three valid measurements fill the rows without suffix, "-1" and "-2"; "-3" is the first past
    // the count.
    EXPECT_EQ(rc->Value(zt512st_child(rc, tmm, rt + "-3")), "---");
    // The first of the twenty rows has no suffix, so the last one ends in "-19".
    EXPECT_NE(zt512st_child(rc, tmm, rt + "-19"), nullptr);
}

// Follows one view through a series of records, from the smallest update to the largest: one
// logger refilled, all refilled, the tree made anew for a changed set of loggers, then for a new
// revision. Each step starts from the tree the previous one left, so their order matters.
TEST(Zt512StatusView, RefillsChangedLoggersAndRebuildsForNewOnes)
{
    zt512_test::status_bench bench;
    CViewZT512Status *view = bench.open();
    ASSERT_NE(view, nullptr);
    record_spec spec{{zt512st_humidity(5), zt512st_door(8)}};
    bench.show(spec, view);
    CDataReportCtrl *rc = view->Report();
    // These row pointers are kept across the next two records, which must refill the tree in
    // place. They are not used after the tree is made anew; from there on rows are looked up again
    // through FindGroup.
    report_tree_node *hum_t = zt512st_path(rc, view->FindGroup(5), {IDS_ZT512ST_TEMPERATURE});
    report_tree_node *door_t = zt512st_path(rc, view->FindGroup(8), {IDS_ZT512ST_TEMPERATURE});
    ASSERT_TRUE(hum_t && door_t);
    // A mark in an unchanged logger's row stays: only the changed logger is written again.
    rc->SetValue(door_t, "mark");
    spec.loggers[0].temperature = -35;
    bench.show(spec, view);
    // The same pointer proves that the row was rewritten and not replaced; -35 tenths show as
    // "-3,5 °C".
    EXPECT_EQ(zt512st_path(rc, view->FindGroup(5), {IDS_ZT512ST_TEMPERATURE}), hum_t);
    EXPECT_EQ(rc->Value(hum_t), u8"-3,5 °C");
    EXPECT_EQ(rc->Value(door_t), "mark");

    // Another selected logger refills every group.
    bench.device()->SetSelectedLogger(8);
    bench.show(spec, view);
    EXPECT_EQ(rc->Value(door_t), u8"21,5 °C");

    // A new logger in the same revision has no group: the tree is made anew with it.
    spec.loggers.push_back(logger(11, "Nowy"));
    bench.show(spec, view);
    ASSERT_NE(view->FindGroup(11), nullptr);
    EXPECT_EQ(zt512st_names(rc, nullptr), (std::vector<QString>{"Chlodnia", "Magazyn", "Nowy"}));
    EXPECT_EQ(rc->Value(zt512st_path(rc, view->FindGroup(11), {IDS_ZT512ST_SERIAL})), "11");

    // A logger hidden now (removed from the panel) takes its group with it.
    spec.loggers[1].removed = 1;
    bench.show(spec, view);
    EXPECT_EQ(view->FindGroup(8), nullptr);
    EXPECT_EQ(zt512st_names(rc, nullptr), (std::vector<QString>{"Chlodnia", "Nowy"}));
    // Shown again in the data, so that its group can come back with the next revision.
    spec.loggers[1].removed = 0;

    // A new revision clears the tree; the loggers left get their groups.
    spec.revision = 2;
    // Logger 5 is dropped while 8 and 11 stay, so the names expected below show both a group gone
    // and one returned.
    spec.loggers.erase(spec.loggers.begin());
    bench.show(spec, view);
    EXPECT_EQ(view->FindGroup(5), nullptr);
    EXPECT_EQ(zt512st_names(rc, nullptr), (std::vector<QString>{"Magazyn", "Nowy"}));
}

// The handler is called directly after each change of the row selection, and the device's selected
// logger is read back as the result.
TEST(Zt512StatusView, SelectedRowSelectsItsGroupsLogger)
{
    zt512_test::status_bench bench;
    CViewZT512Status *view = bench.open();
    ASSERT_NE(view, nullptr);
    bench.show({{zt512st_humidity(5), zt512st_door(8)}}, view);
    CDataReportCtrl *rc = view->Report();
    // A row below the group, so the handler has to find the group it belongs to; the group's own
    // row is tried next.
    report_tree_node *deep = zt512st_path(rc, view->FindGroup(8), {IDS_ZT512ST_TEMPERATURE});
    ASSERT_NE(deep, nullptr);
    rc->SelectItem(deep->item, false);
    view->OnSelectionChanged();
    EXPECT_EQ(bench.device()->GetSelectedLogger(), 8);
    rc->SelectItem(view->FindGroup(5)->item, false);
    view->OnSelectionChanged();
    EXPECT_EQ(bench.device()->GetSelectedLogger(), 5);
    // With no row selected the device's selected logger becomes 0, meaning none, and does not stay
    // at 5.
    rc->ClearSelection();
    view->OnSelectionChanged();
    EXPECT_EQ(bench.device()->GetSelectedLogger(), 0);
}

} // namespace
