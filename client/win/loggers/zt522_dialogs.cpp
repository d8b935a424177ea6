/*
 * Shows and checks the five modal dialogs that edit a ZT522's alarms, descriptions, name, settings
 * and logging settings. LoggersSetZT522Dialogs puts an opener into each slot; the opener fills a
 * dialog's public members from the caller's record, runs it, and copies the result back only on
 * OK. Inside a dialog, OnInitDialog carries those members to the controls, and OnOK checks the
 * input and carries it back, staying open when something is refused. The free Zt522 functions hold
 * the rules for thresholds, fixed-width texts, name lengths and channel order, apart from any
 * widget.
 */
#include "loggers/zt522_dialogs.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <algorithm>
#include <climits>
#include <cstring>

#include "loggers/loggers_string_ids.h"
#include "loggers/zt522_device.h"
#include "ui/ddx.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "ui_zt522_alarms_dialog.h"
#include "ui_zt522_desc_dialog.h"
#include "ui_zt522_log_settings_dialog.h"
#include "ui_zt522_name_dialog.h"
#include "ui_zt522_settings_dialog.h"

namespace {

// Built from the title the form already has, so call it once per dialog: with prefix "Cellar" a
// title "Alarms" becomes "Cellar - Alarms", and a second call would add the prefix again.
QString zt522d_caption(const QString &prefix, const QString &caption)
{
    return prefix.isEmpty() ? caption : prefix + QStringLiteral(" - ") + caption;
}

void zt522d_message(QWidget *parent, const QString &text, unsigned icon)
{
    vqxw::message_box(parent, text, QString(), vqxw::MB_OK | icon);
}

// Two radios that answer one choice, apart from the others of their box.
void zt522d_pair(QObject *owner, QAbstractButton *first, QAbstractButton *second)
{
    // Qt makes radio buttons with the same parent exclude one another, so without a group of its
    // own a second pair would clear the choice of the first. The owner deletes the group.
    auto *group = new QButtonGroup(owner);
    group->addButton(first);
    group->addButton(second);
}

// Checks the wanted radio instead of clearing the other: in an exclusive group, checking one
// clears its partner, while the checked button cannot be cleared directly.
void zt522d_choose(QAbstractButton *on, QAbstractButton *off, bool first)
{
    (first ? on : off)->setChecked(true);
}

} // namespace

// ---- the rules ----

std::optional<int> Zt522ParseTenths(const QString &typed)
{
    // Reads a number with comma or point into tenths, dropping digits after the first decimal
    // without rounding: "12,37" gives 123 and "-0.5" gives -5. ".5" and "5." are accepted as 5 and
    // 50; an empty text, a lone sign or anything left over gives no value.
    QString text = typed.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    int at = 0;
    // The sign is kept apart from the number because "-0.5" has a whole part of 0, which could not
    // carry it.
    bool negative = false;
    if (at < text.size() && (text[at] == QLatin1Char('-') || text[at] == QLatin1Char('+')))
        negative = text[at++] == QLatin1Char('-');
    long long whole = 0;
    int digits = 0, tenth = 0;
    while (at < text.size() && text[at].isDigit() && text[at].unicode() < 128) {
        // Further digits are passed over once the whole part has reached 1000000000, so a very
        // long entry cannot overflow. By then the result is beyond the cap below anyway.
        if (whole < 1000000000LL)
            whole = whole * 10 + (text[at].unicode() - '0');
        ++at, ++digits;
    }
    if (at < text.size() && text[at] == QLatin1Char('.')) {
        ++at;
        bool first = true;
        while (at < text.size() && text[at].isDigit() && text[at].unicode() < 128) {
            if (first)
                tenth = text[at].unicode() - '0';
            first = false;
            ++at, ++digits;
        }
    }
    // The count covers digits on both sides of the point, so "." alone is refused. A position
    // short of the end means a foreign character or a second separator, as in "1.2.3".
    if (digits == 0 || at != text.size())
        return std::nullopt;
    const long long tenths = whole * 10 + tenth;
    // A huge number is still a number: it comes back capped at half the int range, leaving the
    // caller's limit check to refuse it, and the cast below cannot overflow.
    if (tenths > INT_MAX / 2)
        return negative ? INT_MIN / 2 : INT_MAX / 2;
    return static_cast<int>(negative ? -tenths : tenths);
}

