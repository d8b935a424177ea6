// The MODBUS register map's dialogs run through scripts: the group dialog's list work and ids,
// the scaling calculator, the register and set editors and the value-write dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "controls/report_ctrl.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/modbus_dialog_windows.h"
#include "devcfg/modbus_dialogs.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using vqxw::dialog_script;

// Name and id are given by the caller, with no check for duplicates. A short name is ended by
// strncpy's own zero padding; the last byte is not written here, so a name filling the field
// relies on how the record is constructed.
modbus_universal_group_t mbdt_group(const char *name, uint16_t id)
{
    modbus_universal_group_t g;
    std::strncpy(g.name, name, sizeof g.name - 1);
    g.id = id;
    return g;
}

// Flattens a list to "name:id" pairs in list order, such as "A:1 B:2", so that one string
// comparison covers names, ids, order and count. An empty list gives an empty string.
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
    // The cast is unchecked, so the run must be one that plays in the group dialog. A row of -1
    // leaves nothing selected.
    return run.look([row](vqxw::dialog &d) { static_cast<CDialogConfigDeviceModbusGroup &>(d).Select(row); });
}

// Expected messages are looked up by id in the program's own string table, so the tests depend on
// which message appears and not on its wording.
QString mbdt_text(unsigned id)
{
    return vqxw::load_string(id);
}

} // namespace

// Each case starts from A:1 B:2, plays its steps through the real buttons and compares the list,
// the result and the messages. Ids count too: a new group gets the lowest one not taken, so the
// first added to A:1 B:2 gets 3.
TEST(ModbusGroupDialog, ListWorkAndIds)
{
    using G = CDialogConfigDeviceModbusGroup;
    // Both strings must outlive the table below, which keeps only their c_str() pointers. The
    // letters are ASCII, so 63 characters are also 63 bytes, and with the closing zero they fill a
    // 64-byte name.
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
        // Given in the order the questions come up. Only the delete question gets an answer here;
        // the cases that end in the "taken" message list none.
        std::vector<int> answers; // of the delete questions
        unsigned press;           // IDOK or IDCANCEL
        // OK gives true even when the list ends up as it was, as after an empty or a taken name;
        // only the cancelled case gives false.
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
        // Built anew for each case, because an accepted run writes its result back into this
        // vector.
        std::vector<modbus_universal_group_t> groups = {mbdt_group("A", 1), mbdt_group("B", 2)};
        dialog_script::run run;
        for (const step_t &s : c.steps) {
            // The selection is set before each step, -1 included, so that a row left selected by
            // the step before cannot decide what Rename or Delete works on.
            mbdt_select(run, s.row);
            if (s.what != step_t::remove)
                run.fill(G::IDC_NAME, QString::fromUtf8(s.name));
            // Add ignores the selected row and reads the name field, Rename needs both, and Delete
            // needs only the row, which is why no name is filled in for it.
            run.press(s.what == step_t::add ? G::IDC_ADD : s.what == step_t::rename ? G::IDC_RENAME : G::IDC_DELETE);
        }
        run.press(c.press);
        // The dialog is modal and the call below returns only when it has ended, so the script and
        // the message answers must both be in place before it.
        dialog_script script{run};
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        EXPECT_EQ(DeviceModbusEditGroups(nullptr, groups), c.result);
        EXPECT_EQ(mbdt_groups_text(groups), c.groups);
        // Must stop the test on a mismatch, because the loop below indexes both lists with the
        // same counter.
        ASSERT_EQ(boxes.boxes().size(), c.boxes.size());
        for (size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_EQ(boxes.boxes()[i].text, mbdt_text(c.boxes[i]));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, G::IDD);
        EXPECT_FALSE(script.dialogs()[0].unanswered);
    }
}

// Besides the buttons this checks ModbusRecordText, whose limit counts UTF-8 bytes with the
// closing zero. The letter used takes 2 bytes, so of 40 letters 31 fit in the 63 bytes left (62
// bytes); a 32nd would need 64 and must not be split.
TEST(ModbusGroupDialog, ShowsTheNamesAndFollowsTheSelection)
{
    using G = CDialogConfigDeviceModbusGroup;
    // Neither the ids (4, 1) nor the names are in ascending order, so finding "Kotłownia" in row 0
    // shows that the list keeps the caller's order.
    std::vector<modbus_universal_group_t> groups = {mbdt_group("Kotłownia", 4), mbdt_group("A", 1)};
    dialog_script::run run;
    run.look([](vqxw::dialog &d) {
        auto *list = d.Control<QTreeWidget>(G::IDC_LIST);
        // A failed ASSERT leaves only this lambda; the run then still goes on to its OK, so the
        // dialog does not stay open.
        ASSERT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Kotłownia"));
        EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Nazwa grupy"));
        // Nothing is selected when the dialog opens, so the two buttons that need a row are off
        // while Add is on. Selecting a row must turn them on at once.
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
    // Blanks are stripped at both ends only; those inside a name stay.
    EXPECT_EQ(ModbusRecordText(QStringLiteral("  a b  "), 64), "a b");
}

// After OK the caller's list is the dialog's: the next run hands out the smallest free id.
TEST(ModbusGroupDialog, NextRunTakesTheFreedId)
{
    using G = CDialogConfigDeviceModbusGroup;
    // In the first run id 1 is deleted but still counts as taken, so C gets 3. The second run
    // opens on B:2 C:3, where 1 is free, so D gets 1.
    std::vector<modbus_universal_group_t> groups = {mbdt_group("A", 1), mbdt_group("B", 2)};
    // One run for each opening of the dialog, used in the order in which they are handed to the
    // script.
    dialog_script::run first, second;
    mbdt_select(first, 0).press(G::IDC_DELETE).fill(G::IDC_NAME, QStringLiteral("C")).press(G::IDC_ADD).press(vqxw::IDOK);
    second.fill(G::IDC_NAME, QStringLiteral("D")).press(G::IDC_ADD).press(vqxw::IDOK);
    dialog_script script{first, second};
    // A single answer is enough: only the first run deletes, and adding D asks nothing.
    vqxw::message_box_script boxes{vqxw::IDYES};
    ASSERT_TRUE(DeviceModbusEditGroups(nullptr, groups));
    EXPECT_EQ(mbdt_groups_text(groups), "B:2 C:3");
    ASSERT_TRUE(DeviceModbusEditGroups(nullptr, groups));
    EXPECT_EQ(mbdt_groups_text(groups), "B:2 C:3 D:1");
}

// The factors map the measured range onto the result range: A = (r2 - r1) / (m2 - m1) and B = r1 -
// A * m1. For 4-20 onto 0-100 that is 100 / 16 = 6.25 and 0 - 6.25 * 4 = -25. Swapping the ends of
// both ranges gives the same pair. Comma and point are both accepted, and blanks around a number
// are ignored.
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
        // The calculator must open with empty fields; otherwise the cases with a missing number
        // would not be testing a missing number.
        run.look([](vqxw::dialog &d) {
            for (unsigned id : {C::IDC_MEASURE_FROM, C::IDC_MEASURE_TO, C::IDC_RESULT_FROM, C::IDC_RESULT_TO})
                EXPECT_TRUE(d.Control<QLineEdit>(id)->text().isEmpty());
        });
        // The Cancel after OK is there for the refused cases: a refusal leaves the dialog open,
        // and without a further step the run could not end it. When OK passes, the dialog is
        // already closed by then.
        run.fill(C::IDC_MEASURE_FROM, QString::fromUtf8(c.m1))
            .fill(C::IDC_MEASURE_TO, QString::fromUtf8(c.m2))
            .fill(C::IDC_RESULT_FROM, QString::fromUtf8(c.r1))
            .fill(C::IDC_RESULT_TO, QString::fromUtf8(c.r2))
            .press(vqxw::IDOK)
            .press(vqxw::IDCANCEL);
        dialog_script script{run};
        vqxw::message_box_script boxes;
        // 99 is not an expected result in the table, so finding it afterwards proves that the
        // calculator did not write to the variable.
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
            // Exactly one OK was turned down; the Cancel that follows is not counted as a refusal.
            EXPECT_EQ(script.dialogs()[0].refused, 1);
        }
    }
}

