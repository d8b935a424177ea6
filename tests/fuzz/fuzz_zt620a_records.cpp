// The ZT620A record decoders of every format version, as the desktop client and the engine read
// them from each other: identification, state, current data, settings, command records.
//
// Input: byte 0 the record (low 3 bits) and byte 1 the format version (0-8); the rest is the
// serialized record.
//
// Checked: decoders never read past the data; the state and current-data decoders accept any
// data (tolerant), the settings and command decoders give 0 or 13; a settings record that
// decodes encodes again in the same version to a stream that decodes to the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/pbuf.h"
#include "fuzz.h"
#include "records/zt620a_record.h"

namespace {

using codec = int (*)(pbuf_t *, int, void *, int32_t, uint32_t *);

int run(codec f, int mode, const uint8_t *bytes, size_t n, void *record, int32_t version, std::vector<uint8_t> *out) {
    pbuf_t pb;
    pbuf_init(&pb);
    if (mode == PBUF_MODE_DECODE) pbuf_assign(&pb, bytes, uint32_t(n));
    const int r = f(&pb, mode, record, version, nullptr);
    if (out != nullptr) out->assign(pb.data, pb.data + pb.length);
    pbuf_free(&pb);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const int which = in.u8() & 7;
    const int32_t version = in.u8() % 9;
    const uint8_t *bytes = in.data();
    const size_t n = in.left();
    switch (which) {
    case 0: {
        zt62x_ident_t id{};
        FUZZ_CHECK(run(vqxs_zt62x_ident_serialize, PBUF_MODE_DECODE, bytes, n, &id, version, nullptr) == 0);
        break;
    }
    case 1: {
        zt620a_state_t s{};
        FUZZ_CHECK(run(vqxs_zt620a_state_serialize, PBUF_MODE_DECODE, bytes, n, &s, version, nullptr) == 0);
        break;
    }
    case 2: {
        zt620a_data_t d{};
        FUZZ_CHECK(run(vqxs_zt620a_data_serialize, PBUF_MODE_DECODE, bytes, n, &d, version, nullptr) == 0);
        break;
    }
    case 3: {
        zt620a_settings_t s{};
        const int r = run(vqxs_zt620a_settings_serialize, PBUF_MODE_DECODE, bytes, n, &s, version, nullptr);
        FUZZ_CHECK(r == 0 || r == 13);
        if (r != 0) break;
        std::vector<uint8_t> first, second;
        FUZZ_CHECK(run(vqxs_zt620a_settings_serialize, PBUF_MODE_ENCODE, nullptr, 0, &s, version, &first) == 0);
        zt620a_settings_t t{};
        FUZZ_CHECK(run(vqxs_zt620a_settings_serialize, PBUF_MODE_DECODE, first.data(), first.size(), &t, version,
                       nullptr) == 0);
        FUZZ_CHECK(run(vqxs_zt620a_settings_serialize, PBUF_MODE_ENCODE, nullptr, 0, &t, version, &second) == 0);
        FUZZ_CHECK(first == second);
        break;
    }
    default: {
        const codec codecs[4] = {vqxs_zt620a_log_request_serialize, vqxs_zt620a_averages_serialize,
                                 vqxs_zt620a_tuning_start_serialize, vqxs_zt620a_tuning_answer_serialize};
        uint8_t record[64] = {};
        const int r = run(codecs[which - 4], PBUF_MODE_DECODE, bytes, n, record, version, nullptr);
        FUZZ_CHECK(r == 0 || r == 13);
        break;
    }
    }
    return 0;
}
