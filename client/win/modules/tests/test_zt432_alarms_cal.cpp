// The ZT432 alarms dialog, the ZT432 and ZT434 calibration dialogs and the ZT434 configuration
// dialog, headless: the threshold rules as tables (decimals by the K480 sensor kind, formats,
// parsing with its range), the dialogs run by a dialog_script from their device commands on a
// scripted device port (the table written as edited, nothing written on Cancel, the
// calibration's steps and the requests between them), and the ZT434 write byte by byte.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "device/zt432_device.h"
#include "modules/modules_string_ids.h"
#include "modules/zt432_alarms_dialog.h"
#include "modules/zt432_cal_dialogs.h"
#include "modules/zt434_config_dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "device_test_support.h"

namespace {

// A K480 input with a reading of that sensor kind (flags as the case needs).
zt432_input_t k480_input(uint32_t kind)
{
    // Value-initialised, so the flags and measurements of the K480 block start at zero and a case
    // sets just the bits it is about. Mode 2 is what makes the K480 block count: the same kind
    // bytes under mode 0 give other results in the decimals table below.
    zt432_input_t in{};
    in.kind = 2;
    in.k480.kind = kind;
    return in;
}

// An input of any other mode. Its K480 bytes stay zero; a case that wants leftover kind bytes
// under such a mode adds them through the lambda `with`.
zt432_input_t mode_input(uint8_t mode)
{
    zt432_input_t in{};
    in.kind = mode;
    return in;
}

// The slots of these dialogs, as the folder's registration sets them, taken back at the end.
struct dialog_slots {
    // The slots are globals through which the device command reaches its dialog, so an instance
    // has to exist before ExecuteCommand is called. The tests declare it ahead of the site and the
    // device, so by reverse destruction the slots are cleared last.
    dialog_slots()
    {
        zt432_alarms_dialog.set(&RunZT432AlarmsDialog);
        zt432_cal_dialog.set(&RunZT432CalDialog);
        zt434_cal_dialog.set(&RunZT434CalDialog);
        zt434_config_dialog.set(&RunZT434ConfigDialog);
    }
    ~dialog_slots()
    {
        zt432_alarms_dialog.clear();
        zt432_cal_dialog.clear();
        zt434_cal_dialog.clear();
        zt434_config_dialog.clear();
    }
};

QString text_of(vqxw::dialog &d, unsigned id)
{
    if (auto *e = d.Control<QLineEdit>(id))
        return e->text();
    if (auto *l = d.Control<QLabel>(id))
        return l->text();
    if (auto *c = d.Control<QComboBox>(id))
        return c->currentText();
    return QStringLiteral("<none>");
}

// Goes through setCurrentIndex, so the dialog's own change handling runs as after a user's choice.
// Qt signals a change only when the index differs from the current one, and the id must belong to
// a combo box, since the pointer is used unchecked.
void select(vqxw::dialog &d, unsigned combo, int index)
{
    d.Control<QComboBox>(combo)->setCurrentIndex(index);
}

} // namespace

// ---- the rules ----

TEST(ModulesZT432Alarms, DecimalsByInputAndSensorKind)
{
    // The rule takes the whole input array plus an index. Slot 3 alone is filled by the loop, so a
    // lookup in another slot would meet a zeroed input and give the wrong decimals.
    zt432_input_t in[ZT432_INPUTS] = {};
    struct decimals_case {
        const char *what;
        zt432_input_t input;
        int measurement, decimals;
    };
    // Takes the input by value, lets fn change the K480 part and returns the changed copy, which
    // lets a table row be written as one expression.
    auto with = [](zt432_input_t i, auto fn) {
        fn(i.k480);
        return i;
    };
    // The decimals depend on mode, kind, measurement and sometimes a flag. Kind 13 shows the
    // spread: measurement 0 has 2 decimals, 2 has none, 3 has 1. The two "input off" rows differ
    // on purpose: kind 6 needs the K480 mode to get its 1 decimal, whereas kind 23 gives 3
    // whatever the mode. Measurements run from 0 to 7, so 8 falls to 0 even for kind 23.
    const decimals_case cases[] = {
        {"analog input", mode_input(4), 0, 1},
        {"analog input, second measurement", mode_input(4), 5, 1},
        {"K480 humidity", k480_input(6), 0, 1},
        {"K480 8 without the flag", k480_input(8), 0, 1},
        {"K480 8 with its third flag", with(k480_input(8), [](k480_data_t &k) { k.k8.c = 1; }), 0, 2},
        {"K480 11 flag clear", k480_input(11), 0, 0},
        {"K480 11 flag set", with(k480_input(11), [](k480_data_t &k) { k.k11.a = 1; }), 0, 1},
        {"K480 18 flag set", with(k480_input(18), [](k480_data_t &k) { k.k18.a = 1; }), 0, 1},
        {"K480 20 flag clear", k480_input(20), 0, 0},
        {"K480 12 direction", k480_input(12), 0, 0},
        {"K480 12 speed", k480_input(12), 1, 1},
        {"K480 13 water", k480_input(13), 0, 2},
        {"K480 13 resistance C", k480_input(13), 2, 0},
        {"K480 13 temperature", k480_input(13), 3, 1},
        {"K480 14 temperature", k480_input(14), 3, 2},
        {"K480 14 humidity", k480_input(14), 2, 1},
        {"K480 16 CO2, bit 4 clear", k480_input(16), 0, 2},
        {"K480 16 CO2, bit 4 set", with(k480_input(16), [](k480_data_t &k) { k.k16.flags = 0x10; }), 0, 0},
        {"K480 16 temperature", k480_input(16), 1, 1},
        {"K480 19 first, fifth flag clear", k480_input(19), 0, 0},
        {"K480 19 second, sixth flag set", with(k480_input(19), [](k480_data_t &k) { k.k19.present2 = 1; }), 1, 1},
        {"K480 23 first", k480_input(23), 0, 3},
        {"K480 23 eighth", k480_input(23), 7, 3},
        {"K480 unknown kind", k480_input(40), 0, 0},
        {"input off, kind 6 bytes", with(mode_input(0), [](k480_data_t &k) { k.kind = 6; }), 0, 0},
        {"input off, kind 23 bytes", with(mode_input(0), [](k480_data_t &k) { k.kind = 23; }), 0, 3},
        {"measurement beyond 7", k480_input(23), 8, 0},
    };
    // Slot 3 is overwritten on each pass, so a row doesn't see the flags of the one before.
    for (const decimals_case &c : cases) {
        in[3] = c.input;
        EXPECT_EQ(Zt432AlarmDecimals(in, 3, c.measurement), c.decimals) << c.what;
    }
    // Index -1 is what a combo box without a choice reports; the rule has to answer 0 without
    // touching the array.
    EXPECT_EQ(Zt432AlarmDecimals(in, -1, 0), 0) << "no input chosen";
}