namespace {

using E = CModbusUniversalEditDlg;

// Builds a record with only the basics set; the other fields keep their defaults, and tests change
// what they need. Read only follows from the read code, since MODBUS input registers cannot be
// written. The data number 1 is the protocol numbering, 0 being the standard one.
modbus_universal_reg_t mbdt_reg(const char *name, uint16_t number, unsigned char read_code, unsigned char type)
{
    modbus_universal_reg_t r;
    std::strncpy(r.name, name, sizeof r.name - 1);
    r.reg = number;
    r.read_code = read_code;
    r.type = type;
    r.read_only = read_code == kModbusReadInput ? 1 : 0;
    r.data_number = 1;
    return r;
}

// A map with two groups and three registers.
CModbusUniversalMap mbdt_map()
{
    // Returned by value, so each test changes its own copy. Only "Temperatura" belongs to a group,
    // and its group id is set before the insertion because the map stores a copy of the record.
    // Between them the three registers cover a float holding register, an input register and a
    // coil.
    CModbusUniversalMap map;
    map.Groups() = {mbdt_group("Kocioł", 1), mbdt_group("Pompy", 2)};
    modbus_universal_reg_t t = mbdt_reg("Temperatura", 10, kModbusReadHolding, kModbusTypeFloat);
    t.group_id = 1;
    map.InsertRegister(t);
    map.InsertRegister(mbdt_reg("Ciśnienie", 20, kModbusReadInput, 3));
    map.InsertRegister(mbdt_reg("Pompa", 5, kModbusReadCoil, kModbusTypeCoil));
    return map;
}

// Tests find registers by name because the map keeps an order of its own, which need not be that
// of insertion. Most callers cast the result to size_t for indexing, so the name must be in the
// map. A position is good only until the register list changes.
long mbdt_position(const CModbusUniversalMap &map, const char *name)
{
    for (size_t i = 0; i < map.Registers().size(); ++i)
        if (std::strcmp(map.Registers()[i].name, name) == 0)
            return static_cast<long>(i);
    return -1;
}

// Goes through the combo box itself, so the dialog reacts to the change as it would to a user's
// choice. An index of -1 clears the choice. Choosing the entry already current sends no change
// signal in Qt.
dialog_script::run &mbdt_choose(dialog_script::run &run, unsigned combo, int index)
{
    return run.look([combo, index](vqxw::dialog &d) { d.Control<QComboBox>(combo)->setCurrentIndex(index); });
}

// Looked up as a plain QWidget, so one helper serves edits, boxes, combos and buttons. Qt also
// reports a control as disabled when its parent is.
bool mbdt_on(vqxw::dialog &d, unsigned id)
{
    return d.Control<QWidget>(id)->isEnabled();
}

} // namespace

