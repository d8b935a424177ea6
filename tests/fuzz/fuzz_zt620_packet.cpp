// The ZT620 bus receiver and query: packets as a controller line delivers them, through the
// acknowledge handshake, the three data modes, multi-packet answers and the common requests
// that read answers (boot identification with its banners, clock, identification).
//
// Input: byte 0 chooses the operation (low 2 bits: 0 a query, 1 boot identification, 2 clock
// read, 3 identification) and the data mode of a query (bits 2-3, 3 read as 2); byte 1 the
// expected answer size of a query (255: any); byte 2 the attempts (1..3); byte 3 the request
// data size of a query (an announced request in the sum mode when not 0); the rest is what the
// channel delivers, in order, across the attempts.
//
// Checked: results are codes of the protocol; an answer taken is as large as asked (a
// multi-packet answer as large as announced) and every byte of it can be read; nothing leaks.
#include <cstdint>
#include <cstring>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "fuzz.h"
#include "fuzz_channel.h"
#include "zt620/zt620_comm.h"

namespace {

const comm_transport_t fuzz_zt620_transport = {
    .prefix = "fuzzzt620:",
    .read_ex = fuzz::channel_read,
    .write_ex = fuzz::channel_write,
    .flush = fuzz::channel_flush,
    .control = fuzz::channel_control,
};

comm_device_t *fuzz_zt620_channel() {
    static comm_device_t dev;
    static comm_device_t *const open =
        fuzz::open_channel(&dev, &fuzz_zt620_transport, "fuzzzt620:x", true);
    return open;
}

bool known_result(int r) {
    return r == 0 || r == SYS_ERROR_INVALID_DATA || r == SYS_ERROR_TIMEOUT || r == SYS_ERROR_INVALID_PARAMETER ||
           r == SYS_ERROR_NOT_ENOUGH_MEMORY;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const uint8_t choice = in.u8();
    const uint8_t reply_choice = in.u8();
    const uint8_t attempts = in.u8();
    const uint8_t request_size = in.u8();
    fuzz::channel_in.at = in.data();
    fuzz::channel_in.left = in.left();

    zt620_comm_t c;
    c.comm = fuzz_zt620_channel();
    c.attempts = 1u + attempts % 3;
    c.address = 0x12;
    const int operation = choice & 3;
    if (operation == 0) {
        int mode = (choice >> 2) & 3;
        if (mode == 3) mode = ZT620_MODE_SUM;
        const int32_t reply_size = reply_choice == 255 ? -1 : reply_choice;
        uint8_t request[256];
        memset(request, 0x5A, sizeof request);
        zt620_packet_t reply;
        zt620_packet_clear(&reply);
        const int r = zt620_comm_query(&c, 0x41, request_size, request, 0x42, reply_size, &reply, 100, mode);
        FUZZ_CHECK(known_result(r));
        FUZZ_CHECK(c.last_ok == (r == 0 ? 1 : 0));
        if (r == 0) {
            if (reply.command != ZT620_CMD_MULTI && reply_size >= 0) FUZZ_CHECK(reply.size == uint32_t(reply_size));
            FUZZ_CHECK(reply.size == 0 || reply.data != nullptr);
            unsigned sum = 0;
            for (uint32_t i = 0; i < reply.size; i++) sum += reply.data[i];
            (void)sum;
            zt620_packet_free(&reply);
        }
        return 0;
    }
    sys_mutex_init(&c.lock);
    zt62x_ident_t id{};
    uint32_t when = 0;
    dev_driver_request_t q = operation == 1   ? dev_request_make<zt62x_boot_ident_request>(&id)
                             : operation == 2 ? dev_request_make<zt62x_clock_get_request>(&when)
                                              : dev_request_make<zt62x_ident_request>(&id);
    const int r = dev_zt62x_call(&c, &q);
    FUZZ_CHECK(known_result(r));
    if (r == 0 && operation == 2) FUZZ_CHECK(when != 0xFFFFFFFFu);
    if (r == 0 && operation == 3) {
        FUZZ_CHECK(id.app_state <= 2);
        FUZZ_CHECK(c.flash_version == 0 || id.app_state == 0);
    }
    sys_mutex_destroy(&c.lock);
    return 0;
}
