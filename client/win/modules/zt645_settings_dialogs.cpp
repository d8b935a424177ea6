// The ZT645 and ZT647 logging, history, threshold and modem dialogs.
#include "modules/zt645_settings_dialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string.h>

#include "controls/ipv4_edit.h"
#include "modules/modules_string_ids.h"
#include "modules/panel_settings_edit.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt645_alarm_dialog.h"
#include "ui_zt645_history_dialog.h"
#include "ui_zt645_log_dialog.h"
#include "ui_zt645_modem_alarm_dialog.h"
#include "ui_zt645_modem_dialog.h"
#include "ui_zt645_pap_dialog.h"
#include "ui_zt645_pin_dialog.h"

// --- the rules -------------------------------------------------------------------------------

namespace {

bool is_blank(QChar c) { return c == u' ' || c == u'\t'; }

// The leading number of text from i: sign, digits, optionally "." and digits (no exponent, no
// "inf" or "nan": only what a user types as a value).
double leading_number(const QString &text, bool decimals)
{
    // Reading stops at the first character that does not fit, and the rest is ignored: "12abc"
    // gives 12. With decimals false, "12.7" gives 12 as well.
    qsizetype i = 0;
    while (i < text.size() && is_blank(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    double value = 0;
    bool digits = false;
    // isDigit accepts the digits of other scripts too, for which subtracting '0' would give
    // nonsense, so only ASCII ones are let through.
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        digits = true;
    }
    if (decimals && i < text.size() && text[i] == u'.') {
        // Each digit after the point counts a tenth of the one before: "2.35" adds 0.3 and then
        // 0.05. Digits on one side of the point are enough, so ".5" and "5." are both numbers.
        double scale = 0.1;
        for (++i; i < text.size() && text[i].unicode() >= u'0' && text[i].unicode() <= u'9';
             ++i) {
            value += (text[i].unicode() - u'0') * scale;
            scale /= 10;
            digits = true;
        }
    }
    // Text without a digit, such as "" or "-", reads as 0, and so does a run of digits long enough
    // to overflow the double to infinity.
    if (!digits || !std::isfinite(value))
        return 0;
    return negative ? -value : value;
}

int32_t clamp_to_i32(double v)
{
    // The limits are tested before the cast because converting a double outside the int32_t range
    // is undefined behaviour.
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// The whole-number edits among the limits: rewritten with "%d".
bool whole_edit(unsigned id) { return id == 1028 || id == 1029; }

// The limits are in the units the user types, not in the tenths the records hold: 1081 accepts
// -200 to 550, which is stored as -2000 to 5500. The row for 1029 serves the alarm dialog's delay;
// the modem alarm dialog has an edit with the same id but rounds it with Zt645RoundMinutes
// instead.
const zt645_limit_t kLimits[] = {
    {1081, -200, 550},  {1083, -200, 550}, {1091, -200, 550}, {1093, -200, 550},
    {1085, 0, 99.9},    {1095, 0, 99.9},   {1087, 500, 1200}, {1097, 500, 1200},
    {1099, 0, 100},     {1101, 0, 100},    {1105, 0, 100},    {1103, 0, 99.9},
    {1029, 0, 90},      {1028, 0, 24},
};

void set_title(QWidget *dialog, const QString &name)
{
    // The name is put in front of the title the window has at that moment, so this may run only
    // once for a dialog.
    dialog->setWindowTitle(name + QStringLiteral(" - ") + dialog->windowTitle());
}

void box(QWidget *parent, unsigned message, unsigned type)
{
    vqxw::message_box(parent, vqxw::load_string(message), QString(), type);
}

// Wipes the characters a QString holds (its buffer, before it is released).
void wipe_text(QLineEdit *edit)
{
    // Taken before setText, since afterwards the edit no longer gives out the characters that have
    // to be wiped.
    QString text = edit->text();
    // setText, unlike clear, also drops the edit's undo history (which holds what was typed).
    edit->setText(QString());
    if (!text.isEmpty()) {
        text.detach();
        // QString stores 16-bit units, hence twice the size. explicit_bzero is used because a
        // plain memset on a buffer about to be released may be optimised away.
        explicit_bzero(static_cast<void *>(text.data()), static_cast<size_t>(text.size()) * 2);
    }
}

} // namespace

double Zt645ParseNumber(const QString &text)
{
    QString dotted = text;
    // Both a comma and a point serve as the decimal mark: "12,5" reads as 12.5.
    dotted.replace(u',', u'.');
    return leading_number(dotted, true);
}

int32_t Zt645ParseTenths(const QString &text)
{
    // From the digits themselves, so that a value shown with "%.01f" reads back exactly (25.3
    // times 10 in binary floating point is just below 253).
    QString t = text;
    t.replace(u',', u'.');
    qsizetype i = 0;
    while (i < t.size() && is_blank(t[i]))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        negative = t[i++] == u'-';
    // The bounds check is part of the test, so the loop and the look-ahead past the point can ask
    // for an index beyond the end.
    const auto digit = [&t](qsizetype k) { return k < t.size() && t[k] >= u'0' && t[k] <= u'9'; };
    int64_t tenths = 0;
    // Capping at 2 to the power 40 on each step keeps a long run of digits from overflowing the
    // 64-bit value. The cap is still far above the int32_t range, so such input ends at the limit
    // in clamp_to_i32.
    for (; digit(i); ++i)
        tenths = std::min<int64_t>(tenths * 10 + (t[i].unicode() - u'0'), int64_t(1) << 40);
    tenths *= 10;
    // Only the first decimal counts and further ones are cut off, not rounded. "25.3" goes 25,
    // 250, 253, and "25.37" gives 253 too. The sign is kept apart until the end because "-0.5" has
    // a whole part of 0, which could not carry it; the result is -5.
    if (i < t.size() && t[i] == u'.' && digit(i + 1))
        tenths += t[i + 1].unicode() - u'0';
    return clamp_to_i32(static_cast<double>(negative ? -tenths : tenths));
}

QString Zt645TenthsText(int32_t tenths) { return QString::asprintf("%.01f", tenths / 10.0); }

int64_t Zt645ParseWhole(const QString &text)
{
    const double v = leading_number(text, false);
    // The bound lies just under the int64_t maximum of about 9.22e18, so the cast below stays in
    // range. Values this large come back as the limits and then fail the callers' own range
    // checks.
    if (v >= 9.2e18)
        return std::numeric_limits<int64_t>::max();
    if (v <= -9.2e18)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(v);
}

const zt645_limit_t *Zt645Limit(unsigned id)
{
    // The result points into the static table, so the caller must not free it. An id without
    // limits gives null, which limit_edit takes as nothing to do.
    for (const zt645_limit_t &l : kLimits)
        if (l.id == id)
            return &l;
    return nullptr;
}

QString Zt645Limited(const zt645_limit_t &limit, const QString &text)
{
    if (whole_edit(limit.id)) {
        // In 1028, "30" becomes "24" while "7h" stays as typed, since it reads as 7 and is inside.
        // In 1029 the same "7h" is rewritten as "7".
        const int64_t v = Zt645ParseWhole(text);
        const int64_t c = v > limit.max ? int64_t(limit.max) : v < limit.min ? int64_t(limit.min) : v;
        // The postponement is always rewritten, the hours only when outside.
        if (limit.id == 1029 || c != v)
            return QString::asprintf("%d", static_cast<int>(c));
        return text;
    }
    // Text inside the limits is returned as typed, so "20,5" keeps its comma, while "600" in 1081
    // becomes "550.0". Text without a number counts as 0, which for 1087 is below the minimum and
    // turns into "500.0".
    const double v = Zt645ParseNumber(text);
    if (v > limit.max)
        return QString::asprintf("%.01f", limit.max);
    if (v < limit.min)
        return QString::asprintf("%.01f", limit.min);
    return text;
}

int Zt645RoundMinutes(int64_t minutes)
{
    // Minutes are rounded down to tens, but 1 to 9 go up to 10 so that a short time does not turn
    // into none. 37 gives 30, 75 gives 50 and negative values give 0. The range is cut while the
    // value is still 64 bits wide, and the result is one of 0, 10, 20, 30, 40 and 50.
    if (minutes >= 1 && minutes <= 9)
        return 10;
    int64_t r = minutes / 10 * 10;
    if (r > 50)
        r = 50;
    if (r < 0)
        r = 0;
    return static_cast<int>(r);
}

zt645_interval_parts_t Zt645SplitInterval(uint16_t interval)
{
    // The interval is in minutes, 1440 to a day. 1501 splits into 1 day, 1 hour (61 / 60) and 1
    // minute. The minutes can be taken from the whole interval because days and hours are
    // multiples of 60. OnOK of the logging dialog puts the parts together again.
    return {interval / 1440, interval % 1440 / 60, interval % 60};
}

unsigned Zt645CheckPin(const QString &text, uint32_t *pin)
{
    // Returns 0 for a good PIN and otherwise the id of the message to show; *pin is written only
    // on success. Blanks around the digits are dropped, but one between them is refused as a
    // non-digit.
    const QString t = text.trimmed();
    if (t.size() != 4)
        return vqxw::IDS_ZT645_PIN_LENGTH;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return vqxw::IDS_ZT645_PIN_LENGTH;
    // The PIN is passed on as a number, in which a leading zero would be lost: "0123" would become
    // 123. Accepted values are therefore 1000 to 9999.
    if (t[0] == u'0')
        return vqxw::IDS_ZT645_PIN_LEADING_ZERO;
    *pin = t.toUInt();
    return 0;
}

bool Zt645SmsNumberValid(const QString &text)
{
    // Leading blanks do not count towards the width, and OnOK of the modem dialog strips them
    // before storing. An empty text is valid and leaves the number unused; a blank after the
    // digits is not.
    qsizetype i = 0;
    while (i < text.size() && is_blank(text[i]))
        ++i;
    const QString t = text.mid(i);
    if (t.size() > kZt645SmsWidth)
        return false;
    for (qsizetype k = 0; k < t.size(); ++k)
        if (!(t[k] >= u'0' && t[k] <= u'9') && !(k == 0 && t[k] == u'+'))
            return false;
    return true;
}

// The position in these arrays is the index into the record's threshold, enabled and hysteresis
// arrays, so reordering one would store values under the wrong limit. Edits and checks run in
// parallel: edit 1091 at index 1 belongs to check 1090.
const unsigned kZt645ThresholdEdits[8] = {1081, 1091, 1083, 1093, 1085, 1095, 1087, 1097};
const unsigned kZt645ThresholdChecks[8] = {1080, 1090, 1082, 1092, 1084, 1094, 1086, 1096};
const unsigned kZt645HysteresisEdits[4] = {1099, 1101, 1103, 1105};

// --- logging settings ------------------------------------------------------------------------

namespace {

// Days, hours and minutes. The largest sum is 44 * 1440 + 23 * 60 + 59 = 64799, which fits the
// record's 16 bits; 45 days with the same hours and minutes would be 66239 and would not.
constexpr int kIntervalMax[3] = {44, 23, 59};

// Radios without automatic exclusion (a record may set two of a group, and both show): a
// click unticks the others of its group.
void exclusive_on_click(std::initializer_list<QRadioButton *> group)
{
    // The array behind an initializer_list is gone when the call ends, so the pointers are copied
    // into a vector and each handler holds its own copy.
    const std::vector<QRadioButton *> all(group);
    // The handlers listen to clicked, which setChecked does not emit, so OnInitDialog can tick two
    // radios of a group without one clearing the other.
    for (QRadioButton *r : all)
        QObject::connect(r, &QRadioButton::clicked, r, [r, all] {
            for (QRadioButton *other : all)
                if (other != r)
                    other->setChecked(false);
            // Without automatic exclusion a click on a ticked radio unticks it; ticking it again
            // keeps the group from ending up without a choice.
            r->setChecked(true);
        });
}

} // namespace

CDialogZT645LogDataSettings::CDialogZT645LogDataSettings(QWidget *parent, unsigned template_id)
    : vqxw::dialog(template_id, parent), form_(new Ui::CDialogZT645LogDataSettings)
{
    form_->setupUi(this);
    ConnectButtons();
    spins_[0] = form_->id1030;
    spins_[1] = form_->id1031;
    spins_[2] = form_->id1032;
    for (int k = 0; k < 3; ++k) {
        QLineEdit *edit = IntervalEdit(k);
        spins_[k]->setRange(0, kIntervalMax[k]);
        // Spin box and edit follow each other. A step of the spin box rewrites the edit, whose
        // textChanged runs OnIntervalChange, and that sets the spin box with its signals blocked,
        // so the exchange ends there.
        connect(spins_[k], &QSpinBox::valueChanged, this, [this, edit, k](int v) {
            if (Zt645ParseWhole(edit->text()) != v)
                edit->setText(QString::number(v));
            (void)k;
        });
        connect(edit, &QLineEdit::textChanged, this, [this, k] { OnIntervalChange(k); });
        connect(edit, &QLineEdit::editingFinished, this, [this, k] { OnIntervalKillFocus(k); });
    }
    connect(form_->id1026, &QCheckBox::toggled, this, [this] { EnableInterval(); });
    connect(form_->id1008, &QCheckBox::toggled, this, [this] { EnableDerived(); });
    connect(form_->id1009, &QCheckBox::toggled, this, [this] { EnableDerived(); });
    exclusive_on_click({form_->id1010, form_->id1011, form_->id1012});
    exclusive_on_click({form_->id1021, form_->id1022, form_->id1023});
}

CDialogZT645LogDataSettings::~CDialogZT645LogDataSettings() = default;

QLineEdit *CDialogZT645LogDataSettings::IntervalEdit(int which) const
{
    // 0 is days, 1 hours and 2 minutes, the same index as in spins_ and kIntervalMax.
    return which == 0 ? form_->id1027 : which == 1 ? form_->id1028 : form_->id1029;
}

unsigned CDialogZT645LogDataSettings::IntervalMessage() const
{
    return vqxw::IDS_ZT645_INTERVAL_RANGE;
}

unsigned CDialogZT647LogDataSettings::IntervalMessage() const
{
    return vqxw::IDS_ZT647_INTERVAL_RANGE;
}

void CDialogZT645LogDataSettings::OnIntervalChange(int which)
{
    QLineEdit *edit = IntervalEdit(which);
    const int64_t v = Zt645ParseWhole(edit->text());
    // Runs on each change of the text. Typing 50 for the days puts 44 in the edit, and that
    // setText enters this method once more with a value that needs no change. An empty edit reads
    // as 0 and is left empty, so the user can clear it and type anew.
    const int64_t c = v > kIntervalMax[which] ? kIntervalMax[which] : v < 0 ? 0 : v;
    if (c != v)
        edit->setText(QString::number(c));
    // Without the blocker the spin box would report the change back to the edit that caused it.
    const QSignalBlocker quiet(spins_[which]);
    spins_[which]->setValue(static_cast<int>(c));
}

void CDialogZT645LogDataSettings::OnIntervalKillFocus(int which)
{
    OnIntervalChange(which);
    QLineEdit *edit = IntervalEdit(which);
    // Once the focus is gone, an edit left empty or without a number shows "0" instead.
    if (Zt645ParseWhole(edit->text()) <= 0)
        edit->setText(QStringLiteral("0"));
}

void CDialogZT645LogDataSettings::EnableInterval()
{
    // Only the controls are switched off; their numbers stay and return with the tick. OnOK
    // ignores them while 1026 is unticked and stores an interval of 0.
    const bool on = form_->id1026->isChecked();
    for (int k = 0; k < 3; ++k) {
        IntervalEdit(k)->setEnabled(on);
        spins_[k]->setEnabled(on);
    }
}

void CDialogZT645LogDataSettings::EnableDerived()
{
    // The two dependent boxes need both 1008 and 1009. Losing either one also clears them, so they
    // come back unticked when they are enabled again.
    const bool on = form_->id1009->isChecked() && form_->id1008->isChecked();
    for (QCheckBox *derived : {form_->id1049, form_->id1013}) {
        if (!on)
            derived->setChecked(false);
        derived->setEnabled(on);
    }
}

void CDialogZT645LogDataSettings::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    set_title(this, m_name);
    // Bits 0x4, 0x8 and 0x10 work the other way round: a set bit means an unticked box. With flags
    // 0x5, 1023 is ticked and 1009 is not. OnOK has to use the same inversions.
    const uint16_t f = m_record.log_flags;
    form_->id1023->setChecked(f & 0x1);
    form_->id1012->setChecked(f & 0x2);
    form_->id1009->setChecked(!(f & 0x4));
    form_->id1008->setChecked(!(f & 0x8));
    form_->id1007->setChecked(!(f & 0x10));
    form_->id1024->setChecked(f & 0x20);
    form_->id1021->setChecked(f & 0x40);
    form_->id1010->setChecked(f & 0x80);
    // The third radio of each group has no bit of its own and stands for both of the group's bits
    // being clear.
    form_->id1022->setChecked(!(f & 0x1) && !(f & 0x40));
    form_->id1011->setChecked(!(f & 0x2) && !(f & 0x80));
    // Below version 128 the box is disabled and shown unticked whatever the record says, and OnOK
    // then leaves bit 0x100 clear.
    const bool t2 = m_version >= 128;
    form_->id1047->setEnabled(t2);
    form_->id1047->setChecked(t2 && (f & 0x100));
    const zt645_interval_parts_t p = Zt645SplitInterval(m_record.interval);
    m_days = p.days;
    m_hours = p.hours;
    m_minutes = p.minutes;
    const int parts[3] = {p.days, p.hours, p.minutes};
    for (int k = 0; k < 3; ++k) {
        IntervalEdit(k)->setText(QString::number(parts[k]));
        const QSignalBlocker quiet(spins_[k]);
        spins_[k]->setValue(parts[k]);
    }
    form_->id1026->setChecked(m_record.interval != 0);
    // Both are called directly, as setChecked emits nothing when the state does not change and the
    // controls could otherwise keep the wrong enabled state.
    EnableInterval();
    EnableDerived();
}

void CDialogZT645LogDataSettings::OnOK()
{
    // Everything is checked before the record is touched, so a refused interval leaves m_record as
    // it was and the dialog open. 1 day, 1 hour and 1 minute give 1440 + 60 + 1 = 1501. A ticked
    // 1026 with three zeros is refused, because 0 is how the record says that there is no
    // interval.
    uint16_t interval = 0;
    if (form_->id1026->isChecked()) {
        const int64_t d = Zt645ParseWhole(form_->id1027->text());
        const int64_t h = Zt645ParseWhole(form_->id1028->text());
        const int64_t m = Zt645ParseWhole(form_->id1029->text());
        // Each part is kept to its edit's range already; the sum is checked whole all the same.
        const int64_t total = d * 1440 + h * 60 + m;
        if (d < 0 || h < 0 || m < 0 || d > 44 || h > 23 || m > 59 || total <= 0 ||
            total > kZt645IntervalMax) {
            box(this, IntervalMessage(), vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
            return;
        }
        m_days = static_cast<int>(d);
        m_hours = static_cast<int>(h);
        m_minutes = static_cast<int>(m);
        interval = static_cast<uint16_t>(total);
    }
    // The word is built from zero, so it can only contain the bits set below.
    uint16_t f = 0;
    if (form_->id1023->isChecked()) f |= 0x1;
    if (form_->id1012->isChecked()) f |= 0x2;
    if (!form_->id1009->isChecked()) f |= 0x4;
    if (!form_->id1008->isChecked()) f |= 0x8;
    if (!form_->id1007->isChecked()) f |= 0x10;
    if (form_->id1024->isChecked()) f |= 0x20;
    if (form_->id1021->isChecked()) f |= 0x40;
    if (form_->id1010->isChecked()) f |= 0x80;
    if (form_->id1047->isEnabled() && form_->id1047->isChecked()) f |= 0x100;
    m_record.interval = interval;
    m_record.log_flags = f;
    EndDialog(vqxw::IDOK);
}

// --- history ---------------------------------------------------------------------------------

CDialogZT645History::CDialogZT645History(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT645History)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id1121, &QCheckBox::toggled, this, [this] { EnableChannels(); });
}

