// The client's first start against the demo server, on a virtual X display (picture.sh): an
// engine child configured as the run command's demo (site "Demo", the account "demo" with rights
// "w", the demo device) and the client started beside the "vqxc.cfg" that the run command's own
// writer (scripts/demo-client-config) makes for it. The login dialog comes up for the demo site,
// xdotool types the password, and the site connects. The screen is grabbed into
// "first_start_login.png" and "first_start_connected.png" beside the test program; with the
// password saved, the device view of the demo device comes up at connect with its readings
// ("first_start_device_view.png").
#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include <unistd.h>

#include "picture_support.h"
#include "common/cfg.h"
#include "controls/client_config.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace fs = std::filesystem;
using vqxc_test::picture_count;
using vqxc_test::picture_geometry;
using vqxc_test::picture_xdotool;

namespace {

// The demo's site, account and device; the password stands for run/demo-password.
constexpr const char *first_start_password = "demo-secret-7";
vqxc_test::server_options first_start_demo()
{
    vqxc_test::server_options options;
    options.rows = {{"site", "name", "Demo"},
                    {"user/3", "id", "3"},
                    {"user/3", "login", "demo"},
                    {"user/3", "password", vqxc_test::password_digest(first_start_password)},
                    {"user/3", "rights", "w"},
                    {"user/3", "name", "Demo operator"},
                    {"device/1", "id", "1"},
                    {"device/1", "name", "Czujnik"},
                    {"device/1", "type", "ZT652"},
                    {"device/1", "path", "demo:k480"}};
    return options;
}

// The run command's writer of the client configuration, for the client's folder home.
bool first_start_write_config(const char *writer, const fs::path &home, uint16_t port)
{
    QProcess w;
    w.setProcessChannelMode(QProcess::ForwardedChannels);
    w.start(QStringLiteral("bash"), {QString::fromUtf8(writer), QString::fromStdString(home.string()),
                                     QString::number(port)});
    return w.waitForFinished(20000) && w.exitStatus() == QProcess::NormalExit && w.exitCode() == 0;
}

// The client of the folder home started in it.
void first_start_client(QProcess &proc, const fs::path &home)
{
    proc.setProcessChannelMode(QProcess::ForwardedChannels);
    proc.setWorkingDirectory(QString::fromStdString(home.string()));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VQXDNT_MANAGER"), QStringLiteral("fallback"));
    env.insert(QStringLiteral("VQXDNT_STATE_DIR"),
               QString::fromStdString((home / "service-state").string()));
    // The one-client-per-user mark lives in the temporary folder: this client's own.
    env.insert(QStringLiteral("TMPDIR"), QString::fromStdString(home.string()));
    proc.setProcessEnvironment(env);
    proc.start(QString::fromStdString((home / "vqxcwin").string()), {QStringLiteral("-nologo")});
}

// The client asked to end, killed when it does not.
void first_start_stop(QProcess &proc)
{
    ::kill(static_cast<pid_t>(proc.processId()), SIGTERM);
    if (!proc.waitForFinished(15000)) {
        proc.kill();
        proc.waitForFinished(10000);
    }
}

TEST(FirstStartPicture, LoginDialogAsksForTheDemoPasswordAndTheSiteConnects)
{
    const char *client = std::getenv("VQX_FIRSTSTART_CLIENT");
    const char *writer = std::getenv("VQX_DEMO_CLIENT_CONFIG");
    if (std::getenv("VQX_PICTURE_TEST") == nullptr || client == nullptr || writer == nullptr ||
        QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << vqxc_test::picture_skip_reason;

    const char *password = first_start_password;
    vqxc_test::server_child server(first_start_demo());
    ASSERT_TRUE(server.running()) << server.output();

    // The client's own folder (its configuration lives beside the program), in the build folder.
    const fs::path build = fs::path(client).parent_path();
    const fs::path home = vqxc_test::picture_home(client, "first-start-picture");
    const fs::path file = home / "vqxc.cfg";
    ASSERT_TRUE(first_start_write_config(writer, home, server.tcp_port()));
    {
        // What the run command promises: the demo site at the access point, login "demo", no
        // password.
        CClientConfig c;
        ASSERT_EQ(c.Load(file.string().c_str(), false), 0);
        EXPECT_STREQ(c.GetStringF("path", "site", "1", nullptr), server.tcp_path().c_str());
        EXPECT_STREQ(c.GetStringF("login", "site", "1", nullptr), "demo");
        EXPECT_EQ(c.GetStringF("password", "site", "1", nullptr), nullptr);
    }

    QProcess proc;
    first_start_client(proc, home);
    ASSERT_TRUE(proc.waitForStarted(10000));

    QElapsedTimer t;
    t.start();
    const auto wait = [&](const std::function<bool()> &done) {
        return vqxc_test::picture_wait(proc, t, done);
    };
    const QString pid = QString::number(proc.processId());
    const auto visible = [&](const QString &name) {
        // Every condition must hold (xdotool takes any one by default).
        QStringList args = {QStringLiteral("search"), QStringLiteral("--all"),
                            QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid};
        if (!name.isEmpty())
            args << QStringLiteral("--name") << name;
        return picture_xdotool(args).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };

    // The login dialog for the demo site.
    QStringList dialogs;
    ASSERT_TRUE(wait([&] {
        dialogs = visible(QStringLiteral("^Logowanie$"));
        return !dialogs.isEmpty();
    })) << "no login dialog; " << server.output();
    const QString dialog = dialogs.front();

    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    QImage shot;
    for (int i = 0; i < 20; ++i) { // a moment for the dialog to finish painting
        proc.waitForFinished(50);
        shot = screen->grabWindow(0).toImage();
    }
    EXPECT_TRUE(shot.save(QString::fromStdString((build / "first_start_login.png").string())));
    const QRect box = picture_geometry(dialog);
    ASSERT_FALSE(box.isEmpty());
    EXPECT_TRUE(shot.rect().contains(box)) << "the dialog leaves the screen";
    // Chosen pixels: the dialog's face is the style's light grey, and its two edits (login,
    // password) are white fields each at least a line high across half the dialog.
    const QRect inner = box & shot.rect();
    const int grey = picture_count(shot, inner, [](QColor c) {
        return c.red() > 200 && c.red() < 250 && c.red() == c.green() && c.green() == c.blue();
    });
    const int white = picture_count(shot, inner, [](QColor c) {
        return c.red() == 255 && c.green() == 255 && c.blue() == 255;
    });
    EXPECT_GT(grey, inner.width() * inner.height() / 3);
    EXPECT_GT(white, 2 * (inner.width() / 2) * 12);

    // The password typed; the focus is in its field (the login is filled in already). Keys
    // reach the focused window only (a window's own events are refused as synthetic): the
    // focus goes to the root first, so that the dialog sees it arrive and takes it.
    const QString root = picture_xdotool({QStringLiteral("search"), QStringLiteral("--maxdepth"),
                                          QStringLiteral("0"), QString()})
                             .section(QLatin1Char('\n'), 0, 0);
    picture_xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), root});
    picture_xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), dialog});
    picture_xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                     QString::fromUtf8(password)});
    picture_xdotool({QStringLiteral("key"), QStringLiteral("Return")});

    // Connected: the site saved itself with its display name, the dialog is gone and no
    // error box came up (the main window is the client's only window).
    const bool connected = wait([&] {
        CClientConfig c;
        return c.Load(file.string().c_str(), false) == 0 &&
               c.GetStringF("alias", "site", "1", nullptr) != nullptr;
    });
    EXPECT_TRUE(connected) << server.output();
    QStringList windows;
    EXPECT_TRUE(wait([&] {
        windows = visible(QString());
        return windows.size() == 1;
    })) << "windows: " << windows.join(QLatin1Char(' ')).toStdString();
    for (int i = 0; i < 20; ++i) {
        proc.waitForFinished(50);
        shot = screen->grabWindow(0).toImage();
    }
    EXPECT_TRUE(shot.save(QString::fromStdString((build / "first_start_connected.png").string())));
    {
        CClientConfig c;
        ASSERT_EQ(c.Load(file.string().c_str(), false), 0);
        EXPECT_STREQ(c.GetStringF("login", "site", "1", nullptr), "demo");
        // The password was for the session only.
        EXPECT_EQ(c.GetStringF("password", "site", "1", nullptr), nullptr);
    }

    first_start_stop(proc);
    fs::remove_all(home);
}

