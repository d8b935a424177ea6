// drvprobe's ZT548SER row: the poll, the mode, the calibration factor, and the factor and table
// writes. A write starts from what the probe holds (read by the prepare hook) and changes only
// the fields the words name, so that the read-back compares a whole record.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "flow/zt548ser.h"

namespace {

struct probe_zt548ser_records {
    uint8_t stale = 0;
    flow_data_t data{};
    flow_mode_t mode{};
    flow_cal_factor_t factor{};
    flow_cal_table_t table{};
    flow_write_status_t status{};
    // The words of a write, applied after the prepare hook has read the device's record.
    std::vector<std::string> changes;
};

const char k_probe_zt548ser_usage[] =
    "  poll [stale]      everything the device model shows (stale: cached values up to 10 s)\n"
    "  mode MODE COUNTER measurement mode (1, 4: air flow; others: voltage) and counter\n"
    "  factor            the calibration factor\n"
    "  write-factor [a=N] [letter=C] [year=N] [month=N] [f1=F] [f2=F] [f3=F] [f4=F] [b=N]\n"
    "                    writes the factor read from the probe with these fields changed\n"
    "  write-table [xI=N] [yI=N]...   (I 0-11) writes the table read from the probe with\n"
    "                    these points changed\n";

bool apply_factor(const std::string &w, flow_cal_factor_t *f, std::string *error) {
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
        (name == "f1" ? f->factor1 : name == "f2" ? f->factor2 : name == "f3" ? f->factor3 : f->factor4) = v;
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

bool apply_point(const std::string &w, flow_cal_table_t *t, std::string *error) {
    const size_t eq = w.find('=');
    int64_t index = 0, value = 0;
    if (eq == std::string::npos || eq < 2 || (w[0] != 'x' && w[0] != 'y') ||
        !drvprobe_number(w.substr(1, eq - 1).c_str(), 0, FLOW_TABLE_POINTS - 1, &index, error) ||
        !drvprobe_number(w.c_str() + eq + 1, 0, 0xFFFF, &value, error)) {
        if (error->empty()) *error = "xI=N or yI=N expected: \"" + w + "\"";
        return false;
    }
    (w[0] == 'x' ? t->x : t->y)[index] = uint32_t(value);
    return true;
}

int probe_zt548ser_parse(int count, char **words, drvprobe_request_t *request,
                         std::string *error) {
    if (count < 1) {
        *error = "a request expected";
        return 87;
    }
    auto rec = std::make_shared<probe_zt548ser_records>();
    const std::string verb = words[0];
    if (verb == "poll" && count <= 2) {
        if (count == 2 && strcmp(words[1], "stale") != 0) {
            *error = "poll takes only \"stale\"";
            return 87;
        }
        rec->stale = count == 2 ? 1 : 0;
        request->code = ZT548SER_REQ_POLL;
        request->param1 = &rec->stale;
        request->param2 = &rec->data;
    } else if (verb == "mode" && count == 3) {
        int64_t mode = 0, counter = 0;
        if (!drvprobe_number(words[1], 0, 255, &mode, error) ||
            !drvprobe_number(words[2], 0, 0xFFFFFFFFLL, &counter, error)) {
            return 87;
        }
        rec->mode = flow_mode_t{uint8_t(mode), uint32_t(counter)};
        request->code = ZT548SER_REQ_MODE;
        request->param1 = &rec->mode;
    } else if (verb == "factor" && count == 1) {
        request->code = ZT548SER_REQ_CAL_FACTOR;
        request->param2 = &rec->factor;
    } else if (verb == "write-factor" || verb == "write-table") {
        const bool factor = verb == "write-factor";
        for (int i = 1; i < count; i++) {
            flow_cal_factor_t f{};
            flow_cal_table_t t{};
            if (!(factor ? apply_factor(words[i], &f, error) : apply_point(words[i], &t, error))) {
                return 87;
            }
            rec->changes.push_back(words[i]);
        }
        request->code = factor ? ZT548SER_REQ_WRITE_FACTOR : ZT548SER_REQ_WRITE_TABLE;
        request->param1 = factor ? static_cast<void *>(&rec->factor) : &rec->table;
        request->param2 = &rec->status;
    } else {
        *error = "unknown request or wrong words: \"" + verb + "\"";
        return 87;
    }
    request->records = rec;
    return 0;
}

int probe_zt548ser_prepare(void *context, drvprobe_request_t *request) {
    auto *rec = static_cast<probe_zt548ser_records *>(request->records.get());
    if (request->code != ZT548SER_REQ_WRITE_FACTOR && request->code != ZT548SER_REQ_WRITE_TABLE) {
        return 0;
    }
    dev_driver_request_t read{};
    std::string error;
    if (request->code == ZT548SER_REQ_WRITE_FACTOR) {
        read.code = ZT548SER_REQ_CAL_FACTOR;
        read.param2 = &rec->factor;
        const int r = dev_zt548ser_driver.call(context, &read);
        if (r != 0) return r;
        for (const std::string &w : rec->changes) apply_factor(w, &rec->factor, &error);
        return 0;
    }
    // The table comes with a poll (which reads the protocol version its size depends on).
    read.code = ZT548SER_REQ_POLL;
    read.param2 = &rec->data;
    const int r = dev_zt548ser_driver.call(context, &read);
    if (r != 0) return r;
    if (rec->data.table_read == 0) return 50; // a protocol version the driver does not poll
    rec->table = rec->data.cal_table;
    for (const std::string &w : rec->changes) apply_point(w, &rec->table, &error);
    return 0;
}

void print_factor(const flow_cal_factor_t &f, FILE *out) {
    fprintf(out, "factor: status %u a 0x%04X letter %c probe %u date 20%02u-%02u\n",
            unsigned(f.status_flag), unsigned(f.value_a), f.letter, unsigned(f.probe_number),
            unsigned(f.cal_year), unsigned(f.cal_month));
    fprintf(out, "  f1 %g f2 %g f3 %g", double(f.factor1), double(f.factor2), double(f.factor3));
    if (f.has_factor4) fprintf(out, " f4 %g", double(f.factor4));
    if (f.extended) fprintf(out, " b 0x%04X", unsigned(f.value_b));
    fprintf(out, "\n");
}

void probe_zt548ser_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt548ser_records *>(request->records.get());
    switch (request->code) {
    case ZT548SER_REQ_POLL: {
        const flow_data_t &d = rec->data;
        fprintf(out, "protocol %u%s\n", unsigned(d.protocol), d.complete ? "" : " (not polled further)");
        if (!d.complete) return;
        fprintf(out, "version %c %u.%u\n", d.version[0] != 0 ? char(d.version[0]) : '-',
                unsigned(d.version[1] / 10), unsigned(d.version[1] % 10));
        fprintf(out, "probe %u calibrated 20%02u-%02u\n", unsigned(d.id_number),
                unsigned(d.cal_year), unsigned(d.cal_month));
        fprintf(out, "temperatures %d %d\n", int(d.temperature1), int(d.temperature2));
        if (d.air_flow_valid) fprintf(out, "air flow %u.%02u m/s\n", d.air_flow / 100u, d.air_flow % 100u);
        if (d.voltage_valid) {
            fprintf(out, "voltage %u\n", unsigned(d.voltage));
            print_factor(d.cal_factor, out);
        }
        fprintf(out, "table: a 0x%04X letter %c, %u points:", unsigned(d.cal_table.value_a),
                d.cal_table.letter, unsigned(d.cal_table.count));
        for (unsigned p = 0; p < d.cal_table.count && p < FLOW_TABLE_POINTS; p++) {
            fprintf(out, " %u/%u", unsigned(d.cal_table.x[p]), unsigned(d.cal_table.y[p]));
        }
        fprintf(out, "\nmode %u counter %u\n", unsigned(d.mode), unsigned(d.counter));
        return;
    }
    case ZT548SER_REQ_CAL_FACTOR: print_factor(rec->factor, out); return;
    case ZT548SER_REQ_WRITE_FACTOR:
    case ZT548SER_REQ_WRITE_TABLE: {
        bool refused = false;
        for (uint8_t f : rec->status.flag) refused = refused || f != 0;
        fprintf(out, "%s flags %u %u %u %u %u %u\n", refused ? "refused," : "written and verified,",
                unsigned(rec->status.flag[0]), unsigned(rec->status.flag[1]),
                unsigned(rec->status.flag[2]), unsigned(rec->status.flag[3]),
                unsigned(rec->status.flag[4]), unsigned(rec->status.flag[5]));
        return;
    }
    default: fprintf(out, "done\n"); return;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt548ser = {
    .name = "zt548ser",
    .driver = &dev_zt548ser_driver,
    .usage = k_probe_zt548ser_usage,
    .parse = probe_zt548ser_parse,
    .prepare = probe_zt548ser_prepare,
    .print = probe_zt548ser_print,
};
