// The long-range radio network's status tree on an offline site: one group per logger paired by
// the address in its data, the rows of a logger with and without humidity and their recorded
// values, the values and the red rows, a record not valid writing only the route, loggers
// reordered, removed and added without a new list revision keeping each group on its own
// logger, and a selected row deep in a group selecting its logger, whose top row is then marked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/device_document.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/view_zt516lr_status.h"
#include "loggers/zt516lr_device.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/strings.h"
#include "logger_view_bench.h"
#include "zt516lr_test_support.h"

namespace {

using lr_net = zt516lr_test::network;
using namespace vqxw;

struct zt516lrst_bench : logger_view_bench<CViewZT516LRStatus> {
    zt516lrst_bench() : logger_view_bench("ZT529", "CViewZT516LRStatus", 900, 700)
    {
        LoggersRegisterZT516LRStatusView(docs);
        DeviceViewSetTemplate(
            *template_, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT516LRStatus(doc); },
            [this] { return &area; });
    }
    CDeviceZT516LR *device() { return dynamic_cast<CDeviceZT516LR *>(FindDevice(site.site, 1, false)); }
    void show(lr_net &net, uint32_t revision, CViewZT516LRStatus *view)
    {
        net.send(site.library[1], revision);
        send_message(view, WM_DATA_CHANGED);
    }
};

// The child of a row whose name is the text (with or without its colon; null: none).
report_tree_node *zt516lrst_child(CDataReportCtrl *rc, report_tree_node *parent, const QString &name)
{
    for (report_tree_node *c = parent != nullptr ? parent->firstChild : nullptr; c != nullptr;
         c = c->nextSibling)
        if (rc->Name(c) == name || rc->Name(c) == name + QLatin1Char(':'))
            return c;
    return nullptr;
}

report_tree_node *zt516lrst_path(CDataReportCtrl *rc, report_tree_node *group,
                                 std::initializer_list<unsigned> ids)
{
    report_tree_node *node = group;
    for (unsigned id : ids)
        node = zt516lrst_child(rc, node, load_string(id));
    return node;
}

QString zt516lrst_value(CDataReportCtrl *rc, report_tree_node *group, std::initializer_list<unsigned> ids)
{
    report_tree_node *row = zt516lrst_path(rc, group, ids);
    return row != nullptr ? rc->Value(row) : QStringLiteral("<none>");
}

std::vector<QString> zt516lrst_names(CDataReportCtrl *rc, report_tree_node *parent)
{
    std::vector<QString> out;
    for (report_tree_node *c = parent->firstChild; c != nullptr; c = c->nextSibling)
        out.push_back(rc->Name(c));
    return out;
}

int zt516lrst_groups(CDataReportCtrl *rc)
{
    int n = 0;
    for (report_tree_node *g = rc->GetNextTreeItem(RCTI_ROOT, 4); g != nullptr; g = g->nextSibling)
        ++n;
    return n;
}

// A logger with humidity and two recorded pairs; one without humidity and five temperatures.
void zt516lrst_fill(lr_net &net)
{
    uint8_t *a = net.add(33, 1, 7, "Komora");
    a[ZT529_L_HAS_HUMIDITY] = 1;
    lr_net::i16(a, ZT529_L_TEMPERATURE, -15);
    lr_net::u16(a, ZT529_L_HUMIDITY, 456);
    a[ZT516LR_L_RH_ERROR] = 1;
    a[ZT516LR_L_LOG_ON] = 1;
    a[ZT529_L_INTERVAL] = 5;
    a[ZT516LR_L_MEAS_PERIOD] = 2;
    a[ZT516LR_L_STORE_DEW] = 1;
    a[ZT516LR_L_REC_COUNT] = 2;
    lr_net::i16(a, ZT516LR_L_REC_VALUES, 101);
    lr_net::i16(a, ZT516LR_L_REC_VALUES + 2, 102);
    lr_net::i16(a, ZT516LR_L_REC_VALUES + 16, 501);
    lr_net::i16(a, ZT516LR_L_REC_VALUES + 18, 502);
    a[ZT529_L_TYPE] = 1;
    a[ZT516LR_L_VERSION_MAJOR] = 2;
    a[ZT516LR_L_VERSION_MINOR] = 7;
    a[ZT516LR_L_BATTERY] = 36;
    lr_net::i32(a, ZT529_L_LAST_RECORD, 0);
    uint8_t *b = net.add(7);
    lr_net::i16(b, ZT529_L_TEMPERATURE, 215);
    b[ZT516LR_L_REC_COUNT] = 5;
    for (int k = 0; k < 8; ++k)
        lr_net::i16(b, ZT516LR_L_REC_VALUES + 2 * k, int16_t(200 + k));
    b[ZT529_L_TYPE] = 4;
}

