// The device list page of the basic sheet and the store behind it: a device added through the
// sheet, edited (its id kept, a renamed parent's tunnelled devices following it), deleted
// after the questions of its place (connection point, alarm output) with the configuration's
// cascade, and a store that checks everything before it writes.
#include <gtest/gtest.h>

#include <QPushButton>

#include <string>
#include <vector>

#include "controls/report_ctrl.h"
#include "devcfg/device_list_page.h"
#include "devcfg/device_sheet.h"
#include "devcfg_test_support.h"
#include "srvcfg/config_pages.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// The configuration of these tests: a converter with a device tunnelled through it, a device
// that is an alarm output's, a plain device, and two devices the list leaves out.
void devlist_config(CSiteConfig &c)
{
    devtest_fill(c, {
                        {"device/10", "name", "Konwerter"}, {"device/10", "type", "I7188E"},
                        {"device/10", "path", "inet:10.0.0.7"}, {"device/10", "id", "3"},
                        {"device/11", "name", "Piec"}, {"device/11", "type", "K480"},
                        {"device/11", "path", "device:Konwerter/COM2"}, {"device/11", "id", "4"},
                        {"device/11", "interval", "30"},
                        {"device/12", "name", "Modem"}, {"device/12", "type", "GSM"},
                        {"device/12", "path", "serial:/dev/ttyUSB0"}, {"device/12", "id", "7"},
                        {"device/13", "name", "Hala"}, {"device/13", "type", "NOWY_TYP"},
                        {"device/13", "path", "demo:"}, {"device/13", "id", "8"},
                        {"device/14", "name", "Licznik"}, {"device/14", "type", "CUMULATIVE"},
                        {"device/15", "name", "Stanowisko"}, {"device/15", "type", "CAL_AERO"},
                        {"alarm/out/1", "id", "1"}, {"alarm/out/1", "name", "SMS"},
                        {"alarm/out/1", "type", "GSM"}, {"alarm/out/1", "device_id", "7"},
                        {"alarm/action/100", "type", "var"}, {"alarm/action/100", "alarm_name", "Za gorąco"},
                        {"alarm/action/100/out_cfg/1", "cfg_id", "1"},
                    });
}

// A sheet holding only the list page, as the basic sheet carries it.
struct devlist_sheet {
    explicit devlist_sheet(CSiteConfig &config) : sheet(1, QStringLiteral("Konfiguracja serwera"))
    {
        page = new CDialogConfigSiteDevices(&config, nullptr);
        sheet.AddPage(page);
    }
    // A step of the outer run that selects the row of that name.
    std::function<void(vqxw::dialog &)> select(const char *name)
    {
        return [this, name](vqxw::dialog &) { devtest_select_row(*page->List(), name); };
    }
    vqxw::property_sheet sheet;
    CDialogConfigSiteDevices *page;
};

std::vector<std::string> devlist_names(CDialogConfigSiteDevices &page)
{
    std::vector<std::string> out;
    CReportCtrl *list = page.List();
    for (int row = 0; row < list->GetRowCount(); row++) {
        const int item = list->GetItemFromRow(row);
        out.push_back(list->GetItemText(item, 0) + "|" + list->GetItemText(item, 1));
    }
    return out;
}

} // namespace

TEST(DeviceListPage, IsTheBasicSheetsPageAndListsTheDevicesSortedByName)
{
    ASSERT_TRUE(SrvCfgPageMaker(CDialogConfigSiteDevices::IDD));
    CSiteConfig config;
    devlist_config(config);
    std::unique_ptr<vqxw::property_page> made(SrvCfgPageMaker(CDialogConfigSiteDevices::IDD)({&config, nullptr}));
    ASSERT_NE(dynamic_cast<CDialogConfigSiteDevices *>(made.get()), nullptr);
    EXPECT_EQ(made->windowTitle(), QStringLiteral("Urządzenia"));

    devlist_sheet s(config);
    std::vector<std::string> names;
    bool edit_enabled = true, delete_enabled = true, edit_after = false, delete_after = false;
    std::string selected;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &d) {
                                       names = devlist_names(*s.page);
                                       edit_enabled = d.Control<QPushButton>(CDialogConfigSiteDevices::IDC_EDIT)->isEnabled();
                                       delete_enabled = d.Control<QPushButton>(CDialogConfigSiteDevices::IDC_DELETE)->isEnabled();
                                   })
                                   .look(s.select("Modem"))
                                   .look([&](vqxw::dialog &d) {
                                       selected = s.page->GetSelectedSection();
                                       delete_after = d.Control<QPushButton>(CDialogConfigSiteDevices::IDC_DELETE)->isEnabled();
                                       edit_after = d.Control<QPushButton>(CDialogConfigSiteDevices::IDC_EDIT)->isEnabled();
                                   })
                                   .press(vqxw::IDCANCEL)};
    s.sheet.DoModal();
    // The counters and the calibration station are edited elsewhere; a kind missing from the
    // table shows its type.
    EXPECT_EQ(names, (std::vector<std::string>{"Hala|NOWY_TYP", "Konwerter|ICPCON I7188E", "Modem|Modem GSM",
                                               "Piec|TOVRAN K480"}));
    EXPECT_FALSE(edit_enabled);
    EXPECT_FALSE(delete_enabled);
    EXPECT_EQ(selected, "12");
    EXPECT_TRUE(delete_after);
    // Without the general page of the device sheet, adding and editing stay disabled.
    EXPECT_EQ(edit_after, DeviceSheetAvailable());
}

