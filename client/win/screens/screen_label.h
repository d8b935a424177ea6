// The two text controls of a synoptic screen: the text label (CCollectiveControlStatic) with
// its optional tooltip, and the screen link (CCollectiveControlHyperlink), an underlined text
// that opens another screen of the same site when clicked at run time. Both paint through one
// label window (CScreenLabel); the tooltip is a small frameless top-level window
// (CControlToolTip) shown below its label while the cursor is over it.
//
// Threads: the user-interface thread.
#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "screens/collective_control.h"
#include "ui/slot.h"

class QLabel;
class QTimer;

// Opens the screen of that name of the site (the shell sets it to CApp::OpenScreen); false
// when it opened nothing.
extern vqxw::slot<bool(CSite *site, const QString &screen)> screen_link_open;

// The system colours the labels use.
constexpr colorref_t kLabelWindowText = ScreenRgb(0, 0, 0);
constexpr colorref_t kToolTipInfoBack = ScreenRgb(255, 255, 225);
QColor LabelColor(colorref_t color);

// Alignment bits of a label: one horizontal and one vertical bit.
enum : int {
    LABEL_ALIGN_LEFT = 1,
    LABEL_ALIGN_CENTER = 2,
    LABEL_ALIGN_RIGHT = 4,
    LABEL_ALIGN_TOP = 8,
    LABEL_ALIGN_VCENTER = 16,
    LABEL_ALIGN_BOTTOM = 32,
};
// The alignment after SetLabelAlignment(bits) over present: the given horizontal bit (left
// before centre before right) and vertical bit (bottom before vertical centre before top);
// without a horizontal bit the vertical bit is added to present.
int LabelAlignmentAfter(int present, int bits);
// The Qt text flags of an alignment, and whether the text is drawn as a single line
// (vertical centre and no line break).
int LabelTextFlags(int alignment, const QString &text);
// The alignment of a label attached to a placeholder over present: centred or right-aligned
// text makes the horizontal part centre or right, vertically centred text the vertical part
// vertical centre; the other part stays.
int LabelAlignmentOfPlaceholder(int present, Qt::Alignment placeholder);

// The record's font fields (a height < 0 is the character height in pixels, > 0 the cell
// height, 0 keeps base's; a weight 0 keeps base's) over base, and a font's fields back.
QFont LabelFontFromRecord(const QFont &base, int height, const char *name, bool italic, int weight);
void LabelFontToRecord(const QFont &font, collective_settings_t &settings);

// What the tooltip's timer looks at each tick: the cursor on the screen, the left mouse button
// and the widget holding the keyboard focus.
struct tooltip_input_t {
    QPoint cursor;
    bool left_down = false;
    QWidget *focus = nullptr;
};

class CControlToolTip {
  public:
    static constexpr int kTimerMs = 100;
    static constexpr int kTextMax = 1023;

    CControlToolTip();
    CControlToolTip(const CControlToolTip &) = delete;
    CControlToolTip &operator=(const CControlToolTip &) = delete;
    ~CControlToolTip();

    // Makes the popup (hidden) for owner, a previous one destroyed first, and starts the timer;
    // false when the window cannot be made.
    bool Show(QWidget *owner);
    // Hides and destroys the popup, stops the timer, forgets the owner.
    void Hide();
    // The text (cut to kTextMax characters); with a window, its size follows the text and a
    // visible popup is placed again.
    void SetText(const QString &text);
    const QString &Text() const { return m_text; }
    void SetButtonRequired(bool on) { m_button_required = on; }
    bool ButtonRequired() const { return m_button_required; }

    // One timer tick (the timer calls it every kTimerMs).
    void Tick();
    // Where a tick reads the cursor, the button and the focus (the real ones by default).
    void SetInputSource(std::function<tooltip_input_t()> source) { m_input = std::move(source); }

    QWidget *Window() const { return m_window; }
    QWidget *Owner() const { return m_owner; }
    bool TimerActive() const;
    // The window rectangle's size: text width + 4, text height + 4.
    QSize WindowSize() const { return m_size; }