CDialogZT645History::~CDialogZT645History() = default;

void CDialogZT645History::EnableChannels()
{
    // Automatic mode disables the four channel boxes but keeps their ticks, and OnOK stores them
    // in either case.
    const bool on = !form_->id1121->isChecked();
    for (QCheckBox *b : {form_->id1046, form_->id1047, form_->id1008, form_->id1007})
        b->setEnabled(on);
}

void CDialogZT645History::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    set_title(this, m_name);
    form_->id1121->setChecked(m_record.automatic);
    form_->id1046->setChecked(m_record.show_t1);
    form_->id1047->setChecked(m_record.show_t2);
    form_->id1008->setChecked(m_record.show_rh);
    form_->id1007->setChecked(m_record.show_pressure);
    // Needed even after setChecked above, which emits no toggled signal if 1121 already had that
    // state.
    EnableChannels();
}

void CDialogZT645History::OnOK()
{
    m_record.automatic = form_->id1121->isChecked() ? 1 : 0;
    m_record.show_t1 = form_->id1046->isChecked() ? 1 : 0;
    m_record.show_t2 = form_->id1047->isChecked() ? 1 : 0;
    m_record.show_rh = form_->id1008->isChecked() ? 1 : 0;
    m_record.show_pressure = form_->id1007->isChecked() ? 1 : 0;
    EndDialog(vqxw::IDOK);
}

