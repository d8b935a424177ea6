// The real application object started offscreen against an engine child whose demo device
// ("Czujnik", a ZT652 on the simulator "demo:k480") logs its readings every second: the site's
// "Baza danych" entry of the site menu opens the browser of the site's cache; the temperature's
// row chosen on the history page, the browser's "Histogram" runs the settings dialog (answered
// with "Pokaż") and opens the histogram in its frame, which shows the classes of the logged
// readings; its record in a view profile, applied, opens it again with the same settings. Under
// Xvfb (the picture entry histogramapp_picture) the screen is grabbed with the histogram in
// front, into "logdata_histogram_app.png" beside the test program (and into VQX_SHOTS_DIR when
// set).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "common/sys/time.h"
#include "controls/child_frame.h"
#include "controls/client_config.h"
#include "controls/profile_view.h"
#include "controls/report_ctrl.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "logdata/view_log_data.h"
#include "logdata/view_log_histogram.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "site/site.h"
#include "site/site_logdata.h"
#include "site/site_menu.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "app_engine_start.h"
#include "picture_support.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

void apphist_shot(QWidget *view, const QString &name) {
    const QImage shot = clientwin_test::app_engine_shot(view, name);
    if (shot.isNull()) return;
    // The bars are green.
    const QRect rect(view->mapToGlobal(QPoint(0, 0)), view->size());
    EXPECT_GT(vqxc_test::picture_count(shot, rect, [](QColor c) {
                  return c.green() > 200 && c.red() < 60 && c.blue() < 60;
              }), 200);
}

TEST(AppHistogram, TheBrowsersHistogramShowsTheClassesOfALoggedVariable) {
    vqxc_test::server_options options;
    clientwin_test::app_engine_demo_logger(options, 1);
    // The program's one application object (this suite runs alone in its process).
    clientwin_test::app_engine_start start("clapp-histogram-", options);
    ASSERT_NO_FATAL_FAILURE(start.Start());
    CApp *app = start.app;
    CSite *site = start.site;
    vqxc_test::server_child &server = start.server;

    // A few readings of the temperature are logged.
    const std::string table = site->name() + "/Czujnik/T";
    ASSERT_TRUE(clientwin_test::app_engine_wait([&] { return clientwin_test::app_engine_history_holds(*site, table, 4); }))
        << server.output();

    // "Baza danych" of the site menu opens the cache's browser.
    CViewLogData *browser = clientwin_test::app_engine_open_cache_browser(*app, *site);
    ASSERT_NE(browser, nullptr);
    const int history = browser->Browser().PageIndex(VQXDB_TYPE_DATA);
    ASSERT_GE(history, 0);
    browser->SelectPage(history);
    CReportCtrl *rows = browser->PageList(history);
    int row = -1;
    ASSERT_TRUE(clientwin_test::app_engine_wait([&] {
        row = clientwin_test::app_engine_row(rows, table);
        if (row < 0) {
            // The row shows the display name; the table's name is the browser's.
            const auto &page = browser->Browser().Pages()[static_cast<size_t>(history)].rows;
            for (size_t i = 0; i < page.size(); ++i)
                if (page[i].name == table) row = static_cast<int>(i);
        }
        return row >= 0;
    })) << rows->GetRowCount() << " rows";

    // The row selected, "Histogram" (enabled now that the pane is built) asks for the settings.
    rows->SelectItem(row, false);
    ASSERT_TRUE(browser->CommandEnabled(CViewLogData::kCmdHistogram));
    ASSERT_TRUE(browser->CommandButton(CViewLogData::kCmdHistogram)->isEnabled());
    QString title;
    {
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) { title = d.windowTitle(); })
                                       .press(vqxw::IDOK)};
        browser->CommandButton(CViewLogData::kCmdHistogram)->click();
        ASSERT_TRUE(clientwin_test::app_engine_wait(
            [&] { return clientwin_test::app_engine_views<CViewLogDataHistogram>(*app).size() == 1; }));
        ASSERT_GE(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, 434u);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDOK);
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    }
    EXPECT_TRUE(title.startsWith(QString::fromUtf8("Ustawienia histogramu - "))) << title.toStdString();
    CViewLogDataHistogram *view = clientwin_test::app_engine_views<CViewLogDataHistogram>(*app).front();
    EXPECT_EQ(view->m_settings.table, table);
    const CHistogramItem &item = view->Item();
    ASSERT_GT(item.count, 0);
    uint32_t total = 0;
    int with_time = 0;
    for (int i = 0; i < item.count; ++i) {
        total += item.classes[i].time;
        with_time += item.classes[i].time != 0 ? 1 : 0;
    }
    EXPECT_GT(total, 0u);
    EXPECT_GE(with_time, 1);
    EXPECT_TRUE(view->Result().stats_valid);
    EXPECT_TRUE(view->StatusText().startsWith(QStringLiteral("Histogram: dane od "))) << view->StatusText().toStdString();
    std::cout << "histogram: " << item.count << " classes from " << item.class_min << " by "
              << (item.count > 0 ? item.classes[0].width : 0) << ", " << with_time << " with time, "
              << total << " s in all; " << view->StatisticsText() << "\n";
    apphist_shot(view, QStringLiteral("logdata_histogram_app.png"));

    // The view's record of a view profile (kind 4 with the site and the settings), applied as a
    // profile: the windows close and the histogram opens again with the same settings.
    CProfileView::ProfileWnd record;
    vqxw::send_message(view, vqxw::WM_SAVE_VIEW_STATE, 0, reinterpret_cast<intptr_t>(&record));
    ASSERT_EQ(record.kind, CProfileView::kHistogram);
    EXPECT_EQ(record.site, site->name());
    EXPECT_EQ(record.histogramName, table);
    const histogram_settings_t before = view->m_settings;
    record.left = 0;
    record.top = 0;
    record.right = 400;
    record.bottom = 300;
    record.showCmd = 1;
    auto profile = std::make_unique<CProfileView>();
    profile->m_name = "Histogram";
    profile->m_windows.push_back(record);
    GetClientConfig()->m_profiles.push_back(std::move(profile));
    {
        vqxw::message_box_script boxes;
        app->ApplyProfile(QStringLiteral("Histogram"));
        ASSERT_TRUE(clientwin_test::app_engine_wait(
            [&] { return clientwin_test::app_engine_views<CViewLogDataHistogram>(*app).size() == 1; }));
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    }
    CViewLogDataHistogram *again = clientwin_test::app_engine_views<CViewLogDataHistogram>(*app).front();
    EXPECT_EQ(again->m_settings.table, before.table);
    EXPECT_EQ(again->m_settings.class_min, before.class_min);
    EXPECT_EQ(again->m_settings.class_max, before.class_max);
    EXPECT_EQ(again->m_settings.class_width, before.class_width);
    EXPECT_EQ(again->m_settings.kind, before.kind);
    EXPECT_GT(again->Item().count, 0);
    EXPECT_TRUE(again->Result().stats_valid);

    app->ExitInstance();
}

} // namespace