// Writes the form Zt522ParseTenths reads back unchanged: -5 becomes "-0.5" and 120 becomes "12.0".
QString Zt522TenthsText(int tenths)
{
    return QString::asprintf("%.01f", tenths / 10.0);
}

// The field must have width + 1 bytes, since the byte after the text is always set to zero. An
// empty text is stored as width spaces.
void Zt522StoreText(const QString &text, char *field, int width)
{
    // Whole characters up to the width, within the field's bytes; spaces after them to the
    // width, as far as the bytes allow.
    QByteArray bytes = text.left(width).toUtf8();
    // The width limits bytes as well as characters. With width 4, "abcé" takes five UTF-8 bytes;
    // the cut at 4 would split the é, so the loop steps back to 3 and "abc" is stored with one
    // space.
    int n = std::min<int>(static_cast<int>(bytes.size()), width);
    while (n > 0 && n < bytes.size() && (static_cast<unsigned char>(bytes[n]) & 0xC0) == 0x80)
        --n;
    bytes.truncate(n);
    const int kept = static_cast<int>(QString::fromUtf8(bytes).size());
    // The padding is limited by the bytes still free. "Tür" at width 4 already fills four bytes,
    // so it gets no space although it has only three characters.
    const int pad = std::min(width - kept, width - static_cast<int>(bytes.size()));
    bytes.append(QByteArray(pad, ' '));
    std::memset(field, 0, static_cast<size_t>(width) + 1);
    std::memcpy(field, bytes.constData(), static_cast<size_t>(bytes.size()));
}

// The size is that of the whole field with its ending zero. At most size - 1 bytes are taken, so a
// field without a zero is not read past its end.
QString Zt522FieldText(const char *field, int size)
{
    int n = 0;
    while (n + 1 < size && field[n] != '\0')
        ++n;
    return QString::fromUtf8(field, n);
}

// Counts the name without the blanks around it, a line break as two characters however it is
// written: "ab\ncd" and "ab\r\ncd" both give 6.
int Zt522NameCount(const QString &name)
{
    const QString t = name.trimmed();
    int count = 0;
    for (int i = 0; i < t.size(); ++i) {
        // In a CR LF pair the CR has already been counted as one, so only a line feed without a CR
        // before it counts double.
        if (t[i] == QLatin1Char('\n') && (i == 0 || t[i - 1] != QLatin1Char('\r')))
            count += 2;
        else
            ++count;
    }
    return count;
}

bool Zt522NameLineFull(const QString &t, int caret)
{
    // The caret's line of the text as the edit holds it: with the blanks around the whole name
    // taken away first, the first character of a fresh line after a full one would count on
    // the full line and could never be typed.
    const int at = std::clamp(caret, 0, static_cast<int>(t.size()));
    // A caret at 0 is handled apart because a search from -1 would start at the end of the text.
    // Directly after a line break the search finds that break, so the new line starts at the
    // caret.
    const int start = at == 0 ? 0 : static_cast<int>(t.lastIndexOf(QLatin1Char('\n'), at - 1)) + 1;
    const int next = static_cast<int>(t.indexOf(QLatin1Char('\n'), at));
    const bool last = next < 0;
    int end = last ? static_cast<int>(t.size()) : next;
    if (end > start && t[end - 1] == QLatin1Char('\r'))
        --end;
    const int length = end - start;
    // The last line is full from 24 characters, a line with a break after it from 25. A CR before
    // the break is not counted.
    return last ? length >= 24 : length >= 25;
}

// Channels can be used only from the first one on without a gap. Ticks of on, off, on for the
// first three come back as on, off, off: the second box stays enabled as the next to tick, the
// third is cleared and disabled.
zt522_channel_boxes_t Zt522ContiguousChannels(const std::array<bool, ZT522_CHANNELS> &ticked)
{
    zt522_channel_boxes_t out;
    bool all_before = true;
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        out.enabled[i] = i == 0 || all_before;
        out.ticked[i] = out.enabled[i] && ticked[i];
        all_before = all_before && out.ticked[i];
    }
    return out;
}

