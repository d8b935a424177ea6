// The ZT681 concentrator's current-data record (at each record version) and its function
// records (the alarm settings among them) as a client or the engine decodes them. The first byte picks the codec and version,
// the rest is the record.
//
// Checked: a record that decodes encodes, decodes again and encodes to the same bytes.
#include <cstdint>

#include "fuzz.h"
#include "records/zt681_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const uint8_t pick = data[0] % 9;
    if (pick < 5) {
        const int32_t version = pick + 1;
        zt681_data_t first{}, second{};
        if (fuzz::decode(vqxs_zt681_data_serialize, data + 1, size - 1, &first, version) != 0)
            return 0;
        fuzz::check_round_trip(vqxs_zt681_data_serialize, &first, &second, version, true);
        return 0;
    }
    if (pick == 8) {
        zt681_alarm_settings_t first{}, second{};
        if (fuzz::decode(vqxs_zt681_alarm_settings_serialize, data + 1, size - 1, &first,
                         VQXS_ZT681_RECORD_VERSION) != 0)
            return 0;
        fuzz::check_round_trip(vqxs_zt681_alarm_settings_serialize, &first, &second,
                               VQXS_ZT681_RECORD_VERSION, true);
        return 0;
    }
    if (pick == 7) {
        zt681_log_mode_t first{}, second{};
        if (fuzz::decode(vqxs_zt681_log_mode_serialize, data + 1, size - 1, &first,
                         VQXS_ZT681_RECORD_VERSION) != 0)
            return 0;
        fuzz::check_round_trip(vqxs_zt681_log_mode_serialize, &first, &second,
                               VQXS_ZT681_RECORD_VERSION, true);
        return 0;
    }
    const fuzz::record_codec codec =
        pick == 5 ? vqxs_zt681_clock_serialize : vqxs_zt681_ack_serialize;
    zt681_value_t first{}, second{};
    if (fuzz::decode(codec, data + 1, size - 1, &first, VQXS_ZT681_RECORD_VERSION) != 0) return 0;
    fuzz::check_round_trip(codec, &first, &second, VQXS_ZT681_RECORD_VERSION, true);
    return 0;
}
