// The model settings pages: each writes its keys with their defaults, refuses a bad value with
// its message (the keys written before the failing step staying), and the ZT620 controller
// number and the ZT424's connection-dependent fields follow the configuration and the path.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QRadioButton>

#include <vector>

#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_settings_pages.h"
#include "devmodel_page_run.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace {

// One run of one page: the keys it opens with, the user's steps, and the outcome. The last two
// members have defaults, so a case names a path or an icon only when it differs from "demo:" or no
// icon.
struct settings_case_t {
    const char *name;
    unsigned page;
    devmodel_keys_t stored;
    std::vector<devmodel_step_t> steps;
    // Also decides which outcome settings_check expects: empty asks for IDOK without any box, a
    // text asks for IDCANCEL with exactly one box.
    QString box; // the one box's text; empty when the sheet finishes
    // Compared after refused runs too, which is how a case pins down which keys were written
    // before the failing step. Keys not listed are not looked at.
    devmodel_keys_t keys; // after ("<none>": missing)
    const char *path = "demo:";
    unsigned icon = 0; // the box's icon
};

QString settings_range_box()
{
    // Cuts the message at its first placeholder, because the limits filled in after it differ from
    // page to page. A text of the form "a %1 b" would give "a ", which every filled-in version
    // still starts with.
    return vqxw::load_string(vqxw::IDS_DDX_OUT_OF_RANGE).section(QLatin1Char('%'), 0, 0);
}

// Runs one case and checks result, box and keys. A caller passes its own configuration when the
// page reads other devices from it; otherwise the case gets an empty one. The device name matters
// to pages that look the device up by name, such as ZT620.
void settings_check(const settings_case_t &c, CSiteConfig *config_in = nullptr, const char *device_name = "Nowy")
{
    SCOPED_TRACE(c.name);
    CSiteConfig own;
    CSiteConfig &config = config_in != nullptr ? *config_in : own;
    // The sheet is held here and not inside the run, since its device keys are read after the run
    // has ended.
    devmodel_sheet_t held;
        CDialogConfigDevice &sheet = held.sheet;
    const devmodel_run_t seen = devmodel_run(config, sheet, c.page, c.stored, c.steps, device_name, c.path);
    EXPECT_TRUE(seen.missing.isEmpty()) << seen.missing.toStdString();
    if (c.box.isEmpty()) {
        EXPECT_EQ(seen.result, vqxw::IDOK);
        // Reports the text of every unexpected box, so a failed finish shows the refusal that
        // caused it.
        for (const auto &b : seen.boxes)
            ADD_FAILURE() << b.text.toStdString();
    } else {
        EXPECT_EQ(seen.result, vqxw::IDCANCEL);
        // Fatal, because the lines below read the first box. A second box would mean that the page
        // went on after its refusal.
        ASSERT_EQ(seen.boxes.size(), 1u);
        // A prefix test is enough for range boxes, whose expected text ends where the limits
        // begin. The other messages are then compared in full.
        EXPECT_TRUE(seen.boxes[0].text.startsWith(c.box)) << seen.boxes[0].text.toStdString();
        // A range box names its limits after its text, with its own icon.
        if (c.box != settings_range_box()) {
            EXPECT_EQ(seen.boxes[0].text, c.box);
            // The mask keeps the icon bits of the box type and drops the button bits, so MB_OK in
            // a case means a box without an icon. The icon given with a range case is not
            // compared.
            EXPECT_EQ(seen.boxes[0].type & 0xF0u, c.icon);
        }
    }
    for (const auto &[key, value] : c.keys)
        EXPECT_EQ(devtest_value(sheet.DeviceKeys(), "", key), value) << key;
}

} // namespace

