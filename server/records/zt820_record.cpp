// The ZT820 and ZT824 CO2 loggers' records.
#include "records/zt820_record.h"

#include "common/sys/error.h"
#include "records/record_fields.h"

namespace {

void zt820_settings_fields(record_fields &io, zt820_settings_t &s) {
    io.u16(s.log_period);
    io.u16(s.options);
    io.u16(s.alarm_config);
    io.u16(s.meter_flags);
    io.u16(s.word4);
    io.i16(s.alarm1_low);
    io.i16(s.alarm1_high);
    io.i16(s.alarm2_low);
    io.i16(s.alarm2_high);
    io.i16(s.utc_offset);
}

int zt820_data(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size, bool zt824) {
    if (version != VQXC_ZT820_RECORD_VERSION) return SYS_ERROR_INVALID_DATA;
    auto *out = static_cast<zt820_data_t *>(record);
    // Decoded into a zeroed copy: a cut record leaves the caller's as it was.
    zt820_data_t copy{};
    zt820_data_t &d = mode == PBUF_MODE_DECODE ? copy : *out;
    record_fields io{pb, mode, size};
    io.u16(d.version);
    io.u16(d.id_word);
    io.u16(d.serial);
    if (!zt824) io.u16(d.co2_mode);
    io.u16(d.log_flags);
    io.u16(d.relay_bits);
    io.u16(d.status_bits);
    io.u16(d.log_file);
    io.u16(d.co2);
    io.i16(d.temperature);
    io.u32(d.clock);
    io.u32(d.calibration_time);
    zt820_settings_fields(io, d.settings);
    io.i16(d.log_count);
    io.i16(d.log_memory);
    io.i32(d.log_first);
    io.i32(d.log_last);
    io.flag(d.auto_read);
    io.flag(d.clock_sync);
    if (io.rc == 0 && mode == PBUF_MODE_DECODE) *out = copy;
    return io.rc;
}

} // namespace

int vqxc_zt820_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    return zt820_data(pb, mode, record, version, size, false);
}

int vqxc_zt824_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    return zt820_data(pb, mode, record, version, size, true);
}

int vqxc_zt820_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *out = static_cast<zt820_settings_t *>(record);
    zt820_settings_t copy = *out;
    record_fields io{pb, mode, size};
    zt820_settings_fields(io, copy);
    if (io.rc == 0) *out = copy;
    return io.rc;
}

int vqxc_zt820_clock_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *out = static_cast<zt820_clock_t *>(record);
    zt820_clock_t copy = *out;
    record_fields io{pb, mode, size};
    io.u32(copy.time);
    io.u16(copy.value);
    if (io.rc == 0) *out = copy;
    return io.rc;
}
