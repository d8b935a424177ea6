// The graph control's data from a data file the database layer writes in the test: the chart
// reloads through the source, follows records appended to the file once the database reports
// the change, and a data file asks no cache update.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "controls/graph_ctrl.h"
#include "logdata/graph_source.h"
#include "logdata_test_files.h"
#include "vqx_test.h"

namespace {

using namespace logdata_test;

TEST(GraphSourceFile, ReloadAndFollowTheFile)
{
    vqx_test::temp_dir dir{"graph-source-"};
    const std::string file = (dir.path() / "graph.fdb").string();
    std::vector<sample> samples;
    for (int i = 0; i < 10; ++i) samples.push_back({kT0 + i * 600, int16_t(200 + i)});
    ASSERT_TRUE(make_file(file, samples, {}, {{kT0 + 60, 0}}));
    vqxdb_t db{};
    ASSERT_TRUE(open_file(&db, file));
    {
        CLogDataGraphSource source(nullptr, &db);
        int32_t earliest = 0, latest = 0;
        ASSERT_TRUE(source.DataTimes(0, 0, earliest, latest));
        EXPECT_EQ(earliest, kT0);
        EXPECT_EQ(latest, kT0 + 9 * 600);

        CGraphCtrl ctrl;
        ctrl.options_source = [] { return graph_options{}; };
        ctrl.m_infoLine = 0;
        ctrl.m_database = &db;
        ctrl.m_source = &source;
        ctrl.resize(800, 400);
        CGraphSeries *temp = ctrl.m_series.AddSeries(nullptr, &db, "temp", VQXDB_TYPE_DATA, false, 0, 0x0000FF);
        CGraphSeries *text = ctrl.m_series.AddSeries(nullptr, &db, "temp", VQXDB_TYPE_TEXT, false, 1, 0x00FF00);
        ASSERT_NE(temp, nullptr);
        ASSERT_NE(text, nullptr);
        ctrl.m_timeMode = 0;
        ctrl.UpdateTimeRange();
        ASSERT_TRUE(ctrl.Reload());
        EXPECT_EQ(list_count(temp->data), 10u);
        EXPECT_EQ(list_count(text->data), 1u);
        EXPECT_EQ(temp->stats_valid, 1);
        // A data file: nothing to bring into a cache; the newest times are kept in the series.
        std::string error;
        EXPECT_TRUE(source.UpdateCache(ctrl.m_series, ctrl.m_dataStart, ctrl.m_dataEnd, error));
        EXPECT_EQ(temp->state, kT0 + 9 * 600);
        // New records and the database's own change report: the chart follows them.
        ASSERT_TRUE(append(&db, VQXDB_TYPE_DATA, "temp", kTempInfo, {history_record(kT0 + 6000, 300), history_record(kT0 + 6600, 310)}));
        vqxdb_notify_listeners(&db);
        EXPECT_TRUE(vqx_test::wait_until([&] {
            QCoreApplication::processEvents();
            return ctrl.m_dataEnd == kT0 + 6600;
        }));
        {
            std::lock_guard<std::mutex> guard(temp->lock);
            EXPECT_EQ(list_count(temp->data), 12u);
        }
        EXPECT_EQ(ctrl.m_viewStart + ctrl.m_span, kT0 + 6600);
        ctrl.StopLoadThread();
        ctrl.RemoveDatabaseCallback();
    }
    EXPECT_EQ(vqxdb_close(&db), 0);
}

} // namespace