TEST(ModulesZT432Alarms, ThresholdTextsAndParsing)
{
    // The text is raw divided by ten to the power of decimals, with that many digits kept: 215
    // gives 215, 21.5 or 2.15. The row -5 with 1 decimal guards the sign, which an integer
    // division (-5 / 10 = 0) would drop, and 7 with 3 decimals guards the zeros after the point.
    const struct {
        int raw, decimals;
        const char *text;
    } shown[] = {{-5, 1, "-0.5"}, {215, 1, "21.5"}, {215, 2, "2.15"}, {215, 0, "215"},
                 {-32767, 3, "-32.767"}, {7, 3, "0.007"}, {-40, 0, "-40"}};
    for (const auto &c : shown)
        EXPECT_EQ(Zt432AlarmThresholdText(c.raw, c.decimals).toStdString(), c.text) << c.raw;

    // Parsing reads the leading number, scales it by ten to the power of decimals, rounds half
    // away from zero and then applies the range. So "2.155" with 2 decimals is 215.5 and becomes
    // 216, "32767.4" rounds to 32767 and passes, "32767.5" rounds to 32768 and is refused. Reading
    // stops at the first character that doesn't fit: "1,5" counts as 1, hence raw 10, and an empty
    // text or "abc" counts as 0 rather than as an error.
    const struct {
        const char *text;
        int decimals;
        int raw; // 99999: refused
    } typed[] = {
        {"3276.8", 1, 99999}, {"-3276.7", 1, -32767}, {"3276.7", 1, 32767},
        {"21.5", 1, 215},     {"2.155", 2, 216},      {"-2.155", 2, -216},
        {"12abc", 0, 12},     {"", 1, 0},             {"abc", 2, 0},
        {"1,5", 1, 10},       {"  -0.05", 1, -1},     {"1e3", 1, 10000},
        {"1e40", 0, 99999},   {"-1e38", 1, 99999},    {"32767.4", 0, 32767},
        {"32767.5", 0, 99999}, {"0.0005", 3, 1},
    };
    for (const auto &c : typed) {
        const std::optional<int16_t> v = Zt432AlarmParseThreshold(QString::fromUtf8(c.text), c.decimals);
        // 99999 can mark a refusal because no int16_t can hold it, so it never collides with an
        // expected raw value.
        if (c.raw == 99999) {
            EXPECT_FALSE(v.has_value()) << c.text;
        } else {
            // ASSERT rather than EXPECT: an empty optional must not be dereferenced on the next
            // line.
            ASSERT_TRUE(v.has_value()) << c.text;
            EXPECT_EQ(*v, c.raw) << c.text;
        }
    }
}

TEST(ModulesZT432Alarms, OutputsInputsAndMeasurements)
{
    // 21 items are one for no output, four internal relays and two ZT-821 ports of eight relays
    // each: 1 + 4 + 2 * 8. Port 1 therefore starts at index 5 and port 2 at index 13.
    EXPECT_EQ(Zt432AlarmOutputItems().size(), 21);
    EXPECT_EQ(Zt432AlarmOutputItems()[5].toStdString(), "ZT-821 port 1 - przekaźnik 1");
    EXPECT_EQ(Zt432AlarmOutputItems()[20].toStdString(), "ZT-821 port 2 - przekaźnik 8");
    EXPECT_EQ(Zt432AlarmOutputItems()[3].toStdString(), "przekaźnik wewnętrzny 3 - port 2");
    // Indexes 1 to 4 are one bit each, 1 << (index - 1). From 5 on the low nibble is 0xF and the
    // high nibble is index - 5: index 12 gives 7, so 0x7F, and index 20 gives 15, so 0xFF. The
    // rows sit at both ends of each group, where an offset by one would show.
    const struct {
        int index;
        uint8_t code;
    } outputs[] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {4, 8}, {5, 0x0F}, {12, 0x7F}, {13, 0x8F}, {20, 0xFF}};
    for (const auto &c : outputs) {
        EXPECT_EQ(Zt432AlarmOutputCode(c.index), c.code) << c.index;
        EXPECT_EQ(Zt432AlarmOutputIndex(c.code), c.index) << c.index;
    }
    // Codes outside both patterns, such as two bits at once (3) or a low nibble that isn't 0xF
    // (0x10, 0x90), fall back to index 0, the item for no output. The casts give the braced list a
    // single element type, which the range-for needs.
    for (uint8_t stray : {uint8_t(0x10), uint8_t(3), uint8_t(0x0E), uint8_t(0x90)})
        EXPECT_EQ(Zt432AlarmOutputIndex(stray), 0) << int(stray);

    // The number passed in is printed as it is, so callers count inputs from 1 here. The "no
    // sensor" suffix appears for an input that is off and also for a K480 input whose kind is no
    // sensor, while an analog mode gets the plain name.
    EXPECT_EQ(Zt432AlarmInputItem(mode_input(0), 2).toStdString(), "wejście 2 (brak czujnika)");
    EXPECT_EQ(Zt432AlarmInputItem(k480_input(1), 3).toStdString(), "wejście 3 (brak czujnika)");
    EXPECT_EQ(Zt432AlarmInputItem(k480_input(6), 4).toStdString(), "wejście 4");
    EXPECT_EQ(Zt432AlarmInputItem(mode_input(5), 8).toStdString(), "wejście 8");

    // The item count and the lock are separate answers. An input that is off has no items, but a
    // K480 input with kind 0 or an unknown kind still offers eight generic names and is locked all
    // the same, so an empty list can't be used as the test for a locked row.
    const struct {
        const char *what;
        zt432_input_t input;
        int items;
        const char *first;
        bool locked;
    } lists[] = {
        {"off", mode_input(0), 0, "", true},
        {"analog", mode_input(3), 1, "pomiar 1", false},
        {"K480 none", k480_input(0), 8, "pomiar 1", true},
        {"K480 unknown", k480_input(17), 8, "pomiar 1", true},
        {"K480 9", k480_input(9), 8, "temperatura 1", false},
        {"K480 13", k480_input(13), 6, "woda", false},
        {"K480 14", k480_input(14), 4, "przenikalność elektryczna", false},
        {"K480 23", k480_input(23), 1, "napięcie/prąd", false},
    };
    for (const auto &c : lists) {
        const zt432_alarm_measurements_t m = Zt432AlarmMeasurements(&c.input);
        EXPECT_EQ(m.items.size(), c.items) << c.what;
        EXPECT_EQ(m.locked, c.locked) << c.what;
        // An input that is off returns an empty list, where items[0] doesn't exist.
        if (c.items > 0) {
            EXPECT_EQ(m.items[0].toStdString(), c.first) << c.what;
        }
    }
    // A row with no input chosen has no input to point at, so null is a valid argument and gives
    // an empty list.
    EXPECT_TRUE(Zt432AlarmMeasurements(nullptr).items.isEmpty());
}

