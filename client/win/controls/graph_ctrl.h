// The graph control's window: CGraphCtrl is the chart of CGraphModel (graph_model.h) on a
// QWidget with a horizontal scroll bar. It paints the cached picture (a pixmap drawn again when
// the model is dirty) through CMemDCLocal, with the cross-hair over it; it passes the mouse, the
// wheel and the keys to the model and shows the cursors of the mouse modes (423 zoom in, 424
// zoom out, 425 axis drag: drawn here).
//
// Threads: the user-interface thread.
#pragma once

#include <QMenu>
#include <QPixmap>
#include <QScrollBar>
#include <QWidget>
#include <functional>

#include "controls/graph_model.h"

// The cursors 423 (magnifier with plus), 424 (magnifier with minus), 425 (vertical move).
QCursor graph_cursor(int id);

class CGraphCtrl : public QWidget, public CGraphModel {
    Q_OBJECT
public:
    explicit CGraphCtrl(QWidget *parent = nullptr);
    ~CGraphCtrl() override;

    void Invalidate() override;
    void PostToUi(std::function<void()> task) override;
    void PumpMessages() override;
    void ShowWorkerError(const std::string &text) override;
    void ShowIntegrityWarning() override;
    void Repaint() override { update(); }
    void RecalcLayoutNow() override;
    // The chart's rectangle (the window without its scroll bar).
    vqxw::draw_rect ChartRect() const;
    QScrollBar *ScrollBar() const { return m_bar; }
    // The cached picture of the last full drawing (null before the first paint).
    const QPixmap &CachedPicture() const { return m_cache; }
    // The cursor id of the effective mode (0 the arrow).
    int CursorId() const;
    // Shows the context menu at a point of the window: the chart takes the focus, the cursor
    // moves there, the chosen command runs.
    void ShowContextMenu(const QPoint &at);
    // Runs a built menu at a screen position and answers the chosen command id (0 none); by
    // default the menu's own exec. Tests put their choice here.
    std::function<unsigned(QMenu &, const QPoint &)> menu_runner;

protected:
    void ApplyScrollBar(const scroll_info &bar) override;
    void SetScrollPos(int32_t pos) override;

    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void on_bar_action(int action);
    void update_cursor();

    QScrollBar *m_bar = nullptr;
    QPixmap m_cache;
    uint32_t m_paintedFg = 0;
};
