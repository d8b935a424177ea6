// Object fifo and device access queue: two small blocks that threads meet through.
//
// object_fifo_t is a bounded queue of byte records (each up to the item size) between any number
// of producer and consumer threads. Put and get block on semaphores with a time-out; the fifo's
// lock is held only while indices and the overflow list change. An extendable fifo never blocks
// a producer: records that do not fit in the ring wait in an owned overflow list and move into
// the ring as the consumer frees slots, so records always leave in arrival order. The fifo owns
// its ring, overflow blocks, semaphores and lock; its owner creates it before the threads start
// and destroys it after they ended.
//
// access_queue_t gives the devices that share one communication path exclusive use of it: every
// operation runs through access_queue_execute on the caller's own thread, one at a time, in
// strict arrival order. The queue hands the path from the finishing request directly to the
// first waiting one. Each caller owns one access_request_t (reused for every operation, never
// used by two threads at once); the queue only links it while it waits. The queue's lock is
// taken for a few instructions at a time and never while the operation or the request's event
// callback runs, so a slow device never blocks threads that only queue or cancel.
#pragma once

#include <cstdint>

#include "common/driver_object.h"
#include "common/list.h"
#include "common/sys/sync.h"

// Length argument of object_fifo_put meaning "the item size".
#define OBJECT_FIFO_ITEM_SIZE 0xFFFFFFFFu

typedef struct object_fifo_t {
    uint32_t item_size;   // largest record in bytes
    uint32_t slots;       // records the ring holds
    uint32_t used;        // records now in the ring
    uint32_t write_index; // ring positions, modulo slots
    uint32_t read_index;
    uint8_t *ring;      // slots x (4 + item size): a 32-bit length, then the record's bytes
    uint8_t extendable; // records that do not fit go to the overflow list
    list_t *overflow;   // owning list of blocks of the slot form, in arrival order
    uint32_t queued;    // records in ring and overflow list together
    sys_mutex_t lock;
    sys_semaphore_t free_slots; // not extendable only: counts free slots
    sys_semaphore_t items;      // counts records ready to be taken
} object_fifo_t;

void object_fifo_init(object_fifo_t *fifo);
// 87 for 0 slots; 8 when the ring cannot be allocated; any failure leaves the record empty.
int object_fifo_create(object_fifo_t *fifo, uint32_t item_size, uint32_t slots, int extendable);
void object_fifo_destroy(object_fifo_t *fifo);
// data NULL stores only the length; length OBJECT_FIFO_ITEM_SIZE means the item size. 87 for a
// longer record, 1460 when no slot came free within timeout_ms (SYS_INFINITE: no limit).
int object_fifo_put(object_fifo_t *fifo, const void *data, uint32_t length, uint32_t timeout_ms);
// As object_fifo_put without waiting for a slot, but without waking a consumer: consumers see
// the record once it is announced (object_fifo_announce), so that a producer that queues a
// burst into many fifos wakes their consumers after the whole burst is queued. Every record put
// so must be announced once. Announcements are counted, not tied to a record: records always
// leave in the order they were put. 1460 when no slot is free.
int object_fifo_put_quiet(object_fifo_t *fifo, const void *data, uint32_t length);
// Lets consumers take one more record (wakes one that waits): the announcement of a record put
// with object_fifo_put_quiet.
int object_fifo_announce(object_fifo_t *fifo);
// dest (when given) must hold item size bytes; length (when given) receives the record's length.
// 1460 when no record came within timeout_ms.
int object_fifo_get(object_fifo_t *fifo, void *dest, uint32_t *length, uint32_t timeout_ms);
// Drops every queued record without waiting; 120 on an extendable fifo (nothing done).
int object_fifo_flush(object_fifo_t *fifo);
int object_fifo_is_extendable(const object_fifo_t *fifo);

// Events a request's callback hears: its operation is about to run / has succeeded.
#define ACCESS_EVENT_KIND 1
#define ACCESS_EVENT_START 102
#define ACCESS_EVENT_DONE 103

// Called as callback(user, ACCESS_EVENT_KIND, event, 0, 0); a nonzero result ends the operation
// with that result (the operation does not run after a failed start event).
typedef int (*access_event_callback_t)(void *user, int kind, int event, int reserved1,
                                       int reserved2);
// Abort function handed to access_queue_cancel for the current request; its result is ignored.
typedef int (*access_abort_func_t)(void *arg);

typedef struct access_request_t {
    struct access_request_t *next; // links while waiting
    struct access_request_t *previous;
    sys_semaphore_t wake; // posted when the request becomes current or is withdrawn
    access_event_callback_t callback;
    void *user;
    volatile uint8_t cancelled; // reset at the start of each operation
} access_request_t;

typedef struct access_queue_t {
    sys_mutex_t lock;
    access_request_t *current; // owns the path now, or NULL
    access_request_t *first_waiting;
    access_request_t *last_waiting;
    uint32_t waiting_count;
    volatile uint8_t stopped; // new requests are refused
} access_queue_t;

void access_queue_zero(access_queue_t *queue);
int access_queue_init(access_queue_t *queue);
void access_queue_destroy(access_queue_t *queue);

void access_request_zero(access_request_t *request);
int access_request_init(access_request_t *request);
void access_request_destroy(access_request_t *request);
void access_request_set_callback(access_request_t *request, access_event_callback_t callback,
                                 void *user);

// Runs driver->call(*context, record) with exclusive use of the path; returns the first nonzero
// of the start event, the call and the done event. 0x20000000 on a stopped queue, 995 when the
// request was withdrawn while it waited.
int access_queue_execute(access_queue_t *queue, access_request_t *request,
                         const dev_driver_t *driver, void **context, dev_driver_request_t *record);
// The cancelled flag of the current request (0 when none): long operations poll it.
int access_queue_is_cancelled(access_queue_t *queue);
// The current request: flag it cancelled and call abort(abort_arg) when given. A waiting request:
// withdraw it (its execute returns 995). Any other request is left alone.
int access_queue_cancel(access_queue_t *queue, access_request_t *request, access_abort_func_t abort,
                        void *abort_arg);
// Refuses new requests and flags the current one cancelled; waiting requests still run in turn.
int access_queue_stop(access_queue_t *queue);
