// Firebird client library, statements, column buffers, times and quoting.
#include "db/fdb/fdb.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <mutex>
#include <string>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"

namespace {

// Entry i is loaded into pointer member i of vqxdb_fdb_api_t, so this order has to match the order
// of the struct's members. Swapping two names still compiles and loads, but calls then go to the
// wrong function with the wrong arguments.
const char *const kSymbols[VQXDB_FDB_API_REQUIRED] = {"isc_attach_database",
                                                      "isc_detach_database",
                                                      "isc_dsql_execute_immediate",
                                                      "isc_sqlcode",
                                                      "isc_start_transaction",
                                                      "isc_commit_transaction",
                                                      "isc_rollback_transaction",
                                                      "isc_print_status",
                                                      "isc_dsql_allocate_statement",
                                                      "isc_dsql_prepare",
                                                      "isc_dsql_execute",
                                                      "isc_print_sqlerror",
                                                      "isc_interprete",
                                                      "isc_dsql_fetch",
                                                      "isc_dsql_free_statement",
                                                      "isc_dsql_sql_info",
                                                      "isc_vax_integer",
                                                      "isc_decode_timestamp",
                                                      "isc_encode_timestamp",
                                                      "isc_service_start",
                                                      "isc_service_attach",
                                                      "isc_service_detach",
                                                      "isc_service_query",
                                                      "isc_dsql_describe_bind",
                                                      "fb_shutdown"};

// Status codes whose report marks the handle broken: the connection or the file is gone.
const ISC_STATUS kBrokenCodes[] = {335544323, 335544333, 335544335, 335544344, 335544346,
                                   335544388, 335544404, 335544405, 335544406, 335544415,
                                   335544470, 335544680, 336396688};

// Days from 1858-11-17 (Firebird's day 0) to 1970-01-01.
constexpr int64_t kUnixEpochDay = 40587;

// The one client library of the process, shared by every context that loads it. The pointers in
// api are complete only once resolved is true. After load, unload, load the count reads 1, 0, 1
// and the library is opened once, because resolved outlives the last reference.
struct library_slot {
    sys_dll_t dll{nullptr};
    vqxdb_fdb_api_t api{};
    int refs = 0;
    bool resolved = false; // every entry point found; the library then stays loaded
};

struct settings {
    std::mutex mutex; // guards the slot and the settings
    library_slot slot;
    // Read when the library is opened. Once the slot is resolved, a changed name has no effect,
    // since later loads reuse the open library.
    std::string library = "libfbclient.so.2";
    std::string password;
    bool dirs_made = false;
};

// A static inside the function is built at its first use, so the settings exist even when another
// file's static initialisation asks for them.
settings &global() {
    static settings s;
    return s;
}

// The folder of the engine's lock and temporary files: "<TMPDIR or /tmp>/vqx-firebird-<uid>".
std::string &runtime_base() {
    static std::string base;
    return base;
}

// The engine reads its lock and temporary folders from the environment. The environment is
// set once, while the program loads and runs one thread: setenv() in a running program races
// with every getenv() of its other threads (the interface's toolkit reads its variables while
// it paints, and a library's first database may open on a worker thread), and a getenv() that
// meets the array setenv() has just replaced reads freed memory. Settings already in the
// environment are kept: an administrator may have chosen other places.
struct runtime_environment {
    // An empty TMPDIR counts as unset. With no TMPDIR and user id 1000 the base is
    // /tmp/vqx-firebird-1000 and the lock folder /tmp/vqx-firebird-1000/lock. The base has to be
    // assigned first because both variables are built from it; the final 0 keeps a value that is
    // already set.
    runtime_environment() {
        const char *tmp = getenv("TMPDIR");
        runtime_base() = std::string(tmp && *tmp ? tmp : "/tmp") + "/vqx-firebird-" +
                         std::to_string(static_cast<unsigned>(getuid()));
        setenv("FIREBIRD_LOCK", (runtime_base() + "/lock").c_str(), 0);
        setenv("FIREBIRD_TMP", (runtime_base() + "/tmp").c_str(), 0);
    }
};
const runtime_environment g_runtime_environment;

// Makes the folders the environment names (at the first library load), so the engine runs
// without write access to the system's Firebird folders.
int prepare_runtime_dirs(settings &s) {
    // Called with the settings mutex held, which guards dirs_made. The flag is set only after all
    // three folders have passed, so a failed attempt is repeated in full at the next load.
    if (s.dirs_made) return 0;
    const std::string &base = runtime_base();
    // The empty entry stands for the base folder itself and comes first: mkdir creates a single
    // level, so the two subfolders need their parent to exist.
    for (const char *sub : {"", "/lock", "/tmp"}) {
        std::string dir = base + sub;
        // A folder left by an earlier run is normal, so EEXIST goes on to the ownership check
        // below instead of failing.
        if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            int rc = sys_errno_to_code(errno);
            sys_log_with_error(NULL, SYS_LOG_ERROR, 0, rc, "fdb", "cannot create %s", dir.c_str());
            return rc;
        }
        struct stat st;
        // A folder of another user in a shared temp dir would let that user see our locks.
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
            sys_log_print(NULL, SYS_LOG_ERROR, "fdb", "%s is not a folder of this user",
                          dir.c_str());
            return SYS_ERROR_ACCESS_DENIED;
        }
    }
    s.dirs_made = true;
    return 0;
}

} // namespace

