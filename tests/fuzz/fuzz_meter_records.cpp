// The small instruments' current-data records (CO2A, MA500, ODE2, PCC50, PLANET_ICA102,
// CAMERA) and the text displays' 16-bit value as a client receives them in the site data, and
// the ODE2 speed-limit and mode records the desktop client sends.
//
// Input: byte 0 picks the record (modulo 9), the rest is the record. A refused record leaves
// the destination as it was; a record that decodes is encoded again: the encoding must be the
// bytes the decoder consumed, and its size pass must agree.
#include <cstdint>
#include <cstring>

#include "common/pbuf.h"
#include "fuzz.h"
#include "record_round_trip.h"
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
    {vqxs_ode2_speed_serialize, sizeof(ode2_setting_t)},
    {vqxs_ode2_mode_serialize, sizeof(ode2_setting_t)},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const row &r = rows[data[0] % (sizeof rows / sizeof rows[0])];
    fuzz_record_round_trip<128>(r.f, r.size, 1, 0, data + 1, size - 1);
    return 0;
}
