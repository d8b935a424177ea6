// USB listing from sysfs and bulk access through libusb loaded at run time. Only libusb's
// types come from its header; the library itself is never linked.
#include "common/comm/usb.h"

#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"

namespace fs = std::filesystem;

const char *const sys_libusb_function_names[SYS_LIBUSB_FUNCTION_COUNT] = {
    "libusb_init",
    "libusb_exit",
    "libusb_get_version",
    "libusb_has_capability",
    "libusb_get_device_list",
    "libusb_free_device_list",
    "libusb_get_bus_number",
    "libusb_get_port_number",
    "libusb_get_device_address",
    "libusb_get_device_descriptor",
    "libusb_open",
    "libusb_close",
    "libusb_set_auto_detach_kernel_driver",
    "libusb_set_configuration",
    "libusb_claim_interface",
    "libusb_release_interface",
    "libusb_reset_device",
    "libusb_get_string_descriptor_ascii",
    "libusb_bulk_transfer",
};

namespace {

const char k_library[] = "libusb-1.0.so.0";
// The system's "operation could not be completed, retry" number.
const int k_error_retry = 1237;
// A read waits in slices this long, so that a close is noticed within one of them.
const uint32_t k_slice_ms = 500;
// A device that re-enumerates on every reset would keep the open looping.
const int k_max_reset_rounds = 3;

struct libusb_fns {
    int (*init)(libusb_context **);
    void (*exit)(libusb_context *);
    const libusb_version *(*get_version)(void);
    int (*has_capability)(uint32_t);
    ssize_t (*get_device_list)(libusb_context *, libusb_device ***);
    void (*free_device_list)(libusb_device **, int);
    uint8_t (*get_bus_number)(libusb_device *);
    uint8_t (*get_port_number)(libusb_device *);
    uint8_t (*get_device_address)(libusb_device *);
    int (*get_device_descriptor)(libusb_device *, libusb_device_descriptor *);
    int (*open)(libusb_device *, libusb_device_handle **);
    void (*close)(libusb_device_handle *);
    int (*set_auto_detach_kernel_driver)(libusb_device_handle *, int);
    int (*set_configuration)(libusb_device_handle *, int);
    int (*claim_interface)(libusb_device_handle *, int);
    int (*release_interface)(libusb_device_handle *, int);
    int (*reset_device)(libusb_device_handle *);
    int (*get_string_descriptor_ascii)(libusb_device_handle *, uint8_t, unsigned char *, int);
    int (*bulk_transfer)(libusb_device_handle *, unsigned char, unsigned char *, int, int *,
                         unsigned int);
};

template <typename F> void take(F &dst, void *src) { dst = reinterpret_cast<F>(src); }

void fill(libusb_fns &f, void *const p[SYS_LIBUSB_FUNCTION_COUNT]) {
    take(f.init, p[0]);
    take(f.exit, p[1]);
    take(f.get_version, p[2]);
    take(f.has_capability, p[3]);
    take(f.get_device_list, p[4]);
    take(f.free_device_list, p[5]);
    take(f.get_bus_number, p[6]);
    take(f.get_port_number, p[7]);
    take(f.get_device_address, p[8]);
    take(f.get_device_descriptor, p[9]);
    take(f.open, p[10]);
    take(f.close, p[11]);
    take(f.set_auto_detach_kernel_driver, p[12]);
    take(f.set_configuration, p[13]);
    take(f.claim_interface, p[14]);
    take(f.release_interface, p[15]);
    take(f.reset_device, p[16]);
    take(f.get_string_descriptor_ascii, p[17]);
    take(f.bulk_transfer, p[18]);
}

struct global_state {
    sys_mutex_t lock;
    sys_dll_t dll;
    libusb_fns fns;
    libusb_context *context;
    uint32_t users;
    const sys_libusb_api_t *test_api;
    const char *library;
};

global_state g = {{}, {nullptr}, {}, nullptr, 0, nullptr, k_library};

// Under the global lock.
int load_library() {
    void *p[SYS_LIBUSB_FUNCTION_COUNT] = {};
    if (g.test_api) {
        memcpy(p, g.test_api->fn, sizeof p);
    } else {
        int rc = sys_dll_open(&g.dll, g.library);
        if (rc != 0) {
            sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, rc, g.library,
                               "unable to open library");
            return rc;
        }
        for (int i = 0; i < SYS_LIBUSB_FUNCTION_COUNT; i++) {
            rc = sys_dll_symbol(&g.dll, sys_libusb_function_names[i], &p[i]);
            if (rc != 0) {
                sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, rc, g.library,
                                   "unable to find function %s", sys_libusb_function_names[i]);
                sys_dll_close(&g.dll);
                return rc;
            }
        }
    }
    fill(g.fns, p);
    int r = g.fns.init(&g.context);
    if (r < 0) {
        g.context = nullptr;
        sys_dll_close(&g.dll);
        return sys_libusb_error(r);
    }
    return 0;
}