// ---- the alarms dialog from its command ----

namespace {

// The members below are initialised before the constructor body runs, in the order they are
// declared: the device takes references from the site, so the site has to stand before it. The
// body then stores the record and scripts the reply to the table request, both of which the dialog
// needs when the command opens it.
struct ModulesZT432AlarmsDialog : ::testing::Test {
    ModulesZT432AlarmsDialog()
    {
        // The inputs are picked so that moving a row between them changes its decimals or its
        // lock: one decimal at 0 and 3, two or none at 1 depending on the measurement, locked at
        // 2.
        zt432_data_t d{};
        d.head.version = 6;
        d.inputs[0] = k480_input(6);  // humidity, temperature: 1 decimal
        d.inputs[1] = k480_input(13); // water: 2 decimals; resistance R: 0
        d.inputs[2] = k480_input(0);  // no sensor: locked
        d.inputs[3] = mode_input(4);  // analog: 1 decimal
        d.inputs[4] = mode_input(0);  // off
        device_test::record_at(s.library[1], d, 6);
        // The fields are enabled, input, measurement, output code, low, high and min_time. Row 0
        // thus watches input 0, measurement 0, with output 0x0F, and its raw 215 and -5 show as
        // 21.5 and -0.5 at one decimal.
        alarms.entry[0] = {1, 0, 0, 0x0F, 215, -5, 30};
        alarms.entry[1] = {1, 1, 0, 4, 1234, -250, 60};
        alarms.entry[2] = {1, 6, 255, 0x10, 7, 8, 9}; // input 7 stored, measurement none
        // An unticked row that still holds thresholds, to show that its numbers survive an OK even
        // though its controls are disabled.
        alarms.entry[3] = {0, 3, 0, 0, 100, 200, 0};
        device.replies[VQXC_ZT432_FUNC_GET_ALARMS] = device_test::reply(alarms);
    }
    // The table most recently sent to the device. The empty optional separates "nothing was sent"
    // from a table full of zeros, so check it before reading entries.
    std::optional<zt432_alarm_t> written() const
    {
        const auto *c = device.last(VQXC_ZT432_FUNC_SET_ALARMS);
        if (c == nullptr)
            return std::nullopt;
        return c->as<zt432_alarm_t>();
    }
    dialog_slots installed;
    device_test::offline_site<'A'> s{{{1, "ZT432"}}};
    device_test::scripted<CDeviceZT432> device{s.library[1], &s.site};
    zt432_alarm_t alarms{};
};

} // namespace

TEST_F(ModulesZT432AlarmsDialog, ShowsTheTableAndCancelWritesNothing)
{
    vqxw::dialog_script script{vqxw::dialog_script::run().look([](vqxw::dialog &d) {
        using D = CDialogZT432Alarms;
        EXPECT_EQ(text_of(d, D::IDC_LOW[0]).toStdString(), "21.5");
        EXPECT_EQ(text_of(d, D::IDC_HIGH[0]).toStdString(), "-0.5");
        EXPECT_EQ(text_of(d, D::IDC_OUTPUT[0]).toStdString(), "ZT-821 port 1 - przekaźnik 1");
        EXPECT_EQ(text_of(d, D::IDC_MEASUREMENT[0]).toStdString(), "wilgotność");
        // Raw 1234 on the water measurement, which has two decimals.
        EXPECT_EQ(text_of(d, D::IDC_LOW[1]).toStdString(), "12.34");
        EXPECT_EQ(text_of(d, D::IDC_OUTPUT[1]).toStdString(), "przekaźnik wewnętrzny 3 - port 2");
        // Measurement 255: no input chosen though the entry holds 6; code 0x10 is no output.
        EXPECT_EQ(d.Control<QComboBox>(D::IDC_INPUT[2])->currentIndex(), -1);
        EXPECT_EQ(d.Control<QComboBox>(D::IDC_OUTPUT[2])->currentIndex(), 0);
        EXPECT_EQ(d.Control<QComboBox>(D::IDC_INPUT[0])->itemText(2).toStdString(),
                  "wejście 3 (brak czujnika)");
        // Enabling: the unticked row all off but its box; a ticked row on a sensor editable.
        EXPECT_FALSE(d.Control(D::IDC_INPUT[3])->isEnabled());
        EXPECT_FALSE(d.Control(D::IDC_LOW[3])->isEnabled());
        EXPECT_TRUE(d.Control(D::IDC_LOW[0])->isEnabled());
        EXPECT_EQ(d.windowTitle().toStdString(), "AZT432 - Alarmy");
    }).press(vqxw::IDCANCEL)};
    // The command returns false when the dialog ends with Cancel and true after an OK that wrote.
    EXPECT_FALSE(device.ExecuteCommand(ZT432_CMD_ALARMS, 0, 0));
    // The table is fetched once when the command runs, and nothing may follow it: a SET_ALARMS in
    // this list would mean that Cancel had written.
    EXPECT_EQ(device.functions(), (std::vector<int>{VQXC_ZT432_FUNC_GET_ALARMS}));
    EXPECT_EQ(script.dialogs().size(), 1u);
}

