// drvprobe's letter-command panel requests (see probe_letter.h).
#include "probe_letter.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "common/sys/error.h"
#include "letter/zt643.h"
#include "letter/zt674.h"

namespace {

struct probe_letter_records {
    bool zt674 = false;
    uint32_t time = 0;
    uint16_t minutes = 0;
    zt643_info_t info{};
    zt643_device_t device{};
    zt674_device_t device674{};
    zt643_values_t values{};
    zt674_values_t values674{};
    zt643_log_options_t options{};
    zt674_log_options_t options674{};
    zt643_log_t log{};
    zt674_settings_t settings{};

    ~probe_letter_records() { free(log.records); }
};

} // namespace

const char k_probe_zt643_usage[] =
    "  info | clock | device | values | interval | log [PAGES]   (log: a full read)\n"
    "  set-clock SECONDS|now | set-interval MINUTES | clear-log | commit\n";
const char k_probe_zt674_usage[] =
    "  info | clock | device | values | interval | settings | log [PAGES]   (log: a full read)\n"
    "  set-clock SECONDS|now | set-interval MINUTES | clear-log | commit\n";

int probe_letter_parse(bool zt674, int count, char **words, drvprobe_request_t *request,
                       std::string *error) {
    if (count < 1 || count > 2) {
        *error = "one request expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    auto rec = std::make_shared<probe_letter_records>();
    rec->zt674 = zt674;
    const std::string verb = words[0];
    int64_t n = 0;
    if (verb == "info" && count == 1) {
        drvprobe_request_set(request, dev_request_make<zt643_info_request>(&rec->info));
    } else if (verb == "clock" && count == 1) {
        drvprobe_request_set(request, dev_request_make<zt643_clock_get_request>(&rec->time));
    } else if (verb == "device" && count == 1) {
        drvprobe_request_set(request,
                             zt674 ? dev_request_make<zt674_device_request>(&rec->device674)
                                   : dev_request_make<zt643_device_request>(&rec->device));
    } else if (verb == "values" && count == 1) {
        drvprobe_request_set(request,
                             zt674 ? dev_request_make<zt674_values_request>(&rec->values674)
                                   : dev_request_make<zt643_values_request>(&rec->values));
    } else if (verb == "interval" && count == 1) {
        drvprobe_request_set(request,
                             dev_request_make<zt643_interval_get_request>(&rec->minutes));
    } else if (verb == "settings" && zt674 && count == 1) {
        drvprobe_request_set(request,
                             dev_request_make<zt674_settings_get_request>(&rec->settings));
    } else if (verb == "log") {
        if (count == 2 && !drvprobe_number(words[1], 1, 128, &n, error))
            return SYS_ERROR_INVALID_PARAMETER;
        rec->options = zt643_log_options_t{1, 0, uint16_t(n), 0};
        rec->options674 = zt674_log_options_t{1, 1, 0, uint16_t(n), 0};
        drvprobe_request_set(
            request, zt674 ? dev_request_make<zt674_log_read_request>(&rec->options674, &rec->log)
                           : dev_request_make<zt643_log_read_request>(&rec->options, &rec->log));
    } else if (verb == "set-clock" && count == 2) {
        if (strcmp(words[1], "now") == 0) {
            rec->time = uint32_t(time(nullptr));
        } else if (drvprobe_number(words[1], 0, 0xFFFFFFFELL, &n, error)) {
            rec->time = uint32_t(n);
        } else {
            return SYS_ERROR_INVALID_PARAMETER;
        }
        drvprobe_request_set(request, dev_request_make<zt643_clock_set_request>(&rec->time));
    } else if (verb == "set-interval" && count == 2) {
        if (!drvprobe_number(words[1], 1, 2550, &n, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->minutes = uint16_t(n);
        drvprobe_request_set(request,
                             dev_request_make<zt643_interval_set_request>(&rec->minutes));
    } else if (verb == "clear-log" && count == 1) {
        drvprobe_request_set(request, dev_request_make<zt643_log_clear_request>());
    } else if (verb == "commit" && count == 1) {
        drvprobe_request_set(request, dev_request_make<zt643_commit_request>());
    } else {
        *error = "unknown request or wrong words: \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->records = rec;
    return 0;
}

int probe_letter_prepare(void *context, drvprobe_request_t *request) {
    auto *rec = static_cast<probe_letter_records *>(request->records.get());
    if (request->code != ZT643_REQ_INTERVAL_GET && request->code != ZT643_REQ_INTERVAL_SET &&
        request->code != ZT643_REQ_LOG_READ) {
        return 0;
    }
    return dev_request_run<zt643_info_request>(rec->zt674 ? dev_zt674_driver : dev_zt643_driver,
                                               context, &rec->info);
}

void probe_letter_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_letter_records *>(request->records.get());
    switch (request->code) {
    case ZT643_REQ_INFO:
        fprintf(out, "firmware %u.%02u, memory %u\n", rec->info.firmware / 100u, rec->info.firmware % 100u,
                unsigned(rec->info.capacity));
        return;
    case ZT643_REQ_CLOCK_GET: fprintf(out, "%u\n", unsigned(rec->time)); return;
    case ZT643_REQ_DEVICE: {
        const unsigned kind = rec->zt674 ? rec->device674.kind : rec->device.kind;
        const unsigned number = rec->zt674 ? rec->device674.number : rec->device.number;
        const unsigned year = rec->zt674 ? rec->device674.year : rec->device.year;
        const unsigned month = rec->zt674 ? rec->device674.month : rec->device.month;
        fprintf(out, "kind %u number %u made %u-%02u\n", kind, number, year, month);
        return;
    }
    case ZT643_REQ_VALUES: {
        const zt643_values_t v = rec->zt674 ? zt643_values_t{rec->values674.temperature, rec->values674.humidity,
                                                              rec->values674.dew_point, rec->values674.fourth,
                                                              {rec->values674.errors[0], rec->values674.errors[1],
                                                               rec->values674.errors[2], rec->values674.errors[3]}}
                                            : rec->values;
        fprintf(out, "T1 %d%s RH %u%s DP %d%s WB %d%s\n", int(v.temperature), v.errors[0] ? "!" : "",
                unsigned(v.humidity), v.errors[1] ? "!" : "", int(v.dew_point), v.errors[2] ? "!" : "",
                int(v.fourth), v.errors[3] ? "!" : "");
        return;
    }
    case ZT643_REQ_INTERVAL_GET: fprintf(out, "%u minutes\n", unsigned(rec->minutes)); return;
    case ZT643_REQ_LOG_READ:
        fprintf(out, "%u records, fill %u per mille\n", unsigned(rec->log.count),
                unsigned(rec->zt674 ? rec->options674.fill : rec->options.fill));
        for (uint32_t i = 0; i < rec->log.count; i++) {
            fprintf(out, "  %u %d %d\n", unsigned(rec->log.records[i].time), int(rec->log.records[i].value1),
                    int(rec->log.records[i].value2));
        }
        return;
    default: break;
    }
    if (rec->zt674 && request->code == ZT674_REQ_SETTINGS_GET) {
        fprintf(out, "selected %u, values", unsigned(rec->settings.selected));
        for (int16_t v : rec->settings.values) fprintf(out, " %d", int(v));
        for (uint16_t v : rec->settings.more) fprintf(out, " %u", unsigned(v));
        fprintf(out, "\n");
        return;
    }
    fprintf(out, "done\n");
}
