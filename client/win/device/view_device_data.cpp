// The base of the device views: binding, tool bar, status line and refresh.
#include "device/view_device_data.h"

#include <QAction>
#include <QMdiArea>
#include <QPainter>
#include <QToolBar>

#include <mutex>
#include <system_error>

#include "client/device.h"
#include "common/log.h"
#include "controls/child_frame.h"
#include "controls/error_box.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/device_host.h"
#include "device/view_helpers.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/command.h"
#include "ui/command_ids.h"
#include "ui/doc_template.h"
#include "ui/resources.h"

namespace {

// Carries a device view from creation to its last refresh. The frame factory puts the view into a
// child frame and then calls OnInitialUpdate, which finds that frame among the parents, routes the
// bar's commands to the site, builds the tool bar, lets the model view set itself up and does the
// first refresh. Later refreshes arrive as window messages and take the same OnUpdate path under
// the device lock. Request bits held for the view are remembered with their device's number and
// library object, so that the destructor can return them without using the view's own device
// pointer.
const char kViewLog[] = "devview";

// Tool-bar control and window styles of the device bar.
constexpr unsigned kDeviceToolBarStyle = 0x1900;
constexpr unsigned kDeviceBarStyle = 0x8234;

} // namespace

CViewDeviceData::CViewDeviceData(CDocDevice &document, unsigned dialog_id, QWidget *parent)
    : vqxw::window<QWidget>(parent), document_(document), device_(document.Device()),
      site_(document.Site()), dialog_id_(dialog_id)
{
    background_colour_ = palette().color(QPalette::Button).rgb();
}

CViewDeviceData::~CViewDeviceData()
{
    // Another view may have become the current one since, so the global pointer is cleared only if
    // it still names this view.
    if (DeviceCurrentView() == this)
        DeviceSetCurrentView(nullptr);
    // The bits go back to the device they were held on, when the site still has it: a device
    // list rebuilt meanwhile replaced the device (and the view's pointer to it), and the new
    // one never had them.
    if (request_flags_held_ == 0 || site_ == nullptr)
        return;
    CDeviceGeneric *now = FindDevice(*site_, request_flags_device_, false);
    vqxc::device *library = now != nullptr ? now->LibraryDevice() : nullptr;
    if (library == nullptr || library != request_flags_library_)
        return;
    for (unsigned bit = 0; bit < 32; ++bit)
        if ((request_flags_held_ & (1u << bit)) != 0)
            library->release_request_flag(bit);
}

void CViewDeviceData::HoldRequestFlag(unsigned bit)
{
    vqxc::device *library = device_ != nullptr ? device_->LibraryDevice() : nullptr;
    // The range test must come first, because shifting 1u by 32 or more is undefined. A bit
    // already held is skipped, so each held bit has one hold and the destructor's one release
    // balances it: bit 3 sets mask 0x8, and a second call for bit 3 changes nothing.
    if (bit >= 32 || library == nullptr || (request_flags_held_ & (1u << bit)) != 0)
        return;
    // One library pointer and one device number stand for the whole mask, so bits cannot be spread
    // over two library devices; a request for a second one is ignored.
    if (request_flags_library_ != nullptr && request_flags_library_ != library)
        return;
    library->hold_request_flag(bit);
    request_flags_held_ |= 1u << bit;
    request_flags_library_ = library;
    request_flags_device_ = device_->GetNumber();
}

void CViewDeviceData::SetBackground(unsigned bitmap_id, QRgb colour)
{
    background_ = vqxw::load_bitmap(bitmap_id);
    // Colour 0 keeps the present colour, which is the button face from the constructor until
    // another is set. Opaque black is still possible, since its QRgb has a non-zero alpha byte.
    if (colour != 0)
        background_colour_ = colour;
    has_background_ = !background_.isNull();
    update();
}

bool CViewDeviceData::ToolBarWanted() const
{
    if (!wantsToolBar || device_ == nullptr)
        return false;
    const site_command_row_t *row = device_->GetCommandTable();
    // A row that is neither on the bar nor a default command also asks for a bar, because
    // BuildToolBar may offer such commands through the button for the other commands.
    for (; row != nullptr && row->command != SITE_COMMAND_TABLE_END; ++row)
        if (row->on_tool_bar != 0 || (row->command != 0 && row->is_default == 0))
            return true;
    return false;
}

