// The logged-data host of the pane tests: the frames open in the test's MDI area, the data
// file's browser template and one pane's template are set up in the test's registry, and the
// host's documents are that registry's. Undone, documents closed first, by
// uninstall_pane_templates.
#pragma once

#include <gtest/gtest.h>

#include <QMdiArea>

#include <string>
#include <tuple>
#include <utility>

#include "logdata/log_document.h"
#include "logdata/logdata_host.h"
#include "logdata/view_log_data.h"
#include "ui/doc_template.h"
#include "vqx_test.h"

namespace logdata_test {

// The browser's template (data files) and the pane's (a site's cache), each with its resource
// id; set_pane gives the pane's template its factories. host is the rest of the test's host.
inline void install_pane_templates(QMdiArea &area, vqxw::doc_template_registry &docs, const char *pane_view_class,
                                   void (*set_pane)(vqxw::doc_template_registry &), logdata_host_t host = {},
                                   unsigned browser_id = 0, unsigned pane_id = 0)
{
    LogDataSetMdiArea([&area] { return &area; });
    for (const auto &[id, document_class, view_class] :
         {std::tuple{browser_id, CDocLogDataFDB::kClassName, CViewLogData::kViewClass},
          std::tuple{pane_id, CDocLogDataCache::kClassName, pane_view_class}}) {
        vqxw::doc_template tpl;
        tpl.resource_id = id;
        tpl.document_class = document_class;
        tpl.view_class = view_class;
        docs.add(std::move(tpl));
    }
    LogDataSetBrowserTemplates(docs);
    set_pane(docs);
    host.documents = [&docs] { return &docs; };
    LogDataSetHost(std::move(host));
}

inline void uninstall_pane_templates(vqxw::doc_template_registry &docs)
{
    docs.close_all_documents(false);
    LogDataSetHost({});
    LogDataSetMdiArea(nullptr);
}

// A pane test on one data file: the file in a fresh folder, the test's MDI area and registry,
// the templates undone after each test. SetUp writes the file and installs the templates.
class pane_file_test : public ::testing::Test {
protected:
    explicit pane_file_test(const char *dir_prefix) : dir(dir_prefix) {}

    vqx_test::temp_dir dir;
    std::string file = (dir.path() / "events.fdb").string();
    QMdiArea area;
    vqxw::doc_template_registry docs;
    CDocLogData *doc = nullptr;

    void TearDown() override
    {
        uninstall_pane_templates(docs);
    }

    // The data file's document (also kept in doc); null when it does not open.
    CDocLogData *open_file_document()
    {
        vqxw::document *d = docs.open_document(docs.templates()[0].get(), QString::fromStdString(file));
        doc = dynamic_cast<CDocLogData *>(d);
        return doc;
    }
};

} // namespace logdata_test
