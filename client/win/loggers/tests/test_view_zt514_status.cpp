// The ZT514 status tree on an offline site: one group per shown logger carrying its number, the
// rows and values of a logger (typed values, red rows, on/off texts, masked secrets), the rows
// the firmware decides, the last-values rows, each group kept on its own logger when the list
// is reordered or changed, a record without valid data keeping what was shown, and a row's
// selection selecting its logger.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "loggers/loggers_string_ids.h"
#include "ui/strings.h"
#include "zt514_status_support.h"

namespace {

using namespace vqxw;

report_tree_node *zt514st_child(CDataReportCtrl *rc, report_tree_node *parent, const QString &name)
{
    for (report_tree_node *c = parent != nullptr ? parent->firstChild : nullptr; c != nullptr;
         c = c->nextSibling)
        if (rc->Name(c) == name || rc->Name(c) == name + QLatin1Char(':'))
            return c;
    return nullptr;
}

// The row under the group at the path of captions (string ids or texts).
report_tree_node *zt514st_path(CDataReportCtrl *rc, report_tree_node *group,
                               std::initializer_list<QString> names)
{
    report_tree_node *node = group;
    for (const QString &name : names)
        node = zt514st_child(rc, node, name);
    return node;
}

QString zt514st_s(unsigned id) { return load_string(id); }

std::vector<QString> zt514st_names(CDataReportCtrl *rc, report_tree_node *parent)
{
    std::vector<QString> out;
    for (report_tree_node *c = rc->GetNextTreeItem(parent != nullptr ? parent : RCTI_ROOT, 4);
         c != nullptr; c = c->nextSibling)
        out.push_back(rc->Name(c));
    return out;
}

int zt514st_count(report_tree_node *parent)
{
    int n = 0;
    for (report_tree_node *c = parent != nullptr ? parent->firstChild : nullptr; c != nullptr;
         c = c->nextSibling)
        ++n;
    return n;
}

bool zt514st_red(CViewZT514Status *view, report_tree_node *row)
{
    const CReportModel::structITEM *item = view->Report()->GetItemStruct(row->item);
    return item != nullptr && item->cells[1].textColor == view->RedIndex();
}

} // namespace

