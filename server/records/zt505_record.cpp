// The ZT505 sensor's current-data record.
#include "records/zt505_record.h"

#include <cstring>

static_assert(sizeof(vqxs_zt505_data_t) == VQXS_ZT505_RECORD_SIZE);

int vqxs_zt505_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size) {
    if (record == nullptr || version > VQXS_ZT505_RECORD_VERSION) return 87;
    if (mode != PBUF_MODE_DECODE)
        return pbuf_field_bytes(pb, mode, record, VQXS_ZT505_RECORD_SIZE, size);
    // Into a copy first: a short record leaves the caller's as it was.
    vqxs_zt505_data_t copy;
    int rc = pbuf_field_bytes(pb, mode, &copy, VQXS_ZT505_RECORD_SIZE, size);
    if (rc == 0) std::memcpy(record, &copy, sizeof copy);
    return rc;
}
