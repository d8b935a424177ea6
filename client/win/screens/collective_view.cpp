/*
 * Shows a synoptic screen as a scrollable canvas with a picture or plain colour behind it and the
 * screen's controls as child widgets. The view reads its data through CCollectiveViewDocument,
 * implemented here by a plain document and by an adapter around CDocCollective. OnInitialUpdate
 * sizes the canvas, creates the controls and then lets OnUpdate refresh them, first directly and
 * later on data-changed messages. The background is applied on the first paint, and its image is
 * guarded by lock_. The template set up at the end builds document, view and frame, and calls
 * OnInitialUpdate once the frame exists.
 */
#include "screens/collective_view.h"

#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPainter>
#include <QToolTip>

#include "common/log.h"
#include "controls/child_frame.h"
#include "logdata/logdata_host.h"
#include "screens/collective_edit.h"
#include "screens/gauge_controls.h"
#include "screens/screen_docs.h"
#include "screens/screen_picture.h"
#include "screens/screens_string_ids.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/var_link.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

constexpr const char *kScreenViewLog = "screens";

// The screen itself: the background painted by the view, the controls as its children.
class collective_canvas : public QWidget {
  public:
    collective_canvas(CViewCollective &view, QWidget *parent) : QWidget(parent), view_(view)
    {
        // Tells Qt not to erase the widget before painting, so PaintScreen has to cover the whole
        // rectangle itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        view_.PaintScreen(p, rect());
    }

  private:
    CViewCollective &view_;
};

} // namespace

// ---- the plain document ------------------------------------------------------------------------

CCollectiveViewScreen::~CCollectiveViewScreen() = default;

// Refuses a null target or an index past the end; otherwise the caller gets a copy to work on, not
// a reference into the stored list.
bool CCollectiveViewScreen::GetStoredControl(size_t index, CCollectiveControlType *out) const
{
    if (out == nullptr || index >= screen.records.size()) return false;
    out->CopyFrom(screen.records[index]);
    return true;
}

CCollectiveControl *CCollectiveViewScreen::CreateControl(QWidget *view, const CCollectiveControlType &record,
                                                         QWidget *focus_window)
{
    auto control = CreateCollectiveControl(site, view, record, false, false, screen.name, focus_window);
    if (!control) return nullptr;
    controls.push_back(std::move(control));
    // The document keeps ownership. The returned pointer survives growth of the vector, because
    // only the unique_ptr elements move, not the controls they point to.
    return controls.back().get();
}

// The list is a snapshot of borrowed pointers, valid while the document keeps its controls.
std::vector<CCollectiveControl *> CCollectiveViewScreen::ViewControls() const
{
    std::vector<CCollectiveControl *> out;
    out.reserve(controls.size());
    for (const auto &c : controls) out.push_back(c.get());
    return out;
}

// ---- the view ----------------------------------------------------------------------------------

CViewCollective::CViewCollective(CCollectiveViewDocument &document, QWidget *parent)
    : vqxw::window<QWidget>(parent), document_(document)
{
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The canvas grows with the viewport, and scroll bars appear once the viewport is smaller than
    // the minimum size set in OnInitialUpdate.
    scroll_->setWidgetResizable(true);
    scroll_->setFocusPolicy(Qt::NoFocus);
    canvas_ = new collective_canvas(*this, scroll_);
    scroll_->setWidget(canvas_);
    // The view takes the focus instead of the scroll area, which gives eventFilter somewhere to
    // move it when Enter leaves a control.
    setFocusPolicy(Qt::StrongFocus);
}

CViewCollective::~CViewCollective()
{
    // Withdraws the registration made at the end of OnInitialUpdate before the object is gone.
    LogDataSetCurrentView(nullptr, this);
}

QWidget *CViewCollective::Canvas() const
{
    return canvas_;
}

bool CViewCollective::HasBackgroundPicture() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return !background_.isNull();
}

