// The ZT624 and ZT626 controllers' records, raw.
#include "records/zt624_record.h"

#include "common/sys/error.h"
#include "records/record_fields.h"

// Hands each record to `record_raw_block` as one block, with no field read or converted here. The
// six entry points differ only in the byte count they pass through `raw`. These asserts keep the
// current-data offsets gapless: for the ZT624, 32 + 424 = 456, which leaves 12 of its 468 bytes
// for the tail.
static_assert(ZT624_CUR_STATE + ZT624_CUR_STATE_BYTES == ZT624_CUR_TAIL);
static_assert(ZT626_CUR_STATE + ZT626_CUR_STATE_BYTES == ZT626_CUR_TAIL);
// The state must begin right where the identity ends, so an identity size changed without its
// offset stops the build.
static_assert(ZT624_CUR_STATE == ZT624_IDENTITY_SIZE && ZT626_CUR_STATE == ZT626_IDENTITY_SIZE);

namespace {

int raw(pbuf_t *pb, int mode, void *record, uint32_t bytes, uint32_t *size) {
    // Refused before the packet buffer is touched.
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    return record_raw_block(pb, mode, record, bytes, size);
}

} // namespace

// The version is ignored, so the layout is the same for every version passed.
int vqxs_zt624_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return raw(pb, mode, record, VQXS_ZT624_RECORD_SIZE, size);
}
int vqxs_zt626_data_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return raw(pb, mode, record, VQXS_ZT626_RECORD_SIZE, size);
}
int vqxs_zt624_setup_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return raw(pb, mode, record, ZT624_SETUP_SIZE, size);
}
int vqxs_zt624_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return raw(pb, mode, record, ZT624_SETTINGS_SIZE, size);
}
int vqxs_zt626_setup_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return raw(pb, mode, record, ZT626_SETUP_SIZE, size);
}
int vqxs_zt626_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    return raw(pb, mode, record, ZT626_SETTINGS_SIZE, size);
}
