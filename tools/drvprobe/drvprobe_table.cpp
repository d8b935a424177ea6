// The drivers drvprobe knows: one row each, defined in the driver's probe_<driver>.cpp.
#include "drvprobe.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

extern const drvprobe_row_t drvprobe_row_modbus;
extern const drvprobe_row_t drvprobe_row_k480;
extern const drvprobe_row_t drvprobe_row_zt512;
extern const drvprobe_row_t drvprobe_row_zt527;
extern const drvprobe_row_t drvprobe_row_depot_logger;
extern const drvprobe_row_t drvprobe_row_cargo_logger;
extern const drvprobe_row_t drvprobe_row_vqa;
extern const drvprobe_row_t drvprobe_row_voyage_logger_b;
extern const drvprobe_row_t drvprobe_row_zt952;
extern const drvprobe_row_t drvprobe_row_zt505;
extern const drvprobe_row_t drvprobe_row_zt514;
extern const drvprobe_row_t drvprobe_row_zt424;
extern const drvprobe_row_t drvprobe_row_zt438;
extern const drvprobe_row_t drvprobe_row_gsm;
extern const drvprobe_row_t drvprobe_row_i7188e;
extern const drvprobe_row_t drvprobe_row_zt516;
extern const drvprobe_row_t drvprobe_row_zt529;
extern const drvprobe_row_t drvprobe_row_zt821;
extern const drvprobe_row_t drvprobe_row_zt622;
extern const drvprobe_row_t drvprobe_row_zt624;
extern const drvprobe_row_t drvprobe_row_zt626;
extern const drvprobe_row_t drvprobe_row_zt691;
extern const drvprobe_row_t drvprobe_row_zt667;
extern const drvprobe_row_t drvprobe_row_zt672;
extern const drvprobe_row_t drvprobe_row_zt827;
extern const drvprobe_row_t drvprobe_row_ode2;
extern const drvprobe_row_t drvprobe_row_zt820;
extern const drvprobe_row_t drvprobe_row_zt824;
extern const drvprobe_row_t drvprobe_row_dov2idi;
extern const drvprobe_row_t drvprobe_row_zt645;
extern const drvprobe_row_t drvprobe_row_zt647;
extern const drvprobe_row_t drvprobe_row_zt643v3;
extern const drvprobe_row_t drvprobe_row_zt418;
extern const drvprobe_row_t drvprobe_row_zt548ser;
extern const drvprobe_row_t drvprobe_row_zt702ser;
extern const drvprobe_row_t drvprobe_row_zt704ser;
extern const drvprobe_row_t drvprobe_row_zt681;
extern const drvprobe_row_t drvprobe_row_zt684;
extern const drvprobe_row_t drvprobe_row_zt620a;
extern const drvprobe_row_t drvprobe_row_zt620b;
extern const drvprobe_row_t drvprobe_row_zt62x;
extern const drvprobe_row_t drvprobe_row_zt426;
extern const drvprobe_row_t drvprobe_row_zt428;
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
extern const drvprobe_row_t drvprobe_row_camera;
extern const drvprobe_row_t drvprobe_row_bacnet;
extern const drvprobe_row_t drvprobe_row_asc105;
extern const drvprobe_row_t drvprobe_row_dwk;
extern const drvprobe_row_t drvprobe_row_mml16r;
extern const drvprobe_row_t drvprobe_row_zt140;
extern const drvprobe_row_t drvprobe_row_zt145;
extern const drvprobe_row_t drvprobe_row_hc240;
extern const drvprobe_row_t drvprobe_row_cpower50;
extern const drvprobe_row_t drvprobe_row_gps;
extern const drvprobe_row_t drvprobe_row_co2a;
extern const drvprobe_row_t drvprobe_row_flow;
extern const drvprobe_row_t drvprobe_row_pcc50;
extern const drvprobe_row_t drvprobe_row_wsh;
extern const drvprobe_row_t drvprobe_row_semlda;
extern const drvprobe_row_t drvprobe_row_wxt520;
extern const drvprobe_row_t drvprobe_row_planet_ica102;
extern const drvprobe_row_t drvprobe_row_sr50a;
extern const drvprobe_row_t drvprobe_row_ma500;
extern const drvprobe_row_t drvprobe_row_cs450;
extern const drvprobe_row_t drvprobe_row_memmert;
extern const drvprobe_row_t drvprobe_row_zt522;
extern const drvprobe_row_t drvprobe_row_zt620c;
extern const drvprobe_row_t drvprobe_row_zt620d;
extern const drvprobe_row_t drvprobe_row_zt620e;

const drvprobe_row_t *const drvprobe_rows[] = {
    &drvprobe_row_modbus,
    &drvprobe_row_k480,
    &drvprobe_row_zt512,
    &drvprobe_row_zt527,
    &drvprobe_row_depot_logger,
    &drvprobe_row_cargo_logger,
    &drvprobe_row_vqa,
    &drvprobe_row_voyage_logger_b,
    &drvprobe_row_zt952,
    &drvprobe_row_zt505,
    &drvprobe_row_zt514,
    &drvprobe_row_zt424,
    &drvprobe_row_zt438,
    &drvprobe_row_gsm,
    &drvprobe_row_i7188e,
    &drvprobe_row_zt516,
    &drvprobe_row_zt529,
    &drvprobe_row_zt821,
    &drvprobe_row_zt622,
    &drvprobe_row_zt624,
    &drvprobe_row_zt626,
    &drvprobe_row_zt691,
    &drvprobe_row_zt667,
    &drvprobe_row_zt672,
    &drvprobe_row_zt827,
    &drvprobe_row_ode2,
    &drvprobe_row_zt820,
    &drvprobe_row_zt824,
    &drvprobe_row_dov2idi,
    &drvprobe_row_zt645,
    &drvprobe_row_zt647,
    &drvprobe_row_zt643v3,
    &drvprobe_row_zt418,
    &drvprobe_row_zt548ser,
    &drvprobe_row_zt702ser,
    &drvprobe_row_zt704ser,
    &drvprobe_row_zt681,
    &drvprobe_row_zt684,
    &drvprobe_row_zt620a,
    &drvprobe_row_zt620b,
    &drvprobe_row_zt62x,
    &drvprobe_row_zt426,
    &drvprobe_row_zt428,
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
    &drvprobe_row_camera,
    &drvprobe_row_bacnet,
    &drvprobe_row_asc105,
    &drvprobe_row_dwk,
    &drvprobe_row_mml16r,
    &drvprobe_row_zt140,
    &drvprobe_row_zt145,
    &drvprobe_row_hc240,
    &drvprobe_row_cpower50,
    &drvprobe_row_gps,
    &drvprobe_row_co2a,
    &drvprobe_row_flow,
    &drvprobe_row_pcc50,
    &drvprobe_row_wsh,
    &drvprobe_row_semlda,
    &drvprobe_row_wxt520,
    &drvprobe_row_planet_ica102,
    &drvprobe_row_sr50a,
    &drvprobe_row_ma500,
    &drvprobe_row_cs450,
    &drvprobe_row_memmert,
    &drvprobe_row_zt522,
    &drvprobe_row_zt620c,
    &drvprobe_row_zt620d,
    &drvprobe_row_zt620e,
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