// ---- CDialogZT522Alarms ----

CDialogZT522Alarms::CDialogZT522Alarms(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT522Alarms)
{
    // The form's widgets must exist before the buttons are connected and before Control looks one
    // up by its id, so this comes first.
    form_->setupUi(this);
    ConnectButtons();
    for (unsigned id : IDC_TEMPERATURE)
        connect(Control<QAbstractButton>(id), &QAbstractButton::toggled, this,
                [this] { OnChannelCheck(); });
}

CDialogZT522Alarms::~CDialogZT522Alarms() = default;

void CDialogZT522Alarms::OnInitDialog()
{
    setWindowTitle(zt522d_caption(m_prefix, windowTitle()));
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        Control<QAbstractButton>(IDC_TEMPERATURE[i])->setChecked(m_record.temperature_alarm_enabled[i] != 0);
        Control<QLineEdit>(IDC_LOW[i])->setText(Zt522TenthsText(m_record.low[i]));
        Control<QLineEdit>(IDC_HIGH[i])->setText(Zt522TenthsText(m_record.high[i]));
        Control<QAbstractButton>(IDC_INPUT[i])->setChecked(m_record.input_alarm_enabled[i] != 0);
        m_low_limit[i] = kLowest;
        m_high_limit[i] = kHighest;
    }
    // Needed although the boxes are connected: toggled is sent only on a change, so a box that was
    // clear and stays clear would leave its two edits as the form made them.
    OnChannelCheck();
}

void CDialogZT522Alarms::OnChannelCheck()
{
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        const bool on = Control<QAbstractButton>(IDC_TEMPERATURE[i])->isChecked();
        Control<QLineEdit>(IDC_LOW[i])->setEnabled(on);
        Control<QLineEdit>(IDC_HIGH[i])->setEnabled(on);
    }
}

void CDialogZT522Alarms::OnOK()
{
    // The input goes into a copy, so a refusal at a later channel leaves m_record as it was,
    // without the values of the channels before it.
    zt522_alarms_rec_t record = m_record;
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        QLineEdit *low_edit = Control<QLineEdit>(IDC_LOW[i]);
        QLineEdit *high_edit = Control<QLineEdit>(IDC_HIGH[i]);
        const std::optional<int> low = Zt522ParseTenths(low_edit->text());
        const std::optional<int> high = Zt522ParseTenths(high_edit->text());
        auto refuse = [this](QLineEdit *edit) {
            zt522d_message(this, vqxw::load_string(vqxw::IDS_ZT522_BAD_ALARM), 0);
            edit->setFocus();
        };
        // A low threshold above its high one is refused on the low edit, as one out of range.
        if (!low || *low < m_low_limit[i] || *low > m_high_limit[i]) {
            refuse(low_edit);
            return;
        }
        if (!high || *high < m_low_limit[i] || *high > m_high_limit[i]) {
            refuse(high_edit);
            return;
        }
        // Equal thresholds are accepted. Both values are known to be within the limits here.
        if (*low > *high) {
            refuse(low_edit);
            return;
        }
        // The narrowing relies on the limit checks above, so kLowest and kHighest have to stay
        // within the range of int16_t, in tenths.
        record.low[i] = static_cast<int16_t>(*low);
        record.high[i] = static_cast<int16_t>(*high);
        record.temperature_alarm_enabled[i] =
            Control<QAbstractButton>(IDC_TEMPERATURE[i])->isChecked() ? 1 : 0;
        record.input_alarm_enabled[i] = Control<QAbstractButton>(IDC_INPUT[i])->isChecked() ? 1 : 0;
    }
    m_record = record;
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT522Desc ----

namespace {
// Per channel: the temperature description, then per input its description, active and
// inactive texts.
constexpr unsigned zt522d_temperature_id(int i) { return 2198 + 4 * i; }
// The four ids of a channel follow one another, hence the step of 4: channel 0 has 2198 to 2201,
// channel 1 has 2202 to 2205. The form's control numbers must keep this order.
constexpr unsigned zt522d_input_id(int i) { return 2199 + 4 * i; }
constexpr unsigned zt522d_active_id(int i) { return 2200 + 4 * i; }
constexpr unsigned zt522d_inactive_id(int i) { return 2201 + 4 * i; }
} // namespace