// Switching a row's input or measurement keeps the raw numbers, re-rendered with the new
// decimals; a locked row keeps the input box only; the edited table is what is written.
TEST_F(ModulesZT432AlarmsDialog, ChangesKeepTheRawNumbersAndOKWritesTheTable)
{
    using D = CDialogZT432Alarms;
    // Records any message box raised during the run. None is expected, although row 0 holds "x" as
    // its minimum time while other rows change: that field matters at OK, and by then it is a
    // number again.
    vqxw::message_box_script boxes;
    // Row 1's low threshold traced through the steps: "21.5" on water is raw 2150; measurement 1
    // has no decimals, so it shows 2150; input 0 has one decimal, so it shows 215.0. The raw
    // number is what stays fixed. A dialog that kept the text instead would change the threshold
    // at each switch.
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .fill(D::IDC_LOW[1], QStringLiteral("21.5")) // water, 2 decimals: raw 2150
            .fill(D::IDC_MIN_TIME[0], QStringLiteral("x")) // not a number while rows change
            .look([](vqxw::dialog &d) { select(d, D::IDC_MEASUREMENT[1], 1); }) // R: none
            .look([](vqxw::dialog &d) {
                EXPECT_EQ(text_of(d, D::IDC_LOW[1]).toStdString(), "2150");
                EXPECT_EQ(text_of(d, D::IDC_HIGH[1]).toStdString(), "-250");
            })
            .look([](vqxw::dialog &d) { select(d, D::IDC_INPUT[1], 0); }) // humidity: 1
            .look([](vqxw::dialog &d) {
                EXPECT_EQ(text_of(d, D::IDC_LOW[1]).toStdString(), "215.0");
                // The measurement index 1 survives the change of input and is named anew from the
                // list of the new sensor.
                EXPECT_EQ(text_of(d, D::IDC_MEASUREMENT[1]).toStdString(), "temperatura");
            })
            .look([](vqxw::dialog &d) { select(d, D::IDC_INPUT[0], 2); }) // no sensor
            .look([](vqxw::dialog &d) {
                // Input 2 has no sensor, so the row locks. The input box has to stay enabled, as
                // it is the one way for the user to leave that state.
                EXPECT_TRUE(d.Control(D::IDC_INPUT[0])->isEnabled());
                EXPECT_FALSE(d.Control(D::IDC_MEASUREMENT[0])->isEnabled());
                EXPECT_FALSE(d.Control(D::IDC_LOW[0])->isEnabled());
                // A kind without a sensor has no decimals, so raw 215 shows unscaled; going back
                // to input 0 below brings 21.5 back, which proves that the locked state didn't
                // reparse the text.
                EXPECT_EQ(text_of(d, D::IDC_LOW[0]).toStdString(), "215");
                select(d, D::IDC_INPUT[0], 0);
                EXPECT_EQ(text_of(d, D::IDC_LOW[0]).toStdString(), "21.5");
                // Index 20 is the last relay of port 2 and has to come out as code 0xFF in the
                // written table.
                select(d, D::IDC_OUTPUT[0], 20);
            })
            .check(D::IDC_CHECK[2], false) // the row without input, no longer ticked
            .fill(D::IDC_MIN_TIME[0], QStringLiteral("65535"))
            .press(vqxw::IDOK)};
    EXPECT_TRUE(device.ExecuteCommand(ZT432_CMD_ALARMS, 0, 0));
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    ASSERT_TRUE(written().has_value());
    const zt432_alarm_t &w = *written();
    EXPECT_EQ(w.entry[0].low, 215);
    EXPECT_EQ(w.entry[0].output, 0xFF);
    // 65535 is the largest value an unsigned 16-bit field holds, so the minimum time must not be
    // read as a signed number.
    EXPECT_EQ(w.entry[0].min_time, 65535);
    EXPECT_EQ(w.entry[1].input, 0);
    EXPECT_EQ(w.entry[1].measurement, 1);
    EXPECT_EQ(w.entry[1].low, 2150);
    EXPECT_EQ(w.entry[1].high, -250);
    EXPECT_EQ(w.entry[2].enabled, 0);
    // The stored input 6 isn't kept: with no input chosen the row is written as input 0 with
    // measurement 255, the mark for none, and the unknown output code 0x10 becomes 0, as the combo
    // box showed it.
    EXPECT_EQ(w.entry[2].input, 0);
    EXPECT_EQ(w.entry[2].measurement, 255);
    EXPECT_EQ(w.entry[2].output, 0);
    // Raw 100 of the disabled row went through the display and back unchanged.
    EXPECT_EQ(w.entry[3].low, 100);
}

