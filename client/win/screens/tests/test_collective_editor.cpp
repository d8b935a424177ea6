// The screen editor without a server: the grid snap with its remainders, the handle and strip
// hit tests, drag and key steps and the place of a new control as tables; then the view in a
// child frame, driven by mouse and key events: a knob placed from the palette and bound
// (scripted choice), dragged on the grid, resized, moved with the arrow keys, copied, pasted at
// the right-click point and deleted.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QToolBar>

#include <memory>
#include <string>
#include <vector>

#include "controls/child_frame.h"
#include "screens/collective_editor.h"
#include "screens/collective_graph.h"
#include "screens/gauge_controls.h"
#include "screens/screen_docs.h"
#include "screens/screen_editor_hooks.h"
#include "screens/screen_model.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace {

using V = CViewCollectiveEditor;

// Each step is added to the already snapped rectangle, and res carries what the snap took away.
// Without it nine or ten one-pixel steps would each fall back to 30. After 25 steps the left edge
// is at 50 and 5 pixels are still owed. A single step of 7 goes to 40 at once.
TEST(ScreenEditorGeometry, MoveSnapAddsSmallStepsUp) {
    // One-pixel mouse steps to the right: the remainder makes one 10-pixel jump per 10 pixels.
    struct row {
        int steps, step;
        int left;
    } rows[] = {{1, 1, 30}, {9, 1, 30},  {10, 1, 40}, {25, 1, 50},
                {1, 7, 40}, {3, -1, 30}, {12, -1, 20}};
    for (const row &r : rows) {
        screen_edit_rect rect{30, 20, 100, 60};
        // Declared outside the loop because the remainder has to last through the whole drag.
        screen_edit_point res;
        for (int i = 0; i < r.steps; ++i) {
            rect.left += r.step, rect.right += r.step;
            ScreenEditorMoveSnap(rect, res);
        }
        EXPECT_EQ(rect.left, r.left) << r.steps << " x " << r.step;
        // The snap shifts both edges alike, so the width of 70 stays.
        EXPECT_EQ(rect.right - rect.left, 70);
    }
    // The y part is the plain remainder: 27 snaps to 20 at once, -3 to 0.
    struct yrow {
        int top, want;
    } yrows[] = {{27, 20}, {-3, 0}, {40, 40}};
    // A new res for each row: the result depends on the top alone. The remainder is cut toward
    // zero, which is why -3 becomes 0 and not -10.
    for (const yrow &y : yrows) {
        screen_edit_rect rect{0, y.top, 10, y.top + 20};
        screen_edit_point res;
        ScreenEditorMoveSnap(rect, res);
        EXPECT_EQ(rect.top, y.want) << y.top;
        EXPECT_EQ(rect.bottom - rect.top, 20);
    }
}

// The value plus the old remainder is rounded to the nearest ten, and the difference is the new
// remainder. 34 with 3 owed is 37, which gives 40 and -3. A half goes up: 35 gives 40 and -5.
TEST(ScreenEditorGeometry, EdgeSnapKeepsItsRemainderWithinHalfAGrid) {
    struct row {
        int value, residual_in, value_out, residual_out;
    } rows[] = {
        {34, 0, 30, 4},  {36, 0, 40, -4}, {35, 0, 40, -5},
        {34, 3, 40, -3}, {-4, 0, 0, -4},  {-6, 0, -10, 4},
    };
    for (const row &r : rows) {
        // Goes in as the old remainder and comes back as the new one.
        int e = r.residual_in;
        EXPECT_EQ(ScreenEditorEdgeSnap(r.value, e), r.value_out) << r.value << " " << r.residual_in;
        EXPECT_EQ(e, r.residual_out) << r.value << " " << r.residual_in;
    }
}

TEST(ScreenEditorGeometry, HandlesAndScreenStrips) {
    // A control at (100, 100)-(200, 160): corners win over edges, the inside moves.
    const screen_edit_rect w{100, 100, 200, 160};
    // The bands are 6 pixels deep and the right and bottom sides are exclusive: x 100-105 is the
    // left band and 194-199 the right one, y 154-159 the bottom one. A point in two bands is a
    // corner, so (194, 100) is the top right and (193, 100) just the top.
    struct row {
        int x, y, mode;
    } rows[] = {
        {150, 130, kScreenEditMove},       {100, 100, kScreenEditTopLeft},
        {105, 105, kScreenEditTopLeft},    {106, 106, kScreenEditMove},
        {199, 100, kScreenEditTopRight},   {194, 100, kScreenEditTopRight},
        {193, 100, kScreenEditTop},        {199, 159, kScreenEditBottomRight},
        {100, 159, kScreenEditBottomLeft}, {100, 130, kScreenEditLeft},
        {199, 130, kScreenEditRight},      {150, 159, kScreenEditBottom},
        {150, 154, kScreenEditBottom},     {150, 153, kScreenEditMove},
    };
    for (const row &r : rows)
        EXPECT_EQ(ScreenEditorControlHandle(w, r.x, r.y), r.mode) << r.x << "," << r.y;

    // A 400 x 300 screen: the strips 4 to 12 pixels right of and below it.
    struct srow {
        // Both strips cover 4 to 11 pixels past the edge, and the corner needs both: (404, 303) is
        // still one pixel short of the lower strip and so changes the width alone. Mode 0 means no
        // strip.
        int x, y, mode;
    } strips[] = {
        {403, 100, 0},
        {404, 100, kScreenEditScreenWidth},
        {411, 0, kScreenEditScreenWidth},
        {412, 100, 0},
        {404, 303, kScreenEditScreenWidth},
        {404, 304, kScreenEditScreenBoth},
        {411, 311, kScreenEditScreenBoth},
        {0, 304, kScreenEditScreenHeight},
        {403, 311, kScreenEditScreenHeight},
        {200, 312, 0},
        {200, 200, 0},
    };
    for (const srow &s : strips)
        EXPECT_EQ(ScreenEditorScreenHandle(400, 300, s.x, s.y), s.mode) << s.x << "," << s.y;
}

