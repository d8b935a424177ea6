// The MODBUS universal page on the device sheet: the register table with its group header rows,
// the buttons' enabling, deleting after the question, the device-type rule, the checks of
// finishing and what it writes into the device key set, and the register map file written and
// read back (a file that breaks the map's rules, or none at all, refused with the map kept).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "controls/controls_string_ids.h"
#include "controls/report_ctrl.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_modbus_page.h"
#include "devcfg/device_sheet.h"
#include "devcfg/modbus_dialog_windows.h"
#include "devmodel_page_run.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace {

// Five registers in three groups' worth of rows: "Hala" and "Kotłownia" by name, and the
// others (no group, and a group id no group has).
const devmodel_keys_t mbpage_stored = {
    {"modbus_address", "7"},          {"modbus_device_type", "0"},   {"modbus_float_bytes_order", "3"},
    {"modbus_int32_bytes_order", "9"}, {"group_count", "2"},          {"group_name0", "Kotłownia"},
    {"group_id0", "1"},               {"group_name1", "Hala"},       {"group_id1", "2"},
    {"modbus_record_count", "5"},
    {"modbus_name0", "T1"},           {"modbus_reg0", "10"},         {"modbus_type0", "4"},
    {"modbus_read_code0", "1"},       {"modbus_read_only0", "0"},    {"id_group0", "1"},
    {"scale_enable0", "1"},           {"scale_a0", "0.1"},           {"scale_b0", "-2.5"},
    {"modbus_unit0", "\xC2\xB0" "C"}, {"modbus_description0", "Temperatura wody"},
    {"modbus_name1", "P"},            {"modbus_reg1", "11"},         {"modbus_type1", "7"},
    {"id_group1", "2"},               {"filter_enable1", "1"},       {"filter_value1", "0.5"},
    {"modbus_name2", "Alarm"},        {"modbus_reg2", "5"},          {"modbus_type2", "3"},
    {"bit_number2", "3"},
    {"modbus_name3", "Pompa"},        {"modbus_reg3", "1"},          {"modbus_type3", "0"},
    {"modbus_read_code3", "2"},       {"id_group3", "9"},
    {"modbus_name4", "T2"},           {"modbus_reg4", "12"},         {"modbus_type4", "3"},
    {"id_group4", "1"},
};

// What a run leaves once the sheet has closed. An empty missing means that no scripted step was
// reported as missing and no dialog as unanswered, so a test checks it to know that its steps
// really ran.
struct mbpage_seen_t {
    int result = 0;
    // Copied from the box script before that script goes out of scope, in the order the boxes were
    // shown. Tests index it by position.
    std::vector<vqxw::message_box_script::shown> boxes;
    QString missing;
};

// The page on the sheet: the key set from rows, then look (on the shown page), "Zakończ" and
// Cancel should the sheet stay open; answers for the boxes in order.
// The sheet and the configuration it belongs to.
struct mbpage_sheet_t {
    // Declared before the sheet because the sheet is given a pointer to it: members are destroyed
    // in reverse order, so the configuration outlives the sheet. The caller owns both, which lets
    // a test read the sheet's key set after the run has returned.
    CSiteConfig config;
    devmodel_sheet_t held;
};

// Runs the sheet modally from start to end and returns what was seen. The rows go into the key set
// in order and a later row for the same key wins, so a test changes one stored value by appending
// a row to a copy of mbpage_stored. inner holds the runs of dialogs opened from the page, such as
// the register editors.
mbpage_seen_t mbpage_run(mbpage_sheet_t &on, const devmodel_keys_t &stored,
                         const std::function<void(CDialogConfigDeviceModbus &)> &look,
                         std::initializer_list<int> answers = {},
                         std::vector<vqxw::dialog_script::run> inner = {})
{
    CDialogConfigDevice &sheet = on.held.sheet;
    sheet.SetConfig(&on.config);
    sheet.SetSectionPath("device/99");
    // Filled before DoModal, since the page takes its first values from this key set.
    for (const auto &[key, value] : stored)
        cfg_set_string(sheet.DeviceKeys().Tree(), nullptr, key, value);
    // The sheet opens on its general page, and Next brings up the MODBUS page. The steps added
    // below therefore find that page shown.
    auto run = devtest_general("MODBUS_UNIVERSAL", "Sterownik", 0, CDialogConfigDeviceModbus::IDD,
                               "inet:10.0.0.7")
                   .press(vqxw::ID_WIZNEXT);
    // The captured reference stays valid because DoModal returns before this function does. A
    // failed ASSERT_NE leaves only this lambda: the failure is recorded, look is skipped and the
    // run goes on to its closing steps.
    run.look([&look](vqxw::dialog &d) {
        auto *page = d.findChild<CDialogConfigDeviceModbus *>();
        ASSERT_NE(page, nullptr);
        // An empty function is allowed, for a run that only opens and finishes.
        if (look)
            look(*page);
    });
    // Finish closes the sheet with IDOK when the page accepts its values, and then Cancel has
    // nothing left to close. When the page refuses, the sheet stays open and Cancel ends it, so
    // IDCANCEL in the result means that finishing was refused.
    run.press(vqxw::ID_WIZFINISH).press(vqxw::IDCANCEL);
    // The sheet's own run comes first and the inner ones follow, matching the order in which the
    // dialogs open. The script and the box answers must both exist before DoModal starts.
    vqxw::dialog_script script{run};
    for (vqxw::dialog_script::run &r : inner)
        script.push(std::move(r));
    vqxw::message_box_script boxes(answers);
    mbpage_seen_t seen;
    seen.result = sheet.DoModal();
    // Goes through every dialog of the run, the inner ones too, so a missing control in an editor
    // fails the test just as one on the page does.
    for (const auto &shown : script.dialogs()) {
        seen.missing += shown.missing.join(QLatin1Char(','));
        if (shown.unanswered)
            seen.missing += QStringLiteral(" unanswered ") + shown.dialog;
    }
    seen.boxes = boxes.boxes();
    return seen;
}

