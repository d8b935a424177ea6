// The report control's new-item row, images, custom drawing, the editor's "..." button and the
// tip: painted onto the recording surface and driven by events on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "common/sys/time.h"
#include "controls/report_ctrl.h"
#include "report_ctrl_rows.h"

namespace {

void rpdt_key(QWidget *w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {}) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(w, &press);
}

void rpdt_mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

void rpdt_click(QWidget *w, QPoint at) {
    rpdt_mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    rpdt_mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

void rpdt_drain() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

std::string rpdt_hex(QRgb c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", qRed(c), qGreen(c), qBlue(c));
    return buffer;
}

bool rpdt_has(const std::vector<std::string> &calls, const std::string &call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// The calls that start with prefix, in order.
std::vector<std::string> rpdt_starting(const std::vector<std::string> &calls, const std::string &prefix) {
    std::vector<std::string> out;
    for (const std::string &c : calls)
        if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
}

// A shown control of three columns of 100 pixels and rows "r0".. with "b0".. in column 1; the
// parent's notifications are recorded and answered by `answer`.
struct RpdtCtrl {
    // Before the control: its destruction still notifies the parent.
    std::vector<CReportModel::notification> seen;
    std::function<intptr_t(CReportModel::notification &)> answer;
    CReportCtrl ctrl;
    explicit RpdtCtrl(uint32_t style = 0, int rows = 3) : ctrl(nullptr, style) {
        report_ctrl_rows(ctrl, rows);
        ctrl.SetParent([this](CReportModel::notification &n) -> intptr_t {
            seen.push_back(n);
            return answer ? answer(n) : 0;
        });
        ctrl.show();
        rpdt_drain();
    }
    std::vector<std::string> Paint() {
        vqxw::recording_surface rec;
        ctrl.Paint(rec, ctrl.viewport()->rect());
        return rec.calls();
    }
    int Count(int code) const {
        return static_cast<int>(std::count_if(seen.begin(), seen.end(),
                                              [code](const CReportModel::notification &n) { return n.code == code; }));
    }
    QWidget *Viewport() { return ctrl.viewport(); }
};

} // namespace

TEST(ReportNewItemRow, LaidOutDrawnAndHitUnderTheHeader) {
    RpdtCtrl t(RCS_EDITROW | RCS_FOCUSSUBITEMS);
    const int rowHeight = t.ctrl.GetRowHeight();
    const int band = rowHeight + 2 * CReportCtrl::kDlgFrame;
    EXPECT_EQ(t.ctrl.ListTop(), band);
    // The list's rows start under the band.
    EXPECT_EQ(t.ctrl.GetItemRect(0).top(), band);
    EXPECT_EQ(t.ctrl.GetItemRect(-1), QRect(0, 0, 320 - (t.ctrl.width() - t.Viewport()->width()), rowHeight));

    struct Case {
        QPoint at;
        int item, row, subItem;
        uint32_t flags;
    };
    const Case cases[] = {
        {{150, rowHeight / 2}, -1, -1, 1, RCHT_ONEDITROW},
        {{1, rowHeight / 2}, -1, -1, 0, RCHT_ONEDITROW},
        {{310, rowHeight / 2}, -2, -2, -1, RCHT_NOWHERE},                // right of the columns
        {{150, band - 2}, -2, -2, -1, RCHT_NOWHERE},                     // the band's bottom frame
        {{150, band + 1}, 0, 0, 1, RCHT_ONTEXT},                         // the first list row
        {{150, band + rowHeight + 1}, 1, 1, 1, RCHT_ONTEXT},
    };
    for (const Case &c : cases) {
        CReportCtrl::hit_record hit;
        hit.point = c.at;
        EXPECT_EQ(t.ctrl.HitTest(hit), c.item) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(hit.row, c.row) << c.at.y();
        EXPECT_EQ(hit.subItem, c.subItem) << c.at.y();
        EXPECT_EQ(hit.flags, c.flags) << c.at.y();
    }
    // Without the style there is no band: the top pixels are the first row.
    t.ctrl.ModifyStyle(RCS_EDITROW, 0);
    CReportCtrl::hit_record hit;
    hit.point = {150, 2};
    EXPECT_EQ(t.ctrl.HitTest(hit), 0);
    t.ctrl.ModifyStyle(0, RCS_EDITROW);

    // Drawn: the band in the disabled colour with its raised frame, the new-item row's text in
    // the band, the list's first row under it.
    t.ctrl.SetItemText(-1, 1, "new");
    const std::vector<std::string> calls = t.Paint();
    const int width = std::max(t.ctrl.GetTotalWidth(), t.Viewport()->width());
    EXPECT_TRUE(rpdt_has(calls, "fill 0 0 " + std::to_string(width) + " " + std::to_string(band) + " " +
                                    rpdt_hex(t.ctrl.m_colors[CReportCtrl::CLR_DISABLED])));
    EXPECT_TRUE(rpdt_has(calls, "line 0 0 " + std::to_string(width - 1) + " 0"));
    const std::vector<std::string> texts = rpdt_starting(calls, "draw ");
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "draw 103 0 197 " + std::to_string(rowHeight) + " 32804 new");
    EXPECT_EQ(texts[1], "draw 3 " + std::to_string(band) + " 97 " + std::to_string(band + rowHeight) + " 32804 r0");
}

TEST(ReportNewItemRow, EditingItTellsTheParentWhichCreatesTheItem) {
    RpdtCtrl t(RCS_EDITROW | RCS_FOCUSSUBITEMS);
    // The parent makes the new-item row's cells editable (empty texts) and, when an edit of it
    // ends, adds an item with the typed text and keeps the row empty.
    for (int d = 1; d < 3; ++d) {
        CReportModel::structITEMINFO info;
        info.nMask = RCIF_TEXT;
        info.iItem = -1;
        info.iSubItem = d;
        info.text = std::string();
        ASSERT_EQ(t.ctrl.SetItem(info), 1);
    }
    t.answer = [&t](CReportModel::notification &n) -> intptr_t {
        if (n.code != RCN_ENDEDIT || n.item != -1 || !n.text || n.keys == 27) return 0;
        const int item = t.ctrl.AddItem("");
        t.ctrl.SetItemText(item, n.subItem, *n.text);
        return 1;
    };
    const QPoint cell(150, t.ctrl.GetRowHeight() / 2);
    // The first click focuses the row and the cell, the second opens the editor.
    rpdt_click(t.Viewport(), cell);
    EXPECT_EQ(t.ctrl.GetFocusedRow(), -1);
    EXPECT_EQ(t.ctrl.GetFocusedColumn(), 1);
    EXPECT_EQ(t.ctrl.Editor(), nullptr);
    rpdt_click(t.Viewport(), cell);
    ASSERT_NE(t.ctrl.Editor(), nullptr);
    EXPECT_EQ(t.ctrl.Editor()->geometry().top(), t.ctrl.GetItemRect(-1).top() + 2);
    t.ctrl.Editor()->setText("nowy");
    rpdt_key(t.ctrl.Editor(), Qt::Key_Return);
    rpdt_drain();
    EXPECT_EQ(t.ctrl.Editor(), nullptr);
    ASSERT_EQ(t.ctrl.GetItemCount(), 4);
    EXPECT_EQ(t.ctrl.GetItemText(3, 1), "nowy");
    EXPECT_EQ(t.ctrl.GetItemText(-1, 1), "");
    ASSERT_EQ(t.Count(RCN_ENDEDIT), 1);

    // Esc: no item; a character typed on the focused cell starts an edit replacing the text.
    rpdt_key(&t.ctrl, Qt::Key_X, Qt::NoModifier, "x");
    ASSERT_NE(t.ctrl.Editor(), nullptr);
    EXPECT_EQ(t.ctrl.Editor()->text(), QStringLiteral("x"));
    rpdt_key(t.ctrl.Editor(), Qt::Key_Escape);
    rpdt_drain();
    EXPECT_EQ(t.ctrl.GetItemCount(), 4);
    // Up from the first row reaches the new-item row, Down leaves it.
    t.ctrl.SetFocusedColumn(-1);
    t.ctrl.SelectItems(0, 0, true, false, false, false);
    rpdt_key(&t.ctrl, Qt::Key_Up);
    EXPECT_EQ(t.ctrl.GetFocusedRow(), -1);
    rpdt_key(&t.ctrl, Qt::Key_Down);
    EXPECT_EQ(t.ctrl.GetFocusedRow(), 0);
}

