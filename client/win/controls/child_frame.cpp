/*
 * Arranges bars, a view and status lines in one MDI sub-window and passes commands it cannot
 * handle itself to the main window. The constructor lays out a top and a bottom group; Create puts
 * the view between them, and bars can be added before or after that because they look the groups
 * up as first and last item. Window state changes drive the remembered normal rectangle and the
 * activation work on the main window's menus. A close request is put to the view before Qt handles
 * it.
 */
#include "controls/child_frame.h"
#include "controls/tool_bar_ex.h"

#include "controls/status_bar.h"
#include "ui/resources.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>
#include <climits>

#include "common/log.h"

namespace {

CChildFrame::stored_rect_fn &child_frame_stored_rect()
{
    static CChildFrame::stored_rect_fn source;
    return source;
}

} // namespace

void CChildFrame::SetStoredRectSource(stored_rect_fn source)
{
    // An empty function removes the source, and Create then uses the rectangle it is given.
    child_frame_stored_rect() = std::move(source);
}

CChildFrame::CChildFrame(QWidget *parent) : window(parent)
{
    // An accepted close deletes the frame and the widgets below it, so callers must not keep
    // pointers to the frame or its bars past a close.
    setAttribute(Qt::WA_DeleteOnClose);
    inner_ = new QWidget;
    layout_ = new QVBoxLayout(inner_);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    auto *top = new QVBoxLayout;
    top->setSpacing(0);
    auto *bottom = new QVBoxLayout;
    bottom->setSpacing(0);
    layout_->addLayout(top);
    layout_->addLayout(bottom);
    setWidget(inner_);

    // Commands the frame does not know go to the main frame.
    main_frame_commands_.on_range(
        0, UINT_MAX,
        [this](unsigned id) {
            // Looked up at each call, since the frame has no main window until Create puts it into
            // an area; until then the command counts as not handled.
            CChildFrameHost *main = MainFrame();
            return main != nullptr && main->OnCommand(static_cast<int>(id));
        },
        [this](vqxw::command_ui &ui) {
            CChildFrameHost *main = MainFrame();
            if (main == nullptr) return false;
            const QAction *a = main->CommandAction(static_cast<int>(ui.id()));
            if (a == nullptr) {
                // Not one of its menu items (a site's or device's command): the main frame
                // decides when it runs.
                ui.enable(true);
                return true;
            }
            ui.enable(a->isEnabled());
            if (a->isCheckable()) ui.set_check(a->isChecked() ? 1 : 0);
            return true;
        });
    commands_.set_route([this] {
        // The frame's own map is listed first: the fallback map covers every id from 0 to
        // UINT_MAX, so ahead of it the view's handlers would not get their turn.
        return std::vector<const vqxw::command_map *>{&commands_.commands(), &main_frame_commands_};
    });

    connect(this, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates old_state, Qt::WindowStates new_state) {
                // Only a flip of the active bit counts. Maximising an active frame changes the
                // state too, but must not rebuild the menus.
                const bool was = old_state.testFlag(Qt::WindowActive);
                const bool is = new_state.testFlag(Qt::WindowActive);
                if (was != is) OnMDIActivate(is);
            });
}

CChildFrame::~CChildFrame()
{
    // The sub-window's own end still changes its state: this frame's part is gone by then.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
}

bool CChildFrame::Create(QWidget *view, QMdiArea *area, const QRect &rect)
{
    // A frame takes one view for its whole life: a second Create is refused and leaves the first
    // view in place.
    if (view == nullptr || area == nullptr || view_ != nullptr) {
        sys_log_print(nullptr, SYS_LOG_ERROR, "vqxcwin", "child frame without a view or an area");
        return false;
    }
    view_ = view;
    // The filter sees later caption changes only, so the present caption is copied separately on
    // the next line.
    view->installEventFilter(this);
    if (!view->windowTitle().isEmpty()) setWindowTitle(view->windowTitle());
    // Between the top bars and the bottom bars, taking the free height.
    layout_->insertWidget(1, view, 1);
    QRect place = rect;
    if (const auto &source = child_frame_stored_rect()) {
        if (const std::optional<QRect> stored = source()) place = *stored;
    }
    // The frame joins the area before it gets its geometry, because a child's rectangle counts
    // from its parent. An invalid rectangle (width or height of zero or less) leaves the placing
    // to the area.
    area->addSubWindow(this);
    if (place.isValid()) setGeometry(place);
    show();
    return true;
}

