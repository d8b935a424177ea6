// The column widths of a view profile ("vqxc.cfg", edited by hand or by older clients) read
// back into a report's columns.
//
// Input: a byte for the column count, then the width text. Every width read is 1-2000, there
// are no more than the columns, and widths written out read back the same.
#include <cstdint>
#include <string>
#include <vector>

#include "device/view_helpers.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const size_t columns = data[0];
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::vector<int> widths = ColumnWidthsFromText(text, columns);
    FUZZ_CHECK(widths.size() <= columns);
    for (const int w : widths) FUZZ_CHECK(w >= 1 && w <= 2000);
    FUZZ_CHECK(ColumnWidthsFromText(ColumnWidthsText(widths), columns) == widths);
    return 0;
}
