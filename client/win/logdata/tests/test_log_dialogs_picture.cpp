// On a virtual X display: the viewer's dialogs as the user sees them — the series picker with
// a highlighted selected row, the time-range dialog, the filter's check list, the profile
// name, the file information and the comment editor, the save's and the weather export's
// ranges, the delete's range, a data file's password and the report settings — each grabbed and
// checked at chosen places (rows drawn with text, the highlight in its colour, checked and cleared boxes apart).
#include <gtest/gtest.h>

#include <cstring>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <vector>

#include "controls/client_config.h"
#include "controls/report_ctrl.h"
#include "log_tables_fake.h"
#include "logdata/log_export_dialog.h"
#include "logdata_test_files.h"
#include "vqx_test.h"
#include "logdata/log_file_info.h"
#include "logdata/log_filter_dialog.h"
#include "logdata/log_profile_dialog.h"
#include "logdata/log_report_dialog.h"
#include "logdata/log_time_range_dialog.h"
#include "logdata/log_vars_dialog.h"
#include "dialog_picture.h"
#include "picture_support.h"
#include "ui/dialog.h"
#include "ui/message_box.h"


// Opens the log viewer's dialogs modally and judges how they look by counting pixels in a grab of
// the screen. Each test fills a dialog's public members, builds a dialog_script around a callback,
// and then calls DoModal; the callback runs while the dialog is open and gets it together with the
// grabbed image. The script has to exist before DoModal, and what the dialog points to has to
// outlive that call. Checks compare dark or highlighted pixels between two places, or against a
// small minimum, so they don't depend on exact glyphs. The fake tables from SetUp serve the
// pickers, while the export and delete dialogs read a real data file.
class LogDialogsPicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GTEST_SKIP returns from SetUp and keeps the test body from running, so outside a picture
        // process neither the fixed look nor the tables are set up.
        if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
        vqxc_test::picture_fixed_look();
        tables_.tables = {{"s/temperatura", 2, 1700000000, 1790000000, 10},
                          {"s/wilgotność", 2, 1700000000, 1790000000, 10},
                          {"s/komentarz", 17, 1700000000, 1790000000, 3},
                          {"s/ciśnienie", 2, 1700000000, 1790000000, 10}};
    }
    // The dialogs get a pointer to this member. It lives until the fixture is destroyed, which is
    // after the dialogs local to a test body are gone.
    fake_log_tables tables_;
};

