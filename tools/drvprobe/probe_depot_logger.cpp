// drvprobe's DEPOT-LOGGER row: the storage logger that reports to a "udps:" or "proxy:" path,
// its data record and the logs downloaded and not yet taken.
#include <cstring>
#include <string>

#include "common/sys/error.h"
#include "common/sys/time.h"
#include "drvprobe.h"
#include "probe_ztlog.h"
#include "ztdp/depot_logger.h"

namespace {

struct probe_depot_records {
    int64_t wait_s = 0; // seconds the logger has to report before the request
    depot_logger_data_set_t set;
    depot_logger_log_set_t logs;
};

const char k_probe_depot_usage[] =
    "  open words (first): wait=S (seconds for the logger to report before the request,\n"
    "    at most 3600)\n"
    "  data                      the logger's data record\n"
    "  logs                      the downloaded logs not yet taken\n";

int probe_depot_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_depot_records>();
    const int rc = probe_ztlog_parse(
        count, words, &rec->wait_s,
        {probe_ztlog_verb("data", dev_request_make<depot_data_request>(&rec->set)),
         probe_ztlog_verb("logs", dev_request_make<depot_logs_request>(&rec->logs))},
        request, error);
    if (rc != 0) return rc;
    request->records = rec;
    return 0;
}

int probe_depot_prepare(void *, drvprobe_request_t *request) {
    return probe_ztlog_wait(static_cast<probe_depot_records *>(request->records.get())->wait_s);
}

uint32_t le32(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
           (uint32_t(p[3]) << 24);
}

void probe_depot_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_depot_records *>(request->records.get());
    if (request->code == DEPOT_REQ_DATA) {
        const uint8_t *r = rec->set.record;
        fprintf(out, "logger %u \"%.31s\" level %u, %u active inputs, result %u\n",
                unsigned(le32(r)), reinterpret_cast<const char *>(r + DEPOT_D_TEXT),
                unsigned(r[DEPOT_D_LEVEL] | (r[DEPOT_D_LEVEL + 1] << 8)),
                unsigned(r[DEPOT_D_ACTIVE]), unsigned(r[DEPOT_D_RESULT]));
        for (int i = 0; i < DEPOT_LOGGER_INPUTS; ++i) {
            if (r[DEPOT_D_KIND + i] == 0) continue;
            const uint8_t *v = r + DEPOT_D_REPORT + DEPOT_R_VALUE + 2 * i;
            fprintf(out, "  input %d kind %u value %d%s\n", i + 1, unsigned(r[DEPOT_D_KIND + i]),
                    int(int16_t(v[0] | (v[1] << 8))), r[DEPOT_D_ENABLED + i] ? "" : " (off)");
        }
        return;
    }
    if (rec->logs.nothing_new) {
        fprintf(out, "nothing new\n");
        return;
    }
    for (const depot_logger_log_t &l : rec->logs.logs) {
        fprintf(out, "log %u \"%s\" sensor %u input %u: %u records\n", unsigned(l.info.id),
                l.info.name, unsigned(l.info.sensor_tag), unsigned(l.info.input),
                unsigned(l.records.size()));
        for (const depot_logger_record_t &x : l.records)
            fprintf(out, "  %u %d\n", unsigned(x.time), int(x.value));
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_depot_logger = {
    .name = "depot-logger",
    .driver = &dev_depot_logger_driver,
    .usage = k_probe_depot_usage,
    .parse = probe_depot_parse,
    .prepare = probe_depot_prepare,
    .print = probe_depot_print,
};
