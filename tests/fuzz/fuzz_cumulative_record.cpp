// The switched measurement's current-data record as clients decode it.
//
// Input: the record. A record that decodes is encoded again and decoded once more: the two
// encodings must be equal and the size pass must agree with them.
#include <cstdint>
#include <memory>

#include "fuzz.h"
#include "records/cumulative_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 16384) return 0;
    auto first = std::make_unique<vqxc_cumulative_data_t>();
    auto second = std::make_unique<vqxc_cumulative_data_t>();
    if (fuzz::decode(vqxc_cumulative_data_serialize, data, size, first.get(),
                     VQXC_CUMULATIVE_RECORD_VERSION) != 0)
        return 0;
    fuzz::check_round_trip(vqxc_cumulative_data_serialize, first.get(), second.get(),
                           VQXC_CUMULATIVE_RECORD_VERSION);
    return 0;
}
