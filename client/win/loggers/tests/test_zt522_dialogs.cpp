// The ZT522 settings dialogs through scripted runs: what each shows of its record, what OK
// gives back, the refusals (the message, the focus, the dialog kept open) and Cancel; the rules
// beneath them (threshold text, stored texts, the name's count and lines, contiguous channels);
// and the commands of the device class through these dialogs with the request bytes they write.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "device/tests/device_test_support.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt522_device.h"
#include "loggers/zt522_dialogs.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

using vqxw::IDCANCEL;
using vqxw::IDOK;

// Expected messages are looked up by id in the same string table, so the tests compare against the
// loaded text and do not repeat its wording.
QString zt522dt_text(unsigned id) { return vqxw::load_string(id); }

// Texts come back in the order the boxes were shown, so a single comparison with an expected
// vector checks how many boxes appeared, their order and their wording.
std::vector<QString> zt522dt_boxes(const vqxw::message_box_script &s)
{
    std::vector<QString> out;
    for (const auto &b : s.boxes())
        out.push_back(b.text);
    return out;
}

// The name of the widget that has the focus within the dialog (empty: none).
QString zt522dt_focus(vqxw::dialog &d)
{
    // QWidget::focusWidget answers for this dialog's own tree even when the window is not the
    // active one, which QApplication::focusWidget would not do. The object names have the form
    // "id2161", so the result can be matched with a control id.
    QWidget *f = d.focusWidget();
    return f != nullptr ? f->objectName() : QString();
}

// Each channel gets its own thresholds, lows -100 to -103 and highs 300 to 303 in tenths, so a
// mixed-up channel index shows as a wrong number. Temperature alarms are on for channels 0 and 2
// and the input alarm for channel 1; the initialiser leaves the other flags zero.
zt522_alarms_rec_t zt522dt_alarms()
{
    zt522_alarms_rec_t a{};
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        a.low[i] = static_cast<int16_t>(-100 - i);
        a.high[i] = static_cast<int16_t>(300 + i);
    }
    a.temperature_alarm_enabled[0] = 1;
    a.temperature_alarm_enabled[2] = 1;
    a.input_alarm_enabled[1] = 1;
    return a;
}

} // namespace

// Thresholds are whole tenths of a degree. The parser drops further decimals and does not round,
// and it tells "no number" (nullopt) apart from a number that is merely out of range, which is
// left to the dialog to refuse.
TEST(Zt522DialogRules, ThresholdTextIsTruncatedTenths)
{
    // Cutting happens before any range check: "550,09" becomes 5500 while "550,1" becomes 5501,
    // which the alarms dialog refuses. Comma and point both work, outer blanks and a missing digit
    // group on one side are accepted, but an exponent, a lone sign or a second comma is not. A
    // huge number ends at a ceiling and does not overflow.
    const std::vector<std::pair<const char *, std::optional<int>>> cases = {
        {"12,34", 123}, {"-0,05", 0},   {"550,09", 5500}, {"550,1", 5501}, {"2,3", 23},
        {"-200", -2000}, {" 7 ", 70},   {"12,", 120},     {",5", 5},       {"+1.99", 19},
        {"0.3", 3},     {"", std::nullopt}, {"abc", std::nullopt}, {"1e3", std::nullopt},
        {"-", std::nullopt}, {"1,2,3", std::nullopt}, {"99999999999999", 1073741823},
    };
    for (const auto &[text, tenths] : cases)
        EXPECT_EQ(Zt522ParseTenths(QString::fromUtf8(text)), tenths) << text;
    // The sign has to be written separately when the whole part is zero: -5 / 10 is 0 in integer
    // arithmetic and would lose the minus.
    EXPECT_EQ(Zt522TenthsText(-5), QStringLiteral("-0.5"));
    EXPECT_EQ(Zt522TenthsText(5500), QStringLiteral("550.0"));
}

// Stored texts have a fixed width in bytes, filled up with blanks and closed by a NUL, so a field
// of width 8 needs a buffer of 9.
TEST(Zt522DialogRules, StoredTextsArePaddedAndCut)
{
    struct text_case {
        const char *typed;
        int width;
        const char *stored;
    };
    // Width counts UTF-8 bytes. "żółć" takes 8 bytes, so width 4 keeps two letters of two bytes
    // each. "Zamraża" is 7 characters but exactly 8 bytes, because ż takes two.
    const std::vector<text_case> cases = {
        {"Drzwi", 8, "Drzwi   "},
        {"Temperatura1", 8, "Temperat"},
        {"", 4, "    "},
        {"otwarte", 4, "otwa"},
        // Whole characters only, within the field's bytes.
        {"żółć", 4, "żó"},
        {"Zamrażarka", 8, "Zamraża"},
    };
    for (const text_case &c : cases) {
        char field[9];
        // The buffer starts full of 'x', so a missing blank or a missing NUL cannot go unnoticed
        // behind memory that happened to be zero.
        std::memset(field, 'x', sizeof field);
        Zt522StoreText(QString::fromUtf8(c.typed), field, c.width);
        EXPECT_STREQ(field, c.stored) << c.typed;
        EXPECT_LE(std::strlen(field), static_cast<size_t>(c.width));
    }
    // The size passed includes the place of the terminator. With 9 bytes and no NUL among them,
    // reading stops after 8 characters, so the 'I' is not part of the text and nothing past the
    // array is read.
    const char stored[9] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'}; // no NUL
    EXPECT_EQ(Zt522FieldText(stored, 9), QStringLiteral("ABCDEFGH"));
}

