// The type table rendered for Firebird: schema, record statements, range statements and the
// mapping of fields to columns.
#include "db/fdb/fdb_types.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "common/byteorder.h"
#include "common/sys/error.h"
#include "db/infostr.h"
#include "db/record.h"
#include "db/vqxdb.h"

namespace {

using F = vqxdb_field_t;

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

std::string format_letter(const char *info) {
    if (!info) return std::string();
    const char *bar = strchr(info, '|');
    return std::string(info, bar ? static_cast<size_t>(bar - info) : strlen(info));
}

bool is_time(const F &f) {
    return f.kind == VQXDB_FIELD_TIME || f.kind == VQXDB_FIELD_TIME_END ||
           f.kind == VQXDB_FIELD_TIME_NULL;
}

// A time field as written: an open end (0) of an end field is the latest time.
int32_t time_value(const F &f, const uint8_t *r) {
    int32_t t = static_cast<int32_t>(vqxdb_field_get(&f, r));
    return f.kind == VQXDB_FIELD_TIME_END && t == 0 ? INT32_MAX : t;
}

// The most characters of a text field a column takes: the field's width - 1, at most the
// column's length.
size_t text_cap(const F &f) {
    return std::min<size_t>(f.width - 1u, static_cast<size_t>(f.sql_length));
}

// One field as an SQL literal; 87 for a time of -1. A value cell becomes a parameter of the
// statement ("?", its value appended to the statement's parameters).
int literal(const F &f, const char *info, const uint8_t *r, vqxdb_fdb_statement_t *stmt,
            std::string *out) {
    if (is_time(f)) {
        char buf[40];
        int rc = vqxdb_fdb_time_text(time_value(f, r), buf, sizeof buf);
        if (rc != 0) return rc;
        *out = std::string("'") + buf + "'";
        return 0;
    }
    switch (f.kind) {
    case VQXDB_FIELD_TEXT:
        *out = "'" + quoted(reinterpret_cast<const char *>(r + f.offset), text_cap(f)) + "'";
        return 0;
    case VQXDB_FIELD_VALUE: {
        vqxdb_fdb_column_t type;
        vqxdb_fdb_slot_t value;
        int rc = vqxdb_fdb_value_param(info, r + f.offset, &type, &value);
        if (rc != 0) return rc;
        stmt->types.push_back(type);
        stmt->values.push_back(value);
        *out = "?";
        return 0;
    }
    default:
        // Numbers; the columns are signed.
        *out = std::to_string(static_cast<int32_t>(vqxdb_field_get(&f, r)));
        return 0;
    }
}

// The value cell of a record to delete as the writer stored it: by the letter of the info
// string (x when there is none), an unknown letter read as a 32-bit integer.
int match_value(const char *info, const uint8_t *cell, vqxdb_fdb_statement_t *stmt) {
    const char *letter_info = info && info[0] ? info : "x";
    vqxdb_fdb_column_t type;
    vqxdb_fdb_slot_t value;
    int rc = vqxdb_fdb_value_param(letter_info, cell, &type, &value);
    if (rc == VQXDB_FDB_E_REFUSED) rc = vqxdb_fdb_value_param("s", cell, &type, &value);
    if (rc != 0) return rc;
    stmt->types.push_back(type);
    stmt->values.push_back(value);
    return 0;
}

// Whether a column is named in a comma-separated list.
bool listed(const char *list, const char *column) {
    size_t n = strlen(column);
    for (const char *p = list; p && *p;) {
        const char *comma = strchr(p, ',');
        size_t len = comma ? static_cast<size_t>(comma - p) : strlen(p);
        if (len == n && strncmp(p, column, n) == 0) return true;
        p = comma ? comma + 1 : nullptr;
    }
    return false;
}

// "UPDATE <table> SET <the other columns> WHERE <the columns in key>;" or, without set,
// "DELETE FROM <table> WHERE <the columns in key>;". The key columns are compared in field
// order; value cells are parameters holding the value as the writer stored it.
template <typename InKey>
int change_sql(const vqxdb_type_row_t *row, const char *sql_name, const char *info,
               const uint8_t *r, bool set, InKey in_key, vqxdb_fdb_statement_t *out) {
    // The parameters in the order of the text: those of SET before those of WHERE.
    vqxdb_fdb_statement_t set_part, where_part;
    std::string sets, where;
    for (const F &f : row->fields) {
        std::string v;
        if (in_key(f) && f.kind == VQXDB_FIELD_VALUE) {
            int rc = match_value(info, r + f.offset, &where_part);
            if (rc != 0) return rc;
            v = "?";
        } else if (in_key(f) || set) {
            int rc = literal(f, info, r, in_key(f) ? &where_part : &set_part, &v);
            if (rc != 0) return rc;
        }
        std::string term = std::string(f.column) + "=" + v;
        if (in_key(f))
            where += (where.empty() ? "" : " AND ") + term;
        else if (set)
            sets += (sets.empty() ? "" : ",") + term;
    }
    if (where.empty()) return VQXDB_FDB_E_REFUSED;
    *out = vqxdb_fdb_statement_t{};
    if (set)
        out->text = fmt("UPDATE %s SET %s WHERE %s;", sql_name, sets.c_str(), where.c_str());
    else
        out->text = fmt("DELETE FROM %s WHERE %s;", sql_name, where.c_str());
    out->types = set_part.types;
    out->values = set_part.values;
    out->types.insert(out->types.end(), where_part.types.begin(), where_part.types.end());
    out->values.insert(out->values.end(), where_part.values.begin(), where_part.values.end());
    return 0;
}

// An integer column fetched into v: SMALLINT sign-extended.
void fetch_int(const vqxdb_fdb_sqlda_t *d, int i, int32_t *v) {
    *v = 0;
    if ((d->da->sqlvar[i].sqltype & ~1) == VQXDB_FDB_SHORT) {
        int16_t s = 0;
        vqxdb_fdb_sqlda_get(d, i, &s, 2);
        *v = s;
    } else {
        vqxdb_fdb_sqlda_get(d, i, v, 4);
    }
}

// The low n bytes (at most 4) of v into a record, little-endian.
void put_low(uint8_t *dst, int32_t v, size_t n) {
    uint8_t b[4];
    vqx::put_le32(b, static_cast<uint32_t>(v));
    memcpy(dst, b, std::min<size_t>(n, 4));
}

} // namespace

