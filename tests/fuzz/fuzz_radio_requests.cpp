// The records of the radio models' device functions as the engine reads them from a client and
// the client reads the answers: the first byte picks the codec (address, clock to set, clock
// read, name to write, name read, the ZT516 and ZT529 memory ranges, then the dialogs' records
// in the order of the table below), the rest is the record.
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

template <class T, auto Codec> void radio_case(const uint8_t *data, size_t size) {
    radio_request_fuzz<T>(Codec, data, size);
}

using radio_case_t = void (*)(const uint8_t *, size_t);

// The first five keep the numbers of the corpus's first seeds (4 is the default).
const radio_case_t radio_cases[] = {
    radio_case<vqxc_radio_address_t, vqxc_radio_address_serialize>,
    radio_case<vqxc_zt516_set_time_t, vqxc_zt516_set_time_serialize>,
    radio_case<vqxc_zt516_time_t, vqxc_zt516_time_serialize>,
    radio_case<vqxc_zt516_name_t, vqxc_zt516_name_serialize>,
    radio_case<vqxc_zt516_name_text_t, vqxc_zt516_name_text_serialize>,
    radio_case<vqxc_zt516_memory_request_t, vqxc_zt516_memory_request_serialize>,
    radio_case<vqxc_zt529_memory_request_t, vqxc_zt529_memory_request_serialize>,
    radio_case<vqxc_zt516_settings_t, vqxc_zt516_settings_serialize>,
    radio_case<vqxc_zt516_settings_request_t, vqxc_zt516_settings_request_serialize>,
    radio_case<vqxc_zt516_log_settings_t, vqxc_zt516_log_settings_serialize>,
    radio_case<vqxc_radio_signal_request_t, vqxc_radio_signal_request_serialize>,
    radio_case<vqxc_radio_signal_table_t, vqxc_radio_signal_table_serialize>,
    radio_case<vqxc_radio_channel_found_t, vqxc_radio_channel_found_serialize>,
    radio_case<vqxc_radio_channel_request_t, vqxc_radio_channel_request_serialize>,
    radio_case<vqxc_radio_interface_settings_t, vqxc_zt516_interface_settings_serialize>,
    radio_case<vqxc_radio_interface_settings_t, vqxc_zt529_interface_settings_serialize>,
    radio_case<vqxc_zt516_power_request_t, vqxc_zt516_power_request_serialize>,
    radio_case<vqxc_zt516_interface_power_t, vqxc_zt516_interface_power_serialize>,
    radio_case<vqxc_radio_search_reply_t, vqxc_radio_search_reply_serialize>,
    radio_case<vqxc_zt516_simulator_t, vqxc_zt516_simulator_serialize>,
    radio_case<vqxc_zt529_simulator_t, vqxc_zt529_simulator_serialize>,
    radio_case<vqxc_zt529_name_block_t, vqxc_zt529_name_block_serialize>,
    radio_case<vqxc_zt529_name_t, vqxc_zt529_name_serialize>,
    radio_case<vqxc_radio_interface_info_t, vqxc_zt516_interface_info_serialize>,
    radio_case<vqxc_radio_interface_info_t, vqxc_zt529_interface_info_serialize>,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    radio_cases[data[0] % (sizeof radio_cases / sizeof radio_cases[0])](data + 1, size - 1);
    return 0;
}
