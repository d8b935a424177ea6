// Channel object, transport table, bus locks, server channels and the "demo:" transport.
#include "common/comm/comm.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "common/log.h"
#include "common/sys/time.h"

// What comm_device_wait sleeps on; the flags that end its waits are the channel's own.
struct comm_wait_t {
    // Orders a wake against a thread about to sleep. It does not guard the flags, which are set
    // before it is taken.
    std::mutex lock;
    std::condition_variable woken;
};

namespace {

sys_debug_category_t g_trace_category;
const int g_trace = sys_debug_trace_register(&g_trace_category, "comm_device");
const char *const k_log_name = "comm_device";

list_t g_transports;      // const comm_transport_t *, not owned
sys_mutex_t g_list_mutex; // serialises work of drivers across channels
// Borrowed mutexes. A null slot makes locking and unlocking that bus succeed without doing
// anything.
sys_mutex_t *g_bus[COMM_BUS_LOCK_COUNT];

#define COMM_TRACE(...) SYS_LOG_TRACE(g_trace, k_log_name, __VA_ARGS__)

// The part of a path after a prefix of prefix_length bytes, never past its end.
const char *skip_prefix(const char *path, size_t prefix_length) {
    // The text of the prefix is not compared, only its length is used: 5 turns "demo:x" into "x",
    // and a path of three characters gives the empty string at its end.
    size_t n = strnlen(path, prefix_length);
    return path + n;
}

size_t prefix_length(const comm_device_t *dev) {
    return dev->transport != nullptr && dev->transport->prefix != nullptr
               ? strlen(dev->transport->prefix)
               : 0;
}

// A failure of the transport while the channel closes is the normal end of a loop.
int closing_result(const comm_device_t *dev, int r) {
    // A success stays a success while the channel closes, so data that a last read did get is not
    // thrown away.
    return r != 0 && dev->closing ? SYS_E_CLOSING : r;
}

// The code a wait ends with once the channel is aborted or closing, else 0.
int wait_result(const comm_device_t *dev) {
    // An abort outranks a close when both flags are set.
    if (dev->aborted) return COMM_E_ABORTED;
    return dev->closing ? SYS_E_CLOSING : 0;
}

// Wakes the threads in comm_device_wait; called after the flag that ends their waits is set.
void wake_waiters(comm_device_t *dev) {
    comm_wait_t *w = dev->waiter.load();
    // No record means that no thread has slept on this channel yet. One that makes the record
    // later reads the flags before it sleeps.
    if (w == nullptr) return;
    std::lock_guard<std::mutex> guard(w->lock);
    w->woken.notify_all();
}

void trace_path(const char *fmt, const char *path) {
    // Checked first, so that no path is copied while the trace is off.
    if (!sys_debug_trace_on(g_trace)) return;
    char shown[512];
    comm_path_for_log(path, shown, sizeof shown);
    sys_log_debug(nullptr, k_log_name, fmt, shown);
}

// ---- "demo:" transport: a null channel for simulated devices ----

int demo_ok(void *) {
    return 0;
}

int demo_with_path(void *, const char *) {
    return 0;
}

int demo_read(void *, uint32_t *length, void *, uint32_t timeout_ms, comm_param *) {
    // Nothing ever arrives: wait the time-out (an unlimited one returns at once so the caller's
    // thread is never stuck) and report that no byte was read.
    if (timeout_ms != COMM_TIMEOUT_INFINITE) sys_sleep(timeout_ms);
    if (length != nullptr) *length = 0;
    return SYS_ERROR_TIMEOUT;
}

int demo_write(void *, uint32_t *, const void *, uint32_t, comm_param *) {
    return 0; // the whole length counts as written
}

int demo_flush(void *, comm_param *) {
    return 0;
}

// Answers 0 to every code and leaves the buffer alone, so comm_device_control does not reach its
// own answer to the address codes on this transport.
int demo_control(void *, uint32_t, uint32_t, void *) {
    return 0;
}

} // namespace

// Operations not named here are null. The channel then uses read_ex and write_ex in place of
// read_some, read_datagrams and write_gather, and comm_device_server_run ends with
// COMM_E_NOT_IMPLEMENTED.
const comm_transport_t comm_transport_demo = {
    .prefix = "demo:",
    .context_size = 0,
    .create = demo_with_path,
    .destroy = demo_ok,
    .open = demo_with_path,
    .close = demo_ok,
    .read_ex = demo_read,
    .write_ex = demo_write,
    .flush = demo_flush,
    .control = demo_control,
};

// ---- library state ----

int comm_device_library_init(void) {
    // Drops what an earlier init left before starting afresh. The table is empty afterwards, so
    // transports must be registered after this call.
    list_destroy(&g_transports);
    list_init(&g_transports, false);
    for (auto &slot : g_bus)
        slot = nullptr;
    sys_mutex_destroy(&g_list_mutex);
    sys_mutex_clear(&g_list_mutex);
    return sys_mutex_init(&g_list_mutex);
}

void comm_device_library_cleanup(void) {
    list_destroy(&g_transports);
    sys_mutex_destroy(&g_list_mutex);
    for (auto &slot : g_bus)
        slot = nullptr;
}

