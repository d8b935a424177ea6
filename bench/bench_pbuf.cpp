// Packet buffer: sizing, encoding and decoding of a measurement-like record (integers, floats,
// a double and two strings) in the call-record framing.
//
// Reference: no general serialization library with the same wire form is installed, so the
// baseline is a hand-written encoder and decoder of exactly the same bytes that copy each field
// with memcpy into a pre-sized std::vector (host order, valid on the little-endian hosts we
// build for) and check string lengths as strictly as the packet buffer does. The ratio
// pbuf / baseline is the price of the three-mode field functions and the explicit byte order.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "common/call_data.h"
#include "common/pbuf.h"

namespace {

struct sample_t {
    uint32_t id;
    int32_t time;
    uint16_t status;
    uint8_t flags;
    float values[8];
    double total;
    char name[64];
    char unit[16];
};

int sample_record(pbuf_t *pb, int mode, sample_t *r, uint32_t *size) {
    int rc;
    if ((rc = pbuf_field_u32(pb, mode, &r->id, size))) return rc;
    if ((rc = pbuf_field_long(pb, mode, &r->time, size))) return rc;
    if ((rc = pbuf_field_u16(pb, mode, &r->status, size))) return rc;
    if ((rc = pbuf_field_u8b(pb, mode, &r->flags, size))) return rc;
    for (float &v : r->values)
        if ((rc = pbuf_field_float(pb, mode, &v, size))) return rc;
    if ((rc = pbuf_field_double(pb, mode, &r->total, size))) return rc;
    uint32_t cap = sizeof r->name;
    if ((rc = pbuf_field_string(pb, mode, r->name, &cap, size))) return rc;
    cap = sizeof r->unit;
    return pbuf_field_string(pb, mode, r->unit, &cap, size);
}

sample_t make_sample() {
    sample_t s{};
    s.id = 1042;
    s.time = 1700000000;
    s.status = 3;
    s.flags = 0x81;
    for (int i = 0; i < 8; i++)
        s.values[i] = 20.5f + static_cast<float>(i) * 0.25f;
    s.total = 12345.678;
    strcpy(s.name, "Czujnik hala A / T1");
    strcpy(s.unit, "°C");
    return s;
}

// ---- baseline: the same bytes with plain memcpy ----

constexpr size_t kFixed = 4 + 4 + 2 + 1 + 8 * 4 + 8;

size_t baseline_size(const sample_t &s) {
    return 4 + kFixed + 4 + strlen(s.name) + 1 + 4 + strlen(s.unit) + 1;
}

template <class T> uint8_t *put(uint8_t *p, const T &v) {
    memcpy(p, &v, sizeof v);
    return p + sizeof v;
}

uint8_t *put_str(uint8_t *p, const char *s) {
    auto n = static_cast<uint32_t>(strlen(s) + 1);
    p = put(p, n);
    memcpy(p, s, n);
    return p + n;
}

void baseline_encode(std::vector<uint8_t> &out, const sample_t &s) {
    size_t total = baseline_size(s);
    out.resize(total);
    uint8_t *p = out.data();
    p = put(p, static_cast<uint32_t>(total));
    p = put(p, s.id);
    p = put(p, s.time);
    p = put(p, s.status);
    p = put(p, s.flags);
    for (float v : s.values)
        p = put(p, v);
    p = put(p, s.total);
    p = put_str(p, s.name);
    put_str(p, s.unit);
}

template <class T> bool get(const uint8_t *&p, const uint8_t *end, T &v) {
    if (static_cast<size_t>(end - p) < sizeof v) return false;
    memcpy(&v, p, sizeof v);
    p += sizeof v;
    return true;
}

bool get_str(const uint8_t *&p, const uint8_t *end, char *buf, uint32_t cap) {
    uint32_t n;
    if (!get(p, end, n)) return false;
    if (n == 0 || n > cap || n > static_cast<size_t>(end - p) || p[n - 1] != 0) return false;
    memcpy(buf, p, n);
    p += n;
    return true;
}

bool baseline_decode(const std::vector<uint8_t> &in, sample_t &s) {
    const uint8_t *p = in.data(), *end = p + in.size();
    uint32_t total;
    bool ok = get(p, end, total) && get(p, end, s.id) && get(p, end, s.time) &&
              get(p, end, s.status) && get(p, end, s.flags);
    for (float &v : s.values)
        ok = ok && get(p, end, v);
    ok = ok && get(p, end, s.total) && get_str(p, end, s.name, sizeof s.name) &&
         get_str(p, end, s.unit, sizeof s.unit);
    return ok && total == baseline_size(s);
}

// ---- benchmarks ----

void BM_PbufSize(benchmark::State &state) {
    sample_t s = make_sample();
    for (auto _ : state) {
        uint32_t size = 4;
        sample_record(nullptr, PBUF_MODE_SIZE, &s, &size);
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_PbufSize);

void BM_BaselineSize(benchmark::State &state) {
    sample_t s = make_sample();
    for (auto _ : state)
        benchmark::DoNotOptimize(baseline_size(s));
}
BENCHMARK(BM_BaselineSize);

void BM_PbufEncode(benchmark::State &state) {
    sample_t s = make_sample();
    pbuf_t pb;
    pbuf_init(&pb);
    for (auto _ : state) {
        call_data_encode(&pb, sample_record, &s);
        benchmark::DoNotOptimize(pb.data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * pb.length);
    pbuf_free(&pb);
}
BENCHMARK(BM_PbufEncode);

void BM_BaselineEncode(benchmark::State &state) {
    sample_t s = make_sample();
    std::vector<uint8_t> out;
    for (auto _ : state) {
        baseline_encode(out, s);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_BaselineEncode);

void BM_PbufDecode(benchmark::State &state) {
    sample_t s = make_sample();
    pbuf_t pb;
    pbuf_init(&pb);
    call_data_encode(&pb, sample_record, &s);
    for (auto _ : state) {
        sample_t back;
        pbuf_rewind(&pb);
        if (call_data_decode(&pb, sample_record, &back) != 0) state.SkipWithError("decode");
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * pb.length);
    pbuf_free(&pb);
}
BENCHMARK(BM_PbufDecode);

void BM_BaselineDecode(benchmark::State &state) {
    sample_t s = make_sample();
    std::vector<uint8_t> in;
    baseline_encode(in, s);
    for (auto _ : state) {
        sample_t back;
        if (!baseline_decode(in, back)) state.SkipWithError("decode");
        benchmark::DoNotOptimize(back);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
}
BENCHMARK(BM_BaselineDecode);

// Many records appended to a buffer that starts empty each time: the cost of doubling growth.
// Both sides allocate, copy and free as they grow. The sizes stay below glibc's mmap threshold
// (128 KiB): a block above it is mapped afresh on every run and the page faults would swamp
// what is measured.
void BM_PbufAppendGrowing(benchmark::State &state) {
    sample_t s = make_sample();
    const auto n = state.range(0);
    uint32_t bytes = 0;
    for (auto _ : state) {
        pbuf_t pb;
        pbuf_init(&pb);
        for (int64_t i = 0; i < n; i++)
            sample_record(&pb, PBUF_MODE_ENCODE, &s, nullptr);
        bytes = pb.length;
        benchmark::DoNotOptimize(pb.data);
        pbuf_free(&pb);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
}
BENCHMARK(BM_PbufAppendGrowing)->Arg(16)->Arg(512);

void BM_BaselineAppendGrowing(benchmark::State &state) {
    sample_t s = make_sample();
    const auto n = state.range(0);
    size_t bytes = 0;
    std::vector<uint8_t> one;
    for (auto _ : state) {
        std::vector<uint8_t> out;
        for (int64_t i = 0; i < n; i++) {
            baseline_encode(one, s);
            // the record without its total, as the packet buffer appends it
            out.insert(out.end(), one.begin() + 4, one.end());
        }
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_BaselineAppendGrowing)->Arg(16)->Arg(512);

} // namespace
