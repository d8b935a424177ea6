// The alarm events pane on a site's cache against an engine child whose user variable T crosses
// the threshold of the variable alarm "Goraco" (group "Hala" of the server configuration): the
// pane lists the engine's events with their statuses and translated descriptions, its five
// filters (the group from the site's server configuration) narrow the list, the rows are copied,
// exported to CSV (read back by Python's csv module after iconv from Windows-1250) and printed
// to PDF (read back by pdftotext); a user whose rights hide an alarm does not see its events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMdiArea>
#include <QPdfWriter>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/sys/time.h"
#include "controls/report_ctrl.h"
#include "db/record.h"
#include "db/vqxdb.h"
#include "log_document_fakes.h"
#include "logdata/log_document.h"
#include "logdata/logdata_host.h"
#include "logdata/view_alarm_events.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_logdata.h"
#include "site/site_logdata_host.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "site_engine_fixture.h"
#include "local_time.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

CSite *site_alevtest_site = nullptr;

// The site's parts with the user's event rights the test gives: with the filter active, the
// events of "Goraco" are hidden.
class alev_rights_parts : public CSiteMenuParts {
public:
    using CSiteMenuParts::CSiteMenuParts;
    bool IsRightsFilterActive(CSite &) override { return restricted; }
    bool CheckEventRights(CSite &, const vqx_alarm_action_rec_t *entry) override
    {
        return entry != nullptr && std::string(entry->name) != "Goraco";
    }
    bool restricted = false;
};

class SiteAlarmEventsEngine : public vqxc_test::engine_suite<SiteAlarmEventsEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"user_var/1", "name", "T"},
                  {"user_var/1", "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|0"},
                  {"user_var/1", "type", "1"},
                  // Logged every second: each log flushes the engine's buffered records, the
                  // alarm events with them (else they reach the table at the buffers' next
                  // automatic flush).
                  {"user_var/1", "log", "1"},
                  {"alarm/action/1", "type", "var"},
                  {"alarm/action/1", "alarm_name", "Goraco"},
                  {"alarm/action/1", "var_name", "T"},
                  {"alarm/action/1", "var_cond", ">"},
                  {"alarm/action/1", "var_value", "25"},
                  {"alarm/action/1", "var_hysteresis", "0"},
                  {"alarm/action/1", "state_off", "1"},
                  {"alarm/action/1/group/0", "group_id", "1"},
                  {"alarm/action/12", "type", "var"},
                  {"alarm/action/12", "alarm_name", "Zimno"},
                  {"alarm/action/12", "var_name", "T"},
                  {"alarm/action/12", "var_cond", "<"},
                  {"alarm/action/12", "var_value", "15"},
                  {"alarm/action/12", "var_hysteresis", "0"},
                  {"alarm/action/12", "state_off", "1"},
                  {"alarm/group/1", "id", "1"},
                  {"alarm/group/1", "name", "Hala"}};
        return o;
    }

