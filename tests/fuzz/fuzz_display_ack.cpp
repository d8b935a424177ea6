// The display boards' acknowledgements as the DWK (one and two boards) and MML16R drivers
// read them: any bytes, cut to the length each driver reads.
//
// Checked: a match only when the bytes are complete and begin with the expected text, and the
// check never reads past what was read.
#include <cstdint>
#include <cstring>
#include <vector>

#include "display/display.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const struct {
        uint32_t length;
        const char *expected;
    } acks[] = {{4, "\\OK"}, {8, "\\A00\\OK"}, {3, "ACK"}, {2, "01"}};
    for (const auto &a : acks) {
        const uint32_t n = uint32_t(size < a.length ? size : a.length);
        std::vector<char> got(data, data + n); // exact size: a read past it is caught
        const bool ok = display_ack_ok(got.data(), n, a.length, a.expected);
        const bool expect = n == a.length && std::memcmp(got.data(), a.expected, std::strlen(a.expected)) == 0;
        FUZZ_CHECK(ok == expect);
    }
    return 0;
}
