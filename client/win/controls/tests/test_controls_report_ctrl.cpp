/*
 * Drives the report control, its header and its view with synthetic Qt events and direct calls,
 * then checks the resulting focus, selection, cell texts, column order, widths, scroll offsets,
 * exported bytes and printed texts. Events go through sendEvent, so their handlers have run when a
 * helper returns; work left in the event queue needs a drain before it is checked. Several tests
 * share a fixture with fixed column widths and compute click positions from it, while others build
 * their own control to get other widths. Many checks build on the state left by the previous one
 * in the same test, so the order of steps matters.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QToolBar>
#include <algorithm>
#include <csignal>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "controls/client_config.h"
#include "controls/report_ctrl.h"
#include "controls/report_view.h"
#include "ui/command.h"
#include "ui/draw_surface.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "report_ctrl_rows.h"
#include "client_config_guards.h"

namespace {

// Sends a press without a release. sendEvent delivers synchronously and does not take ownership,
// so the event can live on the stack.
void rptc_key(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(w, &press);
}

// `button` is the button that changed and `buttons` those held after the event: a press passes
// Left and Left, a move NoButton and Left, a release Left and NoButton. `at` is in the coordinates
// of `w`, so list clicks must go to the viewport and header clicks to the header's viewport.
void rptc_mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button,
                Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, mods);
    QCoreApplication::sendEvent(w, &e);
}

// Runs several passes because handling one event can post another, as showing, layout and closing
// an editor may do.
void rptc_drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A shown control of three columns of 100 pixels and 40 rows "r0".."r39".
struct RptCtrl {
    CReportCtrl ctrl;
    // The rows are in place before the control is shown, and the drain lets the layout settle so
    // that the rectangles read by the tests are final.
    explicit RptCtrl(uint32_t style = 0, int rows = 40) : ctrl(nullptr, style) {
        report_ctrl_rows(ctrl, rows);
        ctrl.show();
        rptc_drain();
    }
    // Walks the selection in the control's order until -2, the value for no item. The end mark is
    // not -1 because that number is the new-item row. An empty selection gives an empty vector.
    std::vector<int> Selected() const {
        std::vector<int> out;
        for (int i = ctrl.GetFirstSelectedItem(); i != -2; i = ctrl.GetNextSelectedItem(i)) out.push_back(i);
        return out;
    }
    // Centre of a cell in viewport coordinates: position 1 gives x = 150. `position` is the place
    // on screen, not the column definition, and the result holds only while the columns are 100
    // pixels wide and the list is not scrolled sideways.
    QPoint Cell(int row, int position) const {
        const QRect r = ctrl.GetItemRect(row);
        return {position * 100 + 50, r.top() + r.height() / 2};
    }
    QWidget *Viewport() { return ctrl.viewport(); }
};

} // namespace

TEST(ReportCtrl, KeysMoveFocusAndSelection) {
    RptCtrl t;
    const int page = t.ctrl.PageRows();
    // The Page Down checks need a page of several rows; with a single row per page, page - 1 would
    // be row 0, where the focus already stands.
    ASSERT_GT(page, 2);
    struct Step {
        int key;
        Qt::KeyboardModifiers mods;
        int focus;
        std::vector<int> selected;
    };
    // Each step starts from the state the previous one left. No row has the focus at first, so the
    // first Down lands on 0, not 1. Shift+Down extends from row 1 to {1, 2}, Ctrl+Up moves the
    // focus without touching the selection, Ctrl+Space toggles row 1 off, and plain Space adds it
    // again while row 2 stays selected. Up on row 0 stays there.
    const Step steps[] = {
        {Qt::Key_Down, Qt::NoModifier, 0, {0}},
        {Qt::Key_Down, Qt::NoModifier, 1, {1}},
        {Qt::Key_Down, Qt::ShiftModifier, 2, {1, 2}},
        {Qt::Key_Up, Qt::ControlModifier, 1, {1, 2}},
        {Qt::Key_Space, Qt::ControlModifier, 1, {2}},
        {Qt::Key_Space, Qt::NoModifier, 1, {1, 2}},
        {Qt::Key_End, Qt::NoModifier, 39, {39}},
        {Qt::Key_Home, Qt::NoModifier, 0, {0}},
        {Qt::Key_Up, Qt::NoModifier, 0, {0}},
    };
    for (const Step &s : steps) {
        rptc_key(&t.ctrl, s.key, s.mods);
        EXPECT_EQ(t.ctrl.GetFocusedRow(), s.focus) << s.key;
        EXPECT_EQ(t.Selected(), s.selected) << s.key;
    }
    // Page Down: first to the last whole row of the page, then a page further.
    rptc_key(&t.ctrl, Qt::Key_PageDown);
    const int last = t.ctrl.GetFocusedRow();
    // The focus was on row 0 of an unscrolled list, so the visible whole rows are 0 to page - 1.
    EXPECT_EQ(last, page - 1);
    rptc_key(&t.ctrl, Qt::Key_PageDown);
    EXPECT_GT(t.ctrl.GetFocusedRow(), last);
    EXPECT_GT(t.ctrl.GetFirstVisibleRow(), 0);
    // Page Up goes back to the first visible row, then a page up.
    rptc_key(&t.ctrl, Qt::Key_PageUp);
    EXPECT_EQ(t.ctrl.GetFocusedRow(), t.ctrl.GetFirstVisibleRow());
    // Ctrl+A selects all and keeps the focus.
    const int focus = t.ctrl.GetFocusedRow();
    rptc_key(&t.ctrl, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(t.Selected().size(), 40u);
    EXPECT_EQ(t.ctrl.GetFocusedRow(), focus);
}

TEST(ReportCtrl, MouseSelectionAndRightClick) {
    RptCtrl t;
    // The plain press selects row 1 and makes it the anchor from which the Shift press on row 3
    // extends. No releases are sent, so the selection has to change on the press itself.
    rptc_mouse(t.Viewport(), QEvent::MouseButtonPress, t.Cell(1, 1), Qt::LeftButton, Qt::LeftButton);
    rptc_mouse(t.Viewport(), QEvent::MouseButtonPress, t.Cell(3, 1), Qt::LeftButton, Qt::LeftButton,
               Qt::ShiftModifier);
    EXPECT_EQ(t.Selected(), (std::vector<int>{1, 2, 3}));
    rptc_mouse(t.Viewport(), QEvent::MouseButtonPress, t.Cell(5, 1), Qt::LeftButton, Qt::LeftButton,
               Qt::ControlModifier);
    EXPECT_EQ(t.Selected(), (std::vector<int>{1, 2, 3, 5}));
    // Right-clicking a row of a multi-row selection leaves that row alone.
    rptc_mouse(t.Viewport(), QEvent::MouseButtonPress, t.Cell(2, 0), Qt::RightButton, Qt::RightButton);
    // Of {1, 2, 3, 5} only the clicked row 2 is still selected.
    EXPECT_EQ(t.Selected(), (std::vector<int>{2}));
}

TEST(ReportCtrl, InPlaceEditing) {
    // With this style a click focuses a single cell, which the editing clicks below depend on.
    RptCtrl t(RCS_FOCUSSUBITEMS);
    struct Case {
        int key;
        const char *typed;
        const char *stored;
    };
    // Escape drops the typed text and keeps "b1"; Return and Tab both store it.
    const Case cases[] = {
        {Qt::Key_Escape, "zmiana", "b1"},
        {Qt::Key_Return, "nowy", "nowy"},
        {Qt::Key_Tab, "tab", "tab"},
    };
    for (const Case &c : cases) {
        // Puts the starting text back, since the previous case may have stored its own.
        t.ctrl.SetItemText(1, 1, "b1");
        // A second click on the focused cell opens the editor.
        rptc_mouse(t.Viewport(), QEvent::MouseButtonPress, t.Cell(1, 1), Qt::LeftButton, Qt::LeftButton);
        // The cell may still have the focus from the previous case, in which case the first press
        // has already opened the editor. The second press is sent only when it has not.
        if (t.ctrl.Editor() == nullptr)
            rptc_mouse(t.Viewport(), QEvent::MouseButtonPress, t.Cell(1, 1), Qt::LeftButton, Qt::LeftButton);
        ASSERT_NE(t.ctrl.Editor(), nullptr);
        EXPECT_EQ(t.ctrl.Editor()->text(), QStringLiteral("b1"));
        t.ctrl.Editor()->setText(QString::fromUtf8(c.typed));
        rptc_key(t.ctrl.Editor(), c.key);
        rptc_drain();
        EXPECT_EQ(t.ctrl.Editor(), nullptr);
        EXPECT_EQ(t.ctrl.GetItemText(1, 1), c.stored) << c.key;
    }
    // The first shown column never edits, not even on a second click of its focused cell, nor
    // does a read-only row.
    for (int click = 0; click < 2; ++click)
        rptc_mouse(t.Viewport(), QEvent::MouseButtonPress, t.Cell(1, 0), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(t.ctrl.GetFocusedRow(), 1);
    EXPECT_EQ(t.ctrl.GetFocusedColumn(), 0);
    EXPECT_EQ(t.ctrl.Editor(), nullptr);
    // EditSubItem answers 0 when it opens no editor. Its second argument is a screen position, so
    // 0 is the first shown column here too.
    EXPECT_EQ(t.ctrl.EditSubItem(1, 0, 1), 0);
    t.ctrl.SetItemState(2, RCIS_READONLY, RCIS_READONLY);
    EXPECT_EQ(t.ctrl.EditSubItem(2, 1, 1), 0);
    // -2 stands for no item and -1 for the new-item row, which this control lacks because it was
    // made without RCS_EDITROW.
    EXPECT_EQ(t.ctrl.EditSubItem(-2, 1, 1), 0);
    EXPECT_EQ(t.ctrl.EditSubItem(-1, 1, 1), 0);
}

TEST(ReportCtrl, HeaderDragReordersUnlessRefused) {
    RptCtrl t;
    CFlatHeaderCtrl *h = t.ctrl.GetHeaderCtrl();
    const int y = h->height() / 2;
    // Takes header viewport pixels, not column numbers. The short first move gets the drag going
    // before the second one carries it to the target, so a drag refused at its start is exercised
    // by the same sequence.
    auto drag = [&](int fromX, int toX) {
        rptc_mouse(h->viewport(), QEvent::MouseButtonPress, {fromX, y}, Qt::LeftButton, Qt::LeftButton);
        rptc_mouse(h->viewport(), QEvent::MouseMove, {fromX + 20, y}, Qt::NoButton, Qt::LeftButton);
        rptc_mouse(h->viewport(), QEvent::MouseMove, {toX, y}, Qt::NoButton, Qt::LeftButton);
        rptc_mouse(h->viewport(), QEvent::MouseButtonRelease, {toX, y}, Qt::LeftButton, Qt::NoButton);
    };
    // The first of three columns dropped right of the third's middle.
    drag(50, 280);
    // The third column spans 200 to 299 with its middle at 250, so a drop at 280 goes behind it:
    // definitions 0, 1, 2 become 1, 2, 0.
    EXPECT_EQ(t.ctrl.GetColumnFromPosition(0), 1);
    EXPECT_EQ(t.ctrl.GetColumnFromPosition(1), 2);
    EXPECT_EQ(t.ctrl.GetColumnFromPosition(2), 0);
    std::string line;
    t.ctrl.FormatItemLine(line, 0, ';');
    // The line follows the shown order, not the definitions: column 1 with "b0", the empty column
    // 2, then column 0 with "r0".
    EXPECT_EQ(line, "b0;;r0\r\n");
    // The owner refuses the end of the drag: the order stays.
    h->onEndDrag = [](int) { return 1; };
    drag(50, 280);
    EXPECT_EQ(t.ctrl.GetColumnFromPosition(0), 1);
    // A drop on the dragged column's own divider changes nothing.
    h->onEndDrag = [h](int) { return h->DropOrder() < 0 ? 1 : 0; };
    drag(50, 90);
    EXPECT_EQ(t.ctrl.GetColumnFromPosition(0), 1);
    // While dragging, the marker stands at the drop place: right of the middle of the item
    // under the cursor.
    rptc_mouse(h->viewport(), QEvent::MouseButtonPress, {50, y}, Qt::LeftButton, Qt::LeftButton);
    rptc_mouse(h->viewport(), QEvent::MouseMove, {70, y}, Qt::NoButton, Qt::LeftButton);
    rptc_mouse(h->viewport(), QEvent::MouseMove, {230, y}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(h->IsDragging());
    // DropOrder() is an insertion index. At 230 the cursor is left of the third item's middle at
    // 250, so the marker stands before it, at 2; at 270 it stands after the last item, at 3.
    EXPECT_EQ(h->DropOrder(), 2);
    rptc_mouse(h->viewport(), QEvent::MouseMove, {270, y}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(h->DropOrder(), 3);
    rptc_mouse(h->viewport(), QEvent::MouseButtonRelease, {270, y}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(h->IsDragging());
    EXPECT_EQ(h->DropOrder(), -1);
    // Dropping at 3 moves definition 1 from the front to the end, turning 1, 2, 0 into 2, 0, 1.
    // The sorting check at the end of the test relies on this order.
    EXPECT_EQ(t.ctrl.GetColumnFromPosition(2), 1);
    // A drag the owner refuses at its start shows nothing and reorders nothing.
    h->onBeginDrag = [](int) { return 1; };
    drag(50, 280);
    EXPECT_FALSE(h->IsDragging());
    EXPECT_EQ(t.ctrl.GetColumnFromPosition(2), 1);
    // Without this reset the next drag would be refused at its start and there would be nothing to
    // cancel.
    h->onBeginDrag = nullptr;
    // A drag cancelled by the window losing activation removes the marker; its release neither
    // reorders nor clicks.
    {
        const std::vector<int> before = h->Order();
        int sorted = -1;
        // The sort column is noted beforehand because a release mistaken for a click would change
        // it, while the comparison of Order() would not notice.
        t.ctrl.GetSortSettings(&sorted, nullptr);
        rptc_mouse(h->viewport(), QEvent::MouseButtonPress, {50, y}, Qt::LeftButton, Qt::LeftButton);
        rptc_mouse(h->viewport(), QEvent::MouseMove, {70, y}, Qt::NoButton, Qt::LeftButton);
        rptc_mouse(h->viewport(), QEvent::MouseMove, {270, y}, Qt::NoButton, Qt::LeftButton);
        ASSERT_TRUE(h->IsDragging());
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(h, &deactivate);
        EXPECT_FALSE(h->IsDragging());
        EXPECT_EQ(h->DropOrder(), -1);
        rptc_mouse(h->viewport(), QEvent::MouseButtonRelease, {270, y}, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(h->Order(), before);
        int after = -1;
        t.ctrl.GetSortSettings(&after, nullptr);
        EXPECT_EQ(after, sorted);
    }
    // A click without a drag sorts by the column shown there (definition 0 at position 1).
    ASSERT_EQ(t.ctrl.GetColumnFromPosition(1), 0);
    // Press and release share one point, so this counts as a click. x = 150 is position 1, and the
    // sort setting must name definition 0 rather than the position.
    rptc_mouse(h->viewport(), QEvent::MouseButtonPress, {150, y}, Qt::LeftButton, Qt::LeftButton);
    rptc_mouse(h->viewport(), QEvent::MouseButtonRelease, {150, y}, Qt::LeftButton, Qt::NoButton);
    int def = -1;
    EXPECT_EQ(t.ctrl.GetSortSettings(&def, nullptr), 1);
    EXPECT_EQ(def, 0);
}

TEST(ReportCtrl, HeaderWidthLimits) {
    CReportCtrl ctrl;
    ctrl.resize(400, 200);
    CReportModel::structSUBITEM fixed;
    fixed.title = "Fixed";
    fixed.width = 80;
    fixed.flags |= RCCF_FIXEDWIDTH;
    CReportModel::structSUBITEM limited;
    limited.title = "Min";
    limited.width = 100;
    limited.minWidth = 50;
    ctrl.DefineColumn(0, fixed);
    ctrl.DefineColumn(1, limited);
    ctrl.ActivateColumn(0, 0);
    ctrl.ActivateColumn(1, 1);
    // The text is far wider than the columns, so a double click that did fit the fixed column
    // would visibly change its width.
    ctrl.AddItem("a very long text that would need a much wider column");
    ctrl.show();
    rptc_drain();
    CFlatHeaderCtrl *h = ctrl.GetHeaderCtrl();
    const int y = h->height() / 2;
    // The fixed column's divider neither resizes nor fits on a double click.
    rptc_mouse(h->viewport(), QEvent::MouseButtonPress, {79, y}, Qt::LeftButton, Qt::LeftButton);
    rptc_mouse(h->viewport(), QEvent::MouseMove, {150, y}, Qt::NoButton, Qt::LeftButton);
    rptc_mouse(h->viewport(), QEvent::MouseButtonRelease, {150, y}, Qt::LeftButton, Qt::NoButton);
    rptc_mouse(h->viewport(), QEvent::MouseButtonDblClick, {79, y}, Qt::LeftButton, Qt::LeftButton);
    rptc_mouse(h->viewport(), QEvent::MouseButtonRelease, {79, y}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(ctrl.GetColumnWidth(0), 80);
    EXPECT_EQ(h->sectionResizeMode(0), QHeaderView::Fixed);
    _HDITEMEX options;
    ASSERT_TRUE(h->GetItemOptions(0, options));
    // A fixed width shows up in the header as equal lower and upper limits.
    EXPECT_EQ(options.iMinWidth, 80);
    EXPECT_EQ(options.iMaxWidth, 80);
    // Dragging the other divider far left stops at the minimum.
    rptc_mouse(h->viewport(), QEvent::MouseButtonPress, {179, y}, Qt::LeftButton, Qt::LeftButton);
    rptc_mouse(h->viewport(), QEvent::MouseMove, {120, y}, Qt::NoButton, Qt::LeftButton);
    rptc_mouse(h->viewport(), QEvent::MouseMove, {90, y}, Qt::NoButton, Qt::LeftButton);
    rptc_mouse(h->viewport(), QEvent::MouseButtonRelease, {90, y}, Qt::LeftButton, Qt::NoButton);
    // Moving the divider from 179 to 90 would shrink the column from 100 to about 11 pixels, so
    // the minimum of 50 applies. The header section and the control's own width must agree, and
    // the total becomes 80 + 50 = 130.
    EXPECT_EQ(h->sectionSize(1), 50);
    EXPECT_EQ(ctrl.GetColumnWidth(1), 50);
    EXPECT_EQ(ctrl.GetTotalWidth(), 130);
}

TEST(ReportCtrl, SelectedTextColour) {
    struct Case {
        QRgb item, selBk;
        QRgb expected;
    };
    // An item's own colour survives selection when it stands out from the selection background, as
    // red on dark blue does. Red on a similar red gives way to the selection text colour, and so
    // does an item without its own colour.
    const QRgb selText = qRgb(255, 255, 255);
    const Case cases[] = {
        {qRgb(255, 0, 0), qRgb(0, 0, 128), qRgb(255, 0, 0)},
        {qRgb(255, 0, 0), qRgb(200, 0, 0), selText},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CReportCtrl::SelectedTextColor(c.item, true, c.selBk, selText, false), c.expected);
    EXPECT_EQ(CReportCtrl::SelectedTextColor(qRgb(1, 2, 3), false, qRgb(0, 0, 128), selText, false), selText);
}

namespace {

// A control whose wheel setting is given by the test.
class RptWheelCtrl : public CReportCtrl {
public:
    int lines = 3;
    // Replaces the wheel setting the control would otherwise use, so the results do not depend on
    // the machine. -1 asks for whole pages.
    int GetMouseScrollLines() const override { return lines; }
};

} // namespace

TEST(ReportCtrl, WheelScrollsLinesOrPages) {
    RptWheelCtrl ctrl;
    ctrl.resize(320, 200);
    CReportModel::structSUBITEM c;
    c.title = "A";
    ctrl.DefineColumn(0, c);
    ctrl.ActivateColumn(0, 0);
    for (int i = 0; i < 100; ++i) ctrl.AddItem("r");
    ctrl.show();
    rptc_drain();
    struct Case {
        int lines;
        int notches; // positive: towards the user (down the list)
        int first;   // the first visible row after it, from row 0
    };
    const int page = ctrl.PageRows();
    // The expected row is lines times notches: 3 lines and one notch reach row 3, 1 line and two
    // notches row 2. For -1 each notch moves one page. The 100 rows leave room for two pages.
    const Case cases[] = {{3, 1, 3}, {1, 2, 2}, {-1, 1, page}, {-1, 2, 2 * page}};
    for (const Case &k : cases) {
        // Every case starts from the top, since its expected row is counted from row 0.
        ctrl.verticalScrollBar()->setValue(0);
        ctrl.lines = k.lines;
        // Qt reports 120 units per wheel notch and a negative value for turning towards the user,
        // hence the sign. The pixel delta is left empty so that the angle alone counts.
        QWheelEvent wheel(QPointF(10, 10), ctrl.viewport()->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, -120 * k.notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(ctrl.viewport(), &wheel);
        EXPECT_EQ(ctrl.GetFirstVisibleRow(), k.first) << k.lines << " " << k.notches;
    }
}

TEST(ReportCtrl, HorizontalLineIsAnEighthOfTheList) {
    CReportCtrl ctrl;
    report_ctrl_rows(ctrl, 1);
    // Together the columns take 900 pixels, enough range for a single step followed by a page
    // step.
    for (int d = 0; d < 3; ++d) ctrl.SetColumnWidth(d, 300);
    ctrl.show();
    rptc_drain();
    QScrollBar *bar = ctrl.horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The division is an integer one: a viewport 320 pixels wide steps by 40, and the page step
    // then adds the full 320, giving 360.
    EXPECT_EQ(bar->value(), ctrl.viewport()->width() / 8);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(bar->value(), ctrl.viewport()->width() / 8 + ctrl.viewport()->width());
    // The header follows the list.
    EXPECT_EQ(ctrl.GetHeaderCtrl()->offset(), bar->value());
}

namespace {

// Reads in binary so that the "\r\n" line ends are compared as written. A file that cannot be
// opened gives an empty string.
std::string rptc_read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream got;
    got << in.rdbuf();
    return got.str();
}

// The process ID keeps concurrent runs apart. An existing folder makes mkdir fail, which is
// recorded as a test failure, but the path is returned all the same. The caller removes the
// folder, which must be empty by then.
std::string rptc_temp_dir(const char *name) {
    const std::string dir = std::string(getenv("TMPDIR") != nullptr ? getenv("TMPDIR") : "/tmp") + "/" + name +
                            std::to_string(getpid());
    EXPECT_EQ(mkdir(dir.c_str(), 0700), 0);
    return dir;
}

} // namespace

TEST(ReportCtrl, ExportSelectedWritesTheSelectedShownRows) {
    RptcSemicolon semicolon;
    RptCtrl t(0, 5);
    t.ctrl.SetItemText(3, 1, "ż \"q\"");
    for (int row : {1, 3, 4}) t.ctrl.SelectItems(row, row, true, true, false, false);
    // Row 4 is hidden by the filter, which also drops its selection.
    t.ctrl.SetItemText(4, 0, "x");
    // The pattern "R" keeps rows such as "r1", so the comparison ignores case here, while "x" and
    // "b4" in row 4 do not match.
    t.ctrl.FilterItems("R", RCTI_ROOT, false, 0, 0);
    const std::string dir = rptc_temp_dir("rptsel");
    struct Case {
        const char *name;
        bool csv;
        std::string bytes;
    };
    // The CSV form quotes each field, the empty ones too, and doubles inner quotes; the text form
    // writes fields bare. "ż" must come out as the single byte BF instead of its two UTF-8 bytes.
    // Both forms start with the column titles.
    const Case cases[] = {
        {"sel.csv", true, "\"C0\";\"C1\";\"C2\"\r\n\"r1\";\"b1\";\"\"\r\n\"r3\";\"\xBF \"\"q\"\"\";\"\"\r\n"},
        {"sel.txt", false, "C0;C1;C2\r\nr1;b1;\r\nr3;\xBF \"q\";\r\n"},
    };
    for (const Case &c : cases) {
        const std::string path = dir + "/" + c.name;
        ASSERT_EQ(t.ctrl.ExportSelected(path, c.csv), 0);
        EXPECT_EQ(rptc_read(path), c.bytes) << c.name;
        unlink(path.c_str());
    }
    // A folder that is not there: message 1190, no file.
    vqxw::message_box_script script;
    // A failed export returns the number of the message it shows, whereas success returns 0. The
    // script object is created first so that it records the box.
    EXPECT_EQ(t.ctrl.ExportSelected(dir + "/none/x.csv", true), 1190);
    ASSERT_EQ(script.boxes().size(), 1u);
    EXPECT_EQ(script.boxes()[0].text, QStringLiteral("Błąd otwarcia pliku do zapisu"));
    rmdir(dir.c_str());
}

TEST(ReportCtrl, PrintsItsPagesUnderTheParentsTitleWithThePrintUser) {
    RptcSignature restoreSignature;
    CClientConfig *config = GetClientConfig();
    QWidget parent;
    parent.setWindowTitle(QStringLiteral("Zdarzenia alarmowe"));
    // The parent widget owns the control and deletes it, so there is no delete here. Its window
    // title becomes the heading of each page.
    auto *ctrl = new CReportCtrl(&parent);
    report_ctrl_rows(*ctrl, 60);
    ctrl->SetPrintUser("jan");
    const std::string user = ", użytkownik: jan";
    for (const int32_t signature : {1, 0}) {
        config->m_showSignature = signature;
        vqxw::recording_surface surface(210, 60);
        // Printing has to be begun before a page is drawn, and the call returns the number of the
        // last page. At least two pages are needed to tell the last one from the others.
        const int last = ctrl->OnBeginPrinting(surface);
        ASSERT_GE(last, 2);
        for (int page = 1; page <= last; ++page) {
            surface.clear();
            ctrl->OnPrint(surface, page);
            const std::vector<std::string> texts = surface.texts();
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts[0], "Zdarzenia alarmowe") << page;
            EXPECT_EQ(texts[1], std::to_string(page) + "/" + std::to_string(last));
            // The print time in the middle of the line varies, so only its start and its end are
            // compared. The length test must come first, because the unsigned subtraction would
            // wrap around on a shorter text.
            const bool signed_ = std::any_of(texts.begin(), texts.end(), [&](const std::string &s) {
                return s.rfind("Data i czas wydruku: ", 0) == 0 && s.size() > user.size() &&
                       s.compare(s.size() - user.size(), user.size(), user) == 0;
            });
            // The signature line belongs on the last page alone, and only when the setting is on.
            EXPECT_EQ(signed_, signature != 0 && page == last) << page << " " << signature;
        }
        ctrl->OnEndPrinting();
        // Between prints nothing is printed.
        surface.clear();
        ctrl->OnPrint(surface, 1);
        EXPECT_TRUE(surface.texts().empty());
    }
}

TEST(ReportView, InformationLineUnderTheControl) {
    // 0x10000 is not passed on to the control as a style: GetStyle() returns just the other two
    // flags.
    CReportView view(nullptr, RCS_HGRID | RCS_NOSORT | 0x10000);
    view.resize(300, 200);
    view.show();
    rptc_drain();
    CReportCtrl &ctrl = view.GetReportCtrl();
    EXPECT_EQ(ctrl.GetStyle(), RCS_HGRID | RCS_NOSORT);
    EXPECT_EQ(ctrl.geometry(), QRect(0, 0, 300, 200));
    view.SetInfoText(QStringLiteral("Brak połączenia z serwerem"));
    // The information line takes the bottom 20 of the view's 200 pixels, rows 180 to 199, which
    // are the rows scanned below.
    EXPECT_EQ(ctrl.geometry(), QRect(0, 0, 300, 180));
    const QImage shot = view.grab().toImage();
    // The strip in the button colour with red text from 10 pixels on.
    EXPECT_EQ(QColor(shot.pixel(3, 190)), view.palette().color(QPalette::Button));
    int red = 0, redLeftOf10 = 0;
    for (int y = 180; y < 200; ++y)
        for (int x = 0; x < 300; ++x) {
            const QColor c(shot.pixel(x, y));
            // The limits are loose because smoothed glyph edges mix the red with the background,
            // so few pixels may be pure red.
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) {
                ++red;
                if (x < 10) ++redLeftOf10;
            }
        }
    EXPECT_GT(red, 20);
    EXPECT_EQ(redLeftOf10, 0);
    // An empty text removes the strip and gives the control the full height back.
    view.SetInfoText(QString());
    EXPECT_EQ(ctrl.geometry(), QRect(0, 0, 300, 200));
    EXPECT_EQ(view.focusProxy(), &ctrl);
}
