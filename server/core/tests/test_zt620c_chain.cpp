// A ZT944 oxygen sensor behind a ZT620C controller, end to end in a whole engine: the controller
// (a ZT620C of the bus emulator on a pty pair, its driver run by a device class of this test
// that identifies it once and reads its state at every poll) hands the ZT944 reading of its
// state block to a ZT944 device whose path is "device:<controller>/ZT944". The sensor's device
// (the K480 class) publishes the kind-20 reading in its current-data record, as the site data
// carries it in the shared codec's form, and logs it through the engine's write path: after the
// stop its rows are in the main database.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chain_class.h"
#include "chain_engine.h"
#include "devices/device.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "pty_pair.h"
#include "zt620/zt620c.h"
#include "zt620_emu.h"

namespace {

// The controller as a device of the engine: its identification once (the state block's size
// follows its data layout), then its state at every poll, which stores the ZT944 reading its
// sub-channel hands out.
int zt620cchain_query(vqxs_device_t *device, int32_t code, void *arg) {
    int rc = 0;
    if (engine_test::class_describe(code, arg, "CHAINZT620C", &dev_zt620c_driver, &rc)) return rc;
    if (engine_test::class_idle(code)) return 0;
    if (code != VQXS_QUERY_POLL) return VQXS_E_NOT_SUPPORTED;
    auto *poll = static_cast<vqxs_device_poll_t *>(arg);
    poll->interval_ms = 200;
    zt62x_ident_t ident{};
    zt620c_state_t state{};
    rc = vqxs_device_call_on<zt62x_ident_request>(device, poll->request, &ident);
    if (rc == 0) rc = vqxs_device_call_on<zt620c_state_request>(device, poll->request, &state);
    if (rc != 0) return vqxs_device_comm_error(device, rc);
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, nullptr);
}

const vqxs_device_class_t zt620cchain_class = {"CHAINZT620C", zt620cchain_query};

class Zt620cChain : public engine_test::chain_engine {
  protected:
    void SetUp() override {
        register_class(&zt620cchain_class);
        ASSERT_TRUE(pair_.ok()) << pair_.error();
        // A ZT620C of data layout 2 at bus address 0: O2 20.9 %, its ZT944 (serial 0x0944)
        // reading 18.5 in range 0, the O2 concentration.
        zt620_emu::emu_controller &c = emu_.add(0, 'C');
        c.layout = 2;
        std::string state(70, '\0');
        state[50] = char(209);
        state[63] = 0x08; // flag 1 clear
        state[64] = '0';  // range 0
        state[65] = 0x09;
        state[66] = 0x44;
        state[67] = 0x00;
        state[68] = char(185);
        c.blocks["state"] = state;
        ASSERT_TRUE(emu_.start_tty(pair_.first()));
    }
    void TearDown() override {
        stop_engine();
        emu_.stop();
        chain_engine::TearDown();
    }

    vqx_test::pty_pair pair_;
    zt620_emu::emu_server emu_;
};

TEST_F(Zt620cChain, Zt944OnTheControllersSubChannelIsLoggedIntoTheDatabase) {
    const std::string controller_path = "serial:" + pair_.second();
    const char *rows[][3] = {
        {"site", "name", "Lab"},
        {"user/1", "login", "anna"},
        {"user/1", "rights", "s"},
        {"device/1", "type", "CHAINZT620C"},
        {"device/1", "name", "Kompostownia"},
        {"device/1", "id", "3"},
        {"device/1", "path", controller_path.c_str()},
        {"device/2", "type", "ZT944"},
        {"device/2", "name", "Tlen"},
        {"device/2", "id", "4"},
        {"device/2", "path", "device:Kompostownia/ZT944"},
        {"device/2", "log_run", "1"},
        {"device/2", "log_period", "1"},
    };
    ASSERT_TRUE(open(rows, 3, 4));
    k480_data_t reading{};
    ASSERT_TRUE(sensor_record(3, 4, "anna", &reading));
    EXPECT_EQ(reading.kind, 20u);
    EXPECT_EQ(reading.k20.serial, 0x0944);
    EXPECT_EQ(reading.k20.range, 0);
    EXPECT_EQ(reading.k20.value, 185);

    stop_after_polls(4);
    const std::vector<std::string> o2 = values_of("Lab/Tlen/O2");
    ASSERT_FALSE(o2.empty());
    for (const std::string &v : o2)
        EXPECT_EQ(v, "185");
}

} // namespace
