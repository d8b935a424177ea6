// The "pgsql:" backend: client library, connection, statements with one reset and retry on a
// broken connection, the catalogue "tv", and the operations of the backend row.
#include "db/pgsql/pgsql.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/sync.h"
#include "db/buffered.h"
#include "db/infostr.h"
#include "db/record.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"

namespace {

// ---- client library -----------------------------------------------------------------------

// libpq's handles are opaque; the enumerations are passed as int. Only the values used here.
struct pg_conn;
struct pg_result;
constexpr int kPgsqlConnectionOk = 0;       // ConnStatusType CONNECTION_OK
constexpr int kPgsqlCommandOk = 1;          // ExecStatusType PGRES_COMMAND_OK
constexpr int kPgsqlTuplesOk = 2;           // ExecStatusType PGRES_TUPLES_OK
constexpr int kPgsqlTransactionIdle = 0;    // PGTransactionStatusType PQTRANS_IDLE
constexpr int kPgsqlTransactionUnknown = 4; // PQTRANS_UNKNOWN (connection bad)
constexpr int kPgsqlFieldSqlState = 'C';    // PG_DIAG_SQLSTATE
constexpr int kPgsqlFieldMessage = 'M';     // PG_DIAG_MESSAGE_PRIMARY

// Holds the libpq entry points that pgsql_open resolves by name at run time. The signatures must
// match libpq's own C prototypes, because the addresses are copied in as raw bytes and no compiler
// checks them. The pointers are usable only while the library handle in the same context is open;
// pgsql_close zeroes them.
struct pgsql_api {
    pg_conn *(*connectdb_params)(const char *const *keywords, const char *const *values,
                                 int expand_dbname);
    void (*finish)(pg_conn *conn);
    void (*reset)(pg_conn *conn);
    int (*status)(const pg_conn *conn);
    char *(*error_message)(const pg_conn *conn);
    // Takes a text that may hold several statements separated by semicolons and answers with the
    // last result, or with the error at which it stopped. exec_params takes a single statement, so
    // the BEGIN ... COMMIT texts go through here.
    pg_result *(*exec)(pg_conn *conn, const char *query);
    int (*result_status)(const pg_result *res);
    // A result has to be cleared exactly once. Strings from getvalue and result_error_field point
    // into the result and die with it.
    void (*clear)(pg_result *res);
    int (*ntuples)(const pg_result *res);
    char *(*getvalue)(const pg_result *res, int row, int column);
    char *(*result_error_message)(const pg_result *res);
    char *(*result_error_field)(const pg_result *res, int field);
    pg_result *(*exec_params)(pg_conn *conn, const char *command, int count,
                              const unsigned int *types, const char *const *values,
                              const int *lengths, const int *formats, int result_format);
    int (*transaction_status)(const pg_conn *conn);
    // For the log only.
    int (*server_version)(const pg_conn *conn);
    int (*protocol_version)(const pg_conn *conn);
    char *(*host)(const pg_conn *conn);
    char *(*port)(const pg_conn *conn);
    char *(*db)(const pg_conn *conn);
    char *(*user)(const pg_conn *conn);
};

// Pairs an exported libpq name with the byte offset of its slot in pgsql_api, so one loop in
// pgsql_open can fill the whole struct.
struct pgsql_symbol {
    const char *name;
    size_t offset;
};

// Each member of pgsql_api has a row here. A member added without one would stay null after
// pgsql_open and crash at its first call. A name that does not resolve makes the open fail, even
// when only the log uses it.
const pgsql_symbol kPgsqlSymbols[] = {
    {"PQconnectdbParams", offsetof(pgsql_api, connectdb_params)},
    {"PQfinish", offsetof(pgsql_api, finish)},
    {"PQreset", offsetof(pgsql_api, reset)},
    {"PQstatus", offsetof(pgsql_api, status)},
    {"PQerrorMessage", offsetof(pgsql_api, error_message)},
    {"PQexec", offsetof(pgsql_api, exec)},
    {"PQresultStatus", offsetof(pgsql_api, result_status)},
    {"PQclear", offsetof(pgsql_api, clear)},
    {"PQntuples", offsetof(pgsql_api, ntuples)},
    {"PQgetvalue", offsetof(pgsql_api, getvalue)},
    {"PQresultErrorMessage", offsetof(pgsql_api, result_error_message)},
    {"PQresultErrorField", offsetof(pgsql_api, result_error_field)},
    {"PQexecParams", offsetof(pgsql_api, exec_params)},
    {"PQtransactionStatus", offsetof(pgsql_api, transaction_status)},
    {"PQserverVersion", offsetof(pgsql_api, server_version)},
    {"PQprotocolVersion", offsetof(pgsql_api, protocol_version)},
    {"PQhost", offsetof(pgsql_api, host)},
    {"PQport", offsetof(pgsql_api, port)},
    {"PQdb", offsetof(pgsql_api, db)},
    {"PQuser", offsetof(pgsql_api, user)},
};

// Guards both the library name and the list of pinned paths.
std::mutex g_pgsql_library_mutex;
// Read by pgsql_open at each connection; vqxdb_pgsql_set_library replaces it.
std::string g_pgsql_library = "libpq.so.5";

// Libraries that stay mapped for the life of the process (see pgsql_pin_library).
std::vector<std::string> g_pgsql_pinned;

// Returns a copy made under the lock, so the caller can go on using the text while another thread
// sets a new name.
std::string pgsql_library_name() {
    std::lock_guard<std::mutex> g(g_pgsql_library_mutex);
    return g_pgsql_library;
}

// Keeps a client library that resolved completely mapped after the handle's close: libpq's
// security layers keep per-thread state that they free only at thread exit, and each unload
// and reload would leave another copy of it behind. The handle still loads and unloads its own
// reference.
void pgsql_pin_library(const std::string &path) {
    // Held across the open below, so two threads connecting at once cannot both pin the same path.
    std::lock_guard<std::mutex> g(g_pgsql_library_mutex);
    // Paths are compared as text: the same library under two spellings is pinned once for each.
    for (const std::string &p : g_pgsql_pinned)
        if (p == path) return;
    // The local handle goes out of scope without sys_dll_close, and that unreturned reference is
    // what keeps the library mapped.
    sys_dll_t pin;
    sys_dll_init(&pin);
    // A failed open is not recorded and not reported; the next connection tries to pin again.
    if (sys_dll_open(&pin, path.c_str()) == 0) g_pgsql_pinned.push_back(path);
}

// ---- context --------------------------------------------------------------------------------

// The backend's context, calloc'ed by the front end: plain data only.
struct pgsql_ctx {
    // Taken through pgsql_lock and pgsql_unlock. The statement and catalogue functions below do
    // not take it themselves and rely on their caller for it.
    sys_mutex_t lock;
    // Nonzero only after sys_mutex_init succeeded, so close never destroys a mutex that was not
    // made.
    uint8_t lock_ready;
    sys_dll_t library;
    pgsql_api api;
    // Null until the connect call and again after close. Non-null does not mean connected: a
    // failed or broken connection keeps its object, which reset needs.
    pg_conn *conn;
    // Id for the next table to be created, which is also the number in its SQL name;
    // pgsql_read_catalogue computes it anew at each successful read.
    uint32_t next_id;
    char sqlstate[6]; // of the last failed statement, empty after a success
};

// Valid only for a handle whose ops are this backend's; vqxdb_pgsql_append_rows checks that before
// it comes here.
pgsql_ctx *pgsql_context(vqxdb_t *db) {
    return static_cast<pgsql_ctx *>(db->context);
}

// Asks libpq for the state it last recorded, without a round trip to the server. A server that
// vanished since the last statement is noticed only when the next one fails.
bool pgsql_connected(const pgsql_ctx *c) {
    return c->conn != nullptr && c->api.status(c->conn) == kPgsqlConnectionOk;
}

// A libpq message without its line end.
std::string pgsql_message(const char *text) {
    // A null message becomes an empty string.
    std::string s = text != nullptr ? text : "";
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
        s.pop_back();
    return s;
}

// ---- statements ---------------------------------------------------------------------------

// One statement: the text sent and, for the log, the text that shows it with its values (the
// text sent when NULL). With count > 0 the values travel as parameters $1..$count (NULL
// entries are SQL NULL).
struct pgsql_statement {
    // The struct only borrows its pointers: the texts and the value array must live until
    // pgsql_execute returns, since a second attempt sends them again.
    const char *sql;
    const char *shown = nullptr;
    int count = 0;
    const char *const *values = nullptr;
};

// Without values the text goes through exec and may hold several statements. With values it must
// be one statement; the null types let the server infer them from the target columns, and null
// formats mean text values, which need no lengths.
pg_result *pgsql_send(pgsql_ctx *c, const pgsql_statement &st) {
    if (st.count == 0) return c->api.exec(c->conn, st.sql);
    return c->api.exec_params(c->conn, st.sql, st.count, nullptr, st.values, nullptr, nullptr, 0);
}

// Runs the statement: up to two attempts, the second after a reset of the connection and only
// when the connection is back. Success (tuples wanted: a result set) answers 0 and hands the
// result to *result when given. A failure stores its SQLSTATE and logs the error and the
// statement; a connection error or a broken connection leads to the second attempt, any other
// error answers 31 at once.
int pgsql_execute(pgsql_ctx *c, const pgsql_statement &st, pg_result **result) {
    // Cleared first, so a caller that gets an error has no result to release.
    if (result != nullptr) *result = nullptr;
    // Passing a result pointer also chooses the expected status. A SELECT with no rows still
    // counts as a result set, while a plain command run with a result pointer would be treated as
    // failed.
    const int wanted = result != nullptr ? kPgsqlTuplesOk : kPgsqlCommandOk;
    for (int attempt = 0; attempt < 2; attempt++) {
        if (c->conn == nullptr) break;
        if (attempt == 1) {
            // Reopens the connection with the parameters of the original connect. A transaction
            // open before the break is gone, so a text that needs one must carry its own BEGIN.
            c->api.reset(c->conn);
            // On the second pass this ends the loop; sqlstate still holds the code of the first
            // failure.
            if (!pgsql_connected(c)) continue;
        }
        pg_result *res = pgsql_send(c, st);
        if (res != nullptr && c->api.result_status(res) == wanted) {
            // pgsql_connection_lost reads this code later, so a stale one from an earlier failure
            // must not survive a success.
            c->sqlstate[0] = 0;
            // The result now belongs to the caller, who has to clear it.
            if (result != nullptr)
                *result = res;
            else
                c->api.clear(res);
            return 0;
        }
        // Points into the result, so it is copied to the context before the clear below.
        const char *state =
            res != nullptr ? c->api.result_error_field(res, kPgsqlFieldSqlState) : nullptr;
        // Errors that libpq raises itself carry no SQLSTATE. If the server disappears
        // mid-statement, the state is missing and the status is bad, so the code becomes 08006 and
        // a second attempt follows; with the connection still up it becomes XX000, which is final.
        if (state == nullptr || state[0] == 0) state = pgsql_connected(c) ? "XX000" : "08006";
        std::snprintf(c->sqlstate, sizeof c->sqlstate, "%s", state);
        const char *message =
            res != nullptr ? c->api.result_error_field(res, kPgsqlFieldMessage) : nullptr;
        // Copies the server's primary message, or the connection's own text when there is none,
        // before the result is released and the rollback below can replace the connection's
        // message.
        std::string text =
            pgsql_message(message != nullptr ? message : c->api.error_message(c->conn));
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_pgsql_log_tag, "query error: %s (%s)",
                      text.c_str(), c->sqlstate);
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_pgsql_log_tag, "query string: %s",
                      st.shown != nullptr ? st.shown : st.sql);
        if (res != nullptr) c->api.clear(res);
        // A statement text that opened a transaction and failed inside it leaves the session
        // in the failed transaction, where every later statement would fail too.
        if (pgsql_connected(c)) {
            // Example: when "BEGIN; INSERT ...; COMMIT;" is refused at the INSERT, the COMMIT is
            // not run and the status is neither idle nor unknown, so a rollback is due.
            int ts = c->api.transaction_status(c->conn);
            if (ts != kPgsqlTransactionIdle && ts != kPgsqlTransactionUnknown) {
                // Sent directly and not through pgsql_execute, so sqlstate keeps the code of the
                // statement that failed.
                pg_result *rb = c->api.exec(c->conn, "ROLLBACK;");
                if (rb != nullptr) c->api.clear(rb);
            }
        }
        // Class 08 is SQL's connection exception. 08006 goes on to the reset; 42P07 on a live
        // connection returns on the next line. Any other code also goes on when the connection is
        // no longer up.
        if (std::strncmp(c->sqlstate, "08", 2) == 0) continue;
        if (pgsql_connected(c)) return SYS_ERROR_GEN_FAILURE;
    }
    return SYS_ERROR_GEN_FAILURE;
}

