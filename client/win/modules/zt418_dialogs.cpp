/*
 * Turns typed settings of a ZT418 panel into scaled integers, checks them against their ranges and
 * stores them in records, with one dialog per group of settings. ModulesSetZT418Dialogs fills the
 * slots; an editing slot copies the caller's form into a dialog, runs it and copies the result
 * back only on OK. OnInitDialog shows the record, and OnOK hands the typed text to a Zt418Store
 * function, whose refusal is shown by zt418d_accepted while the dialog stays open. The field
 * tables are stored one by one, so a refused entry can leave the dialog's own copy half changed,
 * but never the caller's form.
 */
#include "modules/zt418_dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

#include "modules/modules_caption.h"
#include "modules/modules_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "ui_zt418_canal_dialog.h"
#include "ui_zt418_cv_dialog.h"
#include "ui_zt418_display2_dialog.h"
#include "ui_zt418_info_dialog.h"
#include "ui_zt418_param_b_dialog.h"
#include "ui_zt418_param_t_dialog.h"
#include "ui_zt418_pid_dialog.h"
#include "ui_zt418_press_default_dialog.h"
#include "ui_zt418_sp_dialog.h"

namespace {

// Bounds the parser's numbers so that one more digit (10^15 * 10 + 9) still fits 64 bits.
// Zt418StoreParamB also uses it to mean "no upper limit".
constexpr int64_t kZt418Limit = 1000000000000000LL; // 10^15

// Shows the refusal's message and puts the focus on its control; false when there was one.
bool zt418d_accepted(vqxw::dialog &d, const zt418_refusal_t &r)
{
    if (r.ok())
        return true;
    vqxw::message_box(&d, vqxw::load_string(r.message), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONWARNING);
    // A control number that finds no widget leaves the focus where it was.
    if (QWidget *w = d.Control(r.control))
        w->setFocus();
    // OnOK returns on this false without calling EndDialog, so the user can correct the entry.
    return false;
}

// One edit's rule: its text, scale, whether "," counts as the point, the accepted range in the
// stored unit, and its control and message for a refusal.
struct zt418d_field_t {
    // Borrowed from the caller's entry, as target is from the record; a table must not outlive
    // either.
    const QString *text;
    int decimals;
    bool comma;
    // Both ends are accepted. They count in the stored unit: with one decimal, 2500 means 250.0.
    int64_t lowest, highest;
    unsigned control, message;
    int32_t *target;
};

// Runs the fields in order; each accepted value is stored, the first refused one ends it.
zt418_refusal_t zt418d_store(const zt418d_field_t *fields, int count)
{
    // The narrowing to 32 bits relies on the range check before it, so a table's limits must
    // themselves fit int32_t. Text that does not parse gets the same message as a value out of
    // range.
    for (int i = 0; i < count; ++i) {
        const zt418d_field_t &f = fields[i];
        const auto v = Zt418ParseScaled(*f.text, f.decimals, f.comma);
        if (!v || *v < f.lowest || *v > f.highest)
            return {f.control, f.message};
        *f.target = static_cast<int32_t>(*v);
    }
    // An empty refusal is what ok() takes as success.
    return {};
}

// Any track but 0 counts as 1, negative ones included, so the result can index the two-track
// arrays.
int zt418d_track(int track) { return track == 0 ? 0 : 1; }

// The position in ids is the stored value. A value outside the list checks no button, so the
// dialog opens without a choice and OnOK asks for one.
void zt418d_check_index(vqxw::dialog &d, const unsigned *ids, int count, int value)
{
    if (value >= 0 && value < count)
        if (auto *b = d.Control<QAbstractButton>(ids[value]))
            b->setChecked(true);
}

// The reverse of zt418d_check_index; -1 means that no button is checked, and callers must test for
// it before storing.
int zt418d_checked_index(const vqxw::dialog &d, const unsigned *ids, int count)
{
    for (int i = 0; i < count; ++i)
        if (auto *b = d.Control<QAbstractButton>(ids[i]); b != nullptr && b->isChecked())
            return i;
    return -1;
}

} // namespace

// ---- the rules ----

