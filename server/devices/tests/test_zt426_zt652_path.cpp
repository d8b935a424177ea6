// The ZT652 sensor of a ZT426 module reaches another device through a "device:" path: a K480
// driver on "device:<module>/ZT652" reads the module's cached reading as a kind-6 K480 reading,
// and finds a silent sensor while the module has none.
#include <gtest/gtest.h>

#include <cstring>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "devices/device_path.h"
#include "k480/k480_driver.h"
#include "zt426/zt426.h"

namespace {

struct zt652path_world {
    void *module = nullptr;
};

void zt652path_state(void *, uint32_t *group, uint32_t *own) {
    *group = 0;
    *own = 0;
}

// Answers for "Dach" alone, the name used in "device:Dach/ZT652"; for other names it returns 1 and
// does not touch the output.
int zt652path_lookup(void *user, const char *name, vqxs_device_path_parent_t *out) {
    auto *w = static_cast<zt652path_world *>(user);
    if (std::strcmp(name, "Dach") != 0) return 1;
    *out = {&dev_zt426_driver, w->module, zt652path_state, w};
    return 0;
}

// Runs without a serial line or emulator: the module's driver object is created but never opened,
// and the tests write its cached reading directly. What the K480 driver reads therefore comes from
// that cache.
class Zt652DevicePath : public ::testing::Test {
  protected:
    void SetUp() override {
        sys_fake_clock_install(1000000, 1700000000, 0);
        ASSERT_EQ(comm_device_library_init(), 0);
        ASSERT_EQ(comm_device_register_transport(&comm_transport_device), 0);
        ASSERT_EQ(driver_object_create(&world_.module, &dev_zt426_driver), 0);
        vqxs_device_path_set_lookup(zt652path_lookup, &world_);
        // Initialised here even though the sensor is opened later, because TearDown inspects the
        // path to decide whether there is a channel to destroy.
        comm_device_init(&dev_);
    }
    void TearDown() override {
        // The K480 object goes before the channel it was opened on, and both go before the module
        // behind them. The checks cover a test that stopped before creating them.
        if (k480_ != nullptr) driver_object_destroy(&k480_, &dev_k480_driver);
        if (dev_.path != nullptr) comm_device_destroy(&dev_);
        vqxs_device_path_set_lookup(nullptr, nullptr);
        driver_object_destroy(&world_.module, &dev_zt426_driver);
        comm_device_library_cleanup();
        sys_fake_clock_remove();
    }
    zt426_ctx_t *module() {
        // The void pointer is taken as the driver's base type first and then cast down to the
        // context, so the compiler can apply any offset between the two. Casting straight to the
        // context would skip that.
        return static_cast<zt426_ctx_t *>(static_cast<zt620_comm_t *>(world_.module));
    }
    // Puts a reading in place as if the module had been queried: the whole cache entry is
    // replaced, then the module's own valid flag is set.
    void store(uint16_t serial, uint16_t a, int32_t b) {
        zt426_reading_t r{};
        r.valid = 1;
        r.k.serial = serial;
        r.k.value1 = a;
        r.k.value2 = b;
        module()->cache = r;
        module()->data_valid = 1;
    }
    void open_sensor() {
        ASSERT_EQ(comm_device_create(&dev_, "device:Dach/ZT652"), 0);
        ASSERT_EQ(comm_device_open(&dev_, nullptr, 0), 0);
        ASSERT_EQ(driver_object_create(&k480_, &dev_k480_driver), 0);
        const dev_driver_open_t o{&dev_, "device:Dach/ZT652", "ZT652"};
        ASSERT_EQ(dev_k480_driver.open(k480_, &o), 0);
    }
    int read(k480_data_t *out) {
        return dev_request_run<k480_read_request>(dev_k480_driver, k480_, out);
    }

    zt652path_world world_;
    comm_device_t dev_;
    void *k480_ = nullptr;
};

TEST_F(Zt652DevicePath, TheModulesReadingArrivesAsAKindSixReading) {
    store(0x1234, 456, -12);
    open_sensor();
    k480_data_t reading{};
    ASSERT_EQ(read(&reading), 0);
    EXPECT_EQ(reading.kind, 6u);
    EXPECT_EQ(reading.k6.serial, 0x1234);
    EXPECT_EQ(reading.k6.value1, 456);
    EXPECT_EQ(reading.k6.value2, -12);
}

TEST_F(Zt652DevicePath, WithoutAReadingTheSensorIsSilent) {
    // Opening succeeds although the module has no reading yet; the absence shows up at the read,
    // as result 1460.
    open_sensor();
    k480_data_t reading{};
    EXPECT_EQ(read(&reading), 1460);
    store(7, 300, 215);
    // The channel opened earlier delivers a reading stored afterwards, so the cache is consulted
    // at each read and not captured at open.
    ASSERT_EQ(read(&reading), 0);
    EXPECT_EQ(reading.kind, 6u);
    EXPECT_EQ(reading.k6.value2, 215);
    // A failed module query clears the valid flag: silent again.
    module()->data_valid = 0;
    // The cache still holds 300 and 215 here, so it is the module's flag, not the cached content,
    // that makes the sensor silent.
    EXPECT_EQ(read(&reading), 1460);
}

} // namespace
