// What the device sheet's picture tests share: a dialog shown for its picture, screen
// rectangles of widgets, the dark pixels of text, and a grab of the display once it has
// settled.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include "picture_support.h"

// Shows the dialog at (at, at), not modal, and serves events until it is visible; whether it is.
inline bool devpic_shown(QWidget &d, int at = 40)
{
    d.setWindowModality(Qt::NonModal);
    d.move(at, at);
    d.show();
    return vqxc_test::picture_serve([&] { return d.isVisible(); });
}

// `r` (in `w`'s coordinates) on the screen.
inline QRect devpic_global(QWidget *w, QRect r) { return vqxc_test::picture_global(w, r); }
inline QRect devpic_global(QWidget *w) { return vqxc_test::picture_global(w); }
inline bool devpic_dark(QColor c) { return c.red() < 90 && c.green() < 90 && c.blue() < 90; }

// A grab, saved as png, once two in a row agree (the events of a change served).
inline QImage devpic_settled_grab(const char *png) { return vqxc_test::picture_settled_grab(png); }
