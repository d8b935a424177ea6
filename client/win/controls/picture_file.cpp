/*
 * Reads a picture through QImageReader with a memory cap set before decoding; an empty path or a
 * failed read gives a null image.
 */
#include "controls/picture_file.h"

#include <QImageReader>
#include <QString>

QImage LoadPictureFile(const std::string &path)
{
    if (path.empty()) return QImage();
    QImageReader reader(QString::fromStdString(path));
    reader.setAllocationLimit(kPictureFileLimitMb);
    // The pixels stay as stored; an orientation noted in the file is not applied.
    reader.setAutoTransform(false);
    QImage image = reader.read();
    if (image.isNull()) return QImage();
    return image.convertToFormat(QImage::Format_RGB32);
}
