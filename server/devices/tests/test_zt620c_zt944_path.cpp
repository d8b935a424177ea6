// The ZT944 sensor of a ZT620C controller reaches another device through a "device:" path: a
// K480 driver on "device:<controller>/ZT944" reads the controller's stored reading as a
// kind-20 K480 reading, and reads a silent sensor while the controller has none.
#include <gtest/gtest.h>

#include <cstring>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "devices/device_path.h"
#include "k480/k480_driver.h"
#include "zt620/zt620c.h"

namespace {

struct zt944path_world {
    void *controller = nullptr;
};

void zt944path_state(void *, uint32_t *group, uint32_t *own) {
    *group = 0;
    *own = 0;
}

int zt944path_lookup(void *user, const char *name, vqxs_device_path_parent_t *out) {
    auto *w = static_cast<zt944path_world *>(user);
    if (std::strcmp(name, "Kompostownia") != 0) return 1;
    *out = {&dev_zt620c_driver, w->controller, zt944path_state, w};
    return 0;
}

class Zt944DevicePath : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(comm_device_library_init(), 0);
        ASSERT_EQ(comm_device_register_transport(&comm_transport_device), 0);
        ASSERT_EQ(driver_object_create(&world_.controller, &dev_zt620c_driver), 0);
        vqxs_device_path_set_lookup(zt944path_lookup, &world_);
        comm_device_init(&dev_);
    }
    void TearDown() override {
        if (k480_ != nullptr) driver_object_destroy(&k480_, &dev_k480_driver);
        if (dev_.path != nullptr) comm_device_destroy(&dev_);
        vqxs_device_path_set_lookup(nullptr, nullptr);
        driver_object_destroy(&world_.controller, &dev_zt620c_driver);
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }
    zt620c_ctx_t *controller() {
        return static_cast<zt620c_ctx_t *>(static_cast<zt620_comm_t *>(world_.controller));
    }
    // The K480 driver of a ZT944 device on the controller's sub-channel.
    void open_sensor() {
        ASSERT_EQ(comm_device_create(&dev_, "device:Kompostownia/ZT944"), 0);
        ASSERT_EQ(comm_device_open(&dev_, nullptr, 0), 0);
        ASSERT_EQ(driver_object_create(&k480_, &dev_k480_driver), 0);
        const dev_driver_open_t o{&dev_, "device:Kompostownia/ZT944", "ZT944"};
        ASSERT_EQ(dev_k480_driver.open(k480_, &o), 0);
    }
    int read(k480_data_t *out) {
        return dev_request_run<k480_read_request>(dev_k480_driver, k480_, out);
    }

    zt944path_world world_;
    comm_device_t dev_;
    void *k480_ = nullptr;
};

TEST_F(Zt944DevicePath, TheControllersReadingArrivesAsAKindTwentyReading) {
    // What the controller's last state read stored: value A (the serial), flags, digit, value B.
    k480_kind20_t stored{};
    stored.serial = 0x1234;
    stored.a = 1;
    stored.b = 0;
    stored.c = 1;
    stored.d = 0;
    stored.range = 3;
    stored.value = 209;
    controller()->zt944_reading = stored;
    controller()->zt944_valid = 1;

    open_sensor();
    k480_data_t reading{};
    ASSERT_EQ(read(&reading), 0);
    EXPECT_EQ(reading.kind, 20u);
    EXPECT_EQ(reading.k20.serial, 0x1234);
    EXPECT_EQ(reading.k20.range, 3);
    EXPECT_EQ(reading.k20.value, 209);
    EXPECT_EQ(reading.k20.a, 1);
    EXPECT_EQ(reading.k20.c, 1);
}

TEST_F(Zt944DevicePath, WithoutAReadingTheSensorIsSilent) {
    open_sensor();
    k480_data_t reading{};
    EXPECT_EQ(read(&reading), 1460);
    // After a state read stores a reading the next poll gets it.
    k480_kind20_t stored{};
    stored.serial = 7;
    stored.value = 1000;
    controller()->zt944_reading = stored;
    controller()->zt944_valid = 1;
    ASSERT_EQ(read(&reading), 0);
    EXPECT_EQ(reading.kind, 20u);
    EXPECT_EQ(reading.k20.value, 1000);
}

} // namespace
