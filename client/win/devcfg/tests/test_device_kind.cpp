// The device-kind table: look-up by model key.
#include <gtest/gtest.h>

#include <string>

#include "devcfg/device_kind.h"

TEST(DeviceKind, FoundByExactModelKey)
{
    const struct {
        const char *model;
        const char *display; // null: no row
    } cases[] = {
        {"WXT520", "Vaisala WXT520"},
        {"MODBUS_UNIVERSAL", "MODBUS"},
        {"PLANET_ICA102", "Kamera Planet ICA102"},
        {"wxt520", nullptr},
        {"MPP04", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
    };
    for (const auto &c : cases) {
        const device_kind_t *row = FindDeviceKind(c.model);
        if (c.display == nullptr) {
            EXPECT_EQ(row, nullptr) << (c.model ? c.model : "(null)");
        } else {
            ASSERT_NE(row, nullptr) << c.model;
            EXPECT_STREQ(row->display_name, c.display);
        }
    }
    int rows = 0;
    for (const device_kind_t *row = DeviceKinds(); row->model != nullptr; ++row)
        ++rows;
    EXPECT_EQ(rows, 19);
}
