// The ZT620 controllers' program files (".ovl" images a user picks) as the client's upload
// checks them before anything goes to the server.
//
// Input: one byte of ROM key, then the image (cut or padded with zeros to 65536 bytes). The
// check reads the image only; an image it passes has its type and generation for the key, both
// markers, equal twins and halves that sum to 0; the offered program's text is built for it.
#include <cstdint>
#include <cstring>
#include <vector>

#include "climate/zt620_device.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > ZT62X_FIRMWARE_SIZE + 1) return 0;
    const uint8_t key = data[0];
    std::vector<uint8_t> image(ZT62X_FIRMWARE_SIZE, 0);
    std::memcpy(image.data(), data + 1, size - 1);
    const uint8_t *m = image.data();
    if (!CDeviceZT620::CheckFirmwareImage(m, key)) return 0;
    FUZZ_CHECK(m[0xFFF9] == (key >> 4));
    FUZZ_CHECK(m[0xFFFA] == Zt620ExpectedImageType(key));
    FUZZ_CHECK(m[0x7FFC] == 0x55 && m[0xFFFC] == 0x55 && m[0x7FFD] == 0xAA && m[0xFFFD] == 0xAA);
    for (int at = 0x7FF3; at <= 0x7FFB; ++at) FUZZ_CHECK(m[at] == m[at + 0x8000]);
    uint8_t low = 0, high = 0;
    for (int i = 0; i < 0x8000; ++i) {
        low = static_cast<uint8_t>(low + m[i]);
        high = static_cast<uint8_t>(high + m[0x8000 + i]);
    }
    FUZZ_CHECK(low == 0 && high == 0);
    FUZZ_CHECK(!Zt620FirmwareQuestion(m).isEmpty());
    return 0;
}
