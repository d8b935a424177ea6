// The ODBC backend's statements: execution with expected-error classes, the diagnostic records,
// fetching rows, and the texts that statements are built from.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/odbc/odbc_internal.h"

namespace {

struct odbc_diag {
    std::string state;
    std::string message;
};

// Diagnostic records are read one at a time; a driver that never says "no more" stops here.
constexpr int kMaxDiagnostics = 64;

bool odbc_contains(const char *text, const char *word) {
    return text != nullptr && strcasestr(text, word) != nullptr;
}

// The diagnostic records after a result: none for success and no data.
std::vector<odbc_diag> odbc_diagnostics(vqxdb_odbc_state_t *s, SQLHSTMT stmt, SQLRETURN res) {
    std::vector<odbc_diag> out;
    if (res == SQL_SUCCESS || res == SQL_NO_DATA) return out;
    if (res == SQL_INVALID_HANDLE) {
        out.push_back({"******", "Unknown Error"});
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_odbc_tag, "error: %s, state: %s",
                      out.back().message.c_str(), out.back().state.c_str());
        return out;
    }
    for (int i = 0; i < kMaxDiagnostics; i++) {
        SQLCHAR state[8] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[SQL_MAX_MESSAGE_LENGTH + 1] = {};
        SQLSMALLINT length = 0;
        SQLRETURN r = SQLError(s->env, s->dbc, stmt, state, &native, message,
                               static_cast<SQLSMALLINT>(sizeof message - 1), &length);
        if (vqxdb_odbc_ok(r)) {
            out.push_back({reinterpret_cast<char *>(state), reinterpret_cast<char *>(message)});
            sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "Message:%s", message);
            continue;
        }
        if (r == SQL_NO_DATA) break;
        out.push_back({"00000", r == SQL_ERROR ? "ODBC Failure" : "Unknown Error"});
        sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "Error message:%s",
                      out.back().message.c_str());
        break;
    }
    return out;
}

// The error check of a failed step: 0 when every record was expected (the caller sees the
// failure through *failed), else the failure logged, the statement freed and 31.
int odbc_check(vqxdb_odbc_state_t *s, const std::string &sql, SQLRETURN res, int expected,
               bool *failed) {
    if (failed != nullptr) *failed = true;
    std::vector<odbc_diag> records = odbc_diagnostics(s, s->stmt, res);
    bool unexpected = false;
    for (const odbc_diag &d : records) {
        int cls = vqxdb_odbc_state_class(d.state.c_str(), d.message.c_str());
        if (cls == 0 || (cls & ~expected) != 0) {
            unexpected = true;
            sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_odbc_tag, "Error: state:%s",
                          d.state.c_str());
            sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_odbc_tag, "Error: msg:%s",
                          d.message.c_str());
        }
    }
    if (!records.empty() && !unexpected) return 0;
    sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_odbc_tag, "Error: query:%s, res:%d", sql.c_str(),
                  static_cast<int>(res));
    vqxdb_odbc_free_stmt(s);
    return VQXDB_ODBC_E_STATEMENT;
}

// One column of the current row in text form.
SQLRETURN odbc_get_text(SQLHSTMT stmt, SQLUSMALLINT column, std::optional<std::string> *out) {
    std::string value;
    char buf[1024];
    // Long texts come in pieces; each piece but the last fills the buffer.
    for (int piece = 0; piece < (1 << 20); piece++) {
        SQLLEN ind = 0;
        SQLRETURN r = SQLGetData(stmt, column, SQL_C_CHAR, buf, sizeof buf, &ind);
        if (r == SQL_NO_DATA) break;
        if (!vqxdb_odbc_ok(r)) return r;
        if (ind == SQL_NULL_DATA) {
            out->reset();
            return SQL_SUCCESS;
        }
        size_t got = (ind == SQL_NO_TOTAL || ind < 0 || static_cast<size_t>(ind) >= sizeof buf)
                         ? sizeof buf - 1
                         : static_cast<size_t>(ind);
        value.append(buf, strnlen(buf, got));
        if (r == SQL_SUCCESS) break;
    }
    while (!value.empty() && value.back() == ' ')
        value.pop_back();
    *out = std::move(value);
    return SQL_SUCCESS;
}

} // namespace