int comm_device_register_transport(const comm_transport_t *row) {
    // A row without a prefix is refused because comm_device_create takes the length of each row's
    // prefix unchecked.
    if (row == nullptr || row->prefix == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // The cast only fits the row into the list, which stores plain pointers. The row is not
    // copied, so it must outlive the table.
    return list_append(&g_transports, const_cast<comm_transport_t *>(row)) != nullptr
               ? 0
               : SYS_ERROR_NOT_ENOUGH_MEMORY;
}

int comm_register_standard_transports(void) {
    // The order is the order of path matching. Rows of later modules ("device:",
    // "gprs_viv2udo:", "gprs_viv2udo_proxy:", "proxy:") take their places marked below.
    const comm_transport_t *const rows[] = {
        &comm_transport_serial,
        &comm_transport_usb,
        &comm_transport_inet,
        &comm_transport_pipe,
        &comm_transport_shm,
        &comm_transport_incoming,
        &comm_transport_udps,
        // "device:", "gprs_viv2udo:", "gprs_viv2udo_proxy:" go here
        // "proxy:" goes here
        &comm_transport_demo,
        &comm_transport_ble,
    };
    for (const comm_transport_t *row : rows) {
        int r = comm_device_register_transport(row);
        // Rows registered before the failure stay in the table.
        if (r != 0) return r;
    }
    return 0;
}

void comm_device_set_bus_mutex(sys_mutex_t *mutex, int index) {
    // The mutex stays the caller's and must live as long as its slot is used; null empties the
    // slot. An index out of range is ignored.
    if (index >= 0 && index < COMM_BUS_LOCK_COUNT) g_bus[index] = mutex;
}

void comm_device_global_lock(void) {
    sys_mutex_lock(&g_list_mutex);
}

void comm_device_global_unlock(void) {
    sys_mutex_unlock(&g_list_mutex);
}

// ---- channel ----

void comm_device_init(comm_device_t *dev) {
    if (dev == nullptr) return;
    // Fields are overwritten, not released: on a live channel this would leak its path, context
    // and locks.
    dev->path = nullptr;
    dev->remainder = nullptr;
    // The locks and lists are only cleared here; comm_device_create makes them usable.
    sys_mutex_clear(&dev->exchange_lock);
    sys_mutex_clear(&dev->state_lock);
    dev->context = nullptr;
    dev->transport = nullptr;
    dev->created = 0;
    dev->server = 0;
    dev->open = 0;
    dev->shared_open = 0;
    dev->closing = 0;
    dev->aborted = 0;
    dev->abort_held = 0;
    list_zero(&dev->clients);
    list_zero(&dev->ended);
    dev->open_handler = nullptr;
    dev->open_handler_user = nullptr;
    dev->open_handler_busy = 0;
    dev->close_handler = nullptr;
    dev->close_handler_user = nullptr;
    dev->close_handler_busy = 0;
    list_zero(&dev->open_callbacks);
    dev->waiter = nullptr;
}

int comm_device_create(comm_device_t *dev, const char *path) {
    if (dev == nullptr || path == nullptr) return SYS_E_INTERNAL;
    comm_device_init(dev);
    // The channel keeps its own copy, because remainder points into it for as long as the channel
    // lives.
    dev->path = strdup(path);
    if (dev->path == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    list_init(&dev->clients, false);
    list_init(&dev->ended, false);
    // This list alone is made with true: its records are allocated in
    // comm_device_add_open_callback and nothing here frees them one by one afterwards, whereas
    // client records are deleted by the server code.
    list_init(&dev->open_callbacks, true);
    int r = sys_mutex_init(&dev->exchange_lock);
    if (r == 0) r = sys_mutex_init(&dev->state_lock);
    if (r == 0) {
        for (list_node_t *node = list_first(&g_transports); node != nullptr;) {
            // list_next returns the element at node and moves node on to the following one.
            auto *row = static_cast<const comm_transport_t *>(list_next(&g_transports, &node));
            size_t n = strlen(row->prefix);
            // The first row whose prefix starts the path wins, and case matters. With "demo:x" the
            // prefix has 5 bytes and remainder points at "x". A prefix that starts another one
            // must therefore be registered after it.
            if (strncmp(dev->path, row->prefix, n) == 0) {
                dev->transport = row;
                dev->remainder = dev->path + n;
                break;
            }
        }
        if (dev->transport == nullptr) r = COMM_E_NO_TRANSPORT;
    }
    if (r == 0)
        r = vqx_context_create(&dev->context, dev->transport->context_size,
                               dev->transport->context_type);
    // Runs after the context exists, since the transport sets up its state in there.
    if (r == 0 && dev->transport->create != nullptr)
        r = dev->transport->create(dev->context, dev->remainder);
    if (r == 0) {
        // Set only now, so that comm_device_destroy calls the transport's destroy only after a
        // create that succeeded.
        dev->created = 1;
        return 0;
    }
    // Releases whatever was set up before the failure and leaves the channel as after
    // comm_device_init. The caller gets the first error, not the result of this clean-up.
    comm_device_destroy(dev);
    return r;
}

int comm_device_destroy(comm_device_t *dev) {
    if (dev == nullptr) return 0;
    int result = 0;
    // The remaining steps run whatever fails before them; the first failure is the one reported.
    auto keep_first = [&result](int r) {
        if (result == 0) result = r;
    };
    // A server whose listener is already closed still goes through the server close while it has
    // client records: their threads use this channel's state_lock, which is destroyed below.
    if (dev->server &&
        (dev->open || list_count(&dev->clients) != 0 || list_count(&dev->ended) != 0))
        keep_first(comm_device_server_close(dev));
    else if (dev->open)
        keep_first(comm_device_close(dev));
    // The transport's destroy needs the context, so the context is freed after it.
    if (dev->created && dev->transport->destroy != nullptr)
        keep_first(dev->transport->destroy(dev->context));
    if (dev->transport != nullptr) vqx_context_destroy(&dev->context, dev->transport->context_type);
    sys_mutex_destroy(&dev->exchange_lock);
    sys_mutex_destroy(&dev->state_lock);
    list_destroy(&dev->clients);
    list_destroy(&dev->ended);
    list_destroy(&dev->open_callbacks);
    free(dev->path);
    // No thread may still be in comm_device_wait here, as it would be sleeping on this record.
    delete dev->waiter.exchange(nullptr);
    // Resets the flags and pointers, so that a second destroy finds nothing to close or free.
    comm_device_init(dev);
    return result;
}

int comm_device_open(comm_device_t *dev, const char *path, int shared) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    // The transport was chosen in comm_device_create and a path given here does not change it. A
    // "demo:" channel opened with "inet:b" still opens the demo transport, with the remainder "b".
    if (path == nullptr) path = dev->path != nullptr ? dev->path : "";
    // A new open lifts an earlier close or abort; only an abort held by COMM_CTL_HOLD_ABORT
    // survives it.
    dev->closing = 0;
    if (!dev->abort_held) dev->aborted = 0;
    trace_path("comm device open <%s>", path);

    // While the handler runs, its own nested open reaches the transport below.
    if (dev->open_handler != nullptr && !dev->open_handler_busy) {
        dev->open_handler_busy = 1;
        int r = dev->open_handler(dev, path, dev->open_handler_user);
        dev->open_handler_busy = 0;
        if (r != 0) return r;
        // Set even if the handler made no nested open: its success alone counts as an open
        // channel.
        dev->open = 1;
        // Run in the order they were added, and only after a successful open handler. An open that
        // goes straight to the transport does not call them.
        for (list_node_t *node = list_first(&dev->open_callbacks); node != nullptr;) {
            auto *cb =
                static_cast<comm_open_callback_record_t *>(list_next(&dev->open_callbacks, &node));
            cb->func(dev, path, cb->user);
        }
        return 0;
    }
    // Sharing needs both the first open and this one to ask for it. No count is kept, so a single
    // close ends the channel for every sharer.
    if (dev->open) return shared && dev->shared_open ? 0 : COMM_E_ALREADY_OPEN;
    if (dev->transport == nullptr) return SYS_E_INTERNAL;
    dev->shared_open = shared ? 1 : 0;
    int r = 0;
    if (dev->transport->open != nullptr)
        r = dev->transport->open(dev->context, skip_prefix(path, prefix_length(dev)));
    if (r == 0) dev->open = 1;
    return r;
}

int comm_device_close(comm_device_t *dev) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    // The handler's own nested close takes the path below. Unlike the open handler's branch this
    // one sets no state: open and closing change only through that nested call.
    if (dev->close_handler != nullptr && !dev->close_handler_busy) {
        dev->close_handler_busy = 1;
        int r = dev->close_handler(dev, dev->path, dev->close_handler_user);
        dev->close_handler_busy = 0;
        return r;
    }
    int r = 0;
    sys_mutex_lock(&dev->state_lock);
    // Set before the transport closes, so that a read or write failing because of it ends with
    // SYS_E_CLOSING. It stays set until the next open, also when the channel was not open.
    dev->closing = 1;
    wake_waiters(dev);
    if (dev->open) {
        if (dev->transport != nullptr && dev->transport->close != nullptr)
            r = dev->transport->close(dev->context);
        dev->open = 0;
    }
    sys_mutex_unlock(&dev->state_lock);
    return r;
}

