/*
 * Runs an edit field that shows a variable's value and, in control mode, lets the user type a new
 * one. UpdateValue passes text and unit to SetValueText and the further links to four alarm slots,
 * which choose the background colour. A mouse press calls StartInput; Enter or losing the focus
 * calls CommitInput, which parses the text, writes it and refreshes. m_input_mode ties the
 * widget's event handlers to the control, and m_shown_text keeps the last displayed text so that a
 * refused entry can be undone.
 */
#include "screens/collective_edit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "common/sys/time.h"
#include "site/var_link.h"

bool ParseScreenEditInput(const std::string &text, double *value)
{
    QString t = QString::fromStdString(text).trimmed();
    // A comma is taken as the decimal separator: "12,5" gives 12.5, while "1,234.5" turns into
    // "1.234.5" and is refused by the conversion.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty()) return false;
    // Only plain decimal numbers: the C locale would also take "inf", "nan" and group separators.
    for (QChar c : t) {
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+') ||
              c == QLatin1Char('e') || c == QLatin1Char('E')))
            return false;
    }
    bool ok = false;
    double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v)) return false;
    // A null value pointer is allowed and makes the call a pure check of the text.
    if (value != nullptr) *value = v;
    return true;
}

// Picks one of the slots that are on, moving to the next as t grows by one, or -1 when none is on.
// With slots 0 and 2 on and t = 7, n is 2 and pick is 1: slot 0 lowers pick to 0, then slot 2 is
// returned.
int ScreenEditAlarmSlot(const bool on[4], uint64_t t)
{
    int n = 0;
    for (int i = 0; i < 4; ++i) n += on[i] ? 1 : 0;
    if (n == 0) return -1;
    int pick = static_cast<int>(t % static_cast<uint64_t>(n));
    for (int i = 0; i < 4; ++i) {
        if (!on[i]) continue;
        if (pick-- == 0) return i;
    }
    return -1;
}

