// The variable report view over a data file made here: opened from the browser's report command
// through the settings dialog, its virtual table's texts and export, the comment deletion
// record and the deletion's questions, the view-profile record, and the build's failures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/child_frame.h"
#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/view_log_data.h"
#include "logdata/view_report_var.h"
#include "logdata_pane_host.h"
#include "logdata_test_files.h"
#include "picture_support.h"
#include "ui/dialog.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"

using namespace logdata_test;

namespace {

std::string rvt_text(const report_comment_record_t &r)
{
    return std::string(reinterpret_cast<const char *>(r.data()) + 4);
}

} // namespace

TEST(ReportVarRecords, CommentRecordAndCellText)
{
    // The record: little-endian time, the text cut to 254 bytes before a split character.
    struct record_case {
        const char *what;
        std::string text;
        size_t kept;
    };
    const std::string ogonki = std::string(253, 'a') + "ą"; // the 2-byte letter would end at 255
    const std::vector<record_case> records = {
        {"short", "awaria pompy", 12},
        {"exactly 254", std::string(254, 'x'), 254},
        {"longer", std::string(300, 'y'), 254},
        {"a letter across the end", ogonki, 253},
        {"empty", "", 0},
    };
    for (const auto &tc : records) {
        SCOPED_TRACE(tc.what);
        const report_comment_record_t r = ReportCommentRecord(0x64A1B2C3u, tc.text.c_str());
        EXPECT_EQ(r[0], 0xC3);
        EXPECT_EQ(r[3], 0x64);
        EXPECT_EQ(rvt_text(r), tc.text.substr(0, tc.kept));
        for (size_t i = 4 + tc.kept; i < r.size(); ++i) ASSERT_EQ(r[i], 0) << i;
    }
    EXPECT_EQ(rvt_text(ReportCommentRecord(5, nullptr)), "");

    // The shown text: line breaks as three blanks, a moved cell marked, no cell empty.
    struct cell_case {
        const char *text;
        uint8_t moved;
        const char *shown;
    };
    const std::vector<cell_case> cells = {
        {"12,5", 0, "12,5"},
        {"12,5", 1, "12,5 *"},
        {"linia 1\nlinia 2\n", 0, "linia 1   linia 2   "},
        {"", 1, " *"},
    };
    for (const auto &tc : cells) {
        ReportCell cell{const_cast<char *>(tc.text), 0, tc.moved};
        EXPECT_EQ(ReportCellDisplayText(&cell), tc.shown);
    }
    EXPECT_EQ(ReportCellDisplayText(nullptr), "");
    const std::string longer(2000, 'z');
    ReportCell big{const_cast<char *>(longer.c_str()), 0, 1};
    EXPECT_EQ(ReportCellDisplayText(&big).size(), 1023u);
}

namespace {

constexpr int32_t kRvtStep = 600;

// A stand-in for the site of a site document: the view only hands it to the host.
alignas(16) unsigned char rvt_site_place[64];
CSite *rvt_site() { return reinterpret_cast<CSite *>(rvt_site_place); }

class ReportVarView : public ::testing::Test {
protected:
    vqx_test::temp_dir dir{"rvar-"};
    std::string file = (dir.path() / "report.fdb").string();
    QMdiArea area;
    vqxw::doc_template_registry docs;
    // The host's answers and what it was asked.
    struct deletion {
        std::string table;
        uint32_t time;
        std::string text;
    };
    std::vector<deletion> deletions;
    bool refuse_deletion = false;
    int display_names = 0;

