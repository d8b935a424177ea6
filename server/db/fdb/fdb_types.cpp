// SQL tables by table type: schema, record layouts, write and range-read statements.
#include "db/fdb/fdb_types.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "common/sys/error.h"

namespace {

using F = vqxdb_fdb_field_t;
constexpr int TS = VQXDB_FDB_TIMESTAMP, SH = VQXDB_FDB_SHORT, LG = VQXDB_FDB_LONG,
              VC = VQXDB_FDB_VARYING;

// Column order is the order of the write and read statements.
const vqxdb_fdb_type_t kTypes[] = {
    {2, 9, {F{0, 4, 't', "t", TS, 0}, F{4, 5, 'v', "v", 0, 0}}},
    {7, 84, {F{4, 80, 's', "name", VC, 80}, F{0, 4, 't', "last_time", TS, 0}}},
    {8,
     1015,
     {F{0, 4, 't', "t", TS, 0}, F{4, 1, 'b', "status", SH, 0}, F{5, 128, 's', "name", VC, 128},
      F{133, 128, 's', "source", VC, 128}, F{261, 700, 's', "description", VC, 700},
      F{961, 33, 's', "username", VC, 33}, F{994, 17, 's', "id", VC, 16},
      F{1011, 4, 'u', "alarm_active_id", LG, 0}}},
    {9,
     198,
     {F{0, 4, 't', "t", TS, 0}, F{4, 4, 'n', "t_sent", TS, 0}, F{8, 4, 'i', "status", LG, 0},
      F{12, 4, 'i', "device_id", LG, 0}, F{16, 21, 's', "recipient", VC, 21},
      F{37, 161, 's', "text", VC, 161}}},
    {10,
     435,
     {F{0, 4, 't', "t", TS, 0}, F{4, 4, 't', "t_sent", TS, 0}, F{12, 4, 'i', "status", LG, 0},
      F{8, 4, 'i', "device_id", LG, 0}, F{16, 81, 's', "recipient", VC, 81},
      F{97, 81, 's', "subject", VC, 81}, F{178, 257, 's', "body", VC, 257}}},
    {11,
     103,
     {F{0, 4, 't', "t", TS, 0}, F{38, 65, 's', "from_str", VC, 64}, F{4, 1, 'b', "status", SH, 0},
      F{5, 33, 's', "username", VC, 64}}},
    {12, 512, {F{0, 256, 's', "key_col", VC, 256}, F{256, 256, 's', "info_col", VC, 256}}},
    {13,
     359,
     {F{0, 4, 't', "t", TS, 0}, F{4, 33, 's', "username", VC, 32},
      F{37, 65, 's', "subject", VC, 64}, F{102, 257, 's', "event", VC, 256}}},
    {14, 261, {F{0, 4, 't', "t", TS, 0}, F{4, 257, 's', "event", VC, 256}}},
    {15,
     95,
     {F{0, 4, 't', "time_start", TS, 0}, F{4, 4, 't', "time_end", TS, 0}, F{10, 5, 'v', "v", 0, 0},
      F{8, 1, 'b', "status", LG, 0}, F{15, 80, 's', "var_name", VC, 80},
      F{9, 1, 'b', "cond", LG, 0}}},
    {16, 512, {F{0, 256, 's', "key_col", VC, 256}, F{256, 256, 's', "data_col", VC, 256}}},
    {17, 259, {F{0, 4, 't', "t", TS, 0}, F{4, 255, 's', "text", VC, 255}}},
    {18,
     121,
     {F{0, 4, 't', "t", TS, 0}, F{4, 32, 's', "type_str", VC, 32}, F{36, 16, 's', "sn", VC, 16},
      F{52, 64, 's', "description", VC, 64}, F{116, 1, 'b', "months", SH, 0},
      F{117, 4, 'i', "flags", LG, 0}}},
    {20, 512, {F{0, 256, 's', "key_col", VC, 256}, F{256, 256, 's', "data_col", VC, 256}}},
    // The 64-bit checksum at offset 4 is stored with its high half in checksum_lo.
    {21,
     16,
     {F{12, 4, 't', "time_from", TS, 0}, F{0, 4, 'u', "id", LG, 0},
      F{8, 4, 'u', "checksum_lo", LG, 0}, F{4, 4, 'u', "checksum_hi", LG, 0}}},
    {22,
     287,
     {F{0, 4, 't', "t", TS, 0}, F{4, 21, 's', "sender", VC, 21},
      F{25, 21, 's', "recipient", VC, 21}, F{46, 161, 's', "text", VC, 161},
      F{207, 80, 's', "description", VC, 80}}},
    {23,
     14,
     {F{0, 4, 'i', "id", LG, 0}, F{4, 2, 'h', "type", SH, 0}, F{6, 4, 't', "time_from", TS, 0},
      F{10, 4, 't', "time_to", TS, 0}}},
    {24,
     328,
     {F{0, 4, 't', "t", TS, 0}, F{4, 4, 'i', "pack_id", LG, 0}, F{8, 64, 's', "key_col", VC, 64},
      F{72, 256, 's', "data_col", VC, 256}}},
    {25,
     72,
     {F{0, 4, 't', "time_start", TS, 0}, F{4, 4, 'e', "time_end", TS, 0},
      F{8, 32, 's', "device_type", VC, 32}, F{40, 32, 's', "device_sn", VC, 32}}},
    {26,
     599,
     {F{0, 4, 't', "t", TS, 0}, F{4, 80, 's', "device", VC, 80},
      F{84, 255, 's', "description", VC, 255}, F{339, 260, 's', "path", VC, 260}}},
    {27,
     160,
     {F{0, 4, 'i', "id", LG, 0}, F{68, 4, 't', "t", TS, 0}, F{72, 4, 't', "time_from", TS, 0},
      F{76, 4, 't', "time_to", TS, 0}, F{4, 64, 's', "name", VC, 64},
      F{80, 80, 's', "device", VC, 80}}},
    {28,
     644,
     {F{0, 4, 'i', "note_id", LG, 0}, F{4, 128, 's', "key_col", VC, 128},
      F{132, 512, 's', "data_col", VC, 512}}},
    {29,
     20,
     {F{0, 4, 'n', "t", TS, 0}, F{4, 4, 'i', "device_id", LG, 0}, F{8, 1, 'b', "section_nr", SH, 0},
      F{9, 4, 'i', "amount_type", SH, 0}, F{13, 2, 'h', "amount", LG, 0},
      F{15, 4, 'i', "status", SH, 0}, F{19, 1, 'b', "start_order", SH, 0}}},
    {30,
     100,
     {F{0, 4, 'n', "time_from", TS, 0}, F{4, 4, 'n', "time_to", TS, 0},
      F{8, 81, 's', "device_name", VC, 80}, F{89, 1, 'b', "section_nr", SH, 0},
      F{90, 4, 'i', "amount_type", SH, 0}, F{94, 2, 'h', "amount", LG, 0},
      F{96, 4, 'i', "status", SH, 0}}},
};

std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
// Record statements grow with their quoted texts (an alarm event holds up to ~1000 characters,
// each quote doubled): the text is sized to fit rather than cut.
std::string fmt(const char *f, ...) {
    va_list ap, again;
    va_start(ap, f);
    va_copy(again, ap);
    int n = vsnprintf(nullptr, 0, f, ap);
    va_end(ap);
    std::string out(n > 0 ? static_cast<size_t>(n) : 0u, '\0');
    if (n > 0) vsnprintf(out.data(), out.size() + 1, f, again);
    va_end(again);
    return out;
}

std::string quoted(const char *p, size_t max) {
    std::string out;
    for (size_t i = 0; i < max && p[i]; i++) {
        out += p[i];
        if (p[i] == '\'') out += '\'';
    }
    return out;
}

int32_t get32(const uint8_t *p) {
    int32_t v;
    memcpy(&v, p, 4);
    return v;
}

std::string format_letter(const char *info) {
    if (!info) return std::string();
    const char *bar = strchr(info, '|');
    return std::string(info, bar ? static_cast<size_t>(bar - info) : strlen(info));
}

} // namespace