std::optional<int64_t> Zt418ParseScaled(const QString &typed, int decimals, bool comma)
{
    // Reads an optional sign, digits and an optional point with further digits, and returns the
    // value times 10^decimals. With one decimal "12.5" gives 125, ".5" gives 5 and "7." gives 70.
    QString text = typed.trimmed();
    if (comma)
        text.replace(QLatin1Char(','), QLatin1Char('.'));
    int at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == QLatin1Char('-') || text[at] == QLatin1Char('+')))
        negative = text[at++] == QLatin1Char('-');
    // Compares with '0' to '9' directly because QChar::isDigit would also take the digits of other
    // scripts, for which the subtraction of '0' below gives wrong numbers. The size test lets the
    // loops run up to the end of the text.
    auto digit = [&](int i) { return i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); };
    int64_t whole = 0;
    int digits = 0;
    bool huge = false;
    while (digit(at)) {
        whole = whole * 10 + (text[at].unicode() - '0');
        // Holding the number at the limit keeps further digits from overflowing it, while the flag
        // remembers that the text must be refused rather than stored as the limit.
        if (whole > kZt418Limit)
            huge = true, whole = kZt418Limit;
        ++at, ++digits;
    }
    int64_t fraction = 0;
    int kept = 0;
    if (at < text.size() && text[at] == QLatin1Char('.')) {
        ++at;
        while (digit(at)) {
            // Surplus decimals are read but cut off, not rounded: "1.29" with one decimal gives
            // 12, and "15.9" with none gives 15.
            if (kept < decimals)
                fraction = fraction * 10 + (text[at].unicode() - '0'), ++kept;
            ++at, ++digits;
        }
    }
    // No digit at all covers "", "-" and "."; text left over covers "12a", "1.2.3" and a comma
    // where it does not count as the point.
    if (digits == 0 || at != text.size() || huge)
        return std::nullopt;
    // Fills up the missing places: "2.5" with two decimals has the fraction 5, which becomes 50,
    // so that the result is 250.
    for (; kept < decimals; ++kept)
        fraction *= 10;
    int64_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    // Dividing the limit instead of multiplying the number tests the size before the product is
    // formed.
    if (whole > kZt418Limit / scale)
        return std::nullopt;
    // The sign was kept apart until here because a whole part of 0 cannot carry it: "-0.5" with
    // one decimal gives -5.
    const int64_t value = whole * scale + fraction;
    return negative ? -value : value;
}

QString Zt418ScaledText(int64_t value, int decimals)
{
    // Printed from the integer, so that every stored value reads back exactly (what "%.01f" of
    // tenths / 10 and "%.02f" of hundredths / 100 show).
    if (decimals <= 0)
        return QString::asprintf("%lld", static_cast<long long>(value));
    // Made for one or two decimals, as anything but 1 divides by 100; a third decimal would need
    // its own scale.
    const int64_t scale = decimals == 1 ? 10 : 100;
    // Negating as unsigned also works for the lowest 64-bit value, whose positive counterpart does
    // not fit int64_t.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    // The sign is printed separately since -5 / 10 is 0 and would lose it; -5 tenths reads "-0.5".
    // The padded remainder turns 1205 hundredths into "12.05", not "12.5".
    return QString::asprintf("%s%llu.%0*llu", value < 0 ? "-" : "",
                             static_cast<unsigned long long>(magnitude / scale), decimals,
                             static_cast<unsigned long long>(magnitude % scale));
}

zt418_refusal_t Zt418StoreParamB(const zt418_param_b_entry_t &e, int track, zt418_param_b_t &record)
{
    const int t = zt418d_track(track);
    // The layout of one track is fixed by position: 0 to 3 are the choices, 4 the set value, 5 to
    // 8 the offsets, 9 and 10 the alarm thresholds. CDialogZT418ParamB::OnInitDialog reads the
    // same positions.
    int32_t *v = record.value[t];
    // A group without a checked button arrives as -1 and is refused here; the refusal names the
    // group's first button for the focus.
    if (e.input < 0 || e.input > 4)
        return {CDialogZT418ParamB::IDC_INPUT[0], vqxw::IDS_ZT418_NO_INPUT};
    v[0] = e.input;
    if (e.output < 0 || e.output > 2)
        return {CDialogZT418ParamB::IDC_OUTPUT[0], vqxw::IDS_ZT418_NO_OUTPUT};
    v[1] = e.output;
    if (e.alarms < 0 || e.alarms > 3)
        return {CDialogZT418ParamB::IDC_ALARMS[0], vqxw::IDS_ZT418_NO_ALARMS};
    v[2] = e.alarms;
    if (e.logic < 0 || e.logic > 1)
        return {CDialogZT418ParamB::IDC_LOGIC[0], vqxw::IDS_ZT418_NO_LOGIC};
    v[3] = e.logic;
    // The upper limits that only count while the field is in use: the second program's offsets
    // with two-stage control or two devices, a threshold while its alarm is on.
    constexpr int64_t kAny = kZt418Limit;
    // Input 4 measures a difference, so its set value ends at 99.9 instead of 250.0 and a refusal
    // uses a message of its own: "120" gives 1200, refused here but accepted for the other inputs.
    const bool difference = e.input == 4;
    // Only the upper limit is lifted. A field that is not in use must still parse and keep to its
    // lower limit, so an empty one is refused.
    const int64_t second_high = e.output != 0 ? 127 : kAny;
    const int64_t low_high = (e.alarms == 1 || e.alarms == 3) ? 2500 : kAny;
    // Alarms 1 uses the low threshold, 2 the high one and 3 both, the same cases in which
    // OnAlarmsClick enables the edits.
    const int64_t high_high = (e.alarms == 2 || e.alarms == 3) ? 2500 : kAny;
    using C = CDialogZT418ParamB;
    const zt418d_field_t fields[] = {
        {&e.set_value, 1, true, -999, difference ? 999 : 2500, C::IDC_SET_VALUE,
         difference ? vqxw::IDS_ZT418_SP_DIFF_RANGE : vqxw::IDS_ZT418_SP_RANGE, &v[4]},
        {&e.on_offset_1, 1, true, -127, 127, C::IDC_ON_1, vqxw::IDS_ZT418_ON_OFFSET_1, &v[5]},
        {&e.off_offset_1, 1, true, -127, 127, C::IDC_OFF_1, vqxw::IDS_ZT418_OFF_OFFSET_1, &v[6]},
        {&e.on_offset_2, 1, true, -127, second_high, C::IDC_ON_2, vqxw::IDS_ZT418_ON_OFFSET_2, &v[7]},
        {&e.off_offset_2, 1, true, -127, second_high, C::IDC_OFF_2, vqxw::IDS_ZT418_OFF_OFFSET_2, &v[8]},
        {&e.alarm_low, 1, true, -999, low_high, C::IDC_LOW, vqxw::IDS_ZT418_ALARM_LOW, &v[9]},
        {&e.alarm_high, 1, true, -999, high_high, C::IDC_HIGH, vqxw::IDS_ZT418_ALARM_HIGH, &v[10]},
    };
    // A value beyond 32 bits does not fit the record even where no limit counts.
    zt418d_field_t bounded[std::size(fields)];
    // Lowers kAny from 10^15 to 2147483647, which the cast in zt418d_store needs. "300000000"
    // would be 3000000000 tenths and is refused even in a field that is not in use.
    for (size_t i = 0; i < std::size(fields); ++i) {
        bounded[i] = fields[i];
        bounded[i].highest = std::min<int64_t>(bounded[i].highest, INT32_MAX);
    }
    return zt418d_store(bounded, static_cast<int>(std::size(bounded)));
}

