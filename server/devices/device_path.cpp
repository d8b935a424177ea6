#include "devices/device_path.h"
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include "common/context.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "devices/device.h"
#include "devices/device_group.h"
#include "devices/device_manager.h"

namespace {

constexpr int devpath_e_no_path = COMM_E_NO_TRANSPORT; // 67
constexpr int devpath_e_not_ready = 1237;
constexpr int devpath_e_busy = 0x2000000a;
constexpr uint32_t devpath_group_opening = 5;
constexpr uint32_t devpath_device_unopened = 7;

std::mutex g_devpath_lock;
vqxs_device_path_lookup_t g_devpath_lookup = nullptr;
void *g_devpath_user = nullptr;

struct devpath_context {
    vqxs_device_path_parent_t parent{};
    const dev_subdriver_t *sub = nullptr;
    void *sub_ctx = nullptr;
    std::string text; // the sub-address after the prefix
    std::atomic<bool> open{false};
    std::atomic<bool> closing{false};
};

void devpath_state(const devpath_context *c, uint32_t *group, uint32_t *own) {
    *group = 0;
    *own = 0;
    if (c->parent.state != nullptr) c->parent.state(c->parent.user, group, own);
}

int devpath_create(void *ctx, const char *remainder) {
    auto *c = static_cast<devpath_context *>(ctx);
    const char *path = remainder != nullptr ? remainder : "";
    sys_log_debug(nullptr, "comm_device", "path %s", path);
    const char *slash = strchr(path, '/');
    std::string name = slash != nullptr ? std::string(path, size_t(slash - path)) : path;
    const char *rest = slash != nullptr ? slash + 1 : "";
    vqxs_device_path_parent_t parent{};
    {
        std::lock_guard<std::mutex> g(g_devpath_lock);
        if (g_devpath_lookup == nullptr || g_devpath_lookup(g_devpath_user, name.c_str(), &parent) != 0)
            return devpath_e_no_path;
    }
    if (parent.driver == nullptr || parent.driver->channel_count == 0 ||
        parent.driver->channels == nullptr)
        return devpath_e_no_path;
    const dev_subdriver_t *chosen = nullptr;
    for (uint32_t i = 0; i < parent.driver->channel_count; ++i) {
        const dev_subdriver_t &s = parent.driver->channels[i];
        if (s.prefix == nullptr || strncmp(rest, s.prefix, strlen(s.prefix)) == 0) {
            chosen = &s;
            break;
        }
    }
    if (chosen == nullptr) return devpath_e_no_path;
    void *sub_ctx = nullptr;
    if (chosen->context_size != 0 &&
        vqx_context_create(&sub_ctx, chosen->context_size, chosen->context_type) != 0)
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    c->text = rest + (chosen->prefix != nullptr ? strlen(chosen->prefix) : 0);
    if (chosen->attach != nullptr) {
        int r = chosen->attach(parent.driver_ctx, sub_ctx, c->text.c_str());
        if (r != 0) {
            vqx_context_destroy(&sub_ctx, chosen->context_type);
            return r;
        }
    }
    c->parent = parent;
    c->sub = chosen;
    c->sub_ctx = sub_ctx;
    return 0;
}

// The detach's result is the channel's: a module that could not let go of the sub-channel
// says so to the one destroying it.
int devpath_destroy(void *ctx) {
    auto *c = static_cast<devpath_context *>(ctx);
    int result = 0;
    if (c->sub != nullptr) {
        if (c->sub->detach != nullptr) result = c->sub->detach(c->parent.driver_ctx, c->sub_ctx);
        vqx_context_destroy(&c->sub_ctx, c->sub->context_type);
    }
    c->parent = {};
    c->sub = nullptr;
    c->open = false;
    c->closing = false;
    return result;
}

int devpath_lock(void *ctx) {
    auto *c = static_cast<devpath_context *>(ctx);
    if (c->sub == nullptr || c->sub->lock == nullptr) return 0;
    return c->sub->lock(c->parent.driver_ctx, c->sub_ctx);
}

int devpath_unlock(void *ctx) {
    auto *c = static_cast<devpath_context *>(ctx);
    if (c->sub == nullptr || c->sub->unlock == nullptr) return 0;
    return c->sub->unlock(c->parent.driver_ctx, c->sub_ctx);
}

int devpath_open(void *ctx, const char *) {
    auto *c = static_cast<devpath_context *>(ctx);
    if (c->sub == nullptr) return devpath_e_no_path;
    c->closing = false;
    uint32_t group = 0, own = 0;
    devpath_state(c, &group, &own);
    if (group == devpath_group_opening || (group == 0 && own == devpath_device_unopened))
        return devpath_e_not_ready;
    if (own != 0) return devpath_e_busy;
    if (c->sub->open != nullptr) {
        int r = c->sub->open(c->parent.driver_ctx, c->sub_ctx, c->text.c_str());
        if (r != 0) return r;
    }
    c->open = true;
    return 0;
}

int devpath_close(void *ctx) {
    auto *c = static_cast<devpath_context *>(ctx);
    c->closing = true;
    if (c->sub == nullptr || c->sub->close == nullptr) return 0;
    return c->sub->close(c->parent.driver_ctx, c->sub_ctx);
}

int devpath_abort(void *ctx) {
    auto *c = static_cast<devpath_context *>(ctx);
    c->closing = true;
    int r = 0;
    if (c->sub != nullptr && c->sub->abort != nullptr)
        r = c->sub->abort(c->parent.driver_ctx, c->sub_ctx);
    c->open = false;
    return r;
}

// 0 when the operation may go on, else its result.
int devpath_gate(devpath_context *c) {
    if (c->closing.load()) return COMM_E_CLOSING;
    if (c->sub == nullptr) return COMM_E_NOT_IMPLEMENTED;
    uint32_t group = 0, own = 0;
    devpath_state(c, &group, &own);
    if (own != 0) return COMM_E_ABORTED;
    return 0;
}

int32_t devpath_timeout(uint32_t timeout_ms) {
    return timeout_ms == COMM_TIMEOUT_INFINITE ? -1 : int32_t(timeout_ms & 0x7fffffff);
}

int devpath_read(void *ctx, uint32_t *length, void *buf, uint32_t timeout_ms, comm_param *) {
    auto *c = static_cast<devpath_context *>(ctx);
    int r = devpath_gate(c);
    if (r == 0 && c->sub->read == nullptr) r = COMM_E_NOT_IMPLEMENTED;
    if (r != 0) {
        *length = 0;
        return r;
    }
    return c->sub->read(c->parent.driver_ctx, c->sub_ctx, length, buf, devpath_timeout(timeout_ms));
}

int devpath_write(void *ctx, uint32_t *length, const void *buf, uint32_t timeout_ms,
                  comm_param *) {
    auto *c = static_cast<devpath_context *>(ctx);
    int r = devpath_gate(c);
    if (r == 0 && c->sub->write == nullptr) r = COMM_E_NOT_IMPLEMENTED;
    if (r != 0) {
        *length = 0;
        return r;
    }
    return c->sub->write(c->parent.driver_ctx, c->sub_ctx, length, buf,
                         devpath_timeout(timeout_ms));
}

int devpath_flush(void *ctx, comm_param *) {
    auto *c = static_cast<devpath_context *>(ctx);
    int r = devpath_gate(c);
    if (r != 0) return r;
    if (c->sub->flush == nullptr) return 0;
    return c->sub->flush(c->parent.driver_ctx, c->sub_ctx);
}

int devpath_control(void *ctx, uint32_t code, uint32_t length, void *buf) {
    auto *c = static_cast<devpath_context *>(ctx);
    if (c->closing.load()) return COMM_E_CLOSING;
    if (c->sub == nullptr || c->sub->control == nullptr) return COMM_E_NOT_IMPLEMENTED;
    return c->sub->control(c->parent.driver_ctx, c->sub_ctx, code, length, buf);
}

void devpath_manager_state(void *user, uint32_t *group, uint32_t *own) {
    auto *d = static_cast<vqxs::device *>(user);
    vqxs::device_comm_group *g = d->attached().group;
    *group = g != nullptr ? g->path_status() : 0;
    *own = d->status;
}

int devpath_manager_lookup(void *user, const char *name, vqxs_device_path_parent_t *out) {
    vqxs::device *d = static_cast<vqxs::device_manager *>(user)->find_device_by_name(name);
    if (d == nullptr) return 1;
    *out = {d->driver, d->driver_ctx, devpath_manager_state, d};
    return 0;
}

} // namespace

void vqxs_device_path_set_lookup(vqxs_device_path_lookup_t lookup, void *user) {
    std::lock_guard<std::mutex> g(g_devpath_lock);
    g_devpath_lookup = lookup;
    g_devpath_user = user;
}

void vqxs_device_path_use_manager(vqxs::device_manager *manager) {
    vqxs_device_path_set_lookup(manager != nullptr ? devpath_manager_lookup : nullptr, manager);
}

void vqxs_device_path_forget_manager(vqxs::device_manager *manager) {
    std::lock_guard<std::mutex> g(g_devpath_lock);
    if (g_devpath_lookup == devpath_manager_lookup && g_devpath_user == manager) {
        g_devpath_lookup = nullptr;
        g_devpath_user = nullptr;
    }
}

extern const comm_transport_t comm_transport_device = {
    .prefix = "device:",
    VQX_CONTEXT(devpath_context),
    .create = devpath_create,
    .destroy = devpath_destroy,
    .lock = devpath_lock,
    .unlock = devpath_unlock,
    .open = devpath_open,
    .close = devpath_close,
    .read_ex = devpath_read,
    .write_ex = devpath_write,
    .flush = devpath_flush,
    .control = devpath_control,
    .abort = devpath_abort,
};