// The value cell as an SQL literal: f as "%.06f", the others as 32-bit integers with the
// letter's sign.
bool vqxdb_fdb_value_text(const char *info, const uint8_t *cell, std::string *out) {
    std::string f = format_letter(info);
    char letter = f.empty() ? 0 : f[0];
    char buf[64];
    int32_t v;
    switch (letter) {
    case 'b':
        v = cell[0];
        break;
    case 'c':
        v = static_cast<int8_t>(cell[0]);
        break;
    case 'w':
        v = cell[0] | cell[1] << 8;
        break;
    case 'x':
        v = static_cast<int16_t>(cell[0] | cell[1] << 8);
        break;
    case 's':
    case 'u':
    case 'r':
    case 'D':
    case 'T':
        v = get32(cell);
        break;
    case 'f': {
        float fl;
        memcpy(&fl, cell, 4);
        snprintf(buf, sizeof buf, "%.06f", static_cast<double>(fl));
        *out = buf;
        return true;
    }
    default:
        return false;
    }
    snprintf(buf, sizeof buf, "%d", v);
    *out = buf;
    return true;
}

const vqxdb_fdb_type_t *vqxdb_fdb_type_find(int type) {
    for (const vqxdb_fdb_type_t &t : kTypes)
        if (t.type == type) return &t;
    return nullptr;
}

