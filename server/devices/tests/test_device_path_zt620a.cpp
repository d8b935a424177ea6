// The ZT620A driver's "0-10V" sub-channel reached as other devices reach it: a "device:" path
// naming the controller's device, read with the count 2 that hands out the analogue output.
#include <gtest/gtest.h>

#include <cstring>

#include "common/comm/comm.h"
#include "common/driver_object.h"
#include "devices/device_path.h"
#include "zt620/zt620a.h"

namespace zt620a_device_path_test {

void ready(void *, uint32_t *group, uint32_t *own) {
    *group = 0;
    *own = 0;
}

int lookup(void *user, const char *name, vqxs_device_path_parent_t *out) {
    if (strcmp(name, "climate1") != 0) return 1;
    *out = {&dev_zt620a_driver, user, ready, nullptr};
    return 0;
}

TEST(Zt620aDevicePath, AnalogueOutputOnADevicePath) {
    ASSERT_EQ(0, comm_device_library_init());
    ASSERT_EQ(0, comm_device_register_transport(&comm_transport_device));
    void *ctx = nullptr;
    ASSERT_EQ(0, driver_object_create(&ctx, &dev_zt620a_driver));
    static_cast<zt620a_ctx_t *>(ctx)->last_analog_out = 734; // as the latest state read left it
    vqxs_device_path_set_lookup(lookup, ctx);

    comm_device_t d;
    comm_device_init(&d);
    ASSERT_EQ(0, comm_device_create(&d, "device:climate1/0-10V"));
    ASSERT_EQ(0, comm_device_open(&d, "device:climate1/0-10V", 0));
    int16_t value = 0;
    uint32_t count = 2;
    EXPECT_EQ(0, comm_device_read(&d, &count, &value, 100));
    EXPECT_EQ(734, value);
    // Any other count is not served.
    count = 1;
    EXPECT_EQ(87, comm_device_read(&d, &count, &value, 100));
    comm_device_destroy(&d);

    comm_device_t other;
    comm_device_init(&other);
    EXPECT_EQ(67, comm_device_create(&other, "device:climate1/ZT944"));
    comm_device_destroy(&other);

    vqxs_device_path_set_lookup(nullptr, nullptr);
    driver_object_destroy(&ctx, &dev_zt620a_driver);
    comm_device_library_cleanup();
}

} // namespace zt620a_device_path_test
