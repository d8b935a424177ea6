#include "viv2udo/viv2udo_driver.h"

#include <cstdio>
#include <cstring>

#include "common/byteorder.h"
#include "common/comm/comm.h"
#include "common/comm/serial.h"
#include "common/log.h"
#include "common/sys/time.h"

namespace {

constexpr uint32_t viv2udo_timeout_extra_ms = 10000;
constexpr char viv2udo_proxy_prefix[] = "gprs_viv2udo_proxy:";

viv2udo_driver_ctx_t *viv2udo_ctx(void *context) {
    return static_cast<viv2udo_driver_ctx_t *>(context);
}

void viv2udo_restart(viv2udo_driver_ctx_t *c) {
    if (c->channel != nullptr)
        comm_device_control(c->channel, COMM_CTL_MODEM_RESTART, VIV2UDO_IDENTITY_SIZE,
                            c->modem.identity);
}

void viv2udo_unregister(viv2udo_driver_ctx_t *c) {
    if (c->registered && c->channel != nullptr)
        comm_device_control(c->channel, COMM_CTL_MODEM_REMOVE, VIV2UDO_IDENTITY_SIZE,
                            c->modem.identity);
    c->registered = false;
}

int viv2udo_open(void *context, const dev_driver_open_t *open) {
    viv2udo_driver_ctx_t *c = viv2udo_ctx(context);
    if (c == nullptr || open == nullptr || open->comm == nullptr || open->param == nullptr)
        return SYS_E_INTERNAL;
    const auto *p = static_cast<const viv2udo_open_param_t *>(open->param);
    c->channel = open->comm;
    c->mode = p->mode;
    c->open_time = sys_time_now();
    memcpy(c->auth, p->auth, sizeof c->auth);
    {
        std::lock_guard<std::mutex> g(c->modem.mutex);
        memcpy(c->modem.identity, p->auth, VIV2UDO_IDENTITY_SIZE);
        memcpy(c->modem.password, p->auth + 32, VIV2UDO_PASSWORD_SIZE);
        c->modem.password[VIV2UDO_PASSWORD_SIZE] = '\0';
        c->modem.extra = p->extra;
        c->modem.starts_hour.clear();
        c->modem.starts_day.clear();
        c->modem.last_traffic = sys_tick_sec();
    }
    // The block holds the password: only the identity goes to the trace.
    char name[VIV2UDO_NAME_SIZE + 1] = {};
    memcpy(name, p->auth, VIV2UDO_NAME_SIZE);
    sys_log_debug(nullptr, "viv2udo", "open auth param: %s:%u (mode %u)", name,
              unsigned(vqx::get_be16(p->auth + VIV2UDO_NAME_SIZE)), unsigned(p->mode));
    comm_device_set_open_handler(c->channel, viv2udo_open_hook, c);
    int rc = comm_device_control(c->channel, COMM_CTL_MODEM_ADD, sizeof c->modem, &c->modem);
    if (rc == 0) c->registered = true;
    return rc;
}

int viv2udo_close(void *context) {
    viv2udo_driver_ctx_t *c = viv2udo_ctx(context);
    if (c == nullptr) return 0;
    // The channel must not keep a record that ends with this context.
    viv2udo_unregister(c);
    std::lock_guard<std::mutex> g(c->modem.mutex);
    c->modem.starts_hour.clear();
    c->modem.starts_day.clear();
    return 0;
}

// The context ends: the channel must not keep its record.
int viv2udo_fini(void *context) {
    viv2udo_driver_ctx_t *c = viv2udo_ctx(context);
    if (c != nullptr) viv2udo_unregister(c);
    return 0;
}

void viv2udo_status(viv2udo_driver_ctx_t *c, uint8_t *out) {
    viv2udo_modem_t &m = c->modem;
    uint64_t now = sys_tick_sec();
    std::lock_guard<std::mutex> g(m.mutex);
    while (!m.starts_hour.empty() && now - m.starts_hour.front() > 3600) m.starts_hour.pop_front();
    while (!m.starts_day.empty() && now - m.starts_day.front() > 86400) m.starts_day.pop_front();
    memcpy(out, c->auth, 16);
    uint16_t number = uint16_t(c->auth[14] * 256 + c->auth[15]);
    memcpy(out + 16, &number, 2);
    memcpy(out + 18, m.intro_id, 16);
    out[34] = 0;
    memcpy(out + 35, m.intro_version, 16);
    out[51] = 0;
    memcpy(out + 52, &m.intro_number, 2);
    out[54] = m.intro_received;
    memcpy(out + 56, &m.bytes_written, 4);
    memcpy(out + 60, &m.bytes_read, 4);
    memcpy(out + 64, &m.write_calls, 4);
    memcpy(out + 68, m.local_address, 64);
    memcpy(out + 132, m.remote_address, 64);
    uint32_t hour = uint32_t(m.starts_hour.size());
    uint32_t day = uint32_t(m.starts_day.size());
    memcpy(out + 196, &hour, 4);
    memcpy(out + 200, &day, 4);
    memcpy(out + 204, &c->open_time, 4);
    memcpy(out + 208, m.collision, 4);
    memcpy(out + 212, m.collision + 4, 4);
    out[216] = c->stored_present;
    memcpy(out + 220, &c->stored.baud, 4);
    out[224] = uint8_t(c->stored.data_bits);
    out[225] = uint8_t(c->stored.parity);
    out[226] = uint8_t(c->stored.stop_bits);
    out[227] = c->mode;
    out[228] = c->mode != 0 ? m.proxy_open : 0;
}

int viv2udo_request_restart(viv2udo_driver_ctx_t *c) {
    viv2udo_restart(c);
    return 0;
}

int viv2udo_request_status(viv2udo_driver_ctx_t *c, viv2udo_status_t &status) {
    viv2udo_status(c, status.bytes);
    return 0;
}

int viv2udo_request_last_traffic(viv2udo_driver_ctx_t *c, uint32_t &time) {
    std::lock_guard<std::mutex> g(c->modem.mutex);
    time = uint32_t(c->modem.last_traffic);
    return 0;
}

int viv2udo_request_authenticated(viv2udo_driver_ctx_t *c, uint8_t &authenticated) {
    authenticated = c->modem.authenticated.load();
    return 0;
}

int viv2udo_request_collisions(viv2udo_driver_ctx_t *c, viv2udo_collisions_t &block) {
    std::lock_guard<std::mutex> g(c->modem.mutex);
    memcpy(block.bytes, c->modem.collision, VIV2UDO_COLLISION_SIZE);
    return 0;
}

int viv2udo_request_clear_collisions(viv2udo_driver_ctx_t *c) {
    std::lock_guard<std::mutex> g(c->modem.mutex);
    memset(c->modem.collision, 0, VIV2UDO_COLLISION_SIZE);
    return 0;
}

using viv2udo_rows = dev_requests<viv2udo_driver_ctx_t>;
constexpr dev_request_row_t viv2udo_request_rows[] = {
    viv2udo_rows::row<viv2udo_restart_request, viv2udo_request_restart>(),
    viv2udo_rows::row<viv2udo_status_request, viv2udo_request_status>(),
    viv2udo_rows::row<viv2udo_last_traffic_request, viv2udo_request_last_traffic>(),
    viv2udo_rows::row<viv2udo_authenticated_request, viv2udo_request_authenticated>(),
    viv2udo_rows::row<viv2udo_collisions_request, viv2udo_request_collisions>(),
    viv2udo_rows::row<viv2udo_clear_collisions_request, viv2udo_request_clear_collisions>(),
};
constexpr dev_request_table_t viv2udo_requests = dev_request_table("viv2udo", viv2udo_request_rows);

int viv2udo_call(void *context, dev_driver_request_t *request) {
    viv2udo_driver_ctx_t *c = viv2udo_ctx(context);
    if (c == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&viv2udo_requests, c, request);
}

// ---- the sub-channel ---------------------------------------------------------------------

void viv2udo_store_settings(viv2udo_driver_ctx_t *c, const serial_settings_t &s) {
    std::lock_guard<std::mutex> g(c->modem.mutex);
    c->modem.serial = s;
    c->modem.serial_present = 1;
    c->stored = s;
    c->stored_present = 1;
}

int viv2udo_sub_detach(void *module, void *) {
    viv2udo_driver_ctx_t *c = viv2udo_ctx(module);
    if (c != nullptr) viv2udo_unregister(c);
    return 0;
}

int viv2udo_sub_open(void *module, void *, const char *text) {
    viv2udo_driver_ctx_t *c = viv2udo_ctx(module);
    if (c == nullptr || c->channel == nullptr) return SYS_E_INTERNAL;
    bool given = false;
    if (text != nullptr && strncmp(text, "UART1:", 6) == 0) {
        serial_settings_t s{};
        {
            std::lock_guard<std::mutex> g(c->modem.mutex);
            s = c->modem.serial_present ? c->modem.serial : serial_settings_t{9600, 3, 0, 0, 0};
        }
        if (text[6] != '\0' && serial_parse_settings(text + 6, &s) == 0) {
            viv2udo_store_settings(c, s);
            given = true;
        }
    }
    if (c->mode != 0)
        comm_device_control(c->channel, COMM_CTL_MODEM_ANNOUNCE, VIV2UDO_IDENTITY_SIZE,
                            c->modem.identity);
    else if (given)
        viv2udo_restart(c);
    return 0;
}

// Runs one transfer on the modem's connection (1237 without one) and then `after` with its
// result, both under the modem's mutex. In proxy mode the mutex is not held across the
// transfer: the proxy channel serialises its modems itself and takes the record's mutex from
// its receive thread while a read waits.
template <class F, class G> int viv2udo_transfer(viv2udo_driver_ctx_t *c, F &&transfer, G &&after) {
    std::unique_lock<std::mutex> g(c->modem.mutex);
    int rc;
    if (c->mode != 0) {
        uint16_t index = c->modem.proxy_index;
        comm_param param{COMM_PARAM_GATEWAY, &index};
        g.unlock();
        rc = transfer(c->channel, &param);
        g.lock();
    } else if (c->modem.data == nullptr) {
        rc = VIV2UDO_E_NO_CONNECTION;
    } else {
        rc = transfer(c->modem.data, nullptr);
    }
    after(rc);
    return rc;
}

uint32_t viv2udo_timeout(int32_t timeout_ms) {
    if (timeout_ms < 0) return COMM_TIMEOUT_INFINITE;
    return uint32_t(timeout_ms) + viv2udo_timeout_extra_ms;
}

bool viv2udo_connection_gone(int rc) { return rc == COMM_E_BROKEN || rc == COMM_E_PEER_CLOSED; }

int viv2udo_sub_read(void *module, void *, uint32_t *count, void *buffer, int32_t timeout_ms) {
    viv2udo_driver_ctx_t *c = viv2udo_ctx(module);
    if (c == nullptr || count == nullptr) return SYS_E_INTERNAL;
    int rc = viv2udo_transfer(
        c,
        [&](comm_device_t *dev, comm_param *param) {
            return comm_device_read_ex(dev, count, buffer, viv2udo_timeout(timeout_ms), param);
        },
        [&](int result) {
            if (result != 0) return;
            c->modem.bytes_read += *count;
            c->modem.last_traffic = sys_tick_sec();
        });
    if (rc != 0) {
        sys_log_debug(nullptr, "viv2udo", "tunnel read error <%d>", rc);
        if (rc == VIV2UDO_E_NO_CONNECTION) *count = 0;
        if (viv2udo_connection_gone(rc)) viv2udo_restart(c);
    }
    return rc;
}

int viv2udo_sub_write(void *module, void *, uint32_t *count, const void *buffer,
                      int32_t timeout_ms) {
    viv2udo_driver_ctx_t *c = viv2udo_ctx(module);
    if (c == nullptr || count == nullptr) return SYS_E_INTERNAL;
    int rc = viv2udo_transfer(
        c,
        [&](comm_device_t *dev, comm_param *param) {
            return comm_device_write_ex(dev, count, buffer, viv2udo_timeout(timeout_ms), param);
        },
        [&](int result) {
            if (result == VIV2UDO_E_NO_CONNECTION) *count = 0;
            if (result != 0) return;
            c->modem.bytes_written += *count;
            if (c->mode != 0) {
                ++c->modem.write_calls;
            } else if (c->modem.data != nullptr) {
                uint32_t sends = 0;
                comm_device_control(c->modem.data, COMM_CTL_SEND_COUNT, sizeof sends, &sends);
                c->modem.write_calls = c->modem.send_base + sends;
            }
        });
    if (viv2udo_connection_gone(rc)) viv2udo_restart(c);
    return rc;
}

int viv2udo_sub_flush(void *module, void *) {
    viv2udo_driver_ctx_t *c = viv2udo_ctx(module);
    if (c == nullptr) return SYS_E_INTERNAL;
    return viv2udo_transfer(
        c, [&](comm_device_t *dev, comm_param *param) { return comm_device_flush_ex(dev, param); },
        [](int) {});
}

int viv2udo_sub_control(void *module, void *, uint32_t code, uint32_t length, void *data) {
    viv2udo_driver_ctx_t *c = viv2udo_ctx(module);
    if (c == nullptr) return SYS_E_INTERNAL;
    switch (code) {
    case COMM_CTL_SERIAL_DEFAULTS:
    case COMM_CTL_SERIAL_APPLY: {
        serial_settings_t s{};
        int rc = serial_control_settings(length, data, &s);
        if (rc != 0) return rc;
        viv2udo_store_settings(c, s);
        return 0;
    }
    case COMM_CTL_SERIAL_GET: {
        if (data == nullptr || length < sizeof(serial_settings_t)) return SYS_ERROR_INVALID_PARAMETER;
        std::lock_guard<std::mutex> g(c->modem.mutex);
        if (c->stored_present) memcpy(data, &c->stored, sizeof(serial_settings_t));
        return 0;
    }
    case COMM_CTL_DTR_SET:
        return 0;
    case COMM_CTL_RTS_SET: {
        std::lock_guard<std::mutex> g(c->modem.mutex);
        c->modem.serial.flow = SERIAL_FLOW_RTSCTS;
        return 0;
    }
    default:
        return SYS_ERROR_NOT_SUPPORTED;
    }
}

const dev_subdriver_t viv2udo_channels[] = {{
    .prefix = nullptr,
    .context_size = 1,
    .detach = viv2udo_sub_detach,
    .open = viv2udo_sub_open,
    .read = viv2udo_sub_read,
    .write = viv2udo_sub_write,
    .flush = viv2udo_sub_flush,
    .control = viv2udo_sub_control,
}};

} // namespace

int viv2udo_open_hook(comm_device_t *channel, const char *path, void *user) {
    viv2udo_driver_ctx_t *c = viv2udo_ctx(user);
    if (c != nullptr && path != nullptr &&
        strncmp(path, viv2udo_proxy_prefix, sizeof viv2udo_proxy_prefix - 1) == 0) {
        // number (bytes 30-31 as stored), name (16-29), password (32-47), bytes 48-63.
        uint8_t login[VIV2UDO_LOGIN_SIZE];
        memcpy(login, c->auth + 30, 2);
        memcpy(login + 2, c->auth + 16, 14);
        memcpy(login + 16, c->auth + 32, 32);
        int rc = comm_device_control(channel, VIV2UDO_CTL_PROXY_LOGIN, sizeof login, login);
        memset(login, 0, sizeof login);
        if (rc != 0) return rc;
    }
    return comm_device_open(channel, path, 0);
}

extern const dev_driver_t viv2udo_driver = {
    VQX_CONTEXT(viv2udo_driver_ctx_t),
    .channel_count = 1,
    .channels = viv2udo_channels,
    .fini = viv2udo_fini,
    .open = viv2udo_open,
    .close = viv2udo_close,
    .call = viv2udo_call,
};
