// Resources of the client's windows that are not texts: the buttons of a tool bar by its
// resource id, and bitmaps by id (button image wells). Each window part registers its own
// resources at start; a resource not registered is absent (an empty list, a null pixmap).
// A bitmap is also looked for among the program's Qt resources as ":/bitmaps/<id>.png".
//
// Registration and look-up run on the user-interface thread.
#pragma once

#include <QPixmap>
#include <initializer_list>
#include <vector>

namespace vqxw {

// Buttons of a tool bar: command ids in order, 0 for a separator.
void register_tool_bar(unsigned id, std::initializer_list<unsigned> buttons);
std::vector<unsigned> tool_bar_buttons(unsigned id);
bool has_tool_bar(unsigned id);

void register_bitmap(unsigned id, const QPixmap &pixmap);
QPixmap load_bitmap(unsigned id);

// Cuts an image well into button images of `cell_width` pixels, left to right.
std::vector<QPixmap> split_image_well(const QPixmap &well, int cell_width);

} // namespace vqxw
