// Sub-channels of the ZTDM9 modules: an input's value ("IN-n"), the K480 sensor on an input
// presented as a K480 bus device ("K480-n"), and a serial port of the module as a transparent
// byte channel ("PORT-n"). Other devices reach them through "device:<module>/<prefix><n>".
#include <cstdlib>
#include <cstring>

#include "common/sys/error.h"
#include "common/sys/time.h"
#include "ztdp/ztdm9.h"
#include "ztdp/ztdm9_k480.h"

namespace {

// Sub-context of "IN-" and "K480-" (72 bytes).
struct ztdm9_input_sub {
    int32_t index;
    int32_t position; // next frame byte; -1 = no frame loaded
    uint8_t present;
    uint8_t frame[63];
};
static_assert(sizeof(ztdm9_input_sub) == 72, "input sub-channel context");

// Sub-context of "PORT-" (8 bytes).
struct ztdm9_port_sub {
    int32_t index;
    int32_t open;
};

constexpr uint32_t ztdm9_frame_pause_ms = 500;

int ztdm9_sub_number(const char *text, uint32_t limit, int32_t *index) {
    if (!text || !*text) return ZTDM9_E_BAD_NAME;
    char *end = nullptr;
    unsigned long n = strtoul(text, &end, 10);
    if (*end != 0 || n == 0 || n > limit) return ZTDM9_E_BAD_NAME;
    *index = int32_t(n - 1);
    return 0;
}

int ztdm9_in_open(void *module, void *sub, const char *text) {
    auto *ctx = static_cast<ztdm9_ctx_t *>(module);
    auto *s = static_cast<ztdm9_input_sub *>(sub);
    int rc = ztdm9_sub_number(text, ctx->model->inputs, &s->index);
    s->position = -1;
    s->present = 0;
    return rc;
}

int ztdm9_in_read(void *module, void *sub, uint32_t *count, void *buffer, int32_t) {
    auto *ctx = static_cast<ztdm9_ctx_t *>(module);
    auto *s = static_cast<ztdm9_input_sub *>(sub);
    if (!count || (*count != 4 && *count != 8)) return ZTDM9_E_BAD_ARGUMENT;
    std::lock_guard<std::mutex> guard(ctx->values_lock);
    if (!ctx->values_valid) return ZTDM9_E_TIMEOUT;
    const ztdm9_value_t &v = ctx->values.slots[s->index];
    if (!v.valid) return ZTDM9_E_DATA;
    uint32_t words[2] = {uint32_t(v.main), 0};
    if (v.type == 32) words[0] = v.counter[0], words[1] = v.counter[1];
    else if (v.type == 14) words[1] = uint32_t(int32_t(v.pair[1]));
    std::memcpy(buffer, words, *count);
    return 0;
}

int ztdm9_k480_read(void *module, void *sub, uint32_t *count, void *buffer, int32_t) {
    auto *ctx = static_cast<ztdm9_ctx_t *>(module);
    auto *s = static_cast<ztdm9_input_sub *>(sub);
    if (!count || *count != 1) return ZTDM9_E_BAD_ARGUMENT;
    if (s->position < 0) {
        s->present = 0;
        std::lock_guard<std::mutex> guard(ctx->values_lock);
        const ztdm9_value_t &v = ctx->values.slots[s->index];
        k480_data_t reading;
        if (ctx->values_valid && v.valid && v.type == 2 &&
            ztdm9_sensor_to_k480(&v.sensor, &reading) == 0 && reading.kind >= K480_KIND_FIRST) {
            size_t n = k480_data_to_frame(&reading, s->frame);
            if (n > 0 && n <= sizeof s->frame) {
                s->present = 1;
                s->position = 0;
            }
        }
    }
    if (!s->present) {
        s->position = -1;
        sys_sleep(ztdm9_frame_pause_ms);
        return ZTDM9_E_TIMEOUT;
    }
    if (s->position == 0) sys_sleep(ztdm9_frame_pause_ms);
    uint8_t b = s->frame[s->position];
    *static_cast<uint8_t *>(buffer) = b;
    if (b == K480_CR || s->position + 1 >= int32_t(sizeof s->frame)) s->position = -1;
    else s->position++;
    return 0;
}

int ztdm9_port_attach(void *module, void *sub, const char *text) {
    auto *ctx = static_cast<ztdm9_ctx_t *>(module);
    auto *s = static_cast<ztdm9_port_sub *>(sub);
    int rc = ztdm9_sub_number(text, ctx->model->ports, &s->index);
    if (rc == 0) s->open = 1;
    return rc;
}
int ztdm9_port_detach(void *, void *sub) {
    static_cast<ztdm9_port_sub *>(sub)->open = 0;
    return 0;
}
int ztdm9_port_state(void *module, void *, const char *) {
    return static_cast<ztdm9_ctx_t *>(module)->info_valid ? 0 : SYS_ERROR_FILE_NOT_FOUND;
}
int ztdm9_port_idle(void *, void *) { return 0; }
int ztdm9_port_read(void *module, void *sub, uint32_t *count, void *buffer, int32_t timeout_ms) {
    auto *ctx = static_cast<ztdm9_ctx_t *>(module);
    return ztdp_subchannel_read(ctx->conn, uint32_t(static_cast<ztdm9_port_sub *>(sub)->index),
                                buffer, count, timeout_ms < 0 ? 0xFFFFFFFFu : uint32_t(timeout_ms));
}
int ztdm9_port_write(void *module, void *sub, uint32_t *count, const void *buffer,
                     int32_t timeout_ms) {
    auto *ctx = static_cast<ztdm9_ctx_t *>(module);
    return ztdp_subchannel_write(ctx->conn, uint32_t(static_cast<ztdm9_port_sub *>(sub)->index),
                                 buffer, *count, timeout_ms < 0 ? 0 : uint32_t(timeout_ms));
}
int ztdm9_port_flush(void *module, void *sub) {
    auto *ctx = static_cast<ztdm9_ctx_t *>(module);
    return ztdp_subchannel_reset(ctx->conn, uint32_t(static_cast<ztdm9_port_sub *>(sub)->index));
}

} // namespace

// The eleven operations in table order: attach reads the number, detach, open answers
// whether the module is identified (2 until then), close and abort have nothing to do.
const dev_subdriver_t ztdm9_channels[3] = {
    {.prefix = "IN-", .context_size = 72, .attach = ztdm9_in_open, .read = ztdm9_in_read},
    {.prefix = "K480-", .context_size = 72, .attach = ztdm9_in_open, .read = ztdm9_k480_read},
    {.prefix = "PORT-",
     .context_size = 8,
     .attach = ztdm9_port_attach,
     .detach = ztdm9_port_detach,
     .open = ztdm9_port_state,
     .close = ztdm9_port_idle,
     .read = ztdm9_port_read,
     .write = ztdm9_port_write,
     .flush = ztdm9_port_flush,
     .abort = ztdm9_port_idle},
};
