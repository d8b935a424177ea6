// The BACnet windows: "Edytuj" of the device page opening the object editor for one object and
// the set editor for several (the controls as the editors show them, what they write back into
// the key set, a refused OK), the table's click that changes only the tick it hits; the logging
// dialog's filter, ticks and period checks; the value-write dialog's fields and checks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <string>
#include <vector>

#include "bacnet_page_support.h"
#include "controls/report_ctrl.h"
#include "devcfg/bacnet_dialogs.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_bacnet_page.h"
#include "devcfg/device_sheet.h"
#include "devcfg/modbus_dialog_windows.h"
#include "devcfg/modbus_register_table.h"
#include "devmodel_page_run.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// Rows of the page for these keys: 0 "Hala", 1 the analog value 7, 2 "Pozostałe", 3 the analog
// input 8, 4 the binary input 9.
const devmodel_keys_t bacdlgt_stored = {
    {"bacnet_record_count", "3"}, {"id0", "7"},      {"type0", "2"},       {"bacnet_read_only0", "0"},
    {"id_group0", "1"},           {"id1", "8"},      {"type1", "0"},       {"id2", "9"},
    {"type2", "3"},               {"group_count", "1"}, {"group_name0", "Hala"}, {"group_id0", "1"}};

// Looks a control up by id and records a failure that names the id when it is missing. The
// expectation does not stop the caller, which gets the pointer as found, null included.
template <class T> T *bacdlgt_control(vqxw::dialog &d, unsigned id)
{
    T *c = d.Control<T>(id);
    EXPECT_NE(c, nullptr) << id;
    return c;
}

// What one run of the sheet leaves behind, copied out before the scripts that recorded it go out
// of scope.
struct bacdlgt_seen_t {
    int result = 0;
    std::vector<vqxw::message_box_script::shown> boxes;
    // In the order the dialogs closed, so an editor opened from the page comes before the sheet
    // itself.
    std::vector<vqxw::dialog_script::shown> dialogs;
};

// The page on the device sheet with the stored keys: act runs on the page, its dialogs take the
// runs given, then "Zakończ".
bacdlgt_seen_t bacdlgt_page(CDialogConfigDevice &sheet, CSiteConfig &config,
                            const std::function<void(CDialogConfigDeviceBacnet &, CReportCtrl &)> &act,
                            std::vector<vqxw::dialog_script::run> runs)
{
    sheet.SetConfig(&config);
    sheet.SetSectionPath("device/99");
    // The keys go in before DoModal because the page is reached with Next inside it and has to
    // find the objects already stored.
    for (const auto &[key, value] : bacdlgt_stored)
        cfg_set_string(sheet.DeviceKeys().Tree(), nullptr, key, value);
    auto run = devtest_general("X", "Nowy", 0, CDialogConfigDeviceBacnet::IDD, "bacnet:10.0.0.5")
                   .press(vqxw::ID_WIZNEXT)
                   .look([&](vqxw::dialog &d) {
                       // The action runs inside the modal sheet, between Next and Finish, so
                       // whatever dialogs it opens are nested in the sheet. If the page or its
                       // table is missing, the support function has already failed the test and
                       // the action is skipped.
                       const bacnet_page_shown_t shown = bacnet_page_shown(d);
                       if (shown.list != nullptr)
                           act(*shown.page, *shown.list);
                   })
                   .press(vqxw::ID_WIZFINISH)
                   .press(vqxw::IDCANCEL);
    // The sheet's own run must come first, since it is the first dialog to open. The other runs
    // follow in the order their dialogs open, which differs from the order in which they close.
    vqxw::dialog_script script{run};
    for (auto &r : runs)
        script.push(std::move(r));
    // Has to exist before DoModal so that boxes raised by the sheet or by a nested editor are
    // recorded and answered instead of waiting for a user.
    vqxw::message_box_script boxes;
    bacdlgt_seen_t seen;
    seen.result = sheet.DoModal();
    seen.boxes = boxes.boxes();
    seen.dialogs = script.dialogs();
    return seen;
}

