#include "common/driver_object.h"

#include "common/sys/error.h"

int driver_object_create(void **context, const dev_driver_t *driver) {
    if (driver == nullptr || context == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    int rc = vqx_context_create(context, driver->context_size, driver->context_type);
    if (rc != 0) return rc;
    return driver->init != nullptr ? driver->init(*context) : 0;
}

int driver_object_destroy(void **context, const dev_driver_t *driver) {
    if (driver == nullptr || context == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // A driver with a context size whose context is missing was never made (or already ended):
    // its fini would work on nothing, so there is nothing to end.
    if (*context == nullptr && driver->context_size != 0) return 0;
    // fini still sees the context; it is ended whatever fini answers.
    int result = driver->fini != nullptr ? driver->fini(*context) : 0;
    vqx_context_destroy(context, driver->context_type);
    return result;
}
