// The model pages with named inputs: loading the device key set with its defaults, the name
// check of each page's character set (message 5104 naming the channel, nothing written), the
// ZT428's optional address and the page options written with the channels.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

#include <string>
#include <vector>

#include "controls/controls_string_ids.h"
#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_input_pages.h"
#include "devmodel_page_run.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace {

struct inputs_case_t {
    const char *name;
    unsigned page;
    devmodel_keys_t stored;
    std::vector<devmodel_step_t> steps;
    int refused_channel; // the channel message 5104 names; -1 when the sheet finishes
    devmodel_keys_t keys; // after ("<none>": missing)
};

void inputs_check(const inputs_case_t &c)
{
    SCOPED_TRACE(c.name);
    CSiteConfig config;
    devmodel_sheet_t held;
        CDialogConfigDevice &sheet = held.sheet;
    const devmodel_run_t seen = devmodel_run(config, sheet, c.page, c.stored, c.steps);
    EXPECT_TRUE(seen.missing.isEmpty()) << seen.missing.toStdString();
    if (c.refused_channel < 0) {
        EXPECT_EQ(seen.result, vqxw::IDOK);
        for (const auto &b : seen.boxes)
            ADD_FAILURE() << b.text.toStdString();
    } else {
        EXPECT_EQ(seen.result, vqxw::IDCANCEL);
        ASSERT_EQ(seen.boxes.size(), 1u);
        EXPECT_EQ(seen.boxes[0].text, vqxw::format_string(vqxw::IDS_DEVICE_INPUT_NAME_INVALID, c.refused_channel));
        EXPECT_EQ(seen.boxes[0].type & 0xF0u, vqxw::MB_ICONERROR);
    }
    for (const auto &[key, value] : c.keys)
        EXPECT_EQ(devtest_value(sheet.DeviceKeys(), "", key), value) << key;
}

} // namespace

TEST(DeviceInputPages, NewDevicesStartWithEveryChannelActiveAndNamed)
{
    using S = devmodel_step_t;
    const inputs_case_t cases[] = {
        {"ZT416", CDialogConfigDeviceZT416::IDD, {}, {}, -1,
         {{"address", "1"}, {"active1", "1"}, {"input1", "Wejście 1"}, {"active8", "1"}, {"input8", "Wejście 8"},
          {"input9", "<none>"}}},
        {"ZT434: four inputs", CDialogConfigDeviceZT434::IDD, {}, {}, -1,
         {{"address", "1"}, {"input4", "Wejście 4"}, {"input5", "<none>"}, {"active5", "<none>"}}},
        {"ZT428: input 0 is the rain gauge, no address", CDialogConfigDeviceZT428::IDD, {}, {}, -1,
         {{"address", "0"}, {"active0", "1"}, {"input0", "Deszczomierz"}, {"input4", "Wejście 4"}, {"input5", "<none>"}}},
        {"ZT654: the average on", CDialogConfigDeviceZT654::IDD, {}, {}, -1,
         {{"address", "<none>"}, {"input8", "Wejście 8"}, {"enable_av", "1"}}},
        {"ZT681: sixteen inputs in UTC", CDialogConfigDeviceZT681::IDD, {}, {}, -1,
         {{"input16", "Wejście 16"}, {"active16", "1"}, {"time_utc", "0"}}},
        {"ZT684: nine names, no flags, direct link", CDialogConfigDeviceZT684::IDD, {}, {}, -1,
         {{"input0", "Wejście 0"}, {"input8", "Wejście 8"}, {"active0", "<none>"}, {"comm_mode", "0"}}},
        {"ZT821: relays", CDialogConfigDeviceZT821::IDD, {}, {}, -1,
         {{"input1", "Przekaźnik 1"}, {"input8", "Przekaźnik 8"}, {"active8", "1"}, {"address", "<none>"}}},
        // Stored keys come back unchanged.
        {"ZT416: stored keys kept", CDialogConfigDeviceZT416::IDD,
         {{"address", "17"}, {"active3", "0"}, {"input3", "Piec"}}, {}, -1,
         {{"address", "17"}, {"active3", "0"}, {"input3", "Piec"}, {"active2", "1"}}},
        {"ZT681: a stored time_utc above 1 is local time", CDialogConfigDeviceZT681::IDD, {{"time_utc", "5"}}, {}, -1,
         {{"time_utc", "1"}}},
        // The operator's changes.
        {"ZT416: switched off and renamed", CDialogConfigDeviceZT416::IDD, {},
         {{S::fill, 1400, "247"}, {S::tick, 1412, "0"}, {S::fill, 1432, "Hala 3"}}, -1,
         {{"address", "247"}, {"active3", "0"}, {"input3", "Hala 3"}}},
        {"ZT654: average off", CDialogConfigDeviceZT654::IDD, {}, {{S::tick, 1450, "0"}}, -1, {{"enable_av", "0"}}},
        {"ZT681: local time", CDialogConfigDeviceZT681::IDD, {}, {{S::tick, 1451, "1"}}, -1,
         {{"time_utc", "1"}, {"input16", "Wejście 16"}}},
        {"ZT684: modem", CDialogConfigDeviceZT684::IDD, {}, {{S::tick, 1451, "1"}, {S::fill, 1438, "Wiatr"}}, -1,
         {{"comm_mode", "1"}, {"input8", "Wiatr"}}},
        {"ZT821: a relay off", CDialogConfigDeviceZT821::IDD, {}, {{S::tick, 1417, "0"}}, -1, {{"active8", "0"}}},
    };
    for (const inputs_case_t &c : cases)
        inputs_check(c);
}

