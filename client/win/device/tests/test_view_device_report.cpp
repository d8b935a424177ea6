// The report list of device values and its layout rules.
#include <gtest/gtest.h>

#include <QWidget>

#include "device/view_device_report.h"

// In group mode the two widths add up to the client width less both margins: 204 + 286 = 500 - 2 *
// 5. A client of 516 gives the same pair because a scrolling list first loses 16. The plain rule
// keeps the current name width and leaves 5 free whatever the margin: 600 - 200 - 5 = 395 with
// margin 0, 600 - 20 - 5 = 575 with margin 5.
TEST(DeviceReportLayout, ColumnWidthsOnResize)
{
    const struct {
        bool group;
        int client, margin;
        // In the plain rows a list not yet initialised gives up the 16 as if it scrolled, so 395
        // becomes 379 in either case.
        bool scrolls, initialised;
        // The plain rule starts from current, not w0: 320 leaves 600 - 320 - 5 = 275. A client of
        // 300 would leave only 95, so the value column stays at w1.
        int w0, w1, current;
        int name, value;
    } cases[] = {
        // Group mode: the free width in the ratio of the initial widths.
        {true, 500, 5, false, true, 200, 270, 200, 204, 286},
        {true, 516, 5, true, true, 200, 270, 200, 204, 286},
        {true, 300, 5, false, true, 200, 270, 200, 123, 167},
        // Too narrow initial widths: the plain rule.
        {true, 600, 5, false, true, 20, 30, 20, 20, 575},
        // Plain: the value column takes the rest, never below its initial width.
        {false, 600, 0, false, true, 200, 270, 200, 200, 395},
        {false, 600, 0, true, true, 200, 270, 200, 200, 379},
        {false, 600, 0, false, false, 200, 270, 200, 200, 379},
        {false, 600, 0, false, true, 200, 270, 320, 320, 275},
        {false, 300, 0, false, true, 200, 270, 200, 200, 270},
    };
    for (const auto &c : cases) {
        const data_report_widths_t w = DataReportColumnWidths(
            c.group, c.client, c.margin, 16, c.scrolls, c.initialised, c.w0, c.w1, c.current);
        EXPECT_EQ(w.name, c.name) << c.client << " " << c.group;
        EXPECT_EQ(w.value, c.value) << c.client << " " << c.group;
    }
}

// The margin counts twice in the width but once in the height: 470 x 300 becomes 480 x 305. A
// total of exactly 600 is not capped; 596 + 5 = 601 is, and the view then widens by 16: 470 + 10 +
// 16 = 496.
TEST(DeviceReportLayout, FitCapsTheHeightAt600)
{
    const struct {
        QSize content;
        int margin;
        QSize view;
        bool capped;
    } cases[] = {
        {{470, 300}, 5, {480, 305}, false},
        {{470, 595}, 5, {480, 600}, false},
        {{470, 596}, 5, {496, 600}, true},
        {{470, 900}, 0, {486, 600}, true},
    };
    for (const auto &c : cases) {
        const data_report_fit_t fit = DataReportFit(c.content, c.margin, 16);
        EXPECT_EQ(fit.view, c.view) << c.content.height();
        EXPECT_EQ(fit.capped, c.capped) << c.content.height();
        // The list keeps its whole content size.
        EXPECT_EQ(fit.report, QRect(QPoint(c.margin, c.margin), c.content));
    }
}

TEST(DeviceReportList, RowsColoursAndContent)
{
    for (const bool group : {false, true}) {
        QWidget parent;
        // Declared after parent, so it is destroyed first; a QWidget deletes the children it still
        // has, which must not happen to an object on the stack.
        CDataReportCtrl report;
        ASSERT_TRUE(report.CreateReport(group, true, 0, 0, QRect(), &parent));
        EXPECT_EQ(report.GetColumnWidth(0), 200);
        EXPECT_EQ(report.GetColumnWidth(1), 270);
        EXPECT_EQ(report.GetColumnTitle(0), "Parametr");
        EXPECT_EQ(report.GetColumnTitle(1), "Wartość");
        EXPECT_EQ((report.GetStyle() & RCS_NOHEADER) != 0, group);
        EXPECT_EQ(report.Color(3), group ? qRgb(255, 255, 0) : qRgb(0, 0, 0));
        EXPECT_EQ(report.Color(5), qRgb(255, 0, 0));
        EXPECT_EQ(report.AddColor(0x00FF00), 6);
        // The argument has red in its low byte, the reverse of qRgb, so 0xFF0000 reads back as
        // blue. Green alone would not show the swap.
        EXPECT_EQ(report.AddColor(0xFF0000), 7);
        EXPECT_EQ(report.Color(7), qRgb(0, 0, 255));

        report_tree_node *g = report.AddGroupText(QStringLiteral("Pomiary"), nullptr, true);
        report_tree_node *t = report.AddItemText(QStringLiteral("Temperatura"), g, false);
        report_tree_node *e = report.AddItemText(QString(), g, false);
        ASSERT_NE(t, nullptr);
        // A colon is added to an item's name, but an empty name stays empty.
        EXPECT_EQ(report.Name(t), QStringLiteral("Temperatura:"));
        EXPECT_EQ(report.Name(e), QString());
        EXPECT_EQ(report.GetRowCount(), 3);
        report.SetValue(t, QStringLiteral("21.5 °C"));
        report.SetValue(g, QStringLiteral("2"));
        CReportModel::structITEMINFO info;
        info.nMask = RCIF_TEXTCOLOR | RCIF_BKCOLOR;
        info.iItem = t->item;
        info.iSubItem = 1;
        ASSERT_NE(report.GetItem(info), 0);
        EXPECT_EQ(info.iTextColor, CDataReportCtrl::kValueText);
        EXPECT_EQ(info.iBkColor, CDataReportCtrl::kValueBack);
        // iSubItem is still 1, so this reads the value cell of the group row.
        info.iItem = g->item;
        ASSERT_NE(report.GetItem(info), 0);
        EXPECT_EQ(info.iTextColor, CDataReportCtrl::kGroupText);
        EXPECT_EQ(info.iBkColor, CDataReportCtrl::kGroupBack);

        const QSize content = report.GetContentSize();
        EXPECT_EQ(content.width(), 470);
        // The group style has no header, so only the plain list adds its height.
        const int header = group ? 0 : report.GetHeaderCtrl()->sizeHint().height();
        EXPECT_EQ(content.height(), 3 * report.GetRowHeight() + 18 + header);
    }
}