    void SetUp() override
    {
        // "temp" every 10 minutes from kT0; comments in "temp" at the 2nd and 4th sample and in
        // "pompa" at the 2nd.
        std::vector<sample> samples;
        for (int i = 0; i < 6; ++i) samples.push_back({kT0 + i * kRvtStep, static_cast<int16_t>(200 + i)});
        ASSERT_TRUE(make_file(file, samples, {}, {{kT0 + kRvtStep, 0}, {kT0 + 3 * kRvtStep, 0}}));
        vqxdb_t db;
        ASSERT_TRUE(open_file(&db, file));
        ASSERT_TRUE(append(&db, VQXDB_TYPE_TEXT, "pompa", nullptr, {text_record(kT0 + kRvtStep, "pompa\nstop")}));
        ASSERT_EQ(vqxdb_close(&db), 0);

        logdata_host_t host;
        host.display_name = [this](CSite *, const char *name) {
            ++display_names;
            return QString::fromUtf8(name);
        };
        host.own_name = [](CSite *) { return QStringLiteral("Zaklad"); };
        host.delete_comment = [this](CSite *site, const std::string &table, const uint8_t *record, size_t size) {
            EXPECT_EQ(site, rvt_site());
            EXPECT_EQ(size, kReportCommentRecordSize);
            uint32_t t = 0;
            std::memcpy(&t, record, 4);
            deletions.push_back({table, t, reinterpret_cast<const char *>(record + 4)});
            return !refuse_deletion;
        };
        install_pane_templates(area, docs, CViewLogDataReportVar::kViewClass, LogDataSetReportVarTemplate,
                               std::move(host), 668, 146);
    }
    void TearDown() override { uninstall_pane_templates(docs); }

