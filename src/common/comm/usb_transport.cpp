// The "usb:" transport over the FTDI and libusb layers.
#include "common/comm/usb_transport.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/comm/serial.h"
#include "common/sys/error.h"

namespace {

usb_context_t *usb_ctx_of(void *ctx) { return static_cast<usb_context_t *>(ctx); }

bool is_hex4(const std::string &s) {
    if (s.size() != 4) return false;
    for (char c : s)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

bool to_int(const std::string &s, long max, long *out) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    *out = strtol(s.c_str(), nullptr, 10);
    return *out <= max;
}

// Gives back what the previous kind held.
void release_kind(usb_context_t *c) {
    ftd2xx_close(&c->ftdi);
    if (c->libusb_acquired) {
        sys_libusb_release(&c->libusb);
        c->libusb_acquired = 0;
    }
    c->kind = USB_KIND_NONE;
}

int usb_create(void *ctx, const char *) {
    return ftd2xx_init(&usb_ctx_of(ctx)->ftdi);
}

int usb_destroy(void *ctx) {
    usb_context_t *c = usb_ctx_of(ctx);
    release_kind(c);
    ftd2xx_destroy(&c->ftdi);
    return 0;
}

int open_ftdi(usb_context_t *c, const char *text) {
    if (*text == '/') text++;
    const char *colon = strchr(text, ':');
    if (!colon) return SYS_ERROR_BAD_NET_NAME;
    serial_settings_t s{};
    if (c->defaults_stored) s = c->defaults;
    if (serial_parse_settings(colon + 1, &s) != 0) return SYS_ERROR_BAD_NET_NAME;
    std::string name(text, size_t(colon - text));
    c->kind = USB_KIND_FTDI;
    int rc = ftd2xx_open(&c->ftdi, name.c_str());
    if (rc == 0) rc = ftd2xx_apply(&c->ftdi, &s);
    if (rc != 0) ftd2xx_close(&c->ftdi);
    return rc;
}

int open_libusb(usb_context_t *c, const char *text) {
    if (*text == '/') text++;
    usb_libusb_path_t p;
    if (usb_parse_libusb_path(text, &p) != 0) return SYS_ERROR_BAD_NET_NAME;
    if (!c->libusb_acquired) {
        int rc = sys_libusb_acquire(&c->libusb);
        if (rc != 0) return rc;
        c->libusb_acquired = 1;
    }
    c->kind = USB_KIND_LIBUSB;
    return sys_libusb_open(&c->libusb, p.vendor_id, p.product_id, p.manufacturer, p.product,
                           p.serial_number, p.configuration, p.interface_number, p.out_endpoint,
                           p.in_endpoint);
}

int usb_open(void *ctx, const char *remainder) {
    usb_context_t *c = usb_ctx_of(ctx);
    if (strncmp(remainder, "ftd2xx", 6) == 0) {
        if (c->kind != USB_KIND_FTDI) release_kind(c);
        return open_ftdi(c, remainder + 6);
    }
    if (strncmp(remainder, "libusb", 6) == 0) {
        if (c->kind != USB_KIND_LIBUSB) release_kind(c);
        return open_libusb(c, remainder + 6);
    }
    return SYS_ERROR_FILE_NOT_FOUND;
}

int usb_close(void *ctx) {
    usb_context_t *c = usb_ctx_of(ctx);
    if (c->kind == USB_KIND_FTDI) return ftd2xx_close(&c->ftdi);
    if (c->kind == USB_KIND_LIBUSB && c->libusb_acquired) return sys_libusb_close(&c->libusb);
    return 0;
}

int usb_read(void *ctx, uint32_t *length, void *buf, uint32_t timeout_ms, comm_param *) {
    usb_context_t *c = usb_ctx_of(ctx);
    int rc = SYS_E_CLOSING;
    if (c->kind == USB_KIND_FTDI) rc = ftd2xx_read(&c->ftdi, buf, length, timeout_ms);
    if (c->kind == USB_KIND_LIBUSB) rc = sys_libusb_read(&c->libusb, buf, length, timeout_ms);
    if (rc != 0) *length = 0;
    return rc;
}

int usb_write(void *ctx, uint32_t *length, const void *buf, uint32_t timeout_ms, comm_param *) {
    usb_context_t *c = usb_ctx_of(ctx);
    int rc = SYS_E_CLOSING;
    if (c->kind == USB_KIND_FTDI) rc = ftd2xx_write(&c->ftdi, buf, length, timeout_ms);
    if (c->kind == USB_KIND_LIBUSB) rc = sys_libusb_write(&c->libusb, buf, length, timeout_ms);
    if (rc != 0) *length = 0;
    return rc;
}

int usb_flush(void *ctx, comm_param *) {
    usb_context_t *c = usb_ctx_of(ctx);
    return c->kind == USB_KIND_FTDI ? ftd2xx_purge(&c->ftdi) : 0;
}

int usb_control(void *ctx, uint32_t code, uint32_t length, void *buf) {
    usb_context_t *c = usb_ctx_of(ctx);
    if (c->kind != USB_KIND_FTDI) return SYS_ERROR_INVALID_PARAMETER;
    switch (code) {
    case COMM_CTL_SERIAL_DEFAULTS:
        return serial_control_defaults(length, buf, &c->defaults, &c->defaults_stored);
    case COMM_CTL_SERIAL_APPLY: {
        serial_settings_t s;
        int rc = serial_control_settings(length, buf, &s);
        return rc != 0 ? rc : ftd2xx_apply(&c->ftdi, &s);
    }
    case COMM_CTL_SERIAL_GET: return SYS_ERROR_INVALID_STATE;
    case COMM_CTL_USB_INFO:
        if (!buf || length < sizeof(sys_usb_device_t)) return SYS_ERROR_INVALID_PARAMETER;
        return ftd2xx_info(&c->ftdi, static_cast<sys_usb_device_t *>(buf));
    default: return SYS_ERROR_INVALID_PARAMETER;
    }
}

} // namespace