void CViewDeviceData::BuildToolBar()
{
    if (frame_ == nullptr || site_ == nullptr || site_->Menu() == nullptr || !ToolBarWanted())
        return;
    tool_bar_ = frame_->CreateToolBar(0, kDeviceToolBarStyle, kDeviceBarStyle, 0, 0);
    if (tool_bar_ == nullptr)
        return;
    CSiteMenu &menu = *site_->Menu();
    // The item found below is a plain pointer into the menu's device list, so the lock has to last
    // until the final button is added.
    std::lock_guard<std::recursive_mutex> hold(menu.MenuLock());
    const CSiteDeviceListItem *item = nullptr;
    for (const auto &e : menu.Devices())
        if (e->device.get() == device_)
            item = e.get();
    if (item == nullptr)
        return;
    vqxw::command_target &commands = frame_->Commands();
    bool last_separator = true; // no separator at the start, never two in a row
    bool other_needed = false;
    int other_id = 0;
    const auto add_button = [&](int id, const CSiteMapItem &record) {
        QAction *action = commands.add_action(tool_bar_, static_cast<unsigned>(id), record.caption);
        action->setToolTip(record.caption);
        last_separator = false;
    };
    for (int id : item->ids) {
        const CSiteMapItem *record = menu.FindMenuItem(id);
        if (record == nullptr)
            continue;
        // The record for the other commands is only remembered here. Its button goes last, and
        // only when some non-default command was left off the bar.
        if (record->other_commands != 0) {
            other_id = id;
        } else if (record->command == SITE_CMD_SEPARATOR) {
            // A separator is added only after a button, so the sequence button, separator,
            // separator, button shows a single one.
            if (record->on_tool_bar != 0 && !last_separator) {
                tool_bar_->addSeparator();
                last_separator = true;
            }
        } else if (record->on_tool_bar != 0) {
            add_button(id, *record);
        } else if (record->is_default == 0) {
            other_needed = true;
        }
    }
    if (other_needed && other_id != 0) {
        if (!last_separator)
            tool_bar_->addSeparator();
        add_button(other_id, *menu.FindMenuItem(other_id));
    }
    commands.update_tool_bars();
}

void CViewDeviceData::OnInitialUpdate()
{
    if (initialised_)
        return;
    for (QWidget *w = parentWidget(); w != nullptr && frame_ == nullptr; w = w->parentWidget())
        frame_ = qobject_cast<CChildFrame *>(w);
    if (frame_ != nullptr) {
        frame_->SetRestoreOnActivate(true);
        frame_->CreateColorStatusBar();
        // The device commands of the bar go to the device's site.
        CSite *site = site_;
        // The handlers capture the site pointer and not the view, so they do not depend on the
        // view's lifetime. Without a site they report the command as not handled.
        frame_->Commands().commands().on_range(
            vqxw::ID_DYNAMIC_FIRST, vqxw::ID_DYNAMIC_LAST,
            [site](unsigned id) { return site != nullptr && site->OnCommand(static_cast<int>(id)); },
            [site](vqxw::command_ui &ui) {
                return site != nullptr && site->OnUpdateCommand(static_cast<int>(ui.id()), ui);
            });
        BuildToolBar();
        // This runs even when no bar was built, so an override has to test DeviceToolBar() for
        // null.
        OnToolBarReady();
    }
    if (device_ != nullptr && !InitView()) {
        const QString title = device_->GetDisplayName();
        document_.set_title(title);
        setWindowTitle(title);
        if (frame_ != nullptr)
            frame_->setWindowTitle(title);
    }
    if (frame_ != nullptr)
        frame_->adjustSize();
    // OnUpdate returns at once while this is false, so it is set before the first refresh. It is
    // still false during InitView, which the report view's column layout relies on to reserve room
    // for a scroll bar.
    initialised_ = true;
    OnUpdate();
    DeviceSetCurrentView(this);
}

void CViewDeviceData::OnUpdate()
{
    if (!initialised_ || device_ == nullptr)
        return;
    // The lock is taken outside the try block: if taking it throws, there is nothing to unlock.
    // Once it is held, both ways out release it.
    device_->Lock();
    try {
        const CDeviceState state = device_->GetState();
        // UpdateView is called in a bad state too, with false, so that the model view can react to
        // it. The standard status line is written only when the view did not write its own.
        if (!UpdateView(state.code == DEVICE_STATE_OK) && frame_ != nullptr) {
            const device_status_line_t line = DeviceStatusLine(state);
            frame_->SetStatusLine(line.text, line.error);
        }
    } catch (...) {
        device_->Unlock();
        throw;
    }
    device_->Unlock();
    update();
}

