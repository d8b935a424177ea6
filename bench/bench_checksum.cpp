// CRC-32, CRC-16/MODBUS and MD5 of the common library beside zlib's crc32 and OpenSSL's MD5
// over the same buffers. Both headers are included together on purpose: ::crc32 is zlib's,
// vqx::crc32 ours.
#include "common/checksum.h"
#include "common/convert.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <vector>

namespace {

// Measures the throughput of the checksum functions at several block sizes. A benchmark takes its
// size from the registered argument and reads that many bytes from the start of one shared 1 MiB
// block of pseudo-random data, filled on the first call and then left unchanged. The size handed
// to the accessor neither limits nor grows that block, so a registered argument must not exceed 1
// << 20. Our CRC-32 and MD5 are compared with the reference library once, before their timed
// loops.
const std::vector<uint8_t> &buffer(size_t size) {
    static std::vector<uint8_t> data = [] {
        std::vector<uint8_t> v(1 << 20);
        uint32_t x = 2463534242u;
        for (auto &b : v) {
            // This xorshift step maps a non-zero state to another non-zero one; a seed of 0 would
            // stay 0 and fill the block with zeros.
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            b = static_cast<uint8_t>(x);
        }
        return v;
    }();
    (void)size;
    return data;
}

void set_bytes(benchmark::State &state, size_t size) {
    // Both factors are widened before the product: 4,096 passes over 1 MiB already make
    // 4,294,967,296 bytes, one more than 32 bits hold.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_Crc32_Ours(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const uint8_t *p = buffer(size).data();
    if (vqx::crc32(size, p) != ::crc32(0, p, static_cast<uInt>(size))) {
        state.SkipWithError("result differs from zlib");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(vqx::crc32(size, p));
    set_bytes(state, size);
}

void BM_Crc32_Zlib(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const uint8_t *p = buffer(size).data();
    for (auto _ : state)
        benchmark::DoNotOptimize(::crc32(0, p, static_cast<uInt>(size)));
    set_bytes(state, size);
}

void BM_Crc16Modbus(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const uint8_t *p = buffer(size).data();
    for (auto _ : state) {
        uint16_t crc;
        // Seeded again in each pass, so a pass computes the same checksum and does not continue
        // the previous one.
        crc16_init(&crc, 0xFFFF);
        for (size_t i = 0; i < size; i++)
            crc16_modbus_update(&crc, p[i]);
        benchmark::DoNotOptimize(crc);
    }
    set_bytes(state, size);
}

void BM_Crc16Arc(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const uint8_t *p = buffer(size).data();
    for (auto _ : state)
        benchmark::DoNotOptimize(crc16_arc(size, p));
    set_bytes(state, size);
}

void BM_Md5_Ours(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const uint8_t *p = buffer(size).data();
    uint8_t ours[md5_digest_size], theirs[EVP_MAX_MD_SIZE];
    unsigned theirs_len = 0;
    md5_digest(ours, p, size);
    // A digest that fails before writing its length leaves theirs_len at 0, which the length test
    // below reports as a difference.
    EVP_Digest(p, size, theirs, &theirs_len, EVP_md5(), nullptr);
    if (theirs_len != md5_digest_size || std::memcmp(ours, theirs, md5_digest_size) != 0) {
        state.SkipWithError("result differs from OpenSSL");
        return;
    }
    for (auto _ : state) {
        md5_digest(ours, p, size);
        benchmark::DoNotOptimize(ours);
    }
    set_bytes(state, size);
}

void BM_Md5_OpenSsl(benchmark::State &state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const uint8_t *p = buffer(size).data();
    // Fetched once ahead of the loop, so the timed calls do not include the algorithm lookup.
    const EVP_MD *md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    if (md5 == nullptr) {
        state.SkipWithError("OpenSSL has no MD5");
        return;
    }
    uint8_t out[EVP_MAX_MD_SIZE];
    unsigned len = 0;
    for (auto _ : state) {
        EVP_Digest(p, size, out, &len, md5, nullptr);
        benchmark::DoNotOptimize(out);
    }
    // The fetched method is owned here and is released only after its last use in the loop.
    EVP_MD_free(const_cast<EVP_MD *>(md5));
    set_bytes(state, size);
}

} // namespace

BENCHMARK(BM_Crc32_Ours)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Crc32_Zlib)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Crc16Modbus)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Crc16Arc)->Arg(64)->Arg(4096);
BENCHMARK(BM_Md5_Ours)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_Md5_OpenSsl)->Arg(64)->Arg(4096)->Arg(1 << 20);