// OK refused: a ticked row without its input, then a threshold out of range naming its alarm;
// nothing is written until the rows pass.
TEST_F(ModulesZT432AlarmsDialog, OKRefusesRowsThatDoNotPass)
{
    using D = CDialogZT432Alarms;
    vqxw::message_box_script boxes;
    // The same dialog stays open through both refusals, so each step repairs just what the last
    // message complained about. On input 0 with one decimal "3276.8" would be raw 32768, one too
    // many, while "-3276.7" is raw -32767 and passes.
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .press(vqxw::IDOK) // row 3 ticked without input
                                   .check(D::IDC_CHECK[2], false)
                                   .fill(D::IDC_LOW[0], QStringLiteral("3276.8"))
                                   .press(vqxw::IDOK)
                                   .fill(D::IDC_LOW[0], QStringLiteral("-3276.7"))
                                   .press(vqxw::IDOK)};
    EXPECT_TRUE(device.ExecuteCommand(ZT432_CMD_ALARMS, 0, 0));
    // ASSERT, because the lines below index both boxes.
    ASSERT_EQ(boxes.boxes().size(), 2u);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
              "Należy wybrać numer wyjścia dla każdego aktywnego alarmu");
    // The message counts alarms from 1, so row index 0 appears as alarm 1.
    EXPECT_EQ(boxes.boxes()[1].text.toStdString(), "Podana wartość jest poza zakresem (alarm: 1)");
    // Counts the OK presses that left the dialog open; the third one closed it and isn't among
    // them.
    EXPECT_EQ(script.dialogs()[0].refused, 2);
    ASSERT_TRUE(written().has_value());
    EXPECT_EQ(written()->entry[0].low, -32767);
}

// ---- calibration ----

TEST(ModulesZT432Cal, Formats)
{
    // The offset is shown as raw * 100 / 1024 percent: 10 gives 0.977, rounded to 0.98, and -1024
    // gives exactly -100. Zero takes a plus sign.
    EXPECT_EQ(Zt432CalOffsetText(10).toStdString(), "+0.98 %");
    EXPECT_EQ(Zt432CalOffsetText(-1024).toStdString(), "-100.00 %");
    EXPECT_EQ(Zt432CalOffsetText(0).toStdString(), "+0.00 %");
    EXPECT_EQ(Zt432CalOffsetText(-32768).toStdString(), "-3200.00 %");
    // A gain is shown as (10000 - raw) / 100 percent, so 10000 is neutral and the sign runs
    // against the raw value: 9950 gives +0.50 and 10050 gives -0.50.
    EXPECT_EQ(Zt432CalGainText(9950).toStdString(), "+0.50 %");
    EXPECT_EQ(Zt432CalGainText(10050).toStdString(), "-0.50 %");
    EXPECT_EQ(Zt432CalGainText(10000).toStdString(), "+0.00 %");
    EXPECT_EQ(Zt432CalGainText(10001).toStdString(), "-0.01 %");
    EXPECT_EQ(Zt432CalGainText(-1).toStdString(), "+100.01 %"); // compared signed
    EXPECT_EQ(Zt432CalThermistorText(567).toStdString(), "+0.23 %");
    EXPECT_EQ(Zt432CalThermistorText(-567).toStdString(), "-0.23 %");
}

namespace {

// ADC readings of the scripted device, one reply per read in order.
template <class Readings> device_test::reply_t readings_in_turn(std::vector<Readings> list)
{
    // The list and the position sit behind shared pointers, so copies of the returned callable
    // advance one common position and no reading is handed out twice.
    auto left = std::make_shared<std::vector<Readings>>(std::move(list));
    auto at = std::make_shared<size_t>(0);
    return [left, at](CDeviceRequest *r) {
        // Once the list is used up the request fails. Tests use this to script a failed read, so
        // the number of readings given is part of the scenario.
        if (*at >= left->size())
            return false;
        return device_test::reply((*left)[(*at)++])(r);
    };
}

} // namespace

