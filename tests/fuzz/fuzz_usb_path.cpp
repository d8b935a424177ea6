// The device part of a "usb:libusb" path,
// "vendor/product/manufacturer/product name/serial number/configuration/interface/out/in"
// (usb_parse_libusb_path).
//
// Input: the text (up to a NUL).
#include <cstdint>
#include <string>

#include "comm_checks.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    std::string text = in.text();
    fuzz::check_libusb_path(text.c_str());
    return 0;
}
