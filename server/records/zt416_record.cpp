// The ZT416 sensor module's records.
#include "records/zt416_record.h"

#include "common/sys/error.h"
#include "records/k480_record.h"
#include "records/record_fields.h"

// Moves the module's two records through the packet buffer, one field list serving both
// directions. The order of the io calls is the wire order, and io.rc carries the result to the
// end.
int vqxc_zt416_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (version != VQXC_ZT416_RECORD_VERSION) return SYS_ERROR_INVALID_DATA;
    auto *out = static_cast<zt416_data_t *>(record);
    // Decoded into a zeroed copy: a cut record leaves the caller's as it was.
    zt416_data_t copy{};
    zt416_data_t &d = mode == PBUF_MODE_DECODE ? copy : *out;
    record_fields io{pb, mode, size};
    io.u8(d.address);
    io.u8(d.version_letter);
    io.u8(d.major);
    io.u8(d.minor);
    io.u8(d.compat_major);
    io.u8(d.compat_minor);
    io.u16(d.serial);
    for (auto &in : d.input) {
        io.u8(in.is_binary);
        io.u8(in.state);
        // The reading goes past io, so the result is tested and stored here; otherwise a good
        // reading would hide an earlier error.
        if (io.rc == 0)
            io.rc = vqxs_k480_data_serialize(pb, mode, &in.reading, VQXS_K480_RECORD_VERSION, size);
    }
    io.u8(d.buzzer_state);
    io.u8(d.relay_state);
    if (io.rc == 0 && mode == PBUF_MODE_DECODE) *out = copy;
    return io.rc;
}

int vqxc_zt416_alarm_mode_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *out = static_cast<zt416_alarm_mode_t *>(record);
    // Starts from the caller's values because encoding reads them from this copy; both modes reach
    // the caller together or not at all.
    zt416_alarm_mode_t copy = *out;
    record_fields io{pb, mode, size};
    io.u8(copy.buzzer_mode);
    io.u8(copy.relay_mode);
    if (io.rc == 0) *out = copy;
    return io.rc;
}
