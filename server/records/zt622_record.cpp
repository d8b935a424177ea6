// The ZT622 controller's current-data record.
#include "records/zt622_record.h"

#include "common/sys/error.h"
#include "records/record_fields.h"

// Each serializer rejects a null record, then passes the rest to a shared field helper, ignoring
// the version. The block length is a constant, so the struct must match it.
static_assert(sizeof(zt622_current_t) == VQXS_ZT622_RECORD_SIZE);

int vqxs_zt622_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return record_raw_block(pb, mode, record, VQXS_ZT622_RECORD_SIZE, size);
}

int vqxs_zt622_value_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // The -1 for none travels as 0xFFFFFFFF.
    return pbuf_field_u32(pb, mode, static_cast<uint32_t *>(record), size);
}

int vqxs_zt622_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // The void pointer carries no size, so the caller's buffer must span ZT622_SETTINGS_SIZE
    // bytes.
    return record_raw_block(pb, mode, record, ZT622_SETTINGS_SIZE, size);
}
