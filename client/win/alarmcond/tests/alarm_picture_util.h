// What the alarm dialogs' picture tests share: a rectangle of a widget on the screen, the dark
// pixels of text, the run that shows a dialog, waits until it is drawn and grabs it, and the
// fixture that skips without a picture display.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

#include "picture_support.h"
#include "ui/dialog.h"

inline QRect alarmpic_global(QWidget *w, QRect r) { return QRect(w->mapToGlobal(r.topLeft()), r.size()); }
inline bool alarmpic_dark(QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }

// Shows the dialog at (40, 40), waits until the display has drawn it (texts show, most of it
// is light, and two grabs in a row agree), grabs the screen into png and runs the checks;
// then the run is cancelled.
inline vqxw::dialog_script::run alarmpic_run(const char *png,
                                             std::function<void(vqxw::dialog &, const QImage &)> check)
{
    vqxw::dialog_script::run r;
    r.look([png, check](vqxw::dialog &d) {
         d.setWindowModality(Qt::NonModal);
         d.move(40, 40);
         d.show();
         ASSERT_TRUE(vqxc_test::picture_serve([&] { return d.isVisible(); }));
         QImage shot, previous;
         const QRect whole = alarmpic_global(&d, d.rect());
         const int area = whole.width() * whole.height();
         vqxc_test::picture_serve([&] {
             previous = shot;
             shot = vqxc_test::picture_grab_screen(png);
             if (shot.isNull())
                 return false;
             const int dark = vqxc_test::picture_count(shot, whole, alarmpic_dark);
             return dark > 200 && dark < area / 2 && shot == previous;
         });
         ASSERT_FALSE(shot.isNull());
         check(d, shot);
         d.hide();
     }).press(vqxw::IDCANCEL);
    return r;
}

// The picture suites' base: skipped without a picture display, in the fixed look otherwise.
class AlarmPictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!vqxc_test::picture_in_process())
            GTEST_SKIP() << vqxc_test::picture_skip_reason;
        vqxc_test::picture_fixed_look();
    }
};
