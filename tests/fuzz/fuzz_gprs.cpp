// The GPRS server's frame check and matching (vqxs_gprs_frame_dispatch) and the receive log
// line (vqxs_gprs_hex), as a server's frame reader uses them on what a sender put in a
// datagram or a connection.
//
// Input: the frame itself, copied to a buffer of exactly its size. Two descriptors are
// registered: type 64 with serial number 0x1234, and type 65 with 0x0BAD (never matched).
//
// Checked: the result is one of the three the function gives; a frame is handed over only
// when it is long enough, carries the markers and the serial number of the type-64
// descriptor, and then whole (same bytes, same length); the hex text fits its buffer and has
// three characters per byte less the last blank.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "base/gprs.h"
#include "base/status.h"
#include "fuzz.h"

namespace {

struct fuzz_gprs_seen {
    int calls = 0;
    uint32_t length = 0;
    const uint8_t *frame = nullptr;
};

void fuzz_gprs_callback(void *user, uint32_t length, const uint8_t *frame) {
    auto *seen = static_cast<fuzz_gprs_seen *>(user);
    seen->calls++;
    seen->length = length;
    seen->frame = frame;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > VQXS_GPRS_FRAME_MAX) return 0; // a reader never hands over more
    std::unique_ptr<uint8_t[]> frame(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(frame.get(), data, size);
    uint32_t length = static_cast<uint32_t>(size);

    fuzz_gprs_seen seen, never;
    vqxs_gprs_device_t devices[2] = {};
    devices[0].callback = fuzz_gprs_callback;
    devices[0].user = &never;
    devices[0].device_type = 65;
    devices[0].serial_number = 0x0BAD;
    devices[1].callback = fuzz_gprs_callback;
    devices[1].user = &seen;
    devices[1].device_type = VQXS_GPRS_DEVICE_TYPE;
    devices[1].serial_number = 0x1234;

    int rc = vqxs_gprs_frame_dispatch(devices, 2, length, size ? frame.get() : nullptr);
    FUZZ_CHECK(rc == 0 || rc == VQXS_E_DEVICE_DATA || rc == VQXS_E_INVALID_DEVICE);
    FUZZ_CHECK(never.calls == 0);
    bool valid = size >= VQXS_GPRS_FRAME_MIN && data[0] == 2 && data[7] == 7 && data[8] == 7;
    FUZZ_CHECK((rc == VQXS_E_DEVICE_DATA) == !valid);
    bool ours = valid && data[9] == 0x12 && data[10] == 0x34;
    FUZZ_CHECK((rc == 0) == ours);
    FUZZ_CHECK(seen.calls == (ours ? 1 : 0));
    if (ours) FUZZ_CHECK(seen.length == length && seen.frame == frame.get());

    std::string hex(size * 3 + 1, '\xff');
    vqxs_gprs_hex(frame.get(), length, hex.data(), hex.size());
    size_t n = std::strlen(hex.c_str());
    FUZZ_CHECK(n == (size ? size * 3 - 1 : 0));
    char small[8];
    vqxs_gprs_hex(frame.get(), length, small, sizeof small);
    FUZZ_CHECK(std::strlen(small) < sizeof small);
    FUZZ_CHECK(std::strncmp(small, hex.c_str(), std::strlen(small)) == 0);
    return 0;
}
