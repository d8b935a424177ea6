// The real application object started offscreen against an engine child whose weather station
// ("Meteo", a ZT684) is the station emulator on a pty pair: the site of its client
// configuration connects at start, and the station's firmware command, run through the
// program's own site menu (the main frame's command path), loads the file the test's chooser
// gives behind the station's own wait dialog; that dialog then words the station's programming
// steps from their progress records. Under Xvfb (the picture entry weather_picture) the screen
// is grabbed with each dialog up, into "zt684_firmware_upload.png" and
// "zt684_firmware_progress.png" beside the test program (and into VQX_SHOTS_DIR when set).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "controls/client_config.h"
#include "controls/text_progress.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/zt684_device.h"
#include "shell/app.h"
#include "shell/main_frame.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "site/site_string_ids.h"
#include "device/device_string_ids.h"
#include "ui/strings.h"
#include "app_engine_start.h"
#include "picture_support.h"
#include "pty_pair.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "zt7e_emu.h"

namespace fs = std::filesystem;

namespace {

using namespace clientwin_test;

// The station's wait dialog while it is up, null when none is.
CProgressZT684 *weather_dialog() {
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *d = dynamic_cast<CProgressZT684 *>(w);
        if (d != nullptr && d->isVisible()) return d;
    }
    return nullptr;
}