void CViewCollective::OnInitialUpdate()
{
    // A zero or negative stored size becomes 1, so a 0 by 300 screen gets a 1 by 300 canvas.
    const int w = std::max(document_.ViewWidth(), 1), h = std::max(document_.ViewHeight(), 1);
    canvas_->setMinimumSize(w, h);
    size_hint_ = QSize(w, h);
    updateGeometry();
    resize(w, h);
    // Set by hand because Qt may hold back the resize event of a widget that is not shown yet.
    scroll_->setGeometry(rect());
    CreateControls();
    // Climbs to the nearest enclosing CChildFrame and adjusts only that one; a view without such a
    // frame just keeps its own title.
    for (QWidget *p = parentWidget(); p != nullptr; p = p->parentWidget()) {
        if (auto *frame = qobject_cast<CChildFrame *>(p)) {
            frame->SetRestoreOnActivate(true);
            frame->setWindowTitle(QString::fromStdString(document_.ViewScreenName()));
            frame->adjustSize();
            break;
        }
    }
    setWindowTitle(QString::fromStdString(document_.ViewScreenName()));
    // The saved placement of the view, when the application keeps one.
    const logdata_pane_host_t host = LogDataPaneHost();
    if (host.restore_placement) host.restore_placement(this);
    // Until this point OnUpdate returns at once, so a data message that arrives during creation
    // does not touch a half-built screen. The direct call then gives the controls their first
    // values.
    ready_ = true;
    OnUpdate();
    LogDataSetCurrentView(this);
}

void CViewCollective::CreateControls()
{
    // Made before the loop, since each control is handed the focus box at creation.
    focus_box_ = CreateCollectiveFocusBox(canvas_, this);
    const size_t count = document_.GetControlCount();
    for (size_t i = 0; i < count; ++i) {
        CCollectiveControlType record;
        // A failed read ends the loop, while a refused record or a failed creation skips just that
        // control.
        if (!document_.GetStoredControl(i, &record)) break;
        if (!RecordAllowed(record)) continue;
        CCollectiveControl *control = document_.CreateControl(canvas_, record, focus_box_);
        if (control == nullptr) continue;
        if (QWidget *w = control->GetControlWindow()) {
            w->installEventFilter(this);
            // Qt delivers key and tool tip events to the inner widget concerned, so the filter is
            // needed on descendants too. Children that a control adds later are not covered by
            // this pass.
            for (QWidget *child : w->findChildren<QWidget *>()) child->installEventFilter(this);
        }
    }
}

// Checks a record's variables against the user's rights; a single refused variable drops the whole
// control. Names have the form site/variable and split at the first slash: "plant/tank/level"
// means variable "tank/level" on site "plant".
bool CViewCollective::RecordAllowed(const CCollectiveControlType &record) const
{
    CSiteList *sites = VarNamesSiteList();
    for (const std::string &name : record.var_names) {
        size_t slash = name.find('/');
        if (slash == std::string::npos || sites == nullptr) continue;
        CSite *site = sites->FindByName(QString::fromStdString(name.substr(0, slash)));
        if (site == nullptr) continue;
        vqxc_vars_t *vars = site->GetVariables();
        if (vars == nullptr) continue;
        std::string own;
        int kind = 0;
        uint32_t owner = 0;
        bool found = false;
        if (LockSiteVariables(vars)) {
            // The entry pointer is used only while the lock is held; the name, kind and owner are
            // taken out for the check after it.
            if (const vqxc::var_entry *v = vqxc_vars_find(vars, name.substr(slash + 1).c_str())) {
                found = true;
                own = v->name;
                kind = v->kind();
                owner = v->owner();
            }
            UnlockSiteVariables(vars);
        }
        // The rights check takes the variables' lock itself: it gets a copy.
        if (found && !site->Config().CheckVariableRights(own.c_str(), kind, owner)) return false;
    }
    return true;
}

