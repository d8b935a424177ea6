// The real application object started offscreen against an engine child whose demo device
// ("Czujnik", a ZT652 on the simulator "demo:k480") logs its readings every two seconds: the
// site's "Baza danych" entry of the site menu opens the browser of the site's cache, a history
// row is selected and the browser's "Wykres" opens the graph settings dialog with that row's
// series chosen, whose "Pokaż" opens the graph pane; its chart shows the series.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "common/sys/time.h"
#include "controls/child_frame.h"
#include "controls/report_ctrl.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "logdata/log_graph_dialog.h"
#include "logdata/view_log_data.h"
#include "logdata/view_log_graph.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "site/site.h"
#include "site/site_logdata.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "app_engine_start.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

} // namespace

TEST(AppGraph, TheGraphOfAHistoryRowOpensFromTheCacheBrowser) {
    vqxc_test::server_options options;
    clientwin_test::app_engine_demo_logger(options, 2);
    clientwin_test::app_engine_start start("clapp-graph-", options);
    ASSERT_NO_FATAL_FAILURE(start.Start());
    CApp *app = start.app;
    CSite *site = start.site;
    vqxc_test::server_child &server = start.server;

    const std::string table = site->name() + "/Czujnik/T";
    ASSERT_TRUE(clientwin_test::app_engine_wait([&] { return clientwin_test::app_engine_history_holds(*site, table, 2); }))
        << server.output();

    // "Baza danych" of the site menu: the cache's browser.
    CViewLogData *browser = clientwin_test::app_engine_open_cache_browser(*app, *site);
    ASSERT_NE(browser, nullptr);
    vqxw::message_box_script boxes;
    const int history = browser->Browser().PageIndex(VQXDB_TYPE_DATA);
    ASSERT_GE(history, 0);
    browser->SelectPage(history);
    CReportCtrl *rows = browser->PageList(history);
    int row = -1;
    ASSERT_TRUE(clientwin_test::app_engine_wait([&] {
        browser->Refresh();
        row = clientwin_test::app_engine_row(rows, "Czujnik/T");
        return row >= 0 && std::atoi(rows->GetItemText(row, 1).c_str()) >= 1;
    })) << rows->GetRowCount() << " rows";
    rows->SelectItem(row, false);

    // "Wykres": the pane in its own frame, the chart with the history of the row.
    // The graph settings dialog comes first, the row's series chosen: "Pokaż".
    ASSERT_TRUE(browser->CommandEnabled(CViewLogData::kCmdGraph));
    QStringList chosen;
    vqxw::dialog_script settings{vqxw::dialog_script::run()
                                     .look([&](vqxw::dialog &d) {
                                         auto *list = d.Control<QTreeWidget>(CDialogLogDataGraph::IDC_SELECTED);
                                         for (int i = 0; list != nullptr && i < list->topLevelItemCount(); ++i)
                                             chosen << list->topLevelItem(i)->text(0);
                                     })
                                     .press(vqxw::IDOK)};
    browser->RunCommand(CViewLogData::kCmdGraph);
    ASSERT_EQ(settings.dialogs().size(), 1u);
    EXPECT_EQ(settings.dialogs()[0].template_id, CDialogLogDataGraph::IDD);
    ASSERT_EQ(chosen.size(), 1) << chosen.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(chosen[0].contains(QStringLiteral("Czujnik/T"))) << chosen[0].toStdString();
    ASSERT_TRUE(clientwin_test::app_engine_wait([&] { return clientwin_test::app_engine_views<CViewLogDataGraph>(*app).size() == 1; }));
    CViewLogDataGraph *pane = clientwin_test::app_engine_views<CViewLogDataGraph>(*app).front();
    CGraphCtrl &chart = pane->Chart();
    ASSERT_FALSE(chart.m_series.Series().empty());
    CGraphSeries *series = chart.m_series.Series().front();
    EXPECT_NE(series->name.find("Czujnik/T"), std::string::npos) << series->name;
    ASSERT_TRUE(clientwin_test::app_engine_wait([&] {
        std::lock_guard<std::mutex> guard(series->lock);
        return series->data != nullptr && list_count(series->data) >= 1;
    }));
    EXPECT_TRUE(pane->windowTitle().endsWith(QString::fromUtf8(" - wykres z historii pomiarów")))
        << pane->windowTitle().toStdString();
    EXPECT_NE(pane->Buttons().ToolBar(), nullptr);
    // Under Xvfb: the chart of the cache's data with its first series' colour, red.
    if (const QImage shot = clientwin_test::app_engine_shot(pane, QStringLiteral("logdata_graph_app.png")); !shot.isNull()) {
        const QRect rect(chart.mapToGlobal(QPoint(0, 0)), chart.size());
        EXPECT_GT(vqxc_test::picture_count(shot, rect, [](QColor c) {
                      return c.red() > 200 && c.green() < 60 && c.blue() < 60;
                  }), 10);
    }
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
    // The windows, then the site, go before the program ends: the chart's workers and the
    // site's poll thread are over by then.
    app->CloseAllDocuments();
    site->Disconnect(false);
}