// The rows as "name|register|unit|type|A|B|filter|image|description", header rows as their title.
std::vector<std::string> mbpage_rows(const CDialogConfigDeviceModbus &page)
{
    // Walks the rows as displayed and translates each to its item, because an item's index need
    // not be its place in the table. The order of the result is therefore what the user sees.
    std::vector<std::string> rows;
    const CReportCtrl *list = page.List();
    for (int row = 0; row < list->GetRowCount(); row++) {
        const int item = list->GetItemFromRow(row);
        // Header rows carry negative item data, which is how they are told from register rows. A
        // header whose image is not 0 gets a suffix, so a lost icon makes the comparison fail.
        if (list->GetItemData(item) < 0) {
            rows.push_back(list->GetItemText(item, 0) + (list->GetItemImage(item, 0) == 0 ? "" : " (no icon)"));
            continue;
        }
        std::string line = list->GetItemText(item, 0);
        // Column 0 is already in the line, and columns 1 to 8 follow. Column 7 shows an icon and
        // not text, so its image index is written instead.
        for (int c = 1; c < 9; c++)
            line += "|" + (c == 7 ? std::to_string(list->GetItemImage(item, 7)) : list->GetItemText(item, c));
        rows.push_back(line);
    }
    return rows;
}

// Selects these rows (by name; header rows by their title) as the user's clicks do.
void mbpage_select(CDialogConfigDeviceModbus &page, std::initializer_list<const char *> names)
{
    // Starts from an empty selection and then adds row by row. Matching is on the text of column
    // 0, so a group and a register of the same name would both be selected, and a name with no row
    // selects nothing without any error.
    CReportCtrl *list = page.List();
    list->ClearSelection();
    for (const char *name : names)
        for (int row = 0; row < list->GetRowCount(); row++)
            if (list->GetItemText(list->GetItemFromRow(row), 0) == name)
                list->SelectItems(row, row, true, true, false, true);
}

// The expected texts come from the same string table as the page's, so rewording a message does
// not break these tests.
std::string mbpage_text(unsigned id)
{
    return vqxw::load_string(id).toStdString();
}

std::string mbpage_buttons(CDialogConfigDeviceModbus &page)
{
    // One digit for each button in the order add, copy, edit, delete, 1 for enabled. "1000" means
    // that only adding is possible.
    std::string out;
    for (unsigned id : {CDialogConfigDeviceModbus::IDC_ADD, CDialogConfigDeviceModbus::IDC_COPY,
                        CDialogConfigDeviceModbus::IDC_EDIT, CDialogConfigDeviceModbus::IDC_DELETE})
        out += page.Control<QPushButton>(id)->isEnabled() ? '1' : '0';
    return out;
}

} // namespace

