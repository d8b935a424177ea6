#include "ztmod/module_channels.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/comm/serial_port.h"
#include "common/sys/error.h"
#include "common/sys/time.h"

int ztmod_module_init(ztmod_module_t *m) {
    sys_mutex_clear(&m->mutex);
    return sys_mutex_init(&m->mutex);
}

void ztmod_module_fini(ztmod_module_t *m) { sys_mutex_destroy(&m->mutex); }

int ztmod_sub_number(const char *text, uint32_t first, uint32_t last, uint32_t *number) {
    // Digits only: no sign, blanks or trailing text ("3x" names no input).
    if (text == nullptr || *text == '\0' || strlen(text) > 9) return ZTMOD_E_BAD_NAME;
    for (const char *p = text; *p != '\0'; ++p)
        if (*p < '0' || *p > '9') return ZTMOD_E_BAD_NAME;
    const unsigned long n = strtoul(text, nullptr, 10);
    if (n < first || n > last) return ZTMOD_E_BAD_NAME;
    *number = uint32_t(n);
    return 0;
}

int ztmod_gateway_attach(ztmod_gateway_sub_t *s, const char *text, uint32_t inputs) {
    s->position = -1;
    s->present = 0;
    if (inputs == 0) return 0;
    uint32_t n = 0;
    const int rc = ztmod_sub_number(text, 1, inputs, &n);
    if (rc != 0) return rc;
    s->index = int32_t(n - 1);
    return 0;
}

int ztmod_gateway_read(ztmod_module_t *m, ztmod_gateway_sub_t *s, uint32_t *count, void *buffer,
                       ztmod_reading_fn reading) {
    if (count == nullptr || *count != 1) return ZTMOD_E_BAD_ARGUMENT;
    if (s->position < 0) {
        s->present = 0;
        int rc = sys_mutex_lock(&m->mutex);
        if (rc != 0) return rc;
        k480_data_t r;
        if (m->readings_valid && reading(m, s->index, &r) && r.kind != K480_KIND_NONE) {
            const size_t n = k480_data_to_frame(&r, s->frame);
            if (n > 0 && n <= K480_FRAME_MAX) {
                s->present = 1;
                s->position = 0;
            }
        }
        rc = sys_mutex_unlock(&m->mutex);
        if (rc != 0) return rc;
    }
    if (!s->present) {
        s->position = -1;
        sys_sleep(ZTMOD_FRAME_PAUSE_MS);
        return ZTMOD_E_TIMEOUT;
    }
    if (s->position == 0) sys_sleep(ZTMOD_FRAME_PAUSE_MS);
    const uint8_t b = s->frame[s->position];
    *static_cast<uint8_t *>(buffer) = b;
    if (b == K480_CR || s->position + 1 >= K480_FRAME_MAX) s->position = -1;
    else ++s->position;
    return 0;
}

