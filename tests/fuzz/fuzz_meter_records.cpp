// The small instruments' current-data records (CO2A, MA500, ODE2, PCC50, PLANET_ICA102,
// CAMERA) and the text displays' 16-bit value as a client receives them in the site data.
//
// Input: byte 0 picks the record (modulo 7), the rest is the record. A refused record leaves
// the destination as it was; a record that decodes is encoded again: the encoding must be the
// bytes the decoder consumed, and its size pass must agree.
#include <cstdint>
#include <cstring>

#include "common/pbuf.h"
#include "fuzz.h"
#include "records/meter_records.h"

namespace {

using codec = int (*)(pbuf_t *, int, void *, int32_t, uint32_t *);

struct row {
    codec f;
    size_t size;
};

const row rows[] = {
    {vqxs_co2a_data_serialize, sizeof(co2a_data_t)},
    {vqxs_ma500_data_serialize, sizeof(ma500_data_t)},
    {ode2_data_serialize, sizeof(ode2_data_t)},
    {vqxs_pcc50_data_serialize, sizeof(pcc50_data_t)},
    {vqxs_planet_ica102_data_serialize, sizeof(planet_ica102_status_t)},
    {vqxs_camera_data_serialize, sizeof(camera_info_t)},
    {vqxs_display_data_serialize, sizeof(int16_t)},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const row &r = rows[data[0] % (sizeof rows / sizeof rows[0])];
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data + 1, uint32_t(size - 1)) == 0);
    alignas(8) uint8_t record[128], before[128];
    std::memset(record, 0, sizeof record);
    std::memcpy(before, record, sizeof record);
    int rc = r.f(&in, PBUF_MODE_DECODE, record, 1, nullptr);
    if (rc != 0) {
        FUZZ_CHECK(std::memcmp(record, before, sizeof record) == 0);
        pbuf_free(&in);
        return 0;
    }
    uint32_t consumed = in.cursor;
    uint32_t expected = 0;
    FUZZ_CHECK(r.f(nullptr, PBUF_MODE_SIZE, record, 1, &expected) == 0);
    FUZZ_CHECK(expected == consumed);
    FUZZ_CHECK(std::memcmp(record + r.size, before + r.size, sizeof record - r.size) == 0);
    pbuf_t out;
    pbuf_init(&out);
    FUZZ_CHECK(r.f(&out, PBUF_MODE_ENCODE, record, 1, nullptr) == 0);
    FUZZ_CHECK(out.length == consumed);
    FUZZ_CHECK(std::memcmp(out.data, data + 1, consumed) == 0);
    pbuf_free(&out);
    pbuf_free(&in);
    return 0;
}