// The stored order T1, P, Alarm, Pompa, T2 must come out grouped. Headers go by group name, so
// "Hala" (id 2) stands before "Kotłownia" (id 1), registers go by name within a group, and those
// without a known group come last under the title for the others. Pompa's group id 9 belongs to no
// group, so it lands there beside Alarm, which has none.
TEST(DeviceModbusPage, TableGroupsRegistersUnderHeaderRows)
{
    mbpage_sheet_t held;
    std::vector<std::string> rows, bare;
    const mbpage_seen_t seen = mbpage_run(held, mbpage_stored, [&](CDialogConfigDeviceModbus &page) {
        rows = mbpage_rows(page);
        EXPECT_EQ(page.Control<QLineEdit>(CDialogConfigDeviceModbus::IDC_ADDRESS)->text(), "7");
        EXPECT_EQ(page.Control<QComboBox>(CDialogConfigDeviceModbus::IDC_DEVICE_TYPE)->currentIndex(), 0);
        EXPECT_EQ(page.Control<QComboBox>(CDialogConfigDeviceModbus::IDC_FLOAT_ORDER)->currentIndex(), 3);
        // The stored value 9 is no choice of this list, and the page falls back to the first one.
        // The float order above is within range and stays 3.
        EXPECT_EQ(page.Control<QComboBox>(CDialogConfigDeviceModbus::IDC_INT32_ORDER)->currentIndex(), 0);
        // Without groups the same registers have no header rows at all.
        page.m_map.Groups().clear();
        // Copied before the clear because the registers have to be inserted again: their places
        // were chosen with the groups present, and clearing the groups alone would leave them in
        // that order.
        std::vector<modbus_universal_reg_t> regs = page.m_map.Registers();
        page.m_map.Registers().clear();
        for (const modbus_universal_reg_t &r : regs)
            page.m_map.InsertRegister(r);
        // The table is not tied to the map, so it has to be filled again before its rows are read.
        page.FillList();
        for (const std::string &r : mbpage_rows(page))
            bare.push_back(r.substr(0, r.find('|')));
    });
    EXPECT_TRUE(seen.missing.isEmpty()) << seen.missing.toStdString();
    const std::string ro = std::to_string(CDialogConfigDeviceModbus::IMAGE_READ_ONLY);
    const std::string rw = std::to_string(CDialogConfigDeviceModbus::IMAGE_WRITABLE);
    // P has no modbus_read_only key and shows as read-only, while T1 stores "0" and shows as
    // writable. Scale and filter values appear only where their enable key is set, with a decimal
    // comma: the stored "-2.5" reads "-2,5". A bit register adds its bit to the register number,
    // as in "5 bit 3".
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "Hala",
                        "P|11||" + mbpage_text(vqxw::IDS_MODBUS_TYPE_FLOAT) + "|||0,5|" + ro + "|",
                        "Kotłownia",
                        "T1|10|\xC2\xB0" "C|" + mbpage_text(vqxw::IDS_MODBUS_TYPE_S16) + "|0,1|-2,5||" + rw +
                            "|Temperatura wody",
                        "T2|12||" + mbpage_text(vqxw::IDS_MODBUS_TYPE_U16) + "||||" + ro + "|",
                        mbpage_text(vqxw::IDS_MODBUS_OTHERS),
                        "Alarm|5 bit 3||" + mbpage_text(vqxw::IDS_MODBUS_TYPE_U16) + "||||" + ro + "|",
                        "Pompa|1||" + mbpage_text(vqxw::IDS_MODBUS_TYPE_COIL) + "||||" + ro + "|",
                    }));
    EXPECT_EQ(bare, (std::vector<std::string>{"Alarm", "P", "Pompa", "T1", "T2"}));
}

// Only selected registers count for copy, edit and delete. Header rows neither enable these
// buttons nor stop a register selected with them from doing so.
TEST(DeviceModbusPage, ButtonsFollowTheSelectedRegisters)
{
    struct case_t {
        std::initializer_list<const char *> selected;
        const char *buttons; // add, copy, edit, delete
    };
    const case_t cases[] = {
        {{}, "1000"},
        {{"Hala"}, "1000"},
        {{"Hala", "Kotłownia"}, "1000"},
        {{"P"}, "1111"},
        {{"Hala", "T2"}, "1111"},
    };
    mbpage_sheet_t held;
    std::vector<std::string> seen_buttons;
    const mbpage_seen_t seen = mbpage_run(held, mbpage_stored, [&](CDialogConfigDeviceModbus &page) {
        for (const case_t &c : cases) {
            mbpage_select(page, c.selected);
            seen_buttons.push_back(mbpage_buttons(page));
        }
        // "Kopiuj" with a header row first in the table (though selected last) and "Edytuj" on
        // a header row alone open no editor and change nothing.
        mbpage_select(page, {"T2", "Hala"});
        // The header "Hala" stands above T2 in the table, so the first selected row is not a
        // register although T2 was selected first.
        page.Control<QPushButton>(CDialogConfigDeviceModbus::IDC_COPY)->click();
        mbpage_select(page, {"Hala"});
        page.EditSelected();
        // Checked while the page is still open: a copy made by mistake would bring the count to 6.
        EXPECT_EQ(page.m_map.Registers().size(), 5u);
    });
    // No inner run is scripted here, so an editor that opened after all would be reported in this
    // text.
    EXPECT_TRUE(seen.missing.isEmpty()) << seen.missing.toStdString();
    // Fatal on purpose, because the loop below indexes seen_buttons by case. If the look step
    // never reached the page, the vector would be shorter.
    ASSERT_EQ(seen_buttons.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); i++)
        EXPECT_EQ(seen_buttons[i], cases[i].buttons) << i;
}