// The count and the line limit work on different things: the count covers the whole name with
// outer blanks left out, the limit looks at the line that holds the caret.
TEST(Zt522DialogRules, NameCountAndLineEnds)
{
    EXPECT_EQ(Zt522NameCount(QStringLiteral("   ")), 0);
    // Characters are counted here, not bytes: the ł takes two bytes in UTF-8 but adds one to the
    // count.
    EXPECT_EQ(Zt522NameCount(QStringLiteral("  Chłodnia  ")), 8);
    // A line break counts as two whether the text has "\n" or "\r\n", as the name is handed back
    // with "\r\n". So "ab\ncd" gives 2 + 2 + 2 = 6.
    EXPECT_EQ(Zt522NameCount(QStringLiteral("ab\ncd")), 6);
    EXPECT_EQ(Zt522NameCount(QStringLiteral("ab\r\ncd")), 6);
    // The two lengths sit on either side of the limits: 24 fills a last line, 25 fills a line that
    // is followed by a break.
    const QString l24(24, QLatin1Char('a')), l25(25, QLatin1Char('b'));
    struct line_case {
        QString text;
        int caret;
        bool full;
    };
    // The caret is an index into the text and picks the line to be judged. In the fifth case 25
    // letters, the break and "x" put index 27 at the end of the short second line, so the full
    // first line does not matter. With "\r\n" the '\r' is not taken as part of the line; otherwise
    // 24 letters would already count as 25.
    const std::vector<line_case> cases = {
        {l24.left(23), 23, false},
        {l24, 24, true},                            // the last line holds 24
        {l24 + QStringLiteral("\nx"), 3, false},   // a line with a break after it takes 25
        {l25 + QStringLiteral("\nx"), 3, true},
        {l25 + QStringLiteral("\nx"), 27, false},  // the caret on the short last line
        {l24 + QStringLiteral("\n"), 25, false},  // a fresh line after a full one
        {l24 + QStringLiteral("\r\nx"), 3, false},
        {l24 + QStringLiteral("   "), 27, true},
    };
    for (const line_case &c : cases)
        EXPECT_EQ(Zt522NameLineFull(c.text, c.caret), c.full) << c.text.toStdString() << " @" << c.caret;
}

// Only an unbroken run of channels from the first one can be in use. A tick counts while every
// channel before it is ticked, and one box past the run stays enabled so that the run can be
// extended.
TEST(Zt522DialogRules, ChannelsStayContiguous)
{
    using b4 = std::array<bool, ZT522_CHANNELS>;
    struct contiguous_case {
        b4 ticked, expected_ticked, expected_enabled;
    };
    // In the second case the gap at channel 1 ends the run: the ticks of channels 2 and 3 are
    // dropped, channel 1 stays enabled as the next one to tick, and the two after it are disabled.
    // The first box is enabled even when nothing is ticked.
    const std::vector<contiguous_case> cases = {
        {{true, true, true, true}, {true, true, true, true}, {true, true, true, true}},
        {{true, false, true, true}, {true, false, false, false}, {true, true, false, false}},
        {{false, true, true, true}, {false, false, false, false}, {true, false, false, false}},
        {{true, true, false, true}, {true, true, false, false}, {true, true, true, false}},
    };
    for (const contiguous_case &c : cases) {
        const zt522_channel_boxes_t out = Zt522ContiguousChannels(c.ticked);
        EXPECT_EQ(out.ticked, c.expected_ticked);
        EXPECT_EQ(out.enabled, c.expected_enabled);
    }
}

