// The ZT432 I/O module's, the ZT434 analog module's and the ZT436, ZT230, ZT236, ZT416 and ZT420 modules' the ZT691 transmitter's records and the ZT702/ZT704 compensation records, the ZT667 and ZT827 transmitters' the ZT820 and ZT824 loggers' the ZT310 converter's, the ZT672 controller's and the ZT826 analyser's records as a client or the engine
// receives them: the current-data records and the records of their device functions
// (configuration, readings, calibration and its computation, scaling, alarm rules, names,
// clock, the configuration's answer).
//
// Input: byte 0 picks the record (modulo the number of rows), byte 1 the record format (modulo 9, plus 1),
// the rest is the record. A refused record leaves the destination as it was; a record that
// decodes is encoded again: the encoding must be the bytes the decoder consumed, and its size
// pass must agree.
#include <cstdint>
#include <cstring>

#include "common/pbuf.h"
#include "fuzz.h"
#include "record_round_trip.h"
#include "records/zt432_record.h"
#include "records/zt436_record.h"
#include "records/zt230_record.h"
#include "records/zt416_record.h"
#include "records/zt420_record.h"
#include "records/zt691_record.h"
#include "records/zt310_record.h"
#include "records/zt667_record.h"
#include "records/zt672_record.h"
#include "records/zt820_record.h"
#include "records/zt826_record.h"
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
    {vqxc_zt667_data_serialize, sizeof(zt667_data_t)},
    {vqxc_zt827_data_serialize, sizeof(zt827_data_t)},
    {vqxc_zt827_flash_serialize, sizeof(zt827_flash_record_t)},
    {vqxc_zt827_calibration_serialize, sizeof(uint16_t)},
    {vqxc_zt820_data_serialize, sizeof(zt820_data_t)},
    {vqxc_zt824_data_serialize, sizeof(zt820_data_t)},
    {vqxc_zt820_settings_serialize, sizeof(zt820_settings_t)},
    {vqxc_zt820_clock_serialize, sizeof(zt820_clock_t)},
    {vqxc_zt310_data_serialize, sizeof(zt310_data_t)},
    {vqxc_zt672_data_serialize, sizeof(zt672_data_t)},
    {vqxc_zt672_config_serialize, sizeof(zt672_config_record_t)},
    {vqxc_zt420_data_serialize, sizeof(zt420_data_t)},
    {vqxc_zt420_alarm_mode_serialize, sizeof(zt420_alarm_mode_t)},
    {vqxc_zt826_data_serialize, sizeof(zt826_data_t)},
    {vqxc_zt826_settings_serialize, sizeof(zt826_settings_t)},
    {vqxc_zt420_input_types_serialize, sizeof(zt420_input_types_t)},
    {vqxc_zt420_log_settings_serialize, sizeof(zt420_log_settings_t)},
    {vqxc_zt420_alarm_ack_serialize, sizeof(zt420_alarm_ack_t)},
};

constexpr size_t room = 2048; // above the largest record

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    const row &r = rows[data[0] % (sizeof rows / sizeof rows[0])];
    const int32_t version = int32_t(data[1] % VQXC_ZT432_RECORD_VERSION) + 1;
    fuzz_record_round_trip<room>(r.f, r.size, version, 0xA5, data + 2, size - 2);
    return 0;
}
