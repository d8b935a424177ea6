// The ZT418 panel controller's dialogs: the parsing and range rules as tables over the headless
// functions (every check on the whole typed value, before it is narrowed to the record), and
// each dialog run through a script: what it shows from its record, what OK stores, a refused
// field with its message, Cancel leaving the caller's record as it was.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include "modules/modules_string_ids.h"
#include "modules/zt418_dialogs.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// Expected texts are loaded from the same string table the dialogs use, so rewording an entry
// there doesn't break the checks that go through this helper.
QString S(unsigned id) { return vqxw::load_string(id); }

// Joins the captured box texts in the order they appeared, so one comparison covers how many boxes
// came up, which ones and in what order. Two refusals read as "first | second", and a missing or
// extra box changes the string.
QString box_texts(const vqxw::message_box_script &boxes)
{
    QStringList out;
    for (const auto &b : boxes.boxes())
        out << b.text;
    return out.join(QStringLiteral(" | "));
}

} // namespace

TEST(Zt418Rules, ParsesScaledDecimalsExactly)
{
    struct parse_case {
        const char *text;
        // Number of decimal places kept. The result is the typed number times ten to this power,
        // and further digits are dropped: "12.79" with 1 gives 127, "12.7" with 0 gives 12.
        int decimals;
        // Whether a comma may stand for the decimal point. The point itself is accepted either
        // way, even with no decimals kept.
        bool comma;
        // A 64-bit result, so a number too big for the 32-bit record still reaches the range check
        // intact. No value means the text was refused, which is different from a parsed zero.
        std::optional<int64_t> value;
    };
    // Blanks around the number and a leading sign are allowed. A lone sign, an exponent, trailing
    // letters or an empty text refuse the whole entry instead of giving the part that could be
    // read. The twenty-digit text is refused because it doesn't fit even 64 bits.
    const parse_case cases[] = {
        {"550.01", 2, true, 55001},  // no binary rounding down to 55000
        {"550,00", 2, true, 55000},
        {" -99.9 ", 1, true, -999},
        {"12.79", 1, true, 127},     // truncated toward zero
        {"-12.79", 1, true, -127},
        {"1,5", 0, false, std::nullopt}, // integers take no comma
        {"12.7", 0, false, 12},
        {"+7", 0, false, 7},
        {"", 1, true, std::nullopt},
        {"-", 1, true, std::nullopt},
        {"1.5x", 1, true, std::nullopt},
        {"1e3", 1, true, std::nullopt},
        {"99999999999999999999", 1, true, std::nullopt},
        {"4294967296", 0, false, 4294967296LL}, // kept whole for the range check
    };
    for (const parse_case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Zt418ParseScaled(QString::fromUtf8(c.text), c.decimals, c.comma), c.value);
    }
}