namespace {

QImage rpdt_solid(QRgb color, int size = 16) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Image lists for the control: four item images, four images for selected rows, eight checks.
struct RpdtImages {
    vqxw::image_list items{16, 16, "items"};
    vqxw::image_list selected{16, 16, "sel"};
    vqxw::image_list checks{12, 12, "checks"};
    RpdtImages() {
        for (int i = 0; i < 4; ++i) {
            items.add(rpdt_solid(qRgb(0, 0, 60 * i)));
            selected.add(rpdt_solid(qRgb(60 * i, 0, 0)));
        }
        for (int i = 0; i < 8; ++i) checks.add(rpdt_solid(qRgb(0, 30 * i, 0), 12));
    }
};

} // namespace

TEST(ReportImages, ImagesOverlaysChecksAndBlendModesThroughTheSurface) {
    RpdtImages lists;
    RpdtCtrl t(0, 3);
    EXPECT_EQ(t.ctrl.SetImageList(&lists.items, &lists.checks, &lists.selected), 1);
    // The row height holds the images.
    EXPECT_GE(t.ctrl.GetRowHeight(), 17);
    const int rh = t.ctrl.GetRowHeight();
    const int imageTop = (rh - 16) / 2 + 1;
    t.ctrl.SetProperty(13, 0x102030);
    t.ctrl.SetItemImage(0, 1, 2);
    const std::string bk = rpdt_hex(t.ctrl.m_colors[CReportCtrl::CLR_BK]);
    const std::string selNoFocusBk = rpdt_hex(t.ctrl.m_colors[CReportCtrl::CLR_SEL_BK_NOFOCUS]);
    t.ctrl.clearFocus(); // the colours of a control without the focus

    // Item 0's image in column 1 (with its text "b0") by the image draw mode, the row's state,
    // selection and focus.
    struct Case {
        int mode;
        uint32_t style;
        uint32_t state;
        bool select, focus;
        std::string expected; // "list index percent colour"
    };
    const Case cases[] = {
        {0, 0, 0, false, false, "items 2 0 #000000"},
        {0, 0, RCIS_BLEND25, false, false, "items 2 25 #102030"},
        {0, 0, RCIS_BLEND50, false, false, "items 2 50 #102030"},
        // Selected rows take the selected-state image; mode 1 blends them half with the row's
        // background (here the no-focus selection colour).
        {0, RCS_SHOWSELALWAYS, RCIS_BLEND50, true, false, "sel 2 50 #102030"},
        {1, RCS_SHOWSELALWAYS, 0, true, false, "sel 2 50 " + selNoFocusBk},
        {1, 0, 0, false, true, "items 2 0 #000000"},
        {1, RCS_NOSELDISPLAY, 0, true, false, "items 2 0 #000000"},
        // Mode 2: the focused row a quarter towards the background; mode 3 adds selected rows.
        {2, 0, 0, false, true, "items 2 25 " + bk},
        {2, 0, 0, false, false, "items 2 0 #000000"},
        {2, RCS_NOSELDISPLAY, 0, false, true, "items 2 0 #000000"},
        {3, RCS_SHOWSELALWAYS, 0, true, true, "sel 2 50 " + selNoFocusBk},
        {3, 0, 0, false, true, "items 2 25 " + bk},
    };
    for (const Case &c : cases) {
        t.ctrl.SetStyle(c.style);
        t.ctrl.SetProperty(12, c.mode);
        t.ctrl.SetItemState(0, c.state, RCIS_BLEND25 | RCIS_BLEND50);
        t.ctrl.ClearSelection();
        if (c.select) t.ctrl.SelectItems(0, 0, true, false, false, false);
        t.ctrl.SetFocusedRow(c.focus ? 0 : 1);
        const std::vector<std::string> images = rpdt_starting(t.Paint(), "image ");
        ASSERT_EQ(images.size(), 1u) << c.mode << " " << c.expected;
        const std::string list = c.expected.substr(0, c.expected.find(' '));
        EXPECT_EQ(images[0], "image " + list + c.expected.substr(list.size(), 2) + " 103 " + std::to_string(imageTop) +
                                 " 16" + c.expected.substr(list.size() + 2))
            << "mode " << c.mode << " style " << c.style << " state " << c.state;
    }

    // The overlay at the same place in the same style; an image alone in its cell is centred;
    // the text follows the image; a check from the check list follows with its own index.
    t.ctrl.SetStyle(0);
    t.ctrl.SetProperty(12, 0);
    t.ctrl.ClearSelection();
    t.ctrl.SetItemState(0, 0, RCIS_BLEND25 | RCIS_BLEND50);
    CReportModel::structITEMINFO overlay;
    overlay.nMask = RCIF_OVERLAY | RCIF_CHECK;
    overlay.iItem = 0;
    overlay.iSubItem = 1;
    overlay.iOverlay = 3;
    overlay.iCheck = 5;
    ASSERT_EQ(t.ctrl.SetItem(overlay), 1);
    t.ctrl.SetItemImage(1, 2, 1);
    const std::vector<std::string> calls = t.Paint();
    const std::string top0 = std::to_string(imageTop);
    const std::string top1 = std::to_string(rh + imageTop);
    const std::vector<std::string> images = rpdt_starting(calls, "image ");
    const std::vector<std::string> expected = {
        "image items 2 103 " + top0 + " 16 0 #000000",
        "image items 3 103 " + top0 + " 16 0 #000000",
        "image checks 5 122 " + std::to_string((rh - 12) / 2 + 1) + " 12 0 #000000",
        "image items 1 " + std::to_string(203 + (94 - 16) / 2) + " " + top1 + " 16 0 #000000",
    };
    EXPECT_EQ(images, expected);
    EXPECT_TRUE(rpdt_has(calls, "draw 137 0 197 " + std::to_string(rh) + " 32804 b0"));

    // Hit testing walks the same parts: margin, image, margin, check, text.
    struct Hit {
        int x;
        uint32_t flags;
    };
    const Hit hits[] = {{101, RCHT_NOWHERE}, {105, RCHT_ONIMAGE}, {120, RCHT_NOWHERE},
                        {125, RCHT_ONCHECK}, {140, RCHT_ONTEXT},  {198, RCHT_NOWHERE}};
    for (const Hit &h : hits) {
        CReportCtrl::hit_record hit;
        hit.point = {h.x, rh / 2};
        EXPECT_EQ(t.ctrl.HitTest(hit), 0) << h.x;
        EXPECT_EQ(hit.flags, h.flags) << h.x;
    }
    // A list without images is refused.
    vqxw::image_list empty(16, 16);
    EXPECT_EQ(t.ctrl.SetImageList(&empty, nullptr, nullptr), 0);
}

