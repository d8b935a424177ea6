// The general page of the device sheet: its lists without widgets, then the page in a sheet
// run by a dialog_script (kind, name, connection; the refusals and their boxes; the pages that
// follow it).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <string>
#include <vector>

#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_general_page.h"
#include "devcfg/device_kind.h"
#include "devcfg/device_path_pages.h"
#include "devkind_sheet_fixture.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using run = vqxw::dialog_script::run;

// Gives a kind's index in the DeviceKinds() array, the number the kind list carries as item data
// and ChooseKind takes. The subtraction is valid only while FindDeviceKind returns a pointer into
// that same array. An unknown key gives -1, the value Kind() also reports when nothing is chosen.
int general_row(const char *key)
{
    const device_kind_t *row = FindDeviceKind(key);
    return row != nullptr ? static_cast<int>(row - DeviceKinds()) : -1;
}

// Turns the listed rows back into model keys in list order, so a comparison checks order as well
// as membership and does not depend on positions in the table.
std::vector<std::string> general_keys(const CDeviceGeneralForm &form)
{
    std::vector<std::string> keys;
    for (int row : form.Kinds())
        keys.push_back(DeviceKinds()[row].model_key);
    return keys;
}

// Chooses the list entry whose item data is value, as the user's pick does.
void general_pick(vqxw::dialog &d, unsigned control, int value)
{
    // The lookup goes by item data, so a pick does not depend on the entry's text or position. A
    // failed ASSERT returns from this helper only: the script and the test carry on, and later
    // expectations may fail as a consequence.
    auto *list = d.Control<QComboBox>(control);
    ASSERT_NE(list, nullptr);
    const int index = list->findData(value);
    ASSERT_GE(index, 0) << "no entry " << value;
    // Qt emits currentIndexChanged here only when the index really changes, so picking the entry
    // that is already current triggers nothing on the page.
    list->setCurrentIndex(index);
}

// One device and one alarm output, so that a new device's name can collide with either sort of
// record. The last test also opens device/1 as the stored device.
const char kGeneralConfig[] = "/device/1\nname Kocioł\ntype K480\npath serial:/dev/ttyUSB0\nid 1\n"
                              "/alarm/out/1\nname Syrena\ntype ZT681\nid 1\n";

} // namespace

TEST(DeviceGeneralForm, FilterListsMatchingKindsAndKeepsTheChosenOne)
{
    CDeviceGeneralForm form;
    form.Load("", "", "", false);
    // With no filter and no kind chosen the list holds 111 rows. The same count is expected again
    // once the filter is cleared, so both numbers change together when the listed kinds do.
    EXPECT_EQ(form.Kinds().size(), 111u);
    EXPECT_EQ(form.Kind(), -1);
    EXPECT_TRUE(form.Connections().empty());

    // The filter is trimmed and upper-cased before it is kept: " serwis " becomes "SERWIS".
    // Passing "SERWIS" afterwards therefore counts as no change and returns false.
    EXPECT_TRUE(form.SetFilter(QStringLiteral(" serwis ")));
    EXPECT_EQ(form.Filter(), QStringLiteral("SERWIS"));
    EXPECT_EQ(general_keys(form), (std::vector<std::string>{"ZT548SER", "ZT702SER", "ZT704SER"}));
    EXPECT_FALSE(form.SetFilter(QStringLiteral("SERWIS"))) << "an unchanged filter does not refill";

    // The chosen kind stays listed whatever the filter; upper-casing takes Polish letters.
    form.ChooseKind(general_row("K480"));
    EXPECT_TRUE(form.SetFilter(QStringLiteral("wyświetlacz")));
    EXPECT_EQ(general_keys(form), (std::vector<std::string>{"K480", "ASC105", "CPOWER50", "DWK", "MML16R"}));
    EXPECT_EQ(form.Kind(), general_row("K480"));
    // Going from a filter to an empty one is a change, so this returns true; the refill must bring
    // back the full list without losing the chosen row.
    EXPECT_TRUE(form.SetFilter(QString()));
    EXPECT_EQ(form.Kinds().size(), 111u);
    EXPECT_EQ(form.Kind(), general_row("K480"));
}

