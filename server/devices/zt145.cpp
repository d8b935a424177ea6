// ZT145: the maker's LED board, driven through its controller's shared library, showing the
// variables of the device's list in turn, each for the change period ("change_period", 5..30
// s, 10), at the brightness "brightness" (1..49, 25), without the alarm outputs' messages; its
// current-data record is the list's revision, which every write of the list (function 1001:
// period, brightness, then the list) raises; a new brightness goes to the board at once. The
// communication stop shows the lost-data notice (the driver's request 2). The shared skeleton
// is display_class.*.
#include "devices/display_class.h"
#include "display/display.h"

namespace {

const display_row_t zt145_row = {
    DISPLAY_ZT145, "ZT145", &dev_zt145_driver, 0, {nullptr, nullptr, nullptr}, {0, 0, 0}, false,
    ZT140_NOTICE, true,
};

} // namespace

int zt145_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return display_class_query(zt145_row, device, code, arg);
}
