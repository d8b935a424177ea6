// The comm-group poll loop under load: 1,000 devices in 100 groups on "demo:" paths, each
// device asking to be polled every 10 ms, run for two seconds on the groups' own threads.
//
// Printed: the poll loop's own time per poll (the time of the group steps less the time spent
// in the driver's exchange, so what remains is the framework: the step's bookkeeping, the
// device dispatch, the access queue and the status service) and the heap the devices and
// their groups take, per device. Goals: under 20 us per poll and under 16 KiB per device.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_comm.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "base/config.h"
#include "bench_paths.h"
#include "devices/device.h"
#include "devices/device_group.h"
#include "devices/device_status.h"
#include "devices/registry.h"

namespace {

// Builds 1,000 devices of a test class, ten to a group, and lets the groups' threads poll them
// while the benchmark thread sleeps. A poll reaches the class's query function, which issues a
// device call that ends in the driver's write. The driver adds up the time of the writes and the
// group subclass the time of whole steps, both in shared atomics, and the difference divided by
// the polls is the framework's share. Heap readings before and after the building give the memory
// per device.
constexpr int k_poll_groups = 100;
constexpr int k_poll_devices_per_group = 10;
// At this interval 1,000 devices can reach about 200,000 polls in 2,000 ms.
constexpr uint32_t k_poll_interval_ms = 10;
constexpr int k_poll_run_ms = 2000;

// The groups' threads add to these concurrently. Relaxed order is enough, because only the totals
// matter and they are read after the groups have been shut down.
std::atomic<uint64_t> g_poll_exchange_ns{0};
std::atomic<uint64_t> g_poll_step_ns{0};
std::atomic<uint64_t> g_poll_count{0};

uint64_t poll_now_ns() {
    // The steady clock does not jump when the system time is set, so differences cannot become
    // negative.
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

struct poll_driver_context {
    comm_device_t *comm;
};

int poll_driver_open(void *ctx, const dev_driver_open_t *open) {
    // Keeps the channel for poll_driver_call, which has no other way to it; the open must
    // therefore come before the first call.
    static_cast<poll_driver_context *>(ctx)->comm = open->comm;
    return 0;
}

// The exchange: one write of a short request to the demo channel.
int poll_driver_call(void *ctx, dev_driver_request_t *) {
    uint64_t begin = poll_now_ns();
    uint32_t length = 8;
    // The length is the 8 bytes of the request text, without its terminating zero. A failed write
    // is timed like a good one.
    int r =
        comm_device_write(static_cast<poll_driver_context *>(ctx)->comm, &length, "REQUEST\n", 100);
    g_poll_exchange_ns.fetch_add(poll_now_ns() - begin, std::memory_order_relaxed);
    return r;
}

const dev_driver_t k_poll_driver = {
    .context_size = sizeof(poll_driver_context),
    .open = poll_driver_open,
    .call = poll_driver_call,
};

// The code decides what arg points to, so each case casts it to its own type. A match answers 1
// for the type BENCH_POLL and 0 for others.
int poll_class_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH:
        return strcmp(static_cast<vqxs_device_match_t *>(arg)->type, "BENCH_POLL") == 0;
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &k_poll_driver;
        return 0;
    case VQXS_QUERY_POLL: {
        auto *poll = static_cast<vqxs_device_poll_t *>(arg);
        // Works on a copy, so that setting the code leaves the caller's request as it was.
        vqxs_device_request_t request = poll->request;
        request.code = 1;
        int r = vqxs_device_call(device, &request);
        vqxs_device_set_status(device, r == 0 ? 0 : 21, nullptr);
        // Set after a failed call too, so the device asks for the same interval either way; the
        // count likewise includes failed polls.
        poll->interval_ms = k_poll_interval_ms;
        g_poll_count.fetch_add(1, std::memory_order_relaxed);
        return r;
    }
    default:
        return 0x30000025;
    }
}

const vqxs_device_class_t k_poll_class_row = {"BENCH_POLL", poll_class_query};

// A comm group whose steps are timed.
class poll_timed_group : public vqxs::device_comm_group {
  public:
    using vqxs::device_comm_group::device_comm_group;

  protected:
    // Wraps the whole step, including the exchanges made within it, which is what allows them to
    // be subtracted later. The wait is handed on unchanged, so timing does not alter the schedule.
    uint64_t thread_step(uint64_t elapsed_ms) override {
        uint64_t begin = poll_now_ns();
        uint64_t wait = vqxs::device_comm_group::thread_step(elapsed_ms);
        g_poll_step_ns.fetch_add(poll_now_ns() - begin, std::memory_order_relaxed);
        return wait;
    }
};

// "<prefix><n>" (GCC 12 warns falsely about a short literal + std::string).
std::string poll_name(const char *prefix, long n) {
    char text[64];
    snprintf(text, sizeof text, "%s%ld", prefix, n);
    return text;
}

