// The ODBC backend's connection, layout and tables: connect (driver connect first, then the
// plain connect), the preparation at open and reconnect (INFO, layout versions, empty and
// duplicate variable tables), the directory of tables and the operations row.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "common/list.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "db/odbc/odbc_internal.h"
#include "db/tablelist.h"

namespace {

// The fixed tables of the types only this backend stores, with their statements ("%s%s" is the
// prefixed name, "%s" the time type).
struct odbc_fixed_t {
    int type;
    const char *name;
    const char *create;
};
constexpr odbc_fixed_t kOdbcFixed[] = {
    {VQXDB_TYPE_CURRENT_DATA, "CURRENT_DATA",
     "CREATE TABLE %s ( name CHAR(80) PRIMARY KEY, info CHAR(80), format CHAR(32), mode_col "
     "CHAR(32), quantity CHAR(32), unit CHAR(32), min_col CHAR(20), max_col CHAR(20), t %s, v "
     "CHAR(64), valid SMALLINT);"},
    {VQXDB_TYPE_JSON, "JSON_DATA", "CREATE TABLE %s ( data JSON, type SMALLINT, t %s);"},
    {VQXDB_TYPE_EXTERNAL_ORDER, "EXTERNAL_ORDER",
     "CREATE TABLE %s ( id INTEGER PRIMARY KEY, t %s NOT NULL, command CHAR(32), param1 "
     "INTEGER, param2 INTEGER, param_str1 CHAR(256), param_str2 CHAR(256), username "
     "CHAR(256),done BOOLEAN);"},
};

const char *const kOdbcInfoTable = "INFO";
const char *const kOdbcVersionKey = "VERSION";
const char *const kOdbcVersion = "3";

const odbc_fixed_t *odbc_fixed(int type) {
    for (const odbc_fixed_t &f : kOdbcFixed)
        if (f.type == type) return &f;
    return nullptr;
}

vqxdb_odbc_state_t *odbc_state(vqxdb_t *db) {
    return vqxdb_odbc_ctx(db)->s;
}

// 0 when the guard holds the context's mutex, else its failure (logged).
int odbc_locked(const sys::mutex_guard &lock) {
    if (lock.held()) return 0;
    sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_odbc_tag, "unable to lock odbc access mutex");
    return lock.result() != 0 ? lock.result() : VQXDB_E_CLOSED;
}

std::string odbc_fmt(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
std::string odbc_fmt(const char *fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(out.data(), out.size() + 1, fmt, again);
    va_end(again);
    return out;
}

std::string odbc_tv(const vqxdb_odbc_state_t *s, uint32_t id) {
    return s->prefix + "tv" + std::to_string(id);
}

// Overwrites a text that held a secret before it is freed.
void odbc_wipe(std::string *text) {
    volatile char *p = text->data();
    for (size_t i = 0; i < text->size(); i++)
        p[i] = 0;
    text->clear();
}

// ---- connect ----

// One attribute of the connection string; a value with a separator or a brace is braced.
void odbc_attr(std::string *out, const char *key, const std::string &value) {
    if (value.empty()) return;
    if (!out->empty()) *out += ';';
    *out += key;
    *out += '=';
    if (value.find_first_of(";{}") == std::string::npos && value.front() != ' ' &&
        value.back() != ' ') {
        *out += value;
        return;
    }
    *out += '{';
    for (char c : value) {
        if (c == '}') *out += '}';
        *out += c;
    }
    *out += '}';
}

// Whether the connection text names its driver itself (a connection without a data source).
bool odbc_names_driver(const std::string &text) {
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && text[at] == ' ')
            at++;
        if (strncasecmp(text.c_str() + at, "DRIVER", 6) == 0) {
            size_t k = at + 6;
            while (k < text.size() && text[k] == ' ')
                k++;
            if (k < text.size() && text[k] == '=') return true;
        }
        size_t semi = text.find(';', at);
        if (semi == std::string::npos) break;
        at = semi + 1;
    }
    return false;
}

std::string odbc_connection_string(const vqxdb_odbc_state_t *s) {
    std::string out;
    // A DSN in front of a DRIVER attribute would win over it.
    if (!odbc_names_driver(s->connection_text)) odbc_attr(&out, "DSN", s->data_source);
    odbc_attr(&out, "UID", s->user);
    odbc_attr(&out, "PWD", s->password);
    odbc_attr(&out, "DATABASE", s->database);
    odbc_attr(&out, "WSID", s->workstation_id);
    if (!s->connection_text.empty()) {
        if (!out.empty()) out += ';';
        out += s->connection_text;
    }
    return out;
}

void odbc_ask_options(vqxdb_odbc_state_t *s) {
    SQLUSMALLINT supported = 0;
    s->connect_options =
        vqxdb_odbc_ok(SQLGetFunctions(s->dbc, SQL_API_SQLSETCONNECTOPTION, &supported)) &&
        supported != 0;
    supported = 0;
    s->statement_options =
        vqxdb_odbc_ok(SQLGetFunctions(s->dbc, SQL_API_SQLSETSTMTOPTION, &supported)) &&
        supported != 0;
}

// The connection's diagnostic records, each logged; "IM001" (the driver manager cannot do it)
// turns the driver connect off.
void odbc_connect_errors(vqxdb_odbc_state_t *s, bool driver_connect) {
    for (int i = 0; i < 64; i++) {
        SQLCHAR state[8] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
        SQLSMALLINT length = 0;
        SQLRETURN r = SQLError(s->env, s->dbc, SQL_NULL_HSTMT, state, &native, message,
                               static_cast<SQLSMALLINT>(sizeof message - 1), &length);
        if (!vqxdb_odbc_ok(r)) break;
        if (driver_connect && std::strcmp(reinterpret_cast<char *>(state), "IM001") == 0) {
            s->use_driver_connect = 0;
            continue;
        }
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_odbc_tag, "error: %s, state: %s", message,
                      state);
    }
}