// --- thresholds ------------------------------------------------------------------------------

namespace {

// Brings an edit of the threshold dialogs into its limits, as its focus loss does.
void limit_edit(vqxw::dialog &d, unsigned id)
{
    // An id without limits, or one for which the dialog has no edit, is passed over silently.
    const zt645_limit_t *limit = Zt645Limit(id);
    QLineEdit *edit = d.Control<QLineEdit>(id);
    if (limit == nullptr || edit == nullptr)
        return;
    const QString text = Zt645Limited(*limit, edit->text());
    // The text is set only when it differs, since setText also moves the cursor and drops the undo
    // history.
    if (text != edit->text())
        edit->setText(text);
}

template <class Dialog> void connect_kill_focus(Dialog *d, std::initializer_list<unsigned> ids)
{
    // editingFinished comes with Enter as well as with the loss of focus. The dialog is the
    // receiver, so the connection ends with it.
    for (unsigned id : ids)
        if (QLineEdit *edit = d->template Control<QLineEdit>(id))
            QObject::connect(edit, &QLineEdit::editingFinished, d, [d, id] { d->OnKillFocus(id); });
}

} // namespace

CDialogZT645Alarm::CDialogZT645Alarm(QWidget *parent, unsigned template_id)
    : vqxw::dialog(template_id, parent), form_(new Ui::CDialogZT645Alarm)
{
    form_->setupUi(this);
    ConnectButtons();
    // The ids are passed one at a time because an initializer_list cannot be made from an array.
    for (unsigned id : kZt645ThresholdEdits)
        connect_kill_focus(this, {id});
    connect_kill_focus(this, {IDC_DELAY});
}