TEST(Zt418Rules, ParamBRangesFollowTheChoices)
{
    // A valid entry for input 1, one device, both alarms, normal logic; each case changes it.
    struct b_case {
        const char *name;
        // Applied to a fresh copy of the valid entry, so a refusal can only come from what this
        // case changed.
        std::function<void(zt418_param_b_entry_t &)> edit;
        // The control a refusal points at. For a choice that was not made it is the first radio of
        // the group.
        unsigned control; // 0: accepted
        unsigned message;
    };
    using C = CDialogZT418ParamB;
    // Limits depend on the radios. Input 4 narrows the set value from 250.0 to 99.9. The second
    // pair of offsets gets its wider limit only with output 0, where 20.0 passes but -20.0 does
    // not. An alarm threshold is held to 250.0 once its own alarm is on, and may reach 300.0 while
    // it is off. As for 429496729.7, it scales to 4294967297, which cut to 32 bits would be 1 and
    // pass as 0.1.
    const b_case cases[] = {
        {"valid", [](auto &) {}, 0, 0},
        {"difference: 99.9", [](auto &e) { e.input = 4, e.set_value = "99.9"; }, 0, 0},
        {"difference: 100.0", [](auto &e) { e.input = 4, e.set_value = "100.0"; }, C::IDC_SET_VALUE, vqxw::IDS_ZT418_SP_DIFF_RANGE},
        {"other input: 250.0", [](auto &e) { e.set_value = "250.0"; }, 0, 0},
        {"other input: 250.1", [](auto &e) { e.set_value = "250.1"; }, C::IDC_SET_VALUE, vqxw::IDS_ZT418_SP_RANGE},
        {"set value -99.9", [](auto &e) { e.set_value = "-99,9"; }, 0, 0},
        {"set value -100.0", [](auto &e) { e.set_value = "-100"; }, C::IDC_SET_VALUE, vqxw::IDS_ZT418_SP_RANGE},
        {"set value not a number", [](auto &e) { e.set_value = "abc"; }, C::IDC_SET_VALUE, vqxw::IDS_ZT418_SP_RANGE},
        {"set value beyond 32 bits", [](auto &e) { e.set_value = "429496729.7"; }, C::IDC_SET_VALUE, vqxw::IDS_ZT418_SP_RANGE},
        {"h1 12.7", [](auto &e) { e.on_offset_1 = "12.7"; }, 0, 0},
        {"h1 12.8", [](auto &e) { e.on_offset_1 = "12.8"; }, C::IDC_ON_1, vqxw::IDS_ZT418_ON_OFFSET_1},
        {"h0 -12.8", [](auto &e) { e.off_offset_1 = "-12.8"; }, C::IDC_OFF_1, vqxw::IDS_ZT418_OFF_OFFSET_1},
        {"one device: second 20.0", [](auto &e) { e.on_offset_2 = "20.0", e.off_offset_2 = "20"; }, 0, 0},
        {"one device: second -20.0", [](auto &e) { e.on_offset_2 = "-20.0"; }, C::IDC_ON_2, vqxw::IDS_ZT418_ON_OFFSET_2},
        {"two-stage: second 20.0", [](auto &e) { e.output = 1, e.off_offset_2 = "20.0"; }, C::IDC_OFF_2, vqxw::IDS_ZT418_OFF_OFFSET_2},
        {"blocked alarms: AL 300.0", [](auto &e) { e.alarms = 0, e.alarm_low = "300.0", e.alarm_high = "300"; }, 0, 0},
        {"blocked alarms: AL -100.0", [](auto &e) { e.alarms = 0, e.alarm_low = "-100.0"; }, C::IDC_LOW, vqxw::IDS_ZT418_ALARM_LOW},
        {"low alarm: AL 250.1", [](auto &e) { e.alarms = 1, e.alarm_low = "250.1"; }, C::IDC_LOW, vqxw::IDS_ZT418_ALARM_LOW},
        {"low alarm: AH 300", [](auto &e) { e.alarms = 1, e.alarm_high = "300"; }, 0, 0},
        {"high alarm: AH 250.1", [](auto &e) { e.alarms = 2, e.alarm_high = "250.1"; }, C::IDC_HIGH, vqxw::IDS_ZT418_ALARM_HIGH},
        {"no input", [](auto &e) { e.input = -1; }, C::IDC_INPUT[0], vqxw::IDS_ZT418_NO_INPUT},
        {"no output", [](auto &e) { e.output = -1; }, C::IDC_OUTPUT[0], vqxw::IDS_ZT418_NO_OUTPUT},
        {"no alarms", [](auto &e) { e.alarms = -1; }, C::IDC_ALARMS[0], vqxw::IDS_ZT418_NO_ALARMS},
        {"no logic", [](auto &e) { e.logic = -1; }, C::IDC_LOGIC[0], vqxw::IDS_ZT418_NO_LOGIC},
    };
    for (const b_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The four numbers are input, output, alarms and logic. The texts stay as typed, because
        // parsing and range checks belong to the store function. The entry is rebuilt on every
        // pass, so edits don't add up.
        zt418_param_b_entry_t e{1, 0, 3, 0, "21.5", "1.0", "-1.0", "0.5", "-0.5", "-10.0", "40.0"};
        c.edit(e);
        zt418_param_b_t record{};
        // A marker in track 0 while the store goes to track 1. It must survive accepted and
        // refused entries alike.
        record.value[0][4] = 1111;
        const zt418_refusal_t r = Zt418StoreParamB(e, 1, record);
        EXPECT_EQ(r.control, c.control);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(record.value[0][4], 1111) << "the other track stays";
    }
    // Uses input 4, so the narrower set value range applies. The text "-9,95" has one digit more
    // than the record keeps and is cut toward zero, giving -99 and not -100.
    zt418_param_b_entry_t e{4, 2, 3, 1, "-9,95", "1.0", "-1.0", "0.5", "-0.5", "-10.0", "40.0"};
    zt418_param_b_t record{};
    // Stops the test on a refusal, since comparing the record would then only add misleading
    // failures.
    ASSERT_TRUE(Zt418StoreParamB(e, 0, record).ok());
    // The four choices are stored as they are and the seven numbers in tenths: "1.0" becomes 10,
    // "40.0" becomes 400. The position in this array is the pair's index in the record, so it also
    // fixes the storage order.
    const int32_t expected[ZT418_PARAM_B_PAIRS] = {4, 2, 3, 1, -99, 10, -10, 5, -5, -100, 400};
    for (int i = 0; i < ZT418_PARAM_B_PAIRS; ++i)
        EXPECT_EQ(record.value[0][i], expected[i]) << i;
}