int comm_device_read(comm_device_t *dev, uint32_t *length, void *buf, uint32_t timeout_ms) {
    return comm_device_read_ex(dev, length, buf, timeout_ms, nullptr);
}

int comm_device_read_ex(comm_device_t *dev, uint32_t *length, void *buf, uint32_t timeout_ms,
                        comm_param *param) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    if (dev->aborted) return COMM_E_ABORTED;
    // A transport without a read, such as "ble:", gives the same code as a closing channel, so a
    // read loop simply ends.
    if (dev->transport == nullptr || dev->transport->read_ex == nullptr) return SYS_E_CLOSING;
    return closing_result(dev,
                          dev->transport->read_ex(dev->context, length, buf, timeout_ms, param));
}

int comm_device_read_datagrams(comm_device_t *dev, comm_datagram_t *items, uint32_t count,
                               uint32_t *got, uint32_t timeout_ms) {
    if (dev == nullptr || got == nullptr || (items == nullptr && count != 0)) return SYS_E_INTERNAL;
    *got = 0;
    if (dev->aborted) return COMM_E_ABORTED;
    if (dev->transport == nullptr) return SYS_E_CLOSING;
    if (dev->transport->read_datagrams != nullptr)
        return closing_result(dev, dev->transport->read_datagrams(dev->context, items, count, got,
                                                                  timeout_ms));
    if (dev->transport->read_ex == nullptr) return SYS_E_CLOSING;
    // Zero items succeed without a read, which also keeps items[0] from being touched when items
    // is null.
    if (count == 0) return 0;
    // The fallback fetches one datagram however many items there are. The address travels as a
    // parameter, passed only when the item has room for one.
    comm_param param{COMM_PARAM_ADDRESS, items[0].address};
    // size is the room in the item on the way in and the bytes received on the way out.
    int rc = closing_result(dev, dev->transport->read_ex(dev->context, &items[0].size,
                                                         items[0].data, timeout_ms,
                                                         items[0].address ? &param : nullptr));
    // A short datagram ends its read with 1460 and the bytes it had.
    if (rc == 0 || (rc == COMM_E_TIMEOUT && items[0].size != 0)) {
        *got = 1;
        return 0;
    }
    // Cleared so that the room passed in is not taken for received bytes after a failure.
    items[0].size = 0;
    return rc;
}

