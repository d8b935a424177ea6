// The ZT684 weather station's records as a client or the engine decodes them: the current-data
// record and the device functions' records (serial number, settings, ST62 record and its
// calibration, clock, memory read). The first byte picks the codec, the rest is the record.
//
// Checked: a record that decodes encodes, decodes again and encodes to the same bytes; a
// settings record decoded has every text ended inside its field.
#include <cstdint>

#include "fuzz.h"
#include "records/zt684_record.h"

namespace {

struct zt684_fuzz_records {
    zt684_device_data_t data;
    zt684_settings_t settings;
    zt684_calibration_t st62;
    zt684_st62_calibration_t calibration;
    zt684_value_t value;
    zt684_memory_read_t read;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const fuzz::record_codec codecs[] = {
        vqxs_zt684_data_serialize,   vqxs_zt684_settings_serialize,
        vqxs_zt684_st62_serialize,   vqxs_zt684_st62_calibration_serialize,
        vqxs_zt684_serial_serialize, vqxs_zt684_clock_serialize,
        vqxs_zt684_memory_read_serialize,
    };
    const size_t pick = data[0] % (sizeof codecs / sizeof codecs[0]);
    auto *first = new zt684_fuzz_records{};
    auto *second = new zt684_fuzz_records{};
    void *const records[] = {&first->data,  &first->settings, &first->st62, &first->calibration,
                             &first->value, &first->value,    &first->read};
    void *const again[] = {&second->data,  &second->settings, &second->st62, &second->calibration,
                           &second->value, &second->value,    &second->read};
    if (fuzz::decode(codecs[pick], data + 1, size - 1, records[pick], VQXS_ZT684_RECORD_VERSION) ==
        0) {
        if (pick == 1) FUZZ_CHECK(vqxs_zt684_settings_terminated(first->settings));
        fuzz::check_round_trip(codecs[pick], records[pick], again[pick],
                               VQXS_ZT684_RECORD_VERSION, true);
        if (pick == 6) vqxs_zt684_memory_read_kind(first->read);
    }
    delete first;
    delete second;
    return 0;
}
