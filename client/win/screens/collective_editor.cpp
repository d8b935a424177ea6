/*
 * Runs the window in which a synoptic screen is laid out: controls are added, dragged, resized,
 * copied and deleted, and the screen's size, background, name and users are changed. eventFilter
 * catches the input of the canvas and the controls; left and right button events are posted back
 * to the view and arrive in on_message, while moves and keys are handled at once. mode_ decides
 * what a press or a move means, and the free ScreenEditor functions compute rectangles without
 * touching a widget. Results go into the document and its controls. The commands work only after
 * OnInitialUpdate has received the frame and built its bars.
 */
#include "screens/collective_editor.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolTip>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <array>

#include "controls/child_frame.h"
#include "logdata/logdata_host.h"
#include "screens/collective_edit.h"
#include "screens/screen_docs.h"
#include "screens/screen_editor_hooks.h"
#include "screens/screen_list.h"
#include "screens/screen_picture.h"
#include "screens/screens_string_ids.h"
#include "site/site.h"
#include "common/sys/file.h"
#include "ui/command.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "ui/strings.h"

// The name, size and users commands are greyed while their slot is not available, and RunCommand
// refuses a greyed command, so OnRename, OnSize and OnUsers call the slots without testing them
// again.
vqxw::slot<bool(QWidget *, std::string &, bool)> screen_name_dialog{"screen_name_dialog"};
// The two numbers go in as the current size and come back as the wanted one; OnSize takes them
// only on true and when both are above zero.
vqxw::slot<bool(QWidget *, int &, int &)> screen_size_dialog{"screen_size_dialog"};
vqxw::slot<bool(QWidget *, CSite *, const std::string &, std::vector<std::string> &)>
    screen_users_dialog{"screen_users_dialog"};

namespace {

using V = CViewCollectiveEditor;

// The system's button-shadow colour (the margin round the screen and its dotted band).
const QColor kScreditShadow(160, 160, 160);

// The commands of the palette, their add modes and status texts, in the palette's order.
struct scredit_palette_row {
    unsigned command;
    // The mode must lie between kScreenEditAddKnob and kScreenEditAddWind: SetMode, OnLButtonDown
    // and OnMouseMove recognise an add mode by that range, not by this table.
    int mode;
    // Shown by UpdateStatusText for as long as the mode lasts.
    unsigned status;
};
// A further kind of control needs a row here, a button in ScreensRegisterEditorResources, a case
// in ScreenEditorAddKind and scredit_type_name, and one in ScreenEditorNewRect unless 100 by 20
// suits it.
constexpr scredit_palette_row kScreditPalette[] = {
    {V::kCmdAddKnob, kScreenEditAddKnob, vqxw::IDS_SCREDIT_MODE_KNOB},
    {V::kCmdAddSlide, kScreenEditAddSlide, vqxw::IDS_SCREDIT_MODE_SLIDE},
    {V::kCmdAddMeter, kScreenEditAddMeter, vqxw::IDS_SCREDIT_MODE_METER},
    {V::kCmdAddButton, kScreenEditAddButton, vqxw::IDS_SCREDIT_MODE_BUTTON},
    {V::kCmdAddEdit, kScreenEditAddEdit, vqxw::IDS_SCREDIT_MODE_EDIT},
    {V::kCmdAddStatic, kScreenEditAddStatic, vqxw::IDS_SCREDIT_MODE_STATIC},
    {V::kCmdAddWind, kScreenEditAddWind, vqxw::IDS_SCREDIT_MODE_WIND},
    {V::kCmdAddGraph, kScreenEditAddGraph, vqxw::IDS_SCREDIT_MODE_GRAPH},
    {V::kCmdAddHyperlink, kScreenEditAddHyperlink, vqxw::IDS_SCREDIT_MODE_HYPERLINK},
};

// The buttons of the edit bar with their labels.
struct scredit_label_row {
    unsigned command;
    // CreateBars looks the action up by its command and puts this text on it, so a row whose
    // command is not on the edit bar changes nothing.
    unsigned label;
};
constexpr scredit_label_row kScreditLabels[] = {
    {V::kCmdEdit, vqxw::IDS_SCREDIT_LABEL_EDIT},
    {V::kCmdDeleteButton, vqxw::IDS_SCREDIT_LABEL_DELETE},
    {V::kCmdPictureButton, vqxw::IDS_SCREDIT_LABEL_PICTURE},
    {V::kCmdColorButton, vqxw::IDS_SCREDIT_LABEL_COLOR},
    {V::kCmdRename, vqxw::IDS_SCREDIT_LABEL_RENAME},
    {V::kCmdSizeButton, vqxw::IDS_SCREDIT_LABEL_SIZE},
    {V::kCmdGrid, vqxw::IDS_SCREDIT_LABEL_GRID},
    {V::kCmdUsers, vqxw::IDS_SCREDIT_LABEL_USERS},
    {V::kCmdSave, vqxw::IDS_SCREDIT_LABEL_SAVE},
};

// The list is kept in step with RegisterCommands and the tool bars by hand; a command added there
// does not appear here by itself.
constexpr unsigned kScreditCommandIds[] = {
    V::kCmdEdit,      V::kCmdDeleteButton, V::kCmdPictureButton, V::kCmdColorButton,
    V::kCmdRename,    V::kCmdSizeButton,   V::kCmdGrid,          V::kCmdUsers,
    V::kCmdSave,      V::kCmdAddKnob,      V::kCmdAddSlide,      V::kCmdAddMeter,
    V::kCmdAddButton, V::kCmdAddEdit,      V::kCmdAddStatic,     V::kCmdAddWind,
    V::kCmdAddGraph,  V::kCmdAddHyperlink, V::kCmdDelete,        V::kCmdCopy,
    V::kCmdVariable,  V::kCmdProperties,   V::kCmdPicture,       V::kCmdColor,
    V::kCmdSize,      V::kCmdPaste,
};

// A command's string holds its prompt and its tip with a line feed between them: from "Saves the
// screen", line feed, "Save" this takes "Save". Without a line feed the tip is empty.
QString scredit_tip(unsigned command) {
    return vqxw::load_string(command).section(QLatin1Char('\n'), 1, 1);
}
// The part before the line feed, or the whole string when it has none.
QString scredit_prompt(unsigned command) {
    return vqxw::load_string(command).section(QLatin1Char('\n'), 0, 0);
}

// Packs a screen position into one message parameter, x in the low 16 bits and y in the high 16.
// The masks keep a negative x from spilling into y's half: x = -5 is stored as 0xFFFB.
intptr_t scredit_pack(QPoint global) {
    return static_cast<intptr_t>((static_cast<uint32_t>(global.y() & 0xFFFF) << 16) |
                                 static_cast<uint32_t>(global.x() & 0xFFFF));
}
// Reverses scredit_pack. The casts to int16_t bring the sign back, 0xFFFB becoming -5, which
// matters on a monitor left of or above the primary one. Coordinates outside -32768 to 32767 would
// not survive the trip.
QPoint scredit_unpack(intptr_t lparam) {
    const auto v = static_cast<uint32_t>(lparam);
    return QPoint(static_cast<int16_t>(v & 0xFFFF), static_cast<int16_t>(v >> 16));
}

// The remainder of a truncating division, its sign the dividend's.
int scredit_centred(int v) {
    // Distance from the nearest grid line, negative when that line lies ahead. Taking a grid of 10
    // as an example, 23 gives 3 and 27 gives -3, so subtracting the result yields 20 and 30.
    return ((v + 5) % kScreenEditGrid) - 5;
}

// The screen with its margin: the view paints it, the controls are its children.
class scredit_canvas : public QWidget {
  public:
    scredit_canvas(CViewCollectiveEditor &view, QWidget *parent) : QWidget(parent), view_(view) {
        // Qt does not clear the canvas before painting with this attribute, so PaintScreen has to
        // cover the whole of it, the margin included.
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Moves are wanted without a pressed button too, because OnMouseMove changes the cursor
        // over the handles.
        setMouseTracking(true);
    }

  protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        view_.PaintScreen(p);
    }

  private:
    CViewCollectiveEditor &view_;
};

} // namespace

// ---- the geometry steps ------------------------------------------------------------------------