const char *vqxdb_fdb_value_sql_type_text(const char *info) {
    std::string f = format_letter(info);
    if (f.empty()) return "INTEGER";
    switch (f[0]) {
    case 'b':
    case 'c':
        return f.find('.') != std::string::npos ? "INTEGER" : "SMALLINT";
    case 'f':
        return "FLOAT";
    default:
        return "INTEGER";
    }
}

int vqxdb_fdb_value_sql_type(const char *info) {
    std::string f = format_letter(info);
    if (f.empty()) return VQXDB_FDB_LONG;
    switch (f[0]) {
    case 'b':
    case 'c':
        return f.find('.') != std::string::npos ? VQXDB_FDB_LONG : VQXDB_FDB_SHORT;
    case 'f':
        return VQXDB_FDB_FLOAT;
    default:
        return VQXDB_FDB_LONG;
    }
}

int vqxdb_fdb_type_create_sql(int type, uint32_t n, const char *name, const char *info,
                              std::vector<std::string> *out) {
    auto ix = [&](const char *what, const char *cols) {
        out->push_back(fmt("CREATE INDEX ix_table_%s%u ON table%u (%s);", what, n, n, cols));
    };
    switch (type) {
    case 2:
    case 15:
        if (!info) return VQXDB_FDB_E_REFUSED;
        if (type == 2)
            out->push_back(fmt("CREATE TABLE table%u (t TIMESTAMP PRIMARY KEY, v %s);", n,
                               vqxdb_fdb_value_sql_type_text(info)));
        else
            out->push_back(fmt("CREATE TABLE table%u (time_start TIMESTAMP PRIMARY KEY, time_end "
                               "TIMESTAMP, v %s, status INTEGER, var_name VARCHAR(%d), cond "
                               "INTEGER);",
                               n, vqxdb_fdb_value_sql_type_text(info), 80));
        return 0;
    case 7:
        out->push_back(
            fmt("CREATE TABLE %s (name VARCHAR(%d) PRIMARY KEY, last_time TIMESTAMP);", name, 80));
        return 0;
    case 8:
        out->push_back(fmt("CREATE TABLE table%u (t TIMESTAMP, status SMALLINT, name VARCHAR(128), "
                           "source VARCHAR(128), description VARCHAR(%d), username VARCHAR(33), "
                           "id VARCHAR(16), alarm_active_id INTEGER);",
                           n, 700));
        ix("t", "t");
        return 0;
    case 9:
        out->push_back(fmt("CREATE TABLE table%u (t TIMESTAMP, t_sent TIMESTAMP, status INTEGER, "
                           "device_id INTEGER, recipient VARCHAR(%u), text VARCHAR(%u));",
                           n, 21u, 161u));
        ix("t", "t");
        return 0;
    case 10:
        out->push_back(fmt("CREATE TABLE table%u (t TIMESTAMP, t_sent TIMESTAMP, status INTEGER, "
                           "device_id INTEGER, recipient VARCHAR(81), subject VARCHAR(81), body "
                           "VARCHAR(257));",
                           n));
        ix("t", "t");
        return 0;
    case 11:
        out->push_back(fmt("CREATE TABLE table%u (t TIMESTAMP, from_str VARCHAR(64), status "
                           "SMALLINT, username VARCHAR(64));",
                           n));
        ix("t", "t");
        return 0;
    case 12:
        out->push_back(fmt(
            "CREATE TABLE %s (key_col VARCHAR(256) PRIMARY KEY, info_col VARCHAR(256));", name));
        return 0;
    case 13:
        out->push_back(fmt("CREATE TABLE table%u (t TIMESTAMP, username VARCHAR(32), subject "
                           "VARCHAR(64), event VARCHAR(256));",
                           n));
        ix("t", "t");
        ix("t_subject", "t, subject");
        return 0;
    case 14:
        out->push_back(fmt("CREATE TABLE table%u (t TIMESTAMP, event VARCHAR(256));", n));
        ix("t", "t");
        return 0;
    case 16:
        out->push_back(
            fmt("CREATE TABLE table%u (key_col VARCHAR(256), data_col VARCHAR(256));", n));
        ix("key_col_data_col", "key_col, data_col");
        ix("key_col", "key_col");
        return 0;
    case 17:
        out->push_back(fmt("CREATE TABLE table%u (t TIMESTAMP, text VARCHAR(%d));", n, 255));
        ix("t", "t");
        return 0;
    case 18:
        out->push_back(fmt("CREATE TABLE table%u (t TIMESTAMP, type_str VARCHAR(32), sn "
                           "VARCHAR(16), description VARCHAR(64), months SMALLINT, flags "
                           "INTEGER);",
                           n));
        ix("t", "t");
        return 0;
    case 20:
        out->push_back(fmt(
            "CREATE TABLE table%u (key_col VARCHAR(256) PRIMARY KEY, data_col VARCHAR(256));", n));
        return 0;
    case 21:
        out->push_back(fmt("CREATE TABLE table%u (time_from TIMESTAMP, id INT, checksum_lo INT, "
                           "checksum_hi INT, constraint PK_T%u PRIMARY KEY (time_from,id));",
                           n, n));
        return 0;
    case 22:
        out->push_back(fmt("CREATE TABLE table%u (t TIMESTAMP, sender VARCHAR(%d), recipient "
                           "VARCHAR(%d), text VARCHAR(%d), description VARCHAR(%d));",
                           n, 21, 21, 161, 80));
        ix("t", "t");
        return 0;
    case 23:
        out->push_back(fmt("CREATE TABLE table%u (id INTEGER PRIMARY KEY, type SMALLINT, time_from "
                           "TIMESTAMP, time_to TIMESTAMP);",
                           n));
        return 0;
    case 24:
        out->push_back(fmt("CREATE TABLE table%u (t TIMESTAMP, pack_id INTEGER, key_col "
                           "VARCHAR(64), data_col VARCHAR(256), constraint PK_T%u PRIMARY KEY (t, "
                           "pack_id, key_col));",
                           n, n));
        ix("t", "t");
        return 0;
    case 25:
        out->push_back(fmt("CREATE TABLE table%u (time_start TIMESTAMP PRIMARY KEY, time_end "
                           "TIMESTAMP, device_type VARCHAR(32), device_sn VARCHAR(32));",
                           n));
        ix("start_end", "time_start, time_end");
        return 0;
    case 26:
        out->push_back(fmt("CREATE TABLE table%u (t TIMESTAMP PRIMARY KEY, device VARCHAR(%d), "
                           "description VARCHAR(%d), path VARCHAR(%d));",
                           n, 80, 255, 260));
        return 0;
    case 27:
        out->push_back(fmt("CREATE TABLE table%u (id INTEGER PRIMARY KEY, t TIMESTAMP, time_from "
                           "TIMESTAMP, time_to TIMESTAMP, name VARCHAR(%d), device VARCHAR(%d));",
                           n, 64, 80));
        return 0;
    case 28:
        out->push_back(fmt("CREATE TABLE table%u (note_id INTEGER, key_col VARCHAR(128), data_col "
                           "VARCHAR(512), constraint PK_T%u PRIMARY KEY (note_id, key_col));",
                           n, n));
        return 0;
    case 29:
        out->push_back(fmt("CREATE TABLE table%u (t TIMESTAMP NOT NULL, device_id INTEGER NOT "
                           "NULL, section_nr SMALLINT NOT NULL, amount_type SMALLINT NOT NULL, "
                           "amount INTEGER NOT NULL, status SMALLINT NOT NULL, start_order "
                           "SMALLINT NOT NULL, constraint PK_T%u PRIMARY KEY (t, device_id, "
                           "section_nr));",
                           n, n));
        ix("time_start", "t");
        return 0;
    case 30:
        out->push_back(fmt("CREATE TABLE table%u (time_from TIMESTAMP NOT NULL, time_to TIMESTAMP "
                           "NOT NULL, device_name VARCHAR(%u) NOT NULL, section_nr SMALLINT NOT "
                           "NULL, amount_type SMALLINT NOT NULL, amount INTEGER NOT NULL, status "
                           "SMALLINT NOT NULL);",
                           n, 80u));
        ix("time_from", "time_from");
        return 0;
    default:
        return SYS_ERROR_INVALID_PARAMETER;
    }
}