TEST(DeviceInputPages, NamesAreCheckedByThePagesCharacterSet)
{
    // Each character of the name set refused on the ZT416 page; only the quotation mark on the
    // ZT420 page; blanks pass untrimmed.
    for (const char *bad : {":", ";", "/", "\\", "`", "'", "\"", "|"}) {
        const std::string name = std::string("Piec") + bad + "1";
        SCOPED_TRACE(name);
        inputs_check({"ZT416 refuses", CDialogConfigDeviceZT416::IDD, {{"address", "4"}},
                      {{devmodel_step_t::fill, 1433, name.c_str()}}, 4, {{"input4", "<none>"}, {"address", "4"}}});
        inputs_check({"ZT420 takes it but for the quotation mark", CDialogConfigDeviceZT420::IDD, {},
                      {{devmodel_step_t::fill, 1433, name.c_str()}}, *bad == '"' ? 4 : -1,
                      {{"input4", *bad == '"' ? "<none>" : name.c_str()}}});
    }
    using S = devmodel_step_t;
    const inputs_case_t cases[] = {
        {"one blank is a name", CDialogConfigDeviceZT416::IDD, {}, {{S::fill, 1430, " "}}, -1, {{"input1", " "}}},
        {"ZT420: empty refused", CDialogConfigDeviceZT420::IDD, {}, {{S::fill, 1437, ""}}, 8, {{"input8", "<none>"}}},
        {"the first bad name is named", CDialogConfigDeviceZT434::IDD, {},
         {{S::fill, 1433, ""}, {S::fill, 1431, "a|b"}}, 2, {{"input1", "<none>"}, {"address", "<none>"}}},
        {"ZT428 names input 0 by its number", CDialogConfigDeviceZT428::IDD, {}, {{S::fill, 1430, ""}}, 0,
         {{"input0", "<none>"}, {"address", "<none>"}}},
        {"ZT684: an empty input 0 writes nothing, comm_mode included", CDialogConfigDeviceZT684::IDD, {},
         {{S::tick, 1451, "1"}, {S::fill, 1430, ""}}, 0, {{"comm_mode", "<none>"}, {"input1", "<none>"}}},
        {"ZT681 checks all sixteen", CDialogConfigDeviceZT681::IDD, {}, {{S::fill, 1445, "x;y"}}, 16,
         {{"input1", "<none>"}, {"time_utc", "<none>"}}},
        {"ZT821 uses the inputs' message", CDialogConfigDeviceZT821::IDD, {}, {{S::fill, 1430, "\"R\""}}, 1,
         {{"input1", "<none>"}}},
    };
    for (const inputs_case_t &c : cases)
        inputs_check(c);
}

TEST(DeviceInputPages, TheAddressIsInRangeAndOptionalOnTheZT428)
{
    using S = devmodel_step_t;
    const inputs_case_t cases[] = {
        {"ZT428: not defined writes 0 whatever the edit", CDialogConfigDeviceZT428::IDD, {},
         {{S::fill, 1400, "42"}}, -1, {{"address", "0"}}},
        {"ZT428: defined", CDialogConfigDeviceZT428::IDD, {}, {{S::tick, 1401, "1"}, {S::fill, 1400, "42"}}, -1,
         {{"address", "42"}}},
        {"ZT428: an undefined address is not range checked", CDialogConfigDeviceZT428::IDD, {{"address", "7"}},
         {{S::tick, 1401, "0"}, {S::fill, 1400, "500"}}, -1, {{"address", "0"}}},
    };
    for (const inputs_case_t &c : cases)
        inputs_check(c);

    // Out of range: the framework's range box, nothing written.
    struct range_t {
        unsigned page;
        std::vector<devmodel_step_t> steps;
    };
    const range_t ranges[] = {
        {CDialogConfigDeviceZT416::IDD, {{S::fill, 1400, "248"}}},
        {CDialogConfigDeviceZT434::IDD, {{S::fill, 1400, "0"}}},
        {CDialogConfigDeviceZT428::IDD, {{S::tick, 1401, "1"}, {S::fill, 1400, "100"}}},
    };
    const QString range_text = vqxw::load_string(vqxw::IDS_DDX_OUT_OF_RANGE).section(QLatin1Char('%'), 0, 0);
    for (const range_t &r : ranges) {
        SCOPED_TRACE(r.page);
        CSiteConfig config;
        devmodel_sheet_t held;
        CDialogConfigDevice &sheet = held.sheet;
        const devmodel_run_t seen = devmodel_run(config, sheet, r.page, {}, r.steps);
        EXPECT_EQ(seen.result, vqxw::IDCANCEL);
        ASSERT_EQ(seen.boxes.size(), 1u);
        EXPECT_TRUE(seen.boxes[0].text.startsWith(range_text)) << seen.boxes[0].text.toStdString();
        EXPECT_EQ(devtest_value(sheet.DeviceKeys(), "", "address"), "<none>");
        EXPECT_EQ(devtest_value(sheet.DeviceKeys(), "", "input1"), "<none>");
    }
}

