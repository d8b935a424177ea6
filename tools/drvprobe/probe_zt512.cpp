// drvprobe's ZT512 and ZT527 rows: the loggers on a path (one on "usb:", "inet:" or a serial
// line; every logger that reports to a "udps:", "incoming:" or "proxy:" path), their records,
// and the orders that wait for a logger's next contact. The ZT527 row (probe_zt527.cpp) reads
// the words here and prints its own records.
#include <cstring>
#include <string>
#include <vector>

#include "common/sys/error.h"
#include "common/sys/time.h"
#include "drvprobe.h"
#include "probe_ztlog.h"
#include "ztdp/zt512.h"
#include "ztdp/zt527.h"

// The records of one request of either row.
struct probe_zt512_records {
    int64_t wait_s = 0; // server paths: seconds the loggers have to report first
    zt512_data_set_t set;
    std::vector<zt512_taken_t> taken;
    zt527_data_set_t set527;
    std::vector<zt527_taken_t> taken527;
    uint16_t serial = 0;
    zt512_wakeup_order_t wakeup{};
    uint8_t switch_value = 0;
};

namespace {

const char k_probe_zt512_usage[] =
    "  open words (first): wait=S (on a server path: seconds for the loggers to report\n"
    "    before the request, at most 3600)\n"
    "  poll                      every logger's data (direct mode: one service first)\n"
    "  records                   the records not yet acknowledged\n"
    "  clear-memory SERIAL | clear-alarms SERIAL | clear-errors SERIAL |\n"
    "  clear-counters SERIAL | version SERIAL | cancel SERIAL | remove SERIAL\n"
    "                            an order for the logger's next contact\n"
    "  wakeup SERIAL VALUE       a new wake-up value at the next contact\n"
    "  auto-memory 0|1           automatic memory reading\n";

} // namespace

// The ZT527 row's help: the same words and the read after a power failure.
extern const char k_probe_zt527_usage[] =
    "  the words of the zt512 row, and:\n"
    "  read-after-failure SERIAL the whole memory at the next contact\n";

namespace {

// An order on one logger: the request of its kind made with the logger's number.
struct probe_zt512_order {
    const char *verb;
    dev_driver_request_t (*make)(const uint16_t *serial);
};

const probe_zt512_order k_probe_zt512_orders[] = {
    {"clear-memory", &dev_request_make<zt512_clear_memory_request>},
    {"clear-alarms", &dev_request_make<zt512_clear_alarms_request>},
    {"clear-errors", &dev_request_make<zt512_clear_errors_request>},
    {"clear-counters", &dev_request_make<zt512_clear_counters_request>},
    {"version", &dev_request_make<zt512_version_request>},
    {"cancel", &dev_request_make<zt512_cancel_request>},
    {"remove", &dev_request_make<zt512_remove_request>},
};

} // namespace

// The words of both rows; zt527 chooses the records of the ZT527's requests.
int probe_ztlogger_parse(int count, char **words, drvprobe_request_t *request,
                         std::string *error, bool zt527) {
    auto rec = std::make_shared<probe_zt512_records>();
    int64_t v = 0;
    const int i = probe_ztlog_open_words(count, words, &rec->wait_s, error);
    if (i < 0) return SYS_ERROR_INVALID_PARAMETER;
    if (i >= count) {
        *error = "a request expected after the open words";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const std::string verb = words[i];
    const int args = count - i - 1;
    if (verb == "poll" && args == 0) {
        drvprobe_request_set(request, zt527 ? dev_request_make<zt527_poll_request>(&rec->set527)
                                            : dev_request_make<zt512_poll_request>(&rec->set));
    } else if (verb == "records" && args == 0) {
        drvprobe_request_set(request, zt527
                                          ? dev_request_make<zt527_records_request>(&rec->taken527)
                                          : dev_request_make<zt512_records_request>(&rec->taken));
    } else if (zt527 && verb == "read-after-failure" && args == 1) {
        if (!drvprobe_number(words[i + 1], 1, 65535, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->serial = uint16_t(v);
        drvprobe_request_set(request,
                             dev_request_make<zt527_read_after_failure_request>(&rec->serial));
    } else if (verb == "wakeup" && args == 2) {
        if (!drvprobe_number(words[i + 1], 1, 65535, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->wakeup.serial = uint16_t(v);
        if (!drvprobe_number(words[i + 2], 0, 65535, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->wakeup.value = uint16_t(v);
        drvprobe_request_set(request, dev_request_make<zt512_wakeup_request>(&rec->wakeup));
    } else if (verb == "auto-memory" && args == 1) {
        if (!drvprobe_number(words[i + 1], 0, 1, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->switch_value = uint8_t(v);
        drvprobe_request_set(request,
                             dev_request_make<zt512_auto_memory_request>(&rec->switch_value));
    } else {
        const probe_zt512_order *order = nullptr;
        for (const auto &o : k_probe_zt512_orders)
            if (verb == o.verb) order = &o;
        if (!order || args != 1) {
            *error = "unknown request or wrong number of words: \"" + verb + "\"";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        if (!drvprobe_number(words[i + 1], 1, 65535, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->serial = uint16_t(v);
        drvprobe_request_set(request, order->make(&rec->serial));
    }
    request->records = rec;
    return 0;
}

namespace {

int probe_zt512_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    return probe_ztlogger_parse(count, words, request, error, false);
}

} // namespace

int probe_ztlogger_prepare(void *, drvprobe_request_t *request) {
    return probe_ztlog_wait(static_cast<probe_zt512_records *>(request->records.get())->wait_s);
}

namespace {

void probe_zt512_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt512_records *>(request->records.get());
    switch (request->code) {
    case ZT512_REQ_POLL:
        for (const zt512_data_t &d : rec->set.loggers) {
            const zt512_status_t &s = d.status;
            fprintf(out, "logger %u \"%s\" level %u", unsigned(d.serial), d.name,
                    unsigned(d.feature_level));
            if (s.valid) {
                fprintf(out, " T %.1f RH %.1f interval %u min clock %u pointer %u", s.temperature / 10.0,
                        s.humidity[0] / 10.0, unsigned(s.g1), unsigned(s.clock),
                        unsigned(s.memory_pointer));
            }
            fprintf(out, "%s%s%s%s%s\n", d.settings_pending ? " settings-pending" : "",
                    d.clock_pending ? " clock-pending" : "",
                    d.clear_memory ? " clear-memory-pending" : "",
                    d.wakeup_pending ? " wakeup-pending" : "", d.removed ? " removed" : "");
        }
        fprintf(out, "%u loggers\n", unsigned(rec->set.loggers.size()));
        break;
    case ZT512_REQ_RECORDS:
        for (const zt512_taken_t &t : rec->taken) {
            fprintf(out, "logger %u: %u records, last page %u\n", unsigned(t.serial),
                    unsigned(t.records.size()), unsigned(t.last_page));
            for (const zt512_record_t &r : t.records) {
                fprintf(out, "  %u %.1f", unsigned(r.time), r.value1 / 10.0);
                if (r.th_pair) fprintf(out, " %.1f %%", r.humidity / 10.0);
                if (r.second_present) fprintf(out, " %.1f", r.value2 / 10.0);
                fprintf(out, "\n");
            }
        }
        break;
    default:
        fprintf(out, "done\n");
        break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt512 = {
    .name = "zt512",
    .driver = &dev_zt512_driver,
    .usage = k_probe_zt512_usage,
    .parse = probe_zt512_parse,
    .prepare = probe_ztlogger_prepare,
    .print = probe_zt512_print,
};