// A step adds the pointer's way from the anchor to the edges that the mode moves, then holds the
// result to the smallest size of 17 and to the 400 x 300 screen. The anchor advances by what was
// really applied, so after a stop the edge does not move again until the pointer is back at its
// old place on it.
TEST(ScreenEditorGeometry, DragStepsHoldTheSizeAndTheScreen) {
    struct row {
        const char *what;
        int mode;
        screen_edit_rect r;
        // The anchor is where the pointer held the control after the last step, p where the
        // pointer is now.
        screen_edit_point anchor, p;
        bool snap;
        screen_edit_rect want;
        // Worked for "right edge stops at 17": the pointer asks for -148, the edge goes from 150
        // to 117, which is -33, and the anchor from 148 to 115. Snapping does not hold the anchor
        // back: in "right edge snapped" it is at the pointer, 181, with the edge at 180.
        screen_edit_point want_anchor;
    } rows[] = {
        {"move freely",
         kScreenEditMove,
         {100, 100, 150, 140},
         {110, 110},
         {133, 121},
         false,
         {123, 111, 173, 151},
         {133, 121}},
        {"move past the right edge shifts",
         kScreenEditMove,
         {100, 100, 150, 140},
         {110, 110},
         {400, 110},
         false,
         {350, 100, 400, 140},
         {360, 110}},
        {"move past the top-left shifts",
         kScreenEditMove,
         {10, 10, 60, 50},
         {20, 20},
         {0, 0},
         false,
         {0, 0, 50, 40},
         {10, 10}},
        {"right edge grows",
         kScreenEditRight,
         {100, 100, 150, 140},
         {148, 120},
         {178, 120},
         false,
         {100, 100, 180, 140},
         {178, 120}},
        {"right edge stops at 17",
         kScreenEditRight,
         {100, 100, 150, 140},
         {148, 120},
         {0, 120},
         false,
         {100, 100, 117, 140},
         {115, 120}},
        {"left edge stops at 17",
         kScreenEditLeft,
         {100, 100, 150, 140},
         {102, 120},
         {300, 120},
         false,
         {133, 100, 150, 140},
         {135, 120}},
        {"top edge stops at 17",
         kScreenEditTop,
         {100, 100, 150, 140},
         {120, 101},
         {120, 300},
         false,
         {100, 123, 150, 140},
         {120, 124}},
        {"bottom edge stops at 17",
         kScreenEditBottom,
         {100, 100, 150, 140},
         {120, 138},
         {120, 0},
         false,
         {100, 100, 150, 117},
         {120, 115}},
        {"corner clipped at the screen",
         kScreenEditBottomRight,
         {300, 200, 380, 280},
         {378, 278},
         {450, 350},
         false,
         {300, 200, 400, 300},
         {398, 298}},
        {"top-left corner clipped at 0",
         kScreenEditTopLeft,
         {10, 10, 80, 80},
         {12, 12},
         {-30, -30},
         false,
         {0, 0, 80, 80},
         {2, 2}},
        {"right edge snapped",
         kScreenEditRight,
         {100, 100, 150, 140},
         {148, 120},
         {181, 120},
         true,
         {100, 100, 180, 140},
         {181, 120}},
        {"snap skipped for a low control",
         kScreenEditRight,
         {100, 100, 150, 117},
         {148, 110},
         {181, 110},
         true,
         {100, 100, 183, 117},
         {181, 110}},
        {"outside the screen: right edge not held",
         kScreenEditRight,
         {300, 100, 420, 140},
         {418, 120},
         {440, 120},
         false,
         {300, 100, 442, 140},
         {440, 120}},
    };
    for (const row &r : rows) {
        screen_edit_rect rect = r.r;
        // The remainder starts at zero for each row, so the rows do not depend on their order.
        screen_edit_point anchor = r.anchor, res;
        ScreenEditorDragStep(r.mode, rect, anchor, r.p, res, r.snap, 400, 300);
        EXPECT_EQ(rect, r.want) << r.what << ": " << rect.left << "," << rect.top << ","
                                << rect.right << "," << rect.bottom;
        EXPECT_EQ(anchor, r.want_anchor) << r.what << ": " << anchor.x << "," << anchor.y;
    }

    // The screen's own size: never below 50, the anchor kept where the edge would be.
    int w = 400, h = 300;
    // The pointer starts 8 pixels outside both edges and keeps that distance: going to (458, 288)
    // adds 50 to the width and takes 20 from the height.
    screen_edit_point a{408, 308};
    ScreenEditorScreenResizeStep(kScreenEditScreenBoth, w, h, a, {458, 288});
    EXPECT_EQ(w, 450);
    EXPECT_EQ(h, 280);
    // The width mode ignores the pointer's y, so the height stays 280. The pointer asks for 450 -
    // 458 = -8, the width is held at 50 and the anchor goes back by the same 400, from 458 to 58.
    ScreenEditorScreenResizeStep(kScreenEditScreenWidth, w, h, a, {0, 0});
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 280);
    EXPECT_EQ(a.x, 58);
}

