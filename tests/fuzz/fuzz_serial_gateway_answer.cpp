// Answers of the serial gateways: the I7188E module's configuration answers (test echo,
// information texts, port settings, "OK", Ethernet address) and the Moxa converter's
// identification answers of the DOV2IDI driver.
//
// Input: byte 0 the request (0 test, 1 information, 2 read port settings, 3 write port settings,
// 4 Ethernet address, 5 Moxa identification); the rest is what the device sends, in order (the
// end of it is a time-out).
#include <cstdint>
#include <cstring>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "fuzz.h"
#include "fuzz_channel.h"
#include "serial_gateway/dov2idi.h"
#include "serial_gateway/i7188e.h"

namespace {

// The device paths used below begin with this prefix, so the drivers' traffic goes to the fuzz
// channel functions.
const comm_transport_t fuzz_sg_transport = {
    .prefix = "inet:",
    .read_ex = fuzz::channel_read,
    .write_ex = fuzz::channel_write,
};

// Runs its set-up once per process; later inputs return at the flag, so the transport is
// registered once and the fake clock is not installed again.
void fuzz_sg_start() {
    static bool ready = false;
    if (ready) return;
    comm_device_library_init();
    comm_device_register_transport(&fuzz_sg_transport);
    sys_fake_clock_install(1000, 1700000000, 0);
    ready = true;
}

int fuzz_sg_i7188e(comm_device_t *dev, uint8_t request) {
    void *ctx = nullptr;
    FUZZ_CHECK(driver_object_create(&ctx, &dev_i7188e_driver) == 0);
    dev_driver_open_t open{dev, "inet:tcp/module", nullptr};
    FUZZ_CHECK(dev_i7188e_driver.open(ctx, &open) == 0);
    // The answer record with a guard byte behind it.
    struct {
        // The guard follows the record directly, so a write one byte too long lands on it. Its
        // value is non-zero so that a stray terminating NUL shows too.
        i7188e_info_t record;
        uint8_t guard;
    } info{};
    info.guard = 0xA5;
    uint32_t port = 2;
    serial_settings_t settings{};
    // The request values are fixed, and the port matches the one read above; the input steers only
    // which request is made and what comes back.
    i7188e_port_settings_t write{2, {19200, 3, 1, 0, 0}};
    i7188e_mac_t mac{};
    dev_driver_request_t r{};
    switch (request) {
    case 0:
        r = dev_request_make<i7188e_test_request>();
        break;
    case 1:
        r = dev_request_make<i7188e_info_request>(&info.record);
        break;
    case 2:
        r = dev_request_make<i7188e_read_port_request>(&port, &settings);
        break;
    case 3:
        r = dev_request_make<i7188e_write_port_request>(&write);
        break;
    // Only request 4 gets here, because the entry point sends 5 to the Moxa function.
    default:
        r = dev_request_make<i7188e_ethernet_request>(&mac);
        break;
    }
    const int rc = dev_i7188e_driver.call(ctx, &r);
    FUZZ_CHECK(rc == 0 || rc == 13 || rc == 1460);
    FUZZ_CHECK(info.guard == 0xA5);
    if (rc == 0 && request == 1) {
        // Each text field has 41 bytes, so a text holds at most 40 characters before its NUL.
        FUZZ_CHECK(memchr(info.record.bytes + I7188E_INFO_TEXT1, '\0', 41) != nullptr);
        FUZZ_CHECK(memchr(info.record.bytes + I7188E_INFO_TEXT2, '\0', 41) != nullptr);
    }
    if (rc == 0 && request == 2)
        FUZZ_CHECK(settings.data_bits <= 3 && settings.parity <= 2 && settings.stop_bits <= 1);
    // The context is new for each input, so only a successful test echo may leave it ready; the
    // other requests must not set the flag.
    FUZZ_CHECK((static_cast<i7188e_ctx_t *>(ctx)->ready != 0) == (request == 0 && rc == 0));
    driver_object_destroy(&ctx, &dev_i7188e_driver);
    return rc;
}

void fuzz_sg_moxa(comm_device_t *dev) {
    void *ctx = nullptr;
    FUZZ_CHECK(driver_object_create(&ctx, &dev_dov2idi_driver) == 0);
    dov2idi_settings_t settings{};
    settings.model = DOV2IDI_MODEL_MOXA;
    dev_driver_open_t open{dev, "inet:converter", &settings};
    FUZZ_CHECK(dev_dov2idi_driver.open(ctx, &open) == 0);
    // Left uninitialised: its fields are read only after the call returned 0.
    dov2idi_info_t info;
    dev_driver_request_t r = dev_request_make<dov2idi_identify_request>(&info);
    const int rc = dev_dov2idi_driver.call(ctx, &r);
    FUZZ_CHECK(rc == 0 || rc == 13 || rc == 1460);
    // Here identification itself makes the driver ready, and the flag is compared before close.
    FUZZ_CHECK((static_cast<dov2idi_ctx_t *>(ctx)->ready != 0) == (rc == 0));
    if (rc == 0) {
        FUZZ_CHECK(memcmp(info.moxa_model, "MOXA NPORT DE-", 14) == 0);
        FUZZ_CHECK(info.moxa_name[sizeof info.moxa_name - 1] == '\0');
        FUZZ_CHECK(info.moxa_field3 != 0xFFFFFFFFu);
    }
    dev_dov2idi_driver.close(ctx);
    driver_object_destroy(&ctx, &dev_dov2idi_driver);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    fuzz_sg_start();
    comm_device_t dev;
    comm_device_init(&dev);
    FUZZ_CHECK(comm_device_create(&dev, "inet:fuzz") == 0);
    // The channel is shared state, so it is refilled for each input before a driver can read. A
    // one-byte input leaves nothing, and the first read times out.
    fuzz::channel_in.at = data + 1;
    fuzz::channel_in.left = size - 1;
    // A first byte of 11 gives 5, the Moxa branch; 6 gives 0, the test echo.
    const uint8_t request = data[0] % 6;
    if (request == 5) {
        FUZZ_CHECK(comm_device_open(&dev, "inet:fuzz", 0) == 0);
        fuzz_sg_moxa(&dev);
    } else {
        fuzz_sg_i7188e(&dev, request);
    }
    // Destroyed last, since the driver was opened on a pointer to this device.
    comm_device_destroy(&dev);
    return 0;
}
