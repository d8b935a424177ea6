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
#include "app_engine_start.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

using namespace clientwin_test;

TEST(AppStartup, TheDemoDeviceViewAndTheCommentDialogOpenThroughTheProgramsCommands) {
    vqxc_test::server_options options;
    options.rows = {{"device/1", "id", "1"},
                    {"device/1", "name", "Czujnik"},
                    {"device/1", "type", "ZT652"},
                    {"device/1", "path", "demo:k480"}};
    app_engine_start start("clapp-startup-", options);

    // The program's one application object, as main.cpp starts it (this suite runs alone in its
    // process).
    ASSERT_NO_FATAL_FAILURE(start.Start());
    CApp *app = start.app;
    CSite *site = start.site;

    // The model's class came with the program's registrations, and the view with its template.
    CDeviceGeneric *device = nullptr;
    ASSERT_TRUE(app_engine_wait([&] {
        device = FindDevice(*site, 1, false);
        return device != nullptr && device->GetState().code == DEVICE_STATE_OK;
    })) << start.server.output();
    EXPECT_STREQ(device->GetDeviceName(), "Czujnik");
    EXPECT_NE(dynamic_cast<CDeviceZT652 *>(device), nullptr);
    vqxw::doc_template *tpl = app->Templates().find_template(QStringLiteral("CViewZT652Data"));
    ASSERT_NE(tpl, nullptr);
    EXPECT_TRUE(static_cast<bool>(tpl->make_view));

    // A site of one device opens its data view at connect; closed, the device's "data" entry of
    // the site menu opens it again.
    ASSERT_TRUE(app_engine_wait([&] { return app_engine_views<CViewZT652Data>(*app).size() == 1; }))
        << app->Templates().document_count() << " documents, "
        << app->MainFrame()->MdiArea()->subWindowList().size() << " frames";
    app->CloseAllDocuments();
    ASSERT_TRUE(app_engine_wait([&] { return app_engine_views<CViewZT652Data>(*app).empty(); }));
    const int data_id = app_engine_command_id(*site, 1, DEVICE_CMD_DATA);
    ASSERT_NE(data_id, 0);
    EXPECT_TRUE(app->MainFrame()->OnCommand(data_id));
    ASSERT_TRUE(
        app_engine_wait([&] { return app_engine_views<CViewZT652Data>(*app).size() == 1; }));
    CViewZT652Data *view = app_engine_views<CViewZT652Data>(*app).front();
    EXPECT_EQ(view->Device(), device);
    ASSERT_NE(view->Frame(), nullptr);
    EXPECT_NE(view->DeviceToolBar(), nullptr);
    EXPECT_NE(view->Frame()->ColorStatusBar(), nullptr);
    EXPECT_FALSE(view->Frame()->StatusLineText().isEmpty());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Czujnik"));
    // The readings: serial number, humidity, temperature and what is computed from them.
    ASSERT_TRUE(app_engine_wait([&] {
        for (int id = 1640; id <= 1645; ++id) {
            const std::string text = view->Cell(id)->State().Text();
            if (text.empty() || text.find('?') != std::string::npos) return false;
        }
        return true;
    })) << view->Cell(1641)->State().Text();

    // The device's comment entry opens the shell's comment dialog; its OK stores the comment on
    // the server without an error box.
    const int comment_id = app_engine_command_id(*site, 1, DEVICE_CMD_ADD_COMMENT);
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