// Shift makes the step 6 instead of 1, and Ctrl moves the right or bottom edge alone. A step that
// would cross the screen's edge is refused whole: from top 5 a step of 6 does not move the control
// by 5. A control already past the edge is not held by it.
TEST(ScreenEditorGeometry, KeyStepsMoveResizeAndStopAtTheEdges) {
    struct row {
        const char *what;
        screen_edit_rect r;
        int dx, dy;
        bool shift, ctrl;
        // False means the step was refused at the screen's edge. Stopping at the smallest size
        // still counts as done, even when the rectangle did not change, as in "ctrl left keeps
        // 17".
        bool done;
        screen_edit_rect want;
    } rows[] = {
        {"right", {10, 10, 50, 50}, 1, 0, false, false, true, {11, 10, 51, 50}},
        {"shift up is 6", {10, 10, 50, 50}, 0, -1, true, false, true, {10, 4, 50, 44}},
        {"at the left edge", {0, 10, 50, 50}, -1, 0, false, false, false, {0, 10, 50, 50}},
        {"shift past the top", {10, 5, 50, 50}, 0, -1, true, false, false, {10, 5, 50, 50}},
        {"at the right edge", {350, 10, 400, 50}, 1, 0, false, false, false, {350, 10, 400, 50}},
        {"ctrl right grows", {10, 10, 50, 50}, 1, 0, false, true, true, {10, 10, 51, 50}},
        {"ctrl left keeps 17", {10, 10, 27, 50}, -1, 0, false, true, true, {10, 10, 27, 50}},
        {"ctrl up keeps 17", {10, 10, 50, 30}, 0, -1, true, true, true, {10, 10, 50, 27}},
        {"ctrl down at the bottom", {10, 10, 50, 300}, 0, 1, false, true, false, {10, 10, 50, 300}},
        {"outside moves on", {380, 10, 450, 50}, 1, 0, false, false, true, {381, 10, 451, 50}},
    };
    for (const row &r : rows) {
        screen_edit_rect rect = r.r;
        EXPECT_EQ(ScreenEditorKeyStep(rect, r.dx, r.dy, r.shift, r.ctrl, 400, 300), r.done)
            << r.what;
        EXPECT_EQ(rect, r.want) << r.what << ": " << rect.left << "," << rect.top << ","
                                << rect.right << "," << rect.bottom;
    }
}

// The default size of the kind is centred on the click and then shifted inside without shrinking.
// A knob is 140 x 140: at (390, 290) it would reach from (320, 220) to (460, 360), so it goes back
// by 60 both ways to (260, 160).
TEST(ScreenEditorGeometry, NewControlsAreCentredAndShiftedInside) {
    struct row {
        collective_kind kind;
        int x, y;
        screen_edit_rect want;
    } rows[] = {
        {collective_kind::kKnob, 200, 150, {130, 80, 270, 220}},
        {collective_kind::kKnob, 390, 290, {260, 160, 400, 300}},
        {collective_kind::kKnob, 5, 5, {0, 0, 140, 140}},
        {collective_kind::kSlide, 200, 150, {180, 100, 220, 200}},
        {collective_kind::kButton, 200, 150, {150, 130, 250, 170}},
        {collective_kind::kEdit, 200, 150, {150, 139, 250, 161}},
        {collective_kind::kStatic, 200, 150, {150, 140, 250, 160}},
        // Wider than the 300 x 150 screen: from its left edge on, past the right one.
        {collective_kind::kGraph, 150, 75, {0, 0, 400, 200}},
    };
    for (const row &r : rows) {
        // The chart row gets a screen smaller than the chart, so both edges cannot be kept; the
        // left and the top win.
        const int w = r.kind == collective_kind::kGraph ? 300 : 400,
                  h = r.kind == collective_kind::kGraph ? 150 : 300;
        EXPECT_EQ(ScreenEditorNewRect(r.kind, r.x, r.y, w, h), r.want)
            << static_cast<int>(r.kind) << " " << r.x;
    }
}