protected:
    SiteAlarmEventsEngine()
    {
        engine_site_use_window(host_);
        SiteSetLogDataHost();
        LogDataSetMdiArea([this] { return &area_; });
        vqxw::doc_template t;
        t.document_class = QString::fromLatin1(CDocLogDataCache::kClassName);
        t.view_class = QString::fromLatin1(CViewLogDataAlarmEvent::kViewClass);
        docs_.add(std::move(t));
        LogDataSetAlarmEventTemplate(docs_);
        ids_.docs = &docs_;
    }
    ~SiteAlarmEventsEngine() override
    {
        LogDataSetMdiArea(nullptr);
        ids_.docs = nullptr;
        SiteDocumentsSetSites(nullptr);
        site_alevtest_site = nullptr;
        engine_site_release(site_, parts_);
    }

    // T in tenths of a degree (command 21).
    int set_t(int32_t tenths)
    {
        uint8_t value[5] = {};
        for (int i = 0; i < 4; ++i) value[i] = static_cast<uint8_t>(static_cast<uint32_t>(tenths) >> (8 * i));
        return site_->Screens().SetVariable("T", value, true);
    }

    // The name of the site's cache table of the variable alarms once the server holds n events
    // and the site's catalogue knows the newest of them (the cache takes nothing newer).
    std::string alarm_table(uint32_t n)
    {
        std::string found;
        int32_t newest = 0;
        const bool ok = vqx_test::wait_until([&] {
            for (const std::string &name : site_->LogData().GetTableNames(VQXDB_TYPE_ALARM, "")) {
                vqxc_cache_result_t got;
                const int32_t now = static_cast<int32_t>(sys_time_now());
                if (site_->LogData().GetCacheTableData(VQXDB_TYPE_ALARM, name.c_str(), 0, now + 60,
                                                       1015, &got) == 0 &&
                    got.count >= n) {
                    found = name;
                    newest = vqxdb_record_time(got.records.data() + (got.count - 1) * 1015);
                    return true;
                }
            }
            return false;
        });
        if (!ok) {
            vqxc_cache_result_t direct;
            const std::string known = site_->name() + "/Progi dla zmiennych";
            const int rc = site_->LogData().GetCacheTableData(VQXDB_TYPE_ALARM, known.c_str(), 0,
                                                              static_cast<int32_t>(sys_time_now()) + 60,
                                                              1015, &direct);
            ADD_FAILURE() << "catalogue: " << site_->LogData().GetTableNames(VQXDB_TYPE_ALARM, "").size()
                          << " tables of type 8; " << known << ": rc " << rc << ", " << direct.count;
        }
        EXPECT_TRUE(ok) << server_->output();
        if (!ok) return found;
        EXPECT_TRUE(vqx_test::wait_until(
            [&] { return site_->LogData().GetNewestTableTime(VQXDB_TYPE_ALARM, found) >= newest; }))
            << server_->output();
        return found;
    }

    void connect(const char *login)
    {
        site_ = engine_site_connect(*server_, host_, parts_, login);
        ASSERT_TRUE(site_->IsConnected());
        site_alevtest_site = site_.get();
        SiteDocumentsSetSites([] { return std::vector<CSite *>{site_alevtest_site}; });
    }

    CViewLogDataAlarmEvent *open_pane(const std::string &table)
    {
        doc_ = std::make_unique<fake_log_document<CDocLogDataCache>>();
        if (!doc_->on_open_document(QStringLiteral("%1:").arg(site_->GetId()))) return nullptr;
        if (!doc_->OpenAlarmEvents(table) || doc_->views().empty()) return nullptr;
        return qobject_cast<CViewLogDataAlarmEvent *>(doc_->views().back());
    }

    void close_pane()
    {
        if (doc_ == nullptr) return;
        for (QWidget *view : doc_->views()) delete doc_->frame_of(view);
        doc_.reset();
    }

    static QStringList column(const CViewLogDataAlarmEvent &pane, int c)
    {
        QStringList texts;
        const CReportCtrl &list = pane.List();
        for (int row = 0; row < list.GetRowCount(); ++row)
            texts << QString::fromStdString(list.GetItemText(list.GetItemFromRow(row), c));
        return texts;
    }

    engine_site_host host_{"sitealarmevents-home-"};
    engine_site_documents<> ids_;
    alev_rights_parts parts_{ids_};
    std::unique_ptr<CSite> site_;
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
    std::unique_ptr<fake_log_document<CDocLogDataCache>> doc_;
};

} // namespace