CDialogZT645Alarm::~CDialogZT645Alarm() = default;

void CDialogZT645Alarm::OnKillFocus(unsigned id) { limit_edit(*this, id); }

void CDialogZT645Alarm::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    set_title(this, m_name);
    for (int i = 0; i < 8; ++i) {
        // The record holds tenths: 253 is shown as "25.3", and Zt645ParseTenths reads that back as
        // 253.
        Control<QLineEdit>(kZt645ThresholdEdits[i])->setText(Zt645TenthsText(m_record.threshold[i]));
        Control<QCheckBox>(kZt645ThresholdChecks[i])->setChecked(m_record.enabled[i] != 0);
    }
    form_->id1029->setText(QString::number(m_record.signal_delay));
}

void CDialogZT645Alarm::OnOK()
{
    // The limits are applied once more before reading, so the record gets values in range even
    // from an edit whose editingFinished has not run. A threshold is stored whether or not its box
    // is ticked.
    for (unsigned id : kZt645ThresholdEdits)
        limit_edit(*this, id);
    for (int i = 0; i < 8; ++i) {
        m_record.threshold[i] = Zt645ParseTenths(Control<QLineEdit>(kZt645ThresholdEdits[i])->text());
        m_record.enabled[i] = Control<QCheckBox>(kZt645ThresholdChecks[i])->isChecked() ? 1 : 0;
    }
    const int64_t delay = Zt645ParseWhole(form_->id1029->text());
    // The delay is brought into 0 to 90 while still 64 bits wide; narrowed first, 65537 would wrap
    // to 1 and look valid.
    m_record.signal_delay = static_cast<uint16_t>(delay > 90 ? 90 : delay < 0 ? 0 : delay);
    EndDialog(vqxw::IDOK);
}

