// The shipment terminal device's records as the engine decodes them from clients: the terminal
// serial of functions 2 and 6, and the database image of function 2's answer as the client
// decodes it. Input: byte 0 picks the record (even: terminal, odd: image), the rest is the
// record. A record that decodes is encoded again and decoded once more: the two encodings must
// be equal and the size pass must agree with them.
#include <cstdint>
#include <vector>

#include "common/pbuf.h"
#include "devices/cargo_logger.h"
#include "fuzz.h"

namespace {

typedef int (*cargofz_codec)(pbuf_t *, int, void *, int32_t, uint32_t *);

std::vector<uint8_t> cargofz_encode(cargofz_codec codec, void *record) {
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

struct cargofz_holder {
    vqxc_cargo_terminal_t terminal{};
    vqxc_cargo_image_t image;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const bool terminal = (data[0] & 1) == 0;
    cargofz_codec codec = terminal ? vqxc_cargo_terminal_serialize : vqxc_cargo_image_serialize;
    cargofz_holder first;
    void *record = terminal ? static_cast<void *>(&first.terminal) : &first.image;
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data + 1, uint32_t(size - 1)) == 0);
    int rc = codec(&in, PBUF_MODE_DECODE, record, 1, nullptr);
    pbuf_free(&in);
    if (rc != 0) return 0;
    if (!terminal) FUZZ_CHECK(first.image.bytes.size() == size - 1);
    std::vector<uint8_t> once = cargofz_encode(codec, record);
    cargofz_holder second;
    void *again = terminal ? static_cast<void *>(&second.terminal) : &second.image;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, once.data(), uint32_t(once.size())) == 0);
    FUZZ_CHECK(codec(&in, PBUF_MODE_DECODE, again, 1, nullptr) == 0);
    pbuf_free(&in);
    FUZZ_CHECK(cargofz_encode(codec, again) == once);
    return 0;
}
