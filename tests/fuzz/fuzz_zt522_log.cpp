// The ZT522 log decoder on any memory image (the input repeated to fill the 64 KiB log area),
// under every count of logged channels and both firmware offsets, and the user text reader.
//
// Checked: the record count never exceeds the array given; channels are 0..7; temperatures are
// 0x7FFF or within -999..2500; nothing is read outside the image.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz.h"
#include "zt522/zt522.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const unsigned temps = data[0] % 5, inputs = (data[0] / 5) % 5;
    const bool new_firmware = (data[1] & 1) != 0;
    std::vector<uint8_t> image(ZT522_IMAGE_SIZE, 0);
    for (size_t i = ZT522_LOG_START, k = 2; i < 65536 && size > 2; ++i, k = k + 1 < size ? k + 1 : 2) image[i] = data[k];
    std::vector<zt522_log_record_t> records(4096);
    const size_t n = zt522_decode_log(image.data(), temps, inputs, data[1], new_firmware, records.data(), records.size());
    FUZZ_CHECK(n <= records.size());
    for (size_t i = 0; i < n; ++i) {
        FUZZ_CHECK(records[i].channel < 8);
        if (records[i].channel < 4)
            FUZZ_CHECK(records[i].value == 0x7FFF || (records[i].value >= -999 && records[i].value <= 2500));
    }
    const std::string text = zt522_user_text_from_device(data, size < 256 ? size : 256);
    FUZZ_CHECK(text.size() <= 256);
    (void)zt522_user_text_to_device(text);
    return 0;
}