zt418_refusal_t Zt418StoreParamT(const zt418_param_t_entry_t &e, int track, zt418_control_t &record)
{
    // The first six fields belong to the chosen track. The last two rows change their meaning with
    // it: an alarm pair in tenths for track 0, a pair of whole numbers for track 1.
    const int t = zt418d_track(track);
    int32_t *v = record.value[t];
    using C = CDialogZT418ParamT;
    const zt418d_field_t common[] = {
        {&e.tm_open, 1, true, 0, 9999, C::IDC_TM_OPEN, vqxw::IDS_ZT418_TM_OPEN, &v[ZT418_P_TM_OPEN]},
        {&e.tm_close, 1, true, 0, 9999, C::IDC_TM_CLOSE, vqxw::IDS_ZT418_TM_CLOSE, &v[ZT418_P_TM_CLOSE]},
        {&e.tm_ctlgap, 1, true, 0, 9999, C::IDC_TM_CTLGAP, vqxw::IDS_ZT418_TM_CTLGAP, &v[ZT418_P_TM_CTLGAP]},
        {&e.tm_ctlrev, 1, true, 0, 9999, C::IDC_TM_CTLREV, vqxw::IDS_ZT418_TM_CTLREV, &v[ZT418_P_TM_CTLREV]},
        {&e.tm_minon, 1, true, 0, 9999, C::IDC_TM_MINON, vqxw::IDS_ZT418_TM_MINON, &v[ZT418_P_TM_MINON]},
        {&e.cv_ctlgap, 1, true, 0, 255, C::IDC_CV_CTLGAP, vqxw::IDS_ZT418_CV_CTLGAP, &v[ZT418_P_CV_CTLGAP]},
    };
    // The pair below is not touched when one of the common fields is refused.
    if (auto r = zt418d_store(common, static_cast<int>(std::size(common))); !r.ok())
        return r;
    // These values exist once in the record, not per track, so they are not indexed by t.
    int32_t *s = record.single;
    const zt418d_field_t rows_a[] = {
        {&e.row1, 1, true, -999, 2590, C::IDC_ALARM_DT, vqxw::IDS_ZT418_ALARM_DT, &s[ZT418_S_ALARM_THR]},
        {&e.row2, 1, true, 0, 255, C::IDC_ALARM_HYST, vqxw::IDS_ZT418_ALARM_HYST, &s[ZT418_S_ALARM_HIST]},
    };
    const zt418d_field_t rows_b[] = {
        {&e.row1, 0, false, 0, 9999, C::IDC_TM_PER, vqxw::IDS_ZT418_TM_PER, &s[ZT418_S_TM_PER]},
        {&e.row2, 0, false, 0, 255, C::IDC_TM_PULSE, vqxw::IDS_ZT418_TM_PULSE, &s[ZT418_S_TM_PULSE]},
    };
    // The count 2 holds for both tables; a row added to one of them must be counted here too.
    return zt418d_store(t == 0 ? rows_a : rows_b, 2);
}

