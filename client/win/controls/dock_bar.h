// CCoolDialogBar: the resizable docking bar that holds a panel (the main frame's navigation
// panel): docked at any edge of its frame or floating, with close and float buttons, a
// double-click on its title toggling docking, and resized by the edge that faces the frame's
// interior. Qt's dock tracks the resize; the bar keeps it within its bounds: at least 32 pixels,
// at most the old size plus the frame's extent in that direction. The docked size is the
// panel's size plus the 6-pixel edge and the 3-pixel border gap; the gripper is 20 deep.
//
// User-interface thread only.
#pragma once

#include <QDockWidget>

class QMainWindow;

// A new docked size after the edge moved by delta towards the frame's interior.
int cool_bar_docked_size(int old_size, int delta, int frame_extent);

class CCoolDialogBar : public QDockWidget {
    Q_OBJECT
  public:
    static constexpr int kMinSize = 32;
    static constexpr int kEdge = 6;
    static constexpr int kBorderGap = 3;
    static constexpr int kGripper = 20;

    explicit CCoolDialogBar(const QString &title, QWidget *parent = nullptr);
    // Puts the panel into the bar and docks it at the area of the frame.
    bool Create(QMainWindow *frame, QWidget *panel, Qt::DockWidgetArea area = Qt::LeftDockWidgetArea);
    // Docked width at the left or right, height at the top or bottom.
    int DockedWidth() const { return docked_width_; }
    int DockedHeight() const { return docked_height_; }
    // Applies an edge drag of delta pixels towards the interior to the docked size.
    void ResizeByEdge(int delta);
    void ToggleDocking() { setFloating(!isFloating()); }

  private:
    QMainWindow *frame_ = nullptr;
    int docked_width_ = 200, docked_height_ = 200;
};