CDialogZT522Desc::CDialogZT522Desc(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT522Desc)
{
    form_->setupUi(this);
    ConnectButtons();
}

CDialogZT522Desc::~CDialogZT522Desc() = default;

QLineEdit *CDialogZT522Desc::Edit(unsigned id) const { return Control<QLineEdit>(id); }

void CDialogZT522Desc::OnInitDialog()
{
    setWindowTitle(zt522d_caption(m_prefix, windowTitle()));
    // Takes off the spaces Zt522StoreText pads with, so the user does not have to delete them
    // before typing. Spaces that were typed at the end are lost as well.
    auto show = [this](unsigned id, const char *field, int size) {
        QString text = Zt522FieldText(field, size);
        while (text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        Edit(id)->setText(text);
    };
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        // The sizes 9 and 5 include the ending zero; OnOK passes the widths 8 and 4 for the same
        // fields. The two sets must change together.
        show(zt522d_temperature_id(i), m_record.temperature[i], 9);
        show(zt522d_input_id(i), m_record.input[i], 9);
        show(zt522d_active_id(i), m_record.active[i], 5);
        show(zt522d_inactive_id(i), m_record.inactive[i], 5);
    }
}

// Nothing can be refused here, as a text that is too long is cut by Zt522StoreText, so the record
// is written directly without a working copy.
void CDialogZT522Desc::OnOK()
{
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        Zt522StoreText(Edit(zt522d_temperature_id(i))->text(), m_record.temperature[i], 8);
        Zt522StoreText(Edit(zt522d_input_id(i))->text(), m_record.input[i], 8);
        Zt522StoreText(Edit(zt522d_active_id(i))->text(), m_record.active[i], 4);
        Zt522StoreText(Edit(zt522d_inactive_id(i))->text(), m_record.inactive[i], 4);
    }
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT522Name ----

CDialogZT522Name::CDialogZT522Name(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT522Name)
{
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id2182, &QPlainTextEdit::textChanged, this, [this] { OnNameChange(); });
    // The filter sees the edit's key presses before the edit does, which lets it stop a character
    // instead of removing it afterwards.
    form_->id2182->installEventFilter(this);
}

CDialogZT522Name::~CDialogZT522Name() = default;

// The edit gives bare line feeds, but the name is kept with CR LF. The lengths compared with the
// limit come from this form, in which a break takes two characters.
QString CDialogZT522Name::EditText() const
{
    QString text = form_->id2182->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

void CDialogZT522Name::OnInitDialog()
{
    setWindowTitle(zt522d_caption(m_prefix, windowTitle()));
    form_->id2185->setText(m_type);
    form_->id2186->setText(QString::asprintf("%d", static_cast<int>(m_serial)));
    // The reverse of EditText: the pairs become single line feeds for the edit.
    QString shown = m_name;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    form_->id2182->setPlainText(shown);
    OnNameChange();
}

// The blanks around the name are not counted here, while the key filter and OnOK measure the whole
// text. The rest can fall below zero, for instance after a long paste.
void CDialogZT522Name::OnNameChange()
{
    m_entered = Zt522NameCount(EditText());
    m_remaining = m_limit - m_entered;
    form_->id2183->setText(QString::asprintf("%d", m_entered));
    form_->id2184->setText(QString::asprintf("%d", m_remaining));
}

// Checks keys as they are typed: a true answer swallows the key. Text that arrives without a key
// press, such as a paste from the context menu, does not pass here, so OnOK checks the total
// length again.
bool CDialogZT522Name::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == form_->id2182 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Arrow and delete keys carry no printable text, so they still work when a line or the
        // whole name is full.
        const bool typed = !key->text().isEmpty() && key->text()[0].isPrint();
        if (typed && !enter && key->key() != Qt::Key_Backspace) {
            const QString text = form_->id2182->toPlainText();
            if (Zt522NameLineFull(text, form_->id2182->textCursor().position())) {
                zt522d_message(this, vqxw::load_string(vqxw::IDS_ZT522_END_OF_LINE), 0);
                return true;
            }
            if (EditText().size() >= m_limit)
                return true; // the edit's limit
        }
        // A line break needs room for two characters: with a limit of 254 it is accepted at 252
        // and swallowed at 253.
        if (enter && EditText().size() + 2 > m_limit)
            return true;
    }
    return vqxw::dialog::eventFilter(watched, event);
}