TEST(DeviceInputPages, ShowTheStoredStateAndFollowTheAddressBox)
{
    struct seen_t {
        bool define = true, edit_enabled = true, edit_enabled_ticked = false;
        QString address, name0;
        bool bold_caption = false, bold_row = true;
    } seen;
    CSiteConfig config;
    devmodel_sheet_t held;
        CDialogConfigDevice &sheet = held.sheet;
    devmodel_run(config, sheet, CDialogConfigDeviceZT428::IDD, {{"address", "0"}}, {}, "Nowy", "demo:",
                 [&](vqxw::dialog &d) {
                     seen.define = d.Control<QCheckBox>(1401)->isChecked();
                     seen.edit_enabled = d.Control<QLineEdit>(1400)->isEnabled() || d.Control<QWidget>(1402)->isEnabled();
                     seen.address = d.Control<QLineEdit>(1400)->text();
                     seen.name0 = d.Control<QLineEdit>(1430)->text();
                     d.Control<QCheckBox>(1401)->setChecked(true);
                     seen.edit_enabled_ticked = d.Control<QLineEdit>(1400)->isEnabled() && d.Control<QWidget>(1402)->isEnabled();
                     d.Control<QCheckBox>(1401)->setChecked(false);
                     seen.bold_caption = d.Control<QGroupBox>(1404)->font().bold();
                     seen.bold_row = d.Control<QLineEdit>(1430)->font().bold();
                 });
    // "address" = 0: the box off, 1 in the disabled edit.
    EXPECT_FALSE(seen.define);
    EXPECT_FALSE(seen.edit_enabled);
    EXPECT_EQ(seen.address, "1");
    EXPECT_TRUE(seen.edit_enabled_ticked);
    EXPECT_EQ(seen.name0, "Deszczomierz");
    // The group's caption in bold, its rows not.
    EXPECT_TRUE(seen.bold_caption);
    EXPECT_FALSE(seen.bold_row);
}

TEST(DeviceInputPages, AKeyTooLongStopsTheApplyWithTheEarlierKeysWritten)
{
    const std::string long_name(600, 'x');
    CSiteConfig config;
    devmodel_sheet_t held;
        CDialogConfigDevice &sheet = held.sheet;
    const devmodel_run_t seen = devmodel_run(config, sheet, CDialogConfigDeviceZT416::IDD, {},
                                             {{devmodel_step_t::fill, 1432, long_name.c_str()}});
    EXPECT_EQ(seen.result, vqxw::IDCANCEL);
    ASSERT_EQ(seen.boxes.size(), 1u);
    EXPECT_TRUE(seen.boxes[0].text.startsWith(vqxw::load_string(vqxw::IDS_CONFIG_VALUE_TOO_LONG).section(QLatin1Char('%'), 0, 0)))
        << seen.boxes[0].text.toStdString();
    // The address and inputs 1 and 2 were written, and input 3's flag before its name.
    EXPECT_EQ(devtest_value(sheet.DeviceKeys(), "", "address"), "1");
    EXPECT_EQ(devtest_value(sheet.DeviceKeys(), "", "input2"), "Wejście 2");
    EXPECT_EQ(devtest_value(sheet.DeviceKeys(), "", "active3"), "1");
    EXPECT_EQ(devtest_value(sheet.DeviceKeys(), "", "input3"), "<none>");
    EXPECT_EQ(devtest_value(sheet.DeviceKeys(), "", "active4"), "<none>");
}

TEST(DeviceInputPages, TheNameCheck)
{
    struct name_t {
        const char *name;
        bool all, quote_only;
    };
    const name_t names[] = {
        {"", false, false}, {" ", true, true}, {"Wejście 1", true, true}, {"a\"b", false, false},
        {"a;b", false, true}, {"a|b", false, true}, {"100%", true, true}, {"zażółć", true, true},
    };
    for (const name_t &n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_EQ(DeviceChannelNameValid(QString::fromUtf8(n.name), false), n.all);
        EXPECT_EQ(DeviceChannelNameValid(QString::fromUtf8(n.name), true), n.quote_only);
    }
}
