/*
 * Reads and writes the cache commands' table requests by moving the caller's vector through a
 * temporary record and the shared record codec.
 */
#include "records/cache_request.h"

#include "common/sys/error.h"
#include "records/command_records.h"

int vqx_cache_table_requests_read(pbuf_t *pb, std::vector<vqx_cache_table_request_t> *out) {
    out->clear();
    vqx_cache_tables_request_t request;
    int rc = vqx_record_decode<vqx_cache_tables_request>(pb, &request);
    // Running out of memory keeps its own code; other decode failures share one data status, with
    // out left empty.
    if (rc == SYS_ERROR_NOT_ENOUGH_MEMORY) return rc;
    if (rc != 0) return VQX_CACHE_REQUEST_E_DATA;
    *out = std::move(request.tables);
    return 0;
}

int vqx_cache_table_requests_write(pbuf_t *pb, const std::vector<vqx_cache_table_request_t> &in) {
    if (in.size() > UINT32_MAX) return SYS_ERROR_INVALID_PARAMETER;
    vqx_cache_tables_request_t request;
    request.tables = in;
    return vqx_record_encode<vqx_cache_tables_request>(pb, &request);
}