TEST(DeviceGeneralForm, ConnectionListFollowsTheKindAndThePath)
{
    const struct {
        const char *kind;
        const char *path;
        // An earlier choice wins over the path. With inet:udps/4001 the path alone gives 8, but a
        // previous 2 stays 2 and leads to page 3186.
        int previous;       // a bit chosen before the refill (-1 none)
        // The bits come from the kind and not from the path: the ZT424 rows expect the same six
        // whatever path they are given.
        std::vector<unsigned> listed;
        int chosen;
        // Zero has two meanings: nothing is chosen, or the chosen connection needs no page. The
        // next field tells them apart, since it holds a path such as demo: only in the second
        // case.
        unsigned page;
        const char *pageless;
    } cases[] = {
        {"ZT424", "inet:udps/4001", -1, {1, 2, 4, 8, 64, 256}, 8, 3188, ""},
        {"ZT424", "inet:10.0.0.1/502", -1, {1, 2, 4, 8, 64, 256}, 4, 3191, ""},
        {"ZT424", "proxy:r/1/p", -1, {1, 2, 4, 8, 64, 256}, 256, 3192, ""},
        {"ZT424", "inet:udps/4001", 2, {1, 2, 4, 8, 64, 256}, 2, 3186, ""},
        // A bit the kind does not allow: nothing chosen.
        {"ZT424", "", 512, {1, 2, 4, 8, 64, 256}, -1, 0, ""},
        {"ZT414_K480", "demo:", -1, {1, 2, 64, 512}, 512, 0, "demo:"},
        {"ZT505", "ble:", -1, {1024}, 1024, 0, "ble:"},
        {"BACNET", "bacnet:1/10.0.0.1", -1, {2048}, 2048, 4623, ""},
        {"ZT512", "udps:5000", -1, {1, 2, 16, 256}, 16, 3189, ""},
        {"DOV2IDI", "incoming:9", -1, {4, 32}, 32, 3190, ""},
        {"VIV2UDO", "gprs_viv2udo:", -1, {1, 2, 4, 64, 128}, 128, 701, ""},
        {"FLOW", "device:Konwerter/COM1", -1, {64}, 64, 3187, ""},
        {"K480", "serial:/dev/ttyUSB0", -1, {1, 2, 64}, 1, 360, ""},
        {"NOWY", "serial:/dev/ttyUSB0", -1, {}, -1, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.path);
        CDeviceGeneralForm form;
        form.Load(c.kind, "", "", false);
        // This has to come before the fill, because the fill is where the earlier choice is
        // weighed against the path. Passing -1 leaves the decision to the path.
        form.ChooseConnection(c.previous);
        form.FillConnectionKinds(c.path);
        // For NOWY the list is empty, so the serial path that selects bit 1 for K480 selects
        // nothing here.
        EXPECT_EQ(form.Connections(), c.listed);
        EXPECT_EQ(form.GetConnectionKind(), c.chosen);
        EXPECT_EQ(form.ConnectionPageId(), c.page);
        EXPECT_EQ(form.PagelessPath(), c.pageless);
    }
}