// The table runs the dialog once per case and checks what it shows, whether OK is refused and
// where the focus goes. A separate run after the table checks the record that an accepted OK gives
// back.
TEST(Zt522AlarmsDialog, ShowsEditsAndRefuses)
{
    struct alarms_case {
        const char *what;
        std::vector<std::pair<unsigned, const char *>> fills;
        std::vector<std::pair<unsigned, bool>> ticks;
        int refusals;
        const char *focus; // the edit refused first (none: a disabled one)
        // The refused cases expect IDCANCEL although their runs never press Cancel: OK did not
        // close the dialog, and it ended as cancelled once the steps had run out.
        int result;
    };
    // Channel 0 has edits 2161 (low) and 2162 (high), channel 1 has 2163 and 2166, and 1046 is the
    // temperature alarm box of channel 1. Limits are -200.0 to 550.0: "-200,1" gives -2001 and is
    // refused, "550,09" is cut to 5500 and passes.
    const std::vector<alarms_case> cases = {
        {"as shown", {}, {}, 0, "", IDOK},
        {"typed with a comma", {{2161, "12,34"}, {2162, "550,09"}}, {{1046, true}}, 0, "", IDOK},
        {"low out of range", {{2161, "-200,1"}}, {}, 1, "id2161", IDCANCEL},
        {"high out of range", {{2166, "550,1"}}, {{1046, true}}, 1, "id2166", IDCANCEL},
        {"not a number", {{2162, "ciepło"}}, {}, 1, "id2162", IDCANCEL},
        // An unwatched channel's thresholds are checked too.
        {"unticked channel checked", {{2168, "600"}}, {{2185, false}}, 1, "", IDCANCEL},
        // The logger's records refuse a low threshold above its high one.
        {"low above high", {{2163, "40"}, {2166, "30"}}, {{1046, true}}, 1, "id2163", IDCANCEL},
    };
    for (const alarms_case &c : cases) {
        SCOPED_TRACE(c.what);
        CDialogZT522Alarms d;
        d.m_prefix = QStringLiteral("Drukarka");
        d.m_record = zt522dt_alarms();
        vqxw::dialog_script::run user;
        QString caption, focus;
        std::vector<bool> enabled;
        // This look comes before any edit, so it sees the record as first shown: low[0] = -100
        // reads "-10.0", high[3] = 303 reads "30.3", and box 2170 is ticked from
        // input_alarm_enabled[1].
        user.look([&](vqxw::dialog &dialog) {
            caption = dialog.windowTitle();
            for (unsigned id : CDialogZT522Alarms::IDC_LOW)
                enabled.push_back(dialog.Control<QLineEdit>(id)->isEnabled());
            EXPECT_EQ(dialog.Control<QLineEdit>(2161)->text(), QStringLiteral("-10.0"));
            EXPECT_EQ(dialog.Control<QLineEdit>(2168)->text(), QStringLiteral("30.3"));
            EXPECT_TRUE(dialog.Control<QAbstractButton>(2170)->isChecked());
        });
        for (const auto &[id, on] : c.ticks)
            user.check(id, on);
        for (const auto &[id, text] : c.fills)
            user.fill(id, QString::fromUtf8(text));
        user.press(IDOK).look([&](vqxw::dialog &dialog) { focus = zt522dt_focus(dialog); });
        // Both script objects have to exist before DoModal, which does not return until the dialog
        // has been closed, and they stay in scope for the checks after it.
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        EXPECT_EQ(d.DoModal(), c.result);
        EXPECT_EQ(caption, QStringLiteral("Drukarka - Ustawienia progów alarmowych"));
        // A low edit is enabled only where the temperature alarm is ticked, which the sample
        // record does for channels 0 and 2.
        EXPECT_EQ(enabled, (std::vector<bool>{true, false, true, false}));
        EXPECT_EQ(script.dialogs()[0].refused, c.refusals);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        // Every refusal in the table has the same message. With zero refusals the expected vector
        // is empty, so the accepted cases also prove that no box appeared.
        EXPECT_EQ(zt522dt_boxes(boxes),
                  std::vector<QString>(c.refusals, zt522dt_text(vqxw::IDS_ZT522_BAD_ALARM)));
        if (c.refusals > 0) {
            EXPECT_EQ(focus, QString::fromUtf8(c.focus));
        }
    }
    // What OK gives back: the thresholds in tenths, the boxes as ticked.
    CDialogZT522Alarms d;
    d.m_record = zt522dt_alarms();
    // The values cover the conversions: "-0,05" is stored as 0, "12,34" as 123 and "-200" as
    // -2000, the lowest threshold accepted. high[3] is not touched and must come back as 303,
    // through its shown text "30.3".
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .fill(2161, QStringLiteral("-0,05"))
                                   .fill(2162, QStringLiteral("12,34"))
                                   .check(1046, true)
                                   .fill(2163, QStringLiteral("-200"))
                                   .check(2172, true)
                                   .check(2170, false)
                                   .press(IDOK)};
    vqxw::message_box_script boxes;
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.m_record.low[0], 0);
    EXPECT_EQ(d.m_record.high[0], 123);
    EXPECT_EQ(d.m_record.low[1], -2000);
    EXPECT_EQ(d.m_record.temperature_alarm_enabled[1], 1);
    EXPECT_EQ(d.m_record.input_alarm_enabled[3], 1);
    EXPECT_EQ(d.m_record.input_alarm_enabled[1], 0);
    EXPECT_EQ(d.m_record.high[3], 303);
    EXPECT_TRUE(boxes.boxes().empty());
}

