// The ZT420 logger's logging, alarm, input-type and information dialogs and the ZT416's
// alarm signalling dialog through scripted runs: what each shows of its record, what OK gives
// back, the refusals (the box, the dialog kept open) and Cancel; the rules beneath them; and
// the device commands through these dialogs with the bytes they write on the scripted seam.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device/tests/device_test_support.h"
#include "device/zt416_device.h"
#include "device/zt420_device.h"
#include "modules/modules_string_ids.h"
#include "modules/zt420_dialogs.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using vqxw::IDCANCEL;
using vqxw::IDOK;
using Log = CDialogZT420LogDataSettings;
using Col = CDialogZT420AlarmInput;

std::vector<QString> zt420dt_boxes(const vqxw::message_box_script &s)
{
    std::vector<QString> out;
    for (const auto &b : s.boxes())
        out.push_back(b.text);
    return out;
}

QString zt420dt_text(vqxw::dialog &d, unsigned id)
{
    if (auto *e = d.Control<QLineEdit>(id))
        return e->text();
    if (auto *l = d.Control<QLabel>(id))
        return l->text();
    return QStringLiteral("<none>");
}

bool zt420dt_checked(vqxw::dialog &d, unsigned id) { return d.Control<QAbstractButton>(id)->isChecked(); }
bool zt420dt_enabled(vqxw::dialog &d, unsigned id) { return d.Control(id)->isEnabled(); }

// Selects an item of a list, as the user picks it.
vqxw::dialog_script::run &zt420dt_choose(vqxw::dialog_script::run &r, unsigned list, int item)
{
    return r.look([list, item](vqxw::dialog &d) { d.Control<QComboBox>(list)->setCurrentIndex(item); });
}

zt420_log_settings_t zt420dt_log()
{
    zt420_log_settings_t s{};
    s.interval = 90;
    const uint8_t kinds[8] = {6, 7, 9, 10, 11, 12, 21, 0};
    for (int n = 0; n < 8; ++n) {
        s.input[n].kind = kinds[n];
        for (int c = 0; c < 8; ++c)
            s.input[n].channel[c] = {uint8_t(c % 6), uint8_t(c % 2)};
    }
    s.input[7].binary = 1;
    return s;
}

class Zt420Dialogs : public ::testing::Test {
protected:
    void SetUp() override { ModulesSetZT420Dialogs(); }
};

} // namespace

// The rules without widgets: the leading-number reading, the parsers' refusals at full width,
// the interval and the list items.
TEST(Zt420Rules, NumbersAndRanges)
{
    struct {
        const char *text;
        std::optional<float> threshold;
        std::optional<uint16_t> tenths;
    } const cases[] = {
        {"12.5", 12.5f, 125},
        {"-12,5", -12.5f, std::nullopt},   // the tenths edit stops at "-12": below 0
        {"1,5", 1.5f, 10},                 // the tenths edit reads 1
        {"0.25", 0.25f, 2},                // truncated toward zero
        {"  7x", 7.0f, 70},
        {"abc", 0.0f, 0},
        {"", 0.0f, 0},
        {"6553.5", 6553.5f, 65535},
        {"6553.6", 6553.6f, std::nullopt}, // 65536 does not fit: refused, not wrapped to 0
        {"1e39", std::nullopt, std::nullopt},
        {"1e400", std::nullopt, std::nullopt},
        {"1e-400", 0.0f, 0},
        {"inf", 0.0f, 0},
        {"nan", 0.0f, 0},
        {"0x10", 0.0f, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Zt420ParseThreshold(QString::fromLatin1(c.text)), c.threshold);
        EXPECT_EQ(Zt420ParseTenths(QString::fromLatin1(c.text)), c.tenths);
    }
    // A tiny negative threshold shows as "-0.000" and is stored as 0, not as -0 (which would
    // show as "0.000" and change again on the next OK).
    EXPECT_FALSE(std::signbit(*Zt420ParseThreshold(QStringLiteral("-0.000"))));
    EXPECT_EQ(Zt420LeadingInt(QStringLiteral("99999999999")), INT_MAX);
    EXPECT_EQ(Zt420LeadingInt(QStringLiteral("-5m")), -5);
    EXPECT_EQ(Zt420LeadingInt(QStringLiteral("x5")), 0);

    EXPECT_EQ(Zt420LogInterval(false, 24, 59), uint16_t(0));
    EXPECT_EQ(Zt420LogInterval(true, 24, 0), uint16_t(1440));
    EXPECT_EQ(Zt420LogInterval(true, 24, 1), std::nullopt);
    EXPECT_EQ(Zt420LogInterval(true, 0, 0), std::nullopt);
    EXPECT_EQ(Zt420LogInterval(true, 0, 1), uint16_t(1));
    // Checked at full width: 1092 hours are 65520 minutes, not 65520 mod 65536.
    EXPECT_EQ(Zt420LogInterval(true, 1093, 0), std::nullopt);

    for (int radio = -1; radio < 6; ++radio)
        EXPECT_EQ(Zt420ModeOfRadio(radio), radio < 0 ? 0 : radio) << radio;
    EXPECT_EQ(Zt420RadioOfMode(6), -1);
    EXPECT_EQ(Zt420RadioOfMode(7), -1);
    EXPECT_EQ(Zt420AlarmItemOf(11, false, true), 5);
    EXPECT_EQ(Zt420AlarmItemOf(11, false, false), 4);
    EXPECT_EQ(Zt420AlarmItemOf(21, false, false), -1);
    EXPECT_EQ(Zt420AlarmItemOf(6, true, false), 7);
}

