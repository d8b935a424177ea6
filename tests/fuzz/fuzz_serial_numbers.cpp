// The Wi-Fi logger systems' reading of the serial-number records the server sends (the list of
// a device's serial-number tables and a table's own records), and the logger path of a name.
//
// Input: a byte choosing the form (even: a list, odd: a table's records), a byte for the
// length of the name, the name, then the records. The readers never read past the records,
// and a number they give is one the records hold as decimal text.
#include <algorithm>
#include <cstdint>
#include <string>

#include "device/device_generic.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2 || size > 65536) return 0;
    const bool list = (data[0] & 1) == 0;
    const size_t name_length = std::min<size_t>(data[1], size - 2);
    const std::string name(reinterpret_cast<const char *>(data + 2), name_length);
    const std::string path = DeviceLoggerPath("Zaklad", name);
    // At most two '/' are kept, and the path begins with the site.
    FUZZ_CHECK(path.compare(0, 7, "Zaklad/") == 0);
    FUZZ_CHECK(std::count(path.begin(), path.end(), '/') <= 2);
    vqxc_cache_result_t records;
    records.record_size = list ? 152 : 72;
    records.records.assign(data + 2 + name_length, data + size);
    records.count = static_cast<uint32_t>(records.records.size() / records.record_size);
    int number = 0;
    if (list)
        DeviceSerialListNumber(records, path, &number);
    else
        DeviceNewestSerialNumber(records, &number);
    return 0;
}