TEST(ReportImages, BlendedImagePixels) {
    // The painter surface mixes the image's opaque pixels with the blend colour and keeps the
    // transparent ones.
    vqxw::image_list list(4, 4);
    QImage half(4, 4, QImage::Format_ARGB32);
    half.fill(qRgb(0, 0, 200));
    half.setPixel(0, 0, qRgba(0, 0, 0, 0));
    list.add(half);
    QImage target(8, 8, QImage::Format_ARGB32);
    struct Case {
        int percent;
        QRgb expected;
    };
    for (const Case &c : {Case{0, qRgb(0, 0, 200)}, Case{25, qRgb(63, 63, 213)}, Case{50, qRgb(127, 127, 227)}}) {
        target.fill(qRgb(10, 20, 30));
        {
            QPainter p(&target);
            vqxw::painter_surface s(p, target);
            s.draw_image(list, 0, 2, 2, 4, c.percent, qRgb(255, 255, 255));
        }
        EXPECT_EQ(target.pixel(3, 3), c.expected | 0xFF000000u) << c.percent;
        EXPECT_EQ(target.pixel(2, 2), qRgb(10, 20, 30)) << c.percent; // transparent pixel
    }
}

TEST(ReportCustomDraw, ParentDrawsOrRecoloursOwnerDrawnCells) {
    RpdtCtrl t(0, 3);
    t.ctrl.clearFocus();
    const int red = t.ctrl.InsertColor(0, qRgb(255, 0, 0));
    const int yellow = t.ctrl.InsertColor(1, qRgb(255, 255, 0));
    t.ctrl.SetItemText(0, 2, "c0");
    t.ctrl.SetItemState(0, RCIS_OWNERDRAW, RCIS_OWNERDRAW);
    const int rh = t.ctrl.GetRowHeight();
    // Cell 0: the parent draws it; cell 1: a bold font and the red text colour; cell 2: a yellow
    // background; the control draws the last two.
    t.answer = [&](CReportModel::notification &n) -> intptr_t {
        if (n.code != RCN_CUSTOMDRAW) return 0;
        EXPECT_NE(n.surface, nullptr);
        EXPECT_NE(n.info, nullptr);
        if (n.surface == nullptr || n.info == nullptr) return 0;
        EXPECT_EQ(n.item, 0);
        EXPECT_EQ(n.info->iItem, 0);
        switch (n.info->iSubItem) {
        case 0:
            n.surface->text_out(n.rect.left, n.rect.top, "own", vqxw::DT_LEFT);
            return 1;
        case 1: {
            vqxw::draw_font bold = n.surface->font();
            bold.bold = true;
            n.surface->set_font(bold);
            n.info->nMask |= RCIF_TEXTCOLOR;
            n.info->iTextColor = red;
            return 0;
        }
        default:
            n.info->nMask |= RCIF_BKCOLOR;
            n.info->iBkColor = yellow;
            return 0;
        }
    };
    const std::vector<std::string> calls = t.Paint();
    EXPECT_EQ(t.Count(RCN_CUSTOMDRAW), 3); // row 0's cells only
    EXPECT_FALSE(rpdt_has(calls, "draw 3 0 97 " + std::to_string(rh) + " 32804 r0"));
    EXPECT_TRUE(rpdt_has(calls, "text 3 0 0 own"));
    const auto b0 = std::find(calls.begin(), calls.end(), "draw 103 0 197 " + std::to_string(rh) + " 32804 b0");
    ASSERT_NE(b0, calls.end());
    // Before the text: the bold font and the red colour; after it the row's font again.
    ASSERT_GE(b0 - calls.begin(), 2);
    EXPECT_EQ(*(b0 - 1), "color #ff0000");
    EXPECT_NE((b0 - 2)->find(" bold"), std::string::npos) << *(b0 - 2);
    ASSERT_NE(b0 + 1, calls.end());
    EXPECT_NE((b0 + 1)->find(" normal"), std::string::npos) << *(b0 + 1);
    // The yellow cell under "c0" (the cell rectangle, margins included).
    const auto c0 = std::find(calls.begin(), calls.end(), "draw 203 0 297 " + std::to_string(rh) + " 32804 c0");
    ASSERT_NE(c0, calls.end());
    EXPECT_TRUE(std::find(calls.begin(), c0, "fill 200 0 300 " + std::to_string(rh) + " #ffff00") != c0);
    // Other rows are drawn as usual.
    EXPECT_TRUE(rpdt_has(calls, "draw 3 " + std::to_string(rh) + " 97 " + std::to_string(2 * rh) + " 32804 r1"));

    // With the code's bit cleared in the notification mask the control draws every cell.
    t.seen.clear();
    t.ctrl.SetProperty(6, static_cast<intptr_t>(0xFFFFFFFFu & ~(1u << 15)));
    const std::vector<std::string> plain = t.Paint();
    EXPECT_EQ(t.Count(RCN_CUSTOMDRAW), 0);
    EXPECT_TRUE(rpdt_has(plain, "draw 3 0 97 " + std::to_string(rh) + " 32804 r0"));
}

