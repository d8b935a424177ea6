// The site's queries of the server's logged data for the windows: each is the client
// library's command of the same number on the site's channel, without a wait dialog.
#include "client/last_error.h"
#include "client/site_exchange.h"
#include "common/sys/error.h"
#include "site/site.h"

int CSite::GetCacheTableData(int32_t type, const char *table, int32_t from, int32_t to,
                             uint32_t record_size, vqxc_cache_result_t *out)
{
    return vqxc_cmd_get_cache_data(channel(), nullptr, type, table, from, to, record_size, out);
}

int CSite::GetCacheInfoEntity(const char *table, uint32_t id, const char *key,
                              vqxc_cache_result_t *out)
{
    return vqxc_cmd_get_cache_info_entity(channel(), nullptr, table, id, key, out);
}

int CSite::GetCacheInfoPack(const char *table, uint32_t id, int32_t from, int32_t to,
                            const void *filters, uint32_t filter_count, bool *more,
                            vqxc_cache_result_t *out)
{
    return vqxc_cmd_get_cache_info_pack(channel(), nullptr, table, id, from, to, filters,
                                        filter_count, more, out);
}

int CSite::GetCacheNote(const char *table, uint32_t id, const char *key, bool *complete,
                        vqxc_cache_result_t *out)
{
    return vqxc_cmd_get_cache_note(channel(), nullptr, table, id, key, complete, out);
}

int CSite::GetCacheNotesByTime(const char *table, int32_t from, int32_t to,
                               vqxc_cache_result_t *out)
{
    return vqxc_cmd_get_cache_note_by_time(channel(), nullptr, table, from, to, out);
}

int CSite::GetCacheNoteInfoByTime(const char *table, int32_t from, int32_t to,
                                  vqxc_cache_result_t *out)
{
    return vqxc_cmd_get_cache_note_info_by_time(channel(), nullptr, table, from, to, out);
}

int CSite::GetDeviceSerialList(const char *prefix, vqxc_cache_result_t *out)
{
    return vqxc_cmd_get_device_sn_list(channel(), nullptr, prefix, out);
}

int CSite::GetCacheTableInfo(uint8_t info[VQXC_TABLE_INFO_SIZE])
{
    return vqxc_cmd_get_cache_table_info(channel(), nullptr, info);
}

int CSite::CopyCache(vqxdb_t *target, int32_t from, int32_t to, bool check_range,
                     const vqxc_copy_progress_t *progress)
{
    auto *tables = dynamic_cast<vqxc::table_exchange *>(&exchange());
    if (tables == nullptr)
        return vqxc_error(VQXC_E_CACHE, SYS_ERROR_INVALID_PARAMETER,
                          "cache copy: the site keeps no cache");
    return vqxc_site_copy_cache(&tables->data(), progress, target, from, to, check_range);
}
