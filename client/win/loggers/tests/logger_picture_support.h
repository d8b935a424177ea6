// What the loggers folder's picture tests share: their fixture, and a bench's view laid out on
// the screen.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QPalette>
#include <QSize>

#include "controls/child_frame.h"
#include "picture_support.h"

// A picture test: skipped without the picture tests' display, the fixed look on otherwise.
using logger_picture_test = vqxc_test::picture_in_process_test;

// The bench's MDI area shown at the screen's corner (of size area), its device's view opened
// and its frame placed near the area's corner (of size frame): the view (null: none opened).
template <class Bench> auto logger_picture_view(Bench &bench, QSize area, QSize frame)
{
    bench.area.setGeometry(0, 0, area.width(), area.height());
    bench.area.show();
    auto *view = bench.open();
    if (view != nullptr)
        view->Frame()->setGeometry(5, 5, frame.width(), frame.height());
    return view;
}

// The colours of a list's cells on the screen: an alarm's red, its white text, the light grey of
// a row without contact, and the selection's colour (of an active window or not).
inline bool logger_picture_red(QColor c) { return vqxc_test::picture_near(c, QColor(255, 0, 0), 10); }
inline bool logger_picture_white(QColor c) { return vqxc_test::picture_near(c, QColor(255, 255, 255), 10); }
inline bool logger_picture_grey(QColor c) { return vqxc_test::picture_near(c, QColor(212, 212, 212), 6); }
inline bool logger_picture_selected(QColor c)
{
    const QColor active = QApplication::palette().color(QPalette::Active, QPalette::Highlight);
    const QColor inactive = QApplication::palette().color(QPalette::Inactive, QPalette::Highlight);
    return vqxc_test::picture_near(c, active, 10) || vqxc_test::picture_near(c, inactive, 10);
}
