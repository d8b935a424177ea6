// A ZT620A controller behind a ZT426 module: its driver's channel is "device:<module>/ZT620",
// which passes its bytes to the module's own line under the line lock. Module and controller
// answer on the ZT620 bus emulator on one pty pair, and both are polled in turn.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "devices/device_path.h"
#include "pty_pair.h"
#include "zt426/zt426.h"
#include "zt620/zt620a.h"
#include "zt620_emu.h"

namespace {

// Carries the module's driver object to the lookup as its user pointer. The lookup reads the
// member when it is called, so the object must be created before a path naming the module is
// resolved.
struct zt620path_world {
    void *module = nullptr;
};

void zt620path_state(void *, uint32_t *group, uint32_t *own) {
    *group = 0;
    *own = 0;
}

// Resolves the module name of a "device:" path: for "device:Modul/ZT620" the name is "Modul". Any
// other name returns 1 and leaves the output unfilled.
int zt620path_lookup(void *user, const char *name, vqxs_device_path_parent_t *out) {
    auto *w = static_cast<zt620path_world *>(user);
    if (std::strcmp(name, "Modul") != 0) return 1;
    *out = {&dev_zt426_driver, w->module, zt620path_state, w};
    return 0;
}

TEST(Zt426Zt620Path, AControllerBehindTheModuleIsPolledOnTheSameLine) {
    sys_fake_clock_install(1000000, 1700000000, 0);
    ASSERT_EQ(comm_device_library_init(), 0);
    ASSERT_EQ(comm_register_standard_transports(), 0);
    // The "device:" transport is registered apart from the standard ones; the controller's channel
    // needs it, while the module's line uses "serial:".
    ASSERT_EQ(comm_device_register_transport(&comm_transport_device), 0);
    auto pair = std::make_unique<vqx_test::pty_pair>();
    ASSERT_TRUE(pair->ok()) << pair->error();
    auto emu = std::make_unique<zt620_emu::emu_server>();
    // Both units sit on one emulated bus and are told apart by address: the module at 255, the
    // controller at 12.
    emu->add(255, 'Z');
    emu->add(12, 'A');
    ASSERT_TRUE(emu->start_tty(pair->first()));

    // The module on the line.
    const std::string line_path = "serial:" + pair->second();
    comm_device_t line;
    comm_device_init(&line);
    ASSERT_EQ(comm_device_create(&line, line_path.c_str()), 0);
    ASSERT_EQ(comm_device_open(&line, nullptr, 0), 0);
    zt620path_world world;
    ASSERT_EQ(driver_object_create(&world.module, &dev_zt426_driver), 0);
    const dev_driver_open_t om{&line, line_path.c_str(), nullptr};
    ASSERT_EQ(dev_zt426_driver.open(world.module, &om), 0);
    // Installed once the module is open and before the controller's path is used, since that path
    // is resolved to the module through this lookup.
    vqxs_device_path_set_lookup(zt620path_lookup, &world);

    // The controller behind it.
    comm_device_t behind;
    comm_device_init(&behind);
    ASSERT_EQ(comm_device_create(&behind, "device:Modul/ZT620"), 0);
    ASSERT_EQ(comm_device_open(&behind, nullptr, 0), 0);
    void *controller = nullptr;
    ASSERT_EQ(driver_object_create(&controller, &dev_zt620a_driver), 0);
    const uint32_t address = 12;
    const dev_driver_open_t oc{&behind, "device:Modul/ZT620", &address};
    ASSERT_EQ(dev_zt620a_driver.open(controller, &oc), 0);

    // Module and controller take turns on one line. The second round shows that neither exchange
    // left the line unusable for the other.
    for (int round = 0; round < 2; round++) {
        zt62x_ident_t id{};
        dev_driver_request_t qc = dev_request_make<zt620a_ident_request>(&id);
        EXPECT_EQ(dev_zt620a_driver.call(controller, &qc), 0) << round;
        EXPECT_EQ(id.model, 'A') << round;
        zt426_reading_t r{};
        dev_driver_request_t qm = dev_request_make<zt426_reading_request>(&r);
        EXPECT_EQ(dev_zt426_driver.call(world.module, &qm), 0) << round;
        EXPECT_EQ(r.k.value1, 456) << round;
    }

    // Teardown runs from the far end back: the controller uses the channel, the channel goes
    // through the module, and the module uses the line. The lookup is cleared before the module is
    // destroyed so that it can't hand out a dead object.
    driver_object_destroy(&controller, &dev_zt620a_driver);
    comm_device_destroy(&behind);
    vqxs_device_path_set_lookup(nullptr, nullptr);
    driver_object_destroy(&world.module, &dev_zt426_driver);
    comm_device_destroy(&line);
    emu->stop();
    // The emulator serves the pair's first end, so it goes before the pair does.
    emu.reset();
    pair.reset();
    comm_device_library_cleanup();
    sys_fake_clock_remove();
}

} // namespace