// The selection mixes a header with two registers. Selecting "Kotłownia" does not select its
// registers, so T1 survives and Yes takes the count from 5 to 3, while No leaves it at 5.
TEST(DeviceModbusPage, DeleteAsksWithTheNamesAndRemovesOnYes)
{
    struct case_t {
        int answer;
        const char *count; // modbus_record_count written
    };
    for (const case_t c : {case_t{vqxw::IDNO, "5"}, case_t{vqxw::IDYES, "3"}}) {
        SCOPED_TRACE(c.count);
        mbpage_sheet_t held;
        std::vector<std::string> after;
        // The run goes on to finish the sheet after the delete, so the key set read below holds
        // the map as it was after the answer.
        const mbpage_seen_t seen = mbpage_run(
            held, mbpage_stored,
            [&](CDialogConfigDeviceModbus &page) {
                mbpage_select(page, {"Kotłownia", "T2", "P"});
                page.Control<QPushButton>(CDialogConfigDeviceModbus::IDC_DELETE)->click();
                for (const std::string &r : mbpage_rows(page))
                    after.push_back(r.substr(0, r.find('|')));
            },
            {c.answer});
        // Fatal, since the next check reads the first box.
        ASSERT_GE(seen.boxes.size(), 1u);
        // The names in the order of the rows.
        EXPECT_EQ(seen.boxes[0].text.toStdString(), mbpage_text(vqxw::IDS_MODBUS_DELETE_QUESTION) + "\nP, T2?");
        EXPECT_EQ(seen.result, vqxw::IDOK);
        EXPECT_EQ(devtest_value(held.held.sheet.DeviceKeys(), "", "modbus_record_count"), c.count);
        if (c.answer == vqxw::IDYES) {
            // The groups stay; "Hala" has no register left, so it has no header.
            EXPECT_EQ(after, (std::vector<std::string>{"Kotłownia", "T1", mbpage_text(vqxw::IDS_MODBUS_OTHERS),
                                                       "Alarm", "Pompa"}));
            // A group lives on in the map without registers even though the table shows no header
            // for it.
            EXPECT_EQ(devtest_value(held.held.sheet.DeviceKeys(), "", "group_count"), "2");
            // The remaining registers are numbered again without gaps: T1 stays 0, Alarm becomes 1
            // and Pompa 2.
            EXPECT_EQ(devtest_value(held.held.sheet.DeviceKeys(), "", "modbus_name0"), "T1");
            EXPECT_EQ(devtest_value(held.held.sheet.DeviceKeys(), "", "modbus_name2"), "Pompa");
        }
    }
}

// Choosing the DA-605 type forces one float order and locks the list. The forced order replaces
// the user's choice for good, as going back to the standard type unlocks the list without bringing
// the former order back.
TEST(DeviceModbusPage, DeviceTypeLocksTheFloatOrder)
{
    mbpage_sheet_t held;
    mbpage_run(held, mbpage_stored, [&](CDialogConfigDeviceModbus &page) {
        auto *type = page.Control<QComboBox>(CDialogConfigDeviceModbus::IDC_DEVICE_TYPE);
        auto *order = page.Control<QComboBox>(CDialogConfigDeviceModbus::IDC_FLOAT_ORDER);
        EXPECT_TRUE(order->isEnabled());
        // The stored order is 3, so the change to kModbusOrderCdab can only come from the type's
        // rule.
        type->setCurrentIndex(kModbusDeviceDa605);
        EXPECT_EQ(order->currentIndex(), kModbusOrderCdab);
        EXPECT_FALSE(order->isEnabled());
        type->setCurrentIndex(kModbusDeviceStandard);
        EXPECT_EQ(order->currentIndex(), kModbusOrderCdab);
        EXPECT_TRUE(order->isEnabled());
    });
    // The forced order is also what finishing writes, although the type is standard again by then.
    EXPECT_EQ(devtest_value(held.held.sheet.DeviceKeys(), "", "modbus_float_bytes_order"), "2");
    // A stored DA-605 opens locked too.
    devmodel_keys_t da605 = mbpage_stored;
    // Appended after the stored "0", so this row wins. The stored float order is still 3, which
    // shows that the lock overrides it on opening as well.
    da605.push_back({"modbus_device_type", "1"});
    mbpage_sheet_t again;
    mbpage_run(again, da605, [&](CDialogConfigDeviceModbus &page) {
        EXPECT_EQ(page.Control<QComboBox>(CDialogConfigDeviceModbus::IDC_FLOAT_ORDER)->currentIndex(), kModbusOrderCdab);
        EXPECT_FALSE(page.Control<QComboBox>(CDialogConfigDeviceModbus::IDC_FLOAT_ORDER)->isEnabled());
    });
}