bool odbc_connect(vqxdb_odbc_state_t *s) {
    sys_log_debug(nullptr, vqxdb_odbc_tag, "connect start");
    s->connected = false;
    if (s->use_driver_connect || s->first_attempt) {
        SQLSetConnectAttr(s->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
        SQLSetConnectAttr(s->dbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(10), 0);
        sys_log_debug(nullptr, vqxdb_odbc_tag, "SQLSetConnectAttr done");
        std::string text = odbc_connection_string(s);
        sys_log_debug(nullptr, vqxdb_odbc_tag, "SQLDriverConnect %s",
                      vqxdb_odbc_mask_connection(text.c_str()).c_str());
        SQLCHAR completed[512] = {};
        SQLSMALLINT completed_length = 0;
        SQLRETURN r =
            SQLDriverConnect(s->dbc, nullptr, reinterpret_cast<SQLCHAR *>(text.data()), SQL_NTS,
                             completed, sizeof completed, &completed_length, SQL_DRIVER_NOPROMPT);
        odbc_wipe(&text);
        std::memset(completed, 0, sizeof completed); // may hold the password
        if (vqxdb_odbc_ok(r)) {
            sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "driver connected");
            s->use_driver_connect = 1;
            s->first_attempt = 0;
            odbc_ask_options(s);
            s->connected = true;
        } else {
            sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "driver connect error");
            odbc_connect_errors(s, true);
        }
    }
    if (!s->connected) {
        auto text = [](const std::string &v) {
            return reinterpret_cast<SQLCHAR *>(const_cast<char *>(v.c_str()));
        };
        auto length = [](const std::string &v) {
            return static_cast<SQLSMALLINT>(v.empty() ? 0 : SQL_NTS);
        };
        SQLRETURN r = SQLConnect(s->dbc, text(s->data_source), SQL_NTS, text(s->user),
                                 length(s->user), text(s->password), length(s->password));
        if (vqxdb_odbc_ok(r)) {
            s->use_driver_connect = 0;
            s->first_attempt = 0;
            odbc_ask_options(s);
            s->connected = true;
        } else {
            odbc_connect_errors(s, false);
        }
    }
    sys_log_debug(nullptr, vqxdb_odbc_tag, "connect done");
    return s->connected;
}

// Statement, connection and environment released.
void odbc_release(vqxdb_odbc_state_t *s) {
    sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "close without destroy");
    vqxdb_odbc_free_stmt(s);
    if (s->dbc != SQL_NULL_HDBC) {
        if (s->connected) SQLDisconnect(s->dbc);
        SQLFreeConnect(s->dbc);
    }
    if (s->env != SQL_NULL_HENV) SQLFreeEnv(s->env);
    s->dbc = SQL_NULL_HDBC;
    s->env = SQL_NULL_HENV;
    s->connected = false;
}

std::string odbc_cut(const char *text, size_t max) {
    std::string out = text != nullptr ? text : "";
    if (out.size() > max) out.resize(max);
    return out;
}

void odbc_apply_params(vqxdb_odbc_state_t *s, const vqxdb_odbc_params_t *p) {
    switch (p->separator) {
    case VQXDB_ODBC_SEPARATOR_POINT:
        s->separator = '.';
        break;
    case VQXDB_ODBC_SEPARATOR_COMMA:
        s->separator = ',';
        break;
    case VQXDB_ODBC_SEPARATOR_SYSTEM: {
        const lconv *lc = std::localeconv();
        s->separator = lc != nullptr && lc->decimal_point != nullptr && lc->decimal_point[0] != 0
                           ? lc->decimal_point[0]
                           : '.';
        break;
    }
    default:
        break;
    }
    s->datetime = p->datetime ? 1 : 0;
    s->cloud_mode = p->cloud_mode ? 1 : 0;
    s->single_insert = p->single_insert ? 1 : 0;
    s->prefix.assign(p->prefix, strnlen(p->prefix, sizeof p->prefix));
    s->data_source = p->data_source != nullptr ? odbc_cut(p->data_source, 255) : "default";
    s->user = odbc_cut(p->user, 63);
    s->password = odbc_cut(p->password, 63);
    s->database = odbc_cut(p->database, 63);
    s->workstation_id = odbc_cut(p->workstation_id, 63);
    s->connection_text = odbc_cut(p->connection_text, 511);
}

// ---- layout ----

int odbc_info_read(vqxdb_t *db, const char *table, const char *key,
                   std::optional<std::string> *out) {
    out->reset();
    vqxdb_odbc_state_t *s = odbc_state(db);
    std::vector<vqxdb_odbc_row_t> rows;
    int rc = vqxdb_odbc_query(db,
                              odbc_fmt("SELECT info_col FROM %s WHERE key_col='%s';",
                                       vqxdb_odbc_table(s, table).c_str(),
                                       vqxdb_odbc_quote(key).c_str()),
                              VQXDB_ODBC_MASK_NONE, &rows, nullptr);
    if (rc == 0 && !rows.empty() && !rows[0].empty()) *out = rows[0][0];
    return rc;
}

int odbc_set_version(vqxdb_t *db) {
    sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "set_table_info");
    vqxdb_odbc_state_t *s = odbc_state(db);
    std::string info = vqxdb_odbc_table(s, kOdbcInfoTable);
    int rc = vqxdb_odbc_exec(
        db, odbc_fmt("DELETE FROM %s WHERE key_col='%s';", info.c_str(), kOdbcVersionKey), true,
        VQXDB_ODBC_MASK_NONE, nullptr);
    if (rc != 0) return rc;
    return vqxdb_odbc_exec(db,
                           odbc_fmt("INSERT INTO %s (key_col,info_col) VALUES ('%s','%s');",
                                    info.c_str(), kOdbcVersionKey, kOdbcVersion),
                           true, VQXDB_ODBC_MASK_NONE, nullptr);
}

