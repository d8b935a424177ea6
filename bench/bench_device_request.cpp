// Device objects of the desktop client on one engine with 200 demo sensors, loaded into this
// process: its sites reach it two ways, as the engine in this process ("local_internal:") and
// as a TCP site over loopback (an endpoint of the engine on a port chosen free).
//  - one read of the logging settings (device function 102) of the first sensor through
//    CDeviceGeneric::Request (the call on a kept worker, the wait dialog made only when it
//    does not answer at once, the reply decoded) beside
//    the client library's vqxc::device::call of the same request on the same device, in the
//    same run, once per way of reaching the engine. Goal: the request function reaches at
//    least 0.9x the calls per second of the plain call. The pairs run interleaved with
//    --benchmark_filter=Device(Request|Call) --benchmark_repetitions=5
//    --benchmark_enable_random_interleaving=true.
//  - the floor of the hand-over, run with the pairs (the same filter): the request function's
//    wait with an empty operation in place of the device call (BM_DeviceRequestFloorEmptyWait),
//    and the bare hand-over of an empty function to a second thread and back with the same
//    watch on both sides before either sleeps (BM_DeviceRequestFloorBareHandOver): what a
//    request costs beyond the plain call at the least on this machine.
//  - the data-change pass: the site's notification of all 200 device objects and the refresh
//    of 20 open device views (each under its device's lock), its CPU time as a share of the
//    one-second poll. Goal: below 1% of one core.
// The widgets run offscreen; no box or dialog waits for an answer.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMdiArea>
#include <QWidget>

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_client_site.h"
#include "bench_engine.h"
#include "bench_view_refresh.h"
#include "client/inprocess.h"
#include "common/cfg.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/view_device_data.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "records/device_settings.h"
#include "controls/app_warning.h"
#include "site/progress_dialog.h"
#include "site/progress_wait.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_host.h"
#include "site/site_menu.h"
#include "device/device_string_ids.h"

namespace {

// The application object, made before the site, so that it outlives the site's widgets; the
// application's side of the site.
void devreq_app() { vqx_bench::client_app(); }
using devreq_host = vqx_bench::client_site_host;

using devreq_menu_host = vqx_bench::factory_menu_host;

// One way of reaching the engine: a site of its own, with its device objects.
struct devreq_way {
    std::unique_ptr<CSiteMenuParts> parts;
    std::unique_ptr<CSite> site;
    CDeviceGeneric *device = nullptr;