TEST(ReportCustomDraw, PreviewAreaUnderTheRowIsTheParents) {
    RpdtCtrl t(0, 3);
    const int rh = t.ctrl.GetRowHeight();
    CReportModel::structITEMINFO preview;
    preview.nMask = RCIF_PREVIEW | RCIF_PARAM;
    preview.iItem = 1;
    preview.iPreviewHeight = 10;
    preview.lParam = 77;
    ASSERT_EQ(t.ctrl.SetItem(preview), 1);
    t.answer = [](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_DRAWPREVIEW && n.surface != nullptr) n.surface->fill_rect(n.rect, qRgb(1, 2, 3));
        return 0;
    };
    struct Case {
        int previews;      // property 9
        int row2Top;       // where row 2 starts
        int notifications; // RCN_DRAWPREVIEW sent
    };
    for (const Case &c : {Case{1, 2 * rh + 10, 1}, Case{0, 2 * rh, 0}}) {
        t.seen.clear();
        t.ctrl.SetProperty(9, c.previews);
        const std::vector<std::string> calls = t.Paint();
        ASSERT_EQ(t.Count(RCN_DRAWPREVIEW), c.notifications) << c.previews;
        EXPECT_TRUE(rpdt_has(calls, "draw 3 " + std::to_string(c.row2Top) + " 97 " +
                                        std::to_string(c.row2Top + rh) + " 32804 r2"))
            << c.previews;
        if (c.notifications == 0) continue;
        const auto n = std::find_if(t.seen.begin(), t.seen.end(),
                                    [](const CReportModel::notification &x) { return x.code == RCN_DRAWPREVIEW; });
        EXPECT_EQ(n->item, 1);
        EXPECT_EQ(n->data, 77);
        // From the bottom of the row line to the bottom of the preview, across the row.
        EXPECT_EQ(n->rect, (vqxw::draw_rect{0, 2 * rh, 300, 2 * rh + 10}));
        EXPECT_TRUE(rpdt_has(calls, "fill 0 " + std::to_string(2 * rh) + " 300 " + std::to_string(2 * rh + 10) + " #010203"));
        // A click in the preview hits it.
        CReportCtrl::hit_record hit;
        hit.point = {50, 2 * rh + 5};
        EXPECT_EQ(t.ctrl.HitTest(hit), 1);
        EXPECT_EQ(hit.flags, RCHT_ONPREVIEW);
    }
}

TEST(ReportEditButton, ButtonAsksTheParentForTheText) {
    RpdtCtrl t(RCS_FOCUSSUBITEMS);
    t.ctrl.activateWindow();
    rpdt_drain();
    intptr_t buttonAnswer = 0;
    t.answer = [&](CReportModel::notification &n) -> intptr_t {
        if (n.code == RCN_BEGINEDIT) n.button = 1;
        if (n.code == RCN_EDITBUTTON) {
            EXPECT_EQ(n.text.value_or("-"), "b1");
            n.text = "z przycisku";
            return buttonAnswer;
        }
        return 0;
    };
    struct Case {
        intptr_t answer;
        const char *text; // in the editor after the click
    };
    for (const Case &c : {Case{1, "z przycisku"}, Case{0, "b1"}}) {
        t.seen.clear();
        buttonAnswer = c.answer;
        t.ctrl.SetItemText(1, 1, "b1");
        ASSERT_EQ(t.ctrl.EditSubItem(1, 1, 1), 1);
        CReportEditCtrl *editor = t.ctrl.Editor();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->hasFocus());
        QPushButton *button = editor->Button();
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isVisible());
        EXPECT_EQ(button->text(), QStringLiteral("..."));
        // A square of the editor's cell height right of the editor.
        EXPECT_EQ(button->width(), button->height());
        EXPECT_EQ(button->geometry().left(), editor->geometry().right() + 1);
        EXPECT_EQ(button->geometry().right(), 197 - 1);
        // A real click gives the button the focus (a sent event does not), then the click.
        button->setFocus(Qt::MouseFocusReason);
        rpdt_mouse(button, QEvent::MouseButtonPress, {2, 2}, Qt::LeftButton, Qt::LeftButton);
        rpdt_mouse(button, QEvent::MouseButtonRelease, {2, 2}, Qt::LeftButton, Qt::NoButton);
        rpdt_drain();
        EXPECT_EQ(t.Count(RCN_EDITBUTTON), 1) << c.answer;
        // The edit goes on, back in the editor.
        ASSERT_EQ(t.ctrl.Editor(), editor);
        EXPECT_TRUE(editor->hasFocus());
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.text));
        EXPECT_EQ(t.Count(RCN_ENDEDIT), 0);
        const QPointer<QPushButton> watch(button);
        rpdt_key(editor, Qt::Key_Return);
        rpdt_drain();
        EXPECT_EQ(t.ctrl.Editor(), nullptr);
        EXPECT_TRUE(watch.isNull()); // the button goes with its editor
        EXPECT_EQ(t.ctrl.GetItemText(1, 1), c.text);
        ASSERT_EQ(t.Count(RCN_ENDEDIT), 1);
        const auto end = std::find_if(t.seen.begin(), t.seen.end(),
                                      [](const CReportModel::notification &n) { return n.code == RCN_ENDEDIT; });
        EXPECT_EQ(end->button, 1);
    }
    // A cell too narrow for the button edits without it; without the flag there is none.
    t.ctrl.SetColumnWidth(1, 30);
    ASSERT_EQ(t.ctrl.EditSubItem(1, 1, 1), 1);
    EXPECT_EQ(t.ctrl.Editor()->Button(), nullptr);
    rpdt_key(t.ctrl.Editor(), Qt::Key_Escape);
    rpdt_drain();
    t.ctrl.SetColumnWidth(1, 100);
    t.answer = nullptr;
    ASSERT_EQ(t.ctrl.EditSubItem(1, 1, 1), 1);
    EXPECT_EQ(t.ctrl.Editor()->Button(), nullptr);
    EXPECT_EQ(t.ctrl.Editor()->geometry().right(), 197 - 1);
    rpdt_key(t.ctrl.Editor(), Qt::Key_Escape);
    rpdt_drain();
}

namespace {

// A control with tips whose column 1 is too narrow for row 1's text, focused in an active
// window; the fake clock times the tip's clicks.
struct RpdtTip : RpdtCtrl {
    RpdtTip() : RpdtCtrl(RCS_TOOLTIPS) {
        sys_fake_clock_install(100000, 1800000000u, 0);
        ctrl.SetColumnWidth(1, 40);
        ctrl.SetItemText(1, 1, "a text much wider than its column");
        ctrl.activateWindow();
        ctrl.setFocus();
        rpdt_drain();
    }
    ~RpdtTip() { sys_fake_clock_remove(); }
    // Moves the mouse over row 1's cut cell: the tip shows.
    CReportTipCtrl *ShowTip() {
        const QRect r = ctrl.GetItemRect(1);
        rpdt_mouse(ctrl.viewport(), QEvent::MouseMove, {120, r.top() + r.height() / 2}, Qt::NoButton, Qt::NoButton);
        return ctrl.Tip();
    }
};

} // namespace

