// Context blocks of the table-driven parts: the private state that the channel layer keeps for
// each channel of a transport row, and the device framework for each device of a driver.
//
// A row names the C++ type of its context once, with VQX_CONTEXT(T) among its designated
// initializers; the owner of the block makes and ends it with vqx_context_create and
// vqx_context_destroy, which construct the object in a zeroed block and destroy it before the
// block is freed. A context may therefore hold strings, containers and atomics; the row's
// create/init operation then finds a constructed object and only does what can fail. A row
// without a type (a plain context_size) gets a zeroed block and nothing else.
//
// No locks: a block belongs to one channel or device, made and ended by its owner.
#pragma once

#include <cstddef>
#include <new>

#include "common/sys/error.h"

typedef struct vqx_context_type_t {
    size_t size;                   // bytes of the object; a row's context_size equals it
    int (*construct)(void *block); // on a zeroed block: 0, or the code of what it threw
    void (*destruct)(void *block);
} vqx_context_type_t;

// Allocates a zeroed block of size bytes (*context NULL for size 0) and, with a type, constructs
// the object in it. 8 when memory runs out, the constructor's code when it throws, 0x20000002
// when the type's size is not size; on any failure nothing stays allocated and *context is NULL.
int vqx_context_create(void **context, size_t size, const vqx_context_type_t *type);
// Destroys the object (with a type), frees the block and sets *context to NULL; a NULL context
// is left alone.
void vqx_context_destroy(void **context, const vqx_context_type_t *type);

namespace vqx {

template <class T> int construct_context(void *block) noexcept {
    static_assert(alignof(T) <= alignof(std::max_align_t), "a context block is malloc-aligned");
    try {
        ::new (block) T();
        return 0;
    } catch (...) {
        return sys_exception_code();
    }
}

template <class T> void destruct_context(void *block) noexcept {
    static_cast<T *>(block)->~T();
}

template <class T>
inline constexpr vqx_context_type_t context_type = {sizeof(T), &construct_context<T>,
                                                    &destruct_context<T>};

} // namespace vqx

// The two fields of a row (comm_transport_t, dev_driver_t) that describe a context of type T.
#define VQX_CONTEXT(T) .context_size = sizeof(T), .context_type = &vqx::context_type<T>