// Each case opens the editor on a record, looks at the controls and cancels. The title depends on
// the editing flag alone and not on the record, which is how a copy can come filled in yet be
// titled as new.
TEST(ModbusRegisterEditor, OpensWithTheRegistersFieldsOrAsNew)
{
    CModbusUniversalMap map = mbdt_map();
    // The data number 0 selects the standard numbering, in which holding registers are written
    // from 40001 up. The switches are turned on and the values moved off their defaults, so that a
    // control left unfilled shows up.
    modbus_universal_reg_t scaled = mbdt_reg("Przepływ", 40007, kModbusReadHolding, 4);
    scaled.data_number = 0;
    std::strcpy(scaled.description, "Zasilanie");
    std::strcpy(scaled.unit, "kPa");
    scaled.scale_enable = 1;
    scaled.scale_a = 0.25;
    scaled.scale_b = -2;
    scaled.filter_enable = 1;
    scaled.filter_value = 0.5;
    scaled.range_enable = 1;
    scaled.range_from = 1.5f;
    scaled.range_to = 20;
    scaled.decimals = 2;
    scaled.group_id = 2;
    scaled.separate_reading = 0;
    // Setting a bit number is what makes this record a bit of a register: the editor has to tick
    // the bit box from it.
    modbus_universal_reg_t bit = mbdt_reg("Alarm", 30, kModbusReadInput, 3);
    bit.bit_number = 4;
    bit.group_id = 9; // names no group
    struct {
        const char *name;
        bool editing;
        modbus_universal_reg_t reg;
        std::function<void(vqxw::dialog &)> look;
    } cases[] = {
        {"a new register", false, modbus_universal_reg_t(),
         [](vqxw::dialog &d) {
             // A new register leaves the numbering, the kind, the type and the group unchosen, so
             // that OK can insist on the first three. The unit is different and starts on its
             // first entry.
             EXPECT_EQ(d.windowTitle(), QStringLiteral("Dodaj rejestr"));
             EXPECT_FALSE(d.Control<QRadioButton>(E::IDC_STANDARD)->isChecked());
             EXPECT_FALSE(d.Control<QRadioButton>(E::IDC_PROTOCOL)->isChecked());
             EXPECT_EQ(d.Control<QLineEdit>(E::IDC_REGISTER)->text(), QString());
             EXPECT_EQ(d.Control<QComboBox>(E::IDC_KIND)->currentIndex(), -1);
             EXPECT_EQ(d.Control<QComboBox>(E::IDC_TYPE)->currentIndex(), -1);
             EXPECT_EQ(d.Control<QComboBox>(E::IDC_TYPE)->count(), 8);
             EXPECT_EQ(d.Control<QComboBox>(E::IDC_UNIT)->currentIndex(), 0);
             EXPECT_EQ(d.Control<QComboBox>(E::IDC_UNIT)->count(), 23);
             EXPECT_EQ(d.Control<QComboBox>(E::IDC_GROUP)->currentIndex(), -1);
             // One entry more than the map's two groups.
             EXPECT_EQ(d.Control<QComboBox>(E::IDC_GROUP)->count(), 3);
             EXPECT_TRUE(d.Control<QCheckBox>(E::IDC_READ_ONLY)->isChecked());
             EXPECT_TRUE(d.Control<QCheckBox>(E::IDC_SEPARATE)->isChecked());
             for (unsigned id : {E::IDC_SCALE, E::IDC_FILTER, E::IDC_BIT, E::IDC_RANGE})
                 EXPECT_FALSE(d.Control<QCheckBox>(id)->isChecked()) << id;
             // These are off because the box each depends on is clear; the range box itself is off
             // because a new register starts as read only.
             for (unsigned id : {E::IDC_A, E::IDC_B, E::IDC_CALC, E::IDC_FILTER_VALUE, E::IDC_BIT_NUMBER, E::IDC_RANGE,
                                 E::IDC_FROM, E::IDC_TO, E::IDC_DECIMALS})
                 EXPECT_FALSE(mbdt_on(d, id)) << id;
             // Neither scaled nor float: the decimals are emptied.
             EXPECT_EQ(d.Control<QSpinBox>(E::IDC_DECIMALS)->cleanText(), QString());
         }},
        {"an existing register", true, scaled,
         [](vqxw::dialog &d) {
             EXPECT_EQ(d.windowTitle(), QStringLiteral("Edytuj rejestr"));
             EXPECT_TRUE(d.Control<QRadioButton>(E::IDC_STANDARD)->isChecked());
             EXPECT_EQ(d.Control<QLineEdit>(E::IDC_REGISTER)->text(), QStringLiteral("40007"));
             EXPECT_EQ(d.Control<QComboBox>(E::IDC_KIND)->currentIndex(), kModbusReadHolding);
             EXPECT_EQ(d.Control<QComboBox>(E::IDC_TYPE)->currentText(), QStringLiteral("16 bitów ze znakiem"));
             EXPECT_EQ(d.Control<QLineEdit>(E::IDC_NAME)->text(), QStringLiteral("Przepływ"));
             EXPECT_EQ(d.Control<QLineEdit>(E::IDC_DESCRIPTION)->text(), QStringLiteral("Zasilanie"));
             EXPECT_EQ(d.Control<QComboBox>(E::IDC_UNIT)->currentText(), QStringLiteral("kPa"));
             EXPECT_EQ(d.Control<QComboBox>(E::IDC_GROUP)->currentText(), QStringLiteral("Pompy"));
             // Two number formats are expected here. A, B and the filter use a decimal comma
             // without trailing zeros, while the range limits use a point and three places: 0.25
             // shows as "0,25" but 1.5 as "1.500".
             EXPECT_EQ(d.Control<QLineEdit>(E::IDC_A)->text(), QStringLiteral("0,25"));
             EXPECT_EQ(d.Control<QLineEdit>(E::IDC_B)->text(), QStringLiteral("-2"));
             EXPECT_EQ(d.Control<QLineEdit>(E::IDC_FILTER_VALUE)->text(), QStringLiteral("0,5"));
             EXPECT_EQ(d.Control<QLineEdit>(E::IDC_FROM)->text(), QStringLiteral("1.500"));
             EXPECT_EQ(d.Control<QLineEdit>(E::IDC_TO)->text(), QStringLiteral("20.000"));
             EXPECT_EQ(d.Control<QSpinBox>(E::IDC_DECIMALS)->value(), 2);
             EXPECT_FALSE(d.Control<QCheckBox>(E::IDC_READ_ONLY)->isChecked());
             EXPECT_FALSE(d.Control<QCheckBox>(E::IDC_SEPARATE)->isChecked());
             for (unsigned id : {E::IDC_A, E::IDC_B, E::IDC_CALC, E::IDC_FILTER_VALUE, E::IDC_RANGE, E::IDC_FROM,
                                 E::IDC_TO, E::IDC_DECIMALS, E::IDC_READ_ONLY, E::IDC_TYPE, E::IDC_BIT})
                 EXPECT_TRUE(mbdt_on(d, id)) << id;
             // The bit box can be used on a holding register but is clear here, so its number
             // stays off.
             EXPECT_FALSE(mbdt_on(d, E::IDC_BIT_NUMBER));
         }},
        // A copy shows its source under the adding title; an input register's read only is
        // fixed, and with it the write range.
        {"a copy of a bit of an input register", false, bit,
         [](vqxw::dialog &d) {
             EXPECT_EQ(d.windowTitle(), QStringLiteral("Dodaj rejestr"));
             EXPECT_TRUE(d.Control<QRadioButton>(E::IDC_PROTOCOL)->isChecked());
             EXPECT_EQ(d.Control<QLineEdit>(E::IDC_NAME)->text(), QStringLiteral("Alarm"));
             EXPECT_TRUE(d.Control<QCheckBox>(E::IDC_BIT)->isChecked());
             EXPECT_EQ(d.Control<QLineEdit>(E::IDC_BIT_NUMBER)->text(), QStringLiteral("4"));
             EXPECT_TRUE(mbdt_on(d, E::IDC_BIT_NUMBER));
             EXPECT_TRUE(d.Control<QCheckBox>(E::IDC_READ_ONLY)->isChecked());
             EXPECT_FALSE(mbdt_on(d, E::IDC_READ_ONLY));
             EXPECT_FALSE(mbdt_on(d, E::IDC_RANGE));
             // A group id that matches no group leaves the combo without a choice instead of
             // falling back to the first entry.
             EXPECT_EQ(d.Control<QComboBox>(E::IDC_GROUP)->currentIndex(), -1);
         }},
        {"a coil", true, map.Registers()[static_cast<size_t>(mbdt_position(map, "Pompa"))],
         [](vqxw::dialog &d) {
             EXPECT_EQ(d.Control<QComboBox>(E::IDC_TYPE)->currentText(), QStringLiteral("1 bit (Coil)"));
             // A coil is a single bit, so choosing a type, a bit or separate reading has no
             // meaning for it. Unlike an input register it can be written, so read only stays
             // free.
             for (unsigned id : {E::IDC_TYPE, E::IDC_BIT, E::IDC_SEPARATE})
                 EXPECT_FALSE(mbdt_on(d, id)) << id;
             EXPECT_TRUE(mbdt_on(d, E::IDC_READ_ONLY));
         }},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialog_script::run run;
        run.look(c.look).press(vqxw::IDCANCEL);
        dialog_script script{run};
        // The editor gets a copy, and the table's record stays as the reference for the check that
        // Cancel changed nothing.
        modbus_universal_reg_t reg = c.reg;
        // -1 stands for a register not yet in the map. The 0 need not be the register's own
        // position here, since "Przepływ" is not in the map at all; the run ends in Cancel and not
        // in OK's checks against the other registers.
        EXPECT_FALSE(DeviceModbusEditRegister(nullptr, c.editing, map, c.editing ? 0 : -1, reg));
        EXPECT_EQ(std::string(reg.name), c.reg.name);
        EXPECT_EQ(script.dialogs().at(0).template_id, E::IDD);
    }
}

