// The ZT821 relay module's records as clients and the engine decode them: the current-data
// record and the relay record of device function 2 (from clients).
//
// Input: byte 0 picks the record (low bit), the rest is the record. A record that decodes is
// encoded again and decoded once more: the two encodings must be equal and the size pass must
// agree with them.
#include <cstdint>
#include <vector>

#include "common/pbuf.h"
#include "fuzz.h"
#include "records/zt821_record.h"

namespace {

typedef int (*zt821fz_codec)(pbuf_t *, int, void *, int32_t, uint32_t *);

std::vector<uint8_t> zt821fz_encode(zt821fz_codec codec, void *record) {
    uint32_t size = 0;
    FUZZ_CHECK(codec(nullptr, PBUF_MODE_SIZE, record, VQXC_ZT821_RECORD_VERSION, &size) == 0);
    pbuf_t out;
    pbuf_init(&out);
    FUZZ_CHECK(codec(&out, PBUF_MODE_ENCODE, record, VQXC_ZT821_RECORD_VERSION, nullptr) == 0);
    FUZZ_CHECK(out.length == size);
    std::vector<uint8_t> bytes(out.data, out.data + out.length);
    pbuf_free(&out);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 1024) return 0;
    const bool relays = (data[0] & 1u) != 0;
    zt821fz_codec codec = relays ? vqxc_zt821_relays_serialize : vqxc_zt821_data_serialize;
    zt821_status_t status1{}, status2{};
    zt821_relay_request_t relays1{}, relays2{};
    void *first = relays ? static_cast<void *>(&relays1) : static_cast<void *>(&status1);
    void *second = relays ? static_cast<void *>(&relays2) : static_cast<void *>(&status2);
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data + 1, uint32_t(size - 1)) == 0);
    int rc = codec(&in, PBUF_MODE_DECODE, first, VQXC_ZT821_RECORD_VERSION, nullptr);
    pbuf_free(&in);
    if (rc != 0) return 0;
    std::vector<uint8_t> once = zt821fz_encode(codec, first);
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, once.data(), uint32_t(once.size())) == 0);
    FUZZ_CHECK(codec(&in, PBUF_MODE_DECODE, second, VQXC_ZT821_RECORD_VERSION, nullptr) == 0);
    pbuf_free(&in);
    FUZZ_CHECK(zt821fz_encode(codec, second) == once);
    return 0;
}