void CDialogZT522Name::OnOK()
{
    const QString typed = EditText();
    // The trimmed name serves the checks for content and the question; what is measured and stored
    // is the text as typed, with the blanks around it.
    const QString name = typed.trimmed();
    if (name.contains(QLatin1Char('%'))) {
        zt522d_message(this, vqxw::load_string(vqxw::IDS_ZT522_NAME_PERCENT), vqxw::MB_ICONERROR);
        return;
    }
    if (Zt522NameCount(name) == 0) {
        zt522d_message(this, vqxw::load_string(vqxw::IDS_ZT522_NO_NAME), vqxw::MB_ICONERROR);
        return;
    }
    // A name the logger's block cannot hold whole is refused rather than cut.
    if (typed.size() > m_limit || typed.toUtf8().size() > kNameBytes) {
        zt522d_message(this, vqxw::format_string(vqxw::IDS_ZT522_NAME_TOO_LONG, m_limit),
                       vqxw::MB_ICONERROR);
        return;
    }
    // Any answer but Yes keeps the dialog open with the text in place, and m_name is not yet
    // changed.
    if (vqxw::message_box(this, vqxw::format_string(vqxw::IDS_ZT522_Q_NAME, name), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONWARNING) != vqxw::IDYES)
        return;
    m_name = typed;
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT522Settings ----

CDialogZT522Settings::CDialogZT522Settings(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT522Settings)
{
    form_->setupUi(this);
    ConnectButtons();
    // The pair of channel i is 2195 + 2i and 2196 + 2i, so channel 1 has 2197 and 2198. The second
    // of the two stands for input_active_open.
    for (int i = 0; i < ZT522_CHANNELS; ++i)
        zt522d_pair(this, Button(2195 + 2 * i), Button(2196 + 2 * i));
    for (unsigned id : IDC_TEMPERATURE)
        connect(Button(id), &QAbstractButton::toggled, this, [this] { OnTemperatureCheck(); });
    for (unsigned id : IDC_INPUT)
        connect(Button(id), &QAbstractButton::toggled, this, [this] { OnInputCheck(); });
}

CDialogZT522Settings::~CDialogZT522Settings() = default;

QAbstractButton *CDialogZT522Settings::Button(unsigned id) const { return Control<QAbstractButton>(id); }

void CDialogZT522Settings::OnInitDialog()
{
    setWindowTitle(zt522d_caption(m_prefix, windowTitle()));
    const zt522_settings_rec_t &r = m_record;
    zt522d_choose(Button(1992), Button(1991), r.overwrite != 0);
    zt522d_choose(Button(1995), Button(1996), r.buzzer != 0);
    zt522d_choose(Button(1998), Button(1997), r.keypad_locked != 0);
    Button(2188)->setChecked(r.synchronised_start != 0);
    Control<QLineEdit>(2187)->setText(QString::asprintf("%d", r.measure_period));
    Button(2189)->setChecked(r.printer_flags[0] != 0);
    Button(2190)->setChecked(r.printer_flags[1] != 0);
    // This box shows its flag inverted: it is ticked when the flag is 0. OnOK inverts it again, so
    // the two places must agree.
    Button(2191)->setChecked(r.printer_flags[2] == 0);
    Button(2192)->setChecked(r.printer_flags[3] != 0);
    Button(2193)->setChecked(r.bold_flags[0] != 0);
    Button(2194)->setChecked(r.bold_flags[1] != 0);
    // Keeps the toggled handlers from working on half-loaded boxes. The two calls after the loop
    // then apply the channel rule once to the complete set, so a record with a gap is shown
    // without the channels behind it.
    adjusting_ = true;
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        Button(IDC_TEMPERATURE[i])->setChecked(r.temperature_enabled[i] != 0);
        Button(IDC_INPUT[i])->setChecked(r.input_enabled[i] != 0);
        zt522d_choose(Button(2196 + 2 * i), Button(2195 + 2 * i), r.input_active_open[i] != 0);
    }
    adjusting_ = false;
    OnTemperatureCheck();
    OnInputCheck();
}

