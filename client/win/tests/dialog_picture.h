// What the dialogs' picture tests share (under Xvfb): a rectangle of a widget on the screen, the
// dark pixels of text, and the run that shows a dialog inside its script at a place, grabs it
// once drawn and checks it, then cancels it.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

#include "picture_support.h"
#include "ui/dialog.h"

inline QRect dialog_picture_global(QWidget *w, QRect r) { return QRect(w->mapToGlobal(r.topLeft()), r.size()); }
inline bool dialog_picture_dark(QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }

// Shows the dialog at (at, at), waits until the display has drawn it — texts show (some dark
// pixels), the window is no longer the black of an unpainted one (most of it light), and two
// grabs in a row agree — grabs the screen into png and runs the checks; then the run is
// cancelled.
inline vqxw::dialog_script::run dialog_picture_run(const char *png,
                                                   std::function<void(vqxw::dialog &, const QImage &)> check,
                                                   int at = 40)
{
    vqxw::dialog_script::run r;
    r.look([png, check, at](vqxw::dialog &d) {
         d.setWindowModality(Qt::NonModal);
         d.move(at, at);
         d.show();
         ASSERT_TRUE(vqxc_test::picture_serve([&] { return d.isVisible(); }));
         QImage shot, previous;
         const QRect whole = dialog_picture_global(&d, d.rect());
         const int area = whole.width() * whole.height();
         vqxc_test::picture_serve([&] {
             previous = shot;
             shot = vqxc_test::picture_grab_screen(png);
             if (shot.isNull()) return false;
             const int dark = vqxc_test::picture_count(shot, whole, dialog_picture_dark);
             return dark > 200 && dark < area / 2 && shot == previous;
         });
         ASSERT_FALSE(shot.isNull());
         check(d, shot);
         d.hide();
     }).press(vqxw::IDCANCEL);
    return r;
}