int vqxdb_odbc_state_class(const char *state, const char *message) {
    if (state == nullptr) return 0;
    struct row {
        const char *state;
        int cls;
    };
    static const row rows[] = {
        {"42P07", VQXDB_ODBC_CLASS_EXISTS},    {"S0001", VQXDB_ODBC_CLASS_EXISTS},
        {"23000", VQXDB_ODBC_CLASS_DUPLICATE}, {"23505", VQXDB_ODBC_CLASS_DUPLICATE},
        {"01000", VQXDB_ODBC_CLASS_DUPLICATE}, {"42P01", VQXDB_ODBC_CLASS_MISSING},
        {"S0002", VQXDB_ODBC_CLASS_MISSING},   {"42701", VQXDB_ODBC_CLASS_COLUMN},
        {"37000", VQXDB_ODBC_CLASS_SYNTAX},
    };
    if (std::strcmp(state, "S1000") == 0 || std::strcmp(state, "HY000") == 0) {
        // A general error: its message tells which failure it was.
        if (odbc_contains(message, "no such table")) return VQXDB_ODBC_CLASS_MISSING;
        if (odbc_contains(message, "duplicate column")) return VQXDB_ODBC_CLASS_COLUMN;
        if (odbc_contains(message, "UNIQUE constraint") || odbc_contains(message, "not unique"))
            return VQXDB_ODBC_CLASS_DUPLICATE;
        return std::strcmp(state, "S1000") == 0 ? VQXDB_ODBC_CLASS_EXISTS : 0;
    }
    for (const row &r : rows)
        if (std::strcmp(state, r.state) == 0) return r.cls;
    return 0;
}

void vqxdb_odbc_free_stmt(vqxdb_odbc_state_t *s) {
    if (s->stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, s->stmt);
    s->stmt = SQL_NULL_HSTMT;
}

int vqxdb_odbc_exec(vqxdb_t *db, const std::string &sql, bool close_after, int expected,
                    bool *failed) {
    vqxdb_odbc_state_t *s = vqxdb_odbc_ctx(db)->s;
    if (s == nullptr || !s->connected) {
        sys_log_debug(nullptr, vqxdb_odbc_tag, "odbc is not connected, query:%s", sql.c_str());
        if (failed != nullptr) *failed = true;
        return VQXDB_ODBC_E_STATEMENT;
    }
    bool local_failed = false;
    if (failed == nullptr) failed = &local_failed;
    *failed = false;
    int rc = 0;
    if (s->stmt == SQL_NULL_HSTMT) {
        SQLRETURN r = SQLAllocHandle(SQL_HANDLE_STMT, s->dbc, &s->stmt);
        if (!vqxdb_odbc_ok(r)) {
            s->stmt = SQL_NULL_HSTMT;
            sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_odbc_tag,
                          "Failure in AllocHandle, query:%s, res:%d", sql.c_str(),
                          static_cast<int>(r));
            // The connection's records tell why.
            rc = odbc_check(s, sql, r, expected, failed);
            if (rc == 0 && close_after) vqxdb_odbc_free_stmt(s);
            return rc != 0 ? rc : 0;
        }
    }
    SQLRETURN r =
        SQLPrepare(s->stmt, reinterpret_cast<SQLCHAR *>(const_cast<char *>(sql.c_str())), SQL_NTS);
    if (!vqxdb_odbc_ok(r)) {
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_odbc_tag,
                      "Failure in Prepare, query:%s, res:%d", sql.c_str(), static_cast<int>(r));
        rc = odbc_check(s, sql, r, expected, failed);
        if (rc != 0) return rc;
    }
    if (!*failed) {
        r = SQLExecute(s->stmt);
        // A statement that touched no row answers "no data" under ODBC 3 drivers.
        if (!vqxdb_odbc_ok(r) && r != SQL_NO_DATA) {
            rc = odbc_check(s, sql, r, expected, failed);
            if (rc != 0) return rc;
        }
    }
    if (close_after) vqxdb_odbc_free_stmt(s);
    return 0;
}

int vqxdb_odbc_query(vqxdb_t *db, const std::string &sql, int expected,
                     std::vector<vqxdb_odbc_row_t> *rows, bool *failed) {
    rows->clear();
    bool local_failed = false;
    if (failed == nullptr) failed = &local_failed;
    int rc = vqxdb_odbc_exec(db, sql, false, expected, failed);
    vqxdb_odbc_state_t *s = vqxdb_odbc_ctx(db)->s;
    if (rc != 0 || *failed) {
        if (s != nullptr) vqxdb_odbc_free_stmt(s);
        return rc;
    }
    SQLSMALLINT columns = 0;
    SQLRETURN r = SQLNumResultCols(s->stmt, &columns);
    if (!vqxdb_odbc_ok(r)) return odbc_check(s, sql, r, VQXDB_ODBC_MASK_NONE, failed);
    for (;;) {
        r = SQLFetch(s->stmt);
        if (r == SQL_NO_DATA) break;
        if (!vqxdb_odbc_ok(r)) return odbc_check(s, sql, r, VQXDB_ODBC_MASK_NONE, failed);
        vqxdb_odbc_row_t row(static_cast<size_t>(columns > 0 ? columns : 0));
        for (SQLSMALLINT c = 0; c < columns; c++) {
            r = odbc_get_text(s->stmt, static_cast<SQLUSMALLINT>(c + 1),
                              &row[static_cast<size_t>(c)]);
            if (!vqxdb_odbc_ok(r)) return odbc_check(s, sql, r, VQXDB_ODBC_MASK_NONE, failed);
        }
        rows->push_back(std::move(row));
    }
    vqxdb_odbc_free_stmt(s);
    return 0;
}