TEST(AppStartupWeather, TheStationsFirmwareLoadsThroughTheSiteMenuWithItsSteps) {
    vqx_test::pty_pair pair;
    ASSERT_TRUE(pair.ok());
    zt7e_emu::zt684_station station;
    station.level = 34;
    station.current = zt7e_emu::zt684_statistics(
        1700000000, 600, zt7e_emu::zt684_nine({std::string(1, '\x01') + zt7e_emu::be32(1234)}));
    zt7e_emu::server station_server(station);
    ASSERT_TRUE(station_server.start_tty(pair.first()));

    vqxc_test::server_options options;
    options.rows = {{"device/1", "id", "1"},
                    {"device/1", "name", "Meteo"},
                    {"device/1", "type", "ZT684"},
                    {"device/1", "path", "serial:" + pair.second()},
                    {"device/1", "auto_log_read", "0"},
                    {"device/1", "auto_sync_clock", "0"},
                    {"device/1", "input1", "Opad"}};
    app_engine_start start("clapp-weather-", options);
    const fs::path firmware = start.dir.path() / "stacja.fw";
    {
        std::ofstream(firmware, std::ios::binary)
            << zt7e_emu::zt684_firmware_file("\x12\x34\x56\x78");
    }

    // The program's one application object, as main.cpp starts it (this suite runs alone in its
    // process).
    ASSERT_NO_FATAL_FAILURE(start.Start());
    CApp *app = start.app;
    CSite *site = start.site;

    // The station's class came with the program's registrations; it is ready once the station
    // answered with its program.
    CDeviceZT684 *device = nullptr;
    ASSERT_TRUE(app_engine_wait([&] {
        device = dynamic_cast<CDeviceZT684 *>(FindDevice(*site, 1, false));
        return device != nullptr && device->IsStationReady();
    })) << start.server.output();
    const int firmware_id = app_engine_command_id(*site, 1, ZT684_CMD_FIRMWARE);
    ASSERT_NE(firmware_id, 0);

    // While the dialog is up: every status line it shows, and under Xvfb the screen with it.
    std::set<std::string> shown;
    QImage upload_shot;
    const bool grab = vqxc_test::picture_in_process();
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        CProgressZT684 *dialog = weather_dialog();
        if (dialog == nullptr) return;
        if (!shown.insert(dialog->StatusLine().toStdString()).second) return;
        if (grab && upload_shot.isNull()) {
            QCoreApplication::processEvents();
            if (QScreen *screen = QGuiApplication::primaryScreen())
                upload_shot = screen->grabWindow(0).toImage();
        }
    });
    watch.start(10);
    DeviceSetFileChooser([&](QWidget *, const QString &, const QString &) {
        return QString::fromStdString(firmware.string());
    });
    {
        vqxw::message_box_script boxes;
        EXPECT_TRUE(app->MainFrame()->OnCommand(firmware_id));
        EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
    }
    watch.stop();
    DeviceSetFileChooser(nullptr);
    std::string programmed;
    station_server.with([&] { programmed = station.image.substr(0x100, 4); });
    EXPECT_EQ(programmed, std::string("\x12\x34\x56\x78", 4));
    // The station's dialog was up (the upload outlasts the wait's delay), with the request's
    // text and then the station's steps as the engine passed them on; no code went unworded.
    const std::set<std::string> worded = {
        "Ładowanie programu ...",           "Odczyt pliku z danymi do programowania ...",
        "Zerowanie pamięci FLASH ...",      "Pamięć FLASH wyzerowana",
        "Kasowanie pamięci FLASH ...",      "Pamięć FLASH skasowana",
        "Programowanie pamięci FLASH ...",  "Weryfikacja pamięci FLASH ...",
        "Pamięć FLASH zaprogramowana poprawnie"};
    EXPECT_FALSE(shown.empty());
    for (const std::string &text : shown)
        EXPECT_TRUE(worded.count(text) != 0 || text.empty()) << text;

    // The station's steps as they come in its progress records: the dialog on the main window,
    // each record through the dialog's own handler.
    auto dialog = std::make_unique<CProgressZT684>(app->MainFrame());
    CProgressZT684 &steps = *dialog;
    steps.SetTitle(vqxw::format_string(vqxw::IDS_PROGRESS_TITLE_DEVICE, site->GetDisplayName(),
                                       device->GetName()));
    steps.SetStatusTextId(vqxw::IDS_DEVICE_REQ_FIRMWARE);
    steps.InitWindow();
    steps.show();
    struct step_record {
        int code;
        int32_t value;
        uint32_t length;
        const char *status;
    } records[] = {
        {7410, 0, 0, "Odczyt pliku z danymi do programowania ..."},
        {7411, 0, 0, "Zerowanie pamięci FLASH ..."},
        {7412, 0, 0, "Pamięć FLASH wyzerowana"},
        {7414, 0, 0, "Kasowanie pamięci FLASH ..."},
        {7415, 0x1234, 2, "Pamięć FLASH skasowana"},
        {7417, 0, 0, "Programowanie pamięci FLASH ..."},
        {7418, 67, 4, "Programowanie pamięci FLASH ..."},
    };
    for (const auto &r : records) {
        steps.OnProgress(0, PROGRESS_KIND_STATUS, r.code, r.length, &r.value);
        ASSERT_TRUE(app_engine_wait([&] { return steps.StatusLine().toStdString() == r.status; }))
            << r.code << ": " << steps.StatusLine().toStdString();
    }
    EXPECT_TRUE(steps.BarShown());

    if (grab) {
        ASSERT_FALSE(upload_shot.isNull());
        // The bar at 67%: blue over its first two thirds, not at its end. The screen is grabbed
        // until the display server has drawn the bar's last value (a loaded machine draws late).
        QWidget *bar = steps.ProgressBar();
        ASSERT_NE(bar, nullptr);
        const QRect r(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        auto blue = [](QColor c) { return c.blue() > 180 && c.red() < 80 && c.green() < 80; };
        const QRect filled(r.left() + 2, r.top() + 2, r.width() * 55 / 100, r.height() - 4);
        const QRect rest(r.left() + r.width() * 80 / 100, r.top() + 2, r.width() * 18 / 100,
                         r.height() - 4);
        QImage shot;
        app_engine_wait([&] {
            QCoreApplication::processEvents();
            if (QScreen *screen = QGuiApplication::primaryScreen()) shot = screen->grabWindow(0).toImage();
            return !shot.isNull() && vqxc_test::picture_count(shot, filled, blue) > filled.width() * filled.height() / 2;
        });
        ASSERT_FALSE(shot.isNull());
        EXPECT_GT(vqxc_test::picture_count(shot, filled, blue),
                  filled.width() * filled.height() / 2)
            << "bar at " << r.x() << "," << r.y();
        EXPECT_LT(vqxc_test::picture_count(shot, rest, blue), rest.width() * rest.height() / 10);
        const QString dir_path = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        const char *shots = std::getenv("VQX_SHOTS_DIR");
        for (const auto &[image, name] :
             {std::pair{upload_shot, QStringLiteral("zt684_firmware_upload.png")},
              std::pair{shot, QStringLiteral("zt684_firmware_progress.png")}}) {
            EXPECT_TRUE(image.save(dir_path + name));
            if (shots != nullptr) {
                EXPECT_TRUE(image.save(QString::fromUtf8(shots) + QLatin1Char('/') + name));
            }
        }
    }
    dialog.reset();

    app->ExitInstance();
    station_server.stop();
}

} // namespace
