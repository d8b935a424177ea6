// drvprobe's rows of other makers' small instruments: GPS, CO2A, flow, PCC-50, SEMLDA, WSH.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "instruments/gps.h"
#include "instruments/planet_ica102.h"
#include "instruments/simple.h"
#include "instruments/sr50a.h"
#include "instruments/streams.h"
#include "instruments/wxt520.h"

namespace {

struct probe_instrument_records {
    gps_fix_t fix{};
    co2a_values_t co2a{};
    flow_values_t flow{};
    pcc50_values_t pcc50{};
    wsh_request_t wsh_levels{};
    wsh_values_t wsh{};
    wxt520_values_t wxt520{};
    planet_ica102_status_t planet{};
    sr50a_request_t sr50a_request{};
    sr50a_values_t sr50a{};
    ma500_values_t ma500{};
    int32_t cs450_offset = 0;
    cs450_values_t cs450{};
    std::string text;
};

const char k_probe_read_usage[] = "  read                              one reading\n";
const char k_probe_co2a_usage[] = "  open words (first): type=ZT-62x|FUJI|TELAIRE|EE80|IGM0171|ZT-820|ZT-824|10000PPM\n"
                                  "  read                              one reading\n";
const char k_probe_wsh_usage[] = "  read POWER_LEVEL VOLTAGE_LEVEL    one reading of the controller\n";
const char k_probe_semlda_usage[] = "  send TEXT...                      the text (cut or padded to 16)\n";

int probe_read_only(int count, char **words, drvprobe_request_t *request, std::string *error, int first) {
    if (count != first + 1 || std::string(words[first]) != "read") {
        *error = "read expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->code = INSTRUMENT_READ;
    return 0;
}

int probe_gps_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_instrument_records>();
    if (probe_read_only(count, words, request, error, 0) != 0) return SYS_ERROR_INVALID_PARAMETER;
    drvprobe_request_set(request, dev_request_make<gps_read_request>(&rec->fix));
    request->records = rec;
    return 0;
}

int probe_co2a_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_instrument_records>();
    int first = 0;
    if (count > 0 && std::strncmp(words[0], "type=", 5) == 0) {
        rec->text = words[0] + 5;
        first = 1;
    }
    if (probe_read_only(count, words, request, error, first) != 0)
        return SYS_ERROR_INVALID_PARAMETER;
    request->open_param = rec->text.c_str();
    drvprobe_request_set(request, dev_request_make<co2a_read_request>(&rec->co2a));
    request->records = rec;
    return 0;
}

int probe_flow_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_instrument_records>();
    if (probe_read_only(count, words, request, error, 0) != 0) return SYS_ERROR_INVALID_PARAMETER;
    drvprobe_request_set(request, dev_request_make<flow_read_request>(&rec->flow));
    request->records = rec;
    return 0;
}

int probe_pcc50_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_instrument_records>();
    if (probe_read_only(count, words, request, error, 0) != 0) return SYS_ERROR_INVALID_PARAMETER;
    drvprobe_request_set(request, dev_request_make<pcc50_read_request>(&rec->pcc50));
    request->records = rec;
    return 0;
}

int probe_wsh_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_instrument_records>();
    int64_t p = 0, v = 0;
    if (count != 3 || std::string(words[0]) != "read" || !drvprobe_number(words[1], 0, 1000000, &p, error) ||
        !drvprobe_number(words[2], 0, 10000, &v, error)) {
        if (error->empty()) *error = "read POWER_LEVEL VOLTAGE_LEVEL expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    rec->wsh_levels = {uint32_t(p), uint32_t(v)};
    drvprobe_request_set(request, dev_request_make<wsh_read_request>(&rec->wsh_levels, &rec->wsh));
    request->records = rec;
    return 0;
}

int probe_semlda_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_instrument_records>();
    if (count < 2 || std::string(words[0]) != "send") {
        *error = "send TEXT expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    for (int i = 1; i < count; ++i) rec->text += (i > 1 ? " " : "") + std::string(words[i]);
    drvprobe_request_set(request, dev_request_make<semlda_send_request>(dev_bytes<const char>{
                                      rec->text.c_str(), uint32_t(rec->text.size() + 1)}));
    request->records = rec;
    return 0;
}

const char k_probe_wxt520_usage[] = "  open words (first): address=C (the transmitter's address character)\n"
                                    "  poll | reset-rain\n";

int probe_wxt520_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_instrument_records>();
    int first = 0;
    char address = '0';
    if (count > 0 && std::strncmp(words[0], "address=", 8) == 0 && std::strlen(words[0]) == 9) {
        address = words[0][8];
        first = 1;
    }
    const std::string verb = first < count ? words[first] : "";
    if (count != first + 1 || (verb != "poll" && verb != "reset-rain")) {
        *error = "poll or reset-rain expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    drvprobe_request_set(request, verb == "poll"
                                      ? dev_request_make<wxt520_poll_request>(&rec->wxt520)
                                      : dev_request_make<wxt520_reset_rain_request>());
    request->open_param = reinterpret_cast<const void *>(uintptr_t(uint8_t(address)));
    request->records = rec;
    return 0;
}

