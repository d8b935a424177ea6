// The "pgsql:" backend's reading of its catalogue rows as the server returns them: the id text,
// the name and the info string of a row (input lines 1 to 3; the rest of the input is a value
// cell). A row's id is taken only when it is plain decimal digits below 4294967295 and the name
// is not empty; the info string is then described for the catalogue and a cell is formatted by
// it as an insert would, and the name and info travel as literals that read back unchanged.
#include <cstdint>
#include <cstring>
#include <string>

#include "db/infostr.h"
#include "db/pgsql/pgsql.h"
#include "fuzz.h"

namespace {

std::string pgsql_fuzz_line(const uint8_t *&p, const uint8_t *end) {
    const uint8_t *nl = static_cast<const uint8_t *>(std::memchr(p, '\n', end - p));
    const uint8_t *stop = nl != nullptr ? nl : end;
    std::string s(reinterpret_cast<const char *>(p), stop - p);
    p = nl != nullptr ? nl + 1 : end;
    // Server texts never hold a zero byte.
    return std::string(s.c_str());
}

// Reads an E'...' literal back as the server would.
std::string pgsql_fuzz_unquote(const std::string &lit) {
    FUZZ_CHECK(lit.size() >= 3 && lit.compare(0, 2, "E'") == 0 && lit.back() == '\'');
    std::string out;
    for (size_t i = 2; i + 1 < lit.size(); i++) {
        char c = lit[i];
        if (c == '\'' || c == '\\') {
            FUZZ_CHECK(i + 2 < lit.size() && lit[i + 1] == c); // every quote and backslash doubled
            i++;
        }
        out += c;
    }
    return out;
}

bool pgsql_fuzz_digits(const std::string &s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const uint8_t *p = data;
    const uint8_t *end = data + size;
    std::string id_text = pgsql_fuzz_line(p, end);
    std::string name = pgsql_fuzz_line(p, end);
    std::string info = pgsql_fuzz_line(p, end);
    uint8_t cell[VQXDB_VALUE_SIZE] = {};
    std::memcpy(cell, p, std::min<size_t>(sizeof cell, static_cast<size_t>(end - p)));

    uint32_t id = 7;
    int rc = vqxdb_pgsql_catalogue_row(id_text.c_str(), name.c_str(), &id);
    if (rc == 0) {
        FUZZ_CHECK(pgsql_fuzz_digits(id_text) && !name.empty());
        FUZZ_CHECK(std::to_string(id) == std::to_string(std::stoull(id_text)));
        FUZZ_CHECK(id != UINT32_MAX);
    } else {
        FUZZ_CHECK(id == 0);
    }

    vqxdb_pgsql_describe_t d;
    if (vqxdb_pgsql_describe(info.c_str(), &d) == 0) {
        FUZZ_CHECK(std::strlen(d.format) < sizeof d.format);
        FUZZ_CHECK(std::strlen(d.min) < sizeof d.min && std::strlen(d.max) < sizeof d.max);
        static const char *const types[] = {"SMALLINT", "INTEGER", "NUMERIC", "REAL"};
        bool known = false;
        for (const char *t : types)
            known = known || std::strcmp(d.column_type, t) == 0;
        FUZZ_CHECK(known);
        vqxdb_info_t parsed;
        FUZZ_CHECK(vqxdb_info_parse(&parsed, info.c_str()) == 0);
        char value[80];
        int n = vqxdb_value_format(cell, &parsed, value, sizeof value, '.', 0, 0);
        FUZZ_CHECK(n >= 0 && std::strlen(value) < sizeof value);
    }

    FUZZ_CHECK(pgsql_fuzz_unquote(vqxdb_pgsql_literal(name.c_str())) == name);
    FUZZ_CHECK(pgsql_fuzz_unquote(vqxdb_pgsql_literal(info.c_str())) == info);
    return 0;
}