// The loggers of zt516lrst_fill published (revision 1), the view opened and told of them: the
// view, or none when it does not open.
CViewZT516LRStatus *zt516lrst_open_filled(zt516lrst_bench &bench, lr_net &net)
{
    zt516lrst_fill(net);
    net.send(bench.site.library[1], 1);
    CViewZT516LRStatus *view = bench.open();
    if (view != nullptr)
        send_message(view, WM_DATA_CHANGED);
    return view;
}

TEST(Zt516LRStatus, RowsAndValuesOfLoggersWithAndWithoutHumidity)
{
    zt516lrst_bench bench;
    lr_net net;
    CViewZT516LRStatus *view = zt516lrst_open_filled(bench, net);
    ASSERT_NE(view, nullptr);
    CDataReportCtrl *rc = view->Report();
    ASSERT_TRUE(view->TreeBuilt());
    report_tree_node *a = view->FindGroup(33), *b = view->FindGroup(7);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The selected logger (the first) is marked; the other shows its default name.
    EXPECT_EQ(rc->Name(a), QStringLiteral("Komora (wybrany)"));
    EXPECT_EQ(rc->Name(b), QStringLiteral("VU-529 adres 7"));
    EXPECT_EQ(zt516lrst_names(rc, a),
              (std::vector<QString>{"adres:", "temperatura:", "wilgotność:", "czas:", "uwagi:",
                                    "Ustawienia", "Zaawansowane"}));
    EXPECT_EQ(zt516lrst_names(rc, b),
              (std::vector<QString>{"adres:", "temperatura:", "czas:", "uwagi:", "Ustawienia",
                                    "Zaawansowane"}));
    EXPECT_EQ(zt516lrst_names(rc, zt516lrst_path(rc, b, {IDS_ZT516LRST_SETTINGS})).size(), 3u);
    const struct {
        const char *what;
        report_tree_node *group;
        std::initializer_list<unsigned> path;
        const char *value;
    } rows[] = {
        {"route", a, {IDS_ZT516LRST_ADDRESS}, "33<7"},
        {"temperature", a, {IDS_ZT516LRST_TEMPERATURE}, "-1,5 °C"},
        {"humidity", a, {IDS_ZT516LRST_HUMIDITY}, "45,6 %"},
        {"remarks", a, {IDS_ZT516LRST_REMARKS}, "Błąd pomiaru wilgotności"},
        {"logging", a, {IDS_ZT516LRST_SETTINGS, IDS_ZT516LRST_LOGGING}, "1 - włączona"},
        {"logging period", a, {IDS_ZT516LRST_SETTINGS, IDS_ZT516LRST_LOG_PERIOD}, "5 min"},
        {"measurement period", a, {IDS_ZT516LRST_SETTINGS, IDS_ZT516LRST_MEAS_PERIOD}, "2 min"},
        {"dew point stored", a, {IDS_ZT516LRST_SETTINGS, IDS_ZT516LRST_STORE_DEW}, "1 - włączona"},
        {"enthalpy not stored", a, {IDS_ZT516LRST_SETTINGS, IDS_ZT516LRST_STORE_ENTHALPY}, "0 - wyłączona"},
        {"no last record", a, {IDS_ZT516LRST_ADVANCED, IDS_ZT516LRST_G_MEMORY, IDS_ZT516LRST_LAST_RECORD}, "---"},
        {"count", a, {IDS_ZT516LRST_ADVANCED, IDS_ZT516LRST_G_MEMORY, IDS_ZT516LRST_REC_COUNT}, "2"},
        {"type", a, {IDS_ZT516LRST_ADVANCED, IDS_ZT516LRST_G_INFO, IDS_ZT516LRST_TYPE}, "VU-529"},
        {"another type", b, {IDS_ZT516LRST_ADVANCED, IDS_ZT516LRST_G_INFO, IDS_ZT516LRST_TYPE}, "4"},
        {"version", a, {IDS_ZT516LRST_ADVANCED, IDS_ZT516LRST_G_INFO, IDS_ZT516LRST_VERSION}, "2.7"},
        {"battery", a, {IDS_ZT516LRST_ADVANCED, IDS_ZT516LRST_G_INFO, IDS_ZT516LRST_BATTERY}, "3,6 V"},
        {"an error flag", a, {IDS_ZT516LRST_ADVANCED, IDS_ZT516LRST_G_ERRORS, IDS_ZT516LRST_E_RH}, "1"},
        {"a direct route", b, {IDS_ZT516LRST_ADDRESS}, "7"},
        {"no remarks", b, {IDS_ZT516LRST_REMARKS}, ""},
    };
    for (const auto &r : rows)
        EXPECT_EQ(zt516lrst_value(rc, r.group, r.path), QString::fromUtf8(r.value)) << r.what;
    // Red only where a value is in error.
    const auto red = [&](report_tree_node *group, std::initializer_list<unsigned> path) {
        CReportModel::structITEMINFO info;
        info.nMask = RCIF_TEXTCOLOR;
        info.iItem = zt516lrst_path(rc, group, path)->item;
        info.iSubItem = 1;
        rc->GetItem(info);
        return info.iTextColor == view->AlertIndex();
    };
    EXPECT_TRUE(red(a, {IDS_ZT516LRST_HUMIDITY}));
    EXPECT_TRUE(red(a, {IDS_ZT516LRST_REMARKS}));
    EXPECT_FALSE(red(a, {IDS_ZT516LRST_TEMPERATURE}));
    EXPECT_FALSE(red(b, {IDS_ZT516LRST_REMARKS}));

    // Recorded values: with humidity four pairs, two of them "---"; without, eight
    // temperatures, three of them "---".
    report_tree_node *memory_a = zt516lrst_path(rc, a, {IDS_ZT516LRST_ADVANCED, IDS_ZT516LRST_G_MEMORY});
    report_tree_node *memory_b = zt516lrst_path(rc, b, {IDS_ZT516LRST_ADVANCED, IDS_ZT516LRST_G_MEMORY});
    std::vector<QString> recorded_a, recorded_b;
    for (report_tree_node *r = memory_a->firstChild; r != nullptr; r = r->nextSibling)
        if (rc->Name(r).startsWith(QStringLiteral("zarejestrowana")))
            recorded_a.push_back(rc->Name(r) + QLatin1Char(' ') + rc->Value(r));
    for (report_tree_node *r = memory_b->firstChild; r != nullptr; r = r->nextSibling)
        if (rc->Name(r).startsWith(QStringLiteral("zarejestrowana")))
            recorded_b.push_back(rc->Value(r));
    EXPECT_EQ(recorded_a, (std::vector<QString>{
                              QStringLiteral("zarejestrowana temperatura: 10,1 °C"),
                              QStringLiteral("zarejestrowana wilgotność: 50,1 %"),
                              QStringLiteral("zarejestrowana temperatura-1: 10,2 °C"),
                              QStringLiteral("zarejestrowana wilgotność-1: 50,2 %"),
                              QStringLiteral("zarejestrowana temperatura-2: ---"),
                              QStringLiteral("zarejestrowana wilgotność-2: ---"),
                              QStringLiteral("zarejestrowana temperatura-3: ---"),
                              QStringLiteral("zarejestrowana wilgotność-3: ---")}));
    EXPECT_EQ(recorded_b, (std::vector<QString>{"20,0 °C", "20,1 °C", "20,2 °C", "20,3 °C",
                                                "20,4 °C", "---", "---", "---"}));
}

