// The error boxes on a virtual X display (picture.sh): a box for a refused connection, with
// the advice and the system's error, wraps its text and keeps itself and its button inside the
// screen, also with a line that has no place to break. The last box is grabbed into
// "error_box_picture.png" beside the test program.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <string>

#include "client/last_error.h"
#include "shell/error_box.h"
#include "site/site_texts.h"
#include "test_guards.h"

namespace {

TEST(ErrorBoxPicture, ConnectionErrorBoxesStayInsideTheScreen)
{
    if (std::getenv("VQX_PICTURE_TEST") == nullptr || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "the picture test runs under Xvfb (picture.sh)";
    clientwin_test::scripted_dialogs scripted; // the test answers the boxes itself

    const std::string unbroken = "inet:tcp/" + std::string(300, 'a') + ".example/9060";
    const site_text_info_t site{QStringLiteral("Demo"), "inet:tcp/demo.example", false, false};
    const struct {
        const char *label;
        std::function<void()> show;
    } cases[] = {
        {"refused connection",
         [&] {
             vqxc_error(0x3000001b, 10061, "unable to connect to inet:tcp/demo.example");
             site_show_error(&site, nullptr);
         }},
        {"refused connection, a line without a break",
         [&] {
             vqxc_error(0x3000001b, 10061, ("unable to connect to " + unbroken).c_str());
             site_show_error(&site, nullptr);
         }},
        {"the error box's code line under a long message",
         [&] {
             ShowErrorMessageText(10061, QString::fromStdString("open " + unbroken));
         }},
    };
    const QString png = QCoreApplication::applicationDirPath() + QStringLiteral("/error_box_picture.png");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QRect frame, button, area;
        bool seen = false;
        // The box is looked at once it shows (a few rounds at most), then answered.
        std::function<void(int)> look = [&](int round) {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) {
                if (round < 100)
                    QTimer::singleShot(20, [&look, round] { look(round + 1); });
                return;
            }
            seen = true;
            frame = box->frameGeometry();
            area = box->screen()->availableGeometry();
            if (QAbstractButton *b = box->buttons().value(0))
                button = QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
            box->screen()->grabWindow(0).toImage().save(png);
            box->accept();
        };
        QTimer::singleShot(200, [&look] { look(0); });
        c.show();
        vqxc_error(0, 0, nullptr);
        ASSERT_TRUE(seen);
        EXPECT_TRUE(area.contains(frame)) << "box " << frame.x() << "," << frame.y() << " "
                                          << frame.width() << "x" << frame.height();
        EXPECT_FALSE(button.isEmpty());
        EXPECT_TRUE(frame.contains(button) && area.contains(button));
        // Wrapped: the box does not take the screen's whole width for its lines.
        EXPECT_LT(frame.width(), area.width());
    }
}

} // namespace
