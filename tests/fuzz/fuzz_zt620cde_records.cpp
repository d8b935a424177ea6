// The ZT620C, ZT620D and ZT620E records as a client or the engine decodes them: current data
// and state (tolerant of records that end early) and settings (refused when they end early).
//
// Input: byte 0 picks the codec (taken modulo 9), the rest is the record. A tolerant decoder
// always succeeds; a record that decodes whole is encoded again to the bytes it consumed, and
// the size pass agrees. A refused settings record leaves the record untouched.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/pbuf.h"
#include "fuzz.h"
#include "records/device_records.h"
#include "records/zt620c_record.h"
#include "records/zt620d_record.h"
#include "records/zt620e_record.h"

namespace {

struct fuzz_codec {
    vqxc_record_codec_t codec;
    size_t record_size;
    bool strict;
};
const fuzz_codec fuzz_codecs[] = {
    {vqxs_zt620c_data_serialize, sizeof(zt620c_data_t), false},
    {vqxs_zt620c_state_serialize, sizeof(zt620c_state_t), false},
    {vqxs_zt620c_settings_serialize, sizeof(zt620c_settings_t), true},
    {vqxs_zt620d_data_serialize, sizeof(zt620d_data_t), false},
    {vqxs_zt620d_state_serialize, sizeof(zt620d_state_t), false},
    {vqxs_zt620d_settings_serialize, sizeof(zt620d_settings_t), true},
    {vqxs_zt620e_data_serialize, sizeof(zt620e_data_t), false},
    {vqxs_zt620e_state_serialize, sizeof(zt620e_state_t), false},
    {vqxs_zt620e_settings_serialize, sizeof(zt620e_settings_t), true},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const fuzz_codec &c = fuzz_codecs[data[0] % 9];
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data + 1, uint32_t(size - 1)) == 0);
    std::vector<uint8_t> record(c.record_size, 0xA5);
    std::vector<uint8_t> before = record;
    int rc = c.codec(&in, PBUF_MODE_DECODE, record.data(), 1, nullptr);
    uint32_t expected = 0;
    FUZZ_CHECK(c.codec(nullptr, PBUF_MODE_SIZE, record.data(), 1, &expected) == 0);
    if (!c.strict) FUZZ_CHECK(rc == 0);
    if (rc != 0) {
        FUZZ_CHECK(rc == 13);
        FUZZ_CHECK(record == before);
        pbuf_free(&in);
        return 0;
    }
    if (in.cursor == expected) {
        pbuf_t out;
        pbuf_init(&out);
        FUZZ_CHECK(c.codec(&out, PBUF_MODE_ENCODE, record.data(), 1, nullptr) == 0);
        FUZZ_CHECK(out.length == expected);
        FUZZ_CHECK(std::memcmp(out.data, data + 1, expected) == 0);
        pbuf_free(&out);
    }
    pbuf_free(&in);
    return 0;
}