CDialogZT645ModemAlarm::CDialogZT645ModemAlarm(QWidget *parent, unsigned template_id)
    : vqxw::dialog(template_id, parent), form_(new Ui::CDialogZT645ModemAlarm)
{
    form_->setupUi(this);
    ConnectButtons();
    for (unsigned id : kZt645ThresholdEdits)
        connect_kill_focus(this, {id});
    for (unsigned id : kZt645HysteresisEdits)
        connect_kill_focus(this, {id});
    connect_kill_focus(this, {IDC_HOURS, IDC_MINUTES});
}

CDialogZT645ModemAlarm::~CDialogZT645ModemAlarm() = default;

void CDialogZT645ModemAlarm::OnKillFocus(unsigned id)
{
    // The minutes do not go through the limits table, whose row for this id would let any whole
    // number up to 90 stand. Here 37 becomes 30 and 5 becomes 10.
    if (id == IDC_MINUTES) {
        form_->id1029->setText(
            QString::number(Zt645RoundMinutes(Zt645ParseWhole(form_->id1029->text()))));
        return;
    }
    limit_edit(*this, id);
}

void CDialogZT645ModemAlarm::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    set_title(this, m_name);
    for (int i = 0; i < 8; ++i) {
        Control<QLineEdit>(kZt645ThresholdEdits[i])->setText(Zt645TenthsText(m_record.threshold[i]));
        Control<QCheckBox>(kZt645ThresholdChecks[i])->setChecked(m_record.enabled[i] != 0);
    }
    for (int i = 0; i < 4; ++i)
        Control<QLineEdit>(kZt645HysteresisEdits[i])->setText(Zt645TenthsText(m_record.hysteresis[i]));
    // The repeat time counts steps of ten minutes, six to the hour: 27 is shown as 4 hours and 3 *
    // 10 = 30 minutes. More than 24 hours is shown as 24.
    const int hours = m_record.repeat_time / 6;
    form_->id1028->setText(QString::number(hours > 24 ? 24 : hours));
    form_->id1029->setText(QString::number(m_record.repeat_time % 6 * 10));
}

void CDialogZT645ModemAlarm::OnOK()
{
    // Every edit brought into its limits as its focus loss would, so that a value confirmed
    // with Enter is not sent unclamped.
    for (unsigned id : kZt645ThresholdEdits)
        limit_edit(*this, id);
    for (unsigned id : kZt645HysteresisEdits)
        limit_edit(*this, id);
    for (int i = 0; i < 8; ++i) {
        m_record.threshold[i] = Zt645ParseTenths(Control<QLineEdit>(kZt645ThresholdEdits[i])->text());
        m_record.enabled[i] = Control<QCheckBox>(kZt645ThresholdChecks[i])->isChecked() ? 1 : 0;
    }
    for (int i = 0; i < 4; ++i)
        m_record.hysteresis[i] = Zt645ParseTenths(Control<QLineEdit>(kZt645HysteresisEdits[i])->text());
    int64_t hours = Zt645ParseWhole(form_->id1028->text());
    hours = hours > 24 ? 24 : hours < 0 ? 0 : hours;
    const int minutes = Zt645RoundMinutes(Zt645ParseWhole(form_->id1029->text()));
    // The reverse of OnInitDialog: 4 hours and 30 minutes give 4 * 6 + 3 = 27. The minutes are
    // already a multiple of ten, so the division loses nothing, and the largest result is 24 * 6 +
    // 5 = 149.
    m_record.repeat_time = static_cast<uint16_t>(hours * 6 + minutes / 10);
    EndDialog(vqxw::IDOK);
}

// --- modem settings --------------------------------------------------------------------------