TEST_F(LogDialogsPicture, PickerAndTimeRange)
{
    // Two of the four fake tables start as chosen, which leaves two to be offered.
    std::vector<SeriesChoice> selection = {{"s/wilgotność", 2, 0}, {"s/ciśnienie", 2, 1}};
    CDialogLogDataVars vars;
    vars.m_tables = &tables_;
    vars.m_selection = &selection;
    vqxw::dialog_script script{dialog_picture_run("log_vars_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        auto *available = d.Control<QTreeWidget>(CDialogLogDataVars::IDC_AVAILABLE);
        auto *selected = d.Control<QTreeWidget>(CDialogLogDataVars::IDC_SELECTED);
        // A failed ASSERT leaves only this callback, not the test. It still protects the loop
        // below, since topLevelItem gives null for a row that does not exist.
        ASSERT_EQ(available->topLevelItemCount(), 2);
        // The row is highlighted after shot was taken, so the highlight can only be seen in a
        // second grab.
        selected->topLevelItem(1)->setSelected(true);
        const QImage again = vqxc_test::picture_grab_screen("log_vars_picture.png");
        // Each offered row shows its name; the highlighted selected row is in the highlight.
        for (int i = 0; i < 2; ++i) {
            // visualItemRect answers in viewport coordinates, so the viewport, not the tree, is
            // the widget to convert from.
            const QRect row = dialog_picture_global(available->viewport(), available->visualItemRect(available->topLevelItem(i)));
            EXPECT_GT(vqxc_test::picture_count(again, row, dialog_picture_dark), 15) << i;
        }
        // Qt paints with the Active group only while the window is active, so the comparison
        // relies on the dialog having the focus.
        const QColor highlight = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
        const QRect marked = dialog_picture_global(selected->viewport(), selected->visualItemRect(selected->topLevelItem(1)));
        const QRect plain = dialog_picture_global(selected->viewport(), selected->visualItemRect(selected->topLevelItem(0)));
        const auto near = [&](QColor c) { return vqxc_test::picture_near(c, highlight, 40); };
        // Text and antialiasing cover part of the highlight, so a share of the area is asked for.
        // In a row of 200 by 18 pixels, 3600 in all, the marked row needs more than 1200 near the
        // highlight and the plain row must stay under 360.
        EXPECT_GT(vqxc_test::picture_count(again, marked, near), marked.width() * marked.height() / 3);
        EXPECT_LT(vqxc_test::picture_count(again, plain, near), plain.width() * plain.height() / 10);
        (void)shot;
    })};
    vars.DoModal();
    // The expectations sit in the callback. If no dialog had run, they would be skipped silently
    // and the test would pass without this line.
    EXPECT_FALSE(script.dialogs().empty());

    CDialogLogDataTimeRange range;
    range.m_tables = &tables_;
    range.m_type = 2;
    range.m_table = "s/temperatura";
    range.m_preset = 2; // "od początku do ...": only the end's pickers take input
    vqxw::dialog_script range_script{dialog_picture_run("log_time_range_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        // The base class QWidget is enough here, because only the control's rectangle is used.
        auto *start = d.Control<QWidget>(CDialogLogDataTimeRange::IDC_START_DATE);
        auto *end = d.Control<QWidget>(CDialogLogDataTimeRange::IDC_END_DATE);
        // The disabled start shows its date lighter than the enabled end.
        const QRect a = dialog_picture_global(start, start->rect().adjusted(3, 3, -3, -3));
        // The inset of 3 pixels on each side leaves out the frame, whose dark line would count the
        // same for an enabled and a disabled picker and blur the difference.
        const QRect b = dialog_picture_global(end, end->rect().adjusted(3, 3, -3, -3));
        const int start_dark = vqxc_test::picture_count(shot, a, dialog_picture_dark);
        const int end_dark = vqxc_test::picture_count(shot, b, dialog_picture_dark);
        EXPECT_GT(end_dark, 20);
        // The bound is relative to the enabled picker: with 60 dark pixels in the end, the start
        // must have fewer than 30.
        EXPECT_LT(start_dark, end_dark / 2);
        auto *earliest = d.Control<QWidget>(CDialogLogDataTimeRange::IDC_EARLIEST);
        EXPECT_GT(vqxc_test::picture_count(shot, dialog_picture_global(earliest, earliest->rect()), dialog_picture_dark), 20);
    })};
    range.DoModal();
}