// The logging dialog's interval: the clamps as the edits are typed, the accepted and refused
// totals with the box, the disabled controls with logging off.
TEST_F(Zt420Dialogs, LoggingInterval)
{
    struct {
        const char *what;
        uint16_t interval;
        bool logging;
        const char *hours, *minutes;
        const char *shown_hours, *shown_minutes;
        int result;
        uint16_t stored;
    } const cases[] = {
        {"off stays 0", 0, false, nullptr, nullptr, "0", "0", IDOK, 0},
        {"24 h accepted", 0, true, "24", "0", "24", "0", IDOK, 1440},
        {"24 h 1 min refused", 30, true, "24", "1", "24", "1", IDCANCEL, 30},
        {"0 refused", 30, true, "0", "0", "0", "0", IDCANCEL, 30},
        {"99 h clamped", 30, true, "99", "0", "24", "0", IDOK, 1440},
        {"75 min clamped", 30, true, "1", "75", "1", "59", IDOK, 119},
        {"switched off", 30, false, nullptr, nullptr, "0", "30", IDOK, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Log d;
        d.m_prefix = QStringLiteral("Rej");
        d.m_settings.interval = c.interval;
        QString hours, minutes, caption;
        bool enabled = true;
        vqxw::dialog_script::run r;
        r.look([&](vqxw::dialog &x) {
            caption = x.windowTitle();
            if (c.interval == 0)
                enabled = zt420dt_enabled(x, Log::IDC_HOURS) || zt420dt_enabled(x, Log::IDC_MINUTES_SPIN);
        });
        r.check(Log::IDC_LOGGING, c.logging);
        if (c.hours != nullptr)
            r.fill(Log::IDC_HOURS, QString::fromLatin1(c.hours)).fill(Log::IDC_MINUTES, QString::fromLatin1(c.minutes));
        r.look([&](vqxw::dialog &x) {
            hours = zt420dt_text(x, Log::IDC_HOURS);
            minutes = zt420dt_text(x, Log::IDC_MINUTES);
        });
        r.press(IDOK);
        vqxw::dialog_script script{r};
        vqxw::message_box_script boxes;
        EXPECT_EQ(d.DoModal(), c.result);
        EXPECT_EQ(caption, QStringLiteral("Rej - Ustawienia rejestracji"));
        if (c.interval == 0) {
            EXPECT_FALSE(enabled);
        }
        EXPECT_EQ(hours, QString::fromLatin1(c.shown_hours));
        EXPECT_EQ(minutes, QString::fromLatin1(c.shown_minutes));
        EXPECT_EQ(d.m_settings.interval, c.stored);
        if (c.result == IDCANCEL) {
            EXPECT_EQ(zt420dt_boxes(boxes),
                      std::vector<QString>{vqxw::load_string(vqxw::IDS_ZT420_INTERVAL_RANGE)});
        } else {
            EXPECT_TRUE(boxes.boxes().empty());
        }
    }
}

// The lists by kind and the pages they open: each page shows its channels' modes and
// switches, OK rebuilds them (a mode 6/7 opens with no radio and stores 0), Cancel leaves the
// entry; the unknown kind's list waits for a choice; the pulse counter is input 8's only.
TEST_F(Zt420Dialogs, LoggingPages)
{
    const zt420_log_settings_t start = zt420dt_log();
    struct {
        const char *what;
        int input;
        std::function<void(zt420_log_settings_input_t &)> prepare;
        std::function<void(vqxw::dialog_script::run &)> page; // steps in the page
        int page_result;
        std::function<void(const zt420_log_settings_input_t &)> check;
    } const cases[] = {
        {"ZT652: humidity row 1, temperature row 2, resolution", 0, nullptr,
         [](auto &r) { r.check(2424, false).check(2425, true).check(2427, true).check(2506, true).check(1009, false); },
         IDOK,
         [](const auto &in) {
             EXPECT_EQ(in.res_zt652, 1);
             EXPECT_EQ(in.channel[0].mode, 3);
             EXPECT_EQ(in.channel[0].enabled, 1);
             EXPECT_EQ(in.channel[1].enabled, 0);
             EXPECT_EQ(in.channel[1].mode, 1); // kept from its radio
             EXPECT_EQ(in.kind, 6);
         }},
        {"ZT652T: mode 7 opens with no radio and stores 0", 1,
         [](auto &in) { in.channel[1] = {7, 1}; },
         [](auto &r) {
             r.look([](vqxw::dialog &d) {
                 for (unsigned id = 2510; id <= 2515; ++id)
                     EXPECT_FALSE(zt420dt_checked(d, id)) << id;
                 EXPECT_TRUE(zt420dt_enabled(d, 2510));
             });
         },
         IDOK, [](const auto &in) { EXPECT_EQ(in.channel[1].mode, 0); EXPECT_EQ(in.channel[1].enabled, 1); }},
        {"ZT654: eighth resolution and row", 2, nullptr,
         [](auto &r) { r.check(2449, true).check(1015, true).check(2551, true); }, IDOK,
         [](const auto &in) {
             EXPECT_EQ(in.res_zt654[7], 1);
             EXPECT_EQ(in.res_zt654[0], 0);
             EXPECT_EQ(in.channel[7].mode, 5);
             EXPECT_EQ(in.channel[7].enabled, 1);
         }},
        {"ZT686: speed first (channel 1), direction mode 4 becomes 0", 5,
         [](auto &in) { in.channel[0] = {4, 1}; in.channel[1] = {5, 1}; },
         [](auto &r) {
             r.look([](vqxw::dialog &d) {
                 EXPECT_TRUE(zt420dt_checked(d, 2509)); // speed: średnia+min+max
                 EXPECT_FALSE(zt420dt_checked(d, 2510));
                 EXPECT_FALSE(zt420dt_checked(d, 2511));
             });
         },
         IDOK, [](const auto &in) { EXPECT_EQ(in.channel[1].mode, 5); EXPECT_EQ(in.channel[0].mode, 0); }},
        {"cancel leaves the entry", 0, nullptr, [](auto &r) { r.check(2427, false).press(IDCANCEL); },
         IDCANCEL, [](const auto &in) { EXPECT_EQ(in.channel[0].enabled, 0); EXPECT_EQ(in.channel[2].mode, 2); }},
        {"binary on input 8: the pulse counter switched on, written mode 0", 7,
         [](auto &in) { in.channel[3] = {3, 0}; },
         [](auto &r) { r.check(1010, true); }, IDOK,
         [](const auto &in) { EXPECT_EQ(in.channel[3].enabled, 1); EXPECT_EQ(in.channel[3].mode, 0); EXPECT_EQ(in.channel[2].mode, 2); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Log d;
        d.m_settings = start;
        if (c.prepare)
            c.prepare(d.m_settings.input[c.input]);
        const zt420_log_settings_input_t before = d.m_settings.input[c.input];
        vqxw::dialog_script::run main;
        main.press(Log::IDC_CONFIG[c.input]).press(IDOK);
        vqxw::dialog_script::run page;
        c.page(page);
        if (c.page_result == IDOK)
            page.press(IDOK);
        vqxw::dialog_script script{main, page};
        ASSERT_EQ(d.DoModal(), IDOK);
        ASSERT_EQ(script.dialogs().size(), 2u);
        // The page ends first.
        EXPECT_EQ(script.dialogs()[0].result, c.page_result);
        if (c.page_result == IDOK) {
            c.check(d.m_settings.input[c.input]);
        } else {
            EXPECT_EQ(std::memcmp(&before, &d.m_settings.input[c.input], sizeof before), 0);
        }
    }

    // Lists: fixed by kind (disabled), the binary input whatever its kind; kind 21 is the
    // ZT946 item; kind 0 is open and empty, its button does nothing until a choice.
    {
        Log d;
        d.m_settings = start;
        d.m_settings.input[6].kind = 0;
        d.m_settings.input[3].binary = 1;
        std::vector<int> items;
        std::vector<bool> enabled;
        vqxw::dialog_script::run main;
        main.look([&](vqxw::dialog &x) {
            for (unsigned id : Log::IDC_LIST) {
                items.push_back(x.Control<QComboBox>(id)->currentIndex());
                enabled.push_back(x.Control(id)->isEnabled());
            }
        });
        main.press(Log::IDC_CONFIG[6]);
        zt420dt_choose(main, Log::IDC_LIST[6], 2).press(Log::IDC_CONFIG[6]).press(IDOK);
        vqxw::dialog_script::run page;
        page.check(1015, true).check(2449, true).press(IDOK);
        vqxw::dialog_script script{main, page};
        ASSERT_EQ(d.DoModal(), IDOK);
        EXPECT_EQ(items, (std::vector<int>{0, 1, 2, 7, 4, 5, -1, 7}));
        EXPECT_EQ(enabled, (std::vector<bool>{false, false, false, false, false, false, true, false}));
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_EQ(script.dialogs()[0].template_id, 538u);
        EXPECT_EQ(d.m_settings.input[6].kind, 0);
        EXPECT_EQ(d.m_settings.input[6].res_zt654[7], 1);
        EXPECT_EQ(d.m_settings.input[6].channel[7].enabled, 1);
    }
    // The binary page on input 1: the pulse counter disabled and written off.
    {
        Log d;
        d.m_settings = start;
        d.m_settings.input[0].binary = 1;
        d.m_settings.input[0].channel[3] = {0, 1};
        bool counter_enabled = true;
        vqxw::dialog_script::run page;
        page.look([&](vqxw::dialog &x) { counter_enabled = zt420dt_enabled(x, 1010); }).check(1010, true).press(IDOK);
        vqxw::dialog_script script{vqxw::dialog_script::run().press(Log::IDC_CONFIG[0]).press(IDOK), page};
        ASSERT_EQ(d.DoModal(), IDOK);
        EXPECT_FALSE(counter_enabled);
        EXPECT_EQ(d.m_settings.input[0].channel[3].enabled, 0);
    }
}

// The alarm grid by type: available columns, headings, the values shown and stored (comma in
// thresholds only, tenths truncated), the columns beyond the count cleared; out-of-range
// values refused at full width; Cancel keeps the block.
TEST_F(Zt420Dialogs, AlarmInputGrid)
{
    zt420_alarm_input_t block{};
    for (int p = 0; p < 8; ++p) {
        block.low_threshold[p] = -1.5f - p;
        block.high_threshold[p] = 30.25f + p;
        block.hysteresis[p] = uint16_t(5 + p);
        block.postpone_time[p] = 100;
        block.internal_delay[p] = 20;
        block.external_delay[p] = 30;
        block.low_enabled[p] = 1;
        block.latch[p] = 1;
        block.internal_signal[p] = p % 2;
    }
    {   // ZT652T: column 1 disabled and stored as zeros, column 2 edited; 3..8 cleared.
        Col d;
        d.m_input = block;
        d.SetType(1);
        QString head1, head2, low2, hyst2;
        bool col1 = true, ext_delay2 = true;
        vqxw::dialog_script::run r;
        r.look([&](vqxw::dialog &x) {
            head1 = zt420dt_text(x, Col::ControlId(0, Col::HEADING));
            head2 = zt420dt_text(x, Col::ControlId(1, Col::HEADING));
            low2 = zt420dt_text(x, Col::ControlId(1, Col::LOW));
            hyst2 = zt420dt_text(x, Col::ControlId(1, Col::HYSTERESIS));
            col1 = zt420dt_enabled(x, Col::ControlId(0, Col::LOW_ON));
            ext_delay2 = zt420dt_enabled(x, Col::ControlId(1, Col::EXTERNAL_DELAY));
        });
        r.fill(Col::ControlId(1, Col::LOW), QStringLiteral("-12,5"))
            .fill(Col::ControlId(1, Col::HYSTERESIS), QStringLiteral("0.25"))
            .check(Col::ControlId(1, Col::INTERNAL), true)
            .fill(Col::ControlId(1, Col::INTERNAL_DELAY), QStringLiteral("1,5"))
            .press(IDOK);
        vqxw::dialog_script script{r};
        ASSERT_EQ(d.DoModal(), IDOK);
        EXPECT_EQ(head1, QStringLiteral("Parametr 1"));
        EXPECT_EQ(head2, QStringLiteral("Temperatura"));
        EXPECT_EQ(low2, QStringLiteral("-2.500"));
        EXPECT_EQ(hyst2, QStringLiteral("0.6"));
        EXPECT_FALSE(col1);
        EXPECT_FALSE(ext_delay2); // its signaller box is off
        EXPECT_EQ(d.m_input.low_threshold[0], 0.0f);
        EXPECT_EQ(d.m_input.latch[0], 0);
        EXPECT_EQ(d.m_input.low_threshold[1], -12.5f);
        EXPECT_EQ(d.m_input.high_threshold[1], 31.25f);
        EXPECT_EQ(d.m_input.hysteresis[1], 2);
        EXPECT_EQ(d.m_input.internal_delay[1], 10);
        EXPECT_EQ(d.m_input.internal_signal[1], 1);
        EXPECT_EQ(d.m_input.postpone_time[1], 100);
        for (int p = 2; p < 8; ++p) {
            EXPECT_EQ(d.m_input.low_threshold[p], 0.0f) << p;
            EXPECT_EQ(d.m_input.low_enabled[p], 0) << p;
            EXPECT_EQ(d.m_input.postpone_time[p], 0) << p;
        }
    }
    // Headings by type and the count of available columns.
    struct {
        int type;
        std::vector<QString> heads;
    } const types[] = {
        {2, {"Temp. 1", "Temp. 2", "Temp. 3", "Temp. 4", "Temp. 5", "Temp. 6", "Temp. 7", "Temp. 8"}},
        {4, {"Ciśnienie", "Parametr 2"}},
        {5, {"Ciśnienie", "Parametr 2"}},
        {6, {"Kierunek", "Prędkość", "Parametr 3"}},
        {7, {"Bez filtru", "Z filtrem", "Parametr 3"}},
        {3, {"Wilgotność", "Temperatura", "Ciśnienie", "Parametr 4"}},
    };
    for (const auto &t : types) {
        SCOPED_TRACE(t.type);
        Col d;
        d.m_input = block;
        d.SetType(t.type);
        std::vector<QString> heads;
        int available = 0;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &x) {
                                           for (size_t c = 0; c < t.heads.size(); ++c)
                                               heads.push_back(zt420dt_text(x, Col::ControlId(int(c), Col::HEADING)));
                                           for (int c = 0; c < 8; ++c)
                                               available += zt420dt_enabled(x, Col::ControlId(c, Col::STATUS));
                                       })
                                       .press(IDOK)};
        ASSERT_EQ(d.DoModal(), IDOK);
        EXPECT_EQ(heads, t.heads);
        EXPECT_EQ(available, Zt420AlarmParamCount(t.type));
        EXPECT_EQ(d.m_input.hysteresis[0], block.hysteresis[0]);
        if (d.Count() < 8) {
            EXPECT_EQ(d.m_input.high_threshold[d.Count()], 0.0f);
        }
    }
    // Refusals: the range box, the dialog stays open, the block untouched; Cancel the same.
    struct {
        const char *what;
        Col::column_control control;
        const char *text;
    } const refused[] = {
        {"hysteresis 7000", Col::HYSTERESIS, "7000"},
        {"negative postponement", Col::POSTPONE, "-1"},
        {"threshold beyond a float", Col::HIGH, "1e39"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.what);
        Col d;
        d.m_input = block;
        d.SetType(0);
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .check(Col::ControlId(0, Col::HIGH_ON), true)
                                       .fill(Col::ControlId(0, c.control), QString::fromLatin1(c.text))
                                       .press(IDOK)
                                       .press(IDCANCEL)};
        vqxw::message_box_script boxes;
        EXPECT_EQ(d.DoModal(), IDCANCEL);
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        EXPECT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(std::memcmp(&d.m_input, &block, sizeof block), 0);
    }
}

