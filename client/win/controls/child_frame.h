// CChildFrame: the frame of every document window (device views, logged-data views, site
// views, editors), a child window of the main frame's MDI area that overlaps the others.
//
// Inside the frame, top to bottom: up to two tool bars, the view, and the status lines: a
// plain one (one pane) and/or a coloured one (one bold pane whose text turns red for
// errors; device views show their state there). Views make the bars they need when they are
// set up. The frame may keep a minimum size and may restore itself from maximised when it is
// activated again.
//
// Closing asks the view first: a view that answers WM_QUERY_CLOSE_VIEW with nonzero keeps
// the frame open. Activation links the frame with the main frame's menus: outside preview
// mode the frame's menu (the application's main menu unless it has its own) is the one in
// use, then the main frame rebuilds its site menus; in preview mode no menu is installed.
// The main frame is the window of the MDI area when it is a CChildFrameHost (the
// application's main frame is one); commands the frame does not know go to it.
//
// User-interface thread only. The frame deletes itself when it closes (its view goes with
// it, and a document with its last view).
#pragma once

#include "controls/view_frame.h"
#include "ui/command.h"
#include "ui/message.h"

#include <QMdiSubWindow>
#include <QPixmap>
#include <QRect>
#include <array>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMdiArea;
class QStatusBar;
class QToolBar;
class QVBoxLayout;
class XStatusBar;

// What a child frame asks of the main window its MDI area belongs to.
class CChildFrameHost {
public:
    // Runs a command; false when nobody handles it.
    virtual bool OnCommand(int id) = 0;
    // The action of a command of the main window's menus or tool bar, or null.
    virtual QAction *CommandAction(int id) const = 0;
    // In preview mode the main window shows no menu.
    virtual bool IsInPreviewMode() const = 0;
    // A frame was activated: the main window rebuilds its site menus.
    virtual void RebuildSiteMenus() = 0;

protected:
    ~CChildFrameHost() = default;
};

class CChildFrame : public vqxw::window<QMdiSubWindow>, public CViewFrame {
    Q_OBJECT
public:
    // The standard ids of a frame's bars.
    static constexpr unsigned kStatusBarId = 59393;
    static constexpr unsigned kToolBarId = 59392;
    // The application's main menu, which a frame without a menu of its own takes.
    static constexpr unsigned kMainMenu = 216;
    // Bar styles the views use: tool-bar control styles and the bar's alignment.
    static constexpr unsigned kTbStyleFlat = 0x0800;
    static constexpr unsigned kTbStyleList = 0x1000; // text beside the image
    static constexpr unsigned kCbrsTooltips = 0x0010;
    static constexpr unsigned kCbrsAlignBottom = 0x8000;
    // Width of one button image in a tool bar's bitmap.
    static constexpr int kButtonImageWidth = 16;

    explicit CChildFrame(QWidget *parent = nullptr);
    ~CChildFrame() override;

    // The stored child-window rectangle of the application (while a view profile is being
    // applied); when it gives one, that rectangle replaces the one asked for in Create.
    using stored_rect_fn = std::function<std::optional<QRect>()>;
    static void SetStoredRectSource(stored_rect_fn source);

    // Puts the view into the frame, the frame into the MDI area at `rect` (or the stored
    // rectangle) and shows it. False when there is no view or area. The frame's caption is
    // the view's own (views set their captions; no document name is added).
    bool Create(QWidget *view, QMdiArea *area, const QRect &rect);
    QWidget *View() const { return view_; }

    QStatusBar *CreateStatusBar() override;
    XStatusBar *CreateColorStatusBar();
    // A tool bar in slot `index` (0 or 1), with its buttons from a tool-bar resource (id 0:
    // none) and its images from a bitmap (id 0: none). Null for another index or a slot in use.
    QToolBar *CreateToolBar(unsigned resource_id, unsigned control_style, unsigned window_style,
                            int index, unsigned bitmap_id) override;
    QToolBar *ToolBar(int index) const;
    QStatusBar *StatusBar() const { return status_bar_; }
    XStatusBar *ColorStatusBar() const { return color_status_bar_; }

    void SetStatusText(const QString &text) override;
    QString StatusText() const;
    // The coloured line: red text for an error, black otherwise.
    void SetStatusLine(const QString &text, bool error);
    // The coloured line's text and whether it shows an error.
    QString StatusLineText() const;
    bool StatusLineError() const { return status_line_error_; }

    void SetMinTrackSize(int width, int height);
    bool HasMinTrackSize() const { return min_size_set_; }
    void SetRestoreOnActivate(bool flag) { restore_on_activate_ = flag; }
    bool RestoreOnActivate() const { return restore_on_activate_; }

    // The frame's own menu (0: none yet, the main menu is taken on activation).
    void SetSharedMenu(unsigned menu) { shared_menu_ = menu; }
    unsigned SharedMenu() const { return shared_menu_; }

    // The frame's commands (its bars' buttons): the view registers its handlers here; a
    // command the frame does not know goes to the main frame.
    vqxw::command_target &Commands() override { return commands_; }

    // The rectangle the frame has when shown normally, also while it is maximised or
    // minimised (Qt keeps no normal geometry for child widgets).
    QRect NormalRect() const;

    // Activation (also called by the MDI area's activation change).
    void OnMDIActivate(bool active);
    // The main frame this frame belongs to, or null.
    CChildFrameHost *MainFrame() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    // The view's caption becomes the frame's.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ApplyMinSize();

    bool status_line_error_ = false;
    QWidget *inner_ = nullptr;
    QVBoxLayout *layout_ = nullptr;
    QWidget *view_ = nullptr;
    std::array<QToolBar *, 2> tool_bars_{};
    std::array<QPixmap, 2> bitmaps_;
    QStatusBar *status_bar_ = nullptr;
    QLabel *status_pane_ = nullptr;
    XStatusBar *color_status_bar_ = nullptr;
    bool restore_on_activate_ = false;
    QRect normal_rect_; // the geometry before the frame was last maximised or minimised
    bool min_size_set_ = false;
    int min_width_ = 0;
    int min_height_ = 0;
    unsigned shared_menu_ = 0;
    vqxw::command_map main_frame_commands_;
    vqxw::command_target commands_;
};