// A single run, in which each step builds on the state left by the one before, so the order of the
// steps matters. The checks sit inside the look step because the controls exist only while the
// dialog is open.
TEST(ModbusRegisterEditor, EnablingFollowsTheChoices)
{
    CModbusUniversalMap map = mbdt_map();
    dialog_script::run run;
    run.look([](vqxw::dialog &d) {
        auto *kind = d.Control<QComboBox>(E::IDC_KIND);
        auto *type = d.Control<QComboBox>(E::IDC_TYPE);
        auto check = [&d](unsigned id) { return d.Control<QCheckBox>(id); };
        // Coil: the value type is forced, the bit and separate reading cleared and fixed.
        check(E::IDC_BIT)->setChecked(true);
        // The bit box was ticked just before, so finding it clear afterwards shows that the coil
        // choice cleared it.
        kind->setCurrentIndex(kModbusReadCoil);
        EXPECT_EQ(type->currentIndex(), kModbusTypeCoil);
        EXPECT_FALSE(type->isEnabled());
        EXPECT_FALSE(check(E::IDC_BIT)->isChecked());
        EXPECT_FALSE(check(E::IDC_SEPARATE)->isChecked());
        EXPECT_FALSE(mbdt_on(d, E::IDC_BIT) || mbdt_on(d, E::IDC_SEPARATE) || mbdt_on(d, E::IDC_BIT_NUMBER));
        // Holding: all free again; writable gives the range its box.
        kind->setCurrentIndex(kModbusReadHolding);
        EXPECT_TRUE(type->isEnabled() && mbdt_on(d, E::IDC_BIT) && mbdt_on(d, E::IDC_SEPARATE) &&
                    mbdt_on(d, E::IDC_READ_ONLY));
        // The range has two locks: its box needs a writable register, and the two limits also need
        // the box ticked.
        check(E::IDC_READ_ONLY)->setChecked(false);
        EXPECT_TRUE(mbdt_on(d, E::IDC_RANGE));
        EXPECT_FALSE(mbdt_on(d, E::IDC_FROM));
        check(E::IDC_RANGE)->setChecked(true);
        EXPECT_TRUE(mbdt_on(d, E::IDC_FROM) && mbdt_on(d, E::IDC_TO));
        // Input: read only forced, the range with it.
        kind->setCurrentIndex(kModbusReadInput);
        // The range box was ticked a moment ago, yet its limits go off as well: a forced read only
        // outweighs the tick.
        EXPECT_TRUE(check(E::IDC_READ_ONLY)->isChecked());
        EXPECT_FALSE(mbdt_on(d, E::IDC_READ_ONLY) || mbdt_on(d, E::IDC_RANGE) || mbdt_on(d, E::IDC_FROM));
        // Decimals: with scaling or a float value.
        type->setCurrentIndex(kModbusTypeFloat);
        EXPECT_TRUE(mbdt_on(d, E::IDC_DECIMALS));
        // Type 3 is not a float and scaling is still off, so neither reason for the decimals
        // holds. Ticking the scaling below brings them back without a change of type.
        type->setCurrentIndex(3);
        EXPECT_FALSE(mbdt_on(d, E::IDC_DECIMALS));
        check(E::IDC_SCALE)->setChecked(true);
        EXPECT_TRUE(mbdt_on(d, E::IDC_DECIMALS) && mbdt_on(d, E::IDC_A) && mbdt_on(d, E::IDC_CALC));
        check(E::IDC_FILTER)->setChecked(true);
        EXPECT_TRUE(mbdt_on(d, E::IDC_FILTER_VALUE));
        check(E::IDC_BIT)->setChecked(true);
        EXPECT_TRUE(mbdt_on(d, E::IDC_BIT_NUMBER));
    });
    run.press(vqxw::IDCANCEL);
    dialog_script script{run};
    modbus_universal_reg_t reg;
    // The result does not matter here; the checks were made during the run.
    DeviceModbusEditRegister(nullptr, false, map, -1, reg);
}