    CDocLogData *document()
    {
        return dynamic_cast<CDocLogData *>(docs.open_document(docs.templates()[0].get(), QString::fromStdString(file)));
    }
    static CViewLogDataReportVar *report_of(CDocLogData &doc)
    {
        for (QWidget *v : doc.views())
            if (auto *r = qobject_cast<CViewLogDataReportVar *>(v)) return r;
        return nullptr;
    }
    // A report of the whole file on series, opened as the opener does after the dialog.
    CViewLogDataReportVar *open(CDocLogData &doc, const std::vector<ReportSeries> &series, int vertically = 0,
                                ReportAlignOptions align = {0, 0, 0, 0, 0, 1})
    {
        vqxw::doc_template *tpl = docs.find_template(QLatin1String(CViewLogDataReportVar::kViewClass));
        if (tpl == nullptr) return nullptr;
        auto *view = qobject_cast<CViewLogDataReportVar *>(tpl->make_view(doc));
        if (view == nullptr) return nullptr;
        view->m_from = kT0;
        view->m_to = kT0 + 10 * kRvtStep;
        view->m_timeMode = 1;
        view->m_align = align;
        view->m_vertically = vertically;
        view->m_settlePause = [] {};
        view->SetVariables(series);
        QWidget *frame = tpl->make_frame(doc, view);
        if (frame == nullptr) return nullptr;
        doc.add_view(view, frame);
        return view;
    }
    static std::vector<std::string> row(const CViewLogDataReportVar &view, int r)
    {
        std::vector<std::string> out;
        for (int c = 0; c < view.Columns(); ++c) out.push_back(view.GetItemText(r, c));
        return out;
    }
};

std::string rvt_read(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace

TEST_F(ReportVarView, OpensFromTheBrowserAndExportsItsRows)
{
    vqxw::message_box_script boxes;
    CDocLogData *doc = document();
    ASSERT_NE(doc, nullptr);
    ASSERT_TRUE(CDocLogData::CanOpenPane(CViewLogDataReportVar::kViewClass));
    // "Zamknij" opens nothing; "Pokaż" opens the chosen table over the whole span.
    vqxw::dialog_script script{vqxw::dialog_script::run().press(vqxw::IDCANCEL),
                               vqxw::dialog_script::run().press(vqxw::IDOK)};
    const char *const series[] = {"temp", nullptr};
    EXPECT_FALSE(doc->OpenReport(series, -1));
    EXPECT_EQ(report_of(*doc), nullptr);
    ASSERT_TRUE(doc->OpenReport(series, -1));
    ASSERT_EQ(script.dialogs().size(), 2u);
    EXPECT_EQ(script.dialogs()[1].template_id, 146u);
    CViewLogDataReportVar *view = report_of(*doc);
    ASSERT_NE(view, nullptr);
    // The name chooses the history and the comments of "temp".
    ASSERT_EQ(view->Series().size(), 2u);
    EXPECT_EQ(view->Series()[0].name, "temp");
    EXPECT_EQ(view->Series()[0].type, 2);
    EXPECT_EQ(view->Series()[1].type, 17);
    EXPECT_EQ(view->m_from, static_cast<uint32_t>(kT0));
    EXPECT_EQ(view->m_to, static_cast<uint32_t>(kT0 + 5 * kRvtStep));

    // Virtual mode: six rows, the texts from the cells.
    CReportCtrl &report = view->GetReportCtrl();
    EXPECT_EQ(report.GetStyle() & 0xFFFFu, CViewLogDataReportVar::kReportStyle | RCS_HGRID | RCS_VGRID);
    EXPECT_TRUE(report.IsVirtual());
    ASSERT_EQ(view->Rows(), 6u);
    EXPECT_EQ(report.GetItemCount(), 6);
    EXPECT_EQ(report.GetColumnTitle(0), "Czas i data");
    EXPECT_EQ(report.GetColumnTitle(1), "temp [°C]");
    std::string first;
    FormatDateTime(first, kT0);
    EXPECT_EQ(row(*view, 0), (std::vector<std::string>{first, "20.0", ""}));
    EXPECT_EQ(row(*view, 1)[2], "komentarz");
    EXPECT_EQ(report.GetItemText(5, 1), "20.5");
    EXPECT_TRUE(view->HasComments());

    // The frame: title, status line, tool bar 225 with its labels; the deletion with comments.
    auto *frame = dynamic_cast<CChildFrame *>(doc->frame_of(view));
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->windowTitle().endsWith(QString::fromUtf8(" - raport z historii pomiarów")))
        << frame->windowTitle().toStdString();
    EXPECT_TRUE(view->StatusText().startsWith(QStringLiteral("Dane od "))) << view->StatusText().toStdString();
    QToolBar *bar = view->ToolBar();
    ASSERT_NE(bar, nullptr);
    std::vector<unsigned> ids;
    QStringList labels;
    for (QAction *a : bar->actions()) {
        ids.push_back(a->isSeparator() ? 0 : vqxw::action_command(a));
        if (!a->isSeparator()) labels << a->text();
    }
    EXPECT_EQ(ids, (std::vector<unsigned>{32946, 0, 32885, 32862, 0, 33031, 0, 57607}));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Ustawienia raportu"), QStringLiteral("Eksport"),
                                   QStringLiteral("Kopiuj"), QString::fromUtf8("Usuń"), QStringLiteral("Drukuj")}));
    EXPECT_TRUE(frame->Commands().query_command(CViewLogDataReportVar::kCmdDeleteComment).enabled().value_or(true));

    // The export writes every row fetched through the view.
    const std::string csv = (dir.path() / "report.csv").string();
    ASSERT_EQ(view->ExportTo(csv), 0);
    const std::string text = rvt_read(csv);
    EXPECT_NE(text.find("\"Czas i data\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"20.5\""), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << text;

    // The settings command in its configuration mode: OK with the vertical list rebuilds.
    vqxw::dialog_script settings{
        vqxw::dialog_script::run().check(2784, true).press(vqxw::IDOK)};
    EXPECT_TRUE(frame->Commands().run_command(CViewLogDataReportVar::kCmdSettings));
    ASSERT_EQ(settings.dialogs().size(), 1u);
    EXPECT_EQ(view->m_vertically, 1);
    EXPECT_EQ(view->Columns(), 3);
    EXPECT_EQ(report.GetColumnTitle(1), "Zmienna");
    EXPECT_EQ(view->Rows(), 8u);
    EXPECT_EQ(row(*view, 1), (std::vector<std::string>{view->GetItemText(1, 0), "temp [°C]", "20.1"}));
    EXPECT_EQ(row(*view, 2), (std::vector<std::string>{view->GetItemText(1, 0), "temp", "komentarz"}));
    EXPECT_FALSE(frame->Commands().query_command(CViewLogDataReportVar::kCmdDeleteComment).enabled().value_or(true));
    EXPECT_TRUE(boxes.boxes().empty());
}

