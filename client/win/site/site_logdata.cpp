// CSiteLogData: the site's logged data for the windows — the queries of the server's logged
// data (each the client library's command of the same number on the site's channel, without a
// wait dialog), the cache brought up to date, the catalogue of the cache's tables, and the
// site-wide windows on the logged data opened through the templates of the menus' document
// registry.
#include <QStringList>
#include <QWidget>

#include <cstring>

#include "client/last_error.h"
#include "client/site_exchange.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_host.h"
#include "site/site_logdata.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace {

// More records than this over all ranges of an interactive update are asked first.
constexpr uint64_t kCacheDownloadAskAbove = 200000;

const char kSiteWindowsLog[] = "site";

} // namespace

// Like the other queries below, this goes straight to the server on the site's channel.
// Maintenance, connection state and the local cache are not looked at here, as they are in
// UpdateCache; the caller has to deal with the returned code.
int CSiteLogData::GetCacheTableData(int32_t type, const char *table, int32_t from, int32_t to,
                                    uint32_t record_size, vqxc_cache_result_t *out)
{
    return vqxc_cmd_get_cache_data(site_.channel(), nullptr, type, table, from, to, record_size,
                                   out);
}

int CSiteLogData::GetCacheInfoEntity(const char *table, uint32_t id, const char *key,
                                     vqxc_cache_result_t *out)
{
    return vqxc_cmd_get_cache_info_entity(site_.channel(), nullptr, table, id, key, out);
}

int CSiteLogData::GetCacheInfoPack(const char *table, uint32_t id, int32_t from, int32_t to,
                                   const void *filters, uint32_t filter_count, bool *more,
                                   vqxc_cache_result_t *out)
{
    return vqxc_cmd_get_cache_info_pack(site_.channel(), nullptr, table, id, from, to, filters,
                                        filter_count, more, out);
}

int CSiteLogData::GetCacheNote(const char *table, uint32_t id, const char *key, bool *complete,
                               vqxc_cache_result_t *out)
{
    return vqxc_cmd_get_cache_note(site_.channel(), nullptr, table, id, key, complete, out);
}

int CSiteLogData::GetCacheNotesByTime(const char *table, int32_t from, int32_t to,
                                      vqxc_cache_result_t *out)
{
    return vqxc_cmd_get_cache_note_by_time(site_.channel(), nullptr, table, from, to, out);
}

int CSiteLogData::GetCacheNoteInfoByTime(const char *table, int32_t from, int32_t to,
                                         vqxc_cache_result_t *out)
{
    return vqxc_cmd_get_cache_note_info_by_time(site_.channel(), nullptr, table, from, to, out);
}

int CSiteLogData::GetDeviceSerialList(const char *prefix, vqxc_cache_result_t *out)
{
    return vqxc_cmd_get_device_sn_list(site_.channel(), nullptr, prefix, out);
}

int CSiteLogData::GetCacheTableInfo(uint8_t info[VQXC_TABLE_INFO_SIZE])
{
    return vqxc_cmd_get_cache_table_info(site_.channel(), nullptr, info);
}

// Reads the site's local cache and sends nothing over the channel, so records not yet downloaded
// are not fetched first. Call UpdateCache for the range beforehand if the copy has to be complete.
int CSiteLogData::CopyCache(vqxdb_t *target, int32_t from, int32_t to, bool check_range,
                            const vqxc_copy_progress_t *progress)
{
    auto *tables = dynamic_cast<vqxc::table_exchange *>(&site_.exchange());
    // The error is recorded through vqxc_error, so the caller gets a library code here just as
    // from the copy itself.
    if (tables == nullptr)
        return vqxc_error(VQXC_E_CACHE, SYS_ERROR_INVALID_PARAMETER,
                          "cache copy: the site keeps no cache");
    return vqxc_site_copy_cache(&tables->data(), progress, target, from, to, check_range);
}

bool CSiteLogData::ConfirmCacheDownload(const std::vector<uint32_t> &counts, QWidget *parent)
{
    // The sum is 64 bits wide because the counts are 32-bit: two ranges of 3000000000 records give
    // 6000000000, which would wrap around in 32 bits and could slip under the limit.
    uint64_t records = 0;
    for (uint32_t n : counts)
        records += n;
    // The limit itself passes without a question: 200000 records return true at once, 200001 bring
    // up the box.
    if (records <= kCacheDownloadAskAbove) return true;
    return vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_CACHE_LARGE_DOWNLOAD),
                             QString(), vqxw::MB_OKCANCEL | vqxw::MB_ICONWARNING) == vqxw::IDOK;
}

