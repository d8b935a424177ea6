// The client site's one-second poll against an engine of 1,000 variables and 200 devices
// (simulated sensors), over a loopback TCP connection: the client's CPU time per poll (both
// steps: site data and variables), as a share of the one-second period (goal: below 2% of one
// core), its wall time beside the CPU time (goal: within twice), and the bytes on the wire per
// poll, both directions.
//
// The engine runs in this process with its TCP endpoint (its own threads); the poll runs on
// the benchmark's thread, step-driven, so the thread's CPU clock measures the client alone.
#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench_engine.h"
#include "client/inprocess.h"
#include "client/site.h"
#include "client/site_exchange.h"
#include "common/cfg.h"

namespace {

constexpr int clpoll_variables = 1000;
constexpr int clpoll_devices = 200;

// The engine with the benchmark's configuration, serving one TCP endpoint.
struct clpoll_engine {
    vqxs_handle_t handle = nullptr;
    vqxc_engine_exports_t api{};
    std::filesystem::path home;
    uint16_t port = 0;
    std::string texts[VQXS_PATH_COUNT];
    const char *ptrs[VQXS_PATH_COUNT];

    bool open(std::string *why) {
        namespace fs = std::filesystem;
        if (vqxc_engine_load(vx_bench_lib().c_str(), &api) != 0) {
            *why = "engine library not loaded";
            return false;
        }
        char pattern[] = "/tmp/vqxc_poll_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            *why = "no temporary folder";
            return false;
        }
        home = pattern;
        for (int i = 1; i < VQXS_PATH_COUNT; ++i) {
            texts[i] = (home / ("d" + std::to_string(i))).string();
            fs::create_directories(texts[i]);
        }
        texts[0] = (home / "vqxs.cfg").string();
        for (int i = 0; i < VQXS_PATH_COUNT; ++i) ptrs[i] = texts[i].c_str();
        port = vqx_bench::free_port();
        cfg_node_t tree;
        cfg_init(&tree);
        std::string endpoint = "inet:tcp/127.0.0.1/" + std::to_string(port);
        cfg_set_string_at(&tree, "server", endpoint.c_str(), "");
        cfg_set_int_at(&tree, "access", "local_port", 0);
        cfg_set_string_at(&tree, "log", "level", "error");
        cfg_set_int_at(&tree, "rlog", "enable", 0);
        cfg_set_string_at(&tree, "user/1", "login", "adm");
        cfg_set_string_at(&tree, "user/1", "rights", "a");
        cfg_set_string_at(&tree, "user/1", "password", vqx_bench::password_digest("haslo").c_str());
        for (int i = 1; i <= clpoll_variables; ++i) {
            std::string s = "user_var/" + std::to_string(i);
            cfg_set_string_at(&tree, s.c_str(), "name", ("zmienna" + std::to_string(i)).c_str());
            cfg_set_string_at(&tree, s.c_str(), "info", "x3.1|C|888.8|6|4|f830|157c|7fff|d7|8");
            cfg_set_string_at(&tree, s.c_str(), "type", "1");
        }
        for (int i = 1; i <= clpoll_devices; ++i) {
            std::string s = "device/" + std::to_string(i);
            cfg_set_string_at(&tree, s.c_str(), "type", "ZT652");
            cfg_set_string_at(&tree, s.c_str(), "name", ("Czujnik " + std::to_string(i)).c_str());
            cfg_set_int_at(&tree, s.c_str(), "id", i);
            cfg_set_string_at(&tree, s.c_str(), "path", "demo:k480");
        }
        int saved = cfg_save(&tree, texts[0].c_str());
        cfg_destroy(&tree);
        if (saved != 0) {
            *why = "cannot write the configuration";
            return false;
        }
        vqxs_open_params_t p{};
        p.paths = ptrs;
        p.service = 1;
        if (api.api.open(&handle, nullptr, &p, nullptr) != 0) {
            handle = nullptr;
            *why = "engine open failed";
            return false;
        }
        return true;
    }
    static std::string vx_bench_lib() { return vqx_bench::engine_library_path(); }
    ~clpoll_engine() {
        if (handle) api.api.close(handle, nullptr);
        std::error_code ec;
        if (!home.empty()) std::filesystem::remove_all(home, ec);
    }
};

class clpoll_site : public vqxc::site {
  public:
    ~clpoll_site() override { vqxc_site_disconnect(nullptr); }
    int OnSiteChanged(int) override { return 0; }
    void OnConnectionLost(int, int, const char *) override {}
};

double clpoll_thread_cpu_ns() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

// Every thread of the process: the client's and the engine's (which runs in this process).
double clpoll_process_cpu_ns() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

double clpoll_wall_ns() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e9 + static_cast<double>(ts.tv_nsec);
}

void BM_ClientSitePoll(benchmark::State &state) {
    clpoll_engine engine;
    std::string why;
    if (!engine.open(&why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    clpoll_site site;
    site.set_poll_thread_enabled(false);
    // The real decoding of the site data, tables and device records.
    site.set_exchange(std::make_unique<vqxc::table_exchange>("bench"));
    std::string path = "inet:tcp/127.0.0.1/" + std::to_string(engine.port);
    if (site.vqxc_site_create(false, "bench", path.c_str(), engine.ptrs, nullptr, false) != 0 ||
        site.vqxc_site_connect_remote(nullptr, "adm", vqx_bench::password_digest("haslo").c_str()) != 0) {
        state.SkipWithError("site not connected");
        return;
    }
    if (site.devices().size() != clpoll_devices) {
        state.SkipWithError("devices missing");
        return;
    }
    vqxc_server_t *ch = site.channel();
    double cpu = 0, wall = 0, all_cpu = 0;
    uint64_t bytes = 0, polls = 0;
    for (auto _ : state) {
        site.poll_due_now();
        uint32_t sent = ch->bytes_sent.load(), received = ch->bytes_received.load();
        double t0 = clpoll_thread_cpu_ns();
        double p0 = clpoll_process_cpu_ns();
        double w0 = clpoll_wall_ns();
        int64_t wait = 0;
        if (site.poll_step(&wait) != 0) {
            state.SkipWithError("poll failed");
            break;
        }
        wall += clpoll_wall_ns() - w0;
        cpu += clpoll_thread_cpu_ns() - t0;
        all_cpu += clpoll_process_cpu_ns() - p0;
        bytes += (ch->bytes_sent.load() - sent) + (ch->bytes_received.load() - received);
        ++polls;
    }
    if (polls) {
        double per_poll_ns = cpu / static_cast<double>(polls);
        state.counters["client_cpu_us_per_poll"] = per_poll_ns / 1e3;
        state.counters["share_of_1s_period_pct"] = per_poll_ns / 1e9 * 100.0;
        state.counters["wire_bytes_per_poll"] = static_cast<double>(bytes) / static_cast<double>(polls);
        // A poll waits for the engine's answers: its wall time should stay within twice its CPU
        // time (goal), not grow by a delayed acknowledgement per request.
        state.counters["wall_us_per_poll"] = wall / static_cast<double>(polls) / 1e3;
        state.counters["wall_to_cpu"] = cpu > 0 ? wall / cpu : 0;
        // Where the rest of the wall time goes: the engine's threads building the answers (the
        // process's CPU time beyond the client's thread; the simulated devices' own polls add a
        // few microseconds a poll).
        state.counters["engine_cpu_us_per_poll"] =
            (all_cpu - cpu) / static_cast<double>(polls) / 1e3;
    }
}
BENCHMARK(BM_ClientSitePoll)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
