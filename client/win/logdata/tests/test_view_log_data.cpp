// The browser view of a data file: its tabs in the order met with their lists, the status text
// of the selected page, the filter typed into its box taking effect on the timer, and a
// refresh after the database changed. Under xvfb-run the browser is drawn and its picture
// checked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QTabBar>

#include <string>

#include "controls/child_frame.h"
#include "controls/report_ctrl.h"
#include "logdata/log_document.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/view_log_data.h"
#include "logdata_browser_file.h"
#include "picture_support.h"
#include "ui/doc_template.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui/template_rows.h"
#include "vqx_test.h"

namespace {

using namespace logdata_test;

QStringList logview_tabs(const CViewLogData &view)
{
    QStringList tabs;
    for (int i = 0; i < view.Tabs()->count(); ++i) tabs << view.Tabs()->tabText(i);
    return tabs;
}

// The browser opened through the data file's template, in a child frame of an MDI area.
class LogDataView : public LogBrowserFile {
protected:
    QMdiArea area;
    vqxw::doc_template_registry docs;

    void SetUp() override
    {
        LogBrowserFile::SetUp();
        LogDataSetMdiArea([this] { return &area; });
        vqxw::doc_template tpl;
        tpl.resource_id = 668;
        tpl.document_class = CDocLogDataFDB::kClassName;
        tpl.view_class = CViewLogData::kViewClass;
        docs.add(std::move(tpl));
        LogDataSetBrowserTemplates(docs);
    }
    void TearDown() override { LogDataSetMdiArea(nullptr); }

    CViewLogData *open()
    {
        vqxw::document *doc = docs.open_document(docs.templates()[0].get(), QString::fromStdString(file));
        if (doc == nullptr || doc->views().empty()) return nullptr;
        return qobject_cast<CViewLogData *>(doc->views()[0]);
    }
};

} // namespace

TEST_F(LogDataView, TabsListsStatusAndFilter)
{
    vqxw::message_box_script boxes;
    CViewLogData *view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(logview_tabs(*view),
              (QStringList{vqxw::load_string(vqxw::IDS_LOGDATA_TAB_HISTORY),
                           vqxw::load_string(vqxw::IDS_LOGDATA_TAB_ALARMS),
                           vqxw::load_string(vqxw::IDS_LOGDATA_TAB_REPORTS),
                           vqxw::load_string(vqxw::IDS_LOGDATA_TAB_INFO_PACKS),
                           vqxw::load_string(vqxw::IDS_LOGDATA_TAB_CAMERAS),
                           vqxw::load_string(vqxw::IDS_LOGDATA_TAB_NOTES)}));
    ASSERT_NE(view->PageList(0), nullptr);
    EXPECT_EQ(view->PageList(0)->GetItemCount(), 5);
    EXPECT_EQ(view->PageList(2)->GetItemCount(), 2);
    EXPECT_EQ(view->Tabs()->currentIndex(), 0);
    EXPECT_TRUE(view->StatusText().startsWith(QString::fromUtf8("Ilość zmiennych: 3")))
        << view->StatusText().toStdString();
    EXPECT_TRUE(view->FilterTimerRunning());

    view->SelectPage(1);
    EXPECT_EQ(view->StatusText(),
              vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_STATUS_ALARMS), 1, 3));
    // The count and the times of a row.
    EXPECT_EQ(view->PageList(0)->GetItemText(2, 1), "           2");
    EXPECT_EQ(view->PageList(0)->GetItemText(3, 1), "           -");

    // Typed into the box, the filter works at the next tick; cleared, the rows come back.
    const auto rows_become = [&](int n) {
        return vqx_test::wait_until([&] {
            QApplication::processEvents();
            return view->PageList(0)->GetItemCount() == n;
        });
    };
    view->FilterEdit()->setText(QStringLiteral("piec"));
    EXPECT_TRUE(rows_become(3));
    view->FilterEdit()->clear();
    EXPECT_TRUE(rows_become(5));

    // A change of the database refreshes the view through its callback.
    vqxdb_t *db = view->Document().GetDatabase();
    ASSERT_TRUE(append(db, VQXDB_TYPE_DATA, "Zbiornik/P", kTempInfo, {history_record(kT0, 5)}));
    vqxdb_notify_listeners(db);
    EXPECT_TRUE(rows_become(6));
    EXPECT_TRUE(boxes.boxes().empty());
    docs.close_all_documents(false);
}