    bool open(devreq_host &host, devreq_menu_host &menu_host, int id, const char *path,
              std::string *why)
    {
        parts = std::make_unique<CSiteMenuParts>(menu_host);
        site = std::make_unique<CSite>();
        site->SetHost(&host);
        site->SetParts(parts.get());
        site->SetId(id);
        const std::string digest = vqx_bench::password_digest(vqx_bench::engine_password);
        // A box of a failed connect is answered at once; its text says why.
        vqxw::message_box_script boxes;
        if (!site->Init("Bench", "Bench", path, vqx_bench::engine_user, digest.c_str(),
                        SITE_CONNECT_MANUAL, false) ||
            !site->Connect(false) || !site->IsConnected()) {
            *why = std::string("the site did not connect to the engine at ") + path;
            for (const auto &b : boxes.boxes())
                *why += ": " + b.text.toStdString();
            return false;
        }
        device = FindDevice(*site, 5, false);
        if (device == nullptr || device->LibraryDevice() == nullptr) {
            *why = std::string("no device object at ") + path;
            return false;
        }
        return true;
    }
    void close()
    {
        if (site && site->IsConnected(true))
            site->Disconnect(false);
        if (site && parts)
            parts->Forget(*site);
        site.reset();
    }
};

// The engine in this process with its demo sensors, reached by two sites: "local_internal:"
// and a TCP site on the engine's TCP endpoint over loopback.
struct devreq_site {
    std::string home;
    std::unique_ptr<devreq_host> host;
    devreq_menu_host menu_host;
    devreq_way internal;
    devreq_way tcp;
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
        const uint16_t port = vqx_bench::free_port();
        cfg_node_t tree;
        cfg_init(&tree);
        const std::string tcp_path = "inet:tcp/127.0.0.1/" + std::to_string(port);
        cfg_set_int_at(&tree, "access", "local_port", 0);
        cfg_set_string_at(&tree, "server", tcp_path.c_str(), "");
        cfg_set_string_at(&tree, "log", "level", "error");
        cfg_set_int_at(&tree, "rlog", "enable", 0);
        cfg_set_string_at(&tree, "user/1", "login", vqx_bench::engine_user);
        cfg_set_string_at(&tree, "user/1", "rights", "a");
        cfg_set_string_at(&tree, "user/1", "password",
                          vqx_bench::password_digest(vqx_bench::engine_password).c_str());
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
        return internal.open(*host, menu_host, 1, VQXC_LOCAL_INTERNAL, &why) &&
               tcp.open(*host, menu_host, 2, tcp_path.c_str(), &why);
    }
    ~devreq_site()
    {
        // The TCP site first: the engine it talks to is the internal site's.
        tcp.close();
        internal.close();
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
    return g_devreq_shared->tcp.device != nullptr ? g_devreq_shared : nullptr;
}

// One read of the first sensor's logging settings through the request function.
void devreq_request_loop(benchmark::State &state, CDeviceGeneric *device)
{
    vqxs_device_log_settings_t settings{};
    for (auto _ : state) {
        if (device->Request<vqxs_device_log_read_function>(
                false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, settings) != 1) {
            state.SkipWithError("request failed");
            return;
        }
        benchmark::DoNotOptimize(settings);
    }
    state.SetItemsProcessed(state.iterations());
}

// The same read through the client library's device call.
void devreq_call_loop(benchmark::State &state, CDeviceGeneric *device)
{
    vqxs_device_log_settings_t settings{};
    for (auto _ : state) {
        vqxc_device_request_t r{};
        r.function = DEVICE_FN_LOG_READ;
        r.reply_length = sizeof(settings);
        r.reply = &settings;
        r.reply_codec = vqxs_device_log_settings_serialize;
        if (device->LibraryDevice()->call(&r) != 0) {
            state.SkipWithError("call failed");
            return;
        }
        benchmark::DoNotOptimize(settings);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_DeviceRequestThroughWaitDialog(benchmark::State &state)
{
    if (devreq_site *s = devreq_shared(state))
        devreq_request_loop(state, s->internal.device);
}
BENCHMARK(BM_DeviceRequestThroughWaitDialog)->UseRealTime();

void BM_DeviceCallPlain(benchmark::State &state)
{
    if (devreq_site *s = devreq_shared(state))
        devreq_call_loop(state, s->internal.device);
}
BENCHMARK(BM_DeviceCallPlain)->UseRealTime();

// The same pair on the TCP site over loopback.
void BM_TcpDeviceRequestThroughWaitDialog(benchmark::State &state)
{
    if (devreq_site *s = devreq_shared(state))
        devreq_request_loop(state, s->tcp.device);
}
BENCHMARK(BM_TcpDeviceRequestThroughWaitDialog)->UseRealTime();

void BM_TcpDeviceCallPlain(benchmark::State &state)
{
    if (devreq_site *s = devreq_shared(state))
        devreq_call_loop(state, s->tcp.device);
}
BENCHMARK(BM_TcpDeviceCallPlain)->UseRealTime();

// The request function's wait with an empty operation: a kept worker, both sides' watch, no
// window (one made only when the machine keeps the worker from answering within the delay).
void BM_DeviceRequestFloorEmptyWait(benchmark::State &state)
{
    if (devreq_shared(state) == nullptr)
        return;
    for (auto _ : state) {
        const int rc = RunQuickOperation(
            [](void *, const vqxs_host_sink_t *) -> int { return 1; }, nullptr, false,
            [](void *) -> std::unique_ptr<CDialogProgress> {
                return std::make_unique<CSiteProgress>(nullptr);
            },
            nullptr);
        if (rc != 1) {
            state.SkipWithError("empty operation failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceRequestFloorEmptyWait)->UseRealTime();

// The bare hand-over: an empty function handed to a second thread and its end handed back, each
// side watching the other busily as the wait's sides do for quick calls before it sleeps on
// the number it watches.
class bare_hand_over {
public:
    bare_hand_over() : thread_([this] { loop(); }) {}
    ~bare_hand_over()
    {
        stop_.store(true);
        run(nullptr);
        thread_.join();
    }
    bare_hand_over(const bare_hand_over &) = delete;
    bare_hand_over &operator=(const bare_hand_over &) = delete;

    void run(void (*function)())
    {
        function_ = function; // published by the release of the number
        const uint32_t n = asked_.load(std::memory_order_relaxed) + 1;
        asked_.store(n);
        if (worker_sleeping_.load())
            asked_.notify_one();
        if (watch([this, n] { return done_.load(std::memory_order_acquire) == n; },
                  kQuickCallerWatch))
            return;
        caller_sleeping_.store(true);
        for (uint32_t d = done_.load(); d != n; d = done_.load())
            done_.wait(d);
        caller_sleeping_.store(false);
    }

private:
    template <class Ready>
    static bool watch(Ready ready, std::chrono::steady_clock::duration span)
    {
        const auto end = std::chrono::steady_clock::now() + span;
        return QuickWatch(ready, end, end);
    }
    void loop()
    {
        uint32_t seen = 0;
        for (;;) {
            if (!watch([this, seen] { return asked_.load(std::memory_order_acquire) != seen; },
                       kQuickWorkerWatch)) {
                worker_sleeping_.store(true);
                for (uint32_t a = asked_.load(); a == seen; a = asked_.load())
                    asked_.wait(a);
                worker_sleeping_.store(false);
            }
            seen = asked_.load(std::memory_order_acquire);
            void (*function)() = function_;
            if (function != nullptr)
                function();
            const bool stop = stop_.load();
            done_.store(seen);
            if (caller_sleeping_.load())
                done_.notify_one();
            if (stop)
                return;
        }
    }

    void (*function_)() = nullptr;
    std::atomic<uint32_t> asked_{0};
    std::atomic<uint32_t> done_{0};
    std::atomic<bool> worker_sleeping_{false};
    std::atomic<bool> caller_sleeping_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void bare_empty_function() { benchmark::ClobberMemory(); }

void BM_DeviceRequestFloorBareHandOver(benchmark::State &state)
{
    // The same engine polls its sensors meanwhile, as for the pairs.
    if (devreq_shared(state) == nullptr)
        return;
    bare_hand_over hand_over;
    for (auto _ : state)
        hand_over.run(bare_empty_function);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DeviceRequestFloorBareHandOver)->UseRealTime();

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
        SiteDocumentsSetSites([] { return std::vector<CSite *>{g_devreq_shared->internal.site.get()}; });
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
    CSiteParts *parts = s->internal.parts.get();
    double cpu_seconds = 0;
    for (auto _ : state) {
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        parts->NotifyDevicesDataChanged(*s->internal.site);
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