TEST(Zt418Rules, RegulatorPidSetValueAndOutputRanges)
{
    using T = CDialogZT418ParamT;
    struct t_case {
        const char *name;
        int track;
        zt418_param_t_entry_t entry;
        unsigned control;
    };
    // Valid for either track except for the two empty texts at the end. Those are the rows whose
    // meaning depends on the track, and each case has to supply them through the helper below.
    const zt418_param_t_entry_t good{"999.9", "0", "1,5", "0.0", "999.9", "25.5", "", ""};
    // Copies the valid entry, fills the two track-dependent rows and only then applies the edit.
    // The shared entry is never changed, so the cases stay independent of each other.
    auto with = [&](std::function<void(zt418_param_t_entry_t &)> f, const char *r1, const char *r2) {
        zt418_param_t_entry_t e = good;
        e.row1 = r1, e.row2 = r2;
        f(e);
        return e;
    };
    auto same = [](zt418_param_t_entry_t &) {};
    // The same two rows are read differently per track. On track 0 they are the alarm difference
    // and hysteresis, in tenths, up to 259.0 and 25.5. On track 1 they are whole numbers up to
    // 9999 and 255 and take no comma. In the last case 429496730.0 scales to 4294967300, which cut
    // to 32 bits would be 4 and pass as 0.4.
    const t_case tcases[] = {
        {"track A at its limits", 0, with(same, "259,0", "25.5"), 0},
        {"track A: dT -100.0", 0, with(same, "-100.0", "0"), T::IDC_ALARM_DT},
        {"track A: dT 259.1", 0, with(same, "259.1", "0"), T::IDC_ALARM_DT},
        {"track A: hysteresis 25.6", 0, with(same, "0", "25.6"), T::IDC_ALARM_HYST},
        {"track B at its limits", 1, with(same, "9999", "255"), 0},
        {"track B: TMper 10000", 1, with(same, "10000", "255"), T::IDC_TM_PER},
        {"track B: TMpulse 256", 1, with(same, "9999", "256"), T::IDC_TM_PULSE},
        {"track B: TMper with a comma", 1, with(same, "9,5", "1"), T::IDC_TM_PER},
        {"TMopen 1000.0", 1, with([](auto &e) { e.tm_open = "1000.0"; }, "1", "1"), T::IDC_TM_OPEN},
        {"TMclose negative", 1, with([](auto &e) { e.tm_close = "-0.1"; }, "1", "1"), T::IDC_TM_CLOSE},
        {"TMctlrev 1000", 0, with([](auto &e) { e.tm_ctlrev = "1000"; }, "1", "1"), T::IDC_TM_CTLREV},
        {"CVctlgap 25.6", 0, with([](auto &e) { e.cv_ctlgap = "25.6"; }, "1", "1"), T::IDC_CV_CTLGAP},
        {"TMminon 4294967.2 (narrowed it would pass)", 0, with([](auto &e) { e.tm_minon = "429496730.0"; }, "1", "1"), T::IDC_TM_MINON},
    };
    for (const t_case &c : tcases) {
        SCOPED_TRACE(c.name);
        zt418_control_t record{};
        EXPECT_EQ(Zt418StoreParamT(c.entry, c.track, record).control, c.control);
    }
    zt418_control_t record{};
    ASSERT_TRUE(Zt418StoreParamT(with(same, "9999", "255"), 1, record).ok());
    // The same stored 9999 means 999.9 here and a plain 9999 for TMper below, because only the
    // former is kept in tenths.
    EXPECT_EQ(record.value[1][ZT418_P_TM_OPEN], 9999);
    EXPECT_EQ(record.value[1][ZT418_P_TM_CTLGAP], 15);
    EXPECT_EQ(record.value[1][ZT418_P_CV_CTLGAP], 255);
    // TMper and TMpulse go to the single values, which have no track index, unlike the per-track
    // values above.
    EXPECT_EQ(record.single[ZT418_S_TM_PER], 9999);
    EXPECT_EQ(record.single[ZT418_S_TM_PULSE], 255);
    // Storing track 1 must leave track 0 at its initial zero.
    EXPECT_EQ(record.value[0][ZT418_P_TM_OPEN], 0);

    using P = CDialogZT418PID;
    struct pid_case {
        zt418_pid_entry_t entry;
        unsigned control;
    };
    // Only the first field takes a decimal and a comma. The other three are whole numbers from 0
    // to 9999, so "1,5" is refused for the last one.
    const pid_case pcases[] = {
        {{"999.9", "9999", "0", "1"}, 0},
        {{"1000.0", "1", "1", "1"}, P::IDC_KP},
        {{"1", "-1", "1", "1"}, P::IDC_TI},
        {{"1", "1", "10000", "1"}, P::IDC_TD},
        {{"1", "1", "1", "1,5"}, P::IDC_TA},
    };
    for (const pid_case &c : pcases) {
        SCOPED_TRACE(c.entry.kp.toStdString() + "/" + c.entry.ti.toStdString());
        zt418_control_t r{};
        EXPECT_EQ(Zt418StorePid(c.entry, 0, r).control, c.control);
    }
    zt418_control_t pid{};
    // "12,3" is stored in tenths as 123, while "40" and "7" go in unscaled.
    ASSERT_TRUE(Zt418StorePid({"12,3", "40", "5", "7"}, 1, pid).ok());
    EXPECT_EQ(pid.value[1][ZT418_P_KP], 123);
    EXPECT_EQ(pid.value[1][ZT418_P_TI], 40);
    EXPECT_EQ(pid.value[1][ZT418_P_TA], 7);

    struct sp_case {
        const char *first, *second;
        unsigned control;
    };
    // Set points are kept in hundredths, from -200.00 to 550.00. One hundredth beyond either end
    // must be refused, so 550.01 has to arrive as 55001 and not be rounded onto the limit of
    // 55000. Each field reports its own control.
    const sp_case scases[] = {
        {"550,00", "-200.00", 0},
        {"550.01", "0", CDialogZT418SPValue::IDC_SP1},
        {"0", "-200.01", CDialogZT418SPValue::IDC_SP2},
    };
    for (const sp_case &c : scases) {
        SCOPED_TRACE(c.first);
        zt418_sp_t sp{};
        EXPECT_EQ(Zt418StoreSetValues(c.first, c.second, sp).control, c.control);
    }

    struct cv_case {
        const char *text;
        bool ok;
        double cv;
    };
    // The output value is stored as a floating-point number, not as a scaled integer. "inf" is
    // listed because a floating-point conversion can accept it as a number, yet it must not be
    // stored.
    const cv_case ccases[] = {
        {"-100", true, -100}, {"100", true, 100}, {"12,5", true, 12.5},
        {"100.1", false, 0},  {"abc", false, 0},  {"inf", false, 0},
    };
    for (const cv_case &c : ccases) {
        SCOPED_TRACE(c.text);
        zt418_cv_form_t f;
        // Track 0 gets values that differ from what the store writes to track 1, so a write to the
        // wrong track shows up, whether the text is accepted or refused.
        f.cv[0] = 3;
        f.enable[0] = 1;
        EXPECT_EQ(Zt418StoreCv(c.text, true, 1, f).ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(f.cv[1], c.cv);
            EXPECT_EQ(f.enable[1], 1);
        }
        EXPECT_EQ(f.cv[0], 3);
        EXPECT_EQ(f.enable[0], 1);
    }
}

