// drvprobe's air-flow helpers and the ZT702SER/ZT704SER requests (see probe_flow.h).
#include "probe_flow.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "common/sys/error.h"
#include "flow/transmitter.h"

bool probe_flow_apply_factor(const std::string &w, flow_cal_factor_t *f, std::string *error) {
    const size_t eq = w.find('=');
    if (eq == std::string::npos) {
        *error = "NAME=VALUE expected: \"" + w + "\"";
        return false;
    }
    const std::string name = w.substr(0, eq), value = w.substr(eq + 1);
    int64_t n = 0;
    if (name == "letter" && value.size() == 1) {
        f->letter = value[0];
        return true;
    }
    if (name == "f1" || name == "f2" || name == "f3" || name == "f4") {
        char *end = nullptr;
        const float v = strtof(value.c_str(), &end);
        if (value.empty() || *end != '\0') {
            *error = "not a number: \"" + w + "\"";
            return false;
        }
        (name == "f1"   ? f->factor1
         : name == "f2" ? f->factor2
         : name == "f3" ? f->factor3
                        : f->factor4) = v;
        return true;
    }
    if (name == "a" || name == "b") {
        if (!drvprobe_number(value.c_str(), 0, 0xFFFF, &n, error)) return false;
        (name == "a" ? f->value_a : f->value_b) = uint16_t(n);
        return true;
    }
    if (name == "year" || name == "month") {
        if (!drvprobe_number(value.c_str(), 0, 255, &n, error)) return false;
        (name == "year" ? f->cal_year : f->cal_month) = uint8_t(n);
        return true;
    }
    *error = "unknown field \"" + w + "\"";
    return false;
}

bool probe_flow_apply_point(const std::string &w, flow_cal_table_t *t, std::string *error) {
    const size_t eq = w.find('=');
    int64_t index = 0, value = 0;
    if (eq == std::string::npos || eq < 2 || (w[0] != 'x' && w[0] != 'y')) {
        *error = "xI=N or yI=N expected: \"" + w + "\"";
        return false;
    }
    if (!drvprobe_number(w.substr(1, eq - 1).c_str(), 0, FLOW_TABLE_POINTS - 1, &index, error) ||
        !drvprobe_number(w.c_str() + eq + 1, 0, 0xFFFF, &value, error)) {
        return false;
    }
    (w[0] == 'x' ? t->x : t->y)[index] = uint32_t(value);
    return true;
}

void probe_flow_print_factor(const flow_cal_factor_t &f, FILE *out) {
    fprintf(out, "factor: status %u a 0x%04X letter %c probe %u date 20%02u-%02u\n",
            unsigned(f.status_flag), unsigned(f.value_a), f.letter != 0 ? f.letter : '-',
            unsigned(f.probe_number), unsigned(f.cal_year), unsigned(f.cal_month));
    fprintf(out, "  f1 %g f2 %g f3 %g", double(f.factor1), double(f.factor2), double(f.factor3));
    if (f.has_factor4) fprintf(out, " f4 %g", double(f.factor4));
    if (f.extended) fprintf(out, " b 0x%04X", unsigned(f.value_b));
    fprintf(out, "\n");
}

void probe_flow_print_status(const flow_write_status_t &s, FILE *out) {
    bool refused = false;
    for (uint8_t f : s.flag) refused = refused || f != 0;
    fprintf(out, "%s flags %u %u %u %u %u %u\n", refused ? "refused," : "written and verified,",
            unsigned(s.flag[0]), unsigned(s.flag[1]), unsigned(s.flag[2]), unsigned(s.flag[3]),
            unsigned(s.flag[4]), unsigned(s.flag[5]));
}

