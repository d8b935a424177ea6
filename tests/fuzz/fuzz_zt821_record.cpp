// The ZT821 relay module's records as clients and the engine decode them: the current-data
// record and the relay record of device function 2 (from clients).
//
// Input: byte 0 picks the record (low bit), the rest is the record. A record that decodes is
// encoded again and decoded once more: the two encodings must be equal and the size pass must
// agree with them.
#include <cstdint>

#include "fuzz.h"
#include "records/zt821_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 1024) return 0;
    const bool relays = (data[0] & 1u) != 0;
    fuzz::record_codec codec = relays ? vqxc_zt821_relays_serialize : vqxc_zt821_data_serialize;
    zt821_status_t status1{}, status2{};
    zt821_relay_request_t relays1{}, relays2{};
    void *first = relays ? static_cast<void *>(&relays1) : static_cast<void *>(&status1);
    void *second = relays ? static_cast<void *>(&relays2) : static_cast<void *>(&status2);
    if (fuzz::decode(codec, data + 1, size - 1, first, VQXC_ZT821_RECORD_VERSION) != 0) return 0;
    fuzz::check_round_trip(codec, first, second, VQXC_ZT821_RECORD_VERSION);
    return 0;
}
