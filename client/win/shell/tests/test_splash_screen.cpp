// The splash screen: its version line, one splash at a time, none without its picture, and
// its end on the 2.5 s timer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include "shell/splash_screen.h"
#include "ui/resources.h"

namespace {

void splash_drain()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

TEST(SplashScreen, VersionLineHasTwoOrThreeNumbers)
{
    const struct {
        app_version_t version;
        const char *line;
    } cases[] = {
        {{3, 2, 0, 0, 2022}, "VQX 2022 wersja 3.2"},
        {{3, 2, 1, 0, 2022}, "VQX 2022 wersja 3.2.1"},
        {{10, 0, 7, 2, 2022}, "VQX 2022 wersja 10.0.7"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CSplashScreen::VersionLine(c.version).toStdString(), c.line);
}

TEST(SplashScreen, OneAtATimeUntilItsTimer)
{
    QWidget frame;
    frame.resize(200, 100);
    CSplashScreen::SplashRegisterPicture();
    ASSERT_FALSE(vqxw::load_bitmap(CSplashScreen::kPictureId).isNull());

    CSplashScreen::Enable(false);
    EXPECT_FALSE(CSplashScreen::Show(&frame));
    EXPECT_EQ(CSplashScreen::Current(), nullptr);

    CSplashScreen::Enable(true);
    ASSERT_TRUE(CSplashScreen::Show(&frame));
    CSplashScreen *splash = CSplashScreen::Current();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), vqxw::load_bitmap(CSplashScreen::kPictureId).size());
    EXPECT_EQ(splash->Version(), CSplashScreen::VersionLine(g_app_version));
    EXPECT_TRUE(splash->Notice().contains(QLatin1Char('\n')));
    EXPECT_EQ(splash->timer_period(CSplashScreen::kCloseTimer), 2500u);
    // The version line is drawn in white over the picture's band.
    const QImage shown = splash->grab().toImage();
    bool white = false;
    for (int x = 0; x < shown.width() && !white; ++x)
        for (int y = 170; y < 190 && !white; ++y)
            white = shown.pixelColor(x, y) == QColor(Qt::white);
    EXPECT_TRUE(white);

    // A second one while it shows: nothing.
    EXPECT_FALSE(CSplashScreen::Show(&frame));
    EXPECT_EQ(CSplashScreen::Current(), splash);

    splash->on_timer(CSplashScreen::kCloseTimer);
    splash_drain();
    EXPECT_EQ(CSplashScreen::Current(), nullptr);

    // Without its picture no splash is made and nothing is left behind.
    const QPixmap picture = vqxw::load_bitmap(CSplashScreen::kPictureId);
    vqxw::register_bitmap(CSplashScreen::kPictureId, QPixmap());
    EXPECT_FALSE(CSplashScreen::Show(&frame));
    EXPECT_EQ(CSplashScreen::Current(), nullptr);
    vqxw::register_bitmap(CSplashScreen::kPictureId, picture);
    CSplashScreen::Enable(false);
}
