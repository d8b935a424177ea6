// The BACnet device page on the device sheet: the objects of the key set in the table, the
// tick buttons, and finishing, which writes only the ticked objects or keeps the sheet open
// when none is ticked.
#include <gtest/gtest.h>

#include <QPushButton>

#include <string>
#include <vector>

#include "bacnet_page_support.h"
#include "controls/report_ctrl.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_bacnet_page.h"
#include "devcfg/device_sheet.h"
#include "devcfg/modbus_register_table.h"
#include "devmodel_page_run.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// Records 0 to 2 fall within bacnet_record_count, while id40 lies past it as a leftover: a finish
// that writes drops it, a refused one leaves it, so it tells the two apart. Only record 0 has a
// group (id_group0 matches group_id0), and only record 1 has a scale.
const devmodel_keys_t bacnet_page_stored = {
    {"bacnet_record_count", "3"}, {"id0", "7"},     {"type0", "2"},     {"bacnet_read_only0", "0"},
    {"id_group0", "1"},           {"id1", "8"},     {"type1", "0"},     {"scale_enable1", "1"},
    {"scale_a1", "1.5"},          {"scale_b1", "2"}, {"id2", "9"},      {"type2", "3"},
    {"id40", "1"},                {"group_count", "1"}, {"group_name0", "Hala"}, {"group_id0", "1"}};

struct bacnet_page_case_t {
    const char *name;
    std::vector<unsigned> buttons; // pressed in order on the page
    bool refused;                  // 4824 and the sheet stays
    devmodel_keys_t keys;          // after ("<none>": missing)
};

} // namespace

TEST(DeviceBacnetPage, TickButtonsAndFinishWriteTheTickedObjects)
{
    // Even the untouched case shows a write: scale_a1 goes in as "1.5" and comes back as
    // "1.500000000". In the refused case id40 still reads "1", so the stored keys were not
    // rewritten.
    const bacnet_page_case_t cases[] = {
        {"as loaded", {}, false,
         {{"bacnet_record_count", "3"}, {"id0", "7"}, {"id_group0", "1"}, {"scale_a1", "1.500000000"},
          {"id2", "9"}, {"id40", "<none>"}, {"group_name0", "Hala"}}},
        {"all unticked", {CDialogConfigDeviceBacnet::IDC_UNTICK_ALL}, true,
         {{"bacnet_record_count", "3"}, {"id40", "1"}}},
        {"unticked then ticked again",
         {CDialogConfigDeviceBacnet::IDC_UNTICK_ALL, CDialogConfigDeviceBacnet::IDC_TICK_ALL}, false,
         {{"bacnet_record_count", "3"}, {"id40", "<none>"}}},
    };
    for (const bacnet_page_case_t &c : cases) {
        SCOPED_TRACE(c.name);
        CSiteConfig config;
        devmodel_sheet_t held;
        // Filled inside the callback while the page is up and compared after the run has ended.
        std::vector<std::string> rows;
        const devmodel_run_t seen = devmodel_run(
            config, held.sheet, CDialogConfigDeviceBacnet::IDD, bacnet_page_stored, {}, "Nowy", "bacnet:10.0.0.5",
            [&](vqxw::dialog &d) {
                // Without a list the callback returns early, rows stays empty and the comparison
                // below fails instead of a null pointer being used.
                const auto [page, list] = bacnet_page_shown(d);
                if (list == nullptr)
                    return;
                // The rows are read before any button is clicked, so one expected table serves all
                // the cases.
                for (int i = 0; i < list->GetItemCount(); i++)
                    rows.push_back(list->GetItemText(i, 0) + "|" + list->GetItemText(i, 2) + "|" +
                                   list->GetItemText(i, 4) + "|" + bacnet_page_rw(*list, i, 5) + "|" +
                                   list->GetItemText(i, 6));
                for (unsigned b : c.buttons)
                    page->Control<QPushButton>(b)->click();
            });
        EXPECT_TRUE(seen.missing.isEmpty()) << seen.missing.toStdString();
        const std::string others = vqxw::load_string(vqxw::IDS_BACNET_OTHERS).toStdString();
        const std::string av = vqxw::load_string(vqxw::IDS_BACNET_TYPE_AV).toStdString();
        const std::string ai = vqxw::load_string(vqxw::IDS_BACNET_TYPE_AI).toStdString();
        const std::string bi = vqxw::load_string(vqxw::IDS_BACNET_TYPE_BI).toStdString();
        // A group row has only its first cell, hence "Hala||||". Record 0 has bacnet_read_only0
        // "0" and shows R/W; the records without that key show R. Factors 1.5 and 2 appear as
        // "1,5*x+2", with a decimal comma. Objects 8 and 9 have no group and come under the row
        // for the others.
        EXPECT_EQ(rows, (std::vector<std::string>{"Hala||||", "|7|" + av + "|R/W|", others + "||||",
                                                  "|8|" + ai + "|R|1,5*x+2", "|9|" + bi + "|R|"}));
        if (c.refused) {
            EXPECT_EQ(seen.result, vqxw::IDCANCEL);
            ASSERT_EQ(seen.boxes.size(), 1u);
            EXPECT_EQ(seen.boxes[0].text, vqxw::load_string(vqxw::IDS_BACNET_NONE_TICKED));
        } else {
            EXPECT_EQ(seen.result, vqxw::IDOK);
            EXPECT_TRUE(seen.boxes.empty());
        }
        // The keys are read from the sheet after it has closed, in the refused case too.
        for (const auto &[key, value] : c.keys)
            EXPECT_EQ(devtest_value(held.sheet.DeviceKeys(), "", key), value) << key;
    }
}
