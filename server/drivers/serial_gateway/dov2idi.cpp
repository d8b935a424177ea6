// dev_dov2idi_driver: the serial-over-Ethernet converter's ports and identification (see
// dov2idi.h).
#include "serial_gateway/dov2idi.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/byteorder.h"
#include "common/comm/incoming.h"
#include "common/log.h"
#include "common/sys/error.h"

namespace {

dov2idi_ctx_t *dov2idi_context(void *ctx) {
    return static_cast<dov2idi_ctx_t *>(ctx);
}

dov2idi_port_t *dov2idi_port(void *sub) {
    return static_cast<dov2idi_port_t *>(sub);
}

bool dov2idi_starts(const char *text, const char *prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Runs instead of the transport's open of the gateway channel.
int dov2idi_open_handler(comm_device_t *dev, const char *path, void *user) {
    const dov2idi_ctx_t *c = static_cast<const dov2idi_ctx_t *>(user);
    char target[DOV2IDI_PATH_SIZE + 32];
    if (dov2idi_starts(path, "incoming:")) {
        // "incoming:" and a port number listens on every local address at that port.
        const int n = std::snprintf(target, sizeof target, "%s/%s", "incoming:", path + 9);
        if (n < 0 || static_cast<size_t>(n) >= sizeof target) return SYS_ERROR_BAD_NET_NAME;
        return comm_device_open(dev, target, 0);
    }
    if (c->model != DOV2IDI_MODEL_MOXA) return 0;
    if (!dov2idi_starts(path, "inet:")) return SYS_ERROR_BAD_NET_NAME;
    const int n =
        std::snprintf(target, sizeof target, "%s%s%s/%u", "inet:", "udp/", path + 5, DOV2IDI_MOXA_PORT);
    if (n < 0 || static_cast<size_t>(n) >= sizeof target) return SYS_ERROR_BAD_NET_NAME;
    return comm_device_open(dev, target, 0);
}

// One configuration query: the command c in a 6-byte request, an answer of n bytes that begins
// with c + 0x80 and carries n in its fourth byte.
int dov2idi_moxa_query(dov2idi_ctx_t *c, uint8_t command, uint8_t *answer, uint32_t n) {
    int last = 0;
    for (int attempt = 0; attempt < DOV2IDI_MOXA_ATTEMPTS; ++attempt) {
        const uint8_t request[6] = {command, 0x00, 0x00, 0x06, 0x00, 0x00};
        uint32_t count = sizeof request;
        last = comm_device_write(c->comm, &count, request, COMM_TIMEOUT_INFINITE);
        if (last != 0) continue;
        count = n;
        last = comm_device_read(c->comm, &count, answer, DOV2IDI_MOXA_TIMEOUT_MS);
        if (last != 0) continue;
        if (count == n && answer[0] == static_cast<uint8_t>(command + 0x80) && answer[3] == n) {
            c->ready = 1;
            return 0;
        }
    }
    c->ready = 0;
    sys_log_print(NULL, SYS_LOG_INFO, "dov2idi", "converter query 0x%02x not answered (%d)",
                  command, last);
    // Answers that only did not match are a data error, not a success.
    return last != 0 ? last : SYS_ERROR_INVALID_DATA;
}

int dov2idi_identify(dov2idi_ctx_t *c, dov2idi_info_t *info) {
    if (info == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    std::memset(info, 0, sizeof *info);
    info->model = c->model;
    if (dov2idi_starts(c->path, "incoming:")) {
        info->incoming = 1;
        uint8_t record[COMM_INCOMING_IDENTIFY_SIZE] = {};
        const int rc = comm_device_control(c->comm, COMM_CTL_IDENTIFY_CLIENT, sizeof record, record);
        if (rc != 0) {
            c->ready = 0;
            return rc;
        }
        if (record[64] != 1) {
            c->ready = 0;
            return SYS_ERROR_GEN_FAILURE;
        }
        std::memcpy(info->identity, record, sizeof info->identity);
        info->identity[sizeof info->identity - 1] = '\0';
        c->ready = 1;
        return 0;
    }
    if (c->model != DOV2IDI_MODEL_MOXA) return 0;
    uint8_t a[24] = {};
    uint8_t b[86] = {};
    int rc = dov2idi_moxa_query(c, 0x49, a, sizeof a);
    if (rc == 0) rc = dov2idi_moxa_query(c, 0x01, b, sizeof b);
    if (rc != 0) return rc;
    dov2idi_moxa_fill(info, a, b);
    return 0;
}

int dov2idi_abort_ports(dov2idi_ctx_t *c) {
    for (dov2idi_port_t *p : c->ports)
        if (!p->shared) (void)comm_device_control(&p->own, COMM_CTL_ABORT, 0, nullptr);
    return 0;
}

// ---- the ports ----

int dov2idi_port_attach(void *module, void *sub, const char *text) {
    dov2idi_ctx_t *c = dov2idi_context(module);
    dov2idi_port_t *p = dov2idi_port(sub);
    comm_device_init(&p->own);
    const int number = text != nullptr ? std::atoi(text) : 0;
    if (number < 1 || number > DOV2IDI_PORTS) return SYS_ERROR_BAD_NET_NAME;
    char port_text[17];
    std::memcpy(port_text, c->settings.ports[number - 1], 16);
    port_text[16] = '\0';
    if (port_text[0] == '\0') return SYS_ERROR_BAD_NET_NAME;
    p->number = static_cast<uint32_t>(number);
    if (dov2idi_starts(c->path, "incoming:")) {
        p->shared = 1;
    } else {
        const bool tcp = dov2idi_starts(port_text, "tcp:");
        if (!tcp && !dov2idi_starts(port_text, "udp:")) return SYS_ERROR_BAD_NET_NAME;
        const char *digits = port_text + 4;
        const size_t length = std::strlen(digits);
        if (length == 0 || length > 5 ||
            !std::all_of(digits, digits + length, [](char ch) { return std::isdigit(static_cast<unsigned char>(ch)); }))
            return SYS_ERROR_BAD_NET_NAME;
        const long port = std::atol(digits);
        if (port < 1 || port > 65535) return SYS_ERROR_BAD_NET_NAME;
        if (!dov2idi_starts(c->path, "inet:")) return SYS_ERROR_BAD_NET_NAME;
        p->tcp = tcp ? 1 : 0;
        if (tcp) p->tcp_port = static_cast<uint16_t>(port);
        const int written = std::snprintf(p->path, sizeof p->path, "%s%s%s/%s", "inet:",
                                          tcp ? "tcp/" : "udp/", c->path + 5, digits);
        if (written < 0 || static_cast<size_t>(written) >= sizeof p->path)
            return SYS_ERROR_BAD_NET_NAME;
        const int rc = comm_device_create(&p->own, p->path);
        if (rc != 0) return rc;
    }
    // Ports that share the gateway's "incoming:" channel are told apart by their number.
    if (p->shared) {
        const char *digits = port_text + 4;
        if (dov2idi_starts(port_text, "tcp:")) p->tcp_port = static_cast<uint16_t>(std::atoi(digits));
    }
    try {
        c->ports.push_back(p);
    } catch (...) {
        comm_device_destroy(&p->own);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    p->listed = 1;
    return 0;
}

int dov2idi_port_detach(void *module, void *sub) {
    dov2idi_ctx_t *c = dov2idi_context(module);
    dov2idi_port_t *p = dov2idi_port(sub);
    if (p->listed) c->ports.erase(std::remove(c->ports.begin(), c->ports.end(), p), c->ports.end());
    p->listed = 0;
    return comm_device_destroy(&p->own);
}

int dov2idi_port_open(void *module, void *sub, const char *) {
    dov2idi_port_t *p = dov2idi_port(sub);
    if (!dov2idi_context(module)->ready) return SYS_ERROR_FILE_NOT_FOUND;
    if (p->shared) return 0;
    int rc = comm_device_open(&p->own, nullptr, 0);
    if (rc != 0 || !p->tcp) return rc;
    uint8_t on = 1;
    rc = comm_device_control(&p->own, COMM_CTL_KEEPALIVE, 1, &on);
    if (rc == 0) rc = comm_device_control(&p->own, COMM_CTL_NODELAY, 1, &on);
    if (rc != 0) comm_device_close(&p->own);
    return rc;
}

int dov2idi_port_close(void *, void *sub) {
    dov2idi_port_t *p = dov2idi_port(sub);
    return p->shared ? 0 : comm_device_close(&p->own);
}

int dov2idi_port_abort(void *, void *sub) {
    dov2idi_port_t *p = dov2idi_port(sub);
    return p->shared ? 0 : comm_device_abort(&p->own);
}

uint32_t dov2idi_timeout(int32_t timeout_ms, uint32_t extra) {
    if (timeout_ms < 0) return COMM_TIMEOUT_INFINITE;
    return static_cast<uint32_t>(timeout_ms) + extra;
}

int dov2idi_port_read(void *module, void *sub, uint32_t *count, void *buffer, int32_t timeout_ms) {
    dov2idi_port_t *p = dov2idi_port(sub);
    if (!p->shared)
        return comm_device_read(&p->own, count, buffer, dov2idi_timeout(timeout_ms, 0));
    comm_param param{COMM_PARAM_GATEWAY, &p->tcp_port};
    return comm_device_read_ex(dov2idi_context(module)->comm, count, buffer,
                               dov2idi_timeout(timeout_ms, DOV2IDI_SHARED_EXTRA_MS), &param);
}

int dov2idi_port_write(void *module, void *sub, uint32_t *count, const void *buffer,
                       int32_t timeout_ms) {
    dov2idi_port_t *p = dov2idi_port(sub);
    if (!p->shared)
        return comm_device_write(&p->own, count, buffer, dov2idi_timeout(timeout_ms, 0));
    comm_param param{COMM_PARAM_GATEWAY, &p->tcp_port};
    return comm_device_write_ex(dov2idi_context(module)->comm, count, buffer,
                                dov2idi_timeout(timeout_ms, 0), &param);
}

int dov2idi_port_flush(void *module, void *sub) {
    dov2idi_port_t *p = dov2idi_port(sub);
    if (!p->shared) return comm_device_flush(&p->own);
    comm_param param{COMM_PARAM_GATEWAY, &p->tcp_port};
    return comm_device_flush_ex(dov2idi_context(module)->comm, &param);
}

const dev_subdriver_t dov2idi_channels[] = {{
    VQX_CONTEXT(dov2idi_port_t),
    .attach = dov2idi_port_attach,
    .detach = dov2idi_port_detach,
    .open = dov2idi_port_open,
    .close = dov2idi_port_close,
    .read = dov2idi_port_read,
    .write = dov2idi_port_write,
    .flush = dov2idi_port_flush,
    .abort = dov2idi_port_abort,
}};

} // namespace

void dov2idi_moxa_fill(dov2idi_info_t *info, const uint8_t *a, const uint8_t *b) {
    char model[32];
    const int length =
        std::snprintf(model, sizeof model, "MOXA NPORT DE-%x", unsigned(vqx::get_le16(a + 10)));
    std::memset(info->moxa_model, 0, sizeof info->moxa_model);
    std::memcpy(info->moxa_model, model,
                std::min(static_cast<size_t>(length), sizeof info->moxa_model));
    info->moxa_value = vqx::get_le16(a + 12);
    std::memcpy(info->moxa_bytes, a + 18, 4);
    std::memcpy(info->moxa_bytes + 4, a + 22, 2);
    info->moxa_byte1 = b[24];
    info->moxa_byte2 = b[25];
    size_t name = 30;
    while (name > 0 && (b[28 + name - 1] == ' ' || b[28 + name - 1] == '\0')) --name;
    std::memset(info->moxa_name, 0, sizeof info->moxa_name);
    std::memcpy(info->moxa_name, b + 28, name);
    info->moxa_field1 = vqx::get_le32(b + 74);
    info->moxa_field2 = vqx::get_le32(b + 78);
    const uint32_t third = vqx::get_le32(b + 82);
    info->moxa_field3 = third == 0xFFFFFFFFu ? 0 : third;
}

int dov2idi_open(void *ctx, const dev_driver_open_t *open) {
    dov2idi_ctx_t *c = dov2idi_context(ctx);
    if (open == nullptr || open->comm == nullptr || open->path == nullptr || open->param == nullptr)
        return SYS_ERROR_INVALID_PARAMETER;
    if (std::strlen(open->path) >= sizeof c->path) return SYS_ERROR_BAD_NET_NAME;
    c->comm = open->comm;
    std::snprintf(c->path, sizeof c->path, "%s", open->path);
    std::memcpy(&c->settings, open->param, sizeof c->settings);
    c->model = c->settings.model;
    c->ports.clear();
    c->ready = 0;
    return comm_device_set_open_handler(c->comm, dov2idi_open_handler, c);
}

int dov2idi_close(void *ctx) {
    dov2idi_ctx_t *c = dov2idi_context(ctx);
    for (dov2idi_port_t *p : c->ports) p->listed = 0;
    c->ports.clear();
    return 0;
}

int dov2idi_request_abort(dov2idi_ctx_t *c) { return dov2idi_abort_ports(c); }

int dov2idi_request_identify(dov2idi_ctx_t *c, dov2idi_info_t &info) {
    if (c->comm == nullptr) return SYS_ERROR_INVALID_STATE;
    return dov2idi_identify(c, &info);
}

using dov2idi_rows = dev_requests<dov2idi_ctx_t>;
constexpr dev_request_row_t dov2idi_request_rows[] = {
    dov2idi_rows::row<dov2idi_abort_request, dov2idi_request_abort>(),
    dov2idi_rows::row<dov2idi_identify_request, dov2idi_request_identify>(),
};
constexpr dev_request_table_t dov2idi_requests = dev_request_table("dov2idi", dov2idi_request_rows);

int dov2idi_call(void *ctx, dev_driver_request_t *r) {
    return dev_request_call(&dov2idi_requests, dov2idi_context(ctx), r);
}

const dev_driver_t dev_dov2idi_driver = {
    VQX_CONTEXT(dov2idi_ctx_t),
    .channel_count = 1,
    .channels = dov2idi_channels,
    .open = dov2idi_open,
    .close = dov2idi_close,
    .call = dov2idi_call,
};
