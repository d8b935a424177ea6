#include "ztmod/zt310.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/comm/comm.h"
#include "common/comm/usb.h"

namespace {

constexpr int zt310_e_bad_request = 87;

zt310_ctx_t *zt310_of(void *context) { return static_cast<zt310_ctx_t *>(context); }

int zt310_usb_path_hook(comm_device_t *channel, const char *path, void *) {
    char text[300];
    zt310_usb_path(path, text, sizeof text);
    return comm_device_open(channel, text, 0);
}

int zt310_open(void *context, const dev_driver_open_t *open) {
    zt310_ctx_t *c = zt310_of(context);
    if (open == nullptr) return zt310_e_bad_request;
    c->channel = open->comm;
    if (c->channel != nullptr && open->path != nullptr && strncmp(open->path, "usb:", 4) == 0)
        comm_device_set_open_handler(c->channel, zt310_usb_path_hook, c);
    return 0;
}

int zt310_close(void *) { return 0; }

int zt310_usb_info(zt310_ctx_t *c, sys_usb_device_t &out) {
    return comm_device_control(c->channel, COMM_CTL_USB_INFO, ZT310_USB_INFO_BYTES, &out);
}

constexpr dev_request_row_t zt310_request_rows[] = {
    dev_requests<zt310_ctx_t>::row<zt310_usb_info_request, zt310_usb_info>(),
};
constexpr dev_request_table_t zt310_requests = dev_request_table("zt310", zt310_request_rows);

int zt310_call(void *context, dev_driver_request_t *request) {
    zt310_ctx_t *c = zt310_of(context);
    if (c->channel == nullptr) return zt310_e_bad_request;
    return dev_request_call(&zt310_requests, c, request);
}

bool zt310_usb_match(const void *device) {
    const auto *d = static_cast<const sys_usb_device_t *>(device);
    if (d == nullptr) return false;
    return (d->manufacturer[0] == '\0' || strcmp(d->manufacturer, "TOVRAN") == 0) &&
           (d->product[0] == '\0' || strcmp(d->product, "TOVRAN ZT-310") == 0) &&
           strncmp(d->serial_number, "ZT-310-", 7) == 0;
}

uint32_t zt310_wait(int32_t timeout_ms) {
    return timeout_ms < 0 ? COMM_TIMEOUT_INFINITE : uint32_t(timeout_ms);
}
int zt310_bus_read(void *module, void *, uint32_t *count, void *buffer, int32_t timeout_ms) {
    return comm_device_read(zt310_of(module)->channel, count, buffer, zt310_wait(timeout_ms));
}
int zt310_bus_write(void *module, void *, uint32_t *count, const void *buffer, int32_t timeout_ms) {
    return comm_device_write(zt310_of(module)->channel, count, buffer, zt310_wait(timeout_ms));
}

const dev_subdriver_t zt310_channels[] = {
    {.prefix = "K480", .read = zt310_bus_read, .write = zt310_bus_write},
};

} // namespace

void zt310_usb_path(const char *path, char *out, size_t size) {
    if (strncmp(path, "usb:", 4) != 0) {
        snprintf(out, size, "%s", path);
        return;
    }
    const char *rest = path + 4;
    char serial[64];
    bool number = *rest != '\0' && strlen(rest) <= 9;
    for (const char *p = rest; number && *p != '\0'; ++p) number = *p >= '0' && *p <= '9';
    if (number)
        snprintf(serial, sizeof serial, "%s%05lu", "ZT-310-", strtoul(rest, nullptr, 10));
    else
        snprintf(serial, sizeof serial, "%s", rest);
    snprintf(out, size, "%sftd2xx/%s/%s:300/7/N/1/N", "usb:", "TOVRAN ZT-310", serial);
}

extern const dev_driver_t dev_zt310_driver = {
    VQX_CONTEXT(zt310_ctx_t),
    .channel_count = 1,
    .channels = zt310_channels,
    .open = zt310_open,
    .close = zt310_close,
    .call = zt310_call,
    .usb_match = zt310_usb_match,
};