// The address cases sit on the edges of each page's range: ZT667 takes 32 and refuses 33, ZT820
// takes 0 and refuses 248, ZT432 refuses 0 but takes 247. A refused value must leave the address
// key unwritten.
TEST(DeviceSettingsPages, AddressTimeAndSmallPages)
{
    using S = devmodel_step_t;
    const QString range = settings_range_box();
    // Note the sense of time_utc in these rows: local time is stored as "1", and ticking 1510 for
    // UTC stores "0". The ZT691 rows likewise keep a stored P691 or K480 on finishing, but turn an
    // unknown protocol into MODBUS.
    const settings_case_t cases[] = {
        // Address pages: default 1, each page's own range.
        {"ZT432 default", CDialogConfigDeviceZT432::IDD, {}, {}, {}, {{"address", "1"}}},
        {"ZT432 247", CDialogConfigDeviceZT432::IDD, {}, {{S::fill, 1500, "247"}}, {}, {{"address", "247"}}},
        {"ZT432 0", CDialogConfigDeviceZT432::IDD, {}, {{S::fill, 1500, "0"}}, range, {{"address", "<none>"}}},
        {"ZT824 0", CDialogConfigDeviceZT824::IDD, {}, {{S::fill, 1500, "0"}}, {}, {{"address", "0"}}},
        {"ZT820 0", CDialogConfigDeviceZT820::IDD, {}, {{S::fill, 1500, "0"}}, {}, {{"address", "0"}}},
        {"ZT820 248", CDialogConfigDeviceZT820::IDD, {}, {{S::fill, 1500, "248"}}, range, {{"address", "<none>"}}},
        {"ZT667 32", CDialogConfigDeviceZT667::IDD, {}, {{S::fill, 1500, "32"}}, {}, {{"address", "32"}}},
        {"ZT667 33", CDialogConfigDeviceZT667::IDD, {}, {{S::fill, 1500, "33"}}, range, {{"address", "<none>"}}},
        {"ZT827 0", CDialogConfigDeviceZT827::IDD, {}, {{S::fill, 1500, "0"}}, range, {{"address", "<none>"}}},
        {"ZT827 stored", CDialogConfigDeviceZT827::IDD, {{"address", "12"}}, {}, {}, {{"address", "12"}}},
        // Time interpretation: local time by default.
        {"ZT643 default local", CDialogConfigDeviceZT643v3::IDD, {}, {}, {}, {{"time_utc", "1"}}},
        {"ZT645 UTC", CDialogConfigDeviceZT645::IDD, {}, {{S::tick, 1510, "1"}}, {}, {{"time_utc", "0"}}},
        {"ZT647 stored UTC kept", CDialogConfigDeviceZT647::IDD, {{"time_utc", "0"}}, {}, {}, {{"time_utc", "0"}}},
        // ZT505 identifier: exactly 8 characters, leading zeros kept.
        {"ZT505 eight", CDialogConfigDeviceZT505::IDD, {}, {{S::fill, 1540, "00010110"}}, {}, {{"sn", "00010110"}}},
        {"ZT505 seven", CDialogConfigDeviceZT505::IDD, {{"sn", "12345678"}}, {{S::fill, 1540, "1234567"}},
         vqxw::load_string(vqxw::IDS_DEVICE_ZT505_BAD_ID), {{"sn", "12345678"}}, "demo:", vqxw::MB_ICONERROR},
        {"ZT505 new device", CDialogConfigDeviceZT505::IDD, {}, {}, vqxw::load_string(vqxw::IDS_DEVICE_ZT505_BAD_ID),
         {{"sn", "<none>"}}, "demo:", vqxw::MB_ICONERROR},
        // ZT512 repeats 1..10, a plain edit.
        {"ZT512 default", CDialogConfigDeviceZT512::IDD, {}, {}, {}, {{"timeout_factor", "4"}}},
        {"ZT512 10", CDialogConfigDeviceZT512::IDD, {}, {{S::fill, 1541, "10"}}, {}, {{"timeout_factor", "10"}}},
        {"ZT512 empty", CDialogConfigDeviceZT512::IDD, {}, {{S::fill, 1541, ""}},
         vqxw::format_string(vqxw::IDS_DEVICE_REPEATS_RANGE, 1, 10), {{"timeout_factor", "<none>"}}, "demo:",
         vqxw::MB_ICONWARNING},
        {"ZT512 11", CDialogConfigDeviceZT512::IDD, {}, {{S::fill, 1541, "11"}},
         vqxw::format_string(vqxw::IDS_DEVICE_REPEATS_RANGE, 1, 10), {{"timeout_factor", "<none>"}}, "demo:",
         vqxw::MB_ICONWARNING},
        // Access data, empty texts included.
        {"ZT672", CDialogConfigDeviceZT672::IDD, {}, {{S::fill, 1533, "tajne"}}, {}, {{"password", "tajne"}, {"username", "<none>"}}},
        {"ZT672 empty", CDialogConfigDeviceZT672::IDD, {{"password", "stare"}}, {{S::fill, 1533, ""}}, {}, {{"password", ""}}},
        {"MEMMERT", CDialogConfigDeviceMemmert::IDD, {}, {{S::fill, 1532, "admin"}}, {}, {{"username", "admin"}, {"password", ""}}},
        // ZT691: only MODBUS/RTU can be chosen, a stored other protocol written back.
        {"ZT691 default", CDialogConfigDeviceZT691::IDD, {}, {}, {}, {{"protocol", "MODBUS"}, {"address", "1"}}},
        {"ZT691 P691 kept", CDialogConfigDeviceZT691::IDD, {{"protocol", "P691"}}, {}, {}, {{"protocol", "P691"}}},
        {"ZT691 K480 kept", CDialogConfigDeviceZT691::IDD, {{"protocol", "K480"}}, {{S::fill, 1500, "0"}}, {},
         {{"protocol", "K480"}, {"address", "0"}}},
        {"ZT691 unknown is MODBUS", CDialogConfigDeviceZT691::IDD, {{"protocol", "X"}}, {}, {}, {{"protocol", "MODBUS"}}},
        {"ZT691 MODBUS chosen", CDialogConfigDeviceZT691::IDD, {{"protocol", "P691"}}, {{S::tick, 1551, "1"}}, {},
         {{"protocol", "MODBUS"}}},
        // Pressure compensation.
        {"ZT702 default", CDialogConfigDeviceZT702::IDD, {}, {}, {}, {{"compensation", "0"}}},
        {"ZT704 on", CDialogConfigDeviceZT704::IDD, {}, {{S::tick, 1560, "1"}}, {}, {{"compensation", "1"}}},
    };
    for (const settings_case_t &c : cases)
        settings_check(c);
}