// Finishing checks in a fixed order: the registers, the address, then the device type, with the
// map written only after all three pass. The valid addresses are 1 to 247, and the cases stand on
// both sides of each bound.
TEST(DeviceModbusPage, FinishChecksThePageAndWritesTheMap)
{
    struct case_t {
        const char *name;
        const char *address;       // typed
        const char *device_type;   // stored
        bool empty;                // every register deleted first
        unsigned refused;          // the message, 0 none
        const char *written_address; // modbus_address after
    };
    const case_t cases[] = {
        {"no register", "7", "0", true, vqxw::IDS_MODBUS_NO_REGISTERS, "7"},
        {"address 0", "0", "0", false, vqxw::IDS_MODBUS_ADDRESS_RANGE, "7"},
        {"address 248", "248", "0", false, vqxw::IDS_MODBUS_ADDRESS_RANGE, "7"},
        {"address empty", "", "0", false, vqxw::IDS_MODBUS_ADDRESS_RANGE, "7"},
        {"address 1", "1", "0", false, 0, "1"},
        {"address 247", "247", "0", false, 0, "247"},
        // The address passed is written before the device type is refused.
        {"no device type", "12", "5", false, vqxw::IDS_MODBUS_NO_DEVICE_TYPE, "12"},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        devmodel_keys_t stored = mbpage_stored;
        // Overrides the type in mbpage_stored. "5" matches no entry of the type list, which leaves
        // the page without a chosen type.
        stored.push_back({"modbus_device_type", c.device_type});
        mbpage_sheet_t held;
        // Not const, because the delete question is taken out of the boxes below. The single Yes
        // answers that question in the case that empties the map.
        mbpage_seen_t seen = mbpage_run(
            held, stored,
            [&](CDialogConfigDeviceModbus &page) {
                page.Control<QLineEdit>(CDialogConfigDeviceModbus::IDC_ADDRESS)->setText(QString::fromLatin1(c.address));
                if (c.empty) {
                    // Selects the header rows too; the deletion passes over them and takes the
                    // registers.
                    page.List()->SelectAll();
                    page.DeleteRegisters();
                }
            },
            {vqxw::IDYES});
        // The emptiness test matters: if the question never came, erasing the first element of an
        // empty vector would be undefined behaviour.
        if (c.empty && !seen.boxes.empty())
            seen.boxes.erase(seen.boxes.begin()); // the question before the delete
        // Checked for refused and accepted cases alike. A refused address leaves the stored "7",
        // while the case without a device type already shows the typed "12".
        EXPECT_EQ(devtest_value(held.held.sheet.DeviceKeys(), "", "modbus_address"), c.written_address);
        if (c.refused != 0) {
            EXPECT_EQ(seen.result, vqxw::IDCANCEL);
            // Exactly one box: the first failed check ends the finishing, so a later one does not
            // add its own message.
            ASSERT_EQ(seen.boxes.size(), 1u);
            EXPECT_EQ(seen.boxes[0].text.toStdString(), mbpage_text(c.refused));
            // Shows that the map was not written. A written map would have P at number 0 and would
            // spell scale values with nine decimals, while this is still T1's "0.1" as stored.
            EXPECT_EQ(devtest_value(held.held.sheet.DeviceKeys(), "", "scale_a0"), "0.1");
            continue;
        }
        EXPECT_EQ(seen.result, vqxw::IDOK);
        EXPECT_TRUE(seen.boxes.empty());
        // The map in map order, renumbered, with the settings as the page shows them.
        const std::vector<std::pair<const char *, const char *>> keys = {
            {"modbus_record_count", "5"}, {"modbus_name0", "P"},        {"modbus_name1", "T1"},
            {"scale_a1", "0.100000000"},  {"scale_b1", "-2.500000000"}, {"modbus_name2", "T2"},
            {"modbus_name3", "Alarm"},    {"bit_number3", "3"},         {"modbus_name4", "Pompa"},
            {"modbus_read_code4", "2"},   {"id_group4", "9"},           {"filter_value0", "0.500000000"},
            {"group_count", "2"},         {"group_name0", "Kotłownia"}, {"group_id1", "2"},
            {"modbus_device_type", "0"},  {"modbus_float_bytes_order", "3"}, {"modbus_int32_bytes_order", "0"}};
        for (const auto &[key, value] : keys)
            EXPECT_EQ(devtest_value(held.held.sheet.DeviceKeys(), "", key), value) << key;
    }
}

