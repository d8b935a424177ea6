// The site's queries of the server's logged data against a vqxdnt child whose demo sensor logs
// every 2 s: a table's records for a time range, the empty note and info-pack answers, the
// catalogue record, the copy of the (still empty) cache into a new database, and the site-wide
// windows on the logged data.
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>

#include "common/sys/time.h"
#include "shell/app_warning.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

class SiteCacheEngine : public vqxc_test::engine_suite<SiteCacheEngine> {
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
    SiteCacheEngine() { engine_site_use_window(host_); }
    ~SiteCacheEngine() override { engine_site_release(site_, parts_); }

    engine_site_host host_{"sitecache-home-"};
    engine_site_ids ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
};

} // namespace

TEST_F(SiteCacheEngine, QueriesOfTheLoggedData)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    const auto now = static_cast<int32_t>(sys_time_now());
    const std::string table = site_->name() + "/Piec/T";
    vqxc_cache_result_t data;
    ASSERT_TRUE(vqx_test::wait_until([&] {
        return site_->GetCacheTableData(VQXDB_TYPE_DATA, table.c_str(), now - 3600, now + 3600,
                                        VQXDB_DATA_RECORD_SIZE, &data) == 0 &&
               data.count > 0;
    })) << server_->output();
    EXPECT_EQ(data.records.size(), size_t{data.count} * data.record_size);

    vqxc_cache_result_t none;
    EXPECT_EQ(site_->GetCacheTableData(VQXDB_TYPE_DATA, (table + "X").c_str(), now - 3600,
                                       now + 3600, VQXDB_DATA_RECORD_SIZE, &none),
              0);
    EXPECT_EQ(none.count, 0u);
    EXPECT_EQ(site_->GetCacheInfoEntity((site_->name() + "/p").c_str(), 1, "k", &none), 0);
    EXPECT_EQ(none.count, 0u);
    uint8_t info[VQXC_TABLE_INFO_SIZE];
    EXPECT_EQ(site_->GetCacheTableInfo(info), 0);

    // Nothing has been downloaded into the cache: the copy with the range check copies nothing.
    vqxdb_t target;
    vqxdb_init(&target);
    const std::string file = "fdb:" + (host_.dir.path() / "kopia.fdb").string();
    ASSERT_EQ(vqxdb_open(&target, file.c_str(), 0, nullptr, 0), 0);
    EXPECT_EQ(site_->CopyCache(&target, now - 3600, now + 3600, true, nullptr), 0);
    EXPECT_EQ(vqxdb_close(&target), 0);
}

// The site-wide logged-data windows: the logged-data document is opened once and activated
// afterwards, the alarm-and-event log and the camera pictures open anew each time; a template
// not registered opens nothing, and a site without its cache says so when asked to.
TEST_F(SiteCacheEngine, LoggedDataWindows)
{
    vqxw::doc_template_registry docs;
    struct documents_host : engine_site_ids {
        vqxw::doc_template_registry *Documents() override { return docs; }
        vqxw::doc_template_registry *docs = nullptr;
    } menu_host;
    menu_host.docs = &docs;
    CSiteMenuParts parts{menu_host};
    auto tpl = [&](const char *view_class) {
        vqxw::doc_template t;
        t.document_class = QStringLiteral("CDocLogDataCache");
        t.view_class = QString::fromLatin1(view_class);
        t.make_document = [] { return std::make_unique<vqxw::document>(); };
        t.make_view = [](vqxw::document &) { return new QWidget; };
        t.make_frame = [](vqxw::document &, QWidget *view) { return view; };
        return docs.add(std::move(t));
    };
    vqxw::doc_template *log_tpl = tpl("CViewLogData");
    vqxw::doc_template *events_tpl = tpl("CViewLogDataAlarmEvent");

    std::unique_ptr<CSite> site = engine_site_connect(*server_, host_, parts, "adm");
    ASSERT_TRUE(site->IsConnected());
    const QString path = QStringLiteral("%1:").arg(site->GetId());
    int created = -1;
    vqxw::document *first = site->OpenLogData(&created, true);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_EQ(first->path_name(), path);
    EXPECT_EQ(site->OpenLogData(&created, true), first);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(log_tpl->documents().size(), 1u);

    EXPECT_NE(site->OpenAlarmEventLog(true), nullptr);
    EXPECT_NE(site->OpenAlarmEventLog(true), nullptr);
    EXPECT_EQ(events_tpl->documents().size(), 2u);
    {
        vqxw::message_box_script boxes;
        EXPECT_EQ(site->OpenCameraImages(true), nullptr); // no camera template yet
        EXPECT_TRUE(boxes.boxes().empty());
    }
    // The active alarms: without their template nothing opens; with it one window, activated
    // when asked again, and the site's new-alarm warning goes.
    EXPECT_EQ(site->OpenActiveAlarms(), nullptr);
    vqxw::doc_template *alarms_tpl = tpl("CViewActiveAlarms");
    alarms_tpl->document_class = QStringLiteral("CDocActiveAlarms");
    host_.warnings.Set(site.get(), APP_WARNING_WARNING, APP_WARNING_ALARMS, 1, "", false);
    host_.warnings.Set(site.get(), APP_WARNING_WARNING, APP_WARNING_ALARMS, 2, "", false);
    vqxw::document *alarms = site->OpenActiveAlarms();
    ASSERT_NE(alarms, nullptr);
    EXPECT_EQ(alarms->path_name(), path);
    EXPECT_EQ(site->OpenActiveAlarms(), alarms);
    EXPECT_EQ(alarms_tpl->documents().size(), 1u);
    size_t alarm_warnings = 0, new_alarm_warnings = 0;
    for (const auto &w : host_.warnings.Snapshot()) {
        if (w.site == site.get() && w.category == APP_WARNING_ALARMS) {
            ++alarm_warnings;
            new_alarm_warnings += w.subType == 1 ? 1 : 0;
        }
    }
    EXPECT_GE(alarm_warnings, 1u);
    EXPECT_EQ(new_alarm_warnings, 0u);
    docs.close_all_documents(false);
    engine_site_release(site, parts);

    // Not connected: no cache yet.
    CSite offline;
    offline.SetHost(&host_);
    ASSERT_TRUE(offline.Init("Zaklad", "Hala", server_->local_path().c_str(), "", "",
                             SITE_CONNECT_MANUAL, false));
    struct row {
        bool report;
        size_t boxes;
    };
    for (const row r : {row{true, 1}, row{false, 0}}) {
        vqxw::message_box_script boxes{vqxw::IDOK};
        EXPECT_EQ(offline.OpenLogData(&created, r.report), nullptr);
        EXPECT_EQ(created, 0);
        ASSERT_EQ(boxes.boxes().size(), r.boxes);
        if (r.boxes > 0) {
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_SITE_NO_CACHE_YET));
        }
    }
}