TEST(Zt418Rules, DefaultPressureIsLimitedOnTheWholeValue)
{
    // This field is corrected, not refused: values outside 690 to 1200 move to the nearer limit,
    // and an empty or unreadable text becomes 690. Cut to 16 bits first, 65636 would end up at the
    // lower limit instead of the upper one.
    const std::pair<const char *, uint16_t> cases[] = {
        {"1013", 1013}, {"500", 690},  {"2000", 1200}, {"690", 690},  {"1200", 1200},
        {"-5", 690},    {"65636", 1200}, // narrowed to 16 bits first it would become 100
        {"", 690},      {"x", 690},
    };
    for (const auto &[text, value] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Zt418ClampPressure(QString::fromUtf8(text)), value);
    }
}

TEST(Zt418Rules, InformationText)
{
    // Serial numbers and the calibration date are left unset here, and the text must show dashes
    // for them. Version 205 is printed as 2.05, and type 1 puts "B." in front of it.
    zt418_panel_info_t info;
    info.type = 1;
    info.version = 205;
    const QString u = QStringLiteral("----");
    EXPECT_EQ(Zt418InfoText(info),
              S(vqxw::IDS_ZT418_PANEL_SERIAL) + " " + u + "\n" + S(vqxw::IDS_ZT418_PANEL_VERSION) +
                  " B.2.05\nTyp: ZT-418C\n\n" + S(vqxw::IDS_ZT418_PROBE_SERIAL) + " " + u + "\n" +
                  S(vqxw::IDS_ZT418_PROBE_DATE) + " " + u + "\n");
    // Clears the earlier values, so that only the fields set below can appear in the text.
    info = {};
    info.serial = 4242;
    info.type = 2;
    info.version = 105;
    info.probe_serial = 17;
    info.calibration_month = 3;
    info.calibration_year = 2024;
    info.probe_error = true;
    // Written out in full and not built from the string table, so this case also pins the wording.
    // The month is padded to two digits, and the calibration error adds a last line. The literal
    // holds Polish letters, hence the UTF-8 conversion.
    EXPECT_EQ(Zt418InfoText(info), QString::fromUtf8("Numer seryjny panelu: 4242\nWersja panelu: 1.05\n"
                                                     "Typ: sterownik temperatury\n\nNumer seryjny sondy: 17\n"
                                                     "Data kalibracji sondy: 2024-03\nBłąd kalibracji sondy!\n"));
    // Type 0 prefixes the version with "A.", the other two have no prefix. Type 7 has no name, but
    // its line stays in the text as an empty one, so the lines after it keep their places.
    const std::pair<int, const char *> types[] = {{0, "A.1.01"}, {3, "1.01"}, {7, "1.01"}};
    for (const auto &[type, version] : types) {
        info = {};
        info.type = type;
        info.version = 101;
        const QStringList lines = Zt418InfoText(info).split('\n');
        ASSERT_GE(lines.size(), 3);
        EXPECT_TRUE(lines[1].endsWith(QString::fromUtf8(version))) << type;
        EXPECT_EQ(lines[2].isEmpty(), type == 7) << type;
    }
    // From the device's identification block: the kind byte and the firmware.
    zt418_info_form_t form;
    form.ident[12] = 3;
    form.firmware = 201;
    const zt418_panel_info_t from = Zt418PanelInfo(form);
    EXPECT_EQ(from.type, 3);
    EXPECT_EQ(from.version, 201);
    // The serial number is not among the values set in the form, so it stays unset instead of
    // reading as zero.
    EXPECT_FALSE(from.serial);
}

