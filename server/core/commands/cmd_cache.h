// Handlers of the client-cache commands: the commands with which a desktop client keeps its
// local copy of the main measurement database current (the table index 14, records of table
// ranges 15, record counts 36, packs 47, info packs 48, note entities 62 and 64, notes 65,
// device serial numbers 67, the file information 73), writes records (44), deletes data (25)
// and lists the images directory (54). Each is one row of the dispatcher's table.
//
// They run under the shared server lock the dispatcher took and work on the main database
// (vqxs_db_main) through the database front end. The readers of 14, 15, 36, 47, 48 and 62 hold
// the data cache lock (devices/db_cache.h) in its shared mode while they read, so that a busy
// cache answers 0x30000029 at once; 25 holds it in its exclusive mode for its whole run; 64,
// 65, 67 and 73 rely on the front end's own lock. The images list reads the configuration's
// paths under the configuration mutex. Progress reaches the caller as host events 213, 214, 216
// and 219 (intermediate packets on a client connection).
//
// The request decoders are separate functions so that they can be tried on any bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "common/call_data.h"
#include "common/pbuf.h"
#include "core/dispatch.h"
#include "db/vqxdb.h"
#include "records/cache_request.h"
#include "records/command_records.h"

// Dispatcher rows.
int vqxs_cmd_cache_index(const vqxs_dispatch_ctx_t *ctx);                 // 14
int vqxs_cmd_cache_data(const vqxs_dispatch_ctx_t *ctx);                  // 15
int vqxs_cmd_cache_delete(const vqxs_dispatch_ctx_t *ctx);                // 25
int vqxs_cmd_cache_counts(const vqxs_dispatch_ctx_t *ctx);                // 36
int vqxs_cmd_cache_write(const vqxs_dispatch_ctx_t *ctx);                 // 44
int vqxs_cmd_cache_packs(const vqxs_dispatch_ctx_t *ctx);                 // 47
int vqxs_cmd_cache_info_packs(const vqxs_dispatch_ctx_t *ctx);            // 48
int vqxs_cmd_cache_images(const vqxs_dispatch_ctx_t *ctx);                // 54
int vqxs_cmd_cache_note_entities(const vqxs_dispatch_ctx_t *ctx);         // 62
int vqxs_cmd_cache_notes_by_time(const vqxs_dispatch_ctx_t *ctx);         // 64, 65
int vqxs_cmd_cache_device_sn(const vqxs_dispatch_ctx_t *ctx);             // 67
int vqxs_cmd_cache_check(const vqxs_dispatch_ctx_t *ctx);                 // 73

// ---- what command 44 sets off ----
//
// After command 44 wrote to the calibration certificates (type 18, "calibration") the
// calibration manager reloads them; after it wrote to the watering plan (type 29,
// "Zaplanowane podlewanie") the watering group learns that its plan changed. Those modules
// install their hook here while they run (NULL removes it); without one a debug line says the
// step is skipped. A hook's nonzero answer is logged; the records stay written.
typedef int (*vqxs_cmd_cache_hook_t)(void *user);
void vqxs_cmd_cache_set_calibration_hook(vqxs_cmd_cache_hook_t hook, void *user);
void vqxs_cmd_cache_set_watering_hook(vqxs_cmd_cache_hook_t hook, void *user);

#define VQXS_CACHE_CALIBRATION_TABLE "calibration"
#define VQXS_CACHE_WATERING_PLAN_TABLE "Zaplanowane podlewanie"
#define VQXS_CACHE_DELETE_SUBJECT "Usunięcie danych"

// ---- request decoders ----
// Each reads from the request's cursor and answers 0, 8 when memory runs out, or the code
// named; the output holds only what a successful read gave.

// One table request of commands 15 and 36 (the shared codec of records/cache_request.h).
typedef vqx_cache_table_request_t vqxs_cache_table_request_t;
static_assert(VQX_CACHE_TABLE_NAME_MAX == VQXDB_NAME_MAX, "table names of the cache requests");

// The shared reader with the open ends of the range filled in (a first time below 0 from 0, a
// last time of 0 or below up to the end).
int vqxs_cache_table_requests_read(pbuf_t *request, std::vector<vqxs_cache_table_request_t> *out);

// Command 44: its request record (vqx_cache_records_request of records/command_records.h:
// record size, then the blob list: table type (u32), table name, append, delete, the records).
// list.blocks holds record_size bytes per record.
typedef vqx_cache_records_request_t vqxs_cache_records_t;
void vqxs_cache_records_init(vqxs_cache_records_t *rec);
void vqxs_cache_records_destroy(vqxs_cache_records_t *rec);
// 0x3000001c for a record size of 0; 0x20000002 for a record whose total does not match, a
// record size other than that of the table type (an unknown type has none), a name over 80
// characters, or bytes that do not decode.
int vqxs_cache_records_read(pbuf_t *request, vqxs_cache_records_t *out);

// Command 25: the call record of the pair list {first time, last time, items {type, name}}.
// 0x20000002 as call_data_decode answers it. out is initialised here; the caller destroys it.
int vqxs_cache_delete_read(pbuf_t *request, call_data_pair_list_t *out);

// Command 48: its request (vqx_info_pack_request) with the filters as the database takes them
// (vqxdb_info_pack_filter_t; key and value always end inside their fields).
typedef struct vqxs_cache_info_pack_request_t {
    char name[VQXDB_NAME_MAX + 1];
    uint32_t id;
    int32_t from;
    int32_t to;
    std::vector<vqxdb_info_pack_filter_t> filters;
} vqxs_cache_info_pack_request_t;
// 0x3000001c for a request that ends early, holds a longer name or block, or counts more
// filters than its bytes can carry.
int vqxs_cache_info_pack_request_read(pbuf_t *request, vqxs_cache_info_pack_request_t *out);
