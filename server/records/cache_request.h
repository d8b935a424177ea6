// The table requests of the cache commands 15 (records) and 36 (record counts), which the
// client writes and the engine reads: a u32 count, then per table its type (u32), name (string
// of at most 80 characters), first and last time (u32), the only-when-changed flag (bool) and
// the record count the client already holds (u32).
//
// Ownership: plain records; the vector is the caller's.
#pragma once

#include <cstdint>
#include <vector>

#include "common/pbuf.h"

#define VQX_CACHE_TABLE_NAME_MAX 80
// The smallest entry: type, an empty name (its length alone), both times, the flag, the count.
#define VQX_CACHE_TABLE_REQUEST_MIN_BYTES 21
// Status of a request that ends early, holds a longer name or counts more entries than its
// bytes can carry (the engine's "vqxc data error").
#define VQX_CACHE_REQUEST_E_DATA 0x3000001c

typedef struct vqx_cache_table_request_t {
    int32_t type;
    char name[VQX_CACHE_TABLE_NAME_MAX + 1];
    int32_t from;
    int32_t to;
    uint8_t only_changed;
    uint32_t known_count;
} vqx_cache_table_request_t;

// The codec of commands 15 and 36 (vqx_cache_tables_request of records/command_records.h)
// with this status. Reads from the cursor: 0, 8 when memory runs out, or
// VQX_CACHE_REQUEST_E_DATA (out is then empty). Times are kept as sent.
int vqx_cache_table_requests_read(pbuf_t *pb, std::vector<vqx_cache_table_request_t> *out);
// Appends the requests; names longer than 80 characters are cut.
int vqx_cache_table_requests_write(pbuf_t *pb, const std::vector<vqx_cache_table_request_t> &in);
