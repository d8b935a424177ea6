/*
 * Covers a rectangle with copies of a picture, row by row, inside a saved painter state so that
 * the caller's clipping comes back afterwards.
 */
#include "screens/screen_picture.h"

#include <QPainter>

void DrawTiledBitmap(QPainter &painter, const QImage &picture, const QRect &rect)
{
    // A null image has zero width and height, and with a step of 0 the loops would not end.
    if (picture.isNull() || rect.isEmpty()) return;
    const int pw = picture.width(), ph = picture.height();
    painter.save();
    // Cuts the copies that reach past the right and bottom edges, and keeps to any clip already
    // set.
    painter.setClipRect(rect, Qt::IntersectClip);
    // QRect's right() and bottom() are the last pixels inside, hence <=. For a 250 wide rect at 0
    // and a 100 wide picture, copies start at 0, 100 and 200.
    for (int y = rect.top(); y <= rect.bottom(); y += ph)
        for (int x = rect.left(); x <= rect.right(); x += pw) painter.drawImage(x, y, picture);
    painter.restore();
}