// OK takes the controls into the checks: each case types a register and expects the first
// refusal, or the fields stored.
TEST(ModbusRegisterEditor, OkChecksWhatWasTyped)
{
    // The defaults let a case name only what it needs: no bit, no scaling and the decimals
    // untouched. A numbering of -1 leaves both radio buttons clear.
    struct typed_t {
        int numbering; // 0 standard, 1 protocol
        const char *reg;
        int kind, type;
        const char *name;
        bool bit = false;
        const char *bit_number = "";
        bool scale = false;
        const char *a = "", *b = "";
        int decimals = -1; // typed when not -1
    };
    // The first two cases differ only in numbering. In the standard one holding registers begin at
    // 40001, so 30001 is refused, while as a protocol address it is a plain number and passes.
    // Where two rules are broken the earlier check decides: the scaled bit also lacks its
    // decimals, yet the bit refusal is expected.
    struct {
        const char *name;
        typed_t typed;
        unsigned message;
        const char *argument; // of 454
    } cases[] = {
        {"standard holding 30001", {0, "30001", kModbusReadHolding, 3, "Nowy"}, vqxw::IDS_MODBUS_HOLDING_RANGE, ""},
        {"protocol address 30001", {1, "30001", kModbusReadHolding, 3, "Nowy"}, 0, ""},
        {"coil type on an input register", {1, "3", kModbusReadInput, kModbusTypeCoil, "Nowy"},
         vqxw::IDS_MODBUS_BIT_TYPE_FOR_REGISTER, ""},
        {"a bit of a float", {1, "3", kModbusReadHolding, kModbusTypeFloat, "Nowy", true, "2"}, vqxw::IDS_MODBUS_BIT_TYPE,
         ""},
        {"bit 33", {1, "3", kModbusReadHolding, 3, "Nowy", true, "33"}, vqxw::IDS_MODBUS_BIT_NUMBER, ""},
        {"a scaled bit", {1, "3", kModbusReadHolding, 3, "Nowy", true, "2", true, "1"}, vqxw::IDS_MODBUS_BIT_SCALED, ""},
        {"A = 10, B empty", {1, "3", kModbusReadHolding, 3, "Nowy", false, "", true, "10", "", 5}, 0, ""},
        // Scaling enables the decimals emptied before: they must be given again.
        {"scaled without decimals", {1, "3", kModbusReadHolding, 3, "Nowy", false, "", true, "10"},
         vqxw::IDS_MODBUS_DECIMALS, ""},
        {"no register", {1, " ", kModbusReadHolding, 3, "Nowy"}, vqxw::IDS_MODBUS_REG_NUMBER, ""},
        {"no numbering", {-1, "3", kModbusReadHolding, 3, "Nowy"}, vqxw::IDS_MODBUS_NO_NUMBERING, ""},
        {"no kind", {1, "3", -1, 3, "Nowy"}, vqxw::IDS_MODBUS_NO_KIND, ""},
        {"a name taken", {1, "3", kModbusReadHolding, 3, "Pompa"}, vqxw::IDS_MODBUS_NAME_TAKEN, ""},
        {"a register taken", {1, "10", kModbusReadHolding, kModbusTypeFloat, "Nowy", false, "", false, "", "", 3}, vqxw::IDS_MODBUS_REG_TAKEN,
         "Temperatura"},
        {"a blank name", {1, "3", kModbusReadHolding, 3, "  "}, vqxw::IDS_MODBUS_NO_NAME, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CModbusUniversalMap map = mbdt_map();
        const typed_t &t = c.typed;
        dialog_script::run run;
        // Only the wanted radio button is checked, so -1 leaves the numbering as a new register
        // has it: not chosen.
        if (t.numbering >= 0)
            run.check(t.numbering == 0 ? E::IDC_STANDARD : E::IDC_PROTOCOL, true);
        run.fill(E::IDC_REGISTER, QString::fromUtf8(t.reg));
        // The kind comes before the type and read only, because choosing a kind can force both of
        // them. Likewise the bit and scaling boxes are set before the fields they enable.
        mbdt_choose(run, E::IDC_KIND, t.kind);
        mbdt_choose(run, E::IDC_TYPE, t.type);
        run.check(E::IDC_READ_ONLY, false)
            .fill(E::IDC_NAME, QString::fromUtf8(t.name))
            .check(E::IDC_BIT, t.bit)
            .fill(E::IDC_BIT_NUMBER, QString::fromUtf8(t.bit_number))
            .check(E::IDC_SCALE, t.scale)
            .fill(E::IDC_A, QString::fromUtf8(t.a))
            .fill(E::IDC_B, QString::fromUtf8(t.b))
            .look([&t](vqxw::dialog &d) {
                // Comes last, when the type and the scaling have already decided whether the
                // decimals are enabled. When skipped, the field stays empty, which is what the
                // case without decimals needs.
                if (t.decimals >= 0)
                    d.Control<QSpinBox>(E::IDC_DECIMALS)->setValue(t.decimals);
            })
            .press(vqxw::IDOK)
            .press(vqxw::IDCANCEL);
        dialog_script script{run};
        vqxw::message_box_script boxes;
        modbus_universal_reg_t reg;
        const bool ok = DeviceModbusEditRegister(nullptr, false, map, -1, reg);
        EXPECT_EQ(ok, c.message == 0);
        if (c.message != 0) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            QString text = mbdt_text(c.message);
            // Only the message about a taken register needs the argument, the name of the register
            // in the way; a text without "%s" is not changed by this.
            text.replace(QStringLiteral("%s"), QString::fromUtf8(c.argument));
            EXPECT_EQ(boxes.boxes()[0].text, text);
            continue;
        }
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_EQ(std::string(reg.name), t.name);
        // Only accepted cases get this far, so std::stoi never sees the blank register number, on
        // which it would throw.
        EXPECT_EQ(reg.reg, static_cast<uint16_t>(std::stoi(t.reg)));
        EXPECT_EQ(reg.data_number, t.numbering);
        // The combo's index is the stored code itself for the kind and, just below, for the type,
        // so the order of the entries must match the codes.
        EXPECT_EQ(reg.read_code, t.kind);
        EXPECT_EQ(reg.type, t.type);
        EXPECT_EQ(reg.read_only, 0);
        EXPECT_EQ(reg.separate_reading, 1);
        EXPECT_EQ(reg.scale_enable, t.scale ? 1 : 0);
        if (t.scale) {
            // The one accepted case with scaling types A = 10 and leaves B empty, which counts as
            // 0.
            EXPECT_EQ(reg.scale_a, 10);
            EXPECT_EQ(reg.scale_b, 0);
            EXPECT_EQ(reg.decimals, t.decimals);
        }
    }
}

