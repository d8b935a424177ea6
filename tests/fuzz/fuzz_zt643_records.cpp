// The ZT643 and ZT674 panel recorders' records as a client or the engine decodes them: the
// current-data records of both models and the device functions' request records. The first
// byte picks the codec, the rest is the record.
//
// Checked: a record that decodes encodes, decodes again and encodes to the same bytes.
#include <cstdint>

#include "fuzz.h"
#include "records/zt643_record.h"

namespace {

struct zt643_fuzz_records {
    zt643_data_t data;
    zt643_memory_read_t read;
    zt643_interval_t interval;
    zt674_control_t control;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const fuzz::record_codec codecs[] = {
        vqxs_zt643_data_serialize,        vqxs_zt674_data_serialize,
        vqxs_zt643_memory_read_serialize, vqxs_zt674_memory_read_serialize,
        vqxs_zt643_interval_serialize,    vqxs_zt674_control_serialize,
    };
    const size_t pick = data[0] % (sizeof codecs / sizeof codecs[0]);
    zt643_fuzz_records first{}, second{};
    void *const records[] = {&first.data, &first.data,     &first.read,
                             &first.read, &first.interval, &first.control};
    void *const again[] = {&second.data, &second.data,     &second.read,
                           &second.read, &second.interval, &second.control};
    if (fuzz::decode(codecs[pick], data + 1, size - 1, records[pick], VQXS_ZT643_RECORD_VERSION) !=
        0)
        return 0;
    fuzz::check_round_trip(codecs[pick], records[pick], again[pick], VQXS_ZT643_RECORD_VERSION,
                           true);
    return 0;
}