// The step-by-step calibration of input 2: each message, a read (9) after each OK, the compute
// (12) with the skipped steps as -1, only the taken ranges stored; the record written (11).
TEST(ModulesZT432Cal, CalibrationStepByStep)
{
    using D = CDialogZT432Cal;
    dialog_slots installed;
    device_test::offline_site<'C'> s({{1, "ZT432"}});
    device_test::scripted<CDeviceZT432> device(s.library[1], &s.site);
    zt432_data_t d{};
    d.head.version = 6;
    // The other inputs stay at mode 0, which is why the buttons of input 1 are expected to be
    // disabled.
    d.inputs[1].kind = 1; // calibration mode
    device_test::record_at(s.library[1], d, 6);
    zt432_cal_t cal{};
    for (auto &e : cal.entry)
        e = {1, 9900, 10100, 5};
    device.replies[VQXC_ZT432_FUNC_GET_CAL] = device_test::reply(cal);
    // Channel 0 carries 999 as a decoy: if the dialog read the first channel instead of that of
    // input 2, 999 would turn up in the values sent to the compute.
    auto reading = [](uint16_t v) {
        zt432_readings_t r{};
        r.value[1] = v;
        r.value[0] = 999;
        return r;
    };
    // Three readings for four steps, since the third step is cancelled and must not read. 0xFFF0
    // belongs to the last step and tests how a reading with the top bit set is passed on.
    device.replies[VQXC_ZT432_FUNC_READINGS] =
        readings_in_turn<zt432_readings_t>({reading(100), reading(800), reading(0xFFF0)});
    // In the order offset, cal_u, cal_i, cal_t. The 10050 for cal_i differs from the stored 10100,
    // so taking over the skipped range would be visible.
    zt432_cal_factors_t factors{{-7, 9950, 10050, 567}};
    device.replies[VQXC_ZT432_FUNC_CAL_COMPUTE] = device_test::reply(factors);

    // One answer for each step in turn: zero, voltage, the 20 mA step, which is cancelled, and the
    // thermistor.
    vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDOK, vqxw::IDCANCEL, vqxw::IDOK});
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([](vqxw::dialog &dlg) {
                                       EXPECT_FALSE(dlg.Control(D::IDC_CALIBRATE[0])->isEnabled());
                                       EXPECT_FALSE(dlg.Control(D::IDC_RESET[0])->isEnabled());
                                       EXPECT_TRUE(dlg.Control(D::IDC_CALIBRATE[1])->isEnabled());
                                       EXPECT_EQ(text_of(dlg, D::IDC_GAIN_U[1]).toStdString(), "+1.00 %");
                                   })
                                   .press(D::IDC_CALIBRATE[1])
                                   .look([](vqxw::dialog &dlg) {
                                       // Raw -7 from the compute reply: -700 / 1024 is -0.68.
                                       EXPECT_EQ(text_of(dlg, D::IDC_OFFSET[1]).toStdString(), "-0.68 %");
                                       EXPECT_EQ(text_of(dlg, D::IDC_GAIN_U[1]).toStdString(), "+0.50 %");
                                       // Still the stored 10100; the reply's 10050 would show as
                                       // -0.50 %.
                                       EXPECT_EQ(text_of(dlg, D::IDC_GAIN_I[1]).toStdString(), "-1.00 %");
                                       EXPECT_EQ(text_of(dlg, D::IDC_THERMISTOR[1]).toStdString(), "+0.23 %");
                                   })
                                   .press(vqxw::IDOK)};
    EXPECT_TRUE(device.ExecuteCommand(ZT432_CMD_CALIBRATE, 0, 0));
    // The load (10) comes first, then three reads for the confirmed steps, one compute after the
    // last step and the write on OK. A fourth 9 would mean that the cancelled step had read.
    EXPECT_EQ(device.functions(), (std::vector<int>{10, 9, 9, 9, 12, 11}));
    ASSERT_EQ(boxes.boxes().size(), 4u);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Kalibracja offsetu zera:\r\n\r\nzałóż zworę G");
    EXPECT_EQ(boxes.boxes()[2].text.toStdString(),
              "Kalibracja 20mA:\r\n\r\nzałóż zworę C + E + F\r\npodłącz źródło 20.000mA do wejścia");
    const zt432_calibration_t &sent = device.last(12)->as<zt432_calibration_t>();
    EXPECT_EQ(sent.offset, 100);
    EXPECT_EQ(sent.cal_u, 800);
    EXPECT_EQ(sent.cal_i, -1); // skipped
    // 0xFFF0 taken as a signed 16-bit number: 65520 - 65536 = -16. That differs from -1, which is
    // reserved for a skipped step.
    EXPECT_EQ(sent.cal_t, -16);
    const zt432_cal_t &w = device.last(11)->as<zt432_cal_t>();
    EXPECT_EQ(w.entry[1].offset, -7);
    EXPECT_EQ(w.entry[1].cal_u, 9950);
    EXPECT_EQ(w.entry[1].cal_i, 10100); // the skipped range keeps its gain
    EXPECT_EQ(w.entry[1].cal_t, 567);
    // The whole table goes back to the device, so the entries of the inputs that weren't
    // calibrated must carry their loaded values.
    EXPECT_EQ(w.entry[0].offset, 1);
}

// Cancel at the zero step or a failed read changes nothing; all later steps skipped still
// computes and updates the offset only; "Zeruj" gives the neutral entry; Cancel writes nothing.
TEST(ModulesZT432Cal, StepsEndedSkippedAndReset)
{
    using D = CDialogZT432Cal;
    dialog_slots installed;
    device_test::offline_site<'D'> s({{1, "ZT432"}});
    device_test::scripted<CDeviceZT432> device(s.library[1], &s.site);
    zt432_data_t d{};
    d.head.version = 6;
    for (auto &in : d.inputs)
        in.kind = 1;
    device_test::record_at(s.library[1], d, 6);
    zt432_cal_t cal{};
    for (auto &e : cal.entry)
        e = {1, 9900, 10100, 5};
    device.replies[VQXC_ZT432_FUNC_GET_CAL] = device_test::reply(cal);
    zt432_readings_t r{};
    r.value[0] = 42;
    // A single reading for two presses that get as far as reading: the second press uses it, the
    // third finds the list empty and fails.
    device.replies[VQXC_ZT432_FUNC_READINGS] = readings_in_turn<zt432_readings_t>({r});
    // All four factors differ from the stored 1, 9900, 10100 and 5, so any factor wrongly taken
    // over would show in the written record.
    zt432_cal_factors_t factors{{3, 1, 2, 4}};
    device.replies[VQXC_ZT432_FUNC_CAL_COMPUTE] = device_test::reply(factors);

    // The answers are consumed across the three presses: one Cancel for the first, an OK and three
    // Cancels for the second, and the last two for the third, whose read fails. A change in the
    // number of messages shifts all later answers.
    vqxw::message_box_script boxes({vqxw::IDCANCEL,                                 // zero refused
                                    vqxw::IDOK, vqxw::IDCANCEL, vqxw::IDCANCEL, vqxw::IDCANCEL,
                                    vqxw::IDOK, vqxw::IDOK});                       // read fails
    // Two scripts, one for each dialog opened: the first serves the command that ends with OK, the
    // second the later command that ends with Cancel.
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .press(D::IDC_CALIBRATE[0])
                                   .press(D::IDC_CALIBRATE[0])
                                   .press(D::IDC_CALIBRATE[0])
                                   .press(D::IDC_RESET[7])
                                   .press(vqxw::IDOK),
                               vqxw::dialog_script::run().press(D::IDC_RESET[0]).press(vqxw::IDCANCEL)};
    EXPECT_TRUE(device.ExecuteCommand(ZT432_CMD_CALIBRATE, 0, 0));
    // The first press leaves no trace, the second gives 9 and 12, the third a lone 9 with no
    // compute after it. Resetting an input sends nothing by itself; its result travels with the
    // write (11).
    EXPECT_EQ(device.functions(), (std::vector<int>{10, 9, 12, 9, 11}));
    const zt432_calibration_t &sent = device.last(12)->as<zt432_calibration_t>();
    EXPECT_EQ(sent.offset, 42);
    EXPECT_EQ(sent.cal_u, -1);
    EXPECT_EQ(sent.cal_i, -1);
    EXPECT_EQ(sent.cal_t, -1);
    const zt432_cal_t &w = device.last(11)->as<zt432_cal_t>();
    EXPECT_EQ(w.entry[0].offset, 3);
    // With the three later steps skipped the factors 1, 2 and 4 are ignored and the stored gain
    // stays.
    EXPECT_EQ(w.entry[0].cal_u, 9900);
    EXPECT_EQ(w.entry[0].cal_t, 5);
    EXPECT_EQ(w.entry[7].offset, 0);
    // 10000 is the gain that shows as +0.00 %, so a reset means no correction rather than zeroed
    // fields.
    EXPECT_EQ(w.entry[7].cal_u, 10000);
    EXPECT_EQ(w.entry[7].cal_i, 10000);
    // Forgets the requests of the first run, so the list below holds those of the second dialog
    // alone.
    device.sent.clear();
    EXPECT_FALSE(device.ExecuteCommand(ZT432_CMD_CALIBRATE, 0, 0));
    // Input 1 was reset before the Cancel, yet only the load appears: edits live in the dialog
    // until OK.
    EXPECT_EQ(device.functions(), (std::vector<int>{10}));
}

