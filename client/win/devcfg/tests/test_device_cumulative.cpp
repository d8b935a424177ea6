// Switched measurements: the set dialog's rules, the store into the device section, the
// dialog's rows for a count, and the page's list and delete questions.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <string>
#include <vector>

#include "controls/report_ctrl.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_cumulative.h"
#include "devcfg_test_support.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace {

// Two ZT821 modules (ids 1 and 3), one set and one sensor. The set counts 8 points but names only
// the fourth and the eighth, and carries an extra key that is no setting of the dialog. The
// sensor's path "device:Komora/1" runs through the set, so renaming or deleting the set concerns
// device/4 as well.
void cumul_config(CSiteConfig &config)
{
    devtest_fill(config, {{"device/1", "name", "Przekaźnik"},
                          {"device/1", "type", "ZT821"},
                          {"device/1", "id", "1"},
                          {"device/2", "name", "Komora"},
                          {"device/2", "type", "CUMULATIVE"},
                          {"device/2", "path", "demo:"},
                          {"device/2", "id", "2"},
                          {"device/2", "cumulative_switch_name", "Przekaźnik"},
                          {"device/2", "cumulative_var_name", "Piec/T1"},
                          {"device/2", "cumulative_input_count", "8"},
                          {"device/2", "input4", "Czwarty"},
                          {"device/2", "input8", "Ósmy"},
                          {"device/2", "extra", "zostaje"},
                          {"device/3", "name", "Zasilacz"},
                          {"device/3", "type", "ZT821"},
                          {"device/3", "id", "3"},
                          {"device/4", "name", "Czujnik"},
                          {"device/4", "type", "K480"},
                          {"device/4", "path", "device:Komora/1"},
                          {"device/4", "id", "4"}});
}

// Each pair holds the variable's name, which goes into the form and the keys, and then the text
// for display.
const cumulative_vars_t cumul_vars = {{"Piec/T1", QStringLiteral("Piec/T1")}, {"Piec/T2", QStringLiteral("Piec/T2")}};

} // namespace

TEST(DeviceCumulativeForm, RefusesWithTheFirstRuleBroken)
{
    // Message 0 means the form passes. The limits are tried from outside: counts 0 and 9 and times
    // 9 and 3601 are refused, while 3600 passes. Point names are compared without trailing blanks,
    // so "A" and "A " clash, but a leading blank counts and " A" is accepted. "Czujnik" is taken
    // by device/4, whereas "Komora" is allowed when it equals the name before the edit.
    struct {
        const char *name;
        const char *set_name, *before, *switch_name, *var, *count, *time;
        std::vector<const char *> inputs;
        unsigned message;
    } cases[] = {
        {"all well", "Nowy", "", "Przekaźnik", "Piec/T1", "2", "120", {"A", "B"}, 0},
        {"a blank name", "  ", "", "Przekaźnik", "Piec/T1", "2", "120", {"A", "B"}, vqxw::IDS_CUMULATIVE_NO_NAME},
        {"no module", "Nowy", "", "", "Piec/T1", "2", "120", {"A", "B"}, vqxw::IDS_CUMULATIVE_NO_SWITCH},
        {"no variable", "Nowy", "", "Przekaźnik", "", "2", "120", {"A", "B"}, vqxw::IDS_CUMULATIVE_NO_VARIABLE},
        {"count 9", "Nowy", "", "Przekaźnik", "Piec/T1", "9", "120", {"A", "B"}, vqxw::IDS_CUMULATIVE_INPUT_COUNT},
        {"count 0", "Nowy", "", "Przekaźnik", "Piec/T1", "0", "120", {}, vqxw::IDS_CUMULATIVE_INPUT_COUNT},
        {"time 9", "Nowy", "", "Przekaźnik", "Piec/T1", "2", "9", {"A", "B"}, vqxw::IDS_CUMULATIVE_SWITCH_TIME},
        {"time 3601", "Nowy", "", "Przekaźnik", "Piec/T1", "2", "3601", {"A", "B"}, vqxw::IDS_CUMULATIVE_SWITCH_TIME},
        {"time 10 and 3600 pass", "Nowy", "", "Przekaźnik", "Piec/T1", "1", "3600", {"A"}, 0},
        {"a blank point", "Nowy", "", "Przekaźnik", "Piec/T1", "2", "120", {"A", " "}, vqxw::IDS_CUMULATIVE_NO_INPUT_NAME},
        {"names apart by a trailing blank", "Nowy", "", "Przekaźnik", "Piec/T1", "2", "120", {"A", "A "},
         vqxw::IDS_CUMULATIVE_INPUT_NAMES_SAME},
        {"a leading blank passes", "Nowy", "", "Przekaźnik", "Piec/T1", "2", "120", {" A", "B"}, 0},
        {"another device's name", "Czujnik", "Komora", "Przekaźnik", "Piec/T1", "1", "120", {"A"},
         vqxw::IDS_CUMULATIVE_NAME_TAKEN},
        {"its own name kept", "Komora", "Komora", "Przekaźnik", "Piec/T1", "1", "120", {"A"}, 0},
    };
    CSiteConfig config;
    cumul_config(config);
    for (const auto &c : cases) {
        cumulative_form_t f;
        f.name = QString::fromUtf8(c.set_name);
        // Empty for a new set; for an edit it is the old name, which lets the set keep a name
        // already present in the configuration.
        f.name_before = c.before;
        f.switch_name = QString::fromUtf8(c.switch_name);
        f.var_name = c.var;
        f.count = QString::fromUtf8(c.count);
        f.time = QString::fromUtf8(c.time);
        for (const char *i : c.inputs)
            f.inputs.push_back(QString::fromUtf8(i));
        EXPECT_EQ(f.Validate(config), c.message) << c.name;
    }
}

