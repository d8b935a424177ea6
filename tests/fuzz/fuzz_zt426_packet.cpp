// The ZT426 packet receiver: bytes as the module's line delivers them, packet after packet,
// until the line goes quiet.
//
// Checked: results are 0, 13, 8 or the time-out; a packet taken has a good header and as many
// readable data bytes as it announces; every receive takes at least one byte, so the loop ends.
#include <cstdint>
#include <cstring>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "fuzz.h"
#include "fuzz_channel.h"
#include "zt426/zt426_comm.h"

namespace {

const comm_transport_t fuzz_zt426_transport = {
    .prefix = "fuzzzt426:",
    .read_ex = fuzz::channel_read,
    .write_ex = fuzz::channel_write,
    .flush = fuzz::channel_flush,
    .control = fuzz::channel_control,
};

comm_device_t *fuzz_zt426_channel() {
    static comm_device_t dev;
    static comm_device_t *const open =
        fuzz::open_channel(&dev, &fuzz_zt426_transport, "fuzzzt426:x", false);
    return open;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::channel_in.at = data;
    fuzz::channel_in.left = size;
    zt620_comm_t c;
    c.comm = fuzz_zt426_channel();
    for (;;) {
        const size_t before = fuzz::channel_in.left;
        zt620_packet_t p;
        const int r = zt426_comm_rx(&c, &p, 100);
        FUZZ_CHECK(r == 0 || r == SYS_ERROR_INVALID_DATA || r == SYS_ERROR_NOT_ENOUGH_MEMORY ||
                   r == SYS_ERROR_TIMEOUT);
        if (r == SYS_ERROR_TIMEOUT) break;
        FUZZ_CHECK(fuzz::channel_in.left < before);
        if (r != 0) continue;
        FUZZ_CHECK(p.start == ZT620_START && p.footer == ZT620_FOOTER && p.address == 0);
        FUZZ_CHECK(zt620_control(0, p.command, p.size) == p.control);
        FUZZ_CHECK(p.size == 0 || p.data != nullptr);
        FUZZ_CHECK(before - fuzz::channel_in.left >= size_t(ZT620_HEADER_SIZE) + p.size);
        volatile uint8_t sum = zt620_sum(p.data, p.size); // every data byte can be read
        (void)sum;
        zt620_packet_free(&p);
    }
    return 0;
}
