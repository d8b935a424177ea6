// The report control's picture test: a table view in a child frame with the frame's tool bar,
// filter box and status line, a column sorted by a header click, a selected row and a coloured
// cell, on a real X display (Xvfb), grabbed from the screen into "reportctrl_picture.png" beside
// the test program with chosen pixels checked (selection colour, sort arrow, grid line, coloured
// cell, item images with an overlay, the selected-state image, a blended image, a header image,
// a radio button); then the tool bar's copy button puts the rows on the clipboard, read back
// with xclip.
//
// It runs only when started by the picture script (picture.sh through ctest), which sets
// VQX_PICTURE_TEST; in the ordinary offscreen run it is skipped.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QAction>
#include <QMainWindow>
#include <QMdiArea>
#include <QToolBar>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>
#include <cstdlib>

#include "controls/table_view.h"
#include "picture_support.h"
#include "controls/child_frame.h"
#include "ui/command.h"
#include "ui/resources.h"

TEST(ReportCtrlPicture, TableViewSortedSelectedAndCopied) {
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();

    // Image lists outlive the window: a blue item image, a red overlay in a corner of an
    // otherwise transparent image, a magenta image for selected rows.
    vqxw::image_list items(16, 16);
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(qRgb(0, 0, 255));
    items.add(blue);
    QImage corner(16, 16, QImage::Format_ARGB32);
    corner.fill(qRgba(0, 0, 0, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) corner.setPixel(x, y, qRgb(255, 0, 0));
    items.add(corner);
    vqxw::image_list selectedImages(16, 16);
    QImage magenta(16, 16, QImage::Format_ARGB32);
    magenta.fill(qRgb(255, 0, 255));
    selectedImages.add(magenta);

    // The view in a child frame of the main window's MDI area, with the frame's tool bar (the
    // view's commands and the filter box's place) and status line.
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Tabela"));
    frame.setGeometry(0, 0, 760, 460);
    auto *area = new QMdiArea;
    frame.setCentralWidget(area);
    constexpr unsigned toolBar = 990432;
    vqxw::register_tool_bar(toolBar, {CTableView::kCmdCopy, CTableView::kCmdExport, 0, CTableView::kCmdPrint,
                                      CTableView::kCmdPreview, 0, CTableView::kCmdFilter});
    auto *view = new CTableView;
    view->setWindowTitle(QStringLiteral("Raport"));
    auto *child = new CChildFrame;
    ASSERT_TRUE(child->Create(view, area, QRect(0, 0, 700, 400)));
    view->OnInitialUpdate();
    view->CreateFrameToolBar(toolBar);
    view->CreateFilterBox();
    view->AddColumn(0, "Czas", HDF_LEFT, 150);
    view->AddColumn(1, "Nazwa", HDF_LEFT, 150);
    // "Wartość" shows item image 0 (blue) in its header item.
    CReportModel::structSUBITEM valueColumn;
    valueColumn.title = "Wartość";
    valueColumn.flags = HDF_RIGHT | HDF_STRING | HDF_IMAGE;
    valueColumn.image = 0;
    valueColumn.width = 150;
    ASSERT_EQ(view->GetReportCtrl().DefineColumn(2, valueColumn), 2);
    ASSERT_EQ(view->GetReportCtrl().ActivateColumn(2, 2), 2);
    view->AddRow({"12:00", "B10", "1.5"});
    view->AddRow({"12:01", "B9", "2.5"});
    view->AddRow({"12:02", "A1", "3.5"});
    CReportCtrl &ctrl = view->GetReportCtrl();
    const int green = ctrl.InsertColor(0, qRgb(0, 200, 0));
    ctrl.SetItemColor(2, 2, -1, green);
    // Every row's first cell shows image 0; "12:00" adds the overlay, "12:02" is blended half
    // with white, "12:01" will be selected.
    ASSERT_EQ(ctrl.SetImageList(&items, nullptr, &selectedImages), 1);
    for (int item = 0; item < 3; ++item) ctrl.SetItemImage(item, 0, 0);
    CReportModel::structITEMINFO overlay;
    overlay.nMask = RCIF_OVERLAY;
    overlay.iItem = 0;
    overlay.iSubItem = 0;
    overlay.iOverlay = 1;
    ctrl.SetItem(overlay);
    ctrl.SetItemState(2, RCIS_BLEND50, RCIS_BLEND50);
    // "B10" has a selected radio button (check value 5) before its text.
    CReportModel::structITEMINFO radio;
    radio.nMask = RCIF_CHECK;
    radio.iItem = 0;
    radio.iSubItem = 1;
    radio.iCheck = 5;
    ctrl.SetItem(radio);
    view->SetStatusText(QStringLiteral("3 wiersze"));
    frame.show();
    ASSERT_TRUE(vqxc_test::picture_serve(
        [&] { return frame.windowHandle() != nullptr && frame.windowHandle()->isExposed(); }));

    // A header click sorts by "Nazwa" (natural order: A1, B9, B10); a click selects row 1.
    CFlatHeaderCtrl *header = ctrl.GetHeaderCtrl();
    const QPoint onName(header->sectionViewportPosition(1) + 40, header->height() / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(onName), header->viewport()->mapToGlobal(QPointF(onName)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header->viewport(), &e);
    }
    ASSERT_EQ(ctrl.GetItemText(ctrl.GetItemFromRow(0), 1), "A1");
    ASSERT_EQ(ctrl.GetItemText(ctrl.GetItemFromRow(2), 1), "B10");
    const QRect row1 = ctrl.GetItemRect(1);
    const QPoint inRow1(20, row1.center().y());
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, QPointF(inRow1), ctrl.viewport()->mapToGlobal(QPointF(inRow1)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ctrl.viewport(), &e);
    }
    ASSERT_EQ(ctrl.GetFirstSelectedItem(), ctrl.GetItemFromRow(1));
    frame.activateWindow();
    ctrl.setFocus();
    vqxc_test::picture_serve([&] { return ctrl.hasFocus(); });
    const QImage shot = vqxc_test::picture_grab_screen("reportctrl_picture.png");
    ASSERT_FALSE(shot.isNull());
    auto at = [&](QWidget *w, QPoint p) { return shot.pixelColor(w->mapToGlobal(p)); };
    const QPalette pal = ctrl.palette();

    // The selected row in the selection colour, away from its text.
    EXPECT_TRUE(vqxc_test::picture_near(at(ctrl.viewport(), QPoint(140, row1.center().y())),
                                        pal.color(QPalette::Active, QPalette::Highlight)));
    // An unselected row is in the window colour; the coloured cell (row of "12:02") is green.
    const QRect row0 = ctrl.GetItemRect(0);
    EXPECT_TRUE(vqxc_test::picture_near(at(ctrl.viewport(), QPoint(140, row0.center().y())),
                                        pal.color(QPalette::Base)));
    const int greenRow = ctrl.GetRowFromItem(2);
    EXPECT_TRUE(vqxc_test::picture_near(
        at(ctrl.viewport(), QPoint(310, ctrl.GetItemRect(greenRow).center().y())),
        QColor(0, 200, 0)));
    // The vertical grid line at the right edge of column 0, in an unselected row.
    EXPECT_TRUE(vqxc_test::picture_near(at(ctrl.viewport(), QPoint(149, row0.center().y())),
                                        pal.color(QPalette::Button)));
    // The images of the first cells: margin 3, centred vertically one pixel low.
    auto image = [&](int row, int x, int y) {
        const QRect r = ctrl.GetItemRect(row);
        return at(ctrl.viewport(), QPoint(3 + x, r.top() + (r.height() - 16) / 2 + 1 + y));
    };
    const int row12_00 = ctrl.GetRowFromItem(0);
    EXPECT_TRUE(vqxc_test::picture_near(image(row12_00, 10, 10), QColor(0, 0, 255)));
    EXPECT_TRUE(vqxc_test::picture_near(image(row12_00, 1, 1), QColor(255, 0, 0)));
    EXPECT_TRUE(vqxc_test::picture_near(image(1, 10, 10), QColor(255, 0, 255)));
    EXPECT_TRUE(vqxc_test::picture_near(image(ctrl.GetRowFromItem(2), 10, 10), QColor(127, 127, 255)));
    // The sort arrow: dark strokes right of the sorted item's title, none after another title.
    auto strokes = [&](int logical, const QString &title) {
        int n = 0;
        const int left = header->sectionViewportPosition(logical);
        const int textRight = left + CFlatHeaderCtrl::kSpacing + header->fontMetrics().horizontalAdvance(title) + 2;
        for (int x = textRight; x < left + header->sectionSize(logical) - 3; ++x)
            for (int y = 3; y < header->height() - 3; ++y)
                if (vqxc_test::picture_near(at(header->viewport(), QPoint(x, y)),
                                            pal.color(QPalette::Dark), 4))
                    ++n;
        return n;
    };
    EXPECT_GE(strokes(1, QStringLiteral("Nazwa")), 4);
    EXPECT_EQ(strokes(0, QStringLiteral("Czas")), 0);
    // The header image at the left of "Wartość", vertically centred.
    EXPECT_TRUE(vqxc_test::picture_near(
        at(header->viewport(), QPoint(header->sectionViewportPosition(2) + CFlatHeaderCtrl::kSpacing + 8,
                                      header->height() / 2)),
        QColor(0, 0, 255)));
    // The radio button of "B10" (row 2 after the sort, unselected) in the text colour right of
    // the cell's margin: the centre of its drawn pixels is the filled dot.
    {
        const QRect r = ctrl.GetItemRect(ctrl.GetRowFromItem(0));
        QRect drawn;
        for (int x = 150 + 2; x < 150 + 3 + r.height() - 4; ++x)
            for (int y = r.top(); y < r.bottom(); ++y)
                if (vqxc_test::picture_near(at(ctrl.viewport(), QPoint(x, y)), pal.color(QPalette::Text), 40))
                    drawn |= QRect(x, y, 1, 1);
        ASSERT_FALSE(drawn.isEmpty());
        EXPECT_TRUE(vqxc_test::picture_near(at(ctrl.viewport(), drawn.center()), pal.color(QPalette::Text), 40))
            << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
    }
    // The frame's tool bar holds the text buttons and the filter box.
    ASSERT_NE(view->FilterEdit(), nullptr);
    EXPECT_TRUE(view->FilterEdit()->isVisible());
    ASSERT_NE(child->ToolBar(0), nullptr);
    EXPECT_TRUE(child->ToolBar(0)->isAncestorOf(view->FilterEdit()));
    EXPECT_EQ(child->StatusText(), QStringLiteral("3 wiersze"));

    // The copy command: every row, cells joined by ';', CR LF after each, read by xclip.
    const QString xclip = QStandardPaths::findExecutable(QStringLiteral("xclip"));
    if (!xclip.isEmpty()) {
        // The tool bar's copy button runs the view's command.
        QAction *copy = nullptr;
        for (QAction *a : child->ToolBar(0)->actions())
            if (vqxw::action_command(a) == CTableView::kCmdCopy) copy = a;
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->text(), QStringLiteral("Kopiuj"));
        copy->trigger();
        QProcess read;
        read.start(xclip, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        // The clipboard's owner is this program: keep serving it while xclip reads.
        ASSERT_TRUE(vqxc_test::picture_serve([&] { return read.state() == QProcess::NotRunning; }));
        EXPECT_EQ(QString::fromUtf8(read.readAllStandardOutput()),
                  QStringLiteral("12:00;B10;1.5\r\n12:01;B9;2.5\r\n12:02;A1;3.5\r\n"));
    }
    frame.hide();
}