TEST(Zt514StatusView, GroupsRowsAndValues)
{
    zt514_test::status_bench bench;
    CViewZT514Status *view = bench.open();
    ASSERT_NE(view, nullptr);
    vqxc_zt514_logger_t a = zt514_test::logger(41, "Pole");
    a.alarm_hi[0] = 1; // the temperature in alarm: red, and a problem line
    std::snprintf(a.pin, sizeof a.pin, "%s", "****");
    std::snprintf(a.texts[0], sizeof a.texts[0], "%s", "internet");
    std::snprintf(a.texts[2], sizeof a.texts[2], "%s", "****");
    a.proxy_present = 1;
    std::snprintf(a.proxy_account, sizeof a.proxy_account, "%s", "77");
    std::snprintf(a.proxy_password, sizeof a.proxy_password, "%s", "****");
    a.switches1[13] = 1;
    a.logging[0] = 10;
    a.high[0] = 300;
    a.operator_[164] = 1;
    std::snprintf(reinterpret_cast<char *>(a.operator_ + 4), 32, "%s", "*100#");
    std::snprintf(reinterpret_cast<char *>(a.operator_ + 36), 128, "%s", "Saldo 12,50 zl");
    vqxc_zt514_logger_t hidden = zt514_test::logger(5, "Ukryty");
    hidden.hidden = 1;
    vqxc_zt514_logger_t b = zt514_test::logger(42, "", {9});
    b.values[0] = 37;
    bench.device()->SetSelectedLogger(41);
    bench.show({a, hidden, b}, view);
    CDataReportCtrl *rc = view->Report();
    ASSERT_TRUE(view->TreeBuilt());
    EXPECT_EQ(zt514st_names(rc, nullptr),
              (std::vector<QString>{u8"Pole (wybrany)", "ZT-514 nr 42"}));
    EXPECT_EQ(view->FindGroup(5), nullptr);
    report_tree_node *ga = view->FindGroup(41), *gb = view->FindGroup(42);
    ASSERT_TRUE(ga && gb);
    EXPECT_EQ(zt514st_names(rc, ga),
              (std::vector<QString>{"numer seryjny:", "temperatura:", u8"wilgotność:",
                                    u8"główne napięcie baterii:",
                                    u8"napięcie baterii wewnętrznej:", u8"poziom sygnału:",
                                    "czas:", "uwagi:", "informacje:", "Ustawienia",
                                    "Zaawansowane"}));

    const QString settings = zt514st_s(IDS_ZT514ST_SETTINGS), advanced = zt514st_s(IDS_ZT514ST_ADVANCED);
    const struct {
        report_tree_node *group;
        std::initializer_list<QString> path;
        QString value;
        bool red;
    } cases[] = {
        {ga, {zt514st_s(IDS_ZT514ST_SERIAL)}, "41", false},
        {ga, {"temperatura"}, u8"21,5 °C", true},
        {ga, {u8"wilgotność"}, "48,0 %", false},
        {gb, {"opad"}, "3,7 mm", false},
        {ga, {zt514st_s(IDS_ZT514ST_BATTERY_MAIN)}, "3,6 V", false},
        {ga, {zt514st_s(IDS_ZT514ST_SIGNAL)}, "-73 dBm", false},
        {ga, {zt514st_s(IDS_ZT514ST_REMARKS)}, u8"Temperatura - alarm górny.", true},
        {gb, {zt514st_s(IDS_ZT514ST_REMARKS)}, QString(), false},
        {ga, {settings, zt514st_s(IDS_ZT514ST_G_LOGGING), zt514st_s(IDS_ZT514ST_LOGGING)}, u8"1 - włączona", false},
        {ga, {settings, zt514st_s(IDS_ZT514ST_G_LOGGING), zt514st_s(IDS_ZT514ST_LOG_PERIOD)}, "10 min", false},
        {ga, {settings, zt514st_s(IDS_ZT514ST_G_ALARMS), u8"temperatura - próg górny"}, u8"30,0 °C", false},
        {ga, {settings, zt514st_s(IDS_ZT514ST_G_ALARMS), zt514st_s(IDS_ZT514ST_SMS1)}, u8"0 - wyłączone", false},
        {ga, {settings, zt514st_s(IDS_ZT514ST_G_ALARMS), zt514st_s(IDS_ZT514ST_SMS4)}, u8"0 - wyłączone", false},
        {ga, {settings, zt514st_s(IDS_ZT514ST_G_GSM), zt514st_s(IDS_ZT514ST_PIN)}, "****", false},
        {ga, {settings, zt514st_s(IDS_ZT514ST_G_GSM), zt514st_s(IDS_ZT514ST_APN)}, "internet", false},
        {ga, {settings, zt514st_s(IDS_ZT514ST_G_GSM), zt514st_s(IDS_ZT514ST_PASSWORD)}, "****", false},
        {gb, {settings, zt514st_s(IDS_ZT514ST_G_GSM), zt514st_s(IDS_ZT514ST_PIN)}, QString(), false},
        {ga, {settings, zt514st_s(IDS_ZT514ST_G_CONNECTION), zt514st_s(IDS_ZT514ST_INTERVAL)}, "10 min", false},
        {ga, {advanced, zt514st_s(IDS_ZT514ST_G_MEMORY), zt514st_s(IDS_ZT514ST_LAST_REC)}, "---", false},
        {ga, {advanced, zt514st_s(IDS_ZT514ST_G_HARDWARE), u8"wejście 2"}, u8"wilgotność", false},
        {ga, {advanced, zt514st_s(IDS_ZT514ST_G_SMS_TEST), zt514st_s(IDS_ZT514ST_TEST_TIME)}, "-", false},
        {ga, {advanced, zt514st_s(IDS_ZT514ST_G_CODES), zt514st_s(IDS_ZT514ST_CODE_SENT)}, "*100#", false},
        {ga, {advanced, zt514st_s(IDS_ZT514ST_G_CODES), zt514st_s(IDS_ZT514ST_CODE_ANSWER)}, "Saldo 12,50 zl", false},
        {ga, {advanced, zt514st_s(IDS_ZT514ST_G_ALARM_STATES), u8"temperatura - próg górny"},
         u8"1 - włączone", false},
        {ga, {advanced, zt514st_s(IDS_ZT514ST_G_DIAG), zt514st_s(IDS_ZT514ST_VERSION)}, "1.0.5 / 2025-06-01",
         false},
    };
    for (const auto &c : cases) {
        report_tree_node *row = zt514st_path(rc, c.group, c.path);
        const std::string where = (c.path.end() - 1)->toStdString();
        ASSERT_NE(row, nullptr) << where;
        EXPECT_EQ(rc->Value(row), c.value) << where;
        EXPECT_EQ(zt514st_red(view, row), c.red) << where;
    }
    // The relay's two rows: its account and its password masked.
    report_tree_node *server = zt514st_path(rc, ga, {settings, zt514st_s(IDS_ZT514ST_G_SERVER)});
    ASSERT_NE(server, nullptr);
    std::vector<QString> values;
    for (report_tree_node *c = server->firstChild; c != nullptr; c = c->nextSibling)
        values.push_back(rc->Value(c));
    ASSERT_EQ(values.size(), 5u);
    EXPECT_EQ(values[3], "77");
    EXPECT_EQ(values[4], "****");
    // The rain gauge's group only with a rain input.
    EXPECT_EQ(zt514st_path(rc, ga, {settings, zt514st_s(IDS_ZT514ST_G_RAIN)}), nullptr);
    EXPECT_NE(zt514st_path(rc, gb, {settings, zt514st_s(IDS_ZT514ST_G_RAIN)}), nullptr);
}

