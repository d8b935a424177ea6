// dev_i7188e_driver: the I7188E serial server's configuration protocol and its "COM" ports
// (see i7188e.h).
#include "serial_gateway/i7188e.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/log.h"
#include "common/sys/error.h"

namespace {

constexpr char i7188e_test_text[] = "1234567890";
constexpr size_t i7188e_text_max = 40;
constexpr size_t i7188e_settings_max = 79;

i7188e_ctx_t *i7188e_context(void *ctx) {
    return static_cast<i7188e_ctx_t *>(ctx);
}

int i7188e_send(i7188e_ctx_t *c, unsigned command, const std::string &args) {
    char head[8];
    std::snprintf(head, sizeof head, "%02u", command % 100);
    const std::string line = head + args + "\n";
    uint32_t count = static_cast<uint32_t>(line.size());
    return comm_device_write(c->comm, &count, line.data(), c->timeout_ms);
}

// Reads bytes until `end` was read (kept) or `max` bytes came without it (13).
int i7188e_read_until(i7188e_ctx_t *c, char end, size_t max, std::string *out) {
    out->clear();
    while (out->size() < max) {
        char b = 0;
        uint32_t count = 1;
        const int rc = comm_device_read(c->comm, &count, &b, c->timeout_ms);
        if (rc != 0) return rc;
        if (count == 0) return SYS_ERROR_TIMEOUT;
        *out += b;
        if (b == end) return 0;
    }
    return SYS_ERROR_INVALID_DATA;
}

int i7188e_read_exact(i7188e_ctx_t *c, size_t length, std::string *out) {
    out->clear();
    while (out->size() < length) {
        char b = 0;
        uint32_t count = 1;
        const int rc = comm_device_read(c->comm, &count, &b, c->timeout_ms);
        if (rc != 0) return rc;
        if (count == 0) return SYS_ERROR_TIMEOUT;
        *out += b;
    }
    return 0;
}

int i7188e_expect_ok(i7188e_ctx_t *c) {
    std::string answer;
    const int rc = i7188e_read_exact(c, 2, &answer);
    if (rc != 0) return rc;
    return answer == "OK" ? 0 : SYS_ERROR_INVALID_DATA;
}

int i7188e_test(i7188e_ctx_t *c) {
    c->ready = 0;
    int rc = i7188e_send(c, 11, i7188e_test_text);
    std::string answer;
    if (rc == 0) rc = i7188e_read_exact(c, sizeof i7188e_test_text - 1, &answer);
    if (rc == 0 && answer != i7188e_test_text) rc = SYS_ERROR_INVALID_DATA;
    // The ports may be opened once the module answered its test.
    if (rc == 0) c->ready = 1;
    return rc;
}

int i7188e_info(i7188e_ctx_t *c, uint8_t *out) {
    if (out == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    std::memset(out, 0, I7188E_INFO_SIZE);
    std::string text;
    int rc = i7188e_send(c, 1, "");
    if (rc == 0) rc = i7188e_read_until(c, ']', i7188e_text_max, &text);
    if (rc != 0) return rc;
    std::memcpy(out + I7188E_INFO_TEXT1, text.data(), text.size());
    rc = i7188e_send(c, 10, "");
    if (rc == 0) rc = i7188e_read_exact(c, 6, &text);
    if (rc != 0) return rc;
    std::memcpy(out + I7188E_INFO_BYTES, text.data(), 6);
    rc = i7188e_send(c, 22, "");
    if (rc == 0) rc = i7188e_read_until(c, ')', i7188e_text_max, &text);
    if (rc != 0) return rc;
    std::memcpy(out + I7188E_INFO_TEXT2, text.data(), text.size());
    return 0;
}

bool i7188e_port_valid(uint32_t port) {
    return port >= 1 && port <= 4;
}

int i7188e_read_port(i7188e_ctx_t *c, const uint32_t *port, serial_settings_t *out) {
    if (port == nullptr || out == nullptr || !i7188e_port_valid(*port))
        return SYS_ERROR_INVALID_PARAMETER;
    int rc = i7188e_send(c, 16, std::to_string(*port));
    // Baud rate, data bits, parity and stop bits: through the third comma, then one character.
    std::string answer;
    for (int comma = 0; rc == 0 && comma < 3; ++comma) {
        std::string part;
        rc = i7188e_read_until(c, ',', i7188e_settings_max - answer.size(), &part);
        answer += part;
    }
    std::string last;
    if (rc == 0) rc = i7188e_read_exact(c, 1, &last);
    if (rc != 0) return rc;
    answer += last;
    unsigned long baud = 0;
    char bits = 0, parity = 0, stop = 0;
    if (std::sscanf(answer.c_str(), "%lu,%c,%c,%c", &baud, &bits, &parity, &stop) != 4)
        return SYS_ERROR_INVALID_DATA;
    if (bits < '5' || bits > '8' || baud > 0xFFFFFFFFul) return SYS_ERROR_INVALID_DATA;
    const char *parities = "NEO";
    const char *p = std::strchr(parities, parity);
    if (parity == '\0' || p == nullptr) return SYS_ERROR_INVALID_DATA;
    if (stop != '1' && stop != '2') return SYS_ERROR_INVALID_DATA;
    out->baud = static_cast<uint32_t>(baud);
    out->data_bits = static_cast<uint32_t>(bits - '5');
    out->parity = static_cast<uint32_t>(p - parities);
    out->stop_bits = stop == '2' ? SERIAL_STOP_TWO : SERIAL_STOP_ONE;
    return 0;
}

int i7188e_write_port(i7188e_ctx_t *c, uint32_t port, const serial_settings_t &s,
                      unsigned baud_command, unsigned frame_command) {
    if (!i7188e_port_valid(port) || s.data_bits > SERIAL_DATA_BITS_8 ||
        s.parity > SERIAL_PARITY_ODD || s.stop_bits > SERIAL_STOP_TWO)
        return SYS_ERROR_INVALID_PARAMETER;
    char args[32];
    std::snprintf(args, sizeof args, "%u%lu", port, static_cast<unsigned long>(s.baud));
    int rc = i7188e_send(c, baud_command, args);
    if (rc == 0) rc = i7188e_expect_ok(c);
    if (rc != 0) return rc;
    std::snprintf(args, sizeof args, "%u%c%c%c", port, static_cast<char>('5' + s.data_bits),
                  "NEO"[s.parity], s.stop_bits == SERIAL_STOP_TWO ? '2' : '1');
    rc = i7188e_send(c, frame_command, args);
    if (rc == 0) rc = i7188e_expect_ok(c);
    return rc;
}

int i7188e_port_option(i7188e_ctx_t *c, const i7188e_port_option_t *option) {
    if (option == nullptr || !i7188e_port_valid(option->port)) return SYS_ERROR_INVALID_PARAMETER;
    char args[16];
    std::snprintf(args, sizeof args, "%u%c", option->port, option->option ? '1' : '0');
    int rc = i7188e_send(c, 5, args);
    if (rc == 0) rc = i7188e_expect_ok(c);
    return rc;
}

int i7188e_ethernet(i7188e_ctx_t *c, uint8_t *out) {
    if (out == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    std::string answer;
    int rc = i7188e_send(c, 21, "");
    if (rc == 0) rc = i7188e_read_exact(c, 17, &answer);
    if (rc != 0) return rc;
    unsigned v[6];
    int used = 0;
    if (std::sscanf(answer.c_str(), "%02x:%02x:%02x:%02x:%02x:%02x%n", &v[0], &v[1], &v[2], &v[3],
                    &v[4], &v[5], &used) != 6 ||
        used != 17)
        return SYS_ERROR_INVALID_DATA;
    for (int i = 0; i < 6; ++i) out[i] = static_cast<uint8_t>(v[i]);
    return 0;
}

// ---- sub-channel "COM" ----

i7188e_port_t *i7188e_sub(void *sub) {
    return static_cast<i7188e_port_t *>(sub);
}

int i7188e_com_attach(void *module, void *sub, const char *text) {
    i7188e_port_t *p = i7188e_sub(sub);
    comm_device_init(&p->data);
    const int port = text != nullptr ? std::atoi(text) : 0;
    if (port < 1 || port > 4) return SYS_ERROR_BAD_NET_NAME;
    p->port = static_cast<uint32_t>(port);
    const int length = std::snprintf(p->path, sizeof p->path, "%s/%u",
                                     i7188e_context(module)->path, I7188E_CONFIG_PORT + p->port);
    if (length < 0 || static_cast<size_t>(length) >= sizeof p->path) return SYS_ERROR_BAD_NET_NAME;
    return comm_device_create(&p->data, p->path);
}

int i7188e_com_detach(void *, void *sub) {
    return comm_device_destroy(&i7188e_sub(sub)->data);
}

int i7188e_com_open(void *module, void *sub, const char *) {
    if (!i7188e_context(module)->ready) return SYS_ERROR_FILE_NOT_FOUND;
    return comm_device_open(&i7188e_sub(sub)->data, nullptr, 0);
}

int i7188e_com_close(void *, void *sub) {
    return comm_device_close(&i7188e_sub(sub)->data);
}

int i7188e_com_abort(void *, void *sub) {
    return comm_device_abort(&i7188e_sub(sub)->data);
}

int i7188e_com_read(void *, void *sub, uint32_t *count, void *buffer, int32_t timeout_ms) {
    return comm_device_read(&i7188e_sub(sub)->data, count, buffer, static_cast<uint32_t>(timeout_ms));
}

int i7188e_com_write(void *, void *sub, uint32_t *count, const void *buffer, int32_t timeout_ms) {
    return comm_device_write(&i7188e_sub(sub)->data, count, buffer,
                             static_cast<uint32_t>(timeout_ms));
}

int i7188e_com_flush(void *, void *sub) {
    return comm_device_flush(&i7188e_sub(sub)->data);
}

// Serial settings given to a port go to the module; every other code is accepted silently.
int i7188e_com_control(void *module, void *sub, uint32_t code, uint32_t length, void *data) {
    if (code != COMM_CTL_SERIAL_APPLY) return 0;
    if (data == nullptr || length < sizeof(serial_settings_t)) return SYS_ERROR_INVALID_PARAMETER;
    serial_settings_t settings;
    std::memcpy(&settings, data, sizeof settings);
    return i7188e_write_port(i7188e_context(module), i7188e_sub(sub)->port, settings, 2, 3);
}

int i7188e_open_handler(comm_device_t *dev, const char *, void *user) {
    if (dev->open) return 0;
    char config[I7188E_PATH_SIZE + 8];
    std::snprintf(config, sizeof config, "%s/%u", static_cast<i7188e_ctx_t *>(user)->path,
                  I7188E_CONFIG_PORT);
    return comm_device_open(dev, config, 0);
}

const dev_subdriver_t i7188e_channels[] = {{
    .prefix = "COM",
    VQX_CONTEXT(i7188e_port_t),
    .attach = i7188e_com_attach,
    .detach = i7188e_com_detach,
    .open = i7188e_com_open,
    .close = i7188e_com_close,
    .read = i7188e_com_read,
    .write = i7188e_com_write,
    .flush = i7188e_com_flush,
    .control = i7188e_com_control,
    .abort = i7188e_com_abort,
}};

} // namespace

int i7188e_open(void *ctx, const dev_driver_open_t *open) {
    i7188e_ctx_t *c = i7188e_context(ctx);
    if (open == nullptr || open->comm == nullptr || open->path == nullptr)
        return SYS_ERROR_INVALID_PARAMETER;
    if (std::strlen(open->path) + 7 > sizeof c->path) return SYS_ERROR_BAD_NET_NAME;
    c->comm = open->comm;
    std::snprintf(c->path, sizeof c->path, "%s", open->path);
    c->ready = 0;
    c->timeout_ms = I7188E_TIMEOUT_MS;
    // Every open of the device's channel goes to the configuration port, and an open of the
    // already opened channel (the comm group's, after this one) is no failure.
    comm_device_set_open_handler(c->comm, i7188e_open_handler, c);
    return comm_device_open(c->comm, c->path, 0);
}

namespace {

int i7188e_info_read(i7188e_ctx_t *c, i7188e_info_t &out) {
    return i7188e_info(c, out.bytes);
}

int i7188e_port_read(i7188e_ctx_t *c, const uint32_t &port, serial_settings_t &out) {
    return i7188e_read_port(c, &port, &out);
}

// The settings now (commands 2 and 3) and at power-on (commands 6 and 7).
int i7188e_port_write(i7188e_ctx_t *c, const i7188e_port_settings_t &p) {
    return i7188e_write_port(c, p.port, p.settings, 2, 3);
}

int i7188e_power_on_write(i7188e_ctx_t *c, const i7188e_port_settings_t &p) {
    return i7188e_write_port(c, p.port, p.settings, 6, 7);
}

int i7188e_option(i7188e_ctx_t *c, const i7188e_port_option_t &option) {
    return i7188e_port_option(c, &option);
}

int i7188e_mac(i7188e_ctx_t *c, i7188e_mac_t &out) {
    return i7188e_ethernet(c, out.bytes);
}

using i7188e_rows = dev_requests<i7188e_ctx_t>;
constexpr dev_request_row_t i7188e_request_rows[] = {
    i7188e_rows::row<i7188e_test_request, i7188e_test>(),
    i7188e_rows::row<i7188e_info_request, i7188e_info_read>(),
    i7188e_rows::row<i7188e_read_port_request, i7188e_port_read>(),
    i7188e_rows::row<i7188e_write_port_request, i7188e_port_write>(),
    i7188e_rows::row<i7188e_power_on_request, i7188e_power_on_write>(),
    i7188e_rows::row<i7188e_option_request, i7188e_option>(),
    i7188e_rows::row<i7188e_ethernet_request, i7188e_mac>(),
};
constexpr dev_request_table_t i7188e_requests = dev_request_table("i7188e", i7188e_request_rows);

} // namespace

int i7188e_call(void *ctx, dev_driver_request_t *r) {
    i7188e_ctx_t *c = i7188e_context(ctx);
    if (r == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (c->comm == nullptr) return SYS_ERROR_INVALID_STATE;
    return dev_request_call(&i7188e_requests, c, r);
}

const dev_driver_t dev_i7188e_driver = {
    VQX_CONTEXT(i7188e_ctx_t),
    .channel_count = 1,
    .channels = i7188e_channels,
    .open = i7188e_open,
    .call = i7188e_call,
};
