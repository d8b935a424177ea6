// The test's side of the appliance-library stand-in: the same loaded library the driver uses
// (dlopen of one file gives one handle), through its extra functions memmert_shim_*.
#pragma once

#include <dlfcn.h>

namespace vqx_test {

struct memmert_shim {
    void *handle = nullptr;
    const char *(*log)(void) = nullptr;
    void (*reset)(void) = nullptr;
    void (*value)(const char *, const char *) = nullptr;
    void (*create)(const char *) = nullptr;
    explicit memmert_shim(const char *path) {
        handle = dlopen(path, RTLD_NOW);
        if (handle == nullptr) return;
        log = reinterpret_cast<const char *(*)(void)>(dlsym(handle, "memmert_shim_log"));
        reset = reinterpret_cast<void (*)(void)>(dlsym(handle, "memmert_shim_reset"));
        value = reinterpret_cast<void (*)(const char *, const char *)>(
            dlsym(handle, "memmert_shim_value"));
        create = reinterpret_cast<void (*)(const char *)>(dlsym(handle, "memmert_shim_create"));
    }
    ~memmert_shim() {
        if (handle != nullptr) dlclose(handle);
    }
    memmert_shim(const memmert_shim &) = delete;
    memmert_shim &operator=(const memmert_shim &) = delete;
    bool ok() const { return log && reset && value && create; }
};

} // namespace vqx_test
