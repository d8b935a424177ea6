// CViewCollectiveEditor: the window in which an operator builds one user screen. The screen's
// rectangle (its colour or tiled picture) with live controls in edit mode on it, placed from the
// palette, moved and resized with the mouse (snapped to a 10-pixel grid) or the arrow keys,
// configured, bound to variables, copied, pasted and deleted; the screen itself is renamed,
// resized (its dialog or the dotted strips right of and below it), given a background and its
// users, and saved by its document (CDocCollectiveEditor).
//
// The document owns the screen's data and the controls; the view only the interaction state.
// Mouse and key events of the view and of every control window come through the view's event
// filter: moves and arrow keys are handled at once, button downs, ups and double clicks are
// posted to the view as its own messages (kMsgLButtonDown ... kMsgRButtonDown) with the screen
// point, after the control has had the event.
//
// The geometry steps (grid snapping with its remainders, the handle hit tests, a drag step, a
// key step, the place of a new control) are plain functions below, on rectangles whose right
// and bottom edges are outside them.
//
// Threads: the user-interface thread; the lock guards the background picture.
#pragma once

#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <functional>
#include <mutex>
#include <span>
#include <string>

#include "screens/collective_control.h"
#include "screens/screen_model.h"
#include "ui/message.h"

class CChildFrame;
class CDocCollectiveEditor;
class QLineEdit;
class QMenu;

namespace vqxw {
class doc_template_registry;
} // namespace vqxw

struct screen_edit_rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const screen_edit_rect &) const = default;
};

struct screen_edit_point {
    int x = 0, y = 0;
    bool operator==(const screen_edit_point &) const = default;
};

// The edit modes of the view.
enum screen_edit_mode : int {
    kScreenEditSelect = 0,
    kScreenEditMove = 1,
    kScreenEditLeft = 2,
    kScreenEditRight = 3,
    kScreenEditTop = 4,
    kScreenEditBottom = 5,
    kScreenEditTopLeft = 6,
    kScreenEditBottomLeft = 7,
    kScreenEditTopRight = 8,
    kScreenEditBottomRight = 9,
    kScreenEditAddKnob = 10,
    kScreenEditAddSlide = 11,
    kScreenEditAddButton = 12,
    kScreenEditAddEdit = 13,
    kScreenEditAddGraph = 14,
    kScreenEditAddMeter = 15,
    kScreenEditAddStatic = 16,
    kScreenEditAddHyperlink = 17,
    kScreenEditAddWind = 18,
    kScreenEditScreenWidth = 19,
    kScreenEditScreenHeight = 20,
    kScreenEditScreenBoth = 21,
    kScreenEditPictureDialog = 22,
    kScreenEditColorDialog = 23,
    kScreenEditSizeDialog = 24,
};

// The smallest control and screen sizes the mouse and the keys leave.
constexpr int kScreenEditMinControl = 17;
constexpr int kScreenEditMinScreen = 50;
constexpr int kScreenEditGrid = 10;
constexpr int kScreenEditHandle = 6;

// The screen-resize strip under logical point (x, y) of a width x height screen: 19 the right
// strip, 20 the bottom strip, 21 the corner, 0 none.
int ScreenEditorScreenHandle(int width, int height, int x, int y);
// The mode a left button down at (x, y) inside a control's rectangle w starts: one of the eight
// handles (2 to 9) or the move (1).
int ScreenEditorControlHandle(const screen_edit_rect &w, int x, int y);
// The grid snap of a moved rectangle with the remainders of the drag (x centred, y plain).
void ScreenEditorMoveSnap(screen_edit_rect &r, screen_edit_point &residual);
// The grid snap of one edge coordinate with the remainder of its axis; the snapped value.
int ScreenEditorEdgeSnap(int value, int &residual);
// One drag step of the selected control in mode 1 to 9 to logical point p: r, the anchor and
// the remainders are updated (the edges held inside the screen, the size at least 17 x 17).
void ScreenEditorDragStep(int mode, screen_edit_rect &r, screen_edit_point &anchor,
                          screen_edit_point p, screen_edit_point &residual, bool snap, int width,
                          int height);
