// The radio-network logger systems' current data as a client decodes it from the engine's
// answer: first byte even ZT529, odd ZT516 (the byte's upper bits give the ZT516's version 1..7);
// the rest is the record's bytes, decoded twice into one held record as the client does.
//
// Checked: a decode either succeeds with what it took encoding back to the same bytes, or
// leaves the held list as it was; the list is freed without leaks.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "records/radio_logger_records.h"

namespace {

template <class T>
void radio_fuzz(fuzz::record_codec codec, void (*release)(T *), const uint8_t *data, size_t size,
                int32_t version) {
    T held{};
    list_init(&held.loggers, true);
    for (int round = 0; round < 2; ++round) {
        const uint32_t before = list_count(&held.loggers);
        size_t used = 0;
        if (fuzz::decode(codec, data, size, &held, version, &used) != 0) {
            FUZZ_CHECK(list_count(&held.loggers) == before);
            continue;
        }
        std::vector<uint8_t> again = fuzz::encode(codec, &held, version);
        FUZZ_CHECK(again.size() == used && std::memcmp(again.data(), data, used) == 0);
    }
    release(&held);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    if (data[0] % 2 == 0)
        radio_fuzz<vqxc_zt529_data_t>(vqxc_zt529_data_serialize, vqxc_zt529_data_free, data + 1,
                                      size - 1, VQXC_ZT529_RECORD_VERSION);
    else
        radio_fuzz<vqxc_zt516_data_t>(vqxc_zt516_data_serialize, vqxc_zt516_data_free, data + 1,
                                      size - 1, 1 + (data[0] >> 1) % VQXC_ZT516_RECORD_VERSION);
    return 0;
}
