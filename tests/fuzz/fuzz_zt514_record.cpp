// The GSM logger device's records as the engine decodes them from clients: the operator-code
// request of function 19. A record that decodes is encoded again and decoded once more: the two
// encodings must be equal, the size pass must agree with them, and the code stays terminated.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/pbuf.h"
#include "fuzz.h"
#include "records/zt514_record.h"

namespace {

std::vector<uint8_t> zt514fz_encode(vqxc_zt514_ussd_t *record) {
    uint32_t size = 0;
    FUZZ_CHECK(vqxc_zt514_ussd_serialize(nullptr, PBUF_MODE_SIZE, record, 1, &size) == 0);
    pbuf_t out;
    pbuf_init(&out);
    FUZZ_CHECK(vqxc_zt514_ussd_serialize(&out, PBUF_MODE_ENCODE, record, 1, nullptr) == 0);
    FUZZ_CHECK(out.length == size);
    std::vector<uint8_t> bytes(out.data, out.data + out.length);
    pbuf_free(&out);
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 4096) return 0;
    vqxc_zt514_ussd_t first{};
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data, uint32_t(size)) == 0);
    int rc = vqxc_zt514_ussd_serialize(&in, PBUF_MODE_DECODE, &first, 1, nullptr);
    pbuf_free(&in);
    if (rc != 0) return 0;
    FUZZ_CHECK(std::memchr(first.code, 0, sizeof first.code) != nullptr);
    std::vector<uint8_t> once = zt514fz_encode(&first);
    vqxc_zt514_ussd_t second{};
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, once.data(), uint32_t(once.size())) == 0);
    FUZZ_CHECK(vqxc_zt514_ussd_serialize(&in, PBUF_MODE_DECODE, &second, 1, nullptr) == 0);
    pbuf_free(&in);
    FUZZ_CHECK(zt514fz_encode(&second) == once);
    return 0;
}
