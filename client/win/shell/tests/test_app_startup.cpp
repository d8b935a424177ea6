// The real application object started offscreen against an engine child with the demo device
// ("Czujnik", a ZT652 on the simulator "demo:k480"): the site of its client configuration
// connects at start, the device's data view opens, and the program's own commands (the device's
// entries of the site menu, through the main frame) open that view and the comment dialog of
// another folder.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>

#include <filesystem>
#include <memory>
#include <string>

#include "controls/child_frame.h"
#include "controls/client_config.h"
#include "controls/value_cell.h"
#include "device/device_factory.h"
#include "device/k480_device.h"
#include "device/view_k480_data.h"
#include "shell/app.h"
#include "shell/log_comments.h"
#include "shell/main_frame.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/site_menu.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "no_service_runner.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;

namespace {

// Waits (bounded) while the application's events run.
template <class Cond> bool startup_wait(Cond cond) {
    return vqx_test::wait_until([&] {
        QCoreApplication::processEvents();
        return cond();
    }, std::chrono::seconds(60));
}

// The id of the site menu's entry of a device command (variant 0), 0 when none.
int startup_command_id(CSite &site, int device_number, int command) {
    CSiteMenu *menu = site.Menu();
    if (menu == nullptr) return 0;
    std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
    for (const auto &item : menu->Devices()) {
        if (!item->device || item->device->GetNumber() != device_number) continue;
        for (int id : item->ids) {
            const CSiteMapItem *record = menu->FindMenuItem(id);
            if (record != nullptr && record->command == command && record->variant == 0) return id;
        }
    }
    return 0;
}

// The device views of the main frame's MDI area.
std::vector<CViewZT652Data *> startup_device_views(CApp &app) {
    std::vector<CViewZT652Data *> views;
    for (QMdiSubWindow *sub : app.MainFrame()->MdiArea()->subWindowList()) {
        auto *frame = qobject_cast<CChildFrame *>(sub);
        auto *view = frame != nullptr ? qobject_cast<CViewZT652Data *>(frame->View()) : nullptr;
        if (view != nullptr) views.push_back(view);
    }
    return views;
}

TEST(AppStartup, TheDemoDeviceViewAndTheCommentDialogOpenThroughTheProgramsCommands) {
    vqxc_test::server_options options;
    options.rows = {{"device/1", "id", "1"},
                    {"device/1", "name", "Czujnik"},
                    {"device/1", "type", "ZT652"},
                    {"device/1", "path", "demo:k480"}};
    vqxc_test::server_child server(options);
    ASSERT_TRUE(server.running()) << server.output();

    vqx_test::temp_dir dir("clapp-startup-");
    const fs::path prog = dir.path() / "prog";
    const fs::path marks = dir.path() / "marks";
    fs::create_directories(prog);
    fs::create_directories(marks);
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

    // The program's one application object, as main.cpp starts it (this suite runs alone in its
    // process).
    clientwin_test::no_service_runner no_service;
    CApp *app = GetApp();
    CAppHooks &h = app->Hooks();
    h.service_runner = &no_service;
    const QString program = QString::fromStdString((prog / "vqxcwin").string());
    h.program_path = [program] { return program; };
    h.user_name = [] { return QStringLiteral("tester"); };
    const QString mark_dir = QString::fromStdString(marks.string());
    h.mark_dir = [mark_dir] { return mark_dir; };
    h.set_working_dir = [](const QString &) { return true; };
    h.ask_language = [] { return QStringLiteral("pl"); };
    h.run_wizard = [] {};
    {
        vqxw::message_box_script boxes;
        ASSERT_TRUE(app->InitInstance({QStringLiteral("-nologo")}));
        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
    }
    ASSERT_NE(app->MainFrame(), nullptr);
    ASSERT_EQ(GetSiteList()->Sites().size(), 1u);
    CSite *site = GetSiteList()->Sites().front();
    ASSERT_TRUE(startup_wait([&] { return site->IsConnected(true); })) << server.output();

    // The model's class came with the program's registrations, and the view with its template.
    CDeviceGeneric *device = nullptr;
    ASSERT_TRUE(startup_wait([&] {
        device = FindDevice(*site, 1, false);
        return device != nullptr && device->GetState().code == DEVICE_STATE_OK;
    })) << server.output();
    EXPECT_STREQ(device->GetDeviceName(), "Czujnik");
    EXPECT_NE(dynamic_cast<CDeviceZT652 *>(device), nullptr);
    vqxw::doc_template *tpl = app->Templates().find_template(QStringLiteral("CViewZT652Data"));
    ASSERT_NE(tpl, nullptr);
    EXPECT_TRUE(static_cast<bool>(tpl->make_view));

    // A site of one device opens its data view at connect; closed, the device's "data" entry of
    // the site menu opens it again.
    ASSERT_TRUE(startup_wait([&] { return startup_device_views(*app).size() == 1; }))
        << app->Templates().document_count() << " documents, "
        << app->MainFrame()->MdiArea()->subWindowList().size() << " frames";
    app->CloseAllDocuments();
    ASSERT_TRUE(startup_wait([&] { return startup_device_views(*app).empty(); }));
    const int data_id = startup_command_id(*site, 1, DEVICE_CMD_DATA);
    ASSERT_NE(data_id, 0);
    EXPECT_TRUE(app->MainFrame()->OnCommand(data_id));
    ASSERT_TRUE(startup_wait([&] { return startup_device_views(*app).size() == 1; }));
    CViewZT652Data *view = startup_device_views(*app).front();
    EXPECT_EQ(view->Device(), device);
    ASSERT_NE(view->Frame(), nullptr);
    EXPECT_NE(view->DeviceToolBar(), nullptr);
    EXPECT_NE(view->Frame()->ColorStatusBar(), nullptr);
    EXPECT_FALSE(view->Frame()->StatusLineText().isEmpty());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Czujnik"));
    // The readings: serial number, humidity, temperature and what is computed from them.
    ASSERT_TRUE(startup_wait([&] {
        for (int id = 1640; id <= 1645; ++id) {
            const std::string text = view->Cell(id)->State().Text();
            if (text.empty() || text.find('?') != std::string::npos) return false;
        }
        return true;
    })) << view->Cell(1641)->State().Text();

    // The device's comment entry opens the shell's comment dialog; its OK stores the comment on
    // the server without an error box.
    const int comment_id = startup_command_id(*site, 1, DEVICE_CMD_ADD_COMMENT);
    ASSERT_NE(comment_id, 0);
    {
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .fill(CDialogDeviceLogComment::IDC_COMMENT,
                                             QStringLiteral("Kalibracja"))
                                       .press(vqxw::IDOK)};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->MainFrame()->OnCommand(comment_id));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogDeviceLogComment::IDD);
        EXPECT_EQ(script.dialogs()[0].result, vqxw::IDOK);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
    }

    app->ExitInstance();
}

} // namespace