int comm_device_write(comm_device_t *dev, uint32_t *length, const void *buf, uint32_t timeout_ms) {
    return comm_device_write_ex(dev, length, buf, timeout_ms, nullptr);
}

int comm_device_write_ex(comm_device_t *dev, uint32_t *length, const void *buf, uint32_t timeout_ms,
                         comm_param *param) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    if (dev->aborted) return COMM_E_ABORTED;
    if (dev->transport == nullptr || dev->transport->write_ex == nullptr) return SYS_E_CLOSING;
    return closing_result(dev,
                          dev->transport->write_ex(dev->context, length, buf, timeout_ms, param));
}

// Presents the pieces as one block and copies only when it must. With a single non-empty piece
// *one points at the caller's own data and joined is left alone, so that data must stay valid
// while *one is used. With none, *one is null and *total is 0.
int comm_pieces_join(const comm_piece_t *pieces, uint32_t count,
                     std::unique_ptr<uint8_t[]> *joined, const void **one, uint32_t *total) {
    *one = nullptr;
    *total = 0;
    if (count != 0 && pieces == nullptr) return COMM_E_UNKNOWN_CODE;
    // 64 bits hold the sum of any number of pieces that count can express, so the check below sees
    // the true total. Two pieces of 0x80000000 bytes give 0x100000000 and are refused; 32 bits
    // would have wrapped to 0.
    uint64_t sum = 0;
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // Empty pieces are passed over, so their data pointer may be null.
        if (pieces[i].length == 0) continue;
        sum += pieces[i].length;
        ++used;
        *one = pieces[i].data;
    }
    if (sum > UINT32_MAX) return COMM_E_UNKNOWN_CODE;
    *total = static_cast<uint32_t>(sum);
    if (used <= 1) return 0;
    joined->reset(new (std::nothrow) uint8_t[sum]);
    if (!*joined) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    // Lengths 3, 0 and 5 make a block of 8 bytes, with the pieces copied to offsets 0 and 3.
    size_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (pieces[i].length == 0) continue;
        memcpy(joined->get() + at, pieces[i].data, pieces[i].length);
        at += pieces[i].length;
    }
    *one = joined->get();
    return 0;
}

int comm_device_write_gather(comm_device_t *dev, const comm_piece_t *pieces, uint32_t count,
                             uint32_t *length, uint32_t timeout_ms) {
    if (dev == nullptr || length == nullptr || (count != 0 && pieces == nullptr))
        return SYS_E_INTERNAL;
    *length = 0;
    if (dev->aborted) return COMM_E_ABORTED;
    if (dev->transport == nullptr) return SYS_E_CLOSING;
    // A transport with its own gather gets the pieces as they are, empty ones included.
    if (dev->transport->write_gather != nullptr)
        return closing_result(dev, dev->transport->write_gather(dev->context, pieces, count,
                                                                length, timeout_ms));
    if (dev->transport->write_ex == nullptr) return SYS_E_CLOSING;
    // Joined here, so that the transport still sees one write.
    std::unique_ptr<uint8_t[]> joined;
    const void *one = nullptr;
    uint32_t n = 0;
    int r = comm_pieces_join(pieces, count, &joined, &one, &n);
    if (r != 0) return r;
    // Nothing to send means no call to the transport at all. Otherwise n goes in as the total and
    // comes back as the transport left it, so *length is set after a failed write too.
    if (n != 0) r = dev->transport->write_ex(dev->context, &n, one, timeout_ms, nullptr);
    *length = n;
    return closing_result(dev, r);
}

int comm_device_read_some(comm_device_t *dev, uint32_t least, uint32_t *length, void *buf,
                          uint32_t timeout_ms) {
    // *length is the room in buf on entry and the bytes read on return, so least must lie between
    // 1 and that room.
    if (dev == nullptr || length == nullptr || least == 0 || least > *length)
        return SYS_E_INTERNAL;
    if (dev->aborted) {
        *length = 0;
        return COMM_E_ABORTED;
    }
    if (dev->transport == nullptr) return SYS_E_CLOSING;
    if (dev->transport->read_some != nullptr)
        return closing_result(
            dev, dev->transport->read_some(dev->context, least, length, buf, timeout_ms));
    // The fallback asks read_ex for least bytes and ignores the extra room: with least 4 and room
    // for 64 it reads at most 4, and the rest is left for a later call.
    if (dev->transport->read_ex == nullptr) return SYS_E_CLOSING;
    *length = least;
    return closing_result(dev,
                          dev->transport->read_ex(dev->context, length, buf, timeout_ms, nullptr));
}