TEST(DeviceGeneralForm, ValidateRefusesInOrderWithMessageAndField)
{
    const struct {
        const char *name;
        const char *kind;  // the stored kind key
        const char *stored; // the stored name
        const char *path;
        const char *typed;
        // Zero goes with two outcomes: the name was accepted, or the refusal came from the name
        // check, in which case by_name is set and no message id is given here.
        unsigned message;
        bool by_name;
        // The control the refusal belongs to, or 0 when the input passes.
        unsigned field;
    } cases[] = {
        {"no kind", "", "", "demo:", "Piec", vqxw::IDS_DEVICE_NO_KIND, false, CDialogConfigDeviceGeneral::IDC_KIND},
        {"a type not in the table", "STARY", "Piec", "demo:", "Piec", vqxw::IDS_DEVICE_NO_KIND, false,
         CDialogConfigDeviceGeneral::IDC_KIND},
        {"empty name", "ZT414_K480", "", "demo:", "  ", 0, true, CDialogConfigDeviceGeneral::IDC_NAME},
        {"a device's name", "ZT414_K480", "", "demo:", "Kocioł", 0, true, CDialogConfigDeviceGeneral::IDC_NAME},
        {"an output's name", "ZT414_K480", "", "demo:", "Syrena", 0, true, CDialogConfigDeviceGeneral::IDC_NAME},
        {"a forbidden character", "ZT414_K480", "", "demo:", "a/b", 0, true, CDialogConfigDeviceGeneral::IDC_NAME},
        // The stored name is not checked again, even one that would now be refused.
        {"stored name unchanged", "ZT414_K480", "Kocioł", "demo:", " Kocioł ", 0, false, 0},
        {"no connection", "ZT414_K480", "", "", "Piec", vqxw::IDS_DEVICE_NO_CONNECTION, false,
         CDialogConfigDeviceGeneral::IDC_CONNECTION},
        {"passes", "ZT414_K480", "", "demo:", " Piec 2 ", 0, false, 0},
    };
    // Only the configuration of this fixture is used, and the sheet is never run. All the cases
    // share it, while each gets a form of its own.
    devkind_sheet sheet(kGeneralConfig);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CDeviceGeneralForm form;
        // The form takes its connection from the stored path during Load: the passing rows reach
        // acceptance with demo: and no separate call to FillConnectionKinds.
        form.Load(c.kind, c.stored, c.path, true);
        // Section device/100 is not in the configuration, so both configured names belong to other
        // records. " Kocioł " still passes in the row where it is the stored name, because it is
        // compared after trimming.
        const CDeviceGeneralForm::refusal_t r =
            form.Validate(&sheet.config, "device/100", QString::fromUtf8(c.typed), false);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.by_name_check, c.by_name);
        EXPECT_EQ(r.field, c.field);
        if (!r.refused()) {
            // An accepted name is kept trimmed: " Piec 2 " becomes "Piec 2".
            EXPECT_EQ(form.Name(), QString::fromUtf8(c.typed).trimmed());
        }
    }
}