int vqxdb_odbc_count(vqxdb_t *db, const std::string &sql, int expected, int64_t *count,
                     bool *failed) {
    *count = -1;
    std::vector<vqxdb_odbc_row_t> rows;
    int rc = vqxdb_odbc_query(db, sql, expected, &rows, failed);
    if (rc != 0) return rc;
    if (!rows.empty() && !rows[0].empty() && rows[0][0])
        *count = std::strtoll(rows[0][0]->c_str(), nullptr, 10);
    return 0;
}

std::string vqxdb_odbc_quote(const char *text) {
    std::string out;
    if (text == nullptr) return out;
    for (const char *p = text; *p != 0; p++) {
        if (*p == '\'') out += '\'';
        out += *p;
    }
    return out;
}

bool vqxdb_odbc_time_literal(const vqxdb_odbc_state_t *s, int32_t t, std::string *out) {
    struct tm tm {};
    auto u = static_cast<uint32_t>(t);
    if (t < 0 || sys_gmtime(&tm, &u) != 0) return false;
    char buf[64];
    std::snprintf(buf, sizeof buf,
                  s->datetime ? "'%04u-%02u-%02u %02u:%02u:%02u'"
                              : "{ts '%04u-%02u-%02u %02u:%02u:%02u'}",
                  unsigned(tm.tm_year + 1900), unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday),
                  unsigned(tm.tm_hour), unsigned(tm.tm_min), unsigned(tm.tm_sec));
    *out = buf;
    return true;
}

const char *vqxdb_odbc_time_type(const vqxdb_odbc_state_t *s) {
    return s->datetime ? "DATETIME" : "TIMESTAMP";
}

std::string vqxdb_odbc_table(const vqxdb_odbc_state_t *s, const char *name) {
    return s->prefix + (name != nullptr ? name : "");
}

bool vqxdb_odbc_name_ok(const char *name, size_t max, bool allow_empty) {
    if (name == nullptr) return allow_empty;
    size_t n = 0;
    for (const char *p = name; *p != 0; p++, n++) {
        char c = *p;
        bool ok =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok || n >= max) return false;
    }
    return n > 0 || allow_empty;
}

std::string vqxdb_odbc_value_type(const vqxdb_odbc_state_t *s, const char *format) {
    char letter = format != nullptr ? format[0] : 0;
    bool decimals = format != nullptr && letter != 0 && std::strchr(format + 1, '.') != nullptr;
    switch (letter) {
    case 'T':
        return vqxdb_odbc_time_type(s);
    case 'f':
        return "REAL";
    case 'b':
    case 'c':
    case 'x':
        return decimals ? "REAL" : "SMALLINT";
    case 'D':
    case 'r':
    case 's':
    case 'u':
    case 'w':
        return decimals ? "REAL" : "INTEGER";
    default:
        return "INTEGER";
    }
}

void vqxdb_odbc_info_columns(const vqxdb_odbc_state_t *s, const vqxdb_info_t *info,
                             vqxdb_odbc_info_cols_t *out) {
    char letter = info->format[0];
    switch (letter) {
    case 'b':
    case 'u':
    case 'w':
        letter = 'u';
        break;
    case 'c':
    case 'r':
    case 's':
    case 'x':
        letter = 's';
        break;
    default:
        break;
    }
    out->format.clear();
    if (letter != 0) {
        out->format += letter;
        out->format += info->format + 1;
    }
    out->mode = vqxdb_mode_name(info->mode);
    out->quantity = vqxdb_type_short_name(info->quantity);
    out->unit = info->unit;
    char buf[256];
    vqxdb_value_format(info->min, info, buf, sizeof buf, s->separator, 0, 0);
    out->min = letter != 0 ? buf : "";
    vqxdb_value_format(info->max, info, buf, sizeof buf, s->separator, 0, 0);
    out->max = letter != 0 ? buf : "";
}

bool vqxdb_odbc_value_literal(const vqxdb_odbc_state_t *s, const vqxdb_info_t *info,
                              const uint8_t *cell, std::string *out) {
    if (!vqxdb_value_is_valid(cell, info)) return false;
    char letter = info->format[0];
    if (letter == 'T') {
        int32_t t = 0;
        if (!vqxdb_value_to_int(cell, info, &t)) return false;
        return vqxdb_odbc_time_literal(s, t, out);
    }
    if (letter == 'D') {
        int32_t v = 0;
        if (!vqxdb_value_to_int(cell, info, &v)) return false;
        *out = std::to_string(v);
        return true;
    }
    if (letter == 'f') {
        double v = 0;
        if (!vqxdb_value_to_double(cell, info, &v, false) || !std::isfinite(v)) return false;
    }
    char buf[128];
    vqxdb_value_format(cell, info, buf, sizeof buf, '.', 0, 0);
    // Only a plain number goes into the statement.
    if (buf[0] == 0) return false;
    for (const char *p = buf; *p != 0; p++)
        if (!((*p >= '0' && *p <= '9') || std::strchr(".-+eE", *p) != nullptr)) return false;
    *out = buf;
    return true;
}
