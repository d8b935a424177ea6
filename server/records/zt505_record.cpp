// The ZT505 sensor's current-data record.
#include "records/zt505_record.h"

#include "common/sys/error.h"
#include "records/record_fields.h"

// The raw block is moved by the macro's size, so a struct of another length would be overrun or
// cut short.
static_assert(sizeof(vqxs_zt505_data_t) == VQXS_ZT505_RECORD_SIZE);

int vqxs_zt505_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size) {
    // Checked before the record is handed on as raw bytes.
    if (record == nullptr || version > VQXS_ZT505_RECORD_VERSION) return SYS_ERROR_INVALID_PARAMETER;
    return record_raw_block(pb, mode, record, VQXS_ZT505_RECORD_SIZE, size);
}
