// The ZT420 eight-input logger's records.
#include "records/zt420_record.h"

#include <cstring>

#include "common/sys/error.h"
#include "records/k480_record.h"
#include "records/record_fields.h"

// Carries the logger's records to and from the packet buffer. Apart from the diagnostic data, each
// record has one field list for both directions: a reference stands for a zeroed copy when
// decoding and for the caller's record otherwise, and the copy is handed over only after the last
// field has succeeded. The diagnostic data keeps separate paths because its image sits behind an
// owning pointer. Only the current-data record checks its version.
int vqxc_zt420_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (version != VQXC_ZT420_RECORD_VERSION) return SYS_ERROR_INVALID_DATA;
    auto *out = static_cast<zt420_data_t *>(record);
    // Decoded into a zeroed copy: a cut record leaves the caller's as it was.
    zt420_data_t copy{};
    zt420_data_t &d = mode == PBUF_MODE_DECODE ? copy : *out;
    record_fields io{pb, mode, size};
    io.u8(d.address);
    io.u8(d.version_letter);
    io.u8(d.major);
    io.u8(d.minor);
    io.u8(d.compat_major);
    io.u8(d.compat_minor);
    io.u16(d.serial);
    // The list's order is the wire order. The struct's reserved bytes are not sent, so a decoded
    // record has them as zero.
    for (uint8_t *flag : {&d.err_config_memory, &d.err_user_config, &d.err_factory_config,
                          &d.err_log_config, &d.err_alarm_config, &d.err_work_config, &d.err_rtc,
                          &d.rtc_not_set, &d.line_short})
        io.u8(*flag);
    io.u16(d.log_interval);
    io.u8(d.log_on);
    for (auto &in : d.input) {
        io.u8(in.is_binary);
        io.u8(in.state_raw);
        io.u8(in.state_filtered);
        io.u8(in.has_counter);
        io.u32(in.counter);
        // The nested record has its own version, and its result must be kept in io.rc by hand,
        // after a test that stops it from replacing an earlier error.
        if (io.rc == 0)
            io.rc = vqxs_k480_data_serialize(pb, mode, &in.reading, VQXS_K480_RECORD_VERSION, size);
    }
    // The flag index runs fastest, then the parameter, then the input, 8 * 8 * 7 = 448 flags in
    // all. Input 2, parameter 3, flag 1 is number 2 * 56 + 3 * 7 + 1 = 134, counted from 0.
    for (auto &input : d.alarm)
        for (auto &param : input)
            for (uint8_t &flag : param) io.u8(flag);
    io.u32(d.device_time);
    io.u8(d.log_read_progress);
    io.u8(d.clock_sync);
    io.u8(d.log_auto);
    io.u16(d.log_position);
    // Testing the mode keeps an encode from overwriting the caller's record with the still zeroed
    // copy.
    if (io.rc == 0 && mode == PBUF_MODE_DECODE) *out = copy;
    return io.rc;
}

int vqxc_zt420_alarm_mode_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *out = static_cast<zt420_alarm_mode_t *>(record);
    // Decoded into a zeroed copy: a cut or refused record leaves the caller's as it was.
    zt420_alarm_mode_t copy{};
    zt420_alarm_mode_t &a = mode == PBUF_MODE_DECODE ? copy : *out;
    record_fields io{pb, mode, size};
    io.flag(a.alarm_enabled);
    // Each parameter is written whole before the next, though the struct holds an array per
    // member: 8 bytes of thresholds, 8 of 16-bit values and 6 flags make 22. With the leading
    // switch the record takes 1 + 8 * 8 * 22 = 1409 bytes.
    for (auto &in : a.input)
        for (int p = 0; p < VQXC_ZT420_PARAMS; ++p) {
            // Floats go straight to the packet buffer, so the result is tested here before each
            // one.
            for (float *v : {&in.low_threshold[p], &in.high_threshold[p]})
                if (io.rc == 0) io.rc = pbuf_field_float(pb, mode, v, size);
            // The internal delay goes before the external one, but the external signal flag before
            // the internal one; the two orders must not be evened out.
            io.u16(in.internal_delay[p]);
            io.u16(in.external_delay[p]);
            io.u16(in.hysteresis[p]);
            io.u16(in.postpone_time[p]);
            for (uint8_t *flag : {&in.latch[p], &in.external_signal[p], &in.internal_signal[p],
                                  &in.status_alarm[p], &in.high_enabled[p], &in.low_enabled[p]})
                io.flag(*flag);
        }
    if (io.rc == 0 && mode == PBUF_MODE_DECODE) *out = copy;
    return io.rc;
}

