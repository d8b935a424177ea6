// The ZT826 gas analyser's records: raw blocks.
#include "records/zt826_record.h"

#include "common/sys/error.h"
#include "records/record_fields.h"

int vqxc_zt826_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (version < 1 || version > VQXC_ZT826_RECORD_VERSION) return SYS_ERROR_INVALID_DATA;
    return record_raw_block(pb, mode, record, VQXC_ZT826_RECORD_SIZE, size);
}

int vqxc_zt826_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return record_raw_block(pb, mode, record, VQXC_ZT826_SETTINGS_SIZE, size);
}