int comm_device_flush(comm_device_t *dev) {
    return comm_device_flush_ex(dev, nullptr);
}

int comm_device_flush_ex(comm_device_t *dev, comm_param *param) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    if (dev->aborted) return COMM_E_ABORTED;
    // Once a transport is set dev->path is set too, since comm_device_create stores the path
    // first; the comparison below relies on that.
    if (dev->transport == nullptr || dev->transport->flush == nullptr)
        return SYS_ERROR_INVALID_PARAMETER;
    // A closed inet channel still flushes: its transport discards what a listener queued.
    if (!dev->open && strncmp(dev->path, "inet:", 5) != 0) return 0;
    return closing_result(dev, dev->transport->flush(dev->context, param));
}

int comm_device_control(comm_device_t *dev, uint32_t code, uint32_t length, void *buf) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    // After a plain abort every code is refused, another abort or a hold included, until the
    // channel is opened again.
    if (dev->aborted && !dev->abort_held) return COMM_E_ABORTED;
    if (code == COMM_CTL_ABORT) {
        dev->aborted = 1;
        wake_waiters(dev);
        // Under a hold the transport is not told of the abort.
        if (dev->abort_held) return COMM_E_ABORTED;
    } else if (code == COMM_CTL_HOLD_ABORT) {
        // The first byte of the buffer switches the hold on or off; a null or empty buffer
        // switches it off.
        uint8_t hold = buf != nullptr && length != 0 && *static_cast<uint8_t *>(buf) != 0;
        dev->abort_held = hold;
        // Switching the hold off also clears the abort, so the channel works again without a new
        // open.
        dev->aborted = hold;
        if (hold) wake_waiters(dev);
    } else if (dev->abort_held) {
        return COMM_E_ABORTED;
    }

    // The abort and hold codes come through here as well, so the transport can act on them after
    // the channel's flags are set.
    int r = COMM_E_NOT_IMPLEMENTED;
    if (dev->transport != nullptr && dev->transport->control != nullptr) {
        r = dev->transport->control(dev->context, code, length, buf);
        if (r == 0) return 0;
        // Only these two codes mean that the transport does not know the request; any other
        // failure is its real answer and skips the fallback below.
        if (r != COMM_E_UNKNOWN_CODE && r != COMM_E_NOT_IMPLEMENTED) return closing_result(dev, r);
    }
    if (code == COMM_CTL_LOCAL_ADDRESS || code == COMM_CTL_REMOTE_ADDRESS) {
        if (buf != nullptr && length != 0) {
            const char *path = dev->path != nullptr ? dev->path : "";
            // One byte is kept for the terminator: "demo:x" in a buffer of 5 becomes "demo".
            size_t n = strnlen(path, length - 1);
            memcpy(buf, path, n);
            static_cast<char *>(buf)[n] = '\0';
        }
        return 0;
    }
    return r;
}

int comm_device_lock(comm_device_t *dev) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    if (dev->aborted) return COMM_E_ABORTED;
    // The channel's lock is taken before the transport's, and comm_device_unlock releases them the
    // other way round.
    int r = sys_mutex_lock(&dev->exchange_lock);
    if (r == 0 && dev->transport != nullptr && dev->transport->lock != nullptr) {
        r = dev->transport->lock(dev->context);
        // A failed call must leave nothing locked, because the caller will not unlock after it.
        if (r != 0) sys_mutex_unlock(&dev->exchange_lock);
    }
    return closing_result(dev, r);
}

int comm_device_unlock(comm_device_t *dev) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    // The abort flag is looked at only after both locks are released: a thread that locked before
    // the abort must still let go, though it is told COMM_E_ABORTED.
    int r = 0;
    if (dev->transport != nullptr && dev->transport->unlock != nullptr)
        r = dev->transport->unlock(dev->context);
    int r2 = sys_mutex_unlock(&dev->exchange_lock);
    if (r == 0) r = r2;
    if (dev->aborted) return COMM_E_ABORTED;
    return closing_result(dev, r);
}

int comm_device_bus_lock(comm_device_t *dev, int index) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    if (dev->aborted) return COMM_E_ABORTED;
    if (index < 0 || index >= COMM_BUS_LOCK_COUNT) return SYS_E_INTERNAL;
    // A bus without a mutex needs no serialising, so this counts as locked.
    if (g_bus[index] == nullptr) return 0;
    return closing_result(dev, sys_mutex_lock(g_bus[index]));
}

int comm_device_bus_unlock(comm_device_t *dev, int index) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    if (index < 0 || index >= COMM_BUS_LOCK_COUNT) return SYS_E_INTERNAL;
    // The slot is read afresh, so it must hold the same mutex as when the bus was locked. The
    // release happens even on an aborted channel.
    int r = g_bus[index] != nullptr ? sys_mutex_unlock(g_bus[index]) : 0;
    if (dev->aborted) return COMM_E_ABORTED;
    return closing_result(dev, r);
}