int probe_planet_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_instrument_records>();
    if (probe_read_only(count, words, request, error, 0) != 0) return SYS_ERROR_INVALID_PARAMETER;
    drvprobe_request_set(request, dev_request_make<planet_ica102_read_request>(&rec->planet));
    request->records = rec;
    return 0;
}

const char k_probe_sr50a_usage[] = "  read ADDRESS UNIT DISTANCE_TO_GROUND [TEMPERATURE_0.01C]\n";

int probe_sr50a_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_instrument_records>();
    int64_t unit = 0, ground = 0, temperature = -32768;
    if ((count != 4 && count != 5) || std::string(words[0]) != "read" || std::strlen(words[1]) != 2 ||
        !drvprobe_number(words[2], 1, 5, &unit, error) || !drvprobe_number(words[3], 0, 1000000, &ground, error) ||
        (count == 5 && !drvprobe_number(words[4], -9900, 9900, &temperature, error))) {
        if (error->empty()) *error = "read ADDRESS UNIT DISTANCE_TO_GROUND [TEMPERATURE] expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    sr50a_request_t &q = rec->sr50a_request;
    std::memcpy(q.address, words[1], 2);
    q.temperature = int16_t(temperature);
    q.distance_to_ground = uint32_t(ground);
    q.unit = uint8_t(unit);
    drvprobe_request_set(request, dev_request_make<sr50a_read_request>(&q, &rec->sr50a));
    request->records = rec;
    return 0;
}

const char k_probe_cs450_usage[] = "  read [ZERO_OFFSET_MM]             one measurement\n";

int probe_ma500_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_instrument_records>();
    if (probe_read_only(count, words, request, error, 0) != 0) return SYS_ERROR_INVALID_PARAMETER;
    drvprobe_request_set(request, dev_request_make<ma500_read_request>(&rec->ma500));
    request->records = rec;
    return 0;
}

int probe_cs450_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_instrument_records>();
    int64_t offset = 0;
    if ((count != 1 && count != 2) || std::string(words[0]) != "read" ||
        (count == 2 && !drvprobe_number(words[1], -1000000, 1000000, &offset, error))) {
        if (error->empty()) *error = "read [ZERO_OFFSET_MM] expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    rec->cs450_offset = int32_t(offset);
    drvprobe_request_set(request, dev_request_make<cs450_read_request>(&rec->cs450_offset, &rec->cs450));
    request->records = rec;
    return 0;
}

const probe_instrument_records *probe_rec(const drvprobe_request_t *r) {
    return static_cast<const probe_instrument_records *>(r->records.get());
}

void probe_gps_print(const drvprobe_request_t *r, FILE *out) {
    const gps_fix_t &f = probe_rec(r)->fix;
    fprintf(out, "valid %u quality %u satellites %u time %u\nlatitude %.6f longitude %.6f speed %.1f altitude %.1f\n",
            f.valid, f.quality, f.satellites, f.time, double(f.latitude), double(f.longitude), double(f.speed),
            double(f.altitude));
}
void probe_co2a_print(const drvprobe_request_t *r, FILE *out) {
    fprintf(out, "type %u CO2 %u ppm\n", probe_rec(r)->co2a.type, probe_rec(r)->co2a.value);
}
void probe_flow_print(const drvprobe_request_t *r, FILE *out) {
    fprintf(out, "flow %u total %u\n", probe_rec(r)->flow.flow, probe_rec(r)->flow.total);
}
void probe_pcc50_print(const drvprobe_request_t *r, FILE *out) {
    fprintf(out, "pressure %u.%02u kPa\n", probe_rec(r)->pcc50.pressure / 100, probe_rec(r)->pcc50.pressure % 100);
}
void probe_wsh_print(const drvprobe_request_t *r, FILE *out) {
    const wsh_values_t &v = probe_rec(r)->wsh;
    fprintf(out, "battery %u wind %u pv %u (0.01 V)\nwind %u pv %u (0.01 W)\nwind %u pv %u (0.1 A)\n",
            v.battery_voltage, v.wind_voltage, v.pv_voltage, v.wind_power, v.pv_power, v.wind_current,
            v.pv_current);
}
void probe_wxt520_print(const drvprobe_request_t *r, FILE *out) {
    const wxt520_values_t &v = probe_rec(r)->wxt520;
    if (r->code != WXT520_POLL) {
        fprintf(out, "reset\n");
        return;
    }
    fprintf(out, "Ta %d Ua %u Pa %u Sm %u Dm %u Rc %u Rd %u Ri %u Hc %u Hd %u Hi %u (valid", v.ta, v.ua, v.pa, v.sm,
            v.dm, v.rc, v.rd, v.ri, v.hc, v.hd, v.hi);
    for (uint8_t b : v.valid) fprintf(out, " %u", b);
    fprintf(out, ")\n");
}
void probe_planet_print(const drvprobe_request_t *r, FILE *out) {
    const planet_ica102_status_t &s = probe_rec(r)->planet;
    fprintf(out, "name %.16s\ntext %.32s\ntime %u\n", reinterpret_cast<const char *>(s.bytes35),
            reinterpret_cast<const char *>(s.bytes52), s.time);
}
void probe_sr50a_print(const drvprobe_request_t *r, FILE *out) {
    const sr50a_values_t &v = probe_rec(r)->sr50a;
    fprintf(out, "serial %u depth %d quality %u class %u temperature %d flags 0x%02X\n", v.serial, v.depth,
            v.quality, v.quality_class, v.temperature, v.flags);
}
void probe_ma500_print(const drvprobe_request_t *r, FILE *out) {
    const ma500_values_t &v = probe_rec(r)->ma500;
    fprintf(out, "pressure %d (0.01 Pa) velocity %d (0.1 m/s) barometer %d (0.01 bar)\n", v.pressure, v.velocity,
            v.barometer);
}
void probe_cs450_print(const drvprobe_request_t *r, FILE *out) {
    const cs450_values_t &v = probe_rec(r)->cs450;
    fprintf(out, "level %d mm (zeroed %d) pressure %d%s temperature %d%s serial %u%s\n", v.level, v.level_zeroed,
            v.pressure, v.pressure_valid ? "" : " (none)", v.temperature, v.temperature_valid ? "" : " (none)",
            v.serial, v.serial_valid ? "" : " (none)");
}
void probe_semlda_print(const drvprobe_request_t *, FILE *out) { fprintf(out, "sent\n"); }

} // namespace

