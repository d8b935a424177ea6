// The ZT952 meter's current-data record.
#include "common/sys/error.h"
#include "records/zt952_record.h"

#include "records/record_fields.h"

static_assert(sizeof(vqxs_zt952_data_t) == VQXS_ZT952_RECORD_SIZE);

int vqxs_zt952_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return record_raw_block(pb, mode, record, VQXS_ZT952_RECORD_SIZE, size);
}

int vqxs_zt952_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return record_raw_block(pb, mode, record, VQXS_ZT952_CFG_SIZE, size);
}

int vqxs_zt952_test_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return record_raw_block(pb, mode, record, VQXS_ZT952_TEST_SIZE, size);
}