// The small dialogs: what each shows, a refusal, what OK stores, Cancel.
TEST(Zt418Dialogs, TrackOutputAndDisplay)
{
    {
        CDialogZT418Canal d;
        bool a_checked = false;
        // The script isn't passed to DoModal, so it must exist before that call and live until it
        // returns. Its steps run in order: the look sees the dialog as opened, before track B is
        // chosen.
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &x) {
                                           a_checked = x.Control<QAbstractButton>(CDialogZT418Canal::IDC_TRACK_A)->isChecked();
                                       })
                                       .check(CDialogZT418Canal::IDC_TRACK_B, true)
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(d.DoModal(), vqxw::IDOK);
        EXPECT_TRUE(a_checked);
        EXPECT_EQ(d.m_track, 1);
    }
    {
        CDialogZT418CV d;
        d.m_prefix = "Regulator";
        d.m_form.track = 5; // taken as A
        d.m_form.cv[0] = -20.5;
        d.m_form.enable[0] = 0;
        d.m_form.cv[1] = 44;
        d.m_form.enable[1] = 1;
        QString shown, title;
        // Collects the message box that a refusal brings up, so its text can be compared after the
        // dialog has closed.
        vqxw::message_box_script boxes;
        // The first OK is refused for 100,1 and the dialog stays open. The script can then correct
        // the field and press OK again in the same run.
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &x) {
                                           shown = x.Control<QLineEdit>(CDialogZT418CV::IDC_CV)->text();
                                           title = x.windowTitle();
                                       })
                                       .fill(CDialogZT418CV::IDC_CV, "100,1")
                                       .press(vqxw::IDOK)
                                       .fill(CDialogZT418CV::IDC_CV, "-55,5")
                                       .check(CDialogZT418CV::IDC_LOCK, true)
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(d.DoModal(), vqxw::IDOK);
        EXPECT_EQ(shown, "-20.5");
        EXPECT_EQ(title, "Regulator - Ustawienia CV");
        EXPECT_EQ(script.dialogs()[0].refused, 1);
        EXPECT_EQ(box_texts(boxes), S(vqxw::IDS_ZT418_CV_RANGE));
        // The result lands in element 0, since track 5 was taken as A. The comma was accepted on
        // entry, although the dialog shows its own values with a point.
        EXPECT_EQ(d.m_form.cv[0], -55.5);
        EXPECT_EQ(d.m_form.enable[0], 1);
        EXPECT_EQ(d.m_form.cv[1], 44);
        EXPECT_EQ(d.m_form.enable[1], 1);
    }
    {
        CDialogZT418Display2 d;
        d.m_source = 7; // no radio of its own
        // Counts checked radios over the whole group. Zero means an unknown source is shown as no
        // choice, which is why the first OK asks for one.
        int checked = 0;
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &x) {
                                           for (unsigned id : CDialogZT418Display2::IDC_SOURCE)
                                               checked += x.Control<QAbstractButton>(id)->isChecked();
                                       })
                                       .press(vqxw::IDOK)
                                       .check(2989, true)
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(d.DoModal(), vqxw::IDOK);
        EXPECT_EQ(checked, 0);
        EXPECT_EQ(box_texts(boxes), S(vqxw::IDS_ZT418_CHOOSE_OPTION));
        // Choosing radio 2989 is stored as source 3.
        EXPECT_EQ(d.m_source, 3);
    }
    {
        CDialogZT418PressDefault d;
        d.m_pressure = 1013;
        QString shown, left;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &x) {
                                           shown = x.Control<QLineEdit>(CDialogZT418PressDefault::IDC_PRESSURE)->text();
                                       })
                                       .fill(CDialogZT418PressDefault::IDC_PRESSURE, "2000")
                                       .look([&](vqxw::dialog &x) {
                                           // Calls the handler for leaving the field directly. It
                                           // must write the limited value back into the edit, so
                                           // 2000 turns into 1200 while the dialog is still open.
                                           static_cast<CDialogZT418PressDefault &>(x).OnKillFocusPressure();
                                           left = x.Control<QLineEdit>(CDialogZT418PressDefault::IDC_PRESSURE)->text();
                                       })
                                       .fill(CDialogZT418PressDefault::IDC_PRESSURE, "500")
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(d.DoModal(), vqxw::IDOK);
        EXPECT_EQ(shown, "1013");
        EXPECT_EQ(left, "1200");
        // The handler was not called by the script after 500 was typed, so OK has to apply the
        // lower limit as well.
        EXPECT_EQ(d.m_pressure, 690);
    }
}

