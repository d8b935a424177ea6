// The client device's reader of a site-data entry: {u32 size, current-data record} of a K480
// device on any bytes, at the version the first input byte chooses (0..7).
//
// Checked: the reader never fails without a code, never reads past the answer, and when it
// returns 0 the read position lies where the size field said the entry ends (or nothing was
// read); a version above the model's leaves state 19.
#include <cstdint>
#include <cstring>

#include "client/device.h"
#include "client/last_error.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const int32_t version = data[0] & 7;
    pbuf_t pb;
    pbuf_init(&pb);
    if (size > 1 && pbuf_assign(&pb, data + 1, static_cast<uint32_t>(size - 1)) != 0) return 0;
    pbuf_rewind(&pb);
    vqxc_server_t ch;
    vqxc_server_init(&ch, nullptr);
    {
        vqxc::device dev(nullptr, &ch, nullptr, "1", 1, "d", "K480");
        int rc = dev.update(version, 0, 0, &pb);
        FUZZ_CHECK(pb.cursor <= pb.length);
        if (rc == 0) {
            uint32_t n = 0;
            std::memcpy(&n, pb.data, 4);
            FUZZ_CHECK(pb.cursor == n);
            int32_t state = -1;
            dev.get_state(&state, nullptr);
            if (version > dev.record_version()) FUZZ_CHECK(state == VQXC_DEVICE_STATE_UNREADABLE);
        }
    }
    vqxc_server_destroy(&ch, nullptr);
    pbuf_free(&pb);
    return 0;
}