TEST_F(LogDialogsPicture, FilterProfileInfoAndComment)
{
    // The value is the state of the check box, 1 checked and 0 cleared. The map sorts by name, so
    // "kocioł" comes before "zbiornik", in line with row 0 being the checked one below.
    std::map<QString, int> values = {{"kocioł", 1}, {"zbiornik", 0}};
    CDialogLogDataFilter filter;
    filter.m_map = &values;
    filter.m_title = QStringLiteral("Urządzenie");
    vqxw::dialog_script filter_script{dialog_picture_run("log_filter_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        // The callback receives the base class. The cast holds because this script is meant for
        // the filter dialog alone, and it gives access to List().
        auto &f = static_cast<CDialogLogDataFilter &>(d);
        CReportCtrl *list = f.List();
        // The checked box of row 0 and the cleared one of row 1 differ; both rows show text.
        const QRect on = dialog_picture_global(list->viewport(), list->GetSubItemRect(list->GetItemFromRow(0), 0, 2));
        const QRect off = dialog_picture_global(list->viewport(), list->GetSubItemRect(list->GetItemFromRow(1), 0, 2));
        // An empty rectangle would count no pixels and make the comparison below meaningless.
        ASSERT_FALSE(on.isEmpty());
        // Both boxes have an outline, so only the surplus of the tick is measured: with 12 dark
        // pixels in the cleared box, the checked one needs at least 16.
        EXPECT_GT(vqxc_test::picture_count(shot, on, dialog_picture_dark), vqxc_test::picture_count(shot, off, dialog_picture_dark) + 3);
        for (int row = 0; row < 2; ++row) {
            const QRect text = dialog_picture_global(list->viewport(), list->GetSubItemRect(list->GetItemFromRow(row), 1, 0));
            EXPECT_GT(vqxc_test::picture_count(shot, text, dialog_picture_dark), 15) << row;
        }
    })};
    filter.DoModal();

    CDialogLogDataProfileSave name;
    name.m_name = QStringLiteral("Kotłownia");
    vqxw::dialog_script name_script{dialog_picture_run("log_profile_name_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        auto *edit = d.Control<QLineEdit>(CDialogLogDataProfileSave::IDC_NAME);
        EXPECT_GT(vqxc_test::picture_count(shot, dialog_picture_global(edit, edit->rect()), dialog_picture_dark), 20);
    })};
    name.DoModal();

    DataFileInfo info{};
    // The braces zero the fields that are not set below, so the dialog does not read indeterminate
    // values.
    info.flags = 0xFF;
    std::strcpy(info.path, "/dane/kotłownia.fdb");
    // 1572864 bytes are 1.5 times 1048576, a size that does not come out as a whole number of
    // mebibytes.
    info.size = 1572864;
    info.marker = 1;
    CDialogLogDataInfo info_dialog;
    info_dialog.m_info = &info;
    vqxw::dialog_script info_script{dialog_picture_run("log_file_info_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        CReportCtrl *list = static_cast<CDialogLogDataInfo &>(d).List();
        // The row count is settled first because the loops below address rows up to 5 directly.
        ASSERT_EQ(list->GetRowCount(), 6);
        // Captions and values in their columns.
        for (int row : {0, 1, 5}) {
            const QRect caption = dialog_picture_global(list->viewport(), list->GetSubItemRect(row, 0, 0));
            EXPECT_GT(vqxc_test::picture_count(shot, caption, dialog_picture_dark), 15) << row;
        }
        for (int row : {0, 1}) {
            // Values are checked for the first two rows only; of row 5 just the caption is looked
            // at.
            const QRect value = dialog_picture_global(list->viewport(), list->GetSubItemRect(row, 1, 0));
            EXPECT_GT(vqxc_test::picture_count(shot, value, dialog_picture_dark), 15) << row;
        }
    })};
    info_dialog.DoModal();

    CDialogLogCommentModify comment;
    comment.m_table = QStringLiteral("Kocioł - komentarz");
    comment.m_text = QStringLiteral("Przegląd palnika");
    vqxw::dialog_script comment_script{dialog_picture_run("log_comment_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        auto *edit = d.Control<QPlainTextEdit>(CDialogLogCommentModify::IDC_TEXT);
        auto *table = d.Control<QWidget>(CDialogLogCommentModify::IDC_TABLE);
        // A plain text edit paints its text in the viewport, so measuring that leaves the frame
        // out of the count.
        EXPECT_GT(vqxc_test::picture_count(shot, dialog_picture_global(edit->viewport(), edit->viewport()->rect()), dialog_picture_dark), 20);
        EXPECT_GT(vqxc_test::picture_count(shot, dialog_picture_global(table, table->rect()), dialog_picture_dark), 20);
    })};
    comment.DoModal();
}

