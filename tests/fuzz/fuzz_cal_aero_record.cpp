// The current data of the air-flow calibration stand and of the air-flow probe and
// transmitters as a client receives them in the site data, and the stand's variable blocks and
// the transmitter's calibration table alone, and the transmitters' service records.
//
// Input: byte 0 picks the codec and the record version (see rows), the rest is the record. A
// refused record leaves the destination as it was; a record that decodes is encoded, decoded
// and encoded again: both encodings must agree with their size passes and with each other (a
// flag byte other than 0 and 1 re-encodes as 1, a text only as far as its first NUL, so the
// first encoding need not be the bytes consumed).
#include <cstdint>
#include <cstring>
#include <memory>

#include "common/pbuf.h"
#include "fuzz.h"
#include "records/cal_aero_record.h"
#include "records/flow_records.h"

namespace {

int var_codec(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return cal_aero_var_serialize(pb, mode, static_cast<cal_aero_var_t *>(record), size);
}

struct row {
    fuzz::record_codec f;
    size_t size;
    int32_t version;
};

const row rows[] = {
    {vqxs_cal_aero_data_serialize, sizeof(cal_aero_data_t), 4},
    {vqxs_cal_aero_data_serialize, sizeof(cal_aero_data_t), 3},
    {vqxs_cal_aero_data_serialize, sizeof(cal_aero_data_t), 1},
    {var_codec, sizeof(cal_aero_var_t), 4},
    {vqxs_zt548ser_data_serialize, sizeof(zt548ser_data_t), 2},
    {vqxs_zt702ser_data_serialize, sizeof(zt702ser_data_t), 2},
    {vqxs_zt702ser_data_serialize, sizeof(zt702ser_data_t), 1},
    {flow_table_serialize, sizeof(flow_cal_table_t), 2},
    // The transmitters' service records (functions 2 to 6).
    {vqxs_zt702ser_calibration_serialize, sizeof(zt702ser_memory_t), 2},
    {vqxs_zt704ser_calibration_serialize, sizeof(zt704ser_memory_t), 2},
    {vqxs_zt702ser_service_serialize, sizeof(zt702ser_service_t), 2},
    {vqxs_zt704ser_service_serialize, sizeof(zt704ser_service_t), 2},
    {vqxs_flow_service_settings_serialize, sizeof(zt702ser_status_t), 2},
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 16384) return 0;
    const row &r = rows[data[0] % (sizeof rows / sizeof rows[0])];
    // The held record: a counter the input may or may not repeat, entries beyond the count.
    auto record = std::make_unique<uint8_t[]>(r.size);
    auto before = std::make_unique<uint8_t[]>(r.size);
    auto second = std::make_unique<uint8_t[]>(r.size);
    std::memset(record.get(), 0x5A, r.size);
    if (r.f == vqxs_cal_aero_data_serialize) {
        auto *d = reinterpret_cast<cal_aero_data_t *>(record.get());
        d->points.count = 3;
        d->entries.count = 2;
        for (auto *v : {&d->pitot, &d->pitot_zero, &d->orifice, &d->orifice_zero, &d->nozzle,
                        &d->nozzle_zero, &d->nozzle_static}) {
            v->size = 4;
            v->info[CAL_AERO_VAR_INFO - 1] = '\0';
        }
    } else if (r.f == var_codec) {
        auto *v = reinterpret_cast<cal_aero_var_t *>(record.get());
        v->size = 4;
        v->info[CAL_AERO_VAR_INFO - 1] = '\0';
    }
    std::memcpy(before.get(), record.get(), r.size);
    std::memcpy(second.get(), record.get(), r.size);
    size_t used = 0;
    int rc = fuzz::decode(r.f, data + 1, size - 1, record.get(), r.version, &used);
    if (rc != 0) {
        FUZZ_CHECK(std::memcmp(record.get(), before.get(), r.size) == 0);
        return 0;
    }
    FUZZ_CHECK(used <= size - 1);
    fuzz::check_round_trip(r.f, record.get(), second.get(), r.version, true);
    return 0;
}