// Large blocks are mapped separately by glibc and missing from uordblks, so hblkhd is added.
size_t poll_heap_in_use() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void BM_PollLoop(benchmark::State &state) {
    bench_comm::library_once();
    comm_register_standard_transports();
    // Must come before the class is resolved by name below.
    vqxs_device_class_register_test(&k_poll_class_row);

    // The process id keeps simultaneous runs in separate folders.
    std::filesystem::path home =
        std::filesystem::temp_directory_path() / poll_name("vqx_bench_poll_", getpid());
    const vqx_bench::config_paths paths(home);
    vqxs_config_create_t args{};
    args.paths = paths.ptrs;
    auto config = std::make_unique<vqxs::config>(args);
    vqxs_device_query_t query = nullptr;
    vqxs_device_class_resolve("BENCH_POLL", &query);

    // Sections first, so that the heap measured below is the devices' and the groups' own.
    cfg_node_t *tree = vqxs_config_lock(config.get());
    for (int i = 0; i < k_poll_groups * k_poll_devices_per_group; ++i)
        cfg_add_section(tree, poll_name("device/d", i).c_str());
    vqxs_config_unlock(config.get());

    size_t heap_before = poll_heap_in_use();
    std::vector<std::unique_ptr<poll_timed_group>> groups;
    std::vector<std::unique_ptr<vqxs::device>> devices;
    for (int g = 0; g < k_poll_groups; ++g) {
        std::string path = poll_name("demo:bench", g);
        groups.push_back(
            std::make_unique<poll_timed_group>(config.get(), path.c_str(), false, nullptr));
        poll_timed_group *group = groups.back().get();
        for (int i = 0; i < k_poll_devices_per_group; ++i) {
            // Numbers run through all groups: g = 3, i = 7 gives n = 37, hence section device/d37,
            // made above, and the id 38, as ids start at 1.
            int n = g * k_poll_devices_per_group + i;
            std::string name = poll_name("d", n);
            std::string section = "device/" + name;
            // The lock is held while the node is looked up and the device is built from it, since
            // both use the tree.
            tree = vqxs_config_lock(config.get());
            cfg_node_t *node = cfg_find_node(tree, nullptr, section.c_str());
            devices.push_back(std::make_unique<vqxs::device>(query, static_cast<uint32_t>(n + 1),
                                                             config.get(), tree, node, name.c_str(),
                                                             "BENCH_POLL"));
            vqxs_config_unlock(config.get());
            vqxs::device *device = devices.back().get();
            // Gives the device its group's channel, queue, node and closing flag. This is done
            // before the device joins the group and is opened. The group gets a plain pointer; the
            // devices vector keeps ownership.
            vqxs_device_attach_t record{};
            record.config = config.get();
            record.group = group;
            record.comm = group->comm();
            record.queue = group->access_queue();
            record.node = group->access_node();
            record.closing = group->closing_flag();
            device->attach(&record);
            group->add_device(device);
            vqxs_device_open(device, nullptr);
        }
    }
    size_t heap_after = poll_heap_in_use();
    // The groups' own memory is included, so each device carries a tenth of its group.
    double bytes_per_device =
        static_cast<double>(heap_after - heap_before) / (k_poll_groups * k_poll_devices_per_group);

    for (auto _ : state) {
        // Cleared before the start, while no group thread is adding to the sums.
        g_poll_exchange_ns = 0;
        g_poll_step_ns = 0;
        g_poll_count = 0;
        for (auto &group : groups)
            group->start();
        std::this_thread::sleep_for(std::chrono::milliseconds(k_poll_run_ms));
        // Each phase goes through all groups before the next begins. After close the groups are
        // not built again, which fits the single iteration registered below.
        for (auto &group : groups)
            group->stop_devices();
        for (auto &group : groups)
            group->shutdown();
        for (auto &group : groups)
            group->close();
    }

    uint64_t polls = g_poll_count.load();
    // Nanoseconds to microseconds per poll: 900 ms of steps less 300 ms of exchange over 100,000
    // polls gives 6 us. Without polls the result is 0 instead of a division by zero.
    double overhead_us =
        polls == 0 ? 0.0
                   : static_cast<double>(g_poll_step_ns.load() - g_poll_exchange_ns.load()) /
                         1000.0 / static_cast<double>(polls);
    state.counters["polls"] = static_cast<double>(polls);
    state.counters["overhead_us_per_poll"] = overhead_us;
    state.counters["bytes_per_device"] = bytes_per_device;
    std::printf("poll loop: %d devices in %d groups, %llu polls in %d ms\n",
                k_poll_groups * k_poll_devices_per_group, k_poll_groups,
                static_cast<unsigned long long>(polls), k_poll_run_ms);
    std::printf("poll loop overhead per poll: %.2f us (goal < 20 us)\n", overhead_us);
    std::printf("memory per device: %.0f bytes (%.2f KiB, goal < 16 KiB)\n", bytes_per_device,
                bytes_per_device / 1024.0);

    // Groups go first, while the devices they point to still exist; the configuration goes last,
    // as both were built on it. The class is unregistered once no device uses its query function.
    groups.clear();
    devices.clear();
    config.reset();
    vqxs_device_class_unregister_test(&k_poll_class_row);
    // The channel layer stays for the benchmarks that run after this one.
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing.
    std::filesystem::remove_all(home, ignored);
}

// One iteration, as the run length is fixed by the sleep; the results are the counters, not the
// measured time.
BENCHMARK(BM_PollLoop)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
