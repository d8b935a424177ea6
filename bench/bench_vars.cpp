// The variable manager's per-second work on a large table: 10,000 variables (4,000 device
// inputs published again every second, 2,000 user variables, 4,000 computed from formulas of
// two symbols), the server clock, and the log pass over 1,000 logged user variables. Reported
// as time per refresh and as its share of the one-second period (counter pct_of_1s).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "common/sys/time.h"
#include "core/var_manager.h"
#include "core/vars.h"

namespace {

constexpr int kDevices = 4000, kUsers = 2000, kComputed = 4000;

int bench_vars_publish(void *, vqxs_vars_t *t) {
    // What the device models do every second: each input stored again.
    for (vqxs_var_t *v : t->device_vars) {
        uint8_t cell[VQXS_VAR_VALUE_SIZE] = {uint8_t(v->number), 1};
        vqxs_var_set_value(t, v, nullptr, cell, true);
    }
    return 0;
}

int bench_vars_write(void *, vqxdb_t *, const char *, const char *, const void *) { return 0; }
int bench_vars_flush(void *, vqxdb_t *, const char *, bool) { return 0; }
uint32_t bench_vars_uptime(void *) { return 1000; }
const char *bench_vars_site(void *) { return "site"; }
vqxdb_t *bench_vars_db(void *) { return nullptr; }
void bench_vars_alive(void *) {}

void fill(vqxs_vars_t *t) {
    uint8_t cell[VQXS_VAR_VALUE_SIZE] = {10};
    for (int i = 0; i < kDevices; i++) {
        std::string name = "dev" + std::to_string(i / 20) + "/in" + std::to_string(i % 20);
        vqxs_var_set(t, nullptr, uint32_t(i / 20 + 1), name.c_str(), nullptr, 0,
                     "x3.1|C|888.8|6|4|f830|157c|7fff|7fff|7", cell, true, VQXS_VAR_KIND_DEVICE);
    }
    for (int i = 0; i < kUsers; i++) {
        std::string name = "user" + std::to_string(i);
        vqxs_var_set(t, nullptr, 0, name.c_str(), nullptr, 0, "s4.2||||4|0|0|80000000|0|8", cell,
                     true, VQXS_VAR_KIND_USER);
        if (i < 1000) vqxs_var_set_log_period(t, name.c_str(), 10);
    }
    static const char *const formulas[] = {"A*2+B/3", "MAX(A;B)+1", "(A-B)*0.5", "A+B1"};
    for (int i = 0; i < kComputed; i++) {
        std::string name = "calc" + std::to_string(i);
        vqxs_var_set(t, nullptr, 0, name.c_str(), nullptr, 2, "f||||4|0|0|0|0|0", nullptr, false,
                     VQXS_VAR_KIND_COMPUTED);
        std::string a = "dev" + std::to_string((i % kDevices) / 20) + "/in" + std::to_string(i % 20);
        std::string b = "user" + std::to_string(i % kUsers);
        const char *f = formulas[i % 4];
        std::vector<vqxs_var_symbol_t> symbols = {{"A", a}, {i % 4 == 3 ? "B1" : "B", b}};
        vqxs_var_set_formula(t, name.c_str(), f, symbols);
    }
}

void BM_VarManagerRefresh(benchmark::State &state) {
    sys_fake_clock_install(1000000, 1700000000, 0);
    vqxs_vars_t t;
    vqxs_vars_init(&t, nullptr);
    fill(&t);
    vqxs_var_manager_t m;
    vqxs_var_manager_init(&m);
    vqxs_var_manager_hooks_t h{};
    h.uptime = bench_vars_uptime;
    h.site_name = bench_vars_site;
    h.db = bench_vars_db;
    h.data_write = bench_vars_write;
    h.db_flush = bench_vars_flush;
    h.publish = bench_vars_publish;
    h.alive = bench_vars_alive;
    vqxs_var_manager_set_hooks(&m, &h);
    m.vars = &t;

    double total = 0;
    for (auto _ : state) {
        sys_fake_clock_advance(1000); // every pass is a new second
        auto start = std::chrono::steady_clock::now();
        int rc = vqxs_var_manager_step(&m);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(rc);
    }
    state.counters["variables"] = double(vqxs_vars_count(&t));
    int valid = 0;
    for (vqxs_var_t *v : t.computed_vars)
        valid += v->valid ? 1 : 0;
    state.counters["computed_valid"] = valid;
    state.counters["pct_of_1s"] = total / double(state.iterations()) * 100.0;
    vqxs_vars_destroy(&t);
    sys_fake_clock_remove();
}
BENCHMARK(BM_VarManagerRefresh)->Unit(benchmark::kMillisecond);

} // namespace
