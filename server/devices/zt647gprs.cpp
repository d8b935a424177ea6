// ZT647GPRS: the recorder that calls the server by itself. The class has no driver: it
// registers with the GPRS server (base/gprs.h) a descriptor of device type 64 with its
// "address" as the serial number and the listening path taken from its channel path
// ("gprs_zt647:/<port>": UDP on every address; "gprs_zt647:udp/<host>/<port>" or
// "gprs_zt647:tcp/<host>/<port>", TCP with one frame per connection), and takes the frames the
// server hands it.
//
// The callback copies a frame under the device lock and returns; the poll decodes the newest
// frame into the record (records/zt647gprs_record.h). The state is "establishing
// communication" until the first frame and "no answer" after "data_timeout" seconds (default
// 900) without one. A frame is written in hex to the debug log at most once a minute. The class
// never answers the recorder. "networks" (optional: "a.b.c.d/n" or "x::/n" separated by commas or
// blanks) are the only senders whose frames it takes; the others are counted and logged at
// most once a minute. The descriptor is removed at the stop, which waits for a running
// callback: a stopped or reconfigured device is never called back.
//
// Locks: the device lock guards the private record (the callback takes it alone).
#include "devices/zt647gprs.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/gprs.h"
#include "base/status.h"
#include "common/cfg.h"
#include "common/sys/time.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "common/comm/socket.h"
#include "records/zt647gprs_record.h"
#include "ztdp/ztlog_server.h"

namespace {

constexpr uint32_t zt647g_poll_ms = 1000;
constexpr uint32_t zt647g_silence_default_s = 900;
constexpr uint32_t zt647g_hex_period_s = 60;
constexpr char zt647g_prefix[] = "gprs_zt647:";
constexpr size_t zt647g_networks_max = 16;

struct zt647g_private_t {
    vqxs_gprs_device_t descriptor;
    uint8_t registered;
    uint8_t pending; // a frame came since the last poll
    uint8_t have_data;
    uint32_t silence_s;
    uint32_t frame_length;
    int32_t frame_time;
    int32_t last_frame_time;
    int64_t last_hex_time;
    uint8_t frame[VQXS_GPRS_READ_SIZE];
    vqxs_zt647gprs_data_t record;
    // Accepted sender networks (none: any sender) and the frames refused since the last line.
    ztlog_network_t networks[zt647g_networks_max];
    uint32_t network_count;
    uint32_t refused;
    int64_t last_refused_line;
};

zt647g_private_t *zt647g(vqxs_device_t *device) {
    return static_cast<zt647g_private_t *>(device->private_data);
}

} // namespace

void zt647gprs_device_frame(void *user, uint32_t length, const uint8_t *frame) {
    auto *device = static_cast<vqxs_device_t *>(user);
    if (length > VQXS_GPRS_READ_SIZE) return;
    vqxs_device_guard lock(device);
    zt647g_private_t *p = zt647g(device);
    if (p->network_count != 0) {
        // Any sender that knows a serial number could feed the device otherwise.
        sock_addr_t from{};
        if (vqxs_gprs_sender(&from) != 0 ||
            !ztlog_networks_accept(p->networks, p->network_count, &from)) {
            ++p->refused;
            return;
        }
    }
    std::memcpy(p->frame, frame, length);
    p->frame_length = length;
    p->frame_time = int32_t(sys_time_now());
    p->pending = 1;
}

bool zt647gprs_listen_path(const char *path, char *out, size_t size, uint8_t *one_exchange) {
    if (path == nullptr || std::strncmp(path, zt647g_prefix, sizeof zt647g_prefix - 1) != 0)
        return false;
    const char *rest = path + sizeof zt647g_prefix - 1;
    const char *kind = "udp";
    if (std::strncmp(rest, "tcp/", 4) == 0 || std::strncmp(rest, "udp/", 4) == 0) {
        kind = rest[0] == 't' ? "tcp" : "udp";
        rest += 4;
    } else if (rest[0] == '/') {
        ++rest;
        // The manager's form: a port alone, every address.
        char *end = nullptr;
        long port = std::strtol(rest, &end, 10);
        if (end == rest || *end != 0 || port <= 0 || port > 65535) return false;
        *one_exchange = 0;
        return std::snprintf(out, size, "inet:udp//%ld", port) < int(size);
    } else {
        return false;
    }
    // "<host>/<port>"
    const char *slash = std::strrchr(rest, '/');
    if (slash == nullptr) return false;
    char *end = nullptr;
    long port = std::strtol(slash + 1, &end, 10);
    if (end == slash + 1 || *end != 0 || port <= 0 || port > 65535) return false;
    *one_exchange = kind[0] == 't' ? 1 : 0;
    return std::snprintf(out, size, "inet:%s/%.*s/%ld", kind, int(slash - rest), rest, port) <
           int(size);
}