const vqxdb_type_row_t *vqxdb_fdb_type_find(int type) {
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    return row && !row->fields.empty() ? row : nullptr;
}

int vqxdb_fdb_value_param(const char *info, const uint8_t *cell, vqxdb_fdb_column_t *type,
                          vqxdb_fdb_slot_t *value) {
    std::string f = format_letter(info);
    char letter = f.empty() ? 0 : f[0];
    uint8_t stored[VQXDB_VALUE_SIZE];
    vqxdb_cell_value_t v;
    if (!vqxdb_value_decode(cell, letter, &v)) return VQXDB_FDB_E_REFUSED;
    if (!vqxdb_value_stored_form(info, cell, stored)) return SYS_ERROR_INVALID_PARAMETER;
    vqxdb_value_decode(stored, letter, &v);
    *value = vqxdb_fdb_slot_t{};
    if (v.is_float) {
        *type = {VQXDB_FDB_FLOAT, 0};
        value->f = v.real;
    } else {
        *type = {VQXDB_FDB_LONG, 0};
        value->i = static_cast<int32_t>(v.integer);
    }
    return 0;
}

bool vqxdb_fdb_value_column(const char *info) {
    std::string f = format_letter(info);
    return vqxdb_value_size(f.c_str()) > 0;
}

const char *vqxdb_fdb_value_sql_type_text(const char *info) {
    switch (vqxdb_fdb_value_sql_type(info)) {
    case VQXDB_FDB_SHORT:
        return "SMALLINT";
    case VQXDB_FDB_FLOAT:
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

int vqxdb_fdb_column_type(const vqxdb_field_t *field, const char *info) {
    switch (field->sql) {
    case VQXDB_COLUMN_TIMESTAMP:
        return VQXDB_FDB_TIMESTAMP;
    case VQXDB_COLUMN_SMALLINT:
        return VQXDB_FDB_SHORT;
    case VQXDB_COLUMN_VARCHAR:
        return VQXDB_FDB_VARYING;
    case VQXDB_COLUMN_VALUE:
        return vqxdb_fdb_value_sql_type(info);
    default:
        return VQXDB_FDB_LONG;
    }
}

int vqxdb_fdb_type_create_sql(int type, uint32_t n, const char *name, const char *info,
                              std::vector<std::string> *out) {
    const vqxdb_type_row_t *row = vqxdb_fdb_type_find(type);
    if (!row) return SYS_ERROR_INVALID_PARAMETER;
    if ((row->flags & VQXDB_TYPE_F_INFO) && !info) return VQXDB_FDB_E_REFUSED;
    // A single key column is declared with its column, a compound key as a named constraint.
    size_t keys =
        static_cast<size_t>(std::count_if(row->fields.begin(), row->fields.end(), [](const F &f) {
            return (f.column_flags & VQXDB_COLUMN_KEY) != 0;
        }));
    std::string cols, key;
    for (const F &f : row->fields) {
        std::string decl = std::string(f.column) + " ";
        switch (f.sql) {
        case VQXDB_COLUMN_TIMESTAMP:
            decl += "TIMESTAMP";
            break;
        case VQXDB_COLUMN_SMALLINT:
            decl += "SMALLINT";
            break;
        case VQXDB_COLUMN_VARCHAR:
            decl += "VARCHAR(" + std::to_string(f.sql_length) + ")";
            break;
        case VQXDB_COLUMN_VALUE:
            decl += vqxdb_fdb_value_sql_type_text(info);
            break;
        default:
            decl += "INTEGER";
            break;
        }
        if (f.column_flags & VQXDB_COLUMN_NOT_NULL) decl += " NOT NULL";
        if (f.column_flags & VQXDB_COLUMN_KEY) {
            if (keys == 1) decl += " PRIMARY KEY";
            key += (key.empty() ? "" : ", ") + std::string(f.column);
        }
        cols += (cols.empty() ? "" : ", ") + decl;
    }
    if (keys > 1) cols += fmt(", constraint PK_T%u PRIMARY KEY (%s)", n, key.c_str());
    std::string table = (row->flags & VQXDB_TYPE_F_NAMED) ? std::string(name) : fmt("table%u", n);
    out->push_back(fmt("CREATE TABLE %s (%s);", table.c_str(), cols.c_str()));
    for (const vqxdb_index_t &ix : row->indexes)
        out->push_back(
            fmt("CREATE INDEX ix_table_%s%u ON table%u (%s);", ix.name, n, n, ix.columns));
    if (type == VQXDB_TYPE_CHECKSUM) out->push_back(vqxdb_fdb_checksum_index_sql(n));
    return 0;
}

std::string vqxdb_fdb_checksum_index_name(uint32_t n) {
    return fmt("IX_TABLE_ID_DAY%u", n);
}

std::string vqxdb_fdb_checksum_index_sql(uint32_t n) {
    return fmt("CREATE INDEX %s ON table%u (id, time_from);",
               vqxdb_fdb_checksum_index_name(n).c_str(), n);
}

const char *vqxdb_fdb_matching(int type) {
    const vqxdb_type_row_t *row = vqxdb_type_row(type);
    return row ? row->matching : "*";
}

int vqxdb_fdb_write_sql(int type, const char *sql_name, const char *info, int32_t t_max,
                        const void *record, vqxdb_fdb_statement_t *out) {
    const vqxdb_type_row_t *row = vqxdb_fdb_type_find(type);
    if (!row) return VQXDB_FDB_E_REFUSED;
    const uint8_t *r = static_cast<const uint8_t *>(record);
    *out = vqxdb_fdb_statement_t{};
    std::string cols, vals;
    for (const F &f : row->fields) {
        std::string v;
        int rc = literal(f, info, r, out, &v);
        if (rc != 0) return rc;
        if (!cols.empty()) {
            cols += ",";
            vals += ",";
        }
        cols += f.column;
        vals += v;
    }
    const char *m = row->matching;
    // Several texts may share a time; one after the newest time cannot meet a stored one.
    if (type == VQXDB_TYPE_TEXT && t_max > 0 && vqxdb_record_time(r) > t_max) m = nullptr;
    if (!m)
        out->text = fmt("INSERT INTO %s (%s) VALUES (%s);", sql_name, cols.c_str(), vals.c_str());
    else if (!*m)
        out->text =
            fmt("UPDATE OR INSERT INTO %s (%s) VALUES (%s);", sql_name, cols.c_str(), vals.c_str());
    else
        out->text = fmt("UPDATE OR INSERT INTO %s (%s) VALUES (%s) MATCHING (%s);", sql_name,
                        cols.c_str(), vals.c_str(), strcmp(m, "*") == 0 ? cols.c_str() : m);
    return 0;
}

int vqxdb_fdb_replace_sql(int type, const char *sql_name, const void *record,
                          vqxdb_fdb_statement_t *out) {
    const vqxdb_type_row_t *row = vqxdb_fdb_type_find(type);
    if (!row) return VQXDB_FDB_E_REFUSED;
    return change_sql(
        row, sql_name, nullptr, static_cast<const uint8_t *>(record), true,
        [](const F &f) { return (f.column_flags & VQXDB_COLUMN_KEY) != 0; }, out);
}

int vqxdb_fdb_record_delete_sql(int type, const char *sql_name, const char *info,
                                const void *record, vqxdb_fdb_statement_t *out) {
    const vqxdb_type_row_t *row = vqxdb_fdb_type_find(type);
    if (!row || !row->delete_match) return VQXDB_FDB_E_REFUSED;
    int rc = change_sql(
        row, sql_name, info, static_cast<const uint8_t *>(record), false,
        [row](const F &f) { return listed(row->delete_match, f.column); }, out);
    return rc != 0 && rc != VQXDB_FDB_E_REFUSED ? SYS_ERROR_INVALID_PARAMETER : rc;
}

int vqxdb_fdb_record_update_sql(int type, const char *sql_name, const void *record,
                                vqxdb_fdb_statement_t *out) {
    const vqxdb_type_row_t *row = vqxdb_fdb_type_find(type);
    if (!row || !row->update_match) return VQXDB_FDB_E_REFUSED;
    int rc = change_sql(
        row, sql_name, nullptr, static_cast<const uint8_t *>(record), true,
        [row](const F &f) { return listed(row->update_match, f.column); }, out);
    return rc != 0 && rc != VQXDB_FDB_E_REFUSED ? SYS_ERROR_INVALID_PARAMETER : rc;
}

// The bounds are typed literals: a plain quoted text would be converted to a timestamp again for
// every row the condition is tested on, which doubled the engine's work of a range read.
std::string vqxdb_fdb_range_where(const vqxdb_type_row_t *row, uint8_t rule, const std::string &a,
                                  const std::string &b) {
    const char *s = row && row->start_column ? row->start_column : "t";
    const char *e = row && row->end_column ? row->end_column : s;
    switch (rule) {
    case VQXDB_RANGE_OVERLAP:
        return fmt("%s>=TIMESTAMP '%s' AND %s<=TIMESTAMP '%s'", e, a.c_str(), s, b.c_str());
    case VQXDB_RANGE_OVERLAP_OPEN:
        // A span that has not ended (end 0) meets every later range.
        return fmt("(%s>=TIMESTAMP '%s' OR %s=TIMESTAMP '1970-01-01 00:00:00') AND "
                   "%s<=TIMESTAMP '%s'",
                   e, a.c_str(), e, s, b.c_str());
    case VQXDB_RANGE_INSIDE:
        return fmt("%s>=TIMESTAMP '%s' AND %s<=TIMESTAMP '%s'", s, a.c_str(), e, b.c_str());
    case VQXDB_RANGE_BY_END:
        return fmt("%s>=TIMESTAMP '%s' AND %s<=TIMESTAMP '%s'", e, a.c_str(), e, b.c_str());
    default:
        return fmt("%s>=TIMESTAMP '%s' AND %s<=TIMESTAMP '%s'", s, a.c_str(), s, b.c_str());
    }
}

std::string vqxdb_fdb_recount_sql(const vqxdb_type_row_t *row, const char *sql_name) {
    if (row && ((row->flags & VQXDB_TYPE_F_UNTIMED) || !row->start_column))
        return fmt("SELECT COUNT(*),CAST(NULL AS TIMESTAMP),CAST(NULL AS TIMESTAMP) FROM %s;",
                   sql_name);
    const char *s = row ? row->start_column : "t";
    const char *e = row && row->end_column ? row->end_column : s;
    return fmt("SELECT COUNT(*),MIN(%s),MAX(%s) FROM %s;", s, e, sql_name);
}

int vqxdb_fdb_read_sql(int type, const char *sql_name, int32_t from, int32_t to, std::string *out) {
    const vqxdb_type_row_t *row = vqxdb_fdb_type_find(type);
    if (!row || row->read == VQXDB_RANGE_NONE) return SYS_ERROR_NOT_SUPPORTED;
    char a[32], b[32];
    int rc = vqxdb_fdb_time_text(from, a, sizeof a);
    if (rc == 0) rc = vqxdb_fdb_time_text(to, b, sizeof b);
    if (rc != 0) return rc;
    // Some readers return their texts without leading and trailing blanks.
    bool trim = (row->flags & VQXDB_TYPE_F_TRIM) != 0;
    std::string cols;
    for (const F &f : row->fields) {
        if (!cols.empty()) cols += ",";
        if (trim && f.kind == VQXDB_FIELD_TEXT)
            cols += std::string("TRIM(") + f.column + ")";
        else
            cols += f.column;
    }
    if (row->read == VQXDB_RANGE_ALL) {
        *out = fmt("SELECT %s FROM %s;", cols.c_str(), sql_name);
        return 0;
    }
    const char *order = row->read_order ? row->read_order : row->start_column;
    *out = fmt("SELECT %s%s FROM %s WHERE %s ORDER BY %s;",
               (row->flags & VQXDB_TYPE_F_DISTINCT) ? "DISTINCT " : "", cols.c_str(), sql_name,
               vqxdb_fdb_range_where(row, row->read, a, b).c_str(), order);
    return 0;
}

std::vector<vqxdb_fdb_column_t> vqxdb_fdb_read_columns(int type, const char *info) {
    std::vector<vqxdb_fdb_column_t> cols;
    const vqxdb_type_row_t *row = vqxdb_fdb_type_find(type);
    if (!row) return cols;
    for (const F &f : row->fields)
        cols.push_back({vqxdb_fdb_column_type(&f, info), f.sql_length});
    return cols;
}

vqxdb_fdb_row_decoder_t vqxdb_fdb_row_decoder(int type, const char *info) {
    vqxdb_fdb_row_decoder_t dec;
    dec.row = vqxdb_fdb_type_find(type);
    const std::string fm = format_letter(info);
    dec.letter = fm.empty() ? 0 : fm[0];
    const int size = vqxdb_value_size(fm.c_str());
    dec.value_width = size < 0 ? 4 : std::min<size_t>(static_cast<size_t>(size), 4);
    return dec;
}

void vqxdb_fdb_read_row(const vqxdb_fdb_row_decoder_t &dec, const vqxdb_fdb_sqlda_t *d,
                        void *record) {
    const vqxdb_type_row_t *row = dec.row;
    uint8_t *r = static_cast<uint8_t *>(record);
    // The statement may return fewer columns than the record has (older schemas).
    int n = row ? std::min(static_cast<int>(row->fields.size()), d->added) : 0;
    for (int i = 0; i < n; i++) {
        const F &f = row->fields[static_cast<size_t>(i)];
        uint8_t *dst = r + f.offset;
        if (is_time(f)) {
            int32_t t = 0;
            vqxdb_fdb_sqlda_get(d, i, &t, 4);
            vqx::put_le32(dst, static_cast<uint32_t>(t));
        } else if (f.kind == VQXDB_FIELD_TEXT) {
            vqxdb_fdb_sqlda_get(d, i, dst, f.width);
        } else if (f.kind == VQXDB_FIELD_VALUE) {
            // The cell holds the value's own bytes: those of its letter, or (alarm periods)
            // those of its column; an r value reads back with 2 decimals.
            memset(dst, 0, VQXDB_VALUE_SIZE);
            int32_t v = 0;
            fetch_int(d, i, &v);
            size_t width = dec.value_width;
            if (row->flags & VQXDB_TYPE_F_CELL_BY_COLUMN)
                width = (d->da->sqlvar[i].sqltype & ~1) == VQXDB_FDB_SHORT ? 2 : 4;
            put_low(dst, v, width);
            if (dec.letter == 'r') dst[4] = 2;
        } else {
            // Integers: SMALLINT columns sign-extended, then the field's own width.
            int32_t v = 0;
            fetch_int(d, i, &v);
            put_low(dst, v, f.width);
        }
    }
}

int vqxdb_fdb_bind_record(vqxdb_fdb_t *c, vqxdb_fdb_sqlda_t *d, const vqxdb_type_row_t *row,
                          const char *info, const uint8_t *r) {
    // The statement may take fewer columns than the record has (older schemas).
    int n = std::min(static_cast<int>(row->fields.size()), d->added);
    for (int i = 0; i < n; i++) {
        const F &f = row->fields[static_cast<size_t>(i)];
        int sql = d->da->sqlvar[i].sqltype & ~1;
        int32_t v = 0;
        int rc;
        if (is_time(f)) {
            if (f.kind == VQXDB_FIELD_TIME && vqxdb_field_get(&f, r) == -1)
                return SYS_ERROR_INVALID_PARAMETER;
            v = time_value(f, r);
            rc = vqxdb_fdb_sqlda_set(c, d, i, &v, 4);
        } else if (f.kind == VQXDB_FIELD_TEXT) {
            rc = vqxdb_fdb_sqlda_set(c, d, i, r + f.offset, f.width - 1);
        } else {
            if (f.kind == VQXDB_FIELD_VALUE) {
                vqxdb_fdb_column_t type;
                vqxdb_fdb_slot_t value;
                if ((rc = vqxdb_fdb_value_param(info, r + f.offset, &type, &value)) != 0) return rc;
                // A float goes in as its bits (its column is a FLOAT), the others as integers.
                if (type.type == VQXDB_FDB_FLOAT)
                    memcpy(&v, &value.f, sizeof v);
                else
                    v = value.i;
            } else {
                v = static_cast<int32_t>(vqxdb_field_get(&f, r));
            }
            int16_t s16 = static_cast<int16_t>(v);
            rc = sql == VQXDB_FDB_SHORT ? vqxdb_fdb_sqlda_set(c, d, i, &s16, 2)
                                        : vqxdb_fdb_sqlda_set(c, d, i, &v, 4);
        }
        if (rc != 0) return rc;
    }
    return 0;
}

bool vqxdb_fdb_row_type(int type) {
    return vqxdb_type_has(type, VQXDB_TYPE_F_ROWS);
}

void vqxdb_fdb_record_slots(int type, const void *record, std::vector<std::string> *texts,
                            vqxdb_fdb_slot_t *slots) {
    const vqxdb_type_row_t *row = vqxdb_fdb_type_find(type);
    const uint8_t *r = static_cast<const uint8_t *>(record);
    texts->assign(row ? row->fields.size() : 0, std::string());
    for (size_t i = 0; row && i < row->fields.size(); i++) {
        const F &f = row->fields[i];
        vqxdb_fdb_slot_t &s = slots[i];
        s.i = 0;
        if (is_time(f)) {
            s.i = time_value(f, r);
        } else if (f.kind == VQXDB_FIELD_TEXT) {
            // At most the field's width - 1 characters, never more than the column holds.
            const char *p = reinterpret_cast<const char *>(r + f.offset);
            (*texts)[i].assign(p, strnlen(p, text_cap(f)));
            s.text = (*texts)[i].c_str();
        } else if (f.kind == VQXDB_FIELD_VALUE) {
            s.i = static_cast<int32_t>(vqx::get_le32(r + f.offset));
        } else {
            s.i = static_cast<int32_t>(vqxdb_field_get(&f, r));
        }
    }
}

void vqxdb_fdb_slots_record(int type, const vqxdb_fdb_slot_t *slots, void *record) {
    const vqxdb_type_row_t *row = vqxdb_fdb_type_find(type);
    uint8_t *r = static_cast<uint8_t *>(record);
    for (size_t i = 0; row && i < row->fields.size(); i++) {
        const F &f = row->fields[i];
        const vqxdb_fdb_slot_t &s = slots[i];
        uint8_t *dst = r + f.offset;
        if (f.kind == VQXDB_FIELD_TEXT) {
            const char *text = s.text ? s.text : "";
            size_t n = strnlen(text, f.width - 1u);
            memcpy(dst, text, n);
            dst[n] = 0;
        } else {
            // SMALLINT columns arrive sign-extended; narrower fields keep the low bytes.
            put_low(dst, s.i, f.width);
        }
    }
}
