// The ZT310 converter's record.
#include "records/zt310_record.h"

#include "common/sys/error.h"
#include "records/record_fields.h"

// Runs the serial number through a copy that starts from the caller's value, so encoding has it to
// write and a failed decode leaves the caller's record unchanged.
int vqxc_zt310_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (version != VQXC_ZT310_RECORD_VERSION) return SYS_ERROR_INVALID_DATA;
    auto *out = static_cast<zt310_data_t *>(record);
    zt310_data_t copy = *out;
    record_fields io{pb, mode, size};
    io.u16(copy.serial);
    if (io.rc == 0) *out = copy;
    return io.rc;
}
