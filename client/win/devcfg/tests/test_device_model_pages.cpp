// The small model pages: each reads the device key set when it is made and writes its keys
// when the sheet finishes; a refused field keeps the sheet open with its message, the keys as
// they were.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "devcfg/devcfg_string_ids.h"
#include "devcfg/device_model_pages.h"
#include "devcfg/device_sheet.h"
#include "devcfg_test_support.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace {

// One action on a control of the page under test. The kind decides how the text is read, so a tick
// needs exactly "1" to switch the box on and any other first character switches it off.
struct model_step_t {
    enum kind { fill, tick, pick } what;
    unsigned control;
    const char *text; // fill: the text; pick: the entry; tick: "1" or "0"
};

// One row of the table below. Rows are filled by position, so a field moved or inserted here
// shifts the meaning of the later values. The stored keys are put in before the sheet opens and
// the keys at the end are compared after it closes, in refused cases too, which shows that a
// refusal changed nothing.
struct model_case_t {
    const char *name;
    unsigned page;
    std::vector<std::pair<const char *, const char *>> stored;
    std::vector<model_step_t> steps;
    unsigned box; // the refusal's text id; 0 when the sheet finishes
    std::vector<std::pair<const char *, const char *>> keys; // after ("<none>": missing)
};

// Plays one case from a new config and sheet, so no case depends on another. The optional look is
// queued before the steps and therefore sees the page as it was loaded from the stored keys.
void model_run(const model_case_t &c, const std::function<void(vqxw::dialog &)> &look = {})
{
    // Many cases share one test, so the name is attached to each failure reported from here on.
    SCOPED_TRACE(c.name);
    devtest_general_guard general;
    CSiteConfig config;
    // These names are what the cases refer to: "Hala" can be picked as the camera's observed
    // device, while the stored "Stary" matches neither and must come back as an empty ref.
    devtest_fill(config, {{"device/1", "name", "Piec"}, {"device/1", "type", "K480"},
                          {"device/2", "name", "Hala"}, {"device/2", "type", "K480"}});
    CDialogConfigDevice sheet;
    sheet.SetConfig(&config);
    sheet.SetSectionPath("device/9");
    // Has to come before the sheet runs, because the page takes its starting values from these
    // keys when it is made.
    for (const auto &[key, value] : c.stored)
        cfg_set_string(sheet.DeviceKeys().Tree(), nullptr, key, value);
    auto run = devtest_general("X", "Nowy", 0, c.page, "demo:").press(vqxw::ID_WIZNEXT);
    if (look)
        run.look(look);
    // This loop only queues the steps; they are carried out while devtest_finish runs the sheet.
    // That is why the lambda below holds its own copy of the step.
    for (const model_step_t &s : c.steps) {
        if (s.what == model_step_t::fill)
            run.fill(s.control, QString::fromUtf8(s.text));
        else if (s.what == model_step_t::tick)
            run.check(s.control, *s.text == '1');
        else
            run.look([s](vqxw::dialog &d) {
                auto *combo = d.Control<QComboBox>(s.control);
                // findText gives -1 for an entry that is not in the list, which clears the choice.
                // A misspelt entry therefore shows up as a wrong key or an unexpected box, not as
                // a failed lookup.
                combo->setCurrentIndex(combo->findText(QString::fromUtf8(s.text)));
                // Qt sends activated only for a choice made by the user, not for setCurrentIndex,
                // so the signal is sent by hand to make the step act like a click.
                emit combo->activated(combo->currentIndex());
            });
    }
    std::vector<vqxw::message_box_script::shown> shown;
    // A fatal failure inside a helper returns from that helper alone; the macro makes this
    // function stop as well, before it reads the boxes and keys.
    ASSERT_NO_FATAL_FAILURE(devtest_finish(sheet, run, c.box != 0, shown));
    if (c.box != 0) {
        // Must be fatal, since shown[0] is read next and would not exist in an empty list.
        ASSERT_EQ(shown.size(), 1u);
        // A range box names its limits after its text.
        const QString text = vqxw::load_string(c.box).section(QLatin1Char('%'), 0, 0);
        // Only the part before the first '%' is compared, as the limits are filled in after it. A
        // text with no '%' is compared whole, still as a prefix.
        EXPECT_TRUE(shown[0].text.startsWith(text)) << shown[0].text.toStdString();
    }
    for (const auto &[key, value] : c.keys)
        EXPECT_EQ(devtest_value(sheet.DeviceKeys(), "", key), value) << key;
}

} // namespace