void CViewCollective::OnUpdate()
{
    if (!ready_) return;
    for (CCollectiveControl *control : document_.ViewControls()) {
        // A control that cannot refresh now gets an availability check instead of a new value.
        if (control->CanRefresh()) {
            control->UpdateValue();
            control->RefreshInfoText();
        } else {
            control->CheckAvailability();
        }
    }
}

void CViewCollective::ApplyBackground()
{
    // Raised first because the update() below schedules another paint, and PaintScreen would
    // otherwise apply the background again on each one.
    background_applied_ = true;
    if (document_.ViewBackgroundMode() == 0) {
        LoadBackgroundPicture();
    } else {
        {
            // The inner block releases the lock before the controls are called.
            std::lock_guard<std::mutex> hold(lock_);
            background_ = QImage();
        }
        const colorref_t color = document_.ViewColor();
        for (CCollectiveControl *control : document_.ViewControls()) control->SetBackgroundColor(color);
    }
    canvas_->update();
}

bool CViewCollective::TryLoadPicture()
{
    // The file is read outside the lock, so painting does not wait for the disk. A failed read
    // leaves the current picture in place.
    QImage picture = LoadPictureFile(document_.ViewPicturePath());
    if (picture.isNull()) return false;
    std::lock_guard<std::mutex> hold(lock_);
    background_ = std::move(picture);
    return true;
}

void CViewCollective::LoadBackgroundPicture()
{
    // No path means no picture: nothing is retried or reported, and the canvas keeps its plain
    // fill.
    if (document_.ViewPicturePath().empty()) return;
    if (TryLoadPicture()) {
        GivePictureToControls();
        return;
    }
    // One more attempt a little later (the file may still be being written).
    set_timer(kTimerPictureRetry, kPictureRetryMs);
}

void CViewCollective::on_timer(unsigned id)
{
    if (id != kTimerPictureRetry) {
        vqxw::window<QWidget>::on_timer(id);
        return;
    }
    // Stopping the timer first makes this a single retry, even if a message box opened by
    // PictureFailed keeps events running.
    kill_timer(kTimerPictureRetry);
    if (!TryLoadPicture()) PictureFailed();
    // Runs after a failure too: the image is then null and the controls are told there is no
    // picture.
    GivePictureToControls();
    canvas_->update();
}

void CViewCollective::PictureFailed()
{
    {
        // The lock must be released before the message box below. The box lets the canvas repaint,
        // and PaintScreen takes the same non-recursive mutex.
        std::lock_guard<std::mutex> hold(lock_);
        background_ = QImage();
    }
    const std::string path = document_.ViewPicturePath();
    sys_log_print(nullptr, SYS_LOG_NOTICE, kScreenViewLog, "background picture not read: %s", path.c_str());
    // The QWidget:: prefix is needed because the base class template is itself named window, and
    // that name would be found first. In preview mode the log entry is the only report.
    auto *host = dynamic_cast<CChildFrameHost *>(QWidget::window());
    if (host != nullptr && host->IsInPreviewMode()) return;
    vqxw::message_box(this, vqxw::format_string(vqxw::IDS_SCREEN_BACKGROUND_FAILED, path), QString(), vqxw::MB_OK);
}

// Passes the address of background_ itself, or null without a picture. The lock is held during the
// calls, so SetBackgroundPicture must not call back into a method that takes it, such as
// HasBackgroundPicture.
void CViewCollective::GivePictureToControls()
{
    std::lock_guard<std::mutex> hold(lock_);
    const QImage *picture = background_.isNull() ? nullptr : &background_;
    for (CCollectiveControl *control : document_.ViewControls()) control->SetBackgroundPicture(picture);
}

