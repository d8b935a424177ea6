// A stand-in for libusb with one ZT952 meter behind it (the meter of
// server/drivers/ztdp/tests/zt952_emu.h): an engine child started with this folder first in
// its library path loads it in place of the system's libusb and finds the meter on its USB
// bus, vendor 0x16D0, product 0x0E91, serial "00952001". No USB device can be emulated on a
// build machine; this library stands where the real one would, in another process than the
// test's, so the engine's own USB transport carries the packets.
//
// The meter keeps what it is written for the life of the process.
#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "zt952_emu.h"

namespace {

zt952_emu::meter g_zt952_usb_meter;
uint8_t g_zt952_usb_device; // the one device's identity

} // namespace

extern "C" {

int libusb_init(libusb_context **c)
{
    if (c != nullptr)
        *c = nullptr;
    return 0;
}
void libusb_exit(libusb_context *) {}
const struct libusb_version *libusb_get_version(void) { return nullptr; }
int libusb_has_capability(uint32_t) { return 1; }
ssize_t libusb_get_device_list(libusb_context *, libusb_device ***list)
{
    auto **l = new libusb_device *[2];
    l[0] = reinterpret_cast<libusb_device *>(&g_zt952_usb_device);
    l[1] = nullptr;
    *list = l;
    return 1;
}
void libusb_free_device_list(libusb_device **l, int) { delete[] l; }
uint8_t libusb_get_bus_number(libusb_device *) { return 1; }
uint8_t libusb_get_port_number(libusb_device *) { return 1; }
uint8_t libusb_get_device_address(libusb_device *) { return 9; }
int libusb_get_device_descriptor(libusb_device *, struct libusb_device_descriptor *out)
{
    std::memset(out, 0, sizeof *out);
    out->idVendor = 0x16D0;
    out->idProduct = 0x0E91;
    out->iManufacturer = 1;
    out->iProduct = 2;
    out->iSerialNumber = 3;
    return 0;
}
int libusb_open(libusb_device *d, libusb_device_handle **h)
{
    *h = reinterpret_cast<libusb_device_handle *>(d);
    return 0;
}
void libusb_close(libusb_device_handle *) {}
int libusb_set_auto_detach_kernel_driver(libusb_device_handle *, int) { return 0; }
int libusb_set_configuration(libusb_device_handle *, int) { return 0; }
int libusb_claim_interface(libusb_device_handle *, int) { return 0; }
int libusb_release_interface(libusb_device_handle *, int) { return 0; }
int libusb_reset_device(libusb_device_handle *) { return 0; }
int libusb_get_string_descriptor_ascii(libusb_device_handle *, uint8_t index, unsigned char *data,
                                       int length)
{
    const char *s = index == 1 ? "TOVRAN" : index == 2 ? "ZT-952" : "00952001";
    const int n = std::min<int>(int(std::strlen(s)), length);
    std::memcpy(data, s, size_t(n));
    return n;
}
// OUT: a request for the meter; IN: its next answer, waited for a while.
int libusb_bulk_transfer(libusb_device_handle *, unsigned char ep, unsigned char *data, int length,
                         int *done, unsigned int timeout)
{
    zt952_emu::meter &m = g_zt952_usb_meter;
    if (!(ep & 0x80)) {
        m.handle(data, uint32_t(length));
        *done = length;
        return 0;
    }
    std::unique_lock<std::mutex> lock(m.m);
    m.cv.wait_for(lock, std::chrono::milliseconds(std::min(timeout, 100u)),
                  [&m] { return !m.answers.empty(); });
    if (m.answers.empty()) {
        *done = 0;
        return LIBUSB_ERROR_TIMEOUT;
    }
    zt952_emu::bytes a = std::move(m.answers.front());
    m.answers.pop_front();
    *done = std::min<int>(length, int(a.size()));
    std::memcpy(data, a.data(), size_t(*done));
    return 0;
}

} // extern "C"