int ScreenEditorScreenHandle(int width, int height, int x, int y) {
    // The handles lie outside the screen, from 4 to 12 pixels beyond its edge. For a 400 by 300
    // screen the point (408, 150) is on the right band and gives the width mode, while (408, 308)
    // is in the corner and changes both sizes.
    const screen_edit_rect right{width + 4, 0, width + 12, height + 4};
    const screen_edit_rect bottom{0, height + 4, width + 4, height + 12};
    const screen_edit_rect corner{width + 4, height + 4, width + 12, height + 12};
    if (right.contains(x, y)) return kScreenEditScreenWidth;
    if (bottom.contains(x, y)) return kScreenEditScreenHeight;
    if (corner.contains(x, y)) return kScreenEditScreenBoth;
    // Zero stands for "no handle"; OnLButtonDown tests for it before it looks for a control.
    return 0;
}

// Tells which part of a control a point touches: a corner square, an edge strip between two
// corners, or the inside, which means move. The point is expected to be within w, since a point
// outside also yields the move mode; OnMouseMove checks that first.
int ScreenEditorControlHandle(const screen_edit_rect &w, int x, int y) {
    const int h = kScreenEditHandle;
    const struct {
        screen_edit_rect r;
        int mode;
    } handles[] = {
        {{w.right - h, w.top, w.right, w.top + h}, kScreenEditTopRight},
        {{w.right - h, w.bottom - h, w.right, w.bottom}, kScreenEditBottomRight},
        {{w.left, w.top, w.left + h, w.top + h}, kScreenEditTopLeft},
        {{w.left, w.bottom - h, w.left + h, w.bottom}, kScreenEditBottomLeft},
        {{w.left, w.top + h, w.left + h, w.bottom - h}, kScreenEditLeft},
        {{w.right - h, w.top + h, w.right, w.bottom - h}, kScreenEditRight},
        {{w.left + h, w.top, w.right - h, w.top + h}, kScreenEditTop},
        {{w.left + h, w.bottom - h, w.right - h, w.bottom}, kScreenEditBottom},
    };
    int mode = kScreenEditMove;
    // The loop runs to the end, so where the areas of a small control overlap the later entry
    // wins, for instance the top left corner over the top right one.
    for (const auto &handle : handles)
        if (handle.r.contains(x, y)) mode = handle.mode;
    return mode;
}

// Puts a moved rectangle on the grid without changing its size. What the snapping takes away is
// gathered in residual, because a slow drag arrives in steps too small to reach the next line by
// themselves. With a grid of 10 and left at 20, steps of one pixel are undone nine times; the
// tenth brings residual.x to 10, dx becomes 1 - 10 = -9 and left goes from 21 to 30.
void ScreenEditorMoveSnap(screen_edit_rect &r, screen_edit_point &residual) {
    int dx = scredit_centred(r.left);
    residual.x += dx;
    while (residual.x >= kScreenEditGrid)
        residual.x -= kScreenEditGrid, dx -= kScreenEditGrid;
    while (residual.x < -kScreenEditGrid)
        residual.x += kScreenEditGrid, dx += kScreenEditGrid;
    r.left -= dx;
    r.right -= dx;
    // The vertical remainder is taken from the line above, not from the nearest one: with a grid
    // of 10, top 27 goes to 20 and leaves 7 in residual.y, whereas left 27 goes to 30 and leaves
    // -3.
    int dy = r.top % kScreenEditGrid;
    residual.y += dy;
    while (residual.y >= kScreenEditGrid)
        residual.y -= kScreenEditGrid, dy -= kScreenEditGrid;
    while (residual.y < -kScreenEditGrid)
        residual.y += kScreenEditGrid, dy += kScreenEditGrid;
    r.top -= dy;
    r.bottom -= dy;
}

// Snaps one edge during a resize and carries the lost pixels in residual as the move does, but
// jumps past half a cell. With a grid of 10 and an edge at 20, five steps of one pixel return 20;
// the sixth makes residual 6, which turns into -4, d becomes -9 and the edge lands on 30.
int ScreenEditorEdgeSnap(int value, int &residual) {
    int d = scredit_centred(value);
    residual += d;
    while (residual > 5)
        residual -= kScreenEditGrid, d -= kScreenEditGrid;
    while (residual < -5)
        residual += kScreenEditGrid, d += kScreenEditGrid;
    return value - d;
}

// Applies one mouse move to the rectangle. anchor is the pointer position that the rectangle
// already accounts for, so each step uses only p - anchor; whenever a limit stops an edge, anchor
// is shifted by the same amount and the pointer keeps its grip on the control. A corner mode sets
// two of the side flags and runs through both of their blocks.
void ScreenEditorDragStep(int mode, screen_edit_rect &r, screen_edit_point &anchor,
                          screen_edit_point p, screen_edit_point &residual, bool snap, int width,
                          int height) {
    // Taken before anything moves: a control that already sticks out on the right or at the
    // bottom, as after the screen was made smaller, is not pulled back by the first touch.
    const bool outside = r.right > width || r.bottom > height;
    const bool move = mode == kScreenEditMove;
    const bool left =
        mode == kScreenEditLeft || mode == kScreenEditTopLeft || mode == kScreenEditBottomLeft;
    const bool right =
        mode == kScreenEditRight || mode == kScreenEditTopRight || mode == kScreenEditBottomRight;
    const bool top =
        mode == kScreenEditTop || mode == kScreenEditTopLeft || mode == kScreenEditTopRight;
    const bool bottom = mode == kScreenEditBottom || mode == kScreenEditBottomLeft ||
                        mode == kScreenEditBottomRight;
    const int m = kScreenEditMinControl;
    if (move) {
        const int dx = p.x - anchor.x, dy = p.y - anchor.y;
        r.left += dx, r.right += dx, r.top += dy, r.bottom += dy;
        if (snap) ScreenEditorMoveSnap(r, residual);
        anchor = p;
    }
    if (left) {
        // d is how far inside the left edge the control was gripped. With a minimum of 20, left
        // 100, right 200, anchor 103 and the pointer at 195, the width would be 3 + 200 - 195 = 8,
        // so left stops at 180 and anchor at 183, still 3 pixels inside.
        const int d = anchor.x - r.left;
        if (d + r.right - p.x < m)
            anchor.x = d + r.right - m, r.left = r.right - m;
        else
            r.left += p.x - anchor.x, anchor.x = p.x;
    }
    if (right) {
        // The order within both branches matters: anchor.x is worked out from the old r.right in
        // the first, and r.right from the old anchor.x in the second.
        if (r.right + p.x - anchor.x - r.left < m)
            anchor.x = anchor.x + r.left - r.right + m, r.right = r.left + m;
        else
            r.right += p.x - anchor.x, anchor.x = p.x;
    }
    if (top) {
        const int d = anchor.y - r.top;
        if (d + r.bottom - p.y < m)
            anchor.y = d + r.bottom - m, r.top = r.bottom - m;
        else
            r.top += p.y - anchor.y, anchor.y = p.y;
    }
    if (bottom) {
        const int d = r.bottom - anchor.y;
        if (d + p.y - r.top < m)
            anchor.y = anchor.y + r.top - r.bottom + m, r.bottom = r.top + m;
        else
            r.bottom = p.y + d, anchor.y = p.y;
    }
    // A move was snapped as a whole above; here only the dragged edges are. A mode never drags
    // both left and right, or both top and bottom, so each axis can use its one residual.
    if (snap && !move && r.bottom - r.top > m) {
        if (left) r.left = ScreenEditorEdgeSnap(r.left, residual.x);
        if (right) r.right = ScreenEditorEdgeSnap(r.right, residual.x);
        if (top) r.top = ScreenEditorEdgeSnap(r.top, residual.y);
        if (bottom) r.bottom = ScreenEditorEdgeSnap(r.bottom, residual.y);
    }
    // Held inside the screen: a move shifts the whole rectangle, then each edge is clipped.
    auto hold = [&](bool shift) {
        // Going 5 pixels too far right gives d = -5: the edge returns to the screen's border and
        // anchor moves back by 5, so the control stays put until the pointer has come back those 5
        // pixels.
        if (r.right > width && !outside) {
            const int d = width - r.right;
            anchor.x += d;
            if (shift) r.left += d;
            r.right = width;
        }
        // The left and top limits hold without exception, even for a control that was outside on
        // the right or at the bottom.
        if (r.left < 0) {
            const int d = -r.left;
            anchor.x += d;
            if (shift) r.right += d;
            r.left = 0;
        }
        if (r.top < 0) {
            const int d = -r.top;
            anchor.y += d;
            if (shift) r.bottom += d;
            r.top = 0;
        }
        if (r.bottom > height && !outside) {
            const int d = height - r.bottom;
            anchor.y += d;
            if (shift) r.top += d;
            r.bottom = height;
        }
    };
    // On a resize only the crossing edge is cut back, which leaves the opposite one where it was.
    hold(move);
    // Shifting away from the left or top border can push the far edge over the other border; the
    // second pass cuts that edge instead of shifting again.
    if (move) hold(false);
}

