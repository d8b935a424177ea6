// The site's queries of the server's logged data for the windows: each is the client
// library's command of the same number on the site's channel, without a wait dialog.
#include <QStringList>

#include "client/last_error.h"
#include "client/site_exchange.h"
#include "common/sys/error.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_host.h"
#include "site/site_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// More records than this over all ranges of an interactive update are asked first.
constexpr uint64_t kCacheDownloadAskAbove = 200000;

} // namespace

// The result code goes back as it is and no error box is shown, here and in the queries that
// follow; the caller decides what the user sees.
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
    // The copy is made from the cache data this client holds, not over the channel. An exchange
    // without tables has no such data and gives an error.
    auto *tables = dynamic_cast<vqxc::table_exchange *>(&exchange());
    if (tables == nullptr)
        return vqxc_error(VQXC_E_CACHE, SYS_ERROR_INVALID_PARAMETER,
                          "cache copy: the site keeps no cache");
    return vqxc_site_copy_cache(&tables->data(), progress, target, from, to, check_range);
}

bool CSite::ConfirmCacheDownload(const std::vector<uint32_t> &counts, QWidget *parent)
{
    // The sum needs 64 bits: two ranges of 2147483648 records would wrap to 0 in 32 bits and pass
    // without a question.
    uint64_t records = 0;
    for (uint32_t n : counts)
        records += n;
    // The limit itself still passes: 200000 records are fetched without asking, 200001 are asked
    // about.
    if (records <= kCacheDownloadAskAbove)
        return true;
    return vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_CACHE_LARGE_DOWNLOAD),
                             QString(), vqxw::MB_OKCANCEL | vqxw::MB_ICONWARNING) == vqxw::IDOK;
}

// Returns 1 when the caller may go on with what the cache holds, which includes the cases where
// nothing can or need be fetched. Returns 0 when the update was refused, cancelled or failed.
int CSite::UpdateCache(const std::vector<vqxc_cache_range_t> &requests, bool interactive,
                       bool check_size, QWidget *parent, bool show_busy)
{
    if (requests.empty())
        return 1;
    if (MaintenanceRunning()) {
        // A missing host counts as not rotating, so the box is shown. Without the box the answer
        // is 0 all the same.
        if (show_busy && (host_ == nullptr || !host_->IsRotating()))
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_DB_MAINTENANCE), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return 0;
    }
    // Only a connected remote site that is not in process fetches here; for others there is
    // nothing to do, which is no failure.
    if (!IsConnected() || IsInProcess() || kind() != VQXC_SITE_REMOTE)
        return 1;
    auto *tables = dynamic_cast<vqxc::table_exchange *>(&exchange());
    if (tables == nullptr)
        return 1;
    std::vector<vqxc_cache_range_t> missing;
    // Reduces the requests to what the cache lacks, so a request already covered costs no exchange
    // with the server.
    if (vqxc_site_cache_missing_ranges(&tables->data(), requests, &missing) != 0) {
        ShowError(QString());
        return 0;
    }
    if (missing.empty())
        return 1;
    if (parent == nullptr)
        parent = main_window();
    // The quiet way asks for no sizes, so check_size has no effect on it.
    if (!interactive) {
        const int rc = vqxc_site_update_cache(&tables->data(), channel(), nullptr, missing, nullptr);
        if (rc != 0) {
            // A cancelled update gives no error box, but still 0, since the ranges are not
            // complete.
            if (rc != VQXC_E_CANCELLED)
                ShowError(QString());
            return 0;
        }
        return 1;
    }
    std::vector<uint32_t> counts;
    {
        // The size query and the download each have their own progress object, and the first ends
        // before the question opens.
        CSiteProgress progress(this, parent);
        if (progress.GetCacheSize(vqxc_cache_table_requests(missing), &counts) != 0) {
            ShowError(QString());
            return 0;
        }
    }
    // The sizes are fetched even when they are not to be confirmed, because the download below
    // takes the counts too.
    if (check_size && !ConfirmCacheDownload(counts, parent))
        return 0;
    {
        CSiteProgress progress(this, parent);
        if (progress.GetCacheData(missing, &counts) != 0) {
            ShowError(QString());
            return 0;
        }
    }
    return 1;
}

int CSite::UpdateCacheForTables(int32_t type, const QStringList &names, int32_t from, int32_t to,
                                bool interactive, bool check_size, QWidget *parent, bool show_busy)
{
    if (names.isEmpty())
        return 1;
    std::vector<vqxc_cache_range_t> requests;
    requests.reserve(static_cast<size_t>(names.size()));
    for (const QString &name : names) {
        vqxc_cache_range_t r;
        r.type = type;
        r.name = name.toStdString();
        r.from = from;
        r.to = to;
        requests.push_back(std::move(r));
    }
    // All tables go in one call, so the size question is about their sum: three tables with 80000
    // missing records each make 240000 and are asked about once.
    return UpdateCache(requests, interactive, check_size, parent, show_busy);
}