int odbc_add_columns(vqxdb_t *db, const char *step, std::initializer_list<const char *> columns) {
    sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "%s", step);
    vqxdb_odbc_state_t *s = odbc_state(db);
    for (const char *table : {"tv", "CURRENT_DATA"}) {
        for (const char *column : columns) {
            int rc = vqxdb_odbc_exec(
                db,
                odbc_fmt("ALTER TABLE %s ADD %s TEXT", vqxdb_odbc_table(s, table).c_str(), column),
                true, VQXDB_ODBC_MASK_ALTER, nullptr);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

// Brings an older layout to version 3.
int odbc_convert(vqxdb_t *db) {
    sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "convert db");
    vqxdb_odbc_state_t *s = odbc_state(db);
    bool content = false;
    for (const char *table : {"tv", "CURRENT_DATA"}) {
        int64_t n = 0;
        bool failed = false;
        int rc = vqxdb_odbc_count(
            db, odbc_fmt("SELECT COUNT(*) FROM %s;", vqxdb_odbc_table(s, table).c_str()),
            VQXDB_ODBC_MASK_PROBE, &n, &failed);
        if (rc != 0) return rc;
        if (!failed) {
            content = true;
            break;
        }
    }
    if (!content) return odbc_set_version(db);
    std::optional<std::string> version;
    int rc = odbc_info_read(db, kOdbcInfoTable, kOdbcVersionKey, &version);
    if (rc != 0) return rc;
    long v = version ? std::strtol(version->c_str(), nullptr, 10) : 0;
    if (v >= 3) return 0;
    if (v >= 0 && v <= 1 && (rc = odbc_add_columns(db, "update_version1", {"mode_col"})) != 0)
        return rc;
    if (v >= 0 && (rc = odbc_add_columns(db, "update_version2", {"min_col", "max_col"})) != 0)
        return rc;
    return odbc_set_version(db);
}

// Variable tables without rows (or without their table) dropped with their tv rows.
int odbc_clear_tables(vqxdb_t *db) {
    sys_log_debug(nullptr, vqxdb_odbc_tag, "clear tables");
    vqxdb_odbc_state_t *s = odbc_state(db);
    std::vector<vqxdb_odbc_row_t> rows;
    bool failed = false;
    int rc = vqxdb_odbc_query(db, odbc_fmt("SELECT id FROM %stv;", s->prefix.c_str()),
                              VQXDB_ODBC_MASK_PROBE, &rows, &failed);
    if (rc != 0 || failed) return rc;
    s->next_id = 0;
    for (const vqxdb_odbc_row_t &row : rows) {
        if (db->stop) return VQXDB_E_CLOSED;
        if (row.empty() || !row[0]) continue;
        auto id = static_cast<uint32_t>(std::strtoul(row[0]->c_str(), nullptr, 10));
        std::string tv = odbc_tv(s, id);
        int64_t n = 0;
        rc = vqxdb_odbc_count(db, "SELECT COUNT(*) FROM " + tv + ";", VQXDB_ODBC_MASK_PROBE, &n,
                              &failed);
        if (rc != 0) return rc;
        if (!failed && n > 0) continue;
        sys_log_print(nullptr, SYS_LOG_INFO, vqxdb_odbc_tag, "clear tables: delete empty table %s",
                      tv.c_str());
        if (!failed && (rc = vqxdb_odbc_exec(db, "DROP TABLE " + tv + ";", true, 0, nullptr)) != 0)
            return rc;
        rc = vqxdb_odbc_exec(db, odbc_fmt("DELETE FROM %stv WHERE id=%u;", s->prefix.c_str(), id),
                             true, 0, nullptr);
        if (rc != 0) return rc;
    }
    sys_log_debug(nullptr, vqxdb_odbc_tag, "clear tables done");
    return 0;
}

// Rows of tv with the same name and info: the later tables' data moves into the first one.
int odbc_merge_tables(vqxdb_t *db) {
    sys_log_debug(nullptr, vqxdb_odbc_tag, "merge tables");
    vqxdb_odbc_state_t *s = odbc_state(db);
    std::vector<vqxdb_odbc_row_t> rows;
    bool failed = false;
    int rc = vqxdb_odbc_query(
        db, odbc_fmt("SELECT id,name,info FROM %stv ORDER BY id;", s->prefix.c_str()),
        VQXDB_ODBC_MASK_PROBE, &rows, &failed);
    if (rc != 0 || failed) return rc;
    s->next_id = 0;
    struct entry {
        uint32_t id;
        std::string name, info;
        bool gone;
    };
    std::vector<entry> list;
    for (const vqxdb_odbc_row_t &row : rows) {
        if (row.size() < 3 || !row[0]) continue;
        list.push_back({static_cast<uint32_t>(std::strtoul(row[0]->c_str(), nullptr, 10)),
                        row[1].value_or(""), row[2].value_or(""), false});
    }
    for (size_t a = 0; a < list.size(); a++) {
        if (list[a].gone) continue;
        for (size_t b = a + 1; b < list.size(); b++) {
            if (db->stop) return VQXDB_E_CLOSED;
            entry &A = list[a], &B = list[b];
            if (B.gone || A.id == B.id || A.name != B.name || A.info != B.info) continue;
            std::string ta = odbc_tv(s, A.id), tb = odbc_tv(s, B.id);
            sys_log_print(nullptr, SYS_LOG_INFO, vqxdb_odbc_tag, "merge tables: %s %s", ta.c_str(),
                          tb.c_str());
            rc = vqxdb_odbc_exec(
                db, odbc_fmt("INSERT INTO %s (t,v) SELECT t,v FROM %s;", ta.c_str(), tb.c_str()),
                true, VQXDB_ODBC_MASK_INSERT, nullptr);
            if (rc != 0) return rc;
            sys_log_print(nullptr, SYS_LOG_INFO, vqxdb_odbc_tag, "merge tables: delete %s",
                          tb.c_str());
            if ((rc = vqxdb_odbc_exec(db, "DROP TABLE " + tb + ";", true, 0, nullptr)) != 0)
                return rc;
            rc = vqxdb_odbc_exec(db,
                                 odbc_fmt("DELETE FROM %stv WHERE id=%u;", s->prefix.c_str(), B.id),
                                 true, 0, nullptr);
            if (rc != 0) return rc;
            B.gone = true;
        }
    }
    sys_log_debug(nullptr, vqxdb_odbc_tag, "merge tables done");
    return 0;
}

// ---- directory ----

// The type 2 descriptors from the rows of tv. A descriptor whose table is still listed stays
// the same object (callers keep pointers to it); those of tables gone are freed.
int odbc_read_tv(vqxdb_t *db) {
    sys_log_debug(nullptr, vqxdb_odbc_tag, "read dir tv");
    vqxdb_odbc_state_t *s = odbc_state(db);
    int64_t count = 0;
    int rc = vqxdb_odbc_count(db, odbc_fmt("SELECT COUNT(*) FROM %stv;", s->prefix.c_str()), 0,
                              &count, nullptr);
    if (rc != 0) return rc;
    if (count < 0) return VQXDB_E_ARGUMENT;
    std::vector<vqxdb_odbc_row_t> rows;
    rc = vqxdb_odbc_query(db, odbc_fmt("SELECT id,name,info FROM %stv;", s->prefix.c_str()), 0,
                          &rows, nullptr);
    if (rc != 0) return rc;
    sys_log_debug(nullptr, vqxdb_odbc_tag, "dir tv rows count: %d", static_cast<int>(count));

    std::set<vqxdb_table_t *> seen;
    s->next_id = 0;
    for (const vqxdb_odbc_row_t &row : rows) {
        if (row.size() < 3 || !row[0] || !row[1]) continue;
        auto id = static_cast<uint32_t>(std::strtoul(row[0]->c_str(), nullptr, 10));
        std::string name = odbc_cut(row[1]->c_str(), VQXDB_NAME_MAX);
        std::string info = odbc_cut(row[2].value_or("").c_str(), VQXDB_INFO_MAX);
        vqxdb_table_t *t = vqxdb_table_find(db, VQXDB_TYPE_DATA, name.c_str());
        if (t == nullptr) {
            t = vqxdb_table_new(VQXDB_TYPE_DATA, name.c_str(), info.c_str());
            if (t == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
            if ((rc = vqxdb_table_list_insert(db, t)) != 0) {
                std::free(t);
                return rc;
            }
        }
        std::snprintf(t->info_buf, sizeof t->info_buf, "%s", info.c_str());
        t->rec_count = 0;
        t->t_min = -1;
        t->t_max = -1;
        t->update_id = 0;
        t->id = id;
        seen.insert(t);
        if (id + 1 > s->next_id) s->next_id = id + 1;
    }
    std::vector<vqxdb_table_t *> gone;
    vqxdb_iter_t it;
    for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr; t = vqxdb_table_next(db, &it))
        if (t->type == VQXDB_TYPE_DATA && seen.count(t) == 0) gone.push_back(t);
    for (vqxdb_table_t *t : gone) {
        vqxdb_table_list_remove(db, t);
        std::free(t);
    }
    sys_log_debug(nullptr, vqxdb_odbc_tag, "dir tv next id: %d", static_cast<int>(s->next_id));
    return 0;
}

std::string odbc_create_tv(const vqxdb_odbc_state_t *s, uint32_t id, const char *info) {
    vqxdb_info_t parsed;
    vqxdb_info_parse(&parsed, info);
    return odbc_fmt("CREATE TABLE %s (t %s PRIMARY KEY, v %s);", odbc_tv(s, id).c_str(),
                    vqxdb_odbc_time_type(s), vqxdb_odbc_value_type(s, parsed.format).c_str());
}

// Whether the fixed table of a type exists under the name (its descriptor then made); with
// create, a missing one is made first in export mode. 1237 for a missing table.
int odbc_check_fixed(vqxdb_t *db, const odbc_fixed_t *f, const char *name, bool create) {
    sys_log_debug(nullptr, vqxdb_odbc_tag, "read dir type: %d", f->type);
    vqxdb_odbc_state_t *s = odbc_state(db);
    std::string table = vqxdb_odbc_table(s, name);
    for (int pass = 0; pass < 2; pass++) {
        int64_t n = 0;
        bool failed = false;
        int rc = vqxdb_odbc_count(db, "SELECT COUNT(*) FROM " + table + ";", VQXDB_ODBC_MASK_PROBE,
                                  &n, &failed);
        if (rc != 0) return rc;
        if (!failed) {
            if (vqxdb_table_find(db, f->type, name) != nullptr) return 0;
            vqxdb_table_t *t = vqxdb_table_new(f->type, name, nullptr);
            if (t == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
            if ((rc = vqxdb_table_list_insert(db, t)) != 0) std::free(t);
            return rc;
        }
        if (!create || s->cloud_mode || pass > 0) {
            sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_odbc_tag, "table %s does not exist",
                          table.c_str());
            return VQXDB_ODBC_E_TABLE_MISSING;
        }
        rc = vqxdb_odbc_exec(db, odbc_fmt(f->create, table.c_str(), vqxdb_odbc_time_type(s)), true,
                             VQXDB_ODBC_MASK_CREATE, nullptr);
        if (rc != 0) return rc;
    }
    return VQXDB_ODBC_E_TABLE_MISSING;
}

// ---- open ----

int odbc_prepare(vqxdb_t *db) {
    vqxdb_odbc_state_t *s = odbc_state(db);
    sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "open without init");
    if (!vqxdb_odbc_ok(SQLAllocEnv(&s->env))) {
        s->env = SQL_NULL_HENV;
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_odbc_tag, "SQLAllocEnv error");
        return VQXDB_E_ARGUMENT;
    }
    sys_log_debug(nullptr, vqxdb_odbc_tag, "SQLAllocEnv successful");
    if (!vqxdb_odbc_ok(SQLAllocConnect(s->env, &s->dbc))) {
        s->dbc = SQL_NULL_HDBC;
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_odbc_tag, "SQLAllocConnect error");
        odbc_release(s);
        return VQXDB_E_ARGUMENT;
    }
    sys_log_debug(nullptr, vqxdb_odbc_tag, "SQLAllocConnect successful");
    // Drivers that cannot set it answer "IM001", "S1092" or "S1C00": the default stays.
    s->connect_options = true;
    sys_log_debug(nullptr, vqxdb_odbc_tag, "set option");
    SQLSetConnectOption(s->dbc, SQL_LOGIN_TIMEOUT, 10);
    sys_log_debug(nullptr, vqxdb_odbc_tag, "set option done");
    if (!odbc_connect(s)) {
        sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "connect error");
        odbc_release(s);
        return VQXDB_E_ARGUMENT;
    }

    sys_log_debug(nullptr, vqxdb_odbc_tag, "create table info");
    int rc = vqxdb_odbc_exec(db,
                             odbc_fmt("CREATE TABLE %s (key_col CHAR(80), info_col CHAR(80) );",
                                      vqxdb_odbc_table(s, kOdbcInfoTable).c_str()),
                             true, VQXDB_ODBC_MASK_CREATE, nullptr);
    if (rc == 0) rc = odbc_convert(db);
    // The measurement tables and their catalogue exist in both modes: the cloud service's
    // database takes the measurements too (its multi-row inserts skip the times it holds).
    if (rc == 0)
        rc = vqxdb_odbc_exec(
            db,
            odbc_fmt("CREATE TABLE %stv ( id INTEGER PRIMARY KEY, name CHAR(80), info CHAR(80), "
                     "format CHAR(32), mode_col CHAR(32), quantity CHAR(32), unit CHAR(32), "
                     "min_col CHAR(20), max_col CHAR(20) );",
                     s->prefix.c_str()),
            true, VQXDB_ODBC_MASK_CREATE, nullptr);
    if (rc == 0) {
        odbc_clear_tables(db);
        odbc_merge_tables(db);
    }
    if (rc == 0) rc = vqxdb_odbc_read_dir(db, true);
    if (rc != 0) {
        odbc_release(s);
        sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "open without init done with error");
        return rc;
    }
    sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "open without init done");
    return 0;
}