TEST(DeviceCumulativeStore, ReplacesTheSectionOrLeavesItWhole)
{
    // The three blocks share this configuration and depend on their order: the second expects the
    // "Hala" and "P1" that the first has stored.
    CSiteConfig config;
    cumul_config(config);
    // An edit renamed: the keys replaced by the key set's, the attached device follows.
    {
        CConfigTree keys;
        for (const auto &[k, v] : std::vector<std::pair<const char *, const char *>>{
                 {"id", "2"}, {"path", "demo:"}, {"type", "CUMULATIVE"}, {"name", "Hala"}, {"input1", "P1"}, {"extra", "zostaje"}})
            cfg_set_string(keys.Tree(), nullptr, k, v);
        // The flag is false for an existing section and true for a new one; the last two arguments
        // are the new name and the old one. The old name is what finds the paths to change:
        // "device:Komora/1" becomes "device:Hala/1".
        ASSERT_TRUE(CumulativeStore(config, false, "device/2", keys, "Hala", "Komora"));
        EXPECT_EQ(devtest_value(config, "device/2", "name"), "Hala");
        EXPECT_EQ(devtest_value(config, "device/2", "input1"), "P1");
        // The section is replaced, not merged: input4 is gone because the key set lacks it, and
        // the extra key survives only because the key set carries it.
        EXPECT_EQ(devtest_value(config, "device/2", "input4"), "<none>");
        EXPECT_EQ(devtest_value(config, "device/2", "extra"), "zostaje");
        EXPECT_EQ(devtest_value(config, "device/2", "id"), "2");
        EXPECT_EQ(devtest_value(config, "device/4", "path"), "device:Hala/1");
    }
    // A name too long: refused before anything changes.
    {
        vqxw::message_box_script boxes;
        CConfigTree keys;
        cfg_set_string(keys.Tree(), nullptr, "type", "CUMULATIVE");
        // A value different from the stored "P1", so that a section touched before the refusal
        // would show.
        cfg_set_string(keys.Tree(), nullptr, "input1", "P9");
        EXPECT_FALSE(CumulativeStore(config, false, "device/2", keys, std::string(600, 'x'), "Hala"));
        EXPECT_EQ(devtest_value(config, "device/2", "input1"), "P1");
        EXPECT_EQ(devtest_value(config, "device/2", "name"), "Hala");
        ASSERT_EQ(boxes.boxes().size(), 1u);
    }
    // A new set: its own section with the next id.
    {
        // The section name is picked first and nothing is stored under it until CumulativeStore
        // runs. The key set has no id of its own; ids 1 to 4 are in use, so the store gives the
        // set 5.
        const std::string section = CumulativeNewSection(config);
        CConfigTree keys;
        cfg_set_string(keys.Tree(), nullptr, "type", "CUMULATIVE");
        cfg_set_string(keys.Tree(), nullptr, "path", "demo:");
        ASSERT_TRUE(CumulativeStore(config, true, section, keys, "Nowy", ""));
        EXPECT_EQ(devtest_value(config, section.c_str(), "id"), "5");
        EXPECT_EQ(devtest_value(config, section.c_str(), "type"), "CUMULATIVE");
        // With the section now filled, the next call has to come up with another one, or a second
        // new set would overwrite the first.
        EXPECT_NE(CumulativeNewSection(config), section);
    }
}

namespace {

// The page on a sheet of its own, with a look at it and then the given steps.
struct cumul_page_run {
    CSiteConfig config;
    cumul_page_run() { cumul_config(config); }
};

// Returns null when the dialog is not a property sheet or its active page is of another type, so
// callers have to check the result before using it.
CDialogConfigSiteCumulativeDevices *cumul_page(vqxw::dialog &d)
{
    auto *sheet = dynamic_cast<vqxw::property_sheet *>(&d);
    return sheet != nullptr ? dynamic_cast<CDialogConfigSiteCumulativeDevices *>(sheet->GetActivePage()) : nullptr;
}

// Joins the first columns of each row with "|", so point 1 reads "1:|Pomiar1". An empty list gives
// an empty vector.
std::vector<std::string> cumul_rows(CReportCtrl *list, int columns)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list->GetItemCount(); i++) {
        std::string row;
        for (int c = 0; c < columns; c++)
            row += (c != 0 ? "|" : "") + list->GetItemText(i, c);
        rows.push_back(row);
    }
    return rows;
}

} // namespace