// Each channel takes four consecutive edits starting at 2198 + 4 * channel: temperature name,
// input name, active text, inactive text. So 2208 is the active text of channel 2 and 2213 the
// inactive text of channel 3. The first two are 8 bytes wide, the last two 4.
TEST(Zt522DescDialog, StoresTheSixteenTexts)
{
    CDialogZT522Desc d;
    d.m_prefix = QStringLiteral("Drukarka");
    // Nine bytes are the six letters, two blanks and the NUL; the dialog must show the name
    // without the padding and put the padding back on OK.
    std::memcpy(d.m_record.temperature[0], "Komora  ", 9);
    std::memcpy(d.m_record.active[2], "ON  ", 5);
    QString shown_temperature, shown_active, caption;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &dialog) {
                                       caption = dialog.windowTitle();
                                       shown_temperature = dialog.Control<QLineEdit>(2198)->text();
                                       shown_active = dialog.Control<QLineEdit>(2208)->text();
                                   })
                                   .fill(2202, QStringLiteral("Temperatura2"))
                                   .fill(2199, QStringLiteral("Drzwi"))
                                   .fill(2200, QStringLiteral("otwarte"))
                                   .fill(2201, QString())
                                   .fill(2213, QStringLiteral("zam"))
                                   .press(IDOK)};
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(caption, QStringLiteral("Drukarka - Ustawienia nazw"));
    EXPECT_EQ(shown_temperature, QStringLiteral("Komora"));
    EXPECT_EQ(shown_active, QStringLiteral("ON"));
    EXPECT_STREQ(d.m_record.temperature[0], "Komora  ");
    EXPECT_STREQ(d.m_record.temperature[1], "Temperat");
    EXPECT_STREQ(d.m_record.input[0], "Drzwi   ");
    EXPECT_STREQ(d.m_record.active[0], "otwa");
    EXPECT_STREQ(d.m_record.inactive[0], "    ");
    EXPECT_STREQ(d.m_record.inactive[3], "zam ");
    EXPECT_STREQ(d.m_record.active[2], "ON  ");
    // This text was neither set nor typed. It still comes back as eight blanks, since OK stores
    // all the fields in padded form, not just the edited ones.
    EXPECT_STREQ(d.m_record.input[3], "        ");
    EXPECT_EQ(zt522_desc_check(d.m_record), 0);

    // Cancel leaves the record as it was.
    CDialogZT522Desc cancelled;
    vqxw::dialog_script none{vqxw::dialog_script::run().fill(2198, QStringLiteral("X")).press(IDCANCEL)};
    EXPECT_EQ(cancelled.DoModal(), IDCANCEL);
    // An empty string, not eight blanks, shows that Cancel skipped the storing step altogether as
    // well as dropping the typed "X".
    EXPECT_STREQ(cancelled.m_record.temperature[0], "");
}

// OK goes through the refusals first and asks its question only for a name that passes them.
// Answering no keeps the dialog open just as a refusal does, so these cases end as IDCANCEL too.
TEST(Zt522NameDialog, CountsAsksAndRefuses)
{
    struct name_case {
        const char *what;
        QString typed;
        std::vector<int> answers;
        std::vector<unsigned> boxes;
        int result;
        QString handed_back;
    };
    // One character over the limit of 254, which is also the sum of the two counters checked
    // below.
    const QString long_name = QString(255, QLatin1Char('n'));
    // The name has to fit twice, by characters and by bytes. 130 characters pass the first limit,
    // and only their 260 UTF-8 bytes cause the refusal.
    const QString wide_name = QString(130, QChar(0x0142)); // 130 characters, 260 bytes
    // The accepted name comes back with "\r\n" for the typed "\n" and with its outer blanks kept,
    // although the count leaves them out. Refused names need no answer, as their box only informs.
    const std::vector<name_case> cases = {
        {"accepted", QStringLiteral(" Chłodnia 2\nhala A "), {vqxw::IDYES}, {vqxw::IDS_ZT522_Q_NAME}, IDOK,
         QStringLiteral(" Chłodnia 2\r\nhala A ")},
        {"answered no", QStringLiteral("Chłodnia"), {vqxw::IDNO}, {vqxw::IDS_ZT522_Q_NAME}, IDCANCEL, {}},
        {"only blanks", QStringLiteral("   "), {}, {vqxw::IDS_ZT522_NO_NAME}, IDCANCEL, {}},
        {"a per-cent sign", QStringLiteral("50% mocy"), {}, {vqxw::IDS_ZT522_NAME_PERCENT}, IDCANCEL, {}},
        {"longer than the limit", long_name, {}, {vqxw::IDS_ZT522_NAME_TOO_LONG}, IDCANCEL, {}},
        {"more bytes than the block", wide_name, {}, {vqxw::IDS_ZT522_NAME_TOO_LONG}, IDCANCEL, {}},
    };
    for (const name_case &c : cases) {
        SCOPED_TRACE(c.what);
        CDialogZT522Name d;
        d.m_prefix = QStringLiteral("Drukarka");
        d.m_type = QStringLiteral("ZT522");
        d.m_serial = 1234;
        d.m_name = QStringLiteral("Stara\r\nnazwa");
        QString type, serial, entered, remaining, shown, caption;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &dialog) {
                                           caption = dialog.windowTitle();
                                           type = dialog.Control<QLabel>(2185)->text();
                                           serial = dialog.Control<QLabel>(2186)->text();
                                           shown = dialog.Control<QPlainTextEdit>(2182)->toPlainText();
                                           entered = dialog.Control<QLabel>(2183)->text();
                                           remaining = dialog.Control<QLabel>(2184)->text();
                                       })
                                       .fill(2182, c.typed)
                                       .press(IDOK)};
        vqxw::message_box_script boxes;
        // Answers are queued before DoModal because the question is asked, and has to be answered,
        // while that call is still running.
        for (int a : c.answers)
            boxes.push(a);
        EXPECT_EQ(d.DoModal(), c.result);
        EXPECT_EQ(caption, QStringLiteral("Drukarka - Nazwa rejestratora"));
        EXPECT_EQ(type, QStringLiteral("ZT522"));
        EXPECT_EQ(serial, QStringLiteral("1234"));
        EXPECT_EQ(shown, QStringLiteral("Stara\nnazwa"));
        // "Stara" and "nazwa" are five characters each and the break counts as two, which makes 12
        // entered and leaves 254 - 12 = 242.
        EXPECT_EQ(entered, QStringLiteral("12"));
        EXPECT_EQ(remaining, QStringLiteral("242"));
        // The size check has to stop the test on a mismatch, since the loop below indexes both
        // lists with the same counter.
        ASSERT_EQ(boxes.boxes().size(), c.boxes.size());
        // Only the first twelve characters of the message are compared, so whatever follows them
        // in the box does not affect the test.
        for (size_t i = 0; i < c.boxes.size(); ++i)
            EXPECT_TRUE(boxes.boxes()[i].text.startsWith(zt522dt_text(c.boxes[i]).left(12)))
                << boxes.boxes()[i].text.toStdString();
        if (c.result == IDOK) {
            EXPECT_EQ(d.m_name, c.handed_back);
        }
    }
}

