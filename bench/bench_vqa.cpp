// A VQA device with 1,000 units (2.7 MB of unit records): one poll of the class, that is the
// driver's request 1 merging its loggers' records into the class's list, the class's published
// record and the serialization of the current data (the snapshot clients get), beside a plain
// compare-and-copy of the same 2.7 MB of unit records, in the same run. Both when no unit
// changed since the last poll and when every one did: each logger's record changed as a report
// changes it (its current values, device time, query count, service start and last activity,
// on the driver's own record, given back with its restore request), and the peer's records in
// one byte each.
//
// Beside them, the floor of an every-unit-changed poll with the data where it lives: for each
// unit, under a lock of its own, its record (allocated apart, as the driver's are) compared with
// and copied into one contiguous list, and the changed unit copied into a snapshot; and the
// floor of one whose list is the snapshot's unit bytes: each record compared with and copied
// straight into the serialized current data, with the contact and link written there and a
// revision word counted, under the unit's lock and the device lock.
//
// The class runs with the real VQA driver on its loggers' records (made without a channel: the
// driver's open is left out), in a scratch site under TMPDIR (else /tmp). Run with
//   vqx_bench --benchmark_filter='BM_Vqa' --benchmark_repetitions=5
//             --benchmark_enable_random_interleaving=true
// and compare the medians' bytes_per_second of the pairs (goal: the poll at least 0.5x the
// compare-and-copy); a poll's time per iteration as a share of the class's one-second period is
// its load on one core (goal: under 2 %).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench_device_site.h"
#include "common/byteorder.h"
#include "common/sys/sync.h"
#include "devices/vqa.h"
#include "records/receiver_record.h"
#include "ztdp/vqa.h"

namespace {

constexpr uint32_t kVqaBenchUnits = 1000;

int vqa_bench_open(void *, const dev_driver_open_t *) { return 0; }
int vqa_bench_close(void *) { return 0; }
const dev_driver_t vqa_bench_driver = [] {
    dev_driver_t d = dev_vqa_driver;
    d.open = vqa_bench_open;
    d.close = vqa_bench_close;
    return d;
}();

int vqa_bench_query(vqxs_device_t *device, int32_t code, void *arg) {
    int rc = vqa_device_query(device, code, arg);
    if (code == VQXS_QUERY_DESCRIPTOR && rc == 0)
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &vqa_bench_driver;
    return rc;
}

struct vqa_bench_rig {
    vqx_bench::device_bench_site site{vqa_bench_query, 7, "VQA", "Vqa"};
    vqa_ctx_t *ctx = nullptr;
    bool ok = false;

