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
#include "zt426/zt426_comm.h"

namespace {

const uint8_t *g_in = nullptr;
size_t g_left = 0;

int fuzz_zt426_read(void *, uint32_t *length, void *buf, uint32_t, comm_param *) {
    const uint32_t n = *length < g_left ? *length : uint32_t(g_left);
    if (n != 0) memcpy(buf, g_in, n);
    g_in += n;
    g_left -= n;
    const bool full = n == *length;
    *length = n;
    return full ? 0 : SYS_ERROR_TIMEOUT;
}
int fuzz_zt426_write(void *, uint32_t *, const void *, uint32_t, comm_param *) {
    return 0;
}
int fuzz_zt426_flush(void *, comm_param *) {
    return 0;
}
int fuzz_zt426_control(void *, uint32_t, uint32_t, void *) {
    return COMM_E_NOT_IMPLEMENTED;
}

const comm_transport_t fuzz_zt426_transport = {
    .prefix = "fuzzzt426:",
    .read_ex = fuzz_zt426_read,
    .write_ex = fuzz_zt426_write,
    .flush = fuzz_zt426_flush,
    .control = fuzz_zt426_control,
};

comm_device_t *fuzz_zt426_channel() {
    static comm_device_t dev;
    static bool ready = false;
    if (!ready) {
        comm_device_library_init();
        comm_device_register_transport(&fuzz_zt426_transport);
        comm_device_init(&dev);
        FUZZ_CHECK(comm_device_create(&dev, "fuzzzt426:x") == 0);
        FUZZ_CHECK(comm_device_open(&dev, "fuzzzt426:x", 0) == 0);
        ready = true;
    }
    return &dev;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    g_in = data;
    g_left = size;
    zt620_comm_t c;
    c.comm = fuzz_zt426_channel();
    for (;;) {
        const size_t before = g_left;
        zt620_packet_t p;
        const int r = zt426_comm_rx(&c, &p, 100);
        FUZZ_CHECK(r == 0 || r == SYS_ERROR_INVALID_DATA || r == SYS_ERROR_NOT_ENOUGH_MEMORY ||
                   r == SYS_ERROR_TIMEOUT);
        if (r == SYS_ERROR_TIMEOUT) break;
        FUZZ_CHECK(g_left < before);
        if (r != 0) continue;
        FUZZ_CHECK(p.start == ZT620_START && p.footer == ZT620_FOOTER && p.address == 0);
        FUZZ_CHECK(zt620_control(0, p.command, p.size) == p.control);
        FUZZ_CHECK(p.size == 0 || p.data != nullptr);
        FUZZ_CHECK(before - g_left >= size_t(ZT620_HEADER_SIZE) + p.size);
        volatile uint8_t sum = zt620_sum(p.data, p.size); // every data byte can be read
        (void)sum;
        zt620_packet_free(&p);
    }
    return 0;
}
