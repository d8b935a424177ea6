#include "controls/dock_bar.h"

#include <QMainWindow>

int cool_bar_docked_size(int old_size, int delta, int frame_extent) {
    long long size = static_cast<long long>(old_size) + delta;
    const long long most = static_cast<long long>(old_size) + (frame_extent > 0 ? frame_extent : 0);
    if (size > most) size = most;
    if (size < CCoolDialogBar::kMinSize) size = CCoolDialogBar::kMinSize;
    return static_cast<int>(size);
}

CCoolDialogBar::CCoolDialogBar(const QString &title, QWidget *parent) : QDockWidget(title, parent) {
    setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setMinimumSize(kMinSize, kMinSize);
}

bool CCoolDialogBar::Create(QMainWindow *frame, QWidget *panel, Qt::DockWidgetArea area) {
    if (frame == nullptr || panel == nullptr) return false;
    frame_ = frame;
    setParent(frame);
    setWidget(panel);
    const QSize size = panel->sizeHint().expandedTo(panel->size());
    docked_width_ = size.width() + kEdge + kBorderGap;
    docked_height_ = size.height() + kEdge + kBorderGap;
    frame->addDockWidget(area, this);
    const bool vertical = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    frame->resizeDocks({this}, {vertical ? docked_width_ : docked_height_},
                       vertical ? Qt::Horizontal : Qt::Vertical);
    return true;
}

void CCoolDialogBar::ResizeByEdge(int delta) {
    if (frame_ == nullptr || isFloating()) return;
    const Qt::DockWidgetArea area = frame_->dockWidgetArea(this);
    const bool vertical = area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea;
    if (vertical) {
        docked_width_ = cool_bar_docked_size(docked_width_, delta, frame_->width());
        frame_->resizeDocks({this}, {docked_width_}, Qt::Horizontal);
    } else {
        docked_height_ = cool_bar_docked_size(docked_height_, delta, frame_->height());
        frame_->resizeDocks({this}, {docked_height_}, Qt::Vertical);
    }
}

#include "moc_dock_bar.cpp"