extern const drvprobe_row_t drvprobe_row_gps = {.name = "gps", .driver = &dev_gps_driver, .usage = k_probe_read_usage,
                                                .parse = probe_gps_parse, .prepare = nullptr, .print = probe_gps_print};
extern const drvprobe_row_t drvprobe_row_co2a = {.name = "co2a", .driver = &dev_co2a_driver, .usage = k_probe_co2a_usage,
                                                 .parse = probe_co2a_parse, .prepare = nullptr, .print = probe_co2a_print};
extern const drvprobe_row_t drvprobe_row_flow = {.name = "flow", .driver = &dev_flow_driver, .usage = k_probe_read_usage,
                                                 .parse = probe_flow_parse, .prepare = nullptr, .print = probe_flow_print};
extern const drvprobe_row_t drvprobe_row_pcc50 = {.name = "pcc50", .driver = &dev_pcc50_driver,
                                                  .usage = k_probe_read_usage, .parse = probe_pcc50_parse,
                                                  .prepare = nullptr, .print = probe_pcc50_print};
extern const drvprobe_row_t drvprobe_row_wsh = {.name = "wsh", .driver = &dev_wsh_driver, .usage = k_probe_wsh_usage,
                                                .parse = probe_wsh_parse, .prepare = nullptr, .print = probe_wsh_print};
extern const drvprobe_row_t drvprobe_row_semlda = {.name = "semlda", .driver = &dev_semlda_driver,
                                                   .usage = k_probe_semlda_usage, .parse = probe_semlda_parse,
                                                   .prepare = nullptr, .print = probe_semlda_print};
extern const drvprobe_row_t drvprobe_row_wxt520 = {.name = "wxt520", .driver = &dev_wxt520_driver,
                                                   .usage = k_probe_wxt520_usage, .parse = probe_wxt520_parse,
                                                   .prepare = nullptr, .print = probe_wxt520_print};
extern const drvprobe_row_t drvprobe_row_planet_ica102 = {.name = "planet_ica102", .driver = &dev_planet_ica102_driver,
                                                          .usage = k_probe_read_usage, .parse = probe_planet_parse,
                                                          .prepare = nullptr, .print = probe_planet_print};
extern const drvprobe_row_t drvprobe_row_sr50a = {.name = "sr50a", .driver = &dev_sr50a_driver,
                                                  .usage = k_probe_sr50a_usage, .parse = probe_sr50a_parse,
                                                  .prepare = nullptr, .print = probe_sr50a_print};
extern const drvprobe_row_t drvprobe_row_ma500 = {.name = "ma500", .driver = &dev_ma500_driver,
                                                  .usage = k_probe_read_usage, .parse = probe_ma500_parse,
                                                  .prepare = nullptr, .print = probe_ma500_print};
extern const drvprobe_row_t drvprobe_row_cs450 = {.name = "cs450", .driver = &dev_cs450_driver,
                                                  .usage = k_probe_cs450_usage, .parse = probe_cs450_parse,
                                                  .prepare = nullptr, .print = probe_cs450_print};