// NULL and an empty string both return to the default password. A context that is already open
// keeps the copy it took.
void vqxdb_fdb_set_password(const char *password) {
    std::lock_guard<std::mutex> g(global().mutex);
    global().password = password ? password : "";
}

const char *vqxdb_fdb_default_password(void) {
    return "vq7Xs4dB";
}

void vqxdb_fdb_set_library(const char *path) {
    std::lock_guard<std::mutex> g(global().mutex);
    global().library = path ? path : "libfbclient.so.2";
}

// The password the next open stores in its context (a copy is taken there).
std::string vqxdb_fdb_current_password() {
    std::lock_guard<std::mutex> g(global().mutex);
    // The two branches have the common type std::string, so the caller receives its own copy,
    // built while the lock is still held. A later change of the password cannot alter it.
    return global().password.empty() ? vqxdb_fdb_default_password() : global().password;
}

// On success c->api points at the shared table and one reference is counted, to be given back by
// vqxdb_fdb_library_unload. On every failure c->api is null and no reference is taken, which the
// unload recognises.
int vqxdb_fdb_library_load(vqxdb_fdb_t *c) {
    settings &s = global();
    std::lock_guard<std::mutex> g(s.mutex);
    if (!c->engine3) {
        // Only the Firebird 3 engine exists on this platform.
        sys_log_print(NULL, SYS_LOG_ERROR, "fdb",
                      "unable to open fbclient library ver2: the Firebird 2 on-disk format is "
                      "not supported");
        c->api = nullptr;
        return SYS_ERROR_NOT_SUPPORTED;
    }
    if (s.slot.refs > 0 || s.slot.resolved) {
        c->api = &s.slot.api;
        s.slot.refs++;
        return 0;
    }
    int rc = prepare_runtime_dirs(s);
    if (rc == 0) {
        // An earlier attempt may have opened the library and then missed an entry point. Its
        // handle is still in the slot and is closed here before the new open overwrites it.
        sys_dll_close(&s.slot.dll);
        rc = sys_dll_open(&s.slot.dll, s.library.c_str());
        if (rc != 0)
            sys_log_with_error(NULL, SYS_LOG_ERROR, 0, rc, "fdb",
                               "unable to open fbclient library ver3");
    }
    if (rc == 0) {
        // The table is filled as a plain array of pointers. The assertion checks only the size:
        // the required entries plus one for fb_interpret. A new member therefore needs a new name
        // in kSymbols at the same position and a higher VQXDB_FDB_API_REQUIRED.
        void **slots = reinterpret_cast<void **>(&s.slot.api);
        static_assert(sizeof(vqxdb_fdb_api_t) == (VQXDB_FDB_API_REQUIRED + 1) * sizeof(void *));
        for (int i = 0; i < VQXDB_FDB_API_REQUIRED && rc == 0; i++) {
            rc = sys_dll_symbol(&s.slot.dll, kSymbols[i], &slots[i]);
            if (rc != 0)
                sys_log_with_error(NULL, SYS_LOG_ERROR, 0, rc, "fdb",
                                   "unable to find requested functions in fbclient library");
        }
        // fb_interpret is optional: a library without it still loads, with a null pointer in the
        // last place. Code that uses api->interpret has to test it first, as
        // vqxdb_fdb_report_error does.
        if (rc == 0 && sys_dll_symbol(&s.slot.dll, "fb_interpret", &slots[VQXDB_FDB_API_REQUIRED]))
            slots[VQXDB_FDB_API_REQUIRED] = nullptr;
    }
    if (rc != 0) {
        c->api = nullptr;
        return rc;
    }
    s.slot.refs = 1;
    s.slot.resolved = true;
    c->api = &s.slot.api;
    return 0;
}

// Detaches the database while the function table is still reachable through c, then gives up the
// reference. Clearing c->api makes a second call return early, so one context cannot lower the
// count twice.
void vqxdb_fdb_library_unload(vqxdb_fdb_t *c) {
    if (c->database != 0 && c->api) {
        ISC_STATUS_ARRAY st;
        c->api->detach_database(st, &c->database);
        c->database = 0;
    }
    if (!c->api) return;
    settings &s = global();
    std::lock_guard<std::mutex> g(s.mutex);
    c->api = nullptr;
    // The library is kept loaded for the life of the process once loaded: the embedded
    // engine starts threads that cannot be stopped safely by unloading it.
    if (s.slot.refs > 0) s.slot.refs--;
}

