// The configuration wizard's mushroom-house devices: which devices a configuration gets for a
// number of halls (names taken by other devices or alarm outputs skipped, the converter and the
// thermohygrometer reused), and the page in the wizard: the number field's readings, nothing
// added while enough controllers are there, the device list's sheet opened on the new devices.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "controls/config_tree.h"
#include "devcfg/device_list_page.h"
#include "shell/config_wizard.h"
#include "shell/config_wizard_mushroom.h"
#include "site/site.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/site_sheet.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "vqx_test.h"
#include "wizard_host_fake.h"

namespace {

// One device as four texts, compared as a whole: the defaulted == serves both the search for new
// rows and the EXPECT_EQ on whole vectors, so a difference in any field makes another row.
struct mush_row {
    std::string type, name, path, address; // address "-" when none
    bool operator==(const mush_row &) const = default;
};

// Lets gtest print the rows as text when two vectors differ. It has to stay in the namespace of
// mush_row to be found by argument-dependent lookup.
std::ostream &operator<<(std::ostream &out, const mush_row &r)
{
    return out << r.type << " " << r.name << " " << r.path << " " << r.address;
}

// The devices of the configuration in name order (the section names are times).
std::vector<mush_row> mush_devices(const CSiteConfig &config)
{
    std::vector<mush_row> rows;
    cfg_iter_t it;
    // A configuration without devices gives an empty vector, which is what the case with the empty
    // text starts from.
    if (cfg_children_begin(config.Tree(), "device", &it))
        while (void *item = cfg_iter_next_item(&it)) {
            const cfg_node_t *node = static_cast<const cfg_node_t *>(item);
            // A key that is not there reads as "-", so the converter, stored without an address,
            // compares equal to a row written with "-".
            auto value = [&](const char *key) {
                const char *v = cfg_get_value(config.Tree(), node, key);
                return std::string(v != nullptr ? v : "-");
            };
            rows.push_back({value("type"), value("name"), value("path"), value("address")});
        }
    // The order is that of plain text, and expected rows must be written in it: "Hala 1", "Hala
    // 2", "Konwerter", "Meteo". A tenth hall would sort between "Hala 1" and "Hala 2".
    std::sort(rows.begin(), rows.end(), [](const mush_row &a, const mush_row &b) { return a.name < b.name; });
    return rows;
}

// A function of its own returning void, because ASSERT_EQ leaves by a plain return. A failed parse
// therefore ends only this helper; the calling test is marked failed but runs on.
void mush_parse(CSiteConfig &config, const char *text)
{
    ASSERT_EQ(cfg_parse_text(config.Tree(), text), 0);
}

} // namespace