    vqa_bench_rig() {
        if (!site.ok()) return;
        ctx = static_cast<vqa_ctx_t *>(site.device()->driver_ctx);
        for (uint32_t serial = 1; serial <= kVqaBenchUnits; ++serial)
            if (vqa_test_client(ctx, serial) == nullptr) return;
        // The first poll lists every unit and saves them.
        ok = site.poll() == 0;
    }
    // Every logger's record changes as a report changes it: its current values, device time,
    // query count, service start and last activity. The rest of each record, the class block
    // above all, stays as the driver had it (read with a request 1 of a list of the bench's
    // own, which takes each record at the revision the class's list has it).
    std::vector<vqa_logger_t> reported;
    uint16_t mark = 0;
    bool change_all() {
        const vqa_unit_layout_t &L = *vqa_model_vqa.unit;
        vqa_logger_list_t view;
        if (dev_request_run<vqa_data_request>(dev_vqa_driver, ctx, &view) != 0 ||
            view.loggers.size() != kVqaBenchUnits)
            return false;
        reported = std::move(view.loggers);
        mark++;
        for (vqa_logger_t &l : reported) {
            uint8_t *u = l.record.data();
            for (uint32_t input = 0; input < vqa_model_vqa.inputs; ++input) {
                vqx::put_le16(u + L.values + 2 * input, uint16_t(mark + input));
            }
            vqx::put_le32(u + L.time, 1000000u + mark);
            vqx::put_le32(u + L.queries, mark);
            vqx::put_le32(u + L.service_start, 1000000u + mark);
            vqx::put_le32(u + L.last_activity, 1000000u + mark);
        }
        return dev_request_run<vqa_restore_request>(dev_vqa_driver, ctx, &reported) == 0;
    }
};

vqa_bench_rig &vqa_bench() {
    static vqa_bench_rig rig;
    return rig;
}

void vqa_bench_poll(benchmark::State &state, bool all_changed) {
    vqa_bench_rig &rig = vqa_bench();
    if (!rig.ok) {
        state.SkipWithError("the scratch site did not open");
        return;
    }
    for (auto _ : state) {
        if (all_changed) {
            state.PauseTiming();
            const bool changed = rig.change_all();
            state.ResumeTiming();
            if (!changed) {
                state.SkipWithError("the records did not change");
                return;
            }
        }
        if (rig.site.poll() != 0) {
            state.SkipWithError("the poll failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kVqaBenchUnits * VQXC_VQA_UNIT_SIZE);
}

void vqa_bench_copy(benchmark::State &state, bool all_changed) {
    const size_t size = size_t(kVqaBenchUnits) * VQXC_VQA_UNIT_SIZE;
    std::vector<uint8_t> from(size, 0), to(size, 0);
    uint8_t mark = 0;
    for (auto _ : state) {
        if (all_changed) {
            state.PauseTiming();
            mark++;
            for (size_t u = 0; u < kVqaBenchUnits; ++u) from[u * VQXC_VQA_UNIT_SIZE + 2708] = mark;
            state.ResumeTiming();
        }
        for (size_t u = 0; u < kVqaBenchUnits; ++u) {
            const size_t at = u * VQXC_VQA_UNIT_SIZE;
            if (std::memcmp(to.data() + at, from.data() + at, VQXC_VQA_UNIT_SIZE) != 0)
                std::memcpy(to.data() + at, from.data() + at, VQXC_VQA_UNIT_SIZE);
        }
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

// The least an every-unit-changed poll does: the lock, the compare-and-copy into the list, the
// copy into the snapshot; the records changed as a report changes them (paused).
struct vqa_floor_unit {
    sys_mutex_t lock{};
    std::vector<uint8_t> record;
    vqa_floor_unit() { sys_mutex_init(&lock); }
    ~vqa_floor_unit() { sys_mutex_destroy(&lock); }
    vqa_floor_unit(const vqa_floor_unit &) = delete;
    vqa_floor_unit &operator=(const vqa_floor_unit &) = delete;
};

// The floors' units, each record allocated apart, changed as a report changes them.
struct vqa_floor_units {
    std::vector<std::unique_ptr<vqa_floor_unit>> all;
    vqa_floor_units() {
        for (uint32_t i = 0; i < kVqaBenchUnits; ++i) {
            all.push_back(std::make_unique<vqa_floor_unit>());
            all.back()->record.assign(VQXC_VQA_UNIT_SIZE, 0);
            vqx::put_le32(all.back()->record.data(), i + 1);
        }
    }
    void report(uint16_t mark) {
        const vqa_unit_layout_t &L = *vqa_model_vqa.unit;
        for (const auto &unit : all) {
            uint8_t *u = unit->record.data();
            for (uint32_t input = 0; input < vqa_model_vqa.inputs; ++input)
                vqx::put_le16(u + L.values + 2 * input, uint16_t(mark + input));
            vqx::put_le32(u + L.time, 1000000u + mark);
            vqx::put_le32(u + L.last_activity, 1000000u + mark);
        }
    }
};

void BM_VqaPollFloorAllChanged(benchmark::State &state) {
    const size_t size = VQXC_VQA_UNIT_SIZE;
    vqa_floor_units floor;
    const auto &units = floor.all;
    std::vector<uint8_t> list(kVqaBenchUnits * size, 0), snapshot(4 + kVqaBenchUnits * size, 0);
    uint16_t mark = 0;
    for (auto _ : state) {
        state.PauseTiming();
        floor.report(++mark);
        state.ResumeTiming();
        for (size_t i = 0; i < units.size(); ++i) {
            vqa_floor_unit &unit = *units[i];
            uint8_t *to = list.data() + i * size;
            sys::mutex_guard guard(&unit.lock);
            if (std::memcmp(to, unit.record.data(), size) == 0) continue;
            std::memcpy(to, unit.record.data(), size);
            std::memcpy(snapshot.data() + 4 + i * size, to, size);
        }
        benchmark::DoNotOptimize(list.data());
        benchmark::DoNotOptimize(snapshot.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kVqaBenchUnits * VQXC_VQA_UNIT_SIZE);
}

// The least the poll does when the class's unit records are the snapshot's own unit bytes:
// for each unit, under its lock and the device's (once around the pass, or per unit inside the
// unit's), its record compared with and copied straight into the serialized current data, the
// contact, last activity and link state written there, and the unit's revision word counted.
// Argument: 1 the device lock per unit, 0 once.
void BM_VqaPollFloorSnapshotAllChanged(benchmark::State &state) {
    const vqa_model_t *m = &vqa_model_vqa;
    const vqa_unit_layout_t &L = *m->unit;
    const size_t size = VQXC_VQA_UNIT_SIZE;
    const uint32_t contact_at = L.class_block + vqa_device_block_contact(m);
    const uint32_t link_at = L.class_block + vqa_positions_end(m);
    const bool per_unit = state.range(0) != 0;
    vqa_floor_units floor;
    const auto &units = floor.all;
    // The snapshot: its u32 length, the record's fields before the units, then the units.
    constexpr size_t header = 4 + VQXC_RECEIVER_HEADER_SIZE;
    std::vector<uint8_t> snapshot(header + kVqaBenchUnits * size, 0);
    std::vector<uint32_t> revisions(kVqaBenchUnits, 0);
    sys_mutex_t device{};
    sys_mutex_init(&device);
    uint16_t mark = 0;
    for (auto _ : state) {
        state.PauseTiming();
        floor.report(++mark);
        state.ResumeTiming();
        const uint32_t now = 2000000u + mark;
        auto merge = [&](size_t i) {
            vqa_floor_unit &unit = *units[i];
            uint8_t *to = snapshot.data() + header + i * size;
            if (std::memcmp(to, unit.record.data(), size) == 0) return;
            std::memcpy(to, unit.record.data(), size);
            vqx::put_le32(to + contact_at, now);
            vqx::put_le32(to + L.last_activity, now);
            to[link_at] = 2;
            revisions[i]++;
        };
        // The header's second revision and server time, as the record's fields give them.
        auto stamp = [&] {
            vqx::put_le32(snapshot.data() + 4 + 9, mark);
            vqx::put_le32(snapshot.data() + 4 + 13, now);
        };
        if (per_unit) {
            for (size_t i = 0; i < units.size(); ++i) {
                sys::mutex_guard guard(&units[i]->lock);
                sys::mutex_guard device_guard(&device);
                merge(i);
            }
            sys::mutex_guard device_guard(&device);
            stamp();
        } else {
            sys::mutex_guard device_guard(&device);
            for (size_t i = 0; i < units.size(); ++i) {
                sys::mutex_guard guard(&units[i]->lock);
                merge(i);
            }
            stamp();
        }
        benchmark::DoNotOptimize(snapshot.data());
        benchmark::DoNotOptimize(revisions.data());
        benchmark::ClobberMemory();
    }
    sys_mutex_destroy(&device);
    state.SetBytesProcessed(int64_t(state.iterations()) * kVqaBenchUnits * VQXC_VQA_UNIT_SIZE);
}

void BM_VqaPollUnchanged(benchmark::State &state) { vqa_bench_poll(state, false); }
void BM_VqaCompareCopyUnchanged(benchmark::State &state) { vqa_bench_copy(state, false); }
void BM_VqaPollAllChanged(benchmark::State &state) { vqa_bench_poll(state, true); }
void BM_VqaCompareCopyAllChanged(benchmark::State &state) { vqa_bench_copy(state, true); }

BENCHMARK(BM_VqaPollUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_VqaCompareCopyUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_VqaPollAllChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_VqaCompareCopyAllChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_VqaPollFloorAllChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_VqaPollFloorSnapshotAllChanged)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);

} // namespace
