// The ZT436 module's records: raw blocks.
#include "records/zt436_record.h"

#include "common/sys/error.h"
#include "records/record_fields.h"

// Versions 1 and 2 travel as the same block; 0 or 3 is refused before the buffer is touched.
int vqxc_zt436_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (version < 1 || version > VQXC_ZT436_RECORD_VERSION) return SYS_ERROR_INVALID_DATA;
    return record_raw_block(pb, mode, record, VQXC_ZT436_RECORD_SIZE, size);
}

// The version is ignored: the layout has one form.
int vqxc_zt436_config_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return record_raw_block(pb, mode, record, VQXC_ZT436_CONFIG_SIZE, size);
}
