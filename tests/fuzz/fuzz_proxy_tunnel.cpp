// The relay tunnel's check of a packet the relay sent, as the "proxy:" transport's receive
// thread meets it.
//
// Input: the last greeting's sequence number (1 byte), then the packet, copied to a buffer of
// exactly its size.
//
// Checked: a delivered payload lies inside the packet and only data packets deliver; a refused
// packet delivers nothing; the status is one of the tunnel states.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz.h"
#include "ztdp/ztdp_packet.h"
#include "ztdp/ztdp_proxy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    uint32_t sequence = data[0];
    size_t length = size - 1;
    std::unique_ptr<uint8_t[]> packet(new uint8_t[length == 0 ? 1 : length]);
    if (length != 0) memcpy(packet.get(), data + 1, length);
    const uint8_t tunnel[4] = {0, 0, 0, 7};
    int status = -1;
    const uint8_t *payload = nullptr;
    uint32_t payload_length = 0;
    int r = comm_proxy_check_packet(packet.get(), uint32_t(length), tunnel, sequence, &status,
                                    &payload, &payload_length);
    FUZZ_CHECK(r == 0 || r == 13);
    FUZZ_CHECK(status == -1 || status == 0 || status == COMM_PROXY_STATUS_REFUSED ||
               status == COMM_PROXY_STATUS_ERROR);
    if (payload != nullptr) {
        FUZZ_CHECK(r == 0);
        FUZZ_CHECK(ztdp_packet_mode(packet.get()) == 2 && ztdp_packet_type(packet.get()) == 18);
        FUZZ_CHECK(payload > packet.get() && payload_length > 0 &&
                   size_t(payload - packet.get()) + payload_length <= length);
    }
    return 0;
}
