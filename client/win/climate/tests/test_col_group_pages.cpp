// The floor humidification and watering group pages in a sheet of their own: the keys each page
// writes into the configuration tree compared with the expected section text (defaults of a
// tree without the sections, values read and typed), the change flag, the refusals that keep the
// page (range, maximum below minimum) without writing, and a page never opened writing nothing.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <cstdlib>
#include <string>

#include "climate/climate_string_ids.h"
#include "climate/col_group_pages.h"
#include "common/cfg.h"
#include "controls/config_tree.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"

namespace {

using run = vqxw::dialog_script::run;
using F = CDialogConfigSiteColFloorHum;
using P = CDialogConfigSiteColWatering;

// The text of a tree as the configuration files hold it ("/section", then "key value" lines).
std::string cgt_text(const cfg_node_t *tree)
{
    char *text = nullptr;
    if (cfg_to_text(tree, &text) != 0 || text == nullptr)
        return "<none>";
    std::string out(text);
    std::free(text);
    return out;
}

// The text of the tree parsed from text (so both sides are written alike).
std::string cgt_expected(const char *text)
{
    CConfigTree t;
    EXPECT_EQ(cfg_parse_text(t.Tree(), text), 0) << text;
    return cgt_text(t.Tree());
}

// Runs a sheet with both pages over config; opened: the page ids to show before OK.
int cgt_run(CConfigTree &config, bool &changed, run user)
{
    col_group_page_host host{nullptr, &config, &changed};
    vqxw::property_sheet sheet(0, QStringLiteral("Konfiguracja"));
    // The sheet opens on a page of its own, as the server sheet does (its general page).
    sheet.AddPage(1, QStringLiteral("Ogólne"), [] { return new vqxw::property_page(1); });
    sheet.AddPage(F::IDD, QStringLiteral("Nawilżanie"), [host] { return new F(host); });
    sheet.AddPage(P::IDD, QStringLiteral("Podlewanie"), [host] { return new P(host); });
    vqxw::dialog_script script{user};
    return sheet.DoModal();
}

// Shows the page of that id in the sheet of the running dialog.
std::function<void(vqxw::dialog &)> cgt_show(unsigned id)
{
    return [id](vqxw::dialog &d) {
        auto &sheet = static_cast<vqxw::property_sheet &>(d);
        ASSERT_TRUE(sheet.SetActivePage(sheet.FindPage(id)));
    };
}

} // namespace

TEST(ColGroupPages, LeavingAPageWritesItsWholeSection)
{
    struct page_case {
        const char *what;
        const char *before;
        std::function<run()> user;
        int result;
        const char *after;
        bool changed;
    };
    const page_case cases[] = {
        {"no sections, both pages opened and left unchanged", "/other\nx 1\n",
         [] { return run().look(cgt_show(F::IDD)).look(cgt_show(P::IDD)).press(vqxw::IDOK); },
         vqxw::IDOK,
         "/other\nx 1\n"
         "/ctlprehum\nenable 0\nmax_cnt 0\nmin_time 10\nmax_time 10\n"
         "/col_watering\nenable 1\nfill_duration 0\nloss_coeff 0\npump_during_pause 0\n"
         "block_detect_duration 10\nblock_detect_flow 1\n",
         true},
        {"typed floor humidification values, equal times accepted", "/ctlprehum\nenable 1\n",
         [] {
             return run()
                 .look(cgt_show(F::IDD))
                 .check(F::IDC_ENABLE, false)
                 .fill(F::IDC_MAX_COUNT, "0")
                 .fill(F::IDC_MIN_TIME, "3600")
                 .fill(F::IDC_MAX_TIME, "3600")
                 .press(vqxw::IDOK);
         },
         vqxw::IDOK, "/ctlprehum\nenable 0\nmax_cnt 0\nmin_time 3600\nmax_time 3600\n", true},
        {"stored watering values, the disabled enable written back as read",
         "/col_watering\nenable 0\nfill_duration 99\nloss_coeff 50\npump_during_pause 1\n"
         "block_detect_duration 255\nblock_detect_flow 255\n",
         [] {
             return run()
                 .look(cgt_show(P::IDD))
                 .look([](vqxw::dialog &d) {
                     auto &sheet = static_cast<vqxw::property_sheet &>(d);
                     vqxw::property_page *page = sheet.GetPage(sheet.FindPage(P::IDD));
                     EXPECT_FALSE(page->Control<QWidget>(P::IDC_ENABLE)->isEnabled());
                 })
                 .check(P::IDC_ENABLE, true)
                 .fill(P::IDC_FILL, "7")
                 .check(P::IDC_PUMP, false)
                 .press(vqxw::IDOK);
         },
         vqxw::IDOK,
         "/col_watering\nenable 0\nfill_duration 7\nloss_coeff 50\npump_during_pause 0\n"
         "block_detect_duration 255\nblock_detect_flow 255\n",
         true},
        {"maximum below minimum keeps the page", "",
         [] {
             return run()
                 .look(cgt_show(F::IDD))
                 .fill(F::IDC_MIN_TIME, "20")
                 .fill(F::IDC_MAX_TIME, "19")
                 .press(vqxw::IDOK)
                 .press(vqxw::IDCANCEL);
         },
         vqxw::IDCANCEL, "", false},
        {"values out of range keep the pages", "",
         [] {
             return run()
                 .look(cgt_show(P::IDD))
                 .fill(P::IDC_LOSS, "51")
                 .press(vqxw::IDOK)
                 .fill(P::IDC_LOSS, "50")
                 .fill(P::IDC_BLOCK_FLOW, "0")
                 .press(vqxw::IDOK)
                 .press(vqxw::IDCANCEL);
         },
         vqxw::IDCANCEL, "", false},
        {"a page never opened writes nothing", "/ctlprehum\nmax_cnt 5\n",
         [] { return run().press(vqxw::IDOK); }, vqxw::IDOK, "/ctlprehum\nmax_cnt 5\n", false},
    };
    for (const page_case &c : cases) {
        SCOPED_TRACE(c.what);
        CConfigTree config;
        ASSERT_EQ(cfg_parse_text(config.Tree(), c.before), 0);
        bool changed = false;
        vqxw::message_box_script boxes;
        EXPECT_EQ(cgt_run(config, changed, c.user()), c.result);
        EXPECT_EQ(cgt_text(config.Tree()), cgt_expected(c.after));
        EXPECT_EQ(changed, c.changed);
        EXPECT_EQ(boxes.boxes().empty(), c.result == vqxw::IDOK);
    }
}

TEST(ColGroupPages, MaximumBelowMinimumShowsItsMessage)
{
    CConfigTree config;
    bool changed = false;
    vqxw::message_box_script boxes;
    cgt_run(config, changed,
            run().look(cgt_show(F::IDD)).fill(F::IDC_MAX_TIME, "5").press(vqxw::IDOK).press(
                vqxw::IDCANCEL));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_COL_FLOOR_HUM_MAX_LESS));
}
