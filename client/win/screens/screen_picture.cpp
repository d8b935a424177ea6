#include "screens/screen_picture.h"

#include <QImageReader>
#include <QPainter>

QImage LoadPictureFile(const std::string &path)
{
    if (path.empty()) return QImage();
    QImageReader reader(QString::fromStdString(path));
    reader.setAllocationLimit(kScreenPictureLimitMb);
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) return QImage();
    return image.convertToFormat(QImage::Format_RGB32);
}

void DrawTiledBitmap(QPainter &painter, const QImage &picture, const QRect &rect)
{
    if (picture.isNull() || rect.isEmpty()) return;
    const int pw = picture.width(), ph = picture.height();
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    for (int y = rect.top(); y <= rect.bottom(); y += ph)
        for (int x = rect.left(); x <= rect.right(); x += pw) painter.drawImage(x, y, picture);
    painter.restore();
}
