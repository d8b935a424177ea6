// The configurable Modbus device's records as clients and the engine decode them: the
// current-data record (the register value list), the register value of device function 1001
// and the logging record of function 1002 (both from clients).
//
// Input: byte 0 picks the record (low 2 bits, modulo 3) and the version (bits 2..3, so 0 to 3
// occur), the rest is the record. A record that decodes is encoded again and decoded once more
// into a record that already holds items: the two encodings must be equal and the size pass
// must agree with them.
#include <cstdint>
#include <cstdlib>

#include "fuzz.h"
#include "records/modbus_universal_record.h"

namespace {

struct mbufz_holder {
    vqxc_mbu_data_t data{};
    vqxc_mbu_value_t value{};
    vqxc_mbu_logging_t logging{};
    mbufz_holder() {
        list_init(&data.values, true);
        list_init(&logging.items, true);
    }
    ~mbufz_holder() {
        vqxc_modbus_universal_data_free(&data);
        vqxc_modbus_universal_logging_free(&logging);
    }
    void *record(unsigned which) {
        return which == 0 ? static_cast<void *>(&data)
               : which == 1 ? static_cast<void *>(&value)
                            : static_cast<void *>(&logging);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    static const fuzz::record_codec codecs[3] = {vqxc_modbus_universal_data_serialize,
                                                 vqxc_modbus_universal_value_serialize,
                                                 vqxc_modbus_universal_logging_serialize};
    unsigned which = (data[0] & 3u) % 3u;
    int32_t version = int32_t((data[0] >> 2) & 3u);
    fuzz::record_codec codec = codecs[which];
    mbufz_holder first;
    if (fuzz::decode(codec, data + 1, size - 1, first.record(which), version) != 0) return 0;

    // The second decode reuses (and trims or extends) the items of a held list.
    mbufz_holder second;
    for (int i = 0; i < 3; ++i) {
        list_append(&second.data.values, std::calloc(1, sizeof(vqxc_mbu_value_t)));
        list_append(&second.logging.items, std::calloc(1, sizeof(vqxc_mbu_log_item_t)));
    }
    fuzz::check_round_trip(codec, first.record(which), second.record(which), version, true);
    return 0;
}