TEST(Zt418Dialogs, ParamBShowsTheTrackAndFollowsItsRadios)
{
    CDialogZT418ParamB d;
    d.m_prefix = "Panel";
    d.m_track = 1;
    d.m_difference = false;
    // Points into the dialog's own record, so the checks after OK read the stored values through
    // it.
    int32_t *v = d.m_record.value[1];
    v[0] = 1, v[1] = 0, v[2] = 0, v[3] = 9; // logic out of its group
    // Shown as 21.5 and 20.0. The 20.0 is acceptable with output 0 but too large once another
    // output is chosen, which the second OK relies on.
    v[4] = 215, v[7] = 200;                 // a second-program offset of 20.0, disabled
    struct look_t {
        // The enabled flags start as true, the opposite of what is expected at opening, so a look
        // that never ran would fail the test.
        bool difference_enabled = true, on2_enabled = true, low_enabled = true, logic = false;
        QString set_value, label, title;
    } at_open, after_click;
    // Builds a script step that fills the given structure. It is held by reference, so the
    // structure has to outlive the script.
    auto look = [](look_t &l) {
        return [&l](vqxw::dialog &x) {
            l.difference_enabled = x.Control(CDialogZT418ParamB::IDC_INPUT[4])->isEnabled();
            l.on2_enabled = x.Control(CDialogZT418ParamB::IDC_ON_2)->isEnabled();
            l.low_enabled = x.Control(CDialogZT418ParamB::IDC_LOW)->isEnabled();
            l.logic = x.Control<QAbstractButton>(1100)->isChecked() || x.Control<QAbstractButton>(1101)->isChecked();
            l.set_value = x.Control<QLineEdit>(CDialogZT418ParamB::IDC_SET_VALUE)->text();
            l.label = x.Control<QLabel>(CDialogZT418ParamB::IDC_LABEL_ON_2)->text();
            l.title = x.windowTitle();
        };
    };
    vqxw::message_box_script boxes;
    // The first OK complains about the logic alone, because with one device the 20.0 is still
    // within range. After the output changes the same untouched 20.0 is refused, and -3,5 then
    // lets the dialog close.
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look(look(at_open))
                                   .press(vqxw::IDOK) // no logic chosen
                                   .check(1101, true)
                                   .look([](vqxw::dialog &x) {
                                       // The handlers are called directly with the choices that
                                       // the checks of 1095 and 1098 then select: output 2 and
                                       // alarms 1, as stored at the end.
                                       static_cast<CDialogZT418ParamB &>(x).OnOutputClick(2);
                                       static_cast<CDialogZT418ParamB &>(x).OnAlarmsClick(1);
                                   })
                                   .check(1095, true)
                                   .check(1098, true)
                                   .look(look(after_click))
                                   .press(vqxw::IDOK) // the second program's 20.0 now counts
                                   .fill(CDialogZT418ParamB::IDC_ON_2, "-3,5")
                                   .press(vqxw::IDOK)};
    EXPECT_EQ(d.DoModal(), vqxw::IDOK);
    // Disabled because m_difference is false, not because of any chosen radio.
    EXPECT_FALSE(at_open.difference_enabled);
    EXPECT_FALSE(at_open.on2_enabled);
    EXPECT_FALSE(at_open.low_enabled);
    EXPECT_FALSE(at_open.logic);
    EXPECT_EQ(at_open.set_value, "21.5");
    EXPECT_EQ(at_open.title, "Panel - Parametry regulacji");
    EXPECT_TRUE(after_click.on2_enabled);
    EXPECT_TRUE(after_click.low_enabled);
    EXPECT_EQ(after_click.label, "_h1");
    EXPECT_EQ(script.dialogs()[0].refused, 2);
    EXPECT_EQ(box_texts(boxes), S(vqxw::IDS_ZT418_NO_LOGIC) + " | " + S(vqxw::IDS_ZT418_ON_OFFSET_2));
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[2], 1);
    EXPECT_EQ(v[3], 1);
    // "-3,5" is stored in tenths, in the pair that held 200.
    EXPECT_EQ(v[7], -35);
}