intptr_t CViewDeviceData::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    switch (msg) {
    case vqxw::WM_DATA_CHANGED:
        try {
            OnUpdate();
        } catch (const std::system_error &e) {
            sys_log_print(nullptr, SYS_LOG_ERROR, kViewLog, "device view not refreshed: %s",
                          e.what());
            ShowErrorMessageText(static_cast<uint32_t>(e.code().value()), QString(), this);
        }
        return 0;
    case vqxw::WM_SAVE_VIEW_STATE:
        // The message carries the address of the caller's profile record in lparam, which is
        // filled in place; zero is ignored.
        if (lparam != 0)
            CaptureViewState(*reinterpret_cast<CProfileView::ProfileWnd *>(lparam));
        return 0;
    case vqxw::WM_QUERY_CLOSE_VIEW:
        OnCloseView();
        return 0;
    default:
        return vqxw::window<QWidget>::on_message(msg, wparam, lparam);
    }
}

void CViewDeviceData::ShowDeviceMenu(const QPoint &global)
{
    if (device_ != nullptr)
        device_->ShowCommandMenu(global, false);
}

QString CViewDeviceData::ToolTipText(unsigned id) const
{
    if (site_ == nullptr || site_->Menu() == nullptr)
        return QString();
    const CSiteMapItem *record = site_->Menu()->FindMenuItem(static_cast<int>(id));
    return record != nullptr ? record->caption : QString();
}

void CViewDeviceData::CaptureViewState(CProfileView::ProfileWnd &record) const
{
    record.kind = CProfileView::kDeviceData;
    record.site = site_ != nullptr ? site_->GetName().toStdString() : std::string();
    record.device = device_ != nullptr ? device_->GetName().toStdString() : std::string();
    // The default parameter of -1 is stored as 0xFFFFFFFF.
    record.param1 = static_cast<uint32_t>(viewParam);
    // The command that opens this view again when the profile is applied (no command opens
    // nothing: a saved device view would never come back).
    record.command = DEVICE_CMD_DATA;
    record.keep = 1;
}

void CViewDeviceData::paintEvent(QPaintEvent *event)
{
    if (!has_background_) {
        QWidget::paintEvent(event);
        return;
    }
    QPainter painter(this);
    // The fill covers the whole view first, so the colour shows wherever the scaled picture does
    // not reach. At a scale of 1.25 a picture 400 pixels wide is drawn 500 wide.
    painter.fillRect(rect(), QColor::fromRgb(background_colour_));
    double sx = 1.0, sy = 1.0;
    DeviceDpiScale(&sx, &sy);
    painter.drawPixmap(QRect(0, 0, static_cast<int>(background_.width() * sx),
                             static_cast<int>(background_.height() * sy)),
                       background_);
}

void DeviceViewSetTemplate(vqxw::doc_template &tpl, device_view_maker_t make_view,
                           std::function<QMdiArea *()> area)
{
    tpl.make_document = [] { return std::make_unique<CDocDevice>(); };
    tpl.make_view = [make_view](vqxw::document &doc) -> QWidget * {
        auto *device_doc = dynamic_cast<CDocDevice *>(&doc);
        return device_doc != nullptr && make_view ? make_view(*device_doc) : nullptr;
    };
    tpl.make_frame = [area](vqxw::document &, QWidget *view) -> QWidget * {
        // The area is looked up when a window is opened, not when the template is set up, so the
        // main frame need not exist at registration.
        QMdiArea *mdi = area ? area() : DeviceMdiArea();
        if (mdi == nullptr)
            return nullptr;
        auto *frame = new CChildFrame;
        if (!frame->Create(view, mdi, QRect())) {
            delete frame;
            return nullptr;
        }
        // Create has to come before this, since OnInitialUpdate searches the view's parents for
        // the frame. A system error is logged and shown, but the frame is still returned and the
        // window stays open.
        if (auto *device_view = qobject_cast<CViewDeviceData *>(view)) {
            try {
                device_view->OnInitialUpdate();
            } catch (const std::system_error &e) {
                sys_log_print(nullptr, SYS_LOG_ERROR, kViewLog, "device view not set up: %s",
                              e.what());
                ShowErrorMessageText(static_cast<uint32_t>(e.code().value()), QString(), view);
            }
        }
        return frame;
    };
}

#include "moc_view_device_data.cpp"
