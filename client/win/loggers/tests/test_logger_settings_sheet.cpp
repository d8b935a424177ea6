// The logger settings sheet of the ZT512 panel through a dialog script, run by the panel's own
// command on a scripted device port: which pages it has and what they show, every refusal with
// its message keeping the sheet open (and nothing written after Cancel), and OK writing the
// group settings with the fields typed; the checks the pages share over tables of typed texts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "controls/report_ctrl.h"
#include "loggers/logger_settings_checks.h"
#include "loggers/logger_settings_sheet.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt512_device.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "device_test_support.h"
#include "report_cell_check.h"
#include "zt512_test_support.h"

namespace {

using run = vqxw::dialog_script::run;
using zt512_test::logger;
using zt512_test::publish;
using zt512_test::record_spec;

// Gives the bytes of an integer lowest first, whatever the byte order of the host. The width comes
// from T, so callers name the type: lsst_le<uint16_t>(5) gives 2 bytes, a bare 5 would be an int.
// Negative values come out in two's complement: int16_t -100 is 0xFF9C and gives 9C FF.
template <class T> std::string lsst_le(T v)
{
    std::string out(sizeof v, '\0');
    for (size_t i = 0; i < sizeof v; ++i)
        out[i] = static_cast<char>((static_cast<uint64_t>(v) >> (8 * i)) & 0xFF);
    return out;
}

// Runs the page checks directly, without a sheet: each table pairs an input with the result
// expected at its limits, and the loops compare them row by row.
TEST(LoggerSettingsChecks, ThresholdsIntegersNamesAndChoices)
{
    // Bounds and results are in tenths, and the bound is applied after rounding. With a limit of
    // 1000, "100,04" is 1000.4, rounds to 1000 and passes, while "100,05" is 1000.5, rounds to
    // 1001 and gives no value. Comma and point are both accepted and outer spaces are ignored;
    // empty text, exponents and a second separator give nullopt.
    const struct {
        const char *text;
        int low, high;
        std::optional<int16_t> stored;
    } tenths[] = {
        {"-12,25", -2000, 5500, -123}, // half away from zero
        {"12.25", -2000, 5500, 123},
        {"550,0", -2000, 5500, 5500},
        {" 550 ", -2000, 5500, 5500},
        {"550,25", -2000, 5500, std::nullopt}, // 5503: beyond the bound
        {"-200", -2000, 5500, -2000},
        {"-200,05", -2000, 5500, std::nullopt},
        {"100,04", 0, 1000, 1000},
        {"100,05", 0, 1000, std::nullopt},
        {",5", 0, 1000, 5},
        {"", 0, 1000, std::nullopt},
        {"1e3", 0, 1000, std::nullopt},
        {"12,3,4", 0, 1000, std::nullopt},
        {"abc", 0, 1000, std::nullopt},
        {"99999999999999999999", -2000, 5500, std::nullopt},
    };
    for (const auto &c : tenths) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LoggerTenths(QString::fromUtf8(c.text), c.low, c.high), c.stored);
    }
    // The largest value accepted is the 32-bit unsigned maximum, yet negative numbers pass too,
    // hence the int64_t result. Narrower limits are left to the caller. A decimal part is refused
    // even when it is zero, as in "3.0".
    const struct {
        const char *text;
        std::optional<int64_t> value;
    } integers[] = {{"255", 255}, {" -3 ", -3}, {"+7", 7}, {"3.0", std::nullopt},
                    {"", std::nullopt}, {"4294967295", 4294967295LL},
                    {"4294967296", std::nullopt}, {"12345678901", std::nullopt}};
    for (const auto &c : integers) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LoggerParseInteger(QString::fromUtf8(c.text)), c.value);
    }
    // Stands in for the list of other loggers' names. It compares encoded bytes, so "Hala" is
    // taken and "hala" is free.
    const auto taken = [](const QByteArray &n) { return n == "Hala"; };
    // The limit counts bytes, not letters: 31 fit and 32 do not. The letter ł takes two bytes, so
    // 15 of them make 30 and pass, while 16 make 32 and are refused.
    const struct {
        QString name;
        logger_name_fault fault;
    } names[] = {
        {QString(31, QLatin1Char('a')), logger_name_fault::none},
        {QString(32, QLatin1Char('a')), logger_name_fault::too_long},
        // 16 Polish letters are 32 bytes in the record's UTF-8: they would be cut.
        {QString(16, QChar(u'ł')), logger_name_fault::too_long},
        {QString(15, QChar(u'ł')), logger_name_fault::none},
        {QStringLiteral("a|b"), logger_name_fault::characters},
        {QStringLiteral("a:b"), logger_name_fault::characters},
        {QStringLiteral("a`b"), logger_name_fault::characters},
        {QStringLiteral("a\"b"), logger_name_fault::characters},
        {QStringLiteral("Hala"), logger_name_fault::taken},
        {QStringLiteral("hala"), logger_name_fault::none}, // byte for byte
    };
    for (const auto &c : names) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(LoggerCheckName(c.name, taken), c.fault);
    }
    // The current logger is 5 in each row. Ticking it alone needs no option; as soon as another
    // logger is ticked an option is required, even when 5 itself is not ticked. An empty choice is
    // refused although the option is set.
    const struct {
        std::vector<uint16_t> ticked;
        bool option;
        logger_choice_fault fault;
    } choices[] = {
        {{}, true, logger_choice_fault::nothing_ticked},
        {{5}, false, logger_choice_fault::none},
        {{5, 6}, false, logger_choice_fault::no_apply_option},
        {{6}, false, logger_choice_fault::no_apply_option},
        {{5, 6}, true, logger_choice_fault::none},
    };
    for (const auto &c : choices)
        EXPECT_EQ(LoggerCheckChoice(c.ticked, 5, c.option), c.fault);
}

