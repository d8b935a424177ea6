// The variables grid over a table of the site's variables: the rows the user may see and the
// filter lets through, values cleared and filled at each refresh, the group rows by origin and
// by group, and a variable that disappears when the user loses the right to see it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "site/site_string_ids.h"
#include "site_var_rows.h"
#include "site/vars_grid.h"
#include "ui/strings.h"

namespace {

struct vars_table {
    vars_table()
    {
        auto &g = t.groups[7];
        g = std::make_unique<vqxc::var_group>();
        g->key = 7;
        g->name = "Obieg";
        site_test::add_var(t, "Kociol/Temp1", 0, 5, 215, true, g.get());
        site_test::add_var(t, "Kociol/Cisnienie", 0, 5, 0, false, nullptr);
        site_test::add_var(t, "alarm/Piec", 3, 42, 1, true, nullptr);
        site_test::add_var(t, "licznik", 1, 0, 3, true, nullptr);
        site_test::add_var(t, "wzor", 2, 0, 4, true, nullptr);
        site_test::add_var(t, "Hala/T", 0, 7, 180, true, nullptr);
        site_test::add_var(t, "Nieznany/T", 0, 99, 170, true, nullptr);
    }
    vqxc_vars_t t;
};

std::string device_name(uint32_t id)
{
    return id == 5 ? "Kociol" : id == 7 ? "Hala" : "";
}

std::vector<std::string> top_texts(const CGridVarsCtrl &grid)
{
    std::vector<std::string> out;
    for (int i = 0; i < grid.topLevelItemCount(); ++i)
        out.push_back(grid.topLevelItem(i)->text(0).toStdString());
    return out;
}

} // namespace

TEST(VarsGrid, RowsValuesAndFilter)
{
    vars_table vars;
    CGridVarsCtrl grid;
    std::set<std::string> hidden;
    const auto visible = [&](const vqxc::var_entry &v) { return hidden.count(v.name) == 0; };
    grid.UpdateFrom(&vars.t, visible, device_name);
    ASSERT_EQ(grid.Rows().size(), 7u);
    EXPECT_EQ(grid.topLevelItemCount(), 7);
    const CGridVarsCtrl::row_t &temp = grid.Rows().at(1);
    EXPECT_EQ(temp.cells[0].toStdString(), "Kociol/Temp1");
    EXPECT_TRUE(temp.cells[1].startsWith(QStringLiteral(" 21"))) << temp.cells[1].toStdString();
    EXPECT_EQ(temp.cells[2].toStdString(), "degC");
    // No value: the row stays with an empty value cell.
    EXPECT_TRUE(grid.Rows().at(2).cells[1].isEmpty());
    EXPECT_EQ(grid.Rows().at(2).cells[2].toStdString(), "degC");

    // A refresh without the table (not connected) clears the values and keeps the rows.
    grid.UpdateFrom(nullptr, visible, device_name);
    EXPECT_EQ(grid.Rows().size(), 7u);
    EXPECT_TRUE(grid.Rows().at(1).cells[1].isEmpty());

    // The right to see "Hala/T" is taken away: gone at the next refresh.
    hidden.insert("Hala/T");
    grid.UpdateFrom(&vars.t, visible, device_name);
    EXPECT_EQ(grid.Rows().size(), 6u);
    EXPECT_EQ(grid.Rows().count(6), 0u);
    EXPECT_EQ(grid.topLevelItemCount(), 6);

    // The filter in upper case: "temp" finds Kociol/Temp1 alone.
    grid.SetFilter(QStringLiteral("temp"));
    EXPECT_EQ(grid.Filter().toStdString(), "TEMP");
    grid.UpdateFrom(&vars.t, visible, device_name);
    ASSERT_EQ(grid.Rows().size(), 1u);
    EXPECT_EQ(grid.Rows().begin()->first, 1);
}

// Grouped by origin: device variables under their devices (one whose device is not known
// first), then the users', the computed and the alarm variables; by group within it.
TEST(VarsGrid, GroupRowsByOriginAndGroup)
{
    vars_table vars;
    CGridVarsCtrl grid;
    grid.SetGroupByOrigin(true);
    grid.UpdateFrom(&vars.t, {}, device_name);
    const std::string user = vqxw::load_string(vqxw::IDS_VARS_GRID_USER).toStdString();
    const std::string other = vqxw::load_string(vqxw::IDS_VARS_GRID_OTHER).toStdString();
    const std::string alarms = vqxw::load_string(vqxw::IDS_VARS_GRID_ALARMS).toStdString();
    EXPECT_EQ(top_texts(grid),
              (std::vector<std::string>{"", "Hala", "Kociol", user, other, alarms}));
    // Under the device its variables by their local names, in the table's order.
    QTreeWidgetItem *kociol = grid.topLevelItem(2);
    ASSERT_EQ(kociol->childCount(), 2);

    grid.SetGroupByGroup(true);
    grid.UpdateFrom(&vars.t, {}, device_name);
    kociol = grid.topLevelItem(2);
    ASSERT_EQ(kociol->childCount(), 2);
    // Group id 0 ("Inne") before group 7 ("Obieg").
    EXPECT_EQ(kociol->child(0)->text(0).toStdString(), other);
    EXPECT_EQ(kociol->child(1)->text(0).toStdString(), "Obieg");
    EXPECT_EQ(kociol->child(1)->childCount(), 1);

    // The comparison: a row without an entry first; by kind rank, then origin text.
    CGridVarsCtrl::row_t a, b;
    a.kind = 3;
    b.kind = 0;
    b.has_origin = true;
    b.origin = "Zzz";
    EXPECT_EQ(CGridVarsCtrl::CompareGroups(0, &a, &b), 1);
    EXPECT_EQ(CGridVarsCtrl::CompareGroups(0, nullptr, &b), -1);
    EXPECT_EQ(CGridVarsCtrl::CompareGroups(2, &a, &b), 0);
    a.kind = 0;
    a.has_origin = true;
    a.origin = "Aaa";
    EXPECT_EQ(CGridVarsCtrl::CompareGroups(0, &a, &b), -1);
    a.group_id = 9;
    b.group_id = 3;
    EXPECT_EQ(CGridVarsCtrl::CompareGroups(1, &a, &b), 1);
    EXPECT_EQ(CGridVarsCtrl::GroupName(3, a).toStdString(), "?");
}