int comm_device_state_lock(comm_device_t *dev, int on) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    // This is the lock that close, abort, the server's shutdown and ending client threads take, so
    // they wait until the caller turns it off.
    return on ? sys_mutex_lock(&dev->state_lock) : sys_mutex_unlock(&dev->state_lock);
}

int comm_device_abort(comm_device_t *dev) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    int r = 0;
    sys_mutex_lock(&dev->state_lock);
    // Marks the channel closing, not aborted: waits and failing transfers end with SYS_E_CLOSING,
    // and the next open clears it.
    dev->closing = 1;
    wake_waiters(dev);
    if (dev->open && dev->transport != nullptr) {
        // A transport with an abort operation stays marked open and still needs its close. One
        // without it is closed right here, and open is cleared so that a later close does not
        // close it twice.
        if (dev->transport->abort != nullptr) {
            r = dev->transport->abort(dev->context);
        } else {
            if (dev->transport->close != nullptr) r = dev->transport->close(dev->context);
            dev->open = 0;
        }
    }
    sys_mutex_unlock(&dev->state_lock);
    return r;
}

int comm_device_wait(comm_device_t *dev, uint32_t ms) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    // Checked before sleeping, so a wait on a channel that has already ended returns at once.
    if (int r = wait_result(dev); r != 0) return r;
    // With a clock that is not the real one a timed wait must follow that clock, so it goes
    // through sys_sleep and sees an abort only afterwards. An unlimited wait still uses the
    // condition variable.
    if (ms != COMM_TIMEOUT_INFINITE && !sys_clock_is_real()) {
        sys_sleep(ms);
        return wait_result(dev);
    }
    // The record is made by the first thread that waits and kept until comm_device_destroy.
    // Several threads may arrive here together.
    comm_wait_t *w = dev->waiter.load();
    if (w == nullptr) {
        auto *made = new (std::nothrow) comm_wait_t;
        if (made == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        // w is null going in, as the expected value; if another thread was faster the exchange
        // fails and loads that thread's record into w.
        if (dev->waiter.compare_exchange_strong(w, made))
            w = made;
        else
            delete made; // another waiter's record came first: w holds it
    }
    // The ender sets its flag before it takes the lock to wake, and the flags are read under
    // it: a wake is never lost between the check and the wait.
    std::unique_lock<std::mutex> guard(w->lock);
    // Tested again after every wake-up, so a spurious one does not end the wait.
    auto ended = [dev] { return dev->aborted.load() != 0 || dev->closing.load() != 0; };
    if (ms == COMM_TIMEOUT_INFINITE)
        w->woken.wait(guard, ended);
    else
        w->woken.wait_for(guard, std::chrono::milliseconds(ms), ended);
    // 0 here means that the time ran out with neither flag set.
    return wait_result(dev);
}

// ---- server channels ----

namespace {

// Ends a client channel whose connection sits in its own context.
void drop_client_channel(comm_client_t *rec) {
    const comm_transport_t *row = rec->client.transport;
    // Ended through the row's client_close; clearing open below keeps comm_device_destroy from
    // closing the context again through the row's close. The record itself stays allocated.
    if (row != nullptr && row->client_close != nullptr) row->client_close(rec->client.context);
    rec->client.open = 0;
    comm_device_destroy(&rec->client);
}

// Joins the threads of the clients that have ended and frees their records. A client thread is
// still running (its exit, its thread-local destructors) after it has left the clients list;
// the process must not be left with it, so every one is joined here before the server's close
// returns.
void join_ended_clients(comm_device_t *dev) {
    // Records move to this local list under the lock and are joined after it is released, so
    // clients that end in the meantime can take the lock.
    list_t ended;
    list_init(&ended, false);
    sys_mutex_lock(&dev->state_lock);
    for (list_node_t *node = list_first(&dev->ended); node != nullptr;) {
        void *rec = list_next(&dev->ended, &node);
        if (list_append(&ended, rec) == nullptr) break; // the rest waits for the next round
        // node has already moved on, so removing this element does not disturb the walk.
        list_remove_node(&dev->ended, list_find_node(&dev->ended, nullptr, rec));
    }
    sys_mutex_unlock(&dev->state_lock);
    for (list_node_t *node = list_first(&ended); node != nullptr;) {
        auto *rec = static_cast<comm_client_t *>(list_next(&ended, &node));
        // The thread handle lives in the record, so the record is deleted only after the join.
        sys_thread_join(&rec->thread, nullptr);
        sys_thread_close(&rec->thread);
        delete rec;
    }
    list_destroy(&ended);
}

} // namespace