// ---- operations ----

void odbc_close(vqxdb_t *db) {
    vqxdb_odbc_ctx_t *c = vqxdb_odbc_ctx(db);
    if (c == nullptr) return;
    sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "close");
    if (c->s != nullptr) {
        sys::mutex_guard lock(&c->mutex);
        odbc_release(c->s);
        odbc_wipe(&c->s->password);
    }
    sys_mutex_destroy(&c->mutex);
    delete c->s;
    c->s = nullptr;
}

int odbc_open(vqxdb_t *db, const char *, int, const vqxdb_open_options_t *options) {
    sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "open");
    vqxdb_odbc_ctx_t *c = vqxdb_odbc_ctx(db);
    int rc = sys_mutex_init(&c->mutex);
    if (rc != 0) return rc;
    c->s = new (std::nothrow) vqxdb_odbc_state_t;
    if (c->s == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
    auto params = options != nullptr ? static_cast<const vqxdb_odbc_params_t *>(options->connection)
                                     : nullptr;
    if (params != nullptr) {
        if (!vqxdb_odbc_name_ok(params->prefix, VQXDB_ODBC_PREFIX_SIZE - 1, true) &&
            params->prefix[0] != 0) {
            sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_odbc_tag,
                          "table prefix refused: only letters, digits and '_' are allowed");
            return SYS_ERROR_INVALID_PARAMETER;
        }
        odbc_apply_params(c->s, params);
    }
    sys::mutex_guard lock(&c->mutex);
    if (int lrc = odbc_locked(lock); lrc != 0) return lrc;
    if ((rc = odbc_prepare(db)) != 0) return rc;
    db->path = "odbc";
    return 0;
}