TEST(DeviceModelPages, WriteTheirKeysOrRefuseWithTheirMessage)
{
    using S = model_step_t;
    // Some values change form on the way to the key. The inverter's "12,5" is stored in tenths as
    // 125, and the weather address as a character code: "z" gives 122 and the default "0" gives
    // 48. In the converter, controls 1250 + i and 1280 + i belong to port i + 1, so ticking 1251
    // and filling 1281 with 2002 writes port2 as "tcp:2002". A stored number 0 is replaced by the
    // port's default: "udp:0" in port3 comes back as "udp:1003".
    const model_case_t cases[] = {
        // Network camera.
        {"camera: the observed device and the period", DEVICE_PAGE_CAMERA, {},
         {{S::pick, 1201, "Hala"}, {S::fill, 1202, "admin"}, {S::fill, 1203, "tajne"}, {S::fill, 1204, "15"},
          {S::pick, 1200, "IPOX PX-TIP2036-P"}},
         0,
         {{"model", "1"}, {"ref", "Hala"}, {"username", "admin"}, {"password", "tajne"}, {"image_period", "15"}}},
        {"camera: a stored device no longer there writes none", DEVICE_PAGE_CAMERA,
         {{"ref", "Stary"}, {"image_period", "5"}}, {}, 0, {{"ref", ""}, {"image_period", "5"}}},
        {"camera: the period 0 of a new device", DEVICE_PAGE_CAMERA, {}, {}, vqxw::IDS_DDX_OUT_OF_RANGE, {{"image_period", "<none>"}}},
        // CO2 meter.
        {"CO2: TELAIRE written back unchanged", DEVICE_PAGE_CO2A, {{"meter_type", "TELAIRE"}}, {}, 0,
         {{"meter_type", "TELAIRE"}}},
        {"CO2: the first choice", DEVICE_PAGE_CO2A, {}, {{S::tick, 1210, "1"}}, 0, {{"meter_type", "ZT-62x"}}},
        {"CO2: none chosen", DEVICE_PAGE_CO2A, {{"meter_type", "ZT-824"}}, {}, 527, {{"meter_type", "ZT-824"}}},
        // Depth gauge.
        {"depth gauge: above level 0", DEVICE_PAGE_CS450, {}, {{S::fill, 1220, "-350"}}, 0, {{"zero", "-350"}}},
        {"depth gauge: out of range", DEVICE_PAGE_CS450, {{"zero", "10"}}, {{S::fill, 1220, "20001"}}, vqxw::IDS_DEVICE_CS450_RANGE,
         {{"zero", "10"}}},
        // Character display.
        {"display: two lines", DEVICE_PAGE_DWK, {}, {{S::tick, 1231, "1"}}, 0, {{"dev_type", "1"}}},
        {"display: no type", DEVICE_PAGE_DWK, {}, {}, 4861, {{"dev_type", "<none>"}}},
        // Converter.
        {"converter: ports used", DEVICE_PAGE_DOV2IDI, {{"port1", "tcp:1001"}, {"port3", "udp:0"}},
         {{S::tick, 1251, "1"}, {S::fill, 1281, "2002"}, {S::tick, 1250, "0"}}, 0,
         {{"model", "0"}, {"port1", "<none>"}, {"port2", "tcp:2002"}, {"port3", "udp:1003"}}},
        {"converter: type 1 uses port 1 only", DEVICE_PAGE_DOV2IDI, {{"port2", "tcp:1002"}},
         {{S::pick, 1240, "Moxa DE-211/DE-311"}}, 0, {{"model", "1"}, {"port1", "tcp:4001"}, {"port2", "<none>"}}},
        // GSM modem.
        {"modem: written", DEVICE_PAGE_MODEM_GSM, {},
         {{S::fill, 1290, "1234"}, {S::fill, 1291, "+"}, {S::tick, 1293, "1"}, {S::tick, 1295, "1"}}, 0,
         {{"pin", "1234"}, {"smsc", "+"}, {"alarm_device", "1"}, {"power", "dtr"}, {"modem_type", "telit"}}},
        {"modem: stored keys shown", DEVICE_PAGE_MODEM_GSM,
         {{"pin", "1111"}, {"smsc", "+48790998250"}, {"power", "dtr"}, {"modem_type", "x"}}, {}, 0,
         {{"power", "dtr"}, {"modem_type", "other"}}},
        {"modem: a PIN of 3 digits", DEVICE_PAGE_MODEM_GSM, {}, {{S::fill, 1290, "123"}, {S::fill, 1291, "+48"}}, 1524,
         {{"pin", "<none>"}}},
        {"modem: no SMSC", DEVICE_PAGE_MODEM_GSM, {}, {{S::fill, 1290, "1234"}}, 1541, {{"smsc", "<none>"}}},
        {"modem: SMSC without +", DEVICE_PAGE_MODEM_GSM, {}, {{S::fill, 1290, "1234"}, {S::fill, 1291, "48602951111"}},
         2749, {{"smsc", "<none>"}}},
        // Inverter.
        {"inverter: 12,5 Hz", DEVICE_PAGE_ODE2, {{"ode2_speed_limit_var", "Piec/wyl"}}, {{S::fill, 1301, "12,5"}}, 0,
         {{"ode2_speed_limit", "125"}, {"ode2_speed_limit_var", "Piec/wyl"}}},
        {"inverter: no limit", DEVICE_PAGE_ODE2, {{"ode2_speed_limit_var", "Piec/wyl"}}, {{S::tick, 1300, "0"}}, 0,
         {{"ode2_speed_limit", "0"}, {"ode2_speed_limit_var", ""}}},
        {"inverter: no speed", DEVICE_PAGE_ODE2, {}, {{S::fill, 1301, "0"}}, 823, {{"ode2_speed_limit", "<none>"}}},
        // Distance sensor.
        {"distance sensor: defaults", DEVICE_PAGE_SR50A, {}, {}, 0, {{"address", "33"}, {"zero", "0"}, {"period", "60"}}},
        {"distance sensor: a period out of range", DEVICE_PAGE_SR50A, {}, {{S::fill, 1312, "0"}}, vqxw::IDS_DDX_OUT_OF_RANGE,
         {{"period", "<none>"}}},
        // Wind/solar hybrid.
        {"hybrid: both levels", DEVICE_PAGE_WSH, {}, {{S::pick, 1320, "5000W"}, {S::pick, 1321, "48V"}}, 0,
         {{"power_level", "5000"}, {"voltage_level", "48"}}},
        {"hybrid: a level missing", DEVICE_PAGE_WSH, {{"power_level", "2000"}}, {}, 4667, {{"voltage_level", "<none>"}}},
        // Weather transmitter.
        {"weather: z", DEVICE_PAGE_WXT520, {}, {{S::fill, 1330, "z"}}, 0, {{"address", "122"}}},
        {"weather: the default 0", DEVICE_PAGE_WXT520, {}, {}, 0, {{"address", "48"}}},
        {"weather: #", DEVICE_PAGE_WXT520, {}, {{S::fill, 1330, "#"}}, 468, {{"address", "<none>"}}},
        {"weather: empty", DEVICE_PAGE_WXT520, {}, {{S::fill, 1330, " "}}, 468, {{"address", "<none>"}}},
    };
    // A fatal failure ends only the case it happens in; the loop goes on with the next.
    for (const model_case_t &c : cases)
        model_run(c);
}

