// The ZT428 module's current-data record and its function records as a client or the engine
// decodes them. The first byte picks the codec, the rest is the record.
//
// Checked: a record that decodes encodes, decodes again and encodes to the same bytes.
#include <cstdint>

#include "fuzz.h"
#include "records/zt428_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    switch (data[0] % 5) {
    case 0: {
        zt428_data_t first{}, second{};
        if (fuzz::decode(vqxs_zt428_data_serialize, data + 1, size - 1, &first, 1) != 0) return 0;
        fuzz::check_round_trip(vqxs_zt428_data_serialize, &first, &second, 1, true);
        return 0;
    }
    case 4: {
        zt428_address_t first{}, second{};
        if (fuzz::decode(vqxs_zt428_address_serialize, data + 1, size - 1, &first, 1) != 0)
            return 0;
        fuzz::check_round_trip(vqxs_zt428_address_serialize, &first, &second, 1, true);
        return 0;
    }
    default: {
        const fuzz::record_codec codecs[] = {vqxs_zt428_byte_serialize, vqxs_zt428_word_serialize,
                                             vqxs_zt428_dword_serialize};
        const fuzz::record_codec codec = codecs[data[0] % 5 - 1];
        zt428_value_t first{}, second{};
        if (fuzz::decode(codec, data + 1, size - 1, &first, 1) != 0) return 0;
        fuzz::check_round_trip(codec, &first, &second, 1, true);
        return 0;
    }
    }
}