// Reads the boxes of one kind, lets Zt522ContiguousChannels decide, and writes ticks and enabling
// back. Clearing the first channel therefore clears all the others, and ticking it again does not
// bring them back.
void CDialogZT522Settings::KeepContiguous(const unsigned (&ids)[ZT522_CHANNELS])
{
    if (adjusting_)
        return;
    std::array<bool, ZT522_CHANNELS> ticked{};
    for (int i = 0; i < ZT522_CHANNELS; ++i)
        ticked[i] = Button(ids[i])->isChecked();
    const zt522_channel_boxes_t boxes = Zt522ContiguousChannels(ticked);
    // Changing a tick below sends toggled again, which would enter this method anew with only part
    // of the boxes set; the flag makes those calls return at once.
    adjusting_ = true;
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        Button(ids[i])->setChecked(boxes.ticked[i]);
        Button(ids[i])->setEnabled(boxes.enabled[i]);
    }
    adjusting_ = false;
}

void CDialogZT522Settings::OnTemperatureCheck() { KeepContiguous(IDC_TEMPERATURE); }
void CDialogZT522Settings::OnInputCheck() { KeepContiguous(IDC_INPUT); }

void CDialogZT522Settings::OnOK()
{
    // A copy is filled first, so a refused period leaves m_record untouched.
    zt522_settings_rec_t r = m_record;
    r.buzzer = Button(1995)->isChecked() ? 1 : 0;
    r.overwrite = Button(1992)->isChecked() ? 1 : 0;
    r.synchronised_start = Button(2188)->isChecked() ? 1 : 0;
    r.keypad_locked = Button(1998)->isChecked() ? 1 : 0;
    QLineEdit *period_edit = Control<QLineEdit>(2187);
    const std::optional<int64_t> period = vqxw::ddx_parse_int(period_edit->text());
    // The period must fit one byte and not be zero: 1 to 255 are accepted. Without the upper check
    // 256 would be stored as 0 by the cast.
    if (!period || *period <= 0 || *period >= 256) {
        zt522d_message(this, vqxw::load_string(vqxw::IDS_ZT522_BAD_PERIOD), vqxw::MB_ICONWARNING);
        period_edit->setFocus();
        return;
    }
    r.measure_period = static_cast<uint8_t>(*period);
    r.printer_flags[0] = Button(2189)->isChecked() ? 1 : 0;
    r.printer_flags[1] = Button(2190)->isChecked() ? 1 : 0;
    r.printer_flags[2] = Button(2191)->isChecked() ? 0 : 1;
    r.printer_flags[3] = Button(2192)->isChecked() ? 1 : 0;
    r.bold_flags[0] = Button(2193)->isChecked() ? 1 : 0;
    r.bold_flags[1] = Button(2194)->isChecked() ? 1 : 0;
    for (int i = 0; i < ZT522_CHANNELS; ++i) {
        r.temperature_enabled[i] = Button(IDC_TEMPERATURE[i])->isChecked() ? 1 : 0;
        r.input_enabled[i] = Button(IDC_INPUT[i])->isChecked() ? 1 : 0;
        r.input_active_open[i] = Button(2196 + 2 * i)->isChecked() ? 1 : 0;
    }
    m_record = r;
    EndDialog(vqxw::IDOK);
}

// ---- CDialogZT522LogSettings ----

