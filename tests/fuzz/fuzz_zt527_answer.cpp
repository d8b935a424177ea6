// The ZT527 logger's answers as it (or anyone reaching its server path) sends them: register
// answers and reports into the status block, configuration echoes, and a memory image with the
// records made of it and of the recent values.
//
// Input: byte 0 chooses the reader; the rest is the payload (a register answer; for the pages
// a register answer's 148 bytes, then the memory image, padded with zeros to its 64 KiB; for
// the driver's decoder: the command's type, whether the contact is open, then a whole packet).
//
// Checked: a refused answer leaves the block as it was; records come out in rising time (a
// normal pass) and every value is in its kind's range or 0x7FFF.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "ztdp/zt527.h"
#include "ztdp/zt527_wire.h"

namespace {

void fuzz_zt527_check(const uint8_t *st, const std::vector<zt527_record_t> &out, bool rising) {
    for (size_t i = 0; i < out.size(); ++i) {
        if (rising && i > 0) FUZZ_CHECK(out[i].time > out[i - 1].time);
        for (int ch = 0; ch < ZT527_CHANNELS; ++ch) {
            int16_t v = out[i].values[ch];
            if (v != ZT527_INVALID) FUZZ_CHECK(zt527_validate(st[ZT527_ST_KINDS + ch], v) == v);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > ZT527_IMAGE_SIZE + 200) return 0;
    const uint8_t *body = data + 1;
    const uint32_t length = uint32_t(size - 1);
    uint8_t st[ZT527_STATUS_SIZE];
    std::memset(st, 0x5A, sizeof st);
    if (data[0] % 3 == 2) {
        if (length < 2) return 0;
        zt512_ctx_t ctx;
        ctx.model = &zt527_model;
        ctx.mode = (body[1] & 2) ? ZTLOG_MODE_UDPS : ZTLOG_MODE_INCOMING;
        zt512_client_t client;
        client.model = &zt527_model;
        if (zt527_model.create(&client) != 0) return 0;
        client.contact_open = body[1] & 1;
        uint8_t type = body[0] ? uint8_t(128 + body[0] % 10) : 0;
        const uint8_t *packet = body + 2;
        uint32_t n = length - 2;
        zt512_decode_packet(&ctx, &client, packet, n, type, packet, n < 48 ? n : 48);
        FUZZ_CHECK(std::memchr(client.data.name, 0, sizeof client.data.name) != nullptr);
        return 0;
    }
    if (data[0] % 3 == 0) {
        uint8_t before[ZT527_STATUS_SIZE];
        std::memcpy(before, st, sizeof st);
        if (zt527_registers_decode(body, length, st) != 0) {
            FUZZ_CHECK(std::memcmp(before, st, sizeof st) == 0);
            return 0;
        }
        FUZZ_CHECK(st[ZT527_ST_RECENT_COUNT] <= ZT527_RECENT_WORDS);
        FUZZ_CHECK(st[ZT527_ST_ACTIVE] <= ZT527_CHANNELS);
        uint32_t previous = 0;
        std::vector<zt527_record_t> out;
        zt527_recent_decode(st, &previous, &out);
        fuzz_zt527_check(st, out, true);
        if (length >= ZT527_CONFIG_WORDS) zt527_config_decode(body, st);
        return 0;
    }
    // A register answer of all 73 registers, then the image.
    const uint32_t answer = 2 + 2 * ZT527_REGISTERS;
    if (length < answer) return 0;
    std::vector<uint8_t> regs(body, body + answer);
    regs[0] = 0;
    regs[1] = ZT527_REGISTERS;
    if (zt527_registers_decode(regs.data(), answer, st) != 0) return 0;
    std::vector<uint8_t> image(ZT527_IMAGE_SIZE, 0);
    std::memcpy(image.data(), body + answer, length - answer);
    for (bool after_failure : {false, true}) {
        uint32_t previous = ZT527_EPOCH, pages = 0;
        std::vector<zt527_record_t> out;
        zt527_pages_decode(image.data(), st, after_failure, &previous, &out, &pages);
        fuzz_zt527_check(st, out, !after_failure);
        FUZZ_CHECK(pages <= ZT527_RING_PAGES);
    }
    return 0;
}