// Both limits are tried from each side: serial number 65535 passes and 65536 does not, a time-out
// of 720 passes while 9 and 721 do not.
TEST(DeviceSettingsPages, GprsPanelNeedsATimeOutAndASerialNumber)
{
    using S = devmodel_step_t;
    const QString timeout = vqxw::load_string(vqxw::IDS_DEVICE_GPRS_TIMEOUT_RANGE);
    const QString serial = vqxw::load_string(vqxw::IDS_DEVICE_GPRS_PANEL_SERIAL);
    const settings_case_t cases[] = {
        {"a new device has no serial number", CDialogConfigDeviceZT647GPRS::IDD, {}, {}, serial,
         {{"time_utc", "<none>"}, {"address", "<none>"}}, "demo:", vqxw::MB_OK},
        {"with one", CDialogConfigDeviceZT647GPRS::IDD, {}, {{S::fill, 1500, "65535"}, {S::tick, 1523, "0"}}, {},
         {{"time_utc", "1"}, {"gprs_timeout_min", "120"}, {"address", "65535"}, {"temp1", "1"}, {"rh", "0"},
          {"press", "1"}}},
        {"serial 65536", CDialogConfigDeviceZT647GPRS::IDD, {}, {{S::fill, 1500, "65536"}}, serial,
         {{"address", "<none>"}}, "demo:", vqxw::MB_OK},
        {"time-out 9", CDialogConfigDeviceZT647GPRS::IDD, {{"address", "5"}}, {{S::fill, 1512, "9"}}, timeout,
         {{"gprs_timeout_min", "<none>"}}, "demo:", vqxw::MB_OK},
        {"time-out 721", CDialogConfigDeviceZT647GPRS::IDD, {{"address", "5"}}, {{S::fill, 1512, "721"}}, timeout,
         {{"gprs_timeout_min", "<none>"}}, "demo:", vqxw::MB_OK},
        {"time-out 720, UTC", CDialogConfigDeviceZT647GPRS::IDD, {{"address", "5"}, {"dp", "0"}},
         {{S::fill, 1512, "720"}, {S::tick, 1510, "1"}}, {},
         {{"gprs_timeout_min", "720"}, {"time_utc", "0"}, {"dp", "0"}, {"wb", "1"}}},
    };
    for (const settings_case_t &c : cases)
        settings_check(c);
}