void unload_library() {
    if (g.fns.exit) g.fns.exit(g.context);
    g.context = nullptr;
    g.fns = libusb_fns{};
    sys_dll_close(&g.dll);
}

// The ASCII text of a string descriptor; false when the device has none or it cannot be read.
bool read_string(libusb_device_handle *h, uint8_t index, char *out) {
    out[0] = '\0';
    if (index == 0) return false;
    unsigned char buf[SYS_USB_TEXT_MAX + 1] = {};
    int n = g.fns.get_string_descriptor_ascii(h, index, buf, SYS_USB_TEXT_MAX);
    if (n < 0) return false;
    n = std::min(n, SYS_USB_TEXT_MAX - 1);
    memcpy(out, buf, size_t(n));
    out[n] = '\0';
    return true;
}

// A device string must equal the text asked for, when one is asked for.
bool string_matches(libusb_device_handle *h, uint8_t index, const char *want) {
    if (!want || !*want) return true;
    char text[SYS_USB_TEXT_MAX];
    return read_string(h, index, text) && strcmp(text, want) == 0;
}

std::string read_attribute(const fs::path &p) {
    std::ifstream in(p);
    std::string s;
    if (!in || !std::getline(in, s)) return {};
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

bool parse_hex16(const std::string &s, uint16_t *out) {
    if (s.size() != 4) return false;
    char *end = nullptr;
    unsigned long v = strtoul(s.c_str(), &end, 16);
    if (*end != '\0') return false;
    *out = uint16_t(v);
    return true;
}

} // namespace

int sys_libusb_error(int r) {
    switch (r) {
    case 0: return 0;
    case LIBUSB_ERROR_INVALID_PARAM:
    case LIBUSB_ERROR_NOT_SUPPORTED: return SYS_ERROR_INVALID_PARAMETER;
    case LIBUSB_ERROR_NO_MEM: return SYS_ERROR_NOT_ENOUGH_MEMORY;
    case LIBUSB_ERROR_BUSY:
    case LIBUSB_ERROR_INTERRUPTED: return k_error_retry;
    case LIBUSB_ERROR_IO:
    case LIBUSB_ERROR_NO_DEVICE:
    case LIBUSB_ERROR_OVERFLOW:
    case LIBUSB_ERROR_PIPE: return SYS_ERROR_IO_DEVICE;
    case LIBUSB_ERROR_TIMEOUT: return SYS_ERROR_TIMEOUT;
    case LIBUSB_ERROR_NOT_FOUND: return SYS_ERROR_FILE_NOT_FOUND;
    case LIBUSB_ERROR_ACCESS: return SYS_ERROR_ACCESS_DENIED;
    default: return SYS_E_UNKNOWN;
    }
}

int sys_usb_list_create_at(const char *devices_dir, list_t *list) {
    if (!devices_dir || !list) return SYS_ERROR_INVALID_PARAMETER;
    list_init(list, true);
    std::error_code ec;
    std::vector<fs::path> dirs;
    for (fs::directory_iterator it(devices_dir, ec), end; !ec && it != end; it.increment(ec))
        dirs.push_back(it->path());
    std::sort(dirs.begin(), dirs.end());
    for (const fs::path &dir : dirs) {
        // Interfaces ("1-1:1.0") are parts of a device, not devices.
        if (dir.filename().string().find(':') != std::string::npos) continue;
        sys_usb_device_t e{};
        if (!parse_hex16(read_attribute(dir / "idVendor"), &e.vendor_id) ||
            !parse_hex16(read_attribute(dir / "idProduct"), &e.product_id))
            continue;
        std::string serial = read_attribute(dir / "serial");
        snprintf(e.serial_number, sizeof e.serial_number, "%s", serial.c_str());
        auto *item = static_cast<sys_usb_device_t *>(malloc(sizeof e));
        if (!item) continue;
        *item = e;
        if (!list_append(list, item)) free(item);
    }
    return 0;
}

int sys_usb_list_create(list_t *list) {
    return sys_usb_list_create_at("/sys/bus/usb/devices", list);
}

void sys_usb_list_destroy(list_t *list) {
    if (list) list_destroy(list);
}

void sys_libusb_global_init(void) {
    sys_mutex_clear(&g.lock);
    sys_mutex_init(&g.lock);
}

