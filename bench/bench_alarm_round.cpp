// The alarm manager's round over 10,000 variable actions watching 10,000 user variables of the
// engine's variables table (read through the same hook the site installs: the table's lock and
// a lookup per variable). Steady state: no threshold is crossed, so the round is the reading
// and the comparisons. Reported as time per round and as its share of the 500 ms period
// (counters pct_of_500ms, wall time, and cpu_pct_of_500ms, the thread's CPU time; the goal
// is below 5% of one core).
//
// BM_AlarmRoundHandOver: the round in which 1,000 variable actions go on, each with three
// outputs, side by side with the same round without outputs: what the hand-over of the notices
// to the output pool adds (the manager only queues them; the outputs deliver on their own
// workers). The outputs are telephone outputs without numbers, which end each notice at once,
// so that the pool is emptied between rounds (outside the timing); the goal for the added share
// of the 500 ms period is below 10%.
#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "alarms/active.h"
#include "alarms/alarm_config.h"
#include "alarms/alarm_manager.h"
#include "common/sys/time.h"
#include "base/config.h"
#include "bench_paths.h"
#include "core/vars.h"

namespace {

constexpr int kActions = 10000;

int bench_alarm_read(void *ctx, const char *name, double *value) {
    auto *t = static_cast<vqxs_vars_t *>(ctx);
    vqxs_var_lock(t);
    const vqxs_var_t *v = vqxs_var_find(t, name);
    int rc = v != nullptr && v->valid ? 0 : 1;
    if (rc == 0) *value = vqxs_var_get_double(v);
    vqxs_var_unlock(t);
    return rc;
}

// CPU seconds of the calling thread.
double bench_alarm_cpu() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

int bench_alarm_publish(void *, const vqxs_alarm_var_state_t *) {
    return 0;
}

// One timed manager round: its wall and CPU time added to *total and *cpu.
void bench_alarm_timed_round(vqxs::alarm_manager &m, double *total, double *cpu) {
    auto start = std::chrono::steady_clock::now();
    double cpu_start = bench_alarm_cpu();
    int rc = vqxs_alarm_manager_round(&m);
    *cpu += bench_alarm_cpu() - cpu_start;
    *total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    benchmark::DoNotOptimize(rc);
}

// A site of its own for an alarm benchmark: its configuration from prepare(vars) (which also
// sets the variables), the manager opened on it, and run(manager, vars, active list, total wall
// time, total CPU time) doing the timed loop; the share of the 500 ms round is reported.
template <class Prepare, class Run>
void bench_alarm_site(benchmark::State &state, const char *tag, Prepare prepare, Run run) {
    sys_fake_clock_install(1000000, 1700000000, 0);
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                (std::string(tag) + std::to_string(getpid()));
    const vqx_bench::config_paths paths(dir);
    {
        vqxs_config_create_t args{};
        args.paths = paths.ptrs;
        vqxs::config cfg(args);
        std::filesystem::create_directories(cfg.settings.dir_data);
        vqxs_vars_t vars;
        vqxs_vars_init(&vars, nullptr);
        const std::string text = prepare(&vars);
        {
            vqxs::config_hold hold(&cfg);
            cfg_parse_text(hold.tree(), text.c_str());
            hold.release();
        }
        vqxs_alarm_var_ops_t ops{bench_alarm_read, bench_alarm_publish, &vars};
        vqxs_alarm_set_var_ops(&ops);
        vqxs_alarm_active_list_t list;
        vqxs_alarm_active_list_init(&list, &cfg);
        {
            vqxs::alarm_manager m;
            vqxs_alarm_engine_t e{};
            e.active = &list;
            e.threads = 0;
            m.set_engine(e);
            m.open(&cfg, nullptr);
            double total = 0, cpu = 0;
            run(m, &vars, &list, &total, &cpu);
            // Wall time (inflated on a busy machine) and the thread's own CPU time.
            state.counters["pct_of_500ms"] = total / double(state.iterations()) / 0.5 * 100.0;
            state.counters["cpu_pct_of_500ms"] = cpu / double(state.iterations()) / 0.5 * 100.0;
            m.close();
        }
        vqxs_alarm_set_var_ops(nullptr);
        vqxs_alarm_active_list_destroy(&list);
        vqxs_vars_destroy(&vars);
    }
    std::filesystem::remove_all(dir);
    sys_fake_clock_remove();
}

void BM_AlarmRound(benchmark::State &state) {
    auto prepare = [](vqxs_vars_t *vars) {
        std::string text;
        for (int i = 0; i < kActions; ++i) {
            std::string name = "user" + std::to_string(i);
            uint8_t cell[VQXS_VAR_VALUE_SIZE] = {10};
            vqxs_var_set(vars, nullptr, 0, name.c_str(), nullptr, 0, "s4.2||||4|0|0|80000000|0|8",
                         cell, true, VQXS_VAR_KIND_USER);
            text += "/alarm/action/" + std::to_string(i + 1) + "\ntype var\nvar_name " + name +
                    "\nvar_cond >\nvar_value 25\nvar_hysteresis 1\n";
        }
        return text;
    };
    auto run = [&](vqxs::alarm_manager &m, vqxs_vars_t *, vqxs_alarm_active_list_t *,
                   double *total, double *cpu) {
        for (auto _ : state) {
            sys_fake_clock_advance(500);
            bench_alarm_timed_round(m, total, cpu);
        }
        state.counters["actions"] = double(m.actions[VQXS_ALARM_SOURCE_VARIABLE].size());
    };
    bench_alarm_site(state, "vqx_bench_alarm_", prepare, run);
}
BENCHMARK(BM_AlarmRound)->Unit(benchmark::kMillisecond);

constexpr int kOutputActions = 1000;

// Every variable to the raw value (hundredths).
void bench_outputs_set_all(vqxs_vars_t *vars, int16_t raw) {
    for (int i = 0; i < kOutputActions; ++i) {
        std::string name = "user" + std::to_string(i);
        uint8_t cell[VQXS_VAR_VALUE_SIZE] = {uint8_t(raw), uint8_t(raw >> 8)};
        vqxs_var_set(vars, nullptr, 0, name.c_str(), nullptr, 0, "s4.2||||4|0|0|80000000|0|8",
                     cell, true, VQXS_VAR_KIND_USER);
    }
}

void BM_AlarmRoundHandOver(benchmark::State &state) {
    const int outputs = int(state.range(0));
    auto prepare = [outputs](vqxs_vars_t *vars) {
        bench_outputs_set_all(vars, 1000);
        std::string text;
        for (int o = 1; o <= outputs; ++o)
            text += "/alarm/out/" + std::to_string(o) + "\ntype phone\nid " + std::to_string(o) +
                    "\nname telefon" + std::to_string(o) + "\n";
        for (int i = 0; i < kOutputActions; ++i) {
            std::string action = "/alarm/action/" + std::to_string(i + 1);
            text += action + "\ntype var\nalarm_name A" + std::to_string(i) + "\nvar_name user" +
                    std::to_string(i) + "\nvar_cond >\nvar_value 25\nvar_hysteresis 1\n";
            for (int o = 1; o <= outputs; ++o)
                text += action + "/out_cfg/" + std::to_string(o) + "\ncfg_id " +
                        std::to_string(o) + "\n";
        }
        return text;
    };
    auto run = [&](vqxs::alarm_manager &m, vqxs_vars_t *vars, vqxs_alarm_active_list_t *list,
                   double *total, double *cpu) {
        for (auto _ : state) {
            state.PauseTiming();
            bench_outputs_set_all(vars, 3000);
            sys_fake_clock_advance(500);
            state.ResumeTiming();
            bench_alarm_timed_round(m, total, cpu);
            state.PauseTiming();
            // Back below the threshold: the alarms end and are deleted; the pool empties.
            bench_outputs_set_all(vars, 1000);
            sys_fake_clock_advance(500);
            vqxs_alarm_manager_round(&m);
            vqxs_alarm_manager_step_outputs(&m, nullptr);
            vqxs_alarm_active_lock(list);
            vqxs_alarm_active_comment(list, 0, "bench", "bench");
            vqxs_alarm_active_unlock(list);
            state.ResumeTiming();
        }
        state.counters["outputs_per_action"] = outputs;
    };
    bench_alarm_site(state, "vqx_bench_alarm_out_", prepare, run);
}
BENCHMARK(BM_AlarmRoundHandOver)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace
