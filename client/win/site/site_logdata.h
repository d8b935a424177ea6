// CSiteLogData: the site's part for its logged data — the queries of the server's logged data
// for the windows, the cache brought up to date before a window reads it, the catalogue of the
// cache's tables, and the site-wide windows on the logged data. Owned by the site
// (CSite::LogData()).
#pragma once

#include <QStringList>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/commands.h"
#include "client/site_data.h"

class CSite;
class CDocLogData;
class QWidget;
struct vqxdb_table_t;
namespace vqxw {
class doc_template;
class doc_template_registry;
class document;
} // namespace vqxw

// The template of a site-wide view of the cache: among the templates of that view class the one
// of the cache's document ("CDocLogDataCache"; the data file's browser has the same view class),
// else the first; null when there is none.
vqxw::doc_template *SiteCacheTemplate(vqxw::doc_template_registry *docs, const char *view_class);

class CSiteLogData {
  public:
    explicit CSiteLogData(CSite &site) : site_(site) {}
    CSiteLogData(const CSiteLogData &) = delete;
    CSiteLogData &operator=(const CSiteLogData &) = delete;

    // Queries of the server's logged data for the windows, without a wait dialog (each the
    // client library's command of the same number; its result code): records and values of one
    // table for a time range (15), info-pack entities by identifier and key (47), info-pack
    // records of a time range with filters (48), one note record and its entries (62), note
    // records and short note records of a time range (64, 65), device serial-number records of
    // a table-name prefix (67), the catalogue record (73).
    int GetCacheTableData(int32_t type, const char *table, int32_t from, int32_t to,
                          uint32_t record_size, vqxc_cache_result_t *out);
    int GetCacheInfoEntity(const char *table, uint32_t id, const char *key,
                           vqxc_cache_result_t *out);
    int GetCacheInfoPack(const char *table, uint32_t id, int32_t from, int32_t to,
                         const void *filters, uint32_t filter_count, bool *more,
                         vqxc_cache_result_t *out);
    int GetCacheNote(const char *table, uint32_t id, const char *key, bool *complete,
                     vqxc_cache_result_t *out);
    int GetCacheNotesByTime(const char *table, int32_t from, int32_t to, vqxc_cache_result_t *out);
    int GetCacheNoteInfoByTime(const char *table, int32_t from, int32_t to,
                               vqxc_cache_result_t *out);
    int GetDeviceSerialList(const char *prefix, vqxc_cache_result_t *out);
    int GetCacheTableInfo(uint8_t info[VQXC_TABLE_INFO_SIZE]);
    // The cached records of [from, to] copied into target, an open database (the client
    // library's cache copy; its result code).
    int CopyCache(vqxdb_t *target, int32_t from, int32_t to, bool check_range,
                  const vqxc_copy_progress_t *progress);

    // Brings the cache up to date for the requested ranges before a window reads them: 1 when
    // it now holds them or nothing had to be done (no requests, not connected, a site of the
    // local kinds, nothing missing), 0 when refused (scheduled database work on the server:
    // message 164 with show_busy unless the main frame rotates its views), failed (the error
    // box) or cancelled. Interactive: the record counts first and the batched download, each
    // in a wait dialog owned by parent; with check_size a sum above 200000 records is asked
    // first (message 61194). Not interactive: one download at background priority, silent when
    // a user's call took the channel over. With report_errors false a failure shows no box
    // (a chart's worker, which reports its failures itself, once per run of them).
    int UpdateCache(const std::vector<vqxc_cache_range_t> &requests, bool interactive,
                    bool check_size, QWidget *parent, bool show_busy, bool report_errors = true);
    // One request per name (in list order) of that type and range; no names answer 1.
    int UpdateCacheForTables(int32_t type, const QStringList &names, int32_t from, int32_t to,
                             bool interactive, bool check_size, QWidget *parent, bool show_busy);
    // The size question of an interactive update: true when the counts add up to at most
    // 200000 records or the user answered OK to message 61194.
    static bool ConfirmCacheDownload(const std::vector<uint32_t> &counts, QWidget *parent);

    // The site-wide windows on the logged data (templates found by view class in the menus'
    // document registry; null or nothing when the template is not registered): the site's
    // logged-data document ("CViewLogData", the open one activated, else a new one of
    // "<id>:"; *created, when given, tells which), and a new alarm-and-event log
    // ("CViewLogDataAlarmEvent") or camera-picture window ("CViewLogDataCameraImage"). None
    // while the server runs scheduled database work (message 164 unless the main frame rotates
    // its views) or before the site's cache exists (message 1616 with report_missing).
    vqxw::document *OpenLogData(int *created, bool report_missing);
    vqxw::document *OpenAlarmEventLog(bool report_missing);
    vqxw::document *OpenCameraImages(bool report_missing);

    // A new site-wide view of the site's cache ("<id>:"), none during scheduled database work
    // (message 164 unless the main frame rotates its views) or before the cache exists (message
    // 1616 with report_missing); null also when the view's template is not registered.
    vqxw::document *OpenLogDataGraph(bool report_missing);
    vqxw::document *OpenLogDataHistogram(bool report_missing);
    vqxw::document *OpenLogDataInfoPack(bool report_missing);
    vqxw::document *OpenLogDataMap(bool report_missing);
    vqxw::document *OpenLogDataNotes(bool report_missing);
    vqxw::document *OpenLogDataEventReport(bool report_missing);
    vqxw::document *OpenLogDataVarReport(bool report_missing);

    // The open logged-data document of this site with a view of class "CViewLogDataInfoPack",
    // respectively "CViewLogDataMap", that shows the info pack of that table name (byte-wise,
    // case-sensitive) and number; null when there is none.
    CDocLogData *FindInfoPackDocument(const char *name, uint32_t number);
    CDocLogData *FindMapDocument(const char *name, uint32_t number);

    // The newest record time of the tables of a type whose names begin with prefix, by the
    // site's cache catalogue (the server's table index): 0 when none is known, when no cache
    // is open or its lock cannot be had.
    int32_t GetNewestTableTime(int type, const std::string &prefix);
    // The names of the catalogue's tables of a type that begin with prefix, in its order.
    std::vector<std::string> GetTableNames(int type, const std::string &prefix);
    // Whether the catalogue holds the table of that type and name.
    bool HasCatalogueTable(int type, const char *name);
    // Runs each over the catalogue's tables of a type beginning with prefix, under the cache's
    // lock; false when no cache is open or the lock cannot be had.
    bool ForEachCatalogueTable(int type, const std::string &prefix,
                               const std::function<void(const vqxdb_table_t &)> &each);

  private:
    // Steps before a logged-data window opens; the registry and template of view_class when
    // it may open.
    vqxw::doc_template *LogDataTemplate(const char *view_class, bool report_missing,
                                        vqxw::doc_template_registry **docs);
    CDocLogData *FindLogDataDocument(const char *view_class, const char *name, uint32_t number);
    // A new document of the cache ("<id>:") through the template of view_class, after the
    // steps of LogDataTemplate.
    vqxw::document *OpenCacheView(const char *view_class, bool report_missing);

    CSite &site_;
};
