// The serial-to-Ethernet converter device's identification record as clients decode it.
//
// Input: a selector byte (bit 0: record version 1, else 2), then the record. A record that
// decodes is encoded again and decoded once more: the two encodings must be equal, and the
// identification text ends inside its field.
#include <cstdint>
#include <cstring>

#include "fuzz.h"
#include "records/dov2idi_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const int32_t version = (data[0] & 1) != 0 ? 1 : VQXC_DOV2IDI_RECORD_VERSION;
    ++data;
    --size;
    dov2idi_info_t first{}, second{};
    if (fuzz::decode(vqxc_dov2idi_data_serialize, data, size, &first, version) != 0) return 0;
    FUZZ_CHECK(std::memchr(first.identity, 0, sizeof first.identity) != nullptr);
    fuzz::check_round_trip(vqxc_dov2idi_data_serialize, &first, &second, version);
    return 0;
}