// Between rebuilds each group stays on its own logger: a reordered list still writes each
// logger's values into its group; a logger gone, a new one or a changed humidity flag makes
// the tree anew, as a new list revision does.
TEST(Zt516LRStatus, GroupsStayOnTheirLoggersWhateverTheOrder)
{
    zt516lrst_bench bench;
    lr_net net;
    CViewZT516LRStatus *view = zt516lrst_open_filled(bench, net);
    ASSERT_NE(view, nullptr);
    CDataReportCtrl *rc = view->Report();
    ASSERT_EQ(view->Builds(), 1);
    const auto temperature = [&](int address) {
        return zt516lrst_value(rc, view->FindGroup(address), {IDS_ZT516LRST_TEMPERATURE});
    };

    // The same loggers in the other order with new values, the same list revision.
    std::vector<std::vector<uint8_t>> blocks;
    for (uint32_t i = 0; i < 2; ++i)
        blocks.emplace_back(net.at(i), net.at(i) + VQXC_ZT529_LOGGER_SIZE);
    net.clear();
    for (int i : {1, 0}) {
        uint8_t *l = net.add(0);
        std::memcpy(l, blocks[i].data(), VQXC_ZT529_LOGGER_SIZE);
    }
    lr_net::i16(net.at(0), ZT529_L_TEMPERATURE, 111); // logger 7
    lr_net::i16(net.at(1), ZT529_L_TEMPERATURE, 333); // logger 33
    net.data.data_revision = 2;
    device_test::record_at(bench.site.library[1], net.data, VQXC_ZT529_RECORD_VERSION);
    send_message(view, WM_DATA_CHANGED);
    EXPECT_EQ(view->Builds(), 1);
    EXPECT_EQ(temperature(7), QStringLiteral("11,1 °C"));
    EXPECT_EQ(temperature(33), QStringLiteral("33,3 °C"));

    const struct {
        const char *what;
        std::function<void()> change;
        std::vector<int> groups;
    } changes[] = {
        {"a logger gone", [&] { net.clear(); net.add(7); }, {7}},
        {"a logger added", [&] { net.add(40, 1, 0, "Nowy"); }, {7, 40}},
        {"a humidity flag changed", [&] { net.at(0)[ZT529_L_HAS_HUMIDITY] = 1; }, {7, 40}},
    };
    int builds = view->Builds();
    for (const auto &c : changes) {
        c.change();
        device_test::record_at(bench.site.library[1], net.data, VQXC_ZT529_RECORD_VERSION);
        send_message(view, WM_DATA_CHANGED);
        EXPECT_EQ(view->Builds(), ++builds) << c.what;
        EXPECT_EQ(zt516lrst_groups(rc), int(c.groups.size())) << c.what;
        for (int address : c.groups)
            EXPECT_NE(view->FindGroup(address), nullptr) << c.what << " " << address;
    }
    EXPECT_NE(zt516lrst_path(rc, view->FindGroup(7), {IDS_ZT516LRST_HUMIDITY}), nullptr);
    // Nothing changed: nothing made anew.
    send_message(view, WM_DATA_CHANGED);
    EXPECT_EQ(view->Builds(), builds);
    // A new list revision: made anew.
    bench.show(net, 9, view);
    EXPECT_EQ(view->Builds(), builds + 1);
}