namespace {

// The signals the engine would take: the stop signals of the process.
constexpr int kStopSignals[2] = {SIGINT, SIGTERM};

// One mutex for the whole process, because signal handlers belong to the process and not to a
// context or thread.
std::mutex &signal_turns() {
    static std::mutex m;
    return m;
}

} // namespace

// Passing no new action makes sigaction only report the current one, so the handlers are noted
// here without being changed. The keeper has to be created before the engine call that may replace
// them.
vqxdb_fdb_signal_keeper::vqxdb_fdb_signal_keeper() : turn_(signal_turns()), saved_{} {
    for (size_t i = 0; i < std::size(kStopSignals); i++)
        sigaction(kStopSignals[i], nullptr, &saved_[i]);
}

// Puts back the handlers noted by the constructor, but only where the handler or its flags differ
// now. If SIGINT was replaced and SIGTERM was not, just SIGINT is written. A signal whose state
// cannot be read is left alone.
vqxdb_fdb_signal_keeper::~vqxdb_fdb_signal_keeper() {
    for (size_t i = 0; i < std::size(kStopSignals); i++) {
        struct sigaction now {};
        if (sigaction(kStopSignals[i], nullptr, &now) != 0) continue;
        // sa_handler and sa_sigaction share their storage: one comparison covers both forms.
        if (now.sa_handler == saved_[i].sa_handler && now.sa_flags == saved_[i].sa_flags)
            continue;
        sigaction(kStopSignals[i], &saved_[i], nullptr);
        sys_log_print(NULL, SYS_LOG_DEBUG, "fdb", "the engine's handler of signal %d removed",
                      kStopSignals[i]);
    }
}

int vqxdb_fdb_library_refs(void) {
    std::lock_guard<std::mutex> g(global().mutex);
    return global().slot.refs;
}

// Runs one statement without keeping it prepared. An error whose SQL code equals expected returns
// VQXDB_FDB_E_REFUSED and leaves the context usable, so a caller can try something that may
// legitimately fail. Any other error marks the context broken. The status stays filled for the
// caller in both cases.
int vqxdb_fdb_query(vqxdb_fdb_t *c, const char *sql, isc_tr_handle *tr, ISC_STATUS *status,
                    int expected) {
    bool secret = false;
    if (c->password && *c->password) {
        // The statement holds the password quoted, so look for that form as well.
        char *q = vqxdb_fdb_quote(c->password);
        // When the quoted copy cannot be allocated, the statement counts as holding the password:
        // the trace then loses a text rather than risk showing it.
        secret = strstr(sql, c->password) || !q || strstr(sql, q);
        free(q);
    }
    if (secret)
        SYS_LOG_TRACE(0, "fdb", "query with pass");
    else
        SYS_LOG_TRACE(0, "fdb", "query: %s", sql);
    size_t n = strlen(sql);
    if (n > 0 && sql[n - 1] != ';')
        sys_log_print(NULL, SYS_LOG_ERROR, "fdb", "incomplete query: %s", sql);
    // Counted before the call, so statements the engine refuses are included; prepare() counts in
    // the same way.
    c->compiles++;
    // The length 0 tells the client library that the text ends at its terminating zero; the 1
    // after the text is the SQL dialect.
    if (c->api->dsql_execute_immediate(status, &c->database, tr, 0, sql, 1, nullptr) == 0) return 0;
    if (c->api->sqlcode(status) == expected) return VQXDB_FDB_E_REFUSED;
    vqxdb_fdb_mark_broken(c);
    return VQXDB_FDB_E_BROKEN;
}

// The lock timeout is written as a length of 4 followed by the seconds, low byte first: 300
// seconds would be 0x2C, 0x01, 0, 0. The two upper bytes are fixed at zero, so the constant has to
// stay below 65536.
int vqxdb_fdb_transaction_start(vqxdb_fdb_t *c, ISC_STATUS *status, isc_tr_handle *tr) {
    // The engine's default (a snapshot that writes and waits) with a bound on the wait: a
    // statement that meets a row another transaction holds (an uncommitted row of the same key,
    // a row it changed) fails after the bound instead of waiting for that transaction however
    // long it lives, which may be for ever when its owner itself waits for this thread.
    static const char kTpb[] = {isc_tpb_version3,
                                isc_tpb_write,
                                isc_tpb_concurrency,
                                isc_tpb_wait,
                                isc_tpb_lock_timeout,
                                4,
                                static_cast<char>(VQXDB_FDB_LOCK_TIMEOUT_S & 0xFF),
                                static_cast<char>((VQXDB_FDB_LOCK_TIMEOUT_S >> 8) & 0xFF),
                                0,
                                0};
    *tr = 0;
    if (c->api->start_transaction(status, tr, 1, &c->database, static_cast<int>(sizeof kTpb),
                                  kTpb) == 0)
        return 0;
    // Outside cache mode a failed start is reported to the caller but leaves the context unmarked.
    // The read start, the commit and the end of a fetch follow the same rule.
    if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
    return VQXDB_FDB_E_REFUSED;
}