TEST(DeviceCumulativeDialog, ShowsDefaultsAndRebuildsRowsForTheCount)
{
    CSiteConfig config;
    cumul_config(config);
    // A new set.
    {
        CDialogConfigCumulativeDevicesSelection dialog(config, cumul_vars);
        ASSERT_TRUE(dialog.CheckSources());
        vqxw::dialog_script::run run;
        run.look([](vqxw::dialog &d) {
            auto &dlg = static_cast<CDialogConfigCumulativeDevicesSelection &>(d);
            EXPECT_EQ(d.Control<QLineEdit>(1340)->text(), QStringLiteral("Zbiorcze"));
            EXPECT_EQ(d.Control<QLineEdit>(1343)->text(), QStringLiteral("120"));
            // Nothing was put into the form or the keys, so these are the dialog's own defaults:
            // eight points, each named after its number.
            EXPECT_EQ(cumul_rows(dlg.List(), 2),
                      (std::vector<std::string>{"1:|Pomiar1", "2:|Pomiar2", "3:|Pomiar3", "4:|Pomiar4", "5:|Pomiar5",
                                                "6:|Pomiar6", "7:|Pomiar7", "8:|Pomiar8"}));
        });
        // Enter in the count edit builds the rows again; the dialog stays open (Cancel ends it).
        run.fill(1342, QStringLiteral("2")).look([](vqxw::dialog &d) {
            auto &dlg = static_cast<CDialogConfigCumulativeDevicesSelection &>(d);
            // The key goes straight to the edit. sendEvent delivers it before returning, so the
            // event can live on the stack and the rows can be compared on the next line.
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(d.Control<QLineEdit>(1342), &enter);
            EXPECT_EQ(cumul_rows(dlg.List(), 2), (std::vector<std::string>{"1:|Pomiar1", "2:|Pomiar2"}));
        });
        run.press(vqxw::IDCANCEL);
        // The script has to exist before DoModal and outlive it, since the modal loop takes its
        // steps from it.
        vqxw::dialog_script script{run};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    }
    // An existing set lowered from 8 to 3: points 1-3 stored as shown, 4-8 stay in the keys.
    {
        // The form and the keys are filled by hand to stand for a stored set. Having name_before
        // equal to name is what lets OK accept "Komora", which device/2 already uses.
        CDialogConfigCumulativeDevicesSelection dialog(config, cumul_vars);
        dialog.m_form.name = QStringLiteral("Komora");
        dialog.m_form.name_before = "Komora";
        dialog.m_form.switch_name = QStringLiteral("Zasilacz");
        dialog.m_form.var_name = "Piec/T2";
        cfg_set_string(dialog.m_keys.Tree(), nullptr, "input4", "Czwarty");
        cfg_set_string(dialog.m_keys.Tree(), nullptr, "input8", "Ósmy");
        ASSERT_TRUE(dialog.CheckSources());
        vqxw::dialog_script::run run;
        run.look([](vqxw::dialog &d) {
            auto &dlg = static_cast<CDialogConfigCumulativeDevicesSelection &>(d);
            // Rows count from 0, so row 3 is point 4 and takes its name from input4.
            EXPECT_EQ(dlg.List()->GetItemText(3, 1), "Czwarty");
            EXPECT_EQ(d.Control<QComboBox>(1341)->currentText(), QStringLiteral("Zasilacz"));
            // Typed into the list only, before the count changes; the rebuild below must carry it
            // over instead of going back to "Pomiar1".
            dlg.List()->SetItemText(0, 1, "Pierwszy");
        });
        run.fill(1342, QStringLiteral("3")).look([](vqxw::dialog &d) {
            auto &dlg = static_cast<CDialogConfigCumulativeDevicesSelection &>(d);
            // Called directly here, where the new set above goes through the Enter key.
            dlg.RebuildInputRows();
            EXPECT_EQ(cumul_rows(dlg.List(), 2), (std::vector<std::string>{"1:|Pierwszy", "2:|Pomiar2", "3:|Pomiar3"}));
        });
        run.press(vqxw::IDOK);
        vqxw::dialog_script script{run};
        vqxw::message_box_script boxes;
        EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
        EXPECT_TRUE(boxes.boxes().empty());
        // OK writes input1 to input3 from the rows and leaves input4 and input8 alone, although
        // the count is now 3. The switch time was never set, so its default of 120 is stored, and
        // type and path come from the dialog itself.
        const std::vector<std::pair<const char *, const char *>> want = {
            {"input1", "Pierwszy"}, {"input3", "Pomiar3"}, {"input4", "Czwarty"}, {"input8", "Ósmy"},
            {"cumulative_input_count", "3"}, {"cumulative_switch_name", "Zasilacz"}, {"cumulative_var_name", "Piec/T2"},
            {"type", "CUMULATIVE"}, {"path", "demo:"}, {"name", "Komora"}, {"cumulative_switch_time", "120"}};
        for (const auto &[k, v] : want)
            EXPECT_EQ(devtest_value(dialog.m_keys, "", k), v) << k;
    }
}