namespace {

int zt647g_configure(vqxs_device_t *device, vqxs_device_config_t *config) {
    device->data_version = VQXS_ZT647GPRS_RECORD_VERSION;
    zt647g_private_t *p = zt647g(device);
    const char *address = cfg_get_value_at(config->tree, config->section, "address");
    char *end = nullptr;
    unsigned long serial = address != nullptr ? std::strtoul(address, &end, 10) : 0;
    if (address == nullptr || end == address || *end != 0 || serial > 0xFFFF || address[0] == '-')
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID,
                              "ZT647GPRS (%s): invalid address <%s>", device->name,
                              address != nullptr ? address : "");
    vqxs_gprs_device_t d{};
    d.callback = zt647gprs_device_frame;
    d.user = device;
    d.device_type = VQXS_GPRS_DEVICE_TYPE;
    d.serial_number = uint16_t(serial);
    const char *path = cfg_get_value_at(config->tree, config->section, "path");
    if (!zt647gprs_listen_path(vqxs_device_path(device)[0] != 0 ? vqxs_device_path(device) : path,
                               d.path, sizeof d.path, &d.one_exchange))
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID,
                              "ZT647GPRS (%s): the channel path is no GPRS listening path",
                              device->name);
    int silence = cfg_get_int_at(config->tree, config->section, "data_timeout",
                              int(zt647g_silence_default_s));
    std::vector<ztlog_network_t> networks;
    if (ztlog_networks_parse(cfg_get_value_at(config->tree, config->section, "networks"),
                             &networks) != 0 ||
        networks.size() > zt647g_networks_max)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID,
                              "ZT647GPRS (%s): invalid accepted sender networks", device->name);
    vqxs_device_guard lock(device);
    p->network_count = uint32_t(networks.size());
    std::copy(networks.begin(), networks.end(), p->networks);
    p->descriptor = d;
    p->silence_s = silence > 0 ? uint32_t(silence) : zt647g_silence_default_s;
    return 0;
}

int zt647g_stop(vqxs_device_t *device) {
    zt647g_private_t *p = zt647g(device);
    vqxs_gprs_device_t d{};
    {
        vqxs_device_guard lock(device);
        if (!p->registered) return 0;
        p->registered = 0;
        d = p->descriptor;
    }
    // Outside the device lock: the removal waits for a callback, which takes it.
    return vqxs_gprs_unregister(&d);
}

int zt647g_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *read) {
    poll->interval_ms = zt647g_poll_ms;
    zt647g_private_t *p = zt647g(device);
    vqxs_gprs_device_t d{};
    bool registered;
    {
        vqxs_device_guard lock(device);
        registered = p->registered != 0;
        d = p->descriptor;
    }
    if (!registered) {
        int rc = vqxs_gprs_register(&d);
        if (rc != 0) return vqxs_device_comm_error(device, rc);
        vqxs_device_guard lock(device);
        p->registered = 1;
    }
    uint8_t frame[VQXS_GPRS_READ_SIZE];
    uint32_t length = 0;
    int32_t arrival = 0;
    bool fresh = false, have_data = false, show_hex = false;
    int32_t last = 0;
    {
        vqxs_device_guard lock(device);
        if (p->pending) {
            fresh = true;
            p->pending = 0;
            length = p->frame_length;
            arrival = p->frame_time;
            std::memcpy(frame, p->frame, length);
            const int64_t now = int64_t(sys_time_now());
            if (p->last_hex_time == 0 || now - p->last_hex_time >= zt647g_hex_period_s) {
                p->last_hex_time = now;
                show_hex = true;
            }
        }
        have_data = p->have_data != 0;
        last = p->last_frame_time;
        const int64_t now = int64_t(sys_time_now());
        if (p->refused != 0 && now - p->last_refused_line >= zt647g_hex_period_s) {
            vqxs_log(SYS_LOG_WARNING, "ZT647GPRS (%s): %u frames from senders outside its networks refused",
                     device->name, unsigned(p->refused));
            p->refused = 0;
            p->last_refused_line = now;
        }
    }
    if (!fresh) {
        if (!have_data) return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_ESTABLISHING, nullptr);
        if (int64_t(sys_time_now()) - last > int64_t(p->silence_s))
            return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_TIMEOUT, nullptr);
        return 0;
    }
    if (show_hex) {
        char hex[3 * VQXS_GPRS_READ_SIZE + 1];
        vqxs_log(SYS_LOG_DEBUG, "ZT647GPRS (%s): frame %s", device->name,
                 vqxs_gprs_hex(frame, length, hex, sizeof hex));
    }
    vqxs_zt647gprs_data_t record{};
    if (vqxs_zt647gprs_frame_decode(frame, length, arrival, &record) != 0)
        return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_DATA_ERROR, nullptr);
    {
        vqxs_device_guard lock(device);
        p->record = record;
        p->have_data = 1;
        p->last_frame_time = arrival;
    }
    vqxs_device_set_comm_time(device, arrival, false);
    *read = true;
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &record);
}

const vqxs_device_class_ops_t zt647gprs_device_class = {
    .keyword = "ZT647GPRS",
    .private_size = sizeof(zt647g_private_t),
    .data_size = VQXS_ZT647GPRS_RECORD_SIZE,
    .data_serializer = vqxs_zt647gprs_data_serialize,
    .data_flat = true,
    .configure = zt647g_configure,
    .poll = zt647g_poll,
    .stop = zt647g_stop,
    .comm_stop = zt647g_stop,
};

} // namespace

int zt647gprs_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&zt647gprs_device_class, device, code, arg);
}
