// Colour choice button and coloured blinking static.
//
// CColorSelectButton shows a colour as a filled rectangle; a click opens the colour dialog with
// that colour preselected, and a chosen colour is stored, shown and reported to the owner
// dialog (message 1225: wParam the colour, lParam the button). CColorStaticST is a static text
// with its own text and background colours, bold on request, and text and background that blink
// independently. The blink phases follow the wall clock, not the timer: a tick in the first
// 100 ms of a second sets phase 0, one in the 100 ms after the half second sets phase 1, so
// every blinking control in the client changes at the same moments whatever its timer period.
//
// Colours are Windows RGB values (0x00BBGGRR). User-interface thread only.
#pragma once

#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "ui/message.h"

namespace vqxw {
class data_exchange;
}

// The message an owner dialog gets when the user chose a colour.
constexpr unsigned WM_COLOR_CHOSEN = 1225;

class CColorSelectButton : public QWidget {
    Q_OBJECT
  public:
    // Asks the user for a colour (the colour dialog; tests put their own in place).
    using chooser_fn = std::function<std::optional<uint32_t>(uint32_t current, QWidget *parent)>;
    static void SetChooser(chooser_fn chooser);

    explicit CColorSelectButton(QWidget *parent = nullptr);
    void SetColor(uint32_t colour);
    uint32_t GetColor() const { return colour_; }
    void SetOwnerDialog(QObject *dialog) { owner_ = dialog; }
    // What a click does: the dialog, and on a choice the new colour and the owner's message.
    void Choose();

  protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

  private:
    QObject *owner_ = nullptr;
    uint32_t colour_ = 0;
};

void DDX_ColorButton(vqxw::data_exchange &dx, CColorSelectButton *button, uint32_t &colour);

// The blink state without a widget: colours, flags and phases.
class color_blink_state {
  public:
    color_blink_state(uint32_t button_text, uint32_t button_face);
    uint32_t text_colour = 0, blink_text[2] = {0, 0};
    uint32_t back_colour = 0, blink_back[2] = {0, 0};
    bool text_blink = false, back_blink = false;
    int text_phase = 0, back_phase = 0;
    // A tick at a wall-clock millisecond part: true when something must be redrawn.
    bool Tick(uint32_t ms);
    uint32_t TextColour() const { return text_blink ? blink_text[text_phase] : text_colour; }
    uint32_t BackColour() const { return back_blink ? blink_back[back_phase] : back_colour; }
};

// The timer period of a blink speed: 0 400 ms, 1 200 ms, 2 100 ms, else the value in ms.
unsigned color_blink_period(unsigned speed);

class CColorStaticST : public vqxw::window<QLabel> {
    Q_OBJECT
  public:
    static constexpr unsigned kBlinkTimer = 1;

    explicit CColorStaticST(QWidget *parent = nullptr);
    // -1: the system's button text (face for the background).
    void SetTextColor(int64_t colour);
    void SetBkColor(int64_t colour);
    void SetBlinkTextColors(uint32_t first, uint32_t second);
    void SetBlinkBkColors(uint32_t first, uint32_t second);
    void SetBold(bool bold);
    // Both kinds share one timer: each call stops it and starts it again only for its own kind.
    void StartTextBlink(bool on, unsigned speed);
    void StartBkBlink(bool on, unsigned speed);
    const color_blink_state &State() const { return state_; }

    void on_timer(unsigned id) override;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    color_blink_state state_;
    uint32_t button_text_, button_face_;
};
