// The real application object started offscreen against an engine child whose demo device
// ("Czujnik", a ZT652 on the simulator "demo:k480") logs its readings every two seconds: the
// site's "Baza danych" entry of the site menu, run through the main frame, opens the browser of
// the site's cache with the engine's tables; its "Informacje" button shows the engine's
// file-information record; the main frame's File Open opens a data file the test wrote with the
// database layer; after a stop and start of the engine, the report of the engine's remote logins
// opened from the browser lists the application's own login and logout. Under Xvfb (the picture
// entry logdataapp_picture) the screen is grabbed with each browser in front, into
// "logdata_cache_browser.png" and "logdata_file_browser.png" beside the test program (and into
// VQX_SHOTS_DIR when set).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMdiArea>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/sys/time.h"
#include "controls/child_frame.h"
#include "controls/client_config.h"
#include "controls/report_ctrl.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "logdata/log_file_info.h"
#include "logdata/view_log_data.h"
#include "logdata/view_report_event.h"
#include "shell/app.h"
#include "shell/app_commands.h"
#include "shell/main_frame.h"
#include "shell/shell_command_ids.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/site_logdata.h"
#include "site/site_menu.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "app_engine_start.h"
#include "data_file_write.h"
#include "picture_support.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;

namespace {

// The browsers of the main frame's MDI area whose document is of class D.
template <class D> std::vector<CViewLogData *> appld_browsers(CApp &app) {
    std::vector<CViewLogData *> views;
    for (QMdiSubWindow *sub : app.MainFrame()->MdiArea()->subWindowList()) {
        auto *frame = qobject_cast<CChildFrame *>(sub);
        auto *view = frame != nullptr ? qobject_cast<CViewLogData *>(frame->View()) : nullptr;
        if (view != nullptr && dynamic_cast<D *>(&view->Document()) != nullptr) views.push_back(view);
    }
    return views;
}

// A data file of one temperature history table, written by the database layer.
bool appld_make_file(const std::string &file, int32_t t0, int count) {
    return clientwin_test::write_data_file(file, [&](vqxdb_t *db) {
        vqxdb_table_t *t = nullptr;
        bool ok = vqxdb_table_open(db, &t, VQXDB_TYPE_DATA, "Kocioł", "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7") == 0;
        for (int i = 0; ok && i < count; ++i) {
            uint8_t record[VQXDB_DATA_RECORD_SIZE] = {};
            const int32_t t_i = t0 + 60 * i;
            const int16_t v = static_cast<int16_t>(200 + i);
            std::memcpy(record, &t_i, 4);
            std::memcpy(record + 4, &v, 2);
            ok = vqxdb_table_append(db, t, record) == 0;
        }
        return ok;
    });
}

// Under Xvfb: the screen with the browser's frame in front; the tab bar and the list hold dark
// text where the view is.
void appld_shot(CViewLogData *view, const QString &name) {
    const QImage shot = clientwin_test::app_engine_shot(view, name);
    if (shot.isNull()) return;
    CReportCtrl *list = view->PageList(view->Tabs()->currentIndex());
    const QRect rect(list->viewport()->mapToGlobal(QPoint(0, 0)), list->viewport()->size());
    EXPECT_GT(vqxc_test::picture_count(shot, rect, [](QColor c) { return qGray(c.rgb()) < 100; }), 50);
}

TEST(AppLogData, TheCacheBrowserAndADataFileOpenThroughTheProgramsCommands) {
    vqxc_test::server_options options;
    clientwin_test::app_engine_demo_logger(options, 2);
    // The program's one application object, as main.cpp starts it (this suite runs alone in its
    // process).
    clientwin_test::app_engine_start start("clapp-logdata-", options);
    ASSERT_NO_FATAL_FAILURE(start.Start());
    CApp *app = start.app;
    CSite *site = start.site;
    vqxc_test::server_child &server = start.server;

    // The engine has logged a few readings of the device's temperature.
    const std::string table = site->name() + "/Czujnik/T";
    ASSERT_TRUE(clientwin_test::app_engine_wait([&] { return clientwin_test::app_engine_history_holds(*site, table, 2); }))
        << server.output();
    const auto now = static_cast<int32_t>(sys_time_now());

    // The site menu's "Baza danych" opens the cache's browser: the history page lists the
    // temperature with its count and times.
    CViewLogData *cache = clientwin_test::app_engine_open_cache_browser(*app, *site);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->Document().GetSite(), site);
    ASSERT_GE(cache->Tabs()->count(), 1);
    const int history = cache->Browser().PageIndex(VQXDB_TYPE_DATA);
    ASSERT_GE(history, 0);
    CReportCtrl *rows = cache->PageList(history);
    int row = -1;
    ASSERT_TRUE(clientwin_test::app_engine_wait([&] {
        row = clientwin_test::app_engine_row(rows, "Czujnik");
        return row >= 0 && std::atoi(rows->GetItemText(row, 1).c_str()) >= 1;
    })) << rows->GetRowCount() << " rows";
    EXPECT_NE(rows->GetItemText(row, 2), "-");
    EXPECT_NE(rows->GetItemText(row, 3), "-");
    EXPECT_FALSE(cache->StatusText().isEmpty());
    QStringList tabs;
    for (int i = 0; i < cache->Tabs()->count(); ++i) tabs << cache->Tabs()->tabText(i);
    std::cout << "cache browser: tabs " << tabs.join(QStringLiteral(", ")).toStdString() << "; row "
              << rows->GetItemText(row, 0) << " | " << rows->GetItemText(row, 1) << " | "
              << rows->GetItemText(row, 2) << " | " << rows->GetItemText(row, 3) << "\n";
    cache->SelectPage(history);
    appld_shot(cache, QStringLiteral("logdata_cache_browser.png"));

