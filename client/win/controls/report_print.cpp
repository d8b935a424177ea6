/*
 * Prints the report model in two steps. report_print_begin measures in the print font and returns
 * the layout; report_print_page then draws one page from it, setting the same font and mapping so
 * that the measured positions fit. The page number splits into a page across, which picks the
 * columns, and a page down, which picks the items. Units are 0.01 mm and y falls towards the
 * bottom of the page, so the code subtracts to move down.
 */
#include "controls/report_print.h"

#include <algorithm>

#include "controls/format.h"
#include "ui/strings.h"

using vqxw::draw_surface;

vqxw::draw_font report_print_font() { return {"DejaVu Sans", 8.0, false}; }

report_print_layout report_print_begin(const CReportModel &model, draw_surface &surface,
                                       int extraLines) {
    // Set before anything is measured, so that text sizes come out in the layout's units; it stays
    // set on return, while the font is put back.
    surface.set_mapping(vqxw::MM_HIMETRIC);
    const vqxw::draw_font old = surface.font();
    surface.set_font(report_print_font());
    const int lineHeight = surface.text_height() + surface.external_leading();
    // Millimetres times 100 give 0.01 mm. The callback measures with the surface's current font,
    // so the old font may return only after this call.
    report_print_layout layout = report_print_measure(
        model, surface.horz_size_mm() * 100, surface.vert_size_mm() * 100, lineHeight,
        [&surface](const std::string &text) { return surface.text_width(text); }, extraLines);
    surface.set_font(old);
    return layout;
}

void report_print_page(const CReportModel &model, const report_print_layout &layout,
                       draw_surface &surface, int page, const std::string &title,
                       const std::string &signature, const std::string &message) {
    constexpr int topMargin = 1000;
    const vqxw::draw_font old = surface.font();
    surface.set_mapping(vqxw::MM_HIMETRIC);
    surface.set_font(report_print_font());
    surface.set_text_color(0x000000);
    const int L = layout.lineHeight;
    int across = 1;
    int down = 0;
    layout.PagePlace(page, &across, &down);

    // Header block: title and page number, a rule, the column titles and a line under each.
    int y = -topMargin;
    surface.text_out(layout.startX, y, title, vqxw::DT_LEFT);
    surface.text_out(layout.rightLimit, y,
                     std::to_string(page) + "/" + std::to_string(layout.MaxPage()), vqxw::DT_RIGHT);
    y -= L * 3 / 2;
    surface.set_pen(0x000000, std::max(1, L / 4), vqxw::PS_SOLID);
    surface.line(layout.startX, y, layout.rightLimit, y);
    y -= L * 3 / 2;
    if (!message.empty()) {
        // The net cost is one line: with L = 300, y goes up 150 and then down 450.
        y += L / 2;
        surface.text_out(layout.startX, y, message, vqxw::DT_LEFT);
        y -= L * 3 / 2;
    }
    std::vector<const report_print_column *> printed;
    for (const report_print_column &col : layout.columns)
        if (col.page == across || col.definition == 0) printed.push_back(&col);
    int mostLines = 1;
    for (const report_print_column *col : printed) {
        int k = 0;
        size_t start = 0;
        // The <= lets an empty title count as one line; the loop ends once start passes the size.
        while (start <= col->title.size()) {
            size_t end = col->title.find('\n', start);
            if (end == std::string::npos) end = col->title.size();
            surface.text_out(col->x, y - k * L * 3 / 2, col->title.substr(start, end - start),
                             vqxw::DT_LEFT);
            ++k;
            start = end + 1;
        }
        mostLines = std::max(mostLines, k);
    }
    // The longest title sets one common underline height: with L = 300 and two lines, y2 is y -
    // 900.
    int y2 = y - L * 3 / 2 - L * 3 / 2 * (mostLines - 1);
    if (printed.empty()) y2 = y - L * 3 / 2;
    surface.set_pen(0x000000, 1, vqxw::PS_SOLID);
    for (const report_print_column *col : printed) surface.line(col->x, y2, col->x + col->width, y2);
    y = y2 - L / 2;

    // The rows of this page down.
    const int first = down < static_cast<int>(layout.pageStarts.size())
                          ? layout.pageStarts[static_cast<size_t>(down)]
                          : model.GetItemCount();
    // The range is half-open and the last page runs to the item count: starts {0, 40} with 55
    // items print 40 to 54 on the second page down.
    const int end = down + 1 < static_cast<int>(layout.pageStarts.size())
                        ? layout.pageStarts[static_cast<size_t>(down + 1)]
                        : model.GetItemCount();
    for (int item = first; item < end; ++item) {
        // Starting at 1 gives an item with only empty cells a line of its own.
        int tallest = 1;
        for (const report_print_column *col : printed) {
            const std::vector<std::string> lines =
                report_cell_lines(model.GetItemText(item, col->definition));
            for (size_t k = 0; k < lines.size(); ++k)
                surface.text_out(col->x, y - static_cast<int>(k) * L, lines[k], vqxw::DT_LEFT);
            tallest = std::max(tallest, static_cast<int>(lines.size()));
        }
        y -= L * tallest;
    }
    if (!signature.empty() && page == layout.MaxPage())
        surface.text_out(layout.startX, y - L, signature, vqxw::DT_LEFT);
    surface.set_font(old);
}

std::string report_signature_line(bool show, uint32_t now, const std::string &user) {
    // The empty result makes report_print_page leave the signature out.
    if (!show) return {};
    std::string time;
    FormatDateTime(time, now);
    if (user.empty()) return vqxw::format_string(3994, time).toStdString();
    return vqxw::format_string(3993, time, user).toStdString();
}