void CViewCollective::PaintScreen(QPainter &p, const QRect &area)
{
    // Done before the lock below is taken, because ApplyBackground locks the same mutex. By the
    // first paint of an initialised view the controls exist and can receive the background.
    if (!background_applied_) ApplyBackground();
    // This fill stays visible wherever no picture is drawn over it.
    p.fillRect(area, ScreenQColor(kScreenButtonFace));
    if (document_.ViewBackgroundMode() == 0) {
        std::lock_guard<std::mutex> hold(lock_);
        DrawTiledBitmap(p, background_, area);
    } else {
        p.fillRect(area, ScreenQColor(document_.ViewColor()));
    }
}

// Returns the first match in document order, so with duplicate ids the later controls are not
// reached.
CCollectiveControl *CViewCollective::FindControl(int control_id) const
{
    for (CCollectiveControl *control : document_.ViewControls())
        if (control->Record().control_id == control_id) return control;
    return nullptr;
}

// The search starts at the widget itself and climbs its parents; a null widget or one outside a
// view gives null.
CViewCollective *CViewCollective::OfControlWindow(QWidget *w)
{
    for (QWidget *p = w; p != nullptr; p = p->parentWidget())
        if (auto *view = qobject_cast<CViewCollective *>(p)) return view;
    return nullptr;
}

void CViewCollective::OnGaugeClick(int control_id)
{
    CCollectiveControl *control = FindControl(control_id);
    // A click steps a control only when its var_control_mode is 1 and its kind is button; an
    // unknown id is ignored.
    if (control == nullptr || control->Record().var_control_mode != 1 ||
        control->Record().Kind() != collective_kind::kButton)
        return;
    if (auto *gauge = dynamic_cast<CCollectiveGaugeControl *>(control)) gauge->ClickStep();
}

void CViewCollective::OnGaugeTrack(int control_id, double value, bool finish)
{
    CCollectiveControl *control = FindControl(control_id);
    // Unlike a click, tracking is not limited to buttons: any gauge control with var_control_mode
    // 1 takes the value.
    if (control == nullptr || control->Record().var_control_mode != 1) return;
    if (auto *gauge = dynamic_cast<CCollectiveGaugeControl *>(control)) gauge->TrackStep(value, finish);
}

// Expects the control's own window, not a widget inside it; eventFilter climbs to that level
// first. Static texts and hyperlinks are passed over, and an empty result means no tip.
QString CViewCollective::ToolTipText(const QWidget *w) const
{
    if (w == nullptr) return QString();
    for (CCollectiveControl *control : document_.ViewControls()) {
        const collective_kind kind = control->Record().Kind();
        if (kind == collective_kind::kStatic || kind == collective_kind::kHyperlink) continue;
        if (control->GetControlWindow() != w) continue;
        // At most 79 characters are shown: a text of 100 loses its last 21, a shorter one passes
        // whole.
        return QString::fromStdString(control->GetInfoText()).left(79);
    }
    return QString();
}

void CViewCollective::CaptureViewState(CProfileView::ProfileWnd &record) const
{
    record.kind = CProfileView::kScreen;
    CSite *site = document_.ViewSite();
    // A view without a site is recorded with an empty site name.
    record.site = site != nullptr ? site->GetName().toStdString() : std::string();
    record.name = document_.ViewScreenName();
    record.keep = 1;
}

intptr_t CViewCollective::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    switch (msg) {
    case vqxw::WM_DATA_CHANGED:
        OnUpdate();
        return 0;
    case vqxw::WM_SAVE_VIEW_STATE:
        // The sender passes the address of a ProfileWnd in lparam, which must stay valid for the
        // call; zero is ignored.
        if (lparam != 0) CaptureViewState(*reinterpret_cast<CProfileView::ProfileWnd *>(lparam));
        return 0;
    default:
        return vqxw::window<QWidget>::on_message(msg, wparam, lparam);
    }
}

