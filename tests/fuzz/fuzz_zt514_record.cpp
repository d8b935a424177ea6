// The GSM logger device's records as the engine decodes them from clients: the settings of
// function 2 and the operator-code request of function 19; and the current-data record as a
// client decodes it from the engine. Input: byte 0 picks the record (0x80 and above: current
// data; else even: settings, odd: operator code), the rest is the record. A record that decodes is encoded again
// and decoded once more: the two encodings must be equal, the size pass must agree with them,
// and the texts stay terminated within their fields.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/pbuf.h"
#include "fuzz.h"
#include "records/zt514_record.h"

namespace {

typedef int (*zt514fz_codec)(pbuf_t *, int, void *, int32_t, uint32_t *);

std::vector<uint8_t> zt514fz_encode(zt514fz_codec codec, void *record) {
    uint32_t size = 0;
    FUZZ_CHECK(codec(nullptr, PBUF_MODE_SIZE, record, 1, &size) == 0);
    pbuf_t out;
    pbuf_init(&out);
    FUZZ_CHECK(codec(&out, PBUF_MODE_ENCODE, record, 1, nullptr) == 0);
    FUZZ_CHECK(out.length == size);
    std::vector<uint8_t> bytes(out.data, out.data + out.length);
    pbuf_free(&out);
    return bytes;
}

struct zt514fz_holder {
    vqxc_zt514_settings_t settings{};
    vqxc_zt514_ussd_t ussd{};
};

// The current data: decoded into a held list, the texts terminated, encoded again and decoded
// into a fresh record to the same bytes; the lists freed.
void zt514fz_current_data(const uint8_t *data, size_t size) {
    vqxc_zt514_data_t first{};
    list_init(&first.loggers, true);
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data, uint32_t(size)) == 0);
    int rc = vqxc_zt514_data_serialize(&in, PBUF_MODE_DECODE, &first, 1, nullptr);
    pbuf_free(&in);
    if (rc == 0) {
        list_node_t *node = list_first(&first.loggers);
        while (node != nullptr) {
            auto *l = static_cast<vqxc_zt514_logger_t *>(list_next(&first.loggers, &node));
            FUZZ_CHECK(std::memchr(l->name, 0, sizeof l->name) != nullptr);
            FUZZ_CHECK(l->pin[sizeof l->pin - 1] == 0);
            FUZZ_CHECK(l->proxy_password[sizeof l->proxy_password - 1] == 0);
        }
        std::vector<uint8_t> once = zt514fz_encode(vqxc_zt514_data_serialize, &first);
        vqxc_zt514_data_t second{};
        list_init(&second.loggers, true);
        pbuf_init(&in);
        FUZZ_CHECK(pbuf_assign(&in, once.data(), uint32_t(once.size())) == 0);
        FUZZ_CHECK(vqxc_zt514_data_serialize(&in, PBUF_MODE_DECODE, &second, 1, nullptr) == 0);
        pbuf_free(&in);
        FUZZ_CHECK(zt514fz_encode(vqxc_zt514_data_serialize, &second) == once);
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
    zt514fz_codec codec = settings ? vqxc_zt514_settings_serialize : vqxc_zt514_ussd_serialize;
    zt514fz_holder first;
    void *record = settings ? static_cast<void *>(&first.settings) : &first.ussd;
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data + 1, uint32_t(size - 1)) == 0);
    int rc = codec(&in, PBUF_MODE_DECODE, record, 1, nullptr);
    pbuf_free(&in);
    if (rc != 0) return 0;
    if (settings) {
        const uint8_t *im = first.settings.image;
        FUZZ_CHECK(std::memchr(im + VQXC_ZT514_S_NAME, 0, 32) != nullptr);
        FUZZ_CHECK(im[VQXC_ZT514_S_PIN + 5] == 0);
        for (int i = 0; i < 5; ++i) FUZZ_CHECK(im[VQXC_ZT514_S_TEXTS + 50 * i + 49] == 0);
    } else {
        FUZZ_CHECK(std::memchr(first.ussd.code, 0, sizeof first.ussd.code) != nullptr);
    }
    std::vector<uint8_t> once = zt514fz_encode(codec, record);
    zt514fz_holder second;
    void *again = settings ? static_cast<void *>(&second.settings) : &second.ussd;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, once.data(), uint32_t(once.size())) == 0);
    FUZZ_CHECK(codec(&in, PBUF_MODE_DECODE, again, 1, nullptr) == 0);
    pbuf_free(&in);
    FUZZ_CHECK(zt514fz_encode(codec, again) == once);
    return 0;
}