// Real key events are sent because the line limit acts on typing; setting the text directly would
// not go through the key handling. The 'b' is dropped with a message, Return is still allowed on
// the full line, and 'c' then lands on the new line.
TEST(Zt522NameDialog, TypingPastTheLineEndIsDropped)
{
    CDialogZT522Name d;
    d.m_name = QString(24, QLatin1Char('a'));
    QString after;
    // Starts at -1, a value the counter cannot show, so the check fails if the look never runs.
    int entered = -1;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &dialog) {
                                       auto *edit = dialog.Control<QPlainTextEdit>(2182);
                                       // textCursor returns a copy. Moving it has no effect on the
                                       // editor until setTextCursor puts it back, and without that
                                       // the key would not arrive at the end of the line.
                                       QTextCursor cursor = edit->textCursor();
                                       cursor.movePosition(QTextCursor::End);
                                       edit->setTextCursor(cursor);
                                       QKeyEvent press(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
                                       QApplication::sendEvent(edit, &press);
                                       QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
                                       QApplication::sendEvent(edit, &enter);
                                       QKeyEvent c(QEvent::KeyPress, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
                                       QApplication::sendEvent(edit, &c);
                                       after = edit->toPlainText();
                                       entered = dialog.Control<QLabel>(2183)->text().toInt();
                                   })
                                   .press(IDCANCEL)};
    vqxw::message_box_script boxes;
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    EXPECT_EQ(after, QString(24, QLatin1Char('a')) + QStringLiteral("\nc"));
    // 24 letters, two for the break and one for the 'c'. The dropped 'b' adds nothing.
    EXPECT_EQ(entered, 27);
    // Exactly one box: the 'b' raised it, while Return and 'c' passed without a message.
    EXPECT_EQ(zt522dt_boxes(boxes), std::vector<QString>{zt522dt_text(vqxw::IDS_ZT522_END_OF_LINE)});
}