int comm_device_server_run(comm_device_t *dev, const char *path, comm_client_handler_t handler,
                           void *user) {
    if (dev == nullptr || dev->transport == nullptr) return SYS_E_INTERNAL;
    const comm_transport_t *row = dev->transport;
    if (path == nullptr) path = dev->path;
    const char *remainder = skip_prefix(path, prefix_length(dev));
    // Makes comm_device_destroy use the server close, which waits for client threads.
    dev->server = 1;
    dev->open = 1;

    for (;;) {
        int accepted = 0;
        int r = row->server_open != nullptr ? row->server_open(dev->context, remainder, &accepted)
                                            : COMM_E_NOT_IMPLEMENTED;
        r = closing_result(dev, r);
        // These are the ordinary ends of a server. The open flag is not touched, so if it is still
        // set comm_device_server_close closes the listener later.
        if (r == COMM_E_BROKEN || r == COMM_E_PEER_CLOSED || r == SYS_E_CLOSING) return 0;
        // The clients that have ended since the last accept are joined as the next one comes.
        join_ended_clients(dev);
        // On any other failure the listener is closed here and the loop ends with the error.
        // Clients already running go on; comm_device_server_close waits for them.
        if (r != 0) {
            if (row->server_close != nullptr) row->server_close(dev->context);
            dev->open = 0;
            return r;
        }
        if (!accepted) {
            // The transport serves its one peer on the server channel itself.
            r = handler != nullptr ? handler(dev, user) : 0;
            return r == SYS_E_CLOSING ? 0 : r;
        }

        auto *rec = new (std::nothrow) comm_client_t;
        bool attached = false;
        if (rec == nullptr) {
            r = SYS_ERROR_NOT_ENOUGH_MEMORY;
        } else {
            rec->server = dev;
            comm_device_init(&rec->client);
            sys_thread_init(&rec->thread);
            rec->handler = handler;
            rec->user = user;
            // Created from the server's own path, so the same row matches and client_attach gets
            // two contexts of one transport. The transport's open is not called for a client.
            r = comm_device_create(&rec->client, dev->path);
            if (r == 0)
                r = row->client_attach != nullptr
                        ? row->client_attach(rec->client.context, dev->context)
                        : SYS_E_INTERNAL;
            // Tells the clean-up below who holds the connection: the client's context once it is
            // attached, the server's context before that.
            attached = r == 0;
        }
        if (r == 0) {
            rec->client.open = 1;
            sys_mutex_lock(&dev->state_lock);
            // Shutdown sets closing and walks the clients under this same lock, so a new client is
            // either in the list for that walk or dropped here; none slips between.
            if (dev->closing) {
                sys_mutex_unlock(&dev->state_lock);
                drop_client_channel(rec);
                delete rec;
                return 0;
            }
            // Listed before its thread starts: the thread removes itself under this same lock.
            list_node_t *node = list_append(&dev->clients, rec);
            if (node == nullptr) {
                r = SYS_ERROR_NOT_ENOUGH_MEMORY;
            } else {
                r = sys_thread_create(&rec->thread, comm_device_server_thread, rec, 1);
                // No thread will run to take the record out of the list, so it is done here.
                if (r != 0) list_remove_node(&dev->clients, node);
            }
            sys_mutex_unlock(&dev->state_lock);
            if (r == 0) continue;
        }
        if (attached) {
            drop_client_channel(rec);
        } else {
            // The accepted connection still sits in the server's context, so it is dropped there.
            // Destroying the client channel again after a failed create finds nothing left to
            // release.
            if (row->client_close != nullptr) row->client_close(dev->context);
            if (rec != nullptr) comm_device_destroy(&rec->client);
        }
        delete rec;
        // A client that could not be set up is logged and dropped, and the loop goes on accepting.
        sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, r, k_log_name,
                           "error: dropping new client connection");
    }
}

int comm_device_server_thread(void *client_record) {
    auto *rec = static_cast<comm_client_t *>(client_record);
    comm_device_t *server = rec->server;
    // Kept for the traces only, as the record may be gone before the last one.
    const void *id = &rec->client;
    COMM_TRACE("client %p start", id);
    // The handler runs without the lock, so clients work side by side and the server can be shut
    // down meanwhile.
    int r = rec->handler != nullptr ? rec->handler(&rec->client, rec->user) : 0;
    if (r == SYS_E_CLOSING) r = 0;
    COMM_TRACE("client %p end %u", id, unsigned(r));

    // Held from here to the end, so that a shutdown never finds a destroyed client in the list,
    // and a close that counts no clients finds this record already in the ended list.
    sys_mutex_lock(&server->state_lock);
    drop_client_channel(rec);
    list_remove_node(&server->clients, list_find_node(&server->clients, nullptr, rec));
    // The accept loop or the server's close joins this thread and frees the record. Without
    // room in the list the thread is left to end on its own (its record freed here).
    bool listed = list_append(&server->ended, rec) != nullptr;
    if (!listed) {
        sys_thread_close(&rec->thread);
        delete rec;
    }
    COMM_TRACE("client %p ret", id);
    sys_mutex_unlock(&server->state_lock);
    return r;
}

int comm_device_server_is_ready(comm_device_t *dev) {
    if (dev == nullptr || dev->transport == nullptr) return 0;
    // A transport that cannot tell counts as ready.
    if (dev->transport->server_is_ready == nullptr) return 1;
    return dev->transport->server_is_ready(dev->context) != 0;
}

