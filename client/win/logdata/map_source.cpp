// The map control's data from a site's cache or a data file (map_source.h).
#include "logdata/map_source.h"

#include "controls/controls_string_ids.h"
#include "db/tablelist.h"
#include "logdata/log_data_read.h"
#include "logdata/log_document.h"
#include "logdata/logdata_host.h"

namespace {

// The wait dialog's progress (a percentage in, nonzero once cancelled) as the database layer's
// callback.
int map_source_progress(void *user, int, int percent, int, void *)
{
    // The user pointer is the address of the log_progress_fn that MapReloadBehindProgress hands to
    // the work, so the cast must name exactly that type. The other arguments are ignored, and any
    // nonzero answer becomes 1.
    const auto *progress = static_cast<const log_progress_fn *>(user);
    return (*progress)(percent) != 0 ? 1 : 0;
}

} // namespace

// The returned function captures the two pointers by value and owns neither, so the site and the
// parent widget must outlive it.
std::function<bool(const std::function<bool(vqxdb_progress_fn, void *)> &)> MapReloadBehindProgress(CSite *site,
                                                                                                 QWidget *parent)
{
    return [site, parent](const std::function<bool(vqxdb_progress_fn, void *)> &work) {
        // Starts as false, so the reload counts as failed if the dialog never gets to run the
        // work.
        bool ok = false;
        LogDataRunProgress(site, parent, vqxw::IDS_MAP_PROCESSING, [&](const log_progress_fn &progress) {
            // The const_cast is there because the callback's context is a plain void pointer; the
            // callback casts it back to const. The progress object is a reference valid for this
            // call, so the work must not keep the pointer.
            ok = work(map_source_progress, const_cast<log_progress_fn *>(&progress));
            // The dialog gets 0 whatever the reload did; the real outcome leaves through the
            // captured flag.
            return 0;
        });
        return ok;
    };
}

int CLogDataMapSource::LoadSeries(CMapSeriesList &list, int32_t from, int32_t to, vqxdb_progress_fn progress,
                                  void *context)
{
    return LoadMapSeriesData(site_, database_, &list, from, to, progress, context);
}

bool CLogDataMapSource::UpdateCache(int32_t type, const std::string &name, int32_t from, int32_t to)
{
    // A data file has no site to ask, so there is nothing to fetch and the caller may go on to
    // read what is there. With a site, one request is sent as a list of one, and a nonzero answer
    // counts as success.
    if (site_ == nullptr) return true;
    log_cache_request_t r;
    r.type = type;
    r.name = name;
    r.from = from;
    r.to = to;
    return LogDataUpdateCacheQuiet(site_, {r}) != 0;
}

bool CLogDataMapSource::UpdateCacheForTable(int32_t type, const std::string &name, int32_t from, int32_t to)
{
    return UpdateCache(type, name, from, to);
}

ClientMapSettings CLogDataMapSource::MapSettings() { return LogDataMapSettings(site_); }

bool CLogDataMapSource::MktParameters(double &activation_energy, double &gas_constant)
{
    // On false both output parameters are left as the caller set them, so a caller must test the
    // result or preset them.
    if (site_ == nullptr) return false;
    const series_mkt_t mkt = LogDataMktParameters(site_);
    activation_energy = mkt.activation_energy;
    gas_constant = mkt.gas_constant;
    return true;
}

void CLogDataMapSource::ShowDatabaseError(int code) { CDocLogData::ShowDatabaseError(database_, code, QString()); }

// Finds one pack by id and hands back its time range. The lock is taken before the table lookup
// because the table pointer and the read both depend on the database staying put. The outputs are
// written after the last check, so a failed call leaves them untouched.
bool CLogDataMapSource::ReadInfoPack(const std::string &table, uint32_t id, int32_t &from, int32_t &to)
{
    if (database_ == nullptr) return false;
    CLogDataLock lock(database_);
    if (!lock.Lock()) return false;
    vqxdb_table_t *t = vqxdb_table_find(database_, VQXDB_TYPE_INFO_PACK, table.c_str());
    if (t == nullptr) return false;
    log_record_list found;
    if (ReadInfoPacks(site_, database_, t, id, 0, 0, nullptr, &found.list, nullptr) != 0) return false;
    // The id must match exactly one record: none or two both fail, as there would be no single
    // range to return.
    if (list_count(&found.list) != 1) return false;
    const auto *r = static_cast<const uint8_t *>(list_node_data(&found.list, list_first(&found.list)));
    from = LogRecordGet32(r, kLogPackFrom);
    to = LogRecordGet32(r, kLogPackTo);
    return true;
}

// Appends to the caller's vector without clearing it, so a reused vector keeps its earlier pairs.
// A failure returns before the first append, and a read that finds no records still returns true.
bool CLogDataMapSource::ReadInfoPackEntities(const std::string &table, uint32_t id,
                                             std::vector<std::pair<std::string, std::string>> &entities)
{
    if (database_ == nullptr) return false;
    CLogDataLock lock(database_);
    if (!lock.Lock()) return false;
    vqxdb_table_t *t = vqxdb_table_find(database_, VQXDB_TYPE_PACK, table.c_str());
    if (t == nullptr) return false;
    log_record_list read;
    if (ReadInfoPackEntity(site_, database_, t, id, nullptr, &read.list, nullptr) != 0) return false;
    for (list_node_t *n = list_first(&read.list); n != nullptr; n = list_node_next(&read.list, n)) {
        const auto *e = static_cast<const uint8_t *>(list_node_data(&read.list, n));
        entities.emplace_back(LogRecordText(e, kLogPackEntryKey, kLogPackEntryKeySize),
                              LogRecordText(e, kLogPackEntryValue, kLogPackEntryValueSize));
    }
    return true;
}

bool CLogDataMapSource::IsHistoryTable(const std::string &name)
{
    if (database_ == nullptr) return false;
    CLogDataLock lock(database_);
    // The order of the two operands matters: the table is queried once the lock is held, and a
    // failed lock gives false without touching the database.
    return lock.Lock() && IsHistoryTableOfQuantity(database_, name.c_str(), -1);
}

CMapSeries *CLogDataMapSource::AddSeries(CMapSeriesList &list, const std::string &name, int32_t type, int32_t order)
{
    return list.AddSeries(site_, database_, name.c_str(), type, order);
}
