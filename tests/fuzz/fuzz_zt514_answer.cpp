// The ZT514 GSM logger's answers as it (or anyone reaching its server path) sends them: whole
// packets through the driver's decoder (status, clock, clear, GSM mode, write echoes, pages,
// page pairs, SMS and operator-code texts), the verify callback's checks of a datagram, and a
// status with a memory image decoded into samples.
//
// Input: byte 0 chooses the reader. 0: the verify's serial of a datagram (the rest). 1: the
// decoder: the command's type, a flags byte (bit 0 contact open, bit 1 direct line), the
// length of what was sent (at most 64), what was sent, then the packet. 2: a status answer of
// 2 + 2 x 72 bytes, then the memory image (padded with zeros to its 64 KiB).
//
// Checked: a refused answer leaves the record as it was; texts stay terminated; samples come
// out in rising time.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "ztdp/zt514.h"
#include "ztdp/zt514_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > ZT514_IMAGE_SIZE + 300) return 0;
    const uint8_t *body = data + 1;
    const uint32_t length = uint32_t(size - 1);
    switch (data[0] % 3) {
    case 0: {
        uint32_t serial = ztlog_datagram_serial(&zt514_member, body, length);
        FUZZ_CHECK(serial <= 0xFFFF);
        if (serial != 0) FUZZ_CHECK(length <= zt514_member.datagram_max);
        return 0;
    }
    case 1: {
        if (length < 3) return 0;
        zt514_ctx_t ctx;
        ctx.mode = (body[1] & 2) ? ZTLOG_MODE_DIRECT : ZTLOG_MODE_UDPS;
        ctx.server.mode = ctx.mode;
        if (ztlog_server_init(&ctx.server, &zt514_member, nullptr, &ctx) != 0) return 0;
        ztlog_client_t link;
        zt514_client_t client;
        client.link = &link;
        client.contact_open = body[1] & 1;
        client.data.firmware.major = 1;
        client.data.firmware.minor = uint8_t(body[1] >> 4);
        const uint8_t type = body[0] ? uint8_t(0x80 + body[0] % 12) : 0;
        const uint32_t sent_n = body[2] % 65;
        if (length < 3 + sent_n) {
            ztlog_server_fini(&ctx.server);
            return 0;
        }
        const uint8_t *sent = body + 3;
        const uint8_t *packet = sent + sent_n;
        const uint32_t n = length - 3 - sent_n;
        zt514_data_t before = client.data;
        int rc = zt514_decode_packet(&ctx, &client, packet, n, type, sent, sent_n);
        if (rc != 0 && client.contact_open && type != ZT514_TYPE_SMS)
            FUZZ_CHECK(std::memcmp(&before, &client.data, sizeof before) == 0);
        FUZZ_CHECK(std::memchr(client.data.name, 0, sizeof client.data.name) != nullptr);
        FUZZ_CHECK(std::memchr(client.data.server2, 0, sizeof client.data.server2) != nullptr);
        FUZZ_CHECK(std::memchr(client.data.operator_answer, 0,
                               sizeof client.data.operator_answer) != nullptr);
        FUZZ_CHECK(std::memchr(client.data.modem_text, 0, sizeof client.data.modem_text) !=
                   nullptr);
        for (const zt514_sms_t &s : client.sms) {
            FUZZ_CHECK(std::memchr(s.text, 0, sizeof s.text) != nullptr);
            FUZZ_CHECK(std::memchr(s.sender, 0, sizeof s.sender) != nullptr);
        }
        ztlog_server_fini(&ctx.server);
        return 0;
    }
    default: {
        const uint32_t answer = 2 + 2 * ZT514_STATUS_WORDS;
        if (length < answer) return 0;
        std::vector<uint8_t> words(body, body + answer);
        words[0] = 0;
        words[1] = ZT514_STATUS_WORDS;
        ztdp_version_t fw{};
        fw.major = 1;
        fw.patch = uint8_t(body[0] % 8);
        zt514_status_t s;
        if (zt514_status_decode(words.data(), answer, &fw, &s) != 0) return 0;
        FUZZ_CHECK(s.logged_count <= ZT514_CHANNELS);
        std::vector<uint8_t> image(ZT514_IMAGE_SIZE, 0);
        std::memcpy(image.data(), body + answer, length - answer);
        uint8_t valid[ZT514_PAGES];
        std::memset(valid, 1, sizeof valid);
        std::vector<zt514_record_t> out;
        int32_t previous = 0;
        uint32_t pages = 0;
        zt514_pages_decode(image.data(), valid, &s, &fw, &previous, &out, &pages);
        zt514_partial_decode(&s, &previous, &out);
        for (size_t i = 1; i < out.size(); ++i) FUZZ_CHECK(out[i].time > out[i - 1].time);
        FUZZ_CHECK(pages <= ZT514_RING_PAGES);
        return 0;
    }
    }
}