int ztmod_port_attach(ztmod_module_t *m, ztmod_port_sub_t *s, const char *text, const char *proto) {
    if (strncmp(m->path, "inet:", 5) != 0) return ZTMOD_E_BAD_NAME;
    uint32_t n = 0;
    int rc = ztmod_sub_number(text, 1, 2, &n);
    if (rc != 0) return rc;
    s->index = int32_t(n - 1);
    s->settings_given = 0;
    const int len = snprintf(s->path, sizeof s->path, "inet:%s%s/%u", proto, m->path + 5,
                             unsigned(1000 + n));
    if (len < 0 || size_t(len) >= sizeof s->path) return ZTMOD_E_BAD_NAME;
    rc = comm_device_create(&s->channel, s->path);
    if (rc != 0) return rc;
    rc = sys_mutex_lock(&m->mutex);
    if (rc == 0) {
        try {
            m->ports.push_back(s);
        } catch (...) {
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        const int u = sys_mutex_unlock(&m->mutex);
        if (rc == 0) rc = u;
    }
    if (rc != 0) comm_device_destroy(&s->channel);
    return rc;
}

int ztmod_port_detach(ztmod_module_t *m, ztmod_port_sub_t *s) {
    if (sys_mutex_lock(&m->mutex) == 0) {
        m->ports.erase(std::remove(m->ports.begin(), m->ports.end(), s), m->ports.end());
        sys_mutex_unlock(&m->mutex);
    }
    comm_device_destroy(&s->channel);
    return 0;
}

int ztmod_port_open(ztmod_module_t *m, ztmod_port_sub_t *s) {
    if (!m->identified.load()) return ZTMOD_E_NOT_FOUND;
    return comm_device_open(&s->channel, s->path, 0);
}

int ztmod_port_send_settings(comm_device_t *channel, const ztmod_port_sub_t *s) {
    constexpr uint32_t wait_ms = 5000;
    uint8_t on = 1;
    int rc = comm_device_control(channel, COMM_CTL_KEEPALIVE, 1, &on);
    if (rc == 0) rc = comm_device_control(channel, COMM_CTL_NODELAY, 1, &on);
    if (rc == 0) {
        const uint8_t format = s->settings_given ? s->format : 0;
        const uint16_t divisor = s->settings_given ? s->divisor : ztmod_baud_divisor(9600);
        const uint8_t out[3] = {format, uint8_t(divisor >> 8), uint8_t(divisor)};
        uint32_t n = sizeof out;
        rc = comm_device_write(channel, &n, out, wait_ms);
        if (rc == 0 && n != sizeof out) rc = ZTMOD_E_TIMEOUT;
    }
    if (rc == 0) {
        // The two bytes may come in two pieces: a read that ends its wait with a piece goes on
        // for the rest.
        uint8_t ack[2] = {0, 0};
        uint32_t got = 0;
        while (rc == 0 && got < sizeof ack) {
            uint32_t n = uint32_t(sizeof ack) - got;
            const int r = comm_device_read(channel, &n, ack + got, wait_ms);
            got += n;
            if (r != 0 && !(r == ZTMOD_E_TIMEOUT && n > 0)) rc = r;
            else if (n == 0) rc = ZTMOD_E_TIMEOUT;
        }
        if (rc == 0 && (ack[0] != '\r' || ack[1] != '\n')) rc = SYS_ERROR_INVALID_DATA;
    }
    if (rc != 0) comm_device_close(channel);
    return rc;
}

uint16_t ztmod_baud_divisor(uint32_t baud) { return uint16_t((3125000 / baud + 1) / 2); }

int ztmod_port_settings(ztmod_port_sub_t *s, uint32_t length, const void *data) {
    if (data == nullptr || length < sizeof(serial_settings_t)) return ZTMOD_E_BAD_ARGUMENT;
    serial_settings_t set;
    std::memcpy(&set, data, sizeof set);
    if (set.data_bits != SERIAL_DATA_BITS_8 || set.stop_bits != SERIAL_STOP_ONE || set.baud == 0)
        return ZTMOD_E_BAD_ARGUMENT;
    uint8_t format;
    switch (set.parity) {
    case SERIAL_PARITY_NONE: format = 0; break;
    case SERIAL_PARITY_EVEN: format = ZTMOD_FORMAT_EVEN; break;
    case SERIAL_PARITY_ODD: format = ZTMOD_FORMAT_ODD; break;
    default: return ZTMOD_E_BAD_ARGUMENT;
    }
    s->format = format;
    s->divisor = ztmod_baud_divisor(set.baud);
    s->settings_given = 1;
    return 0;
}

namespace {
comm_device_t *ztmod_port_channel(void *sub) {
    return &static_cast<ztmod_port_sub_t *>(sub)->channel;
}
uint32_t ztmod_port_wait(int32_t timeout_ms) {
    return timeout_ms < 0 ? COMM_TIMEOUT_INFINITE : uint32_t(timeout_ms);
}
} // namespace

int ztmod_port_row_close(void *, void *sub) { return comm_device_close(ztmod_port_channel(sub)); }
int ztmod_port_row_abort(void *, void *sub) { return comm_device_abort(ztmod_port_channel(sub)); }
int ztmod_port_row_flush(void *, void *sub) { return comm_device_flush(ztmod_port_channel(sub)); }
int ztmod_port_row_read(void *, void *sub, uint32_t *count, void *buffer, int32_t timeout_ms) {
    return comm_device_read(ztmod_port_channel(sub), count, buffer, ztmod_port_wait(timeout_ms));
}
int ztmod_port_row_write(void *, void *sub, uint32_t *count, const void *buffer,
                         int32_t timeout_ms) {
    return comm_device_write(ztmod_port_channel(sub), count, buffer, ztmod_port_wait(timeout_ms));
}