    // The "Informacje" button shows the engine's record of the cache (command 73) in the
    // information dialog.
    ASSERT_TRUE(cache->CommandEnabled(CViewLogData::kCmdInfo));
    {
        QStringList info;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           CReportCtrl *list = static_cast<CDialogLogDataInfo &>(d).List();
                                           for (int i = 0; i < list->GetRowCount(); ++i)
                                               info << QString::fromStdString(list->GetItemText(i, 0) + "=" +
                                                                              list->GetItemText(i, 1));
                                       })
                                       .press(vqxw::IDOK)};
        cache->CommandButton(CViewLogData::kCmdInfo)->click();
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogLogDataInfo::IDD);
        ASSERT_FALSE(info.isEmpty());
        EXPECT_TRUE(info.front().startsWith(QStringLiteral("Nazwa pliku=/"))) << info.front().toStdString();
        std::cout << "information: " << info.join(QStringLiteral("; ")).toStdString() << "\n";
    }

    // File Open of a data file opens its browser with the file's table.
    const fs::path file = start.dir.path() / "kociol.fdb";
    ASSERT_TRUE(appld_make_file(file.string(), now - 86400, 40));
    app_desktop_t saved = AppDesktop();
    AppDesktop().choose_file = [&](QWidget *, const QString &, const QString &) {
        return QString::fromStdString(file.string());
    };
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->MainFrame()->OnCommand(vqxw::ID_FILE_OPEN));
        ASSERT_TRUE(clientwin_test::app_engine_wait([&] { return appld_browsers<CDocLogDataFDB>(*app).size() == 1; }));
        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
    }
    AppDesktop() = saved;
    CViewLogData *browser = appld_browsers<CDocLogDataFDB>(*app).front();
    const int file_history = browser->Browser().PageIndex(VQXDB_TYPE_DATA);
    ASSERT_GE(file_history, 0);
    CReportCtrl *file_rows = browser->PageList(file_history);
    ASSERT_EQ(file_rows->GetRowCount(), 1);
    EXPECT_EQ(file_rows->GetItemText(0, 0), "Kocioł");
    EXPECT_EQ(QString::fromStdString(file_rows->GetItemText(0, 1)).trimmed(), QStringLiteral("40"));
    std::cout << "data file browser: " << file_rows->GetItemText(0, 0) << " | " << file_rows->GetItemText(0, 1)
              << " | " << file_rows->GetItemText(0, 2) << " | " << file_rows->GetItemText(0, 3) << "\n";
    browser->SelectPage(file_history);
    appld_shot(browser, QStringLiteral("logdata_file_browser.png"));

    // The engine's table of remote logins through the cache browser's logins page and its
    // "Raport": the application's own login as "adm" and its logout, and a login refused for a
    // wrong password. The engine holds these rows in its buffers until its stop (or two minutes
    // on), so the site logs out and the engine stops and starts again before the report; the
    // site's login after the start is still buffered then and not in the report.
    {
        vqxc_server_t refused;
        vqxc_server_init(&refused, nullptr);
        vqx_test::temp_dir keys("clapp-logdata-keys-");
        const std::string wrong = vqxc_test::password_digest("zle-haslo");
        EXPECT_NE(vqxc_server_create_remote(&refused, nullptr, server.local_path().c_str(), "ola", wrong.c_str(),
                                            keys.path().c_str(), "Zaklad"),
                  0);
        vqxc_server_close(&refused, nullptr);
        vqxc_server_destroy(&refused, nullptr);
    }
    app->Templates().close_document(&cache->Document());
    site->Disconnect(true);
    server.stop();
    ASSERT_TRUE(server.start()) << server.output();
    {
        vqxw::message_box_script boxes;
        ASSERT_TRUE(site->Connect(false)) << server.output();
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    }
    CViewLogData *logins = clientwin_test::app_engine_open_cache_browser(*app, *site);
    ASSERT_NE(logins, nullptr);
    const int login_page = logins->Browser().PageIndex(VQXDB_TYPE_LOGIN);
    ASSERT_GE(login_page, 0);
    logins->SelectPage(login_page);
    CReportCtrl *login_tables = logins->PageList(login_page);
    int login_row = -1;
    ASSERT_TRUE(clientwin_test::app_engine_wait([&] {
        logins->Refresh();
        login_row = clientwin_test::app_engine_row(login_tables, "Zdalny dostęp");
        return login_row >= 0;
    })) << login_tables->GetRowCount() << " rows";
    login_tables->SelectItem(login_row, false);
    ASSERT_TRUE(logins->CommandEnabled(CViewLogData::kCmdReport));
    {
        vqxw::message_box_script boxes;
        vqxw::dialog_script range{vqxw::dialog_script::run().press(vqxw::IDOK)};
        logins->RunCommand(CViewLogData::kCmdReport);
        ASSERT_EQ(range.dialogs().size(), 1u);
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    }
    const std::vector<CViewLogDataReportEvent *> reports =
        clientwin_test::app_engine_views<CViewLogDataReportEvent>(*app);
    ASSERT_EQ(reports.size(), 1u);
    const CViewLogDataReportEvent &report = *reports.front();
    EXPECT_EQ(report.m_type, VQXDB_TYPE_LOGIN);
    EXPECT_EQ(report.m_table, "Zdalny dostęp");
    // Each row as "user|status", and where the application's rows came from.
    std::vector<std::string> rows_shown;
    std::string from;
    const CReportCtrl &list = report.GetReportCtrl();
    for (int r = 0; r < list.GetRowCount(); ++r) {
        const int item = list.GetItemFromRow(r);
        rows_shown.push_back(list.GetItemText(item, 1) + "|" + list.GetItemText(item, 2));
        if (list.GetItemText(item, 1) == "adm") from = list.GetItemText(item, 3);
    }
    std::string all;
    for (const std::string &r : rows_shown) all += r + "; ";
    const auto count = [&](const char *row) { return std::count(rows_shown.begin(), rows_shown.end(), row); };
    EXPECT_GE(count("adm|login"), 1) << all;
    // Every connection of the site that logged in logged out at its disconnect.
    EXPECT_EQ(count("adm|logout"), count("adm|login")) << all;
    // A refused login keeps no name of an account.
    EXPECT_EQ(count("|brak autoryzacji"), 1) << all;
    EXPECT_EQ(rows_shown.size(), static_cast<size_t>(2 * count("adm|login") + 1)) << all;
    EXPECT_FALSE(from.empty()) << all;
    // The status's count of the table's records is the engine's index's.
    EXPECT_GE(report.RecordCount(), rows_shown.size());
    std::cout << "remote logins report: " << all << "from " << from << "\n";
    app->Templates().close_document(&logins->Document());

    app->ExitInstance();
}

} // namespace