// The comments of the selected row: each asked, each sent as its record, the report rebuilt
// whenever one went; a moved or empty cell deletes nothing.
TEST_F(ReportVarView, DeletesTheCommentsOfTheSelectedRow)
{
    struct delete_case {
        const char *what;
        int row;                     // -1: none selected
        std::vector<int> answers;    // of the questions
        bool refuse;                 // the server refuses the deletion
        std::vector<std::string> deleted;
        bool rebuilt;
        bool cannot; // ends with 4063
    };
    const std::vector<delete_case> cases = {
        {"nothing selected", -1, {}, false, {}, false, true},
        {"a row without comments", 0, {}, false, {}, false, true},
        {"both comments of the row", 1, {vqxw::IDYES, vqxw::IDYES}, false, {"temp:komentarz", "pompa:pompa\nstop"}, true, false},
        {"No at the second keeps the first and rebuilds", 1, {vqxw::IDYES, vqxw::IDNO}, false, {"temp:komentarz"}, true, false},
        {"No at the first", 1, {vqxw::IDNO}, false, {}, false, false},
        {"a refused deletion rebuilds and stops", 1, {vqxw::IDYES}, true, {"temp:komentarz"}, true, false},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.what);
        docs.close_all_documents(false);
        CDocLogData *doc = document();
        ASSERT_NE(doc, nullptr);
        doc->SetSite(rvt_site());
        CViewLogDataReportVar *view = open(*doc, {{"temp", 2, 0}, {"temp", 17, 1}, {"pompa", 17, 2}});
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->HasComments());
        ASSERT_TRUE(view->CanDeleteComment());
        ASSERT_EQ(view->GetItemText(1, 3), "pompa   stop");
        if (tc.row >= 0) view->GetReportCtrl().SelectItem(tc.row, false);
        deletions.clear();
        refuse_deletion = tc.refuse;
        const int names_before = display_names;
        vqxw::message_box_script boxes(std::initializer_list<int>{});
        for (int a : tc.answers) boxes.push(a);
        view->OnDeleteComment();
        std::vector<std::string> deleted;
        for (const deletion &d : deletions) {
            EXPECT_EQ(d.time, static_cast<uint32_t>(kT0 + kRvtStep));
            deleted.push_back(d.table + ":" + d.text);
        }
        EXPECT_EQ(deleted, tc.deleted);
        EXPECT_EQ(display_names > names_before, tc.rebuilt);
        const auto shown = boxes.boxes();
        const bool cannot = !shown.empty() && shown.back().text.startsWith(QString::fromUtf8("Nie można usunąć"));
        EXPECT_EQ(cannot, tc.cannot);
        EXPECT_EQ(shown.size(), tc.answers.size() + (tc.cannot ? 1u : 0u));
        if (!tc.answers.empty()) {
            EXPECT_EQ(shown[0].text, QString::fromUtf8("Na pewno usunąć komentarz:\nkomentarz?"));
        }
    }

    // A text moved to another instant is not the stored comment: nothing to delete there.
    docs.close_all_documents(false);
    CDocLogData *doc = document();
    ASSERT_NE(doc, nullptr);
    doc->SetSite(rvt_site());
    CViewLogDataReportVar *view = open(*doc, {{"temp", 2, 0}, {"temp", 17, 1}}, 0, {1, 0, 0, 0, 1, 0});
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetItemText(2, 2), "komentarz *"); // the third sample's row filled from the next comment
    view->GetReportCtrl().SelectItem(2, false);
    deletions.clear();
    vqxw::message_box_script boxes;
    view->OnDeleteComment();
    EXPECT_TRUE(deletions.empty());
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QString::fromUtf8("Nie można usunąć")));

    // The vertical list and a data file of no site offer no deletion.
    CViewLogDataReportVar *vertical = open(*doc, {{"temp", 17, 0}}, 1);
    ASSERT_NE(vertical, nullptr);
    EXPECT_TRUE(vertical->HasComments());
    EXPECT_FALSE(vertical->CanDeleteComment());
    auto *frame = dynamic_cast<CChildFrame *>(doc->frame_of(vertical));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(vertical->Frame(), dynamic_cast<CViewFrame *>(frame));
    EXPECT_FALSE(frame->Commands().query_command(CViewLogDataReportVar::kCmdDeleteComment).enabled().value_or(true));
    doc->SetSite(nullptr);
    view->OnDeleteComment();
    EXPECT_TRUE(deletions.empty());
}