// Works in stages, each of which can end the call: refusals and cases with nothing to do, the
// search for missing ranges, then either one quiet download or the count, question and download of
// the interactive way. A result of 1 means the window may go on, not that something was
// downloaded.
int CSiteLogData::UpdateCache(const std::vector<vqxc_cache_range_t> &requests, bool interactive,
                              bool check_size, QWidget *parent, bool show_busy, bool report_errors)
{
    if (requests.empty()) return 1;
    // Tested before the connection and the site's kind, so maintenance answers 0 whatever these
    // are. show_busy decides only about the message, not about the refusal.
    if (site_.MaintenanceRunning()) {
        if (show_busy && (site_.host_ == nullptr || !site_.host_->IsRotating()))
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_DB_MAINTENANCE), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return 0;
    }
    // Only a connected remote site has a server to download from. For the others the window goes
    // on with what is there, hence 1 and not 0.
    if (!site_.IsConnected() || site_.IsInProcess() || site_.kind() != VQXC_SITE_REMOTE) return 1;
    auto *tables = dynamic_cast<vqxc::table_exchange *>(&site_.exchange());
    if (tables == nullptr) return 1;
    std::vector<vqxc_cache_range_t> missing;
    // From here on only the missing ranges count: data already in the cache is neither counted for
    // the size question nor downloaded again.
    if (vqxc_site_cache_missing_ranges(&tables->data(), requests, &missing) != 0) {
        if (report_errors) site_.ShowError(QString());
        return 0;
    }
    if (missing.empty()) return 1;
    // Stands in as owner for the dialogs of the interactive way when the caller named none.
    if (parent == nullptr) parent = site_.main_window();
    if (!interactive) {
        const int rc =
            vqxc_site_update_cache(&tables->data(), site_.channel(), nullptr, missing, nullptr);
        if (rc != 0) {
            // A cancelled download still answers 0, because the cache lacks the ranges, but it is
            // no error worth a box.
            if (rc != VQXC_E_CANCELLED && report_errors) site_.ShowError(QString());
            return 0;
        }
        return 1;
    }
    // Filled by the count step and used twice afterwards, by the size question and by the batched
    // download. That is why the count runs even when check_size is false.
    std::vector<uint32_t> counts;
    {
        // The inner block ends this progress object before the size question appears, so that the
        // wait dialog does not outlive the count; the download makes its own.
        CSiteProgress progress(&site_, parent);
        if (progress.LogData().GetCacheSize(vqxc_cache_table_requests(missing), &counts) != 0) {
            site_.ShowError(QString());
            return 0;
        }
    }
    // Declining returns 0 before any record has been requested, leaving the cache as it was.
    if (check_size && !ConfirmCacheDownload(counts, parent)) return 0;
    {
        CSiteProgress progress(&site_, parent);
        if (progress.LogData().GetCacheData(missing, &counts) != 0) {
            site_.ShowError(QString());
            return 0;
        }
    }
    return 1;
}

// Turns the names into requests that differ in the name alone: three names with from 100 and to
// 200 give three requests for 100 to 200. They go to UpdateCache in one call, so the size question
// covers their sum and is asked at most once. Errors are reported, as report_errors keeps its
// default.
int CSiteLogData::UpdateCacheForTables(int32_t type, const QStringList &names, int32_t from,
                                       int32_t to, bool interactive, bool check_size,
                                       QWidget *parent, bool show_busy)
{
    if (names.isEmpty()) return 1;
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
    return UpdateCache(requests, interactive, check_size, parent, show_busy);
}

// A view class alone can be ambiguous, so both the view and the document class must match in the
// first pass. Only when no template has this pair does the lookup fall back to the view class,
// which may yield a template with another document class.
vqxw::doc_template *SiteCacheTemplate(vqxw::doc_template_registry *docs, const char *view_class)
{
    if (docs == nullptr) return nullptr;
    const QString view = QString::fromLatin1(view_class);
    for (const auto &tpl : docs->templates())
        if (tpl->view_class == view &&
            tpl->document_class == QLatin1String(CDocLogDataCache::kClassName))
            return tpl.get();
    return docs->find_template(view);
}

// ---- the catalogue of the cache ----

bool CSiteLogData::ForEachCatalogueTable(int type, const std::string &prefix,
                                         const std::function<void(const vqxdb_table_t &)> &each)
{
    auto *tables = dynamic_cast<vqxc::table_exchange *>(&site_.exchange());
    if (tables == nullptr) return false;
    vqxc_site_data_t &data = tables->data();
    // The order of the two tests matters: the lock is tried only on an open cache, and both
    // failures return before anything is held, so no unlock is due.
    if (!vqxc_site_cache_is_open(&data) || vqxdb_lock(&data.cache, false) != 0) return false;
    vqxdb_iter_t it;
    // The lock is held for the whole walk, callbacks included. Keep callbacks short, and copy what
    // is needed afterwards, as GetTableNames does, rather than keeping a pointer to the table.
    for (vqxdb_table_t *t = vqxdb_table_find_prefix(&data.cache, type, prefix.c_str(), &it);
         t != nullptr; t = vqxdb_table_next(&data.cache, &it)) {
        // Each table is checked again for type and prefix, whatever the iterator delivers. Tables
        // without a name are dropped here, which lets the callbacks use t.name without a null
        // test. An empty prefix compares zero characters and so lets every named table of the type
        // through.
        if (t->type == type && t->name != nullptr &&
            std::strncmp(t->name, prefix.c_str(), prefix.size()) == 0)
            each(*t);
    }
    vqxdb_unlock(&data.cache);
    return true;
}

