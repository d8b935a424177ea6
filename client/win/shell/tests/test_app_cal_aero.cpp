// The real application object started offscreen against an engine child with a calibration
// station ("Stanowisko", a CAL_AERO device on "demo:cal_aero", its Pitot pressure a variable
// of a simulated differential-pressure transmitter): the station's class and its view's
// template come with the program's registrations, the device's data entry of the site menu
// (through the main frame) opens the view with the station's data, and the calibration tab
// control with its four tabs in its lower half.
// Under Xvfb (its picture entry) the opened view is also taken off the screen.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QAbstractButton>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QLabel>

#include <memory>
#include <string>

#include "controls/child_frame.h"
#include "controls/client_config.h"
#include "controls/value_cell.h"
#include "device/device_factory.h"
#include "device/cal_aero_device.h"
#include "device/cal_aero_tab_ctrl.h"
#include "device/view_cal_aero.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "app_engine_start.h"
#include "picture_support.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
// The second station's pages, its transmitter on the air-flow emulator.
#include "device/device_string_ids.h"
#include "modules/cal_aero_pages.h"
#include "ui/strings.h"
#include "controls/report_ctrl.h"
#include "modules/cal_aero_config.h"
#include "srvcfg/advanced_sheet.h"
#include "ui/dialog.h"
#include "ui/property_sheet.h"
#include "shown_dialog_look.h"
#include "flow_emu.h"
#include "pty_pair.h"