// The selection bytes carry a row's selection to the control's fetched state.
TEST_F(ReportVarView, SelectionBytesFollowTheControl)
{
    CDocLogData *doc = document();
    ASSERT_NE(doc, nullptr);
    CViewLogDataReportVar *view = open(*doc, {{"temp", 2, 0}});
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->SelectionBytes().size(), 6u);
    CReportCtrl &report = view->GetReportCtrl();
    report.SelectItems(2, 3, true, false, false, true);
    EXPECT_EQ(view->SelectionBytes(), (std::vector<uint8_t>{0, 0, 1, 1, 0, 0}));
    report.InvalidateCachedItem(-2);
    const CReportModel::structITEM *item = report.GetItemStruct(3, 1);
    ASSERT_NE(item, nullptr);
    EXPECT_NE(item->state & RCIS_SELECTED, 0u);
    report.SelectItems(4, 4, true, false, false, true);
    EXPECT_EQ(view->SelectionBytes(), (std::vector<uint8_t>{0, 0, 0, 0, 1, 0}));
}

// The view-profile record of kind 3 and its restore: the range by its choice, the options, the
// series whose tables are still there.
TEST_F(ReportVarView, SavesAndRestoresItsViewProfileRecord)
{
    vqxw::message_box_script boxes;
    CDocLogData *doc = document();
    ASSERT_NE(doc, nullptr);
    CViewLogDataReportVar *view = open(*doc, {{"temp", 2, 0}, {"pompa", 17, 1}}, 0, {1, 4, 0, 0, 1, 0});
    ASSERT_NE(view, nullptr);
    CProfileView::ProfileWnd record;
    // A data file of no site is not saved.
    EXPECT_EQ(vqxw::send_message(view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record)), 0);
    EXPECT_EQ(record.keep, 0);
    doc->SetSite(rvt_site());
    EXPECT_EQ(vqxw::send_message(view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record)), 1);
    EXPECT_EQ(record.kind, CProfileView::kReportVar);
    EXPECT_EQ(record.site, "Zaklad");
    EXPECT_EQ(record.timeMin, static_cast<uint32_t>(kT0));
    EXPECT_EQ(record.timeMax, static_cast<uint32_t>(kT0 + 10 * kRvtStep));
    EXPECT_EQ(record.timeSpan, 1);
    EXPECT_EQ(record.reportAlignEnable, 1);
    EXPECT_EQ(record.reportAlignMove, 4);
    EXPECT_EQ(record.reportAlignFillEnable, 1);
    ASSERT_EQ(record.series.size(), 2u);
    EXPECT_EQ(record.series[1].name, "pompa");
    EXPECT_EQ(record.series[1].type, 17);
    EXPECT_EQ(record.keep, 1);

    // Restored with "wszystko" over the data and a table that is gone.
    record.timeSpan = 0;
    record.reportAlignVertically = 1;
    record.series.push_back({"usunieta", 2, 0, 0, 2});
    vqxw::doc_template *tpl = docs.find_template(QLatin1String(CViewLogDataReportVar::kViewClass));
    ASSERT_NE(tpl, nullptr);
    std::unique_ptr<QWidget> widget(tpl->make_view(*doc));
    auto *restored = qobject_cast<CViewLogDataReportVar *>(widget.get());
    ASSERT_NE(restored, nullptr);
    restored->InitFromViewState(record);
    EXPECT_EQ(restored->m_from, static_cast<uint32_t>(kT0));
    EXPECT_EQ(restored->m_to, static_cast<uint32_t>(kT0 + 5 * kRvtStep));
    EXPECT_EQ(restored->m_vertically, 1);
    EXPECT_EQ(restored->m_align.move, 4);
    ASSERT_EQ(restored->Series().size(), 2u);
    EXPECT_EQ(restored->Series()[0].name, "temp");
    EXPECT_EQ(restored->Series()[1].name, "pompa");
    EXPECT_TRUE(boxes.boxes().empty());
}

// A cancelled build shows the cancel alone and leaves no rows; a missing table an empty column.
TEST_F(ReportVarView, ACancelledBuildLeavesNoRows)
{
    CDocLogData *doc = document();
    ASSERT_NE(doc, nullptr);
    CViewLogDataReportVar *view = open(*doc, {{"temp", 2, 0}, {"brak", 2, 1}});
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Rows(), 6u);
    EXPECT_EQ(view->GetItemText(0, 2), "");
    EXPECT_EQ(view->GetReportCtrl().GetColumnTitle(2), "");
    logdata_host_t host;
    host.run_progress = [](CSite *, QWidget *, unsigned, const log_progress_body_t &body) {
        return body([](int) { return VQXDB_E_CANCELLED; });
    };
    LogDataSetHost(std::move(host));
    vqxw::message_box_script boxes;
    view->Reload();
    EXPECT_EQ(view->Rows(), 0u);
    EXPECT_EQ(view->GetReportCtrl().GetItemCount(), 0);
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

// Under xvfb-run: three series with moved cells, the note of the moved values in red under the
// table, a selected row in the selection colour.
class ReportVarPicture : public ReportVarView {};

TEST_F(ReportVarPicture, ThreeSeriesWithMovedCells)
{
    if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    vqxw::message_box_script boxes;
    area.setGeometry(0, 0, 900, 600);
    area.show();
    CDocLogData *doc = document();
    ASSERT_NE(doc, nullptr);
    // The comments filled into every row: moved ones marked.
    CViewLogDataReportVar *view =
        open(*doc, {{"temp", 2, 0}, {"lat", 2, 1}, {"temp", 17, 2}}, 0, {1, 0, 0, 0, 1, 0});
    ASSERT_NE(view, nullptr);
    QWidget *frame = doc->frame_of(view);
    ASSERT_NE(frame, nullptr);
    frame->setGeometry(10, 10, 820, 400);
    ASSERT_EQ(view->GetItemText(0, 3), "komentarz *");
    ASSERT_EQ(view->InfoText(), QString::fromUtf8("* Wybrane dane zostały zmienione na podstawie sąsiednich pomiarów"));
    CReportCtrl &report = view->GetReportCtrl();
    report.SelectItems(2, 2, true, false, false, true);
    report.setFocus();
    ASSERT_EQ(view->SelectionBytes()[2], 1);
    // The selection shows while the table has the focus (the control's style keeps it hidden
    // otherwise).
    area.activateWindow();
    QApplication::setActiveWindow(&area);
    area.setActiveSubWindow(qobject_cast<QMdiSubWindow *>(frame));
    report.setFocus();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible() && report.hasFocus(); }));
    const QImage shot = vqxc_test::picture_grab_screen("reportvar_picture.png");
    ASSERT_FALSE(shot.isNull());
    // The note strip under the table: red text on the button colour.
    const QRect strip(view->mapToGlobal(QPoint(0, view->height() - CReportView::kInfoHeight)),
                      QSize(view->width(), CReportView::kInfoHeight));
    const auto red = [](QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; };
    EXPECT_GT(vqxc_test::picture_count(shot, strip, red), 30);
    // A moved comment's cell has its dark text; the selected row's cell its selection ground.
    const QRect moved = report.GetSubItemRect(0, 3, 3).translated(report.viewport()->mapToGlobal(QPoint(0, 0)));
    const auto dark = [](QColor c) { return c.lightness() < 100; };
    EXPECT_GT(vqxc_test::picture_count(shot, moved, dark), 20);
    const QRect selected = report.GetSubItemRect(2, 1, 0).translated(report.viewport()->mapToGlobal(QPoint(0, 0)));
    const QColor ground = shot.pixelColor(selected.right() - 3, selected.center().y());
    const QColor selection = QColor::fromRgb(report.m_colors[CReportCtrl::CLR_SEL_BK]);
    const QColor unfocused = QColor::fromRgb(report.m_colors[CReportCtrl::CLR_SEL_BK_NOFOCUS]);
    EXPECT_TRUE(vqxc_test::picture_near(ground, selection, 40) ||
                (unfocused.lightness() < 200 && vqxc_test::picture_near(ground, unfocused, 40)))
        << ground.name().toStdString() << " " << selection.name().toStdString();
    // An unselected row's ground is not the selection's.
    const QRect plain = report.GetSubItemRect(4, 1, 0).translated(report.viewport()->mapToGlobal(QPoint(0, 0)));
    EXPECT_FALSE(vqxc_test::picture_near(shot.pixelColor(plain.right() - 3, plain.center().y()), selection, 20));
    EXPECT_TRUE(boxes.boxes().empty());
}