// Changes the screen's size by the pointer's way since anchor. With width 400, anchor 406 and the
// pointer at 416 the width becomes 410 and anchor 416. The corner mode runs both blocks.
void ScreenEditorScreenResizeStep(int mode, int &width, int &height, screen_edit_point &anchor,
                                  screen_edit_point p) {
    if (mode == kScreenEditScreenWidth || mode == kScreenEditScreenBoth) {
        const int w = p.x + width - anchor.x;
        // anchor.x has to be computed before width is overwritten, since it needs the old width to
        // keep its distance from the edge.
        if (w < kScreenEditMinScreen)
            anchor.x = anchor.x - width + kScreenEditMinScreen, width = kScreenEditMinScreen;
        else
            width = w, anchor.x = p.x;
    }
    if (mode == kScreenEditScreenHeight || mode == kScreenEditScreenBoth) {
        const int h = p.y + height - anchor.y;
        if (h < kScreenEditMinScreen)
            anchor.y = anchor.y - height + kScreenEditMinScreen, height = kScreenEditMinScreen;
        else
            height = h, anchor.y = p.y;
    }
}

// One arrow key step: 1 pixel, or 6 with Shift. With Ctrl the right or bottom edge moves instead
// of the whole control, and not below the minimum size. A step over the border is refused, not
// shortened: with a screen width of 300 and right at 296, Shift and Right would reach 302, so
// false is returned and r stays unchanged.
bool ScreenEditorKeyStep(screen_edit_rect &r, int dx, int dy, bool shift, bool ctrl, int width,
                         int height) {
    const int step = shift ? 6 : 1;
    const bool outside = r.right > width || r.bottom > height;
    // All work is done on a copy, so the caller's rectangle is untouched when the step is refused.
    screen_edit_rect n = r;
    if (ctrl) {
        // The caller passes one direction at a time; should both be given with Ctrl, only the
        // horizontal one counts.
        if (dx != 0) {
            n.right += dx * step;
            if (n.right - n.left <= kScreenEditMinControl - 1)
                n.right = n.left + kScreenEditMinControl;
        } else {
            n.bottom += dy * step;
            if (n.bottom - n.top < kScreenEditMinControl) n.bottom = n.top + kScreenEditMinControl;
        }
    } else {
        n.left += dx * step, n.right += dx * step;
        n.top += dy * step, n.bottom += dy * step;
    }
    if ((n.right > width && !outside) || n.left < 0 || n.top < 0 || (n.bottom > height && !outside))
        return false;
    r = n;
    return true;
}

// kOther answers every mode that is not an add mode; scredit_type_name then yields an empty type
// name for it.
collective_kind ScreenEditorAddKind(int mode) {
    switch (mode) {
    case kScreenEditAddKnob:
        return collective_kind::kKnob;
    case kScreenEditAddSlide:
        return collective_kind::kSlide;
    case kScreenEditAddButton:
        return collective_kind::kButton;
    case kScreenEditAddEdit:
        return collective_kind::kEdit;
    case kScreenEditAddGraph:
        return collective_kind::kGraph;
    case kScreenEditAddMeter:
        return collective_kind::kAnalogMeter;
    case kScreenEditAddStatic:
        return collective_kind::kStatic;
    case kScreenEditAddHyperlink:
        return collective_kind::kHyperlink;
    case kScreenEditAddWind:
        return collective_kind::kWind;
    default:
        return collective_kind::kOther;
    }
}

// Centres a new control on the click and pushes it into the screen at full size. A knob (140 by
// 140) clicked at (30, 40) on a 400 by 300 screen starts as -40, -30, 100, 110 and ends as 0, 0,
// 140, 140.
screen_edit_rect ScreenEditorNewRect(collective_kind kind, int x, int y, int width, int height) {
    // Half the width and half the height; kinds without a case, such as the static text, become
    // 100 by 20.
    int a = 50, b = 10;
    switch (kind) {
    case collective_kind::kKnob:
    case collective_kind::kAnalogMeter:
    case collective_kind::kWind:
        a = 70, b = 70;
        break;
    case collective_kind::kSlide:
        a = 20, b = 50;
        break;
    case collective_kind::kButton:
        a = 50, b = 20;
        break;
    case collective_kind::kEdit:
        a = 50, b = 11;
        break;
    case collective_kind::kGraph:
        a = 200, b = 100;
        break;
    default:
        break;
    }
    screen_edit_rect r{x - a, y - b, x + a, y + b};
    if (r.right > width) r.left -= r.right - width, r.right = width;
    if (r.bottom > height) r.top -= r.bottom - height, r.bottom = height;
    // Left and top are corrected last, so on a screen smaller than the control its top left corner
    // stays visible and the excess hangs out on the right or at the bottom.
    if (r.left < 0) r.right -= r.left, r.left = 0;
    if (r.top < 0) r.bottom -= r.top, r.top = 0;
    return r;
}

namespace {

// The name goes into the record's control_type, from which the document creates the control.
const char *scredit_type_name(collective_kind kind) {
    switch (kind) {
    case collective_kind::kKnob:
        return COLLECTIVE_CONTROL_TYPE_KNOB;
    case collective_kind::kSlide:
        return COLLECTIVE_CONTROL_TYPE_SLIDE;
    case collective_kind::kButton:
        return COLLECTIVE_CONTROL_TYPE_BUTTON;
    case collective_kind::kEdit:
        return COLLECTIVE_CONTROL_TYPE_EDIT;
    case collective_kind::kGraph:
        return COLLECTIVE_CONTROL_TYPE_GRAPH;
    case collective_kind::kAnalogMeter:
        return COLLECTIVE_CONTROL_TYPE_ANALOG_METER;
    case collective_kind::kStatic:
        return COLLECTIVE_CONTROL_TYPE_STATIC;
    case collective_kind::kHyperlink:
        return COLLECTIVE_CONTROL_TYPE_HYPERLINK;
    case collective_kind::kWind:
        return COLLECTIVE_CONTROL_TYPE_WIND;
    default:
        return "";
    }
}

QString scredit_default_picture_file(QWidget *parent, const QString &initial) {
    // The pattern list is added in code, so the translated string holds only the description of
    // the files.
    const QString filter = vqxw::load_string(vqxw::IDS_SCREDIT_PICTURE_FILTER) +
                           QStringLiteral(" (*.bmp *.jpg *.gif)");
    // An empty name means that the operator cancelled; OnPicture stops on it.
    return QFileDialog::getOpenFileName(parent, vqxw::load_string(vqxw::IDS_SCREDIT_PICTURE_TITLE),
                                        initial, filter);
}

bool scredit_default_color(QWidget *parent, colorref_t current, colorref_t *chosen) {
    const QColor c = QColorDialog::getColor(ScreenQColor(current), parent);
    // A cancelled colour dialog returns an invalid colour; *chosen is then left alone.
    if (!c.isValid()) return false;
    *chosen = ScreenRgb(c.red(), c.green(), c.blue());
    return true;
}

} // namespace

// The file, colour and menu steps are replaceable functions shared by all views, so a caller can
// answer them without opening a window.
std::function<QString(QWidget *, const QString &)> CViewCollectiveEditor::choose_picture_file =
    scredit_default_picture_file;
std::function<bool(QWidget *, colorref_t, colorref_t *)> CViewCollectiveEditor::choose_color =
    scredit_default_color;
// ShowContextMenu keeps its menu on the stack, so a replacement must be finished with the menu
// when it returns.
std::function<void(QMenu &, QPoint)> CViewCollectiveEditor::run_context_menu =
    [](QMenu &menu, QPoint global) { menu.exec(global); };

