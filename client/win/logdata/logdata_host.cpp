// The logged-data documents' answers from the sites (logdata_host.h).
#include "logdata/logdata_host.h"

#include <QMdiArea>
#include <QRect>

#include <mutex>
#include <utility>

#include "controls/child_frame.h"
#include "logdata/log_data_read.h"

namespace {

// Guards both the site answers and the MDI area function below; the pane answers have a mutex of
// their own further down.
std::mutex logdata_host_mutex;
logdata_host_t logdata_host_value;
std::function<QMdiArea *()> logdata_mdi_area;

// Returns a copy so that the answers are called with the mutex free. A server read may take long,
// and an answer may call back into these functions, which would deadlock on this non-recursive
// mutex if it were still held. The copy also keeps the functions alive for a running call while
// LogDataSetHost replaces them on another thread.
logdata_host_t logdata_host_copy()
{
    std::lock_guard<std::mutex> guard(logdata_host_mutex);
    return logdata_host_value;
}

} // namespace

// Replaces the whole set: a member left empty in host becomes unset even if it was set before.
void LogDataSetHost(logdata_host_t host)
{
    std::lock_guard<std::mutex> guard(logdata_host_mutex);
    logdata_host_value = std::move(host);
}

CSite *LogDataFindSite(const QString &path)
{
    const logdata_host_t h = logdata_host_copy();
    return h.find_site ? h.find_site(path) : nullptr;
}

QString LogDataSiteName(CSite *site)
{
    const logdata_host_t h = logdata_host_copy();
    return h.site_name && site != nullptr ? h.site_name(site) : QString();
}

vqxdb_t *LogDataSiteCache(CSite *site)
{
    const logdata_host_t h = logdata_host_copy();
    return h.site_cache && site != nullptr ? h.site_cache(site) : nullptr;
}

int LogDataReadSiteTable(CSite *site, int32_t type, const char *name, int32_t from, int32_t to,
                         list_t *records, list_t *days)
{
    const logdata_host_t h = logdata_host_copy();
    // On this refusal neither list is touched, so records the caller already had in them stay.
    if (!h.read_table || site == nullptr) return LOGDATA_E_INPUT;
    return h.read_table(site, type, name, from, to, records, days);
}

int LogDataUpdateCache(CSite *site, const std::vector<log_cache_request_t> &requests,
                       bool interactive, bool check_size, QWidget *parent, bool show_busy)
{
    const logdata_host_t h = logdata_host_copy();
    // The order of the two tests decides the result: no site gives 0 even when no updater is set,
    // while a site without an updater gives 1, the code for nothing to do.
    if (site == nullptr) return 0;
    if (!h.update_cache) return 1;
    return h.update_cache(site, requests, interactive, check_size, parent, show_busy);
}

bool LogDataTableVisible(CSite *site, int32_t type, const char *name)
{
    const logdata_host_t h = logdata_host_copy();
    // Refuses only when there is a site and the answer says no; a missing answer or site leaves
    // the table visible.
    return !h.table_visible || site == nullptr || h.table_visible(site, type, name);
}

series_mkt_t LogDataMktParameters(CSite *site)
{
    const logdata_host_t h = logdata_host_copy();
    if (h.mkt_parameters && site != nullptr) return h.mkt_parameters(site);
    return series_mkt_t{SERIES_MKT_ACTIVATION_ENERGY, SERIES_MKT_GAS_CONSTANT};
}

QString LogDataDisplayName(CSite *site, const char *name)
{
    const logdata_host_t h = logdata_host_copy();
    // The site is not tested here, unlike in most of these functions, so the answer must cope with
    // a null site. A null name gives an empty string.
    if (h.display_name && name != nullptr) return h.display_name(site, name);
    return QString::fromUtf8(name != nullptr ? name : "");
}

int LogDataSiteFileInfo(CSite *site, uint8_t info[300])
{
    const logdata_host_t h = logdata_host_copy();
    // The buffer is left unwritten on refusal, so the result must be checked before reading it.
    // The 300 in the parameter is not enforced by the language; the caller has to provide that
    // many bytes.
    if (!h.file_info || site == nullptr) return LOGDATA_E_INPUT;
    return h.file_info(site, info);
}

int LogDataRunProgress(CSite *site, QWidget *parent, unsigned status_id,
                       const log_progress_body_t &body)
{
    const logdata_host_t h = logdata_host_copy();
    if (h.run_progress) return h.run_progress(site, parent, status_id, body);
    // Without a dialog the body runs on the calling thread, which waits for it to end. Its
    // progress function returns 0 for any percentage, so the operation is never told to cancel.
    return body([](int) { return 0; });
}

