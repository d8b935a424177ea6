// The VIV2UDO gateway device's records as clients decode them: the current data (the gateway's
// state record, by byte position) and the collision record of function 5.
//
// Input: a selector byte (even: current data of version 3 or 4 by the selector's bit 1; odd:
// collision record), then the record. A record that decodes is encoded again and decoded once
// more: the two encodings must be equal.
#include <cstdint>
#include <memory>

#include "fuzz.h"
#include "records/viv2udo_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    const uint8_t selector = data[0];
    ++data;
    --size;
    if ((selector & 1) == 0) {
        const int32_t version = (selector & 2) != 0 ? 3 : VQXC_VIV2UDO_RECORD_VERSION;
        auto first = std::make_unique<vqxc_viv2udo_data_t>();
        auto second = std::make_unique<vqxc_viv2udo_data_t>();
        if (fuzz::decode(vqxc_viv2udo_data_serialize, data, size, first.get(), version) != 0)
            return 0;
        fuzz::check_round_trip(vqxc_viv2udo_data_serialize, first.get(), second.get(), version);
    } else {
        auto first = std::make_unique<vqxc_viv2udo_collisions_t>();
        auto second = std::make_unique<vqxc_viv2udo_collisions_t>();
        if (fuzz::decode(vqxc_viv2udo_collisions_serialize, data, size, first.get(), 1) != 0)
            return 0;
        fuzz::check_round_trip(vqxc_viv2udo_collisions_serialize, first.get(), second.get(), 1);
    }
    return 0;
}