// Three parts use the same starting record: what is shown and how the channel boxes react, the
// range of the period, and the record that OK gives back.
TEST(Zt522SettingsDialog, ShowsKeepsChannelsContiguousAndChecksThePeriod)
{
    zt522_settings_rec_t r{};
    r.measure_period = 10;
    r.overwrite = 1;
    r.buzzer = 0;
    r.keypad_locked = 1;
    r.synchronised_start = 1;
    r.printer_flags[2] = 1; // date and time with every line: the box unticked
    r.bold_flags[1] = 1;
    for (int i = 0; i < ZT522_CHANNELS; ++i)
        r.temperature_enabled[i] = r.input_enabled[i] = 1;
    // Leaves the last input unticked, so its box 2206 can be checked at the start and ticked in
    // the last part.
    r.input_enabled[3] = 0;
    r.input_active_open[1] = 1;

    // What it shows and what the channel boxes do.
    {
        CDialogZT522Settings d;
        d.m_prefix = QStringLiteral("Drukarka");
        d.m_record = r;
        std::vector<bool> shown, after_clear, after_tick, enabled_after_clear, enabled_after_tick;
        // Reads the four temperature boxes in channel order. The ticked list is emptied first but
        // the enabled list is only appended to, so each call needs a fresh vector for it; nullptr
        // leaves it out.
        auto states = [](vqxw::dialog &dialog, std::vector<bool> &ticked, std::vector<bool> *enabled) {
            ticked.clear();
            for (unsigned id : CDialogZT522Settings::IDC_TEMPERATURE) {
                ticked.push_back(dialog.Control<QAbstractButton>(id)->isChecked());
                if (enabled != nullptr)
                    enabled->push_back(dialog.Control<QAbstractButton>(id)->isEnabled());
            }
        };
        QString caption;
        std::vector<bool> radios, printer;
        vqxw::dialog_script script{
            vqxw::dialog_script::run()
                .look([&](vqxw::dialog &dialog) {
                    caption = dialog.windowTitle();
                    states(dialog, shown, nullptr);
                    // The ids form pairs, one radio button of each set. The sense differs between
                    // them: overwrite = 1 selects the second button (1992), while buzzer = 0 also
                    // selects the second (1996). The last two pairs belong to input_active_open[0]
                    // and [1], which are 0 and 1 in the record.
                    for (unsigned id : {1991u, 1992u, 1995u, 1996u, 1997u, 1998u, 2195u, 2196u, 2197u, 2198u})
                        radios.push_back(dialog.Control<QAbstractButton>(id)->isChecked());
                    // Ticked are 2188, which follows synchronised_start, and 2194, which follows
                    // bold_flags[1]. The flag printer_flags[2] = 1 adds no tick, because its box
                    // shows the opposite of the stored value.
                    for (unsigned id : {2188u, 2189u, 2190u, 2191u, 2192u, 2193u, 2194u})
                        printer.push_back(dialog.Control<QAbstractButton>(id)->isChecked());
                    EXPECT_EQ(dialog.Control<QLineEdit>(2187)->text(), QStringLiteral("10"));
                    EXPECT_FALSE(dialog.Control<QAbstractButton>(2206)->isEnabled() &&
                                 dialog.Control<QAbstractButton>(2206)->isChecked());
                })
                .check(1046, false)
                .look([&](vqxw::dialog &dialog) { states(dialog, after_clear, &enabled_after_clear); })
                .check(1046, true)
                .look([&](vqxw::dialog &dialog) { states(dialog, after_tick, &enabled_after_tick); })
                .press(IDCANCEL)};
        EXPECT_EQ(d.DoModal(), IDCANCEL);
        EXPECT_EQ(caption, QStringLiteral("Drukarka - Ustawienia"));
        EXPECT_EQ(shown, (std::vector<bool>{true, true, true, true}));
        EXPECT_EQ(radios, (std::vector<bool>{false, true, false, true, false, true, true, false, false, true}));
        EXPECT_EQ(printer, (std::vector<bool>{true, false, false, false, false, false, true}));
        // Unticking channel 1 (box 1046) also clears channels 2 and 3 and disables them, while
        // channel 1 stays enabled so that it can be ticked again.
        EXPECT_EQ(after_clear, (std::vector<bool>{true, false, false, false}));
        EXPECT_EQ(enabled_after_clear, (std::vector<bool>{true, true, false, false}));
        // Ticking channel 1 again does not bring back the ticks that were cleared after it; it
        // only enables channel 2 as the next one.
        EXPECT_EQ(after_tick, (std::vector<bool>{true, true, false, false}));
        EXPECT_EQ(enabled_after_tick, (std::vector<bool>{true, true, true, false}));
    }

    // The period's range.
    struct period_case {
        const char *typed;
        bool accepted;
    };
    // The period must be 1 to 255, tested at both ends and one step beyond each. Negative, empty
    // and non-numeric input gets the same message as a number out of range.
    for (const period_case &c : std::vector<period_case>{
             {"255", true}, {"1", true}, {"256", false}, {"0", false}, {"-3", false}, {"", false}, {"dziesięć", false}}) {
        SCOPED_TRACE(c.typed);
        CDialogZT522Settings d;
        d.m_record = r;
        QString focus;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .fill(2187, QString::fromUtf8(c.typed))
                                       .press(IDOK)
                                       .look([&](vqxw::dialog &dialog) { focus = zt522dt_focus(dialog); })};
        vqxw::message_box_script boxes;
        EXPECT_EQ(d.DoModal(), c.accepted ? IDOK : IDCANCEL);
        if (c.accepted) {
            EXPECT_EQ(d.m_record.measure_period, std::atoi(c.typed));
            EXPECT_TRUE(boxes.boxes().empty());
        } else {
            // A refused period leaves the record at its original 10, not at the typed number or at
            // zero.
            EXPECT_EQ(d.m_record.measure_period, 10);
            EXPECT_EQ(zt522dt_boxes(boxes), std::vector<QString>{zt522dt_text(vqxw::IDS_ZT522_BAD_PERIOD)});
            EXPECT_EQ(focus, QStringLiteral("id2187"));
        }
    }

    // What OK gives back from the choices.
    CDialogZT522Settings d;
    d.m_record = r;
    // Where the starting record has the opposite setting, each step changes it, so a choice that
    // is not carried over shows as an old value. Selecting 1991, 1995 and 1997 takes the first
    // button of its pair.
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .check(1991, true)
                                   .check(1995, true)
                                   .check(1997, true)
                                   .check(2188, false)
                                   .check(2191, true)
                                   .check(2193, true)
                                   .check(2199, false)
                                   .check(2200, true)
                                   .check(2196, false)
                                   .check(2195, true)
                                   .check(2206, true)
                                   .check(2185, false)
                                   .press(IDOK)};
    ASSERT_EQ(d.DoModal(), IDOK);
    const zt522_settings_rec_t &o = d.m_record;
    EXPECT_EQ(o.overwrite, 0);
    EXPECT_EQ(o.buzzer, 1);
    EXPECT_EQ(o.keypad_locked, 0);
    EXPECT_EQ(o.synchronised_start, 0);
    // Reached by ticking a box, not by clearing one: this flag is stored as the opposite of what
    // its box shows.
    EXPECT_EQ(o.printer_flags[2], 0);
    EXPECT_EQ(o.bold_flags[0], 1);
    EXPECT_EQ(o.bold_flags[1], 1);
    EXPECT_EQ(o.input_active_open[0], 0);
    EXPECT_EQ(o.input_active_open[1], 1);
    EXPECT_EQ(o.input_active_open[2], 1);
    EXPECT_EQ(o.input_enabled[3], 1);
    // Unticking the last channel (box 2185) clears nothing else, because no channel follows it;
    // channel 2 is still on.
    EXPECT_EQ(o.temperature_enabled[3], 0);
    EXPECT_EQ(o.temperature_enabled[2], 1);
    EXPECT_EQ(zt522_settings_check(o), 0);
}