// The ZT512 panel with loggers 5 ("Hala", humidity), 6 ("Magazyn") and 7 and the real sheet
// behind its settings command.
class Zt512SettingsSheet : public ::testing::Test {
protected:
    Zt512SettingsSheet() : device_(site_.library[1], &site_.site)
    {
        // The hook lives outside the fixture, so the destructor has to clear it; otherwise the
        // real sheet would stay installed for tests that run later in the same process.
        zt512_settings_sheet.set(&Zt512RunSettingsSheet);
        vqxc_zt512_logger_t l = logger(5, "Hala");
        l.has_humidity = 1;
        zt512_test::set_sheet_settings(l);
        first_ = l;
        // The record is built from l here, so the humidity flag and the settings must be in place
        // before this call.
        publish(site_.library[1], record_spec{{l, logger(6, "Magazyn"), logger(7)}});
        // The settings command is run without naming a logger, so the selection made here decides
        // whose sheet opens: its title begins with "Hala".
        device_.SetSelectedLogger(5);
    }
    ~Zt512SettingsSheet() override { zt512_settings_sheet.clear(); }

    // The page of that form id in the sheet a script step sees.
    template <class Page = vqxw::property_page> static Page *page(vqxw::dialog &d, unsigned id)
    {
        // The cast is unchecked: a step may call this only while the dialog it gets is the
        // settings sheet, and Page must be the class that belongs to the id. A page the sheet
        // lacks gives nullptr, as 908 would when a single logger is listed.
        auto &sheet = static_cast<vqxw::property_sheet &>(d);
        const int index = sheet.FindPage(id);
        return index >= 0 ? static_cast<Page *>(sheet.GetPage(index)) : nullptr;
    }
    // A failed ASSERT leaves only this helper. The script step that called it goes on, so later
    // edits and key presses still happen after the failure is recorded.
    static void fill(vqxw::dialog &d, unsigned page_id, unsigned control, const QString &text)
    {
        vqxw::property_page *p = page(d, page_id);
        ASSERT_NE(p, nullptr) << page_id;
        ASSERT_NE(p->Control<QLineEdit>(control), nullptr) << control;
        p->Control<QLineEdit>(control)->setText(text);
    }
    // Works for check boxes and radio buttons alike through their common base class. It sets a
    // state instead of flipping it, so the outcome does not depend on what the sheet showed
    // before. Qt emits toggled for a change made this way, but not clicked.
    static void tick(vqxw::dialog &d, unsigned page_id, unsigned control, bool on)
    {
        vqxw::property_page *p = page(d, page_id);
        ASSERT_NE(p, nullptr) << page_id;
        ASSERT_NE(p->Control<QAbstractButton>(control), nullptr) << control;
        p->Control<QAbstractButton>(control)->setChecked(on);
    }

