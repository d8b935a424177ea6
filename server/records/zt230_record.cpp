// The ZT230 and ZT236 modules' records: raw blocks.
#include "records/zt230_record.h"

#include "common/sys/error.h"
#include "records/record_fields.h"

// Passes each module's block to record_raw_block as one run of bytes, 136 for the ZT230 and 36 for
// the ZT236, once the version has matched.
int vqxc_zt230_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    if (version != VQXC_ZT230_RECORD_VERSION) return SYS_ERROR_INVALID_DATA;
    return record_raw_block(pb, mode, record, VQXC_ZT230_RECORD_SIZE, size);
}

int vqxc_zt236_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size) {
    // The ZT236 has no version constant of its own: raising the ZT230's changes what is accepted
    // here too.
    if (version != VQXC_ZT230_RECORD_VERSION) return SYS_ERROR_INVALID_DATA;
    return record_raw_block(pb, mode, record, VQXC_ZT236_RECORD_SIZE, size);
}