// The alarm-mode dialog: lists by kind (Pa flag, binary, unknown kinds open), the switch
// disabling every row but keeping the blocks, the input dialog's type from the list.
TEST_F(Zt420Dialogs, AlarmMode)
{
    CDialogZT420AlarmMode d;
    d.m_prefix = QStringLiteral("Rej");
    d.m_record.alarm_enabled = 1;
    d.m_record.input[6].hysteresis[0] = 77;
    const uint32_t kinds[8] = {6, 7, 9, 10, 11, 11, 21, 0};
    for (int n = 0; n < 8; ++n) {
        d.SetInputType(n, kinds[n], n == 7);
        d.SetPaUnit(n, n == 5);
    }
    d.SetInputType(8, 6, false); // ignored
    std::vector<int> items;
    std::vector<bool> lists;
    QString caption;
    bool after_off = true;
    vqxw::dialog_script::run main;
    main.look([&](vqxw::dialog &x) {
        caption = x.windowTitle();
        for (unsigned id : Log::IDC_LIST) {
            items.push_back(x.Control<QComboBox>(id)->currentIndex());
            lists.push_back(x.Control(id)->isEnabled());
        }
    });
    zt420dt_choose(main, Log::IDC_LIST[6], 4).press(Log::IDC_CONFIG[6]);
    main.check(CDialogZT420AlarmMode::IDC_ENABLED, false).look([&](vqxw::dialog &x) {
        after_off = false;
        for (int n = 0; n < 8; ++n)
            after_off = after_off || x.Control(Log::IDC_LIST[n])->isEnabled() ||
                        x.Control(Log::IDC_CONFIG[n])->isEnabled() || x.Control(Log::IDC_LABEL[n])->isEnabled();
    });
    main.press(IDOK);
    QString head;
    vqxw::dialog_script::run grid;
    grid.look([&](vqxw::dialog &x) { head = zt420dt_text(x, Col::ControlId(0, Col::HEADING)); })
        .fill(Col::ControlId(0, Col::HYSTERESIS), QStringLiteral("2.5"))
        .press(IDOK);
    vqxw::dialog_script script{main, grid};
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(caption, QStringLiteral("Rej - Alarmy"));
    EXPECT_EQ(items, (std::vector<int>{0, 1, 2, 3, 4, 5, -1, 7}));
    EXPECT_EQ(lists, (std::vector<bool>{false, false, false, false, false, false, true, false}));
    EXPECT_FALSE(after_off);
    EXPECT_EQ(head, QStringLiteral("Ciśnienie"));
    EXPECT_EQ(d.m_record.alarm_enabled, 0);
    EXPECT_EQ(d.m_record.input[6].hysteresis[0], 25);
}