  private:
    void Place();

    QPointer<QWidget> m_owner;
    QString m_text;
    QSize m_size;
    bool m_button_required = true;
    QPointer<QWidget> m_window;
    std::unique_ptr<QTimer> m_timer;
    std::function<tooltip_input_t()> m_input;
};

// The label window: fills its client area with its background, draws its text in its font,
// colour and alignment, then the control's frames.
class CScreenLabel : public QWidget {
    Q_OBJECT
  public:
    explicit CScreenLabel(QWidget *parent = nullptr);
    ~CScreenLabel() override;
    // A label in place of a form's placeholder (a property dialog's preview): its parent,
    // geometry and place in a layout, its text and its alignment; the placeholder is hidden.
    static CScreenLabel *Attach(QLabel *placeholder);

    // The label text, also the window's title (a title set from outside becomes the text).
    void SetLabelText(const QString &text);
    const QString &LabelText() const { return m_text; }
    void SetLabelFont(const QFont &font);
    QFont GetLabelFont() const { return m_font; }
    void SetLabelBkColor(colorref_t color);
    void SetLabelTextColor(colorref_t color);
    void SetLabelAlignment(int bits);
    int LabelAlignment() const { return m_alignment; }
    void SetLabelBorder(bool on);
    void SetLabelSunken(bool on);
    void SetTooltipText(const QString &text) { m_tooltip.SetText(text); }
    void EnableTooltip(bool on);
    void SetTooltipButtonRequired(bool on) { m_tooltip.SetButtonRequired(on); }
    CControlToolTip &ToolTip() { return m_tooltip; }

    // The colours painted now (the system's while no colour was set).
    QColor PaintedBackground() const;
    QColor PaintedTextColor() const;
    bool HasBorder() const { return m_border; }
    bool IsSunken() const { return m_sunken; }

    // Called on a left-button press, before anything else.
    std::function<void()> on_click;
    // Draws the control's frames over the window's size after the text.
    std::function<void(QPainter &, int, int)> draw_frames;

  protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

  private:
    void UpdateMargins();

    colorref_t m_bk_color = kScreenButtonFace;
    bool m_default_bk = true;
    colorref_t m_text_color = kLabelWindowText;
    bool m_default_text = true;
    int m_alignment = LABEL_ALIGN_LEFT | LABEL_ALIGN_TOP;
    QFont m_font;
    QString m_text;
    bool m_border = false;
    bool m_sunken = false;
    bool m_setting_text = false;
    CControlToolTip m_tooltip;
};

// What both text controls share: their label window.
class CCollectiveControlLabel : public CCollectiveControl {
  public:
    CScreenLabel *Label() const { return m_label; }

  protected:
    // The label window at the record's rectangle, borderless and flat, centred, with the
    // record's text and no button needed for the tooltip; null when it cannot be made.
    CScreenLabel *MakeLabel(QWidget *parent);
    QPointer<CScreenLabel> m_label;
};

class CCollectiveControlStatic : public CCollectiveControlLabel {
  public:
    bool CreateControl(QWidget *parent, const std::string &screen_name, bool edit_mode, bool new_control) override;
    // The record's settings applied as for a stored control (also after an accepted Configure).
    void ApplyRecord();
    // The label's property dialog; on OK the settings are stored and applied.
    void Configure() override;
};

class CCollectiveControlHyperlink : public CCollectiveControlLabel {
  public:
    bool CreateControl(QWidget *parent, const std::string &screen_name, bool edit_mode, bool new_control) override;
    const std::string &TargetScreen() const { return m_target; }
    const std::string &HoldingScreen() const { return m_holder; }
    // The link's property dialog, only for a control of a site; on OK the text, target, font
    // (underlined) and colours are stored and applied, the tooltip disabled.
    void Configure() override;
    // A run-time click: opens the target screen of the control's site; nothing in the editor
    // or without a target.
    void OnClick();

  private:
    std::string m_target;
    std::string m_holder;
};

// Registers both text controls with the factory.
void RegisterScreenLabelControls();