// One screen-resize step in mode 19 to 21 (the screen at least 50 x 50).
void ScreenEditorScreenResizeStep(int mode, int &width, int &height, screen_edit_point &anchor,
                                  screen_edit_point p);
// An arrow key on r (dx, dy: -1, 0 or 1 each, one of them 0): a move, or with ctrl a resize of
// the right or bottom edge; shift steps 6 pixels. False, r untouched, when r would leave the
// screen.
bool ScreenEditorKeyStep(screen_edit_rect &r, int dx, int dy, bool shift, bool ctrl, int width,
                         int height);
// The rectangle of a new control of kind centred on (x, y), shifted inside the screen (a
// control larger than the screen starts at its top or left edge).
screen_edit_rect ScreenEditorNewRect(collective_kind kind, int x, int y, int width, int height);
// The kind an add mode places (kOther for any other mode).
collective_kind ScreenEditorAddKind(int mode);

class CViewCollectiveEditor : public vqxw::window<QWidget> {
    Q_OBJECT
  public:
    static constexpr const char *kViewClass = "CViewCollectiveEditor";
    // The view's own messages, the lparam the screen point packed as (y << 16) | x.
    static constexpr unsigned kMsgLButtonDown = 1324;
    static constexpr unsigned kMsgLButtonUp = 1325;
    static constexpr unsigned kMsgLButtonDblClk = 1326;
    static constexpr unsigned kMsgRButtonDown = 1327;
    // The tool bars and the context menus.
    static constexpr unsigned kToolBarEdit = 228;
    static constexpr unsigned kToolBarPalette = 226;
    static constexpr unsigned kMenuControl = 142;
    static constexpr unsigned kMenuBackground = 424;
    // The commands.
    static constexpr unsigned kCmdEdit = 32941;
    static constexpr unsigned kCmdDeleteButton = 32958;
    static constexpr unsigned kCmdPictureButton = 32968;
    static constexpr unsigned kCmdColorButton = 32969;
    static constexpr unsigned kCmdRename = 32970;
    static constexpr unsigned kCmdSizeButton = 32776;
    static constexpr unsigned kCmdGrid = 33000;
    static constexpr unsigned kCmdUsers = 33089;
    static constexpr unsigned kCmdSave = 32956;
    static constexpr unsigned kCmdAddKnob = 32953;
    static constexpr unsigned kCmdAddSlide = 32957;
    static constexpr unsigned kCmdAddMeter = 32955;
    static constexpr unsigned kCmdAddButton = 32974;
    static constexpr unsigned kCmdAddEdit = 32975;
    static constexpr unsigned kCmdAddStatic = 32954;
    static constexpr unsigned kCmdAddWind = 33015;
    static constexpr unsigned kCmdAddGraph = 32976;
    static constexpr unsigned kCmdAddHyperlink = 33061;
    static constexpr unsigned kCmdDelete = 32959;
    static constexpr unsigned kCmdCopy = 32960;
    static constexpr unsigned kCmdVariable = 32963;
    static constexpr unsigned kCmdProperties = 32961;
    static constexpr unsigned kCmdPicture = 32940;
    static constexpr unsigned kCmdColor = 32939;
    static constexpr unsigned kCmdSize = 32980;
    static constexpr unsigned kCmdPaste = 33059;

    explicit CViewCollectiveEditor(CDocCollectiveEditor &document, QWidget *parent = nullptr);
    ~CViewCollectiveEditor() override;

    // Once the view is in its frame (frame may be null: no bars, no controls).
    void OnInitialUpdate(CChildFrame *frame);
    // Every control reads its value (nothing before the initial update).
    void OnUpdate();
    // Runs one of the view's commands as its button or menu item would; false when disabled.
    bool RunCommand(unsigned id);

