/*
 * Replaces the attached control's font with a reweighted copy; QPointer turns null when the
 * control is deleted, so SetBold then returns false.
 */
#include "controls/wnd_attr.h"

#include <QFont>

bool CWndAttr::AttachControl(QWidget *control) {
    control_ = control;
    return control != nullptr;
}

bool CWndAttr::SetBold(bool bold) {
    if (control_ == nullptr) return false;
    QFont f = control_->font();
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    control_->setFont(f);
    return true;
}
