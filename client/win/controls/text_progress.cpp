/*
 * Paints a two-colour progress bar with one line of text over it, either a stored label or the
 * percentage. The setters keep the position inside the range and ask for a repaint through
 * update(); paintEvent then works out the filled width and the text afresh from the fields.
 * SetRange keeps the span above zero, which the divisions rely on.
 */
#include "controls/text_progress.h"

#include <QPainter>
#include <QPaintEvent>

#include <algorithm>

QColor colorref_to_qcolor(uint32_t colorref) {
    return QColor(static_cast<int>(colorref & 0xFF), static_cast<int>((colorref >> 8) & 0xFF),
                  static_cast<int>((colorref >> 16) & 0xFF));
}

// Qt does not clear the background of such a widget, so paintEvent has to cover the whole
// rectangle itself.
CTextProgressCtrl::CTextProgressCtrl(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CTextProgressCtrl::SetRange(int lower, int upper) {
    // An empty or reversed range becomes one step wide: 5 to 5 is taken as 5 to 6.
    if (upper <= lower) upper = lower + 1;
    lower_ = lower;
    upper_ = upper;
    pos_ = std::clamp(pos_, lower_, upper_);
    update();
}

// Works in long long, as done * width() could overflow an int. The result is rounded down, so the
// bar is full only at upper_: position 999 of 0 to 1000 on 100 pixels fills 99.
int CTextProgressCtrl::filled_width(int position) const {
    long long span = static_cast<long long>(upper_) - lower_;
    long long done = static_cast<long long>(std::clamp(position, lower_, upper_)) - lower_;
    return static_cast<int>(done * width() / span);
}

int CTextProgressCtrl::FilledWidth() const {
    return filled_width(pos_);
}

int CTextProgressCtrl::SetPos(int position) {
    int before = pos_;
    position = std::clamp(position, lower_, upper_);
    // Has to be worked out before pos_ is overwritten, or both sides would be equal.
    bool redraw = filled_width(position) != filled_width(pos_);
    pos_ = position;
    if (redraw) update();
    return before;
}

uint32_t CTextProgressCtrl::change_color(uint32_t &slot, uint32_t colorref) {
    uint32_t before = slot;
    slot = colorref;
    if (before != colorref) update();
    return before;
}

uint32_t CTextProgressCtrl::SetTextColor(uint32_t colorref) { return change_color(text_color_, colorref); }

uint32_t CTextProgressCtrl::SetBarColor(uint32_t colorref) { return change_color(bar_color_, colorref); }

uint32_t CTextProgressCtrl::SetBkColor(uint32_t colorref) { return change_color(bk_color_, colorref); }

uint32_t CTextProgressCtrl::SetBarTextColor(uint32_t colorref) {
    // A negative value means that no colour was set and the back colour is used in its place, so
    // that is also what is reported as the previous one.
    uint32_t before = bar_text_color_ < 0 ? bk_color_ : static_cast<uint32_t>(bar_text_color_);
    bar_text_color_ = colorref;
    if (before != colorref) update();
    return before;
}

void CTextProgressCtrl::SetShowText(bool show) {
    if (show == show_text_) return;
    show_text_ = show;
    update();
}

// Hidden text wins over a label, and a label over the percentage. Setting an empty label therefore
// brings the percentage back.
QString CTextProgressCtrl::ShownText() const {
    if (!show_text_) return QString();
    if (!text_.isEmpty()) return text_;
    long long span = static_cast<long long>(upper_) - lower_;
    long long done = static_cast<long long>(pos_) - lower_;
    return QStringLiteral("%1%").arg(span > 0 ? done * 100 / span : 0);
}

void CTextProgressCtrl::SetWindowText(const QString &text) {
    // Done once, on the first call, even when the text is unchanged. Until then the percentage is
    // drawn in the widget's ordinary font.
    if (!font_made_) {
        // The label is bold: a copy of the parent's font with the weight 700.
        QFont f = parentWidget() != nullptr ? parentWidget()->font() : font();
        f.setWeight(QFont::Bold);
        setFont(f);
        font_made_ = true;
    }
    if (text == text_) return;
    text_ = text;
    update();
}

void CTextProgressCtrl::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    const QRect all = rect();
    const int filled = FilledWidth();
    const QRect done(all.left(), all.top(), filled, all.height());
    // Starts where the filled part ends, so the two meet without gap or overlap; at position 0 the
    // filled part is empty and the first text pass draws nothing.
    const QRect rest(all.left() + filled, all.top(), all.width() - filled, all.height());
    const QColor bar = colorref_to_qcolor(bar_color_);
    const QColor back = colorref_to_qcolor(bk_color_);
    painter.fillRect(done, bar);
    painter.fillRect(rest, back);
    const QString text = ShownText();
    if (text.isEmpty()) return;
    // A stored label reads from the left edge like a caption; the percentage stands centred.
    // Either is one line, vertically centred.
    const int align = Qt::TextSingleLine | Qt::AlignVCenter |
                      (show_text_ && !text_.isEmpty() ? Qt::AlignLeft : Qt::AlignHCenter);
    // The text twice, each clipped to its part, in the colour that stands out there.
    painter.setFont(font());
    painter.save();
    painter.setClipRect(done);
    painter.setPen(bar_text_color_ < 0 ? back
                                       : colorref_to_qcolor(static_cast<uint32_t>(bar_text_color_)));
    painter.drawText(all, align, text);
    painter.restore();
    painter.setClipRect(rest);
    painter.setPen(colorref_to_qcolor(text_color_));
    // Laid out in the same full rectangle as the first pass, so a letter across the edge lines up
    // and changes colour within its shape.
    painter.drawText(all, align, text);
}

#include "moc_text_progress.cpp"
