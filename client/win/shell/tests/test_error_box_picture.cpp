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
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <string>

#include "client/last_error.h"
#include "controls/error_box.h"
#include "site/site_texts.h"
#include "test_guards.h"
#include "ui/message_box.h"
#include "picture_support.h"

namespace {

// Runs each box on the screen and, once it is shown there (a bounded number of rounds), hands
// it to the test's look and answers it: the test is given the box, it never searches for one.
class picture_runner : public vqxw::message_box_runner {
public:
    explicit picture_runner(std::function<void(QMessageBox &)> look) : look_(std::move(look))
    {
        vqxw::set_message_box_runner(this);
    }
    ~picture_runner() override { vqxw::set_message_box_runner(nullptr); }
    picture_runner(const picture_runner &) = delete;
    picture_runner &operator=(const picture_runner &) = delete;

    int run(QMessageBox &box) override
    {
        std::function<void(int)> step = [&](int round) {
            QWindow *window = box.windowHandle();
            const bool shown = box.isVisible() && window != nullptr && window->isExposed();
            if (!shown && round < 100) {
                QTimer::singleShot(20, &box, [&step, round] { step(round + 1); });
                return;
            }
            if (shown)
                look_(box);
            box.accept();
        };
        // The box places itself first (its own zero timer), then paints.
        QTimer::singleShot(200, &box, [&step] { step(0); });
        return box.exec();
    }

private:
    std::function<void(QMessageBox &)> look_;
};

TEST(ErrorBoxPicture, ConnectionErrorBoxesStayInsideTheScreen)
{
    if (std::getenv("VQX_PICTURE_TEST") == nullptr || QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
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
        picture_runner runner([&](QMessageBox &box) {
            seen = true;
            frame = box.frameGeometry();
            area = box.screen()->availableGeometry();
            if (QAbstractButton *b = box.buttons().value(0))
                button = QRect(b->mapToGlobal(QPoint(0, 0)), b->size());
            box.screen()->grabWindow(0).toImage().save(png);
        });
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