int odbc_lock(vqxdb_t *db) {
    return sys_mutex_lock(&vqxdb_odbc_ctx(db)->mutex);
}

int odbc_unlock(vqxdb_t *db) {
    return sys_mutex_unlock(&vqxdb_odbc_ctx(db)->mutex);
}

int odbc_nothing(vqxdb_t *) {
    return 0;
}

int odbc_reload(vqxdb_t *db, pbuf_t *) {
    int rc = vqxdb_odbc_read_dir(db, false);
    if (rc == 0) vqxdb_notify_listeners(db);
    return rc;
}

int odbc_cache_control(vqxdb_t *, int, intptr_t, void *) {
    return 0;
}

int odbc_change_time(vqxdb_t *, int32_t *out) {
    *out = -1;
    return 0;
}

int odbc_time(vqxdb_t *, vqxdb_table_t *, int32_t *out) {
    *out = -1;
    return 0;
}

int odbc_open_var_table(vqxdb_t *db, vqxdb_table_t **out, const char *name, const char *info) {
    sys_log_debug(nullptr, vqxdb_odbc_tag, "open tv: %s", name != nullptr ? name : "<?>");
    vqxdb_odbc_state_t *s = odbc_state(db);
    vqxdb_info_t parsed;
    vqxdb_info_parse(&parsed, info);
    vqxdb_odbc_info_cols_t cols;
    vqxdb_odbc_info_columns(s, &parsed, &cols);
    uint32_t id = s->next_id;
    int rc = vqxdb_odbc_exec(
        db,
        odbc_fmt("INSERT INTO %stv (id,name,info,format,mode_col,quantity,unit,min_col,max_col) "
                 "VALUES (%u,'%s','%s','%s','%s','%s','%s','%s','%s');",
                 s->prefix.c_str(), id, vqxdb_odbc_quote(name).c_str(),
                 vqxdb_odbc_quote(info).c_str(), vqxdb_odbc_quote(cols.format.c_str()).c_str(),
                 vqxdb_odbc_quote(cols.mode.c_str()).c_str(),
                 vqxdb_odbc_quote(cols.quantity.c_str()).c_str(),
                 vqxdb_odbc_quote(cols.unit.c_str()).c_str(),
                 vqxdb_odbc_quote(cols.min.c_str()).c_str(),
                 vqxdb_odbc_quote(cols.max.c_str()).c_str()),
        true, VQXDB_ODBC_MASK_CREATE, nullptr);
    if (rc != 0) return rc;
    rc = vqxdb_odbc_exec(db, odbc_create_tv(s, id, info), true, VQXDB_ODBC_MASK_CREATE, nullptr);
    if (rc != 0) return rc;
    s->next_id = id + 1;
    if ((rc = odbc_read_tv(db)) != 0) return rc;
    *out = vqxdb_table_find(db, VQXDB_TYPE_DATA, name);
    return *out != nullptr ? 0 : VQXDB_E_ARGUMENT;
}