TEST_F(LogDialogsPicture, SaveSwatRemoveAndPassword)
{
    vqx_test::temp_dir dir("logdlgpic-");
    const std::string file = (dir.path() / "dane.fdb").string();
    std::vector<logdata_test::sample> samples;
    // Twenty samples ten minutes apart, with values 200 to 219. The last one lies at kT0 + 11400,
    // which is the 600 * 19 given as the data's end below.
    for (int i = 0; i < 20; ++i) samples.push_back({logdata_test::kT0 + 600 * i, static_cast<int16_t>(200 + i)});
    ASSERT_TRUE(logdata_test::make_file(file, samples, {}, {}));
    vqxdb_t db;
    ASSERT_TRUE(logdata_test::open_file(&db, file));

    // "od początku do ...": the start's pickers are grey, the end's take input.
    CDialogLogDataExport save;
    save.m_dataBegin = logdata_test::kT0;
    save.m_dataEnd = logdata_test::kT0 + 600 * 19;
    save.m_preset = 2;
    // Shared by the save and the weather export. It looks the pickers up by the save dialog's
    // identifiers, so both dialogs have to use the same numbers for them.
    const auto lighter_start = [](vqxw::dialog &d, const QImage &shot) {
        auto *start = d.Control<QWidget>(CDialogLogDataExport::IDC_START_DATE);
        auto *end = d.Control<QWidget>(CDialogLogDataExport::IDC_END_DATE);
        const int a = vqxc_test::picture_count(shot, dialog_picture_global(start, start->rect().adjusted(3, 3, -3, -3)), dialog_picture_dark);
        const int b = vqxc_test::picture_count(shot, dialog_picture_global(end, end->rect().adjusted(3, 3, -3, -3)), dialog_picture_dark);
        EXPECT_GT(b, 20);
        EXPECT_LT(a, b / 2);
    };
    vqxw::dialog_script save_script{dialog_picture_run("log_save_range_picture.png", lighter_start)};
    save.DoModal();

    // The weather export: the temperature's table in its combo, the humidity's combo empty.
    CDialogLogDataExportSWAT swat;
    swat.m_database = &db;
    // The range is read back from the save dialog after it has closed, so both dialogs are
    // measured over the same span.
    swat.m_dataBegin = save.m_dataBegin;
    swat.m_dataEnd = save.m_dataEnd;
    swat.m_preset = 2;
    // The capture by reference is for lighter_start, which therefore has to outlive this script.
    vqxw::dialog_script swat_script{dialog_picture_run("log_swat_picture.png", [&](vqxw::dialog &d, const QImage &shot) {
        auto &s = static_cast<CDialogLogDataExportSWAT &>(d);
        QComboBox *t = s.Combo(1), *rh = s.Combo(2);
        ASSERT_EQ(t->count(), 1);
        EXPECT_EQ(rh->count(), 0);
        // The 24 pixels cut from the right hold the combo's drop-down arrow. It is drawn in an
        // empty combo too and would count as text.
        const int named = vqxc_test::picture_count(shot, dialog_picture_global(t, t->rect().adjusted(4, 4, -24, -4)), dialog_picture_dark);
        const int empty = vqxc_test::picture_count(shot, dialog_picture_global(rh, rh->rect().adjusted(4, 4, -24, -4)), dialog_picture_dark);
        EXPECT_GT(named, 10);
        // With 12 dark pixels in the named combo, the empty one may have at most 4.
        EXPECT_LT(empty, named / 3 + 1);
        lighter_start(d, shot);
    })};
    swat.DoModal();

    // The delete's tables listed under "Dane:".
    CDialogLogDataRemove remove;
    remove.m_database = &db;
    remove.m_tables = {{VQXDB_TYPE_DATA, "temp"}, {VQXDB_TYPE_DATA, "lat"}};
    vqxw::dialog_script remove_script{dialog_picture_run("log_remove_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        auto *edit = d.Control<QPlainTextEdit>(CDialogLogDataRemove::IDC_TABLES);
        EXPECT_GT(vqxc_test::picture_count(shot, dialog_picture_global(edit->viewport(), edit->viewport()->rect()), dialog_picture_dark), 20);
    })};
    remove.DoModal();

    // The password shows as dots.
    CDialogLogDataPassword password;
    vqxw::dialog_script password_script{dialog_picture_run("log_password_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        auto *edit = d.Control<QLineEdit>(CDialogLogDataPassword::IDC_PASSWORD);
        // The text is entered after shot was taken, hence the second grab before counting.
        edit->setText(QStringLiteral("tajne"));
        const QImage again = vqxc_test::picture_grab_screen("log_password_picture.png");
        EXPECT_GT(vqxc_test::picture_count(again, dialog_picture_global(edit, edit->rect().adjusted(3, 3, -3, -3)), dialog_picture_dark), 10);
        (void)shot;
    })};
    password.DoModal();
    // Two of the dialogs above hold a pointer to this database, so it is closed only after the
    // last of them has run, and before dir leaves scope.
    vqxdb_close(&db);
}

