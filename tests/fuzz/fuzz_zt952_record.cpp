// The ZT952 meter's current-data record as a client decodes it from the engine's answer.
//
// Checked: a decode either takes the whole 268 bytes or leaves the record as it was; what was
// taken encodes back to the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "records/zt952_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    vqxs_zt952_data_t record;
    std::memset(&record, 0xA5, sizeof record);
    size_t used = 0;
    if (fuzz::decode(vqxs_zt952_data_serialize, data, size, &record, VQXS_ZT952_RECORD_VERSION, &used) != 0) {
        for (size_t i = 0; i < sizeof record; ++i)
            FUZZ_CHECK(reinterpret_cast<const uint8_t *>(&record)[i] == 0xA5);
        return 0;
    }
    FUZZ_CHECK(used == VQXS_ZT952_RECORD_SIZE);
    std::vector<uint8_t> again = fuzz::encode(vqxs_zt952_data_serialize, &record, VQXS_ZT952_RECORD_VERSION);
    FUZZ_CHECK(again.size() == used && std::memcmp(again.data(), data, used) == 0);
    return 0;
}
