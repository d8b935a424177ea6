// The logger-page decoder of the radio nodes, on pages as read from a node's memory.
//
// Input: one byte (bit 0: new firmware), then the page; shorter pages are padded with zeros as
// the driver's page buffer is, longer input is cut at the page size.
//
// Checked: an accepted page's records fit its 120 record bytes, its records are dated at or
// after the first one, and reading each stays inside the page (exact-size copy).
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz.h"
#include "radio/radio_frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    const bool new_firmware = (data[0] & 1) != 0;
    std::vector<uint8_t> page(RADIO_PAGE_SIZE, 0);
    std::copy(data + 1, data + std::min<size_t>(size, RADIO_PAGE_SIZE + 1), page.begin());
    radio_page_t p{};
    if (radio_page_decode(page.data(), new_firmware, &p) != 0) return 0;
    if (!p.in_use) {
        FUZZ_CHECK(p.count == 0);
        return 0;
    }
    FUZZ_CHECK(uint32_t{p.count} * (p.humidity ? 4u : 2u) <= RADIO_PAGE_RECORD_BYTES);
    for (uint32_t i = 0; i < p.count; ++i) {
        uint32_t t = 0;
        int16_t temperature = 0, humidity = 0;
        radio_page_record(page.data(), &p, i, &t, &temperature, &humidity);
        FUZZ_CHECK(t >= p.first);
        if (!p.humidity) FUZZ_CHECK(humidity == 0);
    }
    return 0;
}
