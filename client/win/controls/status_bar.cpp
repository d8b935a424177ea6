#include "controls/status_bar.h"

#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <stdexcept>

XPaneInfo::XPaneInfo(QLabel *label) : label_(label) {}

QColor XPaneInfo::ColorOf(int64_t rgb)
{
    const auto v = static_cast<uint32_t>(rgb);
    return QColor(static_cast<int>(v & 0xff), static_cast<int>((v >> 8) & 0xff),
                  static_cast<int>((v >> 16) & 0xff));
}

void XPaneInfo::SetColors(int64_t text_colour, int64_t background_colour)
{
    QPalette pal = label_->palette();
    pal.setColor(QPalette::WindowText, ColorOf(text_colour));
    QColor bk;
    if (background_colour == -1) {
        const QColor menu = QApplication::palette().color(QPalette::Window);
        bk = QColor(menu.red() / 2, menu.green() / 2, menu.blue() / 2);
    } else {
        bk = ColorOf(background_colour);
    }
    pal.setColor(QPalette::Window, bk);
    label_->setPalette(pal);
    label_->update();
}

void XPaneInfo::SetWeight(int weight)
{
    QFont f = label_->font();
    f.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    label_->setFont(f);
}

void XPaneInfo::SetText(const QString &text) { label_->setText(text); }

QString XPaneInfo::GetText() const { return label_->text(); }

XStatusBar::XStatusBar(QWidget *parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("XStatusBar"));
    setSizeGripEnabled(true);
}

XStatusBar::~XStatusBar() = default;

bool XStatusBar::CreateBar(QWidget *parent, const unsigned *indicators, int count, int first_stretch)
{
    if (count <= 0 || indicators == nullptr) {
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_MAINFRM_STATUS_BAR_FAILED), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    if (parent != nullptr && parentWidget() != parent)
        setParent(parent);
    for (int i = 0; i < count; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("pane%1").arg(indicators[i]));
        label->setAutoFillBackground(false);
        addWidget(label, i == 0 ? first_stretch : 0);
        panes_.emplace_back(label);
    }
    return true;
}

XPaneInfo &XStatusBar::GetPane(int index)
{
    if (index < 0 || index >= PaneCount())
        throw std::out_of_range("status bar pane index");
    return panes_[static_cast<size_t>(index)];
}

int XStatusBar::HitTestPane(const QPoint &point) const
{
    for (int i = 0; i < PaneCount(); ++i) {
        const QLabel *label = panes_[static_cast<size_t>(i)].label();
        if (label->geometry().contains(point))
            return i;
    }
    return -1;
}

void XStatusBar::mousePressEvent(QMouseEvent *event)
{
    QWidget *parent = parentWidget();
    if (parent == nullptr) {
        QStatusBar::mousePressEvent(event);
        return;
    }
    const QPointF at = mapTo(parent, event->position().toPoint());
    QMouseEvent forwarded(event->type(), at, event->globalPosition(), event->button(), event->buttons(),
                          event->modifiers());
    QCoreApplication::sendEvent(parent, &forwarded);
    event->accept();
}
