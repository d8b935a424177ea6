// The graph settings' axis-range dialog reading a limit typed by the user.
//
// Input: the decimals (first byte, 0-9), the decimal separator (second byte), then the text.
// A text is read only when it is made of a leading "-", at most one separator and digits; the
// value read fits 32 bits and, written back as a plain integer, reads as itself.
#include <cstdint>
#include <string>

#include "fuzz.h"
#include "logdata/log_graph_axis_dialog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > 256) return 0;
    const int decimals = data[0] % 10;
    const char separator = static_cast<char>(data[1]);
    if (separator == '-' || (separator >= '0' && separator <= '9')) return 0;
    const std::string text(reinterpret_cast<const char *>(data) + 2, size - 2);
    int32_t value = 0;
    const bool ok = GraphAxisParseNumber(text, separator, decimals, &value);
    int separators = 0;
    bool well_formed = true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-' && i == 0) continue;
        if (c == separator) {
            well_formed = well_formed && ++separators == 1;
            continue;
        }
        well_formed = well_formed && c >= '0' && c <= '9';
    }
    if (!well_formed) FUZZ_CHECK(!ok);
    if (!ok) return 0;
    FUZZ_CHECK(value != INT32_MIN);
    int32_t again = 1;
    FUZZ_CHECK(GraphAxisParseNumber(std::to_string(value), separator, 0, &again));
    FUZZ_CHECK(again == value);
    return 0;
}
