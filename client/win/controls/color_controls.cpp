#include "controls/color_controls.h"

#include <QApplication>
#include <QColorDialog>
#include <QMouseEvent>
#include <QPainter>

#include "common/sys/time.h"
#include "controls/text_progress.h"
#include "ui/ddx.h"

namespace {

uint32_t color_rgb(const QColor &c) {
    return static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
           static_cast<uint32_t>(c.blue()) << 16;
}

std::optional<uint32_t> color_dialog_choose(uint32_t current, QWidget *parent) {
    const QColor chosen = QColorDialog::getColor(colorref_to_qcolor(current), parent);
    if (!chosen.isValid()) return std::nullopt;
    return color_rgb(chosen);
}

CColorSelectButton::chooser_fn &color_chooser() {
    static CColorSelectButton::chooser_fn chooser = color_dialog_choose;
    return chooser;
}

uint32_t system_button_text() {
    return color_rgb(QApplication::palette().color(QPalette::ButtonText));
}

uint32_t system_button_face() {
    return color_rgb(QApplication::palette().color(QPalette::Button));
}

} // namespace

void CColorSelectButton::SetChooser(chooser_fn chooser) {
    color_chooser() = chooser ? std::move(chooser) : color_dialog_choose;
}

CColorSelectButton::CColorSelectButton(QWidget *parent) : QWidget(parent) {}

void CColorSelectButton::SetColor(uint32_t colour) {
    colour_ = colour;
    update();
}

void CColorSelectButton::Choose() {
    const std::optional<uint32_t> chosen = color_chooser()(colour_, this);
    if (!chosen) return;
    SetColor(*chosen);
    if (owner_ != nullptr)
        vqxw::send_message(owner_, WM_COLOR_CHOSEN, *chosen, reinterpret_cast<intptr_t>(this));
}

void CColorSelectButton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), colorref_to_qcolor(colour_));
}

void CColorSelectButton::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Choose();
    QWidget::mouseReleaseEvent(event);
}

void DDX_ColorButton(vqxw::data_exchange &dx, CColorSelectButton *button, uint32_t &colour) {
    if (dx.saving())
        colour = button->GetColor();
    else
        button->SetColor(colour);
}

color_blink_state::color_blink_state(uint32_t button_text, uint32_t button_face)
    : text_colour(button_text), blink_text{button_text, button_text}, back_colour(button_face),
      blink_back{button_face, button_face} {}

bool color_blink_state::Tick(uint32_t ms) {
    int phase;
    if (ms < 100)
        phase = 0;
    else if (ms >= 500 && ms < 600)
        phase = 1;
    else
        return false;
    if (text_blink) text_phase = phase;
    if (back_blink) back_phase = phase;
    return text_blink || back_blink;
}

unsigned color_blink_period(unsigned speed) {
    switch (speed) {
    case 0:
        return 400;
    case 1:
        return 200;
    case 2:
        return 100;
    default:
        return speed;
    }
}

CColorStaticST::CColorStaticST(QWidget *parent)
    : vqxw::window<QLabel>(parent), state_(system_button_text(), system_button_face()),
      button_text_(system_button_text()), button_face_(system_button_face()) {}

void CColorStaticST::SetTextColor(int64_t colour) {
    state_.text_colour = colour == -1 ? button_text_ : static_cast<uint32_t>(colour);
    update();
}

void CColorStaticST::SetBkColor(int64_t colour) {
    state_.back_colour = colour == -1 ? button_face_ : static_cast<uint32_t>(colour);
    update();
}

void CColorStaticST::SetBlinkTextColors(uint32_t first, uint32_t second) {
    state_.blink_text[0] = first;
    state_.blink_text[1] = second;
}

void CColorStaticST::SetBlinkBkColors(uint32_t first, uint32_t second) {
    state_.blink_back[0] = first;
    state_.blink_back[1] = second;
    update();
}

void CColorStaticST::SetBold(bool bold) {
    QFont f = font();
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    setFont(f);
}

void CColorStaticST::StartTextBlink(bool on, unsigned speed) {
    kill_timer(kBlinkTimer);
    state_.text_blink = on;
    state_.text_phase = 0;
    if (on) set_timer(kBlinkTimer, color_blink_period(speed));
}

void CColorStaticST::StartBkBlink(bool on, unsigned speed) {
    kill_timer(kBlinkTimer);
    state_.back_blink = on;
    state_.back_phase = 0;
    if (on) set_timer(kBlinkTimer, color_blink_period(speed));
}

void CColorStaticST::on_timer(unsigned id) {
    if (id != kBlinkTimer) return;
    sys_timestamp_t now{};
    sys_time_get(&now);
    if (state_.Tick(now.ms)) update();
}

void CColorStaticST::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), colorref_to_qcolor(state_.BackColour()));
    p.setPen(colorref_to_qcolor(state_.TextColour()));
    p.setFont(font());
    p.drawText(contentsRect(), static_cast<int>(alignment()), text());
}

#include "moc_color_controls.cpp"