TEST(Zt418Dialogs, RegulatorDialogsEditTheirTrack)
{
    {
        CDialogZT418ParamT d;
        d.m_track = 3; // taken as B
        d.m_record.single[ZT418_S_TM_PER] = 30;
        d.m_record.value[1][ZT418_P_TM_OPEN] = 1234;
        // Both start opposite to the expected result, so the look must really run for the test to
        // pass.
        bool alarm_rows = true, pulse_row = false;
        QString per, open;
        vqxw::dialog_script script{
            vqxw::dialog_script::run()
                .look([&](vqxw::dialog &x) {
                    // Asks whether the control would show once the dialog does, so the answer
                    // doesn't depend on the window being on screen.
                    alarm_rows = x.Control(CDialogZT418ParamT::IDC_ALARM_DT)->isVisibleTo(&x) ||
                                 x.Control(CDialogZT418ParamT::IDC_LABEL_HYST)->isVisibleTo(&x);
                    pulse_row = x.Control(CDialogZT418ParamT::IDC_TM_PULSE)->isVisibleTo(&x);
                    per = x.Control<QLineEdit>(CDialogZT418ParamT::IDC_TM_PER)->text();
                    open = x.Control<QLineEdit>(CDialogZT418ParamT::IDC_TM_OPEN)->text();
                })
                .fill(CDialogZT418ParamT::IDC_TM_PER, "9999")
                .fill(CDialogZT418ParamT::IDC_TM_PULSE, "255")
                .press(vqxw::IDOK)};
        EXPECT_EQ(d.DoModal(), vqxw::IDOK);
        EXPECT_FALSE(alarm_rows);
        EXPECT_TRUE(pulse_row);
        EXPECT_EQ(per, "30");
        EXPECT_EQ(open, "123.4");
        EXPECT_EQ(d.m_record.single[ZT418_S_TM_PER], 9999);
        EXPECT_EQ(d.m_record.single[ZT418_S_TM_PULSE], 255);
    }
    {
        CDialogZT418PID d;
        // The track is not set, and the dialog works on track 0. In tenths 25 is shown as "2.5",
        // while 120 in the next field is shown unscaled.
        d.m_record.value[0][ZT418_P_KP] = 25;
        d.m_record.value[0][ZT418_P_TI] = 120;
        QString kp, ti;
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &x) {
                                           kp = x.Control<QLineEdit>(CDialogZT418PID::IDC_KP)->text();
                                           ti = x.Control<QLineEdit>(CDialogZT418PID::IDC_TI)->text();
                                       })
                                       .fill(CDialogZT418PID::IDC_KP, "1000.0")
                                       .press(vqxw::IDOK)
                                       .fill(CDialogZT418PID::IDC_KP, "999,9")
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(d.DoModal(), vqxw::IDOK);
        EXPECT_EQ(kp, "2.5");
        EXPECT_EQ(ti, "120");
        // A single box: 1000.0 was refused, and 999,9 was accepted at the second OK.
        EXPECT_EQ(box_texts(boxes), S(vqxw::IDS_ZT418_KP));
        EXPECT_EQ(d.m_record.value[0][ZT418_P_KP], 9999);
    }
    {
        CDialogZT418SPValue d;
        d.m_record.set_point[0] = 2150;
        // Less than one whole unit below zero. The text must keep the minus sign, which plain
        // integer division by 100 would lose, as -5 / 100 is 0.
        d.m_record.set_point[1] = -5;
        QString first, second;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &x) {
                                           first = x.Control<QLineEdit>(CDialogZT418SPValue::IDC_SP1)->text();
                                           second = x.Control<QLineEdit>(CDialogZT418SPValue::IDC_SP2)->text();
                                       })
                                       .fill(CDialogZT418SPValue::IDC_SP2, "550,00")
                                       .press(vqxw::IDCANCEL)};
        EXPECT_EQ(d.DoModal(), vqxw::IDCANCEL);
        EXPECT_EQ(first, "21.50");
        EXPECT_EQ(second, "-0.05");
        // The typed 550,00 is a valid value, so only Cancel can be the reason why the record still
        // holds -5.
        EXPECT_EQ(d.m_record.set_point[1], -5);
    }
}

