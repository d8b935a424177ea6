// The real application object of a test started against an engine child with the test's
// devices, as main.cpp starts it (the program's folder and its marks in a temporary folder, the
// hooks that would ask or look outside answered, no local service): the client configuration
// holds one site ("Demo") on the child, connected at start as "adm". The application object is
// the program's one: a test ends it with app->ExitInstance(), or leaves that to the end of the
// start object, which also gives the application its hooks back. With the waits of such a test (the application's events run meanwhile),
// the site menu's entry of a device command, a command run through the main frame's menu, the
// engine's device list, the device sheet's general page filled in, and the views of a class in
// the main frame; under Xvfb, the screen with a view's frame in front.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "client/server_channel.h"
#include "common/pbuf.h"
#include "controls/child_frame.h"
#include "controls/client_config.h"
#include "common/sys/time.h"
#include "controls/report_ctrl.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "devcfg/device_general_page.h"
#include "devcfg/device_kind.h"
#include "logdata/log_document.h"
#include "logdata/view_log_data.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "site/site.h"
#include "site/site_logdata.h"
#include "site/site_list.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "no_service_runner.h"
#include "picture_support.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace clientwin_test {

// Waits (bounded) while the application's events run.
template <class Cond> bool app_engine_wait(Cond cond)
{
    return vqx_test::wait_until(
        [&] {
            QCoreApplication::processEvents();
            return cond();
        },
        std::chrono::seconds(60));
}

// The id of the site menu's entry of a device command (variant 0), 0 when none.
inline int app_engine_command_id(CSite &site, int device_number, int command)
{
    CSiteMenu *menu = site.Menu();
    if (menu == nullptr)
        return 0;
    std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
    for (const auto &item : menu->Devices()) {
        if (!item->device || item->device->GetNumber() != device_number)
            continue;
        for (int id : item->ids) {
            const CSiteMapItem *record = menu->FindMenuItem(id);
            if (record != nullptr && record->command == command && record->variant == 0)
                return id;
        }
    }
    return 0;
}

// The site menu's entry of one of the site's own commands (SITE_CMD_*); 0 when it has none.
inline int app_engine_site_command_id(CSite &site, int command)
{
    CSiteMenu *menu = site.Menu();
    if (menu == nullptr) return 0;
    std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
    for (int id : menu->SiteMenuIds()) {
        const CSiteMapItem *record = menu->FindMenuItem(id);
        if (record != nullptr && record->device == nullptr && record->command == command) return id;
    }
    return 0;
}

// The engine's demo device "Czujnik" (a ZT652 on the simulator "demo:k480") logging its
// readings every period seconds.
inline void app_engine_demo_logger(vqxc_test::server_options &options, int period)
{
    const std::string every = std::to_string(period);
    options.rows.insert(options.rows.end(), {{"device/1", "id", "1"},
                                             {"device/1", "name", "Czujnik"},
                                             {"device/1", "type", "ZT652"},
                                             {"device/1", "path", "demo:k480"},
                                             {"device/1", "log_run", "1"},
                                             {"device/1", "log_period", every}});
}

// Whether the site's cache holds at least count readings of the history table of the last
// hour (the cache brought up to date from the server by the read).
inline bool app_engine_history_holds(CSite &site, const std::string &table, uint32_t count)
{
    const auto now = static_cast<int32_t>(sys_time_now());
    vqxc_cache_result_t got;
    return site.LogData().GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), now - 3600, now + 3600,
                                            VQXDB_DATA_RECORD_SIZE, &got) == 0 &&
           got.count >= count;
}

// The first row of a list whose first column holds text; -1 when none does.
inline int app_engine_row(CReportCtrl *list, const std::string &text)
{
    for (int row = 0; row < list->GetRowCount(); ++row)
        if (list->GetItemText(row, 0).find(text) != std::string::npos) return row;
    return -1;
}

// Runs a command of the main frame's menu as a click does: the menu about to be shown updates
// its entries, then the entry is triggered. False when the entry is not there or disabled.
inline bool app_engine_menu(CApp &app, unsigned id)
{
    QAction *action = app.MainFrame()->CommandAction(static_cast<int>(id));
    if (action == nullptr)
        return false;
    for (QObject *owner : action->associatedObjects())
        if (auto *menu = qobject_cast<QMenu *>(owner))
            emit menu->aboutToShow();
    if (!action->isEnabled())
        return false;
    action->trigger();
    return true;
}

