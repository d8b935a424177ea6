// The "serial:" transport over the serial ports of serial_port.h.
#include "common/comm/serial.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "common/sys/error.h"

namespace {

// The text answered to the address controls 2 and 3: a serial line has no address.
const char k_address_text[] = "serial";

serial_context_t *serial_ctx_of(void *ctx) { return static_cast<serial_context_t *>(ctx); }

bool all_digits(const std::string &s) {
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

int serial_create(void *ctx, const char *) {
    sys_com_init(&serial_ctx_of(ctx)->port);
    return 0;
}

int serial_destroy(void *ctx) {
    serial_context_t *c = serial_ctx_of(ctx);
    sys_com_close(&c->port);
    return 0;
}

int serial_open(void *ctx, const char *remainder) {
    serial_context_t *c = serial_ctx_of(ctx);
    const char *colon = strchr(remainder, ':');
    size_t name_len = colon ? size_t(colon - remainder) : strlen(remainder);
    if (name_len == 0 || name_len > SERIAL_PORT_NAME_MAX) return SYS_ERROR_FILE_NOT_FOUND;
    std::string name(remainder, name_len);

    int rc = sys_com_open(&c->port, name.c_str());
    if (rc != 0) return rc;
    serial_settings_t s;
    if (c->defaults_stored) {
        s = c->defaults;
    } else {
        rc = sys_com_get_settings(&c->port, &s);
        if (rc != 0) {
            sys_com_close(&c->port);
            return rc;
        }
    }
    if (colon && serial_parse_settings(colon + 1, &s) != 0) {
        sys_com_close(&c->port);
        return SYS_ERROR_BAD_NET_NAME;
    }
    rc = sys_com_set_settings(&c->port, &s);
    if (rc != 0) {
        sys_com_close(&c->port);
        return rc;
    }
    return 0;
}

int serial_close(void *ctx) { return sys_com_close(&serial_ctx_of(ctx)->port); }

// A server on a serial line talks to the one peer on the channel itself, which its owner has
// opened already.
int serial_server_open(void *, const char *, int *accepted) {
    if (accepted) *accepted = 0;
    return 0;
}

int serial_server_close(void *ctx) { return sys_com_close(&serial_ctx_of(ctx)->port); }

int serial_read(void *ctx, uint32_t *length, void *buf, uint32_t timeout_ms, comm_param *) {
    int rc = sys_com_read(&serial_ctx_of(ctx)->port, length, buf, timeout_ms);
    if (rc != 0) *length = 0;
    return rc;
}

int serial_write(void *ctx, uint32_t *length, const void *buf, uint32_t timeout_ms,
                 comm_param *) {
    int rc = sys_com_write(&serial_ctx_of(ctx)->port, *length, buf, timeout_ms);
    if (rc != 0) *length = 0;
    return rc;
}

int serial_flush(void *ctx, comm_param *) {
    serial_context_t *c = serial_ctx_of(ctx);
    int rc = sys_com_purge_output(&c->port);
    int rc2 = sys_com_purge_input(&c->port);
    return rc != 0 ? rc : rc2;
}

int serial_control(void *ctx, uint32_t code, uint32_t length, void *buf) {
    serial_context_t *c = serial_ctx_of(ctx);
    switch (code) {
    case COMM_CTL_LOCAL_ADDRESS:
    case COMM_CTL_REMOTE_ADDRESS: {
        if (!buf || length == 0) return SYS_ERROR_INVALID_PARAMETER;
        size_t n = std::min<size_t>(length - 1, sizeof k_address_text - 1);
        memcpy(buf, k_address_text, n);
        static_cast<char *>(buf)[n] = '\0';
        return 0;
    }
    case COMM_CTL_SERIAL_DEFAULTS:
        return serial_control_defaults(length, buf, &c->defaults, &c->defaults_stored);
    case COMM_CTL_SERIAL_APPLY: {
        serial_settings_t s;
        int rc = serial_control_settings(length, buf, &s);
        return rc != 0 ? rc : sys_com_set_settings(&c->port, &s);
    }
    case COMM_CTL_SERIAL_GET: {
        if (!buf || length < sizeof(serial_settings_t)) return SYS_ERROR_INVALID_PARAMETER;
        serial_settings_t s;
        int rc = sys_com_get_settings(&c->port, &s);
        if (rc == 0) memcpy(buf, &s, sizeof s);
        return rc;
    }
    case COMM_CTL_DTR_CLEAR: return sys_com_lines(&c->port, SYS_COM_DTR_CLEAR, 0, nullptr);
    case COMM_CTL_DTR_SET: return sys_com_lines(&c->port, SYS_COM_DTR_SET, 0, nullptr);
    case COMM_CTL_RTS_CLEAR: return sys_com_lines(&c->port, SYS_COM_RTS_CLEAR, 0, nullptr);
    case COMM_CTL_RTS_SET: return sys_com_lines(&c->port, SYS_COM_RTS_SET, 0, nullptr);
    default: return SYS_ERROR_INVALID_PARAMETER;
    }
}

} // namespace

int serial_parse_settings(const char *text, serial_settings_t *settings) {
    if (!text || !settings) return SYS_ERROR_INVALID_PARAMETER;
    serial_settings_t s = *settings;
    const char *p = text;
    for (int part = 0; *p != '\0' || part == 0; part++) {
        if (part >= 5) return SYS_ERROR_BAD_NET_NAME;
        const char *end = strchr(p, '/');
        size_t len = end ? size_t(end - p) : strlen(p);
        // Each part keeps at most 9 characters.
        std::string v(p, std::min<size_t>(len, 9));
        p = end ? end + 1 : p + len;
        if (v.empty()) {
            if (!end) break;
            continue;
        }
        switch (part) {
        case 0:
            if (!all_digits(v)) return SYS_ERROR_BAD_NET_NAME;
            s.baud = uint32_t(std::stoul(v));
            break;
        case 1:
            if (v.size() != 1 || v[0] < '5' || v[0] > '8') return SYS_ERROR_BAD_NET_NAME;
            s.data_bits = uint32_t(v[0] - '5');
            break;
        case 2:
            if (v.size() != 1) return SYS_ERROR_BAD_NET_NAME;
            switch (std::tolower(static_cast<unsigned char>(v[0]))) {
            case 'n': s.parity = SERIAL_PARITY_NONE; break;
            case 'e': s.parity = SERIAL_PARITY_EVEN; break;
            case 'o': s.parity = SERIAL_PARITY_ODD; break;
            default: return SYS_ERROR_BAD_NET_NAME;
            }
            break;
        case 3:
            if (v == "1")
                s.stop_bits = SERIAL_STOP_ONE;
            else if (v == "2")
                s.stop_bits = SERIAL_STOP_TWO;
            else
                return SYS_ERROR_BAD_NET_NAME;
            break;
        default:
            if (strcasecmp(v.c_str(), "n") == 0 || strcasecmp(v.c_str(), "none") == 0)
                s.flow = SERIAL_FLOW_NONE;
            else if (strcasecmp(v.c_str(), "rtscts") == 0)
                s.flow = SERIAL_FLOW_RTSCTS;
            else
                return SYS_ERROR_BAD_NET_NAME;
            break;
        }
        if (!end) break;
    }
    *settings = s;
    return 0;
}

int serial_control_settings(uint32_t length, const void *buf, serial_settings_t *settings) {
    if (!buf || length < sizeof(serial_settings_t)) return SYS_ERROR_INVALID_PARAMETER;
    memcpy(settings, buf, sizeof *settings);
    return 0;
}

int serial_control_defaults(uint32_t length, const void *buf, serial_settings_t *defaults,
                            uint8_t *stored) {
    serial_settings_t s;
    int rc = serial_control_settings(length, buf, &s);
    if (rc == 0 && !*stored) {
        *defaults = s;
        *stored = 1;
    }
    return rc;
}

extern const comm_transport_t comm_transport_serial = {
    .prefix = "serial:",
    VQX_CONTEXT(serial_context_t),
    .create = serial_create,
    .destroy = serial_destroy,
    .open = serial_open,
    .close = serial_close,
    .server_open = serial_server_open,
    .server_close = serial_server_close,
    .read_ex = serial_read,
    .write_ex = serial_write,
    .flush = serial_flush,
    .control = serial_control,
};
