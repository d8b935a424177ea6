/*
 * Small stateless helpers that set up page controls and convert or check text. The control
 * pointers passed in are used without a null check, except in SrvCfgSetBold, which leaves that to
 * AttachControl.
 */
#include "srvcfg/config_page_util.h"

#include <QAbstractButton>
#include <QRadioButton>
#include <QWidget>

#include "controls/wnd_attr.h"

void SrvCfgSetBold(QWidget *control)
{
    CWndAttr attr;
    if (attr.AttachControl(control))
        attr.SetBold(true);
}

void SrvCfgSetRadio(const std::vector<QRadioButton *> &group, int index)
{
    // Auto-exclusive buttons cannot all be cleared: each is freed while it is set.
    for (size_t i = 0; i < group.size(); ++i) {
        group[i]->setAutoExclusive(false);
        group[i]->setChecked(static_cast<int>(i) == index);
        group[i]->setAutoExclusive(true);
    }
}

int SrvCfgRadio(const std::vector<QRadioButton *> &group)
{
    // SrvCfgSetRadio with index -1 clears the whole group, and this then returns -1 again.
    for (size_t i = 0; i < group.size(); ++i)
        if (group[i]->isChecked())
            return static_cast<int>(i);
    return -1;
}

void SrvCfgEnable(std::initializer_list<QWidget *> controls, bool on)
{
    for (QWidget *w : controls)
        w->setEnabled(on);
}

std::string SrvCfgUtf8(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // The explicit length keeps any embedded zero characters.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool SrvCfgIsDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    // Only ASCII digits pass: "007" does, "-5" and " 5" do not. Length is not limited, so a later
    // conversion must still check the range.
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}
