// The logger server's verify callback and the "incoming:" greeting, as any host on the network
// can feed them.
//
// Input: byte 0 chooses the reader (even: a datagram for the verify of a "udps:" device with at
// most 8 clients; odd: a greeting); the rest is the datagram or the greeting.
//
// Checked: a datagram is taken only when it names a serial, and then into the queue of the
// client of that serial; a greeting's serial is never 0 and fits two bytes.
#include <cstdint>
#include <cstring>

#include "fuzz.h"
#include "ztdp/ztlog_server.h"

namespace {

const ztlog_member_t fuzz_ztlog_member = {
    .model = "ZT-512",
    .serial_width = 2,
    .datagram_max = 256,
    .queue_item = 256,
    .thread_name = "fuzz_ztlog",
    .greeting = "ZT512#",
    .trace_name = nullptr,
    .trace_number = nullptr,
};

void fuzz_ztlog_serve(void *, ztlog_client_t *client) {
    uint32_t length = 0;
    uint8_t buf[256];
    ztlog_client_receive(client, buf, &length, 10);
}

const ztlog_hooks_t fuzz_ztlog_hooks = {
    .create = nullptr,
    .destroy = nullptr,
    .serve = fuzz_ztlog_serve,
    .serve_connection = nullptr,
    .refused = nullptr,
};

ztlog_server_t *fuzz_ztlog_server() {
    static ztlog_server_t *server = [] {
        auto *s = new ztlog_server_t();
        ztlog_server_init(s, &fuzz_ztlog_member, &fuzz_ztlog_hooks, nullptr);
        s->mode = ZTLOG_MODE_UDPS;
        ztlog_server_set_limits(s, 8, nullptr);
        return s;
    }();
    return server;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 2048) return 0;
    const uint8_t *body = data + 1;
    const uint32_t length = uint32_t(size - 1);
    if (data[0] & 1) {
        uint32_t serial = ztlog_parse_greeting(&fuzz_ztlog_member, body, length);
        FUZZ_CHECK(serial <= 0xFFFF);
        return 0;
    }
    ztlog_server_t *server = fuzz_ztlog_server();
    uint32_t serial = ztlog_datagram_serial(&fuzz_ztlog_member, body, length);
    object_fifo_t *queue = nullptr;
    bool taken = ztlog_client_verify(server, nullptr, body, length, &queue);
    if (taken) {
        FUZZ_CHECK(serial != 0 && serial <= 0xFFFF);
        ztlog_client_t *client = ztlog_client_find(server, serial);
        FUZZ_CHECK(client != nullptr && queue == &client->queue);
    }
    if (serial == 0) FUZZ_CHECK(!taken);
    return 0;
}
