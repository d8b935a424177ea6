// The running engine's devices and variables as the engine tests look at them.
#pragma once

#include <cstdint>

#include "common/byteorder.h"
#include "core/server.h"
#include "core/site.h"
#include "core/vars.h"
#include "devices/device_manager.h"

namespace engine_test {

// The device numbered id of the engine's site; null while there is no site or no such device.
inline vqxs::device *site_device(vqxs::main &srv, uint32_t id) {
    vqxs::device_manager *m = srv.site() != nullptr ? srv.site()->device_manager() : nullptr;
    return m != nullptr ? m->find_device(id) : nullptr;
}

// Whether the variable `name` exists and is valid; its cell as a 32-bit word in *word then.
inline bool var_word(vqxs::main &srv, const char *name, uint32_t *word) {
    vqxs_vars_t *vars = srv.site()->vars();
    vqxs_var_lock(vars);
    vqxs_var_t *v = vqxs_var_find(vars, name);
    bool valid = v != nullptr && v->valid;
    if (valid) *word = vqx::get_le32(v->value);
    vqxs_var_unlock(vars);
    return valid;
}

// The same with the cell read as a signed 32-bit number.
inline bool var_value(vqxs::main &srv, const char *name, int32_t *value) {
    uint32_t word = 0;
    if (!var_word(srv, name, &word)) return false;
    *value = int32_t(word);
    return true;
}

} // namespace engine_test
