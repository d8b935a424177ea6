// MML16R: a letter board showing the variables of the device's list in turn, every 12 seconds,
// without options of their own and without the alarm outputs' messages; the first poll after a
// configuration identifies and clears the board. The shared skeleton is display_class.*.
#include "devices/display_class.h"
#include "display/display.h"

namespace {

const display_row_t mml16r_row = {
    DISPLAY_MML16R, "MML16R", &dev_mml16r_driver, 0, {nullptr, nullptr, nullptr}, {0, 0, 0}, false,
};

} // namespace

int mml16r_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return display_class_query(mml16r_row, device, code, arg);
}
