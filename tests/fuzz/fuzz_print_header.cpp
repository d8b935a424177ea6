// The print header a recorder sends (device bytes): mode bytes, line breaks and Windows-1250
// characters decoded into characters with their print modes.
//
// Input: the device bytes. Every decoded character is one UTF-8 character or a line break;
// encoding what was decoded gives bytes without CR that decode and encode to themselves.
#include <cstdint>
#include <string>

#include "controls/print_header.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    const std::string bytes(reinterpret_cast<const char *>(data), size);
    const auto cells = print_header_decode(bytes);
    FUZZ_CHECK(cells.size() <= size);
    for (const auto &c : cells) {
        FUZZ_CHECK(!c.ch.empty() && c.ch.size() <= 3);
        FUZZ_CHECK(c.mode >= PRINT_NORMAL && c.mode <= PRINT_WIDE);
    }
    const std::string encoded = print_header_encode(cells);
    FUZZ_CHECK(encoded.find('\r') == std::string::npos);
    FUZZ_CHECK(print_header_encode(print_header_decode(encoded)) == encoded);
    return 0;
}