int vqxc_zt420_input_types_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *out = static_cast<zt420_input_types_t *>(record);
    zt420_input_types_t copy{};
    zt420_input_types_t &t = mode == PBUF_MODE_DECODE ? copy : *out;
    record_fields io{pb, mode, size};
    // The wire goes input by input, the struct array by array: the contact flag of input index 2
    // is byte 2 * 3 + 1 = 7 on the wire but byte 10 in memory.
    for (int i = 0; i < VQXC_ZT420_INPUTS; ++i) {
        io.u8(t.kind[i]);
        io.u8(t.binary[i]);
        io.u8(t.pa_unit[i]);
    }
    if (io.rc == 0 && mode == PBUF_MODE_DECODE) *out = copy;
    return io.rc;
}

int vqxc_zt420_log_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t,
                                      uint32_t *size) {
    auto *out = static_cast<zt420_log_settings_t *>(record);
    zt420_log_settings_t copy{};
    zt420_log_settings_t &s = mode == PBUF_MODE_DECODE ? copy : *out;
    record_fields io{pb, mode, size};
    io.u16(s.interval);
    io.u8(s.block_when_full);
    // The wire order differs from the struct's, where kind and binary come last. An input takes 5
    // + 8 * 3 = 29 bytes, so the record is 3 + 8 * 29 = 235 bytes, one less than in memory, where
    // the struct ends in a padding byte.
    for (auto &in : s.input) {
        io.u8(in.kind);
        io.flag(in.binary);
        io.flag(in.res_zt652);
        io.flag(in.res_zt652t);
        io.flag(in.res_zt661);
        for (int c = 0; c < VQXC_ZT420_LOG_CHANNELS; ++c) {
            io.flag(in.res_zt654[c]);
            io.u8(in.channel[c].mode);
            io.flag(in.channel[c].enabled);
        }
    }
    if (io.rc == 0 && mode == PBUF_MODE_DECODE) *out = copy;
    return io.rc;
}

int vqxc_zt420_alarm_ack_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *out = static_cast<zt420_alarm_ack_t *>(record);
    zt420_alarm_ack_t copy{};
    zt420_alarm_ack_t &a = mode == PBUF_MODE_DECODE ? copy : *out;
    record_fields io{pb, mode, size};
    io.u8(a.group);
    io.u8(a.bit);
    if (io.rc == 0 && mode == PBUF_MODE_DECODE) *out = copy;
    return io.rc;
}

int vqxc_zt420_diagnostic_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *d = static_cast<zt420_diagnostic_t *>(record);
    // Needed in both directions. The pointer carries no length, so the caller must have allocated
    // VQXC_ZT420_IMAGE_BYTES.
    if (d->image == nullptr) return SYS_ERROR_INVALID_DATA;
    if (mode == PBUF_MODE_DECODE) {
        // Into copies: a cut record leaves the caller's as it was.
        auto image = std::make_unique<uint8_t[]>(VQXC_ZT420_IMAGE_BYTES);
        // Left unset, which is sound only because nothing is copied out of them until each word
        // has been decoded.
        uint16_t alarm[VQXC_ZT420_DIAG_ALARM_WORDS], regulation[VQXC_ZT420_DIAG_REGULATION_WORDS];
        record_fields io{pb, mode, size};
        io.bytes(image.get(), VQXC_ZT420_IMAGE_BYTES);
        for (uint16_t &w : alarm) io.u16(w);
        for (uint16_t &w : regulation) io.u16(w);
        if (io.rc != 0) return io.rc;
        // The bytes are copied into the caller's buffer and the pointer is not replaced, so
        // addresses the caller holds into the image stay valid.
        std::memcpy(d->image.get(), image.get(), VQXC_ZT420_IMAGE_BYTES);
        std::memcpy(d->alarm_words, alarm, sizeof alarm);
        std::memcpy(d->regulation_words, regulation, sizeof regulation);
        return 0;
    }
    // Encoding repeats the order of the decode branch, image, alarm words, regulation words; a
    // change to one must be made in the other.
    record_fields io{pb, mode, size};
    io.bytes(d->image.get(), VQXC_ZT420_IMAGE_BYTES);
    for (uint16_t &w : d->alarm_words) io.u16(w);
    for (uint16_t &w : d->regulation_words) io.u16(w);
    return io.rc;
}
