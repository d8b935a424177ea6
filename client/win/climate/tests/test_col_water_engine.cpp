// The watering entry dialog over a site connected to a real engine (vqxdnt as a child on a free
// loopback port): the site's ZT622 controller as the host finds it, table 30 read through the
// site's cache, and the entries the dialog sends with command 68 through the site's progress
// dialog, read back from the engine's plan table: two sections, N = 2 every 24 h, "2,5" as 250.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeEdit>
#include <QTreeWidget>

#include <algorithm>
#include <tuple>

#include <cstring>
#include <memory>

#include "client/commands.h"
#include "climate/col_water_dialog.h"
#include "site_engine_fixture.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

using run = vqxw::dialog_script::run;

class ColWaterEngine : public engine_site_suite<ColWaterEngine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"device/1", "type", "ZT622"},
                  {"device/1", "name", "Hala A"},
                  {"device/1", "id", "21"},
                  {"device/1", "address", "3"},
                  // Nothing answers there: the controller stays without current data.
                  {"device/1", "path", "inet:127.0.0.1/9"}};
        return o;
    }

protected:
    ColWaterEngine() : engine_site_suite("colwater-home-") {}
};

// The site's host with the controller's sections given: the site's controllers come without
// current data from a controller that does not answer.
class cwe_host : public CColWaterHost {
public:
    explicit cwe_host(CSite &site) : site_(ColWaterSiteHost(site)) {}
    std::vector<col_water_controller> Controllers() override
    {
        std::vector<col_water_controller> c = site_->Controllers();
        for (col_water_controller &one : c)
            if (one.device_id == 21)
                one.sections[0] = one.sections[1] = 1;
        return c;
    }
    std::vector<vqx_water_plan_entry_t> Schedule() override { return site_->Schedule(); }
    int ReadDoneRows(int32_t from, int32_t to, std::vector<std::vector<uint8_t>> *rows) override
    {
        read = site_->ReadDoneRows(from, to, rows);
        return read;
    }
    int Send(QWidget *parent, uint8_t op, const std::vector<vqx_water_plan_entry_t> &e) override
    {
        return site_->Send(parent, op, e);
    }
    std::unique_ptr<CColWaterHost> site_;
    int read = -1;
};

} // namespace

TEST_F(ColWaterEngine, NewEntriesReachTheEnginesPlan)
{
    site_ = engine_site_connect(*server_, host_, parts_, "adm");
    ASSERT_TRUE(site_->IsConnected());
    cwe_host host(*site_);
    const std::vector<col_water_controller> site = host.site_->Controllers();
    ASSERT_EQ(site.size(), 1u);
    EXPECT_EQ(site[0].name, "Hala A");
    EXPECT_EQ(site[0].type, kColWaterControllerType);
    EXPECT_TRUE(host.site_->Schedule().empty());

    // Tomorrow at 06:00 (within the week the server takes).
    const QDateTime tomorrow = QDateTime::currentDateTime().addDays(1);
    const int64_t start = QDateTime(tomorrow.date(), QTime(6, 0, 0)).toSecsSinceEpoch();
    vqxw::message_box_script boxes;
    vqxw::dialog_script script{
        run()
            .look([](vqxw::dialog &d) {
                auto *list = d.Control<QTreeWidget>(CDialogColWaterAddSet::IDC_AVAILABLE);
                ASSERT_GE(list->topLevelItemCount(), 1);
                EXPECT_EQ(list->topLevelItem(0)->text(0), "Hala A: wszystko");
                list->topLevelItem(0)->setSelected(true);
            })
            .press(CDialogColWaterAddSet::IDC_RIGHT)
            .press(CDialogColWaterAddSet::IDC_BY_AMOUNT)
            .fill(CDialogColWaterAddSet::IDC_AMOUNT, "2,5")
            .check(CDialogColWaterAddSet::IDC_TOMORROW, true)
            .look([](vqxw::dialog &d) {
                d.Control<QTimeEdit>(CDialogColWaterAddSet::IDC_TIME)->setTime(QTime(6, 0, 0));
            })
            .fill(CDialogColWaterAddSet::IDC_COUNT, "2")
            .fill(CDialogColWaterAddSet::IDC_PERIOD, "24")
            .press(vqxw::IDOK)};
    ASSERT_EQ(RunColWaterAddSet(nullptr, host), vqxw::IDOK);
    for (const auto &b : boxes.boxes())
        ADD_FAILURE() << b.text.toStdString();
    EXPECT_EQ(host.read, 0) << "table 30 through the site's cache";

    vqxc_cache_result_t plan;
    ASSERT_EQ(vqxc_cmd_get_cache_data(&admin_, nullptr, 29, "Zaplanowane podlewanie",
                                      int32_t(start), int32_t(start + 2 * 86400), 20, &plan),
              0);
    ASSERT_EQ(plan.count, 6u);
    std::vector<std::tuple<uint32_t, uint8_t, uint16_t, uint8_t>> got;
    for (uint32_t i = 0; i < plan.count; ++i) {
        const uint8_t *r = plan.records.data() + size_t(i) * 20;
        uint32_t t = 0, device = 0;
        uint16_t amount = 0;
        std::memcpy(&t, r, 4);
        std::memcpy(&device, r + 4, 4);
        std::memcpy(&amount, r + 13, 2);
        EXPECT_EQ(device, 21u);
        got.emplace_back(t, r[8], amount, r[19]);
    }
    std::sort(got.begin(), got.end());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::get<0>(got[i]), uint32_t(start + int64_t(i / 2) * 86400));
        EXPECT_EQ(std::get<1>(got[i]), i % 2);
        EXPECT_EQ(std::get<2>(got[i]), 250);
        EXPECT_EQ(std::get<3>(got[i]), i);
    }
}