// One page exports its map, then a fresh page imports that file and three bad ones. A refused file
// must leave the page's own register, settings and lock state untouched.
TEST(DeviceModbusPage, MapFileRoundTripAndRefusedFiles)
{
    vqx_test::temp_dir dir("mbpage");
    const std::filesystem::path file = dir.path() / "mapa.vqa";
    std::vector<std::string> exported_rows;
    {
        // The export asks for the path in the "modbus" folder and writes the file.
        QString folder;
        // Takes the place of the file dialog, which the script could not answer. The flag tells
        // saving from opening, and the last argument is the folder offered at the start.
        device_modbus_map_file_dialog.set([&](QWidget *, bool save, const QString &start) {
            EXPECT_TRUE(save);
            folder = start;
            return QString::fromStdString(file.string());
        });
        devmodel_keys_t stored = mbpage_stored;
        // Type and int32 order differ from what the importing page holds, so the import can be
        // seen to have brought them.
        stored.push_back({"modbus_device_type", "1"});
        stored.push_back({"modbus_int32_bytes_order", "1"});
        mbpage_sheet_t held;
        mbpage_run(held, stored, [&](CDialogConfigDeviceModbus &page) {
            exported_rows = mbpage_rows(page);
            page.Control<QPushButton>(CDialogConfigDeviceModbus::IDC_EXPORT)->click();
        });
        // The function refers to a local of this block, so it must be removed before the block
        // ends.
        device_modbus_map_file_dialog.clear();
        EXPECT_TRUE(folder.endsWith(QStringLiteral("modbus"))) << folder.toStdString();
        // Fatal, because the file is the source of the broken copy and of the first case below.
        ASSERT_TRUE(std::filesystem::exists(file));
    }
    // A file that breaks the rules: a coil read as a 16-bit number.
    const std::filesystem::path bad = dir.path() / "zla.vqa";
    {
        std::string text = vqx_test::read_file(file);
        // Pompa is the only coil, so this finds its line. The newline in the search makes the
        // whole value match, and the 13 characters replaced stop just before it. The register then
        // claims type 3 but is still read as a coil.
        const size_t at = text.find("modbus_type 0\n");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, 13, "modbus_type 3");
        std::ofstream(bad) << text;
    }
    // A file the reader cannot take: a value longer than any it reads.
    const std::filesystem::path unreadable = dir.path() / "dlugi.vqa";
    // The temporary stream is closed at the end of the statement, so the content is on disk before
    // any page reads it.
    std::ofstream(unreadable) << "/modbus_reg/1\nmodbus_name " << std::string(3000, 'x') << "\n";
    struct case_t {
        const char *name;
        std::filesystem::path path;
        bool read;
        unsigned message; // of the refusal
    };
    // A missing file and a file that breaks the rules give the same message. Only a file the
    // reader gives up on has the read error, which names the path.
    const case_t cases[] = {
        {"the exported file", file, true, 0},
        {"a coil of a 16-bit type", bad, false, vqxw::IDS_MODBUS_FILE_NO_MAP},
        {"no file", dir.path() / "brak.vqa", false, vqxw::IDS_MODBUS_FILE_NO_MAP},
        {"unreadable", unreadable, false, vqxw::IDS_CONFIG_READ_ERROR},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, as it refers to that case's path, and cleared after the run
        // below.
        device_modbus_map_file_dialog.set([&](QWidget *, bool save, const QString &) {
            EXPECT_FALSE(save);
            return QString::fromStdString(c.path.string());
        });
        // A page with one register of its own, standard type, address 9.
        const devmodel_keys_t own = {{"modbus_address", "9"},    {"modbus_record_count", "1"},
                                     {"modbus_name0", "Własny"}, {"modbus_reg0", "3"},
                                     {"modbus_type0", "3"},      {"modbus_device_type", "0"}};
        mbpage_sheet_t held;
        std::vector<std::string> rows;
        bool float_locked = false;
        const mbpage_seen_t seen = mbpage_run(held, own, [&](CDialogConfigDeviceModbus &page) {
            page.Control<QPushButton>(CDialogConfigDeviceModbus::IDC_IMPORT)->click();
            rows = mbpage_rows(page);
            // The lock serves as a trace of the imported type: the page starts as standard and
            // unlocked, and only a DA-605 file locks it.
            float_locked = !page.Control<QComboBox>(CDialogConfigDeviceModbus::IDC_FLOAT_ORDER)->isEnabled();
        });
        device_modbus_map_file_dialog.clear();
        // Holds for the refused files too: the page still has its own register and a valid
        // address, so it can be finished.
        EXPECT_EQ(seen.result, vqxw::IDOK);
        // The slave address is never taken from a file.
        EXPECT_EQ(devtest_value(held.held.sheet.DeviceKeys(), "", "modbus_address"), "9");
        if (c.read) {
            EXPECT_TRUE(seen.boxes.empty());
            // Compares whole rows, so units, scales, filters, icons and group headers all have to
            // survive the trip through the file.
            EXPECT_EQ(rows, exported_rows);
            EXPECT_TRUE(float_locked);
            EXPECT_EQ(devtest_value(held.held.sheet.DeviceKeys(), "", "modbus_device_type"), "1");
            EXPECT_EQ(devtest_value(held.held.sheet.DeviceKeys(), "", "modbus_int32_bytes_order"), "1");
            EXPECT_EQ(devtest_value(held.held.sheet.DeviceKeys(), "", "modbus_record_count"), "5");
        } else {
            ASSERT_EQ(seen.boxes.size(), 1u);
            // This message is looked for inside the box's text, which may hold more than the
            // formatted sentence. The other refusal has to match exactly.
            if (c.message == vqxw::IDS_CONFIG_READ_ERROR)
                EXPECT_NE(seen.boxes[0].text.toStdString().find(
                              vqxw::format_text(vqxw::load_string(c.message), QString::fromStdString(c.path.string()))
                                  .toStdString()),
                          std::string::npos)
                    << seen.boxes[0].text.toStdString();
            else
                EXPECT_EQ(seen.boxes[0].text.toStdString(), mbpage_text(c.message));
            // The page has no groups, so its one register is the only row and there is no header.
            ASSERT_EQ(rows.size(), 1u);
            EXPECT_EQ(rows[0].substr(0, rows[0].find('|')), "Własny");
            EXPECT_FALSE(float_locked);
            EXPECT_EQ(devtest_value(held.held.sheet.DeviceKeys(), "", "modbus_record_count"), "1");
        }
    }
}