// ---- the view ----------------------------------------------------------------------------------

// A mouse event for widget w at point p of the canvas (the screen point taken from the canvas,
// as a real pointer over a moving control would give it).
void scredt_mouse(QWidget *canvas, QWidget *w, QEvent::Type type, Qt::MouseButton button,
                  Qt::MouseButtons buttons, QPoint p) {
    // The local point is worked out anew for each event, because the control may have moved since
    // the last one while the canvas point stays meaningful.
    QMouseEvent e(type, QPointF(w->mapFrom(canvas, p)), QPointF(canvas->mapToGlobal(p)), button,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
    // Lets posted events run before the next step or check looks at the widgets.
    QCoreApplication::processEvents();
}

// sendEvent returns after the widget has handled the event, so the result can be checked straight
// after the call.
void scredt_key(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods);
    QApplication::sendEvent(w, &release);
}

// A 400 x 300 screen with one stored label, opened in a child frame. The dialogs are replaced by
// scripted slots, which are shared by the whole process, so SetUp sets them before the view exists
// and TearDown puts them back.
class ScreenEditorView : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterGaugeControls();
        doc_.right = 400;
        doc_.bottom = 300;
        // A screen marked as new would ask for its name once the event loop runs.
        doc_.is_new = 0;
        doc_.screen_name = "Hala";
        doc_.background_mode = 1;
        doc_.color = ScreenRgb(200, 220, 240);
        CCollectiveControlType label;
        label.control_type = COLLECTIVE_CONTROL_TYPE_STATIC;
        label.SetDefaults();
        label.control_id = 1;
        label.left = 300, label.top = 250, label.right = 380, label.bottom = 270;
        // Stored as a record, not as a control; opening the view has to make the control from it.
        doc_.stored_records.push_back(label);
        // Stands in for the variable dialog: it counts its calls, and bind_ decides between a
        // bound variable and a cancelled choice. It holds the fixture's pointer, so it must be
        // cleared before the fixture goes.
        screen_choose_variable.set([this](CCollectiveControl &control, QWidget *) {
            ++choices_;
            if (!bind_) return false;
            control.Record().AddVarName("Zaklad/user/nastawa");
            return true;
        });
        // The size dialog, scripted to leave the size.
        screen_size_dialog.set([](QWidget *, int &, int &) { return false; });
        mdi_.resize(900, 700);
        mdi_.show();
        view_ = new CViewCollectiveEditor(doc_);
        frame_ = new CChildFrame;
        // A failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(frame_->Create(view_, &mdi_, QRect(0, 0, 700, 600)));
        view_->OnInitialUpdate(frame_);
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        screen_choose_variable.clear();
        screen_size_dialog.clear();
        // The tests put in lambdas that refer to their own locals, which are gone by now; this
        // puts back a plain modal menu.
        V::run_context_menu = [](QMenu &menu, QPoint global) { menu.exec(global); };
        // Deleted here, while the document and the MDI area are still alive, and not left to the
        // order of the members.
        delete frame_;
    }
    QWidget *Canvas() const { return view_->Canvas(); }
    // The window a pointer at p of the canvas is over.
    QWidget *At(QPoint p) const {
        // childAt gives null over the bare background, and there the pointer is over the canvas
        // itself.
        QWidget *w = Canvas()->childAt(p);
        return w != nullptr ? w : Canvas();
    }
    QWidget *Window(CCollectiveControl *c) const { return c->GetControlWindow(); }
    screen_edit_rect Rect(CCollectiveControl *c) const { return V::ControlRect(*c); }
    // Left press, moves in steps and release on the widget under p (canvas coordinates).
    void Drag(QWidget *on, QPoint from, QPoint to, int steps) {
        // All events of the drag go to the widget that got the press, also after the pointer has
        // left it, as Qt does while a button is held.
        scredt_mouse(Canvas(), on, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, from);
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing makes the last step land exactly on the target, whatever
            // the number of steps.
            const QPoint p = from + (to - from) * i / steps;
            // A move has no button of its own; the held one is given in the buttons argument, as
            // Qt does it.
            scredt_mouse(Canvas(), on, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, p);
        }
        scredt_mouse(Canvas(), on, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, to);
    }

    QMdiArea mdi_;
    CDocCollectiveEditor doc_;
    CViewCollectiveEditor *view_ = nullptr;
    CChildFrame *frame_ = nullptr;
    // How often the variable choice was asked for.
    int choices_ = 0;
    // The answer of the scripted choice: false stands for Cancel.
    bool bind_ = true;
};

