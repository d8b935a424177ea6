// On a virtual X display: the graph settings dialog over a data file with two series chosen
// (their "Kolor" cells in red and green, the first colours on the chart's black background),
// its axis-range dialog and its description dialog, each grabbed and checked at chosen places.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTreeWidget>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "logdata/log_db_tables.h"
#include "logdata/log_graph_axis_dialog.h"
#include "logdata/log_graph_desc_dialog.h"
#include "logdata/log_graph_dialog.h"
#include "logdata_test_files.h"
#include "dialog_picture.h"
#include "picture_support.h"
#include "ui/dialog.h"


// Writes a small data file, closes it, reopens it and lends the open database to three dialogs
// that run modally one after another. Each dialog runs under a script whose callback gets the live
// dialog and a screenshot, so widget positions are turned into screen rectangles and pixels are
// counted there. The fixture owns the directory, the database and the table provider, and they
// have to outlive the settings dialog, which holds plain pointers to them. Pixel counts prove that
// something of the right colour was drawn, not what the text says.
class LogGraphDialogsPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip here returns before anything is created, and TearDown still runs, which is why it
        // has to cope with an empty path and an unopened database.
        if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
        vqxc_test::picture_fixed_look();
        // The process id in the name keeps test processes running at the same time out of each
        // other's files.
        dir_ = std::filesystem::temp_directory_path() / ("gpic-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        const std::string file = (dir_ / "data.fdb").string();
        using namespace logdata_test;
        vqxdb_t db;
        ASSERT_TRUE(open_file(&db, file));
        const std::vector<std::vector<uint8_t>> h{history_record(kT0, 200), history_record(kT0 + 3600, 250)};
        ASSERT_TRUE(append(&db, VQXDB_TYPE_DATA, "s/kocioł/T", kTempInfo, h));
        // Shares kTempInfo with the first series, so the two chosen series need a single axis, as
        // the axes list is checked for below.
        ASSERT_TRUE(append(&db, VQXDB_TYPE_DATA, "s/kocioł/T2", kTempInfo, h));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_DATA, "s/wilgotność", kTemp2Info, h));
        ASSERT_EQ(vqxdb_close(&db), 0);
        ASSERT_TRUE(open_file(&db_, file));
        // Set only after the open succeeded; an assertion that fails earlier leaves it false and
        // TearDown closes nothing.
        opened_ = true;
        tables_ = std::make_unique<CLogDataTablesOfDb>(&db_);
    }
    void TearDown() override
    {
        // The provider was built over the address of db_, so it goes before the database is
        // closed.
        tables_.reset();
        if (opened_) vqxdb_close(&db_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::filesystem::path dir_;
    vqxdb_t db_{};
    bool opened_ = false;
    std::unique_ptr<CLogDataTablesOfDb> tables_;
};

TEST_F(LogGraphDialogsPicture, SettingsAxisRangeAndDescriptions)
{
    CDialogLogDataGraph d;
    d.m_database = &db_;
    d.m_tables = tables_.get();
    d.m_background = 0;
    // A generator that returns 0 each time makes the outcome repeatable, so fixed colours can be
    // expected in the cells.
    d.m_random = [] { return 0u; };
    // Two of the three series names begin with this text, which gives two selected rows and leaves
    // one on offer.
    d.m_initialNames = {"s/kocioł/"};
    vqxw::dialog_script script{dialog_picture_run("log_graph_dialog_picture.png", [](vqxw::dialog &dlg, const QImage &shot) {
        auto *selected = dlg.Control<QTreeWidget>(CDialogLogDataGraph::IDC_SELECTED);
        auto *available = dlg.Control<QTreeWidget>(CDialogLogDataGraph::IDC_AVAILABLE);
        ASSERT_EQ(selected->topLevelItemCount(), 2);
        ASSERT_EQ(available->topLevelItemCount(), 1);
        // The colour cells: red, then green.
        const auto cell = [&](int row) {
            // The row's rectangle is cut down to column 1. The column rectangle is 10000 high so
            // that the row alone sets the height, and two pixels are trimmed from each side to
            // keep borders out of the count.
            return dialog_picture_global(selected->viewport(), selected->visualItemRect(selected->topLevelItem(row)))
                .intersected(dialog_picture_global(selected->viewport(),
                                         QRect(selected->columnViewportPosition(1), 0, selected->columnWidth(1), 10000)))
                .adjusted(2, 2, -2, -2);
        };
        const QRect red = cell(0), green = cell(1);
        ASSERT_FALSE(red.isEmpty());
        EXPECT_GT(vqxc_test::picture_count(shot, red, [](QColor c) { return vqxc_test::picture_near(c, QColor(255, 0, 0), 30); }),
                  red.width() * red.height() / 2);
        EXPECT_GT(vqxc_test::picture_count(shot, green, [](QColor c) { return vqxc_test::picture_near(c, QColor(0, 255, 0), 30); }),
                  green.width() * green.height() / 2);
        // The offered row shows its name.
        const QRect row = dialog_picture_global(available->viewport(), available->visualItemRect(available->topLevelItem(0)));
        EXPECT_GT(vqxc_test::picture_count(shot, row, dialog_picture_dark), 15);
        // The axes list holds the one temperature axis, drawn with its name.
        auto *axes = dlg.Control<QTreeWidget>(CDialogLogDataGraph::IDC_AXES);
        ASSERT_EQ(axes->topLevelItemCount(), 1);
        const QRect axis = dialog_picture_global(axes->viewport(), axes->visualItemRect(axes->topLevelItem(0)));
        EXPECT_GT(vqxc_test::picture_count(shot, axis, dialog_picture_dark), 5);
    })};
    d.DoModal();
    // The checks sit inside the callback, so a dialog that never opened would let them pass
    // unnoticed.
    EXPECT_FALSE(script.dialogs().empty());

    CDialogLogDataGraphAxisRange range;
    range.m_axisName = QStringLiteral("t");
    range.m_unit = QStringLiteral("°C");
    range.m_min = -100;
    range.m_max = 305;
    range.m_decimals = 1;
    vqxw::dialog_script range_script{dialog_picture_run("log_graph_axis_picture.png", [](vqxw::dialog &dlg, const QImage &shot) {
        for (unsigned id : {CDialogLogDataGraphAxisRange::IDC_MIN, CDialogLogDataGraphAxisRange::IDC_MAX}) {
            auto *edit = dlg.Control<QLineEdit>(id);
            // Shrunk by two pixels to leave out the field's frame, so that the dark pixels counted
            // come from the text.
            EXPECT_GT(vqxc_test::picture_count(shot, dialog_picture_global(edit, edit->rect().adjusted(2, 2, -2, -2)), dialog_picture_dark), 10) << id;
        }
    })};
    range.DoModal();

    CDialogLogDataGraphDesc desc;
    desc.m_header = QStringLiteral("Kocioł - temperatury");
    desc.m_footer = QStringLiteral("Stopka");
    desc.m_headerPrintOnly = true;
    vqxw::dialog_script desc_script{dialog_picture_run("log_graph_desc_picture.png", [](vqxw::dialog &dlg, const QImage &shot) {
        auto *header = dlg.Control<QLineEdit>(CDialogLogDataGraphDesc::IDC_HEADER);
        auto *footer = dlg.Control<QLineEdit>(CDialogLogDataGraphDesc::IDC_FOOTER);
        const int h = vqxc_test::picture_count(shot, dialog_picture_global(header, header->rect().adjusted(2, 2, -2, -2)), dialog_picture_dark);
        const int f = vqxc_test::picture_count(shot, dialog_picture_global(footer, footer->rect().adjusted(2, 2, -2, -2)), dialog_picture_dark);
        // The longer header text draws more than the footer's.
        EXPECT_GT(f, 10);
        // Means something only together with the floor on f above, since an undrawn footer would
        // also be smaller.
        EXPECT_GT(h, f);
    })};
    desc.DoModal();
}