// ---- the view ----------------------------------------------------------------------------------

CViewCollectiveEditor::CViewCollectiveEditor(CDocCollectiveEditor &document, QWidget *parent)
    : vqxw::window<QWidget>(parent), document_(document) {
    scroll_ = new QScrollArea(this);
    // The canvas keeps its own size and scrolls when the window is smaller; a resizable widget
    // would be stretched to the window.
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(false);
    // A click on the scroll area must not draw the keyboard focus away from the view and the
    // controls.
    scroll_->setFocusPolicy(Qt::NoFocus);
    canvas_ = new scredit_canvas(*this, scroll_);
    scroll_->setWidget(canvas_);
    canvas_->installEventFilter(this);
    setFocusPolicy(Qt::StrongFocus);
    // The view filters its own events as well, so that the arrow keys reach OnArrowKey while the
    // view itself has the focus.
    installEventFilter(this);
    // The document now refers to this view through a pointer and a callback that captures it; the
    // destructor has to clear both.
    document_.view_window = this;
    document_.apply_background = [this](CCollectiveControl &control) {
        ApplyBackground(&control, 2);
    };
    ResizeCanvas();
}

CViewCollectiveEditor::~CViewCollectiveEditor() {
    // A grab still held must end before the window goes.
    ReleaseCapture();
    document_.view_window = nullptr;
    document_.apply_background = nullptr;
}

int CViewCollectiveEditor::ScreenWidth() const {
    return document_.right - document_.left;
}

int CViewCollectiveEditor::ScreenHeight() const {
    return document_.bottom - document_.top;
}

QString CViewCollectiveEditor::FrameTitle() const {
    return vqxw::load_string(vqxw::IDS_SCREDIT_TITLE) + QStringLiteral(" - ") +
           QString::fromStdString(document_.screen_name);
}

bool CViewCollectiveEditor::HasBackgroundPicture() const {
    // background_ is read and replaced under lock_. The mutex is not recursive, so no code holding
    // it may call a method that takes it again.
    std::lock_guard<std::mutex> hold(lock_);
    return !background_.isNull();
}

QSize CViewCollectiveEditor::sizeHint() const {
    // The extra 100 pixels leave room for the resize handles beyond the right and bottom edges; a
    // 400 by 300 screen asks for 500 by 400. ResizeCanvas uses the same margin.
    return QSize(ScreenWidth() + 100, ScreenHeight() + 100);
}

void CViewCollectiveEditor::ResizeCanvas() {
    canvas_->setFixedSize(ScreenWidth() + 100, ScreenHeight() + 100);
}

// Builds the working view once the frame exists: bars, canvas size, focus box, stored controls,
// titles. If the frame or one of the two bars is missing it stops early and initialised_ stays
// false, so OnUpdate remains without effect.
void CViewCollectiveEditor::OnInitialUpdate(CChildFrame *frame) {
    frame_ = frame;
    if (frame_ != nullptr) CreateBars();
    if (frame_ == nullptr || frame_->ToolBar(0) == nullptr || frame_->ToolBar(1) == nullptr) return;
    ResizeCanvas();
    resize(sizeHint());
    updateGeometry();
    // Created before the controls because it is handed to each of them.
    focus_box_ = CreateCollectiveFocusBox(canvas_, this);
    const size_t count = document_.GetControlCount();
    for (size_t i = 0; i < count; ++i) {
        CCollectiveControlType record;
        // Loading ends at the first record the document cannot deliver; the controls created so
        // far stay.
        if (!document_.GetStoredControl(i, &record)) break;
        if (CCollectiveControl *control = document_.AddControl(canvas_, record, false, focus_box_))
            WatchWindow(control->GetControlWindow());
    }
    // Cleared after the controls are in, so that opening a screen does not count as editing it.
    document_.modified = 0;
    frame_->SetRestoreOnActivate(true);
    frame_->setWindowTitle(FrameTitle());
    setWindowTitle(FrameTitle());
    frame_->adjustSize();
    // Has to be set before OnUpdate, which returns at once without it.
    initialised_ = true;
    OnUpdate();
    SetMode(kScreenEditSelect);
    // A new screen asks for its name first. The timer lets this function and the opening of the
    // frame finish before the dialog appears, and with the view as its context it does nothing if
    // the view is gone by then.
    if (document_.is_new != 0) QTimer::singleShot(0, this, [this] { RunCommand(kCmdRename); });
}

// Creates both bars, then the texts, the status bar and the command handlers. Every early return
// comes before RegisterCommands, so without the bars no command is registered.
void CViewCollectiveEditor::CreateBars() {
    QToolBar *edit =
        frame_->CreateToolBar(kToolBarEdit, CChildFrame::kTbStyleFlat | CChildFrame::kTbStyleList,
                              CChildFrame::kCbrsAlignBottom | CChildFrame::kCbrsTooltips, 1, 0);
    if (edit == nullptr) return;
    for (const scredit_label_row &row : kScreditLabels) {
        for (QAction *a : edit->actions())
            if (vqxw::action_command(a) == row.command) a->setText(vqxw::load_string(row.label));
    }
    QToolBar *palette =
        frame_->CreateToolBar(kToolBarPalette, CChildFrame::kTbStyleFlat,
                              CChildFrame::kCbrsAlignBottom | CChildFrame::kCbrsTooltips, 0, 0);
    if (palette == nullptr) return;
    // The palette's buttons have no pictures: they show their kinds' names.
    palette->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (QToolBar *bar : {edit, palette}) {
        for (QAction *a : bar->actions()) {
            const unsigned id = vqxw::action_command(a);
            // A command of zero marks a separator in the bar's list, which has no string to load.
            if (a->isSeparator() || id == 0) continue;
            a->setToolTip(scredit_tip(id));
            a->setStatusTip(scredit_prompt(id));
            // Without its picture the palette's button shows the tool tip.
            if (a->text().isEmpty()) a->setText(scredit_tip(id));
        }
    }
    frame_->CreateStatusBar();
    RegisterCommands();
    // The buttons get their first enabled and checked states here, now that the handlers exist.
    frame_->Commands().update_tool_bars();
}

