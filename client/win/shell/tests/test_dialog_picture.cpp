// The shell's small dialogs on a virtual X display (picture.sh): the language dialog with its
// flags and the about box with its logo and bold title, each grabbed from the screen once it
// is shown ("language_dialog_picture.png", "about_dialog_picture.png" beside the test program)
// and checked at chosen pixels.
#include <gtest/gtest.h>

#include <QLabel>
#include <QWindow>
#include <functional>

#include "picture_support.h"
#include "shell/about_dialog.h"
#include "shell/language_dialog.h"
#include "test_guards.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

// Shows each dialog on the screen and, once it is painted there, hands it to the test's look
// and ends it with OK: the test is given the dialog, it never searches for one.
class dlgpic_runner : public vqxw::dialog_runner {
public:
    explicit dlgpic_runner(std::function<void(vqxw::dialog &)> look) : look_(std::move(look))
    {
        previous_ = vqxw::dialog_runner_in_use();
        vqxw::set_dialog_runner(this);
    }
    ~dlgpic_runner() override { vqxw::set_dialog_runner(previous_); }
    dlgpic_runner(const dlgpic_runner &) = delete;
    dlgpic_runner &operator=(const dlgpic_runner &) = delete;

    int run(vqxw::dialog &d) override
    {
        d.move(40, 40);
        d.show();
        const bool shown = vqxc_test::picture_serve([&d] {
            return d.windowHandle() != nullptr && d.windowHandle()->isExposed();
        });
        EXPECT_TRUE(shown);
        if (shown)
            look_(d);
        d.hide();
        return vqxw::IDOK;
    }
    int run_qt(QDialog &) override { return 0; }

private:
    std::function<void(vqxw::dialog &)> look_;
    vqxw::dialog_runner *previous_ = nullptr;
};

// The top-left corner, on the screen, of a label's pixmap (left-aligned, centred vertically
// unless aligned to the top).
QPoint dlgpic_pixmap_origin(const QLabel *label, bool top)
{
    const QPoint at = label->mapToGlobal(QPoint(0, 0));
    const int h = label->pixmap().height();
    return {at.x(), top ? at.y() : at.y() + (label->height() - h) / 2};
}

} // namespace

TEST(DialogPicture, LanguageFlagsAndAboutLogoOnTheScreen)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    clientwin_test::scripted_dialogs scripted; // the test ends the dialogs itself
    vqxc_test::picture_fixed_look();

    {
        QImage shot;
        QPoint polish, russian;
        dlgpic_runner runner([&](vqxw::dialog &d) {
            shot = vqxc_test::picture_grab_screen("language_dialog_picture.png");
            polish = dlgpic_pixmap_origin(d.findChild<QLabel *>(QStringLiteral("flag_0")), false);
            russian = dlgpic_pixmap_origin(d.findChild<QLabel *>(QStringLiteral("flag_2")), false);
        });
        CDialogLanguage dialog;
        dialog.SetIndex(2);
        EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
        ASSERT_FALSE(shot.isNull());
        // The Polish flag: white over red; the Russian one: white, blue, red.
        const struct {
            const char *what;
            QPoint at;
            QColor want;
        } pixels[] = {
            {"Polish white", polish + QPoint(15, 4), QColor(0xff, 0xff, 0xff)},
            {"Polish red", polish + QPoint(15, 15), QColor(0xdc, 0x14, 0x3c)},
            {"Russian white", russian + QPoint(15, 2), QColor(0xff, 0xff, 0xff)},
            {"Russian blue", russian + QPoint(15, 10), QColor(0x00, 0x39, 0xa6)},
            {"Russian red", russian + QPoint(15, 17), QColor(0xd5, 0x2b, 0x1e)},
        };
        for (const auto &p : pixels) {
            const QColor got(shot.pixel(p.at));
            EXPECT_TRUE(vqxc_test::picture_near(got, p.want))
                << p.what << " at " << p.at.x() << "," << p.at.y() << ": " << got.name().toStdString();
        }
    }
    {
        QImage shot;
        QPoint logo;
        QRect title, web;
        dlgpic_runner runner([&](vqxw::dialog &d) {
            shot = vqxc_test::picture_grab_screen("about_dialog_picture.png");
            logo = dlgpic_pixmap_origin(d.Control<QLabel>(CDialogAbout::IDC_LOGO), true);
            const QLabel *t = d.Control<QLabel>(CDialogAbout::IDC_TITLE);
            title = QRect(t->mapToGlobal(QPoint(0, 0)), t->size());
            const QLabel *w = d.Control<QLabel>(CDialogAbout::IDC_WEB);
            web = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
        });
        CDialogAbout dialog;
        dialog.SetAddresses(QStringLiteral("https://www.example.com"), QStringLiteral("pomoc@example.com"));
        EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
        ASSERT_FALSE(shot.isNull());
        // The logo's blue tile, away from its white wave, between its two gradient colours.
        const QColor tile(shot.pixel(logo + QPoint(6, 32)));
        EXPECT_TRUE(vqxc_test::picture_near(tile, QColor(0x47, 0x7b, 0xb4), 24)) << tile.name().toStdString();
        // The title is drawn: dark text on the light dialog.
        EXPECT_GT(vqxc_test::picture_count(shot, title, [](QColor c) { return c.lightness() < 80; }), 40);
        // The web address shows as a link: in the link colour, not the text's.
        EXPECT_GT(vqxc_test::picture_count(shot, web, [](QColor c) { return c.blue() > 160 && c.red() < 110; }), 40);
    }
}
