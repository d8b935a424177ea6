/*
 * Reads and sets the temperature of a Memmert appliance through the vendor's memmert.dll, loaded
 * at run time. One library instance serves all contexts: the first init loads it, the last fini
 * unloads it, and a user count under a process-wide mutex keeps track. Opening only stores address
 * and credentials; the first read creates the device in the library, and a write before that is
 * refused. Reads are answered from a short cache that a write discards. Refusals and library
 * messages travel as a status text returned with the read values.
 */
#include "memmert/memmert.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "common/log.h"
#include "common/numtext.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"

namespace {

// Seconds a result is reused: a read 9 seconds after the last real one still gets the cached
// values.
constexpr uint64_t memmert_cache_s = 9;
// Seconds a status text stays visible before a permitted read clears it.
constexpr uint32_t memmert_status_s = 3600;

typedef const char *(*memmert_create_fn)(void *, const char *, const char *, const char *);
typedef const char *(*memmert_get_fn)(void *, const char *);
typedef const char *(*memmert_set_fn)(void *, const char *, const char *);

// The library, shared by every Memmert device of the process.
struct memmert_library {
    std::mutex lock;
    std::string name = MEMMERT_LIBRARY_DEFAULT;
    sys_dll_t dll{};
    int users = 0;
    memmert_create_fn create = nullptr;
    memmert_get_fn get = nullptr;
    memmert_set_fn set = nullptr;
};

// Built on first use, which C++ makes thread-safe, so it does not depend on the order of static
// initialisation.
memmert_library &memmert_lib() {
    static memmert_library lib;
    return lib;
}

memmert_ctx_t *memmert_context(void *ctx) { return static_cast<memmert_ctx_t *>(ctx); }

// Keeps the text with its wall-clock time, from which memmert_read judges its age.
void memmert_status(memmert_ctx_t *c, const char *text) {
    snprintf(c->status, sizeof c->status, "%s", text);
    c->status_time = sys_time_now();
}

// A value text times 10, rounded half away from zero; '.' is its decimal separator whatever
// the thread's locale.
bool memmert_tenths(const char *text, int16_t *out) {
    // Missing text is a failure, not 0.0, so the caller can tell a lost device from a real zero.
    // "21.5" gives 215.
    if (text == nullptr || text[0] == '\0') return false;
    *out = int16_t(std::lround(numtext_strtod(text, nullptr) * 10.0));
    return true;
}

int memmert_init(void *ctx) {
    memmert_ctx_t *c = memmert_context(ctx);
    if (c == nullptr) return SYS_E_INTERNAL;
    c->created = 0;
    // Set up before anything can fail, since memmert_fini destroys it whether or not the library
    // was loaded.
    sys_mutex_init(&c->lock);
    memmert_library &lib = memmert_lib();
    std::lock_guard<std::mutex> guard(lib.lock);
    if (lib.users == 0) {
        sys_log_print(NULL, SYS_LOG_NOTICE, "memmert", "open memmert.dll");
        sys_dll_init(&lib.dll);
        int r = sys_dll_open(&lib.dll, lib.name.c_str());
        if (r != 0) {
            sys_log_with_error(NULL, SYS_LOG_ERROR, 0, r, "memmert", "unable to open memmert.dll library");
            return r;
        }
        void *fns[3] = {};
        const char *const names[3] = {"CreateDevice", "SetValue", "GetValue"};
        // Stops at the first missing symbol. The order is create, set, get, and the casts below
        // pick by index, so names and indexes must change together.
        for (int i = 0; i < 3 && r == 0; ++i) r = sys_dll_symbol(&lib.dll, names[i], &fns[i]);
        if (r != 0) {
            sys_log_with_error(NULL, SYS_LOG_ERROR, 0, r, "memmert", "unable to find requested functions in memmert.dll library");
            sys_dll_close(&lib.dll);
            return r;
        }
        lib.create = reinterpret_cast<memmert_create_fn>(fns[0]);
        lib.set = reinterpret_cast<memmert_set_fn>(fns[1]);
        lib.get = reinterpret_cast<memmert_get_fn>(fns[2]);
    }
    // Counted only once the library is usable; attached records that this context holds a share,
    // so a failed init gives none back in memmert_fini.
    ++lib.users;
    c->attached = true;
    return 0;
}

int memmert_fini(void *ctx) {
    memmert_ctx_t *c = memmert_context(ctx);
    if (c == nullptr) return 0;
    memmert_library &lib = memmert_lib();
    {
        std::lock_guard<std::mutex> guard(lib.lock);
        // The flag is tested first, so a context without a share does not lower the count. The
        // pointers are cleared with the library because memmert_call tests one of them.
        if (c->attached && --lib.users == 0) {
            sys_log_print(NULL, SYS_LOG_NOTICE, "memmert", "close memmert.dll");
            sys_dll_close(&lib.dll);
            lib.create = nullptr;
            lib.get = nullptr;
            lib.set = nullptr;
        }
        c->attached = false;
    }
    sys_mutex_destroy(&c->lock);
    return 0;
}

int memmert_open(void *ctx, const dev_driver_open_t *open) {
    memmert_ctx_t *c = memmert_context(ctx);
    if (c == nullptr || open == nullptr || open->param == nullptr) return SYS_E_INTERNAL;
    const auto *p = static_cast<const memmert_param_t *>(open->param);
    if (strncmp(p->path, "inet:", 5) != 0) return SYS_ERROR_BAD_NET_NAME;
    // The prefix check above guarantees at least 5 characters, so the precision cannot be
    // negative; it also bounds the copy if the path fills its array without a terminator.
    // "inet:host" leaves "host".
    snprintf(c->address, sizeof c->address, "%.*s", int(strnlen(p->path, sizeof p->path) - 5), p->path + 5);
    if (p->user != nullptr) snprintf(c->user, sizeof c->user, "%s", p->user);
    if (p->password != nullptr) snprintf(c->password, sizeof c->password, "%s", p->password);
    return 0;
}

int memmert_close(void *) { return 0; }

int memmert_read(memmert_ctx_t *c, memmert_values_t *out) {
    memmert_library &lib = memmert_lib();
    // The context pointer is the library's handle for the device: the same pointer goes into the
    // later get and set calls. An empty answer means success, and created is set only then, so a
    // failed attempt is repeated by the next read.
    if (!c->created) {
        const char *r = lib.create(c, c->address, c->user, c->password);
        if (r == nullptr) return SYS_ERROR_TIMEOUT;
        if (r[0] != '\0') {
            // The library's own message; the credentials are never part of it here.
            sys_log_print(NULL, SYS_LOG_WARNING, "memmert", "create_device: %s", r);
            return SYS_ERROR_TIMEOUT;
        }
        sys_log_print(NULL, SYS_LOG_NOTICE, "memmert", "create_device done");
        c->created = 1;
    }
    const uint64_t now = sys_tick_sec();
    // Uses the tick counter, not the wall clock, so setting the clock does not stretch or cut the
    // cache time.
    if (c->read_once && now - c->read_time <= memmert_cache_s) {
        sys_mutex_lock(&c->lock);
        *out = c->cached;
        sys_mutex_unlock(&c->lock);
        return 0;
    }
    memmert_values_t v{};
    // Both values start as invalid and are released one by one as they are read, so a refused read
    // still returns 0 but with both flags set.
    v.set_point_invalid = 1;
    v.measured_invalid = 1;
    sys_mutex_lock(&c->lock);
    const char *state = lib.get(c, "RemoteState");
    if (state == nullptr || state[0] == '\0') {
        // A missing answer drops the device, and the next read creates it anew.
        c->created = 0;
        sys_mutex_unlock(&c->lock);
        return SYS_ERROR_INVALID_DATA;
    }
    c->remote_state = uint32_t(strtoul(state, nullptr, 10));
    // Bit 0 permits reading and bit 1 writing: 3 allows both, 1 only reading. The state is kept
    // because memmert_write relies on the one last read.
    if ((c->remote_state & 1) != 0) {
        const char *set = lib.get(c, "TSet");
        if (!memmert_tenths(set, &v.set_point)) {
            c->created = 0;
            sys_mutex_unlock(&c->lock);
            return SYS_ERROR_INVALID_DATA;
        }
        v.set_point_invalid = 0;
        const char *real = lib.get(c, "T1Real");
        if (!memmert_tenths(real, &v.measured)) {
            c->created = 0;
            sys_mutex_unlock(&c->lock);
            return SYS_ERROR_INVALID_DATA;
        }
        v.measured_invalid = 0;
        const uint32_t wall = sys_time_now();
        // A status time ahead of the clock, after the clock was set back, also counts as expired;
        // the plain unsigned difference would be meaningless there.
        if (c->status[0] != '\0' && (c->status_time > wall || wall - c->status_time > memmert_status_s))
            c->status[0] = '\0';
    } else {
        memmert_status(c, "Access denied: invalid RemoteState read status");
    }
    snprintf(v.status, sizeof v.status, "%s", c->status);
    c->cached = v;
    sys_mutex_unlock(&c->lock);
    c->read_once = true;
    c->read_time = now;
    *out = v;
    return 0;
}

int memmert_write(memmert_ctx_t *c, const memmert_set_t *s) {
    // Only memmert_read creates the device, so a read must have succeeded in doing that first. It
    // also brings the permission bits tested below.
    if (!c->created) return MEMMERT_E_NOT_CREATED;
    if (s->selector != 1) return SYS_ERROR_INVALID_PARAMETER;
    char text[32];
    // The sign is printed separately because integer division loses it between -1 and 0: -5 tenths
    // has whole part 0 and must become "-0.5".
    const int32_t m = s->value < 0 ? -s->value : s->value;
    snprintf(text, sizeof text, "%s%d.%01d", s->value < 0 ? "-" : "", m / 10, m % 10);
    if ((c->remote_state & 2) != 0) {
        sys_mutex_lock(&c->lock);
        const char *r = memmert_lib().set(c, "TSet", text);
        // Answers of at most one character are not kept as a status.
        if (r != nullptr && strlen(r) > 1) memmert_status(c, r);
        sys_mutex_unlock(&c->lock);
    } else {
        // A refused write still returns 0; the caller learns of it from the status text of the
        // next read.
        memmert_status(c, "Access denied: invalid RemoteState write status");
    }
    c->read_once = false; // the next read asks the appliance
    return 0;
}

int memmert_request_set(memmert_ctx_t *c, const memmert_set_t &set) { return memmert_write(c, &set); }
int memmert_request_read(memmert_ctx_t *c, memmert_values_t &values) {
    return memmert_read(c, &values);
}

using memmert_rows = dev_requests<memmert_ctx_t>;
constexpr dev_request_row_t memmert_request_rows[] = {
    memmert_rows::row<memmert_set_request, memmert_request_set>(),
    memmert_rows::row<memmert_read_request, memmert_request_read>(),
};
constexpr dev_request_table_t memmert_requests = dev_request_table("memmert", memmert_request_rows);

int memmert_call(void *ctx, dev_driver_request_t *request) {
    memmert_ctx_t *c = memmert_context(ctx);
    if (c == nullptr || request == nullptr) return SYS_E_INTERNAL;
    // Refuses requests unless this context's init succeeded, so the library pointers are not used
    // while null.
    if (!c->attached || memmert_lib().get == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&memmert_requests, c, request);
}

} // namespace

void memmert_set_library(const char *file_name) {
    memmert_library &lib = memmert_lib();
    std::lock_guard<std::mutex> guard(lib.lock);
    // Takes effect when the library is next loaded, that is by an init with no other user; one
    // already loaded stays in use. Null or an empty name restores the default.
    lib.name = file_name != nullptr && file_name[0] != '\0' ? file_name : MEMMERT_LIBRARY_DEFAULT;
}

const dev_driver_t dev_memmert_driver = {
    VQX_CONTEXT(memmert_ctx_t),
    .init = memmert_init,
    .fini = memmert_fini,
    .open = memmert_open,
    .close = memmert_close,
    .call = memmert_call,
};