void CViewCollectiveEditor::RegisterCommands() {
    vqxw::command_map &c = frame_->Commands().commands();
    // The handlers live in the frame's command map and may be called after the view is gone, so
    // they hold a guarded pointer and test it on each call.
    QPointer<CViewCollectiveEditor> self(this);
    // Turns a member function into a command handler that includes the test of the pointer.
    auto run = [self](void (CViewCollectiveEditor::*fn)()) {
        return [self, fn](unsigned) {
            if (self) (self.data()->*fn)();
        };
    };
    c.on(
        kCmdEdit,
        [self](unsigned) {
            if (self) self->SetMode(kScreenEditSelect);
        },
        [self](vqxw::command_ui &ui) {
            ui.set_check(self && self->mode_ == kScreenEditSelect ? 1 : 0);
        });
    auto selected = [self](vqxw::command_ui &ui) { ui.enable(self && self->selected_ != nullptr); };
    c.on(kCmdDeleteButton, run(&V::OnDelete), selected);
    c.on(kCmdDelete, run(&V::OnDelete), selected);
    c.on(
        kCmdCopy,
        [self](unsigned) {
            // Copy remembers the control itself and not its record: a paste takes the properties
            // the control has at that time, and OnDelete must forget it.
            if (self && self->selected_ != nullptr) self->clipboard_ = self->selected_;
        },
        selected);
    c.on(kCmdVariable, run(&V::OnVariable), [self](vqxw::command_ui &ui) {
        ui.enable(self && self->selected_ != nullptr && screen_choose_variable.available());
    });
    c.on(kCmdProperties, run(&V::OnProperties), selected);
    // The background and size commands of the edit bar: their dialog in its own mode.
    const struct {
        unsigned button, command;
        int mode;
    } dialogs[] = {{kCmdPictureButton, kCmdPicture, kScreenEditPictureDialog},
                   {kCmdColorButton, kCmdColor, kScreenEditColorDialog},
                   {kCmdSizeButton, kCmdSize, kScreenEditSizeDialog}};
    for (const auto &d : dialogs) {
        const unsigned command = d.command;
        const int mode = d.mode;
        c.on(d.button, [self, command, mode](unsigned) {
            if (!self) return;
            // The selection mark and the mode are changed before the dialog opens, so the status
            // line names the running command meanwhile.
            self->UnselectStep();
            self->SetMode(mode);
            // Goes through RunCommand, so a greyed command opens no dialog even though its button
            // was pressed.
            self->RunCommand(command);
            // The dialog ran its own event loop, in which the view may have been closed; the
            // pointer is therefore tested again.
            if (self) self->SetMode(kScreenEditSelect);
        });
    }
    c.on(kCmdPicture, run(&V::OnPicture));
    c.on(kCmdColor, run(&V::OnColor));
    c.on(kCmdSize, run(&V::OnSize),
         [](vqxw::command_ui &ui) { ui.enable(screen_size_dialog.available()); });
    // The loop above registered the button with a handler only; its state is added here so that it
    // greys together with the menu command.
    c.on_update(kCmdSizeButton,
                [](vqxw::command_ui &ui) { ui.enable(screen_size_dialog.available()); });
    c.on(kCmdRename, run(&V::OnRename),
         [](vqxw::command_ui &ui) { ui.enable(screen_name_dialog.available()); });
    c.on(
        kCmdGrid,
        [self](unsigned) {
            if (self) self->snap_ = !self->snap_;
        },
        [self](vqxw::command_ui &ui) { ui.set_check(self && self->snap_ ? 1 : 0); });
    c.on(kCmdUsers, run(&V::OnUsers), [self](vqxw::command_ui &ui) {
        CSite *site = self ? self->document_.GetSite() : nullptr;
        // The users dialog needs a site on which someone is logged in.
        ui.enable(site != nullptr && !site->GetLoggedLogin().isEmpty() &&
                  screen_users_dialog.available());
    });
    c.on(kCmdSave, [self](unsigned) {
        if (self) self->document_.SaveScreen();
    });
    for (const scredit_palette_row &row : kScreditPalette) {
        const int mode = row.mode;
        c.on(
            row.command,
            [self, mode](unsigned) {
                if (!self) return;
                self->UnselectStep();
                self->SetMode(mode);
            },
            [self, mode](vqxw::command_ui &ui) {
                ui.set_check(self && self->mode_ == mode ? 1 : 0);
            });
    }
    c.on(kCmdPaste, run(&V::OnPaste),
         [self](vqxw::command_ui &ui) { ui.enable(self && self->clipboard_ != nullptr); });
}

// Runs a command as its button would, after asking for its current state; false when there is no
// frame or the command is greyed.
bool CViewCollectiveEditor::RunCommand(unsigned id) {
    if (frame_ == nullptr) return false;
    const vqxw::command_ui ui = frame_->Commands().query_command(id);
    // An empty enabled() means that no handler set a state, and such a command is allowed.
    if (ui.enabled().has_value() && !*ui.enabled()) return false;
    const bool ran = frame_->Commands().run_command(id);
    if (frame_ != nullptr) frame_->Commands().update_tool_bars();
    return ran;
}

// Mouse events go to the deepest window under the pointer, so the children inside a control are
// watched along with it. Children created after this call are not; for that reason it follows
// AddControl. Qt keeps one entry per filter, so watching a window twice does no harm.
void CViewCollectiveEditor::WatchWindow(QWidget *w) {
    if (w == nullptr) return;
    w->installEventFilter(this);
    w->setMouseTracking(true);
    for (QWidget *child : w->findChildren<QWidget *>()) {
        child->installEventFilter(this);
        child->setMouseTracking(true);
    }
}

// Sole place where mode_ changes, together with what depends on it: the canvas cursor, the status
// text and the checked buttons.
void CViewCollectiveEditor::SetMode(int mode) {
    mode_ = mode;
    if (mode >= kScreenEditAddKnob && mode <= kScreenEditAddWind)
        canvas_->setCursor(Qt::CrossCursor);
    else
        canvas_->setCursor(cursor_);
    UpdateStatusText();
    if (frame_ != nullptr) frame_->Commands().update_tool_bars();
}

void CViewCollectiveEditor::UpdateStatusText() {
    if (frame_ == nullptr) return;
    unsigned id = 0;
    // A text for the mode comes first, then the description of the selected control, and last the
    // screen size, for example "400x300" after its label.
    for (const scredit_palette_row &row : kScreditPalette)
        if (row.mode == mode_) id = row.status;
    if (mode_ == kScreenEditPictureDialog) id = vqxw::IDS_SCREDIT_MODE_PICTURE;
    if (mode_ == kScreenEditColorDialog) id = vqxw::IDS_SCREDIT_MODE_COLOR;
    if (mode_ == kScreenEditSizeDialog) id = vqxw::IDS_SCREDIT_MODE_SIZE;
    QString text;
    if (id != 0)
        text = vqxw::load_string(id);
    else if (selected_ != nullptr)
        text = QString::fromStdString(selected_->GetDescription());
    else
        text = QStringLiteral("%1: %2x%3")
                   .arg(vqxw::load_string(vqxw::IDS_SCREDIT_SCREEN_SIZE))
                   .arg(ScreenWidth())
                   .arg(ScreenHeight());
    frame_->SetStatusText(text);
}

// Takes the selection mark off the control but leaves selected_ set, so the control's commands
// stay enabled until SelectAt or an added control replaces it.
void CViewCollectiveEditor::UnselectStep() {
    if (selected_ == nullptr) return;
    selected_->SetSelected(0);
    if (QWidget *w = selected_->GetControlWindow()) w->update();
}

void CViewCollectiveEditor::Modified() {
    document_.modified = 1;
}

// Reached through WM_DATA_CHANGED when values arrive, and once at the end of OnInitialUpdate.
void CViewCollectiveEditor::OnUpdate() {
    if (!initialised_) return;
    for (const auto &control : document_.Controls())
        control->UpdateValue();
}

