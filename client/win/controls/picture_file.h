// A picture file read into an image under an allocation limit, so that a file from a server
// cannot make the client allocate without bound: the screens' pictures and the camera pictures
// of the logged-data viewer.
//
// Threads: any.
#pragma once

#include <QImage>
#include <string>

// The largest picture read, in megabytes of decoded image.
constexpr int kPictureFileLimitMb = 256;

// The picture of the file (32-bit RGB); a null image when it is missing, cannot be read or is
// too large.
QImage LoadPictureFile(const std::string &path);
