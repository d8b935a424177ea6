// What the mobile-app loggers (VQA and VOYAGE-LOGGER-B) send their receivers: the datagrams
// the verify checks and the identity of a service's first packet, the data packet, the
// configuration, log metadata, sample and position answers and the log names.
//
// Input: byte 0 chooses the model (bit 0), the reader (bits 1-3) and the feature level
// (bits 4-6); the rest is the payload.
//
// Checked: a decoded data packet has no more events than the model takes and every event's
// input within the model's inputs and position; texts and names are terminated within their
// field; an answer never gives more entries than it announced or than it carries.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "ztdp/vqa_wire.h"
#include "ztdp/ztdp_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 20000) return 0;
    const vqa_model_t *m = (data[0] & 1) ? &vqa_model_vgb : &vqa_model_vqa;
    const uint16_t level = uint16_t((data[0] >> 4) & 7);
    const uint8_t *body = data + 1;
    const uint32_t n = uint32_t(size - 1);
    switch ((data[0] >> 1) & 7) {
    case 0: {
        ztlog_datagram_serial(m->member, body, n);
        const uint8_t *payload = nullptr;
        uint32_t payload_length = 0;
        vqa_identity_t id{};
        if (ztdp_check_packet(body, n, &payload, &payload_length) &&
            vqa_identity_decode(m, body, n, &id) == 0)
            FUZZ_CHECK(id.served == (id.level >= m->level_min && id.level <= m->level_max));
        break;
    }
    case 1: {
        auto *d = new vqa_current_t{};
        uint8_t off = 0;
        if (vqa_current_decode(m, level, body, n, d, &off, VQA_EPOCH) == 0) {
            FUZZ_CHECK(d->events <= m->events_max && d->data_valid == 1);
            for (uint32_t e = 0; e < d->events; ++e) FUZZ_CHECK(d->event_input[e] <= m->inputs);
        }
        delete d;
        break;
    }
    case 2: {
        vqa_config_t c{};
        if (vqa_config_decode(m, level, body, n, &c) == 0) {
            FUZZ_CHECK(c.valid == 1 && c.present <= m->inputs);
            auto *d = new vqa_current_t{};
            vqa_range_flags(m, &c, d);
            delete d;
        }
        break;
    }
    case 3: {
        vqa_log_meta_t r{};
        bool end = false;
        const uint32_t firmware = n ? uint32_t(body[0]) * 100 : 0;
        if (vqa_metadata_decode(m, level, firmware, 0, body, n, &r, &end) == 0 && !end) {
            FUZZ_CHECK(strnlen(r.text_a, VQA_TEXT_SIZE) < VQA_TEXT_SIZE);
            FUZZ_CHECK(strnlen(r.text_b, VQA_TEXT_SIZE) < VQA_TEXT_SIZE);
            for (const char *t : r.texts) FUZZ_CHECK(strnlen(t, VQA_TEXT_SIZE) < VQA_TEXT_SIZE);
        }
        break;
    }
    case 4:
    case 5: {
        const bool positions = ((data[0] >> 1) & 7) == 5;
        uint32_t announced = 0;
        std::vector<vqa_wire_sample_t> out;
        if (vqa_samples_decode(positions, body, n, &announced, &out) == 0) {
            FUZZ_CHECK(out.size() <= announced);
            FUZZ_CHECK(1 + out.size() * (positions ? 12 : 6) <= n);
        }
        break;
    }
    default: {
        char names[VQA_LOG_NAMES][VQA_TEXT_SIZE];
        if (vqa_names_decode(body, n, names) == 0)
            for (const char *t : names) FUZZ_CHECK(strnlen(t, VQA_TEXT_SIZE) < VQA_TEXT_SIZE);
        break;
    }
    }
    return 0;
}
