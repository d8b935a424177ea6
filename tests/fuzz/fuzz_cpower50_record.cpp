// The road-weather display device's records: the settings request of function 1002 as the
// engine decodes it, and the display record (current data) as clients decode it.
//
// Input: a selector byte (even: settings request, odd: display record), then the record. A
// settings request that decodes holds five names that each end inside their 256-byte field; a
// record that decodes is encoded again and decoded once more, and the two encodings are equal.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz.h"
#include "records/cpower50_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const bool settings = (data[0] & 1) == 0;
    ++data;
    --size;
    if (settings) {
        auto first = std::make_unique<vqxc_cpower50_settings_t>();
        auto second = std::make_unique<vqxc_cpower50_settings_t>();
        if (fuzz::decode(vqxc_cpower50_settings_serialize, data, size, first.get(),
                         VQXC_CPOWER50_RECORD_VERSION) != 0)
            return 0;
        FUZZ_CHECK(size >= VQXC_CPOWER50_SETTINGS_SIZE);
        for (int i = 0; i < VQXC_CPOWER50_NAMES; ++i)
            FUZZ_CHECK(std::memchr(first->names[i], 0, VQXC_CPOWER50_NAME) != nullptr);
        fuzz::check_round_trip(vqxc_cpower50_settings_serialize, first.get(), second.get(),
                               VQXC_CPOWER50_RECORD_VERSION);
    } else {
        vqxc_cpower50_data_t first{}, second{};
        if (fuzz::decode(vqxc_cpower50_data_serialize, data, size, &first,
                         VQXC_CPOWER50_RECORD_VERSION) != 0)
            return 0;
        fuzz::check_round_trip(vqxc_cpower50_data_serialize, &first, &second,
                               VQXC_CPOWER50_RECORD_VERSION);
    }
    return 0;
}