zt418_refusal_t Zt418StorePid(const zt418_pid_entry_t &e, int track, zt418_control_t &record)
{
    int32_t *v = record.value[zt418d_track(track)];
    using C = CDialogZT418PID;
    // Only kp is in tenths and takes a comma. The others are whole numbers: "10.7" is stored as
    // 10, while "10,7" is refused.
    const zt418d_field_t fields[] = {
        {&e.kp, 1, true, 0, 9999, C::IDC_KP, vqxw::IDS_ZT418_KP, &v[ZT418_P_KP]},
        {&e.ti, 0, false, 0, 9999, C::IDC_TI, vqxw::IDS_ZT418_TI, &v[ZT418_P_TI]},
        {&e.td, 0, false, 0, 9999, C::IDC_TD, vqxw::IDS_ZT418_TD, &v[ZT418_P_TD]},
        {&e.ta, 0, false, 0, 9999, C::IDC_TA, vqxw::IDS_ZT418_TA, &v[ZT418_P_TA]},
    };
    return zt418d_store(fields, static_cast<int>(std::size(fields)));
}

zt418_refusal_t Zt418StoreSetValues(const QString &first, const QString &second, zt418_sp_t &record)
{
    using C = CDialogZT418SPValue;
    // Hundredths, so the range is -200.00 to 550.00 and "21,5" is stored as 2150.
    const zt418d_field_t fields[] = {
        {&first, 2, true, -20000, 55000, C::IDC_SP1, vqxw::IDS_ZT418_SP1_RANGE, &record.set_point[0]},
        {&second, 2, true, -20000, 55000, C::IDC_SP2, vqxw::IDS_ZT418_SP2_RANGE, &record.set_point[1]},
    };
    return zt418d_store(fields, 2);
}

zt418_refusal_t Zt418StoreCv(const QString &typed, bool locked, int track, zt418_cv_form_t &form)
{
    const int t = zt418d_track(track);
    QString text = typed.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double cv = text.toDouble(&ok);
    if (!ok || !std::isfinite(cv) || cv < -100.0 || cv > 100.0)
        return {CDialogZT418CV::IDC_CV, vqxw::IDS_ZT418_CV_RANGE};
    // Both members are written only after the check, so a refusal leaves the form as it was.
    form.cv[t] = cv;
    form.enable[t] = locked ? 1 : 0;
    return {};
}

uint16_t Zt418ClampPressure(const QString &text)
{
    // Text that does not parse counts as 0 and is then brought into the range like any other
    // number, so there is no refusal.
    const int64_t v = Zt418ParseScaled(text, 0, false).value_or(0);
    // The clamp must come before the narrowing: cut to 16 bits first, 65537 would turn into 1.
    return static_cast<uint16_t>(std::clamp<int64_t>(v, CDialogZT418PressDefault::kLowest,
                                                     CDialogZT418PressDefault::kHighest));
}

zt418_panel_info_t Zt418PanelInfo(const zt418_info_form_t &form)
{
    // Only the type and the version come from the form; the other members keep their defaults.
    zt418_panel_info_t info;
    info.type = form.ident[12];
    info.version = form.firmware;
    return info;
}

QString Zt418InfoText(const zt418_panel_info_t &info)
{
    auto known = [](const std::optional<int> &v) {
        return v ? QString::asprintf("%d", *v) : QStringLiteral("----");
    };
    // The version is held in hundredths: 105 reads "1.05". abs keeps a negative number from
    // printing a second minus in front of the minor part.
    const int major = info.version / 100, minor = std::abs(info.version % 100);
    QString version = QString::asprintf("%d.%02d", major, minor);
    // Types 0 and 1 get a letter in front, so version 105 of type 0 reads "A.1.05"; other types
    // show the bare number.
    if (info.type == 0)
        version = QStringLiteral("A.") + version;
    else if (info.type == 1)
        version = QStringLiteral("B.") + version;
    unsigned type_id = 0;
    switch (info.type) {
    case 0: type_id = vqxw::IDS_ZT418_TYPE_P; break;
    case 1: type_id = vqxw::IDS_ZT418_TYPE_C; break;
    case 2: type_id = vqxw::IDS_ZT418_TYPE_REGULATOR; break;
    case 3: type_id = vqxw::IDS_ZT418_TYPE_A; break;
    default: break;
    }
    const QString nl = QStringLiteral("\n"), sp = QStringLiteral(" ");
    QString text;
    text += vqxw::load_string(vqxw::IDS_ZT418_PANEL_SERIAL) + sp + known(info.serial) + nl;
    text += vqxw::load_string(vqxw::IDS_ZT418_PANEL_VERSION) + sp + version + nl;
    // An unknown type still adds its line break, so the lines below keep their places.
    text += (type_id != 0 ? vqxw::load_string(type_id) : QString()) + nl;
    text += nl;
    text += vqxw::load_string(vqxw::IDS_ZT418_PROBE_SERIAL) + sp + known(info.probe_serial) + nl;
    // Year and month are shown only together; with one of them missing the whole date reads
    // "----".
    const QString date = info.calibration_year && info.calibration_month
                             ? QString::asprintf("%04d-%02d", *info.calibration_year,
                                                 *info.calibration_month)
                             : QStringLiteral("----");
    text += vqxw::load_string(vqxw::IDS_ZT418_PROBE_DATE) + sp + date + nl;
    if (info.probe_error)
        text += vqxw::load_string(vqxw::IDS_ZT418_PROBE_ERROR) + nl;
    return text;
}