TEST(ReportTip, FadesInTwentyMillisecondStepsOfTen) {
    RpdtTip t;
    ASSERT_TRUE(t.ctrl.hasFocus());
    CReportTipCtrl *tip = t.ShowTip();
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->Alpha(), 0);
    EXPECT_EQ(tip->timer_period(CReportTipCtrl::kFadeTimer), 20u);
    // Each tick of the 20 ms timer adds 10; the 26th reaches 255 and stops it.
    for (int tick = 1; tick <= 25; ++tick) {
        tip->on_timer(CReportTipCtrl::kFadeTimer);
        ASSERT_EQ(tip->Alpha(), 10 * tick);
        ASSERT_TRUE(tip->has_timer(CReportTipCtrl::kFadeTimer));
    }
    tip->on_timer(CReportTipCtrl::kFadeTimer);
    EXPECT_EQ(tip->Alpha(), 255);
    EXPECT_FALSE(tip->has_timer(CReportTipCtrl::kFadeTimer));
    EXPECT_DOUBLE_EQ(tip->windowOpacity(), 1.0);

    // Hidden: opaque, and transparent again after 100 ms. Shown again before that, it needs
    // no fade; after it, it fades in from 0.
    tip->Hide();
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(tip->Alpha(), 255);
    EXPECT_EQ(tip->timer_period(CReportTipCtrl::kResetTimer), 100u);
    t.ShowTip();
    ASSERT_TRUE(tip->isVisible());
    EXPECT_FALSE(tip->has_timer(CReportTipCtrl::kFadeTimer));
    EXPECT_FALSE(tip->has_timer(CReportTipCtrl::kResetTimer));
    tip->Hide();
    tip->on_timer(CReportTipCtrl::kResetTimer);
    EXPECT_EQ(tip->Alpha(), 0);
    EXPECT_FALSE(tip->has_timer(CReportTipCtrl::kResetTimer));
    t.ShowTip();
    EXPECT_EQ(tip->Alpha(), 0);
    EXPECT_TRUE(tip->has_timer(CReportTipCtrl::kFadeTimer));
}

TEST(ReportTip, MouseOnTheTipGoesToTheControl) {
    RpdtTip t;
    CReportTipCtrl *tip = t.ShowTip();
    ASSERT_TRUE(tip->isVisible());
    // A move inside the cell's area leaves the tip; one beyond it hides the tip and reaches
    // the control.
    const QPoint inside = tip->TextRect().center();
    rpdt_mouse(tip, QEvent::MouseMove, inside, Qt::NoButton, Qt::NoButton);
    EXPECT_TRUE(tip->isVisible());
    rpdt_mouse(tip, QEvent::MouseMove, {tip->width() - 2, 2}, Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(tip->isVisible());

    // A click on the tip selects the row under it.
    t.ShowTip();
    ASSERT_TRUE(tip->isVisible());
    EXPECT_EQ(t.ctrl.GetFirstSelectedItem(), -2);
    rpdt_click(tip, inside);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(t.ctrl.GetFirstSelectedItem(), 1);
    EXPECT_EQ(t.ctrl.GetFocusedRow(), 1);
    EXPECT_EQ(t.Count(RCN_CLICK), 1);

    // A second click within the double-click time is a double click; a later one is not.
    struct Case {
        uint64_t after; // ms since the previous click
        int clicks, doubleClicks;
    };
    const uint64_t interval = static_cast<uint64_t>(QApplication::doubleClickInterval());
    for (const Case &c : {Case{interval / 2, 1, 1}, Case{interval + 1, 2, 1}}) {
        sys_fake_clock_advance(c.after);
        t.ShowTip();
        ASSERT_TRUE(tip->isVisible());
        rpdt_click(tip, inside);
        EXPECT_EQ(t.Count(RCN_CLICK), c.clicks) << c.after;
        EXPECT_EQ(t.Count(RCN_DBLCLICK), c.doubleClicks) << c.after;
    }
    // A key on the tip hides it and goes to the control.
    t.ShowTip();
    ASSERT_TRUE(tip->isVisible());
    rpdt_key(tip, Qt::Key_Down);
    EXPECT_FALSE(tip->isVisible());
    EXPECT_EQ(t.ctrl.GetFocusedRow(), 2);
}

TEST(ReportTip, HidesOnChangesScrollingLayoutAndLeavingTheProgram) {
    RpdtTip t;
    t.ctrl.SetColumnWidth(2, 400); // room to scroll sideways
    rpdt_drain();
    ASSERT_GT(t.ctrl.horizontalScrollBar()->maximum(), 0);
    struct Case {
        const char *what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"SetItem", [&] { t.ctrl.SetItemText(0, 0, "changed"); }},
        {"scroll", [&] { t.ctrl.horizontalScrollBar()->setValue(t.ctrl.horizontalScrollBar()->value() + 1); }},
        {"layout", [&] { t.ctrl.resize(t.ctrl.width() - 1, t.ctrl.height()); }},
        {"program inactive",
         [] { emit qApp->applicationStateChanged(Qt::ApplicationInactive); }},
    };
    for (const Case &c : cases) {
        CReportTipCtrl *tip = t.ShowTip();
        ASSERT_TRUE(tip->isVisible()) << c.what;
        c.act();
        EXPECT_FALSE(tip->isVisible()) << c.what;
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        t.ctrl.setFocus();
        rpdt_drain();
    }
}

TEST(ReportEdit, ParentsOwnEditorOrRefusal) {
    RpdtCtrl t(RCS_FOCUSSUBITEMS);
    t.ctrl.activateWindow();
    rpdt_drain();
    QPointer<CReportEditCtrl> own;
    bool giveEditor = false;
    t.answer = [&](CReportModel::notification &n) -> intptr_t {
        if (n.code != RCN_BEGINEDIT) return 0;
        if (giveEditor) {
            own = new CReportEditCtrl(t.Viewport(), n.item, n.subItem);
            own->setGeometry(n.rect.left, n.rect.top, n.rect.right - n.rect.left, n.rect.bottom - n.rect.top);
            own->setText(QStringLiteral("własny"));
            n.editor = own;
        }
        return 1;
    };
    // A non-zero answer without an editor refuses the edit.
    EXPECT_EQ(t.ctrl.EditSubItem(1, 1, 1), 0);
    EXPECT_EQ(t.ctrl.Editor(), nullptr);
    // With its own editor the parent edits, even a cell that has no text (column 2).
    giveEditor = true;
    for (int position : {1, 2}) {
        t.seen.clear();
        ASSERT_EQ(t.ctrl.EditSubItem(1, position, 1), 1) << position;
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(t.ctrl.Editor(), own.data());
        EXPECT_TRUE(own->isVisible());
        EXPECT_TRUE(own->hasFocus());
        rpdt_key(own, Qt::Key_Return);
        rpdt_drain();
        EXPECT_EQ(t.ctrl.Editor(), nullptr);
        EXPECT_TRUE(own.isNull()); // closed by the control
        EXPECT_EQ(t.ctrl.GetItemText(1, position), "własny");
        const auto end = std::find_if(t.seen.begin(), t.seen.end(),
                                      [](const CReportModel::notification &n) { return n.code == RCN_ENDEDIT; });
        ASSERT_NE(end, t.seen.end());
        EXPECT_EQ(end->item, 1);
        EXPECT_EQ(end->subItem, position);
    }
}

