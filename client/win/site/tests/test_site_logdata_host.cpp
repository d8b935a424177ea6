// A site's logged-data document against an engine child: the document of "<id>:" binds to the
// connected site through the site folder's answers, borrows its cache, and a read of the
// site's history table fills the cache through the cache updates before it reads the rows.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "log_document_fakes.h"
#include "logdata/log_data_read.h"
#include "logdata/log_document.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_logdata.h"
#include "site/site_logdata_host.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

CSite *site_ldtest_site = nullptr;

class SiteLogDataEngine : public vqxc_test::engine_suite<SiteLogDataEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"device/1", "type", "ZT652"}, {"device/1", "name", "Piec"},
                  {"device/1", "id", "5"},       {"device/1", "path", "demo:k480"},
                  {"device/1", "log_run", "1"},  {"device/1", "log_period", "2"}};
        return o;
    }

protected:
    SiteLogDataEngine()
    {
        engine_site_use_window(host_);
        SiteSetLogDataHost();
    }
    ~SiteLogDataEngine() override
    {
        SiteDocumentsSetSites(nullptr);
        site_ldtest_site = nullptr;
        engine_site_release(site_, parts_);
    }

    engine_site_host host_{"sitelogdata-home-"};
    engine_site_documents<> ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
};

} // namespace

TEST_F(SiteLogDataEngine, ACacheDocumentReadsThroughItsSite)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    site_ldtest_site = site_.get();
    SiteDocumentsSetSites([] { return std::vector<CSite *>{site_ldtest_site}; });

    const std::string table = site_->name() + "/Piec/T";
    const auto now = static_cast<int32_t>(sys_time_now());
    // The server has logged a few records.
    ASSERT_TRUE(vqx_test::wait_until([&] {
        vqxc_cache_result_t got;
        return site_->LogData().GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), now - 3600,
                                                  now + 3600, VQXDB_DATA_RECORD_SIZE, &got) == 0 &&
               got.count >= 2;
    })) << server_->output();
    const auto to = static_cast<int32_t>(sys_time_now());
    vqxc_cache_result_t server_rows;
    ASSERT_EQ(site_->LogData().GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), now - 3600, to,
                                                 VQXDB_DATA_RECORD_SIZE, &server_rows),
              0);

    fake_log_document<CDocLogDataCache> doc;
    const QString path = QStringLiteral("%1:").arg(site_->GetId());
    ASSERT_TRUE(doc.on_open_document(path));
    EXPECT_EQ(doc.GetSite(), site_.get());
    ASSERT_NE(doc.GetDatabase(), nullptr);
    EXPECT_TRUE(doc.title().contains(site_->GetDisplayName()));
    // Another number is another site.
    fake_log_document<CDocLogDataCache> other;
    EXPECT_FALSE(other.on_open_document(QStringLiteral("%1:").arg(site_->GetId() + 1)));

    // The cache takes nothing beyond the newest time its catalogue knows: wait until that is
    // past the range. Then the read brings the range into the cache and reads the cache file.
    ASSERT_TRUE(vqx_test::wait_until(
        [&] { return site_->LogData().GetNewestTableTime(VQXDB_TYPE_DATA, table) > to; }))
        << server_->output();
    vqxw::message_box_script boxes;
    list_t records, days;
    list_init(&records, true);
    list_init(&days, true);
    EXPECT_EQ(ReadTableData(doc.GetSite(), doc.GetDatabase(), VQXDB_TYPE_DATA, table.c_str(),
                            now - 3600, to, &records, &days),
              0);
    EXPECT_GE(list_count(&records), server_rows.count);
    EXPECT_GT(list_count(&records), 0u);
    list_destroy(&records);
    list_destroy(&days);

    // The site's logged-data window opens on the cache's browser template, though the data
    // file's browser (the same view class) comes first.
    vqxw::doc_template_registry docs;
    ids_.docs = &docs;
    for (const char *document_class : {CDocLogDataFDB::kClassName, CDocLogDataCache::kClassName}) {
        vqxw::doc_template t;
        t.document_class = QString::fromLatin1(document_class);
        t.view_class = QStringLiteral("CViewLogData");
        const bool file = std::string(document_class) == CDocLogDataFDB::kClassName;
        t.make_document = [file]() -> std::unique_ptr<vqxw::document> {
            if (file) return std::make_unique<fake_log_document<CDocLogDataFDB>>();
            return std::make_unique<fake_log_document<CDocLogDataCache>>();
        };
        t.make_view = [](vqxw::document &) { return new QWidget; };
        t.make_frame = [](vqxw::document &, QWidget *view) { return view; };
        docs.add(std::move(t));
    }
    int created = 0;
    vqxw::document *opened = site_->LogData().OpenLogData(&created, true);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(created, 1);
    auto *cache_doc = dynamic_cast<CDocLogDataCache *>(opened);
    ASSERT_NE(cache_doc, nullptr);
    EXPECT_EQ(cache_doc->GetSite(), site_.get());
    EXPECT_TRUE(boxes.boxes().empty());
    docs.close_all_documents(false);
    ids_.docs = nullptr;
}