    // Must be declared before device_, whose constructor takes a library entry and the address of
    // the site; members are built in declaration order and destroyed in reverse.
    device_test::offline_site<> site_{{{1, "ZT512"}}};
    // Its sent list holds the frames the device wrote, which is how the tests tell a write from no
    // write.
    device_test::wire_scripted<CDeviceZT512> device_;
    vqxc_zt512_logger_t first_{};
};

// Opens the sheet twice on different records and cancels both times. The script step copies the
// contents into locals, because the sheet exists only while the command runs; the expectations
// follow once it has closed.
TEST_F(Zt512SettingsSheet, PagesAndWhatTheyShow)
{
    QStringList tabs;
    QString title;
    std::vector<std::string> rows;
    std::vector<int> ticks;
    QString t_hi, rh_lo, interval, server, router, delay;
    // The starting values are the opposite of what is expected below, so a step that never ran
    // cannot pass unnoticed.
    bool store_shown = false, back_off = true, delay_enabled = false;
    run user;
    user.look([&](vqxw::dialog &d) {
            auto &sheet = static_cast<vqxw::property_sheet &>(d);
            title = d.windowTitle();
            for (int i = 0; i < sheet.GetPageCount(); ++i)
                tabs << sheet.GetPage(i)->windowTitle();
            auto *devices = page<CDialogZT512DevConfigDevices>(d, 908);
            ASSERT_NE(devices, nullptr);
            for (int i = 0; i < devices->List()->GetItemCount(); ++i) {
                rows.push_back(devices->List()->GetItemText(i, 0));
                ticks.push_back(clientwin_test::report_cell_check(*devices->List(), i, 0));
            }
            vqxw::property_page *alarm = page(d, 828);
            t_hi = alarm->Control<QLineEdit>(3281)->text();
            rh_lo = alarm->Control<QLineEdit>(3282)->text();
            delay = alarm->Control<QLineEdit>(3285)->text();
            delay_enabled = alarm->Control<QLineEdit>(3285)->isEnabled();
            // Asks for isHidden, not isVisible: a control on a page that is not in front is
            // invisible anyway, while isHidden tells whether it was hidden itself.
            store_shown = !page(d, 827)->Control<QWidget>(3489)->isHidden();
            // Control ids are unique only within a page: 3285 is the alarm delay on page 828 and
            // the server timeout on page 829.
            vqxw::property_page *link = page(d, 829);
            interval = link->Control<QLineEdit>(3284)->text();
            server = link->Control<QLineEdit>(3285)->text();
            router = link->Control<QLineEdit>(3286)->text();
            back_off = link->Control<QRadioButton>(3477)->isChecked();
        })
        .press(vqxw::IDCANCEL);
    {
        // The script has to be alive while the command runs the modal sheet; the block ends it
        // before the second script is created. The command returns 1 even though the sheet was
        // cancelled.
        vqxw::dialog_script script{user};
        EXPECT_EQ(device_.ExecuteCommand(ZT512_CMD_SETTINGS, 0, 0), 1);
    }
    EXPECT_EQ(title, QStringLiteral("Hala - Ustawienia"));
    EXPECT_EQ(tabs, (QStringList{"Wybór rejestratorów", "Rejestracja danych", "Nazwa rejestratora",
                                 "Alarmy", "Połączenie"}));
    // Logger 7 was created without a name, so the list shows its model and number instead.
    EXPECT_EQ(rows, (std::vector<std::string>{"Hala", "Magazyn", "ZT-512 nr 7"}));
    EXPECT_EQ(ticks, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(t_hi, QStringLiteral("30.0"));
    EXPECT_EQ(rh_lo, QStringLiteral("20.0"));
    EXPECT_EQ(delay, QStringLiteral("2"));
    EXPECT_TRUE(delay_enabled);
    EXPECT_TRUE(store_shown);
    EXPECT_EQ(interval, QStringLiteral("2"));
    EXPECT_EQ(server, QStringLiteral("3000"));
    EXPECT_EQ(router, QStringLiteral("2000"));
    EXPECT_FALSE(back_off);
    EXPECT_TRUE(device_.sent.empty()); // Cancel writes nothing

    // One visible logger of the door version: no loggers page; the alarms page is the door's.
    vqxc_zt512_logger_t door = logger(5, "Drzwi");
    // These two fields make the alarms page change its form: 45 must come back as text in the
    // field that holds the upper humidity limit for the other version.
    door.has_door = 1;
    door.door_min_time = 45;
    publish(site_.library[1], record_spec{{door}, 2});
    QString hi_label, hi_unit, door_time, second_box;
    bool low_hidden = false, store_hidden = false;
    // The second step appends to the same list, so the five tabs of the first opening must go
    // first.
    tabs.clear();
    run second;
    second.look([&](vqxw::dialog &d) {
              auto &sheet = static_cast<vqxw::property_sheet &>(d);
              for (int i = 0; i < sheet.GetPageCount(); ++i)
                  tabs << sheet.GetPage(i)->windowTitle();
              vqxw::property_page *alarm = page(d, 828);
              // Labels, units and the second check box are reused with other texts for the door
              // version, and the field with no counterpart there, 3282, is hidden.
              hi_label = alarm->Control<QLabel>(3487)->text();
              hi_unit = alarm->Control<QLabel>(3488)->text();
              door_time = alarm->Control<QLineEdit>(3283)->text();
              second_box = alarm->Control<QCheckBox>(3279)->text();
              low_hidden = alarm->Control<QLineEdit>(3282)->isHidden();
              store_hidden = page(d, 827)->Control<QWidget>(3489)->isHidden();
          })
        .press(vqxw::IDCANCEL);
    {
        vqxw::dialog_script script{second};
        EXPECT_EQ(device_.ExecuteCommand(ZT512_CMD_SETTINGS, 0, 0), 1);
    }
    EXPECT_EQ(tabs, (QStringList{"Rejestracja danych", "Nazwa rejestratora", "Alarmy", "Połączenie"}));
    EXPECT_EQ(hi_label, QStringLiteral("Minimalny czas otwarcia"));
    EXPECT_EQ(hi_unit, QStringLiteral("s"));
    EXPECT_EQ(door_time, QStringLiteral("45"));
    EXPECT_EQ(second_box, QStringLiteral("Sygnalizacja alarmu otwarcia drzwi"));
    EXPECT_TRUE(low_hidden);
    EXPECT_TRUE(store_hidden);
    EXPECT_TRUE(device_.sent.empty());
}

// Puts one bad value at a time into a freshly opened sheet and presses OK. Each row names the
// message expected and the page that must be in front afterwards, so a check that fires for the
// wrong field is caught too.
TEST_F(Zt512SettingsSheet, EachRefusalKeepsTheSheetOpenAndNothingIsWritten)
{
    using step = std::function<void(vqxw::dialog &)>;
    // One byte over the longest name accepted, which is 31.
    const QString long_name(32, QLatin1Char('x'));
    const struct {
        const char *what;
        step edit;
        unsigned message;
        unsigned page_shown;
    } cases[] = {
        {"temperature beyond 550", [](vqxw::dialog &d) { fill(d, 828, 3281, "550,25"); },
         vqxw::IDS_ZT512_CFG_T_RANGE, 828},
        {"temperature no number", [](vqxw::dialog &d) { fill(d, 828, 3280, "zimno"); },
         vqxw::IDS_ZT512_CFG_T_RANGE, 828},
        {"humidity above 100", [](vqxw::dialog &d) { fill(d, 828, 3283, "100,1"); },
         vqxw::IDS_ZT512_CFG_RH_RANGE, 828},
        // 300 minutes would be stored as 44 in the delay byte.
        {"alarm delay 300", [](vqxw::dialog &d) { fill(d, 828, 3285, "300"); },
         vqxw::IDS_ZT512_CFG_DELAY_RANGE, 828},
        {"postponement 0", [](vqxw::dialog &d) {
             // The box is ticked together with the value, so the row does not rely on the
             // postponement being on in the published settings.
             tick(d, 828, 3286, true);
             fill(d, 828, 3287, "0");
         },
         vqxw::IDS_ZT512_CFG_POSTPONE_RANGE, 828},
        {"measurement period 0", [](vqxw::dialog &d) { fill(d, 827, 3269, "0"); },
         vqxw::IDS_ZT512_CFG_MEAS_PERIOD, 827},
        {"logging period 256", [](vqxw::dialog &d) { fill(d, 827, 3275, "256"); },
         vqxw::IDS_ZT512_CFG_REC_PERIOD, 827},
        {"name with a bar", [](vqxw::dialog &d) {
             tick(d, 839, 3304, true);
             fill(d, 839, 1861, "Hala|2");
         },
         vqxw::IDS_SRVCFG_NAME_CHARACTERS, 839},
        {"name of 32", [long_name](vqxw::dialog &d) {
             tick(d, 839, 3304, true);
             fill(d, 839, 1861, long_name);
         },
         vqxw::IDS_ZT512_CFG_NAME_LONG, 839},
        {"name of another logger", [](vqxw::dialog &d) {
             tick(d, 839, 3304, true);
             // The outer spaces matter: names are compared byte for byte, so this is refused as
             // taken only if the text is trimmed before the comparison.
             fill(d, 839, 1861, " Magazyn ");
         },
         vqxw::IDS_ZT512_CFG_NAME_TAKEN, 839},
        {"interval 61 minutes", [](vqxw::dialog &d) { fill(d, 829, 3284, "61"); },
         vqxw::IDS_ZT512_CFG_INTERVAL, 829},
        {"server timeout 99", [](vqxw::dialog &d) { fill(d, 829, 3285, "99"); },
         vqxw::IDS_ZT512_CFG_SERVER_TIMEOUT, 829},
        {"router timeout 8001", [](vqxw::dialog &d) { fill(d, 829, 3286, "8001"); },
         vqxw::IDS_ZT512_CFG_ROUTER_TIMEOUT, 829},
        {"no logger ticked", [](vqxw::dialog &d) {
             // Row 0 is the current logger and starts ticked, so one toggle leaves nothing ticked.
             page<CDialogZT512DevConfigDevices>(d, 908)->ToggleRow(0);
         },
         vqxw::IDS_ZT512_CFG_NONE_TICKED, 908},
        {"another logger without an option", [](vqxw::dialog &d) {
             // Row 1 is logger 6; with 5 still ticked the choice becomes 5 and 6, and no option to
             // apply has been set.
             page<CDialogZT512DevConfigDevices>(d, 908)->ToggleRow(1);
         },
         vqxw::IDS_ZT512_CFG_NO_OPTION, 908},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The device is shared by the rows, so frames left from an earlier one would spoil the
        // check that nothing was written.
        device_.sent.clear();
        unsigned shown = 0;
        run user;
        // The order is the test: edit, an OK that must be refused, a look at the page in front
        // while the sheet is still open, then Cancel. An accepted OK would end the sheet with
        // another result and no refusal counted.
        user.look(c.edit)
            .press(vqxw::IDOK)
            .look([&](vqxw::dialog &d) {
                auto &sheet = static_cast<vqxw::property_sheet &>(d);
                shown = sheet.GetActivePage()->TemplateId();
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(device_.ExecuteCommand(ZT512_CMD_SETTINGS, 0, 0), 1);
        // Fatal, because the lines below index the first dialog; the same holds for the message
        // boxes.
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDCANCEL);
        ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
        EXPECT_EQ(shown, c.page_shown);
        EXPECT_TRUE(device_.sent.empty());
    }
}

// Edits fields on all five pages, presses OK and compares the single frame sent with one assembled
// byte by byte. Fields left alone must arrive with their published values.
TEST_F(Zt512SettingsSheet, OkSendsTheGroupWithTheTypedFields)
{
    run user;
    user.look([](vqxw::dialog &d) {
            auto *devices = page<CDialogZT512DevConfigDevices>(d, 908);
            // Logger 6 in row 1 stays unticked, so the number list at the end of the frame must
            // skip it.
            devices->ToggleRow(2); // logger 7 too
            tick(d, 908, CDialogZT512DevConfigDevices::IDC_ALARMS, true);
            fill(d, 828, 3281, "31,55"); // 315.5 rounds to 316
            fill(d, 828, 3282, "15");
            tick(d, 828, 3284, false); // no delay
            tick(d, 839, 3304, true);
            // Checks trimming and encoding together: the outer spaces go, the inner one stays, and
            // ł becomes two bytes, giving 4 + 1 + 2 = 7 bytes.
            fill(d, 839, 1861, "  Hala ł ");
            tick(d, 827, 3276, false); // logging off: period 0
            fill(d, 829, 3284, "5");
            fill(d, 829, 3285, "150");
            fill(d, 829, 3286, "250");
            tick(d, 829, 3477, true);
        })
        .press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    vqxw::message_box_script boxes;
    ASSERT_EQ(device_.ExecuteCommand(ZT512_CMD_SETTINGS, 0, 0), 1);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    // Fatal, since sent[0] is read below; it also proves that one group command covers both
    // loggers.
    ASSERT_EQ(device_.functions(), std::vector<int>{ZT512_FN_GROUP_SETTINGS});
    std::string name("Hala \xc5\x82", 7);
    std::string body;
    // The units change on the way: 5 minutes become 300 seconds, and 150 ms become 15 tens of
    // milliseconds. The router timeout in the next line is in hundreds, so the typed 250 is stored
    // as 2 and the remainder is lost.
    body += lsst_le<uint16_t>(5) + lsst_le<uint16_t>(300) + lsst_le<uint16_t>(15);
    // The explicit length matters in these literals: without it std::string would stop at the
    // first zero byte and shorten the body.
    body += std::string("\x02\x01", 2);         // router timeout 200 ms, back-off on
    body += std::string("\x00\x01", 2);         // logging period 0, measurement period 1
    body += std::string("\x00\x01\x00\x00", 4); // logging off, DP, WM, ENT
    body += std::string("\x01\x00\x00\x00", 4); // signalling T, RH, door, power
    // In tenths: 316 and 150 are the typed 31,55 and 15, while -100 and 800 are the untouched
    // lower temperature and upper humidity limits, -10.0 and 80.0.
    body += lsst_le<int16_t>(-100) + lsst_le<int16_t>(316) + lsst_le<int16_t>(150) +
            lsst_le<int16_t>(800) + lsst_le<uint16_t>(30);
    body += std::string("\x00\x03", 2);         // no delay, the postponement kept
    body += std::string("\x01", 1);             // rename
    // Text fields have a fixed size, written before them as 32 bits: here 32, then the 7 bytes of
    // the name and 25 zeros. The size is that of the field, not of the name.
    body += lsst_le<uint32_t>(32) + name + std::string(32 - name.size(), '\0');
    body += std::string("\x00\x00", 2);         // relay on, relay present
    body += lsst_le<uint32_t>(6) + std::string(6, '\0');
    body += lsst_le<uint32_t>(24) + std::string(24, '\0');
    body += std::string("\x01\x01\x00", 3);     // configuration and name changed
    // The middle flag is the alarms option ticked on the loggers page; the other two options stay
    // 0.
    body += std::string("\x00\x01\x00", 3);     // apply the alarms to the others
    // A count followed by that many logger numbers, the current logger included.
    body += lsst_le<uint16_t>(2) + lsst_le<uint16_t>(5) + lsst_le<uint16_t>(7);
    // Compares the whole frame, so a change in the order, width or padding of a field fails here.
    EXPECT_EQ(device_.sent[0].wire, device_test::framed(body));
}

} // namespace
