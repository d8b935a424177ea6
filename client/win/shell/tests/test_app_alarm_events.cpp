// The real application object started offscreen against an engine child whose user variable T
// crosses the threshold of the variable alarm "Goraco": the site menu's "Baza danych", run
// through the main frame, opens the browser of the site's cache; on its alarms tab the
// browser's command opens the alarm events pane of the engine's table, which lists the event.
// Under Xvfb (the picture entry alarmeventsapp_picture) the screen is grabbed with the pane in
// front into "alarm_events_pane.png" beside the test program (and into VQX_SHOTS_DIR when set).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QToolButton>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "common/sys/time.h"
#include "controls/child_frame.h"
#include "controls/report_ctrl.h"
#include "db/record.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "logdata/view_alarm_events.h"
#include "logdata/view_log_data.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "site/site.h"
#include "site/site_logdata.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "app_engine_start.h"
#include "picture_support.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

TEST(AppAlarmEvents, ThePaneOpensFromTheCacheBrowsersAlarmsTab) {
    vqxc_test::server_options options;
    options.rows = {{"user_var/1", "name", "T"},
                    {"user_var/1", "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|0"},
                    {"user_var/1", "type", "1"},
                  // Logged every second: each log flushes the engine's buffered records, the
                  // alarm events with them (else they reach the table at the buffers' next
                  // automatic flush).
                  {"user_var/1", "log", "1"},
                    {"alarm/action/1", "type", "var"},
                    {"alarm/action/1", "alarm_name", "Goraco"},
                    {"alarm/action/1", "var_name", "T"},
                    {"alarm/action/1", "var_cond", ">"},
                    {"alarm/action/1", "var_value", "25"},
                    {"alarm/action/1", "var_hysteresis", "0"},
                    {"alarm/action/1", "state_off", "1"}};
    clientwin_test::app_engine_start start("clapp-alarmevents-", options);
    ASSERT_NO_FATAL_FAILURE(start.Start());
    CApp *app = start.app;
    CSite *site = start.site;
    vqxc_test::server_child &server = start.server;

    // T rises above 25.0 °C: the engine writes the alarm's event, and the site's catalogue
    // learns of it.
    uint8_t value[5] = {0x2c, 0x01, 0, 0, 0}; // 30.0
    ASSERT_EQ(site->Screens().SetVariable("T", value, true), 0) << server.output();
    std::string table;
    int32_t newest = 0;
    ASSERT_TRUE(clientwin_test::app_engine_wait([&] {
        for (const std::string &name : site->LogData().GetTableNames(VQXDB_TYPE_ALARM, "")) {
            vqxc_cache_result_t got;
            if (site->LogData().GetCacheTableData(VQXDB_TYPE_ALARM, name.c_str(), 0,
                                                  static_cast<int32_t>(sys_time_now()) + 60, 1015,
                                                  &got) == 0 &&
                got.count >= 1) {
                table = name;
                newest = vqxdb_record_time(got.records.data() + (got.count - 1) * 1015);
                return true;
            }
        }
        return false;
    })) << server.output();
    ASSERT_TRUE(clientwin_test::app_engine_wait(
        [&] { return site->LogData().GetNewestTableTime(VQXDB_TYPE_ALARM, table) >= newest; }));

    // "Baza danych" opens the cache's browser; its alarms tab lists the table.
    const int database_id = clientwin_test::app_engine_site_command_id(*site, SITE_CMD_DATABASE);
    ASSERT_NE(database_id, 0);
    vqxw::message_box_script boxes;
    EXPECT_TRUE(app->MainFrame()->OnCommand(database_id));
    ASSERT_TRUE(clientwin_test::app_engine_wait([&] { return clientwin_test::app_engine_views<CViewLogData>(*app).size() == 1; }));
    CViewLogData *browser = clientwin_test::app_engine_views<CViewLogData>(*app).front();
    int page = -1;
    ASSERT_TRUE(clientwin_test::app_engine_wait([&] {
        browser->Refresh();
        page = browser->Browser().PageIndex(VQXDB_TYPE_ALARM);
        return page >= 0 && browser->PageList(page)->GetRowCount() >= 1;
    }));
    browser->Tabs()->setCurrentIndex(page);
    CReportCtrl *rows = browser->PageList(page);
    int row = -1;
    for (int r = 0; r < rows->GetRowCount(); ++r)
        if (table.find(rows->GetItemText(rows->GetItemFromRow(r), 0)) != std::string::npos ||
            rows->GetItemText(rows->GetItemFromRow(r), 0).find(table) != std::string::npos)
            row = r;
    ASSERT_GE(row, 0);
    rows->SelectItem(rows->GetItemFromRow(row), false);

    // The browser's command of the alarms tab opens the pane.
    ASSERT_TRUE(browser->CommandEnabled(CViewLogData::kCmdReport));
    browser->CommandButton(CViewLogData::kCmdReport)->click();
    ASSERT_TRUE(clientwin_test::app_engine_wait(
        [&] { return clientwin_test::app_engine_views<CViewLogDataAlarmEvent>(*app).size() == 1; }));
    CViewLogDataAlarmEvent *pane = clientwin_test::app_engine_views<CViewLogDataAlarmEvent>(*app).front();
    EXPECT_EQ(pane->TableName(), table);
    ASSERT_GE(pane->List().GetRowCount(), 1);
    const int item = pane->List().GetItemFromRow(0);
    EXPECT_EQ(pane->List().GetItemText(item, 1), "Goraco");
    EXPECT_EQ(pane->List().GetItemText(item, 2), "włączenie alarmu");
    std::cout << "alarm events pane: " << pane->windowTitle().toStdString() << "; row "
              << pane->List().GetItemText(item, 0) << " | " << pane->List().GetItemText(item, 1) << " | "
              << pane->List().GetItemText(item, 2) << " | " << pane->List().GetItemText(item, 3) << " | "
              << pane->List().GetItemText(item, 4) << "\n";
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();

    if (const QImage shot = clientwin_test::app_engine_shot(pane, QStringLiteral("alarm_events_pane.png")); !shot.isNull()) {
        const QRect list(pane->List().viewport()->mapToGlobal(QPoint(0, 0)), pane->List().viewport()->size());
        EXPECT_GT(vqxc_test::picture_count(shot, list, [](QColor c) { return qGray(c.rgb()) < 100; }), 50);
    }
    app->ExitInstance();
}

} // namespace
