// Windows-1250 at the client's device and file edges: texts are UTF-8 inside the client; print
// headers of devices and the PDF writer's library take single-byte Windows-1250 text.
#pragma once

#include <string>

// UTF-8 to Windows-1250; a character the code page lacks (or a broken UTF-8 sequence) becomes '?'.
std::string cp1250_from_utf8(const std::string &text);
// Windows-1250 to UTF-8; the five bytes the code page leaves unassigned become '?'.
std::string cp1250_to_utf8(const std::string &bytes);
