/*
 * Keeps two tables by resource id, tool-bar buttons and bitmaps, each built on first use;
 * registering an id again replaces its entry, and look-ups hand out copies.
 */
#include "ui/resources.h"

#include <map>

namespace vqxw {

namespace {

std::map<unsigned, std::vector<unsigned>> &resources_tool_bars()
{
    static std::map<unsigned, std::vector<unsigned>> bars;
    return bars;
}

std::map<unsigned, QPixmap> &resources_bitmaps()
{
    static std::map<unsigned, QPixmap> bitmaps;
    return bitmaps;
}

} // namespace

void register_tool_bar(unsigned id, std::initializer_list<unsigned> buttons)
{
    resources_tool_bars()[id] = std::vector<unsigned>(buttons);
}

// An unknown id and a bar registered without buttons both give an empty list; has_tool_bar tells
// them apart.
std::vector<unsigned> tool_bar_buttons(unsigned id)
{
    auto it = resources_tool_bars().find(id);
    return it == resources_tool_bars().end() ? std::vector<unsigned>{} : it->second;
}

bool has_tool_bar(unsigned id)
{
    return resources_tool_bars().count(id) != 0;
}

void register_bitmap(unsigned id, const QPixmap &pixmap)
{
    resources_bitmaps()[id] = pixmap;
}

QPixmap load_bitmap(unsigned id)
{
    // A registered pixmap, even a null one, wins over the Qt resource.
    auto it = resources_bitmaps().find(id);
    if (it != resources_bitmaps().end()) return it->second;
    QPixmap p;
    p.load(QStringLiteral(":/bitmaps/%1.png").arg(id));
    return p;
}

std::vector<QPixmap> split_image_well(const QPixmap &well, int cell_width)
{
    std::vector<QPixmap> out;
    if (well.isNull() || cell_width <= 0) return out;
    // A remainder is dropped: width 50 with cells of 16 gives 3 images.
    for (int x = 0; x + cell_width <= well.width(); x += cell_width)
        out.push_back(well.copy(x, 0, cell_width, well.height()));
    return out;
}

} // namespace vqxw
