// The MODBUS register map's dialogs run through scripts: the group dialog's list work and ids,
// the scaling calculator, the register and set editors and the value-write dialog.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <cstring>
#include <string>
#include <vector>

#include "devcfg/devcfg_string_ids.h"
#include "devcfg/modbus_dialog_windows.h"
#include "devcfg/modbus_dialogs.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using vqxw::dialog_script;

modbus_universal_group_t mbdt_group(const char *name, uint16_t id)
{
    modbus_universal_group_t g;
    std::strncpy(g.name, name, sizeof g.name - 1);
    g.id = id;
    return g;
}

std::string mbdt_groups_text(const std::vector<modbus_universal_group_t> &groups)
{
    std::string text;
    for (const modbus_universal_group_t &g : groups)
        text += std::string(text.empty() ? "" : " ") + g.name + ":" + std::to_string(g.id);
    return text;
}

// Selects a row of the group dialog's list.
dialog_script::run &mbdt_select(dialog_script::run &run, int row)
{
    return run.look([row](vqxw::dialog &d) { static_cast<CDialogConfigDeviceModbusGroup &>(d).Select(row); });
}

QString mbdt_text(unsigned id)
{
    return vqxw::load_string(id);
}

} // namespace

TEST(ModbusGroupDialog, ListWorkAndIds)
{
    using G = CDialogConfigDeviceModbusGroup;
    const std::string seventy(70, 'x');
    const std::string cut = "A:1 B:2 " + seventy.substr(0, 63) + ":3";
    struct step_t {
        enum { add, rename, remove } what;
        int row; // selected first (-1: none)
        const char *name;
    };
    struct {
        const char *name;
        std::vector<step_t> steps;
        std::vector<int> answers; // of the delete questions
        unsigned press;           // IDOK or IDCANCEL
        bool result;
        const char *groups;                // the caller's list after the run
        std::vector<unsigned> boxes;       // messages shown
    } cases[] = {
        {"add appends with the first free id", {{step_t::add, -1, "  Kotły  "}}, {}, vqxw::IDOK, true,
         "A:1 B:2 Kotły:3", {}},
        {"an empty name adds nothing", {{step_t::add, -1, "   "}}, {}, vqxw::IDOK, true, "A:1 B:2", {}},
        {"a name taken", {{step_t::add, -1, "B"}}, {}, vqxw::IDOK, true, "A:1 B:2", {vqxw::IDS_MODBUS_GROUP_TAKEN}},
        {"names compare exactly", {{step_t::add, -1, "b"}}, {}, vqxw::IDOK, true, "A:1 B:2 b:3", {}},
        {"a long name keeps 63 characters", {{step_t::add, -1, seventy.c_str()}}, {}, vqxw::IDOK, true,
         cut.c_str(), {}},
        {"rename keeps the id", {{step_t::rename, 0, "Pompy"}}, {}, vqxw::IDOK, true, "Pompy:1 B:2", {}},
        {"rename onto its own name", {{step_t::rename, 1, "B"}}, {}, vqxw::IDOK, true, "A:1 B:2", {}},
        {"rename onto another's name", {{step_t::rename, 0, "B"}}, {}, vqxw::IDOK, true, "A:1 B:2",
         {vqxw::IDS_MODBUS_GROUP_TAKEN}},
        {"rename without a row does nothing", {{step_t::rename, -1, "C"}}, {}, vqxw::IDOK, true, "A:1 B:2", {}},
        {"delete asks; No keeps", {{step_t::remove, 0, ""}}, {vqxw::IDNO}, vqxw::IDOK, true, "A:1 B:2",
         {vqxw::IDS_MODBUS_GROUP_DELETE}},
        // The id of a group there when the dialog opened stays taken; one added in the run is
        // free again once deleted.
        {"a deleted group's id stays taken", {{step_t::remove, 0, ""}, {step_t::add, -1, "C"}}, {vqxw::IDYES},
         vqxw::IDOK, true, "B:2 C:3", {vqxw::IDS_MODBUS_GROUP_DELETE}},
        {"an added and deleted id is free again",
         {{step_t::add, -1, "C"}, {step_t::remove, 2, ""}, {step_t::add, -1, "D"}}, {vqxw::IDYES}, vqxw::IDOK, true,
         "A:1 B:2 D:3", {vqxw::IDS_MODBUS_GROUP_DELETE}},
        {"cancel changes nothing", {{step_t::add, -1, "C"}, {step_t::remove, 0, ""}}, {vqxw::IDYES}, vqxw::IDCANCEL,
         false, "A:1 B:2", {vqxw::IDS_MODBUS_GROUP_DELETE}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<modbus_universal_group_t> groups = {mbdt_group("A", 1), mbdt_group("B", 2)};
        dialog_script::run run;
        for (const step_t &s : c.steps) {
            mbdt_select(run, s.row);
            if (s.what != step_t::remove)
                run.fill(G::IDC_NAME, QString::fromUtf8(s.name));
            run.press(s.what == step_t::add ? G::IDC_ADD : s.what == step_t::rename ? G::IDC_RENAME : G::IDC_DELETE);
        }
        run.press(c.press);
        dialog_script script{run};
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        EXPECT_EQ(DeviceModbusEditGroups(nullptr, groups), c.result);
        EXPECT_EQ(mbdt_groups_text(groups), c.groups);
        ASSERT_EQ(boxes.boxes().size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_EQ(boxes.boxes()[i].text, mbdt_text(c.boxes[i]));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, G::IDD);
        EXPECT_FALSE(script.dialogs()[0].unanswered);
    }
}

TEST(ModbusGroupDialog, ShowsTheNamesAndFollowsTheSelection)
{
    using G = CDialogConfigDeviceModbusGroup;
    std::vector<modbus_universal_group_t> groups = {mbdt_group("Kotłownia", 4), mbdt_group("A", 1)};
    dialog_script::run run;
    run.look([](vqxw::dialog &d) {
        auto *list = d.Control<QTreeWidget>(G::IDC_LIST);
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Kotłownia"));
        EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Nazwa grupy"));
        EXPECT_FALSE(d.Control<QPushButton>(G::IDC_RENAME)->isEnabled());
        EXPECT_FALSE(d.Control<QPushButton>(G::IDC_DELETE)->isEnabled());
        EXPECT_TRUE(d.Control<QPushButton>(G::IDC_ADD)->isEnabled());
        static_cast<G &>(d).Select(1);
        EXPECT_TRUE(d.Control<QPushButton>(G::IDC_RENAME)->isEnabled());
        EXPECT_TRUE(d.Control<QPushButton>(G::IDC_DELETE)->isEnabled());
    });
    run.press(vqxw::IDOK);
    dialog_script script{run};
    EXPECT_TRUE(DeviceModbusEditGroups(nullptr, groups));
    // A long name of Polish letters is cut on a whole character.
    EXPECT_EQ(ModbusRecordText(QString(40, QChar(0x0142)), 64), QString(31, QChar(0x0142)).toUtf8().toStdString());
    EXPECT_EQ(ModbusRecordText(QStringLiteral("  a b  "), 64), "a b");
}

// After OK the caller's list is the dialog's: the next run hands out the smallest free id.
TEST(ModbusGroupDialog, NextRunTakesTheFreedId)
{
    using G = CDialogConfigDeviceModbusGroup;
    std::vector<modbus_universal_group_t> groups = {mbdt_group("A", 1), mbdt_group("B", 2)};
    dialog_script::run first, second;
    mbdt_select(first, 0).press(G::IDC_DELETE).fill(G::IDC_NAME, QStringLiteral("C")).press(G::IDC_ADD).press(vqxw::IDOK);
    second.fill(G::IDC_NAME, QStringLiteral("D")).press(G::IDC_ADD).press(vqxw::IDOK);
    dialog_script script{first, second};
    vqxw::message_box_script boxes{vqxw::IDYES};
    ASSERT_TRUE(DeviceModbusEditGroups(nullptr, groups));
    EXPECT_EQ(mbdt_groups_text(groups), "B:2 C:3");
    ASSERT_TRUE(DeviceModbusEditGroups(nullptr, groups));
    EXPECT_EQ(mbdt_groups_text(groups), "B:2 C:3 D:1");
}

TEST(ModbusScaleCalculator, RangesGiveTheFactors)
{
    using C = CModbusUniversalCalcHelpDlg;
    struct {
        const char *m1, *m2, *r1, *r2;
        unsigned message; // the first press's refusal, 0 when it passes
        double a, b;
    } cases[] = {
        {"4", "20", "0", "100", 0, 6.25, -25},
        {"4,5", " 20.5 ", "-10", "10", 0, 1.25, -15.625},
        {"20", "4", "100", "0", 0, 6.25, -25},
        {"", "20", "0", "100", vqxw::IDS_MODBUS_ALL_RANGES, 0, 0},
        {"4", "20", "0", " ", vqxw::IDS_MODBUS_ALL_RANGES, 0, 0},
        {"4", "4", "0", "100", vqxw::IDS_MODBUS_RANGES_DIFFER, 0, 0},
        {"4", "20", "7", "7", vqxw::IDS_MODBUS_RANGES_DIFFER, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.m1) + "-" + c.m2 + " onto " + c.r1 + "-" + c.r2);
        dialog_script::run run;
        run.look([](vqxw::dialog &d) {
            for (unsigned id : {C::IDC_MEASURE_FROM, C::IDC_MEASURE_TO, C::IDC_RESULT_FROM, C::IDC_RESULT_TO})
                EXPECT_TRUE(d.Control<QLineEdit>(id)->text().isEmpty());
        });
        run.fill(C::IDC_MEASURE_FROM, QString::fromUtf8(c.m1))
            .fill(C::IDC_MEASURE_TO, QString::fromUtf8(c.m2))
            .fill(C::IDC_RESULT_FROM, QString::fromUtf8(c.r1))
            .fill(C::IDC_RESULT_TO, QString::fromUtf8(c.r2))
            .press(vqxw::IDOK)
            .press(vqxw::IDCANCEL);
        dialog_script script{run};
        vqxw::message_box_script boxes;
        double a = 99, b = 99;
        const bool ok = DeviceModbusScaleCalculator(nullptr, &a, &b);
        EXPECT_EQ(ok, c.message == 0);
        if (c.message == 0) {
            EXPECT_DOUBLE_EQ(a, c.a);
            EXPECT_DOUBLE_EQ(b, c.b);
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            EXPECT_EQ(a, 99); // a refused or cancelled run leaves the caller's numbers
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, mbdt_text(c.message));
            EXPECT_EQ(script.dialogs()[0].refused, 1);
        }
    }
}
