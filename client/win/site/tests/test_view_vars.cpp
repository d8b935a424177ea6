// The variable views without a site: a variable the site does not have shows "???" and " ---"
// and is not kept in a profile; the variables view's groupings, filter timer, zoom slider and
// profile record.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSlider>

#include "controls/profile_view.h"
#include "controls/value_cell.h"
#include "site/site_documents.h"
#include "site/site_string_ids.h"
#include "site/vars_grid.h"
#include "site/view_vars.h"
#include "ui/message.h"
#include "ui/strings.h"

TEST(VarViews, AVariableTheSiteDoesNotHave)
{
    CDocVar doc;
    EXPECT_FALSE(doc.on_open_document(QStringLiteral("Nieznany/Kociol/T1")));
    CViewVar view(doc);
    // Nothing is shown before the set-up ends.
    vqxw::send_message(&view, vqxw::WM_DATA_CHANGED);
    EXPECT_TRUE(view.NameCell()->State().Text().empty());
    view.OnInitialUpdate();
    EXPECT_TRUE(view.Initialised());
    EXPECT_EQ(view.NameCell()->State().Text(), "???");
    EXPECT_EQ(view.ValueCell()->State().Text(), " ---");
    EXPECT_EQ(view.NameCell()->State().CurrentTip(), QStringLiteral("Nazwa"));
    EXPECT_EQ(view.ValueCell()->State().CurrentTip(), QStringLiteral("Wartość"));
    EXPECT_TRUE(doc.title().startsWith(QStringLiteral("Zmienna: "))) << doc.title().toStdString();
    EXPECT_EQ(view.windowTitle(), doc.title());

    // Without a site the window is not kept in a profile.
    CProfileView::ProfileWnd record;
    record.keep = 1;
    vqxw::send_message(&view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(record.kind, CProfileView::kVariable);
    EXPECT_EQ(record.keep, 0);
}

TEST(VarViews, GroupingFilterAndZoomOfTheVariablesView)
{
    CDocVars doc;
    CViewVars view(doc);
    view.OnInitialUpdate();
    ASSERT_NE(view.Grid(), nullptr);
    auto *devices = view.findChild<QCheckBox *>(QStringLiteral("id3616"));
    auto *inputs = view.findChild<QCheckBox *>(QStringLiteral("id3617"));
    auto *filter = view.findChild<QLineEdit *>(QStringLiteral("id3615"));
    auto *size = view.findChild<QSlider *>(QStringLiteral("id3618"));
    ASSERT_TRUE(devices && inputs && filter && size);
    CGridVarsCtrl &grid = *view.Grid();
    EXPECT_EQ(grid.objectName(), QStringLiteral("id1700"));
    EXPECT_EQ(grid.headerItem()->text(0), QStringLiteral("Nazwa"));
    EXPECT_EQ(grid.headerItem()->text(1), QStringLiteral("Wartość"));
    EXPECT_EQ(grid.headerItem()->text(2), QStringLiteral("Jednostka"));
    EXPECT_EQ(grid.columnWidth(0), 240);

    // Both groupings at the start.
    EXPECT_TRUE(devices->isChecked());
    EXPECT_TRUE(inputs->isChecked());
    EXPECT_TRUE(inputs->isEnabled());
    EXPECT_TRUE(grid.GroupByOrigin());
    EXPECT_TRUE(grid.GroupByGroup());
    // Devices off takes the inputs with it, and disables them; on again enables them only.
    struct step_case {
        const char *name;
        QCheckBox *box;
        bool inputs_checked, inputs_enabled, by_origin, by_group;
    };
    const step_case steps[] = {
        {"devices off", devices, false, false, false, false},
        {"devices on", devices, false, true, true, false},
        {"inputs on", inputs, true, true, true, true},
        {"inputs off", inputs, false, true, true, false},
    };
    for (const step_case &s : steps) {
        SCOPED_TRACE(s.name);
        s.box->click();
        EXPECT_EQ(inputs->isChecked(), s.inputs_checked);
        EXPECT_EQ(inputs->isEnabled(), s.inputs_enabled);
        EXPECT_EQ(grid.GroupByOrigin(), s.by_origin);
        EXPECT_EQ(grid.GroupByGroup(), s.by_group);
    }

    // The filter goes to the grid at the next tick of the one-second timer, trimmed and upper
    // case; an unchanged text is not applied again.
    EXPECT_TRUE(view.has_timer(CViewVars::kFilterTimer));
    EXPECT_EQ(view.timer_period(CViewVars::kFilterTimer), 1000u);
    filter->setText(QStringLiteral("  temp "));
    EXPECT_TRUE(grid.Filter().isEmpty());
    view.on_timer(CViewVars::kFilterTimer);
    EXPECT_EQ(view.AppliedFilter(), QStringLiteral("TEMP"));
    EXPECT_EQ(grid.Filter(), QStringLiteral("TEMP"));
    filter->clear();
    view.on_timer(CViewVars::kFilterTimer);
    EXPECT_TRUE(grid.Filter().isEmpty());

    // The slider: 80 to 250 per cent, 100 at the start.
    EXPECT_EQ(size->minimum(), 80);
    EXPECT_EQ(size->maximum(), 250);
    EXPECT_EQ(size->value(), 100);
    EXPECT_DOUBLE_EQ(grid.Zoom(), 1.0);
    const double start_points = grid.font().pointSizeF();
    size->setValue(250);
    EXPECT_DOUBLE_EQ(grid.Zoom(), 2.5);
    EXPECT_NEAR(grid.font().pointSizeF(), start_points * 2.5, 0.01);
    size->setValue(80);
    EXPECT_DOUBLE_EQ(grid.Zoom(), 0.8);
    view.OnSizeChanged(0);
    EXPECT_DOUBLE_EQ(grid.Zoom(), 0.8);
    grid.SetZoom(9);
    EXPECT_DOUBLE_EQ(grid.Zoom(), 4.0);

    // The grid fills the view below its top edge.
    view.show();
    view.resize(700, 500);
    const QRect g = grid.geometry();
    EXPECT_EQ(g.left(), 0);
    EXPECT_EQ(g.width(), 700);
    EXPECT_EQ(g.bottom() + 1, 500);

    CProfileView::ProfileWnd record;
    vqxw::send_message(&view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    EXPECT_EQ(record.kind, CProfileView::kVariableList);
    EXPECT_EQ(record.keep, 1);
}
