// The BACnet device's records as clients and the engine decode them: the current-data record,
// the object value of device function 1001 and the logging record of function 1002 (both from
// clients), and the object list function 1003 answers.
//
// Input: byte 0 picks the record (low 2 bits), the rest is the record. A record that decodes
// is encoded again and decoded once more into a record that already holds items: the two
// encodings must be equal, the size pass must agree with them and the second decode must read
// every byte.
#include <cstdint>
#include <cstdlib>

#include "fuzz.h"
#include "records/bacnet_record.h"

namespace {

struct bacfz_holder {
    vqxc_bacnet_data_t data{};
    vqxc_bacnet_value_t value{};
    vqxc_bacnet_logging_t logging{};
    vqxc_bacnet_objects_t objects{};
    bacfz_holder() {
        list_init(&data.values, true);
        list_init(&logging.items, true);
        list_init(&objects.objects, true);
    }
    ~bacfz_holder() {
        vqxc_bacnet_data_free(&data);
        vqxc_bacnet_logging_free(&logging);
        vqxc_bacnet_objects_free(&objects);
    }
    void *record(unsigned which) {
        switch (which) {
        case 0: return &data;
        case 1: return &value;
        case 2: return &logging;
        default: return &objects;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    static const fuzz::record_codec codecs[4] = {
        vqxc_bacnet_data_serialize, vqxc_bacnet_value_serialize, vqxc_bacnet_logging_serialize,
        vqxc_bacnet_objects_serialize};
    const unsigned which = data[0] & 3u;
    fuzz::record_codec codec = codecs[which];
    bacfz_holder first;
    if (fuzz::decode(codec, data + 1, size - 1, first.record(which),
                     VQXC_BACNET_RECORD_VERSION) != 0)
        return 0;

    // The second decode reuses (and trims or extends) the items of a held list.
    bacfz_holder second;
    for (int i = 0; i < 3; ++i) {
        list_append(&second.data.values, std::calloc(1, sizeof(vqxc_bacnet_value_t)));
        list_append(&second.logging.items, std::calloc(1, sizeof(vqxc_bacnet_log_item_t)));
        list_append(&second.objects.objects, std::calloc(1, sizeof(vqxc_bacnet_object_info_t)));
    }
    fuzz::check_round_trip(codec, first.record(which), second.record(which),
                           VQXC_BACNET_RECORD_VERSION, true);
    return 0;
}
