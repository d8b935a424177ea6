// The sites' answers to the logged-data documents (logdata/logdata_host.h), set by the folder's
// registration: a "<id>:" path's site among the application's sites, its display name and cache
// handle, the server's reads of a table (command 15, with the days it found altered) and of info
// packs and their entries (commands 48 and 47) for a cache the site serves, the cache update
// before a read, the application's document templates through the sites' menus, the wait
// dialog of the documents' long operations, the server's delete of a range (command 25), the
// copy of a cache the site serves, and for the alarm events the user's event rights, the
// server configuration and the user's name.
#include "site/site_logdata_host.h"

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <mutex>

#include "client/last_error.h"
#include "client/site_exchange.h"
#include "client/site_tables.h"
#include "common/sys/error.h"
#include "db/table_types.h"
#include "db/vqxdb.h"
#include "logdata/logdata_host.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_logdata.h"
#include "site/site_menu.h"
#include "site/var_link.h"

namespace {

vqxdb_t *site_ldhost_cache(CSite *site)
{
    auto *tables = dynamic_cast<vqxc::table_exchange *>(&site->exchange());
    if (tables == nullptr || !vqxc_site_cache_is_open(&tables->data())) return nullptr;
    return &tables->data().cache;
}

// The records of a query appended to records, each a malloc'ed record of size bytes (what the
// answer's records lack is zero), and its values, the days whose stored checksum the server
// found not matching (altered records), to days (may be null).
int site_ldhost_take(const vqxc_cache_result_t &result, uint32_t size, list_t *records, list_t *days)
{
    const size_t have = std::min(size, result.record_size);
    for (uint32_t i = 0; i < result.count; ++i) {
        void *record = calloc(1, size);
        if (record == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        std::memcpy(record, result.records.data() + static_cast<size_t>(i) * result.record_size, have);
        if (list_append(records, record) == nullptr) {
            free(record);
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    for (uint32_t day : result.values) {
        if (days == nullptr) break;
        auto *item = static_cast<uint32_t *>(malloc(sizeof day));
        if (item == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        *item = day;
        if (list_append(days, item) == nullptr) {
            free(item);
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    return 0;
}

int site_ldhost_read(CSite *site, int32_t type, const char *name, int32_t from, int32_t to,
                     list_t *records, list_t *days)
{
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    if (row == nullptr || name == nullptr || records == nullptr) return VQXC_E_SYSTEM;
    const uint32_t size = static_cast<uint32_t>(row->size);
    vqxc_cache_result_t result;
    const int rc = site->LogData().GetCacheTableData(type, name, from, to, size, &result);
    if (rc != 0) return rc;
    return site_ldhost_take(result, size, records, days);
}

// The info packs of a pack table the site's cache serves (command 48).
int site_ldhost_info_packs(CSite *site, const char *table, uint32_t id, int32_t from, int32_t to,
                           const std::vector<vqxdb_info_pack_filter_t> &filters, list_t *out,
                           uint8_t *limited)
{
    const vqxdb_type_row_t *row = vqxdb_type_row(VQXDB_TYPE_INFO_PACK);
    if (row == nullptr || table == nullptr || out == nullptr) return VQXC_E_SYSTEM;
    static_assert(sizeof(vqxdb_info_pack_filter_t) == VQXC_INFO_PACK_FILTER_SIZE,
                  "the filters go to the server as they are");
    vqxc_cache_result_t result;
    bool more = false;
    const int rc = site->LogData().GetCacheInfoPack(table, id, from, to, filters.data(),
                                                    static_cast<uint32_t>(filters.size()), &more, &result);
    if (rc != 0) return rc;
    if (limited != nullptr) *limited = more ? 1 : 0;
    return site_ldhost_take(result, static_cast<uint32_t>(row->size), out, nullptr);
}

// The entries of one pack of an entity table the site's cache serves (command 47).
int site_ldhost_pack_entities(CSite *site, const char *table, uint32_t pack_id, const char *key,
                              list_t *out, list_t *days)
{
    const vqxdb_type_row_t *row = vqxdb_type_row(VQXDB_TYPE_PACK);
    if (row == nullptr || table == nullptr || out == nullptr) return VQXC_E_SYSTEM;
    vqxc_cache_result_t result;
    const int rc = site->LogData().GetCacheInfoEntity(table, pack_id, key != nullptr ? key : "", &result);
    if (rc != 0) return rc;
    return site_ldhost_take(result, static_cast<uint32_t>(row->size), out, days);
}

// The notes of a notes table the server keeps, whose period meets [from, to] (command 65), and
// the field records of those notes (command 64).
int site_ldhost_notes(CSite *site, const char *table, int32_t from, int32_t to, list_t *out)
{
    const vqxdb_type_row_t *row = vqxdb_type_row(VQXDB_TYPE_NOTE);
    if (row == nullptr || table == nullptr || out == nullptr) return VQXC_E_SYSTEM;
    vqxc_cache_result_t result;
    const int rc = site->LogData().GetCacheNoteInfoByTime(table, from, to, &result);
    if (rc != 0) return rc;
    return site_ldhost_take(result, static_cast<uint32_t>(row->size), out, nullptr);
}

int site_ldhost_note_fields(CSite *site, const char *table, int32_t from, int32_t to, list_t *out)
{
    const vqxdb_type_row_t *row = vqxdb_type_row(VQXDB_TYPE_NOTE_ENTITY);
    if (row == nullptr || table == nullptr || out == nullptr) return VQXC_E_SYSTEM;
    vqxc_cache_result_t result;
    const int rc = site->LogData().GetCacheNotesByTime(table, from, to, &result);
    if (rc != 0) return rc;
    return site_ldhost_take(result, static_cast<uint32_t>(row->size), out, nullptr);
}

// The site's devices that have a client-library device, in its order, under the menu lock.
std::vector<std::pair<QString, int>> site_ldhost_devices(CSite *site)
{
    std::vector<std::pair<QString, int>> out;
    CSiteMenu *menu = site->Menu();
    if (menu == nullptr) return out;
    std::lock_guard<std::recursive_mutex> guard(menu->MenuLock());
    for (const auto &item : menu->Devices())
        if (item != nullptr && item->device != nullptr && item->device->HasLibraryDevice())
            out.emplace_back(item->device->GetName(), item->device->GetNumber());
    return out;
}

int site_ldhost_update(CSite *site, const std::vector<log_cache_request_t> &requests,
                       bool interactive, bool check_size, QWidget *parent, bool show_busy)
{
    std::vector<vqxc_cache_range_t> ranges;
    ranges.reserve(requests.size());
    for (const log_cache_request_t &r : requests) {
        vqxc_cache_range_t c;
        c.type = r.type;
        c.name = r.name;
        c.from = r.from;
        c.to = r.to;
        ranges.push_back(std::move(c));
    }
    return site->LogData().UpdateCache(ranges, interactive, check_size, parent, show_busy);
}

// The events of an alarm are visible when the site's action of that name passes the user's
// event rights; an alarm without an action is not.
bool site_ldhost_event_visible(CSite *site, const QString &alarm)
{
    vqx_alarm_action_rec_t action{};
    const QByteArray name = alarm.toUtf8();
    if (!site->Alarms().FindAlarmAction(name.constData(), &action)) return false;
    return site->CheckEventRights(&action);
}

// The chart's background update. A remote site that lost its server cannot bring its cache up
// to date: the chart's worker hears a failure (it retries and shows one box for the run), where
// the interactive callers are answered "done" and work with what the cache holds.
int site_ldhost_update_quiet(CSite *site, const std::vector<log_cache_request_t> &requests)
{
    if (!requests.empty() && site->kind() == VQXC_SITE_REMOTE && !site->IsConnected() &&
        !site->IsInProcess())
        return 0;
    std::vector<vqxc_cache_range_t> ranges;
    ranges.reserve(requests.size());
    for (const log_cache_request_t &r : requests) {
        vqxc_cache_range_t c;
        c.type = r.type;
        c.name = r.name;
        c.from = r.from;
        c.to = r.to;
        ranges.push_back(std::move(c));
    }
    return site->LogData().UpdateCache(ranges, false, false, nullptr, false, false);
}

// The sites' menus share the application's one registry of templates.
vqxw::doc_template_registry *site_ldhost_documents()
{
    for (CSite *site : SiteDocumentsSites())
        if (site->Menu() != nullptr)
            if (vqxw::doc_template_registry *docs = site->Menu()->Documents()) return docs;
    return nullptr;
}

// The body of a document's operation on the wait dialog's worker: the dialog's progress record
// takes the percentages and answers the cancel.
struct site_ldhost_call {
    const log_progress_body_t *body;
};

int site_ldhost_progress(CSite *site, QWidget *parent, unsigned status_id,
                         const log_progress_body_t &body)
{
    site_ldhost_call call{&body};
    const progress_operation_t operation = [](void *data, const vqxs_host_sink_t *sink) -> int {
        const auto *c = static_cast<site_ldhost_call *>(data);
        return (*c->body)([sink](int percent) {
            if (sink == nullptr || sink->callback == nullptr) return 0;
            return sink->callback(sink->user_data, 1, percent, 0, nullptr) == PROGRESS_ANSWER_CANCEL
                       ? PROGRESS_ANSWER_CANCEL
                       : 0;
        });
    };
    if (site != nullptr) {
        CSiteProgress progress(site, parent);
        progress.SetStatusTextId(status_id);
        return progress.Run(operation, &call, 0, true);
    }
    CDialogProgress progress(parent);
    progress.SetStatusTextId(status_id);
    return progress.Execute(operation, &call, 0, true);
}

bool site_ldhost_delete(CSite *site, QWidget *parent, int32_t from, int32_t to,
                        const std::vector<log_table_ref_t> &tables)
{
    std::vector<vqxc_table_ref_t> refs;
    refs.reserve(tables.size());
    for (const log_table_ref_t &t : tables) {
        vqxc_table_ref_t r;
        r.type = static_cast<uint8_t>(t.type);
        r.name = t.name;
        refs.push_back(std::move(r));
    }
    int rc;
    {
        CSiteProgress progress(site, parent);
        rc = progress.LogData().DeleteData(from, to, refs);
    }
    if (rc != 0) {
        site->ShowError(QString());
        return false;
    }
    return true;
}

// The current variables the logged user may see: copied under the table's lock, the rights
// asked after it.
std::vector<log_site_variable_t> site_ldhost_variables(CSite *site)
{
    std::vector<log_site_variable_t> out;
    vqxc_vars_t *vars = site->GetVariables();
    if (vars == nullptr) return out;
    struct copy {
        std::string name, info;
        int kind;
        uint32_t owner;
    };
    std::vector<copy> copies;
    if (!LockSiteVariables(vars)) return out;
    vqxc_vars_iter_t it;
    for (const vqxc::var_entry *v = vqxc_vars_first(vars, &it); v != nullptr; v = vqxc_vars_next(vars, &it))
        copies.push_back({v->name, v->info, v->kind(), v->owner()});
    UnlockSiteVariables(vars);
    // Named as the site's tables are: "<site>/<variable>".
    const std::string prefix = site->GetName().toStdString() + "/";
    for (const copy &c : copies)
        if (site->Config().CheckVariableRights(c.name.c_str(), c.kind, c.owner))
            out.push_back({prefix + c.name, c.kind, c.info});
    return out;
}

// A chart names a variable by its full name, "<site>/<name>"; the table's own name is taken
// too. Under the table's lock.
const vqxc::var_entry *site_ldhost_find_var(const vqxc_vars_t *vars, const std::string &name)
{
    vqxc_vars_iter_t it;
    for (const vqxc::var_entry *e = vqxc_vars_first(vars, &it); e != nullptr; e = vqxc_vars_next(vars, &it))
        if (e->full_name == name || e->name == name) return e;
    return nullptr;
}

bool site_ldhost_variable_visible(CSite *site, const char *name)
{
    vqxc_vars_t *vars = site->GetVariables();
    if (vars == nullptr || name == nullptr) return true;
    int kind = 0;
    uint32_t owner = 0;
    bool found = false;
    vqxc_vars_lock(vars);
    std::string own;
    if (const vqxc::var_entry *v = site_ldhost_find_var(vars, name)) {
        found = true;
        own = v->name;
        kind = v->kind();
        owner = v->owner();
    }
    vqxc_vars_unlock(vars);
    // The rights check takes the variables' lock itself: called with a copy.
    return !found || site->Config().CheckVariableRights(own.c_str(), kind, owner);
}

bool site_ldhost_variable_value(CSite *site, const std::string &name, std::string &info, uint8_t *cell)
{
    vqxc_vars_t *vars = site->GetVariables();
    if (vars == nullptr) return false;
    bool ok = false;
    vqxc_vars_lock(vars);
    const vqxc::var_entry *v = site_ldhost_find_var(vars, name);
    if (v != nullptr && v->valid) {
        info = v->info;
        std::memset(cell, 0, VQXDB_VALUE_SIZE);
        std::memcpy(cell, v->value, std::min<size_t>(sizeof v->value, VQXDB_VALUE_SIZE));
        ok = true;
    }
    vqxc_vars_unlock(vars);
    return ok;
}

} // namespace

void SiteSetLogDataHost()
{
    logdata_host_t host;
    host.find_site = [](const QString &path) { return SiteDocumentsFindById(path); };
    host.site_name = [](CSite *site) { return site->GetDisplayName(); };
    host.site_cache = site_ldhost_cache;
    host.read_table = site_ldhost_read;
    host.read_info_packs = site_ldhost_info_packs;
    host.read_pack_entities = site_ldhost_pack_entities;
    host.update_cache = site_ldhost_update;
    host.update_cache_quiet = site_ldhost_update_quiet;
    host.documents = site_ldhost_documents;
    host.file_info = [](CSite *site, uint8_t info[300]) {
        return site->LogData().GetCacheTableInfo(info);
    };
    host.run_progress = site_ldhost_progress;
    host.delete_data = site_ldhost_delete;
    host.rights_filter_active = [](CSite *site) { return site->IsRightsFilterActive(); };
    host.event_visible = site_ldhost_event_visible;
    host.server_config = [](CSite *site, const std::function<void(const cfg_node_t *)> &walk) {
        // The cached copy brought up to the server's revision first (quietly).
        site->Config().GetServerConfig(nullptr);
        return site->Config().WithServerConfig(walk);
    };
    host.logged_user_name = [](CSite *site) { return site->GetLoggedUserName(); };
    host.site_variables = site_ldhost_variables;
    host.connected = [](CSite *site) { return site->IsConnected(); };
    host.own_name = [](CSite *site) { return site->GetName(); };
    host.variable_visible = site_ldhost_variable_visible;
    host.table_visible = [](CSite *site, int32_t type, const char *name) { return site->CheckTableRights(type, name); };
    host.variable_value = site_ldhost_variable_value;
    host.add_comment = [](CSite *site, int32_t time) { return site->Reports().AddComment(0, nullptr, time); };
    host.modify_comment = [](CSite *site, const std::string &table, int32_t time, const std::string &text) {
        return site->Reports().ModifyComment(QString::fromStdString(table),
                                             SiteCommentRecord(static_cast<uint32_t>(time), QString::fromStdString(text)));
    };
    host.site_id = [](CSite *site) { return site->GetId(); };
    host.site_devices = site_ldhost_devices;
    host.read_notes = site_ldhost_notes;
    host.read_note_fields = site_ldhost_note_fields;
    host.delete_comment = [](CSite *site, const std::string &table, const uint8_t *record, size_t size) {
        site_comment_record_t r;
        if (size != sizeof r.bytes) return false;
        std::memcpy(r.bytes, record, size);
        if (site->WriteLogRecord(table.c_str(), false, true, r) == 0) return true;
        site->ShowError(QString());
        return false;
    };
    host.map_settings = [](CSite *site) {
        const site_config_values_t values = site->Config().GetConfigValues();
        ClientMapSettings map;
        map.valid = values.valid ? 1 : 0;
        map.enabled = values.map_server_enabled ? 1 : 0;
        map.address = values.map_server_address;
        map.port = values.map_server_port;
        return map;
    };
    LogDataSetHost(std::move(host));
}