// Shorthand for a text without values; the log then shows the text as sent.
int pgsql_execute(pgsql_ctx *c, const char *sql, pg_result **result = nullptr) {
    pgsql_statement st;
    st.sql = sql;
    return pgsql_execute(c, st, result);
}

// ---- catalogue ----------------------------------------------------------------------------

const char *const kPgsqlCatalogueCreate = "CREATE TABLE tv ( id INTEGER, name TEXT, info TEXT, "
                                          "format TEXT, mode TEXT, quantity TEXT, unit TEXT, "
                                          "min TEXT, max TEXT );";

// Reads "tv" into the table list: every row's table, listed as a type 2 table under its name
// with its id; the next id becomes one above the highest. Tables without a row stay listed.
int pgsql_read_catalogue(vqxdb_t *db) {
    pgsql_ctx *c = pgsql_context(db);
    pg_result *res = nullptr;
    int rc = pgsql_execute(c, "SELECT id,name,info FROM tv;", &res);
    if (rc != 0) return rc;
    // Reset only after the query succeeded, so a failed read leaves the previous next id in force.
    c->next_id = 0;
    int rows = c->api.ntuples(res);
    for (int i = 0; i < rows; i++) {
        // These three texts belong to the result and are valid until the clear; what the table
        // entry keeps is copied into its own buffers.
        const char *id_text = c->api.getvalue(res, i, 0);
        const char *name_text = c->api.getvalue(res, i, 1);
        const char *info_text = c->api.getvalue(res, i, 2);
        uint32_t id = 0;
        // A refused row costs only itself: the loop goes on and the rest of the catalogue is still
        // listed.
        if (vqxdb_pgsql_catalogue_row(id_text, name_text, &id) != 0) {
            sys_log_print(nullptr, SYS_LOG_WARNING, vqxdb_pgsql_log_tag,
                          "catalogue row skipped: id <%s>", id_text != nullptr ? id_text : "");
            continue;
        }
        char name[VQXDB_NAME_MAX + 1];
        std::snprintf(name, sizeof name, "%s", name_text);
        // A table already listed is refreshed in place, not replaced, so a vqxdb_table_t pointer
        // handed out earlier stays usable across a reload.
        vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_DATA, name);
        if (t == nullptr) {
            t = vqxdb_table_new(VQXDB_TYPE_DATA, name, info_text);
            if (t == nullptr) {
                c->api.clear(res);
                return SYS_ERROR_NOT_ENOUGH_MEMORY;
            }
            rc = vqxdb_table_list_insert(db, t);
            if (rc != 0) {
                // The entry did not get into the list, so it is still owned here and must be
                // freed.
                std::free(t);
                c->api.clear(res);
                return rc;
            }
        }
        std::snprintf(t->name_buf, sizeof t->name_buf, "%s", name);
        std::snprintf(t->info_buf, sizeof t->info_buf, "%s", info_text != nullptr ? info_text : "");
        t->type = VQXDB_TYPE_DATA;
        // Nothing is read back from the measurement tables, so the count stays 0 and the time
        // limits stay at -1, the same answer pgsql_time_unknown gives.
        t->rec_count = 0;
        t->t_min = -1;
        t->t_max = -1;
        t->update_id = 0;
        t->id = id;
        // Rows with the ids 3, 9 and 5 take next_id to 4, then 10, and leave it at 10. An empty
        // catalogue leaves 0, so the first table made is tv0.
        if (id + 1 > c->next_id) c->next_id = id + 1;
    }
    c->api.clear(res);
    return 0;
}