// The same client and demo site with the demo password saved in its configuration: the site
// connects at start without the login dialog, and the data view of its one device, "Czujnik",
// opens in the main window with the demo device's readings. The screen is grabbed into
// "first_start_device_view.png" beside the test program.
TEST(FirstStartPicture, TheDemoDeviceViewShowsItsReadings)
{
    const char *client = std::getenv("VQX_FIRSTSTART_CLIENT");
    const char *writer = std::getenv("VQX_DEMO_CLIENT_CONFIG");
    if (std::getenv("VQX_PICTURE_TEST") == nullptr || client == nullptr || writer == nullptr ||
        QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << vqxc_test::picture_skip_reason;

    vqxc_test::server_child server(first_start_demo());
    ASSERT_TRUE(server.running()) << server.output();
    const fs::path build = fs::path(client).parent_path();
    const fs::path home = vqxc_test::picture_home(client, "first-start-device");
    const fs::path file = home / "vqxc.cfg";
    ASSERT_TRUE(first_start_write_config(writer, home, server.tcp_port()));
    {
        CClientConfig c;
        ASSERT_EQ(c.Load(file.string().c_str(), false), 0);
        const std::string digest = vqxc_test::password_digest(first_start_password);
        ASSERT_EQ(cfg_set_string_at(c.Tree(), "site/1", "password", digest.c_str()), 0);
        ASSERT_EQ(c.Save(true), 0);
    }

    QProcess proc;
    first_start_client(proc, home);
    ASSERT_TRUE(proc.waitForStarted(10000));
    QElapsedTimer t;
    t.start();
    const auto wait = [&](const std::function<bool()> &done) {
        return vqxc_test::picture_wait(proc, t, done);
    };
    const QString pid = QString::number(proc.processId());
    // Connected (the site saved itself with its display name), the main window the client's
    // only window.
    ASSERT_TRUE(wait([&] {
        CClientConfig c;
        return c.Load(file.string().c_str(), false) == 0 &&
               c.GetStringF("alias", "site", "1", nullptr) != nullptr;
    })) << server.output();
    QStringList windows;
    ASSERT_TRUE(wait([&] {
        windows = picture_xdotool({QStringLiteral("search"), QStringLiteral("--all"),
                                   QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), pid})
                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return windows.size() == 1;
    })) << "windows: " << windows.join(QLatin1Char(' ')).toStdString();

    const QRect box = picture_geometry(windows.front());
    ASSERT_FALSE(box.isEmpty());
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Chosen pixels, in the main window: the view's value cells are one black block (the
    // window's own colours are the style's greys, its desktop a darker grey) and the readings
    // in it yellow digits, there once the first polls have come.
    QImage shot;
    int black = 0, yellow = 0;
    const bool shown = wait([&] {
        shot = screen->grabWindow(0).toImage();
        const QRect inner = box & shot.rect();
        black = picture_count(shot, inner, [](QColor c) {
            return c.red() < 16 && c.green() < 16 && c.blue() < 16;
        });
        yellow = picture_count(shot, inner, [](QColor c) {
            return c.red() > 180 && c.green() > 180 && c.blue() < 100;
        });
        return black > 6000 && yellow > 100;
    });
    EXPECT_TRUE(shot.save(QString::fromStdString((build / "first_start_device_view.png").string())));
    EXPECT_TRUE(shown) << black << " black and " << yellow << " yellow pixels; "
                       << server.output();

    first_start_stop(proc);
    fs::remove_all(home);
}

} // namespace