bool LogDataDeleteSiteData(CSite *site, QWidget *parent, int32_t from, int32_t to,
                           const std::vector<log_table_ref_t> &tables)
{
    const logdata_host_t h = logdata_host_copy();
    // False covers a missing answer and a missing site as well as a failed delete; the caller
    // cannot tell them apart.
    return h.delete_data && site != nullptr && h.delete_data(site, parent, from, to, tables);
}

bool LogDataRightsFilterActive(CSite *site)
{
    const logdata_host_t h = logdata_host_copy();
    return h.rights_filter_active && site != nullptr && h.rights_filter_active(site);
}

bool LogDataEventVisible(CSite *site, const QString &alarm)
{
    const logdata_host_t h = logdata_host_copy();
    // Defaults to visible, in step with LogDataRightsFilterActive defaulting to false: without an
    // answer both mean no restriction.
    return !h.event_visible || site == nullptr || h.event_visible(site, alarm);
}

bool LogDataWithServerConfig(CSite *site, const std::function<void(const cfg_node_t *config)> &walk)
{
    const logdata_host_t h = logdata_host_copy();
    // A false result with no answer or no site means walk was not called, so whatever it was to
    // fill in keeps its earlier value.
    return h.server_config && site != nullptr && h.server_config(site, walk);
}

QString LogDataLoggedUserName(CSite *site)
{
    const logdata_host_t h = logdata_host_copy();
    return h.logged_user_name && site != nullptr ? h.logged_user_name(site) : QString();
}

bool LogDataSiteConnected(CSite *site)
{
    const logdata_host_t h = logdata_host_copy();
    return site != nullptr && h.connected && h.connected(site);
}

QString LogDataSiteOwnName(CSite *site)
{
    const logdata_host_t h = logdata_host_copy();
    if (site == nullptr) return QString();
    // Falls back to the display name, which may itself be empty. That call locks the mutex again,
    // which works because the copy above has already released it.
    return h.own_name ? h.own_name(site) : LogDataSiteName(site);
}

bool LogDataVariableVisible(CSite *site, const char *name)
{
    const logdata_host_t h = logdata_host_copy();
    return site == nullptr || !h.variable_visible || h.variable_visible(site, name);
}

bool LogDataVariableValue(CSite *site, const std::string &name, std::string &info, uint8_t *cell)
{
    const logdata_host_t h = logdata_host_copy();
    // When there is no site or no answer, info and cell keep their old contents; use them only
    // after true.
    return site != nullptr && h.variable_value && h.variable_value(site, name, info, cell);
}

bool LogDataAddComment(CSite *site, int32_t time)
{
    const logdata_host_t h = logdata_host_copy();
    return site != nullptr && h.add_comment && h.add_comment(site, time);
}

bool LogDataModifyComment(CSite *site, const std::string &table, int32_t time, const std::string &text)
{
    const logdata_host_t h = logdata_host_copy();
    return site != nullptr && h.modify_comment && h.modify_comment(site, table, time, text);
}

bool LogDataDeleteComment(CSite *site, const std::string &table, const uint8_t *record, size_t size)
{
    const logdata_host_t h = logdata_host_copy();
    return site != nullptr && h.delete_comment && h.delete_comment(site, table, record, size);
}

ClientMapSettings LogDataMapSettings(CSite *site)
{
    const logdata_host_t h = logdata_host_copy();
    if (site != nullptr && h.map_settings) {
        const ClientMapSettings map = h.map_settings(site);
        // Settings with valid 0 do not count, so a site whose configuration has not been read yet
        // falls through to the client's own settings.
        if (map.valid != 0) return map;
    }
    return GetClientConfig()->GetMapSettings();
}

int LogDataUpdateCacheQuiet(CSite *site, const std::vector<log_cache_request_t> &requests)
{
    const logdata_host_t h = logdata_host_copy();
    if (h.update_cache_quiet && site != nullptr) return h.update_cache_quiet(site, requests);
    // The fallback is the ordinary update with every option off and no parent window. It also
    // decides the missing cases: 0 without a site, 1 for a site when neither updater is set.
    return LogDataUpdateCache(site, requests, false, false, nullptr, false);
}

int LogDataReadSiteInfoPacks(CSite *site, const char *table, uint32_t id, int32_t from, int32_t to,
                             const std::vector<vqxdb_info_pack_filter_t> &filters, list_t *out,
                             uint8_t *limited)
{
    const logdata_host_t h = logdata_host_copy();
    // Neither out nor *limited is written on refusal, so a caller that looks at *limited
    // regardless must have set it beforehand.
    if (!h.read_info_packs || site == nullptr) return LOGDATA_E_INPUT;
    return h.read_info_packs(site, table, id, from, to, filters, out, limited);
}