QRect CChildFrame::NormalRect() const
{
    // While maximised or minimised, geometry() gives that state's size, so the rectangle recorded
    // by event() is preferred; without a recorded one the current geometry has to do.
    if ((isMaximized() || isMinimized()) && normal_rect_.isValid()) return normal_rect_;
    return geometry();
}

bool CChildFrame::event(QEvent *event)
{
    // The state has changed already, the geometry not yet (the sub-window's own handling of
    // the event changes it): a frame leaving its normal state still has its normal rectangle.
    // The sub-window's own notices of the states it sets itself (overrides) are not the
    // frame leaving its normal state.
    if (event->type() == QEvent::WindowStateChange &&
        !static_cast<QWindowStateChangeEvent *>(event)->isOverride()) {
        const Qt::WindowStates old = static_cast<QWindowStateChangeEvent *>(event)->oldState();
        const Qt::WindowStates away = Qt::WindowMaximized | Qt::WindowMinimized;
        // Normal to maximised records the geometry. Maximised to minimised does not, as the old
        // state already has one of the two bits; otherwise the maximised size would replace the
        // normal rectangle.
        if (!(old & away) && (windowState() & away)) normal_rect_ = geometry();
    }
    return vqxw::window<QMdiSubWindow>::event(event);
}

CChildFrameHost *CChildFrame::MainFrame() const
{
    QMdiArea *area = mdiArea();
    // Null also when the area's top-level window is not a CChildFrameHost, so callers test the
    // result.
    return area != nullptr ? dynamic_cast<CChildFrameHost *>(area->window()) : nullptr;
}

QStatusBar *CChildFrame::CreateStatusBar()
{
    if (status_bar_ != nullptr) return status_bar_;
    auto *bar = new QStatusBar(inner_);
    bar->setObjectName(QStringLiteral("status%1").arg(kStatusBarId));
    bar->setSizeGripEnabled(true);
    status_pane_ = new QLabel(bar);
    bar->addWidget(status_pane_, 1);
    // The bottom group is the last item at any time: index 1 while there is no view, index 2 once
    // Create has inserted it.
    static_cast<QVBoxLayout *>(layout_->itemAt(layout_->count() - 1)->layout())->addWidget(bar);
    status_bar_ = bar;
    return bar;
}

XStatusBar *CChildFrame::CreateColorStatusBar()
{
    if (color_status_bar_ != nullptr) return color_status_bar_;
    auto *bar = new XStatusBar(inner_);
    const unsigned indicators[] = {0};
    // The member is set only after CreateBar has succeeded. On failure the new bar is deleted at
    // once, and a later call can try again.
    if (!bar->CreateBar(inner_, indicators, 1, 1)) {
        delete bar;
        return nullptr;
    }
    bar->GetPane(0).SetWeight(700);
    static_cast<QVBoxLayout *>(layout_->itemAt(layout_->count() - 1)->layout())->addWidget(bar);
    bar->update();
    color_status_bar_ = bar;
    return bar;
}