TEST(ConfigWizardMushroom, TheDevicesAConfigurationGets)
{
    const std::string port = config_wizard_mushroom_port;
    struct mush_case {
        const char *name;
        const char *config;
        int controllers;
        bool zt652;
        // The rows expected beyond those of the starting configuration, in name order.
        std::vector<mush_row> added;
    };
    // The address follows the hall's number, not its place in the row: with "Hala 2" taken and 3
    // controllers wanted, the halls are 1, 3 and 4 at addresses 1, 3 and 4. The thermohygrometer
    // does the same, "Meteo" at 1 and "Meteo 1" at 2. Paths carry the converter's actual name, so
    // a reused "Bramka" or a renamed "Konwerter1" shows up in them.
    const mush_case cases[] = {
        {"an empty configuration", "", 2, true,
         {{"ZT620A", "Hala 1", "device:Konwerter/ZT620", "1"},
          {"ZT620A", "Hala 2", "device:Konwerter/ZT620", "2"},
          {"ZT426", "Konwerter", port, "-"},
          {"ZT652", "Meteo", "device:Konwerter/ZT652", "1"}}},
        {"hall 2's name used by a device of another kind", "/device/1\nname \"Hala 2\"\ntype K480\npath demo:\n", 3, false,
         {{"ZT620A", "Hala 1", "device:Konwerter/ZT620", "1"},
          {"ZT620A", "Hala 3", "device:Konwerter/ZT620", "3"},
          {"ZT620A", "Hala 4", "device:Konwerter/ZT620", "4"},
          {"ZT426", "Konwerter", port, "-"}}},
        {"the thermohygrometer's first name taken", "/device/1\nname Meteo\ntype K480\npath demo:\n", 0, true,
         {{"ZT426", "Konwerter", port, "-"}, {"ZT652", "Meteo 1", "device:Konwerter/ZT652", "2"}}},
        {"a converter there already",
         "/device/1\nname Bramka\ntype ZT426\npath serial:/dev/ttyUSB0\n/device/2\nname \"Hala 1\"\ntype ZT620A\npath "
         "device:Bramka/ZT620\naddress 1\n",
         2, true,
         {{"ZT620A", "Hala 2", "device:Bramka/ZT620", "2"}, {"ZT652", "Meteo", "device:Bramka/ZT652", "1"}}},
        {"a thermohygrometer on the converter already",
         "/device/1\nname Bramka\ntype ZT426\npath serial:/dev/ttyUSB0\n/device/2\nname Pogoda\ntype ZT652\npath "
         "device:Bramka/ZT652\n",
         1, true, {{"ZT620A", "Hala 1", "device:Bramka/ZT620", "1"}}},
        {"the converter's name held by an alarm output", "/alarm/out/1\nname Konwerter\ntype 1\n", 1, false,
         {{"ZT620A", "Hala 1", "device:Konwerter1/ZT620", "1"}, {"ZT426", "Konwerter1", port, "-"}}},
    };
    for (const mush_case &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        mush_parse(config, c.config);
        // Taken before the call, so that devices from the case's own text can be left out of the
        // comparison.
        const std::vector<mush_row> before = mush_devices(config);
        // The callback does the storing, into the same configuration that is read back afterwards,
        // and hands the result of DeviceStore back to the caller.
        ConfigWizardAddMushroomDevices(config, c.controllers, c.zt652,
                                       [&](const std::string &type, const std::string &name, const std::string &path,
                                           const CConfigTree &keys) {
                                           return DeviceStore(config, false, std::string(), keys, path, type, name,
                                                              std::string());
                                       });
        std::vector<mush_row> added;
        // A row counts as added when no equal row was there before, so an existing device altered
        // by the call would appear here too and fail the case.
        for (const mush_row &r : mush_devices(config))
            if (std::find(before.begin(), before.end(), r) == before.end())
                added.push_back(r);
        EXPECT_EQ(added, c.added);
    }

    // Every converter name taken: nothing is added at all.
    CSiteConfig full;
    std::string text;
    // n = 0 gives "Konwerter" and n = 1 to 99 give "Konwerter1" to "Konwerter99", in sections 1 to
    // 100.
    for (int n = 0; n < 100; ++n)
        text += "/device/" + std::to_string(n + 1) + "\nname " + (n == 0 ? std::string("Konwerter") : "Konwerter" + std::to_string(n)) +
                "\ntype K480\npath demo:\n";
    mush_parse(full, text.c_str());
    int stored = 0;
    // This callback only counts and reports success, so a single attempt to store anything, hall
    // or thermohygrometer included, would be seen.
    ConfigWizardAddMushroomDevices(full, 3, true, [&](auto &&...) { return ++stored > 0; });
    EXPECT_EQ(stored, 0);
}

