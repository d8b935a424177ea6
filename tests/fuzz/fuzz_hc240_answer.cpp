// The HERAcell 240 answers as the driver reads them: any bytes, checked and decoded as each of
// the five blocks.
//
// Checked: a decode succeeds only for an answer of the block's length; the status texts stay
// terminated within their fields; the invalid flags are 0 or 1; nothing is read past the bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "heracell/hc240.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<uint8_t> answer(data, data + size); // exact size for the sanitizer
    if (!answer.empty()) (void)hc240_answer_check(answer.data(), answer.size());
    static const size_t lengths[] = {47, 37, 29, 29, 21};
    for (unsigned block = 0; block < 5; ++block) {
        hc240_data_t d;
        std::memset(&d, 0, sizeof d);
        const int r = hc240_block_decode(block, answer.data(), answer.size(), &d);
        if (r == 0) FUZZ_CHECK(answer.size() == lengths[block]);
        for (const auto &text : d.status_text) FUZZ_CHECK(std::memchr(text, '\0', sizeof text) != nullptr);
        for (uint8_t f : d.temperature_invalid) FUZZ_CHECK(f <= 1);
        FUZZ_CHECK(d.water_invalid <= 1 && d.co2_invalid[0] <= 1 && d.o2_invalid[1] <= 1);
    }
    return 0;
}