void vqxdb_fdb_record_times(int type, const void *record, int32_t *first, int32_t *last) {
    const uint8_t *r = static_cast<const uint8_t *>(record);
    *first = *last = 0;
    switch (type) {
    case 7:
    case 12:
    case 16:
    case 20:
    case 28:
        return;
    case 15:
    case 25:
        *first = get32(r);
        *last = get32(r + 4);
        if (type == 25 && *last == 0) *last = INT32_MAX;
        return;
    case 21:
        *first = get32(r + 12);
        *last = *first + 86399;
        return;
    case 23:
        *first = get32(r + 6);
        *last = get32(r + 10);
        return;
    case 27:
        *first = *last = get32(r + 68);
        return;
    case 30:
        *first = get32(r);
        *last = get32(r + 4);
        return;
    default:
        *first = *last = get32(r);
        return;
    }
}

namespace {

// One field as an SQL literal; 87 for a time of -1 where it is not allowed.
int literal(const F &f, const char *info, const uint8_t *r, std::string *out) {
    char buf[40];
    switch (f.kind) {
    case 't':
    case 'e':
    case 'n': {
        int32_t t = get32(r + f.offset);
        if (f.kind == 'e' && t == 0) t = INT32_MAX;
        int rc = vqxdb_fdb_time_text(t, buf, sizeof buf);
        if (rc != 0) return rc;
        *out = std::string("'") + buf + "'";
        return 0;
    }
    case 'b':
        *out = std::to_string(r[f.offset]);
        return 0;
    case 'h':
        *out = std::to_string(r[f.offset] | r[f.offset + 1] << 8);
        return 0;
    case 'i':
        *out = std::to_string(get32(r + f.offset));
        return 0;
    case 'u':
        *out = std::to_string(get32(r + f.offset));
        return 0; // the column is signed
    case 's':
        *out = "'" +
               quoted(reinterpret_cast<const char *>(r + f.offset),
                      std::min<size_t>(f.width - 1u, static_cast<size_t>(f.sql_length))) +
               "'";
        return 0;
    case 'v':
        return vqxdb_fdb_value_text(info, r + f.offset, out) ? 0 : VQXDB_FDB_E_REFUSED;
    default:
        return VQXDB_FDB_E_REFUSED;
    }
}

} // namespace