// Two stages can refuse the interval. Text that is no number is stopped by the field exchange with
// its own message, and a number outside 1 to 255 by the dialog with a message that names both
// limits.
TEST(Zt522LogSettingsDialog, ChecksTheIntervalAndGivesTheChoices)
{
    struct interval_case {
        const char *typed;
        bool accepted;
        unsigned box; // 0: the exchange's own box
    };
    const std::vector<interval_case> cases = {
        {"1", true, 0}, {"255", true, 0}, {"0", false, vqxw::IDS_ZT522_BAD_INTERVAL},
        {"256", false, vqxw::IDS_ZT522_BAD_INTERVAL}, {"", false, 0}, {"pięć", false, 0},
    };
    for (const interval_case &c : cases) {
        SCOPED_TRACE(c.typed);
        CDialogZT522LogSettings d;
        d.m_prefix = QStringLiteral("Drukarka");
        // In the order of the checks below: interval 15, overwrite 1, buzzer 0, synchronised start
        // 1. The steps then choose the opposite of all three flags.
        d.m_record = {15, 1, 0, 1};
        QString caption, shown, focus;
        std::vector<bool> radios;
        bool bold = false;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &dialog) {
                                           caption = dialog.windowTitle();
                                           shown = dialog.Control<QLineEdit>(2153)->text();
                                           bold = dialog.Control(2154)->font().bold();
                                           for (unsigned id : {1991u, 1992u, 1995u, 1996u, 2196u, 2197u})
                                               radios.push_back(dialog.Control<QAbstractButton>(id)->isChecked());
                                       })
                                       .fill(2153, QString::fromUtf8(c.typed))
                                       .check(1991, true)
                                       .check(1995, true)
                                       .check(2197, true)
                                       .press(IDOK)
                                       .look([&](vqxw::dialog &dialog) { focus = zt522dt_focus(dialog); })};
        vqxw::message_box_script boxes;
        EXPECT_EQ(d.DoModal(), c.accepted ? IDOK : IDCANCEL);
        EXPECT_EQ(caption, QStringLiteral("Drukarka - Start rejestracji"));
        EXPECT_EQ(shown, QStringLiteral("15"));
        EXPECT_TRUE(bold);
        // The pairs are overwrite, buzzer and synchronised start. Overwrite on selects its second
        // button, buzzer off its second, and synchronised start on its first (2196), which is why
        // ticking 2197 later gives 0.
        EXPECT_EQ(radios, (std::vector<bool>{false, true, false, true, true, false}));
        if (c.accepted) {
            EXPECT_EQ(d.m_record.interval, std::atoi(c.typed));
            EXPECT_EQ(d.m_record.overwrite, 0);
            EXPECT_EQ(d.m_record.buzzer, 1);
            EXPECT_EQ(d.m_record.synchronised_start, 0);
            EXPECT_TRUE(boxes.boxes().empty());
            continue;
        }
        // The radio buttons were changed before the refused OK, but the check here is on the
        // interval: the typed value must not reach the record.
        EXPECT_EQ(d.m_record.interval, 15);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        // The limits are formatted into the expected text, so the box has to name 1 and 255. For
        // input that is no number it is enough that the message is a different one.
        if (c.box != 0)
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::format_string(c.box, 1u, 255u));
        else
            EXPECT_NE(boxes.boxes()[0].text, vqxw::format_string(vqxw::IDS_ZT522_BAD_INTERVAL, 1u, 255u));
        EXPECT_EQ(focus, QStringLiteral("id2153"));
    }
}

