// The two packet parsers of the cache mode (fdb_cache.cpp), which need no database: the
// server's table list that a reload takes over, and the records and days of one request of
// cache control 201. Only fdb_cache.cpp and the fuzz target use them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/pbuf.h"
#include "db/tablelist.h"

using vqxdb_fdb_server_table_t = vqxdb_server_table_t;

// Reads the whole list (vqxdb_server_list_read). 0, or 13 for a list that ends early, a type
// above 255 or a name a named type cannot take.
int vqxdb_fdb_cache_parse_list(pbuf_t *pb, bool *checksums,
                               std::vector<vqxdb_fdb_server_table_t> *out);

// Reads n records (blocks of at most record_size bytes, each into a zeroed allocation of
// record_size bytes) and m days (blocks of at most 4 bytes) from the packet into the owning
// lists. 0, 13 for a packet that ends early or a block longer than its item, or 8.
int vqxdb_fdb_cache_request_read(pbuf_t *pb, uint32_t n, uint32_t m, size_t record_size,
                                 list_t *records, list_t *days);