int32_t CSiteLogData::GetNewestTableTime(int type, const std::string &prefix)
{
    // The catalogue's own times: nothing is asked of the cache file here.
    int32_t newest = 0;
    // The result of the walk is not needed: if it could not run, newest is still 0, the answer for
    // an unknown time.
    ForEachCatalogueTable(type, prefix, [&](const vqxdb_table_t &t) {
        // A table without records does not count, whatever its t_max says. With t_max 500 on an
        // empty table and 300 on one with five records, the result is 300.
        if (t.rec_count > 0 && t.t_max > newest) newest = t.t_max;
    });
    return newest;
}

// False can also mean that the catalogue could not be read, because no cache is open or the lock
// was not to be had; it does not prove that the table is absent.
bool CSiteLogData::HasCatalogueTable(int type, const char *name)
{
    if (name == nullptr) return false;
    bool found = false;
    // The name serves as the prefix, so longer names turn up too: for "abc" the walk visits "abc"
    // and "abcd", and only the full comparison tells them apart. The walk has no early stop, so
    // found is carried along once set.
    ForEachCatalogueTable(type, name, [&](const vqxdb_table_t &t) {
        found = found || std::strcmp(t.name, name) == 0;
    });
    return found;
}

// An empty list stands both for no matching table and for a catalogue that could not be read; a
// caller that must know the difference can use the result of ForEachCatalogueTable.
std::vector<std::string> CSiteLogData::GetTableNames(int type, const std::string &prefix)
{
    std::vector<std::string> names;
    // The names are copied into strings while the lock is held, so the list stays usable after the
    // catalogue changes.
    ForEachCatalogueTable(type, prefix,
                          [&](const vqxdb_table_t &t) { names.emplace_back(t.name); });
    return names;
}

// ---- the site-wide windows ----

vqxw::doc_template *CSiteLogData::LogDataTemplate(const char *view_class, bool report_missing,
                                                  vqxw::doc_template_registry **docs)
{
    QWidget *parent = site_.main_window();
    // Comes before the cache test, so during maintenance the user sees that message and not the
    // one about a missing cache. report_missing has no say in it.
    if (site_.MaintenanceRunning()) {
        if (site_.host_ == nullptr || !site_.host_->IsRotating())
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_DB_MAINTENANCE), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return nullptr;
    }
    // Both a site whose exchange keeps no tables and one whose cache is not open yet end here,
    // with the same message if it is wanted.
    auto *tables = dynamic_cast<vqxc::table_exchange *>(&site_.exchange());
    if (tables == nullptr || !vqxc_site_cache_is_open(&tables->data())) {
        if (report_missing)
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_NO_CACHE_YET), QString(),
                              vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return nullptr;
    }
    *docs = site_.menu_ != nullptr ? site_.menu_->Documents() : nullptr;
    // SiteCacheTemplate accepts a null registry, so a site without a menu also ends in the notice
    // below. *docs is set by now, and is non-null whenever a template is returned.
    vqxw::doc_template *tpl = SiteCacheTemplate(*docs, view_class);
    if (tpl == nullptr)
        sys_log_print(nullptr, SYS_LOG_NOTICE, kSiteWindowsLog, "no %s window for site %u",
                      view_class, site_.GetId());
    return tpl;
}

vqxw::document *CSiteLogData::OpenLogData(int *created, bool report_missing)
{
    // Cleared before the first early return, so the caller's variable is defined on every path.
    if (created != nullptr) *created = 0;
    vqxw::doc_template_registry *docs = nullptr;
    vqxw::doc_template *tpl = LogDataTemplate("CViewLogData", report_missing, &docs);
    if (tpl == nullptr) return nullptr;
    // The same prefix finds an open document and names a new one. For site 7 it is "7:", which
    // cannot match "71:" because of the colon.
    const QString path = QStringLiteral("%1:").arg(site_.GetId());
    for (vqxw::document *doc : tpl->documents()) {
        // Only a document that still has a view can be brought to the front; otherwise the search
        // goes on and may end in a new document.
        if (doc->path_name().startsWith(path) && !doc->views().empty()) {
            SiteActivateDocument(doc);
            return doc;
        }
    }
    vqxw::document *doc = docs->open_document(tpl, path);
    if (doc != nullptr && created != nullptr) *created = 1;
    return doc;
}