// A value row deep in a group selects its logger, marked on its top row at the next refresh;
// a record not valid writes only the route.
TEST(Zt516LRStatus, SelectionByAnyRowAndARecordNotValid)
{
    zt516lrst_bench bench;
    lr_net net;
    CViewZT516LRStatus *view = zt516lrst_open_filled(bench, net);
    ASSERT_NE(view, nullptr);
    CDataReportCtrl *rc = view->Report();
    report_tree_node *deep = zt516lrst_path(
        rc, view->FindGroup(7), {IDS_ZT516LRST_ADVANCED, IDS_ZT516LRST_G_ERRORS, IDS_ZT516LRST_E_EEPROM});
    ASSERT_NE(deep, nullptr);
    // Its parents opened, as the user does to reach it.
    for (report_tree_node *p = deep->parent; p != nullptr && p->item >= 0; p = p->parent)
        rc->Expand(p, 1);
    rc->SelectItem(deep->item, false);
    view->OnSelectionChanged();
    EXPECT_EQ(bench.device()->GetSelectedAddress(), 7);
    send_message(view, WM_DATA_CHANGED);
    EXPECT_EQ(rc->Name(view->FindGroup(7)), QStringLiteral("VU-529 adres 7 (wybrany)"));
    EXPECT_EQ(rc->Name(view->FindGroup(33)), QStringLiteral("Komora"));

    // Logger 7's record not valid: the route changes, the other values stay.
    uint8_t *b = net.at(1);
    b[ZT529_L_VALID] = 0;
    lr_net::i16(b, ZT529_L_TEMPERATURE, -999);
    lr_net::u16(b, ZT529_L_PARENT, 33);
    lr_net::u16(net.at(0), ZT529_L_PARENT, 0);
    net.data.data_revision = 5;
    device_test::record_at(bench.site.library[1], net.data, VQXC_ZT529_RECORD_VERSION);
    send_message(view, WM_DATA_CHANGED);
    EXPECT_EQ(zt516lrst_value(rc, view->FindGroup(7), {IDS_ZT516LRST_ADDRESS}), QStringLiteral("7<33"));
    EXPECT_EQ(zt516lrst_value(rc, view->FindGroup(7), {IDS_ZT516LRST_TEMPERATURE}),
              QStringLiteral("21,5 °C"));

    // Logger 33's firmware not supported: its route and remarks (red), nothing else.
    uint8_t *a = net.at(0);
    lr_net::i16(a, ZT529_L_STATE, 3);
    lr_net::i16(a, ZT529_L_TEMPERATURE, 777);
    net.data.data_revision = 6;
    device_test::record_at(bench.site.library[1], net.data, VQXC_ZT529_RECORD_VERSION);
    send_message(view, WM_DATA_CHANGED);
    report_tree_node *group = view->FindGroup(33);
    EXPECT_EQ(zt516lrst_value(rc, group, {IDS_ZT516LRST_REMARKS}),
              QStringLiteral("Błąd pomiaru wilgotności Nieobsługiwana wersja firmware urządzenia"));
    EXPECT_EQ(zt516lrst_value(rc, group, {IDS_ZT516LRST_TEMPERATURE}), QStringLiteral("-1,5 °C"));
    EXPECT_EQ(rc->Name(group), QStringLiteral("Komora"));
}

} // namespace