// The engine's device list (command 7): "id;status;name;type;path" lines.
inline std::string app_engine_devices(CSite *site)
{
    pbuf_t request, reply;
    pbuf_init(&request);
    pbuf_init(&reply);
    std::string text;
    if (vqxc_server_call(site->channel(), nullptr, 7, &request, &reply, 0) == 0)
        text.assign(reinterpret_cast<const char *>(reply.data), reply.length);
    pbuf_free(&request);
    pbuf_free(&reply);
    return text;
}

// The device sheet's general page: kind, name and connection chosen as the operator does.
inline void app_engine_device_general(vqxw::dialog &d, const char *kind, const QString &name, int connection)
{
    auto *kinds = d.Control<QComboBox>(CDialogConfigDeviceGeneral::IDC_KIND);
    auto *connections = d.Control<QComboBox>(CDialogConfigDeviceGeneral::IDC_CONNECTION);
    auto *edit = d.Control<QLineEdit>(CDialogConfigDeviceGeneral::IDC_NAME);
    ASSERT_NE(kinds, nullptr);
    ASSERT_NE(connections, nullptr);
    ASSERT_NE(edit, nullptr);
    const device_kind_t *row = FindDeviceKind(kind);
    ASSERT_NE(row, nullptr);
    const int at = kinds->findData(static_cast<int>(row - DeviceKinds()));
    ASSERT_GE(at, 0) << kind;
    kinds->setCurrentIndex(at);
    edit->setText(name);
    const int path = connections->findData(connection);
    ASSERT_GE(path, 0) << connection;
    connections->setCurrentIndex(path);
}

// Under Xvfb (a picture entry): the main frame given the whole screen (there is no window
// manager), the frame of view maximised in front, the screen grabbed and saved as name beside
// the test program and into VQX_SHOTS_DIR when set. A null image without a picture display.
inline QImage app_engine_shot(QWidget *view, const QString &name)
{
    if (!vqxc_test::picture_in_process()) return QImage();
    QWidget *frame = view;
    while (frame != nullptr && qobject_cast<QMdiSubWindow *>(frame) == nullptr) frame = frame->parentWidget();
    QScreen *screen = QGuiApplication::primaryScreen();
    if (frame == nullptr || screen == nullptr) {
        ADD_FAILURE() << "no frame or screen for " << name.toStdString();
        return QImage();
    }
    if (QMainWindow *main = GetApp()->MainFrame()) main->setGeometry(screen->availableGeometry());
    frame->showMaximized();
    frame->raise();
    frame->activateWindow();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    const QImage shot = screen->grabWindow(0).toImage();
    EXPECT_FALSE(shot.isNull()) << name.toStdString();
    EXPECT_TRUE(shot.save(QCoreApplication::applicationDirPath() + QLatin1Char('/') + name));
    if (const char *shots = std::getenv("VQX_SHOTS_DIR")) {
        EXPECT_TRUE(shot.save(QString::fromUtf8(shots) + QLatin1Char('/') + name));
    }
    return shot;
}

// The views of class View in the main frame's MDI area.
template <class View> std::vector<View *> app_engine_views(CApp &app)
{
    std::vector<View *> views;
    for (QMdiSubWindow *sub : app.MainFrame()->MdiArea()->subWindowList()) {
        auto *frame = qobject_cast<CChildFrame *>(sub);
        auto *view = frame != nullptr ? qobject_cast<View *>(frame->View()) : nullptr;
        if (view != nullptr)
            views.push_back(view);
    }
    return views;
}

// The site menu's "Baza danych": the browser of the site's cache, opened without a message;
// null (after a failure) when it did not open.
inline CViewLogData *app_engine_open_cache_browser(CApp &app, CSite &site)
{
    const int database_id = app_engine_site_command_id(site, SITE_CMD_DATABASE);
    EXPECT_NE(database_id, 0);
    if (database_id == 0) return nullptr;
    vqxw::message_box_script boxes;
    EXPECT_TRUE(app.MainFrame()->OnCommand(database_id));
    const bool opened = app_engine_wait([&] {
        for (CViewLogData *view : app_engine_views<CViewLogData>(app))
            if (dynamic_cast<CDocLogDataCache *>(&view->Document()) != nullptr) return true;
        return false;
    });
    EXPECT_TRUE(opened);
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
    for (CViewLogData *view : app_engine_views<CViewLogData>(app))
        if (dynamic_cast<CDocLogDataCache *>(&view->Document()) != nullptr) return view;
    return nullptr;
}

