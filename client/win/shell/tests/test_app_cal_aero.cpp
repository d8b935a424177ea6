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

namespace {

using namespace clientwin_test;

TEST(AppCalAero, TheStationsViewOpensThroughTheSiteMenuWithItsFourTabs) {
    const bool picture = vqxc_test::picture_in_process();
    if (picture) vqxc_test::picture_fixed_look();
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
                    {"device/3", "path", "demo:k480"}};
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

    app->ExitInstance();
}

} // namespace