TEST(DeviceListPage, AddsEditsAndRenamesThroughTheSheet)
{
    devtest_general_guard general;
    CSiteConfig config;
    devlist_config(config);
    devlist_sheet s(config);
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .press(CDialogConfigSiteDevices::IDC_ADD)
            .look(s.select("Konwerter"))
            .press(CDialogConfigSiteDevices::IDC_EDIT)
            .look(s.select("Piec"))
            .press(CDialogConfigSiteDevices::IDC_EDIT)
            .press(vqxw::IDOK),
        // A K480 on "demo:": the general page alone, Finish.
        devtest_general("K480", "Nowy", 0, 0, "demo:").press(vqxw::ID_WIZFINISH),
        // The converter renamed.
        vqxw::dialog_script::run()
            .fill(devtest_general_page::IDC_NAME, QStringLiteral("Bramka"))
            .press(vqxw::ID_WIZFINISH),
        // The tunnelled device cancelled: nothing changes.
        vqxw::dialog_script::run().fill(devtest_general_page::IDC_NAME, QStringLiteral("Inny")).press(vqxw::IDCANCEL),
    };
    EXPECT_EQ(s.sheet.DoModal(), vqxw::IDOK);
    ASSERT_EQ(script.dialogs().size(), 4u);
    for (const auto &shown : script.dialogs())
        EXPECT_TRUE(shown.missing.isEmpty()) << shown.dialog.toStdString();
    EXPECT_TRUE(boxes.boxes().empty());

    // The new device: its section, the next id, its name, kind and path.
    const cfg_node_t *added = config.FindDevice("Nowy");
    ASSERT_NE(added, nullptr);
    EXPECT_STREQ(cfg_get_value(config.Tree(), added, "type"), "K480");
    EXPECT_STREQ(cfg_get_value(config.Tree(), added, "path"), "demo:");
    EXPECT_STREQ(cfg_get_value(config.Tree(), added, "id"), "9");
    // The converter keeps its id and section; the device through it follows the new name and
    // keeps its own keys.
    EXPECT_EQ(devtest_value(config, "device/10", "name"), "Bramka");
    EXPECT_EQ(devtest_value(config, "device/10", "id"), "3");
    EXPECT_EQ(devtest_value(config, "device/11", "path"), "device:Bramka/COM2");
    EXPECT_EQ(devtest_value(config, "device/11", "name"), "Piec");
    EXPECT_EQ(devtest_value(config, "device/11", "interval"), "30");
    EXPECT_EQ(devlist_names(*s.page).size(), 5u);
}

TEST(DeviceListPage, DeleteAsksByThePlaceOfTheDevice)
{
    struct delete_case {
        const char *name;
        const char *device;
        std::vector<int> answers;
        std::vector<unsigned> asked; // the texts' ids, in order
        std::vector<const char *> gone;
        std::vector<const char *> kept;
    };
    const delete_case cases[] = {
        {"a plain device: 1558 only", "Hala", {vqxw::IDYES}, {1558}, {"Hala"}, {"Piec", "Modem"}},
        {"a plain device, No", "Hala", {vqxw::IDNO}, {1558}, {}, {"Hala"}},
        {"a connection point: 1496, then the cascade", "Konwerter", {vqxw::IDYES}, {1496}, {"Konwerter", "Piec"}, {"Modem"}},
        {"a connection point, No", "Konwerter", {vqxw::IDNO}, {1496}, {}, {"Konwerter", "Piec"}},
        {"an alarm output's device: 1497, then 2985", "Modem", {vqxw::IDYES, vqxw::IDYES}, {1497, 2985}, {"Modem"}, {"Piec"}},
        {"an alarm output's device, No to 2985", "Modem", {vqxw::IDYES, vqxw::IDNO}, {1497, 2985}, {}, {"Modem"}},
        {"an alarm output's device, No to 1497", "Modem", {vqxw::IDNO}, {1497}, {}, {"Modem"}},
    };
    for (const delete_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        devlist_config(config);
        devlist_sheet s(config);
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look(s.select(c.device))
                                       .press(CDialogConfigSiteDevices::IDC_DELETE)
                                       .press(vqxw::IDOK)};
        s.sheet.DoModal();
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), c.asked.size());
        for (size_t i = 0; i < shown.size(); i++) {
            QString expected = vqxw::load_string(c.asked[i]);
            if (expected.contains(QStringLiteral("%s")))
                expected = vqxw::format_string(c.asked[i], c.device);
            EXPECT_EQ(shown[i].text.toStdString(), expected.toStdString()) << c.asked[i];
        }
        for (const char *name : c.gone)
            EXPECT_EQ(config.FindDevice(name), nullptr) << name;
        for (const char *name : c.kept)
            EXPECT_NE(config.FindDevice(name), nullptr) << name;
        // The output bound to a deleted device goes with its references.
        const bool modem_gone = config.FindDevice("Modem") == nullptr;
        EXPECT_EQ(cfg_find_node(config.Tree(), nullptr, "alarm/out/1") == nullptr, modem_gone);
        EXPECT_EQ(cfg_find_node(config.Tree(), nullptr, "alarm/action/100/out_cfg/1") == nullptr, modem_gone);
        std::vector<std::string> listed;
        for (const std::string &row : devlist_names(*s.page))
            listed.push_back(row.substr(0, row.find('|')));
        for (const char *name : c.gone)
            EXPECT_EQ(std::count(listed.begin(), listed.end(), name), 0) << name;
    }
}