TEST_F(ScreenEditorView, OpensWithItsBarsTitleAndStoredControls) {
    EXPECT_EQ(frame_->windowTitle(), QString::fromUtf8(u8"Edytor ekranów użytkownika - Hala"));
    ASSERT_NE(frame_->ToolBar(0), nullptr);
    ASSERT_NE(frame_->ToolBar(1), nullptr);
    QStringList labels;
    // Joined in their order, so a button missing, added or moved changes the text.
    for (QAction *a : frame_->ToolBar(1)->actions())
        labels << a->text();
    EXPECT_EQ(
        labels.join(QLatin1Char('|')),
        QString::fromUtf8(
            u8"Edycja|Usuń|Plik tła|Kolor tła|Nazwa|Rozmiar|Siatka|Użytkownicy|Zapis ustawień"));
    EXPECT_EQ(frame_->StatusText(), QStringLiteral("Rozmiar okna: 400x300"));
    ASSERT_EQ(doc_.Controls().size(), 1u);
    EXPECT_EQ(Rect(doc_.Controls()[0].get()), (screen_edit_rect{300, 250, 380, 270}));
    // Making the controls from the stored records must not count as an edit.
    EXPECT_EQ(doc_.modified, 0);
    // Nothing selected: deleting is disabled, the palette's mode is shown pressed.
    EXPECT_FALSE(view_->RunCommand(V::kCmdDeleteButton));
    // RunCommand gives false for a disabled command and true for one that ran, so its result also
    // tells whether the command is enabled.
    ASSERT_TRUE(view_->RunCommand(V::kCmdAddKnob));
    EXPECT_EQ(view_->EditMode(), kScreenEditAddKnob);
    EXPECT_EQ(frame_->StatusText(),
              QString::fromUtf8(u8"Tryb edycji: dodawanie kontrolki \"pokrętło\""));
    EXPECT_EQ(frame_->Commands().query_command(V::kCmdAddKnob).check(), std::optional<int>(1));
    ASSERT_TRUE(view_->RunCommand(V::kCmdEdit));
    EXPECT_EQ(view_->EditMode(), kScreenEditSelect);
}