CDialogZT645ModemInfo::CDialogZT645ModemInfo(QWidget *parent, unsigned template_id, bool zt647)
    : vqxw::dialog(template_id, parent), zt647_(zt647), form_(new Ui::CDialogZT645ModemInfo)
{
    form_->setupUi(this);
    ConnectButtons();
    for (unsigned id : {IDC_APN, IDC_LOGIN, IDC_STATION})
        connect(Control<QLineEdit>(id), &QLineEdit::editingFinished, this,
                [this, id] { OnTextKillFocus(id); });
    // The validator only filters what is typed; an empty edit passes it and reads as 0, so the
    // ranges are checked in OnOK. The dialog is its parent and deletes it.
    const auto digits = [this](unsigned id) {
        Control<QLineEdit>(id)->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    };
    digits(IDC_PORT);
    // The digits filter goes on the SMS edits only for the ZT645, so a "+" can be typed in those
    // of the ZT647. Both panels share one form, which is why the controls the ZT645 does not use
    // are hidden below.
    if (zt647_) {
        digits(IDC_BACKUP_PORT);
        digits(IDC_ATTEMPTS);
        connect(form_->id1138, &QCheckBox::toggled, this, [this] { OnGprsClicked(); });
        connect(form_->id1140, &QCheckBox::toggled, this, [this] { OnBackupClicked(); });
    } else {
        for (int i = 0; i < kZt645SmsCount; ++i)
            digits(kSmsEdits[i]);
        // The ZT645's template has none of the ZT647's controls.
        for (QWidget *w : std::initializer_list<QWidget *>{
                 form_->id1074, form_->id1075, form_->sms_label4, form_->sms_label5,
                 form_->sms_plus4, form_->sms_plus5, form_->id1140, form_->backup_label,
                 form_->id1076, form_->id1077, form_->attempts_label, form_->id1142,
                 form_->id1138, form_->id1139})
            w->hide();
    }
}

CDialogZT645ModemInfo::~CDialogZT645ModemInfo() = default;

void CDialogZT645ModemInfo::OnTextKillFocus(unsigned id)
{
    QLineEdit *edit = Control<QLineEdit>(id);
    // Trimming comes first because a leading blank would make the first section empty. "  one two
    // " leaves "one".
    const QString trimmed = edit->text().trimmed();
    const QString word = trimmed.section(u' ', 0, 0);
    if (word != edit->text())
        edit->setText(word);
}

void CDialogZT645ModemInfo::OnGprsClicked()
{
    // Both directions show a message box, so this must run only for the user's own change;
    // OnInitDialog blocks the signal for that reason.
    if (form_->id1138->isChecked()) {
        form_->id1139->clear();
        box(this, vqxw::IDS_ZT647_GPRS_ON, vqxw::MB_OK);
    } else {
        form_->id1139->setText(vqxw::load_string(vqxw::IDS_ZT647_GPRS_BLOCKED));
        box(this, vqxw::IDS_ZT647_GPRS_OFF, vqxw::MB_OK | vqxw::MB_ICONERROR);
    }
}

void CDialogZT645ModemInfo::OnBackupClicked()
{
    const bool on = form_->id1140->isChecked();
    form_->id1076->setEnabled(on);
    form_->id1077->setEnabled(on);
}

void CDialogZT645ModemInfo::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    set_title(this, m_name);
    const zt645_modem_fields_t &f = m_fields;
    form_->id1060->setChecked(f.alarm_network);
    form_->id1059->setChecked(f.alarm_sms);
    (f.log_target == 0 ? form_->id1057 : f.log_target == 1 ? form_->id1056 : form_->id1058)
        ->setChecked(true);
    (f.protocol_udp ? form_->id1062 : form_->id1061)->setChecked(true);
    (f.ppp_continuous ? form_->id1064 : form_->id1063)->setChecked(true);
    const int sms_count = zt647_ ? kZt647SmsCount : kZt645SmsCount;
    for (int i = 0; i < sms_count; ++i)
        Control<QLineEdit>(kSmsEdits[i])->setText(f.sms[i]);
    form_->id1065->SetAddress(f.server_ip);
    form_->id1071->setText(QString::number(f.server_port));
    form_->id1072->setText(f.apn);
    form_->id1073->setText(f.pap_login);
    form_->id1066->setText(f.station_name);
    // The rest concerns controls that the constructor hid for the ZT645.
    if (!zt647_)
        return;
    // Without the blockers, setting 1138 below would run OnGprsClicked and show its message box
    // while the dialog is still opening.
    const QSignalBlocker quiet_backup(form_->id1140);
    const QSignalBlocker quiet_gprs(form_->id1138);
    if (m_version < kBackupVersion) {
        form_->id1142->setEnabled(false);
        form_->id1140->setEnabled(false);
        form_->id1077->setEnabled(false);
        form_->id1140->setChecked(false);
    } else {
        form_->id1076->SetAddress(f.backup_ip);
        form_->id1077->setText(QString::number(f.backup_port));
        form_->id1142->setText(QString::number(f.max_attempts));
        // The record has no separate flag for the backup server: an address other than 0 means it
        // is in use. The signal is blocked here, so OnBackupClicked is called by hand to enable
        // the two edits.
        form_->id1140->setChecked(f.backup_ip != 0);
        OnBackupClicked();
    }
    form_->id1138->setChecked(f.gprs_enabled != 0);
    if (f.gprs_enabled)
        form_->id1139->clear();
    else
        form_->id1139->setText(vqxw::load_string(vqxw::IDS_ZT647_GPRS_BLOCKED));
}

bool CDialogZT645ModemInfo::Refuse(unsigned message, unsigned focus)
{
    // The focus moves only after the message has been closed, so the user lands on the control
    // that has to be corrected. The callers in OnOK return on their own and do not use the result.
    box(this, message, vqxw::MB_OK);
    if (QWidget *w = Control(focus))
        w->setFocus();
    return false;
}