TEST(DeviceModbusPage, ExportChecksThePageFirst)
{
    // No register: the box, and no file dialog.
    bool asked = false;
    // Records that it was called and returns an empty path. It is set although no call is
    // expected, so that a wrong call shows up as a failed check.
    device_modbus_map_file_dialog.set([&](QWidget *, bool, const QString &) {
        asked = true;
        return QString();
    });
    // The address is out of range as well, but the missing registers are checked first, so both
    // boxes name those.
    const devmodel_keys_t none = {{"modbus_address", "300"}};
    mbpage_sheet_t held;
    const mbpage_seen_t seen = mbpage_run(held, none, [&](CDialogConfigDeviceModbus &page) { page.ExportMap(); });
    device_modbus_map_file_dialog.clear();
    EXPECT_FALSE(asked);
    // The export's box, then the finish's: the sheet stays.
    EXPECT_EQ(seen.result, vqxw::IDCANCEL);
    // One box from ExportMap and one from Finish: the two apply the same check independently.
    ASSERT_EQ(seen.boxes.size(), 2u);
    for (const auto &box : seen.boxes)
        EXPECT_EQ(box.text.toStdString(), mbpage_text(vqxw::IDS_MODBUS_NO_REGISTERS));
}

// Each case opens an editor from a button and then finishes the sheet, checking both the selection
// and the written numbers. After a change a register takes its place by group and name, so its
// number moves: the new "Nowy" has no group and falls between Alarm and Pompa as number 4, and T3,
// copied from T1, follows T2 as number 3.
TEST(DeviceModbusPage, EditorsChangeTheMapAndTheChangedRegisterStaysSelected)
{
    using edit = CModbusUniversalEditDlg;
    using set = CModbusUniversalEditSetDlg;
    // Captures by value, because the returned step runs long after this call has ended and its
    // arguments are gone.
    auto combo = [](unsigned id, int index) {
        return [id, index](vqxw::dialog &d) { d.Control<QComboBox>(id)->setCurrentIndex(index); };
    };
    // keys lists only what the case is about; other keys are not compared.
    struct case_t {
        const char *name;
        std::vector<const char *> selected; // rows selected before the button
        unsigned button;
        std::vector<vqxw::dialog_script::run> editor;
        const char *selected_after; // the selected row's name after, "" none
        devmodel_keys_t keys;       // written by "Zakończ" ("<none>": missing)
    };
    // In the editors' group lists index 0 means no group and index 2 is the second group, "Hala".
    // The single editor starts from the selected register when copying or editing. Adding does not
    // take over the selected register's group: P is in "Hala", yet the new one is not.
    std::vector<case_t> cases;
    // A new register: holding register 20, unsigned 16-bit, read separately.
    cases.push_back({"add", {"P"}, CDialogConfigDeviceModbus::IDC_ADD,
                     {vqxw::dialog_script::run()
                          .check(edit::IDC_PROTOCOL, true)
                          .fill(edit::IDC_REGISTER, QStringLiteral("20"))
                          .look(combo(edit::IDC_KIND, kModbusReadHolding))
                          .look(combo(edit::IDC_TYPE, 3))
                          .fill(edit::IDC_NAME, QStringLiteral("Nowy"))
                          .check(edit::IDC_SEPARATE, true)
                          .press(vqxw::IDOK)},
                     "Nowy",
                     {{"modbus_record_count", "6"}, {"modbus_name4", "Nowy"}, {"modbus_reg4", "20"},
                      {"modbus_read_code4", "1"}, {"separate_reading4", "1"}, {"log_enable4", "0"},
                      {"modbus_name5", "Pompa"}}});
    // A copy of T1 under another name: every field of T1, its group too.
    cases.push_back({"copy", {"T1"}, CDialogConfigDeviceModbus::IDC_COPY,
                     {vqxw::dialog_script::run()
                          .fill(edit::IDC_NAME, QStringLiteral("T3"))
                          .fill(edit::IDC_REGISTER, QStringLiteral("13"))
                          .press(vqxw::IDOK)},
                     "T3",
                     {{"modbus_record_count", "6"}, {"modbus_name3", "T3"}, {"modbus_reg3", "13"},
                      {"modbus_type3", "4"}, {"modbus_read_only3", "0"}, {"scale_b3", "-2.500000000"},
                      {"scale_a3", "0.100000000"}, {"id_group3", "1"}, {"log_enable3", "0"}}});
    // P renamed: it keeps its logging and moves to its place among the others by name.
    cases.push_back({"edit", {"P"}, CDialogConfigDeviceModbus::IDC_EDIT,
                     {vqxw::dialog_script::run()
                          .fill(edit::IDC_NAME, QStringLiteral("Ciśnienie"))
                          .look(combo(edit::IDC_GROUP, 0))
                          .press(vqxw::IDOK)},
                     "Ciśnienie",
                     {{"modbus_record_count", "5"}, {"modbus_name2", "Alarm"}, {"modbus_name3", "Ciśnienie"},
                      {"log_enable3", "1"}, {"id_group3", "0"}, {"filter_value3", "0.500000000"}}});
    // Two registers with the filter line on: both filtered, nothing selected after.
    cases.push_back({"set", {"T1", "T2"}, CDialogConfigDeviceModbus::IDC_EDIT,
                     {vqxw::dialog_script::run()
                          .check(set::IDC_CHANGE_FILTER, true)
                          .check(set::IDC_FILTER, true)
                          .fill(set::IDC_FILTER_VALUE, QStringLiteral("0,3"))
                          .press(vqxw::IDOK)},
                     "",
                     {{"modbus_name1", "T1"}, {"filter_enable1", "1"}, {"filter_value1", "0.300000000"},
                      {"modbus_name2", "T2"}, {"filter_enable2", "1"}, {"filter_value2", "0.300000000"}}});
    // With a bit register among them the filter line cannot be chosen; the group line moves
    // both into "Hala", where they take their places by name after P.
    cases.push_back({"set with a bit register", {"Alarm", "T2"}, CDialogConfigDeviceModbus::IDC_EDIT,
                     {vqxw::dialog_script::run()
                          .check(set::IDC_CHANGE_FILTER, true)
                          .check(set::IDC_FILTER, true)
                          .check(set::IDC_CHANGE_GROUP, true)
                          .look(combo(set::IDC_GROUP, 2))
                          .press(vqxw::IDOK)},
                     "",
                     {{"modbus_name0", "Alarm"}, {"id_group0", "2"}, {"filter_enable0", "0"},
                      {"modbus_name1", "P"}, {"modbus_name2", "T2"}, {"id_group2", "2"}, {"filter_enable2", "0"},
                      {"modbus_name3", "T1"}}});
    // The editor cancelled: nothing changes, the selection stays.
    cases.push_back({"cancelled", {"T1"}, CDialogConfigDeviceModbus::IDC_EDIT,
                     {vqxw::dialog_script::run().fill(edit::IDC_NAME, QStringLiteral("X")).press(vqxw::IDCANCEL)},
                     "T1",
                     {{"modbus_record_count", "5"}, {"modbus_name1", "T1"}}});
    // A non-const reference, since the case's editor runs are moved into the sheet's run.
    for (case_t &c : cases) {
        SCOPED_TRACE(c.name);
        devmodel_keys_t stored = mbpage_stored;
        // Register 1 is P, the one renamed in the "edit" case. With its logging on, the test can
        // tell a kept value from the "0" a new register gets.
        stored.push_back({"log_enable1", "1"});
        mbpage_sheet_t held;
        // A value that no case expects, so a look step that never ran is not mistaken for an empty
        // selection.
        std::string selected_after = "?";
        const mbpage_seen_t seen = mbpage_run(
            held, stored,
            [&](CDialogConfigDeviceModbus &page) {
                // The same steps as mbpage_select, written out because that function takes an
                // initializer list and the names here are in a vector.
                CReportCtrl *list = page.List();
                list->ClearSelection();
                for (const char *name : c.selected)
                    for (int row = 0; row < list->GetRowCount(); row++)
                        if (list->GetItemText(list->GetItemFromRow(row), 0) == name)
                            list->SelectItems(row, row, true, true, false, true);
                // The editor is modal, so the click returns only after its scripted run has closed
                // it, and the selection read next is the one left by the edit.
                page.Control<QPushButton>(c.button)->click();
                const std::vector<size_t> now = page.SelectedRegisters();
                // The selected registers are given as indices into the map, which are valid only
                // until the map next changes, so the name is looked up at once.
                selected_after = now.size() == 1 ? page.m_map.Registers()[now[0]].name : now.empty() ? "" : "many";
            },
            {}, std::move(c.editor));
        EXPECT_TRUE(seen.missing.isEmpty()) << seen.missing.toStdString();
        // The streamed part is evaluated only when the check fails, that is, when there is a first
        // box to read.
        EXPECT_TRUE(seen.boxes.empty()) << seen.boxes[0].text.toStdString();
        EXPECT_EQ(seen.result, vqxw::IDOK);
        EXPECT_EQ(selected_after, c.selected_after);
        // Numbers here are those after the edit. In "set with a bit register" Alarm and T2 join P
        // in "Hala", giving Alarm 0, P 1, T2 2 and leaving T1 as 3.
        for (const auto &[key, value] : c.keys)
            EXPECT_EQ(devtest_value(held.held.sheet.DeviceKeys(), "", key), value) << key;
    }
}