TEST(DeviceCumulativeDialog, ClosesWithoutModulesOrVariables)
{
    // Each case takes away one source and keeps the other, so the box shown can only come from the
    // one that is absent. Without modules the configuration stays empty.
    struct {
        const char *name;
        bool with_modules;
        cumulative_vars_t vars;
        unsigned box;
    } cases[] = {
        {"no ZT821 module", false, cumul_vars, vqxw::IDS_CUMULATIVE_NO_SWITCHES},
        {"no variables on the site", true, {}, vqxw::IDS_CUMULATIVE_NO_VARIABLES},
    };
    for (const auto &c : cases) {
        CSiteConfig config;
        if (c.with_modules)
            cumul_config(config);
        CDialogConfigCumulativeDevicesSelection dialog(config, c.vars);
        vqxw::message_box_script boxes;
        // CheckSources shows the message itself and returns false. It is called before DoModal, so
        // the dialog is never run here.
        EXPECT_FALSE(dialog.CheckSources()) << c.name;
        ASSERT_EQ(boxes.boxes().size(), 1u) << c.name;
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.box)) << c.name;
    }
}

TEST(DeviceCumulativePage, ListsTheSetsAndAsksBeforeDeleting)
{
    // The answers are queued in the order the questions come. An attached sensor changes the first
    // question and brings further ones, so that case has three answers ready.
    struct {
        const char *name;
        bool attached;        // a sensor is attached through the set
        std::vector<int> answers;
        unsigned first_question;
        bool deleted;
    } cases[] = {
        {"nothing attached: one question", false, {vqxw::IDYES}, vqxw::IDS_DEVICE_DELETE, true},
        {"nothing attached, answered No", false, {vqxw::IDNO}, vqxw::IDS_DEVICE_DELETE, false},
        {"a sensor attached", true, {vqxw::IDYES, vqxw::IDYES, vqxw::IDYES}, vqxw::IDS_DEVICE_DELETE_PARENT, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        cumul_page_run r;
        // Moves the sensor off the set, so that no device path names "Komora" any more.
        if (!c.attached)
            cfg_set_string_at(r.config.Tree(), "device/4", "path", "demo:");
        vqxw::property_sheet sheet(0, QStringLiteral("Zaawansowane"));
        // The site is null: listing, selecting and deleting work on the configuration alone.
        sheet.AddPage(new CDialogConfigSiteCumulativeDevices(&r.config, nullptr));
        vqxw::dialog_script::run run;
        run.look([&c](vqxw::dialog &d) {
            auto *p = cumul_page(d);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(cumul_rows(p->List(), 2), std::vector<std::string>{"Komora|Przekaźnik"});
            // Checked before a row is selected, since the control is disabled while there is no
            // selection.
            EXPECT_FALSE(d.Control<QWidget>(1331)->isEnabled());
            p->List()->SelectItem(0, false);
            // The selected section is just the number, "2", while the configuration is read with
            // the full "device/2".
            EXPECT_EQ(p->GetSelectedSection(), "2");
            // Runs the questions inside this step, so their answers must be queued before DoModal
            // starts.
            p->OnDelete();
            EXPECT_EQ(p->List()->GetItemCount(), c.deleted ? 0 : 1);
        });
        run.press(vqxw::IDCANCEL);
        vqxw::dialog_script script{run};
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        sheet.DoModal();
        ASSERT_GE(boxes.boxes().size(), 1u);
        // The loaded text has a placeholder that the shown box has filled in, so only the part
        // before the first "%" is compared.
        EXPECT_TRUE(boxes.boxes()[0].text.startsWith(vqxw::load_string(c.first_question).section('%', 0, 0)));
        // The exact number of boxes is checked only for a set with nothing attached; otherwise the
        // first question alone is compared.
        if (!c.attached) {
            EXPECT_EQ(boxes.boxes().size(), 1u);
        }
        // The list was checked while the page was open; this checks that the section itself went,
        // or stayed after No.
        EXPECT_EQ(devtest_value(r.config, "device/2", "name"), c.deleted ? "<none>" : "Komora");
    }
}