const char *vqxdb_fdb_matching(int type) {
    switch (type) {
    case 2:
        return "t,v";
    case 7:
        return "name";
    case 12:
        return "key_col";
    case 16:
        return "key_col,data_col";
    case 20:
    case 26:
        return "";
    case 21:
        return "time_from,id";
    case 24:
        return "t,pack_id,key_col";
    case 15: // a new period; a continued one is an UPDATE of its start
    case 27:
        return nullptr;
    case 28:
        return "note_id,key_col";
    case 29:
        return "t,device_id,section_nr";
    default:
        return "*"; // every column
    }
}

int vqxdb_fdb_write_sql(int type, const char *sql_name, const char *info, int32_t t_max,
                        const void *record, std::string *out) {
    const vqxdb_fdb_type_t *td = vqxdb_fdb_type_find(type);
    if (!td) return VQXDB_FDB_E_REFUSED;
    const uint8_t *r = static_cast<const uint8_t *>(record);
    std::string cols, vals;
    for (const F &f : td->fields) {
        std::string v;
        int rc = literal(f, info, r, &v);
        if (rc != 0) return rc;
        if (!cols.empty()) {
            cols += ",";
            vals += ",";
        }
        cols += f.column;
        vals += v;
    }
    const char *m = vqxdb_fdb_matching(type);
    if (type == 17 && t_max > 0 && get32(r) > t_max) m = nullptr;
    if (!m)
        *out = fmt("INSERT INTO %s (%s) VALUES (%s);", sql_name, cols.c_str(), vals.c_str());
    else if (!*m)
        *out =
            fmt("UPDATE OR INSERT INTO %s (%s) VALUES (%s);", sql_name, cols.c_str(), vals.c_str());
    else
        *out = fmt("UPDATE OR INSERT INTO %s (%s) VALUES (%s) MATCHING (%s);", sql_name,
                   cols.c_str(), vals.c_str(), strcmp(m, "*") == 0 ? cols.c_str() : m);
    return 0;
}