// The ZT434: zero and reference read after their messages (5), the compute (8) of both, the
// reply stored; cancelling the second message loses the zero reading; the record written (7).
TEST(ModulesZT434Cal, CalibrationAndCancel)
{
    using D = CDialogZT434Cal;
    dialog_slots installed;
    device_test::offline_site<'E'> s({{1, "ZT434"}});
    device_test::scripted<CDeviceZT434> device(s.library[1], &s.site);
    zt434_data_t d{};
    d.head.version = 2;
    device_test::record_at(s.library[1], d, 2);
    zt434_cal_t cal{};
    for (auto &e : cal.entry)
        e = {10, 567};
    device.replies[VQXC_ZT434_FUNC_GET_CAL] = device_test::reply(cal);
    // The test calibrates the third input, so the readings go into channel 2 and the other
    // channels stay zero.
    auto reading = [](uint16_t v) {
        zt434_readings_t r{};
        r.value[2] = v;
        return r;
    };
    // 11 is the zero reading of the first attempt, which is then cancelled; 22 and 600 are the
    // zero and reference readings of the second. Different numbers make it visible if the lost 11
    // were reused.
    device.replies[VQXC_ZT434_FUNC_READINGS] =
        readings_in_turn<zt434_readings_t>({reading(11), reading(22), reading(600)});
    // The compute answers with a complete calibration entry, offset and coefficient, which
    // replaces the stored one as a whole, unlike the ZT432, where skipped ranges keep their old
    // gain.
    zt434_calibration_t entry{-20, 1134};
    device.replies[VQXC_ZT434_FUNC_CAL_COMPUTE] = device_test::reply(entry);

    // Two answers for each attempt: OK then Cancel for the first, OK twice for the second.
    vqxw::message_box_script boxes({vqxw::IDOK, vqxw::IDCANCEL, vqxw::IDOK, vqxw::IDOK});
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([](vqxw::dialog &dlg) {
                                       EXPECT_TRUE(dlg.Control(D::IDC_CALIBRATE[0])->isEnabled());
                                       EXPECT_EQ(text_of(dlg, D::IDC_OFFSET[2]).toStdString(), "+0.98 %");
                                       EXPECT_EQ(dlg.windowTitle().toStdString(), "EZT434 - ZT-434 - kalibracja");
                                   })
                                   .press(D::IDC_CALIBRATE[2]) // the second message cancelled
                                   .look([](vqxw::dialog &dlg) {
                                       EXPECT_EQ(text_of(dlg, D::IDC_OFFSET[2]).toStdString(), "+0.98 %");
                                   })
                                   .press(D::IDC_CALIBRATE[2])
                                   .look([](vqxw::dialog &dlg) {
                                       // -20 * 100 / 1024 is -1.95.
                                       EXPECT_EQ(text_of(dlg, D::IDC_OFFSET[2]).toStdString(), "-1.95 %");
                                       EXPECT_EQ(text_of(dlg, D::IDC_COEFF[2]).toStdString(), "+0.46 %");
                                   })
                                   .press(D::IDC_RESET[3])
                                   .press(vqxw::IDOK)};
    EXPECT_TRUE(device.ExecuteCommand(ZT434_CMD_CALIBRATE, 0, 0));
    // After the load (6) the first 5 belongs to the cancelled attempt, which never reaches the
    // compute; then come two reads, the compute and the write.
    EXPECT_EQ(device.functions(), (std::vector<int>{6, 5, 5, 5, 8, 7}));
    EXPECT_EQ(boxes.boxes()[1].text.toStdString(),
              "Kalibracja pomiaru temperatury:\r\n\r\npodłącz rezystor 10.00 kohm do wejścia");
    const zt434_cal_input_t &sent = device.last(8)->as<zt434_cal_input_t>();
    EXPECT_EQ(sent.offset, 22);
    EXPECT_EQ(sent.cal_t, 600);
    const zt434_cal_t &w = device.last(7)->as<zt434_cal_t>();
    EXPECT_EQ(w.entry[2].offset, -20);
    EXPECT_EQ(w.entry[2].coeff, 1134);
    // Here the neutral coefficient is 0, whereas a ZT432 gain is neutral at 10000.
    EXPECT_EQ(w.entry[3].offset, 0);
    EXPECT_EQ(w.entry[3].coeff, 0);
    EXPECT_EQ(w.entry[0].offset, 10);
}

// ---- the ZT434 configuration ----

namespace {

// A module record with distinct values in its fields, so that a mix-up between, say, the two port
// options shows in the write. The peer stays zero, which stands for no restriction; a test that
// wants one sets it.
zt434_data_t zt434_record(uint8_t version)
{
    zt434_data_t d{};
    d.head.version = version;
    d.password_set = 1;
    d.eth_mode = 0x05;
    d.ip_mode = 0;
    const uint8_t ip[4] = {10, 0, 0, 5}, mask[4] = {255, 0, 0, 0}, gw[4] = {10, 0, 0, 1};
    std::memcpy(d.ip, ip, 4);
    std::memcpy(d.mask, mask, 4);
    std::memcpy(d.gateway, gw, 4);
    const uint8_t mac[6] = {0x00, 0x50, 0xC2, 0xAA, 0xBB, 0xCC};
    std::memcpy(d.mac, mac, 6);
    d.modbus_address = 5;
    d.port1_mode = 5; // not a code of the list: "wyłączony"
    d.port2_mode = 3;
    d.port1_option = 0x11;
    d.port2_option = 0x22;
    std::strcpy(d.name, "STARA");
    return d;
}

} // namespace