QColor ScreenQColor(colorref_t color)
{
    // Red sits in the lowest byte: 0xFF8000 becomes red 0, green 128, blue 255.
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

// ---- the window -------------------------------------------------------------------------------

CCollectiveEditWidget::CCollectiveEditWidget(CCollectiveControlEdit &control, QWidget *parent)
    : QLineEdit(parent), control_(control)
{
    // The control draws its own frames in paintEvent, so the line edit's built-in one is switched
    // off.
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void CCollectiveEditWidget::mousePressEvent(QMouseEvent *event)
{
    // Input starts before the base handler runs, so that QLineEdit handles the click as a writable
    // field.
    if (control_.CanInput() && !control_.m_input_mode) control_.StartInput();
    if (!control_.m_input_mode) {
        // An ignored event goes on to the parent widget, so the screen can react to clicks on a
        // field that takes no input.
        event->ignore();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void CCollectiveEditWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (control_.CanInput() && !control_.m_input_mode) control_.StartInput();
    if (!control_.m_input_mode) {
        event->ignore();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

void CCollectiveEditWidget::focusInEvent(QFocusEvent *event)
{
    if (control_.m_input_mode && control_.CanInput()) {
        QLineEdit::focusInEvent(event);
        return;
    }
    // The field takes the focus only to be typed in.
    if (QWidget *away = control_.GetFocusWindow()) away->setFocus(Qt::OtherFocusReason);
    else clearFocus();
}

void CCollectiveEditWidget::focusOutEvent(QFocusEvent *event)
{
    // The focus is already leaving, so the commit is told not to move it. After an Enter the mode
    // is off by now and nothing is committed twice.
    if (control_.m_input_mode) control_.CommitInput(false);
    QLineEdit::focusOutEvent(event);
}

void CCollectiveEditWidget::keyPressEvent(QKeyEvent *event)
{
    if (!control_.m_input_mode) {
        event->ignore();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        control_.CommitInput(true);
        // Enter ends here and does not reach QLineEdit, so its own handling of the key, such as
        // returnPressed, does not run.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CCollectiveEditWidget::paintEvent(QPaintEvent *event)
{
    // The base paints first; in the other order the field's background would cover the frames.
    QLineEdit::paintEvent(event);
    QPainter p(this);
    control_.DrawFrames(p, width(), height());
}

// ---- the control ------------------------------------------------------------------------------

CCollectiveControlEdit::CCollectiveControlEdit() = default;

CCollectiveControlEdit::~CCollectiveControlEdit() = default;

bool CCollectiveControlEdit::CanInput() const
{
    // Decides whether typing may start at all; WriteValue checks the control mode again and also
    // needs a connected site.
    return !m_edit_mode && m_record.var_control_mode == 1;
}

bool CCollectiveControlEdit::CreateControl(QWidget *parent, const std::string &screen_name, bool edit_mode,
                                           bool new_control)
{
    (void)screen_name;
    // Set before the focus policy below, which depends on it through CanInput.
    m_edit_mode = edit_mode ? 1 : 0;
    m_widget = new CCollectiveEditWidget(*this, parent);
    SetControlWindow(m_widget);
    const CCollectiveControlType &r = m_record;
    m_widget->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    if (parent != nullptr) m_widget->setFont(parent->font());
    m_widget->setFocusPolicy(CanInput() ? Qt::ClickFocus : Qt::NoFocus);
    // The field stays read-only outside input; StartInput opens it and CommitInput closes it
    // again.
    m_widget->setReadOnly(true);
    collective_settings_t &s = m_record.settings;
    // A new control fills its record from the parent's font and the member defaults; an existing
    // one goes the other way and sets the members and the widget from its record.
    if (new_control) {
        QFont f = m_widget->font();
        int px = f.pixelSize();
        // pixelSize() is -1 for a font set in points, so the size is converted at 96 dots per
        // inch: 9 points become 12 pixels, stored as -12. SetValueFont takes the absolute value
        // when reading it back.
        if (px <= 0) px = static_cast<int>(std::lround(f.pointSizeF() * 96.0 / 72.0));
        s.font_height = -px;
        ScreenSetText(s.font_name, f.family().toUtf8().constData());
        s.font_italic = f.italic() ? 1 : 0;
        s.font_wieght = static_cast<int>(f.weight());
        s.bk_color = m_normal_bk;
        for (int i = 0; i < 4; ++i) {
            s.bk_alarm_color[i] = m_special[i];
            s.alarm[i] = m_special_enabled[i] ? 1 : 0;
        }
        s.text_color = m_text_color;
        s.edit_color = m_input_color;
        s.show_unit = m_show_unit ? 1 : 0;
        ApplyColors();
    } else {
        SetValueFont(s.font_height, s.font_name, s.font_italic != 0, s.font_wieght);
        for (int i = 0; i < 4; ++i) {
            SetSpecialColor(i, s.bk_alarm_color[i]);
            SetSpecialEnabled(i, s.alarm[i] != 0);
        }
        SetNormalBkColor(s.bk_color);
        SetTextColor(s.text_color);
        SetInputColor(s.edit_color);
        SetShowUnit(s.show_unit != 0);
        ApplyColors();
        m_widget->update();
    }
    return true;
}

void CCollectiveControlEdit::UpdateValue()
{
    for (bool &on : m_special_on) on = false;
    // Held for the whole refresh. SetNoValue may call this method again from within, which works
    // because the mutex is recursive and the nested call finds the flag already changed.
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_links.empty()) {
        SetNoValue(1);
        SetValueText("", "", true);
        return;
    }
    CVarLink *first = m_links.front().get();
    std::string text, unit;
    bool read = false;
    // UnlockVariables pairs with a successful LockVariables alone; text and unit are copied in
    // between so that they belong together.
    if (first->LockVariables()) {
        read = first->GetValueText(true, false, text);
        const char *u = first->GetUnit();
        unit = u != nullptr ? u : "";
        first->UnlockVariables();
    }
    if (read) {
        SetNoValue(0);
        // A new reading must not overwrite what the user is typing, so the text is left alone
        // while the field is in input or has the focus.
        const bool typing = m_widget != nullptr && !m_edit_mode && (m_input_mode || m_widget->hasFocus());
        if (!typing) SetValueText(text, unit, false);
    } else {
        SetNoValue(1);
        SetValueText("", unit, true);
    }
    // The further links go to the enabled slots in slot order.
    int slot = 0;
    // At most four further links are used. With slots 1 and 3 enabled, link 1 drives slot 1, link
    // 2 drives slot 3, and a third finds no slot and ends the loop.
    for (size_t k = 1; k < m_links.size() && k < 5; ++k) {
        while (slot < 4 && !m_special_enabled[slot]) ++slot;
        if (slot >= 4) break;
        CVarLink *link = m_links[k].get();
        double value = 0;
        int decimals = 0;
        bool got = false;
        if (link->LockVariables()) {
            got = link->GetValue(&value, &decimals);
            link->UnlockVariables();
        }
        // A link that cannot be read counts as off, so a lost variable does not raise its colour.
        m_special_on[slot] = got && value > 0.5;
        ++slot;
    }
    int on = ScreenEditAlarmSlot(m_special_on, sys_time_now());
    SetCurrentBkColor(on >= 0 ? m_special[on] : m_normal_bk);
}

void CCollectiveControlEdit::SetValueText(const std::string &value_text, const std::string &unit_text, bool no_value)
{
    // An unchanged text is not set again, as setText would drop the selection and move the cursor.
    // CommitInput empties the stored texts to get past this check.
    if (value_text == m_value_text && unit_text == m_unit_text && no_value == m_shown_no_value) return;
    m_value_text = value_text;
    m_unit_text = unit_text;
    m_shown_no_value = no_value;
    ApplyWindowText();
}

void CCollectiveControlEdit::ApplyWindowText()
{
    std::string text = m_shown_no_value ? std::string(" ---") : m_value_text + (m_show_unit ? m_unit_text : std::string());
    // Kept even without a widget; RestoreShownText puts it back after an entry that is not
    // accepted.
    m_shown_text = text;
    if (m_widget != nullptr) {
        m_widget->setText(QString::fromStdString(text));
        m_widget->setModified(false);
    }
}

void CCollectiveControlEdit::SetShowUnit(bool on)
{
    m_show_unit = on;
    // Called directly, because SetValueText would see unchanged texts and return without applying
    // the new setting.
    ApplyWindowText();
}

void CCollectiveControlEdit::SetCurrentBkColor(colorref_t color)
{
    if (color == m_current_bk) return;
    m_current_bk = color;
    ApplyColors();
    RepaintNow();
}

void CCollectiveControlEdit::SetNormalBkColor(colorref_t color)
{
    m_normal_bk = color;
    bool any_on = false;
    for (bool on : m_special_on) any_on = any_on || on;
    // While an alarm slot is on, its colour stays; the new normal colour then appears at the first
    // UpdateValue that finds no slot on.
    if (!any_on) SetCurrentBkColor(color);
}

void CCollectiveControlEdit::SetSpecialColor(int slot, colorref_t color)
{
    if (slot < 0 || slot > 3) return;
    m_special[slot] = color;
    if (m_special_on[slot]) SetCurrentBkColor(color);
}

void CCollectiveControlEdit::SetSpecialEnabled(int slot, bool on)
{
    if (slot < 0 || slot > 3) return;
    // Takes effect at the next UpdateValue. Since links are dealt out to the enabled slots in
    // order, a change here can move later links to other slots.
    m_special_enabled[slot] = on;
}

void CCollectiveControlEdit::SetTextColor(colorref_t color)
{
    m_text_color = color;
    ApplyColors();
    RepaintNow();
}

void CCollectiveControlEdit::SetInputColor(colorref_t color)
{
    m_input_color = color;
    ApplyColors();
    RepaintNow();
}

void CCollectiveControlEdit::SetValueFont(int height, const char *name, bool italic, int weight)
{
    if (m_widget == nullptr) return;
    QFont f = m_widget->font();
    // An empty name, a height of 0 or a weight of 0 or less keeps that part of the current font.
    if (name != nullptr && *name != '\0') f.setFamily(QString::fromUtf8(name));
    if (height != 0) f.setPixelSize(std::abs(height));
    f.setItalic(italic);
    if (weight > 0) f.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 1, 1000)));
    m_widget->setFont(f);
    RepaintNow();
}

void CCollectiveControlEdit::ApplyColors()
{
    if (m_widget == nullptr) return;
    QPalette pal = m_widget->palette();
    const QColor bk = ScreenQColor(m_current_bk);
    const QColor fg = ScreenQColor(m_input_mode ? m_input_color : m_text_color);
    // All three groups get the same colours, so the field looks alike in an active window, an
    // inactive one and when disabled.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(g, QPalette::Base, bk);
        pal.setColor(g, QPalette::Window, bk);
        pal.setColor(g, QPalette::Text, fg);
    }
    m_widget->setPalette(pal);
}

void CCollectiveControlEdit::StartInput()
{
    m_input_mode = true;
    if (m_widget != nullptr) {
        m_widget->setReadOnly(false);
        // Clears the modified flag, so CommitInput can tell a real edit from a field that was
        // merely clicked.
        m_widget->setModified(false);
    }
    // Comes after the mode change, since ApplyColors chooses the input colour by m_input_mode.
    ApplyColors();
    RepaintNow();
}

void CCollectiveControlEdit::RestoreShownText()
{
    if (m_widget == nullptr) return;
    m_widget->setText(QString::fromStdString(m_shown_text));
    m_widget->setModified(false);
}

void CCollectiveControlEdit::CommitInput(bool move_focus)
{
    if (!m_input_mode) return;
    const bool edited = m_widget != nullptr && m_widget->isModified();
    const std::string text = m_widget != nullptr ? m_widget->text().toStdString() : std::string();
    // The mode goes off before the focus moves: setFocus triggers focusOutEvent, which would
    // otherwise commit a second time. The text and the modified flag were read above, before
    // anything can reset them.
    m_input_mode = false;
    if (m_widget != nullptr) m_widget->setReadOnly(true);
    ApplyColors();
    if (move_focus) {
        if (QWidget *away = GetFocusWindow()) away->setFocus(Qt::OtherFocusReason);
        else if (m_widget != nullptr) m_widget->clearFocus();
    }
    double value = 0;
    // Leaving the field without a change writes nothing to the variable, even if its text would
    // parse.
    if (!edited || !ParseScreenEditInput(text, &value)) {
        RestoreShownText();
        RepaintNow();
        return;
    }
    // The next refresh rewrites the window text, whatever the write does.
    m_value_text.clear();
    m_unit_text.clear();
    // A refused write, for example on a site that is not connected, brings back the old text at
    // once; UpdateValue then shows whatever the variable holds now.
    if (!WriteValue(value, 1)) RestoreShownText();
    UpdateValue();
    RepaintNow();
}

void ScreensRegisterEdit()
{
    // Registers a maker and creates nothing yet; each edit record then gets its own control from
    // the factory.
    RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_EDIT, [] { return std::make_unique<CCollectiveControlEdit>(); });
}
