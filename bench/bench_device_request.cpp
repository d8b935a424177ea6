// Device objects of the desktop client on the engine loaded into this process
// ("local_internal:") with 200 demo sensors:
//  - one read of the logging settings (device function 102) of the first sensor through
//    CDeviceGeneric::Request (the call on a kept worker, the wait dialog made only when it
//    does not answer at once, the reply decoded) beside
//    the client library's vqxc::device::call of the same request on the same device, in the
//    same run. Goal: the request function reaches at least 0.9x the calls per second of the
//    plain call.
//  - the data-change pass: the site's notification of all 200 device objects and the refresh
//    of 20 open device views (each under its device's lock), its CPU time as a share of the
//    one-second poll. Goal: below 1% of one core.
// The widgets run offscreen; no box or dialog waits for an answer.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMdiArea>
#include <QWidget>

#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_engine.h"
#include "client/inprocess.h"
#include "common/cfg.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/view_device_data.h"
#include "shell/site_documents.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "records/device_settings.h"
#include "shell/app_warning.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_host.h"
#include "site/site_menu.h"
#include "ui/string_ids.h"

namespace {

// The application object (another benchmark's when it made one first); made before the site,
// so that it outlives the site's widgets.
void devreq_app()
{
    static int argc = 1;
    static char name[] = "vqx_bench";
    static char *argv[] = {name, nullptr};
    // Kept to the end of the process: the widgets' statics end after it.
    static QApplication *app = nullptr;
    if (app == nullptr && QApplication::instance() == nullptr) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = new QApplication(argc, argv);
    }
}

// The application's side of the site: folders in a temporary directory, nothing asked.
class devreq_host : public CSiteHost {
public:
    explicit devreq_host(const std::string &home)
    {
        namespace fs = std::filesystem;
        paths.resize(VQXS_PATH_COUNT);
        paths[VQXS_PATH_CONFIG] = home + "/vqxs.cfg";
        for (int i = 1; i < VQXS_PATH_COUNT; ++i) {
            paths[i] = home + "/d" + std::to_string(i);
            fs::create_directories(paths[i]);
        }
    }
    QWidget *MainWindow() override { return &window; }
    CAppWarning *Warnings() override { return &warnings; }
    void RefreshAll() override {}
    void UpdateWarningLevel(bool) override {}
    QList<QWidget *> AllViews() override { return {}; }
    bool IsRotating() override { return false; }
    bool IsHostRunning() override { return false; }
    bool StartLocalService() override { return false; }
    void CheckControlsFolder() override {}
    std::vector<std::string> LocalPaths() override { return paths; }
    std::string ProgramDir() override { return paths[1]; }
    bool ClientLogEnabled() override { return false; }
    bool SaveSites() override { return false; }
    bool ConvertInternalToLocal() override { return false; }
    void LoadSites() override {}
    bool AskLogin(const QString &, site_login_t *) override { return false; }

    QWidget window;
    CAppWarning warnings;
    std::vector<std::string> paths;
};

class devreq_menu_host : public CSiteMenuHost {
public:
    int AllocateCommandId() override { return next_ <= 45999 ? next_++ : 0; }
    void ReleaseCommandId(int) override {}
    std::vector<std::unique_ptr<CSiteMenuDevice>> MakeDevices(CSite &site) override
    {
        return DeviceFactoryMakeDevices(site);
    }

private:
    int next_ = 40000;
};

// The site connected to the engine in this process, with its one demo sensor.
struct devreq_site {
    std::string home;
    std::unique_ptr<devreq_host> host;
    devreq_menu_host menu_host;
    std::unique_ptr<CSiteMenuParts> parts;
    std::unique_ptr<CSite> site;
    CDeviceGeneric *device = nullptr;
    std::string why;

    bool open(int devices)
    {
        char pattern[] = "/tmp/vqx_bench_devreq_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            why = "no temporary folder";
            return false;
        }
        home = pattern;
        host = std::make_unique<devreq_host>(home);
        cfg_node_t tree;
        cfg_init(&tree);
        cfg_set_int_at(&tree, "access", "local_port", 0);
        cfg_set_string_at(&tree, "log", "level", "error");
        cfg_set_int_at(&tree, "rlog", "enable", 0);
        for (int i = 1; i <= devices; ++i) {
            const std::string section = "device/" + std::to_string(i);
            cfg_set_string_at(&tree, section.c_str(), "type", "ZT652");
            cfg_set_string_at(&tree, section.c_str(), "name",
                              ("Czujnik " + std::to_string(i)).c_str());
            cfg_set_int_at(&tree, section.c_str(), "id", 4 + i);
            cfg_set_string_at(&tree, section.c_str(), "path", "demo:k480");
        }
        const int saved = cfg_save(&tree, host->paths[VQXS_PATH_CONFIG].c_str());
        cfg_destroy(&tree);
        if (saved != 0) {
            why = "configuration not written";
            return false;
        }
        vqxc_engine_library_set(vqx_bench::engine_library_path().c_str());
        SetProgressFrameLink({[this] { return &host->window; }, [](bool) {}, [] {}});
        parts = std::make_unique<CSiteMenuParts>(menu_host);
        site = std::make_unique<CSite>();
        site->SetHost(host.get());
        site->SetParts(parts.get());
        site->SetId(1);
        if (!site->Init("Bench", "Bench", VQXC_LOCAL_INTERNAL, "", "", SITE_CONNECT_MANUAL,
                        false) ||
            !site->Connect(false) || !site->IsConnected()) {
            why = "the site did not connect to the engine";
            return false;
        }
        device = FindDevice(*site, 5, false);
        if (device == nullptr || device->LibraryDevice() == nullptr) {
            why = "no device object";
            return false;
        }
        return true;
    }
    ~devreq_site()
    {
        if (site && site->IsConnected(true))
            site->Disconnect(false);
        if (site && parts)
            parts->Forget(*site);
        site.reset();
        SetProgressFrameLink({});
        vqxc_engine_library_set(nullptr);
        if (!home.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(home, ec);
        }
    }
};

