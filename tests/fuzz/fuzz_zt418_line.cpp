// The ZT418 driver's line decoders: every line of the regulator (answers and the lines it sends
// on its own) into one cache, as the receive thread feeds them.
//
// Input: lines separated by LF (at most 1023 characters each); the first byte of the input is
// also the low byte of the register last requested.
//
// Checked: the event named is one of the 15 answer events or none; a rejected line leaves the
// time of the last line alone; the cache's flags stay 0 or 1; the variant is one of 0-4.
#include <cstdint>
#include <cstring>

#include "ahex/zt418.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static zt418_cache_t cache;
    memset(&cache, 0, sizeof cache);
    const uint32_t last_requested = size > 0 ? data[0] : 0;
    uint32_t now = 1;
    size_t start = 0;
    while (start < size) {
        const uint8_t *end = static_cast<const uint8_t *>(memchr(data + start, '\n', size - start));
        const size_t n = (end != nullptr ? size_t(end - data) : size) - start;
        ahex_answer_t a;
        a.length = uint32_t(n < AHEX_LINE_MAX ? n : AHEX_LINE_MAX);
        memcpy(a.text, data + start, a.length);
        a.text[a.length] = '\0';
        const uint32_t before = cache.last_line;
        int event = 99;
        const int r = zt418_decode_line(&cache, &a, last_requested, ++now, &event);
        FUZZ_CHECK(r == 0 || r == 13);
        FUZZ_CHECK(event >= -1 && event < int(ZT418_EV_STOP));
        if (r != 0) FUZZ_CHECK(cache.last_line == before && event == -1);
        FUZZ_CHECK(cache.ident.variant <= 4);
        FUZZ_CHECK(cache.measure.valid <= 1 && cache.status.valid0501 <= 1);
        for (int c = 0; c < 2; c++) {
            FUZZ_CHECK(cache.b0288.valid[c] <= 1 && cache.b0289.valid[c] <= 1);
            FUZZ_CHECK(cache.b028b.valid[c] <= 1);
        }
        start += n + 1;
    }
    return 0;
}