namespace {
struct RpdtCheckCtrl : CReportCtrl {
    using CReportCtrl::DrawCheck;
};
} // namespace

TEST(ReportChecks, DrawnBoxesAndRadioButtons) {
    RpdtCheckCtrl ctrl;
    CReportModel::structSUBITEM c;
    c.title = "C";
    ctrl.DefineColumn(0, c);
    ctrl.ActivateColumn(0, 0);
    const QRect cell(10, 20, 100, ctrl.GetRowHeight());
    struct Case {
        int value;
        int boxLines;   // frame and tick in the text colour
        int ellipses;   // radio outline
        int dots;       // filled radio centre
        int crossShift; // -1: no cross; else the red cross's shift right
    };
    const Case cases[] = {
        {0, 4, 0, 0, -1}, {1, 6, 0, 0, -1}, {2, 4, 0, 0, 0},  {3, 6, 0, 0, 0},  {4, 0, 1, 0, -1},
        {5, 0, 1, 1, -1}, {6, 0, 1, 0, 1},  {7, 0, 1, 1, 1},  {8, 4, 0, 0, -1},
    };
    for (const Case &k : cases) {
        CReportModel::structITEMINFO info;
        info.nMask = RCIF_CHECK;
        info.iSubItem = 0;
        info.iCheck = k.value;
        vqxw::recording_surface rec;
        const int width = ctrl.DrawCheck(rec, cell, info);
        EXPECT_GT(width, 0) << k.value;
        int lines = 0, ellipses = 0, dots = 0;
        bool red = false;
        std::vector<std::string> cross;
        for (const std::string &call : rec.calls()) {
            if (call.rfind("pen ", 0) == 0) red = call.rfind("pen #ff0000 2", 0) == 0;
            if (call.rfind("line ", 0) == 0) (red ? cross.push_back(call) : void(++lines));
            if (call.rfind("ellipse ", 0) == 0) (call.ends_with(" fill") ? ++dots : ++ellipses);
        }
        EXPECT_EQ(lines, k.boxLines) << k.value;
        EXPECT_EQ(ellipses, k.ellipses) << k.value;
        EXPECT_EQ(dots, k.dots) << k.value;
        ASSERT_EQ(cross.size(), k.crossShift < 0 ? 0u : 2u) << k.value;
        if (k.crossShift >= 0) {
            // Both diagonals start one pixel inside the box, a pixel further right for radios.
            for (const std::string &line : cross)
                EXPECT_EQ(line.rfind("line " + std::to_string(cell.left() + 1 + k.crossShift) + " ", 0), 0u)
                    << k.value << ": " << line;
        }
    }
}

TEST(ReportHeader, ItemImagesFromTheControlsImageList) {
    RpdtImages lists;
    RpdtCtrl t(0, 1);
    struct Case {
        uint32_t flags;
        int image;
        bool shown; // the image's colour at its place
        bool wider; // the automatic width holds the image
    };
    const Case cases[] = {
        {HDF_LEFT | HDF_STRING | HDF_IMAGE, 2, true, true},
        {HDF_CENTER | HDF_STRING | HDF_IMAGE, 3, true, true},
        {HDF_LEFT | HDF_STRING, 2, false, false},             // the image needs HDF_IMAGE
        {HDF_LEFT | HDF_STRING | HDF_IMAGE, 9, false, true},  // no such image: nothing shown
    };
    for (const Case &c : cases) {
        CReportModel::structSUBITEM def;
        def.title = "Img";
        def.flags = c.flags;
        def.image = c.image;
        def.width = 100;
        t.ctrl.DeactivateColumn(1);
        t.ctrl.DeleteColumn(1);
        ASSERT_EQ(t.ctrl.DefineColumn(1, def), 1);
        ASSERT_EQ(t.ctrl.ActivateColumn(1, 1), 1);
        CFlatHeaderCtrl *header = t.ctrl.GetHeaderCtrl();
        const int plain = header->MeasureItemWidth(1, false);
        ASSERT_EQ(t.ctrl.SetImageList(&lists.items, nullptr, nullptr), 1);
        EXPECT_EQ(header->MeasureItemWidth(1, false) - plain,
                  c.wider ? lists.items.width() + CFlatHeaderCtrl::kSpacing : 0)
            << c.flags << " " << c.image;
        rpdt_drain();
        const QImage shot = header->grab().toImage();
        const QPoint at(header->sectionViewportPosition(1) + CFlatHeaderCtrl::kSpacing + 8, header->height() / 2);
        const QRgb want = lists.items.image(c.image % 4).pixel(0, 0);
        EXPECT_EQ(shot.pixel(at) == want, c.shown) << c.flags << " " << c.image << ": " << rpdt_hex(shot.pixel(at));
        t.ctrl.SetImageList(nullptr, nullptr, nullptr);
    }
}

TEST(ReportTip, MeasuredAgainstTheTextPartAfterTheImage) {
    RpdtImages lists;
    RpdtTip t;
    ASSERT_EQ(t.ctrl.SetImageList(&lists.items, nullptr, nullptr), 1);
    t.ctrl.SetColumnWidth(1, 100);
    // A text narrower than the cell less its margins, wider than what the image leaves of it.
    const QFontMetrics fm(t.ctrl.font());
    std::string text = "x";
    while (fm.horizontalAdvance(QString::fromStdString(text + "x")) <= 100 - 2 * 3) text += "x";
    ASSERT_GT(fm.horizontalAdvance(QString::fromStdString(text)), 100 - 3 - (3 + 16 + 3));
    t.ctrl.SetItemText(1, 1, text);
    t.ctrl.SetItemImage(1, 1, 1);
    rpdt_drain();
    const QRect r = t.ctrl.GetItemRect(1);
    rpdt_mouse(t.Viewport(), QEvent::MouseMove, {150, r.top() + r.height() / 2}, Qt::NoButton, Qt::NoButton);
    CReportTipCtrl *tip = t.ctrl.Tip();
    ASSERT_TRUE(tip->isVisible());
    // It starts over the text, right of the image and its margins.
    EXPECT_EQ(tip->geometry().left(), t.Viewport()->mapToGlobal(QPoint(100 + 3 + 16 + 3, 0)).x());
}

