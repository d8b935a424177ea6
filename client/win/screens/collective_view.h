// CViewCollective: one synoptic screen at run time. The screen's background (a tiled picture or
// a plain colour) with its controls on it, in a scrolled area; the controls are refreshed with
// the site's data on every data change (WM_DATA_CHANGED) and, in control mode, write their
// variables: value fields by themselves; the gauges' operator actions come to the view
// (OnGaugeClick, OnGaugeTrack), which lets the first control of the action's control_id write.
//
// The view works on what its document gives (CCollectiveViewDocument): the screen's settings
// and records, and the controls it makes and owns. Any control kind registered with the
// factory is shown.
//
// A drag of a gauge keeps at most one write in flight (the control's CGaugeWriteThrottle): a
// tracking step that comes while a write is out (a nested event loop) only remembers its
// value, the newest of them is sent when the write returns, and the value at the end of the
// drag is always sent.
//
// Threads: the user-interface thread; the lock guards the background picture.
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "controls/profile_view.h"
#include "screens/collective_control.h"
#include "ui/message.h"

class CDocCollective;
class CSite;

// What the runtime view needs of its document.
class CCollectiveViewDocument {
  public:
    virtual ~CCollectiveViewDocument() = default;
    virtual CSite *ViewSite() const = 0;
    virtual std::string ViewScreenName() const = 0;
    virtual int ViewWidth() const = 0;
    virtual int ViewHeight() const = 0;
    // 0: the picture tiled, 1: the colour.
    virtual int ViewBackgroundMode() const = 0;
    virtual colorref_t ViewColor() const = 0;
    // The full local path of the picture; "" without one.
    virtual std::string ViewPicturePath() const = 0;
    virtual size_t GetControlCount() const = 0;
    virtual bool GetStoredControl(size_t index, CCollectiveControlType *out) const = 0;
    // Makes the control of record on view (a runtime control); the document keeps it. Null when
    // it was not made.
    virtual CCollectiveControl *CreateControl(QWidget *view, const CCollectiveControlType &record,
                                              QWidget *focus_window) = 0;
    // The controls made, in order.
    virtual std::vector<CCollectiveControl *> ViewControls() const = 0;
};

// A plain document of one screen: its settings and records, and the controls made from them
// (deleted with it).
class CCollectiveViewScreen : public CCollectiveViewDocument {
  public:
    CCollectiveViewScreen() = default;
    ~CCollectiveViewScreen() override;
    CSite *ViewSite() const override { return site; }
    std::string ViewScreenName() const override { return screen.name; }
    int ViewWidth() const override { return screen.width; }
    int ViewHeight() const override { return screen.height; }
    int ViewBackgroundMode() const override { return screen.background_mode; }
    colorref_t ViewColor() const override { return screen.color; }
    std::string ViewPicturePath() const override { return picture_path; }
    size_t GetControlCount() const override { return screen.records.size(); }
    bool GetStoredControl(size_t index, CCollectiveControlType *out) const override;
    CCollectiveControl *CreateControl(QWidget *view, const CCollectiveControlType &record,
                                      QWidget *focus_window) override;
    std::vector<CCollectiveControl *> ViewControls() const override;

    CSite *site = nullptr;
    CCollectiveScreen screen;
    std::string picture_path;
    std::vector<std::unique_ptr<CCollectiveControl>> controls;
};

class CViewCollective : public vqxw::window<QWidget> {
    Q_OBJECT
  public:
    static constexpr const char *kViewClass = "CViewCollective";
    // The timer of the second attempt at the background picture.
    static constexpr unsigned kTimerPictureRetry = 301;
    static constexpr unsigned kPictureRetryMs = 500;

    explicit CViewCollective(CCollectiveViewDocument &document, QWidget *parent = nullptr);
    ~CViewCollective() override;
    // The view of a runtime screen document (the view keeps what it reads the document through).
    static CViewCollective *ForDocument(CDocCollective &document);

    // Once the view is in its frame: its size, the controls, the title, the first refresh.
    void OnInitialUpdate();
    // The refresh: every control that may show its variable again is updated, the others
    // checked for their variable (nothing before OnInitialUpdate).
    void OnUpdate();
    // The background, once before the first paint (the picture's second attempt comes later).
    void ApplyBackground();

    // The runtime view a control's window is on (null: none), for the control kinds whose
    // operator actions reach the view (the gauges' click and tracking).
    static CViewCollective *OfControlWindow(QWidget *w);
    // A gauge clicked: a switch in control mode writes its value_on when it now shows on, else
    // its value_off.
    void OnGaugeClick(int control_id);
    // A gauge moved to value (control mode): written unless the control shows it already; at
    // the finish always; at most one write of the control in flight.
    void OnGaugeTrack(int control_id, double value, bool finish);
    // The info text of the control whose window is w, at most 79 characters; "" for none.
    QString ToolTipText(const QWidget *w) const;
    void CaptureViewState(CProfileView::ProfileWnd &record) const;

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;
    void on_timer(unsigned id) override;

    // The screen's size (the frame fits itself to it).
    QSize sizeHint() const override { return size_hint_; }

    QWidget *Canvas() const;
    QLineEdit *FocusBox() const { return focus_box_; }
    QScrollArea *ScrollArea() const { return scroll_; }
    bool Ready() const { return ready_; }
    bool BackgroundApplied() const { return background_applied_; }
    bool HasBackgroundPicture() const;
    CCollectiveViewDocument &Document() const { return document_; }

    // The canvas paints the screen (public for the canvas).
    void PaintScreen(QPainter &painter, const QRect &area);

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void CreateControls();
    bool RecordAllowed(const CCollectiveControlType &record) const;
    // One attempt at the picture; false when it could not be read.
    bool TryLoadPicture();
    void LoadBackgroundPicture();
    void PictureFailed();
    void GivePictureToControls();
    CCollectiveControl *FindControl(int control_id) const;

    CCollectiveViewDocument &document_;
    QScrollArea *scroll_ = nullptr;
    QWidget *canvas_ = nullptr;
    QLineEdit *focus_box_ = nullptr;
    mutable std::mutex lock_;
    QImage background_;
    QSize size_hint_{400, 400};
    bool background_applied_ = false;
    bool ready_ = false;
    std::unique_ptr<CCollectiveViewDocument> owned_document_;
};

namespace vqxw {
class doc_template_registry;
} // namespace vqxw
// Gives the runtime screen template ("CViewCollective") its factories: the document a
// CDocCollective, the view a CViewCollective on it, the frame a child frame in the
// application's MDI area, after which the view's initial update runs.
void ScreensSetRuntimeViewTemplate(vqxw::doc_template_registry &templates);
