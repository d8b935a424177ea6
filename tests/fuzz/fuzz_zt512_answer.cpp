// The ZT512 logger's answers as a logger (or anyone reaching its server path) sends them:
// register answers and the status block, memory pages and the records made of them, the
// settings echoes (address, name, configuration words) and the version answer.
//
// Input: byte 0 chooses the reader; the rest is the answer's payload (a memory image for the
// page decoder, padded with zeros to its 64 KiB), or a whole packet for the driver's decoder.
//
// Checked: a register answer is taken only with the length its count gives; records come out
// in rising time, later than the time they started from; texts stay terminated in their fields.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "ztdp/zt512.h"
#include "ztdp/zt512_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > ZT512_IMAGE_SIZE + 1) return 0;
    const uint8_t *body = data + 1;
    const uint32_t length = uint32_t(size - 1);
    switch (data[0] % 6) {
    case 0: {
        uint16_t r[ZT512_REGISTERS] = {};
        uint64_t received = 0;
        int rc = zt512_registers_decode(body, length, r, &received);
        if (rc == 0) FUZZ_CHECK(length == 2u * body[1] + 2u);
        zt512_status_t s;
        zt512_status_from_registers(r, received, &s);
        FUZZ_CHECK(s.recent_count <= ZT512_RECENT_WORDS / 2);
        uint32_t previous = 0;
        std::vector<zt512_record_t> out;
        zt512_recent_decode(&s, &previous, &out);
        for (size_t i = 1; i < out.size(); ++i) FUZZ_CHECK(out[i].time > out[i - 1].time);
        break;
    }
    case 1: {
        std::vector<uint8_t> image(ZT512_IMAGE_SIZE, 0);
        std::memcpy(image.data(), body, length);
        zt512_status_t s{};
        s.second_channel = length > 0 ? body[0] & 1 : 0;
        uint32_t start = ZT512_EPOCH, previous = start, pages = 0;
        std::vector<zt512_record_t> out;
        uint16_t oldest = length > 2 ? uint16_t(body[1] | (body[2] << 8)) : 4;
        zt512_pages_decode(image.data(), oldest, &s, &previous, &out, &pages);
        uint32_t last = start;
        for (const auto &r : out) {
            FUZZ_CHECK(r.time > last);
            last = r.time;
        }
        FUZZ_CHECK(pages <= ZT512_RING_PAGES);
        break;
    }
    case 2: {
        uint8_t in[32] = {};
        std::memcpy(in, body, length < 32 ? length : 32);
        char a1[ZT512_ADDRESS1_SIZE], a2[ZT512_ADDRESS2_SIZE], name[ZT512_NAME_SIZE];
        if (zt512_address_decode(in, a1, a2) == 0) {
            FUZZ_CHECK(std::memchr(a1, 0, sizeof a1) != nullptr);
            FUZZ_CHECK(std::memchr(a2, 0, sizeof a2) != nullptr);
        }
        zt512_name_decode(in, name);
        FUZZ_CHECK(std::memchr(name, 0, sizeof name) != nullptr);
        break;
    }
    case 3: {
        uint16_t number = 0;
        zt512_version_decode(body, length, &number);
        break;
    }
    case 5: {
        // A whole packet as the receive hands it over: byte 1 the command's type (0: a
        // report), byte 2 whether the contact is open, then the packet; the sent payload is
        // the packet's own first bytes.
        if (length < 2) break;
        zt512_ctx_t ctx;
        ctx.mode = (body[1] & 2) ? ZTLOG_MODE_UDPS : ZTLOG_MODE_INCOMING;
        zt512_client_t client;
        client.contact_open = body[1] & 1;
        uint8_t type = body[0] ? uint8_t(128 + body[0] % 10) : 0;
        const uint8_t *packet = body + 2;
        uint32_t n = length - 2;
        zt512_decode_packet(&ctx, &client, packet, n, type, packet, n < 8 ? n : 8);
        FUZZ_CHECK(client.image.empty() || client.image.size() == ZT512_IMAGE_SIZE);
        FUZZ_CHECK(std::memchr(client.data.name, 0, sizeof client.data.name) != nullptr);
        break;
    }
    default: {
        if (length < ZT512_CONFIG_WORDS) break;
        zt512_status_t s{};
        s.t_present = body[0] & 1;
        zt512_config_decode(body, &s);
        break;
    }
    }
    return 0;
}