TEST(DeviceModelPages, ConverterRowsFollowTheType)
{
    // Filled inside the look and compared after the sheet has closed. If the look never ran they
    // would stay empty and fail against the eight expected values.
    std::vector<bool> boxes_enabled, boxes_on, numbers_enabled;
    std::vector<QString> numbers;
    const model_case_t c{"converter: back to type 0", DEVICE_PAGE_DOV2IDI, {{"model", "1"}, {"port1", "tcp:4001"}},
                         {{model_step_t::pick, 1240, "inny"}}, 0, {{"model", "0"}, {"port1", "<none>"}}};
    // Capturing by reference works because model_run plays the whole dialog before it returns.
    model_run(c, [&](vqxw::dialog &d) {
        // Type 1 as loaded: port 1 forced on with its box disabled, the others off.
        for (unsigned i = 0; i < 8; i++) {
            boxes_enabled.push_back(d.Control<QCheckBox>(1250 + i)->isEnabled());
            boxes_on.push_back(d.Control<QCheckBox>(1250 + i)->isChecked());
            numbers_enabled.push_back(d.Control<QLineEdit>(1280 + i)->isEnabled());
        }
        // The type is changed only after the loaded state has been recorded above. The queued
        // "inny" step then picks the type again by its text, before the sheet finishes.
        auto *type = d.Control<QComboBox>(1240);
        type->setCurrentIndex(0);
        emit type->activated(0);
        for (unsigned i = 0; i < 8; i++)
            numbers.push_back(d.Control<QLineEdit>(1280 + i)->text());
    });
    // Round brackets give eight false values; braces would be taken as a list of two elements.
    EXPECT_EQ(boxes_enabled, std::vector<bool>(8, false));
    // The outer brackets keep the macro from splitting the list at its commas.
    EXPECT_EQ(boxes_on, (std::vector<bool>{true, false, false, false, false, false, false, false}));
    // Port 1 cannot be switched off in this type, but its number can still be edited.
    EXPECT_EQ(numbers_enabled, (std::vector<bool>{true, false, false, false, false, false, false, false}));
    // Back to type 0: every port off, the numbers reset to 1001..1008.
    EXPECT_EQ(numbers, (std::vector<QString>{"1001", "1002", "1003", "1004", "1005", "1006", "1007", "1008"}));
}