TEST(ReportTreeSpan, SpanRowIsOneCellOverTheWholeRow) {
    RpdtCtrl t(RCS_TREE, 0);
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_TEXT;
    info.iSubItem = 0;
    info.text = "plain";
    report_tree_node *plain = t.ctrl.InsertTreeItem(info, RCTI_ROOT, RCTI_LAST);
    info.text = "group";
    report_tree_node *group = t.ctrl.InsertTreeItem(info, RCTI_ROOT, RCTI_LAST, 2);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(group, nullptr);
    t.ctrl.SetItemText(plain->item, 2, "c2");
    t.ctrl.SetItemText(group->item, 2, "span text");
    const int rh = t.ctrl.GetRowHeight();
    // The text rectangle (left and right) of each drawn text.
    std::map<std::string, std::pair<int, int>> drawn;
    for (const std::string &call : t.Paint()) {
        if (call.rfind("draw ", 0) != 0) continue;
        int l = 0, top = 0, r = 0, b = 0;
        unsigned flags = 0;
        int used = 0;
        ASSERT_EQ(std::sscanf(call.c_str(), "draw %d %d %d %d %u %n", &l, &top, &r, &b, &flags, &used), 5);
        drawn[call.substr(static_cast<size_t>(used))] = {l, r};
    }
    // Top-level items are indented one row height; margins of 3 at both sides.
    EXPECT_EQ(drawn["plain"], std::make_pair(rh + 3, 100 - 3));
    EXPECT_EQ(drawn["c2"], std::make_pair(200 + 3, 300 - 3));
    EXPECT_EQ(drawn["span text"], std::make_pair(rh + 3, 300 - 3));
    EXPECT_EQ(drawn.count("group"), 0u);
    // Anywhere on the row the hit is the span column at position 0, the cell the whole row.
    const int row = t.ctrl.GetRowFromItem(group->item);
    for (int x : {rh + 10, 150, 280}) {
        CReportCtrl::hit_record hit;
        hit.point = QPoint(x, t.ctrl.GetItemRect(row).center().y());
        EXPECT_EQ(t.ctrl.HitTest(hit), group->item) << x;
        EXPECT_EQ(hit.subItem, 2) << x;
        EXPECT_EQ(hit.position, 0) << x;
        EXPECT_EQ(hit.cell.width(), 300) << x;
        EXPECT_EQ(hit.flags, static_cast<uint32_t>(RCHT_ONTEXT)) << x;
    }
}