// The control's place on the canvas, since the controls are its children. right and bottom are one
// past the last pixel: x 10 with width 50 gives 60, where QRect::right() would say 59.
screen_edit_rect CViewCollectiveEditor::ControlRect(const CCollectiveControl &control) {
    QWidget *w = control.GetControlWindow();
    if (w == nullptr) return {};
    const QRect g = w->geometry();
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

// Mapping through the canvas takes the scroll position into account.
screen_edit_point CViewCollectiveEditor::Logical(QPoint global) const {
    const QPoint p = canvas_->mapFromGlobal(global);
    return {p.x(), p.y()};
}

// Sends all mouse events to w until the release, so a drag goes on outside the control. capture_
// is set even when w is not visible and cannot grab, because OnMouseMove checks capture_ before it
// drags.
void CViewCollectiveEditor::Capture(QWidget *w) {
    ReleaseCapture();
    capture_ = w;
    if (w != nullptr && w->isVisible()) w->grabMouse();
}

void CViewCollectiveEditor::ReleaseCapture() {
    // The grab is given up only if it is still ours; another window may have taken it in between.
    if (capture_ && QWidget::mouseGrabber() == capture_.data()) capture_->releaseMouse();
    capture_ = nullptr;
}

// Makes the control under p the selected one, or none. Where controls overlap, the first in the
// document's order wins. Both press handlers call this before they capture or choose a mode,
// because it ends an existing capture of the control selected before.
bool CViewCollectiveEditor::SelectAt(screen_edit_point p) {
    CCollectiveControl *found = nullptr;
    for (const auto &control : document_.Controls()) {
        if (ControlRect(*control).contains(p.x, p.y)) {
            found = control.get();
            break;
        }
    }
    if (selected_ != nullptr && capture_ && capture_ == selected_->GetControlWindow())
        ReleaseCapture();
    if (selected_ != nullptr && selected_ != found) {
        selected_->SetSelected(0);
        if (QWidget *w = selected_->GetControlWindow()) w->update();
    }
    selected_ = found;
    if (found != nullptr) {
        if (QWidget *w = found->GetControlWindow()) {
            // The focus goes to the control's window, whose key events are filtered by the view,
            // so the arrow keys work right after the click.
            w->setFocus(Qt::MouseFocusReason);
            found->SetSelected(1);
            w->update();
        }
    }
    canvas_->update();
    return found != nullptr;
}

void CViewCollectiveEditor::OnLButtonDown(QPoint global) {
    const screen_edit_point p = Logical(global);
    // Each press starts afresh: a remainder left from the last drag would make the first snapped
    // step jump.
    anchor_ = p;
    residual_ = {};
    if (mode_ == kScreenEditSelect) {
        // The handles of the screen come before the controls, so a control reaching over the
        // border does not block resizing there.
        if (const int handle = ScreenEditorScreenHandle(ScreenWidth(), ScreenHeight(), p.x, p.y);
            handle != 0) {
            SelectAt(p);
            Capture(canvas_);
            SetMode(handle);
            return;
        }
        if (!SelectAt(p)) {
            SetMode(kScreenEditSelect);
            return;
        }
        // The handle is chosen from the control just selected; from here until OnLButtonUp the
        // mode says which edges follow the pointer.
        SetMode(ScreenEditorControlHandle(ControlRect(*selected_), p.x, p.y));
        Capture(selected_->GetControlWindow());
        canvas_->update();
        return;
    }
    if (mode_ >= kScreenEditAddKnob && mode_ <= kScreenEditAddWind) {
        AddControlAt(p);
        return;
    }
    SetMode(kScreenEditSelect);
}

void CViewCollectiveEditor::AddControlAt(screen_edit_point p) {
    // Read before SetMode(kScreenEditSelect) below, which overwrites the add mode it comes from.
    const collective_kind kind = ScreenEditorAddKind(mode_);
    CCollectiveControlType record;
    document_.AssignControlId(record);
    screen_edit_rect r = ScreenEditorNewRect(kind, p.x, p.y, ScreenWidth(), ScreenHeight());
    record.control_type = scredit_type_name(kind);
    record.SetDefaults();
    SetMode(kScreenEditSelect);
    // residual_ was zeroed by the press that led here, so the new control simply goes to the grid.
    if (snap_) ScreenEditorMoveSnap(r, residual_);
    record.left = r.left, record.top = r.top, record.right = r.right, record.bottom = r.bottom;
    if (selected_ != nullptr) UnselectStep();
    // Without a resulting control nothing is selected, and the status line returns to the screen
    // size.
    selected_ = document_.AddControl(canvas_, record, true, focus_box_);
    if (selected_ != nullptr) {
        // The variables just chosen are read from now on.
        RelinkControl(*selected_);
        QWidget *w = selected_->GetControlWindow();
        WatchWindow(w);
        if (w != nullptr) {
            w->show();
            w->setFocus(Qt::MouseFocusReason);
        }
        selected_->SetSelected(1);
        ApplyBackground(selected_, 2);
    }
    UpdateStatusText();
    canvas_->update();
}

// Sets the cursor, then carries on a resize of the screen or a drag of the selected control. In an
// add mode it leaves at once, which keeps the cross cursor.
void CViewCollectiveEditor::OnMouseMove(QPoint global, bool left_down) {
    if (mode_ >= kScreenEditAddKnob && mode_ <= kScreenEditAddWind) return;
    const screen_edit_point p = Logical(global);
    const int width = ScreenWidth(), height = ScreenHeight();
    // The cursor.
    Qt::CursorShape shape = Qt::ArrowCursor;
    if (selected_ != nullptr && rect().contains(mapFromGlobal(global))) {
        const screen_edit_rect w = ControlRect(*selected_);
        const screen_edit_rect inner{w.left + 6, w.top + 6, w.right - 6, w.bottom - 6};
        if (inner.contains(p.x, p.y)) shape = Qt::SizeAllCursor;
        const int over = w.contains(p.x, p.y) ? ScreenEditorControlHandle(w, p.x, p.y) : 0;
        // During a drag the cursor follows the mode, even if the pointer slips off the handle; in
        // select mode it follows the handle below the pointer.
        const auto at = [&](int m) {
            return mode_ == m || (mode_ == kScreenEditSelect && over == m);
        };
        if (at(kScreenEditTopRight)) shape = Qt::SizeBDiagCursor;
        if (at(kScreenEditBottomRight)) shape = Qt::SizeFDiagCursor;
        if (at(kScreenEditTopLeft)) shape = Qt::SizeFDiagCursor;
        if (at(kScreenEditBottomLeft)) shape = Qt::SizeBDiagCursor;
        if (at(kScreenEditLeft) || at(kScreenEditRight)) shape = Qt::SizeHorCursor;
        if (at(kScreenEditTop) || at(kScreenEditBottom)) shape = Qt::SizeVerCursor;
    }
    // Evaluated after the control's handles, so the screen's own handles decide the cursor where
    // both apply.
    switch (ScreenEditorScreenHandle(width, height, p.x, p.y)) {
    case kScreenEditScreenBoth:
        shape = Qt::SizeFDiagCursor;
        break;
    case kScreenEditScreenHeight:
        shape = Qt::SizeVerCursor;
        break;
    case kScreenEditScreenWidth:
        shape = Qt::SizeHorCursor;
        break;
    default:
        break;
    }
    if (shape != cursor_) {
        cursor_ = shape;
        canvas_->setCursor(shape);
    }
    // The screen's size.
    if (mode_ >= kScreenEditScreenWidth && mode_ <= kScreenEditScreenBoth) {
        int w = width, h = height;
        ScreenEditorScreenResizeStep(mode_, w, h, anchor_, p);
        // Only the right and bottom borders change; the stored origin is kept.
        document_.right = document_.left + w;
        document_.bottom = document_.top + h;
        ResizeCanvas();
        canvas_->update();
        UpdateStatusText();
        Modified();
        return;
    }
    // The selected control.
    if (selected_ == nullptr || !left_down || mode_ < kScreenEditMove ||
        mode_ > kScreenEditBottomRight)
        return;
    // Without the capture on this very control, the press did not start here and nothing may be
    // dragged.
    if (!capture_ || capture_ != selected_->GetControlWindow()) return;
    screen_edit_rect r = ControlRect(*selected_);
    ScreenEditorDragStep(mode_, r, anchor_, p, residual_, snap_, width, height);
    // While it is dragged the control shows the plain screen colour; OnLButtonUp returns it to the
    // background the document asks for.
    ApplyBackground(selected_, 1);
    selected_->SetControlRect(r.left, r.top, r.right, r.bottom, 0, 0);
    UpdateStatusText();
    Modified();
    canvas_->update();
}

void CViewCollectiveEditor::OnLButtonUp() {
    ReleaseCapture();
    // ApplyBackground accepts null, so a release without a selected control is harmless.
    ApplyBackground(selected_, 2);
    SetMode(kScreenEditSelect);
}

void CViewCollectiveEditor::OnLButtonDblClk(QPoint global) {
    if (SelectAt(Logical(global))) OnProperties();
}

void CViewCollectiveEditor::OnRButtonDown(QPoint global) {
    // Kept for OnPaste, which places the copy's top left corner where the menu was opened.
    paste_ = Logical(global);
    // Selecting first decides which menu appears: that of the control hit, or that of the
    // background.
    const bool hit = SelectAt(paste_);
    SetMode(kScreenEditSelect);
    (void)hit;
    ShowContextMenu(global);
}

void CViewCollectiveEditor::ShowContextMenu(QPoint global) {
    if (frame_ == nullptr) return;
    QMenu menu(this);
    vqxw::command_target &target = frame_->Commands();
    auto item = [&](unsigned id) { target.add_action(&menu, id, scredit_tip(id)); };
    if (selected_ != nullptr) {
        menu.setTitle(QString::fromUtf8(u8"Kontrolka"));
        item(kCmdDelete);
        item(kCmdCopy);
        menu.addSeparator();
        if (selected_->Record().Kind() != collective_kind::kGraph) item(kCmdVariable);
        item(kCmdProperties);
    } else {
        menu.setTitle(QString::fromUtf8(u8"Tło"));
        item(kCmdPicture);
        item(kCmdColor);
        item(kCmdSize);
        menu.addSeparator();
        item(kCmdPaste);
    }
    // Brings the items' enabled states up to date before the menu is shown, for example Paste
    // without a copied control.
    target.update_actions(menu.actions());
    run_context_menu(menu, global);
}

// Returns true when the key was used up. That includes an arrow key with nothing selected and a
// step refused at the border, so such keys are not passed on.
bool CViewCollectiveEditor::OnArrowKey(int key, Qt::KeyboardModifiers modifiers) {
    int dx = 0, dy = 0;
    switch (key) {
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        return false;
    }
    if (selected_ == nullptr) return true;
    screen_edit_rect r = ControlRect(*selected_);
    if (!ScreenEditorKeyStep(r, dx, dy, (modifiers & Qt::ShiftModifier) != 0,
                             (modifiers & Qt::ControlModifier) != 0, ScreenWidth(), ScreenHeight()))
        return true;
    ApplyBackground(selected_, 2);
    selected_->SetControlRect(r.left, r.top, r.right, r.bottom, 0, 0);
    UpdateStatusText();
    Modified();
    canvas_->update();
    return true;
}

void CViewCollectiveEditor::OnDelete() {
    if (selected_ == nullptr) return;
    if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_SCREDIT_DELETE_QUESTION), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return;
    // Every pointer to the control, in clipboard_, capture_ and selected_, is cleared before
    // RemoveControl, so none of them can refer to a control that has been removed.
    if (clipboard_ == selected_) clipboard_ = nullptr;
    if (capture_ && capture_ == selected_->GetControlWindow()) ReleaseCapture();
    CCollectiveControl *gone = selected_;
    selected_ = nullptr;
    document_.RemoveControl(gone);
    UpdateStatusText();
    canvas_->update();
}