// One long session in which each step starts from the rectangle the last one left, so a changed
// number moves the expected values after it.
TEST_F(ScreenEditorView, PlaceBindDragResizeKeysCopyPasteDelete) {
    // A cancelled choice leaves the screen as it was.
    bind_ = false;
    ASSERT_TRUE(view_->RunCommand(V::kCmdAddKnob));
    scredt_mouse(Canvas(), Canvas(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                 QPoint(100, 100));
    // The choice is asked for on the press, before the button is released.
    EXPECT_EQ(choices_, 1);
    EXPECT_EQ(doc_.Controls().size(), 1u);
    EXPECT_EQ(view_->Selected(), nullptr);
    // The release ends this click, so the next press starts with no button held.
    scredt_mouse(Canvas(), Canvas(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                 QPoint(100, 100));

    // Placed at (100, 100) and bound: 140 x 140 round the click, selected.
    bind_ = true;
    ASSERT_TRUE(view_->RunCommand(V::kCmdAddKnob));
    scredt_mouse(Canvas(), Canvas(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                 QPoint(100, 100));
    scredt_mouse(Canvas(), Canvas(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                 QPoint(100, 100));
    ASSERT_EQ(doc_.Controls().size(), 2u);
    // The document owns the control. The pointer stays good when other controls are added, but not
    // after the control is deleted further down.
    CCollectiveControl *knob = doc_.Controls()[1].get();
    ASSERT_EQ(view_->Selected(), knob);
    // The stored label has id 1, so the new control gets the next one.
    EXPECT_EQ(knob->Record().control_id, 2);
    ASSERT_EQ(knob->Record().var_names.size(), 1u);
    EXPECT_EQ(knob->Record().var_names[0], "Zaklad/user/nastawa");
    // The click less and plus half of 140: 100 - 70 = 30 and 100 + 70 = 170.
    EXPECT_EQ(Rect(knob), (screen_edit_rect{30, 30, 170, 170}));
    // One press places one control; the next needs the palette command again.
    EXPECT_EQ(view_->EditMode(), kScreenEditSelect);
    EXPECT_EQ(doc_.modified, 1);

    // Dragged by 25 one-pixel steps on the grid: two 10-pixel jumps; off the grid it follows.
    Drag(Window(knob), QPoint(100, 100), QPoint(125, 100), 25);
    // 25 pixels give two jumps of 10, so the left edge goes from 30 to 50 and the last 5 pixels do
    // not show.
    EXPECT_EQ(Rect(knob), (screen_edit_rect{50, 30, 190, 170}));
    EXPECT_EQ(view_->EditMode(), kScreenEditSelect);
    ASSERT_TRUE(view_->RunCommand(V::kCmdGrid));
    EXPECT_FALSE(view_->SnapToGrid());
    Drag(Window(knob), QPoint(100, 100), QPoint(107, 103), 7);
    // Without the grid the control follows the pointer exactly, 7 to the right and 3 down.
    EXPECT_EQ(Rect(knob), (screen_edit_rect{57, 33, 197, 173}));

    // Resized by its bottom-right corner, then shrunk past the smallest size.
    Drag(Window(knob), QPoint(195, 171), QPoint(215, 191), 4);
    // (195, 171) is within 6 pixels of the corner at (197, 173), so both edges follow the pointer
    // by 20 and the top-left corner stays.
    EXPECT_EQ(Rect(knob), (screen_edit_rect{57, 33, 217, 193}));
    Drag(Window(knob), QPoint(215, 191), QPoint(0, 0), 3);
    // Held at 17 x 17: 57 + 17 = 74 and 33 + 17 = 50.
    EXPECT_EQ(Rect(knob), (screen_edit_rect{57, 33, 74, 50}));
    Drag(Window(knob), QPoint(72, 48), QPoint(157, 133), 1);
    // Even at the smallest size the corner can be caught again; both edges then grow by the
    // pointer's 85 pixels.
    EXPECT_EQ(Rect(knob), (screen_edit_rect{57, 33, 159, 135}));

    // Arrow keys: one pixel, six with Shift, Ctrl resizes; the record follows the window.
    scredt_key(Window(knob), Qt::Key_Right);
    scredt_key(Window(knob), Qt::Key_Up, Qt::ShiftModifier);
    scredt_key(Window(knob), Qt::Key_Down, Qt::ControlModifier);
    // Right moves the control to 58-160, Shift+Up to 27-129, and Ctrl+Down moves the bottom edge
    // alone to 130.
    EXPECT_EQ(Rect(knob), (screen_edit_rect{58, 27, 160, 130}));
    EXPECT_EQ(knob->Record().left, 58);
    EXPECT_EQ(knob->Record().bottom, 130);
    for (int i = 0; i < 10; ++i)
        scredt_key(Window(knob), Qt::Key_Up, Qt::ShiftModifier);
    // Four steps of 6 bring the top from 27 to 3. The remaining ones would pass the screen's edge
    // and are refused whole, so it does not end at 0.
    EXPECT_EQ(Rect(knob).top, 3);

    // Copied, pasted at a right click on the background: the copy's corner there, a new id.
    ASSERT_TRUE(view_->RunCommand(V::kCmdCopy));
    // The clipboard points at the control itself and not at a copy of its record, so deleting that
    // control also has to empty it.
    EXPECT_EQ(view_->Clipboard(), knob);
    QStringList items;
    QAction *paste = nullptr;
    // Takes the place of the modal menu, which would wait for a user. It lists the items, with
    // "(-)" after a disabled one, and chooses "Wklej" itself when that is enabled.
    V::run_context_menu = [&](QMenu &menu, QPoint) {
        items.clear();
        paste = nullptr;
        for (QAction *a : menu.actions()) {
            if (a->isSeparator()) continue;
            items << a->text() + (a->isEnabled() ? QString() : QStringLiteral("(-)"));
            if (vqxw::action_command(a) == V::kCmdPaste && a->isEnabled()) paste = a;
        }
        // Triggered inside the call, while the menu and its actions still exist.
        if (paste != nullptr) paste->trigger();
    };
    scredt_mouse(Canvas(), At(QPoint(250, 200)), QEvent::MouseButtonPress, Qt::RightButton,
                 Qt::RightButton, QPoint(250, 200));
    EXPECT_EQ(items.join(QLatin1Char('|')).toStdString(), "Plik tła|Kolor tła|Rozmiar|Wklej");
    ASSERT_EQ(doc_.Controls().size(), 3u);
    CCollectiveControl *copy = doc_.Controls()[2].get();
    EXPECT_EQ(view_->PastePoint(), QPoint(250, 200));
    // The knob is 102 x 103 by now. The copy keeps that size and is not shifted inside, so its
    // bottom, 303, is past the screen's 300.
    EXPECT_EQ(Rect(copy), (screen_edit_rect{250, 200, 352, 303}));
    EXPECT_EQ(copy->Record().control_id, 3);
    // The copy takes over the binding of the original.
    EXPECT_EQ(copy->Record().var_names, knob->Record().var_names);
    EXPECT_EQ(view_->Selected(), copy);

    // The control menu of a knob has "Wartość"; the bound choice runs again from it.
    scredt_mouse(Canvas(), At(QPoint(100, 50)), QEvent::MouseButtonPress, Qt::RightButton,
                 Qt::RightButton, QPoint(100, 50));
    EXPECT_EQ(items.join(QLatin1Char('|')).toStdString(), "Usuń|Kopiuj|Wartość|Właściwości");
    // A right click selects the control under it before the menu opens, so the menu's commands act
    // on the knob and not on the copy selected before.
    EXPECT_EQ(view_->Selected(), knob);
    const int before = choices_;
    ASSERT_TRUE(view_->RunCommand(V::kCmdVariable));
    EXPECT_EQ(choices_, before + 1);

    // "No" keeps it; "Yes" deletes the copied control, after which nothing can be pasted.
    {
        // Gives its answers in order, one for each box, and keeps the boxes for the checks. The
        // block limits it to these two deletions.
        vqxw::message_box_script boxes({vqxw::IDNO, vqxw::IDYES});
        ASSERT_TRUE(view_->RunCommand(V::kCmdDelete));
        EXPECT_EQ(doc_.Controls().size(), 3u);
        ASSERT_TRUE(view_->RunCommand(V::kCmdDelete));
        ASSERT_EQ(boxes.boxes().size(), 2u);
        EXPECT_EQ(boxes.boxes()[0].text, QString::fromUtf8(u8"Na pewno usunąć wybraną kontrolkę?"));
    }
    ASSERT_EQ(doc_.Controls().size(), 2u);
    // The copy has moved up from index 2 to 1. The knob's pointer must not be used from here on.
    EXPECT_EQ(doc_.Controls()[1].get(), copy);
    EXPECT_EQ(view_->Selected(), nullptr);
    EXPECT_EQ(view_->Clipboard(), nullptr);
    scredt_mouse(Canvas(), At(QPoint(20, 280)), QEvent::MouseButtonPress, Qt::RightButton,
                 Qt::RightButton, QPoint(20, 280));
    EXPECT_EQ(items.join(QLatin1Char('|')).toStdString(), "Plik tła|Kolor tła|Rozmiar|Wklej(-)");
    // The command is refused as well, not just greyed in the menu.
    EXPECT_FALSE(view_->RunCommand(V::kCmdPaste));
}

// The name is asked for from the event loop after OnInitialUpdate has returned, not inside it. The
// answer reaches the document and the title and counts as a change.
TEST_F(ScreenEditorView, ANewScreenAsksItsNameAtOnce) {
    int asked = 0;
    screen_name_dialog.set([&](QWidget *, std::string &name, bool new_screen) {
        ++asked;
        EXPECT_FALSE(new_screen); // the rename caption, also for a new screen
        EXPECT_EQ(name, "Ekran 2");
        // The name goes both ways: the dialog gets the current one and leaves the new one in its
        // place.
        name = "Pompownia";
        return true;
    });
    CDocCollectiveEditor doc;
    doc.screen_name = "Ekran 2";
    doc.is_new = 1;
    auto *view = new CViewCollectiveEditor(doc);
    auto *frame = new CChildFrame;
    ASSERT_TRUE(frame->Create(view, &mdi_, QRect(0, 0, 500, 500)));
    view->OnInitialUpdate(frame);
    // Nothing has been asked yet, as no events have run since the update.
    EXPECT_EQ(asked, 0);
    // The question comes through an event, so events are processed in each round of the wait.
    EXPECT_TRUE(vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        return asked == 1;
    }));
    EXPECT_EQ(doc.screen_name, "Pompownia");
    EXPECT_EQ(frame->windowTitle(), QString::fromUtf8(u8"Edytor ekranów użytkownika - Pompownia"));
    EXPECT_EQ(doc.modified, 1);
    // The slot refers to a local of this test and must not outlive it.
    screen_name_dialog.clear();
    // The view works on the local document, so the frame goes before the document does.
    delete frame;
}

TEST_F(ScreenEditorView, ControlMenuOfEachKind) {
    // The chart needs a site's cache: a plain window stands in for it here.
    struct scredt_plain_chart : CCollectiveControl {
        // Gives the editor a window to place, move and click, which is all this test asks of a
        // chart.
        bool CreateControl(QWidget *parent, const std::string &, bool, bool) override {
            SetControlWindow(new QWidget(parent));
            return true;
        }
    };
    ASSERT_TRUE(RegisterCollectiveControlClass(
        COLLECTIVE_CONTROL_TYPE_GRAPH, [] { return std::make_unique<scredt_plain_chart>(); }));
    // Placed from the palette, then right-clicked: a chart's menu has no "Wartość".
    struct row {
        unsigned command;
        const char *items;
    } rows[] = {
        {V::kCmdAddGraph, "Usuń|Kopiuj|Właściwości"},
        {V::kCmdAddEdit, "Usuń|Kopiuj|Wartość|Właściwości"},
    };
    QStringList items;
    // Lists the items without choosing one, so the menu has no effect of its own.
    V::run_context_menu = [&](QMenu &menu, QPoint) {
        items.clear();
        for (QAction *a : menu.actions())
            if (!a->isSeparator()) items << a->text();
    };
    // Each row deletes what it placed, so the next one again finds bare background at (200, 120).
    for (const row &r : rows) {
        ASSERT_TRUE(view_->RunCommand(r.command));
        scredt_mouse(Canvas(), Canvas(), QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton,
                     QPoint(200, 120));
        scredt_mouse(Canvas(), Canvas(), QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton,
                     QPoint(200, 120));
        ASSERT_NE(view_->Selected(), nullptr);
        CCollectiveControl *placed = view_->Selected();
        scredt_mouse(Canvas(), At(QPoint(200, 120)), QEvent::MouseButtonPress, Qt::RightButton,
                     Qt::RightButton, QPoint(200, 120));
        EXPECT_EQ(view_->Selected(), placed);
        EXPECT_EQ(items.join(QLatin1Char('|')).toStdString(), r.items);
        // Answers the question whether to delete; without it the command would wait for a user.
        vqxw::message_box_script boxes({vqxw::IDYES});
        ASSERT_TRUE(view_->RunCommand(V::kCmdDelete));
    }
    // The registration is shared by the whole process, so the real chart class is put back for the
    // tests that follow.
    RegisterCollectiveControlClass(COLLECTIVE_CONTROL_TYPE_GRAPH,
                                   [] { return std::make_unique<CCollectiveControlGraph>(); });
}

TEST_F(ScreenEditorView, ScreenStripsDialogsAndBackground) {
    // The corner strip resizes the screen, never below 50 x 50.
    Drag(Canvas(), QPoint(408, 308), QPoint(458, 288), 2);
    // The pointer goes 50 to the right and 20 up, and the screen from 400 x 300 to 450 x 280.
    EXPECT_EQ(doc_.right, 450);
    EXPECT_EQ(doc_.bottom, 280);
    EXPECT_EQ(frame_->StatusText(), QStringLiteral("Rozmiar okna: 450x280"));
    Drag(Canvas(), QPoint(454, 100), QPoint(0, 100), 1);
    // The strip now starts at 454. The pointer asks for less than nothing and the width is held at
    // 50.
    EXPECT_EQ(doc_.right, 50);
    // The canvas is wider than the screen by a margin of 100, which leaves room for the strips.
    EXPECT_EQ(Canvas()->width(), 150);

    // The dialogs through their slots: disabled while missing, their answers taken on OK.
    screen_size_dialog.clear();
    screen_name_dialog.clear();
    EXPECT_FALSE(view_->RunCommand(V::kCmdSize));
    EXPECT_FALSE(view_->RunCommand(V::kCmdRename));
    // Both dialogs read this by reference: the same scripts first cancel and, once it is true,
    // confirm.
    bool ok = false;
    screen_size_dialog.set([&](QWidget *, int &w, int &h) {
        // Holds on both calls, so the size changed by the cancelled dialog must not have reached
        // the document.
        EXPECT_EQ(w, 50);
        w = 320, h = 200;
        return ok;
    });
    screen_name_dialog.set([&](QWidget *, std::string &name, bool new_screen) {
        EXPECT_FALSE(new_screen);
        EXPECT_EQ(name, "Hala");
        name = "Kotlownia";
        return ok;
    });
    // Cleared after the resizing above, so the check below sees whether a cancelled dialog marks
    // the screen as changed.
    doc_.modified = 0;
    ASSERT_TRUE(view_->RunCommand(V::kCmdSizeButton));
    ASSERT_TRUE(view_->RunCommand(V::kCmdRename));
    EXPECT_EQ(doc_.right, 50);
    EXPECT_EQ(doc_.screen_name, "Hala");
    EXPECT_EQ(doc_.modified, 0);
    ok = true;
    ASSERT_TRUE(view_->RunCommand(V::kCmdSizeButton));
    ASSERT_TRUE(view_->RunCommand(V::kCmdRename));
    EXPECT_EQ(view_->EditMode(), kScreenEditSelect);
    EXPECT_EQ(doc_.right, 320);
    EXPECT_EQ(doc_.bottom, 200);
    EXPECT_EQ(doc_.screen_name, "Kotlownia");
    EXPECT_EQ(frame_->windowTitle(), QString::fromUtf8(u8"Edytor ekranów użytkownika - Kotlownia"));
    EXPECT_EQ(doc_.modified, 1);
    screen_size_dialog.clear();
    screen_name_dialog.clear();

    // The users command needs a site with a login.
    screen_users_dialog.set(
        [](QWidget *, CSite *, const std::string &, std::vector<std::string> &) { return true; });
    // The dialog's slot is filled this time, so it is the missing site that keeps the command
    // disabled.
    EXPECT_FALSE(view_->RunCommand(V::kCmdUsers));
    screen_users_dialog.clear();

    // A new colour is painted on the screen, the margin keeps the shadow colour.
    V::choose_color = [](QWidget *, colorref_t, colorref_t *out) {
        *out = ScreenRgb(10, 120, 30);
        // True stands for OK: the colour left in the out argument is taken.
        return true;
    };
    ASSERT_TRUE(view_->RunCommand(V::kCmdColorButton));
    V::choose_color = nullptr;
    EXPECT_EQ(doc_.color, ScreenRgb(10, 120, 30));
    EXPECT_EQ(doc_.background_mode, 1);
    // Renders the canvas into an image, so the check does not depend on what the desktop shows.
    const QImage grab = Canvas()->grab().toImage();
    // Inside the 320 x 200 screen and clear of its controls.
    EXPECT_EQ(QColor(grab.pixel(10, 190)), QColor(10, 120, 30));
    // Ten pixels past the right edge, in the margin, which the new colour must not reach.
    EXPECT_EQ(QColor(grab.pixel(330, 100)), QColor(160, 160, 160));
}

} // namespace
