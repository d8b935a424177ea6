// The pictures of synoptic screens: a picture file read into an image (under an allocation
// limit, so a file from the server cannot make the client allocate without bound), and a
// rectangle covered with copies of one picture laid edge to edge from its top-left corner.
//
// Threads: any (LoadPictureFile), the painting thread (DrawTiledBitmap).
#pragma once

#include <QImage>
#include <QRect>
#include <string>

class QPainter;

// The largest picture read, in megabytes of decoded image.
constexpr int kScreenPictureLimitMb = 256;

// The picture of the file; a null image when it cannot be read or is too large.
QImage LoadPictureFile(const std::string &path);

// Fills rect with copies of picture on a grid anchored at rect's top-left corner, until its
// right and bottom edges are covered; nothing for a null picture.
void DrawTiledBitmap(QPainter &painter, const QImage &picture, const QRect &rect);
