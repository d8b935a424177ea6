// The ZT527 logger settings sheet through a dialog script, run by the system's own settings
// command on a scripted device port: its pages by the logger's inputs, the alarms page per
// input kind (units, the binary input's single field, inactive inputs disabled), refusals with
// their messages (inactive inputs and the delay byte checked too), and OK writing the group
// settings with every kind's threshold coded; the threshold rules of the twelve kinds and the
// illuminance word over tables.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "loggers/logger_settings_checks.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt527_device.h"
#include "loggers/zt527_settings_sheet.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "device_test_support.h"
#include "zt527_record_support.h"

namespace {

using run = vqxw::dialog_script::run;

// The word packs a value as M * 2^E * 0,045 lx, with E in the top four bits, the high half of M in
// the next four and its low half in the bottom four. So 0x7A0E is E 7 and M 0xAE = 174, which
// gives 174 * 128 * 45 = 1002240 thousandths. Text typed as 1000 lx therefore reads back as
// 1002,240, and the comparisons below have to allow for that step.
TEST(Zt527SettingsRules, IlluminanceWordAndEveryKindsThresholds)
{
    const struct {
        uint32_t thousandths;
        uint16_t word;
    } lux[] = {
        {45, 0x0001},        // 0,045 lx: E 0, M 1
        {1000000, 0x7A0E},   // 1000 lx: E 7, M 174
        {0, 0x0000},
        {90, 0x0002},
        {45u * 255, 0x0F0F}, // the largest mantissa
        {188006000, 0xEF0F}, // the top of the range: E 14, M 255 (188 006,4 lx)
    };
    // The encoder rounds M to the nearest step instead of cutting it: 1000000 / 45 / 128 is 173,6
    // and gives 174, and 188006000 gives 255 at E 14 although the exact product is 188006400.
    for (const auto &c : lux) {
        SCOPED_TRACE(c.thousandths);
        EXPECT_EQ(LoggerIlluminanceEncode(c.thousandths), c.word);
    }
    EXPECT_EQ(LoggerIlluminanceDecode(0x7A0E), 1002240u);
    // Every word of the exponents the encoder uses (0..14) decodes to a value whose encoding
    // decodes to the same value.
    for (uint32_t w = 0; w < 0xF000; w += 7) {
        // Bits 4 to 7 belong to neither E nor M, so words that have them set are passed over. The
        // step of 7 is odd, so the loop still reaches all values of the bottom four bits.
        if ((w & 0xF0) != 0)
            continue;
        const uint32_t v = LoggerIlluminanceDecode(static_cast<uint16_t>(w));
        // The decoded values are compared, not the words, because one value can have several
        // words: 0x1001 (E 1, M 1) and 0x0002 (E 0, M 2) both mean 90 thousandths, and the encoder
        // gives 0x0002 for it.
        EXPECT_EQ(LoggerIlluminanceDecode(LoggerIlluminanceEncode(v)), v) << w;
    }

    // Despite its name this halves: it turns the scaled rain value into the stored word where one
    // step is 0,2 mm, so 10,4 mm is scaled to 104 and stored as 52.
    const auto twice = [](uint32_t v) -> uint32_t { return v >> 1; };
    // An empty function stands for no conversion, and the scaled value is stored as it is.
    const std::function<uint32_t(uint32_t)> none;
    // Texts use the decimal comma. Most kinds are stored in tenths, negative ones as two's
    // complement, and halves round away from zero: -12,25 is -122,5 tenths and becomes -123.
    // Limits hold for the typed value before rounding, which is why 100,01 of kind 10 is refused
    // although it would round to 1000. Kind 11 is rounded to whole units (12,96 to 13), while kind
    // 12 refuses a fraction. Kinds 0 and 13 have no rule and give no value.
    const struct {
        int kind;
        const char *text;
        std::optional<uint16_t> stored;
        bool double_rain = false;
    } cases[] = {
        {1, "-100", static_cast<uint16_t>(-1000)},
        {1, "260,1", std::nullopt},
        {1, "-12,25", static_cast<uint16_t>(-123)},
        {2, "550", 5500},
        {2, "-200,1", std::nullopt},
        {3, "100", 1000},
        {3, "-0,1", std::nullopt},
        {4, "-3276,8", 0x8000},
        {4, "3276,7", 32767},
        {4, "3276,8", std::nullopt},
        {5, "-0,5", static_cast<uint16_t>(-5)},
        {6, "0,045", 0x0001},
        {6, "0,044", std::nullopt},
        {6, "1000", 0x7A0E},
        {6, "188006,1", std::nullopt},
        {7, "6553,5", 65535},
        {8, "6553,6", std::nullopt},
        {9, "10,4", 104},
        {9, "10,4", 52, true}, // 0,2 mm steps: half the scaled value
        {9, "6553,5", 65535},
        {9, "6553,5", std::nullopt, true},
        {9, "-1", std::nullopt},
        {10, "100", 1000},
        {10, "100,01", std::nullopt},
        {11, "359", 359},
        {11, "12,96", 13},
        {11, "360", std::nullopt},
        {12, "43200", 43200},
        {12, "43201", std::nullopt},
        {12, "1,5", std::nullopt},
        {13, "1", std::nullopt},
        {0, "1", std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.text);
        // The limit applies to the scaled value before it is halved. With 0,2 mm steps 6553,5
        // gives 65535, which is above 65534 and refused, though its half would fit the word.
        const int rain_max = c.double_rain ? 65534 : 65535;
        EXPECT_EQ(Zt527ThresholdValue(c.kind, QString::fromUtf8(c.text), rain_max, c.double_rain ? twice : none),
                  c.stored);
    }
    // Rain thresholds read back as shown: every stored word the page can show.
    for (bool double_rain : {false, true}) {
        // The pair must stay inverse to each other, one for showing and one for storing: word 52
        // is shown as 104 tenths, and the 104 read back from the text is stored as 52 again.
        const auto scale = [double_rain](uint32_t v) -> uint32_t { return double_rain ? v * 2 : v; };
        const auto unscale = [double_rain](uint32_t v) -> uint32_t { return double_rain ? v >> 1 : v; };
        // Doubling 32767 gives 65534, the highest scaled value accepted with 0,2 mm steps. A
        // larger word would be shown as a text that the rule refuses.
        const uint32_t top = double_rain ? 32767 : 65535;
        for (uint32_t s = 0; s <= top; s += 13) {
            const QString shown = Zt527ThresholdText(9, static_cast<uint16_t>(s), scale);
            EXPECT_EQ(Zt527ThresholdValue(9, shown, double_rain ? 65534 : 65535, unscale), s) << shown.toStdString();
        }
    }
}

// A ZT527 block of a connected logger with its inputs of the given kinds (all enabled and
// active, thresholds 0).
vqxc_zt527_logger_t z527t_logger(uint16_t serial, const char *name, std::vector<int> kinds)
{
    // The block starts zeroed, so whatever is not set here, thresholds included, reads as 0.
    vqxc_zt527_logger_t l{};
    l.block[0] = static_cast<uint8_t>(serial);
    l.block[1] = static_cast<uint8_t>(serial >> 8);
    l.block[ZT527_B_STATE] = 2;
    l.block[176] = 5; // logging period
    l.block[177] = 1; // measurement period
    l.block[276] = 1; // logging on
    l.block[122] = 44; // 300 s
    // High byte of the contact interval, whose low byte 44 is set above: 1 * 256 + 44 = 300 s,
    // shown on the sheet as 5 minutes.
    l.block[ZT527_B_INTERVAL + 1] = 1;
    // The two timeouts are kept in different units: 200 stands for 2000 ms here, but 10 stands for
    // 1000 ms in the router's byte below.
    l.block[124] = 200; // server timeout 2000 ms
    l.block[126] = 10;  // router timeout 1000 ms
    // One byte less than the field is copied, so a name that is too long is cut and still ends
    // with a zero from the cleared block.
    std::strncpy(reinterpret_cast<char *>(l.block + ZT527_B_NAME), name, ZT527_B_NAME_SIZE - 1);
    // A block has eight inputs, and kinds past the eighth are ignored. Kind 0 means no input and
    // leaves its enable byte at 0.
    for (size_t i = 0; i < kinds.size() && i < 8; ++i) {
        l.block[ZT527_B_KIND + i] = static_cast<uint8_t>(kinds[i]);
        l.block[ZT527_B_CH_ON + i] = kinds[i] != 0 ? 1 : 0;
    }
    return l;
}

// Replaces the record the device reads with one holding these loggers. A test that publishes a
// second time passes a higher revision than the first.
void z527t_publish(vqxc::device *device, const std::vector<vqxc_zt527_logger_t> &loggers, uint32_t revision = 1)
{
    zt527_test::record_data r(loggers, revision);
    r.data.changes = revision;
    r.data.memory_blocked = 1;
    device_test::record(device, r.data, 0);
}

class Zt527SettingsSheet : public ::testing::Test {
protected:
    Zt527SettingsSheet() : device_(site_.library[1], &site_.site)
    {
        // The settings command reaches the sheet through this global hook. It is set for the life
        // of the fixture and cleared in the destructor, so no other test finds it still set.
        zt527_settings_sheet.set(&Zt527RunSettingsSheet);
    }
    ~Zt527SettingsSheet() override { zt527_settings_sheet.clear(); }
    // Finds a control by its page's id and its own id, whatever the tab order, which changes with
    // the logger's inputs. A missing page or control is recorded as a failure and gives null. The
    // default type serves checks that need no more than the visible or enabled state.
    template <class T = QWidget> static T *on(vqxw::dialog &d, unsigned page_id, unsigned control)
    {
        // The cast holds because the scripts here open no dialog other than the settings sheet.
        auto &sheet = static_cast<vqxw::property_sheet &>(d);
        const int index = sheet.FindPage(page_id);
        vqxw::property_page *p = index >= 0 ? sheet.GetPage(index) : nullptr;
        EXPECT_NE(p, nullptr) << page_id;
        T *c = p != nullptr ? p->Control<T>(control) : nullptr;
        EXPECT_NE(c, nullptr) << page_id << "/" << control;
        return c;
    }
    static QStringList tabs(vqxw::dialog &d)
    {
        auto &sheet = static_cast<vqxw::property_sheet &>(d);
        QStringList out;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            out << sheet.GetPage(i)->windowTitle();
        return out;
    }