// ---- operations -----------------------------------------------------------------------------

void pgsql_close(vqxdb_t *db) {
    pgsql_ctx *c = pgsql_context(db);
    // Also serves the error paths of pgsql_open, so it has to cope with a context that is only
    // partly set up.
    if (c == nullptr) return;
    // Must come before the library is closed, because finish is code inside that library.
    if (c->conn != nullptr) c->api.finish(c->conn);
    c->conn = nullptr;
    sys_dll_close(&c->library);
    if (c->lock_ready) sys_mutex_destroy(&c->lock);
    // Drops the function pointers into the closed library and clears lock_ready, after which
    // pgsql_lock and pgsql_unlock do nothing and answer 0.
    std::memset(c, 0, sizeof *c);
}

// An empty string counts as missing, like null.
bool pgsql_text_given(const char *s) {
    return s != nullptr && s[0] != 0;
}

// The path and the integer argument are ignored; the connection comes from the options alone.
// Steps run in the order lock, parameters, library, symbols, connection, catalogue, and once the
// lock exists a failure at any step goes through pgsql_close.
int pgsql_open(vqxdb_t *db, const char *, int, const vqxdb_open_options_t *options) {
    pgsql_ctx *c = pgsql_context(db);
    // Gives pgsql_close a null connection to see if a later step fails before the connect.
    std::memset(c, 0, sizeof *c);
    int rc = sys_mutex_init(&c->lock);
    // Nothing has been acquired yet, so this is the one failure that returns without pgsql_close.
    if (rc != 0) return rc;
    c->lock_ready = 1;
    // Precedes the parameter check because pgsql_close closes this handle on that path too.
    sys_dll_init(&c->library);

    auto *p = options != nullptr
                  ? static_cast<const vqxdb_pgsql_connection_t *>(options->connection)
                  : nullptr;
    // The five settings are all required, the password included; the port must lie in 1 to 65535.
    if (p == nullptr || !pgsql_text_given(p->host) || p->port == 0 || p->port > 65535 ||
        !pgsql_text_given(p->db) || !pgsql_text_given(p->user) || !pgsql_text_given(p->password)) {
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_pgsql_log_tag, "connection parameters missing");
        pgsql_close(db);
        return SYS_ERROR_INVALID_PARAMETER;
    }

    std::string library = pgsql_library_name();
    rc = sys_dll_open(&c->library, library.c_str());
    if (rc != 0) {
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_pgsql_log_tag,
                      "unable to open libpq library (%s): error %d", library.c_str(), rc);
        pgsql_close(db);
        return rc;
    }
    for (const pgsql_symbol &s : kPgsqlSymbols) {
        void *fn = nullptr;
        rc = sys_dll_symbol(&c->library, s.name, &fn);
        if (rc != 0 || fn == nullptr) {
            // A lookup that reports success but yields a null address is turned into an error, or
            // the open would answer 0 with its work undone.
            if (rc == 0) rc = SYS_ERROR_PROC_NOT_FOUND;
            sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_pgsql_log_tag,
                          "unable to find requested functions in libpq library (%s)", s.name);
            pgsql_close(db);
            return rc;
        }
        // Copies the bytes of the address into the slot at the table's offset, which avoids a cast
        // from an object pointer to each function type.
        std::memcpy(reinterpret_cast<char *>(&c->api) + s.offset, &fn, sizeof fn);
    }
    // Comes after the loop, so a library lacking one of the functions is never pinned.
    pgsql_pin_library(library);

    // Keyword and value pairs: no connection text to quote, so no value can add settings.
    std::string port = std::to_string(p->port);
    // Keywords and values are matched by position and both end with null: a new setting needs an
    // entry at the same place in both arrays. The connect timeout is in seconds.
    const char *const keywords[] = {
        "host", "port", "dbname", "user", "password", "client_encoding", "connect_timeout",
        nullptr};
    const char *const values[] = {p->host,     port.c_str(), p->db, p->user,
                                  p->password, "UTF8",       "10",  nullptr};
    // The final 0 turns off expansion of the database name, so a name that looks like a connection
    // string is still taken as a plain name.
    c->conn = c->api.connectdb_params(keywords, values, 0);
    // A failed connect normally still returns an object that carries the reason; null means libpq
    // could not allocate one.
    if (!pgsql_connected(c)) {
        // The reason is copied out before pgsql_close frees the connection that holds it.
        std::string why = c->conn != nullptr ? pgsql_message(c->api.error_message(c->conn))
                                             : std::string("out of memory");
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_pgsql_log_tag,
                      "unable to connect pgsql database server: %s", why.c_str());
        pgsql_close(db);
        return SYS_ERROR_GEN_FAILURE;
    }

    sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_pgsql_log_tag, "database server connected");
    // One integer holds the version in pairs of digits: 120304 is shown as <12.3.4>, from 120304 /
    // 10000, 1203 % 100 and 120304 % 100.
    int v = c->api.server_version(c->conn);
    sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_pgsql_log_tag,
                  "server version <%u.%u.%u> protocol version <%u>",
                  static_cast<unsigned>(v / 10000), static_cast<unsigned>(v / 100 % 100),
                  static_cast<unsigned>(v % 100),
                  static_cast<unsigned>(c->api.protocol_version(c->conn)));
    // Passing a null pointer to %s is undefined, so null becomes an empty text.
    auto shown = [](const char *s) { return s != nullptr ? s : ""; };
    // The password is never shown.
    sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_pgsql_log_tag,
                  "host <%s> port <%s> db <%s> user <%s> password <***>",
                  shown(c->api.host(c->conn)), shown(c->api.port(c->conn)),
                  shown(c->api.db(c->conn)), shown(c->api.user(c->conn)));

    // Tried at each open. 42P07 says that the table already exists, the normal case for a database
    // used before; pgsql_execute logs the failure all the same, and the open goes on.
    rc = pgsql_execute(c, kPgsqlCatalogueCreate);
    if (rc != 0 && std::strcmp(c->sqlstate, "42P07") != 0) {
        pgsql_close(db);
        return rc;
    }
    // An allocation failure becomes an error code here, so the cleanup below still runs.
    try {
        rc = pgsql_read_catalogue(db);
    } catch (const std::bad_alloc &) {
        rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    if (rc != 0) {
        pgsql_close(db);
        return rc;
    }
    // Set only once the open has succeeded. It points to a string literal, so it must not be
    // freed.
    db->path = "pgsql";
    return 0;
}

