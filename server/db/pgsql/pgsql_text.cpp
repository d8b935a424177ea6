// The "pgsql:" backend's texts: the catalogue's description of a variable, the table number of a
// catalogue row read back from the server, and string literals.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "db/infostr.h"
#include "db/pgsql/pgsql.h"
#include "db/vqxdb.h"

namespace {

// The letter the catalogue shows: unsigned cells as u, signed integer cells as s.
char pgsql_normal_letter(char c) {
    switch (c) {
    case 'b':
    case 'u':
    case 'w':
        return 'u';
    case 'c':
    case 'r':
    case 's':
    case 'x':
        return 's';
    default:
        return c;
    }
}

const char *pgsql_column_type(const char *format) {
    char c = format[0];
    bool decimals = std::strchr(format + (c != 0 ? 1 : 0), '.') != nullptr;
    switch (c) {
    case 'b':
    case 'c':
    case 'x':
        return decimals ? "NUMERIC" : "SMALLINT";
    case 'r':
    case 's':
    case 'u':
    case 'w':
        return decimals ? "NUMERIC" : "INTEGER";
    case 'f':
        return "REAL";
    default:
        return "INTEGER";
    }
}

} // namespace

int vqxdb_pgsql_describe(const char *info, vqxdb_pgsql_describe_t *out) {
    std::memset(out, 0, sizeof *out);
    out->column_type = "INTEGER";
    vqxdb_info_t parsed;
    int rc = vqxdb_info_parse(&parsed, info != nullptr ? info : "");
    if (rc != 0) return rc;
    const char *format = parsed.format;
    if (format[0] != 0)
        std::snprintf(out->format, sizeof out->format, "%c%.*s", pgsql_normal_letter(format[0]),
                      int(sizeof out->format - 2), format + 1);
    std::snprintf(out->mode, sizeof out->mode, "%s", vqxdb_mode_name(parsed.mode));
    std::snprintf(out->quantity, sizeof out->quantity, "%s",
                  vqxdb_type_short_name(parsed.quantity));
    std::snprintf(out->unit, sizeof out->unit, "%s", parsed.unit);
    vqxdb_value_format(parsed.min, &parsed, out->min, sizeof out->min, '.', 0, 0);
    vqxdb_value_format(parsed.max, &parsed, out->max, sizeof out->max, '.', 0, 0);
    out->column_type = pgsql_column_type(format);
    return 0;
}

int vqxdb_pgsql_catalogue_row(const char *id_text, const char *name, uint32_t *id) {
    *id = 0;
    if (id_text == nullptr || name == nullptr || name[0] == 0) return VQXDB_E_ARGUMENT;
    // Decimal digits only: no sign, no blanks, no empty text.
    size_t n = std::strlen(id_text);
    if (n == 0 || n > 10 || std::strspn(id_text, "0123456789") != n) return VQXDB_E_ARGUMENT;
    unsigned long long v = std::strtoull(id_text, nullptr, 10);
    // The next id is one above the highest: the highest must leave room for it.
    if (v >= 0xFFFFFFFFull) return VQXDB_E_ARGUMENT;
    *id = static_cast<uint32_t>(v);
    return 0;
}

std::string vqxdb_pgsql_literal(const char *text) {
    std::string s = "E'";
    if (text != nullptr)
        for (const char *p = text; *p != 0; ++p) {
            if (*p == '\'' || *p == '\\') s += *p;
            s += *p;
        }
    s += '\'';
    return s;
}
