// The sites' answers to the logged-data documents (logdata/logdata_host.h), set by the folder's
// registration: a "<id>:" path's site among the application's sites, its display name and cache
// handle, the server's read of a table (command 15) for a cache the site serves, the cache
// update before a read, and the application's document templates through the sites' menus.
#include "site/site_logdata_host.h"

#include <cstdlib>
#include <cstring>

#include "client/last_error.h"
#include "client/site_exchange.h"
#include "common/sys/error.h"
#include "db/table_types.h"
#include "db/vqxdb.h"
#include "logdata/logdata_host.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_logdata.h"
#include "site/site_menu.h"

namespace {

vqxdb_t *site_ldhost_cache(CSite *site)
{
    auto *tables = dynamic_cast<vqxc::table_exchange *>(&site->exchange());
    if (tables == nullptr || !vqxc_site_cache_is_open(&tables->data())) return nullptr;
    return &tables->data().cache;
}

int site_ldhost_read(CSite *site, int32_t type, const char *name, int32_t from, int32_t to,
                     list_t *records, list_t *)
{
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    if (row == nullptr || name == nullptr || records == nullptr) return VQXC_E_SYSTEM;
    const uint32_t size = static_cast<uint32_t>(row->size);
    vqxc_cache_result_t result;
    const int rc = site->LogData().GetCacheTableData(type, name, from, to, size, &result);
    if (rc != 0) return rc;
    for (uint32_t i = 0; i < result.count; ++i) {
        void *record = malloc(size);
        if (record == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        std::memcpy(record, result.records.data() + static_cast<size_t>(i) * size, size);
        if (list_append(records, record) == nullptr) {
            free(record);
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    return 0;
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

// The sites' menus share the application's one registry of templates.
vqxw::doc_template_registry *site_ldhost_documents()
{
    for (CSite *site : SiteDocumentsSites())
        if (site->Menu() != nullptr)
            if (vqxw::doc_template_registry *docs = site->Menu()->Documents()) return docs;
    return nullptr;
}

} // namespace

void SiteSetLogDataHost()
{
    logdata_host_t host;
    host.find_site = [](const QString &path) { return SiteDocumentsFindById(path); };
    host.site_name = [](CSite *site) { return site->GetDisplayName(); };
    host.site_profile_name = [](CSite *site) { return site->GetName(); };
    host.site_cache = site_ldhost_cache;
    host.read_table = site_ldhost_read;
    host.update_cache = site_ldhost_update;
    host.documents = site_ldhost_documents;
    host.file_info = [](CSite *site, uint8_t info[300]) {
        return site->LogData().GetCacheTableInfo(info);
    };
    LogDataSetHost(std::move(host));
}