// Adds a copy of the copied control at the place of the last right click. Size comes from the
// source's window as it is now, the other settings from its record.
void CViewCollectiveEditor::OnPaste() {
    if (clipboard_ == nullptr) return;
    CCollectiveControlType record;
    record.CopyFrom(clipboard_->Record());
    const screen_edit_rect from = ControlRect(*clipboard_);
    record.left = paste_.x;
    record.top = paste_.y;
    record.right = paste_.x + (from.right - from.left);
    record.bottom = paste_.y + (from.bottom - from.top);
    // Has to follow CopyFrom, otherwise the copy would carry the identifier of its source.
    document_.AssignControlId(record);
    if (selected_ != nullptr) UnselectStep();
    selected_ = document_.AddControl(canvas_, record, false, focus_box_);
    if (selected_ != nullptr) {
        QWidget *w = selected_->GetControlWindow();
        WatchWindow(w);
        if (w != nullptr) {
            w->show();
            w->update();
        }
    }
    UpdateStatusText();
    canvas_->update();
}

void CViewCollectiveEditor::OnVariable() {
    if (selected_ == nullptr) return;
    if (screen_choose_variable(*selected_, this)) {
        RelinkControl(*selected_);
        Modified();
        UpdateStatusText();
    }
}

// Brings a control in line with changed variables: first the links, then the info text, then the
// shown value.
void CViewCollectiveEditor::RelinkControl(CCollectiveControl &control) {
    control.RebuildVarLinks();
    control.BuildInfoText();
    control.UpdateValue();
}

void CViewCollectiveEditor::OnProperties() {
    if (selected_ == nullptr) return;
    selected_->Configure();
    // Configure gives no result, so the screen counts as modified after every visit to the dialog.
    Modified();
    UpdateStatusText();
}

// Takes a picture file for the background. It is copied into the screen's folder and only its bare
// name is stored; LoadPicture joins the two again.
void CViewCollectiveEditor::OnPicture() {
    const QString folder =
        QString::fromStdString(GetCollectiveScreenPath(document_.GetSite(), document_.screen_name));
    // A screen without a local folder (no site, a name that cannot be one) takes no picture.
    if (folder.isEmpty()) return;
    const QString old_name = QString::fromStdString(document_.picture_file);
    const QString initial = old_name.isEmpty() ? QString() : folder + QLatin1Char('/') + old_name;
    const QString chosen = choose_picture_file(this, initial);
    if (chosen.isEmpty()) return;
    const QString name = QFileInfo(chosen).fileName();
    const QString target = folder + QLatin1Char('/') + name;
    // Choosing the present picture again leaves everything as it is.
    if (!old_name.isEmpty() && target == initial) return;
    // A file picked from the screen's folder is already in place and must not be copied onto
    // itself.
    if (QFileInfo(chosen).absoluteFilePath() != QFileInfo(target).absoluteFilePath()) {
        (void)sys_mkdir_recursive(folder.toStdString().c_str());
        (void)sys_file_copy(chosen.toStdString().c_str(), target.toStdString().c_str());
    }
    document_.picture_changed = 1;
    document_.picture_file = name.toStdString();
    // Mode 0 is the picture and mode 1 the plain colour; ApplyBackgroundToAll and PaintScreen
    // decide by it.
    document_.background_mode = 0;
    Modified();
    ApplyBackgroundToAll();
    if (!old_name.isEmpty()) {
        const int answer = vqxw::message_box(
            this, vqxw::format_string(vqxw::IDS_SCREDIT_DELETE_OLD_PICTURE, initial), QString(),
            vqxw::MB_YESNO | vqxw::MB_ICONQUESTION);
        // Only the answer is noted in the document; the old file is not touched here.
        document_.delete_old_picture = answer == vqxw::IDYES ? 1 : 0;
    }
}

void CViewCollectiveEditor::OnColor() {
    colorref_t chosen = document_.color;
    if (!choose_color(this, document_.color, &chosen)) return;
    document_.color = chosen;
    document_.background_mode = 1;
    Modified();
    ApplyBackgroundToAll();
}

// A typed size also moves the screen's origin to 0, 0, unlike dragging the border. The controls
// keep their places, so some may end up outside a smaller screen.
void CViewCollectiveEditor::OnSize() {
    int width = ScreenWidth(), height = ScreenHeight();
    if (!screen_size_dialog(this, width, height) || width <= 0 || height <= 0) return;
    document_.left = 0, document_.top = 0, document_.right = width, document_.bottom = height;
    Modified();
    ResizeCanvas();
    canvas_->update();
    UpdateStatusText();
}

void CViewCollectiveEditor::OnRename() {
    UnselectStep();
    SetMode(kScreenEditSelect);
    // The dialog works on a copy, so a cancelled one leaves the document's name unchanged.
    std::string name = document_.screen_name;
    if (!screen_name_dialog(this, name, false)) return;
    document_.screen_name = name;
    if (frame_ != nullptr) frame_->setWindowTitle(FrameTitle());
    setWindowTitle(FrameTitle());
    Modified();
}

void CViewCollectiveEditor::OnUsers() {
    UnselectStep();
    SetMode(kScreenEditSelect);
    std::vector<std::string> users = document_.users;
    if (!screen_users_dialog(this, document_.GetSite(), document_.screen_name, users)) return;
    document_.users = users;
    Modified();
}

// Loads the picture and passes it to all controls. Without a file name or a folder it returns and
// background_ keeps its content; a file that cannot be read leaves it empty, and the controls then
// get null.
void CViewCollectiveEditor::LoadPicture() {
    if (document_.picture_file.empty()) return;
    const std::string folder = GetCollectiveScreenPath(document_.GetSite(), document_.screen_name);
    if (folder.empty()) return;
    const std::string path = folder + "/" + document_.picture_file;
    bool failed = false;
    {
        // The lock ends with this block, ahead of the message box: the box lets the canvas
        // repaint, and PaintScreen takes the same lock.
        std::lock_guard<std::mutex> hold(lock_);
        QImage picture = LoadPictureFile(path);
        failed = picture.isNull();
        background_ = std::move(picture);
    }
    if (failed)
        vqxw::message_box(this, vqxw::format_string(vqxw::IDS_SCREEN_BACKGROUND_FAILED, path),
                          QString(), vqxw::MB_OK);
    std::lock_guard<std::mutex> hold(lock_);
    const QImage *picture = background_.isNull() ? nullptr : &background_;
    for (const auto &control : document_.Controls())
        control->SetBackgroundPicture(picture);
}

void CViewCollectiveEditor::ApplyBackgroundToAll() {
    // Set first, because the message box in LoadPicture can cause a repaint, and PaintScreen would
    // otherwise start loading again from inside it.
    background_loaded_ = true;
    if (document_.background_mode == 0) {
        LoadPicture();
    } else if (document_.background_mode == 1) {
        {
            std::lock_guard<std::mutex> hold(lock_);
            background_ = QImage();
        }
        for (const auto &control : document_.Controls())
            control->SetBackgroundColor(document_.color);
    }
    canvas_->update();
}

