#include "zt426/zt426_comm.h"

#include "common/comm/comm.h"
#include "common/sys/error.h"

namespace {

enum : int { st_hunt = 0, st_footer = 6, st_data = 7 };

} // namespace

int zt426_comm_rx(zt620_comm_t *c, zt620_packet_t *p, uint32_t timeout_ms) {
    zt620_packet_clear(p);
    uint8_t h[ZT620_HEADER_SIZE] = {};
    int state = st_hunt;
    int noted = 0;
    uint32_t noise = 0, total = 0, got = 0;
    // Every pass takes one byte, and ZT426_RECEIVE_MAX bytes end the receive.
    for (;;) {
        uint8_t b = 0;
        uint32_t n = 1;
        int r = comm_device_read(c->comm, &n, &b, timeout_ms);
        if (r == 0 && n != 1) r = SYS_ERROR_TIMEOUT;
        if (r == 0 && ++total > ZT426_RECEIVE_MAX) r = SYS_ERROR_INVALID_DATA;
        if (r != 0) {
            zt620_packet_free(p);
            return noted != 0 ? noted : r;
        }
        if (state == st_hunt) {
            if (b == ZT620_START) {
                h[0] = b;
                state = 1;
            } else if (++noise > ZT426_NOISE_MAX) {
                zt620_packet_free(p);
                return SYS_ERROR_INVALID_DATA;
            }
        } else if (state < st_footer) {
            h[state++] = b;
        } else if (state == st_footer) {
            h[st_footer] = b;
            zt620_packet_header(p, h);
            const bool good = p->start == ZT620_START && p->footer == ZT620_FOOTER &&
                              p->address == 0 &&
                              uint8_t(p->command + h[3] + h[4] + p->control) == 0;
            if (!good)
                noted = SYS_ERROR_INVALID_DATA;
            else
                noted = zt620_packet_create(c, p, p->address, p->command, p->size, nullptr, 1);
            if (p->size == 0) {
                if (noted != 0) zt620_packet_free(p);
                return noted;
            }
            state = st_data;
        } else {
            // A refused packet's data are counted, not kept.
            if (noted == 0) p->data[got] = b;
            if (++got == p->size) {
                if (noted != 0) zt620_packet_free(p);
                return noted;
            }
        }
    }
}