TEST(ReportHeader, PressedItemIsInvertedWhileTheButtonIsHeld) {
    RpdtCtrl t;
    CFlatHeaderCtrl *header = t.ctrl.GetHeaderCtrl();
    const QPoint press(150, header->height() / 2);
    const QPoint blank(185, header->height() / 2); // right of "C1", left of the divider
    const QRgb face = header->palette().color(QPalette::Button).rgb();
    const QRgb inverted = qRgb(255 - qRed(face), 255 - qGreen(face), 255 - qBlue(face));
    auto pixel = [&] {
        rpdt_drain();
        return header->grab().toImage().pixel(blank) & 0xFFFFFFu;
    };
    EXPECT_EQ(rpdt_hex(pixel()), rpdt_hex(face));
    rpdt_mouse(header->viewport(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(rpdt_hex(pixel()), rpdt_hex(inverted));
    rpdt_mouse(header->viewport(), QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(rpdt_hex(pixel()), rpdt_hex(face));
}

TEST(ReportHeader, DividerDoubleClickFitsTheWidestCell) {
    RpdtImages lists;
    RpdtCtrl t;
    ASSERT_EQ(t.ctrl.SetImageList(&lists.items, nullptr, nullptr), 1);
    t.ctrl.SetItemText(1, 1, "a longer text");
    const int text = QFontMetrics(t.ctrl.font()).horizontalAdvance(QStringLiteral("a longer text"));
    CFlatHeaderCtrl *header = t.ctrl.GetHeaderCtrl();
    struct Case {
        const char *what;
        int image;          // image of row 1's cell, -1 none
        bool fixed;         // RCCF_FIXEDWIDTH
        intptr_t answer;    // the parent's answer to RCN_DIVIDERDBLCLICK
        int width;          // afterwards
    };
    const Case cases[] = {
        {"text", -1, false, 0, 3 + 3 + text},
        {"image and text", 2, false, 0, 3 + 16 + 3 + 3 + text},
        {"fixed width", 2, true, 0, 100},
        {"parent refuses", 2, false, 1, 100},
    };
    for (const Case &c : cases) {
        t.ctrl.SetItemImage(1, 1, c.image);
        t.ctrl.SetColumnWidth(1, 100);
        t.answer = [&c](CReportModel::notification &n) -> intptr_t {
            return n.code == RCN_DIVIDERDBLCLICK ? c.answer : 0;
        };
        _HDITEMEX options;
        ASSERT_TRUE(header->GetItemOptions(1, options));
        options.nStyle = c.fixed ? options.nStyle | FH_FIXEDWIDTH : options.nStyle & ~FH_FIXEDWIDTH;
        options.iMinWidth = options.iMaxWidth = 0;
        ASSERT_TRUE(header->SetItemOptions(1, options));
        rpdt_drain();
        // A double click on column 1's divider.
        const QPoint divider(header->sectionViewportPosition(1) + header->sectionSize(1) - 1, header->height() / 2);
        rpdt_mouse(header->viewport(), QEvent::MouseButtonDblClick, divider, Qt::LeftButton, Qt::LeftButton);
        rpdt_mouse(header->viewport(), QEvent::MouseButtonRelease, divider, Qt::LeftButton, Qt::NoButton);
        rpdt_drain();
        EXPECT_EQ(t.ctrl.GetColumnWidth(1), c.width) << c.what;
        EXPECT_EQ(t.Count(RCN_DIVIDERDBLCLICK), c.fixed ? 0 : 1) << c.what;
        t.seen.clear();
    }
}

TEST(ReportCellParts, ImageCheckAndTextPartsOfACell) {
    RpdtImages lists;
    RpdtCtrl t(0, 3);
    ASSERT_EQ(t.ctrl.SetImageList(&lists.items, nullptr, nullptr), 1);
    t.ctrl.SetItemImage(1, 1, 1);
    t.ctrl.SetItemCheck(1, 1, 1);
    const int check = static_cast<int>(t.ctrl.GetProperty(2) & 0xFFFF);
    const int right = std::max(t.ctrl.GetTotalWidth(), t.ctrl.viewport()->width());
    auto span = [&t](int item, int left, int r) {
        const QRect row = t.ctrl.GetItemRect(t.ctrl.GetRowFromItem(item));
        return QRect(left, row.top(), r - left, row.height());
    };
    struct Case {
        int item, definition, part;
        QRect expected;
    };
    // Column 1 starts at 100: margin 3, image 16, margin 3, the check, margin 3, then the text.
    const Case cases[] = {
        {1, 1, 0, span(1, 100, 200)},
        {1, 1, 1, span(1, 100, 119)},
        {1, 1, 2, span(1, 119, 122 + check)},
        {1, 1, 3, span(1, 125 + check, 197)},
        {1, 1, 4, span(1, 125 + check, right - 3)},
        {0, 1, 1, QRect()},      // no image
        {0, 1, 2, QRect()},      // no check
        {0, 1, 3, span(0, 103, 197)},
        {1, 1, 5, QRect()},      // no such part
        {7, 1, 0, QRect()},      // no such item
    };
    for (const Case &c : cases)
        EXPECT_EQ(t.ctrl.GetSubItemRect(c.item, c.definition, c.part), c.expected)
            << c.item << " " << c.definition << " " << c.part;
    // The row height set by the caller stacks the rows.
    t.ctrl.SetItemHeight(30);
    EXPECT_EQ(t.ctrl.GetItemRect(1).top(), t.ctrl.ListTop() + 30);
    // The selection keeps its focus colours without the focus.
    t.ctrl.SetFocusSelectionColors();
    EXPECT_EQ(t.ctrl.m_colors[CReportCtrl::CLR_SEL_BK_NOFOCUS], t.ctrl.m_colors[CReportCtrl::CLR_SEL_BK]);
    EXPECT_EQ(t.ctrl.m_colors[CReportCtrl::CLR_SEL_TEXT_NOFOCUS], t.ctrl.m_colors[CReportCtrl::CLR_SEL_TEXT]);
    // Property 10 off takes the horizontal scroll bar away.
    EXPECT_EQ(t.ctrl.SetProperty(10, 0), 1);
    EXPECT_EQ(t.ctrl.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    t.ctrl.SetProperty(10, 1);
    EXPECT_EQ(t.ctrl.horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
}

TEST(ReportKeys, FocusedColumnScrolledIntoViewAndTreeLeftToTheNewItemRow) {
    RpdtCtrl t(RCS_FOCUSSUBITEMS, 3);
    for (int d = 0; d < 3; ++d) t.ctrl.SetColumnWidth(d, 250);
    rpdt_drain();
    rpdt_key(&t.ctrl, Qt::Key_Down);
    for (int k = 0; k < 3; ++k) rpdt_key(&t.ctrl, Qt::Key_Right);
    EXPECT_EQ(t.ctrl.GetFocusedColumn(), 2);
    EXPECT_EQ(t.ctrl.horizontalScrollBar()->value(), std::min(500, t.ctrl.horizontalScrollBar()->maximum()));
    for (int k = 0; k < 3; ++k) rpdt_key(&t.ctrl, Qt::Key_Left);
    EXPECT_EQ(t.ctrl.GetFocusedColumn(), -1);
    EXPECT_EQ(t.ctrl.horizontalScrollBar()->value(), 0);

    // A tree with the new-item row: Left on a top-level item goes to that row.
    CReportCtrl tree(nullptr, RCS_TREE | RCS_EDITROW);
    tree.resize(320, 200);
    CReportModel::structSUBITEM c;
    c.title = "Name";
    tree.DefineColumn(0, c);
    tree.ActivateColumn(0, 0);
    CReportModel::structITEMINFO info;
    info.nMask = RCIF_TEXT;
    info.iSubItem = 0;
    info.text = "top";
    HTREEITEM top = tree.InsertTreeItem(info, RCTI_ROOT, RCTI_LAST);
    info.text = "child";
    tree.InsertTreeItem(info, top, RCTI_LAST);
    tree.show();
    rpdt_drain();
    tree.SelectItems(0, 0, true, false, false, false);
    rpdt_key(&tree, Qt::Key_Right); // expands
    EXPECT_EQ(tree.GetRowCount(), 2);
    rpdt_key(&tree, Qt::Key_Right); // to the first child
    EXPECT_EQ(tree.GetFocusedRow(), 1);
    rpdt_key(&tree, Qt::Key_Left);  // to the parent
    EXPECT_EQ(tree.GetFocusedRow(), 0);
    rpdt_key(&tree, Qt::Key_Left);  // collapses
    EXPECT_EQ(tree.GetRowCount(), 1);
    rpdt_key(&tree, Qt::Key_Left);  // the parent is the root: the new-item row
    EXPECT_EQ(tree.GetFocusedRow(), -1);
}

TEST(ReportHeader, ItemOptionsAutomaticWidthLimitsAndSortTip) {
    RpdtCtrl t(0, 1);
    CFlatHeaderCtrl *header = t.ctrl.GetHeaderCtrl();
    const int measured = header->MeasureItemWidth(1, false);
    EXPECT_EQ(header->MeasureItemWidth(1, true), measured + CFlatHeaderCtrl::kSpacing + CFlatHeaderCtrl::kArrow);
    struct Case {
        const char *what;
        uint32_t style;
        int minWidth, maxWidth;
        int width; // afterwards, from 100
    };
    const Case cases[] = {
        {"automatic", FH_AUTOWIDTH, 0, 0, measured},
        {"automatic with the arrow", FH_AUTOWIDTH | FH_AUTOWIDTHSORT, 0, 0,
         measured + CFlatHeaderCtrl::kSpacing + CFlatHeaderCtrl::kArrow},
        {"automatic raised to the minimum", FH_AUTOWIDTH, 300, 0, 300},
        {"fixed width ignores the limits", FH_AUTOWIDTH | FH_FIXEDWIDTH, 300, 10, measured},
        {"lowered to the maximum", 0, 0, 40, 40},
        {"no maximum", 0, 0, -1, 100},
    };
    for (const Case &c : cases) {
        header->SetItemOptions(1, _HDITEMEX());
        header->resizeSection(1, 100);
        _HDITEMEX options;
        options.nStyle = c.style;
        options.iMinWidth = c.minWidth;
        options.iMaxWidth = c.maxWidth;
        ASSERT_TRUE(header->SetItemOptions(1, options)) << c.what;
        EXPECT_EQ(header->sectionSize(1), c.width) << c.what;
    }
    _HDITEMEX options;
    EXPECT_FALSE(header->SetItemOptions(3, options));
    EXPECT_FALSE(header->GetItemOptions(3, options));

    // A column with RCCF_SORTTIP has the tip "Sort by: <title>" over its header item; others none.
    CReportModel::structSUBITEM def;
    def.title = "Nazwa";
    def.width = 100;
    def.flags |= RCCF_SORTTIP;
    t.ctrl.DeactivateColumn(2);
    t.ctrl.DeleteColumn(2);
    ASSERT_EQ(t.ctrl.DefineColumn(2, def), 2);
    ASSERT_EQ(t.ctrl.ActivateColumn(2, 2), 2);
    ASSERT_TRUE(header->GetItemOptions(2, options));
    EXPECT_EQ(options.strTip, "Sort by: Nazwa");
    t.ctrl.window()->activateWindow();
    rpdt_drain();
    auto tipAt = [header](int logical) {
        const QPoint at(header->sectionViewportPosition(logical) + 10, header->height() / 2);
        QHelpEvent help(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(header->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tipAt(0), QString());
    EXPECT_EQ(tipAt(2), QStringLiteral("Sort by: Nazwa"));
    QToolTip::hideText();
}