std::string usb_ftdi_instrument_path(const char *configured, const char *serial_prefix,
                                     const char *description, const char *line) {
    if (configured == nullptr) return "";
    if (std::strncmp(configured, "usb:", 4) != 0) return configured;
    const char *number = configured + 4;
    const size_t n = std::strlen(number);
    std::string serial = number;
    if (n > 0 && n <= 18 && std::strspn(number, "0123456789") == n) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%s%05llu", serial_prefix,
                      std::strtoull(number, nullptr, 10));
        serial = buf;
    }
    // Appended to one string: chains of operator+ on temporaries draw false -Warray-bounds
    // findings from g++ 12 once inlined.
    std::string path = "usb:ftd2xx/";
    path.append(description).append("/").append(serial).append(":").append(line);
    return path;
}

int usb_parse_libusb_path(const char *text, usb_libusb_path_t *out) {
    if (!text || !out) return SYS_ERROR_INVALID_PARAMETER;
    std::vector<std::string> parts;
    std::string cur;
    for (const char *p = text;; p++) {
        if (*p == '/' || *p == '\0') {
            parts.push_back(cur);
            cur.clear();
            if (*p == '\0') break;
        } else {
            cur += *p;
        }
    }
    if (parts.size() != 9) return SYS_ERROR_BAD_NET_NAME;
    usb_libusb_path_t r{};
    if (!is_hex4(parts[0]) || !is_hex4(parts[1])) return SYS_ERROR_BAD_NET_NAME;
    r.vendor_id = uint16_t(strtoul(parts[0].c_str(), nullptr, 16));
    r.product_id = uint16_t(strtoul(parts[1].c_str(), nullptr, 16));
    for (int i = 2; i < 5; i++)
        if (parts[size_t(i)].size() >= SYS_USB_TEXT_MAX) return SYS_ERROR_BAD_NET_NAME;
    snprintf(r.manufacturer, sizeof r.manufacturer, "%s", parts[2].c_str());
    snprintf(r.product, sizeof r.product, "%s", parts[3].c_str());
    snprintf(r.serial_number, sizeof r.serial_number, "%s", parts[4].c_str());
    long v[4];
    const long max[4] = {255, 255, 255, 255};
    for (int i = 0; i < 4; i++)
        if (!to_int(parts[size_t(5 + i)], max[i], &v[i])) return SYS_ERROR_BAD_NET_NAME;
    r.configuration = int(v[0]);
    r.interface_number = int(v[1]);
    r.out_endpoint = uint8_t(v[2]);
    r.in_endpoint = uint8_t(v[3]);
    *out = r;
    return 0;
}

extern const comm_transport_t comm_transport_usb = {
    .prefix = "usb:",
    VQX_CONTEXT(usb_context_t),
    .create = usb_create,
    .destroy = usb_destroy,
    .open = usb_open,
    .close = usb_close,
    .read_ex = usb_read,
    .write_ex = usb_write,
    .flush = usb_flush,
    .control = usb_control,
};