// The application started as main.cpp starts it, from the program folder <root>/prog with its
// marks in <root>/marks (both made when missing), the hooks that would ask or look outside
// answered and runner as its service manager; InitInstance shows no message (fatal failures:
// call it in ASSERT_NO_FATAL_FAILURE).
inline void app_engine_init(CApp &app, CServiceRunner &runner, const std::filesystem::path &root)
{
    const std::filesystem::path prog = root / "prog";
    const std::filesystem::path marks = root / "marks";
    std::filesystem::create_directories(prog);
    std::filesystem::create_directories(marks);
    CAppHooks &h = app.Hooks();
    h.service_runner = &runner;
    const QString program = QString::fromStdString((prog / "vqxcwin").string());
    h.program_path = [program] { return program; };
    h.user_name = [] { return QStringLiteral("tester"); };
    const QString mark_dir = QString::fromStdString(marks.string());
    h.mark_dir = [mark_dir] { return mark_dir; };
    h.set_working_dir = [](const QString &) { return true; };
    h.ask_language = [] { return QStringLiteral("pl"); };
    h.run_wizard = [] {};
    vqxw::message_box_script boxes;
    ASSERT_TRUE(app.InitInstance({QStringLiteral("-nologo")}));
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
}

// The engine child with the test's configuration rows and the test's folder (prefix) are made
// at once; Start() checks the child, writes the client configuration, starts the application
// and waits for the site's connect (fatal failures: call it in ASSERT_NO_FATAL_FAILURE).
class app_engine_start {
public:
    app_engine_start(const char *prefix, const vqxc_test::server_options &options)
        : server(options), dir(prefix)
    {
    }
    // The application object outlives the test: one the test did not end (it stopped early, or
    // left the end to this object) is ended here, with its sites and its local service's
    // control, and its hooks go back to what they were, so that nothing of it (the runner of
    // the local service above all) points into this object when a later test of the same
    // process reaches the application.
    ~app_engine_start()
    {
        if (app == nullptr) return;
        if (app->MainFrame() != nullptr) app->ExitInstance();
        app->Hooks() = saved_hooks_;
    }
    app_engine_start(const app_engine_start &) = delete;
    app_engine_start &operator=(const app_engine_start &) = delete;

    void Start()
    {
        ASSERT_TRUE(server.running()) << server.output();
        const std::filesystem::path prog = dir.path() / "prog";
        std::filesystem::create_directories(prog);
        {
            CClientConfig c;
            ASSERT_EQ(c.Load((prog / "vqxc.cfg").string().c_str(), false), 0);
            cfg_node_t *tree = c.Tree();
            const std::string digest = vqxc_test::password_digest("haslo");
            EXPECT_EQ(cfg_set_string_at(tree, "site/1", "name", "Demo"), 0);
            EXPECT_EQ(cfg_set_string_at(tree, "site/1", "path", server.local_path().c_str()), 0);
            EXPECT_EQ(cfg_set_int_at(tree, "site/1", "connect", SITE_CONNECT_AT_START), 0);
            EXPECT_EQ(cfg_set_string_at(tree, "site/1", "login", "adm"), 0);
            EXPECT_EQ(cfg_set_string_at(tree, "site/1", "password", digest.c_str()), 0);
            EXPECT_EQ(cfg_set_int_at(tree, "site/1", "empty_login", 0), 0);
            ASSERT_EQ(c.Save(true), 0);
        }

        app = GetApp();
        saved_hooks_ = app->Hooks();
        ASSERT_NO_FATAL_FAILURE(app_engine_init(*app, no_service_, dir.path()));
        ASSERT_NE(app->MainFrame(), nullptr);
        ASSERT_EQ(GetSiteList()->Sites().size(), 1u);
        site = GetSiteList()->Sites().front();
        ASSERT_TRUE(app_engine_wait([&] { return site->IsConnected(true); })) << server.output();
    }

    vqxc_test::server_child server;
    vqx_test::temp_dir dir;
    CApp *app = nullptr;
    CSite *site = nullptr;

private:
    no_service_runner no_service_;
    CAppHooks saved_hooks_;
};

} // namespace clientwin_test