int odbc_table_open(vqxdb_t *db, vqxdb_table_t **out, int type, const char *name, const char *info,
                    int) {
    *out = nullptr;
    if (name == nullptr) return VQXDB_E_ARGUMENT;
    sys::mutex_guard lock(&vqxdb_odbc_ctx(db)->mutex);
    if (int lrc = odbc_locked(lock); lrc != 0) return lrc;
    if ((*out = vqxdb_table_find(db, type, name)) != nullptr) return 0;
    if (type == VQXDB_TYPE_DATA) return odbc_open_var_table(db, out, name, info);
    const odbc_fixed_t *f = odbc_fixed(type);
    if (f == nullptr) return VQXDB_E_ARGUMENT;
    sys_log_debug(nullptr, vqxdb_odbc_tag, "open table_open_type: %s", name);
    if (!vqxdb_odbc_name_ok(name, VQXDB_NAME_MAX, false)) {
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_odbc_tag, "table name refused: %s", name);
        return VQXDB_E_ARGUMENT;
    }
    vqxdb_odbc_state_t *s = odbc_state(db);
    int rc;
    if (!s->cloud_mode) {
        std::string table = vqxdb_odbc_table(s, name);
        rc = vqxdb_odbc_exec(db, odbc_fmt(f->create, table.c_str(), vqxdb_odbc_time_type(s)), true,
                             VQXDB_ODBC_MASK_CREATE, nullptr);
        if (rc != 0) return rc;
    }
    if ((rc = odbc_check_fixed(db, f, name, false)) != 0) return rc;
    *out = vqxdb_table_find(db, type, name);
    return *out != nullptr ? 0 : VQXDB_E_ARGUMENT;
}

int odbc_table_delete(vqxdb_t *db, vqxdb_table_t *table) {
    if (table == nullptr) return VQXDB_E_ARGUMENT;
    // The fixed tables belong to the cloud side or carry every variable's row.
    if (table->type != VQXDB_TYPE_DATA) return SYS_ERROR_INVALID_STATE;
    sys::mutex_guard lock(&vqxdb_odbc_ctx(db)->mutex);
    if (int lrc = odbc_locked(lock); lrc != 0) return lrc;
    vqxdb_odbc_state_t *s = odbc_state(db);
    uint32_t id = table->id;
    std::string tv = odbc_tv(s, id);
    bool missing = false;
    int rc =
        vqxdb_odbc_exec(db, "SELECT 1 FROM " + tv + ";", true, VQXDB_ODBC_MASK_PROBE, &missing);
    if (rc != 0) return rc;
    sys_log_print(nullptr, SYS_LOG_INFO, vqxdb_odbc_tag, "table_delete %s", tv.c_str());
    if (!missing && (rc = vqxdb_odbc_exec(db, "DROP TABLE " + tv + ";", true, 0, nullptr)) != 0)
        return rc;
    rc = vqxdb_odbc_exec(db, odbc_fmt("DELETE FROM %stv WHERE id=%u;", s->prefix.c_str(), id), true,
                         0, nullptr);
    if (rc != 0) return rc;
    return odbc_read_tv(db);
}

int odbc_table_append(vqxdb_t *db, vqxdb_table_t *table, const void *record, uint8_t *) {
    if (table == nullptr || record == nullptr) return VQXDB_E_ARGUMENT;
    sys::mutex_guard lock(&vqxdb_odbc_ctx(db)->mutex);
    if (int lrc = odbc_locked(lock); lrc != 0) return lrc;
    switch (table->type) {
    case VQXDB_TYPE_DATA:
        return vqxdb_odbc_append_data(db, table, static_cast<const uint8_t *>(record));
    case VQXDB_TYPE_CURRENT_DATA:
        return vqxdb_odbc_append_current(db, table, static_cast<const uint8_t *>(record));
    case VQXDB_TYPE_JSON:
        return vqxdb_odbc_append_json(db, table, static_cast<const vqxdb_json_data_t *>(record));
    default:
        return 0;
    }
}

int odbc_table_read(vqxdb_t *db, vqxdb_table_t *table, int32_t, int32_t, list_t *out, list_t *) {
    if (table == nullptr || table->type != VQXDB_TYPE_EXTERNAL_ORDER)
        return SYS_ERROR_INVALID_STATE;
    if (out == nullptr) return VQXDB_E_ARGUMENT;
    sys::mutex_guard lock(&vqxdb_odbc_ctx(db)->mutex);
    if (int lrc = odbc_locked(lock); lrc != 0) return lrc;
    return vqxdb_odbc_read_orders(db, table, out);
}

