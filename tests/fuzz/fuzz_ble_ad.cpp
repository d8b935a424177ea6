// The AD structures of Bluetooth LE advertising reports and scan responses
// (sys_ble_find_ad), as a back end hands them over: the reports come from the radio, so
// their length fields are not trusted either.
//
// Input: the report kind asked for (any byte; above 4 is refused), the AD type sought, a
// mode byte, then either (mode even) the advertising data made into both reports by
// sys_ble_report_make, or (mode odd) the 60 raw bytes of the advertising report and the 60 of
// the scan response.
//
// Checked: a structure found lies wholly inside the usable data of the report of that kind,
// its length and type bytes precede it, and it is the first structure of that type.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/comm/ble.h"
#include "fuzz.h"

namespace {

void check(const sys_ble_device_t &dev, uint32_t kind, uint8_t type) {
    const uint8_t *found = nullptr;
    uint32_t length = 0xDEAD;
    bool ok = sys_ble_find_ad(&dev, kind, type, &found, &length);
    if (kind > SYS_BLE_KIND_SCAN_RESPONSE) {
        FUZZ_CHECK(!ok);
        return;
    }
    const sys_ble_report_t &r =
        kind == SYS_BLE_KIND_SCAN_RESPONSE ? dev.scan_response : dev.advertising;
    uint32_t usable = 0;
    const uint8_t *begin = sys_ble_report_data(&r, &usable);
    FUZZ_CHECK(usable <= SYS_BLE_DATA_MAX);
    if (!ok) return;
    FUZZ_CHECK(found >= begin + 2 && found + length <= begin + usable);
    FUZZ_CHECK(found[-1] == type && found[-2] == length + 1);
    // No structure of that type comes before it.
    for (const uint8_t *p = begin; p < found - 2; p += 1 + *p) {
        FUZZ_CHECK(*p != 0);
        FUZZ_CHECK(p[1] != type);
    }
    // Both outputs are optional.
    FUZZ_CHECK(sys_ble_find_ad(&dev, kind, type, nullptr, nullptr));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    uint32_t kind = in.u8();
    uint8_t type = in.u8();
    uint8_t mode = in.u8();

    sys_ble_device_t dev{};
    if (mode & 1) {
        in.bytes(dev.advertising.bytes, SYS_BLE_REPORT_SIZE);
        in.bytes(dev.scan_response.bytes, SYS_BLE_REPORT_SIZE);
    } else {
        static const uint8_t address[SYS_BLE_ADDRESS_SIZE] = {0xC4, 0x7C, 0x8D, 0x6A, 0x11, 0x02};
        std::vector<uint8_t> ad(in.left());
        in.bytes(ad.data(), ad.size());
        sys_ble_report_make(&dev.advertising, 0, address, 0, -61, ad.data(),
                            uint32_t(ad.size()), 0);
        sys_ble_report_make(&dev.scan_response, SYS_BLE_KIND_SCAN_RESPONSE, address, 0, -61,
                            ad.data(), uint32_t(ad.size()), 0);
        uint32_t usable = 0;
        sys_ble_report_data(&dev.advertising, &usable);
        FUZZ_CHECK(usable == (ad.size() < SYS_BLE_DATA_MAX ? ad.size() : SYS_BLE_DATA_MAX));
    }
    check(dev, kind, type);
    for (uint32_t k = 0; k <= SYS_BLE_KIND_SCAN_RESPONSE + 1; k++)
        check(dev, k, type);
    return 0;
}
