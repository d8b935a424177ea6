// DWK: LED display boards (one board, or two with "dev_type" 1) showing the variables of the
// device's list in turn, each with its font ("font<n>", default 3) and effect ("effect<n>",
// default 1), and the alarm outputs' messages in their place; a board that stopped answering is
// tried again at every poll. The shared skeleton is display_class.*.
#include "devices/display_class.h"
#include "display/display.h"

namespace {

const display_row_t dwk_row = {
    DISPLAY_DWK, "DWK", &dev_dwk_driver, 2, {"font", "effect", nullptr}, {3, 1, 0}, true,
};

} // namespace

int dwk_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return display_class_query(dwk_row, device, code, arg);
}