void CDialogZT645ModemInfo::OnOK()
{
    // All changes go into a copy that replaces m_fields at the very end. A refusal halfway leaves
    // the fields as they were, and values this dialog does not offer for the panel are carried
    // over.
    zt645_modem_fields_t f = m_fields;
    f.alarm_network = form_->id1060->isChecked();
    f.alarm_sms = form_->id1059->isChecked();
    f.protocol_udp = form_->id1062->isChecked();
    f.ppp_continuous = form_->id1064->isChecked();
    f.log_target = form_->id1057->isChecked() ? 0 : form_->id1056->isChecked() ? 1 : 2;
    const int sms_count = zt647_ ? kZt647SmsCount : kZt645SmsCount;
    for (int i = 0; i < sms_count; ++i) {
        const QString text = Control<QLineEdit>(kSmsEdits[i])->text();
        // The server builds modem commands from the numbers: "+" and digits only.
        if (!Zt645SmsNumberValid(text)) {
            Refuse(vqxw::IDS_ZT645_BAD_SMS, kSmsEdits[i]);
            return;
        }
        // Zt645SmsNumberValid accepted the text without counting its leading blanks, so they are
        // removed before it is stored.
        qsizetype lead = 0;
        while (lead < text.size() && is_blank(text[lead]))
            ++lead;
        f.sms[i] = text.mid(lead);
    }
    const vqxw::ipv4_value ip = form_->id1065->Address();
    if (!ip.valid) {
        Refuse(vqxw::IDS_ZT645_BAD_ADDRESS, IDC_IP);
        return;
    }
    f.server_ip = ip.address;
    // The port is checked whole before it is narrowed to its 16 bits.
    const int64_t port = Zt645ParseWhole(form_->id1071->text());
    if (port < 0 || port > 65535) {
        Refuse(vqxw::IDS_ZT645_BAD_PORT, IDC_PORT);
        return;
    }
    f.server_port = static_cast<uint16_t>(port);
    if (zt647_) {
        // Backup off is stored as address 0, which is what OnInitDialog reads as off, together
        // with port 1.
        if (!form_->id1140->isChecked()) {
            f.backup_ip = 0;
            f.backup_port = 1;
        } else {
            const vqxw::ipv4_value backup = form_->id1076->Address();
            if (!backup.valid) {
                Refuse(vqxw::IDS_ZT645_BAD_ADDRESS, IDC_BACKUP_IP);
                return;
            }
            const int64_t bport = Zt645ParseWhole(form_->id1077->text());
            // A ticked box with address 0 is refused, as it would be read as unticked the next
            // time. Port 0 is tested ahead of the range so that it gets its own message.
            if (backup.address == 0) {
                Refuse(vqxw::IDS_ZT647_BACKUP_ADDRESS, IDC_BACKUP_ON);
                return;
            }
            if (bport == 0) {
                Refuse(vqxw::IDS_ZT647_BACKUP_PORT, IDC_BACKUP_PORT);
                return;
            }
            if (bport < 0 || bport > 65535) {
                Refuse(vqxw::IDS_ZT645_BAD_PORT, IDC_BACKUP_PORT);
                return;
            }
            f.backup_ip = backup.address;
            f.backup_port = static_cast<uint16_t>(bport);
        }
        const int64_t attempts = Zt645ParseWhole(form_->id1142->text());
        // 1 to 30 attempts are accepted. 0 passes only below kBackupVersion, where OnInitDialog
        // disables the edit without filling it.
        if (attempts > 30 || attempts < 0 || (attempts == 0 && m_version >= kBackupVersion)) {
            Refuse(vqxw::IDS_ZT647_MAX_ATTEMPTS, IDC_ATTEMPTS);
            return;
        }
        f.max_attempts = static_cast<uint16_t>(attempts);
        f.gprs_enabled = form_->id1138->isChecked() ? 1 : 0;
    }
    f.apn = form_->id1072->text();
    f.pap_login = form_->id1073->text();
    f.station_name = form_->id1066->text();
    m_fields = f;
    EndDialog(vqxw::IDOK);
}

// --- PIN and PAP -----------------------------------------------------------------------------

CDialogZT645Pin::CDialogZT645Pin(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT645Pin)
{
    form_->setupUi(this);
    ConnectButtons();
    // Blanks may be typed because Zt645CheckPin trims them at both ends.
    form_->id1109->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), this));
}

// The body runs before form_ and the child widgets are destroyed, so the edit can still be reached
// here. OnDestroy wipes it too; a second wipe finds an empty text and does nothing more.
CDialogZT645Pin::~CDialogZT645Pin() { wipe_text(form_->id1109); }

void CDialogZT645Pin::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    set_title(this, m_name);
}

void CDialogZT645Pin::OnOK()
{
    uint32_t pin = 0;
    // The PIN is checked before the question is asked, and m_pin is set only after a Yes, so each
    // refusal leaves it unchanged and the dialog open.
    if (const unsigned refused = Zt645CheckPin(form_->id1109->text(), &pin)) {
        box(this, refused, vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return;
    }
    if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT645_PIN_QUESTION), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONWARNING) != vqxw::IDYES)
        return;
    m_pin = pin;
    EndDialog(vqxw::IDOK);
}

void CDialogZT645Pin::OnDestroy() { wipe_text(form_->id1109); }

void Zt645StorePap(const QString &text, zt645_pap_t *record)
{
    uint8_t bytes[CDialogZT645PAP::kWidth];
    // The text is laid out as one run of bytes and then cut up: the first VQXS_PANEL_PAP_TEXT
    // bytes are the user, the next as many the password, and the byte after them the flag. kWidth
    // must therefore be at least twice that constant plus one.
    Zt645StoreTextField(bytes, sizeof bytes, text);
    std::memcpy(record->user, bytes, VQXS_PANEL_PAP_TEXT);
    std::memcpy(record->password, bytes + VQXS_PANEL_PAP_TEXT, VQXS_PANEL_PAP_TEXT);
    record->flag = bytes[2 * VQXS_PANEL_PAP_TEXT];
    // The local copy holds the password, and an ordinary memset just before the return could be
    // dropped by the compiler.
    explicit_bzero(bytes, sizeof bytes);
}

CDialogZT645PAP::CDialogZT645PAP(QWidget *parent, unsigned template_id)
    : vqxw::dialog(template_id, parent), form_(new Ui::CDialogZT645PAP)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT645PAP::~CDialogZT645PAP()
{
    wipe_text(form_->id1114);
    // Wipes the dialog's own copy of the login; run_pap has taken the record over by the time its
    // dialog is destroyed.
    explicit_bzero(static_cast<void *>(&m_record), sizeof m_record);
}

