// The "shm:" transport: shared memory rings with named semaphores.
#include "common/comm/shm.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <unistd.h>

#include "common/byteorder.h"
#include "common/log.h"

namespace {

enum sem_index { SEM_LOCK, SEM_ACCESS, SEM_SWR, SEM_SRD, SEM_CWR, SEM_CRD, SEM_COUNT };
const char *const k_suffix[SEM_COUNT] = {"lock", "access", "swr", "srd", "cwr", "crd"};
const unsigned k_initial[SEM_COUNT] = {1, 1, 1, 0, 1, 0};

// Longest single wait, so that a close from another thread is noticed (ms).
constexpr uint32_t k_slice_ms = 50;
// The protocol's own read slice (ms); shorter slices account the same time.
constexpr uint32_t k_read_slice_ms = 1000;

struct shm_ctx_t {
    sem_t *sems[SEM_COUNT] = {};
    int fd = -1;              // the block's descriptor (the server's holds its lock)
    uint8_t *block = nullptr; // the mapped view
    uint8_t server = 0;
    uint8_t holds_lock = 0; // client: "lock" taken
    char name[128] = {};    // the channel name, for unlinking (server)
    std::atomic<bool> closing{false};
    std::atomic<int> busy{0};
    std::atomic<bool> stopped{false}; // server closed: it serves no more
};

// A direction as seen by one side.
struct direction_t {
    uint32_t header; // SHM_OFFSET_S2C or SHM_OFFSET_C2S
    uint32_t ring;
    int wr, rd; // semaphore indices
};

const direction_t k_s2c = {SHM_OFFSET_S2C, SHM_OFFSET_RING1, SEM_SWR, SEM_SRD};
const direction_t k_c2s = {SHM_OFFSET_C2S, SHM_OFFSET_RING2, SEM_CWR, SEM_CRD};

// The block's header fields are little-endian; every access holds the "access" semaphore.
uint32_t get32(const uint8_t *block, uint32_t offset) {
    return vqx::get_le32(block + offset);
}

void put32(uint8_t *block, uint32_t offset, uint32_t v) {
    vqx::put_le32(block + offset, v);
}

shm_ctx_t *ctx_of(void *ctx) {
    return static_cast<shm_ctx_t *>(ctx);
}

int errno_code() {
    return sys_errno_to_code(errno ? errno : EIO);
}

bool enter(shm_ctx_t *c) {
    c->busy.fetch_add(1);
    if (c->closing.load() || !c->block) {
        c->busy.fetch_sub(1);
        c->busy.notify_all();
        return false;
    }
    return true;
}

void leave(shm_ctx_t *c) {
    c->busy.fetch_sub(1);
    c->busy.notify_all();
}

// One wait of at most ms; 1 taken, 0 not, or a result code.
int wait_once(sem_t *s, uint32_t ms) {
    for (;;) {
        int r;
        if (ms == 0) {
            r = sem_trywait(s);
        } else {
            struct timespec ts;
            clock_gettime(CLOCK_MONOTONIC, &ts);
            ts.tv_sec += ms / 1000;
            ts.tv_nsec += long(ms % 1000) * 1000000L;
            if (ts.tv_nsec >= 1000000000L) {
                ts.tv_sec++;
                ts.tv_nsec -= 1000000000L;
            }
            r = sem_clockwait(s, CLOCK_MONOTONIC, &ts);
        }
        if (r == 0) return 1;
        if (errno == EINTR) continue;
        if (errno == ETIMEDOUT || errno == EAGAIN) return 0;
        return -errno_code();
    }
}

// Waits for a semaphore up to timeout_ms (infinite: without limit) in short slices;
// 0 taken, 1460 time-out, 995 when the context is closing, or a system code.
int wait_sem(shm_ctx_t *c, int index, uint32_t timeout_ms) {
    bool infinite = timeout_ms == COMM_TIMEOUT_INFINITE;
    uint32_t left = timeout_ms;
    for (;;) {
        if (c->closing.load()) return COMM_E_BROKEN;
        uint32_t slice = infinite || left > k_slice_ms ? k_slice_ms : left;
        int r = wait_once(c->sems[index], slice);
        if (r == 1) return 0;
        if (r < 0) return -r;
        if (!infinite) {
            if (left == 0) return COMM_E_TIMEOUT;
            left -= slice;
            if (left == 0) {
                // The last slice ran out; one more look without waiting settles it.
                r = wait_once(c->sems[index], 0);
                if (r == 1) return 0;
                return r < 0 ? -r : COMM_E_TIMEOUT;
            }
        }
    }
}

void release(shm_ctx_t *c, int index) {
    sem_post(c->sems[index]);
}

// Posts a semaphore of direction d unless its count field in the block says it is posted
// already: the count keeps the semaphore binary across both processes. Under SEM_ACCESS.
void post_once(shm_ctx_t *c, const direction_t &d, int index, uint32_t count_field) {
    uint8_t *b = c->block;
    if (get32(b, d.header + count_field) != 0) return;
    release(c, index);
    put32(b, d.header + count_field, 1);
}

void close_objects(shm_ctx_t *c) {
    c->closing.store(true);
    for (int b = c->busy.load(); b != 0; b = c->busy.load())
        c->busy.wait(b);
    if (c->holds_lock && c->sems[SEM_LOCK]) sem_post(c->sems[SEM_LOCK]);
    c->holds_lock = 0;
    if (c->block) munmap(c->block, SHM_BLOCK_SIZE);
    c->block = nullptr;
    for (int i = 0; i < SEM_COUNT; i++) {
        if (c->sems[i]) sem_close(c->sems[i]);
        c->sems[i] = nullptr;
    }
    if (c->server) {
        char n[160];
        for (int i = 0; i < SEM_COUNT; i++)
            if (comm_shm_object_name(c->name, k_suffix[i], n, sizeof n) == 0) sem_unlink(n);
        if (comm_shm_object_name(c->name, "mem", n, sizeof n) == 0) shm_unlink(n);
    }
    if (c->fd >= 0) close(c->fd); // drops the server's lock
    c->fd = -1;
    c->server = 0;
}

int map_block(shm_ctx_t *c) {
    void *p = mmap(nullptr, SHM_BLOCK_SIZE, PROT_READ | PROT_WRITE, MAP_SHARED, c->fd, 0);
    if (p == MAP_FAILED) return errno_code();
    c->block = static_cast<uint8_t *>(p);
    return 0;
}

int shm_destroy(void *ctx) {
    auto *c = ctx_of(ctx);
    close_objects(c);
    return 0;
}

int set_name(shm_ctx_t *c, const char *name) {
    char probe[160];
    int r = comm_shm_object_name(name, "access", probe, sizeof probe);
    if (r != 0) return r;
    if (strlen(name) >= sizeof c->name) return SYS_ERROR_FILENAME_EXCED_RANGE;
    snprintf(c->name, sizeof c->name, "%s", name);
    return 0;
}

int shm_server_open(void *ctx, const char *remainder, int *accepted) {
    auto *c = ctx_of(ctx);
    if (accepted) *accepted = 0;
    // A server closed from another thread before it ran does not start serving.
    if (c->stopped.load()) return COMM_E_BROKEN;
    close_objects(c);
    c->closing.store(false);
    int r = set_name(c, remainder);
    if (r != 0) return r;
    char n[160];
    comm_shm_object_name(c->name, "mem", n, sizeof n);
    c->fd = shm_open(n, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (c->fd < 0) return errno_code();
    if (flock(c->fd, LOCK_EX | LOCK_NB) != 0) {
        r = errno == EWOULDBLOCK ? SYS_ERROR_ALREADY_EXISTS : errno_code();
        close(c->fd);
        c->fd = -1;
        sys_log_print(NULL, SYS_LOG_ERROR, "shm", "shared memory %s is served already", c->name);
        return r;
    }
    c->server = 1;
    // Semaphores left by a server that ended without closing are made anew, so that their
    // counts start from the protocol's initial state.
    for (int i = 0; i < SEM_COUNT && r == 0; i++) {
        comm_shm_object_name(c->name, k_suffix[i], n, sizeof n);
        sem_unlink(n);
        sem_t *s = sem_open(n, O_CREAT | O_EXCL, 0600, k_initial[i]);
        if (s == SEM_FAILED)
            r = errno_code();
        else
            c->sems[i] = s;
    }
    if (r == 0 && ftruncate(c->fd, SHM_BLOCK_SIZE) != 0) r = errno_code();
    if (r == 0) r = map_block(c);
    if (r != 0) {
        close_objects(c);
        return r;
    }
    memset(c->block, 0, SHM_BLOCK_SIZE);
    put32(c->block, SHM_OFFSET_RING_SIZE, SHM_RING_SIZE);
    put32(c->block, SHM_OFFSET_S2C + SHM_DIR_WR_COUNT, 1);
    put32(c->block, SHM_OFFSET_C2S + SHM_DIR_WR_COUNT, 1);
    if (c->stopped.load()) {
        close_objects(c);
        return COMM_E_BROKEN;
    }
    return 0;
}

int shm_server_close(void *ctx) {
    ctx_of(ctx)->stopped.store(true);
    close_objects(ctx_of(ctx));
    return 0;
}

int shm_open_client(void *ctx, const char *remainder) {
    auto *c = ctx_of(ctx);
    close_objects(c);
    c->closing.store(false);
    int r = set_name(c, remainder);
    if (r != 0) return r;
    char n[160];
    for (int i = 0; i < SEM_COUNT; i++) {
        comm_shm_object_name(c->name, k_suffix[i], n, sizeof n);
        sem_t *s = sem_open(n, 0);
        if (s == SEM_FAILED) {
            r = errno_code();
            break;
        }
        c->sems[i] = s;
        if (i == SEM_LOCK) {
            // One client at a time: the lock is taken without waiting.
            int t = wait_once(s, 0);
            if (t != 1) {
                r = t == 0 ? SYS_ERROR_BUSY : -t;
                break;
            }
            c->holds_lock = 1;
        }
    }
    if (r == 0) {
        comm_shm_object_name(c->name, "mem", n, sizeof n);
        c->fd = shm_open(n, O_RDWR | O_CLOEXEC, 0600);
        if (c->fd < 0) r = errno_code();
    }
    if (r == 0) r = map_block(c);
    if (r != 0) close_objects(c);
    return r;
}

int shm_close(void *ctx) {
    close_objects(ctx_of(ctx));
    return 0;
}

// Writes into the side's outgoing ring, chunk by chunk as room appears.
int shm_write(void *ctx, uint32_t *length, const void *buf, uint32_t timeout_ms, comm_param *) {
    auto *c = ctx_of(ctx);
    uint32_t n = length ? *length : 0;
    if (length) *length = 0;
    if (n == 0) return 0;
    if (!enter(c)) return COMM_E_BROKEN;
    const direction_t &d = c->server ? k_s2c : k_c2s;
    const auto *src = static_cast<const uint8_t *>(buf);
    uint32_t remaining = n;
    int r = 0;
    while (remaining > 0) {
        r = wait_sem(c, d.wr, timeout_ms);
        if (r == 0) r = wait_sem(c, SEM_ACCESS, COMM_TIMEOUT_INFINITE);
        if (r != 0) break;
        uint8_t *b = c->block;
        put32(b, d.header + SHM_DIR_WR_COUNT, get32(b, d.header + SHM_DIR_WR_COUNT) - 1);
        uint32_t waiting = get32(b, d.header + SHM_DIR_WAITING);
        uint32_t pos = get32(b, d.header + SHM_DIR_WRITE_POS) % SHM_RING_SIZE;
        uint32_t room = waiting < SHM_RING_SIZE ? SHM_RING_SIZE - waiting : 0;
        uint32_t k = remaining < room ? remaining : room;
        uint32_t first = k < SHM_RING_SIZE - pos ? k : SHM_RING_SIZE - pos;
        memcpy(b + d.ring + pos, src, first);
        memcpy(b + d.ring, src + first, k - first);
        waiting += k;
        put32(b, d.header + SHM_DIR_WAITING, waiting);
        put32(b, d.header + SHM_DIR_WRITE_POS, (pos + k) % SHM_RING_SIZE);
        post_once(c, d, d.rd, SHM_DIR_RD_COUNT);
        if (waiting < SHM_RING_SIZE) post_once(c, d, d.wr, SHM_DIR_WR_COUNT);
        release(c, SEM_ACCESS);
        src += k;
        remaining -= k;
    }
    leave(c);
    if (r == 0 && length) *length = n;
    return r;
}

// Reads from the side's incoming ring until all n bytes have arrived.
int shm_read(void *ctx, uint32_t *length, void *buf, uint32_t timeout_ms, comm_param *) {
    auto *c = ctx_of(ctx);
    uint32_t n = length ? *length : 0;
    if (length) *length = 0;
    if (n == 0) return 0;
    if (!enter(c)) return COMM_E_BROKEN;
    const direction_t &d = c->server ? k_c2s : k_s2c;
    auto *dst = static_cast<uint8_t *>(buf);
    uint32_t remaining = n;
    uint32_t left = timeout_ms;
    int r = 0;
    while (remaining > 0) {
        // Waits in slices; only slices that end empty use up the time-out.
        for (;;) {
            uint32_t slice = timeout_ms == COMM_TIMEOUT_INFINITE || left > k_read_slice_ms
                                 ? k_read_slice_ms
                                 : left;
            r = wait_sem(c, d.rd, slice);
            if (r != COMM_E_TIMEOUT || timeout_ms == COMM_TIMEOUT_INFINITE) {
                if (r == COMM_E_TIMEOUT) continue;
                break;
            }
            left -= slice;
            if (left == 0) break;
        }
        if (r == 0) r = wait_sem(c, SEM_ACCESS, COMM_TIMEOUT_INFINITE);
        if (r != 0) break;
        uint8_t *b = c->block;
        put32(b, d.header + SHM_DIR_RD_COUNT, get32(b, d.header + SHM_DIR_RD_COUNT) - 1);
        uint32_t waiting = get32(b, d.header + SHM_DIR_WAITING);
        if (waiting > SHM_RING_SIZE) waiting = SHM_RING_SIZE;
        uint32_t pos = get32(b, d.header + SHM_DIR_READ_POS) % SHM_RING_SIZE;
        uint32_t k = remaining < waiting ? remaining : waiting;
        uint32_t first = k < SHM_RING_SIZE - pos ? k : SHM_RING_SIZE - pos;
        memcpy(dst, b + d.ring + pos, first);
        memcpy(dst + first, b + d.ring, k - first);
        waiting -= k;
        put32(b, d.header + SHM_DIR_WAITING, waiting);
        put32(b, d.header + SHM_DIR_READ_POS, (pos + k) % SHM_RING_SIZE);
        post_once(c, d, d.wr, SHM_DIR_WR_COUNT);
        if (waiting > 0) post_once(c, d, d.rd, SHM_DIR_RD_COUNT);
        release(c, SEM_ACCESS);
        dst += k;
        remaining -= k;
    }
    leave(c);
    if (r == 0 && length) *length = n;
    return r;
}

int shm_flush(void *, comm_param *) {
    return 0;
}

} // namespace

int comm_shm_object_name(const char *name, const char *suffix, char *out, size_t size) {
    if (!name || !*name || strchr(name, '/') || !out) return SYS_ERROR_INVALID_PARAMETER;
    int n = snprintf(out, size, "/%s-%s", name, suffix);
    if (n < 0 || size_t(n) >= size || n > 250) return SYS_ERROR_FILENAME_EXCED_RANGE;
    return 0;
}

extern const comm_transport_t comm_transport_shm = {
    .prefix = "shm:",
    VQX_CONTEXT(shm_ctx_t),
    .destroy = shm_destroy,
    .lock = nullptr,
    .unlock = nullptr,
    .open = shm_open_client,
    .close = shm_close,
    .server_open = shm_server_open,
    .server_close = shm_server_close,
    .client_attach = nullptr,
    .client_close = nullptr,
    .server_is_ready = nullptr,
    .read_ex = shm_read,
    .write_ex = shm_write,
    .flush = shm_flush,
    .control = nullptr,
    .abort = nullptr,
};
