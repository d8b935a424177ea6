// The fake site of a pane test: one site id and name whose cache is the test's data file. The
// cache requests it is asked are kept and answered update_answer; the tables in hidden_tables
// are not visible; the host's documents are docs. Hooks gives those answers, and the test adds
// its own before it sets the host.
#pragma once

#include <QString>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "logdata/logdata_host.h"
#include "ui/doc_template.h"

namespace logdata_test {

struct pane_site_host {
    vqxdb_t *cache = nullptr;
    std::vector<std::vector<log_cache_request_t>> updates;
    int update_answer = 1;
    std::set<std::string> hidden_tables;
    vqxw::doc_template_registry *docs = nullptr;

    // The site of id site_id (a path "<id>:...") is site; its names are site_name and own_name.
    // The quiet cache update answers 1.
    logdata_host_t Hooks(int site_id, CSite *site, const QString &site_name, const QString &own_name)
    {
        logdata_host_t h;
        h.find_site = [site_id, site](const QString &path) -> CSite * {
            return path.startsWith(QStringLiteral("%1:").arg(site_id)) ? site : nullptr;
        };
        h.site_name = [site_name](CSite *) { return site_name; };
        h.own_name = [own_name](CSite *) { return own_name; };
        h.site_cache = [this](CSite *) { return cache; };
        h.update_cache = [this](CSite *, const std::vector<log_cache_request_t> &r, bool, bool, QWidget *, bool) {
            updates.push_back(r);
            return update_answer;
        };
        h.update_cache_quiet = [](CSite *, const std::vector<log_cache_request_t> &) { return 1; };
        h.table_visible = [this](CSite *, int32_t, const char *name) { return hidden_tables.count(name) == 0; };
        h.documents = [this] { return docs; };
        return h;
    }
};

} // namespace logdata_test