CDialogZT522LogSettings::CDialogZT522LogSettings(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT522LogSettings)
{
    form_->setupUi(this);
    ConnectButtons();
    zt522d_pair(this, Button(1991), Button(1992));
    zt522d_pair(this, Button(1995), Button(1996));
    zt522d_pair(this, Button(2196), Button(2197));
    // The group's caption bold, the choices inside as they were.
    QFont bold = form_->id2154->font();
    bold.setBold(true);
    form_->id2154->setFont(bold);
    // Qt hands a group box's font down to the widgets inside, so the buttons need their normal
    // weight set explicitly.
    for (QAbstractButton *b : form_->id2154->findChildren<QAbstractButton *>()) {
        QFont plain = b->font();
        plain.setBold(false);
        b->setFont(plain);
    }
}

CDialogZT522LogSettings::~CDialogZT522LogSettings() = default;

QAbstractButton *CDialogZT522LogSettings::Button(unsigned id) const { return Control<QAbstractButton>(id); }

void CDialogZT522LogSettings::OnInitDialog()
{
    setWindowTitle(zt522d_caption(m_prefix, windowTitle()));
    zt522d_choose(Button(1995), Button(1996), m_record.buzzer != 0);
    zt522d_choose(Button(1992), Button(1991), m_record.overwrite != 0);
    zt522d_choose(Button(2196), Button(2197), m_record.synchronised_start != 0);
    m_interval = m_record.interval;
    Control<QLineEdit>(2153)->setText(QString::number(m_interval));
}

void CDialogZT522LogSettings::OnOK()
{
    QLineEdit *edit = Control<QLineEdit>(2153);
    int interval = 0;
    {
        // The exchange accepts the whole int range, so a number outside 1 to 255 is left to the
        // check below, which gives its own message. The braces end the exchange before that check.
        vqxw::data_exchange dx(this, true);
        if (!dx.text(edit, interval, INT_MIN, INT_MAX))
            return;
    }
    if (interval <= 0 || interval >= 256) {
        edit->setFocus();
        zt522d_message(this, vqxw::format_string(vqxw::IDS_ZT522_BAD_INTERVAL, 1u, 255u),
                       vqxw::MB_ICONWARNING);
        return;
    }
    m_interval = interval;
    // The record is changed only from here on, after the last possible refusal, so no working copy
    // is needed.
    m_record.interval = static_cast<uint8_t>(interval);
    m_record.buzzer = Button(1995)->isChecked() ? 1 : 0;
    m_record.overwrite = Button(1992)->isChecked() ? 1 : 0;
    m_record.synchronised_start = Button(2196)->isChecked() ? 1 : 0;
    EndDialog(vqxw::IDOK);
}

// ---- the openers ----

namespace {

// Shows the dialog on a copy of the record, titled after the device; OK hands the copy back.
template <class Dialog, class Record>
bool zt522d_edit_record(CDeviceZT522 &device, Record &record)
{
    Dialog d;
    // The members have to be set before DoModal, because OnInitDialog fills the title and the
    // controls from them. After a cancel the caller's record is unchanged.
    d.m_prefix = device.GetName();
    d.m_record = record;
    if (d.DoModal() != vqxw::IDOK)
        return false;
    record = d.m_record;
    return true;
}

} // namespace

void LoggersSetZT522Dialogs()
{
    zt522_alarms_dialog.set(zt522d_edit_record<CDialogZT522Alarms, zt522_alarms_rec_t>);
    zt522_descriptions_dialog.set(zt522d_edit_record<CDialogZT522Desc, zt522_desc_t>);
    // The name has its own opener because its dialog keeps separate members instead of an
    // m_record. Type, serial number and limit only go in; the name alone comes back.
    zt522_name_dialog.set([](CDeviceZT522 &device, zt522_name_form_t &form) {
        CDialogZT522Name d;
        d.m_prefix = device.GetName();
        d.m_type = form.type;
        d.m_serial = form.serial;
        d.m_name = form.name;
        d.m_limit = form.limit;
        if (d.DoModal() != vqxw::IDOK)
            return false;
        form.name = d.m_name;
        return true;
    });
    zt522_settings_dialog.set(zt522d_edit_record<CDialogZT522Settings, zt522_settings_rec_t>);
    zt522_log_settings_dialog.set(
        zt522d_edit_record<CDialogZT522LogSettings, zt522_log_settings_t>);
}
