// The ZT952 meter's current-data record.
#include "common/sys/error.h"
#include "records/zt952_record.h"

#include <cstring>

static_assert(sizeof(vqxs_zt952_data_t) == VQXS_ZT952_RECORD_SIZE);

int vqxs_zt952_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (mode != PBUF_MODE_DECODE)
        return pbuf_field_bytes(pb, mode, record, VQXS_ZT952_RECORD_SIZE, size);
    // Into a copy first: a short record leaves the caller's as it was.
    vqxs_zt952_data_t copy;
    int rc = pbuf_field_bytes(pb, mode, &copy, VQXS_ZT952_RECORD_SIZE, size);
    if (rc == 0) std::memcpy(record, &copy, sizeof copy);
    return rc;
}
