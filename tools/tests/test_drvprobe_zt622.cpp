// drvprobe's ZT622 row: the words of every request, and requests run through the row against
// the controller emulator over loopback UDP.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "drvprobe.h"
#include "drvprobe_words.h"
#include "zt622/zt622.h"
#include "zt622_emu.h"

// The first test checks only the parser, with good and bad words in one table. The second builds a
// whole chain: an emulator on a UDP port, a device opened on its path, and one driver context that
// serves several requests in turn. Each request is parsed, opened with its own open_param and then
// called. Results are checked both in the returned records and in the emulator's registers.
extern const drvprobe_row_t drvprobe_row_zt622;

namespace {

// Limits show in pairs: unit 7 passes and 256 does not, reg9 takes 9 but not 256, and "state"
// takes 0x41, so hexadecimal is read, but not 0. The number after "f112" is optional, while
// "outside" needs both of its values.
TEST(DrvprobeZt622, WordsOfEveryRequest) {
    const struct {
        std::vector<std::string> words;
        int result;
        // Compared only when the expected result is 0; the refused cases carry 0 here as a filler.
        uint32_t code;
    } cases[] = {
        {{"ident"}, 0, ZT622_REQ_IDENTIFY},
        {{"unit=7", "state"}, 0, ZT622_REQ_STATE},
        {{"state", "0x41"}, 0, ZT622_REQ_STATE},
        {{"time", "1700000000"}, 0, ZT622_REQ_SET_TIME},
        {{"outside", "650", "-15"}, 0, ZT622_REQ_OUTSIDE_AIR},
        {{"log", "0"}, 0, ZT622_REQ_LOG_READ},
        {{"log-clear"}, 0, ZT622_REQ_LOG_CLEAR},
        {{"heat-pump", "1", "0"}, 0, ZT622_REQ_HEAT_PUMP},
        {{"reg9", "9"}, 0, ZT622_REQ_REG9},
        {{"reg10", "10"}, 0, ZT622_REQ_REG10},
        {{"valve", "1"}, 0, ZT622_REQ_VALVE},
        {{"pump", "1"}, 0, ZT622_REQ_PUMP},
        {{"io-version"}, 0, ZT622_REQ_IO_VERSION},
        {{"name", "ROOM"}, 0, ZT622_REQ_NAME},
        {{"water"}, 0, ZT622_REQ_WATER_READ},
        {{"reconcile"}, 0, ZT622_REQ_RECONCILE},
        {{"sections"}, 0, ZT622_REQ_SECTIONS},
        {{"settings"}, 0, ZT622_REQ_SETTINGS_READ},
        {{"sos"}, 0, ZT622_REQ_SOS},
        {{"firmware", "/dev/null", "/tmp"}, 0, ZT622_REQ_FIRMWARE},
        {{"firmware-all", "/dev/null", "/tmp"}, 0, ZT622_REQ_FIRMWARE_ALL},
        {{"firmware", "/nonexistent/image", "/tmp"}, 87, 0},
        {{"f112"}, 0, ZT622_REQ_F112},
        {{"f112", "5"}, 0, ZT622_REQ_F112},
        {{"gas", "1", "2", "800", "205", "400", "209"}, 0, ZT622_REQ_GAS_SET},
        {{"state", "0"}, 87, 0},
        {{"reg9", "256"}, 87, 0},
        {{"outside", "1"}, 87, 0},
        {{"unit=256", "ident"}, 87, 0},
        {{"sos", "x"}, 87, 0},
        {{}, 87, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.words.empty() ? std::string("(none)") : c.words[0]);
        drvprobe_request_t r;
        std::string error;
        // The last argument is the device path, which the emulator test below fills with its real
        // one.
        ASSERT_EQ(drvprobe_parse_words(drvprobe_row_zt622, c.words, &r, &error, "inet:udp/x"),
                  c.result);
        if (c.result == 0) {
            EXPECT_EQ(r.code, c.code);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
}

// Setup order matters: the library and its transports come before any device is created on an
// "inet:udp" path, and the teardown at the end runs the other way round.
TEST(DrvprobeZt622, RequestsAgainstTheEmulator) {
    comm_device_library_init();
    comm_register_standard_transports();
    sys_fake_clock_install(10000, 1700000000u, 0);
    vqx_test::zt622_emu emu(28, true, 5);
    // A recognisable value, put in the status block at 53, that the "state" request must bring
    // back as status.values[4].
    emu.put16(ZT622_BLOCK_STATUS, 53, 875);
    emu.add_log(100, vqx_test::zt622_emu::tagged(100, {{1, 215}}));
    ASSERT_EQ(0, emu.start_udp());
    // Built only after start_udp has succeeded, since the path needs the port the emulator listens
    // on.
    const std::string path = "inet:udp/127.0.0.1/" + std::to_string(emu.port());
    struct run {
        std::vector<std::string> words;
    } runs[] = {{{"unit=5", "ident"}}, {{"unit=5", "state"}}, {{"unit=5", "log", "0"}},
                {{"unit=5", "reg10", "3"}}, {{"unit=5", "settings"}}};
    comm_device_t dev{};
    comm_device_init(&dev);
    ASSERT_EQ(0, comm_device_create(&dev, path.c_str()));
    ASSERT_EQ(0, comm_device_open(&dev, path.c_str(), 0));
    void *ctx = nullptr;
    ASSERT_EQ(0, driver_object_create(&ctx, &dev_zt622_driver));
    for (const auto &r : runs) {
        SCOPED_TRACE(r.words[1]);
        drvprobe_request_t request;
        std::string error;
        ASSERT_EQ(0, drvprobe_parse_words(drvprobe_row_zt622, r.words, &request, &error, path.c_str()));
        // The unit travels in open_param and not in the call, so the driver is opened again with
        // each parsed request.
        const dev_driver_open_t o{&dev, path.c_str(), request.open_param};
        ASSERT_EQ(0, dev_zt622_driver.open(ctx, &o));
        dev_driver_request_t call = drvprobe_call_record(request);
        ASSERT_EQ(0, dev_zt622_driver.call(ctx, &call));
        if (request.code == ZT622_REQ_STATE) {
            // param2 points to the record the driver has just filled, so request must still be in
            // scope when it is read.
            const auto *cur = static_cast<const zt622_current_t *>(request.param2);
            EXPECT_EQ(875, cur->status.values[4]);
        }
        if (request.code == ZT622_REQ_LOG_READ) {
            const auto *e = static_cast<const zt622_log_entry_t *>(request.param2);
            EXPECT_EQ(100u, e->time);
        }
    }
    // Shows that "reg10 3" really reached the controller: the value is read from the emulator's
    // holding register 10, not through the driver.
    EXPECT_EQ(3, emu.slave().holding(10));
    // The driver object goes before the device it was opened on, and the device before the
    // emulator and the library.
    driver_object_destroy(&ctx, &dev_zt622_driver);
    comm_device_destroy(&dev);
    emu.stop();
    sys_fake_clock_remove();
    comm_device_library_cleanup();
}

} // namespace
