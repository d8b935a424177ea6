// The ZT418 regulator's current-data record, its parameter records, its track byte and its
// single-value record as a client or the engine decodes them. The first byte picks the codec, the rest is the record.
//
// Checked: a record that decodes encodes, decodes again and encodes to the same bytes.
#include <cstdint>

#include "fuzz.h"
#include "records/zt418_record.h"

// Turns one fuzzer input into one codec test: the remainder of the first byte by 7 selects a
// branch, and the bytes after it are decoded into a zeroed record of that branch's type. Input the
// decoder refuses ends the run quietly, while an accepted record goes on to the round-trip check
// with a second, empty record of the same type. The branches share no state, so a run depends on
// its input alone.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The lower bound must be tested before data[0] is read. A single byte passes and gives the
    // codec an empty record; 4096 bytes leave 4095 for it.
    if (size < 1 || size > 4096) return 0;
    if (data[0] % 7 == 5) {
        zt418_param_b_t first{}, second{};
        // A non-zero result is an ordinary outcome for arbitrary bytes, not a failed check.
        if (fuzz::decode(vqxs_zt418_param_b_serialize, data + 1, size - 1, &first,
                         VQXS_ZT418_RECORD_VERSION) != 0)
            return 0;
        fuzz::check_round_trip(vqxs_zt418_param_b_serialize, &first, &second,
                               VQXS_ZT418_RECORD_VERSION, true);
    } else if (data[0] % 7 == 6) {
        zt418_track_t first{}, second{};
        if (fuzz::decode(vqxs_zt418_track_serialize, data + 1, size - 1, &first,
                         VQXS_ZT418_RECORD_VERSION) != 0)
            return 0;
        fuzz::check_round_trip(vqxs_zt418_track_serialize, &first, &second,
                               VQXS_ZT418_RECORD_VERSION, true);
    } else if (data[0] % 7 == 3) {
        // The record type, the decoding codec and the round-trip codec belong together and must be
        // changed together.
        zt418_sp_t first{}, second{};
        if (fuzz::decode(vqxs_zt418_sp_serialize, data + 1, size - 1, &first,
                         VQXS_ZT418_RECORD_VERSION) != 0)
            return 0;
        fuzz::check_round_trip(vqxs_zt418_sp_serialize, &first, &second, VQXS_ZT418_RECORD_VERSION,
                               true);
    } else if (data[0] % 7 == 4) {
        zt418_cv_request_t first{}, second{};
        if (fuzz::decode(vqxs_zt418_cv_serialize, data + 1, size - 1, &first,
                         VQXS_ZT418_RECORD_VERSION) != 0)
            return 0;
        fuzz::check_round_trip(vqxs_zt418_cv_serialize, &first, &second, VQXS_ZT418_RECORD_VERSION,
                               true);
    } else if (data[0] % 7 == 2) {
        zt418_control_t first{}, second{};
        if (fuzz::decode(vqxs_zt418_control_serialize, data + 1, size - 1, &first,
                         VQXS_ZT418_RECORD_VERSION) != 0)
            return 0;
        fuzz::check_round_trip(vqxs_zt418_control_serialize, &first, &second,
                               VQXS_ZT418_RECORD_VERSION, true);
    } else if (data[0] % 7 == 0) {
        zt418_data_t first{}, second{};
        if (fuzz::decode(vqxs_zt418_data_serialize, data + 1, size - 1, &first,
                         VQXS_ZT418_RECORD_VERSION) != 0)
            return 0;
        fuzz::check_round_trip(vqxs_zt418_data_serialize, &first, &second,
                               VQXS_ZT418_RECORD_VERSION, true);
    } else {
        // Only remainder 1 gets here, for example byte 8, since 0 and 2 to 6 are taken above. A
        // further codec needs a larger modulus as well as its own branch.
        zt418_word_t first{}, second{};
        if (fuzz::decode(vqxs_zt418_word_serialize, data + 1, size - 1, &first,
                         VQXS_ZT418_RECORD_VERSION) != 0)
            return 0;
        fuzz::check_round_trip(vqxs_zt418_word_serialize, &first, &second,
                               VQXS_ZT418_RECORD_VERSION, true);
    }
    return 0;
}
