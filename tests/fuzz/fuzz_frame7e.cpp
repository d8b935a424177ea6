// The 0x7E frame receiver: bytes as a module line delivers them, in reads of varying sizes
// (the read-ahead), until the line goes quiet.
//
// Input: byte 0 is the largest read the line hands over at once (0: one byte per read, as a
// serial port without read-ahead); the rest is what the line delivers.
//
// Checked: results are 0, 13 or the line's time-out; a good frame's header and data add up to
// 0; its wire image, fed back, gives the same frame; every receive takes at least one byte, so
// the loop ends.
#include <cstdint>
#include <cstring>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "fuzz.h"
#include "fuzz_channel.h"
#include "zt7e/frame7e.h"

namespace {

uint32_t g_chunk = 1;

int fuzz_frame7e_read_some(void *, uint32_t least, uint32_t *length, void *buf, uint32_t) {
    if (fuzz::channel_in.left < least) {
        *length = 0;
        return SYS_ERROR_TIMEOUT;
    }
    uint32_t n = *length < g_chunk ? *length : g_chunk;
    if (n < least) n = least;
    if (n > fuzz::channel_in.left) n = uint32_t(fuzz::channel_in.left);
    memcpy(buf, fuzz::channel_in.at, n);
    fuzz::channel_in.at += n;
    fuzz::channel_in.left -= n;
    *length = n;
    return 0;
}

const comm_transport_t fuzz_frame7e_whole = {
    .prefix = "fuzz7e:",
    .read_ex = fuzz::channel_read,
    .write_ex = fuzz::channel_write,
    .flush = fuzz::channel_flush,
    .read_some = fuzz_frame7e_read_some,
    .control = fuzz::channel_control,
};
const comm_transport_t fuzz_frame7e_bytes = {
    .prefix = "fuzz7e1:",
    .read_ex = fuzz::channel_read,
    .write_ex = fuzz::channel_write,
    .flush = fuzz::channel_flush,
    .control = fuzz::channel_control,
};

comm_device_t *fuzz_frame7e_channel(bool ahead) {
    static comm_device_t whole, bytes;
    static bool ready = false;
    if (!ready) {
        comm_device_library_init();
        comm_device_register_transport(&fuzz_frame7e_whole);
        comm_device_register_transport(&fuzz_frame7e_bytes);
        comm_device_init(&whole);
        comm_device_init(&bytes);
        FUZZ_CHECK(comm_device_create(&whole, "fuzz7e:x") == 0 &&
                   comm_device_open(&whole, "fuzz7e:x", 0) == 0);
        FUZZ_CHECK(comm_device_create(&bytes, "fuzz7e1:x") == 0 &&
                   comm_device_open(&bytes, "fuzz7e1:x", 0) == 0);
        ready = true;
    }
    return ahead ? &whole : &bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const uint8_t chunk = in.u8();
    g_chunk = chunk == 0 ? 1 : chunk;
    fuzz::channel_in.at = in.data();
    fuzz::channel_in.left = in.left();

    frame7e_t state;
    frame7e_init(&state, fuzz_frame7e_channel(chunk != 0));
    size_t receives = 0;
    for (;;) {
        const size_t before = fuzz::channel_in.left + (state.ahead_end - state.ahead_at);
        frame7e_frame_t frame;
        const int r = frame7e_receive(&state, &frame, 100);
        FUZZ_CHECK(r == 0 || r == SYS_ERROR_INVALID_DATA || r == SYS_ERROR_TIMEOUT);
        if (r == SYS_ERROR_TIMEOUT) break;
        FUZZ_CHECK(fuzz::channel_in.left + (state.ahead_end - state.ahead_at) < before);
        FUZZ_CHECK(++receives <= size);
        if (r != 0) continue;
        uint8_t sum = 0;
        const uint32_t total = FRAME7E_HEADER_SIZE + frame7e_length(&frame);
        for (uint32_t i = 0; i < total; i++)
            sum = uint8_t(sum + frame.bytes[i]);
        FUZZ_CHECK(sum == 0);
        // The image of the frame, fed back, is the same frame.
        frame7e_frame_t copy = frame;
        uint8_t wire[FRAME7E_WIRE_MAX];
        const uint32_t n = frame7e_image(&copy, wire);
        FUZZ_CHECK(n <= FRAME7E_WIRE_MAX);
        frame7e_t again;
        frame7e_init(&again, nullptr);
        frame7e_frame_t back;
        int s = FRAME7E_RX_MORE;
        for (uint32_t i = 0; i < n; i++) {
            s = frame7e_rx_state(&again, &back, wire[i]);
            FUZZ_CHECK(s == FRAME7E_RX_MORE || i + 1 == n);
        }
        FUZZ_CHECK(s == FRAME7E_RX_DONE);
        FUZZ_CHECK(memcmp(back.bytes, frame.bytes, total) == 0);
    }
    frame7e_close(&state);
    return 0;
}
