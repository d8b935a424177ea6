// ASC105: an LED display board showing the variables of the device's list in turn, each with
// its speed ("speed<n>", default 195), colour ("color<n>", 178) and font ("font<n>", 162), and
// the alarm outputs' messages in their place. The shared skeleton is display_class.*.
#include "devices/display_class.h"
#include "display/display.h"

namespace {

const display_row_t asc105_row = {
    DISPLAY_ASC105, "ASC105", &dev_asc105_driver, 3, {"speed", "color", "font"}, {195, 178, 162},
    true,
};

} // namespace

int asc105_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return display_class_query(asc105_row, device, code, arg);
}
