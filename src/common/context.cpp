#include "common/context.h"

#include <cstdlib>

int vqx_context_create(void **context, size_t size, const vqx_context_type_t *type) {
    if (context == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    *context = nullptr;
    if (type != nullptr && type->size != size) return SYS_E_INTERNAL;
    if (size == 0) return 0;
    void *block = std::calloc(1, size);
    if (block == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    if (type != nullptr) {
        int rc = type->construct(block);
        if (rc != 0) {
            std::free(block);
            return rc;
        }
    }
    *context = block;
    return 0;
}

void vqx_context_destroy(void **context, const vqx_context_type_t *type) {
    if (context == nullptr || *context == nullptr) return;
    if (type != nullptr) type->destruct(*context);
    std::free(*context);
    *context = nullptr;
}
