// The desktop client's taking of a logging-memory image from a direct read's reply (the
// engine's record: its total length u32, its own four bytes included, then the bytes):
// whatever the reply, an empty one is an empty image, one whose length matches gives the bytes
// behind it, any other is refused with nothing taken.
//
// Input: the reply's bytes.
#include <cstdint>
#include <cstring>

#include <QByteArray>

#include "device/device_generic.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > 1 << 20) return 0;
    const QByteArray reply(reinterpret_cast<const char *>(data), qsizetype(size));
    QByteArray image("left over");
    const bool ok = DeviceLogImageFromReply(reply, &image);
    uint32_t total = 0;
    if (size >= 4) std::memcpy(&total, data, 4); // little-endian machines only, as the engine
    if (size == 0) {
        FUZZ_CHECK(ok && image.isEmpty());
    } else if (size >= 4 && total == size) {
        FUZZ_CHECK(ok && image == reply.mid(4));
    } else {
        FUZZ_CHECK(!ok && image.isEmpty());
    }
    return 0;
}
