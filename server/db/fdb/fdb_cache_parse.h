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

// One table of the server's list.
struct vqxdb_fdb_server_table_t {
    int32_t type = 0;
    std::string name; // at most 80 characters
    std::string info; // at most 80 characters
    int32_t rec_count = 0;
    int32_t t_min = -1;
    int32_t t_max = -1;
    uint32_t id = 0;
    int32_t update_id = 0;
};

// Reads the whole list (a checksum flag byte, a u32 count, then per table: type, name, info,
// record count, oldest and newest time, the server's number, the update id; texts as blocks
// with a u32 length, cut at their terminator and to 80 characters). 0, or 13 for a list that
// ends early, a type above 255 or a name a named type cannot take.
int vqxdb_fdb_cache_parse_list(pbuf_t *pb, bool *checksums,
                               std::vector<vqxdb_fdb_server_table_t> *out);

// Reads n records (blocks of at most record_size bytes, each into a zeroed allocation of
// record_size bytes) and m days (blocks of at most 4 bytes) from the packet into the owning
// lists. 0, 13 for a packet that ends early or a block longer than its item, or 8.
int vqxdb_fdb_cache_request_read(pbuf_t *pb, uint32_t n, uint32_t m, size_t record_size,
                                 list_t *records, list_t *days);