namespace {

using namespace clientwin_test;

TEST(AppCalAero, TheStationsViewOpensThroughTheSiteMenuWithItsFourTabs) {
    const bool picture = vqxc_test::picture_in_process();
    if (picture) vqxc_test::picture_fixed_look();
    // A second station ("Tunel") whose ZT702SER transmitter answers on the emulator (extended
    // calibration form and a table), for its calibration tabs.
    vqx_test::pty_pair pty;
    flow_emu::emu_server emu;
    emu.with_device([](flow_emu::emu_flow &d) {
        d.kind = flow_emu::model::zt702;
        d.protocol = 21;
    });
    ASSERT_TRUE(pty.ok() && emu.start_tty(pty.first()));
    vqxc_test::server_options options;
    // The station's transmitter ("Sonda", on a port that does not exist: the station works, its
    // transmitter does not answer) and a differential-pressure transmitter on the simulator whose
    // variables are the station's Pitot and static pressures.
    options.rows = {{"device/1", "id", "1"},
                    {"device/1", "name", "Stanowisko"},
                    {"device/1", "type", "CAL_AERO"},
                    {"device/1", "path", "demo:cal_aero"},
                    {"device/1", "cal_aero_cal_dev", "Sonda"},
                    {"device/1", "cal_aero_p_in", "Manometr/P diff"},
                    {"device/1", "cal_aero_p_static_nozzle", "Manometr/P"},
                    {"device/2", "id", "2"},
                    {"device/2", "name", "Sonda"},
                    {"device/2", "type", "ZT702SER"},
                    {"device/2", "path", "serial:/dev/vqx-no-such-port"},
                    {"device/3", "id", "3"},
                    {"device/3", "name", "Manometr"},
                    {"device/3", "type", "ZT656"},
                    {"device/3", "path", "demo:k480"},
                    {"device/73", "id", "73"},
                    {"device/73", "name", "Tunel"},
                    {"device/73", "type", "CAL_AERO"},
                    {"device/73", "path", "demo:cal_aero"},
                    {"device/73", "cal_aero_cal_dev", "Sonda 2"},
                    {"device/73", "cal_aero_flow4_default", "500"},
                    {"device/74", "id", "74"},
                    {"device/74", "name", "Sonda 2"},
                    {"device/74", "type", "ZT702SER"},
                    {"device/74", "path", "serial:" + pty.second()}};
    app_engine_start start("clapp-calaero-", options);

    // The program's one application object, as main.cpp starts it (this suite runs alone in its
    // process).
    ASSERT_NO_FATAL_FAILURE(start.Start());
    CApp *app = start.app;
    CSite *site = start.site;

    // The station's class came with the program's registrations, and the view's template with
    // its factories.
    CDeviceGeneric *device = nullptr;
    ASSERT_TRUE(app_engine_wait([&] {
        device = FindDevice(*site, 1, false);
        return device != nullptr;
    })) << start.server.output();
    EXPECT_STREQ(device->GetDeviceName(), "Stanowisko");
    EXPECT_NE(dynamic_cast<CDeviceCalAero *>(device), nullptr);
    vqxw::doc_template *tpl = app->Templates().find_template(QStringLiteral("CViewCalAero"));
    ASSERT_NE(tpl, nullptr);
    EXPECT_TRUE(static_cast<bool>(tpl->make_view));

    // The device's data entry of the site menu opens the station's view.
    const int data_id = app_engine_command_id(*site, 1, 5601);
    ASSERT_NE(data_id, 0);
    EXPECT_TRUE(app->MainFrame()->OnCommand(data_id));
    ASSERT_TRUE(app_engine_wait([&] { return app_engine_views<CViewCalAero>(*app).size() == 1; }));
    CViewCalAero *view = app_engine_views<CViewCalAero>(*app).front();
    EXPECT_EQ(view->Device(), device);
    ASSERT_NE(view->Frame(), nullptr);
    EXPECT_NE(view->Frame()->ColorStatusBar(), nullptr);
    EXPECT_FALSE(view->Frame()->StatusLineText().isEmpty());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Stanowisko"));
    // The station's data: it works, the atmospheric pressure and K factor of its defaults, the
    // Pitot pressure from the simulator's differential pressure, the transmitter absent.
    ASSERT_TRUE(app_engine_wait([&] {
        return device->GetState().code == DEVICE_STATE_OK &&
               !view->Cell(2407)->State().Text().empty() &&
               !view->Cell(2406)->State().Disabled();
    })) << device->GetState().code << " " << view->Cell(2407)->State().Text();
    EXPECT_EQ(view->Cell(2406)->State().Text(), " 1013.25 hPa ");
    EXPECT_NE(view->Cell(2407)->State().Text().find(" Pa"), std::string::npos);
    EXPECT_TRUE(view->Cell(2019)->State().Disabled());
    // The Pitot tube's "Zeruj ciśnienie" (the selected element's) reaches the station: its zero
    // reference is taken from the live variable, which the record then reports.
    ASSERT_TRUE(view->Button(2786)->isEnabled());
    const auto zeroed = [&] {
        vqxc::device *d = device->LibraryDevice();
        d->lock();
        const bool valid = d->record() != nullptr &&
                           static_cast<const cal_aero_data_t *>(d->record())->pitot_zero.valid != 0;
        d->unlock();
        return valid;
    };
    EXPECT_FALSE(zeroed());
    {
        vqxw::message_box_script boxes;
        view->Button(2786)->click();
        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
    }
    EXPECT_TRUE(app_engine_wait(zeroed));

    // The tab control in the view's lower half with its four tabs, the first selected.
    CCalAeroTabCtrl *tabs = view->TabCtrl();
    ASSERT_NE(tabs, nullptr);
    EXPECT_TRUE(tabs->isVisibleTo(view));
    ASSERT_EQ(tabs->TabBar()->count(), CCalAeroTabCtrl::kTabs);
    EXPECT_EQ(tabs->TabBar()->tabText(0), QStringLiteral("Wzorcowanie"));
    EXPECT_EQ(tabs->TabBar()->tabText(3), QStringLiteral("Kalibracja Etap 2"));
    EXPECT_EQ(tabs->Selected(), 0);
    EXPECT_GT(tabs->mapTo(view, QPoint(0, 0)).y(), view->Cell(2415)->mapTo(view, QPoint(0, 0)).y());
    for (int i = 0; i < CCalAeroTabCtrl::kTabs; ++i) EXPECT_NE(tabs->Page(i), nullptr) << i;

    if (picture) {
        // The opened view on the screen: its frame maximised in the main window, the four tabs
        // drawn with their captions.
        app->MainFrame()->setGeometry(0, 0, 1280, 1000);
        view->Frame()->showMaximized();
        ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible() && tabs->isVisible(); }));
        const QImage shot = vqxc_test::picture_grab_screen("cal_aero_app_view.png");
        ASSERT_FALSE(shot.isNull());
        QTabBar *bar = tabs->TabBar();
        const auto dark = [](QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; };
        for (int i = 0; i < CCalAeroTabCtrl::kTabs; ++i) {
            const QRect tab(bar->mapToGlobal(bar->tabRect(i).topLeft()), bar->tabRect(i).size());
            EXPECT_TRUE(shot.rect().contains(tab)) << i;
            EXPECT_GT(vqxc_test::picture_count(shot, tab, dark), 20) << i;
        }
        // The working Pitot pressure cell on its black background.
        QWidget *pitot = view->Cell(2407);
        const QRect cell(pitot->mapToGlobal(QPoint(0, 0)), pitot->size());
        const auto black = [](QColor c) { return c.red() < 30 && c.green() < 30 && c.blue() < 30; };
        EXPECT_GT(vqxc_test::picture_count(shot, cell, black) * 2, cell.width() * cell.height());
    }

    // The second station's view: its tabs are the pages the program registers; the ones the
    // transmitter takes are turned to (the old-type tab refused for its extended form).
    view->Frame()->close();
    ASSERT_TRUE(app_engine_wait([&] { return app_engine_views<CViewCalAero>(*app).empty(); }));
    CDeviceGeneric *tunnel = nullptr;
    ASSERT_TRUE(app_engine_wait([&] {
        tunnel = FindDevice(*site, 73, false);
        return tunnel != nullptr;
    }));
    const int tunnel_id = app_engine_command_id(*site, 73, 5601);
    ASSERT_NE(tunnel_id, 0);
    EXPECT_TRUE(app->MainFrame()->OnCommand(tunnel_id));
    ASSERT_TRUE(app_engine_wait([&] { return app_engine_views<CViewCalAero>(*app).size() == 1; }));
    CViewCalAero *station_view = app_engine_views<CViewCalAero>(*app).front();
    EXPECT_EQ(station_view->Device(), tunnel);
    CCalAeroTabCtrl *station_tabs = station_view->TabCtrl();
    ASSERT_NE(station_tabs, nullptr);
    EXPECT_NE(dynamic_cast<CDialogCalAeroWz *>(station_tabs->Page(0)), nullptr);
    EXPECT_NE(dynamic_cast<CDialogCalAeroCal *>(station_tabs->Page(1)), nullptr);
    EXPECT_NE(dynamic_cast<CDialogCalAeroCalMatrix *>(station_tabs->Page(2)), nullptr);
    EXPECT_NE(dynamic_cast<CDialogCalAeroCalTable *>(station_tabs->Page(3)), nullptr);
    const auto flags = [&] {
        cal_aero_tab_flags_t f;
        vqxc::device *d = tunnel->LibraryDevice();
        d->lock();
        if (d->record() != nullptr && d->record_size() >= sizeof(cal_aero_data_t))
            f = CalAeroTabFlags(*static_cast<const cal_aero_data_t *>(d->record()));
        d->unlock();
        return f;
    };
    ASSERT_TRUE(app_engine_wait([&] {
        return tunnel->GetState().code == DEVICE_STATE_OK && flags().calibration_possible &&
               flags().table_supported;
    })) << start.server.output();
    if (picture) {
        app->MainFrame()->setGeometry(0, 0, 1280, 1000);
        station_view->Frame()->showMaximized();
    }
    {
        vqxw::message_box_script boxes{vqxw::IDOK};
        station_tabs->SelectCalibration(1);
        EXPECT_EQ(station_tabs->Selected(), 0);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_CAL_TAB_NEEDS_MULTIPOINT));
    }
    const char *const shots[] = {"calaero_app_wizard.png", nullptr, "calaero_app_matrix.png",
                                 "calaero_app_table.png"};
    for (int tab : {2, 3, 0}) {
        vqxw::message_box_script boxes;
        station_tabs->SelectCalibration(tab);
        EXPECT_EQ(station_tabs->Selected(), tab);
        EXPECT_TRUE(boxes.boxes().empty()) << tab;
        // The transmitter follows the tab's mode.
        EXPECT_TRUE(app_engine_wait([&] { return flags().mode == tab + 1; })) << tab;
        EXPECT_TRUE(station_tabs->Page(tab)->isVisibleTo(station_tabs));
        if (tab == 3) {
            // The table page shows the transmitter's 4-point table.
            auto *label = station_tabs->Page(3)->findChild<QLabel *>(QStringLiteral("id1877"));
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(app_engine_wait([&] {
                return label->text() == QStringLiteral("Tabela zawiera 4 punkty");
            }));
        }
        if (picture) {
            ASSERT_TRUE(vqxc_test::picture_serve([&] { return station_tabs->Page(tab)->isVisible(); }));
            const QImage tab_shot = vqxc_test::picture_grab_screen(shots[tab]);
            ASSERT_FALSE(tab_shot.isNull());
            QTabBar *bar = station_tabs->TabBar();
            const QRect page(station_tabs->Page(tab)->mapToGlobal(QPoint(0, 0)),
                             station_tabs->Page(tab)->size());
            EXPECT_TRUE(tab_shot.rect().contains(page)) << tab;
            const auto dark = [](QColor c) { return c.lightness() < 100; };
            EXPECT_GT(vqxc_test::picture_count(tab_shot, page, dark), 100) << tab;
            (void)bar;
        }
    }
    station_view->Frame()->close();
    EXPECT_TRUE(app_engine_wait([&] { return app_engine_views<CViewCalAero>(*app).empty(); }));

    // The advanced server sheet of the site's menu ends with the calibration stations' page,
    // which lists both stations with their transmitters; closed with Cancel.
    const int advanced = app_engine_site_command_id(*site, SITE_CMD_CONFIG_ADVANCED);
    ASSERT_NE(advanced, 0);
    QStringList rows;
    QString last_tab;
    vqxw::dialog_script::run sheet;
    sheet
        .look([&](vqxw::dialog &d) {
            auto &s = static_cast<vqxw::property_sheet &>(d);
            ASSERT_GT(s.GetPageCount(), 0);
            last_tab = s.GetPage(s.GetPageCount() - 1)->windowTitle();
            ASSERT_TRUE(s.SetActivePage(s.FindPage(CDialogConfigSiteCalAero::IDD)));
            auto *page = d.findChild<CDialogConfigSiteCalAero *>();
            ASSERT_NE(page, nullptr);
            ASSERT_NE(page->List(), nullptr);
            for (int i = 0; i < page->List()->GetItemCount(); ++i)
                rows << QString::fromStdString(page->List()->GetItemText(i, 0) + "|" +
                                               page->List()->GetItemText(i, 1));
            if (picture) {
                const vqxc_test::shown_beside_script shown(d, QPoint(40, 40));
                EXPECT_TRUE(shown.exposed());
                const QImage shot = vqxc_test::picture_grab_screen("calaero_app_config_page.png");
                ASSERT_FALSE(shot.isNull());
                const QRect list(page->List()->mapToGlobal(QPoint(0, 0)), page->List()->size());
                const auto dark = [](QColor c) { return c.lightness() < 100; };
                EXPECT_GT(vqxc_test::picture_count(shot, list.intersected(shot.rect()), dark), 50);
            }
        })
        .press(vqxw::IDCANCEL);
    {
        vqxw::dialog_script script{sheet};
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->MainFrame()->OnCommand(advanced));
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogConfigSiteAdvanced::IDD);
        EXPECT_FALSE(script.dialogs()[0].unanswered);
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
    }
    EXPECT_EQ(last_tab, QStringLiteral("Kalibracja"));
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Stanowisko|Sonda"), QStringLiteral("Tunel|Sonda 2")}));

    app->ExitInstance();
    emu.stop();
}

} // namespace
