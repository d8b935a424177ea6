// The ZT426 module's current-data record and the parts its read functions answer, as a client
// decodes them. The first byte picks the codec, the rest is the record.
//
// Checked: a record that decodes encodes, decodes again and encodes to the same bytes.
#include <cstdint>

#include "fuzz.h"
#include "records/zt426_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const fuzz::record_codec codecs[] = {vqxs_zt426_data_serialize, vqxs_zt426_version_serialize,
                                         vqxs_zt426_sensor_serialize, vqxs_zt426_serial_serialize};
    const fuzz::record_codec codec = codecs[data[0] % 4];
    zt426_data_t first{}, second{};
    if (fuzz::decode(codec, data + 1, size - 1, &first, VQXS_ZT426_RECORD_VERSION) != 0) return 0;
    fuzz::check_round_trip(codec, &first, &second, VQXS_ZT426_RECORD_VERSION, true);
    return 0;
}
