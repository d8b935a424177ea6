// The Modbus/TCP page of the advanced sheet on a virtual X display (picture.sh), grabbed once
// it is shown and checked at chosen pixels ("srvpages_mbs_picture.png"): three bindings sorted
// by register (16-bit, float, 32-bit), the second selected in the selection colour, the others
// on the list's base, the header's titles drawn, and "Edytuj" enabled with the selection.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QWindow>
#include <functional>

#include "common/cfg.h"
#include "picture_support.h"
#include "shown_dialog_look.h"
#include "srvcfg/mbs_page.h"
#include "srvcfg/site_config_tree.h"
#include "test_guards.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"

namespace {

bool srvpages_near(QColor got, QColor want, int tolerance = 12)
{
    return std::abs(got.red() - want.red()) <= tolerance && std::abs(got.green() - want.green()) <= tolerance &&
           std::abs(got.blue() - want.blue()) <= tolerance;
}

bool srvpages_dark(QColor c) { return c.lightness() < 100; }

} // namespace

TEST(SrvPagesPicture, ModbusPageWithThreeBindings)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    clientwin_test::scripted_dialogs scripted; // the test ends the dialog itself
    vqxc_test::picture_fixed_look();

    CSiteConfig config;
    for (const char *const *row : {(const char *const[]){"enable", "1"}, (const char *const[]){"30:4", "Licznik"},
                                   (const char *const[]){"10:1", "Temperatura"}, (const char *const[]){"20:0", "Wilgotność"}})
        ASSERT_EQ(cfg_set_string_at(config.Tree(), "mbs", row[0], row[1]), 0);
    auto *page = new CDialogConfigSiteMBS(&config, nullptr);
    vqxw::property_sheet sheet(0, QStringLiteral("Konfiguracja serwera - ustawienia zaawansowane"));
    sheet.AddPage(page);
    QColor selected, other, highlight, base;
    int header_dark = 0, rows = 0;
    bool edit_enabled = false;
    vqxc_test::shown_dialog_look runner([&](vqxw::dialog &d) {
        page->SelectRows({1});
        const QImage shot = vqxc_test::picture_grab_screen("srvpages_mbs_picture.png");
        ASSERT_FALSE(shot.isNull());
        auto *list = d.Control<QTreeWidget>(CDialogConfigSiteMBS::IDC_LIST);
        rows = list->topLevelItemCount();
        // A blank spot of a row: past the register's digits, in its cell.
        auto blank = [&](int row) {
            const int y = list->visualItemRect(list->topLevelItem(row)).center().y();
            return shot.pixelColor(list->viewport()->mapToGlobal(QPoint(list->header()->sectionSize(0) - 6, y)));
        };
        selected = blank(1);
        other = blank(2);
        highlight = list->palette().color(QPalette::Active, QPalette::Highlight);
        base = list->palette().color(QPalette::Active, QPalette::Base);
        const QRect header(list->header()->mapToGlobal(QPoint(0, 0)), list->header()->size());
        header_dark = vqxc_test::picture_count(shot, header, srvpages_dark);
        edit_enabled = d.Control<QPushButton>(CDialogConfigSiteMBS::IDC_EDIT)->isEnabled();
    });
    sheet.DoModal();
    ASSERT_TRUE(runner.shown());
    EXPECT_EQ(page->RowKeys(), (std::vector<std::string>{"10:1", "20:0", "30:4"}));
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(srvpages_near(selected, highlight)) << selected.name().toStdString();
    EXPECT_TRUE(srvpages_near(other, base)) << other.name().toStdString();
    EXPECT_GT(header_dark, 20);
    EXPECT_TRUE(edit_enabled);
}