int odbc_info_get(vqxdb_t *db, const char *table_name, const char *key, char **out) {
    *out = nullptr;
    if (!vqxdb_odbc_name_ok(table_name, VQXDB_NAME_MAX, false) || key == nullptr) {
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_odbc_tag, "info table name refused");
        return VQXDB_E_ARGUMENT;
    }
    sys::mutex_guard lock(&vqxdb_odbc_ctx(db)->mutex);
    if (int lrc = odbc_locked(lock); lrc != 0) return lrc;
    std::optional<std::string> value;
    int rc = odbc_info_read(db, table_name, key, &value);
    if (rc != 0 || !value) return rc;
    *out = strdup(value->c_str());
    return *out != nullptr ? 0 : SYS_ERROR_NOT_ENOUGH_MEMORY;
}

int odbc_table_append_list(vqxdb_t *db, vqxdb_table_t *table, list_t *records, uint32_t *written,
                           list_t *) {
    if (written != nullptr) *written = 0;
    if (table == nullptr || records == nullptr) return VQXDB_E_ARGUMENT;
    sys::mutex_guard lock(&vqxdb_odbc_ctx(db)->mutex);
    if (int lrc = odbc_locked(lock); lrc != 0) return lrc;
    sys_log_debug(nullptr, vqxdb_odbc_tag, "append list: %s", table->name);
    vqxdb_odbc_state_t *s = odbc_state(db);
    if (table->type == VQXDB_TYPE_DATA && !s->single_insert)
        return vqxdb_odbc_append_data_list(db, table, records);
    list_node_t *node = list_first(records);
    while (node != nullptr) {
        if (db->stop) return VQXDB_E_CLOSED;
        const void *rec = list_next(records, &node);
        int rc = odbc_table_append(db, table, rec, nullptr);
        if (rc != 0) return rc;
    }
    return 0;
}

int odbc_table_set_name(vqxdb_t *db, vqxdb_table_t *table, const char *name) {
    sys::mutex_guard lock(&vqxdb_odbc_ctx(db)->mutex);
    if (int lrc = odbc_locked(lock); lrc != 0) return lrc;
    if (vqxdb_table_find(db, VQXDB_TYPE_DATA, name) != nullptr) {
        sys_log_debug(nullptr, vqxdb_odbc_tag, "vqxdb_odbc_table_set_name error1");
        return VQXDB_E_ARGUMENT;
    }
    // The front end has taken the descriptor out of the list while it is renamed.
    if (table == nullptr || table->type != VQXDB_TYPE_DATA) {
        sys_log_debug(nullptr, vqxdb_odbc_tag, "vqxdb_odbc_table_set_name error2");
        return VQXDB_E_ARGUMENT;
    }
    vqxdb_odbc_state_t *s = odbc_state(db);
    std::string old_name = table->name;
    std::string sql = odbc_fmt("UPDATE %stv SET name='%s' WHERE id=%u;", s->prefix.c_str(),
                               vqxdb_odbc_quote(name).c_str(), table->id);
    sys_log_debug(nullptr, vqxdb_odbc_tag, "vqxdb_odbc_table_set_name query: %s", sql.c_str());
    int rc = vqxdb_odbc_exec(db, sql, true, 0, nullptr);
    if (rc != 0) {
        sys_log_debug(nullptr, vqxdb_odbc_tag, "vqxdb_odbc_table_set_name error");
        return rc;
    }
    std::snprintf(table->name_buf, sizeof table->name_buf, "%s", name);
    sys_log_debug(nullptr, vqxdb_odbc_tag, "vqxdb_odbc_table_set_name done, from: %s to: %s",
                  old_name.c_str(), name);
    return 0;
}

int odbc_reconnect(vqxdb_t *db) {
    sys::mutex_guard lock(&vqxdb_odbc_ctx(db)->mutex);
    if (int lrc = odbc_locked(lock); lrc != 0) return lrc;
    vqxdb_odbc_state_t *s = odbc_state(db);
    if (s == nullptr) return VQXDB_E_CLOSED;
    odbc_release(s);
    return odbc_prepare(db);
}

int odbc_delete_record(vqxdb_t *db, int type, const char *table_name, const void *record) {
    if (record == nullptr) return VQXDB_E_ARGUMENT;
    sys::mutex_guard lock(&vqxdb_odbc_ctx(db)->mutex);
    if (int lrc = odbc_locked(lock); lrc != 0) return lrc;
    if (type == VQXDB_TYPE_JSON)
        return vqxdb_odbc_delete_json(db, table_name,
                                      static_cast<const vqxdb_json_data_t *>(record));
    if (type == VQXDB_TYPE_EXTERNAL_ORDER)
        return vqxdb_odbc_delete_order(db, table_name, static_cast<const uint8_t *>(record));
    return SYS_ERROR_INVALID_STATE;
}

int odbc_update_record(vqxdb_t *db, int type, const char *table_name, const void *record) {
    if (record == nullptr) return VQXDB_E_ARGUMENT;
    if (type != VQXDB_TYPE_EXTERNAL_ORDER) return SYS_ERROR_INVALID_STATE;
    sys::mutex_guard lock(&vqxdb_odbc_ctx(db)->mutex);
    if (int lrc = odbc_locked(lock); lrc != 0) return lrc;
    return vqxdb_odbc_update_order(db, table_name, static_cast<const uint8_t *>(record));
}

