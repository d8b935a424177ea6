// drvprobe's ZT548SER row: the poll, the mode, the calibration factor, and the factor and table
// writes. A write starts from what the probe holds (read by the prepare hook) and changes only
// the fields the words name, so that the read-back compares a whole record.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "flow/zt548ser.h"
#include "probe_flow.h"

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

int probe_zt548ser_parse(int count, char **words, drvprobe_request_t *request,
                         std::string *error) {
    if (count < 1) {
        *error = "a request expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    auto rec = std::make_shared<probe_zt548ser_records>();
    const std::string verb = words[0];
    if (verb == "poll" && count <= 2) {
        if (count == 2 && strcmp(words[1], "stale") != 0) {
            *error = "poll takes only \"stale\"";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->stale = count == 2 ? 1 : 0;
        drvprobe_request_set(request,
                             dev_request_make<zt548ser_poll_request>(&rec->stale, &rec->data));
    } else if (verb == "mode" && count == 3) {
        int64_t mode = 0, counter = 0;
        if (!drvprobe_number(words[1], 0, 255, &mode, error) ||
            !drvprobe_number(words[2], 0, 0xFFFFFFFFLL, &counter, error)) {
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->mode = flow_mode_t{uint8_t(mode), uint32_t(counter)};
        drvprobe_request_set(request, dev_request_make<zt548ser_mode_request>(&rec->mode));
    } else if (verb == "factor" && count == 1) {
        drvprobe_request_set(request, dev_request_make<zt548ser_cal_factor_request>(&rec->factor));
    } else if (verb == "write-factor" || verb == "write-table") {
        const bool factor = verb == "write-factor";
        for (int i = 1; i < count; i++) {
            flow_cal_factor_t f{};
            flow_cal_table_t t{};
            const bool ok = factor ? probe_flow_apply_factor(words[i], &f, error)
                                   : probe_flow_apply_point(words[i], &t, error);
            if (!ok) {
                return SYS_ERROR_INVALID_PARAMETER;
            }
            rec->changes.push_back(words[i]);
        }
        drvprobe_request_set(
            request,
            factor ? dev_request_make<zt548ser_write_factor_request>(&rec->factor, &rec->status)
                   : dev_request_make<zt548ser_write_table_request>(&rec->table, &rec->status));
    } else {
        *error = "unknown request or wrong words: \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->records = rec;
    return 0;
}

int probe_zt548ser_prepare(void *context, drvprobe_request_t *request) {
    auto *rec = static_cast<probe_zt548ser_records *>(request->records.get());
    if (request->code != ZT548SER_REQ_WRITE_FACTOR && request->code != ZT548SER_REQ_WRITE_TABLE) {
        return 0;
    }
    std::string error;
    if (request->code == ZT548SER_REQ_WRITE_FACTOR) {
        const int r = dev_request_run<zt548ser_cal_factor_request>(dev_zt548ser_driver, context,
                                                                   &rec->factor);
        if (r != 0) return r;
        for (const std::string &w : rec->changes) probe_flow_apply_factor(w, &rec->factor, &error);
        return 0;
    }
    // The table comes with a poll (which reads the protocol version its size depends on).
    const int r =
        dev_request_run<zt548ser_poll_request>(dev_zt548ser_driver, context, nullptr, &rec->data);
    if (r != 0) return r;
    if (rec->data.table_read == 0)
        return SYS_ERROR_NOT_SUPPORTED; // a protocol version the driver does not poll
    rec->table = rec->data.cal_table;
    for (const std::string &w : rec->changes) probe_flow_apply_point(w, &rec->table, &error);
    return 0;
}

void probe_zt548ser_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt548ser_records *>(request->records.get());
    switch (request->code) {
    case ZT548SER_REQ_POLL: probe_flow_print_data(rec->data, false, out); return;
    case ZT548SER_REQ_CAL_FACTOR: probe_flow_print_factor(rec->factor, out); return;
    case ZT548SER_REQ_WRITE_FACTOR:
    case ZT548SER_REQ_WRITE_TABLE: probe_flow_print_status(rec->status, out); return;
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