// The input types: item by bytes (kind 21 none, binary over a kind, Pa), OK storing by item.
TEST_F(Zt420Dialogs, InputTypes)
{
    CDialogZT420InputType d;
    d.m_prefix = QStringLiteral("Rej");
    const uint8_t kinds[8] = {0, 6, 9, 11, 11, 21, 12, 10};
    std::memcpy(d.m_types.kind, kinds, 8);
    d.m_types.pa_unit[4] = 1;
    d.m_types.binary[7] = 1;
    std::vector<int> items;
    QString caption, first, last;
    vqxw::dialog_script::run r;
    r.look([&](vqxw::dialog &x) {
        caption = x.windowTitle();
        for (unsigned id : Log::IDC_LIST)
            items.push_back(x.Control<QComboBox>(id)->currentIndex());
        first = x.Control<QComboBox>(Log::IDC_LIST[0])->itemText(0);
        last = x.Control<QComboBox>(Log::IDC_LIST[0])->itemText(8);
    });
    zt420dt_choose(r, Log::IDC_LIST[1], 6).press(IDOK);
    vqxw::dialog_script script{r};
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(caption, QStringLiteral("Rej - Typy wejść"));
    EXPECT_EQ(first, QStringLiteral("Automatyczna detekcja"));
    EXPECT_EQ(last, QStringLiteral("Wejście binarne"));
    EXPECT_EQ(items, (std::vector<int>{0, 1, 3, 5, 6, -1, 7, 8}));
    const uint8_t kinds_after[8] = {0, 11, 9, 11, 11, 0, 12, 0};
    const uint8_t pa_after[8] = {0, 1, 0, 0, 1, 0, 0, 0};
    const uint8_t binary_after[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(d.m_types.kind, kinds_after, 8), 0);
    EXPECT_EQ(std::memcmp(d.m_types.pa_unit, pa_after, 8), 0);
    EXPECT_EQ(std::memcmp(d.m_types.binary, binary_after, 8), 0);
}

