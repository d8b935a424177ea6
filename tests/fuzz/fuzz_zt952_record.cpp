// The ZT952 meter's records as a client decodes them from the engine's answer: the current-data
// record and the raw blocks of its device functions (the 80-byte settings, the 24-byte test
// record), each decoded from the same input.
//
// Checked: a decode either takes the whole block or leaves the record as it was; what was
// taken encodes back to the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "records/zt952_record.h"

namespace {

template <class T>
void zt952_fuzz_block(int (*codec)(pbuf_t *, int, void *, int32_t, uint32_t *), size_t whole,
                      const uint8_t *data, size_t size) {
    T record;
    std::memset(&record, 0xA5, sizeof record);
    size_t used = 0;
    if (fuzz::decode(codec, data, size, &record, VQXS_ZT952_RECORD_VERSION, &used) != 0) {
        for (size_t i = 0; i < sizeof record; ++i)
            FUZZ_CHECK(reinterpret_cast<const uint8_t *>(&record)[i] == 0xA5);
        return;
    }
    FUZZ_CHECK(used == whole);
    std::vector<uint8_t> again = fuzz::encode(codec, &record, VQXS_ZT952_RECORD_VERSION);
    FUZZ_CHECK(again.size() == used && std::memcmp(again.data(), data, used) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    zt952_fuzz_block<vqxs_zt952_data_t>(vqxs_zt952_data_serialize, VQXS_ZT952_RECORD_SIZE, data,
                                        size);
    zt952_fuzz_block<vqxs_zt952_settings_t>(vqxs_zt952_settings_serialize, VQXS_ZT952_CFG_SIZE,
                                            data, size);
    zt952_fuzz_block<vqxs_zt952_test_t>(vqxs_zt952_test_serialize, VQXS_ZT952_TEST_SIZE, data,
                                        size);
    return 0;
}