int vqxdb_fdb_read_sql(int type, const char *sql_name, int32_t from, int32_t to, std::string *out) {
    const vqxdb_fdb_type_t *td = vqxdb_fdb_type_find(type);
    if (!td || type == 12 || type == 28) return SYS_ERROR_NOT_SUPPORTED;
    char a[32], b[32];
    int rc = vqxdb_fdb_time_text(from, a, sizeof a);
    if (rc == 0) rc = vqxdb_fdb_time_text(to, b, sizeof b);
    if (rc != 0) return rc;
    // These readers return their texts without leading and trailing blanks.
    bool trim = type == 15 || type == 16 || type == 17 || type == 25;
    std::string cols;
    for (const F &f : td->fields) {
        if (!cols.empty()) cols += ",";
        if (trim && f.kind == 's')
            cols += std::string("TRIM(") + f.column + ")";
        else
            cols += f.column;
    }
    const char *n = sql_name, *c = cols.c_str();
    switch (type) {
    case 7:
        *out = fmt("SELECT %s FROM %s WHERE last_time>='%s' AND last_time<='%s' ORDER BY "
                   "last_time;",
                   c, n, a, b);
        return 0;
    case 15:
        *out = fmt("SELECT %s FROM %s WHERE time_end>='%s' AND time_start<='%s' ORDER BY "
                   "time_start;",
                   c, n, a, b);
        return 0;
    case 25:
        *out = fmt("SELECT %s FROM %s WHERE time_end>='%s' AND time_start<='%s' ORDER BY "
                   "time_end;",
                   c, n, a, b);
        return 0;
    case 16:
    case 20:
        *out = fmt("SELECT %s FROM %s;", c, n);
        return 0;
    case 17:
        *out = fmt("SELECT DISTINCT %s FROM %s WHERE t>='%s' AND t<='%s' ORDER BY t;", c, n, a, b);
        return 0;
    case 21:
        *out = fmt("SELECT %s FROM %s WHERE time_from>='%s' AND time_from<='%s' ORDER BY "
                   "time_from;",
                   c, n, a, b);
        return 0;
    case 23:
        // A pack that has not ended (time_to 0) overlaps every later range.
        *out = fmt("SELECT %s FROM %s WHERE (time_to>='%s' OR time_to='1970-01-01 00:00:00') AND "
                   "time_from<='%s' ORDER BY time_from;",
                   c, n, a, b);
        return 0;
    case 29:
        *out = fmt("SELECT %s FROM %s WHERE t>='%s' AND t<='%s' ORDER BY "
                   "t,start_order,device_id,section_nr;",
                   c, n, a, b);
        return 0;
    case 30:
        *out = fmt("SELECT %s FROM %s WHERE time_from>='%s' AND time_from<='%s' ORDER BY "
                   "time_from,device_name,section_nr;",
                   c, n, a, b);
        return 0;
    default:
        *out = fmt("SELECT %s FROM %s WHERE t>='%s' AND t<='%s' ORDER BY t;", c, n, a, b);
        return 0;
    }
}

std::vector<vqxdb_fdb_column_t> vqxdb_fdb_read_columns(int type, const char *info) {
    std::vector<vqxdb_fdb_column_t> cols;
    const vqxdb_fdb_type_t *td = vqxdb_fdb_type_find(type);
    if (!td) return cols;
    for (const F &f : td->fields)
        cols.push_back({f.kind == 'v' ? vqxdb_fdb_value_sql_type(info) : f.sql_type, f.sql_length});
    return cols;
}