void sys_libusb_global_fini(void) { sys_mutex_destroy(&g.lock); }

void sys_libusb_set_api_for_tests(const sys_libusb_api_t *api) { g.test_api = api; }

void sys_libusb_set_library_for_tests(const char *file_name) {
    g.library = file_name ? file_name : k_library;
}

int sys_libusb_acquire(sys_libusb_t *dev) {
    if (!dev) return SYS_ERROR_INVALID_PARAMETER;
    memset(static_cast<void *>(dev), 0, sizeof *dev);
    {
        sys::mutex_guard lock(&g.lock);
        if (!lock.held()) return lock.result();
        if (g.users == 0) {
            int rc = load_library();
            if (rc != 0) return rc;
        }
        g.users++;
        dev->counted = 1;
    }
    sys_mutex_clear(&dev->read_lock);
    sys_mutex_clear(&dev->write_lock);
    int rc = sys_mutex_init(&dev->read_lock);
    if (rc == 0) rc = sys_mutex_init(&dev->write_lock);
    if (rc != 0) sys_libusb_release(dev);
    return rc;
}

void sys_libusb_release(sys_libusb_t *dev) {
    if (!dev) return;
    if (dev->handle) sys_libusb_close(dev);
    sys_mutex_destroy(&dev->read_lock);
    sys_mutex_destroy(&dev->write_lock);
    if (dev->counted) {
        sys::mutex_guard lock(&g.lock);
        dev->counted = 0;
        if (g.users > 0 && --g.users == 0) unload_library();
    }
}

int sys_libusb_open(sys_libusb_t *dev, uint16_t vendor_id, uint16_t product_id,
                    const char *manufacturer, const char *product, const char *serial_number,
                    int configuration, int interface_number, uint8_t out_endpoint,
                    uint8_t in_endpoint) {
    if (!dev || !dev->counted) return SYS_ERROR_INVALID_PARAMETER;
    if (dev->handle) sys_libusb_close(dev);
    libusb_device_handle *h = nullptr;
    uint8_t bus = 0, address = 0;
    {
        sys::mutex_guard lock(&g.lock);
        if (!lock.held()) return lock.result();
        for (int round = 0;; round++) {
            libusb_device **devs = nullptr;
            ssize_t n = g.fns.get_device_list(g.context, &devs);
            if (n < 0) return sys_libusb_error(int(n));
            int rc = 0;
            for (ssize_t i = 0; i < n && !h; i++) {
                libusb_device_descriptor d;
                int r = g.fns.get_device_descriptor(devs[i], &d);
                if (r < 0) {
                    rc = sys_libusb_error(r);
                    break;
                }
                if (d.idVendor != vendor_id || d.idProduct != product_id) continue;
                libusb_device_handle *candidate = nullptr;
                r = g.fns.open(devs[i], &candidate);
                if (r == LIBUSB_ERROR_ACCESS) continue;
                if (r < 0) {
                    rc = sys_libusb_error(r);
                    break;
                }
                if (!string_matches(candidate, d.iManufacturer, manufacturer) ||
                    !string_matches(candidate, d.iProduct, product) ||
                    !string_matches(candidate, d.iSerialNumber, serial_number)) {
                    g.fns.close(candidate);
                    continue;
                }
                h = candidate;
                bus = g.fns.get_bus_number(devs[i]);
                address = g.fns.get_device_address(devs[i]);
            }
            g.fns.free_device_list(devs, 1);
            if (rc != 0) return rc;
            if (!h) return SYS_ERROR_FILE_NOT_FOUND;
            int r = g.fns.reset_device(h);
            if (r != LIBUSB_ERROR_NOT_FOUND) break;
            // The device re-enumerated during the reset: look for it again.
            g.fns.close(h);
            h = nullptr;
            if (round + 1 >= k_max_reset_rounds) return SYS_ERROR_FILE_NOT_FOUND;
        }
        int r = g.fns.set_auto_detach_kernel_driver(h, 1);
        if (r == 0 || r == LIBUSB_ERROR_NOT_SUPPORTED) r = g.fns.set_configuration(h, configuration);
        if (r == 0) r = g.fns.claim_interface(h, interface_number);
        if (r < 0) {
            g.fns.close(h);
            return sys_libusb_error(r);
        }
    }
    dev->handle = h;
    dev->interface_number = uint8_t(interface_number);
    dev->out_endpoint = out_endpoint;
    dev->in_endpoint = in_endpoint;
    dev->bus_number = bus;
    dev->device_address = address;
    dev->read_closing = 0;
    dev->write_closing = 0;
    return 0;
}

