// The variable views on a virtual X display (picture.sh), grabbed into pictures beside the test
// program and checked at chosen pixels: the one-variable view's value cell yellow on black
// with "???" and " ---" for a variable the site does not have, and the variables view with its
// grid grouped by origin, whose text grows with the size slider.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSlider>

#include <cstring>
#include <memory>

#include "controls/value_cell.h"
#include "picture_support.h"
#include "site/site_documents.h"
#include "site/vars_grid.h"
#include "site/view_vars.h"
#include "site_var_rows.h"

namespace {

// Dark pixels (text) in a rectangle of the picture.
int vvp_dark(const QImage &shot, const QRect &r)
{
    return vqxc_test::picture_count(shot, r, [](QColor c) { return c.lightness() < 90; });
}

} // namespace

TEST(VarViewsPicture, OneVariableAndTheGrid)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();

    CDocVar doc;
    doc.on_open_document(QStringLiteral("Nieznany/Kociol/T1"));
    CViewVar var(doc);
    var.OnInitialUpdate();
    var.move(20, 20);
    var.show();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return var.isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("var_view_picture.png");
    ASSERT_FALSE(shot.isNull());
    CStaticTextDisplay *value = var.ValueCell();
    const QRect cell(value->mapToGlobal(QPoint(0, 0)), value->size());
    // Black behind the text, and yellow text in it.
    const QColor behind = shot.pixelColor(cell.right() - 3, cell.center().y());
    EXPECT_TRUE(vqxc_test::picture_near(behind, Qt::black)) << behind.name().toStdString();
    const int yellow = vqxc_test::picture_count(shot, cell, [](QColor c) {
        return c.red() > 180 && c.green() > 180 && c.blue() < 90;
    });
    EXPECT_GT(yellow, 10);
    var.hide();

    vqxc_vars_t table;
    site_test::add_var(table, "Kociol/Temp1", 0, 5, 215);
    site_test::add_var(table, "Kociol/Temp2", 0, 5, 198);
    site_test::add_var(table, "licznik", 1, 0, 30);
    CDocVars docs;
    CViewVars vars(docs);
    vars.OnInitialUpdate();
    vars.resize(480, 300);
    vars.move(20, 20);
    vars.show();
    CGridVarsCtrl &grid = *vars.Grid();
    const auto fill = [&] {
        grid.UpdateFrom(&table, {}, [](uint32_t id) { return id == 5 ? std::string("Kociol") : std::string(); });
        grid.expandAll();
    };
    fill();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return vars.isVisible(); }));
    const QImage small = vqxc_test::picture_grab_screen("vars_view_picture.png");
    ASSERT_FALSE(small.isNull());
    ASSERT_EQ(grid.topLevelItemCount(), 2);
    const QRect row = grid.visualItemRect(grid.topLevelItem(0)->child(0));
    const QRect first(grid.viewport()->mapToGlobal(row.topLeft()), QSize(200, row.height()));
    const int text_small = vvp_dark(small, first);
    EXPECT_GT(text_small, 20);

    // At 250 per cent the same row is higher and holds more text pixels.
    vars.findChild<QSlider *>(QStringLiteral("id3618"))->setValue(250);
    fill();
    const QImage big = vqxc_test::picture_grab_screen("vars_view_zoom_picture.png");
    ASSERT_FALSE(big.isNull());
    const QRect row_big = grid.visualItemRect(grid.topLevelItem(0)->child(0));
    EXPECT_GT(row_big.height(), row.height() * 2);
    const QRect first_big(grid.viewport()->mapToGlobal(row_big.topLeft()), QSize(400, row_big.height()));
    EXPECT_GT(vvp_dark(big, first_big), text_small * 3);
}