// ---- CDialogZT418Canal ----

CDialogZT418Canal::CDialogZT418Canal(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT418Canal)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT418Canal::~CDialogZT418Canal() = default;

void CDialogZT418Canal::OnInitDialog()
{
    // The button and the stored track both follow from this, so one of the two is checked when the
    // dialog opens.
    if (m_track != 0)
        m_track = 1;
    Control<QAbstractButton>(m_track != 0 ? IDC_TRACK_B : IDC_TRACK_A)->setChecked(true);
}

void CDialogZT418Canal::OnOK()
{
    if (Control<QAbstractButton>(IDC_TRACK_A)->isChecked())
        m_track = 0;
    else if (Control<QAbstractButton>(IDC_TRACK_B)->isChecked())
        m_track = 1;
    else {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT418_CHOOSE_TRACK), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        // Without EndDialog the dialog stays open until a track is chosen or it is cancelled.
        return;
    }
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT418CV ----

CDialogZT418CV::CDialogZT418CV(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT418CV)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT418CV::~CDialogZT418CV() = default;

void CDialogZT418CV::OnInitDialog()
{
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    // Any track but 1 becomes 0, so 2 means track 0 here while zt418d_track would make it 1. The
    // corrected track stays in m_form, and OnOK stores to the track that was shown.
    if (m_form.track != 1)
        m_form.track = 0;
    const int t = m_form.track;
    // Shown with one decimal, and OK stores what is shown: 12.34 appears as 12.3 and comes back as
    // 12.3.
    form_->id1028->setText(QString::asprintf("%.01f", m_form.cv[t]));
    form_->id1064->setChecked(m_form.enable[t] > 0);
}