vqxw::document *CSiteLogData::OpenAlarmEventLog(bool report_missing)
{
    vqxw::doc_template_registry *docs = nullptr;
    vqxw::doc_template *tpl = LogDataTemplate("CViewLogDataAlarmEvent", report_missing, &docs);
    // docs is used only when tpl is non-null, as LogDataTemplate may return without having set it.
    return tpl != nullptr ? docs->open_document(tpl, QStringLiteral("%1:").arg(site_.GetId()))
                          : nullptr;
}

vqxw::document *CSiteLogData::OpenCameraImages(bool report_missing)
{
    vqxw::doc_template_registry *docs = nullptr;
    vqxw::doc_template *tpl = LogDataTemplate("CViewLogDataCameraImage", report_missing, &docs);
    return tpl != nullptr ? docs->open_document(tpl, QStringLiteral("%1:").arg(site_.GetId()))
                          : nullptr;
}

// The info pack is identified by the view that shows it and not by the document's path, so every
// view of each document is asked for its key. The first match in template order wins.
CDocLogData *CSiteLogData::FindLogDataDocument(const char *view_class, const char *name,
                                               uint32_t number)
{
    vqxw::doc_template_registry *docs = site_.menu_ != nullptr ? site_.menu_->Documents() : nullptr;
    if (docs == nullptr || name == nullptr) return nullptr;
    for (const auto &tpl : docs->templates()) {
        for (vqxw::document *doc : tpl->documents()) {
            auto *log = dynamic_cast<CDocLogData *>(doc);
            // Compared by address: the document must belong to this very site object, as another
            // site can have a table and number of the same name.
            if (log == nullptr || log->GetSite() != &site_) continue;
            for (QWidget *view : log->views()) {
                const CLogDataView *shown = CLogDataView::Of(view);
                log_info_pack_key_t key;
                // GetInfoPackKey must succeed before key is read; a view that currently has no
                // info pack to report is passed over.
                if (shown != nullptr && std::strcmp(shown->LogViewClass(), view_class) == 0 &&
                    shown->GetInfoPackKey(&key) && key.pack == number && key.table == name)
                    return log;
            }
        }
    }
    return nullptr;
}

CDocLogData *CSiteLogData::FindInfoPackDocument(const char *name, uint32_t number)
{
    return FindLogDataDocument("CViewLogDataInfoPack", name, number);
}

CDocLogData *CSiteLogData::FindMapDocument(const char *name, uint32_t number)
{
    return FindLogDataDocument("CViewLogDataMap", name, number);
}

// Shared way of the seven functions below, which differ only in the view class. It does not look
// for an open document, so repeated calls ask for further ones, and it returns null when
// LogDataTemplate refuses.
vqxw::document *CSiteLogData::OpenCacheView(const char *view_class, bool report_missing)
{
    vqxw::doc_template_registry *docs = nullptr;
    vqxw::doc_template *tpl = LogDataTemplate(view_class, report_missing, &docs);
    return tpl != nullptr ? docs->open_document(tpl, QStringLiteral("%1:").arg(site_.GetId()))
                          : nullptr;
}

// The string here and in the functions below is the lookup key for the template. If it does not
// agree with the registered view class, the window does not open and only a log notice tells of
// it.
vqxw::document *CSiteLogData::OpenLogDataGraph(bool report_missing)
{
    return OpenCacheView("CViewLogDataGraph", report_missing);
}
vqxw::document *CSiteLogData::OpenLogDataHistogram(bool report_missing)
{
    return OpenCacheView("CViewLogDataHistogram", report_missing);
}
vqxw::document *CSiteLogData::OpenLogDataInfoPack(bool report_missing)
{
    return OpenCacheView("CViewLogDataInfoPack", report_missing);
}
vqxw::document *CSiteLogData::OpenLogDataMap(bool report_missing)
{
    return OpenCacheView("CViewLogDataMap", report_missing);
}
// The view class is in the singular, "CViewLogDataNote", unlike the method's name.
vqxw::document *CSiteLogData::OpenLogDataNotes(bool report_missing)
{
    return OpenCacheView("CViewLogDataNote", report_missing);
}
// In the view classes of the two reports the word order is turned round: "ReportEvent" here and
// "ReportVar" below.
vqxw::document *CSiteLogData::OpenLogDataEventReport(bool report_missing)
{
    return OpenCacheView("CViewLogDataReportEvent", report_missing);
}
vqxw::document *CSiteLogData::OpenLogDataVarReport(bool report_missing)
{
    return OpenCacheView("CViewLogDataReportVar", report_missing);
}
