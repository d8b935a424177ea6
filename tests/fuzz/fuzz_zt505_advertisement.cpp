// The ZT505 driver's advertisement callback with the reports a radio hands over: the scan
// response's Service Data and the advertisement's flags and short name, whose length fields
// are not trusted.
//
// Input: bytes 0-3 the serial the driver listens for, then reports of one device, each a kind
// byte (bit 2 set: a scan response), a length byte and that many bytes of advertising data.
//
// Checked: the reading's name is terminated within its field; a valid reading has the serial
// listened for, its name seen and its humidity only with the humidity flag; the callback
// answers 0 or 2.
#include <cstdint>
#include <cstring>

#include "fuzz.h"
#include "zt505/zt505.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    zt505_ctx_t ctx{};
    ctx.serial = in.u32();
    sys_ble_device_t dev{};
    static const uint8_t address[6] = {0xC4, 0x7C, 0x8D, 0x6A, 0x11, 0x02};
    for (int n = 0; n < 32 && in.left() > 0; ++n) {
        const uint8_t kind = in.u8();
        uint8_t bytes[64] = {};
        const uint8_t length = in.u8() & 63;
        in.bytes(bytes, length);
        const bool scan = (kind & 4) != 0;
        if (kind & 0x80) {
            // Raw report records as a radio might fill them.
            std::memcpy(scan ? dev.scan_response.bytes : dev.advertising.bytes, bytes,
                        SYS_BLE_REPORT_SIZE);
        } else {
            sys_ble_report_make(scan ? &dev.scan_response : &dev.advertising,
                                scan ? SYS_BLE_KIND_SCAN_RESPONSE : 0, address, 0, -60, bytes,
                                length, 0);
        }
        (scan ? dev.have_scan_response : dev.have_advertising) = 1;
        dev.kind = scan ? SYS_BLE_KIND_SCAN_RESPONSE : 0;
        const int rc = zt505_advertisement(&ctx, &dev);
        FUZZ_CHECK(rc == 0 || rc == 2);
        const zt505_reading_t &r = ctx.reading;
        FUZZ_CHECK(r.name[sizeof r.name - 1] == 0);
        if (r.valid) {
            FUZZ_CHECK(r.serial == ctx.serial && r.name_seen && r.serial_match);
            FUZZ_CHECK(r.humidity == ZT505_NONE || (r.flags & ZT505_F_HUMIDITY));
        }
    }
    uint8_t record[ZT505_RECORD_SIZE];
    zt505_reading_encode(&ctx.reading, record);
    return 0;
}