// The ZT416's signalling: the record's modes shown, an out-of-range one with no radio and OK
// refused until chosen; bold group titles.
TEST_F(Zt420Dialogs, Zt416AlarmMode)
{
    CDialogZT416AlarmMode d;
    d.m_prefix = QStringLiteral("Panel");
    d.m_buzzer = 2;
    d.m_relay = -1;
    bool bold = false, any_relay = true, buzzer2 = false;
    QString caption;
    vqxw::dialog_script::run r;
    r.look([&](vqxw::dialog &x) {
        caption = x.windowTitle();
        bold = x.Control<QGroupBox>(1997)->font().bold() && x.Control<QGroupBox>(1998)->font().bold();
        bold = bold && !x.Control(1128)->font().bold() && !x.Control(1132)->font().bold();
        buzzer2 = zt420dt_checked(x, 1131);
        any_relay = zt420dt_checked(x, 1129) || zt420dt_checked(x, 1130) || zt420dt_checked(x, 1132);
    });
    r.press(IDOK).check(1130, true).press(IDOK);
    vqxw::dialog_script script{r};
    vqxw::message_box_script boxes;
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(caption, QStringLiteral("Panel - Alarmy"));
    EXPECT_TRUE(bold);
    EXPECT_TRUE(buzzer2);
    EXPECT_FALSE(any_relay);
    EXPECT_EQ(script.dialogs()[0].refused, 1);
    EXPECT_EQ(zt420dt_boxes(boxes), std::vector<QString>{vqxw::load_string(vqxw::IDS_ZT416_MODE_MISSING)});
    EXPECT_EQ(d.m_buzzer, 2);
    EXPECT_EQ(d.m_relay, 1);
}

