// The records of the radio models' device functions as the engine reads them from a client:
// the first byte picks the codec (address, clock to set, clock read, name to write, name read,
// the ZT516 and ZT529 memory ranges), the rest is the record.
//
// Checked: a decode either fails or what it took encodes back to the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "records/radio_logger_records.h"

namespace {

template <class T>
void radio_request_fuzz(fuzz::record_codec codec, const uint8_t *data, size_t size) {
    T record{};
    size_t used = 0;
    if (fuzz::decode(codec, data, size, &record, 1, &used) != 0) return;
    std::vector<uint8_t> again = fuzz::encode(codec, &record, 1);
    FUZZ_CHECK(again.size() == used && std::memcmp(again.data(), data, used) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    switch (data[0] % 7) {
    case 0:
        radio_request_fuzz<vqxc_radio_address_t>(vqxc_radio_address_serialize, data + 1, size - 1);
        break;
    case 1:
        radio_request_fuzz<vqxc_zt516_set_time_t>(vqxc_zt516_set_time_serialize, data + 1,
                                                  size - 1);
        break;
    case 3:
        radio_request_fuzz<vqxc_zt516_name_t>(vqxc_zt516_name_serialize, data + 1, size - 1);
        break;
    case 4:
        radio_request_fuzz<vqxc_zt516_name_text_t>(vqxc_zt516_name_text_serialize, data + 1,
                                                   size - 1);
        break;
    case 5:
        radio_request_fuzz<vqxc_zt516_memory_request_t>(vqxc_zt516_memory_request_serialize,
                                                        data + 1, size - 1);
        break;
    case 6:
        radio_request_fuzz<vqxc_zt529_memory_request_t>(vqxc_zt529_memory_request_serialize,
                                                        data + 1, size - 1);
        break;
    default:
        radio_request_fuzz<vqxc_zt516_time_t>(vqxc_zt516_time_serialize, data + 1, size - 1);
        break;
    }
    return 0;
}