// The path decides which identification the page writes. On a serial line the address is stored
// and an old sn is deleted; through a proxy a serial number is required.
TEST(DeviceSettingsPages, ZT424FollowsItsConnection)
{
    using S = devmodel_step_t;
    const QString bad_sn = vqxw::load_string(vqxw::IDS_DEVICE_BAD_SERIAL_NUMBER);
    // The order of writing shows in the refused rows. Through the proxy, address 3 is already
    // stored when the missing serial number stops the page, so channel is never reached. The value
    // 60001 in control 1535 is refused earlier, before even the address is written.
    const settings_case_t cases[] = {
        {"serial: address written, sn deleted", CDialogConfigDeviceZT424::IDD, {{"sn", "77"}},
         {{S::fill, 1500, "12"}, {S::fill, 1532, "jan"}, {S::fill, 1534, "60"}, {S::tick, 1538, "1"}}, {},
         {{"address", "12"}, {"sn", "<none>"}, {"channel", ""}, {"username", "jan"}, {"password", ""},
          {"poll_period", "60"}, {"timeout", "0"}, {"retries", "0"}, {"syslog", "0"}, {"dew_point", "1"}},
         "serial:ttyS0"},
        {"proxy without a serial number: address already written", CDialogConfigDeviceZT424::IDD, {},
         {{S::fill, 1500, "3"}}, bad_sn, {{"address", "3"}, {"sn", "<none>"}, {"channel", "<none>"}},
         "proxy:10.0.0.1:4000", vqxw::MB_OK},
        {"proxy with one", CDialogConfigDeviceZT424::IDD, {{"sn", "15"}}, {{S::fill, 1531, "B"}}, {},
         {{"sn", "15"}, {"channel", "B"}, {"address", "0"}}, "proxy:10.0.0.1:4000"},
        {"ranges of the transmission", CDialogConfigDeviceZT424::IDD, {}, {{S::fill, 1535, "60001"}},
         settings_range_box(), {{"address", "<none>"}, {"timeout", "<none>"}}, "serial:ttyS0", vqxw::MB_ICONWARNING},
    };
    for (const settings_case_t &c : cases)
        settings_check(c);

    // Enabled by the path each time the page is shown.
    struct path_t {
        const char *path;
        bool address, proxy;
    };
    for (const path_t &p : {path_t{"serial:ttyS0", true, false}, path_t{"device:Hala:1", true, false},
                            path_t{"proxy:a:1", false, true}, path_t{"inet:10.0.0.2:502", false, false}}) {
        SCOPED_TRACE(p.path);
        bool address = false, sn = false, channel = false;
        CSiteConfig config;
        devmodel_sheet_t held;
        CDialogConfigDevice &sheet = held.sheet;
        // No steps are given, so the look sees the fields as the path alone left them. The stored
        // sn of 5 lets the proxy path finish without its serial number box.
        devmodel_run(config, sheet, CDialogConfigDeviceZT424::IDD, {{"sn", "5"}}, {}, "Nowy", p.path,
                     [&](vqxw::dialog &d) {
                         address = d.Control<QLineEdit>(1500)->isEnabled();
                         sn = d.Control<QLineEdit>(1530)->isEnabled();
                         channel = d.Control<QLineEdit>(1531)->isEnabled();
                     });
        EXPECT_EQ(address, p.address);
        EXPECT_EQ(sn, p.proxy);
        EXPECT_EQ(channel, p.proxy);
    }
}

