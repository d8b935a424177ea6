// The ZT691 transmitter's record: its reading, raw.
#include "records/zt691_record.h"

#include "common/sys/error.h"
#include "records/record_fields.h"

int vqxc_zt691_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (version != VQXC_ZT691_RECORD_VERSION) return SYS_ERROR_INVALID_DATA;
    return record_raw_block(pb, mode, record, VQXC_ZT691_RECORD_SIZE, size);
}