int comm_device_server_shutdown(comm_device_t *dev) {
    if (dev == nullptr || dev->transport == nullptr) return SYS_E_INTERNAL;
    const comm_transport_t *row = dev->transport;
    int r = 0;
    sys_mutex_lock(&dev->state_lock);
    // Set before the listener is stopped, so that the accept loop takes the resulting failure for
    // a normal end and returns 0.
    dev->closing = 1;
    if (dev->open) {
        // With an abort operation the listener is only interrupted and stays marked open for
        // comm_device_server_close.
        if (row->abort != nullptr) {
            r = row->abort(dev->context);
        } else {
            if (row->server_close != nullptr) r = row->server_close(dev->context);
            dev->open = 0;
        }
    }
    // The clients are only told to stop: their threads leave the list themselves, and
    // comm_device_server_close is what waits for them.
    for (list_node_t *node = list_first(&dev->clients); node != nullptr;) {
        auto *rec = static_cast<comm_client_t *>(list_next(&dev->clients, &node));
        COMM_TRACE("shutting down client %p", static_cast<const void *>(&rec->client));
        // Set first, so the client's interrupted read ends with SYS_E_CLOSING, which its thread
        // turns into 0.
        rec->client.closing = 1;
        if (row->abort != nullptr)
            row->abort(rec->client.context);
        else if (row->client_close != nullptr)
            row->client_close(rec->client.context);
    }
    sys_mutex_unlock(&dev->state_lock);
    return r;
}

int comm_device_server_close(comm_device_t *dev) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    // A shutdown without an abort operation has already closed the listener; its clients may
    // still run and remove themselves from this channel, so they are waited for all the same.
    sys_mutex_lock(&dev->state_lock);
    bool was_open = dev->open;
    uint32_t count = list_count(&dev->clients);
    sys_mutex_unlock(&dev->state_lock);
    // Nothing is open or running, but threads that ended earlier may still need joining.
    if (!was_open && count == 0) {
        join_ended_clients(dev);
        return 0;
    }

    int r = 0;
    // This stops the listener only. Running clients are not told to end here, so without
    // comm_device_server_shutdown the loop below lasts until their handlers return by themselves.
    // A client's handler must not call this, as it would wait for itself.
    if (was_open && dev->transport != nullptr && dev->transport->server_close != nullptr)
        r = dev->transport->server_close(dev->context);
    // No real count is expected to equal this, so the first one is traced; later ones are traced
    // only when they change.
    uint32_t shown = UINT32_MAX;
    for (;;) {
        // Taken anew for each look, because the client threads need this lock to leave the list.
        sys_mutex_lock(&dev->state_lock);
        count = list_count(&dev->clients);
        sys_mutex_unlock(&dev->state_lock);
        if (count != shown) {
            COMM_TRACE("client count %u", unsigned(count));
            shown = count;
        }
        if (count == 0) break;
        sys_yield();
    }
    // Every client has left the list; its thread may still be exiting.
    join_ended_clients(dev);
    dev->open = 0;
    return r;
}

int comm_device_set_open_handler(comm_device_t *dev, comm_handler_t func, void *user) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    // The first handler set stays: a later call changes nothing and still returns 0.
    if (dev->open_handler == nullptr) {
        dev->open_handler = func;
        dev->open_handler_user = user;
    }
    return 0;
}

int comm_device_set_close_handler(comm_device_t *dev, comm_handler_t func, void *user) {
    if (dev == nullptr) return SYS_E_INTERNAL;
    // Same rule as for the open handler: the first one is kept.
    if (dev->close_handler == nullptr) {
        dev->close_handler = func;
        dev->close_handler_user = user;
    }
    return 0;
}

int comm_device_add_open_callback(comm_device_t *dev, comm_open_callback_t func, void *user) {
    if (dev == nullptr || func == nullptr) return SYS_E_INTERNAL;
    auto *cb =
        static_cast<comm_open_callback_record_t *>(malloc(sizeof(comm_open_callback_record_t)));
    if (cb == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    cb->func = func;
    cb->user = user;
    // From here the list holds the record; only when the append fails is it freed by hand.
    if (list_append(&dev->open_callbacks, cb) == nullptr) {
        free(cb);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

const char *comm_path_for_log(const char *path, char *buf, size_t size) {
    // Without a buffer the result is a constant empty string, so callers should use the returned
    // pointer and not buf.
    if (buf == nullptr || size == 0) return "";
    if (path == nullptr) path = "";
    // "proxy:" host "/" port "/" password "/" ...: the third field never leaves in clear.
    static const char k_proxy[] = "proxy:";
    size_t out = 0;
    auto put = [&](const char *s, size_t n) {
        // out never exceeds size - 1, so this cannot wrap, and one byte is left for the
        // terminator. Text that does not fit is cut off.
        size_t room = size - 1 - out;
        if (n > room) n = room;
        memcpy(buf + out, s, n);
        out += n;
    };
    if (strncmp(path, k_proxy, sizeof k_proxy - 1) == 0) {
        const char *p = path + sizeof k_proxy - 1;
        // s1 is the slash after the host and s2 the one after the port. Without s2 there is no
        // third field, and the path is copied whole below.
        const char *s1 = strchr(p, '/');
        const char *s2 = s1 != nullptr ? strchr(s1 + 1, '/') : nullptr;
        if (s2 != nullptr) {
            const char *end = strchr(s2 + 1, '/');
            put(path, size_t(s2 + 1 - path));
            // Three stars whatever the field's length, so the length does not show either.
            put("***", 3);
            if (end != nullptr) put(end, strlen(end));
            buf[out] = '\0';
            return buf;
        }
    }
    put(path, strlen(path));
    buf[out] = '\0';
    return buf;
}