void probe_flow_print_data(const flow_data_t &d, bool transmitter, FILE *out) {
    fprintf(out, "protocol %u%s\n", unsigned(d.protocol), d.complete ? "" : " (not polled further)");
    if (!d.complete) return;
    fprintf(out, "version %c%c %u.%u\n", d.version[0] != 0 ? char(d.version[0]) : '-',
            d.version[3] != 0 ? char(d.version[2]) : ' ', unsigned(d.version[1] / 10),
            unsigned(d.version[1] % 10));
    fprintf(out, "%s %u calibrated 20%02u-%02u\n", transmitter ? "serial" : "probe",
            unsigned(d.id_number), unsigned(d.cal_year), unsigned(d.cal_month));
    if (transmitter) {
        fprintf(out, "status: power %u calibration %u flow %u temperature %u, flow %s\n",
                unsigned(d.status[0]), unsigned(d.status[1]), unsigned(d.status[2]),
                unsigned(d.status[3]), d.status[4] ? "active" : "off");
        fprintf(out, "dates %u-%02u %u-%02u, RR %g\n", unsigned(d.dates[0].year),
                unsigned(d.dates[0].month), unsigned(d.dates[1].year), unsigned(d.dates[1].month),
                double(d.rr_value));
    }
    fprintf(out, "temperatures %d %d\n", int(d.temperature1), int(d.temperature2));
    if (d.air_flow_valid) fprintf(out, "air flow %u.%02u m/s\n", d.air_flow / 100u, d.air_flow % 100u);
    if (d.voltage_valid) {
        fprintf(out, "voltage %u\n", unsigned(d.voltage));
        probe_flow_print_factor(d.cal_factor, out);
    }
    if (d.table_read) {
        fprintf(out, "table: a 0x%04X letter %c, %u points:", unsigned(d.cal_table.value_a),
                d.cal_table.letter != 0 ? d.cal_table.letter : '-', unsigned(d.cal_table.count));
        for (unsigned p = 0; p < d.cal_table.count && p < FLOW_TABLE_POINTS; p++) {
            fprintf(out, " %u/%u", unsigned(d.cal_table.x[p]), unsigned(d.cal_table.y[p]));
        }
        fprintf(out, "\n");
    }
    fprintf(out, "mode %u counter %u\n", unsigned(d.mode), unsigned(d.counter));
}

