// CViewDeviceData: the base of every window that shows one device's live data. It binds the
// view to the device of its document (CDocDevice), builds the device's tool bar in the view's
// child frame from the commands the site registered for the device, writes the device state
// into the frame's coloured status line, and refreshes on every data change of the site
// (WM_DATA_CHANGED) under the device lock: the model view's UpdateView copies the values of the
// current-data record while the poll thread cannot replace it.
//
// A model view derives from it, adds its controls and fills them in UpdateView. A document
// without a device (a number the site does not have) gives an empty form with no tool bar that
// never refreshes.
//
// A device-lock failure during a refresh started by a message is logged and shown once in the
// error box; it never leaves the message handler.
//
// Threads: user-interface thread only.
#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

#include "controls/profile_view.h"
#include "ui/message.h"

class CChildFrame;
class CDeviceGeneric;
class CDocDevice;
class CSite;
class QMdiArea;
class QToolBar;
namespace vqxc {
class device;
}
namespace vqxw {
class doc_template;
}

class CViewDeviceData : public vqxw::window<QWidget> {
    Q_OBJECT
public:
    CViewDeviceData(CDocDevice &document, unsigned dialog_id, QWidget *parent = nullptr);
    ~CViewDeviceData() override;

    // The background picture (a bitmap resource) and its colour (0: the button face).
    void SetBackground(unsigned bitmap_id, QRgb colour);

    // Once the view is in its child frame: status line, tool bar, InitView, title, first
    // refresh.
    void OnInitialUpdate();
    // The refresh (nothing before OnInitialUpdate): UpdateView and the status line under the
    // device lock. A lock failure throws std::system_error.
    void OnUpdate();

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

    // The device's popup menu (all its registered commands) at a global position.
    void ShowDeviceMenu(const QPoint &global);
    // The tip of a tool-bar button: the caption of its command's record ("" when none).
    QString ToolTipText(unsigned id) const;
    // The window record of a view profile: a device view of this site and device.
    void CaptureViewState(CProfileView::ProfileWnd &record) const;

    CDeviceGeneric *Device() const { return device_; }
    CSite *Site() const { return site_; }
    CDocDevice &Document() const { return document_; }
    CChildFrame *Frame() const { return frame_; }
    QToolBar *DeviceToolBar() const { return tool_bar_; }
    unsigned DialogId() const { return dialog_id_; }
    bool Initialised() const { return initialised_; }

    // While the view lives, bit of its device's site-data request word is held: the server
    // then reads what the view shows beyond the basic record (vqxc::device::request_flags).
    void HoldRequestFlag(unsigned bit);

    // The parameter word saved in view profiles; the device tool bar is built (default on).
    int viewParam = -1;
    bool wantsToolBar = true;

protected:
    // Once from OnInitialUpdate after the tool bar exists: true when the view set its own
    // title.
    virtual bool InitView() { return false; }
    // Fills the controls from the device's records, the device lock held: true when the view
    // wrote the status line itself.
    virtual bool UpdateView(bool device_ok)
    {
        (void)device_ok;
        return false;
    }
    // The frame is closing.
    virtual void OnCloseView() {}
    // The set-up has made the device tool bar (null when none is wanted): the report views add
    // their filter box there.
    virtual void OnToolBarReady() {}

    void paintEvent(QPaintEvent *event) override;

private:
    void BuildToolBar();
    bool ToolBarWanted() const;

    CDocDevice &document_;
    CDeviceGeneric *device_ = nullptr;
    CSite *site_ = nullptr;
    unsigned dialog_id_ = 0;
    bool has_background_ = false;
    QPixmap background_;
    QRgb background_colour_ = 0;
    bool initialised_ = false;
    CChildFrame *frame_ = nullptr;
    QToolBar *tool_bar_ = nullptr;
    uint32_t request_flags_held_ = 0;
    vqxc::device *request_flags_library_ = nullptr; // where they are held, by device number
    int request_flags_device_ = 0;
};

// Gives a device view's template its factories: the document is a CDocDevice, the view the
// model's (made by make_view), the frame a CChildFrame (controls/child_frame.h) in the MDI
// area of area() (none given: the host's, the main frame's; device_host.h), after which the
// view's OnInitialUpdate runs.
using device_view_maker_t = std::function<CViewDeviceData *(CDocDevice &document)>;
void DeviceViewSetTemplate(vqxw::doc_template &tpl, device_view_maker_t make_view,
                           std::function<QMdiArea *()> area = {});