void CViewCollectiveEditor::ApplyBackground(CCollectiveControl *control, int mode) {
    if (control == nullptr) return;
    // Mode 2 means whatever the document uses at present; 0 or 1 forces the picture or the colour.
    // Other values do nothing.
    if (mode == 2) mode = document_.background_mode;
    if (mode == 0) {
        std::lock_guard<std::mutex> hold(lock_);
        control->SetBackgroundPicture(background_.isNull() ? nullptr : &background_);
    } else if (mode == 1) {
        control->SetBackgroundColor(document_.color);
    }
}

void CViewCollectiveEditor::PaintScreen(QPainter &p) {
    // The background is loaded at the first painting, when the controls already exist and can
    // receive it.
    if (!background_loaded_) ApplyBackgroundToAll();
    const int w = ScreenWidth(), h = ScreenHeight();
    p.fillRect(canvas_->rect(), kScreditShadow);
    const QRect s(0, 0, w, h);
    p.fillRect(s, ScreenQColor(kScreenButtonFace));
    QPen dotted(kScreditShadow.darker(150), 1, Qt::DotLine);
    p.setPen(dotted);
    // Draws the dotted band 2 to 9 pixels outside the screen. For 400 by 300 the first pair is a
    // vertical line at x = 402 and a horizontal one at y = 302; they cross near the corner.
    for (int i = 2; i <= 9; ++i) {
        p.drawLine(w + i, h + i + 2, w + i, 0);
        p.drawLine(w + i, h + i, 0, h + i);
    }
    if (document_.background_mode == 1) {
        p.fillRect(s, ScreenQColor(document_.color));
    } else if (document_.background_mode == 0) {
        std::lock_guard<std::mutex> hold(lock_);
        // An empty picture leaves the button-face colour filled in above.
        if (!background_.isNull()) DrawTiledBitmap(p, background_, s);
    }
}

// The button messages come from eventFilter by way of the message queue, so selecting a control or
// opening a menu happens after the filter has returned, not inside it. Their lparam is the packed
// global position.
intptr_t CViewCollectiveEditor::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) {
    switch (msg) {
    case vqxw::WM_DATA_CHANGED:
        OnUpdate();
        return 0;
    case kMsgLButtonDown:
        OnLButtonDown(scredit_unpack(lparam));
        return 0;
    case kMsgLButtonUp:
        OnLButtonUp();
        return 0;
    case kMsgLButtonDblClk:
        OnLButtonDblClk(scredit_unpack(lparam));
        return 0;
    case kMsgRButtonDown:
        OnRButtonDown(scredit_unpack(lparam));
        return 0;
    default:
        return vqxw::window<QWidget>::on_message(msg, wparam, lparam);
    }
}

bool CViewCollectiveEditor::eventFilter(QObject *watched, QEvent *event) {
    // A press a control leaves goes on to its parents: it is taken only from the window under
    // the pointer (the deepest one, or the canvas itself).
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick ||
        event->type() == QEvent::MouseButtonRelease) {
        // A press that has climbed up to the view was already seen at the canvas or a control.
        if (watched == this) return vqxw::window<QWidget>::eventFilter(watched, event);
        // A release is not compared with the window under the pointer, because during a drag the
        // pointer may be elsewhere while the grabbing window receives it.
        if (event->type() != QEvent::MouseButtonRelease) {
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            QWidget *hit = canvas_->childAt(canvas_->mapFromGlobal(global));
            if (watched != (hit != nullptr ? hit : canvas_))
                return vqxw::window<QWidget>::eventFilter(watched, event);
        }
    }
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Escape) {
            // Enter and Escape take the focus from the control back to the view.
            setFocus(Qt::OtherFocusReason);
            return true;
        }
        if (OnArrowKey(key->key(), key->modifiers())) return true;
        break;
    }
    case QEvent::ToolTip: {
        // A control's tool tip: its info text, at most 80 characters.
        auto *w = qobject_cast<QWidget *>(watched);
        // Climbs from the inner window to the control's own one, the direct child of the canvas.
        // Over the bare canvas this ends at null, and the tip is hidden.
        while (w != nullptr && w->parentWidget() != canvas_)
            w = w->parentWidget();
        QString text;
        for (const auto &control : document_.Controls())
            if (w != nullptr && control->GetControlWindow() == w)
                text = QString::fromStdString(control->GetInfoText()).left(80);
        auto *help = static_cast<QHelpEvent *>(event);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, w);
        return true;
    }
    case QEvent::MouseMove: {
        auto *m = static_cast<QMouseEvent *>(event);
        OnMouseMove(m->globalPosition().toPoint(), (m->buttons() & Qt::LeftButton) != 0);
        // Moves are consumed, so a control does not react to them while it is being edited.
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *m = static_cast<QMouseEvent *>(event);
        const intptr_t at = scredit_pack(m->globalPosition().toPoint());
        if (m->button() == Qt::RightButton) {
            vqxw::post_message(this, kMsgRButtonDown, 0, at);
            // The right press ends here, whereas the left one is also passed on to the control.
            return true;
        }
        if (m->button() == Qt::LeftButton) vqxw::post_message(this, kMsgLButtonDown, 0, at);
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() == Qt::LeftButton)
            vqxw::post_message(this, kMsgLButtonUp, 0, scredit_pack(m->globalPosition().toPoint()));
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto *m = static_cast<QMouseEvent *>(event);
        if (m->button() == Qt::LeftButton)
            vqxw::post_message(this, kMsgLButtonDblClk, 0,
                               scredit_pack(m->globalPosition().toPoint()));
        break;
    }
    default:
        break;
    }
    (void)watched;
    return vqxw::window<QWidget>::eventFilter(watched, event);
}

void CViewCollectiveEditor::resizeEvent(QResizeEvent *event) {
    vqxw::window<QWidget>::resizeEvent(event);
    // The scroll area fills the view; the canvas keeps its fixed size and scroll bars appear when
    // it does not fit.
    scroll_->setGeometry(rect());
}

// ---- registration ------------------------------------------------------------------------------

std::span<const unsigned> ScreenEditorCommandIds() {
    // The array has static storage, so the returned span stays valid.
    return kScreditCommandIds;
}

// Has to run before a view is opened, since CreateBars asks the frame for these bars by number. A
// zero in a list stands for a separator.
void ScreensRegisterEditorResources() {
    vqxw::register_tool_bar(V::kToolBarEdit,
                            {V::kCmdEdit, V::kCmdDeleteButton, V::kCmdPictureButton,
                             V::kCmdColorButton, V::kCmdRename, V::kCmdSizeButton, V::kCmdGrid,
                             V::kCmdUsers, V::kCmdSave});
    vqxw::register_tool_bar(V::kToolBarPalette,
                            {V::kCmdAddKnob, 0, V::kCmdAddSlide, 0, V::kCmdAddMeter, 0,
                             V::kCmdAddButton, 0, V::kCmdAddEdit, 0, V::kCmdAddStatic, 0,
                             V::kCmdAddWind, 0, V::kCmdAddGraph, 0, V::kCmdAddHyperlink});
}

// Fills in the three factories of a template that is already registered; if it is not found,
// nothing changes.
void ScreensSetEditorViewTemplate(vqxw::doc_template_registry &templates) {
    vqxw::doc_template *tpl =
        templates.find_template(QLatin1String(CViewCollectiveEditor::kViewClass));
    if (tpl == nullptr) return;
    tpl->make_document = [] { return std::make_unique<CDocCollectiveEditor>(); };
    tpl->make_view = [](vqxw::document &doc) -> QWidget * {
        auto *editor = dynamic_cast<CDocCollectiveEditor *>(&doc);
        // A document of another class yields no view instead of a wrong cast.
        return editor != nullptr ? new CViewCollectiveEditor(*editor) : nullptr;
    };
    tpl->make_frame = [](vqxw::document &, QWidget *view) -> QWidget * {
        CChildFrame *frame = LogDataChildFrame(view);
        if (frame == nullptr) return nullptr;
        // The view is initialised only here, because its tool bars and commands belong to the
        // frame that has just been made.
        if (auto *editor = qobject_cast<CViewCollectiveEditor *>(view))
            editor->OnInitialUpdate(frame);
        return frame;
    };
}

#include "moc_collective_editor.cpp"
