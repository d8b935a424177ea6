// CWndAttr: shows a dialog control's text in bold (as a rule the static text that titles a page
// or a group). It takes over nothing but the font: SetBold gives the control a copy of the font
// it uses at that moment with only the weight changed (700 bold, 400 normal), so the face, size
// and style of the dialog's font stay. The control stays its owner's: CWndAttr never deletes it.
#pragma once

#include <QPointer>
#include <QWidget>

class CWndAttr {
  public:
    CWndAttr() = default;
    CWndAttr(const CWndAttr &) = delete;
    CWndAttr &operator=(const CWndAttr &) = delete;

    // Binds the control (null binds nothing); true when one is bound.
    bool AttachControl(QWidget *control);
    QWidget *Control() const { return control_; }
    // The control's current font with the weight 700 (bold) or 400; false without a control.
    bool SetBold(bool bold);

  private:
    QPointer<QWidget> control_;
};