    // Declared before device_, which is built over this site's library device and must be
    // destroyed first.
    device_test::offline_site<> site_{{{1, "ZT527"}}};
    device_test::wire_scripted<CDeviceZT527> device_;
};

// Opens the sheet twice and cancels both times: first for a logger with five input positions and a
// neighbour in the system, then for a lone logger without rain.
TEST_F(Zt527SettingsSheet, PagesFollowTheInputs)
{
    // Inputs: temperature, binary, none, rain (the second inactive), illuminance.
    vqxc_zt527_logger_t l = z527t_logger(31, "Stacja", {1, 12, 0, 9, 6});
    l.block[ZT527_B_CH_ON + 1] = 1;
    l.block[106 + 3] = 0;
    // Thresholds in the record: T -5,0 / 25,5; binary 600 s; rain 12,4; 1000 lx.
    const auto word = [&](int at, uint16_t v) {
        // Words are stored low byte first.
        l.block[at] = static_cast<uint8_t>(v);
        l.block[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    // Low thresholds start at 240 and high ones at 256, two bytes per input, so input 3 has its
    // high one at 256 + 6. Temperature and rain are in tenths (-50 is -5,0), the binary input is
    // in whole seconds and illuminance uses its packed word.
    word(240, static_cast<uint16_t>(-50));
    word(256, 255);
    word(256 + 2, 600);
    word(256 + 6, 124);
    word(256 + 8, 0x7A0E);
    // The second logger is what brings up the page for choosing loggers. Without it that page is
    // absent, as the second run shows.
    z527t_publish(site_.library[1], {l, z527t_logger(32, "Dach", {1})});
    device_.SetSelectedLogger(31);
    QStringList pages;
    std::vector<QString> seen;
    // Each flag starts at the opposite of what is expected, so the checks fail if the look step is
    // not reached.
    bool binary_low_hidden = false, empty_hidden = false, rain_enabled = true, t_enabled = false;
    run user;
    user.look([&](vqxw::dialog &d) {
            pages = tabs(d);
            // The inputs page numbers its boxes from 3510 in input order, so 3512 is the empty
            // third input and 3513 the rain input.
            seen.push_back(on<QCheckBox>(d, 929, 3510)->text());
            empty_hidden = on(d, 929, 3512)->isHidden();
            // The rain input made inactive on the inputs page: its alarm controls go grey.
            on<QCheckBox>(d, 929, 3513)->setChecked(false);
            auto &sheet = static_cast<vqxw::property_sheet &>(d);
            // The pages are switched as a user would do it, from the inputs to the alarms, so the
            // alarm controls are read after the change on the inputs page has been taken over.
            sheet.SetActivePage(sheet.FindPage(929));
            sheet.SetActivePage(sheet.FindPage(923));
            using A = CDialogZT527DevConfigAlarm;
            seen.push_back(on<QLineEdit>(d, 923, A::LowId(0))->text());
            seen.push_back(on<QLineEdit>(d, 923, A::HighId(0))->text());
            seen.push_back(on<QLabel>(d, 923, A::UnitId(0))->text());
            seen.push_back(on<QLineEdit>(d, 923, A::HighId(1))->text());
            seen.push_back(on<QLabel>(d, 923, A::UnitId(1))->text());
            // A binary input has one threshold, its time in seconds, held in the high field. The
            // low control exists but is hidden.
            binary_low_hidden = on(d, 923, A::LowId(1))->isHidden();
            seen.push_back(on<QLineEdit>(d, 923, A::HighId(3))->text());
            seen.push_back(on<QLabel>(d, 923, A::UnitId(3))->text());
            seen.push_back(on<QLineEdit>(d, 923, A::HighId(4))->text());
            seen.push_back(on<QLabel>(d, 923, A::UnitId(4))->text());
            rain_enabled = on(d, 923, A::HighId(3))->isEnabled();
            t_enabled = on(d, 923, A::HighId(0))->isEnabled();
        })
        .press(vqxw::IDCANCEL);
    // The script must exist before the command runs, because the command opens the sheet and
    // returns after it has closed.
    vqxw::dialog_script script{user};
    EXPECT_EQ(device_.ExecuteCommand(ZT527_CMD_SETTINGS, 0, 0), 1);
    EXPECT_EQ(pages, (QStringList{"Wybór rejestratorów", "Wejścia", "Rejestracja danych", "Nazwa rejestratora",
                                  "Alarmy", "Deszczomierz", "Połączenie"}));
    // The values stand in the order of the push_back calls above. Numbers are shown with a point,
    // and the 1000 lx word comes out as 1002.240, the value of its rounded mantissa.
    EXPECT_EQ(seen, (std::vector<QString>{"Temperatura", "-5.0", "25.5", "°C", "600", "s", "12.4", "mm",
                                          "1002.240", "lx"}));
    EXPECT_TRUE(binary_low_hidden);
    EXPECT_TRUE(empty_hidden);
    EXPECT_FALSE(rain_enabled);
    EXPECT_TRUE(t_enabled);
    EXPECT_TRUE(device_.sent.empty());

    // A logger without a rain input and alone: no loggers page, no rain page.
    z527t_publish(site_.library[1], {z527t_logger(31, "Stacja", {1, 3})}, 2);
    run second;
    second.look([&](vqxw::dialog &d) { pages = tabs(d); }).press(vqxw::IDCANCEL);
    vqxw::dialog_script again{second};
    // The selection of logger 31 made before the first run still applies, so the sheet opens for
    // the new record's single logger.
    EXPECT_EQ(device_.ExecuteCommand(ZT527_CMD_SETTINGS, 0, 0), 1);
    EXPECT_EQ(pages, (QStringList{"Wejścia", "Rejestracja danych", "Nazwa rejestratora", "Alarmy", "Połączenie"}));
}

TEST_F(Zt527SettingsSheet, RefusalsAndNothingWritten)
{
    // Kind 13 is unknown to the page. It is left disabled here so that OK gets as far as the check
    // each case is about.
    vqxc_zt527_logger_t l = z527t_logger(31, "Stacja", {1, 3, 9, 13});
    l.block[ZT527_B_CH_ON + 3] = 0; // the unknown kind not enabled
    z527t_publish(site_.library[1], {l});
    device_.SetSelectedLogger(31);
    using A = CDialogZT527DevConfigAlarm;
    using step = std::function<void(vqxw::dialog &)>;
    // Each case spoils one thing on a sheet that is otherwise acceptable and names the message
    // expected for it.
    const struct {
        const char *what;
        step edit;
        QString message;
    } cases[] = {
        {"no input active", [](vqxw::dialog &d) {
             // Three boxes are enough, as the fourth input is already disabled in the record.
             for (unsigned id : {3510u, 3511u, 3512u})
                 on<QCheckBox>(d, 929, id)->setChecked(false);
         },
         vqxw::load_string(vqxw::IDS_ZT527_CFG_NO_INPUT)},
        {"temperature 261", [](vqxw::dialog &d) { on<QLineEdit>(d, 923, A::HighId(0))->setText("261"); },
         vqxw::load_string(vqxw::IDS_ZT527_CFG_T1_RANGE)},
        // An inactive input's threshold is checked too: 70000 would wrap in its word.
        {"inactive humidity 101", [](vqxw::dialog &d) {
             on<QCheckBox>(d, 929, 3511)->setChecked(false);
             on<QLineEdit>(d, 923, A::LowId(1))->setText("101");
         },
         vqxw::load_string(vqxw::IDS_ZT527_CFG_RH_RANGE)},
        {"rain beyond its top", [](vqxw::dialog &d) { on<QLineEdit>(d, 923, A::HighId(2))->setText("6554"); },
         QStringLiteral("Progi opadu atmosferycznego powinny zawierać się w przedziale od 0 do 6553 mm")},
        {"input delay 256", [](vqxw::dialog &d) {
             on<QCheckBox>(d, 923, A::IDC_DELAY_ON)->setChecked(true);
             // One more than a byte can hold: 256 would be stored as 0.
             on<QLineEdit>(d, 923, A::IDC_DELAY)->setText("256");
         },
         vqxw::load_string(vqxw::IDS_ZT512_CFG_DELAY_RANGE)},
        {"postponement 0", [](vqxw::dialog &d) {
             on<QCheckBox>(d, 923, A::IDC_POSTPONE_ON)->setChecked(true);
             on<QLineEdit>(d, 923, A::IDC_POSTPONE)->setText("0");
         },
         vqxw::load_string(vqxw::IDS_ZT527_CFG_POSTPONE_RANGE)},
        {"interval 0", [](vqxw::dialog &d) { on<QLineEdit>(d, 922, 3284)->setText("0"); },
         vqxw::load_string(vqxw::IDS_ZT527_CFG_INTERVAL)},
        {"name with a quote", [](vqxw::dialog &d) {
             on<QCheckBox>(d, 926, 3304)->setChecked(true);
             on<QLineEdit>(d, 926, 1861)->setText("a'b");
         },
         vqxw::load_string(vqxw::IDS_SRVCFG_NAME_CHARACTERS)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one device, so requests of an earlier case are dropped first.
        device_.sent.clear();
        run user;
        // A refused OK leaves the sheet open, so Cancel has to follow to end it. That is why there
        // is one dialog with the result IDCANCEL, while the command still returns 1.
        user.look(c.edit).press(vqxw::IDOK).press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(device_.ExecuteCommand(ZT527_CMD_SETTINGS, 0, 0), 1);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
        ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
        EXPECT_EQ(boxes.boxes()[0].text, c.message);
        EXPECT_TRUE(device_.sent.empty());
    }
    // An enabled input of a kind the page does not know: OK stays without a message.
    l.block[ZT527_B_CH_ON + 3] = 1;
    // The same logger is published again with its unknown input enabled, and the sheet is
    // otherwise left untouched.
    z527t_publish(site_.library[1], {l}, 2);
    run user;
    user.press(vqxw::IDOK).press(vqxw::IDCANCEL);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    EXPECT_EQ(device_.ExecuteCommand(ZT527_CMD_SETTINGS, 0, 0), 1);
    // The sheet counts the OK that did not close it. This is the only sign of the refusal, since
    // no message appears.
    EXPECT_EQ(script.dialogs()[0].refused, 1);
    EXPECT_TRUE(boxes.boxes().empty());
    EXPECT_TRUE(device_.sent.empty());
}

// Types thresholds for every input, sends them with OK and compares the whole request byte by
// byte.
TEST_F(Zt527SettingsSheet, OkWritesEveryKindsThresholdsInTheGroup)
{
    // Two loggers cover the twelve kinds; the first one's sheet also sends to the second.
    vqxc_zt527_logger_t a = z527t_logger(31, "Stacja", {1, 2, 3, 4, 5, 6, 7, 8});
    vqxc_zt527_logger_t b = z527t_logger(32, "Dach", {9, 10, 11, 12});
    // This logger's rain input counts in 0,2 mm steps, so its rain threshold is stored halved.
    b.block[ZT527_B_RAIN_DOUBLE] = 1;
    z527t_publish(site_.library[1], {a, b});
    using A = CDialogZT527DevConfigAlarm;
    // The typed and stored lists run in input order. Halves round up, as 80,05 to 801 and 1,25 to
    // 13. The 10,4 mm of the second logger become 52. The 999 typed in the binary input's hidden
    // low field is dropped and 0 is stored.
    const struct {
        uint16_t logger;
        std::vector<std::pair<const char *, const char *>> typed; // low, high per input
        std::vector<std::pair<uint16_t, uint16_t>> stored;
    } cases[] = {
        {31,
         {{"-10,5", "40"}, {"-200", "550"}, {"20", "80,05"}, {"950", "1050,5"}, {"-3276,8", "3276,7"},
          {"0,045", "1000"}, {"0", "6553,5"}, {"1,25", "2,35"}},
         {{static_cast<uint16_t>(-105), 400}, {static_cast<uint16_t>(-2000), 5500}, {200, 801}, {9500, 10505},
          {0x8000, 32767}, {0x0001, 0x7A0E}, {0, 65535}, {13, 24}}},
        {32, {{"0", "10,4"}, {"2", "25"}, {"0", "270,3"}, {"999", "3600"}}, {{0, 52}, {20, 250}, {0, 270}, {0, 3600}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.logger);
        device_.SetSelectedLogger(c.logger);
        device_.sent.clear();
        run user;
        user.look([&](vqxw::dialog &d) {
                for (size_t i = 0; i < c.typed.size(); ++i) {
                    if (auto *low = on<QLineEdit>(d, 923, A::LowId(static_cast<int>(i))))
                        low->setText(c.typed[i].first);
                    on<QLineEdit>(d, 923, A::HighId(static_cast<int>(i)))->setText(c.typed[i].second);
                    // Alternate boxes are ticked so that a signal flag stored for the wrong
                    // neighbour shows up in the comparison.
                    on<QCheckBox>(d, 923, A::BoxId(static_cast<int>(i)))->setChecked(i % 2 == 0);
                }
                auto &sheet = static_cast<vqxw::property_sheet &>(d);
                auto *devices = dynamic_cast<CDialogZT512DevConfigDevices *>(sheet.GetPage(0));
                ASSERT_NE(devices, nullptr);
                // Ticks the other logger, whichever one the sheet was opened for. Rows follow the
                // record: 0 is logger 31 and 1 is logger 32.
                devices->ToggleRow(c.logger == 31 ? 1 : 0);
                devices->Control<QCheckBox>(CDialogZT512DevConfigDevices::IDC_ALARMS)->setChecked(true);
                if (c.logger == 32)
                    on<QRadioButton>(d, 928, CDialogZT527DevConfigRain::IDC_02)->setChecked(true);
            })
            .press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(device_.ExecuteCommand(ZT527_CMD_SETTINGS, 0, 0), 1);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        ASSERT_EQ(device_.functions(), std::vector<int>{ZT512_FN_GROUP_SETTINGS});
        // The expected block starts from the record's own settings, so bytes the user did not
        // touch are compared as well. The changes made on the pages are then laid over it.
        vqxc_zt527_settings_t want = Zt527ExtractSettings(c.logger == 31 ? a : b, false);
        for (size_t i = 0; i < c.stored.size(); ++i) {
            const auto put = [&](size_t at, uint16_t v) {
                want.block[at] = static_cast<uint8_t>(v);
                want.block[at + 1] = static_cast<uint8_t>(v >> 8);
            };
            put(Z527S_LO + 2 * i, c.stored[i].first);
            put(Z527S_HI + 2 * i, c.stored[i].second);
            want.block[Z527S_SIGNAL + i] = i % 2 == 0 ? 1 : 0;
        }
        if (c.logger == 32)
            want.block[Z527S_RAIN_RESOLUTION] = 1;
        want.block[131] = 1; // the configuration changed
        // The length is given explicitly because the block contains zero bytes, which would end
        // the string early. The same goes for the literals below.
        std::string body(reinterpret_cast<const char *>(want.block), sizeof want.block);
        body += std::string("\x00\x01\x00", 3); // the alarms to the others too
        // The number of loggers and then their serials, as little-endian words: 2, 31 (0x1f) and
        // 32 (0x20). The order is the same whichever of them the sheet was opened for.
        body += std::string("\x02\x00", 2) + std::string("\x1f\x00\x20\x00", 4);
        EXPECT_EQ(device_.sent[0].wire, device_test::framed(body));
    }
}

} // namespace
