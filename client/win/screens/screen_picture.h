// The pictures of synoptic screens: a picture file read into an image (LoadPictureFile of
// controls/picture_file.h, under its allocation limit), and a rectangle covered with copies of
// one picture laid edge to edge from its top-left corner.
//
// Threads: any (LoadPictureFile), the painting thread (DrawTiledBitmap).
#pragma once

#include <QImage>
#include <QRect>
#include <string>

#include "controls/picture_file.h"

class QPainter;

// The largest picture read, in megabytes of decoded image.
constexpr int kScreenPictureLimitMb = kPictureFileLimitMb;

// Fills rect with copies of picture on a grid anchored at rect's top-left corner, until its
// right and bottom edges are covered; nothing for a null picture.
void DrawTiledBitmap(QPainter &painter, const QImage &picture, const QRect &rect);
