#include "common/fifo.h"

#include <cstdlib>
#include <cstring>

#include "common/log.h"
#include "common/sys/error.h"

namespace {

constexpr uint32_t k_length_size = 4;

uint8_t *slot_at(object_fifo_t *fifo, uint32_t index) {
    return fifo->ring + static_cast<size_t>(index) * (k_length_size + fifo->item_size);
}

uint32_t read_length(const uint8_t *p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

void write_length(uint8_t *p, uint32_t v) {
    std::memcpy(p, &v, sizeof(v));
}

// Stores a record into the slot at the write index; the caller holds the lock and has checked
// that a slot is free.
void ring_push(object_fifo_t *fifo, const void *data, uint32_t length) {
    uint8_t *slot = slot_at(fifo, fifo->write_index);
    write_length(slot, length);
    if (data && length) std::memcpy(slot + k_length_size, data, length);
    fifo->used++;
    fifo->write_index = (fifo->write_index + 1) % fifo->slots;
}

// Result of a timed semaphore wait in the fifo's terms.
int wait_semaphore(sys_semaphore_t *s, uint32_t timeout_ms) {
    int signalled = 0;
    int rc = sys_semaphore_wait_with_timeout(s, timeout_ms, &signalled);
    if (rc) return rc;
    return signalled ? 0 : SYS_ERROR_TIMEOUT;
}

} // namespace

void object_fifo_init(object_fifo_t *fifo) {
    if (!fifo) return;
    fifo->item_size = 0;
    fifo->slots = 0;
    fifo->used = 0;
    fifo->write_index = 0;
    fifo->read_index = 0;
    fifo->ring = nullptr;
    fifo->extendable = 0;
    fifo->overflow = nullptr;
    fifo->queued = 0;
    sys_mutex_clear(&fifo->lock);
    sys_semaphore_init(&fifo->free_slots);
    sys_semaphore_init(&fifo->items);
}

int object_fifo_create(object_fifo_t *fifo, uint32_t item_size, uint32_t slots, int extendable) {
    if (!fifo) return SYS_ERROR_INVALID_PARAMETER;
    object_fifo_init(fifo);
    // A ring without slots would have no position to advance modulo.
    if (slots == 0 || item_size > 0xFFFFFFFFu - k_length_size) return SYS_ERROR_INVALID_PARAMETER;
    size_t slot_size = static_cast<size_t>(k_length_size) + item_size;
    if (slot_size != 0 && slots > SIZE_MAX / slot_size) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    fifo->ring = static_cast<uint8_t *>(std::calloc(slots, slot_size));
    if (!fifo->ring) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    int rc = 0;
    if (extendable) {
        fifo->overflow = static_cast<list_t *>(std::malloc(sizeof(list_t)));
        if (!fifo->overflow) {
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
        } else {
            list_init(fifo->overflow, true);
        }
    }
    if (!rc) rc = sys_mutex_init(&fifo->lock);
    if (!rc && !extendable) rc = sys_semaphore_create(&fifo->free_slots, slots, nullptr);
    if (!rc) rc = sys_semaphore_create(&fifo->items, 0, nullptr);
    if (rc) {
        object_fifo_destroy(fifo);
        return rc;
    }
    fifo->item_size = item_size;
    fifo->slots = slots;
    fifo->extendable = extendable ? 1 : 0;
    return 0;
}

void object_fifo_destroy(object_fifo_t *fifo) {
    if (!fifo) return;
    if (fifo->overflow) {
        list_destroy(fifo->overflow);
        std::free(fifo->overflow);
    }
    std::free(fifo->ring);
    sys_semaphore_destroy(&fifo->free_slots);
    sys_semaphore_destroy(&fifo->items);
    sys_mutex_destroy(&fifo->lock);
    object_fifo_init(fifo);
}

namespace {

// Stores a record once a slot is free (or in the overflow list); announce: posts the items
// semaphore, else the caller announces it later.
int fifo_store(object_fifo_t *fifo, const void *data, uint32_t length, uint32_t timeout_ms,
               bool announce) {
    if (!fifo || !fifo->ring) return SYS_ERROR_INVALID_PARAMETER;
    if (length == OBJECT_FIFO_ITEM_SIZE) {
        length = fifo->item_size;
    } else if (length > fifo->item_size) {
        return SYS_ERROR_INVALID_PARAMETER;
    }
    if (!fifo->extendable) {
        int rc = wait_semaphore(&fifo->free_slots, timeout_ms);
        if (rc) return rc;
    }
    int rc = sys_mutex_lock(&fifo->lock);
    if (rc) {
        if (!fifo->extendable) sys_semaphore_post(&fifo->free_slots);
        return rc;
    }
    if (fifo->used < fifo->slots) {
        ring_push(fifo, data, length);
    } else if (fifo->extendable) {
        auto *block = static_cast<uint8_t *>(std::calloc(1, k_length_size + length));
        if (!block) {
            sys_mutex_unlock(&fifo->lock);
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        write_length(block, length);
        if (data && length) std::memcpy(block + k_length_size, data, length);
        if (!list_append(fifo->overflow, block)) {
            std::free(block);
            sys_mutex_unlock(&fifo->lock);
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    } else {
        sys_log_print(nullptr, SYS_LOG_ERROR, "object_fifo_put",
                      "fifo full cnt %u size %u extend %u", fifo->used, fifo->slots, 0u);
        sys_mutex_unlock(&fifo->lock);
        return SYS_E_INTERNAL;
    }
    fifo->queued++;
    rc = announce ? sys_semaphore_post(&fifo->items) : 0;
    sys_mutex_unlock(&fifo->lock);
    return rc;
}

} // namespace

int object_fifo_put(object_fifo_t *fifo, const void *data, uint32_t length, uint32_t timeout_ms) {
    return fifo_store(fifo, data, length, timeout_ms, true);
}

int object_fifo_put_quiet(object_fifo_t *fifo, const void *data, uint32_t length) {
    return fifo_store(fifo, data, length, 0, false);
}

int object_fifo_announce(object_fifo_t *fifo) {
    if (!fifo || !fifo->ring) return SYS_ERROR_INVALID_PARAMETER;
    return sys_semaphore_post(&fifo->items);
}

int object_fifo_get(object_fifo_t *fifo, void *dest, uint32_t *length, uint32_t timeout_ms) {
    if (!fifo || !fifo->ring) return SYS_ERROR_INVALID_PARAMETER;
    int rc = wait_semaphore(&fifo->items, timeout_ms);
    if (rc) return rc;
    rc = sys_mutex_lock(&fifo->lock);
    if (rc) {
        sys_semaphore_post(&fifo->items);
        return rc;
    }
    if (fifo->used == 0) {
        // The items semaphore and the ring disagree: nothing to hand out.
        sys_mutex_unlock(&fifo->lock);
        return SYS_E_INTERNAL;
    }
    const uint8_t *slot = slot_at(fifo, fifo->read_index);
    uint32_t n = read_length(slot);
    if (length) *length = n;
    if (dest && n) std::memcpy(dest, slot + k_length_size, n);
    fifo->used--;
    fifo->read_index = (fifo->read_index + 1) % fifo->slots;
    // The overflow list holds records only while the ring is full; refilling the freed slot from
    // its head keeps the records in arrival order.
    if (fifo->extendable && list_count(fifo->overflow) > 0) {
        auto *block = static_cast<const uint8_t *>(list_first_data(fifo->overflow));
        ring_push(fifo, block + k_length_size, read_length(block));
        list_remove_first(fifo->overflow);
    }
    fifo->queued--;
    if (!fifo->extendable) {
        rc = sys_semaphore_post(&fifo->free_slots);
        if (rc) {
            sys_mutex_unlock(&fifo->lock);
            return rc;
        }
    }
    sys_mutex_unlock(&fifo->lock);
    return 0;
}

int object_fifo_flush(object_fifo_t *fifo) {
    if (!fifo || !fifo->ring) return SYS_ERROR_INVALID_PARAMETER;
    if (fifo->extendable) return SYS_ERROR_INVALID_STATE;
    while (wait_semaphore(&fifo->items, 0) == 0) {
        int rc = sys_mutex_lock(&fifo->lock);
        if (rc) return rc;
        fifo->used--;
        fifo->queued--;
        fifo->read_index = (fifo->read_index + 1) % fifo->slots;
        sys_semaphore_post(&fifo->free_slots);
        sys_mutex_unlock(&fifo->lock);
    }
    return 0;
}

int object_fifo_is_extendable(const object_fifo_t *fifo) {
    return fifo && fifo->extendable ? 1 : 0;
}

// ---- access queue ----

void access_queue_zero(access_queue_t *queue) {
    if (!queue) return;
    sys_mutex_clear(&queue->lock);
    queue->current = nullptr;
    queue->first_waiting = nullptr;
    queue->last_waiting = nullptr;
    queue->waiting_count = 0;
    queue->stopped = 0;
}

int access_queue_init(access_queue_t *queue) {
    if (!queue) return SYS_ERROR_INVALID_PARAMETER;
    access_queue_zero(queue);
    return sys_mutex_init(&queue->lock);
}

void access_queue_destroy(access_queue_t *queue) {
    if (!queue) return;
    sys_mutex_destroy(&queue->lock);
    access_queue_zero(queue);
}

void access_request_zero(access_request_t *request) {
    if (!request) return;
    request->next = nullptr;
    request->previous = nullptr;
    sys_semaphore_init(&request->wake);
    request->callback = nullptr;
    request->user = nullptr;
    request->cancelled = 0;
}

int access_request_init(access_request_t *request) {
    if (!request) return SYS_ERROR_INVALID_PARAMETER;
    access_request_zero(request);
    return sys_semaphore_create(&request->wake, 0, nullptr);
}

void access_request_destroy(access_request_t *request) {
    if (!request) return;
    sys_semaphore_destroy(&request->wake);
    access_request_zero(request);
}

void access_request_set_callback(access_request_t *request, access_event_callback_t callback,
                                 void *user) {
    if (!request) return;
    request->callback = callback;
    request->user = user;
}

namespace {

// Both helpers run under the queue's lock.
void append_waiting(access_queue_t *q, access_request_t *r) {
    r->next = nullptr;
    r->previous = q->last_waiting;
    if (q->last_waiting)
        q->last_waiting->next = r;
    else
        q->first_waiting = r;
    q->last_waiting = r;
    q->waiting_count++;
}

bool is_waiting(const access_queue_t *q, const access_request_t *r) {
    for (const access_request_t *w = q->first_waiting; w; w = w->next)
        if (w == r) return true;
    return false;
}

void unlink_waiting(access_queue_t *q, access_request_t *r) {
    if (r->previous)
        r->previous->next = r->next;
    else
        q->first_waiting = r->next;
    if (r->next)
        r->next->previous = r->previous;
    else
        q->last_waiting = r->previous;
    r->next = nullptr;
    r->previous = nullptr;
    q->waiting_count--;
}

int fire_event(access_request_t *r, int event) {
    return r->callback ? r->callback(r->user, ACCESS_EVENT_KIND, event, 0, 0) : 0;
}

} // namespace

int access_queue_execute(access_queue_t *queue, access_request_t *request,
                         const dev_driver_t *driver, void **context, dev_driver_request_t *record) {
    if (!queue || !request || !driver || !context) return SYS_E_INTERNAL;
    int rc = sys_mutex_lock(&queue->lock);
    if (rc) return rc;
    request->cancelled = 0;
    if (queue->stopped) {
        sys_mutex_unlock(&queue->lock);
        return SYS_E_CLOSING;
    }
    if (queue->current) {
        append_waiting(queue, request);
        sys_mutex_unlock(&queue->lock);
        rc = sys_semaphore_wait(&request->wake);
        int lrc = sys_mutex_lock(&queue->lock);
        if (lrc) return lrc;
        if (rc) {
            // Without its wake-up the request cannot know its turn: leave the line.
            if (is_waiting(queue, request)) unlink_waiting(queue, request);
            if (queue->current != request) {
                sys_mutex_unlock(&queue->lock);
                return rc;
            }
        } else if (request->cancelled && queue->current != request) {
            sys_mutex_unlock(&queue->lock);
            return SYS_ERROR_OPERATION_ABORTED;
        }
    } else {
        queue->current = request;
    }
    sys_mutex_unlock(&queue->lock);

    int result = fire_event(request, ACCESS_EVENT_START);
    if (result == 0)
        result = driver->call ? driver->call(*context, record) : SYS_ERROR_INVALID_STATE;
    if (result == 0) result = fire_event(request, ACCESS_EVENT_DONE);

    rc = sys_mutex_lock(&queue->lock);
    if (rc) return rc;
    access_request_t *next = queue->first_waiting;
    if (!next) {
        queue->current = nullptr;
    } else {
        unlink_waiting(queue, next);
        queue->current = next;
        rc = sys_semaphore_post(&next->wake);
        if (rc) result = rc;
    }
    sys_mutex_unlock(&queue->lock);
    return result;
}

int access_queue_is_cancelled(access_queue_t *queue) {
    if (!queue) return 0;
    if (sys_mutex_lock(&queue->lock)) return 0;
    int cancelled = queue->current && queue->current->cancelled ? 1 : 0;
    sys_mutex_unlock(&queue->lock);
    return cancelled;
}

int access_queue_cancel(access_queue_t *queue, access_request_t *request, access_abort_func_t abort,
                        void *abort_arg) {
    if (!queue || !request) return SYS_ERROR_INVALID_PARAMETER;
    int rc = sys_mutex_lock(&queue->lock);
    if (rc) return rc;
    bool call_abort = false;
    if (queue->current == request) {
        request->cancelled = 1;
        call_abort = abort != nullptr;
    } else if (is_waiting(queue, request)) {
        unlink_waiting(queue, request);
        request->cancelled = 1;
        rc = sys_semaphore_post(&request->wake);
    }
    sys_mutex_unlock(&queue->lock);
    // Outside the lock: an abort function may wait for the operation, which may poll the flag.
    if (call_abort) abort(abort_arg);
    return rc;
}

int access_queue_stop(access_queue_t *queue) {
    if (!queue) return SYS_ERROR_INVALID_PARAMETER;
    int rc = sys_mutex_lock(&queue->lock);
    if (rc) return rc;
    queue->stopped = 1;
    if (queue->current) queue->current->cancelled = 1;
    sys_mutex_unlock(&queue->lock);
    return 0;
}