// The firmware's rows: up to 1.0.4 no test SMS, operator codes nor SMS 3 and 4; up to 1.0.1 the
// older status bytes and no GSM OK and GPRS OK.
TEST(Zt514StatusView, RowsByFirmware)
{
    const QString settings = zt514st_s(IDS_ZT514ST_SETTINGS), advanced = zt514st_s(IDS_ZT514ST_ADVANCED);
    const struct {
        int build;
        std::initializer_list<QString> path;
        bool present;
    } cases[] = {
        {5, {advanced, zt514st_s(IDS_ZT514ST_G_SMS_TEST)}, true},
        {4, {advanced, zt514st_s(IDS_ZT514ST_G_SMS_TEST)}, false},
        {4, {advanced, zt514st_s(IDS_ZT514ST_G_CODES)}, false},
        {4, {settings, zt514st_s(IDS_ZT514ST_G_GSM), zt514st_s(IDS_ZT514ST_NUM3)}, false},
        {4, {settings, zt514st_s(IDS_ZT514ST_G_ALARMS), zt514st_s(IDS_ZT514ST_SMS3)}, false},
        {4, {advanced, zt514st_s(IDS_ZT514ST_G_STATUS1), zt514st_s(IDS_ZT514ST_S_SIM_OK)}, true},
        {1, {advanced, zt514st_s(IDS_ZT514ST_G_STATUS1), zt514st_s(IDS_ZT514ST_S_CHARGING)}, true},
        {1, {advanced, zt514st_s(IDS_ZT514ST_G_STATUS1), zt514st_s(IDS_ZT514ST_S_GSM_POWERED)}, true},
        {1, {advanced, zt514st_s(IDS_ZT514ST_G_STATUS1), zt514st_s(IDS_ZT514ST_S_SIM_OK)}, false},
        {1, {advanced, zt514st_s(IDS_ZT514ST_G_STATUS2), zt514st_s(IDS_ZT514ST_W_GSM_SENDING)}, true},
        {1, {advanced, zt514st_s(IDS_ZT514ST_G_STATUS2), zt514st_s(IDS_ZT514ST_W_GSM_OK)}, false},
        {2, {advanced, zt514st_s(IDS_ZT514ST_G_STATUS2), zt514st_s(IDS_ZT514ST_W_GPRS_OK)}, true},
    };
    for (const auto &c : cases) {
        zt514_test::status_bench bench;
        CViewZT514Status *view = bench.open();
        ASSERT_NE(view, nullptr);
        vqxc_zt514_logger_t l = zt514_test::logger(41, "Pole");
        l.fw_build = static_cast<uint8_t>(c.build);
        bench.show({l}, view);
        report_tree_node *row = zt514st_path(view->Report(), view->FindGroup(41), c.path);
        EXPECT_EQ(row != nullptr, c.present) << c.build << " " << (c.path.end() - 1)->toStdString();
    }
}

// Sets while their values fit the 24 of the logging block; values of the sets stored, "---"
// for the others.
TEST(Zt514StatusView, LastValuesRows)
{
    const struct {
        std::vector<uint8_t> kinds;
        uint8_t per_set, sets;
        int value_rows;
        const char *fourth;   // the fourth value row's caption
        const char *sixth;    // the sixth one's value
    } cases[] = {
        {{1, 3, 4}, 3, 1, 24, "temperatura - 1:", "---"},
        {{1, 3, 4}, 3, 2, 24, "temperatura - 1:", "102,5 hPa"},
        {{1, 3, 4, 7, 10}, 5, 1, 20, "natężenie promieniowania:", "---"},
        {{1, 3, 4, 7, 10}, 5, 2, 20, "natężenie promieniowania:", "102,5 °C"},
    };
    for (const auto &c : cases) {
        zt514_test::status_bench bench;
        CViewZT514Status *view = bench.open();
        ASSERT_NE(view, nullptr);
        vqxc_zt514_logger_t l = zt514_test::logger(41, "Pole", c.kinds);
        l.values_per_set = c.per_set;
        l.logging[6] = c.sets;
        for (int k = 0; k < 6; ++k) {
            const int16_t v = static_cast<int16_t>(1000 + k * 5);
            l.logging[8 + 2 * k] = static_cast<uint8_t>(v);
            l.logging[9 + 2 * k] = static_cast<uint8_t>(v >> 8);
        }
        bench.show({l}, view);
        CDataReportCtrl *rc = view->Report();
        report_tree_node *memory = zt514st_path(
            rc, view->FindGroup(41), {zt514st_s(IDS_ZT514ST_ADVANCED), zt514st_s(IDS_ZT514ST_G_MEMORY)});
        ASSERT_NE(memory, nullptr);
        // Four counters, then the value rows.
        EXPECT_EQ(zt514st_count(memory), 4 + c.value_rows) << c.value_rows;
        std::vector<report_tree_node *> rows;
        for (report_tree_node *r = memory->firstChild; r != nullptr; r = r->nextSibling)
            rows.push_back(r);
        ASSERT_GE(rows.size(), 10u);
        EXPECT_EQ(rc->Name(rows[4]), "temperatura:");
        EXPECT_EQ(rc->Value(rows[4]), "100,0 \xC2\xB0" "C");
        EXPECT_EQ(rc->Name(rows[7]), QString::fromUtf8(c.fourth));
        EXPECT_EQ(rc->Value(rows[9]), QString::fromUtf8(c.sixth)) << c.value_rows << "/" << int(c.sets);
    }
}

