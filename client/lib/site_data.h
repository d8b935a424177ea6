// What a site does with its server's data: the periodic site-data exchange (command 9) that
// carries the engine's state, the edit lease, the changed tables and every device's record; the
// variables exchange (command 10); and the local cache database, a Firebird file per remote
// site and local user into which the server's table index is taken (command 14), and whose
// logged data can be copied out into another database or a new database file.
//
// Command 9 as the engine serves it:
//   request: u32 active-alarms revision, u32 alarm-actions revision, u32 warnings revision,
//     u32 watering revision, then per device of the site (in its order) u16 number and u32
//     has-data bits; the engine requires exactly 16 + 6 x devices bytes.
//   answer: u8 status (0x80 and above: full data; 254: shutting down; below: no data), i32
//     server time, i32 start mark, u32 configuration revision, u8 new cache data, u8 cache
//     transfer (the engine's store is broken), u8 maintenance, i32 cache-change value, the lease
//     (u8 state; when not 0: string holder, string releaser, i32 seconds left or -1, u8 own),
//     the active-alarm, alarm-action, warning and watering sections (site_tables.h), then until
//     the end per device: u32 number, u32 data version, u32 state code, u32 state flags and the
//     device's own record, read by the device's update function.
//
// Ownership: the site embeds vqxc_site_data_t and passes its channel and tables in.
// Locks: the site-data mutex around the record's fields; each table's lock around its
// decode; the cache database's own lock (vqxdb_lock) around the index reload.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/server_channel.h"
#include "client/site_tables.h"
#include "common/pbuf.h"
#include "common/sys/sync.h"
#include "db/copy.h"
#include "db/vqxdb.h"
#include "records/cache_request.h"

#define VQXC_CMD_SITE_DATA (vqx_cmd_site_data.command)
#define VQXC_CMD_VARIABLES (vqx_cmd_variables.command)
#define VQXC_CMD_CACHE_INDEX (vqx_cmd_cache_index.command)

#define VQXC_LEASE_NAME_SIZE 34
#define VQXC_USER_NAME_MAX 256

// Reports to the host.
#define VQXC_REPORT_CACHE_RELOAD 1013

struct vqxc_lease_t {
    uint8_t state = 0; // 0 free, 1 taken, 2 released
    char holder[VQXC_LEASE_NAME_SIZE] = {};
    char releaser[VQXC_LEASE_NAME_SIZE] = {};
    int32_t remaining = -1;
    uint8_t own = 0;
};

// One device of the site as command 9 sees it.
struct vqxc_site_device_t {
    uint16_t number = 0;
    uint32_t request_flags = 0; // what the device's open windows want (vqxc::device)
};

// Reads one device's record at the buffer's cursor: 0, or an error that ends the decoding.
// VQXC_E_INVALID_DATA for a device number the site does not know (its record has no length,
// so the rest of the answer cannot be read).
typedef int (*vqxc_device_update_fn)(void *user, uint32_t number, uint32_t version, uint32_t state,
                                     uint32_t flags, pbuf_t *reply);

typedef struct vqxc_site_data_t {
    sys_mutex_t mutex{};
    bool ready = false;
    uint8_t status = 0;
    int32_t server_time = 0;
    int32_t start_mark = 0;
    uint32_t config_revision = 0;
    uint8_t new_cache_data = 0;
    uint8_t cache_transfer = 0;
    uint8_t maintenance = 0;
    int32_t cache_change = -1;
    int32_t cache_change_time = -1; // tick seconds when the value was taken
    uint8_t forced_index = 0;
    vqxc_lease_t lease;
    uint32_t cache_index_mark = 0;
    // The devices whose number and has-data bits go with each request, and their reader.
    std::vector<vqxc_site_device_t> devices;
    vqxc_device_update_fn device_update = nullptr;
    void *device_user = nullptr;
    // The cache database.
    vqxdb_t cache{};
    bool cache_open = false;
    std::string cache_path; // "fdb:<dir>/<site>/<user>/cache_local.dat", "fake:" or empty
    uint32_t cache_flags = 0;
    // The name a damaged cache file was given by the last open (which then made a new, empty
    // one beside it; empty when the file opened as it was).
    std::string cache_set_aside;
    // Where the site lives.
    bool local_kind = false; // in process or the local service: the cache is "fake:"
    std::string site_name;
    std::string cache_dir;
    std::string user_name; // empty: the process's user
} vqxc_site_data_t;