// Through the slots the folder's registration sets: the caller's form comes back edited after
// OK only.
TEST(Zt418Dialogs, SlotsHandBackTheFormAfterOkOnly)
{
    // Stops here if no dialog is registered in the slot, as the calls below depend on it.
    ASSERT_TRUE(zt418_pressure_dialog.available());
    // The same typing ends once with OK and once with Cancel. 886 lies within the pressure limits,
    // so no correction blurs the comparison with 1000.
    for (bool ok : {true, false}) {
        zt418_word_form_t form;
        form.title = "Regulator";
        form.value = 1000;
        QString title;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &x) { title = x.windowTitle(); })
                                       .fill(CDialogZT418PressDefault::IDC_PRESSURE, "886")
                                       .press(ok ? vqxw::IDOK : vqxw::IDCANCEL)};
        EXPECT_EQ(zt418_pressure_dialog(nullptr, form), ok);
        // The form's title is used as the prefix of the dialog's own title.
        EXPECT_EQ(title, "Regulator - Ustawienie ciśnienia domyślnego");
        EXPECT_EQ(form.value, ok ? 886 : 1000);
    }
    int track = 0;
    vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDCANCEL)};
    EXPECT_FALSE(zt418_track_dialog(nullptr, track));
    // Shows that the track slot really opened its own dialog, since a false result alone could
    // also come from opening nothing.
    EXPECT_EQ(script.dialogs().at(0).template_id, CDialogZT418Canal::IDD);
}