int pgsql_lock(vqxdb_t *db) {
    pgsql_ctx *c = pgsql_context(db);
    // Without a ready mutex, before open or after close, this reports success and locks nothing.
    return c != nullptr && c->lock_ready ? sys_mutex_lock(&c->lock) : 0;
}

int pgsql_unlock(vqxdb_t *db) {
    pgsql_ctx *c = pgsql_context(db);
    return c != nullptr && c->lock_ready ? sys_mutex_unlock(&c->lock) : 0;
}

// Serves as both sync and reconnect. Neither has work to do: writes are committed by the time
// their statement succeeds, and pgsql_execute resets a broken connection itself.
int pgsql_nothing(vqxdb_t *) {
    return 0;
}

// Adds new catalogue rows and refreshes known ones; the buffer argument is unused.
int pgsql_reload(vqxdb_t *db, pbuf_t *) {
    int rc;
    try {
        rc = pgsql_read_catalogue(db);
    } catch (const std::bad_alloc &) {
        rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    if (rc != 0) return rc;
    // Listeners hear of the reload only when the list was read completely.
    vqxdb_notify_listeners(db);
    return 0;
}

// Accepts any request and answers 0 without touching the caller's pointer.
int pgsql_cache_control(vqxdb_t *, int, intptr_t, void *) {
    return 0;
}

// Reports -1, meaning no change time is known, as a success.
int pgsql_get_change_time(vqxdb_t *, int32_t *out) {
    *out = -1;
    return 0;
}

// Fills both the minimum and the maximum slot of the operations row.
int pgsql_time_unknown(vqxdb_t *, vqxdb_table_t *, int32_t *out) {
    *out = -1;
    return 0;
}

int pgsql_table_open_inner(vqxdb_t *db, vqxdb_table_t **out, int type, const char *name,
                           const char *info) {
    pgsql_ctx *c = pgsql_context(db);
    // A table pointer already set counts as open, and neither the list nor the server is
    // consulted.
    if (*out != nullptr) return 0;
    // Lookup goes by type and name only. For a listed table the info argument is not compared with
    // the stored one; it matters only when the table is created.
    vqxdb_table_t *t = vqxdb_table_find(db, type, name);
    if (t != nullptr) {
        *out = t;
        return 0;
    }
    // The catalogue lists measurement tables only: a table of another type would be created
    // anew on every open and never found.
    if (type != VQXDB_TYPE_DATA || c->next_id == UINT32_MAX) return VQXDB_E_ARGUMENT;
    // The description yields the extra catalogue columns and the SQL type of the value column; an
    // info it refuses stops the creation before anything is sent.
    vqxdb_pgsql_describe_t d;
    int rc = vqxdb_pgsql_describe(info, &d);
    if (rc != 0) return rc;
    std::string id = std::to_string(c->next_id);
    // With next_id 7 this adds the catalogue row 7 and creates the table tv7. One transaction
    // covers both, so neither exists without the other. Several statements in one text cannot
    // carry parameters, which is why the texts are embedded through vqxdb_pgsql_literal.
    std::string sql = "BEGIN; INSERT INTO tv (id,name,info,format,mode,quantity,unit,min,max) "
                      "VALUES (" +
                      id + "," + vqxdb_pgsql_literal(name) + "," + vqxdb_pgsql_literal(info) + "," +
                      vqxdb_pgsql_literal(d.format) + "," + vqxdb_pgsql_literal(d.mode) + "," +
                      vqxdb_pgsql_literal(d.quantity) + "," + vqxdb_pgsql_literal(d.unit) + "," +
                      vqxdb_pgsql_literal(d.min) + "," + vqxdb_pgsql_literal(d.max) +
                      "); CREATE TABLE tv" + id + " (t TIMESTAMP PRIMARY KEY, v " + d.column_type +
                      ");COMMIT;";
    rc = pgsql_execute(c, sql.c_str());
    if (rc != 0) return rc;
    // Counted up before the reread: should the reread fail, the id just used is not offered again.
    c->next_id++;
    // The new table enters the list by way of the catalogue, along with rows that other clients
    // have added meanwhile.
    rc = pgsql_read_catalogue(db);
    if (rc != 0) return rc;
    *out = vqxdb_table_find(db, type, name);
    // The reread succeeded but listed no table of this name, for instance because its row was
    // skipped.
    return *out != nullptr ? 0 : VQXDB_E_ARGUMENT;
}

int pgsql_table_open(vqxdb_t *db, vqxdb_table_t **out, int type, const char *name, const char *info,
                     int) {
    if (name == nullptr) return VQXDB_E_ARGUMENT;
    try {
        return pgsql_table_open_inner(db, out, type, name, info);
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
}

// Answers success and leaves the table on the server and in the list.
int pgsql_table_delete(vqxdb_t *, vqxdb_table_t *) {
    return 0;
}

// The UTC time text of a measurement; 87 for the time -1, the system's code when the time has
// no calendar form.
int pgsql_time_text(const void *record, char (&when)[40]) {
    int32_t t = vqxdb_record_time(record);
    // -1 stands for an unknown time throughout this backend, so it is refused before it could
    // become a date in 1969.
    if (t == -1) return SYS_ERROR_INVALID_PARAMETER;
    time_t tt = static_cast<time_t>(t);
    struct tm tm;
    // Cleared so that an old errno is not taken for the cause of a failing gmtime_r.
    errno = 0;
    if (gmtime_r(&tt, &tm) == nullptr) {
        int code = sys_errno_to_code(errno);
        // Even if the failure left no errno, the caller must not see 0.
        return code != 0 ? code : SYS_ERROR_INVALID_DATA;
    }
    // tm_year counts from 1900 and tm_mon from 0. The time 86399 gives "1970-01-01 23:59:59", 19
    // characters. On failure the buffer is left untouched, which pgsql_rows_statement depends on.
    std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u",
                  static_cast<unsigned>(tm.tm_year + 1900), static_cast<unsigned>(tm.tm_mon + 1),
                  static_cast<unsigned>(tm.tm_mday), static_cast<unsigned>(tm.tm_hour),
                  static_cast<unsigned>(tm.tm_min), static_cast<unsigned>(tm.tm_sec));
    return 0;
}

// The value text of a measurement formatted by the info; false (and an empty text) for the
// invalid marker, stored as NULL.
bool pgsql_value_text(const vqxdb_info_t &info, const void *record, char (&value)[80]) {
    // The measured value follows the four bytes at the start of the record.
    const uint8_t *cell = static_cast<const uint8_t *>(record) + 4;
    value[0] = 0;
    if (!vqxdb_value_is_valid(cell, &info)) return false;
    vqxdb_value_format(cell, &info, value, sizeof value, '.', 0, 0);
    return true;
}

// Writes one measurement as a statement of its own, which the server commits by itself. It is also
// the last resort of pgsql_rows_alone.
int pgsql_table_append_inner(vqxdb_t *db, vqxdb_table_t *table, const void *record) {
    pgsql_ctx *c = pgsql_context(db);
    char when[40];
    int rc = pgsql_time_text(record, when);
    if (rc != 0) return rc;
    // Records of other table types are accepted and not written. The time check comes first, so a
    // bad time is an error for them too.
    if (table->type != VQXDB_TYPE_DATA) return 0;
    vqxdb_info_t info;
    rc = vqxdb_info_parse(&info, table->info != nullptr ? table->info : "");
    if (rc != 0) return rc;
    char value[80];
    bool valid = pgsql_value_text(info, record, value);

    std::string id = std::to_string(table->id);
    // A table name cannot be a parameter, so the id goes into the text, where it can only be
    // digits; time and value travel separately.
    std::string sql = "INSERT INTO tv" + id + " (t,v) VALUES ($1,$2);";
    // For the log only. Table 7, time 0 and an invalid value show as INSERT INTO tv7 (t,v) VALUES
    // ('1970-01-01 00:00:00',NULL);
    std::string shown = "INSERT INTO tv" + id + " (t,v) VALUES ('" + when + "'," +
                        (valid ? "'" + std::string(value) + "'" : std::string("NULL")) + ");";
    // A null entry is sent as SQL NULL. The entries point at the local buffers above, which
    // outlive the call.
    const char *values[2] = {when, valid ? value : nullptr};
    pgsql_statement st;
    st.sql = sql.c_str();
    st.shown = shown.c_str();
    st.count = 2;
    st.values = values;
    return pgsql_execute(c, st, nullptr);
}

// Whether the last failure was the connection's: the server is gone or the session broke.
bool pgsql_connection_lost(const pgsql_ctx *c) {
    // Refers to the most recent pgsql_execute, so ask before running another statement. The code
    // is checked as well because a reset may have restored the connection before the second
    // attempt failed.
    return !pgsql_connected(c) || std::strncmp(c->sqlstate, "08", 2) == 0;
}

// One multi-row INSERT of a table's rows (no text when no row has a form the table takes; rows
// refused here are refused as a single insert refuses them) and the text the log shows for it.
struct pgsql_rows_insert {
    std::string sql;
    std::string shown;
};

int pgsql_rows_statement(const vqxdb_table_t *table, const vqxdb_pgsql_rows_t &rows,
                         pgsql_rows_insert *out) {
    // Both texts stay empty when the info does not parse or no row is usable; the batch reads an
    // empty sql as nothing to write.
    out->sql.clear();
    out->shown.clear();
    vqxdb_info_t info{};
    int rc = vqxdb_info_parse(&info, table->info != nullptr ? table->info : "");
    if (rc != 0) return rc;
    std::string head = "INSERT INTO tv" + std::to_string(table->id) + " (t,v) VALUES ";
    char when[40], value[80], first[40] = "";
    size_t n = 0;
    // 34 bytes per row is an estimate: 25 go to the time, quotes and punctuation of a later row,
    // leaving 9 for the value. Longer values just make the string grow.
    out->sql.reserve(head.size() + rows.count * 34);
    for (size_t i = 0; i < rows.count; i++) {
        // Records lie back to back with a fixed size.
        const uint8_t *record = rows.records + i * VQXDB_DATA_RECORD_SIZE;
        // A row without a usable time is left out and the rest of the table goes on.
        if (pgsql_time_text(record, when) != 0) continue;
        bool valid = pgsql_value_text(info, record, value);
        // The first row brings the head, later ones a comma. Table 7 with invalid values at times
        // 0 and 60 gives INSERT INTO tv7 (t,v) VALUES ('1970-01-01 00:00:00',NULL),('1970-01-01
        // 00:01:00',NULL);
        out->sql += n == 0 ? head + "('" : ",('";
        out->sql += when;
        out->sql += "',";
        out->sql += valid ? vqxdb_pgsql_literal(value) : std::string("NULL");
        out->sql += ')';
        // Keeps the first accepted time for the log. The last one needs no copy, since a refused
        // row does not overwrite the buffer.
        if (n++ == 0) std::memcpy(first, when, sizeof first);
    }
    if (n == 0) return 0;
    out->sql += ';';
    // A batch's text is long: the log names its rows instead.
    out->shown = head + "... (" + std::to_string(n) + " rows, " + first + " to " + when + ");";
    return 0;
}

// A table of the batch written alone, then row by row when the server still refuses it.
int pgsql_rows_alone(vqxdb_t *db, vqxdb_table_t *table, vqxdb_pgsql_rows_t &rows,
                     const pgsql_rows_insert &insert) {
    pgsql_ctx *c = pgsql_context(db);
    pgsql_statement st;
    st.sql = insert.sql.c_str();
    st.shown = insert.shown.c_str();
    // A refused multi-row INSERT stores none of its rows, so the loop below can start again at the
    // first row without meeting its own duplicates.
    if (pgsql_execute(c, st, nullptr) != 0) {
        if (pgsql_connection_lost(c)) return SYS_ERROR_GEN_FAILURE;
        for (size_t i = 0; i < rows.count; i++) {
            // A row refused for its content, such as a time the table already holds, is dropped
            // and the next one tried. Only a lost connection stops the loop, and done then stays
            // 0.
            if (pgsql_table_append_inner(db, table, rows.records + i * VQXDB_DATA_RECORD_SIZE) !=
                    0 &&
                pgsql_connection_lost(c))
                return SYS_ERROR_GEN_FAILURE;
        }
    }
    // Means dealt with, not stored in full: rows that were refused one by one are not offered
    // again.
    rows.done = 1;
    return 0;
}

int pgsql_append_rows_inner(vqxdb_t *db, vqxdb_pgsql_rows_t *rows, size_t n) {
    pgsql_ctx *c = pgsql_context(db);
    // Both vectors run parallel to rows by index, so the table-by-table fallback can reuse what
    // the first loop prepared.
    std::vector<vqxdb_table_t *> tables(n, nullptr);
    std::vector<pgsql_rows_insert> inserts(n);
    std::string sql = "BEGIN;";
    size_t statements = 0, total = 0;
    for (size_t i = 0; i < n; i++) {
        // Lets a caller pass the same array again after a failure; finished tables are skipped.
        if (rows[i].done) continue;
        // May create the table in a transaction of its own. That works here because the batch's
        // BEGIN is so far only text and has not been sent.
        int rc =
            pgsql_table_open_inner(db, &tables[i], VQXDB_TYPE_DATA, rows[i].name, rows[i].info);
        // Must be told apart from a refused table: a lost connection ends the call with the
        // remaining entries not done, while a refusal drops the rows of that table.
        if (rc == SYS_ERROR_GEN_FAILURE && pgsql_connection_lost(c)) return rc;
        if (rc == 0) rc = pgsql_rows_statement(tables[i], rows[i], &inserts[i]);
        // Running out of memory says nothing about the table, so its rows are not dropped.
        if (rc == SYS_ERROR_NOT_ENOUGH_MEMORY) return rc;
        if (rc != 0) {
            // A table that cannot be made (or whose info does not parse) loses its rows, as
            // each single insert would.
            sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_pgsql_log_tag,
                          "table %s not exported (error %d): %u rows dropped",
                          rows[i].name != nullptr ? rows[i].name : "", rc,
                          static_cast<unsigned>(rows[i].count));
            rows[i].done = 1;
            continue;
        }
        // No row had a usable time; without this the table would be tried again on each call.
        if (inserts[i].sql.empty()) {
            rows[i].done = 1;
            continue;
        }
        sql += inserts[i].sql;
        statements++;
        // Counts the rows handed in, including those the statement left out; it serves only the
        // log.
        total += rows[i].count;
    }
    if (statements == 0) return 0;
    sql += "COMMIT;";
    std::string shown = "BEGIN; (" + std::to_string(statements) + " multi-row INSERTs, " +
                        std::to_string(total) + " rows) COMMIT;";
    pgsql_statement st;
    st.sql = sql.c_str();
    st.shown = shown.c_str();
    // One transaction holds the rows of all the tables, so they are stored together or not at all.
    if (pgsql_execute(c, st, nullptr) == 0) {
        for (size_t i = 0; i < n; i++)
            rows[i].done = 1;
        return 0;
    }
    // The entries stay not done, so a later call takes them up again.
    if (pgsql_connection_lost(c)) return SYS_ERROR_GEN_FAILURE;
    // The server refused a row: the transaction is gone, each table goes alone.
    for (size_t i = 0; i < n; i++) {
        if (rows[i].done) continue;
        // An entry still not done here was opened and has a statement in the first loop, so both
        // arguments are filled. If the second of three tables repeats a stored time, the first and
        // third go in whole and the second row by row.
        int rc = pgsql_rows_alone(db, tables[i], rows[i], inserts[i]);
        if (rc != 0) return rc;
    }
    return 0;
}

