// ZT140: the maker's display board showing the variables of the device's list in turn, every
// 12 seconds, without options of their own and without the alarm outputs' messages; its
// current-data record is the list's revision, which every write of the list (function 1001)
// raises; the communication stop shows the lost-data notice (the driver's request 2). The
// shared skeleton is display_class.*.
#include "devices/display_class.h"
#include "display/display.h"

namespace {

const display_row_t zt140_row = {
    DISPLAY_ZT140, "ZT140", &dev_zt140_driver, 0, {nullptr, nullptr, nullptr}, {0, 0, 0}, false,
    ZT140_NOTICE, true,
};

} // namespace

int zt140_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return display_class_query(zt140_row, device, code, arg);
}
