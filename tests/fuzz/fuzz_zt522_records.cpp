// The ZT522 logger's records as the engine decodes them from a client (and a client the
// current data from the engine): the first byte picks the record, the rest is its bytes.
//
// Checked: a decode takes the record's whole wire size or leaves the record as it was; what
// it took encodes back to the same bytes; the checks never read past a field.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz.h"
#include "records/zt522_record.h"

namespace {

template <class T>
void zt522_fuzz_one(fuzz::record_codec codec, const uint8_t *data, size_t size,
                    int (*check)(const T &)) {
    auto record = std::make_unique<T>();
    std::memset(record.get(), 0xA5, sizeof(T));
    size_t used = 0;
    if (fuzz::decode(codec, data, size, record.get(), 1, &used) != 0) {
        for (size_t i = 0; i < sizeof(T); ++i)
            FUZZ_CHECK(reinterpret_cast<const uint8_t *>(record.get())[i] == 0xA5);
        return;
    }
    std::vector<uint8_t> again = fuzz::encode(codec, record.get(), 1);
    FUZZ_CHECK(again.size() == used && std::memcmp(again.data(), data, used) == 0);
    if (check != nullptr) (void)check(*record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const uint8_t *rest = data + 1;
    const size_t n = size - 1;
    switch (data[0] % 7) {
    case 0: zt522_fuzz_one<zt522_data_t>(vqxs_zt522_data_serialize, rest, n, nullptr); break;
    case 1: zt522_fuzz_one<zt522_settings_rec_t>(zt522_settings_serialize, rest, n, zt522_settings_check); break;
    case 2: zt522_fuzz_one<zt522_alarms_rec_t>(zt522_alarms_serialize, rest, n, zt522_alarms_check); break;
    case 3: zt522_fuzz_one<zt522_desc_t>(zt522_desc_serialize, rest, n, zt522_desc_check); break;
    case 4: zt522_fuzz_one<zt522_name_t>(zt522_name_serialize, rest, n, zt522_name_check); break;
    case 5: zt522_fuzz_one<zt522_log_settings_t>(zt522_log_settings_serialize, rest, n, zt522_log_settings_check); break;
    default: zt522_fuzz_one<zt522_log_request_t>(zt522_log_request_serialize, rest, n, nullptr); break;
    }
    return 0;
}