QToolBar *CChildFrame::CreateToolBar(unsigned resource_id, unsigned control_style,
                                     unsigned window_style, int index, unsigned bitmap_id)
{
    if (index < 0 || index >= static_cast<int>(tool_bars_.size())) return nullptr;
    if (tool_bars_[static_cast<size_t>(index)] != nullptr) {
        sys_log_print(nullptr, SYS_LOG_ERROR, "vqxcwin", "child frame: tool bar %d made twice", index);
        return nullptr;
    }
    if (resource_id != 0 && !vqxw::has_tool_bar(resource_id)) {
        sys_log_print(nullptr, SYS_LOG_ERROR, "vqxcwin", "tool bar %u is not known", resource_id);
        return nullptr;
    }
    auto *bar = new CToolBarEx(inner_);
    bar->setObjectName(QStringLiteral("toolbar%1").arg(index));
    bar->setProperty("vqxw_id", kToolBarId);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle((control_style & kTbStyleList) != 0 ? Qt::ToolButtonTextBesideIcon
                                                                 : Qt::ToolButtonIconOnly);
    if (resource_id != 0) {
        for (unsigned id : vqxw::tool_bar_buttons(resource_id)) {
            if (id == 0) bar->addSeparator();
            else commands_.add_action(bar, id, QString());
        }
    }
    if (bitmap_id != 0) {
        QPixmap &well = bitmaps_[static_cast<size_t>(index)];
        well = vqxw::load_bitmap(bitmap_id);
        const std::vector<QPixmap> images = vqxw::split_image_well(well, kButtonImageWidth);
        size_t next = 0;
        for (QAction *a : bar->actions()) {
            // Separators use up no image: for button, separator, button, images 0 and 1 go to the
            // first and third action. With fewer images than buttons, the remaining buttons get no
            // icon here.
            if (a->isSeparator()) continue;
            if (next >= images.size()) break;
            a->setIcon(QIcon(images[next++]));
        }
    }
    commands_.watch_tool_bar(bar);
    commands_.update_tool_bars();
    if ((window_style & kCbrsAlignBottom) != 0) {
        // Inserted at the front, so a bottom tool bar sits above the status lines whichever was
        // made first.
        static_cast<QVBoxLayout *>(layout_->itemAt(layout_->count() - 1)->layout())->insertWidget(0, bar);
    } else {
        static_cast<QVBoxLayout *>(layout_->itemAt(0)->layout())->addWidget(bar);
    }
    // The slot is filled last, so a call refused for an unknown resource leaves it free for
    // another try.
    tool_bars_[static_cast<size_t>(index)] = bar;
    return bar;
}

QToolBar *CChildFrame::ToolBar(int index) const
{
    if (index < 0 || index >= static_cast<int>(tool_bars_.size())) return nullptr;
    return tool_bars_[static_cast<size_t>(index)];
}

void CChildFrame::SetStatusText(const QString &text)
{
    if (status_pane_ != nullptr) status_pane_->setText(text);
}

QString CChildFrame::StatusText() const
{
    return status_pane_ != nullptr ? status_pane_->text() : QString();
}

void CChildFrame::SetStatusLine(const QString &text, bool error)
{
    // Without the coloured bar the whole call is dropped, the error flag included.
    if (color_status_bar_ == nullptr) return;
    XPaneInfo &pane = color_status_bar_->GetPane(0);
    // The text in red or black on the pane's own background (the text in the background's
    // colour would not be read).
    pane.SetTextColors(error ? 0x0000FFu : 0u, -1);
    color_status_bar_->update();
    pane.SetText(text);
    status_line_error_ = error;
}

QString CChildFrame::StatusLineText() const
{
    return color_status_bar_ != nullptr ? color_status_bar_->GetPane(0).GetText() : QString();
}

void CChildFrame::SetMinTrackSize(int width, int height)
{
    min_width_ = width;
    min_height_ = height;
    min_size_set_ = true;
    ApplyMinSize();
}

void CChildFrame::ApplyMinSize()
{
    // A negative size counts as 0, which sets no limit: -5 by 300 gives a minimum height only.
    if (min_size_set_) setMinimumSize(std::max(0, min_width_), std::max(0, min_height_));
}

void CChildFrame::OnMDIActivate(bool active)
{
    CChildFrameHost *main = MainFrame();
    // This runs on deactivation too. A 0 left by preview mode becomes the main menu at the next
    // change, unless the test below finds preview mode still on and sets it back.
    if (shared_menu_ == 0) shared_menu_ = kMainMenu;
    // In preview mode the main frame shows no menu: the frame installs none either.
    if (main != nullptr && main->IsInPreviewMode()) shared_menu_ = 0;
    if (main != nullptr) main->RebuildSiteMenus();
    if (active && restore_on_activate_ && isMaximized()) showNormal();
}

bool CChildFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view_ && event->type() == QEvent::WindowTitleChange)
        setWindowTitle(view_->windowTitle());
    return QMdiSubWindow::eventFilter(watched, event);
}

void CChildFrame::closeEvent(QCloseEvent *event)
{
    // An ignored close keeps the frame and its view alive, since WA_DeleteOnClose acts on an
    // accepted close only. A frame without a view closes unasked.
    if (view_ != nullptr && vqxw::send_message(view_, vqxw::WM_QUERY_CLOSE_VIEW) != 0) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}

#include "moc_child_frame.cpp"
