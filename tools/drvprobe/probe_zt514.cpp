// drvprobe's ZT514 row: the GSM loggers on a path (one on "usb:", "inet:" or a serial line;
// every logger that reports to a "udps:", "incoming:" or "proxy:" path), their samples and SMS,
// and the orders that wait for a logger's next contact.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/sys/error.h"
#include "common/sys/time.h"
#include "drvprobe.h"
#include "probe_ztlog.h"
#include "ztdp/zt514.h"

namespace {

struct probe_zt514_records {
    int64_t wait_s = 0; // server paths: seconds the loggers have to report first
    zt514_data_set_t set;
    std::vector<zt514_taken_t> taken;
    std::vector<zt514_sms_t> sms;
    zt514_serial_t serial{0};
    zt514_parameter_t parameter{0, 0};
    zt514_operator_t code{};
    uint8_t switch_value = 0;
};

const char k_probe_zt514_usage[] =
    "  open words (first): wait=S (on a server path: seconds for the loggers to report\n"
    "    before the request, at most 3600)\n"
    "  update                    every logger's record (direct mode: one service first)\n"
    "  samples                   the samples not yet acknowledged\n"
    "  sms SERIAL                the SMS the logger received\n"
    "  clear-memory SERIAL | clear-alarms SERIAL | clear-errors SERIAL |\n"
    "  clear-counters SERIAL | sms-test SERIAL | delete-sms SERIAL | cancel SERIAL |\n"
    "  remove SERIAL             an order for the logger's next contact\n"
    "  parameter SERIAL VALUE    a parameter for the logger's next contact\n"
    "  operator SERIAL CODE      an operator code (digits, *, #, +) sent by the logger's modem\n"
    "  download 0|1              memory download at each contact\n";

// An order on one logger: the request of its kind made with the logger's number.
struct probe_zt514_order {
    const char *verb;
    dev_driver_request_t (*make)(const zt514_serial_t *logger);
};

const probe_zt514_order k_probe_zt514_orders[] = {
    {"clear-memory", &dev_request_make<zt514_clear_memory_request>},
    {"clear-alarms", &dev_request_make<zt514_clear_alarms_request>},
    {"clear-errors", &dev_request_make<zt514_clear_errors_request>},
    {"clear-counters", &dev_request_make<zt514_clear_counters_request>},
    {"sms-test", &dev_request_make<zt514_sms_test_request>},
    {"delete-sms", &dev_request_make<zt514_delete_sms_request>},
    {"cancel", &dev_request_make<zt514_cancel_request>},
    {"remove", &dev_request_make<zt514_remove_request>},
    {"sms", nullptr}, // with the list of the SMS as its answer
};

int probe_zt514_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt514_records>();
    int64_t v = 0;
    const int i = probe_ztlog_open_words(count, words, &rec->wait_s, error);
    if (i < 0) return SYS_ERROR_INVALID_PARAMETER;
    if (i >= count) {
        *error = "a request expected after the open words";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const std::string verb = words[i];
    const int args = count - i - 1;
    if (verb == "update" && args == 0) {
        drvprobe_request_set(request, dev_request_make<zt514_update_request>(
                                          static_cast<const zt514_clock_t *>(nullptr), &rec->set));
    } else if (verb == "samples" && args == 0) {
        drvprobe_request_set(request, dev_request_make<zt514_samples_request>(&rec->taken));
    } else if (verb == "download" && args == 1) {
        if (!drvprobe_number(words[i + 1], 0, 1, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->switch_value = uint8_t(v);
        drvprobe_request_set(request, dev_request_make<zt514_download_request>(&rec->switch_value));
    } else if (verb == "parameter" && args == 2) {
        if (!drvprobe_number(words[i + 1], 1, 65535, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->parameter.serial = uint16_t(v);
        if (!drvprobe_number(words[i + 2], 0, 65535, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->parameter.value = uint16_t(v);
        drvprobe_request_set(request, dev_request_make<zt514_parameter_request>(&rec->parameter));
    } else if (verb == "operator" && args == 2) {
        if (!drvprobe_number(words[i + 1], 1, 65535, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->code.serial = uint16_t(v);
        if (std::strlen(words[i + 2]) >= sizeof rec->code.code) {
            *error = "an operator code of at most 29 characters expected";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        std::strcpy(rec->code.code, words[i + 2]);
        drvprobe_request_set(request, dev_request_make<zt514_operator_request>(&rec->code));
    } else {
        const probe_zt514_order *order = nullptr;
        for (const auto &o : k_probe_zt514_orders)
            if (verb == o.verb) order = &o;
        if (!order || args != 1) {
            *error = "unknown request or wrong number of words: \"" + verb + "\"";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        if (!drvprobe_number(words[i + 1], 1, 65535, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->serial.serial = uint16_t(v);
        drvprobe_request_set(
            request, order->make != nullptr
                         ? order->make(&rec->serial)
                         : dev_request_make<zt514_take_sms_request>(&rec->serial, &rec->sms));
    }
    request->records = rec;
    return 0;
}

int probe_zt514_prepare(void *, drvprobe_request_t *request) {
    return probe_ztlog_wait(static_cast<probe_zt514_records *>(request->records.get())->wait_s);
}

void probe_zt514_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt514_records *>(request->records.get());
    switch (request->code) {
    case ZT514_REQ_UPDATE:
        for (const zt514_data_t &d : rec->set.loggers) {
            const zt514_status_t &s = d.status;
            fprintf(out, "logger %u \"%s\" level %u", unsigned(d.serial), d.name,
                    unsigned(d.feature_level));
            if (s.valid) {
                fprintf(out, " page %u signal -%u dBm", unsigned(s.current_page),
                        unsigned(s.gsm_signal));
                for (int k = 0; k < ZT514_CHANNELS; ++k)
                    if (s.kinds[k])
                        fprintf(out, " ch%d kind %u value %u", k + 1, unsigned(s.kinds[k]),
                                unsigned(s.values[k]));
            }
            fprintf(out, "%s%s%s%s%s%s\n", d.write_settings ? " settings-pending" : "",
                    d.clear_memory ? " clear-memory-pending" : "",
                    d.operator_order ? " operator-pending" : "",
                    d.sms_test ? " sms-test-pending" : "", d.removed ? " removed" : "",
                    d.error_stage ? " error-stage" : "");
            if (d.operator_answer_valid) fprintf(out, "  operator: %s\n", d.operator_answer);
        }
        fprintf(out, "%u loggers\n", unsigned(rec->set.loggers.size()));
        break;
    case ZT514_REQ_SAMPLES:
        for (const zt514_taken_t &t : rec->taken) {
            fprintf(out, "logger %u: %u samples, last page %u\n", unsigned(t.serial),
                    unsigned(t.samples.size()), unsigned(t.last_page));
            for (const zt514_record_t &r : t.samples) {
                fprintf(out, "  %d", int(r.time));
                for (int k = 0; k < ZT514_CHANNELS; ++k)
                    if (r.present[k]) fprintf(out, " ch%d %u", k + 1, unsigned(r.values[k]));
                fprintf(out, "\n");
            }
        }
        break;
    case ZT514_REQ_TAKE_SMS:
        for (const zt514_sms_t &s : rec->sms)
            fprintf(out, "sms %d from %s: %s\n", int(s.time), s.sender, s.text);
        fprintf(out, "%u SMS\n", unsigned(rec->sms.size()));
        break;
    default:
        fprintf(out, "done\n");
        break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt514 = {
    .name = "zt514",
    .driver = &dev_zt514_driver,
    .usage = k_probe_zt514_usage,
    .parse = probe_zt514_parse,
    .prepare = probe_zt514_prepare,
    .print = probe_zt514_print,
};
