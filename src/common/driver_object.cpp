#include "common/driver_object.h"

#include <cstdlib>

#include "common/sys/error.h"

int driver_object_create(void **context, const dev_driver_t *driver) {
    if (driver == nullptr || context == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    *context = nullptr;
    if (driver->context_size != 0) {
        *context = std::calloc(1, driver->context_size);
        if (*context == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return driver->init != nullptr ? driver->init(*context) : 0;
}

int driver_object_destroy(void **context, const dev_driver_t *driver) {
    if (driver == nullptr || context == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // A driver with a context size whose context is missing was never made (or already ended):
    // its fini would work on nothing, so there is nothing to end.
    if (*context == nullptr && driver->context_size != 0) return 0;
    // fini still sees the context; it is freed whatever fini answers.
    int result = driver->fini != nullptr ? driver->fini(*context) : 0;
    std::free(*context);
    *context = nullptr;
    return result;
}
