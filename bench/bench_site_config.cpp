// The server configuration object of the desktop client over a large configuration: 2,000
// devices (a gateway D1 with 400 devices tunnelled through it, each with one more behind it,
// and 1,199 devices of their own), 500 alarm outputs bound to every fourth device, and 5,000
// alarms (half device alarms, half variable alarms with two outputs and a group each). The
// look-ups the configuration windows make per row or per check, and the delete of the gateway
// with its cascade: 801 devices, their device alarms, the outputs bound to them and every
// reference to those outputs (each question answered Yes).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "srvcfg/site_config_tree.h"
#include "srvcfg/srvcfg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

// The sizes depend on each other. The 1 + 2 * 400 gateway devices must fit in the 2000, and the
// outputs reach device id 4 * 500 = 2000, the last one there is. A change to one constant means
// checking the other three and the bare 4 and 100 in the text below.
constexpr int kSiteCfgBenchDevices = 2000;
constexpr int kSiteCfgBenchTunnelled = 400; // through D1, each with one device behind it
constexpr int kSiteCfgBenchOutputs = 500;
constexpr int kSiteCfgBenchAlarms = 5000;

// Built on the first call and kept for the whole process, so later loads pay for the parse but not
// for the string building.
const std::string &sitecfg_bench_text() {
    static const std::string text = [] {
        std::string t = "/version\nrevision 8\n";
        for (int i = 1; i <= kSiteCfgBenchDevices; ++i) {
            const std::string n = std::to_string(i);
            std::string path =
                "tcp:10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250);
            // Ids 2 to 401 hang on D1 itself. Ids 402 to 801 each sit behind the device 400 below
            // them, so 402 goes through D2 and 801 through D401. D1 and ids 802 to 2000 keep the
            // tcp path.
            if (i >= 2 && i <= kSiteCfgBenchTunnelled + 1)
                path = "device:D1/" + n;
            else if (i > kSiteCfgBenchTunnelled + 1 && i <= 2 * kSiteCfgBenchTunnelled + 1)
                path = "device:D" + std::to_string(i - kSiteCfgBenchTunnelled) + ":1";
            t += "/device/" + n + "\nname D" + n + "\nid " + n + "\ntype K480\npath " + path + "\n";
        }
        // Output ids start at 101, and output k belongs to device 4 * k. Outputs 1 to 200 are
        // therefore on devices up to 800, the ones that go with the gateway.
        for (int k = 1; k <= kSiteCfgBenchOutputs; ++k) {
            const std::string n = std::to_string(k);
            t += "/alarm/out/" + n + "\nname O" + n + "\nid " + std::to_string(100 + k) +
                 "\ntype relay\ndevice_id " + std::to_string(4 * k) + "\n";
        }
        for (int a = 1; a <= kSiteCfgBenchAlarms; ++a) {
            const std::string n = std::to_string(a);
            t += "/alarm/action/" + n + "\nalarm_name A" + n + "\n";
            // Even alarms watch devices with odd ids only: alarm 2 gives device 3, alarm 2000
            // gives device 1. No device thus has both an output and a device alarm.
            if (a % 2 == 0) {
                t += "type device\ndev_id " + std::to_string(a % kSiteCfgBenchDevices + 1) + "\n";
            } else {
                t += "type var\nvar_name v" + n + "\nvar_cond >\nvar_value 1\nvar_hysteresis 0\n";
                // The two outputs of an alarm always differ. For alarm 1 they are 102 and 103, and
                // for alarm 499 they are 600 and 599. As a is odd here, ids 101, 105, 109 and so
                // on are never referenced.
                for (int m = 1; m <= 2; ++m)
                    t += "/alarm/action/" + n + "/out_cfg/" + std::to_string(m) + "\ncfg_id " +
                         std::to_string(100 + (a * m) % kSiteCfgBenchOutputs + 1) + "\n";
                t += "/alarm/action/" + n + "/group/1\ngroup_id " + std::to_string(a % 7) + "\n";
            }
        }
        return t;
    }();
    return text;
}

// A text that does not parse ends the program, as times over a partly filled tree would mean
// nothing. The cached values are loaded after the parse, once the tree has its content.
void sitecfg_bench_load(CSiteConfig &config) {
    if (cfg_parse_text(config.Tree(), sitecfg_bench_text().c_str()) != 0) std::abort();
    config.LoadCachedValues();
}

void sitecfg_bench_strings() {
    static const bool added = vqxw::add_strings("srvcfg", vqxw::srvcfg_strings());
    (void)added;
}