// The page commands stay disabled while their panes cannot open ("Informacje" has its
// dialog); with the alarm events pane
// there, "Raport" on the alarms page opens it for the page's one row, and so does a double
// click.
TEST_F(LogDataView, CommandsFollowTheirPanes)
{
    vqxw::message_box_script boxes;
    logdata_host_t host;
    host.documents = [this] { return &docs; };
    LogDataSetHost(std::move(host));
    CViewLogData *view = open();
    ASSERT_NE(view, nullptr);
    // "Informacje" has its dialog from the folder's registration.
    EXPECT_TRUE(view->CommandEnabled(CViewLogData::kCmdInfo));
    EXPECT_TRUE(view->CommandButton(CViewLogData::kCmdInfo)->isEnabled());
    for (int c = CViewLogData::kCmdGraph; c <= CViewLogData::kCmdCameras; ++c) {
        EXPECT_FALSE(view->CommandEnabled(static_cast<CViewLogData::command_t>(c))) << c;
        EXPECT_FALSE(view->CommandButton(static_cast<CViewLogData::command_t>(c))->isEnabled());
    }
    // "Zapisz" and "Dopisz" need only the document's database.
    for (auto c : {CViewLogData::kCmdSave, CViewLogData::kCmdAppend})
        EXPECT_TRUE(view->CommandButton(c)->isEnabled()) << c;
    vqxw::doc_template pane;
    pane.view_class = QStringLiteral("CViewLogDataAlarmEvent");
    pane.make_document = [] { return std::unique_ptr<vqxw::document>(); };
    pane.make_view = [](vqxw::document &) { return static_cast<QWidget *>(nullptr); };
    pane.make_frame = [](vqxw::document &, QWidget *) { return static_cast<QWidget *>(nullptr); };
    docs.add(std::move(pane));
    std::vector<std::string> opened;
    LogDataSetPaneOpener("CViewLogDataAlarmEvent",
                         [&](CDocLogData &, vqxw::doc_template &, const log_pane_request_t &r) {
                             opened.push_back(r.table);
                             return true;
                         });
    view->SelectPage(0);
    EXPECT_FALSE(view->CommandEnabled(CViewLogData::kCmdReport)); // the history's report pane
    view->SelectPage(1);
    EXPECT_TRUE(view->CommandEnabled(CViewLogData::kCmdReport));
    EXPECT_TRUE(view->CommandButton(CViewLogData::kCmdReport)->isEnabled());
    EXPECT_FALSE(view->CommandEnabled(CViewLogData::kCmdGraph));
    view->CommandButton(CViewLogData::kCmdReport)->click();
    EXPECT_EQ(opened, std::vector<std::string>{"alarmy"});
    CReportModel::notification n{};
    n.code = RCN_DBLCLICK;
    view->PageList(1)->Notify(n);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(boxes.boxes().empty());
    LogDataSetPaneOpener("CViewLogDataAlarmEvent", nullptr);
    LogDataSetHost({});
    docs.close_all_documents(false);
}

// "Usuń": shown and enabled on the history page, absent from the alarms page, on the reports
// page enabled only while the serial-number row is selected, which stands for every
// serial-number table; no selected row is box 2465; a data file asks 3222 and deletes nothing.
TEST_F(LogDataView, DeleteFollowsThePageAndItsRows)
{
    CViewLogData *view = open();
    ASSERT_NE(view, nullptr);
    QToolButton *button = view->CommandButton(CViewLogData::kCmdDelete);
    const int history = view->Browser().PageIndex(VQXDB_TYPE_DATA);
    const int alarms = view->Browser().PageIndex(VQXDB_TYPE_ALARM);
    const int reports = view->Browser().PageIndex(VQXDB_TYPE_SN_LOCK);
    ASSERT_GE(history, 0);
    ASSERT_GE(alarms, 0);
    ASSERT_GE(reports, 0);
    view->SelectPage(alarms);
    EXPECT_FALSE(button->isVisibleTo(view));
    EXPECT_FALSE(view->CommandEnabled(CViewLogData::kCmdDelete));
    view->SelectPage(reports);
    EXPECT_TRUE(button->isVisibleTo(view));
    EXPECT_FALSE(view->CommandEnabled(CViewLogData::kCmdDelete));
    const auto &rows = view->Browser().Pages()[static_cast<size_t>(reports)].rows;
    int sn = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].type == VQXDB_TYPE_SN_LOCK) sn = static_cast<int>(i);
    ASSERT_GE(sn, 0);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        if (i == sn) continue;
        view->PageList(reports)->SelectItem(i, false);
        EXPECT_FALSE(view->CommandEnabled(CViewLogData::kCmdDelete)) << i;
    }
    view->PageList(reports)->SelectItem(sn, false);
    EXPECT_TRUE(view->CommandEnabled(CViewLogData::kCmdDelete));
    std::vector<log_table_ref_t> tables;
    ASSERT_TRUE(view->GetTablesToDelete(&tables));
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].name, "sn/a");
    EXPECT_EQ(tables[1].name, "sn/b");
    EXPECT_EQ(tables[1].type, VQXDB_TYPE_SN_LOCK);

    view->SelectPage(history);
    EXPECT_TRUE(view->CommandEnabled(CViewLogData::kCmdDelete));
    {
        vqxw::message_box_script boxes;
        EXPECT_FALSE(view->GetTablesToDelete(&tables));
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_LOGDATA_DELETE_CHOOSE));
    }
    view->PageList(history)->SelectItem(0, false);
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        vqxw::dialog_script script;
        view->RunCommand(CViewLogData::kCmdDelete);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_LOGDATA_DELETE_ASK));
        EXPECT_TRUE(script.dialogs().empty());
    }
    docs.close_all_documents(false);
}

// On a virtual X display: the browser of a data file with its tabs, the history list and the
// filter box.
class LogDataViewPicture : public LogDataView {};

TEST_F(LogDataViewPicture, BrowserOfADataFile)
{
    if (!vqxc_test::picture_in_process()) GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    area.setGeometry(0, 0, 900, 600);
    area.show();
    CViewLogData *view = open();
    ASSERT_NE(view, nullptr);
    QWidget *frame = view->Document().frame_of(view);
    ASSERT_NE(frame, nullptr);
    frame->setGeometry(10, 10, 820, 400);
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("logdata_browser_picture.png");
    ASSERT_FALSE(shot.isNull());
    // The tab bar and the filter box are drawn, and the list shows dark text on its light ground.
    QTabBar *bar = view->Tabs()->tabBar();
    const QRect bar_rect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    const QRect list_rect(view->PageList(0)->mapToGlobal(QPoint(0, 0)), view->PageList(0)->size());
    const auto dark = [](QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
    const auto light = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() > 200; };
    EXPECT_GT(vqxc_test::picture_count(shot, bar_rect, dark), 20);
    EXPECT_GT(vqxc_test::picture_count(shot, list_rect, dark), 100);
    EXPECT_GT(vqxc_test::picture_count(shot, list_rect, light), 1000);
    EXPECT_EQ(view->Tabs()->count(), 6);
    docs.close_all_documents(false);
}
