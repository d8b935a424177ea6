// CCollectiveControlEdit: the value field of a synoptic screen. It shows the value of one site
// variable as text (optionally followed by its unit) in its colours and font; up to four binary
// variables switch its background to their special colours while they are on. In run mode, when
// the record allows writing (var_control_mode 1), a click puts it into input mode: the operator
// types a number and Enter or leaving the field sends it.
//
// Only a text the operator edited that is wholly a number ("," taken as the decimal point) is
// written; anything else (no edit, " ---", "abc", "12abc") restores the shown value and writes
// nothing.
//
// Threads: the user-interface thread.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <string>

#include "screens/collective_control.h"

class CCollectiveControlEdit;

// The number an operator typed: "," read as ".", blanks around it allowed, nothing else after
// or before it; false for an empty text, a text that is not wholly a number or a number that is
// not finite.
bool ParseScreenEditInput(const std::string &text, double *value);

// The slot (0-3) whose special colour the background takes at second t when the slots in on[]
// are on: the ((t mod n) + 1)-th slot that is on, in slot order; -1 when none is on.
int ScreenEditAlarmSlot(const bool on[4], uint64_t t);

// A colour of the screen file as Qt's.
QColor ScreenQColor(colorref_t color);

// The field's window.
class CCollectiveEditWidget : public QLineEdit {
  public:
    explicit CCollectiveEditWidget(CCollectiveControlEdit &control, QWidget *parent);

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

  private:
    CCollectiveControlEdit &control_;
};

class CCollectiveControlEdit : public CCollectiveControl {
  public:
    CCollectiveControlEdit();
    ~CCollectiveControlEdit() override;

    bool CreateControl(QWidget *parent, const std::string &screen_name, bool edit_mode, bool new_control) override;
    void UpdateValue() override;
    // The field's property dialog over the settings and the variables of the enabled slots; on
    // OK the settings are stored and applied, and var_names keeps its first name followed by
    // the variable of every enabled slot in slot order.
    void Configure() override;

    void SetValueText(const std::string &value_text, const std::string &unit_text, bool no_value);
    void SetShowUnit(bool on);
    void SetCurrentBkColor(colorref_t color);
    void SetNormalBkColor(colorref_t color);
    void SetSpecialColor(int slot, colorref_t color);
    void SetSpecialEnabled(int slot, bool on);
    void SetTextColor(colorref_t color);
    void SetInputColor(colorref_t color);
    // The font of the record's fields: height (negative: pixels of the character, positive: of
    // the cell), face name, italic, weight (100-900).
    void SetValueFont(int height, const char *name, bool italic, int weight);
    // Ends input mode and writes the typed value when it is one (see the file's comment); with
    // move_focus the focus goes to the screen view's focus window.
    void CommitInput(bool move_focus);

    // Whether a click may start input mode: run mode and var_control_mode 1.
    bool CanInput() const;
    bool InInputMode() const { return m_input_mode; }
    colorref_t CurrentBkColor() const { return m_current_bk; }
    const std::string &ShownText() const { return m_shown_text; }
    CCollectiveEditWidget *Widget() const { return m_widget; }

  private:
    friend class CCollectiveEditWidget;
    void StartInput();
    void ApplyWindowText();
    void ApplyColors();
    void RestoreShownText();

    CCollectiveEditWidget *m_widget = nullptr; // owned as the control's window
    bool m_input_mode = false;
    std::string m_value_text;
    std::string m_unit_text;
    bool m_shown_no_value = true;
    bool m_show_unit = false;
    std::string m_shown_text; // the window text last set by the field
    colorref_t m_current_bk = 0;
    colorref_t m_special[4] = {ScreenRgb(255, 0, 0), ScreenRgb(204, 0, 0), ScreenRgb(0, 128, 204), ScreenRgb(0, 0, 255)};
    colorref_t m_normal_bk = 0;
    colorref_t m_text_color = ScreenRgb(255, 255, 0);
    colorref_t m_input_color = ScreenRgb(0, 255, 0);
    bool m_special_enabled[4] = {};
    bool m_special_on[4] = {};
};

// Registers the value field's class with the control factory (the folder's registration).
void ScreensRegisterEdit();
