// The shipment terminal device's records as the engine decodes them from clients: the terminal
// serial of functions 2 and 6, and the database image of function 2's answer as the client
// decodes it. Input: byte 0 picks the record (even: terminal, odd: image), the rest is the
// record. A record that decodes is encoded again and decoded once more: the two encodings must
// be equal and the size pass must agree with them.
#include <cstdint>

#include "devices/cargo_logger.h"
#include "fuzz.h"

namespace {

struct cargofz_holder {
    vqxc_cargo_terminal_t terminal{};
    vqxc_cargo_image_t image;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    const bool terminal = (data[0] & 1) == 0;
    fuzz::record_codec codec =
        terminal ? vqxc_cargo_terminal_serialize : vqxc_cargo_image_serialize;
    cargofz_holder first;
    void *record = terminal ? static_cast<void *>(&first.terminal) : &first.image;
    if (fuzz::decode(codec, data + 1, size - 1, record, 1) != 0) return 0;
    if (!terminal) FUZZ_CHECK(first.image.bytes.size() == size - 1);
    cargofz_holder second;
    void *again = terminal ? static_cast<void *>(&second.terminal) : &second.image;
    fuzz::check_round_trip(codec, record, again, 1);
    return 0;
}