int vqxc_site_data_create(vqxc_site_data_t *d);
void vqxc_site_data_destroy(vqxc_site_data_t *d);

// The request of command 9 for the record's revisions and devices.
int vqxc_site_data_request(const vqxc_site_data_t *d, const vqxc_site_tables_t *t, pbuf_t *request);
// Decodes an answer of command 9 at the buffer's cursor into the record and the tables.
// 0 (also for a status below 0x80: nothing changes); VQXC_E_SHUTDOWN for status 254 or a
// changed start mark; VQXC_E_INVALID_DATA for a short or malformed answer; a table's or a
// device's failure. A status below 0x80 or 254 is the whole answer: with any byte after it the
// answer is refused (VQXC_E_INVALID_DATA) and nothing changes.
int vqxc_site_data_decode(vqxc_site_data_t *d, vqxc_site_tables_t *t, pbuf_t *reply);

// Command 9 (priority 0) through the channel and its decoding.
int vqxc_site_get_data(vqxc_site_data_t *d, vqxc_site_tables_t *t, vqxc_server_t *ch,
                       const vqxs_host_sink_t *host);
// Command 10 with the variables revision (0 forces a complete answer), decoded under the
// variables lock.
int vqxc_site_get_variables(vqxc_site_tables_t *t, vqxc_server_t *ch, const vqxs_host_sink_t *host,
                            const char *site_name);
// Command 14 when the index is due, into the cache database.
int vqxc_site_get_cache_index(vqxc_site_data_t *d, vqxc_server_t *ch, const vqxs_host_sink_t *host);
// Step 1 of the poll thread: the site data, then the cache index when the server sent full
// data, announced new cache data and no transfer is running.
int vqxc_site_poll_data(vqxc_site_data_t *d, vqxc_site_tables_t *t, vqxc_server_t *ch,
                        const vqxs_host_sink_t *host);

// Local user name as a path part: ASCII letters and digits kept, all else '_', at most 256
// characters, "User" when empty.
std::string vqxc_site_safe_name(const char *name);
// Builds d->cache_path: "fake:" for the local kinds, "fdb:<dir>/<site>/<user>/cache_local.dat"
// for a remote site with a name and a cache directory, else empty (no cache). Always 0.
int vqxc_site_cache_path(vqxc_site_data_t *d);
// Opens the cache database (a file the layer cannot use is deleted and made again).
// 0, or VQXC_E_CACHE_OPEN.
// A cache file the database layer finds damaged (empty, not a database, cut short, an unreadable
// header) is set aside as "<file>.damaged-<UTC time>" (sys_file_set_aside), logged, named in
// cache_set_aside, and a new one is made.
int vqxc_site_open_cache(vqxc_site_data_t *d);
int vqxc_site_close_cache(vqxc_site_data_t *d);
// Re-creation the database layer asked for (a broken remote cache): closed, deleted, opened.
int vqxc_site_recreate_cache(vqxc_site_data_t *d);
bool vqxc_site_cache_is_open(const vqxc_site_data_t *d);

// ---- cache ranges ----
// One range of a cache request (commands 15 and 36): table type, table name, first and last
// time, the only-when-changed flag and the client's known record count.
struct vqxc_cache_range_t {
    int32_t type = 0;
    std::string name;
    int32_t from = 0;
    int32_t to = 0;
    uint8_t flag = 0;
    uint32_t known = 0;
};