namespace {

// The records of a transmitter request; the memory and service records in their 12-point form
// (the ZT702's 4-point records are their prefix up to the table, converted around the call).
struct probe_flow_tx_records {
    const dev_driver_t *driver = nullptr;
    uint8_t stale = 0;
    flow_data_t data{};
    flow_mode_t mode{};
    zt702ser_status_t settings{};
    flow_cal_factor_t factor{};
    flow_cal_table_t table{};
    flow_write_status_t status{};
    zt704ser_memory_t memory{};
    zt702ser_memory_t memory4{};
    zt704ser_service_t service{};
    zt702ser_service_t service4{};
    unsigned address = 0;
    uint8_t byte = 0;
    std::vector<std::string> changes;
};

// Request codes of drvprobe's own that run a driver function rather than a call.
constexpr uint32_t k_probe_write_byte = 1000;

bool zt704(const probe_flow_tx_records *rec) { return rec->driver == &dev_zt704ser_driver; }

bool apply_service(const std::string &w, zt704ser_service_t *s, std::string *error) {
    const size_t eq = w.find('=');
    const std::string name = eq == std::string::npos ? w : w.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : w.substr(eq + 1);
    int64_t n = 0;
    if (name == "serial") {
        if (!drvprobe_number(value.c_str(), 0, 0xFFFF, &n, error)) return false;
        s->serial_number = uint16_t(n);
    } else if (name == "flow10v") {
        if (!drvprobe_number(value.c_str(), 0, 0xFFFF, &n, error)) return false;
        s->Flow_10V = uint16_t(n);
        s->has_Flow_10V = 1;
    } else if (name == "a_r1") {
        char *end = nullptr;
        s->a_R1 = strtof(value.c_str(), &end);
        if (value.empty() || *end != '\0') {
            *error = "not a number: \"" + w + "\"";
            return false;
        }
    } else if (name == "letters" && (value.size() == 1 || value.size() == 2)) {
        s->version[0] = uint8_t(value[0]);
        s->version[2] = value.size() == 2 ? uint8_t(value[1]) : 0;
        s->version[3] = value.size() == 2 ? 1 : 0;
    } else {
        *error = "serial=N, a_r1=F, flow10v=N or letters=XY expected: \"" + w + "\"";
        return false;
    }
    return true;
}

bool apply_memory(const std::string &w, zt704ser_memory_t *m, std::string *error) {
    const size_t eq = w.find('=');
    if (eq == std::string::npos) {
        *error = "NAME=VALUE expected: \"" + w + "\"";
        return false;
    }
    const std::string name = w.substr(0, eq), value = w.substr(eq + 1);
    int64_t n = 0;
    char *end = nullptr;
    const float f = strtof(value.c_str(), &end);
    const bool is_float = !value.empty() && *end == '\0';
    struct word_field {
        const char *name;
        uint16_t *u16;
        uint8_t *u8;
        float *f;
    } fields[] = {
        {"serial", &m->serial_number, nullptr, nullptr},
        {"flags", &m->flags, nullptr, nullptr},
        {"flow10v", &m->Flow_10V, nullptr, nullptr},
        {"pressure_cal", &m->Pressure_Cal, nullptr, nullptr},
        {"checksum", &m->checksum, nullptr, nullptr},
        {"temp_year", nullptr, &m->temp_cal_year, nullptr},
        {"temp_month", nullptr, &m->temp_cal_month, nullptr},
        {"flow_year", nullptr, &m->flow_cal_year, nullptr},
        {"flow_month", nullptr, &m->flow_cal_month, nullptr},
        {"tempcalflow", nullptr, nullptr, &m->TempCalFlow},
        {"b_flow", nullptr, nullptr, &m->b_Flow},
        {"a_flow", nullptr, nullptr, &m->a_Flow},
        {"a_r1", nullptr, nullptr, &m->a_R1},
        {"opt1", nullptr, nullptr, &m->OPT1},
        {"kpt1", nullptr, nullptr, &m->KPT1},
        {"opt2", nullptr, nullptr, &m->OPT2},
        {"kpt2", nullptr, nullptr, &m->KPT2},
        {"n_flow", nullptr, nullptr, &m->n_Flow},
    };
    for (const word_field &field : fields) {
        if (name != field.name) continue;
        if (field.f != nullptr) {
            if (!is_float) break;
            *field.f = f;
            return true;
        }
        if (!drvprobe_number(value.c_str(), 0, field.u16 != nullptr ? 0xFFFF : 0xFF, &n, error)) {
            return false;
        }
        if (field.u16 != nullptr) *field.u16 = uint16_t(n);
        if (field.u8 != nullptr) *field.u8 = uint8_t(n);
        return true;
    }
    if ((name == "version" || name == "subversion") && value.size() == 1) {
        (name == "version" ? m->version_letter : m->subversion_letter) = value[0];
        return true;
    }
    if (name.size() >= 3 && (name.compare(0, 2, "vm") == 0 || name.compare(0, 2, "vw") == 0)) {
        int64_t index = 0;
        if (!drvprobe_number(name.c_str() + 2, 0, 11, &index, error) ||
            !drvprobe_number(value.c_str(), 0, 0xFFFF, &n, error)) {
            return false;
        }
        (name[1] == 'm' ? m->Vm : m->Vw)[index] = uint16_t(n);
        return true;
    }
    *error = "unknown or wrong memory field \"" + w + "\"";
    return false;
}

template <unsigned P> void narrow_memory(const zt704ser_memory_t &in, flow_memory_t<P> *out) {
    memcpy(out, &in, offsetof(flow_memory_t<P>, Vm));
    memcpy(out->Vm, in.Vm, sizeof out->Vm);
    memcpy(out->Vw, in.Vw, sizeof out->Vw);
    out->table_present = in.table_present;
    out->header = in.header;
    out->checksum_ok = in.checksum_ok;
}

template <unsigned P> void widen_memory(const flow_memory_t<P> &in, zt704ser_memory_t *out) {
    *out = zt704ser_memory_t{};
    memcpy(out, &in, offsetof(flow_memory_t<P>, Vm));
    memcpy(out->Vm, in.Vm, sizeof in.Vm);
    memcpy(out->Vw, in.Vw, sizeof in.Vw);
    out->table_present = in.table_present;
    out->header = in.header;
    out->checksum_ok = in.checksum_ok;
}

// A request made for the transmitter's kind, run at once.
int run(void *context, const dev_driver_t *driver, dev_driver_request_t made) {
    return driver->call(context, &made);
}

void print_memory(const zt704ser_memory_t &m, unsigned points, FILE *out) {
    fprintf(out, "memory: header 0x%02X version %c checksum 0x%04X (%s)\n", unsigned(m.header),
            m.version_letter != 0 ? m.version_letter : '-', unsigned(m.checksum),
            m.checksum_ok ? "right" : "WRONG");
    fprintf(out, "  serial %u flags 0x%04X temperature calibrated 20%02u-%02u flow 20%02u-%02u\n",
            unsigned(m.serial_number), unsigned(m.flags), unsigned(m.temp_cal_year),
            unsigned(m.temp_cal_month), unsigned(m.flow_cal_year), unsigned(m.flow_cal_month));
    fprintf(out, "  TempCalFlow %g b_Flow %g a_Flow %g a_R1 %g OPT2 %g KPT2 %g\n",
            double(m.TempCalFlow), double(m.b_Flow), double(m.a_Flow), double(m.a_R1),
            double(m.OPT2), double(m.KPT2));
    if (m.has_OPT1) fprintf(out, "  OPT1 %g KPT1 %g raw 0x%08X\n", double(m.OPT1), double(m.KPT1), unsigned(m.raw_word));
    if (m.has_n_Flow) {
        fprintf(out, "  subversion %c n_Flow %g Flow_10V %u Pressure_Cal %u\n",
                m.subversion_letter != 0 ? m.subversion_letter : '-', double(m.n_Flow),
                unsigned(m.Flow_10V), unsigned(m.Pressure_Cal));
    }
    if (m.table_present) {
        fprintf(out, "  table Vm/Vw:");
        for (unsigned p = 0; p < points; p++) fprintf(out, " %u/%u", unsigned(m.Vm[p]), unsigned(m.Vw[p]));
        fprintf(out, "\n");
    }
}

} // namespace