// The number offered comes from the other controllers in the configuration, found by type, and the
// device's own entry is recognised by its name.
TEST(DeviceSettingsPages, ZT620NumberFollowsTheLastControllerOfTheFamily)
{
    CSiteConfig config;
    // The order of these devices is the point. The last ZT620 address met is Piec B's 2, so a new
    // device gets 3, not 6 after the larger 5 of Piec A. The ZT622's 9 belongs to another family,
    // and the ZT620C has no address to replace the 2.
    devtest_fill(config, {{"device/1", "name", "Piec A"}, {"device/1", "type", "ZT620A"}, {"device/1", "address", "5"},
                          {"device/2", "name", "Piec B"}, {"device/2", "type", "ZT620A"}, {"device/2", "address", "2"},
                          {"device/3", "name", "Sterownik"}, {"device/3", "type", "ZT622"}, {"device/3", "address", "9"},
                          {"device/4", "name", "Inny"}, {"device/4", "type", "ZT620C"}}); // no address: a stays
    struct number_t {
        const char *name;
        const char *device_name;
        devmodel_keys_t stored;
        const char *number;
    };
    // Shows the precedence of the three sources: the configuration's entry for the same name wins
    // over the stored key (5 over 7), the stored key wins over the next free number (40 over 3),
    // and the next number is the last resort.
    const number_t numbers[] = {
        {"a new controller gets the one after the last", "Nowy", {}, "3"},
        {"an existing controller shows its own", "Piec A", {{"address", "7"}}, "5"},
        {"a stored number when the name matches none", "Nowy", {{"address", "40"}}, "40"},
    };
    for (const number_t &n : numbers) {
        SCOPED_TRACE(n.name);
        QString shown;
        devmodel_sheet_t held;
        CDialogConfigDevice &sheet = held.sheet;
        const devmodel_run_t seen = devmodel_run(config, sheet, CDialogConfigDeviceZT620::IDD, n.stored, {},
                                                 n.device_name, "demo:",
                                                 [&](vqxw::dialog &d) { shown = d.Control<QLineEdit>(1500)->text(); });
        EXPECT_EQ(shown, n.number);
        EXPECT_EQ(seen.result, vqxw::IDOK);
        // Finishing without typing must store the number that was shown, so the suggestion is a
        // real value and not just a display.
        EXPECT_EQ(devtest_value(sheet.DeviceKeys(), "", "address"), n.number);
    }
    // 1..99: after a controller numbered 99 the next number is shown and refused, not cut.
    {
        CSiteConfig full;
        // A single controller at the upper limit makes the suggestion 99 + 1 = 100, which is
        // outside the page's range.
        devtest_fill(full, {{"device/1", "name", "Ostatni"}, {"device/1", "type", "ZT620B"}, {"device/1", "address", "99"}});
        QString shown;
        devmodel_sheet_t held;
        const devmodel_run_t seen = devmodel_run(full, held.sheet, CDialogConfigDeviceZT620::IDD, {}, {}, "Nowy", "demo:",
                                                 [&](vqxw::dialog &d) { shown = d.Control<QLineEdit>(1500)->text(); });
        EXPECT_EQ(shown, "100");
        ASSERT_EQ(seen.boxes.size(), 1u);
        EXPECT_TRUE(seen.boxes[0].text.startsWith(settings_range_box())) << seen.boxes[0].text.toStdString();
        // The refused 100 must not reach the keys, neither as it is nor cut down to 99 or 10.
        EXPECT_EQ(devtest_value(held.sheet.DeviceKeys(), "", "address"), "<none>");
    }
    // The lower end of the same range, typed by the user. The shared configuration is passed on,
    // so the suggested 3 is what the typed 0 replaces.
    settings_check({"ZT620 0", CDialogConfigDeviceZT620::IDD, {}, {{devmodel_step_t::fill, 1500, "0"}},
                    settings_range_box(), {{"address", "<none>"}}, "demo:", vqxw::MB_ICONWARNING},
                   &config);
}

TEST(DeviceSettingsPages, ZT691ShowsAStoredProtocolOnItsDisabledButton)
{
    // Each flag starts as the opposite of what is expected below, so the test fails if the look is
    // never run.
    bool p691 = false, p691_enabled = true, modbus_enabled = false;
    CSiteConfig config;
    devmodel_sheet_t held;
        CDialogConfigDevice &sheet = held.sheet;
    devmodel_run(config, sheet, CDialogConfigDeviceZT691::IDD, {{"protocol", "P691"}}, {}, "Nowy", "demo:",
                 [&](vqxw::dialog &d) {
                     p691 = d.Control<QRadioButton>(1550)->isChecked();
                     // True if either of the two protocol buttons other than MODBUS is enabled, so
                     // the single check below covers both of them.
                     p691_enabled = d.Control<QRadioButton>(1550)->isEnabled() || d.Control<QRadioButton>(1552)->isEnabled();
                     modbus_enabled = d.Control<QRadioButton>(1551)->isEnabled();
                 });
    // A disabled button can still be checked, and has to be: it tells the user which protocol is
    // stored, and finishing writes that one back.
    EXPECT_TRUE(p691);
    EXPECT_FALSE(p691_enabled);
    EXPECT_TRUE(modbus_enabled);
}
