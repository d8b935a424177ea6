// The storage and shipment logger devices' current-data records as clients decode them: the
// DEPOT-LOGGER's block and the receiver record of 248-byte CARGO-LOGGER units.
//
// Input: byte 0 picks the record (bit 0) and the version (bits 1..2), the rest is the record. A
// record that decodes is encoded again and decoded once more into a fresh record: the two
// encodings must be equal and the size pass must agree with them.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/pbuf.h"
#include "fuzz.h"
#include "records/depot_logger_record.h"
#include "records/receiver_record.h"

namespace {

typedef int (*fz_codec)(pbuf_t *, int, void *, int32_t, uint32_t *);

std::vector<uint8_t> fz_encode(fz_codec codec, void *record, int32_t version) {
    uint32_t size = 0;
    FUZZ_CHECK(codec(nullptr, PBUF_MODE_SIZE, record, version, &size) == 0);
    pbuf_t out;
    pbuf_init(&out);
    FUZZ_CHECK(codec(&out, PBUF_MODE_ENCODE, record, version, nullptr) == 0);
    FUZZ_CHECK(out.length == size);
    std::vector<uint8_t> bytes(out.data, out.data + out.length);
    pbuf_free(&out);
    return bytes;
}

int fz_decode(fz_codec codec, const uint8_t *data, size_t size, void *record, int32_t version) {
    pbuf_t in;
    pbuf_init(&in);
    pbuf_assign(&in, data, uint32_t(size));
    int rc = codec(&in, PBUF_MODE_DECODE, record, version, nullptr);
    pbuf_free(&in);
    return rc;
}

struct fz_receiver {
    vqxc_receiver_data_t d{};
    fz_receiver() { list_init(&d.units, true); }
    ~fz_receiver() { vqxc_receiver_data_free(&d); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 200000) return 0;
    const bool cargo = data[0] & 1;
    const int32_t version = (data[0] >> 1) & 3;
    const fz_codec codec = cargo ? vqxc_cargo_data_serialize : vqxc_depot_data_serialize;
    if (cargo) {
        fz_receiver a, b;
        if (fz_decode(codec, data + 1, size - 1, &a.d, version) != 0) return 0;
        std::vector<uint8_t> first = fz_encode(codec, &a.d, version);
        FUZZ_CHECK(fz_decode(codec, first.data(), first.size(), &b.d, version) == 0);
        FUZZ_CHECK(fz_encode(codec, &b.d, version) == first);
    } else {
        vqxc_depot_data_t a{}, b{};
        if (fz_decode(codec, data + 1, size - 1, &a, version) != 0) return 0;
        std::vector<uint8_t> first = fz_encode(codec, &a, version);
        FUZZ_CHECK(fz_decode(codec, first.data(), first.size(), &b, version) == 0);
        FUZZ_CHECK(fz_encode(codec, &b, version) == first);
    }
    return 0;
}
