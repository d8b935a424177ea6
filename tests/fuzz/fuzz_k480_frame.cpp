// The K480 frame decoder (k480_frame_to_data) on frames as they come off the sensor bus or
// out of a module: any bytes, any length, parsed into a record that may already hold a reading
// (kind-9 channels accumulate, kind 33 keeps its latch).
//
// Input: one byte choosing the record's previous kind (its value modulo 35), then the frame.
// The frame is parsed twice: as given (bytes of any value) and with parity removed (bytes
// reduced to 6 bits, as the driver hands it over).
//
// Checked: false only with kind 1; the kind is always 1..33; a recognised reading formats into
// a frame of at most 61 bytes ending in CR that passes its own checksum check; the reading
// describes without reading outside its record.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "k480/k480_describe.h"
#include "k480/k480_frame.h"

namespace {

void k480_fuzz_parse(const std::vector<uint8_t> &frame, uint32_t previous_kind) {
    k480_data_t d;
    std::memset(&d, 0, sizeof d);
    d.kind = previous_kind;
    // Exact-size copy: the sanitizer catches a read past the frame.
    std::vector<uint8_t> exact(frame);
    const bool ok = k480_frame_to_data(exact.data(), exact.size(), &d);
    if (!ok) FUZZ_CHECK(d.kind == K480_KIND_UNKNOWN);
    FUZZ_CHECK(d.kind >= K480_KIND_UNKNOWN && d.kind <= K480_KIND_LAST);
    if (d.kind >= K480_KIND_FIRST) {
        uint8_t out[K480_FRAME_MAX + 1];
        out[K480_FRAME_MAX] = 0xA5;
        const size_t n = k480_data_to_frame(&d, out);
        FUZZ_CHECK(n >= 12 && n <= K480_FRAME_MAX);
        FUZZ_CHECK(out[K480_FRAME_MAX] == 0xA5);
        FUZZ_CHECK(out[0] == 0x00 && out[n - 1] == K480_CR);
        if (out[1] == 0x01) FUZZ_CHECK(k480_checksum_ok(out, n));
    }
    k480_description_t desc;
    std::memset(&desc, 0, sizeof desc);
    FUZZ_CHECK(k480_describe(&desc, &d, false));
    FUZZ_CHECK(desc.count <= 8);
    FUZZ_CHECK(!k480_describe(&desc, &d, true));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const uint32_t previous = data[0] % 35;
    std::vector<uint8_t> frame(data + 1, data + size);
    if (!frame.empty()) (void)k480_checksum_ok(frame.data(), frame.size());
    k480_fuzz_parse(frame, previous);
    for (size_t i = 1; i < frame.size(); ++i) frame[i] &= 0x3F;
    k480_fuzz_parse(frame, previous);
    return 0;
}