// The start (greyed name of version 1, the list indexes of the codes), the refusals in their
// order, then the write: the name kept, the current password resent as the new one, the
// peer cleared with the restriction off, MAC and port options as the module has them.
TEST(ModulesZT434Config, StartRefusalsAndTheWrite)
{
    using D = CDialogZT434Config;
    dialog_slots installed;
    device_test::offline_site<'F'> s({{1, "ZT434"}});
    device_test::scripted<CDeviceZT434> device(s.library[1], &s.site);
    zt434_data_t d = zt434_record(1);
    // A non-zero peer is what makes the restriction box start ticked, so that unticking it later
    // has something to clear.
    const uint8_t peer[4] = {192, 168, 1, 9};
    std::memcpy(d.peer, peer, 4);
    device_test::record_at(s.library[1], d, 1);
    device.replies[VQXC_ZT434_FUNC_CONFIG] = device_test::reply(uint8_t(1));

    vqxw::message_box_script boxes;
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .look([](vqxw::dialog &dlg) {
                EXPECT_FALSE(dlg.Control(D::IDC_NAME)->isEnabled());
                EXPECT_TRUE(dlg.Control(D::IDC_PASSWORD)->isEnabled());
                // The unknown code 5 is shown as the first kind of entry, switched off, and is
                // written back as 0 rather than as 5.
                EXPECT_EQ(text_of(dlg, D::IDC_PORT1).toStdString(), "wyłączony");
                EXPECT_EQ(text_of(dlg, D::IDC_PORT2).toStdString(), "MODBUS");
                EXPECT_EQ(text_of(dlg, D::IDC_ETHERNET).toStdString(), "10 Mbit/s full-duplex");
                EXPECT_EQ(text_of(dlg, D::IDC_ADDRESS).toStdString(), "10.0.0.5");
                EXPECT_TRUE(dlg.Control<QAbstractButton>(D::IDC_RESTRICT)->isChecked());
                EXPECT_TRUE(dlg.Control(D::IDC_ADDRESS)->isEnabled());
                // The fields for the new password open once the box that asks for one is ticked.
                EXPECT_FALSE(dlg.Control(D::IDC_NEW)->isEnabled());
            })
            .press(vqxw::IDOK) // no password
            .fill(D::IDC_PASSWORD, QStringLiteral("haslo434"))
            .check(D::IDC_SET_NEW, true)
            .fill(D::IDC_NEW, QStringLiteral("nowe"))
            .fill(D::IDC_REPEAT, QStringLiteral("inne"))
            .press(vqxw::IDOK) // not repeated
            .check(D::IDC_SET_NEW, false)
            .fill(D::IDC_MASK, QStringLiteral("255.0.0"))
            .press(vqxw::IDOK) // incomplete mask
            .fill(D::IDC_MASK, QStringLiteral("255.255.0.0"))
            .fill(D::IDC_MODBUS, QStringLiteral("248"))
            .press(vqxw::IDOK) // out of range
            .fill(D::IDC_MODBUS, QStringLiteral("247"))
            .check(D::IDC_RESTRICT, false)
            .press(vqxw::IDOK)};
    EXPECT_TRUE(device.ExecuteCommand(ZT434_CMD_CONFIG, 0, 0));
    // One message for each refused OK: no password, a repeat that differs, a mask of three
    // numbers, and Modbus address 248, one above the highest device address of 247. Each mistake
    // is repaired before the next press, so a box can be traced to a single rule.
    ASSERT_EQ(boxes.boxes().size(), 4u);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Podaj hasło !");
    EXPECT_EQ(boxes.boxes()[0].type, vqxw::MB_OK | vqxw::MB_ICONERROR);
    EXPECT_EQ(boxes.boxes()[1].text.toStdString(), "Nowe hasło nie zostało poprawnie powtórzone !");
    EXPECT_EQ(script.dialogs()[0].refused, 4);
    // Held by value, so it doesn't depend on the list of sent requests, which is emptied further
    // down.
    const zt434_config_write_t w = device.last(VQXC_ZT434_FUNC_CONFIG)->as<zt434_config_write_t>();
    EXPECT_STREQ(w.current_password, "haslo434");
    // "nowe" was typed but its box was unticked again, so the typed text must not reach the
    // device.
    EXPECT_STREQ(w.new_password, "haslo434");
    EXPECT_STREQ(w.name, ""); // the name the record of format 1 holds (none), greyed
    EXPECT_EQ(w.eth_mode, 0x05);
    EXPECT_EQ(w.mask[1], 255);
    EXPECT_EQ(w.mask[2], 0);
    EXPECT_EQ(w.modbus_address, 247);
    EXPECT_EQ(w.port1_mode, 0);
    EXPECT_EQ(w.port2_mode, 3);
    EXPECT_EQ(w.port1_option, 0x11);
    EXPECT_EQ(w.port2_option, 0x22);
    EXPECT_EQ(w.mac[5], 0xCC);
    EXPECT_EQ(w.peer[0], 0);

    device.sent.clear();
    vqxw::dialog_script cancelled{vqxw::dialog_script::run().press(vqxw::IDCANCEL)};
    EXPECT_FALSE(device.ExecuteCommand(ZT434_CMD_CONFIG, 0, 0));
    // Opening this dialog sends nothing, as it is filled from the stored record. The alarms and
    // calibration dialogs fetch their tables first, so a cancelled run of those still leaves one
    // request.
    EXPECT_TRUE(device.sent.empty());
}