void CDialogZT418CV::OnOK()
{
    if (!zt418d_accepted(*this, Zt418StoreCv(form_->id1028->text(), form_->id1064->isChecked(),
                                             m_form.track, m_form)))
        return;
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT418Display2 ----

CDialogZT418Display2::CDialogZT418Display2(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT418Display2)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT418Display2::~CDialogZT418Display2() = default;

void CDialogZT418Display2::OnInitDialog()
{
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    // A source outside 0 to 4 leaves the buttons unchecked.
    zt418d_check_index(*this, IDC_SOURCE, 5, m_source);
}

void CDialogZT418Display2::OnOK()
{
    const int chosen = zt418d_checked_index(*this, IDC_SOURCE, 5);
    // Must be tested before the cast below, which would make 65535 out of -1.
    if (chosen < 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT418_CHOOSE_OPTION), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    m_source = static_cast<uint16_t>(chosen);
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT418Info ----

CDialogZT418Info::CDialogZT418Info(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT418Info)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT418Info::~CDialogZT418Info() = default;

void CDialogZT418Info::OnInitDialog()
{
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    form_->id1783->setText(Zt418InfoText(m_info));
}

// ---- CDialogZT418ParamB ----

CDialogZT418ParamB::CDialogZT418ParamB(QWidget *parent)
    : CDialogZT418Track<zt418_param_b_t>(IDD, parent), form_(new Ui::CDialogZT418ParamB)
{
    // The widgets have to exist before the connections below look them up by number.
    form_->setupUi(this);
    ConnectButtons();
    // clicked is sent for the user's clicks but not for setChecked, so OnInitDialog calls the two
    // handlers itself. The index is captured by value because the loop variable is gone when a
    // click arrives.
    for (int i = 0; i < 3; ++i)
        connect(Button(IDC_OUTPUT[i]), &QAbstractButton::clicked, this, [this, i] { OnOutputClick(i); });
    for (int i = 0; i < 4; ++i)
        connect(Button(IDC_ALARMS[i]), &QAbstractButton::clicked, this, [this, i] { OnAlarmsClick(i); });
}

CDialogZT418ParamB::~CDialogZT418ParamB() = default;

QAbstractButton *CDialogZT418ParamB::Button(unsigned id) const { return Control<QAbstractButton>(id); }
int CDialogZT418ParamB::Checked(const unsigned *ids, int count) const
{
    return zt418d_checked_index(*this, ids, count);
}

void CDialogZT418ParamB::OnOutputClick(int index)
{
    // One row per output choice; nullptr leaves a label as it is, which is why output 0 does not
    // rename the second pair. index must be 0 to 2.
    static const char *const kLabels[3][4] = {
        {"h1", "h0", nullptr, nullptr}, {"h1", "h0", "H1", "H0"}, {"^h1", "^h0", "_h1", "_h0"}};
    const unsigned labels[4] = {IDC_LABEL_ON_1, IDC_LABEL_OFF_1, IDC_LABEL_ON_2, IDC_LABEL_OFF_2};
    for (int i = 0; i < 4; ++i)
        if (kLabels[index][i] != nullptr)
            Control<QLabel>(labels[i])->setText(QString::fromLatin1(kLabels[index][i]));
    // The second offsets count only with an output other than 0, the same condition that sets
    // their upper limit in Zt418StoreParamB.
    Edit(IDC_ON_2)->setEnabled(index != 0);
    Edit(IDC_OFF_2)->setEnabled(index != 0);
}

void CDialogZT418ParamB::OnAlarmsClick(int index)
{
    Edit(IDC_LOW)->setEnabled(index == 1 || index == 3);
    Edit(IDC_HIGH)->setEnabled(index == 2 || index == 3);
}

void CDialogZT418ParamB::OnInitDialog()
{
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    m_track = zt418d_track(m_track);
    const int32_t *v = m_record.value[m_track];
    // Disabling the button does not stop setChecked, so a record that already holds input 4 still
    // shows it.
    if (!m_difference)
        Button(IDC_INPUT[4])->setEnabled(false);
    zt418d_check_index(*this, IDC_INPUT, 5, v[0]);
    zt418d_check_index(*this, IDC_OUTPUT, 3, v[1]);
    // The handler indexes its label table with this value, so one outside the table must not reach
    // it.
    if (v[1] >= 0 && v[1] < 3)
        OnOutputClick(v[1]);
    zt418d_check_index(*this, IDC_ALARMS, 4, v[2]);
    if (v[2] >= 0 && v[2] < 4)
        OnAlarmsClick(v[2]);
    zt418d_check_index(*this, IDC_LOGIC, 2, v[3]);
    // The order must follow the record: position 4 + i belongs to edits[i], from the set value at
    // 4 to the high threshold at 10. A stored 215 shows as "21.5".
    const unsigned edits[7] = {IDC_SET_VALUE, IDC_ON_1, IDC_OFF_1, IDC_ON_2,
                               IDC_OFF_2, IDC_LOW, IDC_HIGH};
    for (int i = 0; i < 7; ++i)
        Edit(edits[i])->setText(Zt418ScaledText(v[4 + i], 1));
}

void CDialogZT418ParamB::OnOK()
{
    zt418_param_b_entry_t e;
    // The choices are read as positions, -1 for a group without one; Zt418StoreParamB turns that
    // into a message.
    e.input = Checked(IDC_INPUT, 5);
    e.output = Checked(IDC_OUTPUT, 3);
    e.alarms = Checked(IDC_ALARMS, 4);
    e.logic = Checked(IDC_LOGIC, 2);
    e.set_value = Edit(IDC_SET_VALUE)->text();
    e.on_offset_1 = Edit(IDC_ON_1)->text();
    e.off_offset_1 = Edit(IDC_OFF_1)->text();
    e.on_offset_2 = Edit(IDC_ON_2)->text();
    e.off_offset_2 = Edit(IDC_OFF_2)->text();
    // Greyed edits are read as well, since the store function checks them too.
    e.alarm_low = Edit(IDC_LOW)->text();
    e.alarm_high = Edit(IDC_HIGH)->text();
    if (!zt418d_accepted(*this, Zt418StoreParamB(e, m_track, m_record)))
        return;
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT418ParamT ----

CDialogZT418ParamT::CDialogZT418ParamT(QWidget *parent)
    : CDialogZT418Track<zt418_control_t>(IDD, parent), form_(new Ui::CDialogZT418ParamT)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT418ParamT::~CDialogZT418ParamT() = default;

void CDialogZT418ParamT::OnInitDialog()
{
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    // Corrected before its first use as an index; OnOK relies on the same value.
    m_track = zt418d_track(m_track);
    const bool a = m_track == 0;
    // Each track shows only its own pair of rows: the alarm values for track 0, the two whole
    // numbers for track 1.
    for (unsigned id : {IDC_ALARM_DT, IDC_ALARM_HYST, IDC_LABEL_DT, IDC_LABEL_HYST})
        Control(id)->setVisible(a);
    for (unsigned id : {IDC_TM_PER, IDC_TM_PULSE, IDC_LABEL_PER, IDC_LABEL_PULSE})
        Control(id)->setVisible(!a);
    const int32_t *v = m_record.value[m_track];
    // The number of decimals must match the one in Zt418StoreParamT, or an untouched field would
    // change its value on OK.
    Edit(IDC_TM_OPEN)->setText(Zt418ScaledText(v[ZT418_P_TM_OPEN], 1));
    Edit(IDC_TM_CLOSE)->setText(Zt418ScaledText(v[ZT418_P_TM_CLOSE], 1));
    Edit(IDC_TM_CTLGAP)->setText(Zt418ScaledText(v[ZT418_P_TM_CTLGAP], 1));
    Edit(IDC_TM_CTLREV)->setText(Zt418ScaledText(v[ZT418_P_TM_CTLREV], 1));
    Edit(IDC_TM_MINON)->setText(Zt418ScaledText(v[ZT418_P_TM_MINON], 1));
    Edit(IDC_CV_CTLGAP)->setText(Zt418ScaledText(v[ZT418_P_CV_CTLGAP], 1));
    const int32_t *s = m_record.single;
    // Only the visible pair is filled, so OnOK must read that pair and no other.
    if (a) {
        Edit(IDC_ALARM_DT)->setText(Zt418ScaledText(s[ZT418_S_ALARM_THR], 1));
        Edit(IDC_ALARM_HYST)->setText(Zt418ScaledText(s[ZT418_S_ALARM_HIST], 1));
    } else {
        Edit(IDC_TM_PER)->setText(Zt418ScaledText(s[ZT418_S_TM_PER], 0));
        Edit(IDC_TM_PULSE)->setText(Zt418ScaledText(s[ZT418_S_TM_PULSE], 0));
    }
}

void CDialogZT418ParamT::OnOK()
{
    const bool a = m_track == 0;
    zt418_param_t_entry_t e;
    e.tm_open = Edit(IDC_TM_OPEN)->text();
    e.tm_close = Edit(IDC_TM_CLOSE)->text();
    e.tm_ctlgap = Edit(IDC_TM_CTLGAP)->text();
    e.tm_ctlrev = Edit(IDC_TM_CTLREV)->text();
    e.tm_minon = Edit(IDC_TM_MINON)->text();
    e.cv_ctlgap = Edit(IDC_CV_CTLGAP)->text();
    // row1 and row2 carry whichever pair is visible; Zt418StoreParamT picks the matching table
    // from the same track.
    e.row1 = Edit(a ? IDC_ALARM_DT : IDC_TM_PER)->text();
    e.row2 = Edit(a ? IDC_ALARM_HYST : IDC_TM_PULSE)->text();
    if (!zt418d_accepted(*this, Zt418StoreParamT(e, m_track, m_record)))
        return;
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT418PID ----

CDialogZT418PID::CDialogZT418PID(QWidget *parent)
    : CDialogZT418Track<zt418_control_t>(IDD, parent), form_(new Ui::CDialogZT418PID)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT418PID::~CDialogZT418PID() = default;

void CDialogZT418PID::OnInitDialog()
{
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    m_track = zt418d_track(m_track);
    const int32_t *v = m_record.value[m_track];
    // Kp is shown in tenths, 125 as "12.5"; the other three are whole numbers, as Zt418StorePid
    // reads them.
    Edit(IDC_KP)->setText(Zt418ScaledText(v[ZT418_P_KP], 1));
    Edit(IDC_TI)->setText(Zt418ScaledText(v[ZT418_P_TI], 0));
    Edit(IDC_TD)->setText(Zt418ScaledText(v[ZT418_P_TD], 0));
    Edit(IDC_TA)->setText(Zt418ScaledText(v[ZT418_P_TA], 0));
}

void CDialogZT418PID::OnOK()
{
    // Filled by position, and all members are texts: a changed order in the struct would swap
    // values without a compile error.
    const zt418_pid_entry_t e{Edit(IDC_KP)->text(), Edit(IDC_TI)->text(), Edit(IDC_TD)->text(),
                              Edit(IDC_TA)->text()};
    if (!zt418d_accepted(*this, Zt418StorePid(e, m_track, m_record)))
        return;
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT418SPValue ----

CDialogZT418SPValue::CDialogZT418SPValue(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT418SPValue)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT418SPValue::~CDialogZT418SPValue() = default;

void CDialogZT418SPValue::OnInitDialog()
{
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    // Two decimals as in Zt418StoreSetValues: 2150 shows as "21.50" and reads back as 2150.
    form_->id1007->setText(Zt418ScaledText(m_record.set_point[0], 2));
    form_->id1008->setText(Zt418ScaledText(m_record.set_point[1], 2));
}

void CDialogZT418SPValue::OnOK()
{
    if (!zt418d_accepted(*this, Zt418StoreSetValues(form_->id1007->text(), form_->id1008->text(),
                                                    m_record)))
        return;
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT418PressDefault ----

CDialogZT418PressDefault::CDialogZT418PressDefault(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT418PressDefault)
{
    form_->setupUi(this);
    ConnectButtons();
    // editingFinished comes when the edit loses the focus or Enter is pressed, so the user sees
    // the corrected number before closing the dialog.
    connect(form_->id1092, &QLineEdit::editingFinished, this, [this] { OnKillFocusPressure(); });
}

CDialogZT418PressDefault::~CDialogZT418PressDefault() = default;

void CDialogZT418PressDefault::OnInitDialog()
{
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    form_->id1092->setText(QString::asprintf("%d", static_cast<int>(m_pressure)));
}

void CDialogZT418PressDefault::OnKillFocusPressure()
{
    // Only a readable number out of range is replaced. Text that does not parse stays in the edit
    // for the user to correct.
    const auto v = Zt418ParseScaled(form_->id1092->text(), 0, false);
    if (v && *v > kHighest)
        form_->id1092->setText(QString::number(kHighest));
    else if (v && *v < kLowest)
        form_->id1092->setText(QString::number(kLowest));
}

void CDialogZT418PressDefault::OnOK()
{
    // Repeated here so that the edit is corrected even if OK arrives without a change of focus;
    // Zt418ClampPressure then settles text that is still unreadable.
    OnKillFocusPressure();
    m_pressure = Zt418ClampPressure(form_->id1092->text());
    EndDialog(vqxw::IDOK);
}

// ---- the slots ----

namespace {

bool zt418d_track_dialog(QWidget *parent, int &track)
{
    CDialogZT418Canal d(parent);
    if (d.DoModal() != vqxw::IDOK)
        return false;
    // Written only after OK, so a cancelled dialog leaves the caller's track alone.
    track = d.m_track;
    return true;
}

// Shared by the dialogs that edit a zt418_control_t; Dialog must offer m_prefix, m_track and
// m_record. Only the record goes back, so the caller's track keeps its value even where the dialog
// corrected its own.
template <class Dialog> bool zt418d_control(QWidget *parent, zt418_control_form_t &form)
{
    Dialog d(parent);
    d.m_prefix = form.title;
    d.m_track = form.track;
    d.m_record = form.control;
    if (d.DoModal() != vqxw::IDOK)
        return false;
    form.control = d.m_record;
    return true;
}

} // namespace

// Call this before the slots are used; each function builds its dialog anew for every call, so no
// state is kept between two openings.
void ModulesSetZT418Dialogs()
{
    zt418_track_dialog.set(&zt418d_track_dialog);
    zt418_info_dialog.set([](QWidget *parent, const zt418_info_form_t &form) {
        CDialogZT418Info d(parent);
        d.m_prefix = form.title;
        d.m_info = Zt418PanelInfo(form);
        // There is nothing to take back, so the result is true however the dialog was closed.
        d.DoModal();
        return true;
    });
    zt418_cv_dialog.set([](QWidget *parent, zt418_cv_form_t &form) {
        CDialogZT418CV d(parent);
        d.m_prefix = form.title;
        d.m_form = form;
        if (d.DoModal() != vqxw::IDOK)
            return false;
        // Copies the whole form, including the track as OnInitDialog corrected it.
        form = d.m_form;
        return true;
    });
    zt418_display_dialog.set([](QWidget *parent, zt418_word_form_t &form) {
        CDialogZT418Display2 d(parent);
        d.m_prefix = form.title;
        d.m_source = form.value;
        if (d.DoModal() != vqxw::IDOK)
            return false;
        form.value = d.m_source;
        return true;
    });
    zt418_pressure_dialog.set([](QWidget *parent, zt418_word_form_t &form) {
        CDialogZT418PressDefault d(parent);
        d.m_prefix = form.title;
        d.m_pressure = form.value;
        if (d.DoModal() != vqxw::IDOK)
            return false;
        form.value = d.m_pressure;
        return true;
    });
    zt418_param_b_dialog.set([](QWidget *parent, zt418_param_b_form_t &form) {
        CDialogZT418ParamB d(parent);
        d.m_prefix = form.title;
        d.m_track = form.track;
        // Decides whether input 4, the difference, can be chosen.
        d.m_difference = form.extended;
        d.m_record = form.params;
        if (d.DoModal() != vqxw::IDOK)
            return false;
        form.params = d.m_record;
        return true;
    });
    // These two share the record type and therefore the template; they differ only in the dialog
    // class.
    zt418_param_t_dialog.set(&zt418d_control<CDialogZT418ParamT>);
    zt418_pid_dialog.set(&zt418d_control<CDialogZT418PID>);
    zt418_sp_dialog.set([](QWidget *parent, zt418_sp_form_t &form) {
        CDialogZT418SPValue d(parent);
        d.m_prefix = form.title;
        d.m_record = form.sp;
        if (d.DoModal() != vqxw::IDOK)
            return false;
        form.sp = d.m_record;
        return true;
    });
}
