// drvprobe's ZT820 and ZT824 rows: the CO2 loggers' identity, status, settings, clock and log.
#include <cstdio>
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "modbus/modbus.h"
#include "modbus_instruments/co2_logger.h"

namespace {

struct probe_co2_records {
    zt820_identity_t identity{};
    zt820_status_t status{};
    zt820_config_t config{};
    zt820_time_t time{};
    zt820_log_t log{};
    zt820_poll_t poll{};
    ~probe_co2_records() { delete[] log.samples; }
};

const char k_probe_co2_usage[] =
    "  open words (first): unit=N (Modbus unit, default 1)\n"
    "  id | status | config | clear | log\n"
    "  clock SECONDS          set the device clock (UTC offset of this machine)\n"
    "  poll [SECONDS]         the poll; with SECONDS the clock is set when 6 s or more off\n";

template <bool zt824>
int probe_co2_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_co2_records>();
    int i = 0;
    int64_t unit = 1;
    if (i < count && std::strncmp(words[i], "unit=", 5) == 0) {
        if (!drvprobe_number(words[i] + 5, 0, 247, &unit, error))
            return SYS_ERROR_INVALID_PARAMETER;
        ++i;
    }
    if (i >= count) {
        *error = "a request expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const std::string verb = words[i++];
    const int args = count - i;
    int64_t v = -1;
    if (args == 1 && !drvprobe_number(words[i], 0, 0x7FFFFFFF, &v, error))
        return SYS_ERROR_INVALID_PARAMETER;
    if (verb == "id" && args == 0) {
        drvprobe_request_set(request, dev_request_make<zt820_get_id_request>(&rec->identity));
    } else if (verb == "status" && args == 0) {
        drvprobe_request_set(request, dev_request_make<zt820_get_status_request>(&rec->status));
    } else if (verb == "config" && args == 0) {
        drvprobe_request_set(request, dev_request_make<zt820_get_config_request>(&rec->config));
    } else if (verb == "clear" && args == 0) {
        drvprobe_request_set(request, zt824 ? dev_request_make<zt824_clear_log_request>()
                                            : dev_request_make<zt820_clear_log_request>());
    } else if (verb == "log" && args == 0) {
        drvprobe_request_set(request, zt824 ? dev_request_make<zt824_read_log_request>(&rec->log)
                                            : dev_request_make<zt820_read_log_request>(&rec->log));
    } else if (verb == "clock" && args == 1) {
        rec->time = {static_cast<int32_t>(v), 0};
        drvprobe_request_set(request, dev_request_make<zt820_set_clock_request>(&rec->time));
    } else if (verb == "poll" && args <= 1) {
        rec->time = {static_cast<int32_t>(v), 0};
        drvprobe_request_set(request,
                             zt824 ? dev_request_make<zt824_poll_request>(&rec->time, &rec->poll)
                                   : dev_request_make<zt820_poll_request>(&rec->time, &rec->poll));
    } else {
        *error = "unknown or malformed request \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->open_param = modbus_open_param(static_cast<uint8_t>(unit));
    request->records = rec;
    return 0;
}

void probe_co2_status(const zt820_status_t &s, FILE *out) {
    fprintf(out, "CO2 %u ppm temperature %d file %u clock %u\n", unsigned(s.co2), s.temperature,
            unsigned(s.file), unsigned(s.clock));
}

template <bool zt824> void probe_co2_print(const drvprobe_request_t *request, FILE *out) {
    const auto *r = static_cast<const probe_co2_records *>(request->records.get());
    const uint32_t code = request->code;
    if (code == ZT820_GET_ID) {
        fprintf(out, "firmware %u protocol %u word %u\n", unsigned(r->identity.firmware),
                unsigned(r->identity.protocol), unsigned(r->identity.word));
    } else if (code == ZT820_GET_STATUS) {
        probe_co2_status(r->status, out);
    } else if (code == ZT820_GET_CONFIG) {
        for (int k = 0; k < 10; ++k)
            fprintf(out, "word %d: %u\n", k, unsigned(r->config.words[k]));
    } else if (code == (zt824 ? ZT824_READ_LOG : ZT820_READ_LOG)) {
        fprintf(out, "%u samples\n", unsigned(r->log.count));
        for (uint32_t k = 0; k < r->log.count; ++k)
            fprintf(out, "  %u %d %d\n", unsigned(r->log.samples[k].time), r->log.samples[k].first,
                    r->log.samples[k].second);
    } else if (code == (zt824 ? ZT824_POLL : ZT820_POLL)) {
        probe_co2_status(r->poll.status, out);
        fprintf(out, "log: %d samples, %d per mille, %d .. %d\n", r->poll.summary.total,
                r->poll.summary.per_mille, r->poll.summary.first, r->poll.summary.last);
    } else {
        fprintf(out, "done\n");
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt820 = {
    .name = "zt820",
    .driver = &dev_zt820_driver,
    .usage = k_probe_co2_usage,
    .parse = probe_co2_parse<false>,
    .prepare = nullptr,
    .print = probe_co2_print<false>,
};

extern const drvprobe_row_t drvprobe_row_zt824 = {
    .name = "zt824",
    .driver = &dev_zt824_driver,
    .usage = k_probe_co2_usage,
    .parse = probe_co2_parse<true>,
    .prepare = nullptr,
    .print = probe_co2_print<true>,
};