void CDialogZT645PAP::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    set_title(this, m_name);
}

void CDialogZT645PAP::OnOK()
{
    // The record is filled only after a Yes; with any other answer the dialog stays open with the
    // text still in the edit.
    if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT645_PAP_QUESTION), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONWARNING) != vqxw::IDYES)
        return;
    Zt645StorePap(form_->id1114->text(), &m_record);
    EndDialog(vqxw::IDOK);
}

void CDialogZT645PAP::OnDestroy() { wipe_text(form_->id1114); }

// --- openers ---------------------------------------------------------------------------------

namespace {

template <class Dialog, class Record>
bool run_record(QWidget *parent, panel_settings_form_t<Record> &f)
{
    // The title member is named explicitly because the dialogs of this group keep their title in
    // m_name.
    return ModulesEditPanelSettings<Dialog, Record, &Dialog::m_name>(parent, f);
}

template <class Dialog>
bool run_log(QWidget *parent, panel_settings_form_t<zt645_log_settings_t> &f)
{
    // The logging dialog also needs the panel version, which arrives as first_word and decides
    // whether 1047 can be used. It must be set before DoModal, since OnInitDialog reads it.
    Dialog d(parent);
    d.m_name = f.title;
    d.m_record = f.record;
    d.m_version = f.first_word;
    if (d.DoModal() != vqxw::IDOK)
        return false;
    f.record = d.m_record;
    return true;
}

template <class Dialog> bool run_modem(QWidget *parent, panel_block_form_t &f, bool zt647)
{
    Dialog d(parent);
    // A block that cannot be read is reported before the dialog opens, and the form is left as it
    // was.
    if (!Zt645ModemRead(f.block, zt647, &d.m_fields)) {
        box(parent, vqxw::IDS_ZT645_MODEM_BLOCK_SIZE, vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    d.m_name = f.title;
    d.m_version = f.first_word;
    if (d.DoModal() != vqxw::IDOK)
        return false;
    // Written into the block that was read, and only after OK, so cancelling changes nothing.
    Zt645ModemStore(d.m_fields, zt647, &f.block);
    return true;
}

template <class Dialog> bool run_pin(QWidget *parent, panel_settings_form_t<zt645_pin_t> &f)
{
    // The current PIN is not passed in: the edit starts without it, and the record changes only
    // after a confirmed OK.
    Dialog d(parent);
    d.m_name = f.title;
    if (d.DoModal() != vqxw::IDOK)
        return false;
    f.record.pin = d.m_pin;
    d.m_pin = 0;
    return true;
}

template <class Dialog> bool run_pap(QWidget *parent, panel_settings_form_t<zt645_pap_t> &f)
{
    Dialog d(parent);
    d.m_name = f.title;
    if (d.DoModal() != vqxw::IDOK)
        return false;
    // As with the PIN, the old login is never given to the dialog. The copy is made while d still
    // exists, because its destructor wipes m_record.
    f.record = d.m_record;
    return true;
}

} // namespace

bool RunZT645LogSettingsDialog(QWidget *p, panel_settings_form_t<zt645_log_settings_t> &f)
{
    // Like the openers below, this returns true only when the user confirmed and f holds the new
    // values; after a cancel f is unchanged.
    return run_log<CDialogZT645LogDataSettings>(p, f);
}
bool RunZT647LogSettingsDialog(QWidget *p, panel_settings_form_t<zt645_log_settings_t> &f)
{
    return run_log<CDialogZT647LogDataSettings>(p, f);
}
bool RunZT645HistoryDialog(QWidget *p, panel_settings_form_t<zt645_history_t> &f)
{
    return run_record<CDialogZT645History>(p, f);
}
bool RunZT647HistoryDialog(QWidget *p, panel_settings_form_t<zt645_history_t> &f)
{
    return run_record<CDialogZT647History>(p, f);
}
bool RunZT645AlarmDialog(QWidget *p, panel_settings_form_t<zt645_alarm_t> &f)
{
    return run_record<CDialogZT645Alarm>(p, f);
}
bool RunZT647AlarmDialog(QWidget *p, panel_settings_form_t<zt645_alarm_t> &f)
{
    return run_record<CDialogZT647Alarm>(p, f);
}
bool RunZT645ModemAlarmDialog(QWidget *p, panel_settings_form_t<zt645_modem_alarm_t> &f)
{
    return run_record<CDialogZT645ModemAlarm>(p, f);
}
bool RunZT647ModemAlarmDialog(QWidget *p, panel_settings_form_t<zt645_modem_alarm_t> &f)
{
    return run_record<CDialogZT647ModemAlarm>(p, f);
}
bool RunZT645ModemDialog(QWidget *p, panel_block_form_t &f)
{
    return run_modem<CDialogZT645ModemInfo>(p, f, false);
}
bool RunZT647ModemDialog(QWidget *p, panel_block_form_t &f)
{
    // The flag tells Zt645ModemRead and Zt645ModemStore which panel the block belongs to. It has
    // to agree with the zt647_ the dialog is built with, which decides how many SMS numbers are
    // shown and stored and whether the backup fields are read.
    return run_modem<CDialogZT647ModemInfo>(p, f, true);
}
bool RunZT645PinDialog(QWidget *p, panel_settings_form_t<zt645_pin_t> &f)
{
    return run_pin<CDialogZT645Pin>(p, f);
}
bool RunZT647PinDialog(QWidget *p, panel_settings_form_t<zt645_pin_t> &f)
{
    return run_pin<CDialogZT647Pin>(p, f);
}
bool RunZT645PapDialog(QWidget *p, panel_settings_form_t<zt645_pap_t> &f)
{
    return run_pap<CDialogZT645PAP>(p, f);
}
bool RunZT647PapDialog(QWidget *p, panel_settings_form_t<zt645_pap_t> &f)
{
    return run_pap<CDialogZT647PAP>(p, f);
}

#include "moc_zt645_settings_dialogs.cpp"