const char k_probe_flow_tx_usage[] =
    "  poll [stale]      everything the device model shows (stale: cached values up to 10 s)\n"
    "  service | memory  version and calibration memory | the calibration memory\n"
    "  write-service [serial=N] [a_r1=F] [flow10v=N] [letters=XY]   (from what the device holds)\n"
    "  write-memory NAME=VALUE...   the memory read first, these fields changed, written byte\n"
    "                    by byte (serial flags flow10v pressure_cal checksum temp_year ...\n"
    "                    a_r1 opt1 kpt1 opt2 kpt2 n_flow version subversion vmI vwI)\n"
    "  write-checksum    recomputes and writes the memory's checksum\n"
    "  byte ADDRESS VALUE   one memory byte (M2)\n"
    "  settings active|off   the settings bit\n"
    "  mode MODE COUNTER | factor\n"
    "  write-factor NAME=VALUE... | write-table xI=N yI=N...   as for zt548ser\n";

int probe_flow_tx_parse(const dev_driver_t *driver, int count, char **words,
                        drvprobe_request_t *request, std::string *error) {
    if (count < 1) {
        *error = "a request expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    auto rec = std::make_shared<probe_flow_tx_records>();
    rec->driver = driver;
    const std::string verb = words[0];
    const bool wide = zt704(rec.get());
    auto collect = [&](bool (*check)(const std::string &, std::string *)) {
        for (int i = 1; i < count; i++) {
            if (!check(words[i], error)) return false;
            rec->changes.push_back(words[i]);
        }
        return true;
    };
    if (verb == "poll" && count <= 2) {
        if (count == 2 && strcmp(words[1], "stale") != 0) {
            *error = "poll takes only \"stale\"";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->stale = count == 2 ? 1 : 0;
        drvprobe_request_set(request,
                             dev_request_make<flow_tx_poll_request>(&rec->stale, &rec->data));
    } else if (verb == "service" && count == 1) {
        drvprobe_request_set(
            request, wide ? dev_request_make<flow_tx_service_read_request<12>>(&rec->service)
                          : dev_request_make<flow_tx_service_read_request<4>>(&rec->service4));
    } else if (verb == "memory" && count == 1) {
        drvprobe_request_set(
            request, wide ? dev_request_make<flow_tx_memory_read_request<12>>(&rec->memory)
                          : dev_request_make<flow_tx_memory_read_request<4>>(&rec->memory4));
    } else if (verb == "write-service") {
        if (!collect([](const std::string &w, std::string *e) {
                zt704ser_service_t s{};
                return apply_service(w, &s, e);
            })) {
            return SYS_ERROR_INVALID_PARAMETER;
        }
        drvprobe_request_set(
            request, wide ? dev_request_make<flow_tx_service_write_request<12>>(&rec->service)
                          : dev_request_make<flow_tx_service_write_request<4>>(&rec->service4));
    } else if (verb == "write-memory") {
        if (!collect([](const std::string &w, std::string *e) {
                zt704ser_memory_t m{};
                return apply_memory(w, &m, e);
            })) {
            return SYS_ERROR_INVALID_PARAMETER;
        }
        drvprobe_request_set(
            request, wide ? dev_request_make<flow_tx_memory_write_request<12>>(&rec->memory)
                          : dev_request_make<flow_tx_memory_write_request<4>>(&rec->memory4));
    } else if (verb == "write-checksum" && count == 1) {
        drvprobe_request_set(request, dev_request_make<flow_tx_checksum_write_request>());
    } else if (verb == "byte" && count == 3) {
        int64_t address = 0, value = 0;
        if (!drvprobe_number(words[1], 0, 255, &address, error) ||
            !drvprobe_number(words[2], 0, 255, &value, error)) {
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->address = unsigned(address);
        rec->byte = uint8_t(value);
        request->code = k_probe_write_byte;
    } else if (verb == "settings" && count == 2 &&
               (strcmp(words[1], "active") == 0 || strcmp(words[1], "off") == 0)) {
        rec->settings.flow_active = strcmp(words[1], "active") == 0 ? 1 : 0;
        drvprobe_request_set(request, dev_request_make<flow_tx_settings_request>(&rec->settings));
    } else if (verb == "mode" && count == 3) {
        int64_t mode = 0, counter = 0;
        if (!drvprobe_number(words[1], 0, 255, &mode, error) ||
            !drvprobe_number(words[2], 0, 0xFFFFFFFFLL, &counter, error)) {
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->mode = flow_mode_t{uint8_t(mode), uint32_t(counter)};
        drvprobe_request_set(request, dev_request_make<flow_tx_mode_request>(&rec->mode));
    } else if (verb == "factor" && count == 1) {
        drvprobe_request_set(request, dev_request_make<flow_tx_cal_factor_request>(&rec->factor));
    } else if (verb == "write-factor") {
        if (!collect([](const std::string &w, std::string *e) {
                flow_cal_factor_t f{};
                return probe_flow_apply_factor(w, &f, e);
            })) {
            return SYS_ERROR_INVALID_PARAMETER;
        }
        drvprobe_request_set(
            request, dev_request_make<flow_tx_write_factor_request>(&rec->factor, &rec->status));
    } else if (verb == "write-table") {
        if (!collect([](const std::string &w, std::string *e) {
                flow_cal_table_t t{};
                return probe_flow_apply_point(w, &t, e);
            })) {
            return SYS_ERROR_INVALID_PARAMETER;
        }
        drvprobe_request_set(
            request, dev_request_make<flow_tx_write_table_request>(&rec->table, &rec->status));
    } else {
        *error = "unknown request or wrong words: \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->records = rec;
    return 0;
}

int probe_flow_tx_prepare(void *context, drvprobe_request_t *request) {
    auto *rec = static_cast<probe_flow_tx_records *>(request->records.get());
    const dev_driver_t *driver = rec->driver;
    const bool wide = zt704(rec);
    std::string error;
    int r = 0;
    // The memory's layout follows the protocol version the driver has seen: poll first.
    if (request->code == FLOW_TX_REQ_SERVICE_READ || request->code == FLOW_TX_REQ_MEMORY_READ) {
        return run(context, driver, dev_request_make<flow_tx_poll_request>(nullptr, &rec->data));
    }
    switch (request->code) {
    case k_probe_write_byte:
        // Not a request code of the driver: the byte is written here, after a poll that tells
        // the memory's size; the call then is the harmless mode request with the current mode.
        r = run(context, driver, dev_request_make<flow_tx_poll_request>(nullptr, &rec->data));
        if (r == 0) r = flow_tx_write_byte(static_cast<flow_tx_ctx_t *>(context), rec->address, rec->byte);
        if (r != 0) return r;
        rec->mode = flow_mode_t{uint8_t(rec->data.mode), rec->data.counter};
        drvprobe_request_set(request, dev_request_make<flow_tx_mode_request>(&rec->mode));
        request->notice = "byte written; the mode request that follows changes nothing";
        return 0;
    case FLOW_TX_REQ_SERVICE_WRITE:
        r = run(context, driver, dev_request_make<flow_tx_poll_request>(nullptr, &rec->data));
        if (r != 0) return r;
        r = run(context, driver,
                wide ? dev_request_make<flow_tx_service_read_request<12>>(&rec->service)
                     : dev_request_make<flow_tx_service_read_request<4>>(&rec->service4));
        if (r != 0) return r;
        if (!wide) {
            rec->service.serial_number = rec->service4.memory.serial_number;
            rec->service.a_R1 = rec->service4.memory.a_R1;
            rec->service.Flow_10V = rec->service4.memory.Flow_10V;
            rec->service.has_Flow_10V = rec->service4.memory.has_Flow_10V;
            memcpy(rec->service.version, rec->service4.version, 4);
        } else {
            rec->service.serial_number = rec->service.memory.serial_number;
            rec->service.a_R1 = rec->service.memory.a_R1;
            rec->service.Flow_10V = rec->service.memory.Flow_10V;
            rec->service.has_Flow_10V = rec->service.memory.has_Flow_10V;
        }
        for (const std::string &w : rec->changes) apply_service(w, &rec->service, &error);
        if (!wide) {
            rec->service4.serial_number = rec->service.serial_number;
            rec->service4.a_R1 = rec->service.a_R1;
            rec->service4.Flow_10V = rec->service.Flow_10V;
            rec->service4.has_Flow_10V = rec->service.has_Flow_10V;
            memcpy(rec->service4.version, rec->service.version, 4);
        }
        return 0;
    case FLOW_TX_REQ_MEMORY_WRITE:
        // A poll first, so that the memory's layout is the device's.
        r = run(context, driver, dev_request_make<flow_tx_poll_request>(nullptr, &rec->data));
        if (r == 0) {
            r = run(context, driver,
                    wide ? dev_request_make<flow_tx_memory_read_request<12>>(&rec->memory)
                         : dev_request_make<flow_tx_memory_read_request<4>>(&rec->memory4));
        }
        if (r != 0) return r;
        if (!wide) widen_memory(rec->memory4, &rec->memory);
        for (const std::string &w : rec->changes) apply_memory(w, &rec->memory, &error);
        if (!wide) narrow_memory(rec->memory, &rec->memory4);
        return 0;
    case FLOW_TX_REQ_WRITE_FACTOR:
        r = run(context, driver, dev_request_make<flow_tx_poll_request>(nullptr, &rec->data));
        if (r == 0)
            r = run(context, driver, dev_request_make<flow_tx_cal_factor_request>(&rec->factor));
        if (r != 0) return r;
        for (const std::string &w : rec->changes) probe_flow_apply_factor(w, &rec->factor, &error);
        return 0;
    case FLOW_TX_REQ_WRITE_TABLE:
        r = run(context, driver, dev_request_make<flow_tx_poll_request>(nullptr, &rec->data));
        if (r != 0) return r;
        if (rec->data.table_read == 0)
            return SYS_ERROR_NOT_SUPPORTED; // no calibration table on this device
        rec->table = rec->data.cal_table;
        for (const std::string &w : rec->changes) probe_flow_apply_point(w, &rec->table, &error);
        return 0;
    default: return 0;
    }
}

void probe_flow_tx_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_flow_tx_records *>(request->records.get());
    const bool wide = zt704(rec);
    zt704ser_memory_t m{};
    switch (request->code) {
    case FLOW_TX_REQ_POLL: probe_flow_print_data(rec->data, true, out); return;
    case FLOW_TX_REQ_SERVICE_READ:
        fprintf(out, "version %c%c %u\n", char(wide ? rec->service.version[0] : rec->service4.version[0]),
                char(wide ? rec->service.version[2] : rec->service4.version[2]),
                unsigned(wide ? rec->service.version[1] : rec->service4.version[1]));
        if (wide) {
            m = rec->service.memory;
        } else {
            widen_memory(rec->service4.memory, &m);
        }
        print_memory(m, wide ? 12 : 4, out);
        return;
    case FLOW_TX_REQ_MEMORY_READ:
        if (wide) {
            m = rec->memory;
        } else {
            widen_memory(rec->memory4, &m);
        }
        print_memory(m, wide ? 12 : 4, out);
        return;
    case FLOW_TX_REQ_CAL_FACTOR: probe_flow_print_factor(rec->factor, out); return;
    case FLOW_TX_REQ_WRITE_FACTOR:
    case FLOW_TX_REQ_WRITE_TABLE: probe_flow_print_status(rec->status, out); return;
    default: fprintf(out, "done\n"); return;
    }
}
