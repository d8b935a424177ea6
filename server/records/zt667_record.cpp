// The register-block transmitters' records.
#include "records/zt667_record.h"

#include "common/sys/error.h"
#include "records/record_fields.h"

// Codes the transmitters' records field by field through a record_fields object, whose rc is read
// once after the last field. One field list serves all modes, working on a copy or on the caller's
// record. The two current-data records accept exactly one version, while the flash and calibration
// functions ignore it.
int vqxc_zt667_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (version != VQXC_ZT667_RECORD_VERSION) return SYS_ERROR_INVALID_DATA;
    auto *out = static_cast<zt667_data_t *>(record);
    // Decoded into a zeroed copy: a cut record leaves the caller's as it was.
    zt667_data_t copy{};
    zt667_data_t &d = mode == PBUF_MODE_DECODE ? copy : *out;
    record_fields io{pb, mode, size};
    io.u8(d.address);
    io.flag(d.newer_protocol);
    io.u16(d.id_word);
    io.u16(d.serial);
    io.u16(d.version);
    io.flag(d.humidity_present);
    io.flag(d.e_variant);
    io.flag(d.hi_res);
    io.flag(d.t_error);
    io.flag(d.rh_error);
    io.flag(d.sensor_error);
    io.i16(d.t);
    io.u16(d.rh);
    io.i16(d.dew_point);
    io.i32(d.mixing_ratio);
    io.i32(d.enthalpy);
    io.u16(d.year);
    io.u8(d.month);
    io.u8(d.day);
    // The reserved words are not on the wire, so a successful decode sets them to 0 in the
    // caller's record.
    if (io.rc == 0 && mode == PBUF_MODE_DECODE) *out = copy;
    return io.rc;
}

int vqxc_zt827_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (version != VQXC_ZT827_RECORD_VERSION) return SYS_ERROR_INVALID_DATA;
    auto *out = static_cast<zt827_data_t *>(record);
    zt827_data_t copy{};
    // Only decoding works on the copy; the other modes read the caller's record directly.
    zt827_data_t &d = mode == PBUF_MODE_DECODE ? copy : *out;
    record_fields io{pb, mode, size};
    io.u8(d.address);
    io.u16(d.version);
    io.u16(d.id_word);
    io.u16(d.serial);
    io.flag(d.newer_protocol);
    io.flag(d.co2_error);
    io.flag(d.flash0_error);
    io.flag(d.flash1_error);
    io.flag(d.relay1);
    io.flag(d.relay2);
    for (uint16_t &w : d.words) io.u16(w);
    if (io.rc == 0 && mode == PBUF_MODE_DECODE) *out = copy;
    return io.rc;
}

int vqxc_zt827_flash_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *out = static_cast<zt827_flash_record_t *>(record);
    // The copy starts from the caller's words because encoding sends them from here too; decoding
    // overwrites them.
    zt827_flash_record_t copy = *out;
    record_fields io{pb, mode, size};
    for (uint16_t &w : copy.words) io.u16(w);
    if (io.rc == 0) *out = copy;
    return io.rc;
}

int vqxc_zt827_calibration_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                     uint32_t *size) {
    auto *out = static_cast<uint16_t *>(record);
    uint16_t copy = *out;
    record_fields io{pb, mode, size};
    io.u16(copy);
    // On an error the caller's value stays as it was.
    if (io.rc == 0) *out = copy;
    return io.rc;
}
