// XStatusBar: the owner-drawn status bar with panes that carry their own colours, weight and
// style; a pane is a label drawn by the bar. The bar passes mouse presses on to its parent
// window (in the parent's coordinates), which decides what a click on a pane does.
//
// Colours are the system's RGB values (0x00BBGGRR: 255 is red). User-interface thread only.
#pragma once

#include <QStatusBar>
#include <cstdint>
#include <vector>

class QLabel;

class XPaneInfo {
public:
    explicit XPaneInfo(QLabel *label);

    // Text and background colour; a background of -1 is half the brightness of the menu colour.
    void SetColors(int64_t text_colour, int64_t background_colour);
    // Stores the pane style; 0x800000 puts a progress bar into the pane.
    void SetStyle(uint32_t flags) { style_ = flags; }
    uint32_t GetStyle() const { return style_; }
    // Font weight 400 normal, 700 bold.
    void SetWeight(int weight);
    void SetText(const QString &text);
    QString GetText() const;
    QLabel *label() const { return label_; }

    // The colour of a system RGB value.
    static QColor ColorOf(int64_t rgb);

private:
    QLabel *label_;
    uint32_t style_ = 0;
};

class XStatusBar : public QStatusBar {
public:
    static constexpr int kId = 59393;

    explicit XStatusBar(QWidget *parent = nullptr);
    ~XStatusBar() override;

    // Creates the panes, one per indicator, the first stretching as given (0: fixed).
    // On failure shows "Błąd przy tworzeniu paska statusu" and returns false.
    bool CreateBar(QWidget *parent, const unsigned *indicators, int count, int first_stretch);
    // The pane record; an index out of range throws std::out_of_range.
    XPaneInfo &GetPane(int index);
    int PaneCount() const { return static_cast<int>(panes_.size()); }
    // The pane under a point of the bar, or -1.
    int HitTestPane(const QPoint &point) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::vector<XPaneInfo> panes_;
};
