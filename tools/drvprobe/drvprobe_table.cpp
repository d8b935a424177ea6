// The drivers drvprobe knows: one row each, defined in the driver's probe_<driver>.cpp.
#include "drvprobe.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern const drvprobe_row_t drvprobe_row_modbus;
extern const drvprobe_row_t drvprobe_row_k480;
extern const drvprobe_row_t drvprobe_row_zt424;
extern const drvprobe_row_t drvprobe_row_zt438;
extern const drvprobe_row_t drvprobe_row_gsm;
extern const drvprobe_row_t drvprobe_row_i7188e;
extern const drvprobe_row_t drvprobe_row_dov2idi;
extern const drvprobe_row_t drvprobe_row_zt645;
extern const drvprobe_row_t drvprobe_row_zt647;
extern const drvprobe_row_t drvprobe_row_zt643v3;
extern const drvprobe_row_t drvprobe_row_zt418;
extern const drvprobe_row_t drvprobe_row_zt548ser;
extern const drvprobe_row_t drvprobe_row_zt702ser;
extern const drvprobe_row_t drvprobe_row_zt704ser;
extern const drvprobe_row_t drvprobe_row_zt681;
extern const drvprobe_row_t drvprobe_row_zt643;
extern const drvprobe_row_t drvprobe_row_zt674;
extern const drvprobe_row_t drvprobe_row_zt432;
extern const drvprobe_row_t drvprobe_row_zt434;
extern const drvprobe_row_t drvprobe_row_zt436;
extern const drvprobe_row_t drvprobe_row_zt420;
extern const drvprobe_row_t drvprobe_row_zt416;
extern const drvprobe_row_t drvprobe_row_zt310;
extern const drvprobe_row_t drvprobe_row_zt230;
extern const drvprobe_row_t drvprobe_row_zt236;
extern const drvprobe_row_t drvprobe_row_zt826;

const drvprobe_row_t *const drvprobe_rows[] = {
    &drvprobe_row_modbus,
    &drvprobe_row_k480,
    &drvprobe_row_zt424,
    &drvprobe_row_zt438,
    &drvprobe_row_gsm,
    &drvprobe_row_i7188e,
    &drvprobe_row_dov2idi,
    &drvprobe_row_zt645,
    &drvprobe_row_zt647,
    &drvprobe_row_zt643v3,
    &drvprobe_row_zt418,
    &drvprobe_row_zt548ser,
    &drvprobe_row_zt702ser,
    &drvprobe_row_zt704ser,
    &drvprobe_row_zt681,
    &drvprobe_row_zt643,
    &drvprobe_row_zt674,
    &drvprobe_row_zt432,
    &drvprobe_row_zt434,
    &drvprobe_row_zt436,
    &drvprobe_row_zt420,
    &drvprobe_row_zt416,
    &drvprobe_row_zt310,
    &drvprobe_row_zt230,
    &drvprobe_row_zt236,
    &drvprobe_row_zt826,
    nullptr,
};

bool drvprobe_number(const char *word, int64_t min, int64_t max, int64_t *value,
                     std::string *error) {
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(word, &end, 0);
    if (word[0] == '\0' || *end != '\0' || errno != 0 || v < min || v > max) {
        *error = std::string("not a number in ") + std::to_string(min) + ".." +
                 std::to_string(max) + ": \"" + word + "\"";
        return false;
    }
    *value = v;
    return true;
}

std::string drvprobe_hex(const uint8_t *bytes, size_t length) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < length; i++) {
        snprintf(b, sizeof b, i == 0 ? "%02X" : " %02X", bytes[i]);
        s += b;
    }
    return s;
}

