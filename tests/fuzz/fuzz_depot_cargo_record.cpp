// The storage and shipment logger devices' current-data records as clients decode them: the
// DEPOT-LOGGER's block and the receiver record of 248-byte CARGO-LOGGER units.
//
// Input: byte 0 picks the record (bit 0) and the version (bits 1..2), the rest is the record. A
// record that decodes is encoded again and decoded once more into a fresh record: the two
// encodings must be equal and the size pass must agree with them.
#include <cstdint>
#include <cstring>

#include "fuzz.h"
#include "records/depot_logger_record.h"
#include "records/receiver_record.h"

namespace {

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
    const fuzz::record_codec codec = cargo ? vqxc_cargo_data_serialize : vqxc_depot_data_serialize;
    if (cargo) {
        fz_receiver a, b;
        if (fuzz::decode(codec, data + 1, size - 1, &a.d, version) != 0) return 0;
        fuzz::check_round_trip(codec, &a.d, &b.d, version);
    } else {
        vqxc_depot_data_t a{}, b{};
        if (fuzz::decode(codec, data + 1, size - 1, &a, version) != 0) return 0;
        fuzz::check_round_trip(codec, &a, &b, version);
    }
    return 0;
}