TEST(DeviceListPage, StoreChecksEveryValueBeforeItWrites)
{
    const std::string long_text(512, 'x');
    struct store_case {
        const char *name;
        std::string device_name, path;
        unsigned box; // 0: stored
    };
    // (The key set's tree itself refuses keys and values of 512 characters; the sheet's own
    // fields are checked here.)
    const store_case cases[] = {
        {"stored", "Piec 2", "device:Konwerter/COM3", 0},
        {"a name too long", long_text, "device:Konwerter/COM3", 4728},
        {"a path too long", "Piec 2", "device:Konwerter/" + long_text, 4728},
    };
    for (const store_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        devlist_config(config);
        CConfigTree keys;
        cfg_set_string(keys.Tree(), nullptr, "address", "5");
        cfg_set_string(keys.Tree(), nullptr, "interval", "60");
        vqxw::message_box_script boxes;
        const bool stored = DeviceStore(config, true, "device/11", keys, c.path, "K480", c.device_name, "Piec");
        EXPECT_EQ(stored, c.box == 0);
        if (c.box != 0) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_TRUE(boxes.boxes()[0].text.startsWith(vqxw::load_string(c.box).section(QLatin1Char('%'), 0, 0)));
            // The section as it was.
            EXPECT_EQ(devtest_value(config, "device/11", "name"), "Piec");
            EXPECT_EQ(devtest_value(config, "device/11", "interval"), "30");
            EXPECT_EQ(devtest_value(config, "device/11", "path"), "device:Konwerter/COM2");
            EXPECT_EQ(devtest_value(config, "device/11", "address"), "<none>");
            continue;
        }
        // Every value replaced: the old keys that the key set lacks go, the id stays.
        EXPECT_EQ(devtest_value(config, "device/11", "name"), "Piec 2");
        EXPECT_EQ(devtest_value(config, "device/11", "interval"), "60");
        EXPECT_EQ(devtest_value(config, "device/11", "address"), "5");
        // A key set without "id" (not from a stored section): the next id.
        EXPECT_EQ(devtest_value(config, "device/11", "id"), "9");
    }
}

TEST(DeviceListPage, StoreGivesIdsAndSectionsOfTheirOwn)
{
    CSiteConfig config;
    devlist_config(config);
    CConfigTree keys;
    std::string first, second;
    // Two devices stored within one second get two sections and the next ids.
    ASSERT_TRUE(DeviceStore(config, false, "", keys, "demo:", "K480", "A", "", &first));
    ASSERT_TRUE(DeviceStore(config, false, "", keys, "demo:", "K480", "B", "", &second));
    EXPECT_NE(first, second);
    EXPECT_EQ(devtest_value(config, first.c_str(), "id"), "9");
    EXPECT_EQ(devtest_value(config, second.c_str(), "id"), "10");
    // A stored device without an id gets one on its next store; an edited one keeps its own
    // from its key set.
    devtest_fill(config, {{"device/20", "name", "Bez"}, {"device/20", "type", "K480"}});
    ASSERT_TRUE(DeviceStore(config, true, "device/20", keys, "demo:", "K480", "Bez", "Bez"));
    EXPECT_EQ(devtest_value(config, "device/20", "id"), "11");
    CConfigTree with_id;
    cfg_set_string(with_id.Tree(), nullptr, "id", "4");
    ASSERT_TRUE(DeviceStore(config, true, "device/11", with_id, "demo:", "K480", "Piec", "Piec"));
    EXPECT_EQ(devtest_value(config, "device/11", "id"), "4");
}