// Groups follow their loggers by number: reordered in the same list they keep their own
// values; a logger added, removed or hidden makes the tree anew; a record without valid data
// keeps what was shown; selecting any row selects its group's logger.
TEST(Zt514StatusView, GroupsStayOnTheirLoggers)
{
    zt514_test::status_bench bench;
    CViewZT514Status *view = bench.open();
    ASSERT_NE(view, nullptr);
    CDataReportCtrl *rc = view->Report();
    vqxc_zt514_logger_t a = zt514_test::logger(41, "Pole"), b = zt514_test::logger(42, "Sad");
    a.values[0] = 100;
    b.values[0] = 200;
    const auto temperature = [&](int serial) {
        return rc->Value(zt514st_path(rc, view->FindGroup(serial), {"temperatura"}));
    };
    bench.show({a, b}, view);
    EXPECT_EQ(temperature(41), u8"10,0 °C");
    EXPECT_EQ(temperature(42), u8"20,0 °C");
    // Reordered, same list revision: each group still shows its own logger.
    b.values[0] = 210;
    bench.show({b, a}, view);
    EXPECT_EQ(temperature(41), u8"10,0 °C");
    EXPECT_EQ(temperature(42), u8"21,0 °C");
    EXPECT_EQ(rc->Name(view->FindGroup(42)), "Sad");
    // A third logger and a hidden one.
    vqxc_zt514_logger_t c = zt514_test::logger(43, "Las");
    c.values[0] = 300;
    bench.show({b, a, c}, view, 2);
    EXPECT_EQ(zt514st_names(rc, nullptr), (std::vector<QString>{"Sad", "Pole", "Las"}));
    EXPECT_EQ(temperature(43), u8"30,0 °C");
    a.hidden = 1;
    bench.show({b, a, c}, view, 2);
    EXPECT_EQ(zt514st_names(rc, nullptr), (std::vector<QString>{"Sad", "Las"}));
    EXPECT_EQ(temperature(43), u8"30,0 °C");
    // A logger whose inputs change gets its rows anew.
    c.kinds[2] = 4;
    c.switches2[6] = 1;
    c.values[2] = 10132;
    bench.show({b, a, c}, view, 2);
    EXPECT_EQ(rc->Value(zt514st_path(rc, view->FindGroup(43), {zt514st_s(IDS_ZT514_IN_PRESSURE).toLower()})),
              "1013,2 hPa");
    // Data not valid: the values shown stay.
    c.valid = 0;
    c.values[0] = 999;
    bench.show({b, a, c}, view, 2);
    EXPECT_EQ(temperature(43), u8"30,0 °C");

    // A row of the last group selects its logger; its group row too.
    report_tree_node *row = zt514st_path(rc, view->FindGroup(43), {zt514st_s(IDS_ZT514ST_NOTES)});
    ASSERT_NE(row, nullptr);
    rc->SelectItem(row->item, false);
    view->OnSelectionChanged();
    EXPECT_EQ(bench.device()->GetSelectedLogger(), 43);
    rc->SelectItem(view->FindGroup(42)->item, false);
    view->OnSelectionChanged();
    EXPECT_EQ(bench.device()->GetSelectedLogger(), 42);
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    EXPECT_EQ(rc->Name(view->FindGroup(42)), "Sad (wybrany)");
    rc->SelectItem(row->item, false);
    view->OnSelectionChanged();
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    EXPECT_EQ(rc->Name(view->FindGroup(42)), "Sad");
}