TEST_F(SiteAlarmEventsEngine, ThePaneListsTheEnginesAlarmEvents)
{
    connect("adm");
    // Hot, then back: "Goraco" goes on and off; cold: "Zimno" goes on.
    for (int32_t t : {300, 200, 100}) {
        ASSERT_EQ(set_t(t), 0) << server_->output();
        // Each change is evaluated before the next one.
        const uint32_t want = t == 300 ? 1u : t == 200 ? 2u : 3u;
        ASSERT_FALSE(alarm_table(want).empty());
    }
    const std::string table = alarm_table(3);
    vqxw::message_box_script boxes;
    CViewLogDataAlarmEvent *pane = open_pane(table);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(column(*pane, 1), (QStringList{"Goraco", "Goraco", "Zimno"})) << server_->output();
    EXPECT_EQ(column(*pane, 2),
              (QStringList{"włączenie alarmu", "wyłączenie alarmu", "włączenie alarmu"}));
    for (const QString &description : column(*pane, 4)) EXPECT_FALSE(description.isEmpty());
    // The title without the site's prefix.
    EXPECT_FALSE(pane->windowTitle().contains(site_->GetName() + QLatin1Char('/')));
    EXPECT_TRUE(pane->windowTitle().startsWith(QStringLiteral("Dostępne dane: ")));

    // The five filters; the group's list comes from the server configuration.
    QComboBox *groups = pane->FilterBox(CAlarmEventList::kGroup);
    ASSERT_EQ(groups->count(), 2);
    EXPECT_EQ(groups->itemText(1), QStringLiteral("Hala"));
    pane->ChooseFilter(CAlarmEventList::kGroup, 1);
    EXPECT_EQ(column(*pane, 1), (QStringList{"Goraco", "Goraco"}));
    pane->ChooseFilter(CAlarmEventList::kGroup, 0);
    pane->TypeFilter(CAlarmEventList::kName, QStringLiteral("zim"));
    EXPECT_EQ(column(*pane, 1), (QStringList{"Zimno"}));
    pane->TypeFilter(CAlarmEventList::kName, QString());
    const QString source = column(*pane, 3)[0];
    pane->TypeFilter(CAlarmEventList::kSource, source.toLower());
    EXPECT_EQ(column(*pane, 1).size(), 3);
    pane->TypeFilter(CAlarmEventList::kSource, QString());
    // The action's id from 10 up is shown: "Zimno" is action 12, "Goraco" action 1 (none).
    EXPECT_EQ(column(*pane, 6), (QStringList{"", "", "12"}));
    pane->ChooseFilter(CAlarmEventList::kId, pane->FilterBox(CAlarmEventList::kId)->findText(QStringLiteral("12")));
    EXPECT_EQ(column(*pane, 1), (QStringList{"Zimno"}));
    pane->ChooseFilter(CAlarmEventList::kId, 0);
    pane->TypeFilter(CAlarmEventList::kDescription, column(*pane, 4)[1].left(6));
    EXPECT_GE(column(*pane, 1).size(), 1);
    pane->TypeFilter(CAlarmEventList::kDescription, QString());
    EXPECT_EQ(column(*pane, 1).size(), 3);

    // Copied: a line per row.
    ASSERT_EQ(pane->OnEditCopy(), 0);
    EXPECT_EQ(QApplication::clipboard()->text().count(QStringLiteral("\r\n")), 3);

    // Exported as CSV and read back by Python's csv module.
    const std::string csv = (host_.dir.path() / "zdarzenia.csv").string();
    pane->exportPath = [&] { return QString::fromStdString(csv); };
    ASSERT_EQ(pane->OnFileExport(), 0);
    const std::string read = vqx_test::command_output(
        "iconv -f CP1250 -t UTF-8 '" + csv +
        "' | python3 -c \"import csv,sys; rows=list(csv.reader(sys.stdin, delimiter=';')); "
        "print(len(rows)); print('|'.join(rows[0])); print('|'.join(r[1] + '=' + r[2] for r in rows[1:]))\"");
    EXPECT_EQ(read, "4\nCzas i data|Nazwa|Status|Źródło alarmu|Opis|Użytkownik|ID\n"
                    "Goraco=włączenie alarmu|Goraco=wyłączenie alarmu|Zimno=włączenie alarmu\n");

    // Printed to PDF and read back by pdftotext.
    const std::string pdf = (host_.dir.path() / "zdarzenia.pdf").string();
    {
        QPdfWriter writer(QString::fromStdString(pdf));
        writer.setPageSize(QPageSize(QPageSize::A4));
        pane->PrintTo(writer);
    }
    const std::string text = vqx_test::pdf_text(pdf);
    EXPECT_NE(text.find("Goraco"), std::string::npos) << text;
    EXPECT_NE(text.find("Zimno"), std::string::npos) << text;
    EXPECT_NE(text.find("wyłączenie alarmu"), std::string::npos) << text;
    EXPECT_NE(text.find("Dostępne dane"), std::string::npos) << text;
    EXPECT_NE(text.find("1/1"), std::string::npos) << text;
    EXPECT_TRUE(boxes.boxes().empty());
    close_pane();

    // A user whose rights hide "Goraco" sees only the other alarm's events.
    parts_.restricted = true;
    pane = open_pane(table);
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(column(*pane, 1), (QStringList{"Zimno"}));
    EXPECT_EQ(pane->FilterBox(CAlarmEventList::kName)->count(), 2);
    close_pane();
    parts_.restricted = false;
}
