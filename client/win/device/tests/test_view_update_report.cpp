// The software versions window: the rows of a site's devices (one per component, name and type
// in the first only, "ZT" written "ZT-"), and the table view with its four columns, its title
// and its rows; on a virtual X display a picture of it.
#include <gtest/gtest.h>

#include <QImage>
#include <QMdiArea>

#include <array>
#include <string>
#include <vector>

#include "controls/report_ctrl.h"
#include "device/device_document.h"
#include "device/device_common.h"
#include "device/device_generic.h"
#include "device/device_host.h"
#include "device/device_string_ids.h"
#include "device/view_update_report.h"
#include "device_engine_fixture.h"
#include "picture_support.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/strings.h"

namespace {

using updrep_row = std::array<QString, 4>;

update_report_device_t updrep_device(const char *name, const char *model,
                                     std::vector<std::pair<const char *, const char *>> components = {})
{
    update_report_device_t d;
    d.name = QString::fromUtf8(name);
    d.model = QString::fromUtf8(model);
    for (const auto &[component, version] : components)
        d.components.push_back({QString::fromUtf8(component), QString::fromUtf8(version), 1});
    return d;
}

std::vector<updrep_row> updrep_shown(CViewUpdateReport &view)
{
    std::vector<updrep_row> out;
    CReportCtrl &report = view.GetReportCtrl();
    for (int row = 0; row < report.GetItemCount(); ++row) {
        const int item = report.GetItemFromRow(row);
        updrep_row r;
        for (int c = 0; c < 4; ++c) r[static_cast<size_t>(c)] = QString::fromStdString(report.GetItemText(item, c));
        out.push_back(r);
    }
    return out;
}

// A site (not connected) whose client-library devices the test writes (number, model), with a
// logged user who may not see the device numbered hidden.
class updrep_parts : public CSiteMenuParts {
public:
    using CSiteMenuParts::CSiteMenuParts;
    bool CheckDeviceRights(CSite &, uint32_t device, uint32_t, uint8_t) override { return device != hidden; }
    uint32_t hidden = 0;
};

struct updrep_site {
    updrep_site(std::initializer_list<std::pair<int, const char *>> devices, uint32_t hidden)
    {
        parts.hidden = hidden;
        site.SetParts(&parts);
        EXPECT_TRUE(site.Init("Zaklad", "Hala", "local_internal:", "", "", SITE_CONNECT_MANUAL, false));
        auto &map = dynamic_cast<vqxc::table_exchange &>(site.exchange()).device_map();
        for (const auto &[number, model] : devices)
            map[static_cast<uint16_t>(number)] = std::make_unique<vqxc::device>(
                nullptr, nullptr, nullptr, "x", number, (std::string("U") + model).c_str(), model);
        parts.MenuOf(site)->CreateDevices();
        current = this;
        SiteDocumentsSetSites([] { return std::vector<CSite *>{&current->site}; });
    }
    ~updrep_site()
    {
        SiteDocumentsSetSites(nullptr);
        parts.Forget(site);
    }
    CSite site;
    device_engine_doc_ids ids;
    updrep_parts parts{ids};
    static inline updrep_site *current = nullptr;
};

} // namespace