// The device's commands through these dialogs: what the user typed is what the logger gets, and
// nothing is written after Cancel or a refused field.
TEST(Zt522DialogCommands, WriteWhatWasTypedAndNothingElse)
{
    // Has to come before the first ExecuteCommand, so that the device's commands open these
    // dialogs.
    LoggersSetZT522Dialogs();
    device_test::offline_site<> s{{{1, "ZT522"}}};
    device_test::wire_scripted<CDeviceZT522> device(s.library[1], &s.site);
    // The clock is fixed at the same second as device_time in the record, so the run does not
    // depend on the real time and the two clocks do not differ.
    device.now = [] { return 1800000000u; };
    zt522_data_t r{};
    r.serial = 77;
    r.memory_empty = 1;
    r.device_time = 1800000000u;
    r.measure_period = 10;
    r.log_interval = 15;
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        r.temperature_enabled[i] = r.input_enabled[i] = 1;
        r.low[i] = -100;
        r.high[i] = 300;
    }
    // The dialogs start from the record stored here, so fields that the user does not touch, such
    // as the high threshold of 300, are expected to go out unchanged.
    device_test::record(s.library[1], r, 0);
    // The name command reads the current name from the logger before its dialog can show it, so
    // this reply has to be in place first. The text begins at the third byte of the block, and the
    // zeroed rest ends it.
    device.replies[ZT522_FN_NAME_READ] = device_test::reply([] {
        zt522_name_t n{};
        std::memcpy(n.bytes + 2, "Stara", 5);
        return n;
    }());

    struct command_case {
        const char *what;
        int command;
        vqxw::dialog_script::run user;
        std::vector<int> answers;
        // The functions expected on the wire for this case alone, in order; an empty list means
        // that nothing may be sent.
        std::vector<int> functions;
    };
    std::vector<command_case> cases;
    cases.push_back({"alarms", ZT522_CMD_ALARMS,
                     vqxw::dialog_script::run().check(2182, true).fill(2161, QStringLiteral("-5,55")).press(IDOK),
                     {}, {ZT522_FN_ALARMS}});
    // 999 is 9990 tenths, above the limit of 5500, so OK is refused. Cancel is pressed explicitly
    // here, because the loop below expects no dialog to be left unanswered.
    cases.push_back({"alarms refused then cancelled", ZT522_CMD_ALARMS,
                     vqxw::dialog_script::run().fill(2162, QStringLiteral("999")).press(IDOK).press(IDCANCEL),
                     {}, {}});
    cases.push_back({"descriptions", ZT522_CMD_DESCRIPTIONS,
                     vqxw::dialog_script::run().fill(2199, QStringLiteral("Drzwi")).press(IDOK), {}, {ZT522_FN_DESCRIPTIONS}});
    // Box 2203 is the first input. Unticking it also ends the run of inputs for the channels after
    // it, which the checks on the sent record rely on.
    cases.push_back({"settings", ZT522_CMD_SETTINGS,
                     vqxw::dialog_script::run().fill(2187, QStringLiteral("30")).check(2203, false).press(IDOK), {},
                     {ZT522_FN_SETTINGS}});
    cases.push_back({"settings cancelled", ZT522_CMD_SETTINGS,
                     vqxw::dialog_script::run().fill(2187, QStringLiteral("30")).press(IDCANCEL), {}, {}});
    // The only command here that talks to the logger twice, a read for the dialog and then the
    // write, and the only one whose question needs an answer.
    cases.push_back({"name", ZT522_CMD_NAME,
                     vqxw::dialog_script::run().fill(2182, QStringLiteral("Nowa")).press(IDOK), {vqxw::IDYES},
                     {ZT522_FN_NAME_READ, ZT522_FN_NAME_WRITE}});
    cases.push_back({"logging start", ZT522_CMD_START,
                     vqxw::dialog_script::run().fill(2153, QStringLiteral("5")).check(1992, true).press(IDOK), {},
                     {ZT522_FN_START}});
    cases.push_back({"logging start refused", ZT522_CMD_START,
                     vqxw::dialog_script::run().fill(2153, QStringLiteral("0")).press(IDOK).press(IDCANCEL), {}, {}});
    for (command_case &c : cases) {
        SCOPED_TRACE(c.what);
        // One device serves all cases and its list of sent requests keeps growing, so the length
        // before the command marks where this case's own requests begin.
        const size_t before = device.sent.size();
        vqxw::dialog_script script{c.user};
        vqxw::message_box_script boxes;
        for (int a : c.answers)
            boxes.push(a);
        device.ExecuteCommand(c.command, 0, 0);
        const std::vector<int> all = device.functions();
        EXPECT_EQ(std::vector<int>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.functions);
        EXPECT_EQ(script.left(), 0u);
        // Stops the test unless exactly one dialog was opened, as the next line reads the first
        // entry.
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_FALSE(script.dialogs()[0].unanswered);
    }
    // The records as they went to the logger.
    for (int function : {ZT522_FN_ALARMS, ZT522_FN_DESCRIPTIONS, ZT522_FN_SETTINGS, ZT522_FN_NAME_WRITE, ZT522_FN_START})
        ASSERT_NE(device.last(function), nullptr) << function;
    // The later alarms case was refused and sent nothing, so the last request of this function is
    // still the one from the first case. "-5,55" was cut to -55 on the way.
    const auto alarms = device.last(ZT522_FN_ALARMS)->as<zt522_alarms_rec_t>();
    EXPECT_EQ(alarms.low[0], -55);
    EXPECT_EQ(alarms.temperature_alarm_enabled[0], 1);
    EXPECT_EQ(alarms.high[0], 300);
    // The record takes 24 bytes for four channels, two 16-bit thresholds and two one-byte flags
    // each (4 * 6); the request on the wire is four bytes longer.
    EXPECT_EQ(device.last(ZT522_FN_ALARMS)->wire.size(), 4u + 24u);
    EXPECT_STREQ(device.last(ZT522_FN_DESCRIPTIONS)->as<zt522_desc_t>().input[0], "Drzwi   ");
    const auto settings = device.last(ZT522_FN_SETTINGS)->as<zt522_settings_rec_t>();
    EXPECT_EQ(settings.measure_period, 30);
    EXPECT_EQ(settings.input_enabled[0], 0);
    EXPECT_EQ(settings.input_enabled[1], 0) << "inputs after an unticked one are cleared";
    const auto name = device.last(ZT522_FN_NAME_WRITE)->as<zt522_name_t>();
    // Text starts at the same offset of two as in the reply above. The comparison stops at the
    // first NUL, so it also shows that nothing of the longer old name "Stara" is left after
    // "Nowa".
    EXPECT_STREQ(reinterpret_cast<const char *>(name.bytes + 2), "Nowa");
    const auto start = device.last(ZT522_FN_START)->as<zt522_log_settings_t>();
    EXPECT_EQ(start.interval, 5);
    // Comes from selecting 1992, the second button of the overwrite pair; the interval is the
    // typed 5 and not the stored 15.
    EXPECT_EQ(start.overwrite, 1);
}