// A read-only transaction that sees each row's latest committed version. When a writer has an
// uncommitted change on a row, record versions let the read take the committed one instead of
// failing, and nowait keeps it from ever waiting for that writer.
int vqxdb_fdb_read_transaction_start(vqxdb_fdb_t *c, ISC_STATUS *status, isc_tr_handle *tr) {
    static const char kTpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed,
                                isc_tpb_rec_version, isc_tpb_nowait};
    *tr = 0;
    if (c->api->start_transaction(status, tr, 1, &c->database, static_cast<int>(sizeof kTpb),
                                  kTpb) == 0)
        return 0;
    if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
    return VQXDB_FDB_E_REFUSED;
}

// The client library zeroes the handle only when the commit succeeds. After a failure *tr still
// names the transaction and can go to vqxdb_fdb_transaction_rollback; after a success that call
// does nothing.
int vqxdb_fdb_transaction_commit(vqxdb_fdb_t *c, ISC_STATUS *status, isc_tr_handle *tr) {
    if (c->api->commit_transaction(status, tr) == 0) return 0;
    if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
    return VQXDB_FDB_E_REFUSED;
}

// Can be called on any error path, including one where no transaction was started. It uses a
// status vector of its own, so the caller's status still holds the error that led here, and the
// handle is zero afterwards even when the rollback fails.
void vqxdb_fdb_transaction_rollback(vqxdb_fdb_t *c, isc_tr_handle *tr) {
    if (*tr == 0 || !c->api) return;
    ISC_STATUS_ARRAY st;
    c->api->rollback_transaction(st, tr);
    *tr = 0;
}

int vqxdb_fdb_report_error(vqxdb_fdb_t *c, const ISC_STATUS *status) {
    // A vector that starts with 1 and a nonzero code carries an error. Only this primary code is
    // compared with the list; codes further along the vector are logged below but do not mark the
    // context broken.
    if (status[0] == 1 && status[1] != 0) {
        for (ISC_STATUS code : kBrokenCodes)
            if (status[1] == code) vqxdb_fdb_mark_broken(c);
    }
    if (!c->api) return 0;
    char msg[512];
    const ISC_STATUS *p = status;
    bool first = true;
    // Each call of interpret turns one part of the vector into text and moves p on to the next,
    // until it returns 0. The bound of 32 ends the loop even if that never happens.
    for (int i = 0; i < 32; i++) {
        ISC_LONG n = c->api->interpret ? c->api->interpret(msg, sizeof msg, &p) : 0;
        if (!c->api->interpret) break;
        if (n <= 0) break;
        sys_log_print(NULL, SYS_LOG_WARNING, "fdb", first ? "warning: %s" : "warning desc: %s",
                      msg);
        first = false;
    }
    return 0;
}

// The order matters: reporting may mark the context broken, and a broken context overrides the
// caller's code. With a NULL status nothing is logged, but a context broken earlier still yields
// VQXDB_FDB_E_BROKEN.
int vqxdb_fdb_fail(vqxdb_fdb_t *c, const ISC_STATUS *status, int code) {
    if (status) vqxdb_fdb_report_error(c, status);
    return vqxdb_fdb_is_broken(c) ? VQXDB_FDB_E_BROKEN : code;
}

namespace {

// Bytes a value takes in a column buffer, 0 for a type that is not supported, which callers treat
// as a refusal. A text column has a 2-byte length in front of its characters, so a declared length
// of 10 needs 12 bytes.
size_t data_size(int type, int length) {
    switch (type) {
    case VQXDB_FDB_VARYING:
        return static_cast<size_t>(length) + 2;
    case VQXDB_FDB_FLOAT:
    case VQXDB_FDB_LONG:
        return 4;
    case VQXDB_FDB_SHORT:
        return 2;
    case VQXDB_FDB_TIMESTAMP:
        return 8;
    default:
        return 0;
    }
}

// With describe 0 the prepare fills d->da with the statement's output columns; with describe set,
// d->da is kept for its parameters and filled by describe_bind. On failure no statement is left in
// d.
int prepare(vqxdb_fdb_t *c, vqxdb_fdb_sqlda_t *d, ISC_STATUS *status, isc_tr_handle *tr,
            const char *sql, int describe) {
    d->stmt = 0;
    if (c->api->dsql_allocate_statement(status, &c->database, &d->stmt) != 0) {
        SYS_LOG_TRACE(0, "fdb", "vqxdb_fdb_sqlda_create allocate statement %s", sql);
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_REFUSED;
    }
    c->compiles++;
    if (c->api->dsql_prepare(status, tr, &d->stmt, 0, sql, 1, describe ? nullptr : d->da) != 0) {
        SYS_LOG_TRACE(0, "fdb", "vqxdb_fdb_sqlda_create prepare %s", sql);
        // The statement is dropped with a separate status vector, so status keeps the prepare's
        // error for the caller to report.
        ISC_STATUS_ARRAY st;
        c->api->dsql_free_statement(st, &d->stmt, DSQL_drop);
        d->stmt = 0;
        if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_REFUSED;
    }
    if (describe && c->api->dsql_describe_bind(status, &d->stmt, 1, d->da) != 0) {
        ISC_STATUS_ARRAY st;
        c->api->dsql_free_statement(st, &d->stmt, DSQL_drop);
        d->stmt = 0;
        return VQXDB_FDB_E_REFUSED;
    }
    return 0;
}

} // namespace

