// CTextProgressCtrl: a progress bar with a text drawn over it.
//
// The filled part is drawn in the bar colour, the rest in the background colour; the label (the
// window text) is drawn over both, in the text colour over the unfilled part and in the
// background colour over the filled part, so it stays readable wherever the bar stands. A
// stored label is drawn on one line from the left edge; the percentage shown without a label
// is centred.
// Colours are Windows RGB values (0x00BBGGRR), as the rest of the client keeps them.
//
// SetPos repaints only when the filled width changes, so a tight loop of small steps does not
// flood the window with repaints. Runs on the user-interface thread only.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>

// A Windows RGB value (0x00BBGGRR) as a Qt colour.
QColor colorref_to_qcolor(uint32_t colorref);

class CTextProgressCtrl : public QWidget {
    Q_OBJECT
  public:
    explicit CTextProgressCtrl(QWidget *parent = nullptr);

    // Range of the position (default 0..100); the position is kept inside it.
    void SetRange(int lower, int upper);
    // Returns the position before the call.
    int SetPos(int position);
    int GetPos() const { return pos_; }
    // Colour of the text over the unfilled part; returns the colour before.
    uint32_t SetTextColor(uint32_t colorref);
    uint32_t SetBarColor(uint32_t colorref);
    // Colour of the text over the filled part (default: the background colour).
    uint32_t SetBarTextColor(uint32_t colorref);
    uint32_t SetBkColor(uint32_t colorref);
    uint32_t GetTextColor() const { return text_color_; }
    uint32_t GetBarColor() const { return bar_color_; }
    // The label; the first one makes the bar's font a bold copy of the parent's. Without a
    // label the bar shows its percentage ("33%"), unless the text is switched off.
    void SetWindowText(const QString &text);
    void SetShowText(bool show);
    // The text drawn over the bar now (empty when none is drawn).
    QString ShownText() const;
    QString GetWindowText() const { return text_; }

    // Width in pixels of the filled part for the current position and size.
    int FilledWidth() const;

  protected:
    void paintEvent(QPaintEvent *event) override;

  private:
    // Sets one of the colours, repainting when it changed; the colour it had.
    uint32_t change_color(uint32_t &slot, uint32_t colorref);
    int filled_width(int position) const;

    int lower_ = 0, upper_ = 100, pos_ = 0;
    uint32_t text_color_ = 0x000000;
    uint32_t bar_color_ = 0xFF0000;
    uint32_t bk_color_ = 0xFFFFFF;
    int64_t bar_text_color_ = -1; // -1: the background colour
    QString text_;
    bool show_text_ = true;
    bool font_made_ = false;
};
