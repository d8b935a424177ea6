// The relay's list of its registered servers, whatever a relay sends: every line becomes at
// most one row of five cells, each cell a piece of that line, and nothing is read past the
// text or its first NUL.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz.h"
#include "sitedlg/relay_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string_view shown(text.c_str());
    size_t lines = 0;
    for (char ch : shown) lines += ch == '\n';
    const auto rows = RelayListRows(text);
    FUZZ_CHECK(rows.size() <= lines + 1);
    for (const relay_list_row_t &row : rows) {
        size_t length = 0;
        for (const std::string &cell : row) {
            FUZZ_CHECK(cell.find('\n') == std::string::npos);
            FUZZ_CHECK(shown.find(cell) != std::string_view::npos);
            length += cell.size();
        }
        FUZZ_CHECK(length <= shown.size());
        FUZZ_CHECK(row[0].find(':') == std::string::npos);
    }
    return 0;
}