TEST(UpdateReportRows, Table)
{
    struct Case {
        const char *name;
        std::vector<update_report_device_t> devices;
        std::vector<updrep_row> rows;
    };
    const Case cases[] = {
        {"no devices", {}, {}},
        {"no components", {updrep_device("Piec", "ZT512")}, {{"Piec", "ZT-512", "", ""}}},
        {"model without ZT", {updrep_device("Waga", "K480")}, {{"Waga", "K480", "", ""}}},
        {"every ZT", {updrep_device("Dwa", "ZT620/ZT622")}, {{"Dwa", "ZT-620/ZT-622", "", ""}}},
        {"three components",
         {updrep_device("Hala 1", "ZT622", {{"firmware", "3.10"}, {"bootloader", "1.2"}, {"panel", "7"}}),
          updrep_device("Hala 2", "ZT620A")},
         {{"Hala 1", "ZT-622", "firmware", "3.10"},
          {"", "", "bootloader", "1.2"},
          {"", "", "panel", "7"},
          {"Hala 2", "ZT-620A", "", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpdateReportRows(c.devices), c.rows);
    }
}

// The view without a frame: its title, the four columns in order with their widths, the last
// taking what the first three leave; no document device gives no rows, and the rows shown are
// the devices' rows in order.
TEST(UpdateReportView, ColumnsAndRows)
{
    CDocDevice doc;
    CViewUpdateReport view(doc);
    view.resize(800, 300);
    view.OnInitialUpdate();
    EXPECT_EQ(doc.title(), vqxw::load_string(vqxw::IDS_DEVICE_COMMON_VERSIONS));
    CReportCtrl &report = view.GetReportCtrl();
    ASSERT_EQ(report.GetActiveColumnCount(), 4);
    const unsigned titles[4] = {vqxw::IDS_UPDATE_REPORT_DEVICE, vqxw::IDS_UPDATE_REPORT_TYPE,
                                vqxw::IDS_UPDATE_REPORT_COMPONENT, vqxw::IDS_UPDATE_REPORT_VERSION};
    const int widths[3] = {CViewUpdateReport::kNameWidth, CViewUpdateReport::kTypeWidth,
                           CViewUpdateReport::kComponentWidth};
    for (int c = 0; c < 4; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(report.GetColumnTitle(c), vqxw::load_string(titles[c]).toStdString());
        if (c < 3) {
            EXPECT_EQ(report.GetColumnWidth(c), widths[c]);
        }
    }
    EXPECT_GE(report.GetColumnWidth(3), 50);
    EXPECT_EQ(report.GetItemCount(), 0);

    view.ShowRows({updrep_device("Hala 1", "ZT622", {{"firmware", "3.10"}, {"panel", "7"}})});
    EXPECT_EQ(updrep_shown(view), (std::vector<updrep_row>{{"Hala 1", "ZT-622", "firmware", "3.10"}, {"", "", "panel", "7"}}));
    // Filled again from the document: without its device nothing is listed.
    view.FillRows();
    EXPECT_EQ(report.GetItemCount(), 0);
}

// The window on the site's pseudo device lists every device of the site that has its
// client-library device and that the user may see, in the site's order: the pseudo device
// itself and the hidden device are left out.
TEST(UpdateReportView, SiteDevicesByRights)
{
    updrep_site s({{1, "ZT620A"}, {2, "ZT652"}, {3, "ZT622"}}, 2);
    CDocDevice doc;
    ASSERT_TRUE(doc.on_open_document(QStringLiteral("%1:0").arg(s.site.GetId())));
    ASSERT_NE(doc.Device(), nullptr); // the pseudo device, number 0
    CViewUpdateReport view(doc);
    view.resize(800, 300);
    view.OnInitialUpdate();
    EXPECT_EQ(updrep_shown(view), (std::vector<updrep_row>{{"UZT620A", "ZT-620A", "", ""}, {"UZT622", "ZT-622", "", ""}}));
}

// The pseudo device's "Wersje oprogramowania" opens the window through the site's menu in the
// application's MDI area, with its title, on the site's devices.
TEST(UpdateReportView, PseudoDeviceCommandOpensIt)
{
    updrep_site s({{1, "ZT620A"}}, 0);
    vqxw::doc_template_registry docs;
    vqxw::doc_template tpl;
    tpl.resource_id = 132;
    tpl.document_class = QStringLiteral("CDocDevice");
    tpl.view_class = QLatin1String(CViewUpdateReport::kViewClass);
    docs.add(std::move(tpl));
    DeviceSetUpdateReportTemplate(docs);
    s.ids.docs = &docs;
    QMdiArea area;
    device_host_t host;
    host.mdi_area = [&] { return &area; };
    DeviceSetHost(host);
    CDeviceCommon *common = nullptr;
    {
        std::lock_guard<std::recursive_mutex> hold(s.site.Menu()->MenuLock());
        common = dynamic_cast<CDeviceCommon *>(s.site.Menu()->Devices().back()->device.get());
    }
    ASSERT_NE(common, nullptr);
    EXPECT_TRUE(common->IsCommandEnabled(DEVICE_COMMON_VERSIONS, 0));
    EXPECT_EQ(common->ExecuteCommand(DEVICE_COMMON_VERSIONS, 0, 0), 0);
    const QList<CViewUpdateReport *> views = area.findChildren<CViewUpdateReport *>();
    ASSERT_EQ(views.size(), 1);
    EXPECT_EQ(updrep_shown(*views.front()), (std::vector<updrep_row>{{"UZT620A", "ZT-620A", "", ""}}));
    ASSERT_NE(views.front()->Frame(), nullptr);
    EXPECT_EQ(dynamic_cast<QWidget *>(views.front()->Frame())->windowTitle(),
              vqxw::load_string(vqxw::IDS_DEVICE_COMMON_VERSIONS));
    docs.close_all_documents(false);
    DeviceSetHost({});
}

// On a virtual X display (picture.sh): the table with two devices, grabbed beside the test
// program; the header is drawn and the first row's name stands in the first column.
TEST(UpdateReportPicture, Table)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    CDocDevice doc;
    CViewUpdateReport view(doc);
    view.resize(640, 240);
    view.OnInitialUpdate();
    view.ShowRows({updrep_device("Hala 1", "ZT622", {{"firmware", "3.10"}, {"panel", "7"}}),
                   updrep_device("Waga", "K480")});
    view.show();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view.isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("update_report_picture.png");
    ASSERT_FALSE(shot.isNull());
    CReportCtrl &report = view.GetReportCtrl();
    // Dark text pixels in the name cell of the first row, none in the name cell of the second.
    auto dark = [&](int row, int column_left, int column_width) {
        QRect cell = report.GetItemRect(row);
        cell.setLeft(column_left + 2);
        cell.setWidth(column_width - 4);
        const QRect global(report.viewport()->mapToGlobal(cell.topLeft()), cell.size());
        return vqxc_test::picture_count(shot, global, [](QColor c) { return c.lightness() < 100; });
    };
    EXPECT_GT(dark(0, 0, CViewUpdateReport::kNameWidth), 10);
    EXPECT_EQ(dark(1, 0, CViewUpdateReport::kNameWidth), 0);
    EXPECT_GT(dark(1, CViewUpdateReport::kNameWidth + CViewUpdateReport::kTypeWidth, CViewUpdateReport::kComponentWidth), 10);
}
