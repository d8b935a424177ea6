#include "core/device_var_ops.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/status.h"
#include "core/vars.h"

namespace {

int device_var_ops_set(vqxs_vars_t *vars, void **slot, uint32_t owner, const char *path,
                       const char *description, uint16_t kind, const char *info, const void *value,
                       bool valid) {
    // An empty slot is filled with the variable made or found for path.
    return vqxs_var_set(vars, reinterpret_cast<vqxs_var_t **>(slot), owner, path, description, kind,
                        info, value, valid, VQXS_VAR_KIND_DEVICE);
}

int device_var_ops_set_value(vqxs_vars_t *vars, const char *path, const void *value, bool valid) {
    return vqxs_var_set_value(vars, nullptr, path, value, valid);
}

int device_var_ops_set_group(vqxs_vars_t *vars, void *var, const char *path, const char *group,
                             uint16_t position) {
    return vqxs_var_set_device_input(vars, static_cast<vqxs_var_t *>(var), path, int16_t(position),
                                     group, nullptr, -1);
}

int device_var_ops_modify(vqxs_vars_t *vars, const char *path, const char *device,
                          const void *context, uint32_t size) {
    return vqxs_var_modify(vars, vqxs_var_find(vars, path), device, context, size);
}

int device_var_ops_store(vqxs_vars_t *vars, void *var, const char *info, const void *value,
                         bool valid) {
    // The variable exists: owner, name, description and kind are only a new one's.
    auto *v = static_cast<vqxs_var_t *>(var);
    return vqxs_var_set(vars, &v, 0, nullptr, nullptr, 0, info, value, valid,
                        VQXS_VAR_KIND_DEVICE);
}

bool device_var_ops_holds(const void *var, const char *device, const char *name) {
    const std::string &held = static_cast<const vqxs_var_t *>(var)->name;
    const size_t d = std::strlen(device);
    return held.size() > d && held.compare(0, d, device) == 0 && held[d] == '/' &&
           held.compare(d + 1, std::string::npos, name) == 0;
}

const vqxs_device_var_ops_t g_device_var_ops = {
    device_var_ops_set,
    device_var_ops_set_value,
    device_var_ops_set_group,
    device_var_ops_modify,
    device_var_ops_store,
    device_var_ops_holds,
};

} // namespace

const vqxs_device_var_ops_t *vqxs_device_var_ops_engine(void) {
    return &g_device_var_ops;
}

int vqxs_device_var_read_engine(void *ctx, const char *name, bool locked,
                                vqxs_device_var_reading_t *out) {
    auto *vars = static_cast<vqxs_vars_t *>(ctx);
    if (vars == nullptr || name == nullptr || out == nullptr) return VQXS_E_INTERNAL;
    *out = vqxs_device_var_reading_t{};
    if (!locked) vqxs_var_lock(vars);
    const vqxs_var_t *var = vqxs_var_find(vars, name);
    if (var != nullptr) {
        out->valid = var->valid ? 1 : 0;
        std::memcpy(out->value, var->value, sizeof out->value);
        out->value_size = var->value_size;
        std::snprintf(out->info, sizeof out->info, "%s", var->info.c_str());
    }
    if (!locked) vqxs_var_unlock(vars);
    return var != nullptr ? 0 : VQXS_E_UNKNOWN;
}
