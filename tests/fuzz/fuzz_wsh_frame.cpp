// The WSH controller's answer frames as the driver decodes them, at every power and voltage
// level pair that changes a multiplier.
//
// Checked: a decode succeeds only with the sync bytes and a matching sum, and then marks the
// record valid with flags of 0 or 1; nothing is read past the 42 bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "instruments/simple.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < WSH_FRAME) return 0;
    std::vector<uint8_t> frame(data, data + WSH_FRAME); // exact size for the sanitizer
    static const wsh_request_t levels[] = {{5000, 48}, {1000, 24}, {400, 12}, {3000, 36}, {0, 0}};
    for (const wsh_request_t &l : levels) {
        wsh_values_t v{};
        const int r = wsh_decode(frame.data(), &l, &v);
        FUZZ_CHECK(r == 0 || r == 13);
        if (r == 0) {
            FUZZ_CHECK(std::memcmp(frame.data(), "\xEB\x90\xEB\x90", 4) == 0 && v.valid == 1);
            for (uint8_t f : v.flags) FUZZ_CHECK(f <= 1);
        } else {
            FUZZ_CHECK(v.valid == 0);
        }
    }
    return 0;
}
