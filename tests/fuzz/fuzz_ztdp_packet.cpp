// The ztdp packet readers (packet check, option and item search, numbers, version records)
// and the connection's sorting of a received packet, as the receive thread meets them on what
// a device sent.
//
// Input: the packet itself, copied to a buffer of exactly its size.
//
// Checked: every pointer a reader gives lies inside the packet with its length; an accepted
// packet has the length its header states and a payload that ends inside it; an accepted
// packet without a check option and without the reserved bits is rebuilt byte for byte from
// its options and payload by the builders; the connection takes only accepted answers into
// its answer queue and never lets a sub-channel buffer pass its size.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz.h"
#include "ztdp/ztdp_conn.h"
#include "ztdp/ztdp_packet.h"

namespace {

bool fuzz_ztdp_inside(const uint8_t *base, uint32_t size, const uint8_t *p, uint32_t n) {
    return p >= base && n <= size && uint32_t(p - base) <= size - n;
}

ztdp_t *fuzz_ztdp_connection() {
    static ztdp_t *connection = [] {
        ztdp_t *c = nullptr;
        ztdp_create(&c, 2);
        return c;
    }();
    return connection;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(buffer.get(), data, size);
    const uint8_t *packet = buffer.get();
    const uint32_t length = uint32_t(size);

    const uint8_t *payload = nullptr;
    uint32_t payload_length = 0;
    const bool ok = ztdp_check_packet(packet, length, &payload, &payload_length);
    if (ok) {
        FUZZ_CHECK(length >= ZTDP_PACKET_MIN && length <= ZTDP_PACKET_MAX);
        FUZZ_CHECK(ztdp_packet_length(packet) == length);
        FUZZ_CHECK(payload_length == 0 ? payload == nullptr
                                       : fuzz_ztdp_inside(packet, length, payload, payload_length));
    }

    for (uint8_t tag : {uint8_t(4), uint8_t(12), uint8_t(13), uint8_t(15), uint8_t(200)}) {
        const uint8_t *value = nullptr;
        uint32_t n = 0;
        if (ztdp_find_option(packet, length, tag, &value, &n))
            FUZZ_CHECK(fuzz_ztdp_inside(packet, length, value, n));
    }
    for (int peer = 0; peer < 2; ++peer) {
        for (uint8_t id : {uint8_t(5), uint8_t(8), uint8_t(12), uint8_t(20), uint8_t(37)}) {
            const uint8_t *value = nullptr;
            uint32_t n = 0;
            if (ztdp_find_id(packet, length, peer, id, &value, &n)) {
                FUZZ_CHECK(fuzz_ztdp_inside(packet, length, value, n));
                uint32_t number = 0;
                FUZZ_CHECK(ztdp_get_uint(value, n, &number) == (n == 1 || n == 2 || n == 4));
                ztdp_version_t version;
                if (ztdp_version_from_item(&version, value, n)) {
                    char text[40];
                    FUZZ_CHECK(ztdp_format_version(text, sizeof text, &version) == 0);
                }
            }
        }
    }
    if (ok && payload_length != 0) {
        const uint8_t *value = nullptr;
        uint32_t n = 0;
        if (ztdp_find_item(payload, payload_length, 9, &value, &n))
            FUZZ_CHECK(fuzz_ztdp_inside(payload, payload_length, value, n));
    }

    // Rebuilt from its parts by the builders.
    if (ok && (packet[0] & 0x30) == 0 && !ztdp_find_option(packet, length, 12, nullptr, nullptr)) {
        uint8_t rebuilt[ZTDP_PACKET_MAX];
        FUZZ_CHECK(ztdp_packet_init(rebuilt, sizeof rebuilt, ztdp_packet_mode(packet),
                                    ztdp_packet_type(packet)) == 0);
        uint32_t pos = 4;
        while (packet[pos] != 0) {
            FUZZ_CHECK(ztdp_add_option(rebuilt, sizeof rebuilt, packet[pos], packet + pos + 2,
                                       packet[pos + 1]) == 0);
            pos += 2 + packet[pos + 1];
        }
        FUZZ_CHECK(ztdp_add_data(rebuilt, sizeof rebuilt, payload, payload_length) == 0);
        FUZZ_CHECK(ztdp_packet_length(rebuilt) == length);
        FUZZ_CHECK(std::memcmp(rebuilt, packet, length) == 0);
    }

    // The receive thread's sorting.
    ztdp_t *c = fuzz_ztdp_connection();
    if (c != nullptr) {
        ztdp_process_packet(c, packet, length);
        uint32_t queued = 0;
        uint8_t item[ZTDP_PACKET_MAX];
        const bool answered = object_fifo_get(&c->answer_queue, item, &queued, 0) == 0;
        FUZZ_CHECK(!answered || (ok && queued == length &&
                                 (ztdp_packet_mode(packet) == ZTDP_MODE_ANSWER ||
                                  ztdp_packet_mode(packet) == ZTDP_MODE_NEGATIVE)));
        for (uint32_t i = 0; i < c->subchannel_count; ++i) {
            FUZZ_CHECK(c->subchannels[i].count <= ZTDP_SUBCHANNEL_SIZE);
            ztdp_subchannel_reset(c, i);
        }
    }
    return 0;
}