// Makes a descriptor with room for n columns but without value buffers. The caller adds those with
// vqxdb_fdb_sqlda_add_column, one per column from the first on, before values are exchanged. After
// a failure d is empty, so freeing it does nothing.
int vqxdb_fdb_sqlda_create(vqxdb_fdb_t *c, vqxdb_fdb_sqlda_t *d, int n, ISC_STATUS *status,
                           isc_tr_handle *tr, const char *sql, int describe) {
    *d = vqxdb_fdb_sqlda_t{};
    if (n < 1) return SYS_ERROR_INVALID_PARAMETER;
    d->da = static_cast<XSQLDA *>(calloc(1, XSQLDA_LENGTH(n)));
    if (!d->da) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    d->da->version = SQLDA_VERSION1;
    d->da->sqln = static_cast<ISC_SHORT>(n);
    d->da->sqld = static_cast<ISC_SHORT>(n);
    int rc = prepare(c, d, status, tr, sql, describe);
    if (rc != 0) {
        free(d->da);
        *d = vqxdb_fdb_sqlda_t{};
    }
    return rc;
}

// Like vqxdb_fdb_sqlda_create, but descriptor, value buffers and null indicators share one
// allocation sized from cols. Sizes are summed and types checked first, so an unsupported type is
// refused before anything is allocated.
int vqxdb_fdb_sqlda_create_bind(vqxdb_fdb_t *c, vqxdb_fdb_sqlda_t *d,
                                const vqxdb_fdb_column_t *cols, int n, ISC_STATUS *status,
                                isc_tr_handle *tr, const char *sql, int describe) {
    *d = vqxdb_fdb_sqlda_t{};
    if (n < 1) return SYS_ERROR_INVALID_PARAMETER;
    size_t head = XSQLDA_LENGTH(n);
    size_t total = head;
    for (int i = 0; i < n; i++) {
        size_t sz = data_size(cols[i].type, cols[i].length);
        if (sz == 0) return VQXDB_FDB_E_REFUSED;
        // The extra byte is for the terminator vqxdb_fdb_sqlda_get_row writes behind a text. A
        // text of length 10 takes 12 + 1 = 13 bytes, rounded up to 16, plus 8 for the indicator:
        // 24 in all. The second loop has to advance p by the same amounts.
        total += (sz + 1 + 7) / 8 * 8 + 8; // aligned buffer, aligned null indicator
    }
    char *block = static_cast<char *>(calloc(1, total));
    if (!block) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    XSQLDA *da = reinterpret_cast<XSQLDA *>(block);
    da->version = SQLDA_VERSION1;
    da->sqln = da->sqld = static_cast<ISC_SHORT>(n);
    char *p = block + (head + 7) / 8 * 8;
    for (int i = 0; i < n; i++) {
        XSQLVAR &v = da->sqlvar[i];
        size_t sz = data_size(cols[i].type, cols[i].length);
        // Firebird type codes are even; the low bit says that the column may be NULL and that
        // sqlind is in use. Readers mask it off before comparing types.
        v.sqltype = static_cast<ISC_SHORT>(cols[i].type + 1);
        v.sqllen = static_cast<ISC_SHORT>(cols[i].type == VQXDB_FDB_VARYING ? cols[i].length : sz);
        v.sqldata = p;
        p += (sz + 1 + 7) / 8 * 8;
        v.sqlind = reinterpret_cast<ISC_SHORT *>(p);
        p += 8;
    }
    d->da = da;
    d->block = block;
    d->added = n;
    int rc = prepare(c, d, status, tr, sql, describe);
    if (rc != 0) {
        free(block);
        *d = vqxdb_fdb_sqlda_t{};
        return rc;
    }
    {
        // The prepare (output columns) or describe_bind (parameters) wrote the statement's own
        // types and lengths: keep ours, the buffers were sized from them.
        for (int i = 0; i < n; i++) {
            XSQLVAR &v = da->sqlvar[i];
            v.sqltype = static_cast<ISC_SHORT>(cols[i].type + 1);
            v.sqllen = static_cast<ISC_SHORT>(
                cols[i].type == VQXDB_FDB_VARYING ? cols[i].length : data_size(cols[i].type, 0));
            v.sqlscale = 0;
            v.sqlsubtype = 0;
        }
        da->sqld = static_cast<ISC_SHORT>(n);
    }
    return 0;
}