int pgsql_table_append(vqxdb_t *db, vqxdb_table_t *table, const void *record, uint8_t *flag) {
    // Cleared before the argument check, so it is defined on failure too.
    if (flag != nullptr) *flag = 0;
    if (table == nullptr || record == nullptr) return VQXDB_E_ARGUMENT;
    try {
        return pgsql_table_append_inner(db, table, record);
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
}

// The operations a write-only export does not have.
int pgsql_no_read(vqxdb_t *, vqxdb_table_t *, int32_t, int32_t, list_t *, list_t *) {
    return SYS_ERROR_INVALID_STATE;
}
// The output is nulled, so a caller that ignores the error code finds no stale pointer.
int pgsql_no_info_get(vqxdb_t *, const char *, const char *, char **out) {
    if (out != nullptr) *out = nullptr;
    return SYS_ERROR_INVALID_STATE;
}
// Reports that no record was written, besides the error.
int pgsql_no_append_list(vqxdb_t *, vqxdb_table_t *, list_t *, uint32_t *written, list_t *) {
    if (written != nullptr) *written = 0;
    return SYS_ERROR_INVALID_STATE;
}
int pgsql_no_delete_range(vqxdb_t *, int32_t, int32_t, void *) {
    return SYS_ERROR_INVALID_STATE;
}
int pgsql_no_name_time_get(vqxdb_t *, vqxdb_table_t *, const char *, int32_t *) {
    return SYS_ERROR_INVALID_STATE;
}
int pgsql_no_count_range(vqxdb_t *, vqxdb_table_t *, int32_t, int32_t, uint32_t *) {
    return SYS_ERROR_INVALID_STATE;
}
int pgsql_no_set_name(vqxdb_t *, vqxdb_table_t *, const char *) {
    return SYS_ERROR_INVALID_STATE;
}
int pgsql_no_delete_empty_tables(vqxdb_t *) {
    return SYS_ERROR_INVALID_STATE;
}
int pgsql_no_table_delete_range(vqxdb_t *, vqxdb_table_t *, int32_t, int32_t) {
    return SYS_ERROR_INVALID_STATE;
}
int pgsql_no_copy(vqxdb_t *, const char *) {
    return SYS_ERROR_INVALID_STATE;
}
int pgsql_no_check_file(vqxdb_t *, int) {
    return SYS_ERROR_INVALID_STATE;
}
// Stands in for both delete_record and update_record.
int pgsql_no_record_op(vqxdb_t *, int, const char *, const void *) {
    return SYS_ERROR_INVALID_STATE;
}
int pgsql_no_first_time_from(vqxdb_t *, vqxdb_table_t *, int32_t, int32_t *) {
    return SYS_ERROR_INVALID_STATE;
}
int pgsql_no_update_info(vqxdb_t *, vqxdb_table_t *, const char *) {
    return SYS_ERROR_INVALID_STATE;
}

} // namespace

