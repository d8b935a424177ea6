// The DEPOT-LOGGER device's current-data record.
#include "common/sys/error.h"
#include "records/depot_logger_record.h"

// Passes the storage logger's record through the packet buffer in either direction. The flag byte
// goes first although it follows the block in memory, and the three spare bytes (4536 + 1 + 3 =
// 4540) do not travel.
static_assert(sizeof(vqxc_depot_data_t) == 4540, "the record clients allocate");

int vqxc_depot_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size) {
    if (record == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (version > VQXC_DEPOT_RECORD_VERSION) return SYS_ERROR_INVALID_PARAMETER;
    auto *d = static_cast<vqxc_depot_data_t *>(record);
    int rc = pbuf_field_i8(pb, mode, &d->server_keeps_data, size);
    if (rc == 0) rc = pbuf_field_bytes(pb, mode, d->block, VQXC_DEPOT_BLOCK_SIZE, size);
    return rc;
}