int LogDataReadSitePackEntities(CSite *site, const char *table, uint32_t pack_id, const char *key,
                                list_t *out, list_t *days)
{
    const logdata_host_t h = logdata_host_copy();
    if (!h.read_pack_entities || site == nullptr) return LOGDATA_E_INPUT;
    return h.read_pack_entities(site, table, pack_id, key, out, days);
}

uint32_t LogDataSiteId(CSite *site)
{
    const logdata_host_t h = logdata_host_copy();
    // 0 stands for no site or no answer and cannot be told from a real number 0.
    return h.site_id && site != nullptr ? h.site_id(site) : 0;
}

std::vector<std::pair<QString, int>> LogDataSiteDevices(CSite *site)
{
    const logdata_host_t h = logdata_host_copy();
    if (!h.site_devices || site == nullptr) return {};
    return h.site_devices(site);
}

int LogDataReadSiteNotes(CSite *site, const char *table, int32_t from, int32_t to, list_t *out)
{
    const logdata_host_t h = logdata_host_copy();
    if (!h.read_notes || site == nullptr) return LOGDATA_E_INPUT;
    return h.read_notes(site, table, from, to, out);
}

int LogDataReadSiteNoteFields(CSite *site, const char *table, int32_t from, int32_t to, list_t *out)
{
    const logdata_host_t h = logdata_host_copy();
    if (!h.read_note_fields || site == nullptr) return LOGDATA_E_INPUT;
    return h.read_note_fields(site, table, from, to, out);
}

vqxw::doc_template_registry *LogDataDocuments()
{
    const logdata_host_t h = logdata_host_copy();
    return h.documents ? h.documents() : nullptr;
}

void LogDataSetMdiArea(std::function<QMdiArea *()> area)
{
    std::lock_guard<std::mutex> guard(logdata_host_mutex);
    logdata_mdi_area = std::move(area);
}

QMdiArea *LogDataMdiArea()
{
    std::function<QMdiArea *()> area;
    {
        // The inner block ends the lock before area is called, for the same reason as in
        // logdata_host_copy.
        std::lock_guard<std::mutex> guard(logdata_host_mutex);
        area = logdata_mdi_area;
    }
    return area ? area() : nullptr;
}

CChildFrame *LogDataChildFrame(QWidget *view)
{
    QMdiArea *mdi = LogDataMdiArea();
    // Tested before the frame is made, so without a main window view is left alone.
    if (mdi == nullptr) return nullptr;
    auto *frame = new CChildFrame;
    if (!frame->Create(view, mdi, QRect())) {
        delete frame;
        return nullptr;
    }
    return frame;
}

std::vector<log_site_variable_t> LogDataSiteVariables(CSite *site)
{
    const logdata_host_t h = logdata_host_copy();
    if (!h.site_variables || site == nullptr) return {};
    return h.site_variables(site);
}

namespace {
std::mutex logdata_pane_host_mutex;
// Built on first use, so it exists even if another file's static initialisation sets it early. It
// returns a bare reference: hold logdata_pane_host_mutex while using it.
logdata_pane_host_t &logdata_pane_host_ref()
{
    static logdata_pane_host_t host;
    return host;
}
} // namespace

void LogDataSetPaneHost(logdata_pane_host_t host)
{
    std::lock_guard<std::mutex> guard(logdata_pane_host_mutex);
    logdata_pane_host_ref() = std::move(host);
}

// Hands out a copy, so a caller that keeps it does not see a later LogDataSetPaneHost.
logdata_pane_host_t LogDataPaneHost()
{
    std::lock_guard<std::mutex> guard(logdata_pane_host_mutex);
    return logdata_pane_host_ref();
}

const CProfileView::ProfileWnd *LogDataApplyingRecord()
{
    const logdata_pane_host_t host = LogDataPaneHost();
    return host.applying_record ? host.applying_record() : nullptr;
}

void LogDataSetCurrentView(QWidget *view, QWidget *view_gone)
{
    const logdata_pane_host_t host = LogDataPaneHost();
    if (!host.set_current_view) return;
    if (view != nullptr) {
        // A view given here becomes current whatever view_gone is.
        host.set_current_view(view);
    } else if (view_gone != nullptr && host.current_view && host.current_view() == view_gone) {
        // Clears the current view only if it is the one going away: closing B while A is current
        // leaves A in place. If current_view is unset this cannot be known, and nothing is
        // cleared.
        host.set_current_view(nullptr);
    }
}