int vqxdb_pgsql_append_rows(vqxdb_t *db, vqxdb_pgsql_rows_t *rows, size_t n) {
    // The ops comparison proves that the context is a pgsql_ctx before it is cast. A null array is
    // allowed when n is 0.
    if (db == nullptr || db->ops != &vqxdb_ops_pgsql || db->context == nullptr ||
        (n > 0 && rows == nullptr))
        return VQXDB_E_ARGUMENT;
    int rc = vqxdb_lock(db, true);
    if (rc != 0) return rc;
    // The exception is caught between lock and unlock; if it escaped, the handle would stay
    // locked.
    try {
        rc = pgsql_append_rows_inner(db, rows, n);
    } catch (const std::bad_alloc &) {
        rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    int urc = vqxdb_unlock(db);
    // An error from the write takes precedence; a failed unlock shows only when the write
    // succeeded.
    return rc != 0 ? rc : urc;
}

// Takes effect at the next pgsql_open; connections already open keep the library they loaded. Null
// or an empty path restores the default name.
void vqxdb_pgsql_set_library(const char *path) {
    std::lock_guard<std::mutex> g(g_pgsql_library_mutex);
    g_pgsql_library = path != nullptr && path[0] != 0 ? path : "libpq.so.5";
}

// The explicit extern is needed because a const at namespace scope otherwise has internal linkage.
// context_size tells the front end how much memory pgsql_open may zero and use. Slots holding a
// pgsql_no_ function answer with an error, while nullptr slots have no function to call.
extern const vqxdb_ops_t vqxdb_ops_pgsql = {
    .prefix = "pgsql:",
    .context_size = sizeof(pgsql_ctx),
    .open = pgsql_open,
    .close = pgsql_close,
    .lock = pgsql_lock,
    .unlock = pgsql_unlock,
    .sync = pgsql_nothing,
    .reload = pgsql_reload,
    .cache_control = pgsql_cache_control,
    .get_change_time = pgsql_get_change_time,
    .table_get_time_min = pgsql_time_unknown,
    .table_get_time_max = pgsql_time_unknown,
    .table_open = pgsql_table_open,
    .table_delete = pgsql_table_delete,
    .table_append = pgsql_table_append,
    .table_read = pgsql_no_read,
    .info_get = pgsql_no_info_get,
    .table_append_list = pgsql_no_append_list,
    .delete_range = pgsql_no_delete_range,
    .name_time_get = pgsql_no_name_time_get,
    .table_count_range = pgsql_no_count_range,
    .table_set_name = pgsql_no_set_name,
    .delete_empty_tables = pgsql_no_delete_empty_tables,
    .table_delete_range = pgsql_no_table_delete_range,
    .copy = pgsql_no_copy,
    .check_file = pgsql_no_check_file,
    .reconnect = pgsql_nothing,
    .delete_record = pgsql_no_record_op,
    .update_record = pgsql_no_record_op,
    .table_first_time_from = pgsql_no_first_time_from,
    .table_get_pack = nullptr,
    .table_get_info_pack = nullptr,
    .table_update_info = pgsql_no_update_info,
    .table_get_note_entity = nullptr,
    .table_get_note_entity_by_time = nullptr,
    .table_get_note_info = nullptr,
    .get_device_sn_list = nullptr,
    .get_alarm_action_max_id = nullptr,
    .batch = nullptr,
};
