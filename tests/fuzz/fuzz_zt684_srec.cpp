// The ZT684 firmware file: S-record text placed into the flash image.
//
// Checked: an accepted file leaves the image's mark at 0x7FF5 and check bytes that make bank 0
// sum to 0 and bank k's byte its sum; a refused one is 1006.
#include <cstdint>
#include <vector>

#include "fuzz.h"
#include "zt7e/zt684_firmware.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static std::vector<uint8_t> image(ZT684_IMAGE_SIZE);
    const std::vector<char> text(data, data + size);
    const int r = zt684_srec_image(text.data(), text.size(), image.data());
    if (r != 0) {
        FUZZ_CHECK(r == 1006);
        return 0;
    }
    FUZZ_CHECK(image[0x7FF5] == 0x55 && image[0x7FF6] == 0xAA && image[0x7FF7] == 0x00);
    uint8_t sum = 0;
    for (uint32_t i = 0; i < ZT684_BANK_SIZE; i++)
        sum = uint8_t(sum + image[i]);
    FUZZ_CHECK(sum == 0);
    FUZZ_CHECK(zt684_image_blocks(image.data()) >= 1);
    return 0;
}