// OK reads the controls back into the record, so each number has to survive the way to text and
// back. The index and the logging flag are given values too, to show that the fields around the
// edited ones are kept.
TEST(ModbusRegisterEditor, AnUnchangedEditPassesAndKeepsTheFields)
{
    CModbusUniversalMap map = mbdt_map();
    modbus_universal_reg_t t = map.Registers()[static_cast<size_t>(mbdt_position(map, "Temperatura"))];
    t.index = 7;
    t.log_enable = 1;
    t.scale_enable = 1;
    // Both factors are exact in binary and short in decimal, so the round trip through text can be
    // compared without a tolerance.
    t.scale_a = 1.5;
    t.scale_b = 0.125;
    t.decimals = 4;
    t.range_enable = 1;
    t.range_from = -10;
    t.range_to = 10;
    // The unit's text and its type code go together: "6" has to come back with this unit, as "18"
    // is expected with "kPa" in the set editor's test.
    std::strcpy(t.unit, "°C");
    std::strcpy(t.unit_type, "6");
    map.Registers()[static_cast<size_t>(mbdt_position(map, "Temperatura"))] = t;
    dialog_script script{dialog_script::run().press(vqxw::IDOK)};
    vqxw::message_box_script boxes;
    modbus_universal_reg_t reg = t;
    // The register's own position is passed so that the checks for a taken name or number do not
    // stop at the register itself: the map already holds this very record.
    ASSERT_TRUE(DeviceModbusEditRegister(nullptr, true, map, mbdt_position(map, "Temperatura"), reg));
    EXPECT_TRUE(boxes.boxes().empty());
    // A byte comparison is stricter than one by fields: it also covers what lies behind the end of
    // each text and between the fields, so the editor may change the record only where a value
    // differs.
    EXPECT_EQ(std::memcmp(&reg, &t, sizeof reg), 0);
}

// "Grupy" changes the page's groups, which stay when the editor is cancelled; the group combo
// is refilled with the group chosen at the opening. "Oblicz" writes A and B in the comma form.
TEST(ModbusRegisterEditor, GroupsAndCalculator)
{
    using G = CDialogConfigDeviceModbusGroup;
    using C = CModbusUniversalCalcHelpDlg;
    CModbusUniversalMap map = mbdt_map();
    const long at = mbdt_position(map, "Temperatura");
    // Handed out in the order in which the dialogs open: the editor first, then the two it opens
    // from its buttons. The inner ones run to their end while the editor's press is still in
    // progress.
    dialog_script::run editor, groups, calc;
    editor.press(E::IDC_GROUPS)
        .look([](vqxw::dialog &d) {
            auto *combo = d.Control<QComboBox>(E::IDC_GROUP);
            // Three entries at the opening and one for the added group. The new one stands last,
            // and the choice must still be "Kocioł" after the refill.
            ASSERT_EQ(combo->count(), 4);
            EXPECT_EQ(combo->itemText(3), QStringLiteral("Zawory"));
            EXPECT_EQ(combo->currentText(), QStringLiteral("Kocioł"));
        })
        .check(E::IDC_SCALE, true)
        .press(E::IDC_CALC)
        .look([](vqxw::dialog &d) {
            // 4-20 onto 0-100 gives 6.25 and -25. The scaling had to be ticked first, as the
            // calculator's button is disabled without it.
            EXPECT_EQ(d.Control<QLineEdit>(E::IDC_A)->text(), QStringLiteral("6,25"));
            EXPECT_EQ(d.Control<QLineEdit>(E::IDC_B)->text(), QStringLiteral("-25"));
        })
        .press(vqxw::IDCANCEL);
    groups.fill(G::IDC_NAME, QStringLiteral("Zawory")).press(G::IDC_ADD).press(vqxw::IDOK);
    calc.fill(C::IDC_MEASURE_FROM, QStringLiteral("4"))
        .fill(C::IDC_MEASURE_TO, QStringLiteral("20"))
        .fill(C::IDC_RESULT_FROM, QStringLiteral("0"))
        .fill(C::IDC_RESULT_TO, QStringLiteral("100"))
        .press(vqxw::IDOK);
    dialog_script script{editor, groups, calc};
    modbus_universal_reg_t reg = map.Registers()[static_cast<size_t>(at)];
    EXPECT_FALSE(DeviceModbusEditRegister(nullptr, true, map, at, reg));
    // Cancelling the editor discards the register only: the groups went into the map when the
    // inner dialog was accepted.
    EXPECT_EQ(mbdt_groups_text(map.Groups()), "Kocioł:1 Pompy:2 Zawory:3");
    ASSERT_EQ(script.dialogs().size(), 3u);
    // Recorded as they end: the inner dialogs first.
    EXPECT_EQ(script.dialogs()[0].template_id, G::IDD);
    EXPECT_EQ(script.dialogs()[1].template_id, C::IDD);
    EXPECT_EQ(script.dialogs()[2].template_id, E::IDD);
    // No run may be left over; one that is would mean a dialog that never opened.
    EXPECT_EQ(script.left(), 0u);
}

namespace {

using S = CModbusUniversalEditSetDlg;

// Turns names into ascending positions, so a case may list its registers in either order. A name
// not in the map would turn -1 into a huge position, so the names must exist.
std::vector<size_t> mbdt_positions(const CModbusUniversalMap &map, std::initializer_list<const char *> names)
{
    std::vector<size_t> positions;
    for (const char *n : names)
        positions.push_back(static_cast<size_t>(mbdt_position(map, n)));
    std::sort(positions.begin(), positions.end());
    return positions;
}

} // namespace