int sys_libusb_close(sys_libusb_t *dev) {
    if (!dev) return 0;
    dev->write_closing = 1;
    dev->read_closing = 1;
    sys_mutex_lock(&dev->write_lock);
    sys_mutex_lock(&dev->read_lock);
    if (dev->handle) {
        g.fns.release_interface(dev->handle, dev->interface_number);
        g.fns.close(dev->handle);
        dev->handle = nullptr;
    }
    sys_mutex_unlock(&dev->read_lock);
    sys_mutex_unlock(&dev->write_lock);
    return 0;
}

int sys_libusb_read(sys_libusb_t *dev, void *buf, uint32_t *length, uint32_t timeout_ms) {
    if (!dev || !length || (!buf && *length != 0)) return SYS_ERROR_INVALID_PARAMETER;
    uint32_t remaining = timeout_ms;
    for (;;) {
        // libusb reads a time-out of 0 as "no limit": the shortest slice is 1 ms.
        uint32_t slice = std::max<uint32_t>(1, std::min(remaining, k_slice_ms));
        int transferred = 0;
        int r;
        sys_mutex_lock(&dev->read_lock);
        if (dev->read_closing || !dev->handle) {
            sys_mutex_unlock(&dev->read_lock);
            return SYS_E_CLOSING;
        }
        r = g.fns.bulk_transfer(dev->handle, uint8_t(dev->in_endpoint | 0x80),
                                static_cast<unsigned char *>(buf), int(*length), &transferred,
                                slice);
        sys_mutex_unlock(&dev->read_lock);
        // Bytes that came in before a slice ran out are handed over, not dropped.
        if (r != LIBUSB_ERROR_TIMEOUT || transferred > 0) {
            *length = uint32_t(std::max(transferred, 0));
            return r == LIBUSB_ERROR_TIMEOUT ? 0 : sys_libusb_error(r);
        }
        if (timeout_ms != SYS_INFINITE) {
            if (remaining <= slice) return SYS_ERROR_TIMEOUT;
            remaining -= slice;
        }
    }
}

int sys_libusb_write(sys_libusb_t *dev, const void *buf, uint32_t *length, uint32_t timeout_ms) {
    if (!dev || !length || (!buf && *length != 0)) return SYS_ERROR_INVALID_PARAMETER;
    if (timeout_ms == SYS_INFINITE) return SYS_ERROR_INVALID_PARAMETER;
    int transferred = 0;
    sys_mutex_lock(&dev->write_lock);
    if (dev->write_closing || !dev->handle) {
        sys_mutex_unlock(&dev->write_lock);
        return SYS_E_CLOSING;
    }
    int r = g.fns.bulk_transfer(dev->handle, dev->out_endpoint,
                                static_cast<unsigned char *>(const_cast<void *>(buf)),
                                int(*length), &transferred, std::max<uint32_t>(1, timeout_ms));
    sys_mutex_unlock(&dev->write_lock);
    *length = uint32_t(std::max(transferred, 0));
    return sys_libusb_error(r);
}

int sys_libusb_list(list_t *list) {
    if (!list) return SYS_ERROR_INVALID_PARAMETER;
    list_init(list, true);
    sys::mutex_guard lock(&g.lock);
    if (!lock.held()) return lock.result();
    if (g.users == 0) return SYS_ERROR_INVALID_STATE; // no user has loaded the library
    libusb_device **devs = nullptr;
    ssize_t n = g.fns.get_device_list(g.context, &devs);
    if (n < 0) return sys_libusb_error(int(n));
    int rc = 0;
    for (ssize_t i = 0; i < n; i++) {
        libusb_device_descriptor d;
        if (g.fns.get_device_descriptor(devs[i], &d) < 0) continue;
        libusb_device_handle *h = nullptr;
        if (g.fns.open(devs[i], &h) < 0) continue;
        auto *e = static_cast<sys_usb_device_t *>(calloc(1, sizeof(sys_usb_device_t)));
        if (!e) {
            g.fns.close(h);
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
        e->vendor_id = d.idVendor;
        e->product_id = d.idProduct;
        e->bus_number = g.fns.get_bus_number(devs[i]);
        e->device_address = g.fns.get_device_address(devs[i]);
        read_string(h, d.iManufacturer, e->manufacturer);
        read_string(h, d.iProduct, e->product);
        read_string(h, d.iSerialNumber, e->serial_number);
        g.fns.close(h);
        if (!list_append(list, e)) {
            free(e);
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
    }
    g.fns.free_device_list(devs, 1);
    return rc;
}
