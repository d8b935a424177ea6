#include "sitedlg/relay_list.h"

#include <charconv>

namespace {

// The text up to the next ':' of the line (all of it without one); *rest moves past the ':'.
std::string_view relay_take_field(std::string_view *rest)
{
    const size_t colon = rest->find(':');
    const std::string_view field = rest->substr(0, colon);
    rest->remove_prefix(colon == std::string_view::npos ? rest->size() : colon + 1);
    return field;
}

} // namespace

std::vector<relay_list_row_t> RelayListRows(std::string_view text)
{
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::vector<relay_list_row_t> rows;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty()) continue;
        relay_list_row_t row;
        row[0] = relay_take_field(&line);
        // The address: up to the third ':' after the name (the whole rest when fewer).
        size_t cut = 0;
        for (int part = 0; part < 3 && cut != std::string_view::npos; part++) {
            const size_t colon = line.find(':', cut);
            cut = colon == std::string_view::npos ? colon : colon + 1;
        }
        if (cut == std::string_view::npos) {
            row[1] = line;
            line = std::string_view();
        } else {
            row[1] = line.substr(0, cut - 1);
            line.remove_prefix(cut);
        }
        for (size_t c = 2; c < row.size(); c++)
            row[c] = relay_take_field(&line);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string ArchiveFileSizeText(uint32_t size)
{
    // One decimal in the C locale's form whatever the user's locale.
    const auto one_decimal = [](double value, const char *unit) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1).ptr;
        return std::string(text, end) + unit;
    };
    if (size >= 1048576u) return one_decimal(size / 1048576.0, " MB");
    if (size >= 1024u) return one_decimal(size / 1024.0, " KB");
    return std::to_string(size);
}
