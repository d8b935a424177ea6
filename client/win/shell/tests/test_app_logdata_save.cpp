// The real application started offscreen against an engine child whose demo device ("Czujnik",
// a ZT652 on the simulator "demo:k480") logs every two seconds: the cache's browser opened by
// the site menu's "Baza danych"; its "Zapisz" writes a range of the cache into a new data file
// through the real dialogs (the range dialog, the file chooser, the wait dialog of the copy),
// which isql-fb then reads; the main menu's "Eksport" -> "SWAT" on the browser writes the
// temperature's weather file into the chosen folder.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMdiSubWindow>

#include <filesystem>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "common/sys/time.h"
#include "controls/child_frame.h"
#include "controls/folder_dialog.h"
#include "db/fdb/fdb.h"
#include "db/vqxdb.h"
#include "isql.h"
#include "logdata/log_document.h"
#include "logdata/log_export_dialog.h"
#include "logdata/log_save.h"
#include "logdata/logdata_command_ids.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/view_log_data.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "site/site.h"
#include "site/site_logdata.h"
#include "site/site_menu.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "app_engine_start.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;

namespace {

// The records of the history table of that name in a data file, as isql-fb counts them.
long appsave_count(const fs::path &file, const std::string &name, const fs::path &work) {
    fs::create_directories(work);
    const std::string password = vqxdb_fdb_default_password();
    const std::string ids = vqx_test::isql(
        file.string(), "SELECT 'ID=' || id || '|' FROM tables WHERE type = 2 AND name = '" + name + "';",
        work.string(), password);
    std::smatch m;
    if (!std::regex_search(ids, m, std::regex("ID=([0-9]+)\\|"))) return -1;
    const std::string out = vqx_test::isql(file.string(), "SELECT 'N=' || COUNT(*) || '|' FROM table" + m[1].str() + ";",
                                           work.string(), password);
    std::smatch n;
    return std::regex_search(out, n, std::regex("N=([0-9]+)\\|")) ? std::stol(n[1].str()) : -1;
}

TEST(AppLogDataSave, SaveAndSwatExportOfTheCacheThroughTheProgramsCommands) {
    vqxc_test::server_options options;
    clientwin_test::app_engine_demo_logger(options, 2);
    clientwin_test::app_engine_start start("clapp-logsave-", options);
    ASSERT_NO_FATAL_FAILURE(start.Start());
    CApp *app = start.app;
    CSite *site = start.site;
    vqxc_test::server_child &server = start.server;

    const std::string table = site->name() + "/Czujnik/T";
    ASSERT_TRUE(clientwin_test::app_engine_wait([&] { return clientwin_test::app_engine_history_holds(*site, table, 3); }))
        << server.output();
    const auto now = static_cast<int32_t>(sys_time_now());

    CViewLogData *cache = clientwin_test::app_engine_open_cache_browser(*app, *site);
    ASSERT_NE(cache, nullptr);
    ASSERT_TRUE(clientwin_test::app_engine_wait([&] {
        cache->Refresh();
        const int history = cache->Browser().PageIndex(VQXDB_TYPE_DATA);
        return history >= 0 && cache->PageList(history)->GetRowCount() > 0;
    }));

    // "Zapisz": the range dialog (its preset "za ostatnie 7 dni" for data of today), the file
    // dialog's answer, the copy behind the wait dialog.
    const fs::path saved = start.dir.path() / "zapis.fdb";
    LogDataSetFileChooser([&](QWidget *, const QString &title, bool overwrite) {
        EXPECT_TRUE(title.isEmpty());
        EXPECT_TRUE(overwrite);
        return QString::fromStdString(saved.string());
    });
    // The cache takes nothing beyond the newest time its catalogue knows: the range ends at a
    // moment the catalogue has passed.
    const int64_t to = sys_time_now();
    const int64_t from = now - 3600;
    ASSERT_TRUE(clientwin_test::app_engine_wait(
        [&] { return site->LogData().GetNewestTableTime(VQXDB_TYPE_DATA, table) > to; }))
        << server.output();
    {
        vqxw::message_box_script boxes;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           auto &range = static_cast<CDialogLogDataExport &>(d);
                                           EXPECT_EQ(range.m_preset, 8);
                                           range.SetPicked(false, from);
                                           range.SetPicked(true, to);
                                           range.OnPresetChanged(1);
                                       })
                                       .press(vqxw::IDOK)};
        ASSERT_TRUE(cache->CommandButton(CViewLogData::kCmdSave)->isEnabled());
        cache->CommandButton(CViewLogData::kCmdSave)->click();
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogLogDataExport::IDD);
        for (const auto &b : boxes.boxes()) ADD_FAILURE() << b.text.toStdString();
    }
    LogDataSetFileChooser(nullptr);
    ASSERT_TRUE(fs::exists(saved));
    // The new file holds the server's records of the range.
    vqxc_cache_result_t in_range;
    ASSERT_EQ(site->LogData().GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), static_cast<int32_t>(from),
                                                static_cast<int32_t>(to), VQXDB_DATA_RECORD_SIZE, &in_range),
              0);
    const long records = appsave_count(saved, table, start.dir.path() / "isql");
    EXPECT_GE(records, 2) << server.output();
    EXPECT_EQ(records, static_cast<long>(in_range.count));
    std::cout << "saved " << records << " records of " << table << " into " << saved << "\n";

    // "Eksport" -> "SWAT" of the main menu, on the browser in front: the temperature and the
    // humidity of the device; the kinds it has not are skipped after the question.
    QAction *swat = app->MainFrame()->CommandAction(vqxw::ID_LOGDATA_EXPORT_SWAT);
    ASSERT_NE(swat, nullptr);
    EXPECT_EQ(swat->text(), QStringLiteral("&SWAT"));
    for (QWidget *w = cache; w != nullptr; w = w->parentWidget())
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w)) app->MainFrame()->MdiArea()->setActiveSubWindow(sub);
    // The menu's items are brought up to date as it opens: "SWAT" of the browser in front.
    QMenu *export_menu = nullptr;
    for (QObject *o : swat->associatedObjects())
        if (auto *m = qobject_cast<QMenu *>(o)) export_menu = m;
    ASSERT_NE(export_menu, nullptr);
    EXPECT_EQ(export_menu->title(), QStringLiteral("Eksport"));
    emit export_menu->aboutToShow();
    EXPECT_TRUE(swat->isEnabled());
    const fs::path folder = start.dir.path() / "swat";
    fs::create_directories(folder);
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        QStringList offered;
        vqxw::dialog_script script{
            vqxw::dialog_script::run()
                .look([&](vqxw::dialog &d) {
                    auto &dialog = static_cast<CDialogLogDataExportSWAT &>(d);
                    for (int k = 1; k <= 5; ++k) offered << QString::number(dialog.Combo(k)->count());
                })
                .press(vqxw::IDOK),
            vqxw::dialog_script::run()
                .fill(QString::fromLatin1(CPathDialog::kPathEdit), QString::fromStdString(folder.string()))
                .press(vqxw::IDOK),
        };
        EXPECT_TRUE(app->MainFrame()->OnCommand(vqxw::ID_LOGDATA_EXPORT_SWAT));
        ASSERT_EQ(script.dialogs().size(), 2u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogLogDataExportSWAT::IDD);
        std::cout << "SWAT combos: " << offered.join(QStringLiteral(",")).toStdString() << "\n";
        EXPECT_EQ(offered.front(), QStringLiteral("1"));
    }
    const std::string tmp = vqx_test::read_file(folder / "swat.tmp");
    EXPECT_EQ(tmp.rfind("Temperature Input File swat.tmp created by TOVRAN vqx\r\n", 0), 0u) << tmp;
    EXPECT_GE(std::count(tmp.begin(), tmp.end(), '\n'), 5);
    std::cout << "swat.tmp:\n" << tmp;
    app->ExitInstance();
}

} // namespace