#define VQXC_CACHE_BATCH_RECORDS 5000u

// Steps 1 and 2 of the cache update: with counts (one per range), a range of more than 5000
// records becomes ceil(count / 5000) ranges of equal time span (the last one ends where the
// range ends), each counted as 5000; the ranges are then cut into batches that grow until their
// records reach 5000. Without counts all ranges form one batch. A count list of another
// length than the ranges is taken as none.
std::vector<std::vector<vqxc_cache_range_t>>
vqxc_cache_plan_batches(const std::vector<vqxc_cache_range_t> &ranges,
                        const std::vector<uint32_t> *counts);

// The parts of the wanted ranges the cache does not hold yet (remote sites; the cache's control
// 202 under its lock). 0, or VQXC_E_CACHE.
int vqxc_site_cache_missing_ranges(vqxc_site_data_t *d, const std::vector<vqxc_cache_range_t> &wanted,
                                   std::vector<vqxc_cache_range_t> *missing);

// The ranges as the table requests of commands 15 and 36 (names cut to 80 characters).
std::vector<vqx_cache_table_request_t>
vqxc_cache_table_requests(const std::vector<vqxc_cache_range_t> &ranges);

// The cache update (command 15 in batches, remote sites): the ranges planned into batches by
// vqxc_cache_plan_batches with counts (NULL: one batch), each batch announced to the host by a
// kind-2 report VQXC_REPORT_CACHE_BATCH with one byte, the percentage of ranges done (a
// non-zero answer stops with VQXC_E_CANCELLED), asked at background priority and stored in the
// cache under its lock as it arrives, so a stop keeps the batches already stored. 0 at once for
// the local kinds and for no ranges; VQXC_E_CACHE without a cache, for the lock or a failed
// store; the call's failure (VQXC_E_CANCELLED also when a user's call took the channel).
int vqxc_site_update_cache(vqxc_site_data_t *d, vqxc_server_t *ch, const vqxs_host_sink_t *host,
                           const std::vector<vqxc_cache_range_t> &ranges,
                           const std::vector<uint32_t> *counts);

// ---- copying out of the cache ----
// Progress of a cache copy: before each table the host's kind-1 report whose code is a
// percentage running from first to last over the tables; an answer of 0x20000006 stops the
// copy (VQXC_ANSWER_NO), any other answer goes on. host may be NULL.
typedef struct vqxc_copy_progress_t {
    const vqxs_host_sink_t *host = nullptr;
    int first = 0;
    int last = 100;
} vqxc_copy_progress_t;

// Copies the records of [from, to] of every cached table into the same table (type, info
// text, name) of target, an open database; the per-day checksum tables are not copied (nor the
// key tables, which the cache never fetches). Under the cache's lock. With check_range nothing
// is copied (0) when the cache holds no data in the range. 0; 0x20000006 when the host
// cancelled; VQXC_E_CACHE for a cache that is not open, a missing target, the lock or a failed
// copy (the database layer's code as system code).
int vqxc_site_copy_cache(vqxc_site_data_t *d, const vqxc_copy_progress_t *progress, vqxdb_t *target,
                         int32_t from, int32_t to, bool check_range);
// The same into a new database file at path (an absolute path in an existing folder; an
// existing file there is replaced only when the copy is complete): written under a unique name
// in a private folder beside it and renamed into place, so a failed or cancelled copy leaves
// whatever was at path unchanged. A path that is not absolute, names a folder, lies in a
// missing folder or is the cache file itself is refused with VQXC_E_CACHE and system code 87.
// Otherwise the answers of vqxc_site_copy_cache, VQXC_E_CACHE for a target that cannot be
// made, closed or renamed.
int vqxc_site_copy_cache_file(vqxc_site_data_t *d, const vqxc_copy_progress_t *progress,
                              const char *path, int32_t from, int32_t to, bool check_range);
