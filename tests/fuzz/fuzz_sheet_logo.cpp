// The logo file of a report sheet (a picture an operator put into the images folder): any bytes
// are either refused or become a JPEG the picture library wrote itself.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "alarms/sheet.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    const std::vector<uint8_t> jpeg = vqxs_sheet_logo_jpeg(bytes, "fuzz.jpg");
    if (!jpeg.empty()) {
        FUZZ_CHECK(jpeg.size() > 4 && jpeg[0] == 0xFF && jpeg[1] == 0xD8);
        // What it wrote reads again.
        FUZZ_CHECK(!vqxs_sheet_logo_jpeg(jpeg, "again.jpg").empty());
    }
    return 0;
}
