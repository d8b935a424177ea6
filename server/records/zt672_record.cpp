// The ZT672 controller's records: raw blocks.
#include "records/zt672_record.h"

#include "common/sys/error.h"
#include "records/record_fields.h"

// Passes both records whole to record_raw_block, with no coding by field, so a change to either
// struct's layout changes what is exchanged. Only the current data checks its version.
int vqxc_zt672_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (version != VQXC_ZT672_RECORD_VERSION) return SYS_ERROR_INVALID_DATA;
    return record_raw_block(pb, mode, record, VQXC_ZT672_RECORD_SIZE, size);
}

int vqxc_zt672_config_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return record_raw_block(pb, mode, record, VQXC_ZT672_CONFIG_SIZE, size);
}