void vqxdb_fdb_read_row(int type, const char *info, const vqxdb_fdb_sqlda_t *d, void *record) {
    const vqxdb_fdb_type_t *td = vqxdb_fdb_type_find(type);
    uint8_t *r = static_cast<uint8_t *>(record);
    // The statement may return fewer columns than the record has (older schemas).
    int n = td ? std::min(static_cast<int>(td->fields.size()), d->added) : 0;
    for (int i = 0; i < n; i++) {
        const F &f = td->fields[static_cast<size_t>(i)];
        int sql = d->da->sqlvar[i].sqltype & ~1;
        uint8_t *dst = r + f.offset;
        switch (f.kind) {
        case 't':
        case 'n':
        case 'e':
            vqxdb_fdb_sqlda_get(d, i, dst, 4);
            break;
        case 's':
            vqxdb_fdb_sqlda_get(d, i, dst, f.width);
            break;
        case 'v': {
            // The cell holds the value's own bytes: for a measurement those of its letter, for
            // an alarm period those of its column; an r value reads back with 2 decimals.
            memset(dst, 0, 5);
            int32_t v = 0;
            if (sql == VQXDB_FDB_SHORT) {
                int16_t s = 0;
                vqxdb_fdb_sqlda_get(d, i, &s, 2);
                v = s;
            } else {
                vqxdb_fdb_sqlda_get(d, i, &v, 4);
            }
            std::string fm = format_letter(info);
            char letter = fm.empty() ? 0 : fm[0];
            size_t n = 4;
            if (type == 15)
                n = sql == VQXDB_FDB_SHORT ? 2 : 4;
            else if (letter == 'b' || letter == 'c')
                n = 1;
            else if (letter == 'w' || letter == 'x')
                n = 2;
            memcpy(dst, &v, n);
            if (letter == 'r') dst[4] = 2;
            break;
        }
        default: {
            // Integers: SMALLINT columns sign-extended, then the field's own width.
            int32_t v = 0;
            if (sql == VQXDB_FDB_SHORT) {
                int16_t s = 0;
                vqxdb_fdb_sqlda_get(d, i, &s, 2);
                v = s;
            } else {
                vqxdb_fdb_sqlda_get(d, i, &v, 4);
            }
            memcpy(dst, &v, f.width < 4 ? f.width : 4);
            break;
        }
        }
    }
}

bool vqxdb_fdb_row_type(int type) {
    return type == 9 || type == 29 || type == 30;
}

void vqxdb_fdb_record_slots(int type, const void *record, std::vector<std::string> *texts,
                            vqxdb_fdb_slot_t *row) {
    const vqxdb_fdb_type_t *td = vqxdb_fdb_type_find(type);
    const uint8_t *r = static_cast<const uint8_t *>(record);
    texts->assign(td ? td->fields.size() : 0, std::string());
    for (size_t i = 0; td && i < td->fields.size(); i++) {
        const F &f = td->fields[i];
        vqxdb_fdb_slot_t &s = row[i];
        s.i = 0;
        switch (f.kind) {
        case 't':
        case 'n':
        case 'e':
            s.i = get32(r + f.offset);
            if (f.kind == 'e' && s.i == 0) s.i = INT32_MAX;
            break;
        case 'b':
            s.i = r[f.offset];
            break;
        case 'h':
            s.i = r[f.offset] | r[f.offset + 1] << 8;
            break;
        case 's': {
            // At most the field's width - 1 characters, never more than the column holds.
            const char *p = reinterpret_cast<const char *>(r + f.offset);
            size_t cap = std::min<size_t>(f.width - 1u, static_cast<size_t>(f.sql_length));
            (*texts)[i].assign(p, strnlen(p, cap));
            s.text = (*texts)[i].c_str();
            break;
        }
        default:
            s.i = get32(r + f.offset);
            break;
        }
    }
}

void vqxdb_fdb_slots_record(int type, const vqxdb_fdb_slot_t *row, void *record) {
    const vqxdb_fdb_type_t *td = vqxdb_fdb_type_find(type);
    uint8_t *r = static_cast<uint8_t *>(record);
    for (size_t i = 0; td && i < td->fields.size(); i++) {
        const F &f = td->fields[i];
        const vqxdb_fdb_slot_t &s = row[i];
        uint8_t *dst = r + f.offset;
        if (f.kind == 's') {
            const char *text = s.text ? s.text : "";
            size_t n = strnlen(text, f.width - 1u);
            memcpy(dst, text, n);
            dst[n] = 0;
        } else {
            // SMALLINT columns arrive sign-extended; narrower fields keep the low bytes.
            int32_t v = s.i;
            memcpy(dst, &v, f.width < 4 ? f.width : 4);
        }
    }
}