// The operations that this backend does not have.
int odbc_no_delete_range(vqxdb_t *, int32_t, int32_t, void *) {
    return SYS_ERROR_INVALID_STATE;
}
int odbc_no_name_time(vqxdb_t *, vqxdb_table_t *, const char *, int32_t *) {
    return SYS_ERROR_INVALID_STATE;
}
int odbc_no_count_range(vqxdb_t *, vqxdb_table_t *, int32_t, int32_t, uint32_t *) {
    return SYS_ERROR_INVALID_STATE;
}
int odbc_no_delete_empty(vqxdb_t *) {
    return SYS_ERROR_INVALID_STATE;
}
int odbc_no_table_delete_range(vqxdb_t *, vqxdb_table_t *, int32_t, int32_t) {
    return SYS_ERROR_INVALID_STATE;
}
int odbc_no_copy(vqxdb_t *, const char *) {
    return SYS_ERROR_INVALID_STATE;
}
int odbc_no_check_file(vqxdb_t *, int) {
    return SYS_ERROR_INVALID_STATE;
}
int odbc_no_first_time_from(vqxdb_t *, vqxdb_table_t *, int32_t, int32_t *) {
    return SYS_ERROR_INVALID_STATE;
}
int odbc_update_info(vqxdb_t *, vqxdb_table_t *, const char *) {
    return 0;
}

} // namespace

int vqxdb_odbc_read_dir(vqxdb_t *db, bool create) {
    sys::mutex_guard lock(&vqxdb_odbc_ctx(db)->mutex);
    if (int lrc = odbc_locked(lock); lrc != 0) return lrc;
    sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "read dir");
    vqxdb_odbc_state_t *s = odbc_state(db);
    int rc;
    {
        if ((rc = odbc_read_tv(db)) != 0) return rc;
        if (create) {
            std::vector<std::pair<uint32_t, std::string>> tables;
            vqxdb_iter_t it;
            for (vqxdb_table_t *t = vqxdb_table_first(db, &it); t != nullptr;
                 t = vqxdb_table_next(db, &it))
                if (t->type == VQXDB_TYPE_DATA) tables.emplace_back(t->id, t->info);
            for (const auto &[id, info] : tables) {
                if (db->stop) return VQXDB_E_CLOSED;
                rc = vqxdb_odbc_exec(db, odbc_create_tv(s, id, info.c_str()), true,
                                     VQXDB_ODBC_MASK_CREATE, nullptr);
                if (rc != 0) return rc;
            }
        }
    }
    static const int export_types[] = {VQXDB_TYPE_CURRENT_DATA};
    static const int cloud_types[] = {VQXDB_TYPE_JSON, VQXDB_TYPE_EXTERNAL_ORDER};
    std::vector<int> types(s->cloud_mode ? std::begin(cloud_types) : std::begin(export_types),
                           s->cloud_mode ? std::end(cloud_types) : std::end(export_types));
    for (int type : types) {
        const odbc_fixed_t *f = odbc_fixed(type);
        if ((rc = odbc_check_fixed(db, f, f->name, create)) != 0) return rc;
    }
    return 0;
}

int vqxdb_odbc_data_sources(list_t *out) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!vqxdb_odbc_ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return VQXDB_E_ARGUMENT;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!vqxdb_odbc_ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return VQXDB_E_ARGUMENT;
    }
    int rc = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // A driver manager lists each source once; the bound keeps a broken one from looping.
    for (int i = 0; i < 100000; i++) {
        SQLCHAR name[CALL_DATA_STRING_SIZE] = {};
        SQLCHAR description[CALL_DATA_STRING_SIZE] = {};
        SQLSMALLINT name_length = 0, description_length = 0;
        SQLRETURN r = SQLDataSources(env, direction, name, sizeof name, &name_length, description,
                                     sizeof description, &description_length);
        if (!vqxdb_odbc_ok(r)) break;
        direction = SQL_FETCH_NEXT;
        auto item =
            static_cast<call_data_string_pair_t *>(std::calloc(1, sizeof(call_data_string_pair_t)));
        if (item == nullptr) {
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
        std::snprintf(item->first, sizeof item->first, "%s", reinterpret_cast<char *>(name));
        std::snprintf(item->second, sizeof item->second, "%s",
                      reinterpret_cast<char *>(description));
        if (list_append(out, item) == nullptr) {
            std::free(item);
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
            break;
        }
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rc;
}

extern const vqxdb_ops_t vqxdb_ops_odbc = {
    .prefix = "odbc:",
    .context_size = sizeof(vqxdb_odbc_ctx_t),
    .open = odbc_open,
    .close = odbc_close,
    .lock = odbc_lock,
    .unlock = odbc_unlock,
    .sync = odbc_nothing,
    .reload = odbc_reload,
    .cache_control = odbc_cache_control,
    .get_change_time = odbc_change_time,
    .table_get_time_min = odbc_time,
    .table_get_time_max = odbc_time,
    .table_open = odbc_table_open,
    .table_delete = odbc_table_delete,
    .table_append = odbc_table_append,
    .table_read = odbc_table_read,
    .info_get = odbc_info_get,
    .table_append_list = odbc_table_append_list,
    .delete_range = odbc_no_delete_range,
    .name_time_get = odbc_no_name_time,
    .table_count_range = odbc_no_count_range,
    .table_set_name = odbc_table_set_name,
    .delete_empty_tables = odbc_no_delete_empty,
    .table_delete_range = odbc_no_table_delete_range,
    .copy = odbc_no_copy,
    .check_file = odbc_no_check_file,
    .reconnect = odbc_reconnect,
    .delete_record = odbc_delete_record,
    .update_record = odbc_update_record,
    .table_first_time_from = odbc_no_first_time_from,
    .table_get_pack = nullptr,
    .table_get_info_pack = nullptr,
    .table_update_info = odbc_update_info,
    .table_get_note_entity = nullptr,
    .table_get_note_entity_by_time = nullptr,
    .table_get_note_info = nullptr,
    .get_device_sn_list = nullptr,
    .get_alarm_action_max_id = nullptr,
    .batch = nullptr,
};