// The site's devices: the requests go to the first; the data-change pass runs over all.
constexpr int devreq_devices = 200;
constexpr int devreq_views = 20;

devreq_site *g_devreq_shared = nullptr;

void devreq_close() { delete g_devreq_shared; }

// Made once; ended at exit before what its opening made (the string table, the engine), which
// an exit handler registered after them does.
devreq_site *devreq_shared(benchmark::State &state)
{
    devreq_app();
    if (g_devreq_shared == nullptr) {
        g_devreq_shared = new devreq_site;
        const bool opened = g_devreq_shared->open(devreq_devices);
        std::atexit(devreq_close);
        if (!opened) {
            state.SkipWithError(g_devreq_shared->why.c_str());
            return nullptr;
        }
    }
    return g_devreq_shared->device != nullptr ? g_devreq_shared : nullptr;
}

void BM_DeviceRequestThroughWaitDialog(benchmark::State &state)
{
    devreq_site *s = devreq_shared(state);
    if (s == nullptr)
        return;
    vqxs_device_log_settings_t settings{};
    for (auto _ : state) {
        if (s->device->Request(false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, DEVICE_FN_LOG_READ, 0,
                               nullptr, nullptr, sizeof(settings), &settings,
                               vqxs_device_log_settings_serialize) != 1) {
            state.SkipWithError("request failed");
            return;
        }
        benchmark::DoNotOptimize(settings);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceRequestThroughWaitDialog)->UseRealTime();

void BM_DeviceCallPlain(benchmark::State &state)
{
    devreq_site *s = devreq_shared(state);
    if (s == nullptr)
        return;
    vqxs_device_log_settings_t settings{};
    for (auto _ : state) {
        vqxc_device_request_t r{};
        r.function = DEVICE_FN_LOG_READ;
        r.reply_length = sizeof(settings);
        r.reply = &settings;
        r.reply_codec = vqxs_device_log_settings_serialize;
        if (s->device->LibraryDevice()->call(&r) != 0) {
            state.SkipWithError("call failed");
            return;
        }
        benchmark::DoNotOptimize(settings);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceCallPlain)->UseRealTime();

// The data-change pass with devreq_views device views open (made on first use).
void BM_DataChangePassWithOpenViews(benchmark::State &state)
{
    devreq_site *s = devreq_shared(state);
    if (s == nullptr)
        return;
    static vqxw::doc_template_registry docs;
    static QMdiArea *area = nullptr;
    static std::vector<QWidget *> views;
    if (area == nullptr) {
        area = new QMdiArea;
        SiteDocumentsSetSites([] { return std::vector<CSite *>{g_devreq_shared->site.get()}; });
        vqxw::doc_template tpl;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QStringLiteral("CViewDeviceData");
        DeviceViewSetTemplate(
            tpl, [](CDocDevice &doc) { return new CViewDeviceData(doc, 0); },
            [] { return area; });
        vqxw::doc_template *added = docs.add(std::move(tpl));
        for (int i = 0; i < devreq_views; ++i) {
            const QString path = QStringLiteral("1:%1").arg(5 + i);
            if (vqxw::document *doc = docs.open_document(added, path))
                for (QWidget *v : doc->views())
                    views.push_back(v);
        }
    }
    if (views.size() != static_cast<size_t>(devreq_views)) {
        state.SkipWithError("device views not opened");
        return;
    }
    CSiteParts *parts = s->parts.get();
    double cpu_seconds = 0;
    for (auto _ : state) {
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        parts->NotifyDevicesDataChanged(*s->site);
        for (QWidget *v : views)
            static_cast<CViewDeviceData *>(v)->on_message(vqxw::WM_DATA_CHANGED, 0, 0);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        cpu_seconds += double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) / 1e9;
    }
    // The pass's CPU time per second of polling, in percent of one core.
    state.counters["share_of_poll_pct"] =
        state.iterations() > 0 ? 100.0 * cpu_seconds / double(state.iterations()) : 0.0;
}
BENCHMARK(BM_DataChangePassWithOpenViews);

} // namespace
