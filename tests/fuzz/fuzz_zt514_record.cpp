// The GSM logger device's records as the engine decodes them from clients: the settings of
// function 2 and the operator-code request of function 19; and the current-data record as a
// client decodes it from the engine. Input: byte 0 picks the record (0x80 and above: current
// data; else even: settings, odd: operator code), the rest is the record. A record that decodes is encoded again
// and decoded once more: the two encodings must be equal, the size pass must agree with them,
// and the texts stay terminated within their fields.
#include <cstdint>
#include <cstring>

#include "fuzz.h"
#include "records/zt514_record.h"

namespace {

struct zt514fz_holder {
    vqxc_zt514_settings_t settings{};
    vqxc_zt514_ussd_t ussd{};
};

// The current data: decoded into a held list, the texts terminated, encoded again and decoded
// into a fresh record to the same bytes; the lists freed.
void zt514fz_current_data(const uint8_t *data, size_t size) {
    vqxc_zt514_data_t first{};
    list_init(&first.loggers, true);
    if (fuzz::decode(vqxc_zt514_data_serialize, data, size, &first, 1) == 0) {
        list_node_t *node = list_first(&first.loggers);
        while (node != nullptr) {
            auto *l = static_cast<vqxc_zt514_logger_t *>(list_next(&first.loggers, &node));
            FUZZ_CHECK(std::memchr(l->name, 0, sizeof l->name) != nullptr);
            FUZZ_CHECK(l->pin[sizeof l->pin - 1] == 0);
            FUZZ_CHECK(l->proxy_password[sizeof l->proxy_password - 1] == 0);
        }
        vqxc_zt514_data_t second{};
        list_init(&second.loggers, true);
        fuzz::check_round_trip(vqxc_zt514_data_serialize, &first, &second, 1);
        vqxc_zt514_data_free(&second);
    }
    vqxc_zt514_data_free(&first);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    if (data[0] >= 0x80) {
        zt514fz_current_data(data + 1, size - 1);
        return 0;
    }
    const bool settings = (data[0] & 1) == 0;
    fuzz::record_codec codec = settings ? vqxc_zt514_settings_serialize : vqxc_zt514_ussd_serialize;
    zt514fz_holder first;
    void *record = settings ? static_cast<void *>(&first.settings) : &first.ussd;
    if (fuzz::decode(codec, data + 1, size - 1, record, 1) != 0) return 0;
    if (settings) {
        const uint8_t *im = first.settings.image;
        FUZZ_CHECK(std::memchr(im + VQXC_ZT514_S_NAME, 0, 32) != nullptr);
        FUZZ_CHECK(im[VQXC_ZT514_S_PIN + 5] == 0);
        for (int i = 0; i < 5; ++i) FUZZ_CHECK(im[VQXC_ZT514_S_TEXTS + 50 * i + 49] == 0);
    } else {
        FUZZ_CHECK(std::memchr(first.ussd.code, 0, sizeof first.ussd.code) != nullptr);
    }
    zt514fz_holder second;
    void *again = settings ? static_cast<void *>(&second.settings) : &second.ussd;
    fuzz::check_round_trip(codec, record, again, 1);
    return 0;
}