// Selects the rows and presses "Edytuj" (when it is enabled).
std::function<void(CDialogConfigDeviceBacnet &, CReportCtrl &)> bacdlgt_edit(std::vector<int> rows, bool *enabled = nullptr)
{
    // Rows and pointer are captured by value because the function is called later, from inside the
    // sheet. A flag passed through `enabled` must therefore outlive that run.
    return [rows, enabled](CDialogConfigDeviceBacnet &page, CReportCtrl &list) {
        // Drops any row the page selected by itself, so the button acts on exactly the rows given:
        // one row leads to the object editor, several to the set editor.
        list.ClearSelection();
        for (int r : rows)
            list.SelectItem(r, true);
        // Brings the buttons in line with the selection just made in code; the enabled state read
        // below, and whether the click has any effect, depend on it.
        page.UpdateButtons();
        auto *edit = page.Control<QPushButton>(CDialogConfigDeviceBacnet::IDC_EDIT);
        ASSERT_NE(edit, nullptr);
        if (enabled != nullptr)
            *enabled = edit->isEnabled();
        // QPushButton ignores click() while disabled, so a selection that cannot be edited opens
        // no dialog. An enabled button runs the editor to its end before this call returns.
        edit->click();
    };
}

// One expected control state. The last two fields also decide which check is made, so they must
// suit the control's real class.
struct bacdlgt_state_t {
    unsigned control;
    bool enabled;
    int checked; // -1: not a check box
    // An empty string is a real expectation, an edit with nothing in it, while nullptr skips the
    // text check.
    const char *text; // nullptr: not an edit
};

// Looks at the controls' states.
std::function<void(vqxw::dialog &)> bacdlgt_expect(std::vector<bacdlgt_state_t> states)
{
    // The states are copied into the function because the script calls it long after the braced
    // list in the case table is gone.
    return [states](vqxw::dialog &d) {
        for (const bacdlgt_state_t &s : states) {
            QWidget *w = d.Control<QWidget>(s.control);
            // A missing control ends this look at once, as the lines below dereference it.
            ASSERT_NE(w, nullptr) << s.control;
            EXPECT_EQ(w->isEnabled(), s.enabled) << s.control;
            if (s.checked >= 0) {
                // The cast is unchecked: a row with `checked` of 0 or 1 must name a button such as
                // a check box, and likewise a row with a text must name a QLineEdit.
                EXPECT_EQ(static_cast<QAbstractButton *>(w)->isChecked(), s.checked == 1) << s.control;
            }
            if (s.text != nullptr) {
                EXPECT_EQ(static_cast<QLineEdit *>(w)->text(), QString::fromUtf8(s.text)) << s.control;
            }
        }
    };
}

using bacdlgt_E = CDialogBacnetEdit;
using bacdlgt_S = CDialogBacnetEditSet;

} // namespace

