// The table list of an open handle: iteration and lookup, opening a table by type, name and
// info string (data of an incompatible format is moved aside under "<name>_res<n>"), renaming,
// re-describing, and the oldest and newest times of a table, a type or the whole database,
// answered from the descriptors and asked of the backend only for what they do not hold.
//
// The descriptors belong to the handle. Lookups take no lock (the caller holds the handle's lock
// when others may change the list); opening, renaming and the time queries take the handle's
// lock with force.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/pbuf.h"
#include "db/table_types.h"
#include "db/vqxdb.h"

vqxdb_table_t *vqxdb_table_first(vqxdb_t *db, vqxdb_iter_t *iter);
vqxdb_table_t *vqxdb_table_next(vqxdb_t *db, vqxdb_iter_t *iter);
uint32_t vqxdb_table_count(vqxdb_t *db);
uint32_t vqxdb_type_table_count(vqxdb_t *db, int type);
int64_t vqxdb_type_rec_count(vqxdb_t *db, int type);
vqxdb_table_t *vqxdb_table_find(vqxdb_t *db, int type, const char *name);
vqxdb_table_t *vqxdb_table_find_prefix(vqxdb_t *db, int type, const char *prefix,
                                       vqxdb_iter_t *iter);
int vqxdb_table_open(vqxdb_t *db, vqxdb_table_t **out, int type, const char *name,
                     const char *info);
vqxdb_table_t *vqxdb_table_find_with_update_info(vqxdb_t *db, int type, const char *name,
                                                 const char *info);
int32_t vqxdb_table_get_rec_count(const vqxdb_table_t *table);
int vqxdb_table_get_time_min(vqxdb_t *db, vqxdb_table_t *table, int32_t *out);
int vqxdb_table_get_time_max(vqxdb_t *db, vqxdb_table_t *table, int32_t *out);
int vqxdb_type_get_time_min(vqxdb_t *db, int type, int32_t *out);
int vqxdb_type_get_time_max(vqxdb_t *db, int type, int32_t *out);
int vqxdb_table_set_name(vqxdb_t *db, vqxdb_table_t *table, const char *name);
// Whether the catalogue can hold a table's name and info string (NULL for none): 0, else what
// vqxdb_table_open answers them (a name over VQXDB_NAME_MAX 0x20000002, an info string over
// VQXDB_INFO_MAX 87), logged. Every path that opens or re-describes a table checks them first,
// so that nothing is kept or written under a name or info string cut to fit.
int vqxdb_table_names_check(const char *name, const char *info);
int vqxdb_table_update_info(vqxdb_t *db, vqxdb_table_t *table, const char *info);
int vqxdb_table_delete_range(vqxdb_t *db, vqxdb_table_t *table, int32_t from, int32_t to);

// One table of a server's table list, the packet a cache's reload takes over.
struct vqxdb_server_table_t {
    int32_t type = 0;
    std::string name; // at most VQXDB_NAME_MAX characters
    std::string info; // at most VQXDB_INFO_MAX characters
    int32_t rec_count = 0;
    int32_t t_min = -1;
    int32_t t_max = -1;
    uint32_t id = 0; // the server's own number of the table
    int32_t update_id = 0;
};

// Reads a server's whole table list: a checksum flag byte, a u32 count, then per table its
// type, name, info, record count, oldest and newest time, the server's number and the update
// id (texts as blocks with a u32 length, cut at their terminator and to 80 characters). 0, or
// 13 for a list that ends early (also a count more tables than the bytes left can hold).
// The backends check what they cannot hold themselves.
int vqxdb_server_list_read(pbuf_t *pb, bool *checksums, std::vector<vqxdb_server_table_t> *out);