// Gives the next free column its own buffer and indicator. A descriptor made by
// vqxdb_fdb_sqlda_create_bind is refused, because its columns live inside the block and
// vqxdb_fdb_sqlda_free releases the two kinds differently.
int vqxdb_fdb_sqlda_add_column(vqxdb_fdb_sqlda_t *d, int type, int length) {
    if (!d->da || d->block || d->added >= d->da->sqln) return VQXDB_FDB_E_REFUSED;
    size_t sz = data_size(type, length);
    if (sz == 0) return VQXDB_FDB_E_REFUSED;
    XSQLVAR &v = d->da->sqlvar[d->added];
    char *data = static_cast<char *>(calloc(1, sz + 1));
    ISC_SHORT *ind = static_cast<ISC_SHORT *>(calloc(1, sizeof(ISC_SHORT)));
    if (!data || !ind) {
        free(data);
        free(ind);
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    v.sqltype = static_cast<ISC_SHORT>(type + 1);
    v.sqllen = static_cast<ISC_SHORT>(type == VQXDB_FDB_VARYING ? length : sz);
    v.sqlscale = 0;
    v.sqldata = data;
    v.sqlind = ind;
    d->added++;
    return 0;
}

// With with_input the descriptor supplies the parameter values; without it none are passed, as for
// a query whose descriptor receives the fetched columns. A failure marks the context broken in
// every mode, unlike a failed start or commit.
int vqxdb_fdb_sqlda_execute(vqxdb_fdb_t *c, vqxdb_fdb_sqlda_t *d, ISC_STATUS *status,
                            isc_tr_handle *tr, int with_input) {
    if (c->api->dsql_execute(status, tr, &d->stmt, 1, with_input ? d->da : nullptr) == 0) return 0;
    vqxdb_fdb_mark_broken(c);
    return VQXDB_FDB_E_BROKEN;
}

// Takes the value that ended a fetch loop. The client library returns 100 when no rows are left,
// the one result that counts as success here, so an interrupted read is not mistaken for a
// complete one.
int vqxdb_fdb_fetch_end(vqxdb_fdb_t *c, ISC_STATUS fetch) {
    if (fetch == 100) return 0;
    if (vqxdb_fdb_cache_mode(c)) vqxdb_fdb_mark_broken(c);
    return VQXDB_FDB_E_REFUSED;
}

// Copies one column of the fetched row to dst, which is zeroed first: a NULL reads as 0 or an
// empty text, and a NULL timestamp as -1. The destination should have the column's own width,
// since a larger one is filled up with zero bytes and not sign-extended.
int vqxdb_fdb_sqlda_get(const vqxdb_fdb_sqlda_t *d, int index, void *dst, size_t size) {
    if (!d->da || index < 0 || index >= d->added) return VQXDB_FDB_E_REFUSED;
    const XSQLVAR &v = d->da->sqlvar[index];
    int type = v.sqltype & ~1;
    memset(dst, 0, size);
    bool null = (v.sqltype & 1) && v.sqlind && *v.sqlind < 0;
    switch (type) {
    case VQXDB_FDB_VARYING: {
        if (null || size == 0) return 0;
        uint16_t n;
        memcpy(&n, v.sqldata, 2);
        // One byte of dst is kept for the terminator, which the memset has already placed: ten
        // characters read into 8 bytes give the first seven and a zero.
        size_t len = n < size - 1 ? n : size - 1;
        if (len > static_cast<size_t>(v.sqllen)) len = static_cast<size_t>(v.sqllen);
        memcpy(dst, v.sqldata + 2, len);
        return 0;
    }
    case VQXDB_FDB_FLOAT:
    case VQXDB_FDB_LONG:
        if (!null) memcpy(dst, v.sqldata, size < 4 ? size : 4);
        return 0;
    case VQXDB_FDB_SHORT:
        if (!null) memcpy(dst, v.sqldata, size < 2 ? size : 2);
        return 0;
    case VQXDB_FDB_TIMESTAMP: {
        int32_t t = -1;
        if (!null)
            t = vqxdb_fdb_timestamp_to_unix(reinterpret_cast<const ISC_TIMESTAMP *>(v.sqldata));
        memcpy(dst, &t, size < 4 ? size : 4);
        return 0;
    }
    default:
        return VQXDB_FDB_E_REFUSED;
    }
}

int vqxdb_fdb_sqlda_set(vqxdb_fdb_t *, vqxdb_fdb_sqlda_t *d, int index, const void *src,
                        int length) {
    if (!d->da || index < 0 || index >= d->added) return VQXDB_FDB_E_REFUSED;
    XSQLVAR &v = d->da->sqlvar[index];
    // The buffers are reused from row to row, and a NULL in the previous row would otherwise still
    // apply to this value.
    if (v.sqlind) *v.sqlind = 0;
    switch (v.sqltype & ~1) {
    case VQXDB_FDB_VARYING: {
        // The value is stored without a terminating zero; it is cut to the declared length.
        const char *s = static_cast<const char *>(src);
        size_t cap = static_cast<size_t>(v.sqllen);
        // A negative length means up to the terminating zero. For a column of 5 and the text
        // abcdef, length 3 stores abc and length -1 stores abcde.
        if (length >= 0 && static_cast<size_t>(length) < cap) cap = static_cast<size_t>(length);
        size_t n = strnlen(s, cap);
        uint16_t n16 = static_cast<uint16_t>(n);
        memcpy(v.sqldata, &n16, 2);
        memcpy(v.sqldata + 2, s, n);
        return 0;
    }
    case VQXDB_FDB_FLOAT:
    case VQXDB_FDB_LONG:
        memcpy(v.sqldata, src, 4);
        return 0;
    case VQXDB_FDB_SHORT:
        memcpy(v.sqldata, src, 2);
        return 0;
    case VQXDB_FDB_TIMESTAMP: {
        int32_t t;
        memcpy(&t, src, 4);
        // An unknown time is refused here; vqxdb_fdb_sqlda_set_row stores it as NULL.
        if (t == -1) return SYS_ERROR_INVALID_PARAMETER;
        vqxdb_fdb_unix_to_timestamp(t, reinterpret_cast<ISC_TIMESTAMP *>(v.sqldata));
        return 0;
    }
    default:
        return VQXDB_FDB_E_REFUSED;
    }
}

// Fills all columns from row, which needs at least d->added slots in column order. A NULL text is
// stored as an empty string; the only value stored as NULL is the time -1.
int vqxdb_fdb_sqlda_set_row(vqxdb_fdb_t *, vqxdb_fdb_sqlda_t *d, const vqxdb_fdb_slot_t *row) {
    if (!d->da) return VQXDB_FDB_E_REFUSED;
    for (int i = 0; i < d->added; i++)
        if (d->da->sqlvar[i].sqlind) *d->da->sqlvar[i].sqlind = 0;
    for (int i = 0; i < d->added; i++) {
        XSQLVAR &v = d->da->sqlvar[i];
        const vqxdb_fdb_slot_t &s = row[i];
        switch (v.sqltype & ~1) {
        case VQXDB_FDB_VARYING: {
            const char *text = s.text ? s.text : "";
            size_t n = strnlen(text, static_cast<size_t>(v.sqllen));
            uint16_t n16 = static_cast<uint16_t>(n);
            memcpy(v.sqldata, &n16, 2);
            memcpy(v.sqldata + 2, text, n);
            break;
        }
        case VQXDB_FDB_FLOAT:
        case VQXDB_FDB_LONG:
            // The four bytes are copied as they are, so for a float column the slot carries the
            // bit pattern: 1.0 travels as 1065353216, not as the integer 1.
            memcpy(v.sqldata, &s.i, 4);
            break;
        case VQXDB_FDB_SHORT: {
            int16_t s16 = static_cast<int16_t>(s.i);
            memcpy(v.sqldata, &s16, 2);
            break;
        }
        case VQXDB_FDB_TIMESTAMP:
            if (s.i == -1) {
                if (!v.sqlind) return VQXDB_FDB_E_REFUSED;
                *v.sqlind = -1;
            } else {
                vqxdb_fdb_unix_to_timestamp(s.i, reinterpret_cast<ISC_TIMESTAMP *>(v.sqldata));
            }
            break;
        default:
            return VQXDB_FDB_E_REFUSED;
        }
    }
    return 0;
}

// The counterpart of vqxdb_fdb_sqlda_set_row. Texts are not copied: s.text points into the
// descriptor's buffer and holds only until the next fetch or the free. A NULL is accepted for
// timestamps alone, as -1; in another column it refuses the whole row.
int vqxdb_fdb_sqlda_get_row(vqxdb_fdb_sqlda_t *d, vqxdb_fdb_slot_t *row) {
    if (!d->da) return VQXDB_FDB_E_REFUSED;
    for (int i = 0; i < d->added; i++) {
        XSQLVAR &v = d->da->sqlvar[i];
        vqxdb_fdb_slot_t &s = row[i];
        s.i = 0;
        bool null = (v.sqltype & 1) && v.sqlind && *v.sqlind < 0;
        int type = v.sqltype & ~1;
        if (null) {
            if (type != VQXDB_FDB_TIMESTAMP) return VQXDB_FDB_E_REFUSED;
            s.i = -1;
            continue;
        }
        switch (type) {
        case VQXDB_FDB_VARYING: {
            // The buffer has one byte beyond the declared length for the terminator.
            uint16_t n;
            memcpy(&n, v.sqldata, 2);
            // Limiting n first keeps the terminator inside the buffer: with a declared length of
            // 10 the buffer has 13 usable bytes, and the zero lands at index 12 at the latest.
            if (n > static_cast<uint16_t>(v.sqllen)) n = static_cast<uint16_t>(v.sqllen);
            v.sqldata[2 + n] = 0;
            s.text = v.sqldata + 2;
            break;
        }
        case VQXDB_FDB_FLOAT:
        case VQXDB_FDB_LONG:
            memcpy(&s.i, v.sqldata, 4);
            break;
        case VQXDB_FDB_SHORT: {
            int16_t s16;
            memcpy(&s16, v.sqldata, 2);
            s.i = s16;
            break;
        }
        case VQXDB_FDB_TIMESTAMP:
            s.i = vqxdb_fdb_timestamp_to_unix(reinterpret_cast<const ISC_TIMESTAMP *>(v.sqldata));
            break;
        default:
            return VQXDB_FDB_E_REFUSED;
        }
    }
    return 0;
}

// The statement is dropped before the memory it was used with is released. Afterwards d is empty,
// so freeing it again returns 0.
int vqxdb_fdb_sqlda_free(vqxdb_fdb_t *c, vqxdb_fdb_sqlda_t *d, ISC_STATUS *status) {
    if (!d->da) return 0;
    if (d->stmt != 0 && c->api) {
        if (c->api->dsql_free_statement(status, &d->stmt, DSQL_drop) != 0)
            return VQXDB_FDB_E_REFUSED;
    }
    if (d->block) {
        free(d->block);
    } else {
        for (int i = 0; i < d->added; i++) {
            free(d->da->sqlvar[i].sqldata);
            free(d->da->sqlvar[i].sqlind);
        }
        free(d->da);
    }
    *d = vqxdb_fdb_sqlda_t{};
    return 0;
}

// A timestamp is a day number and a time of day in ten-thousandths of a second; fractions of a
// second are dropped. Day 40588 with time 36000000 gives 86400 + 3600 = 90000.
int32_t vqxdb_fdb_timestamp_to_unix(const ISC_TIMESTAMP *ts) {
    int64_t t = (static_cast<int64_t>(ts->timestamp_date) - kUnixEpochDay) * 86400 +
                ts->timestamp_time / 10000;
    return static_cast<int32_t>(t);
}

void vqxdb_fdb_unix_to_timestamp(int32_t t, ISC_TIMESTAMP *ts) {
    int64_t s = t;
    // Times before 1970 have to round down to the start of their day, while plain division rounds
    // towards zero. For t = -1 the day is -1 and the time of day 86399 seconds; for -86400 the day
    // is -1 and the time 0. Rounding towards zero would make the time of day negative.
    int64_t day = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    ts->timestamp_date = static_cast<ISC_DATE>(day + kUnixEpochDay);
    ts->timestamp_time = static_cast<ISC_TIME>((s - day * 86400) * 10000);
}

// Writes the time in UTC without surrounding quotes. The text has 19 characters, so out needs 20
// bytes; a smaller size cuts it without an error. The unknown time -1 has no text and is refused.
int vqxdb_fdb_time_text(int32_t t, char *out, size_t size) {
    if (t == -1) return SYS_ERROR_INVALID_PARAMETER;
    time_t tt = t;
    struct tm tm;
    if (!gmtime_r(&tt, &tm)) return SYS_ERROR_INVALID_DATA;
    if (tm.tm_year < 0) return SYS_ERROR_INVALID_DATA;
    snprintf(out, size, "%04u-%02u-%02u %02u:%02u:%02u", tm.tm_year + 1900u, tm.tm_mon + 1u,
             static_cast<unsigned>(tm.tm_mday), static_cast<unsigned>(tm.tm_hour),
             static_cast<unsigned>(tm.tm_min), static_cast<unsigned>(tm.tm_sec));
    return 0;
}

// Doubles each single quote so that the text can stand inside an SQL string literal; the enclosing
// quotes are left to the caller. O'Brien becomes O''Brien, 8 characters and a terminator. The
// caller frees the result, which is NULL only when memory runs out.
char *vqxdb_fdb_quote(const char *text) {
    if (!text) text = "";
    size_t n = 0;
    for (const char *p = text; *p; p++)
        n += *p == '\'' ? 2 : 1;
    char *out = static_cast<char *>(malloc(n + 1));
    if (!out) return nullptr;
    char *q = out;
    for (const char *p = text; *p; p++) {
        *q++ = *p;
        if (*p == '\'') *q++ = '\'';
    }
    *q = 0;
    return out;
}

// Accepts names that can stand in a statement without quotes. The ranges are compared directly
// rather than with isalpha, so the result does not depend on the locale and bytes of non-ASCII
// characters are refused. A digit or a dollar sign is allowed from the second character on: a1
// passes, 1a does not.
bool vqxdb_fdb_identifier_ok(const char *name) {
    if (!name || !*name) return false;
    size_t n = 0;
    for (const char *p = name; *p; p++, n++) {
        char ch = *p;
        bool ok = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' ||
                  (n > 0 && ((ch >= '0' && ch <= '9') || ch == '$'));
        if (!ok) return false;
    }
    return n <= 31; // Firebird 3 identifiers
}
