// drvprobe's ZT522 row: version, serial number, status, log, user text and the commands.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "zt522/zt522.h"

namespace {

struct probe_zt522_records {
    uint8_t allow_newer = 1;
    uint8_t version[3] = {};
    uint16_t serial = 0;
    zt522_status_t status{};
    zt522_log_range_t range{};
    zt522_log_t log{};
    zt522_start_t start{};
    uint32_t time = 0;
    zt522_text_block_t text{};
    ~probe_zt522_records() { free(log.records); }
};

const char k_probe_zt522_usage[] =
    "  version | sn | status | log | user-text | stop | clear\n"
    "  start MINUTES                     starts logging at the interval\n"
    "  set-time SECONDS                  writes the clock (seconds since 1970)\n";

int probe_zt522_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt522_records>();
    const std::string verb = count > 0 ? words[0] : "";
    int64_t n = 0;
    if (verb == "version" && count == 1) {
        drvprobe_request_set(request,
                             dev_request_make<zt522_version_request>(&rec->allow_newer, &rec->version));
    } else if (verb == "sn" && count == 1) {
        drvprobe_request_set(request, dev_request_make<zt522_serial_request>(&rec->serial));
    } else if (verb == "status" && count == 1) {
        drvprobe_request_set(request, dev_request_make<zt522_status_request>(&rec->status));
    } else if (verb == "log" && count == 1) {
        drvprobe_request_set(request, dev_request_make<zt522_log_request>(&rec->range, &rec->log));
    } else if (verb == "user-text" && count == 1) {
        drvprobe_request_set(request, dev_request_make<zt522_name_get_request>(&rec->text));
    } else if (verb == "stop" && count == 1) {
        drvprobe_request_set(request, dev_request_make<zt522_stop_request>());
    } else if (verb == "clear" && count == 1) {
        drvprobe_request_set(request, dev_request_make<zt522_clear_request>());
    } else if (verb == "start" && count == 2 && drvprobe_number(words[1], 1, 255, &n, error)) {
        rec->start.interval = uint8_t(n);
        drvprobe_request_set(request, dev_request_make<zt522_start_request>(&rec->start));
    } else if (verb == "set-time" && count == 2 && drvprobe_number(words[1], 0, 0xFFFFFFFFLL, &n, error)) {
        rec->time = uint32_t(n);
        drvprobe_request_set(request, dev_request_make<zt522_clock_request>(&rec->time));
    } else {
        if (error->empty()) *error = "unknown request or wrong words \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->records = rec;
    return 0;
}

void probe_zt522_print(const drvprobe_request_t *r, FILE *out) {
    const auto *rec = static_cast<const probe_zt522_records *>(r->records.get());
    switch (r->code) {
    case ZT522_REQ_VERSION: fprintf(out, "firmware %u.%02u.%02u\n", rec->version[2], rec->version[1], rec->version[0]); break;
    case ZT522_REQ_SERIAL: fprintf(out, "serial %u\n", rec->serial); break;
    case ZT522_REQ_STATUS:
        fprintf(out, "logging %u, blocks used %u, memory %u per mille\n", rec->status.block[35],
                rec->status.block[64] | (rec->status.block[65] << 8), rec->status.block[68] | (rec->status.block[69] << 8));
        break;
    case ZT522_REQ_LOG_READ:
        for (uint32_t i = 0; i < rec->log.count; ++i)
            fprintf(out, "%u %u %d\n", rec->log.records[i].channel, rec->log.records[i].time, rec->log.records[i].value);
        break;
    case ZT522_REQ_NAME_GET:
        fprintf(out, "%s\n", reinterpret_cast<const char *>(rec->text.bytes) + 2);
        break;
    default: fprintf(out, "done\n"); break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt522 = {
    .name = "zt522",
    .driver = &dev_zt522_driver,
    .usage = k_probe_zt522_usage,
    .parse = probe_zt522_parse,
    .prepare = nullptr,
    .print = probe_zt522_print,
};