TEST(DeviceGeneralPage, NewDeviceFinishesOnThePageWhenNoPageFollows)
{
    devkind_sheet sheet(kGeneralConfig);
    vqxw::message_box_script boxes;
    std::vector<bool> buttons;
    // The script must exist before DoModal, which runs its steps in order. The kind is picked
    // first because the connection list is filled from it.
    vqxw::dialog_script script{run()
                                   .look([](vqxw::dialog &d) { general_pick(d, CDialogConfigDeviceGeneral::IDC_KIND, general_row("ZT414_K480")); })
                                   .fill(CDialogConfigDeviceGeneral::IDC_NAME, QStringLiteral(" Piec 1 "))
                                   .look([](vqxw::dialog &d) { general_pick(d, CDialogConfigDeviceGeneral::IDC_CONNECTION, 512); })
                                   .look([&](vqxw::dialog &d) {
                                       // The cast is unchecked; it holds because the dialog handed
                                       // to the step is the property sheet itself. The buttons are
                                       // read here, while the sheet is still open.
                                       auto &s = static_cast<vqxw::property_sheet &>(d);
                                       buttons = {s.Button(vqxw::ID_WIZBACK)->isEnabled(), s.Button(vqxw::ID_WIZNEXT)->isEnabled(),
                                                  s.Button(vqxw::ID_WIZFINISH)->isEnabled()};
                                   })
                                   .press(vqxw::ID_WIZFINISH)};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDOK);
    // Back, Next and Finish in that order. The general page is both first and last for this
    // choice, so only Finish is enabled.
    EXPECT_EQ(buttons, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(sheet.kind, "ZT414_K480");
    EXPECT_EQ(sheet.name, "Piec 1");
    // No path page was shown, so this is the pageless path that belongs to connection 512.
    EXPECT_EQ(sheet.path, "demo:");
    EXPECT_TRUE(sheet.checks.empty());
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(DeviceGeneralPage, RefusalsShowTheirBoxAndKeepThePage)
{
    // The first row lacks a connection as well as a kind, yet expects the message about the kind,
    // which shows that the kind is checked first.
    const struct {
        const char *name;
        int kind_row;    // -1: none picked
        const char *typed;
        int connection;  // -1: none picked
        unsigned message;
    } cases[] = {
        {"no kind", -1, "Piec", -1, vqxw::IDS_DEVICE_NO_KIND},
        {"empty name", general_row("ZT414_K480"), "", 512, vqxw::IDS_SRVCFG_NO_NAME},
        {"a device has the name", general_row("ZT414_K480"), "Kocioł", 512, vqxw::IDS_SRVCFG_DEVICE_NAME_EXISTS},
        {"no connection", general_row("ZT414_K480"), "Piec", -1, vqxw::IDS_DEVICE_NO_CONNECTION},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        devkind_sheet sheet(kGeneralConfig);
        vqxw::message_box_script boxes;
        // The steps are collected one by one because a row may leave out a pick. The lambdas hold
        // c by reference, which is sound since DoModal runs them within the same pass of the loop.
        run user;
        if (c.kind_row >= 0)
            user.look([&](vqxw::dialog &d) { general_pick(d, CDialogConfigDeviceGeneral::IDC_KIND, c.kind_row); });
        user.fill(CDialogConfigDeviceGeneral::IDC_NAME, QString::fromUtf8(c.typed));
        if (c.connection >= 0)
            user.look([&](vqxw::dialog &d) { general_pick(d, CDialogConfigDeviceGeneral::IDC_CONNECTION, c.connection); });
        // The refused Finish leaves the sheet open, so a Cancel must follow to end DoModal; this
        // is why the result is IDCANCEL.
        user.press(vqxw::ID_WIZFINISH).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(sheet.DoModal(), vqxw::IDCANCEL);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        // Must be an ASSERT, since the next line indexes the first box.
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
        // A refusal followed by Cancel leaves the sheet's path unset, even in the rows where a
        // connection was picked.
        EXPECT_TRUE(sheet.path.empty());
    }
}

TEST(DeviceGeneralPage, ChoicesBuildThePagesBehindAndANewKindDropsTheKeys)
{
    devkind_sheet sheet(kGeneralConfig);
    // A key left from before the kind is chosen; picking ZT424 must remove it.
    sheet.keys.SetString("", "address", "7", false);
    vqxw::message_box_script boxes;
    std::vector<int> at_inet, at_usb, at_k480;
    // Starts as true so that the later EXPECT_FALSE also fails if the step never runs.
    bool keys_after_kind = true;
    vqxw::dialog_script script{
        run()
            .look([&](vqxw::dialog &d) {
                general_pick(d, CDialogConfigDeviceGeneral::IDC_KIND, general_row("ZT424"));
                keys_after_kind = cfg_get_value_at(sheet.keys.Tree(), "", "address") != nullptr;
                general_pick(d, CDialogConfigDeviceGeneral::IDC_CONNECTION, 4);
                // FindPage gives a page's index, or -1 when it is absent. Here 3191 is at 1 and
                // 782 at 2, behind the general page at 0, which makes three pages.
                at_inet = {sheet.FindPage(3191), sheet.FindPage(782), sheet.GetPageCount()};
                general_pick(d, CDialogConfigDeviceGeneral::IDC_CONNECTION, 2);
                // Changing the connection swaps the page at index 1: 3191 is gone, 3186 takes its
                // place, and 782 stays at 2.
                at_usb = {sheet.FindPage(3191), sheet.FindPage(3186), sheet.FindPage(782), sheet.GetPageCount()};
                // A kind without a model page that allows USB keeps the connection.
                general_pick(d, CDialogConfigDeviceGeneral::IDC_KIND, general_row("K480"));
                // K480 drops page 782 but keeps 3186 at index 1, leaving two pages. The last
                // element is the state of Next, stored as 1 because a page still follows.
                at_k480 = {sheet.FindPage(3186), sheet.FindPage(782), sheet.GetPageCount(),
                           static_cast<vqxw::property_sheet &>(d).Button(vqxw::ID_WIZNEXT)->isEnabled()};
            })
            .fill(CDialogConfigDeviceGeneral::IDC_NAME, QStringLiteral("Czujnik"))
            .press(vqxw::ID_WIZNEXT)
            .fill(CDialogConfigDevicePathUSB::IDC_SERIAL, QStringLiteral("SN42"))
            .press(vqxw::ID_WIZFINISH)};
    EXPECT_EQ(sheet.DoModal(), vqxw::IDOK);
    EXPECT_FALSE(keys_after_kind);
    EXPECT_EQ(at_inet, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(at_usb, (std::vector<int>{-1, 1, 2, 3}));
    EXPECT_EQ(at_k480, (std::vector<int>{1, -1, 2, 1}));
    EXPECT_EQ(sheet.kind, "K480");
    EXPECT_EQ(sheet.name, "Czujnik");
    // The path is built from the serial typed on the USB page, so SN42 gives usb:SN42, and that
    // finished path is what the single recorded check received.
    EXPECT_EQ(sheet.path, "usb:SN42");
    EXPECT_EQ(sheet.checks, (std::vector<std::string>{"usb:SN42 alone"}));
    EXPECT_TRUE(boxes.boxes().empty());
}

TEST(DeviceGeneralPage, StoredDeviceShowsItsChoicesWithTheKindLocked)
{
    // STARY is not in the kind table, so both texts are empty and there is no connection page,
    // although its serial path gives K480 page 360. The lists are locked and the keys kept for it
    // all the same.
    const struct {
        const char *kind;
        const char *path;
        const char *shown_kind; // the kind list's text
        const char *shown_connection;
        unsigned connection_page;
    } cases[] = {
        {"ZT424", "inet:udps/4001", "TOVRAN ZT-424", "połączenie przychodzące UDP", 3188},
        {"ZT424", "inet:host/502", "TOVRAN ZT-424", "sieć TCP/IP", 3191},
        {"K480", "serial:/dev/ttyUSB0", "TOVRAN K480", "COM (port szeregowy)", 360},
        {"STARY", "serial:/dev/ttyUSB0", "", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        devkind_sheet sheet(kGeneralConfig);
        // Edit mode and the stored values are set before DoModal, because the page takes its
        // initial state from them.
        sheet.edit = true;
        sheet.section = "device/1";
        sheet.kind = c.kind;
        sheet.name = "Kocioł";
        sheet.path = c.path;
        sheet.keys.SetString("", "address", "7", false);
        vqxw::message_box_script boxes;
        QString kind_text, connection_text, name_text;
        // Both start as true, so the false expected below can only come from the script having
        // read the controls.
        bool kind_enabled = true, filter_enabled = true;
        vqxw::dialog_script script{run()
                                       .look([&](vqxw::dialog &d) {
                                           // The controls are read inside the step, while the
                                           // sheet is open, and copied into locals for the checks
                                           // after it closes.
                                           kind_text = d.Control<QComboBox>(CDialogConfigDeviceGeneral::IDC_KIND)->currentText();
                                           kind_enabled = d.Control<QComboBox>(CDialogConfigDeviceGeneral::IDC_KIND)->isEnabled();
                                           filter_enabled = d.Control<QLineEdit>(CDialogConfigDeviceGeneral::IDC_FILTER)->isEnabled();
                                           connection_text = d.Control<QComboBox>(CDialogConfigDeviceGeneral::IDC_CONNECTION)->currentText();
                                           name_text = d.Control<QLineEdit>(CDialogConfigDeviceGeneral::IDC_NAME)->text();
                                       })
                                       .press(vqxw::IDCANCEL)};
        sheet.DoModal();
        EXPECT_EQ(kind_text, QString::fromUtf8(c.shown_kind));
        EXPECT_EQ(connection_text, QString::fromUtf8(c.shown_connection));
        EXPECT_EQ(name_text, QStringLiteral("Kocioł"));
        EXPECT_FALSE(kind_enabled);
        EXPECT_FALSE(filter_enabled);
        EXPECT_EQ(sheet.connection_page, c.connection_page);
        // Opening a stored device keeps its keys.
        EXPECT_NE(cfg_get_value_at(sheet.keys.Tree(), "", "address"), nullptr);
    }
}