// One look-up, run over a loaded configuration.
template <class Lookup> void sitecfg_bench_lookup(benchmark::State &state, Lookup lookup) {
    CSiteConfig config;
    sitecfg_bench_load(config);
    unsigned i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(lookup(config, i++));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

void BM_site_config_find_device(benchmark::State &state) {
    sitecfg_bench_lookup(state, [](CSiteConfig &c, unsigned i) {
        const std::string name = "D" + std::to_string(i % kSiteCfgBenchDevices + 1);
        return c.FindDevice(name.c_str());
    });
}
BENCHMARK(BM_site_config_find_device)->Unit(benchmark::kMicrosecond);

void BM_site_config_device_name_by_id(benchmark::State &state) {
    sitecfg_bench_lookup(state, [](CSiteConfig &c, unsigned i) {
        return c.GetDeviceName(i % kSiteCfgBenchDevices + 1);
    });
}
BENCHMARK(BM_site_config_device_name_by_id)->Unit(benchmark::kMicrosecond);

void BM_site_config_next_device_id(benchmark::State &state) {
    sitecfg_bench_lookup(state, [](CSiteConfig &c, unsigned) { return c.NextDeviceId(); });
}
BENCHMARK(BM_site_config_next_device_id)->Unit(benchmark::kMicrosecond);

// Devices are named D1, D2 and so on and outputs O1, O2, so this name matches none of them and the
// check has no clash to stop at.
void BM_site_config_check_device_name(benchmark::State &state) {
    sitecfg_bench_lookup(state, [](CSiteConfig &c, unsigned) {
        return c.CheckDeviceOrOutputName("Nowe", nullptr, false);
    });
}
BENCHMARK(BM_site_config_check_device_name)->Unit(benchmark::kMicrosecond);

void BM_site_config_check_alarm_name(benchmark::State &state) {
    sitecfg_bench_lookup(state, [](CSiteConfig &c, unsigned) {
        return c.CheckAlarmName("Nowy alarm", nullptr, false);
    });
}
BENCHMARK(BM_site_config_check_alarm_name)->Unit(benchmark::kMicrosecond);

void BM_site_config_alarm_name_by_id(benchmark::State &state) {
    sitecfg_bench_lookup(state, [](CSiteConfig &c, unsigned i) {
        return c.GetAlarmName(i % kSiteCfgBenchAlarms + 1);
    });
}
BENCHMARK(BM_site_config_alarm_name_by_id)->Unit(benchmark::kMicrosecond);

// Three ids in four are referenced by some variable alarm. The rest, such as 101 and 105, are not,
// so both answers are timed.
void BM_site_config_output_used(benchmark::State &state) {
    sitecfg_bench_lookup(state, [](CSiteConfig &c, unsigned i) {
        return c.IsAlarmOutputUsed(100 + i % kSiteCfgBenchOutputs + 1);
    });
}
BENCHMARK(BM_site_config_output_used)->Unit(benchmark::kMicrosecond);

void BM_site_config_device_used_by_output(benchmark::State &state) {
    sitecfg_bench_lookup(state, [](CSiteConfig &c, unsigned i) {
        return c.IsDeviceUsedByAlarmOutput(i % kSiteCfgBenchDevices + 1);
    });
}
BENCHMARK(BM_site_config_device_used_by_output)->Unit(benchmark::kMicrosecond);

// D1 to D401 have something behind them; the other 1,599 names do not.
void BM_site_config_has_tunnelled(benchmark::State &state) {
    sitecfg_bench_lookup(state, [](CSiteConfig &c, unsigned i) {
        const std::string name = "D" + std::to_string(i % kSiteCfgBenchDevices + 1);
        return c.HasTunnelledDevices(name.c_str());
    });
}
BENCHMARK(BM_site_config_has_tunnelled)->Unit(benchmark::kMicrosecond);

void BM_site_config_list_var_alarms(benchmark::State &state) {
    std::vector<CAlarmListItem> list;
    sitecfg_bench_lookup(
        state, [&list](CSiteConfig &c, unsigned) { return c.ListAlarmsOfType("var", list); });
}
BENCHMARK(BM_site_config_list_var_alarms)->Unit(benchmark::kMicrosecond);

// The gateway's delete with its whole cascade; the configuration is loaded again, untimed,
// before each run.
void BM_site_config_delete_cascade(benchmark::State &state) {
    sitecfg_bench_strings();
    size_t questions = 0;
    int left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that reset() can destroy the large tree while the timing is paused. A
        // plain local would be destroyed at the end of the loop body, after the timing has
        // resumed.
        auto config = std::make_unique<CSiteConfig>();
        sitecfg_bench_load(*config);
        // The answers have to be queued before the delete starts asking.
        vqxw::message_box_script boxes;
        for (int i = 0; i < kSiteCfgBenchDevices; ++i)
            boxes.push(vqxw::IDYES);
        state.ResumeTiming();
        benchmark::DoNotOptimize(config->DeleteDevice("D1"));
        state.PauseTiming();
        questions = boxes.boxes().size();
        left = config->CountDevices();
        config.reset();
        state.ResumeTiming();
    }
    // 2000 - 2 * 400 - 1 = 1199 devices must remain. Only the last run's count is checked, since
    // left is overwritten each time.
    if (left != kSiteCfgBenchDevices - 2 * kSiteCfgBenchTunnelled - 1)
        state.SkipWithError("the cascade did not take the gateway's devices");
    state.counters["questions"] = static_cast<double>(questions);
    state.counters["devices_left"] = left;
}
BENCHMARK(BM_site_config_delete_cascade)->Unit(benchmark::kMillisecond);

} // namespace
