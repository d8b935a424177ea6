// The navigation panel over 10 sites of 200 ZT620A controllers each (client device objects on
// the client library's devices, each with one panel command; no engine: the sites are not
// connected, their device lists made as a connect makes them):
//  - the panel's rebuild (the tree made from the sites' menus, sorted, then the images read
//    from every device's state and current-data record) beside filling a plain QTreeWidget
//    with the same items, captions and icons in the same run. Goal: the rebuild reaches at
//    least 0.5x the fills per second of the plain tree.
//  - the image refresh after a data change: every device's record decoded anew through the
//    client library's update (its application state flipped, so that every image changes),
//    then the panel's refresh, its CPU time as a share of the one-second poll. Goal: below 1%
//    of one core (10 ms per refresh). The data change itself is the poll thread's work and is
//    left out of the time.
// Run interleaved: --benchmark_filter=Panel --benchmark_repetitions=5
// --benchmark_enable_random_interleaving=true.
// The widgets run offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_client_site.h"
#include "client/device.h"
#include "common/pbuf.h"
#include "controls/app_warning.h"
#include "device/device_generic.h"
#include "records/zt620a_record.h"
#include "shell/panel_tree.h"
#include "site/site.h"
#include "site/site_host.h"
#include "site/site_menu.h"

namespace {

constexpr int kPanelSites = 10;
constexpr int kPanelDevices = 200;

class panel_bench_ids : public CSiteMenuHost {
public:
    int AllocateCommandId() override { return next_ <= 45999 ? next_++ : 0; }
    void ReleaseCommandId(int) override {}

private:
    int next_ = 40000;
};

// A controller with its data view as the panel command.
class panel_bench_device : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override
    {
        static const site_command_row_t rows[] = {
            {DEVICE_CMD_DATA, SITE_CAPTION_DEVICE, 0, 1, 1, nullptr, 0, 1, 0},
            {SITE_COMMAND_TABLE_END},
        };
        return rows;
    }
    QString GetCommandCaption(int, int) const override { return QStringLiteral("Dane bieżące"); }
};

class panel_bench_host : public CPanelHost {
public:
    std::vector<CSite *> Sites() override { return sites; }
    CAppWarning *Warnings() override { return &warnings; }
    std::vector<panel_profile_t> Profiles() override { return {}; }
    std::vector<QString> ScreenNames(CSite &) override { return {}; }
    uint32_t ScreenRevision(CSite &) override { return 0; }
    bool RunCommand(int) override { return false; }
    void TrackPopup(QMenu &, const QPoint &) override {}
    bool OnSystemReport() override { return false; }
    bool ApplyProfile(const QString &) override { return false; }
    bool OpenLogData(CSite &) override { return false; }
    bool OpenActiveAlarms(CSite &) override { return false; }
    bool OpenVariableList(CSite &, const QString &) override { return false; }
    bool EditReportTemplates(CSite &) override { return false; }
    bool MakeSheetReport(CSite &, int) override { return false; }
    bool OpenScreen(CSite &, const QString &) override { return false; }

    std::vector<CSite *> sites;
    CAppWarning warnings;
};

// The ten sites with their devices, made once for the whole run.
struct panel_bench_world {
    panel_bench_world()
        : home(std::filesystem::temp_directory_path() / ("vqx_bench_panel_" + std::to_string(getpid())))
    {
        vqx_bench::client_app();
        std::filesystem::create_directories(home);
        site_host = std::make_unique<vqx_bench::client_site_host>(home.string());
        parts = std::make_unique<CSiteMenuParts>(ids);
        for (int s = 0; s < kPanelSites; ++s) {
            auto site = std::make_unique<CSite>();
            site->SetHost(site_host.get());
            site->SetParts(parts.get());
            site->SetId(static_cast<uint32_t>(s + 1));
            const std::string name = "Obiekt " + std::to_string(s + 1);
            site->Init(name.c_str(), nullptr, "tcp:127.0.0.1:9", nullptr, nullptr, SITE_CONNECT_MANUAL, false);
            CSiteMenu *menu = parts->MenuOf(*site);
            for (int d = 0; d < kPanelDevices; ++d) {
                const std::string dev_name = "Komora " + std::to_string(d + 1);
                auto lib = std::make_unique<vqxc::device>(nullptr, nullptr, nullptr, "1", d + 1,
                                                          dev_name.c_str(), "ZT620A");
                menu->RegisterDeviceCommands(new panel_bench_device(lib.get(), site.get()));
                devices.push_back(std::move(lib));
            }
            host.sites.push_back(site.get());
            sites.push_back(std::move(site));
        }
        pbuf_init(&data);
        change(0);
        panel = std::make_unique<CPanelTree>(host);
    }
    ~panel_bench_world()
    {
        panel.reset();
        for (auto &site : sites)
            parts->Forget(*site);
        sites.clear();
        devices.clear();
        pbuf_free(&data);
        std::filesystem::remove_all(home);
    }
    // The poll's data change: every device's record decoded anew with that application state.
    void change(uint8_t app_state)
    {
        zt620a_data_t record{};
        record.ident.app_state = app_state;
        uint32_t size = 0;
        uint32_t field = 0;
        pbuf_field_u32(nullptr, PBUF_MODE_SIZE, &field, &size);
        vqxs_zt620a_data_serialize(nullptr, PBUF_MODE_SIZE, &record, VQXS_ZT620A_RECORD_VERSION, &size);
        pbuf_reset(&data, 0);
        pbuf_put_u32(&data, size);
        vqxs_zt620a_data_serialize(&data, PBUF_MODE_ENCODE, &record, VQXS_ZT620A_RECORD_VERSION, nullptr);
        for (auto &device : devices) {
            pbuf_rewind(&data);
            device->update(VQXS_ZT620A_RECORD_VERSION, 0, 0, &data);
        }
    }

    std::filesystem::path home;
    std::unique_ptr<vqx_bench::client_site_host> site_host;
    panel_bench_ids ids;
    std::unique_ptr<CSiteMenuParts> parts;
    std::vector<std::unique_ptr<vqxc::device>> devices;
    std::vector<std::unique_ptr<CSite>> sites;
    panel_bench_host host;
    pbuf_t data{};
    std::unique_ptr<CPanelTree> panel;
};

panel_bench_world &panel_world()
{
    static panel_bench_world *world = new panel_bench_world;
    return *world;
}

void BM_PanelRebuild(benchmark::State &state)
{
    panel_bench_world &w = panel_world();
    for (auto _ : state) {
        w.panel->Rebuild();
        benchmark::DoNotOptimize(w.panel->Tree()->topLevelItemCount());
    }
    state.counters["items"] = static_cast<double>(kPanelSites * kPanelDevices * 2 + kPanelSites + 2);
}
BENCHMARK(BM_PanelRebuild)->Unit(benchmark::kMillisecond);

// The same tree in a plain QTreeWidget: the report, the sites, each device with its command,
// the profiles' root; captions and icons, appended in their order.
void BM_PanelPeerTreeFill(benchmark::State &state)
{
    panel_bench_world &w = panel_world();
    QTreeWidget tree;
    tree.setHeaderHidden(true);
    const std::vector<QIcon> &icons = PanelImages();
    std::vector<QString> device_names;
    for (int d = 0; d < kPanelDevices; ++d)
        device_names.push_back(QStringLiteral("Komora %1").arg(d + 1));
    // The natural order of the panel: "Komora 2" before "Komora 10".
    const QString command = QStringLiteral("Dane bieżące");
    for (auto _ : state) {
        tree.clear();
        auto *report = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("Raport")));
        report->setIcon(0, icons[PANEL_IMAGE_REPORT_FINE]);
        for (CSite *site : w.host.sites) {
            auto *item = new QTreeWidgetItem(&tree, QStringList(site->GetCaption(false)));
            item->setIcon(0, icons[PANEL_IMAGE_SITE_DISCONNECTED]);
            for (const QString &name : device_names) {
                auto *device = new QTreeWidgetItem(item, QStringList(name));
                device->setIcon(0, icons[PANEL_IMAGE_DEVICE_OK]);
                auto *c = new QTreeWidgetItem(device, QStringList(command));
                c->setIcon(0, QIcon());
            }
        }
        auto *profiles = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("Widoki")));
        profiles->setIcon(0, icons[PANEL_IMAGE_PROFILES]);
        profiles->setExpanded(true);
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
}
BENCHMARK(BM_PanelPeerTreeFill)->Unit(benchmark::kMillisecond);

// The refresh after a data change that flips every device's image; the change untimed.
void BM_PanelRefreshAfterDataChange(benchmark::State &state)
{
    panel_bench_world &w = panel_world();
    w.panel->Rebuild();
    uint8_t app_state = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app_state ^= 1;
        w.change(app_state);
        state.ResumeTiming();
        w.panel->RefreshImages();
    }
}
BENCHMARK(BM_PanelRefreshAfterDataChange)->Unit(benchmark::kMillisecond);

} // namespace