// The page in the wizard, on a configuration with one controller: what the number field holds
// decides whether devices are added; when they are, the device list's sheet opens showing them.
TEST(ConfigWizardMushroom, ThePageAddsTheMissingHallsOnly)
{
    // Has to come before the wizards are built below, as each of them looks the page up by its id.
    ConfigWizardAddMushroomPage();
    struct page_case {
        const char *name;
        QString field;
        bool zt652;
        int controllers; // ZT620A devices after "Dalej >"
        bool sheet;      // the device list's sheet opened
        // 0 means that the page is not checked for the case.
        int page;        // the page left on (the devices page is not there: it stays)
    };
    // The number is the total wanted, not how many to add: with "Hala 1" configured, 3 adds two
    // controllers, and 45, cut to 30, adds 29.
    const page_case cases[] = {
        {"an empty field keeps the page", QString(), true, 1, false, CONFIG_WIZARD_PAGE_MUSHROOM_DEVICES},
        {"0 adds nothing, the thermohygrometer neither", QStringLiteral("0"), true, 1, false, 0},
        {"no more than configured adds nothing", QStringLiteral("1"), true, 1, false, 0},
        {"three halls", QStringLiteral("3"), false, 3, true, 0},
        {"45 is taken as 30", QStringLiteral("45"), true, 30, true, 0},
        {"a negative number is 0", QStringLiteral("-4"), true, 1, false, 0},
    };
    for (const page_case &c : cases) {
        SCOPED_TRACE(c.name);
        vqx_test::temp_dir dir("mush-");
        const std::string client = (dir.path() / "vqxc.cfg").string();
        // Declared before the wizard, which is given its address, so that it is destroyed after
        // it.
        CSite site;
        CDialogConfigWizard wizard(nullptr, clientwin_test::wizard_host_without_sites(), client);
        wizard.SetSite(&site);
        wizard.SetSetupType(CONFIG_WIZARD_SETUP_MUSHROOM);
        // The text goes into the wizard's own configuration, the one the counts after DoModal
        // read. Its controller names a converter that is not configured, so a run that adds halls
        // must add the converter as well.
        mush_parse(wizard.SiteConfig(), "/device/1\nname \"Hala 1\"\ntype ZT620A\npath device:Konwerter/ZT620\naddress 1\n");
        QString initial;
        int page = 0;
        std::vector<std::string> listed;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                // Goes straight to the page instead of walking through those before it. The
                // field's text is kept before it is overwritten, since it should start at the
                // number of controllers configured.
                auto &w = static_cast<CDialogConfigWizard &>(d);
                ASSERT_TRUE(w.ActivatePage(w.FindPage(CONFIG_WIZARD_PAGE_MUSHROOM_DEVICES)));
                auto *field = w.GetActivePage()->Control<QLineEdit>(CDialogConfigWizardStepMushroomDevices::IDC_COUNT);
                ASSERT_NE(field, nullptr);
                initial = field->text();
                field->setText(c.field);
                auto *box = w.GetActivePage()->Control<QAbstractButton>(CDialogConfigWizardStepMushroomDevices::IDC_ZT652);
                box->setChecked(c.zt652);
            })
            .press(CDialogConfigWizard::IDC_NEXT)
            .look([&](vqxw::dialog &d) {
                CNewWizPage *p = static_cast<CDialogConfigWizard &>(d).GetActivePage();
                page = p != nullptr ? p->Id() : 0;
            })
            .press(vqxw::IDCANCEL);
        // Answers the sheet that opens while the wizard is still running; its IDOK closes the
        // sheet so that the wizard's own steps can go on to the cancel.
        vqxw::dialog_script::run sheet;
        sheet.look([&](vqxw::dialog &d) {
                 auto *list = dynamic_cast<CDialogConfigSiteDevices *>(static_cast<vqxw::property_sheet &>(d).GetPage(0));
                 ASSERT_NE(list, nullptr);
                 for (const device_list_row_t &r : DeviceListRows(wizard.SiteConfig()))
                     listed.push_back(r.name);
             })
            .press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        // The runs are in the order the dialogs open, wizard first. Without a sheet the second run
        // stays unused and one dialog is counted.
        vqxw::dialog_script script{user, sheet};
        wizard.DoModal();
        EXPECT_EQ(initial, QStringLiteral("1"));
        // Counted after the wizard was cancelled: the devices added by then are still in its
        // configuration.
        EXPECT_EQ(wizard.SiteConfig().CountDevicesOfType("ZT620A"), c.controllers);
        EXPECT_EQ(script.dialogs().size(), c.sheet ? 2u : 1u);
        if (c.sheet) {
            EXPECT_TRUE(std::any_of(script.dialogs().begin(), script.dialogs().end(),
                                    [](const auto &d) { return d.template_id == CDialogConfigSite::IDD; }));
            EXPECT_EQ(wizard.SiteConfig().CountDevicesOfType("ZT652"), c.zt652 ? 1 : 0);
            EXPECT_EQ(wizard.SiteConfig().CountDevicesOfType("ZT426"), 1);
            // Controllers, one converter and the thermohygrometer if ticked: 3 + 1 + 0 = 4 for
            // three halls, 30 + 1 + 1 = 32 for the field with 45.
            EXPECT_EQ(static_cast<int>(listed.size()), c.controllers + 1 + (c.zt652 ? 1 : 0));
        } else {
            // Just the controller from the start, so neither a converter nor a ticked
            // thermohygrometer came in without new halls.
            EXPECT_EQ(wizard.SiteConfig().CountDevices(), 1);
        }
        if (c.page != 0) {
            EXPECT_EQ(page, c.page);
        }
        EXPECT_TRUE(boxes.boxes().empty());
    }
}
