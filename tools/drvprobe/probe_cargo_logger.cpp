// drvprobe's CARGO-LOGGER row: the shipment loggers that report to a "udps:" or "proxy:" path,
// their data records and the logs downloaded and not yet taken.
#include <cstring>
#include <string>
#include <vector>

#include "common/sys/error.h"
#include "common/sys/time.h"
#include "drvprobe.h"
#include "probe_ztlog.h"
#include "ztdp/cargo_logger.h"

namespace {

struct probe_cargo_records {
    int64_t wait_s = 0; // seconds the loggers have to report before the request
    cargo_logger_data_list_t list;
    std::vector<cargo_logger_taken_t> taken;
};

const char k_probe_cargo_usage[] =
    "  open words (first): wait=S (seconds for the loggers to report before the request,\n"
    "    at most 3600)\n"
    "  data                      every logger's data record\n"
    "  logs                      the downloaded logs not yet taken\n";

int probe_cargo_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_cargo_records>();
    const int rc = probe_ztlog_parse(
        count, words, &rec->wait_s,
        {probe_ztlog_verb("data", dev_request_make<cargo_data_request>(&rec->list)),
         probe_ztlog_verb("logs", dev_request_make<cargo_logs_request>(&rec->taken))},
        request, error);
    if (rc != 0) return rc;
    request->records = rec;
    return 0;
}

int probe_cargo_prepare(void *, drvprobe_request_t *request) {
    return probe_ztlog_wait(static_cast<probe_cargo_records *>(request->records.get())->wait_s);
}

void probe_cargo_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_cargo_records *>(request->records.get());
    if (request->code == CARGO_REQ_DATA) {
        for (const cargo_logger_data_t &d : rec->list.loggers) {
            fprintf(out, "logger %u level %u time %d", unsigned(d.serial),
                    unsigned(d.feature_level), int(d.logger_time));
            if (d.position_valid) fprintf(out, " position %.5f %.5f", d.coordinate1, d.coordinate2);
            fprintf(out, "%s\n", d.error ? " (download failed)" : "");
        }
        fprintf(out, "%u loggers\n", unsigned(rec->list.loggers.size()));
        return;
    }
    for (const cargo_logger_taken_t &t : rec->taken)
        for (const cargo_logger_log_t &l : t.logs) {
            fprintf(out, "logger %u log %u \"%s\" %d..%d: %u entries\n", unsigned(t.serial),
                    unsigned(l.id), l.cargo_name, int(l.start), int(l.end),
                    unsigned(l.entries.size()));
            for (const cargo_logger_entry_t &e : l.entries) {
                fprintf(out, "  %d slot %u ", int(e.time), unsigned(e.slot));
                if (e.slot < 2) fprintf(out, "%d\n", int(e.value));
                else if (e.slot < CARGO_SLOT_COMMENT) fprintf(out, "%.5f\n", e.coordinate);
                else fprintf(out, "\"%s\"\n", e.text.c_str());
            }
        }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_cargo_logger = {
    .name = "cargo-logger",
    .driver = &dev_cargo_logger_driver,
    .usage = k_probe_cargo_usage,
    .parse = probe_cargo_parse,
    .prepare = probe_cargo_prepare,
    .print = probe_cargo_print,
};