bool CViewCollective::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter leaves the control (a value field being typed in sends its value).
            setFocus(Qt::OtherFocusReason);
            return true;
        }
    } else if (event->type() == QEvent::ToolTip) {
        // The event may come from a widget inside a control, so this climbs to the direct child of
        // the canvas. If there is none, w ends up null, the text is empty and a shown tip is
        // hidden.
        auto *w = qobject_cast<QWidget *>(watched);
        while (w != nullptr && w->parentWidget() != canvas_) w = w->parentWidget();
        const QString text = ToolTipText(w);
        auto *help = static_cast<QHelpEvent *>(event);
        if (text.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), text, w);
        // Handled even without a text, which keeps the widget from showing a tip of its own.
        return true;
    }
    return vqxw::window<QWidget>::eventFilter(watched, event);
}

void CViewCollective::resizeEvent(QResizeEvent *event)
{
    vqxw::window<QWidget>::resizeEvent(event);
    // The scroll area is in no layout, so it has to follow the view's size here.
    scroll_->setGeometry(rect());
}

namespace {

// The runtime document as the view reads it.
class collective_runtime_document : public CCollectiveViewDocument {
  public:
    explicit collective_runtime_document(CDocCollective &doc) : doc_(doc) {}
    CSite *ViewSite() const override { return doc_.GetSite(); }
    std::string ViewScreenName() const override { return doc_.screen_name; }
    int ViewWidth() const override { return doc_.width; }
    int ViewHeight() const override { return doc_.height; }
    int ViewBackgroundMode() const override { return doc_.background_mode; }
    colorref_t ViewColor() const override { return doc_.color; }
    std::string ViewPicturePath() const override { return doc_.picture_path; }
    size_t GetControlCount() const override { return doc_.GetControlCount(); }
    bool GetStoredControl(size_t index, CCollectiveControlType *out) const override
    {
        return doc_.GetStoredControl(index, out);
    }
    CCollectiveControl *CreateControl(QWidget *view, const CCollectiveControlType &record,
                                      QWidget *focus_window) override
    {
        // The runtime document creates and keeps the control; the view gets a borrowed pointer.
        return doc_.CreateControl(view, record, focus_window);
    }
    std::vector<CCollectiveControl *> ViewControls() const override
    {
        std::vector<CCollectiveControl *> out;
        for (const auto &c : doc_.Controls()) out.push_back(c.get());
        return out;
    }

  private:
    // A reference only, so the runtime document must outlive the adapter and the view that uses
    // it.
    CDocCollective &doc_;
};

} // namespace

CViewCollective *CViewCollective::ForDocument(CDocCollective &document)
{
    auto reader = std::make_unique<collective_runtime_document>(document);
    auto *view = new CViewCollective(*reader);
    // The view already refers to the adapter from its constructor. Moving the unique_ptr transfers
    // ownership without moving the object, so that reference stays valid.
    view->owned_document_ = std::move(reader);
    return view;
}

void ScreensSetRuntimeViewTemplate(vqxw::doc_template_registry &templates)
{
    vqxw::doc_template *tpl = templates.find_template(QLatin1String(CViewCollective::kViewClass));
    // Without a registered template for this view class nothing is set up.
    if (tpl == nullptr) return;
    tpl->make_document = [] { return std::make_unique<CDocCollective>(); };
    tpl->make_view = [](vqxw::document &doc) -> QWidget * {
        auto *screen = dynamic_cast<CDocCollective *>(&doc);
        // A document of another type gives no view.
        return screen != nullptr ? CViewCollective::ForDocument(*screen) : nullptr;
    };
    tpl->make_frame = [](vqxw::document &, QWidget *view) -> QWidget * {
        CChildFrame *frame = LogDataChildFrame(view);
        if (frame == nullptr) return nullptr;
        // Must come after LogDataChildFrame has put the view in its frame, because OnInitialUpdate
        // searches the parents for that frame to set its title and size.
        if (auto *screen_view = qobject_cast<CViewCollective *>(view)) screen_view->OnInitialUpdate();
        return frame;
    };
}

#include "moc_collective_view.cpp"