TEST_F(LogDialogsPicture, ReportSettings)
{
    // Two chosen series, the time change allowed by 10 minutes without a new division, the
    // whole span: the shift's edit takes input, the division's does not, nor the pickers.
    std::vector<SeriesChoice> selection = {{"s/temperatura", 2, 0}, {"s/komentarz", 17, 1}};
    CClientConfig config;
    CDialogLogDataReport report;
    report.m_tables = &tables_;
    report.m_config = &config;
    report.m_selection = &selection;
    report.m_preset = 0;
    report.m_align = {1, 10, 0, 0, 0, 1, 0};
    vqxw::dialog_script script{dialog_picture_run("log_report_picture.png", [](vqxw::dialog &d, const QImage &shot) {
        auto *chosen = d.Control<QTreeWidget>(CDialogLogDataReport::IDC_SELECTED);
        ASSERT_EQ(chosen->topLevelItemCount(), 2);
        for (int i = 0; i < 2; ++i) {
            const QRect row = dialog_picture_global(chosen->viewport(), chosen->visualItemRect(chosen->topLevelItem(i)));
            EXPECT_GT(vqxc_test::picture_count(shot, row, dialog_picture_dark), 15) << i;
        }
        // Takes a control by its identifier and counts dark pixels inside its frame, so the
        // enabled and disabled fields below are measured alike.
        const auto dark_in = [&](unsigned id) {
            auto *w = d.Control<QWidget>(id);
            return vqxc_test::picture_count(shot, dialog_picture_global(w, w->rect().adjusted(3, 3, -3, -3)), dialog_picture_dark);
        };
        // "10" drawn dark in the enabled shift, "30" light in the disabled division.
        const int move = dark_in(CDialogLogDataReport::IDC_ALIGN_MOVE);
        EXPECT_GT(move, 10);
        EXPECT_LT(dark_in(CDialogLogDataReport::IDC_ALIGN_EQUAL), move / 2);
        // With the whole span chosen neither picker is enabled, so the earliest time's text serves
        // as the dark reference: at 80 dark pixels there, the start must stay under 41. The check
        // after it makes sure the reference itself is not blank.
        EXPECT_LT(dark_in(CDialogLogDataReport::IDC_START_DATE), dark_in(CDialogLogDataReport::IDC_EARLIEST) / 2 + 1);
        auto *earliest = d.Control<QWidget>(CDialogLogDataReport::IDC_EARLIEST);
        EXPECT_GT(vqxc_test::picture_count(shot, dialog_picture_global(earliest, earliest->rect()), dialog_picture_dark), 20);
    })};
    report.DoModal();
    // Exactly one dialog may have run; a second one would mean that opening or closing the
    // settings had brought up something else.
    EXPECT_EQ(script.dialogs().size(), 1u);
}