TEST(ModbusSetEditor, TableAndLockedLines)
{
    CModbusUniversalMap map = mbdt_map();
    modbus_universal_reg_t bit = mbdt_reg("Bit", 21, kModbusReadHolding, 3);
    bit.bit_number = 2;
    map.InsertRegister(bit);
    // The positions are worked out here, after the bit register has gone in, because an insertion
    // can move the registers behind it. Headings, with an empty second column, appear only where a
    // chosen register belongs to a group, hence none in the last two cases.
    struct {
        const char *name;
        std::vector<size_t> rows;
        std::vector<std::string> table; // column 0 and 1 of each row, "|"-joined
        // One register is enough to lock a line for the whole set: an input register locks read
        // only, as it cannot be made writable, and a bit register locks the filter.
        bool read_only_line, filter_line;
    } cases[] = {
        {"grouped then others", mbdt_positions(map, {"Temperatura", "Pompa"}),
         {"Kocioł|", "Temperatura|10", "Pozostałe|", "Pompa|5"}, true, true},
        {"an input register", mbdt_positions(map, {"Ciśnienie", "Pompa"}), {"Ciśnienie|20", "Pompa|5"}, false, true},
        {"a bit register", mbdt_positions(map, {"Bit"}), {"Bit|21 bit 2"}, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialog_script::run run;
        run.look([&c](vqxw::dialog &d) {
            CReportCtrl *list = static_cast<S &>(d).List();
            std::vector<std::string> rows;
            // Headings are rows of the list like the registers, so they are counted and compared
            // too.
            for (int i = 0; i < list->GetItemCount(); ++i)
                rows.push_back(list->GetItemText(i, 0) + "|" + list->GetItemText(i, 1));
            EXPECT_EQ(rows, c.table);
            EXPECT_EQ(mbdt_on(d, S::IDC_CHANGE_READ_ONLY), c.read_only_line);
            EXPECT_EQ(mbdt_on(d, S::IDC_CHANGE_FILTER), c.filter_line);
            if (!c.read_only_line) {
                EXPECT_TRUE(d.Control<QCheckBox>(S::IDC_READ_ONLY)->isChecked());
            }
            // Each line follows its own box; every box starts clear.
            for (unsigned id : {S::IDC_CHANGE_UNIT, S::IDC_CHANGE_GROUP, S::IDC_CHANGE_READ_ONLY, S::IDC_CHANGE_FILTER,
                                S::IDC_CHANGE_DECIMALS, S::IDC_FILTER})
                EXPECT_FALSE(d.Control<QCheckBox>(id)->isChecked()) << id;
            for (unsigned id : {S::IDC_UNIT, S::IDC_GROUP, S::IDC_GROUPS, S::IDC_READ_ONLY, S::IDC_FILTER,
                                S::IDC_FILTER_VALUE, S::IDC_DECIMALS})
                EXPECT_FALSE(mbdt_on(d, id)) << id;
            d.Control<QCheckBox>(S::IDC_CHANGE_GROUP)->setChecked(true);
            EXPECT_TRUE(mbdt_on(d, S::IDC_GROUP) && mbdt_on(d, S::IDC_GROUPS));
            // A locked filter line cannot be opened by its box, so this part is left out for the
            // bit register. Where it is open, the coefficient needs a second box: the line's own
            // and then the filter's.
            if (c.filter_line) {
                d.Control<QCheckBox>(S::IDC_CHANGE_FILTER)->setChecked(true);
                EXPECT_TRUE(mbdt_on(d, S::IDC_FILTER));
                EXPECT_FALSE(mbdt_on(d, S::IDC_FILTER_VALUE));
                d.Control<QCheckBox>(S::IDC_FILTER)->setChecked(true);
                EXPECT_TRUE(mbdt_on(d, S::IDC_FILTER_VALUE));
            }
        });
        run.press(vqxw::IDCANCEL);
        dialog_script script{run};
        const std::vector<modbus_universal_reg_t> before = map.Registers();
        EXPECT_FALSE(DeviceModbusEditSet(nullptr, map, c.rows));
        // The run ticked several boxes before Cancel, so this shows that the choices are not
        // written to the map while they are being made.
        EXPECT_EQ(std::memcmp(before.data(), map.Registers().data(), before.size() * sizeof before[0]), 0);
    }
}

// Each case makes its choices in the open dialog and presses OK. A refusal must show its one
// message; an accepted run is judged by the map afterwards, including what must not have changed.
TEST(ModbusSetEditor, OkChecksAndAppliesTheChosenLines)
{
    struct {
        const char *name;
        std::function<void(vqxw::dialog &)> choose;
        unsigned message;
        // Called only when no message is expected, so the refused cases can leave it empty.
        std::function<void(const CModbusUniversalMap &)> expect;
    } cases[] = {
        {"no line chosen", [](vqxw::dialog &) {}, vqxw::IDS_MODBUS_NO_OPTION, nullptr},
        {"a filter without a coefficient",
         [](vqxw::dialog &d) {
             d.Control<QCheckBox>(S::IDC_CHANGE_FILTER)->setChecked(true);
             d.Control<QCheckBox>(S::IDC_FILTER)->setChecked(true);
         },
         vqxw::IDS_MODBUS_NO_FILTER, nullptr},
        {"a filter of 1",
         [](vqxw::dialog &d) {
             d.Control<QCheckBox>(S::IDC_CHANGE_FILTER)->setChecked(true);
             d.Control<QCheckBox>(S::IDC_FILTER)->setChecked(true);
             // The coefficient must lie below 1: the value 1 itself is refused, while the next
             // case passes with 0.25.
             d.Control<QLineEdit>(S::IDC_FILTER_VALUE)->setText(QStringLiteral("1"));
         },
         vqxw::IDS_MODBUS_FILTER_RANGE, nullptr},
        {"unit, group, writable, filter and decimals",
         [](vqxw::dialog &d) {
             // The boxes are ticked before the values are set, because each line's fields are
             // disabled until its own box is on.
             for (unsigned id : {S::IDC_CHANGE_UNIT, S::IDC_CHANGE_GROUP, S::IDC_CHANGE_READ_ONLY, S::IDC_CHANGE_FILTER,
                                 S::IDC_CHANGE_DECIMALS, S::IDC_FILTER})
                 d.Control<QCheckBox>(id)->setChecked(true);
             d.Control<QComboBox>(S::IDC_UNIT)->setCurrentText(QStringLiteral("kPa"));
             d.Control<QComboBox>(S::IDC_GROUP)->setCurrentText(QStringLiteral("Pompy"));
             d.Control<QCheckBox>(S::IDC_READ_ONLY)->setChecked(false);
             d.Control<QLineEdit>(S::IDC_FILTER_VALUE)->setText(QStringLiteral("0,25"));
             d.Control<QSpinBox>(S::IDC_DECIMALS)->setValue(6);
         },
         0,
         [](const CModbusUniversalMap &map) {
             for (const char *n : {"Temperatura", "Pompa"}) {
                 SCOPED_TRACE(n);
                 const modbus_universal_reg_t &r = map.Registers()[static_cast<size_t>(mbdt_position(map, n))];
                 EXPECT_EQ(std::string(r.unit), "kPa");
                 // Only the unit's text was chosen; the matching type code has to be stored along
                 // with it.
                 EXPECT_EQ(std::string(r.unit_type), "18");
                 EXPECT_EQ(r.group_id, 2);
                 EXPECT_EQ(r.read_only, 0);
                 EXPECT_EQ(r.filter_enable, 1);
                 EXPECT_EQ(r.filter_value, 0.25);
                 EXPECT_EQ(r.decimals, 6);
             }
             // The map keeps its order: both now in "Pompy", the others after.
             EXPECT_EQ(map.Registers()[0].group_id, 2);
             EXPECT_EQ(map.Registers()[1].group_id, 2);
             // This register was not in the edited set, so it must still have its default decimals
             // and an empty unit.
             const modbus_universal_reg_t &other = map.Registers()[static_cast<size_t>(mbdt_position(map, "Ciśnienie"))];
             EXPECT_EQ(other.decimals, 3);
             EXPECT_EQ(std::string(other.unit), "");
         }},
        // Only the lines marked change: made read only, the write range goes with it.
        {"read only alone",
         [](vqxw::dialog &d) {
             d.Control<QCheckBox>(S::IDC_CHANGE_READ_ONLY)->setChecked(true);
             d.Control<QCheckBox>(S::IDC_READ_ONLY)->setChecked(true);
             // The unit is changed without ticking its line, so OK must ignore it: "%" is expected
             // afterwards, not "kPa".
             d.Control<QComboBox>(S::IDC_UNIT)->setCurrentText(QStringLiteral("kPa"));
         },
         0,
         [](const CModbusUniversalMap &map) {
             const modbus_universal_reg_t &t = map.Registers()[static_cast<size_t>(mbdt_position(map, "Temperatura"))];
             EXPECT_EQ(t.read_only, 1);
             EXPECT_EQ(t.range_enable, 0);
             EXPECT_EQ(t.range_to, 0);
             EXPECT_EQ(std::string(t.unit), "%");
             EXPECT_EQ(t.group_id, 1);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CModbusUniversalMap map = mbdt_map();
        // The range and the unit are filled in first so that the cases have something to lose or
        // keep: without them a cleared range or an untouched unit would look the same as a
        // default.
        modbus_universal_reg_t &t = map.Registers()[static_cast<size_t>(mbdt_position(map, "Temperatura"))];
        t.range_enable = 1;
        t.range_from = 1;
        t.range_to = 5;
        std::strcpy(t.unit, "%");
        dialog_script::run run;
        run.look(c.choose).press(vqxw::IDOK).press(vqxw::IDCANCEL);
        dialog_script script{run};
        vqxw::message_box_script boxes;
        // Neither register is an input register or a bit of one, so no line is locked and each
        // case can use whichever it wants.
        const bool ok = DeviceModbusEditSet(nullptr, map, mbdt_positions(map, {"Temperatura", "Pompa"}));
        EXPECT_EQ(ok, c.message == 0);
        if (c.message != 0) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, mbdt_text(c.message));
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
            c.expect(map);
        }
    }
}

// The dialog opens with the current value and returns the accepted text, not a number: blanks are
// trimmed and a comma becomes a point, so " 2,5 " comes back as "2.5".
TEST(ModbusWriteDialog, ShowsTheRegisterAndChecksTheValue)
{
    using W = CModbusUniversalSaveDlg;
    // Both limits belong to the range, so "10" passes and "10.5" does not. With a range, text that
    // is no number, such as "1e", gets the range message.
    modbus_universal_reg_t ranged = mbdt_reg("Zadana", 40, kModbusReadHolding, kModbusTypeFloat);
    std::strcpy(ranged.description, "Temperatura zadana");
    ranged.range_enable = 1;
    ranged.range_from = 0;
    ranged.range_to = 10;
    // Without a range, whole numbers are checked against what 32 bits can hold: 4294967295 passes,
    // 4294967296 is refused, and a negative number is allowed.
    const modbus_universal_reg_t free_reg = mbdt_reg("Licznik", 41, kModbusReadHolding, 3);
    struct {
        const modbus_universal_reg_t *reg;
        const char *typed; // nullptr: the current value left as shown
        unsigned message;
        const char *value;
    } cases[] = {
        {&ranged, "10", 0, "10"},
        {&ranged, " 2,5 ", 0, "2.5"},
        {&ranged, nullptr, 0, "7.5"},
        {&ranged, "10.5", vqxw::IDS_MODBUS_VALUE_RANGE, ""},
        {&ranged, "10,5", vqxw::IDS_MODBUS_VALUE_RANGE, ""},
        {&ranged, "-0.1", vqxw::IDS_MODBUS_VALUE_RANGE, ""},
        {&ranged, "  ", vqxw::IDS_MODBUS_NO_VALUE, ""},
        {&free_reg, "123456", 0, "123456"},
        {&free_reg, "-5", 0, "-5"},
        {&free_reg, "4294967295", 0, "4294967295"},
        // Without a range nothing else would stop these.
        {&free_reg, "2.5", vqxw::IDS_MODBUS_NOT_A_NUMBER, ""},
        {&free_reg, "abc", vqxw::IDS_MODBUS_NOT_A_NUMBER, ""},
        {&free_reg, "4294967296", vqxw::IDS_MODBUS_NOT_A_NUMBER, ""},
        {&ranged, "1e", vqxw::IDS_MODBUS_VALUE_RANGE, ""},
    };
    for (const auto &c : cases) {
        // A null pointer cannot be built into a trace message, so the case that types nothing gets
        // a label.
        SCOPED_TRACE(c.typed != nullptr ? c.typed : "(as shown)");
        dialog_script::run run;
        run.look([&c](vqxw::dialog &d) {
            EXPECT_EQ(d.Control<QLineEdit>(W::IDC_NAME)->text(), QString::fromUtf8(c.reg->name));
            EXPECT_TRUE(d.Control<QLineEdit>(W::IDC_NAME)->isReadOnly());
            EXPECT_EQ(d.Control<QLineEdit>(W::IDC_DESCRIPTION)->text(), QString::fromUtf8(c.reg->description));
            EXPECT_EQ(d.Control<QLineEdit>(W::IDC_VALUE)->text(), QStringLiteral("7.5"));
            // The label shows the limits with three places each and stays empty for a register
            // without a range.
            EXPECT_EQ(d.Control<QLabel>(W::IDC_RANGE)->text(),
                      c.reg->range_enable != 0 ? QStringLiteral("<0.000; 10.000>") : QString());
        });
        // Without typing, OK takes the value the dialog was opened with, "7.5", which lies inside
        // the range.
        if (c.typed != nullptr)
            run.fill(W::IDC_VALUE, QString::fromUtf8(c.typed));
        run.press(vqxw::IDOK).press(vqxw::IDCANCEL);
        dialog_script script{run};
        vqxw::message_box_script boxes;
        std::string value = "unchanged";
        const bool ok = DeviceModbusWriteValue(nullptr, *c.reg, "7.5", &value);
        EXPECT_EQ(ok, c.message == 0);
        if (c.message != 0) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, mbdt_text(c.message));
            // The mask picks the icon bits out of the message box type, so the check does not
            // depend on the buttons.
            EXPECT_EQ(boxes.boxes()[0].type & 0xf0u, vqxw::MB_ICONWARNING);
            // A refusal followed by Cancel must leave the caller's string alone, as the starting
            // text shows.
            EXPECT_EQ(value, "unchanged");
        } else {
            EXPECT_EQ(value, c.value);
        }
    }
}
