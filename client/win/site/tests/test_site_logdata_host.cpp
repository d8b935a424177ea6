// A site's logged-data document against an engine child: the document of "<id>:" binds to the
// connected site through the site folder's answers, borrows its cache, and a read of the
// site's history table fills the cache through the cache updates before it reads the rows. The
// browser's "Usuń" of a range: with an administrator's login the engine moves the data into its
// archive folder (message 305, the archived records read by isql-fb), without the right the
// server's refusal is shown and nothing is archived. The site's current variables as the graph
// settings dialog asks for them.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include <QPlainTextEdit>

#include <filesystem>
#include <regex>

#include "common/sys/time.h"
#include "controls/report_ctrl.h"
#include "db/fdb/fdb.h"
#include "isql.h"
#include "logdata/log_export_dialog.h"
#include "logdata/logdata_string_ids.h"
#include "logdata/view_log_data.h"
#include "ui/dialog.h"
#include "ui/strings.h"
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
    // The current variables the graph settings offer: the device's, under their full names.
    std::vector<log_site_variable_t> variables;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        variables = LogDataSiteVariables(site_.get());
        for (const log_site_variable_t &v : variables)
            if (v.name == table) return v.kind == 0;
        return false;
    })) << [&] {
        std::string names = table + ": ";
        for (const log_site_variable_t &v : variables) names += v.name + "(" + std::to_string(v.kind) + ") ";
        return names;
    }();
    EXPECT_TRUE(LogDataSiteVariables(nullptr).empty());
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

namespace {

// The engine's archived files of the deleted ranges ("old_*.fdb" anywhere below its folder).
std::vector<std::filesystem::path> site_ldtest_archived(const std::filesystem::path &dir)
{
    std::vector<std::filesystem::path> found;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().filename().string().rfind("old_", 0) == 0 &&
            e.path().extension() == ".fdb")
            found.push_back(e.path());
    return found;
}

// The records of the history tables of a data file, as isql-fb counts them.
long site_ldtest_count(const std::filesystem::path &file, const std::filesystem::path &work)
{
    std::filesystem::create_directories(work);
    const std::string password = vqxdb_fdb_default_password();
    const std::string ids = vqx_test::isql(file.string(), "SELECT 'ID=' || id || '|' FROM tables WHERE type = 2;",
                                           work.string(), password);
    std::smatch m;
    if (!std::regex_search(ids, m, std::regex("ID=([0-9]+)\\|"))) return -1;
    const std::string out = vqx_test::isql(file.string(), "SELECT 'N=' || COUNT(*) || '|' FROM table" + m[1].str() + ";",
                                           work.string(), password);
    std::smatch n;
    return std::regex_search(out, n, std::regex("N=([0-9]+)\\|")) ? std::stol(n[1].str()) : -1;
}

} // namespace

TEST_F(SiteLogDataEngine, DeletingARangeNeedsTheAdministratorAndArchivesTheData)
{
    const std::string table_suffix = "/Piec/T";
    for (const char *login : {"ola", "adm"}) {
        const bool admin = std::string(login) == "adm";
        site_ = engine_site_connect(*server_, host_, parts_, login);
        ASSERT_TRUE(site_->IsConnected()) << login;
        site_ldtest_site = site_.get();
        SiteDocumentsSetSites([] { return std::vector<CSite *>{site_ldtest_site}; });
        const std::string table = site_->name() + table_suffix;
        const auto now = static_cast<int32_t>(sys_time_now());
        ASSERT_TRUE(vqx_test::wait_until([&] {
            vqxc_cache_result_t got;
            return site_->LogData().GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), 0, now + 3600,
                                                      VQXDB_DATA_RECORD_SIZE, &got) == 0 &&
                   got.count >= 2;
        })) << server_->output();
        // The document and its browser go before the site.
        auto doc = std::make_unique<fake_log_document<CDocLogDataCache>>();
        ASSERT_TRUE(doc->on_open_document(QStringLiteral("%1:").arg(site_->GetId())));
        // The browser of the cache lists the table once the catalogue holds it.
        auto view_owner = std::make_unique<CViewLogData>(*doc);
        CViewLogData &view = *view_owner;
        view.OnInitialUpdate();
        // Every table, while the device logs: the temperature and the humidity at least, so
        // that the engine archives one table while the device's records wait to be written.
        ASSERT_TRUE(vqx_test::wait_until([&] {
            view.Refresh();
            CReportCtrl *rows = view.PageList(0);
            bool temperature = false, humidity = false;
            for (int row = 0; rows != nullptr && row < rows->GetRowCount(); ++row) {
                const std::string name = rows->GetItemText(row, 0);
                temperature = temperature || name.find("Piec/T") != std::string::npos;
                humidity = humidity || name.find("Piec/RH") != std::string::npos;
            }
            return temperature && humidity;
        })) << login;
        view.SelectPage(0);
        CReportCtrl *list = view.PageList(0);
        list->SelectAll();
        ASSERT_TRUE(view.CommandEnabled(CViewLogData::kCmdDelete));

        // 3222 Yes; the range dialog: everything, 304 Yes; then 305 or the server's refusal.
        vqxw::message_box_script boxes{vqxw::IDYES, vqxw::IDYES, vqxw::IDOK};
        QString listed;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           listed = d.Control<QPlainTextEdit>(CDialogLogDataRemove::IDC_TABLES)->toPlainText();
                                       })
                                       .press(vqxw::IDOK)};
        view.RunCommand(CViewLogData::kCmdDelete);
        ASSERT_EQ(script.dialogs().size(), 1u) << login;
        EXPECT_EQ(script.dialogs()[0].template_id, CDialogLogDataRemove::IDD);
        EXPECT_TRUE(listed.contains(QStringLiteral("Piec/T"))) << listed.toStdString();
        EXPECT_TRUE(listed.contains(QStringLiteral("Piec/RH"))) << listed.toStdString();
        const auto shown = boxes.boxes();
        ASSERT_EQ(shown.size(), 3u) << login;
        EXPECT_EQ(shown[0].text, vqxw::load_string(vqxw::IDS_LOGDATA_DELETE_ASK));
        EXPECT_EQ(shown[1].text, vqxw::load_string(vqxw::IDS_LOGDATA_DELETE_ALL_ASK));
        const auto archived = site_ldtest_archived(server_->dir());
        if (admin) {
            EXPECT_EQ(shown[2].text, vqxw::load_string(vqxw::IDS_LOGDATA_DELETED))
                << shown[2].text.toStdString() << "\n" << server_->output();
            // One archived file per table deleted (every row was selected), each with the
            // records the server held.
            ASSERT_EQ(archived.size(), static_cast<size_t>(list->GetItemCount())) << server_->output();
            EXPECT_GE(archived.size(), 2u);
            for (const auto &file : archived)
                EXPECT_GE(site_ldtest_count(file, server_->dir() / "isql"), 2) << file;
        } else {
            // The site's error box with the server's refusal.
            EXPECT_NE(shown[2].text, vqxw::load_string(vqxw::IDS_LOGDATA_DELETED));
            EXPECT_NE(shown[2].type & vqxw::MB_ICONERROR, 0u) << shown[2].text.toStdString();
            EXPECT_TRUE(archived.empty());
        }
        view_owner.reset();
        doc.reset();
        SiteDocumentsSetSites(nullptr);
        site_ldtest_site = nullptr;
        engine_site_release(site_, parts_);
        engine_site_use_window(host_);
    }
}