// Each case runs the whole sheet: an action on the page's table, the scripted answers of the
// editors it opens, then Finish. The checks look at the dialogs that ran, the boxes that appeared
// and the key set the page wrote, so they cover the path from stored keys to editor and back.
TEST(BacnetDialogs, PageEditOpensTheEditorsAndWritesWhatTheyReturn)
{
    using run = vqxw::dialog_script::run;
    // Starts as true so that the check after the loop can pass only if the header row case really
    // stored a disabled state here.
    bool edit_enabled = true;
    // Row numbers in the actions are rows of the page's table, headers included, while the digits
    // ending the keys count the stored objects. Row 3 is the analog input 8, stored under the
    // suffix 1. When an edit changes the order, the same object can be written back under another
    // suffix.
    const struct {
        const char *name;
        std::function<void(CDialogConfigDeviceBacnet &, CReportCtrl &)> act;
        std::vector<run> runs;
        // Listed as they close: in the calculator case the group dialog and the calculator come
        // before the editor that opened them, though the editor's run is the first in `runs`.
        std::vector<QString> dialogs; // classes run after the sheet
        std::vector<unsigned> boxes;
        // Only the keys named here are compared; others may change without failing the case.
        devmodel_keys_t keys; // after "Zakończ" ("<none>": missing)
    } cases[] = {
        {"one writable object: scaling on, decimals changed",
         bacdlgt_edit({1}),
         {run()
              .look(bacdlgt_expect({{bacdlgt_E::IDC_INSTANCE, true, -1, "7"},
                                    {bacdlgt_E::IDC_READ_ONLY, true, 0, nullptr},
                                    {bacdlgt_E::IDC_A, false, -1, ""},
                                    {bacdlgt_E::IDC_CALCULATE, false, -1, nullptr},
                                    {bacdlgt_E::IDC_RANGE, true, 0, nullptr},
                                    {bacdlgt_E::IDC_FROM, false, -1, ""},
                                    {bacdlgt_E::IDC_DECIMALS, true, -1, "3"}}))
              .look([](vqxw::dialog &d) {
                  EXPECT_EQ(d.windowTitle(), vqxw::load_string(vqxw::IDS_BACNET_EDIT_TITLE));
                  // The stored type 2 is shown as the analog value and cannot be changed. The
                  // states looked at just before show A and the calculator disabled; they open
                  // once scaling is ticked, which is why the script ticks it before filling A.
                  EXPECT_EQ(bacdlgt_control<QComboBox>(d, bacdlgt_E::IDC_TYPE)->currentText(),
                            vqxw::load_string(vqxw::IDS_BACNET_TYPE_AV));
                  EXPECT_FALSE(bacdlgt_control<QComboBox>(d, bacdlgt_E::IDC_TYPE)->isEnabled());
                  EXPECT_EQ(bacdlgt_control<QComboBox>(d, bacdlgt_E::IDC_GROUP)->currentText(), QStringLiteral("Hala"));
              })
              .check(bacdlgt_E::IDC_SCALE, true)
              .look(bacdlgt_expect({{bacdlgt_E::IDC_A, true, -1, ""}, {bacdlgt_E::IDC_CALCULATE, true, -1, nullptr}}))
              .fill(bacdlgt_E::IDC_A, QStringLiteral("2,5"))
              .fill(bacdlgt_E::IDC_DECIMALS, QStringLiteral("4"))
              .check(bacdlgt_E::IDC_RANGE, true)
              .fill(bacdlgt_E::IDC_FROM, QStringLiteral("-1"))
              .fill(bacdlgt_E::IDC_TO, QStringLiteral("40,5"))
              .press(vqxw::IDOK)},
         {QStringLiteral("CDialogBacnetEdit")},
         {},
         {{"id0", "7"}, {"scale_enable0", "1"}, {"scale_a0", "2.500000000"}, {"scale_b0", "0.000000000"},
          {"double_dec_pos0", "4"}, {"range0", "1"}, {"range_from0", "-1.000"}, {"range_to0", "40.500"},
          {"bacnet_read_only0", "0"}, {"id_group0", "1"}}},
        {"the editor's group dialog adds a group that stays; the calculator gives A and B",
         bacdlgt_edit({1}),
         {run()
              .check(bacdlgt_E::IDC_SCALE, true)
              .press(bacdlgt_E::IDC_GROUPS)
              .look([](vqxw::dialog &d) {
                  // This look comes after the nested group dialog has closed. The combo has gained
                  // "Biuro" as its third entry, and the object's own choice "Hala" has survived
                  // the refill. The calculator then maps 4..20 to 0..100: A = 100 / 16 = 6.25 and
                  // B = 0 - 4 * 6.25 = -25.
                  auto *combo = bacdlgt_control<QComboBox>(d, bacdlgt_E::IDC_GROUP);
                  EXPECT_EQ(combo->count(), 3);
                  EXPECT_EQ(combo->itemText(2), QStringLiteral("Biuro"));
                  EXPECT_EQ(combo->currentText(), QStringLiteral("Hala"));
              })
              .press(bacdlgt_E::IDC_CALCULATE)
              .look(bacdlgt_expect({{bacdlgt_E::IDC_A, true, -1, "6,25"}, {bacdlgt_E::IDC_B, true, -1, "-25"}}))
              .press(vqxw::IDOK),
          run()
              .fill(CDialogConfigDeviceModbusGroup::IDC_NAME, QStringLiteral("Biuro"))
              .press(CDialogConfigDeviceModbusGroup::IDC_ADD)
              .press(vqxw::IDOK),
          run()
              .fill(CModbusUniversalCalcHelpDlg::IDC_MEASURE_FROM, QStringLiteral("4"))
              .fill(CModbusUniversalCalcHelpDlg::IDC_MEASURE_TO, QStringLiteral("20"))
              .fill(CModbusUniversalCalcHelpDlg::IDC_RESULT_FROM, QStringLiteral("0"))
              .fill(CModbusUniversalCalcHelpDlg::IDC_RESULT_TO, QStringLiteral("100"))
              .press(vqxw::IDOK)},
         {QStringLiteral("CDialogConfigDeviceModbusGroup"), QStringLiteral("CModbusUniversalCalcHelpDlg"),
          QStringLiteral("CDialogBacnetEdit")},
         {},
         {{"group_count", "2"}, {"group_name1", "Biuro"}, {"id_group0", "1"}, {"scale_a0", "6.250000000"},
          {"scale_b0", "-25.000000000"}}},
        {"a binary input: read only and no decimals, which stay as they were",
         bacdlgt_edit({4}),
         {run()
              .look(bacdlgt_expect({{bacdlgt_E::IDC_READ_ONLY, false, 1, nullptr},
                                    {bacdlgt_E::IDC_RANGE, false, 0, nullptr},
                                    {bacdlgt_E::IDC_DECIMALS, false, -1, ""}}))
              .check(bacdlgt_E::IDC_FILTER, true)
              .fill(bacdlgt_E::IDC_COEFFICIENT, QStringLiteral("0,25"))
              .press(vqxw::IDOK)},
         {QStringLiteral("CDialogBacnetEdit")},
         {},
         {{"id2", "9"}, {"double_dec_pos2", "3"}, {"bacnet_read_only2", "1"}, {"filter_enable2", "1"},
          {"filter_value2", "0.250000000"}}},
        {"a refused OK keeps the editor, Cancel changes nothing",
         bacdlgt_edit({1}),
         {run().check(bacdlgt_E::IDC_SCALE, true).press(vqxw::IDOK).press(vqxw::IDCANCEL)},
         {QStringLiteral("CDialogBacnetEdit")},
         {vqxw::IDS_BACNET_NO_SCALING},
         {{"scale_enable0", "0"}, {"scale_a0", "<none>"}}},
        {"the ungrouped object put into the group moves before the others",
         bacdlgt_edit({3}),
         {run()
              .look([](vqxw::dialog &d) { bacdlgt_control<QComboBox>(d, bacdlgt_E::IDC_GROUP)->setCurrentIndex(1); })
              .press(vqxw::IDOK)},
         {QStringLiteral("CDialogBacnetEdit")},
         {},
         {{"id0", "7"}, {"id1", "8"}, {"id_group1", "1"}, {"id2", "9"}, {"id_group2", "0"}}},
        {"two objects: the set editor, read only fixed by the analog input",
         bacdlgt_edit({1, 3}),
         {run()
              .look(bacdlgt_expect({{bacdlgt_S::IDC_CHANGE_READ_ONLY, false, 0, nullptr},
                                    {bacdlgt_S::IDC_READ_ONLY, false, 1, nullptr},
                                    {bacdlgt_S::IDC_GROUP, false, -1, nullptr},
                                    {bacdlgt_S::IDC_FILTER, false, 0, nullptr},
                                    {bacdlgt_S::IDC_DECIMALS, false, -1, "3"}}))
              .look([](vqxw::dialog &d) {
                  // The set editor has a table of its own, built from the two selected objects and
                  // the headers of their groups.
                  auto *list = d.findChild<CReportCtrl *>(vqxw::dialog::ControlName(bacdlgt_S::IDC_LIST));
                  ASSERT_NE(list, nullptr);
                  std::vector<std::string> rows;
                  // Each row is reduced to the instance number of column 1 and the R/W image of
                  // column 4.
                  for (int i = 0; i < list->GetItemCount(); i++)
                      rows.push_back(list->GetItemText(i, 1) + "|" + bacnet_page_rw(*list, i, 4));
                  // Headers have neither a number nor an image, hence the bare "|". The analog
                  // value 7 is writable and the analog input 8 is read only, and that one fixed
                  // object is enough to disable the read-only line for the whole set.
                  EXPECT_EQ(rows, (std::vector<std::string>{"|", "7|R/W", "|", "8|R"}));
              })
              .press(vqxw::IDOK)
              .check(bacdlgt_S::IDC_CHANGE_DECIMALS, true)
              .fill(bacdlgt_S::IDC_DECIMALS, QStringLiteral("6"))
              .check(bacdlgt_S::IDC_CHANGE_FILTER, true)
              .check(bacdlgt_S::IDC_FILTER, true)
              .fill(bacdlgt_S::IDC_COEFFICIENT, QStringLiteral("0,5"))
              .press(vqxw::IDOK)},
         {QStringLiteral("CDialogBacnetEditSet")},
         {vqxw::IDS_BACNET_NO_OPTION},
         // Put back in order, the analog input goes after the binary one of the same (empty) name.
         {{"id0", "7"}, {"id1", "9"}, {"id2", "8"}, {"double_dec_pos0", "6"}, {"double_dec_pos1", "3"},
          {"double_dec_pos2", "6"}, {"filter_enable0", "1"}, {"filter_enable1", "0"}, {"filter_value2", "0.500000000"},
          {"bacnet_read_only0", "0"}}},
        {"the set editor's group line moves both objects into the group",
         bacdlgt_edit({3, 4}),
         {run()
              .check(bacdlgt_S::IDC_CHANGE_GROUP, true)
              .look([](vqxw::dialog &d) { bacdlgt_control<QComboBox>(d, bacdlgt_S::IDC_GROUP)->setCurrentIndex(1); })
              .press(vqxw::IDOK)},
         {QStringLiteral("CDialogBacnetEditSet")},
         {},
         {{"id_group0", "1"}, {"id_group1", "1"}, {"id_group2", "1"}, {"double_dec_pos1", "3"}}},
        {"a header row alone: no editor",
         bacdlgt_edit({0}, &edit_enabled),
         {},
         {},
         {},
         {{"bacnet_record_count", "3"}}},
        {"a double click toggles only the tick it hits and opens nothing",
         [](CDialogConfigDeviceBacnet &, CReportCtrl &list) {
             // Three double clicks on row 3, the analog input 8: on a check in column 1, in column
             // 0 beside the check, and on the check of column 0. Only the last may count. It
             // unticks the object, so two objects are written and the binary input 9 moves up to
             // suffix 1. A toggle by just one of the other clicks would tick it again and leave
             // three.
             for (const auto &[sub, flags] : {std::pair{1, RCHT_ONCHECK}, std::pair{0, 0u}, std::pair{0, RCHT_ONCHECK}}) {
                 CReportModel::notification n;
                 n.code = RCN_DBLCLICK;
                 n.item = 3;
                 n.subItem = sub;
                 n.hitFlags = flags;
                 // The notification is sent straight to the list's handler, so the test needs no
                 // mouse position. With no run supplied, an editor opening here would appear in
                 // the list of dialogs and fail the case.
                 list.Notify(n);
             }
         },
         {},
         {},
         {},
         {{"bacnet_record_count", "2"}, {"id1", "9"}, {"id2", "<none>"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        // A new sheet and configuration for each case keep the keys written by one from reaching
        // the next.
        devmodel_sheet_t held;
        // The runs are passed as a copy, which the helper may move from while the constant case
        // table stays intact.
        const bacdlgt_seen_t seen = bacdlgt_page(held.sheet, config, c.act, c.runs);
        // Finish must have closed the sheet. Had the page refused it, the Cancel that ends the
        // script would have given a different result.
        EXPECT_EQ(seen.result, vqxw::IDOK);
        std::vector<QString> dialogs;
        // The editors end before the sheet, which is the last.
        for (size_t i = 0; i + 1 < seen.dialogs.size(); i++) {
            // The bound is written as i + 1 < size because size() - 1 would wrap to a huge number
            // if no dialog had been recorded.
            dialogs.push_back(seen.dialogs[i].dialog);
            EXPECT_TRUE(seen.dialogs[i].missing.isEmpty()) << seen.dialogs[i].missing.join(',').toStdString();
            // An unanswered dialog is one for which no run was left, so an unexpected extra window
            // shows up here as well as in the class names.
            EXPECT_FALSE(seen.dialogs[i].unanswered);
        }
        EXPECT_EQ(dialogs, c.dialogs);
        // Box texts are turned back into string ids, which keeps the case table independent of the
        // wording.
        std::vector<unsigned> boxes;
        for (const auto &b : seen.boxes)
            for (unsigned id : {vqxw::IDS_BACNET_NO_SCALING, vqxw::IDS_BACNET_NO_OPTION})
                if (b.text == vqxw::load_string(id))
                    boxes.push_back(id);
        EXPECT_EQ(boxes, c.boxes);
        // A box with some other text matches neither id and would drop out of the list above;
        // comparing the totals catches it.
        EXPECT_EQ(seen.boxes.size(), c.boxes.size());
        // Values are compared in their stored form, not as typed: "2,5" for A is kept as
        // "2.500000000", "40,5" for the range as "40.500", and a B left empty as "0.000000000".
        // The refused and cancelled edit must leave "0" for scaling and no A at all.
        for (const auto &[key, value] : c.keys)
            EXPECT_EQ(devtest_value(held.sheet.DeviceKeys(), "", key), value) << key;
    }
    // The header-only case: "Edytuj" was disabled.
    EXPECT_FALSE(edit_enabled);
}

namespace {

// Four objects for the logging dialog, in an order that the `logged` expectations follow index by
// index. Just the second, "Temp hali", starts out logged.
std::vector<bacnet_map_object_t> bacdlgt_objects()
{
    std::vector<bacnet_map_object_t> out;
    // The texts are chosen for the filter "temp": "czujnik" has it only through its group's name,
    // "Temp hali" in its name, "drzwi" in the middle of its description and in capitals, and
    // "Wilgotnosc" nowhere.
    const struct {
        uint32_t instance;
        uint8_t type;
        const char *name, *description;
        uint16_t group;
        bool logged;
    } rows[] = {{3, 2, "czujnik", "", 1, false},
                {1, 0, "Temp hali", "", 0, true},
                {2, 0, "Wilgotnosc", "", 0, false},
                {4, 3, "drzwi", "aTEMPorary", 0, false}};
    for (const auto &r : rows) {
        bacnet_map_object_t o;
        o.instance = r.instance;
        o.type = r.type;
        o.name = r.name;
        o.description = r.description;
        o.group_id = r.group;
        o.log_enable = r.logged;
        out.push_back(o);
    }
    return out;
}

// Renders each visible row as its first column and the tick state of column 1: 0 is unticked and
// -1 a header without a tick. If the table is missing the result is empty, so the comparison in
// the caller fails.
std::vector<std::string> bacdlgt_log_rows(vqxw::dialog &d)
{
    auto *list = d.findChild<CReportCtrl *>(vqxw::dialog::ControlName(CDialogBacnetLog::IDC_LIST));
    std::vector<std::string> rows;
    if (list != nullptr)
        for (int i = 0; i < list->GetItemCount(); i++)
            rows.push_back(list->GetItemText(i, 0) + "|" + std::to_string(clientwin_test::report_cell_check(*list, i, 1)));
    return rows;
}

} // namespace

// Runs the dialog alone, without the sheet or the page, on objects built in code. Each case gives
// the device's present period and the steps, then the boxes, the period and the per-object flags
// expected afterwards.
TEST(BacnetDialogs, LoggingDialogFiltersTicksAndChecksThePeriod)
{
    using L = CDialogBacnetLog;
    using run = vqxw::dialog_script::run;
    // The id 1 matches the group of "czujnik"; the other three objects have group 0 and are listed
    // under the header "Pozostałe".
    const std::vector<bacnet_map_group_t> groups = {{"Temperatury", 1}};
    const struct {
        const char *name;
        // Greater than 0 means that the dialog opens with logging on. It also makes the loop below
        // clear the one flag set in advance.
        int device_period;
        run steps;
        std::vector<unsigned> boxes;
        int result;
        int period;
        std::vector<bool> logged;
    } cases[] = {
        {"logging off closes with period 0", 0,
         run().look(bacdlgt_expect({{L::IDC_LOGGING, true, 0, nullptr}, {L::IDC_PERIOD, false, -1, ""}}))
             .look([](vqxw::dialog &d) {
                 EXPECT_EQ(d.windowTitle(), QStringLiteral("Hala 1 - Ustawienia"));
                 // With logging off the table cannot be used, yet the flags are not lost: the
                 // result still has the second object logged although the period is 0.
                 EXPECT_FALSE(d.findChild<CReportCtrl *>(vqxw::dialog::ControlName(L::IDC_LIST))->isEnabled());
             })
             .press(vqxw::IDOK),
         {}, vqxw::IDOK, 0, {false, true, false, false}},
        {"the filter's objects ticked; 86401 refused, 86400 taken", 30,
         run().look(bacdlgt_expect({{L::IDC_LOGGING, true, 1, nullptr}, {L::IDC_PERIOD, true, -1, "30"}}))
             .fill(L::IDC_FILTER, QStringLiteral(" temp"))
             .look([](vqxw::dialog &d) {
                 // The filter ignores the space typed before "temp" and the case of letters. Three
                 // objects remain with both headers, and "Wilgotnosc" is hidden. The tick buttons
                 // pressed next act on the rows shown, so it stays unlogged in the result.
                 // Clearing the filter brings back all six rows, four objects and two headers.
                 EXPECT_EQ(bacdlgt_log_rows(d), (std::vector<std::string>{"Temperatury|-1", "czujnik|0",
                                                                          "Pozostałe|-1", "Temp hali|0",
                                                                          "drzwi|0"}));
             })
             .press(L::IDC_UNTICK_ALL)
             .press(L::IDC_TICK_ALL)
             .fill(L::IDC_FILTER, QString())
             .look([](vqxw::dialog &d) { EXPECT_EQ(bacdlgt_log_rows(d).size(), 6u); })
             .fill(L::IDC_PERIOD, QStringLiteral("86401"))
             .press(vqxw::IDOK)
             .fill(L::IDC_PERIOD, QStringLiteral("86400"))
             .press(vqxw::IDOK),
         {vqxw::IDS_BACNET_LOG_PERIOD}, vqxw::IDOK, 86400, {true, true, false, true}},
        {"logging on with nothing logged refused; a tick's click logs one", 0,
         run().check(L::IDC_LOGGING, true)
             .look(bacdlgt_expect({{L::IDC_PERIOD, true, -1, ""}}))
             .fill(L::IDC_PERIOD, QStringLiteral("60"))
             .press(L::IDC_UNTICK_ALL)
             .press(vqxw::IDOK)
             .look([](vqxw::dialog &d) {
                 // By now the first OK has been refused, because every tick was removed while
                 // logging was on. One object has to be ticked for the second OK to pass.
                 auto *list = d.findChild<CReportCtrl *>(vqxw::dialog::ControlName(L::IDC_LIST));
                 // Row 1 is "czujnik" under its group; a click beside the tick does nothing.
                 for (const auto &[sub, flags] : {std::pair{1, RCHT_ONCHECK}, std::pair{2, RCHT_ONCHECK}}) {
                     CReportModel::notification n;
                     n.code = RCN_CLICK;
                     n.item = 1;
                     n.subItem = sub;
                     n.hitFlags = flags;
                     // The first click ticks "czujnik" in column 1. If the second, in column 2,
                     // toggled it too, nothing would be logged and OK would be refused again.
                     list->Notify(n);
                 }
             })
             .press(vqxw::IDOK),
         {vqxw::IDS_BACNET_LOG_NONE}, vqxw::IDOK, 60, {true, false, false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bacnet_map_object_t> objects = bacdlgt_objects();
        // In the case that starts with a period no object is ticked at first, so the flags at its
        // end come from the tick buttons alone and not from the initial data.
        if (c.device_period > 0)
            objects[1].log_enable = false;
        // Both scripts must be in place before DoModal, which blocks until a scripted step closes
        // the dialog.
        vqxw::dialog_script script{c.steps};
        vqxw::message_box_script boxes;
        CDialogBacnetLog dialog(QStringLiteral("Hala 1"), objects, groups, c.device_period);
        EXPECT_EQ(dialog.DoModal(), c.result);
        // Stops the test here if the count is wrong, since the next line indexes the first record.
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        std::vector<unsigned> shown;
        // As in the page test, each box is identified by its text. The cases list them in the
        // order shown, one entry for each refused OK.
        for (const auto &b : boxes.boxes())
            for (unsigned id : {vqxw::IDS_BACNET_LOG_PERIOD, vqxw::IDS_BACNET_LOG_NONE})
                if (b.text == vqxw::load_string(id))
                    shown.push_back(id);
        EXPECT_EQ(shown, c.boxes);
        // Shows the upper limit from both sides: 86401 raised the box and kept the dialog open,
        // and 86400 was then accepted and returned.
        EXPECT_EQ(dialog.m_period, c.period);
        // All four objects come back, also those the filter had hidden or the user left unticked.
        // The size is asserted because entry 0 is read below.
        ASSERT_EQ(dialog.m_entries.size(), 4u);
        std::vector<bool> logged;
        for (const bacnet_map_log_entry_t &e : dialog.m_entries)
            logged.push_back(e.logged);
        EXPECT_EQ(logged, c.logged);
        // The entries keep the order of the objects passed in, so the first is still instance 3 of
        // type 2; the flags compared above depend on that order.
        EXPECT_EQ(dialog.m_entries[0].instance, 3u);
        EXPECT_EQ(dialog.m_entries[0].type, 2);
    }
}

// Two dialogs are run: one for an object with a range, which has to refuse two values before it
// takes the third, and one for the same object without a range.
TEST(BacnetDialogs, ValueWriteDialogShowsTheObjectAndChecksTheValue)
{
    using V = CDialogBacnetSave;
    bacnet_map_object_t o;
    o.name = "Nastawa";
    o.description = "Temperatura zadana";
    // The limits 5 and 30 are both shown to the user, as "<5.000; 30.000>", and applied to the
    // value when OK is pressed.
    o.range_enable = true;
    o.range_from = 5;
    o.range_to = 30;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([](vqxw::dialog &d) {
                                       EXPECT_EQ(d.windowTitle(), QStringLiteral("Zapis"));
                                       EXPECT_EQ(bacdlgt_control<QLineEdit>(d, V::IDC_NAME)->text(), QStringLiteral("Nastawa"));
                                       // The name is there for information; the value is the edit
                                       // that the script fills.
                                       EXPECT_TRUE(bacdlgt_control<QLineEdit>(d, V::IDC_NAME)->isReadOnly());
                                       EXPECT_EQ(bacdlgt_control<QLineEdit>(d, V::IDC_DESCRIPTION)->text(),
                                                 QStringLiteral("Temperatura zadana"));
                                       // The value given to the constructor is shown unchanged,
                                       // with its decimal comma.
                                       EXPECT_EQ(bacdlgt_control<QLineEdit>(d, V::IDC_VALUE)->text(), QStringLiteral("21,5"));
                                       EXPECT_EQ(bacdlgt_control<QLabel>(d, V::IDC_RANGE)->text(),
                                                 QStringLiteral("<5.000; 30.000>"));
                                   })
                                   .fill(V::IDC_VALUE, QStringLiteral(""))
                                   .press(vqxw::IDOK)
                                   .fill(V::IDC_VALUE, QStringLiteral("30,5"))
                                   .press(vqxw::IDOK)
                                   .fill(V::IDC_VALUE, QStringLiteral(" 22,5 "))
                                   .press(vqxw::IDOK),
                               vqxw::dialog_script::run().look([](vqxw::dialog &d) {
                                   // Run of the second dialog. Without a range the label is
                                   // present but empty.
                                   EXPECT_TRUE(bacdlgt_control<QLabel>(d, V::IDC_RANGE)->text().isEmpty());
                               })};
    // Records the boxes of both dialogs; the two expected ones are counted before the second
    // dialog is made.
    vqxw::message_box_script boxes;
    CDialogBacnetSave dialog(o, QStringLiteral("21,5"));
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    // The accepted text was " 22,5 ": the surrounding spaces are gone and the comma has become a
    // point.
    EXPECT_EQ(dialog.m_value, QStringLiteral("22.5"));
    ASSERT_EQ(boxes.boxes().size(), 2u);
    // The order follows the attempts: the empty value is refused first, then 30,5, which lies
    // above the limit of 30.
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_BACNET_NO_VALUE));
    EXPECT_EQ(boxes.boxes()[1].text, vqxw::load_string(vqxw::IDS_BACNET_OUT_OF_RANGE));
    o.range_enable = false;
    CDialogBacnetSave plain(o, QString());
    // The second run looks at the label and presses no button, so the dialog ends as cancelled and
    // its value stays as empty as it was given.
    EXPECT_EQ(plain.DoModal(), vqxw::IDCANCEL);
    EXPECT_EQ(plain.m_value, QString());
}