    // The steps the event filter and the posted messages run, on screen (global) points.
    void OnLButtonDown(QPoint global);
    void OnLButtonUp();
    void OnLButtonDblClk(QPoint global);
    void OnRButtonDown(QPoint global);
    void OnMouseMove(QPoint global, bool left_down);
    // An arrow key (Qt::Key_Left ...); false when it was not an arrow or nothing is selected.
    bool OnArrowKey(int key, Qt::KeyboardModifiers modifiers);

    // The background for one control: mode 0 the picture, 1 the colour, 2 the screen's own.
    void ApplyBackground(CCollectiveControl *control, int mode);
    void ApplyBackgroundToAll();
    void UpdateStatusText();

    int EditMode() const { return mode_; }
    CCollectiveControl *Selected() const { return selected_; }
    CCollectiveControl *Clipboard() const { return clipboard_; }
    bool SnapToGrid() const { return snap_; }
    QPoint PastePoint() const { return QPoint(paste_.x, paste_.y); }
    QWidget *Canvas() const { return canvas_; }
    QLineEdit *FocusBox() const { return focus_box_; }
    CChildFrame *Frame() const { return frame_; }
    CDocCollectiveEditor &Document() const { return document_; }
    bool HasBackgroundPicture() const;
    QString FrameTitle() const;
    // The rectangle of a control's window in logical view coordinates.
    static screen_edit_rect ControlRect(const CCollectiveControl &control);

    // How the view chooses its background (replaced by tests): a picture file (initial: the
    // current one, "" none; "" back for cancel) and a colour (false for cancel).
    static std::function<QString(QWidget *parent, const QString &initial)> choose_picture_file;
    static std::function<bool(QWidget *parent, colorref_t current, colorref_t *chosen)>
        choose_color;
    // How the context menu runs at a screen point (replaced by tests): exec by default.
    static std::function<void(QMenu &menu, QPoint global)> run_context_menu;

    // The screen with its margin (the frame fits itself to it).
    QSize sizeHint() const override;
    // The screen and its margin (the canvas paints them).
    void PaintScreen(QPainter &painter);
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

  private:
    void CreateBars();
    void RegisterCommands();
    void WatchWindow(QWidget *w);
    void SetMode(int mode);
    void UnselectStep();
    bool SelectAt(screen_edit_point p);
    void AddControlAt(screen_edit_point p);
    void Capture(QWidget *w);
    void ReleaseCapture();
    void ResizeCanvas();
    void Modified();
    void OnDelete();
    void OnPaste();
    void OnVariable();
    void OnProperties();
    void RelinkControl(CCollectiveControl &control);
    void OnPicture();
    void OnColor();
    void OnSize();
    void OnRename();
    void OnUsers();
    void LoadPicture();
    void ShowContextMenu(QPoint global);
    screen_edit_point Logical(QPoint global) const;
    int ScreenWidth() const;
    int ScreenHeight() const;

    CDocCollectiveEditor &document_;
    CChildFrame *frame_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *canvas_ = nullptr;
    QLineEdit *focus_box_ = nullptr;
    int mode_ = kScreenEditSelect;
    CCollectiveControl *selected_ = nullptr;
    CCollectiveControl *clipboard_ = nullptr;
    screen_edit_point anchor_;
    screen_edit_point residual_;
    screen_edit_point paste_;
    bool snap_ = true;
    bool initialised_ = false;
    bool background_loaded_ = false;
    Qt::CursorShape cursor_ = Qt::SizeAllCursor;
    QPointer<QWidget> capture_;
    mutable std::mutex lock_;
    QImage background_;
};

// The command ids of the editor, for the folder's registration.
std::span<const unsigned> ScreenEditorCommandIds();
// Gives the editor template ("CViewCollectiveEditor") its factories: the document a
// CDocCollectiveEditor, the view a CViewCollectiveEditor on it, the frame a child frame in the
// application's MDI area, after which the view's initial update runs.
void ScreensSetEditorViewTemplate(vqxw::doc_template_registry &templates);
// The editor's tool bars.
void ScreensRegisterEditorResources();
