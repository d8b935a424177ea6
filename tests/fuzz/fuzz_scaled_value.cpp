// The scaled-value field of the settings dialogs reading what a user typed.
//
// Input: the decimals (first byte, 0-9), the decimal separator (second byte), then the text.
// A number that fits reads back from its own shown text as the same value; one that does not
// fit leaves the value untouched.
#include <cstdint>
#include <string>

#include "controls/value_edit.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    scaled_value_descriptor d;
    d.decimals = data[0] % 10;
    const char separator = static_cast<char>(data[1]);
    if (separator >= '0' && separator <= '9') return 0;
    const std::string text(reinterpret_cast<const char *>(data + 2), size - 2);
    d.value = 12345;
    if (!d.Parse(text, separator)) {
        FUZZ_CHECK(d.value == 12345);
        return 0;
    }
    const int32_t value = d.value;
    const std::string shown = d.Format(value, separator);
    FUZZ_CHECK(static_cast<int>(shown.size()) <= 12);
    scaled_value_descriptor again = d;
    FUZZ_CHECK(again.Parse(shown, separator));
    // '-' is no separator: a negative number's sign is read as the sign.
    if (separator != '-') FUZZ_CHECK(again.value == value);
    return 0;
}
