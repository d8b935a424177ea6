// The panels' logging-memory parser on images of any content and size, with the page rules of
// both panels and the local-time flag, counting and then filling the records.
//
// Input: byte 0 the panel's variant (0 ZT645, 1 ZT647, 2 ZT643v3: its value modulo 3) and the
// local-time flag (bit 2); the rest is the image.
//
// Checked: the filling pass keeps at most what the counting pass counted, every record's logged
// and invalid bytes are 0 or 1, the records are in time order and none lies more than 30 min
// after now; the next page named is a page of the image.
#include <cstdint>
#include <vector>

#include "ahex/panel.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const auto variant = panel_log_variant(data[0] % 3);
    const bool local = (data[0] & 4) != 0;
    // Exact-size copy: the sanitizer catches a read past the image.
    const std::vector<uint8_t> image(data + 1, data + size);
    const uint32_t now = 1000000000;
    const uint32_t count =
        panel_log_parse(image.data(), image.size(), variant, local, now, nullptr, nullptr);
    FUZZ_CHECK(count <= image.size());
    std::vector<panel_log_record_t> records(count + 1);
    uint16_t next_page = 0xFFFF;
    const uint32_t kept = panel_log_parse(image.data(), image.size(), variant, local, now,
                                          records.data(), &next_page);
    FUZZ_CHECK(kept <= count);
    for (uint32_t i = 0; i < kept; i++) {
        const panel_log_record_t &r = records[i];
        FUZZ_CHECK(r.t1_logged <= 1 && r.t2_logged <= 1 && r.p_logged <= 1 && r.rh_logged <= 1);
        FUZZ_CHECK(r.t1_invalid <= 1 && r.t2_invalid <= 1 && r.p_invalid <= 1 && r.rh_invalid <= 1);
        FUZZ_CHECK(r.time <= now || r.time - now <= 1800);
        if (i > 0) FUZZ_CHECK(records[i - 1].time <= r.time);
    }
    FUZZ_CHECK(next_page == 0xFFFF || size_t(next_page) * 256 < image.size());
    return 0;
}
