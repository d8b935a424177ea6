// The ZT432 I/O module's, the ZT434 analog module's and the ZT436, ZT230, ZT236 and ZT416 modules' the ZT691 transmitter's records and the ZT702/ZT704 compensation records as a client or the engine
// receives them: the current-data records and the records of their device functions
// (configuration, readings, calibration and its computation, scaling, alarm rules, names,
// clock, the configuration's answer).
//
// Input: byte 0 picks the record (modulo 27), byte 1 the record format (modulo 9, plus 1),
// the rest is the record. A refused record leaves the destination as it was; a record that
// decodes is encoded again: the encoding must be the bytes the decoder consumed, and its size
// pass must agree.
#include <cstdint>
#include <cstring>

#include "common/pbuf.h"
#include "fuzz.h"
#include "records/zt432_record.h"
#include "records/zt436_record.h"
#include "records/zt230_record.h"
#include "records/zt416_record.h"
#include "records/zt691_record.h"
#include "records/k480_record.h"

namespace {

using codec = int (*)(pbuf_t *, int, void *, int32_t, uint32_t *);

struct row {
    codec f;
    size_t size;
};

const row rows[] = {
    {vqxc_zt432_data_serialize, sizeof(zt432_data_t)},
    {vqxc_zt432_config_serialize, sizeof(zt432_config_write_t)},
    {vqxc_zt432_readings_serialize, sizeof(zt432_readings_t)},
    {vqxc_zt432_cal_serialize, sizeof(zt432_cal_t)},
    {vqxc_zt432_cal_entry_serialize, sizeof(zt432_calibration_t)},
    {vqxc_zt432_cal_factors_serialize, sizeof(zt432_cal_factors_t)},
    {vqxc_zt432_scaling_serialize, sizeof(zt432_scaling_record_t)},
    {vqxc_zt432_alarm_serialize, sizeof(zt432_alarm_t)},
    {vqxc_zt432_names_serialize, sizeof(zt432_names_t)},
    {vqxc_zt432_clock_serialize, sizeof(uint32_t)},
    {vqxc_zt432_reply_serialize, sizeof(uint8_t)},
    {vqxc_zt434_data_serialize, sizeof(zt434_data_t)},
    {vqxc_zt434_config_serialize, sizeof(zt434_config_write_t)},
    {vqxc_zt434_readings_serialize, sizeof(zt434_readings_t)},
    {vqxc_zt434_cal_serialize, sizeof(zt434_cal_t)},
    {vqxc_zt434_cal_input_serialize, sizeof(zt434_cal_input_t)},
    {vqxc_zt434_cal_entry_serialize, sizeof(zt434_calibration_t)},
    {vqxc_zt436_data_serialize, sizeof(zt436_data_t)},
    {vqxc_zt436_config_serialize, sizeof(zt436_config_write_t)},
    {vqxc_zt230_data_serialize, sizeof(zt230_data_t)},
    {vqxc_zt236_data_serialize, sizeof(zt236_data_t)},
    {vqxc_zt416_data_serialize, sizeof(zt416_data_t)},
    {vqxc_zt416_alarm_mode_serialize, sizeof(zt416_alarm_mode_t)},
    {vqxc_zt691_data_serialize, sizeof(zt691_values_t)},
    {k480_pressure_serialize, sizeof(int32_t)},
    {zt702_compensation_serialize, sizeof(zt702_compensation_t)},
    {zt704_compensation_serialize, sizeof(zt704_compensation_t)},
};

constexpr size_t room = 1024; // above the largest record

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    const row &r = rows[data[0] % (sizeof rows / sizeof rows[0])];
    const int32_t version = int32_t(data[1] % VQXC_ZT432_RECORD_VERSION) + 1;
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data + 2, uint32_t(size - 2)) == 0);
    alignas(8) uint8_t record[room], before[room];
    std::memset(record, 0xA5, sizeof record);
    std::memcpy(before, record, sizeof record);
    int rc = r.f(&in, PBUF_MODE_DECODE, record, version, nullptr);
    if (rc != 0) {
        FUZZ_CHECK(std::memcmp(record, before, sizeof record) == 0);
        pbuf_free(&in);
        return 0;
    }
    uint32_t consumed = in.cursor;
    uint32_t expected = 0;
    FUZZ_CHECK(r.f(nullptr, PBUF_MODE_SIZE, record, version, &expected) == 0);
    FUZZ_CHECK(expected == consumed);
    FUZZ_CHECK(std::memcmp(record + r.size, before + r.size, sizeof record - r.size) == 0);
    pbuf_t out;
    pbuf_init(&out);
    FUZZ_CHECK(r.f(&out, PBUF_MODE_ENCODE, record, version, nullptr) == 0);
    FUZZ_CHECK(out.length == consumed);
    FUZZ_CHECK(std::memcmp(out.data, data + 2, consumed) == 0);
    pbuf_free(&out);
    pbuf_free(&in);
    return 0;
}