// The device commands through these dialogs on the scripted seam: the logging record's bytes
// in the codec's wire order, the ZT416's two bytes (a stored 7 refused until chosen), the
// identity texts; Cancel writes nothing; the memory read of function 10 the engine lacks.
TEST_F(Zt420Dialogs, DeviceCommandsWrite)
{
    device_test::offline_site<> s({{1, "ZT416"}, {2, "ZT420"}});
    device_test::wire_scripted<CDeviceZT416> zt416(s.library[1], &s.site);
    device_test::wire_scripted<CDeviceZT420> zt420(s.library[2], &s.site);
    zt416_data_t d416{};
    d416.version_letter = 2, d416.major = 3, d416.minor = 7;
    device_test::record(s.library[1], d416);
    zt420_data_t d420{};
    d420.address = 9, d420.major = 1, d420.minor = 4, d420.serial = 4242;
    d420.log_auto = 1, d420.log_position = 0x0105;
    device_test::record(s.library[2], d420);
    zt420_log_settings_t log = zt420dt_log();
    zt420.replies[VQXC_ZT420_FUNC_GET_LOGGING] = device_test::reply(log);
    zt416.replies[VQXC_ZT416_FUNC_GET_ALARM_MODE] = device_test::reply(zt416_alarm_mode_t{7, 1});

    // Logging: 1 h 5 min, block when full, input 3 (ZT654) temperature 2 at 0.01 °C and
    // "min+max".
    {
        vqxw::dialog_script script{
            vqxw::dialog_script::run().fill(Log::IDC_HOURS, QStringLiteral("1")).fill(Log::IDC_MINUTES, QStringLiteral("5"))
                .check(Log::IDC_BLOCK, true).press(Log::IDC_CONFIG[2]).press(IDOK),
            vqxw::dialog_script::run().check(2437, true).check(1009, true).check(2514, true).press(IDOK)};
        vqxw::message_box_script boxes;
        ASSERT_TRUE(zt420.EditLogSettings()) << device_test::boxes(boxes);
    }
    const device_test::call *write = zt420.last(VQXC_ZT420_FUNC_SET_LOGGING);
    ASSERT_NE(write, nullptr);
    const std::string &w = write->wire;
    ASSERT_EQ(w.size(), 4u + 3u + 8u * 29u);
    auto byte = [&](size_t at) { return uint8_t(w[at]); };
    EXPECT_EQ(byte(4) | byte(5) << 8, 65);
    EXPECT_EQ(byte(6), 1);
    auto input_at = [](int n) { return size_t(7 + 29 * n); };
    EXPECT_EQ(byte(input_at(2)), 9);              // kind
    EXPECT_EQ(byte(input_at(2) + 5 + 3 * 1), 1);   // res_zt654[1]
    EXPECT_EQ(byte(input_at(2) + 5 + 3 * 1 + 1), 4); // mode of channel 1: min+max
    EXPECT_EQ(byte(input_at(2) + 5 + 3 * 1 + 2), 1); // enabled
    EXPECT_EQ(byte(input_at(7) + 1), 1);           // input 8 binary, untouched
    EXPECT_EQ(byte(input_at(0) + 5 + 3 * 4 + 1), 4); // input 1 channel 4's mode as read

    // Cancel writes nothing.
    const size_t calls = zt420.sent.size();
    {
        vqxw::dialog_script script{vqxw::dialog_script::run().press(IDCANCEL)};
        EXPECT_FALSE(zt420.EditLogSettings());
    }
    EXPECT_EQ(zt420.functions(), (std::vector<int>{13, 14, 13}));
    EXPECT_EQ(zt420.sent.size(), calls + 1);

    // ZT416: the buzzer's 7 shows no choice; OK refused until chosen; two bytes written.
    {
        vqxw::dialog_script script{vqxw::dialog_script::run().press(IDOK).check(1127, true).press(IDOK)};
        vqxw::message_box_script boxes;
        ASSERT_TRUE(zt416.EditAlarmMode());
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
    const device_test::call *mode = zt416.last(VQXC_ZT416_FUNC_SET_ALARM_MODE);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->wire.substr(4), std::string("\x00\x01", 2));

    // The identity: type, version with and without a letter, caption.
    std::vector<std::vector<QString>> shown;
    auto grab = [&](vqxw::dialog &x) {
        shown.push_back({x.windowTitle(), zt420dt_text(x, 1813), zt420dt_text(x, 1814),
                         zt420dt_text(x, 1815), zt420dt_text(x, 1803)});
    };
    {
        vqxw::dialog_script script{vqxw::dialog_script::run().look(grab).press(IDOK),
                                   vqxw::dialog_script::run().look(grab).press(IDOK)};
        EXPECT_EQ(zt416.ShowInfo(), 1);
        EXPECT_EQ(zt420.ShowInfo(), 1);
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_EQ(script.dialogs()[0].template_id, 301u);
        EXPECT_EQ(script.dialogs()[1].template_id, 544u);
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0][1], QStringLiteral("ZT-416"));
    EXPECT_EQ(shown[0][2], QStringLiteral("B.3.7"));
    EXPECT_TRUE(shown[0][0].endsWith(QStringLiteral(" - Informacje")));
    EXPECT_EQ(shown[1], (std::vector<QString>{zt420.GetDisplayName() + QStringLiteral(" - Informacje"),
                                             QStringLiteral("ZT-420"), QStringLiteral("1.4"),
                                             QStringLiteral("4242"), QStringLiteral("9")}));

    // Function 10, which the engine does not serve: the memory read from the record's page.
    ASSERT_TRUE(zt420.ReadLoggingMemoryNow());
    const device_test::call *read = zt420.last(10);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->wire, std::string("\x01\x05\x01\x00\x00", 5));
}
