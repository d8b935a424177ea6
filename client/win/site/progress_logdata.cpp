// The wait dialog's operations on the logged data: the cache's counts and downloads, record writes
// and deletions (progress_logdata.h).
#include "site/progress_logdata.h"

#include <cstdlib>

#include "client/commands.h"
#include "client/site.h"
#include "site/progress_dialog.h"

int CSiteProgressLogData::GetCacheSize(const std::vector<vqx_cache_table_request_t> &tables,
                                std::vector<uint32_t> *counts) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_get_cache_size(s->channel(), p, tables, counts);
    });
}

int CSiteProgressLogData::GetCacheData(int32_t type, const char *table, int32_t from, int32_t to,
                                uint32_t record_size, vqxc_cache_result_t *out) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_get_cache_data(s->channel(), p, type, table, from, to, record_size, out);
    });
}

// Unlike the overload for one table, this one hands the site's own cache data to the library to be
// updated, so nothing comes back except the result code.
int CSiteProgressLogData::GetCacheData(const std::vector<vqxc_cache_range_t> &ranges,
                                const std::vector<uint32_t> *counts) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        // A pointer dynamic_cast gives null instead of throwing. A site whose exchange is of
        // another type therefore returns 0, with no command sent from here.
        auto *tables = dynamic_cast<vqxc::table_exchange *>(&s->exchange());
        if (tables == nullptr) return 0; // a site without a cache of its own
        return vqxc_site_update_cache(&tables->data(), s->channel(), p, ranges, counts);
    });
}

int CSiteProgressLogData::AddRecords(uint32_t type, const char *table, bool append, bool remove,
                              uint32_t record_size, const std::vector<const void *> &records) {
    // The command takes the records back to back.
    std::vector<uint8_t> block;
    // One allocation for the whole block: 3 records of 16 bytes reserve 48 bytes, and the second
    // record starts at offset 16. Each pointer must have record_size readable bytes behind it,
    // since the loop checks neither null nor length.
    block.reserve(records.size() * record_size);
    for (const void *record : records) {
        const auto *bytes = static_cast<const uint8_t *>(record);
        block.insert(block.end(), bytes, bytes + record_size);
    }
    // The block is a local of the calling thread and the worker reads it by reference, so it must
    // outlive run_call. The last argument counts records, not bytes; an empty list still issues
    // the command, with count 0.
    return progress_.run_call(false, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_add_record(s->channel(), p, type, table, append, remove, record_size,
                                   block.data(), static_cast<uint32_t>(records.size()));
    });
}

// The braces build a list of one pointer, so a single record takes the same path.
int CSiteProgressLogData::AddRecord(uint32_t type, const char *table, bool append, bool remove,
                             uint32_t record_size, const void *record) {
    return AddRecords(type, table, append, remove, record_size, {record});
}

// Offers a cancel, which the operation learns of at its next progress call.
int CSiteProgressLogData::DeleteData(int32_t from, int32_t to,
                              const std::vector<vqxc_table_ref_t> &tables) {
    return progress_.run_call(true, [&](vqxc::site *s, const vqxs_host_sink_t *p) {
        return vqxc_cmd_delete_data(s->channel(), p, from, to, tables);
    });
}
