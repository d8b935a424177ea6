// drvprobe's ZT681 row: every request of the recorder driver by its word.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "esc/zt681.h"
#include "k480/k480_frame.h"

namespace {

struct probe_zt681_records {
    uint8_t byte_in = 0, byte_out = 0;
    uint16_t number = 0, position = 0;
    uint32_t time = 0;
    zt681_alarm_t alarm{};
    zt681_mode_t mode{};
    zt681_fill_t fill{};
    zt681_log_record_t record{};
    zt681_reading_t reading{};
    zt681_status_block_t status{};
    zt681_ident_t ident{};
};

const char k_probe_zt681_usage[] =
    "  (path: inet:HOST adds the recorder's port 51)\n"
    "  ident | clock | set-clock SECONDS|now | position | fill | status\n"
    "  reading INPUT | record NUMBER (0-907) | alarm INPUT | mode INPUT | period\n"
    "  set-alarm INPUT KIND1 VALUE1 [KIND2 VALUE2]   (kinds 0-6 and 0-4: ' ' T t H h P p)\n"
    "  set-mode INPUT S|R|A | set-period MINUTES | alarm-flag [0|1] | record-flag [0|1]\n"
    "  erase | main-menu | save-config | alarm-output [STATE]\n";

int probe_zt681_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    if (count < 1) {
        *error = "a request expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    auto rec = std::make_shared<probe_zt681_records>();
    const std::string verb = words[0];
    int64_t a = 0, b = 0, c = 0, d = 0, e = 0;
    auto number = [&](int i, int64_t min, int64_t max, int64_t *v) {
        return i < count && drvprobe_number(words[i], min, max, v, error);
    };
    const struct simple {
        const char *word;
        dev_driver_request_t made;
    } simples[] = {
        {"ident", dev_request_make<zt681_ident_request>(&rec->ident)},
        {"clock", dev_request_make<zt681_clock_get_request>(&rec->time)},
        {"position", dev_request_make<zt681_position_request>(&rec->position)},
        {"fill", dev_request_make<zt681_fill_request>(&rec->fill)},
        {"status", dev_request_make<zt681_status_request>(&rec->status)},
        {"period", dev_request_make<zt681_period_get_request>(&rec->byte_out)},
        {"erase", dev_request_make<zt681_memory_erase_request>()},
        {"main-menu", dev_request_make<zt681_main_menu_request>()},
        {"save-config", dev_request_make<zt681_save_config_request>()},
    };
    for (const simple &s : simples) {
        if (verb != s.word || count != 1) continue;
        drvprobe_request_set(request, s.made);
        request->records = rec;
        return 0;
    }
    if (verb == "set-clock" && count == 2) {
        if (strcmp(words[1], "now") == 0) {
            rec->time = uint32_t(time(nullptr));
        } else if (number(1, 0, 0xFFFFFFFELL, &a)) {
            rec->time = uint32_t(a);
        } else {
            return SYS_ERROR_INVALID_PARAMETER;
        }
        drvprobe_request_set(request, dev_request_make<zt681_clock_set_request>(&rec->time));
    } else if ((verb == "reading" || verb == "alarm" || verb == "mode") && count == 2) {
        if (!number(1, 0, 15, &a)) return SYS_ERROR_INVALID_PARAMETER;
        rec->byte_in = uint8_t(a);
        drvprobe_request_set(
            request,
            verb == "reading" ? dev_request_make<zt681_reading_request>(&rec->byte_in, &rec->reading)
            : verb == "alarm" ? dev_request_make<zt681_alarm_get_request>(&rec->byte_in, &rec->alarm)
                              : dev_request_make<zt681_mode_get_request>(&rec->byte_in, &rec->mode));
    } else if (verb == "record" && count == 2) {
        if (!number(1, 0, ZT681_RECORDS - 1, &a)) return SYS_ERROR_INVALID_PARAMETER;
        rec->number = uint16_t(a);
        drvprobe_request_set(request,
                             dev_request_make<zt681_record_request>(&rec->number, &rec->record));
    } else if (verb == "set-alarm" && (count == 4 || count == 6)) {
        if (!number(1, 0, 15, &a) || !number(2, 0, 6, &b) || !number(3, -32768, 32767, &c))
            return SYS_ERROR_INVALID_PARAMETER;
        if (count == 6 && (!number(4, 0, 4, &d) || !number(5, -32768, 32767, &e)))
            return SYS_ERROR_INVALID_PARAMETER;
        rec->alarm = zt681_alarm_t{uint8_t(a), uint8_t(b), uint8_t(d), int16_t(c), int16_t(e), 0};
        drvprobe_request_set(request, dev_request_make<zt681_alarm_set_request>(&rec->alarm));
    } else if (verb == "set-mode" && count == 3 && strlen(words[2]) == 1 && strchr("SRA", words[2][0])) {
        if (!number(1, 0, 15, &a)) return SYS_ERROR_INVALID_PARAMETER;
        rec->mode = zt681_mode_t{uint8_t(a), uint8_t(strchr("SRA", words[2][0]) - "SRA")};
        drvprobe_request_set(request, dev_request_make<zt681_mode_set_request>(&rec->mode));
    } else if (verb == "set-period" && count == 2) {
        if (!number(1, 1, 120, &a)) return SYS_ERROR_INVALID_PARAMETER;
        rec->byte_in = uint8_t(a);
        drvprobe_request_set(request, dev_request_make<zt681_period_set_request>(&rec->byte_in));
    } else if ((verb == "alarm-flag" || verb == "record-flag" || verb == "alarm-output") &&
               count <= 2) {
        const bool set = count == 2;
        if (set && !number(1, 0, verb == "alarm-output" ? 9 : 1, &a))
            return SYS_ERROR_INVALID_PARAMETER;
        rec->byte_in = uint8_t(a);
        const uint8_t *in = &rec->byte_in;
        uint8_t *out = &rec->byte_out;
        if (verb == "alarm-flag")
            drvprobe_request_set(request, set ? dev_request_make<zt681_alarm_flag_set_request>(in)
                                              : dev_request_make<zt681_alarm_flag_get_request>(out));
        if (verb == "record-flag")
            drvprobe_request_set(request, set ? dev_request_make<zt681_record_flag_set_request>(in)
                                              : dev_request_make<zt681_record_flag_get_request>(out));
        if (verb == "alarm-output")
            drvprobe_request_set(request, set ? dev_request_make<zt681_alarm_out_set_request>(in)
                                              : dev_request_make<zt681_alarm_out_get_request>(out));
    } else {
        if (error->empty()) *error = "unknown request or wrong words: \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->records = rec;
    return 0;
}

// The alarm output needs an identified recorder: identify first.
int probe_zt681_prepare(void *context, drvprobe_request_t *request) {
    if (request->code != ZT681_REQ_ALARM_OUT_GET && request->code != ZT681_REQ_ALARM_OUT_SET) return 0;
    zt681_ident_t id{};
    return dev_request_run<zt681_ident_request>(dev_zt681_driver, context, &id);
}

void print_status(const zt681_input_status_t &s, FILE *out) {
    fprintf(out, "%s%s%s%s", s.valid ? "valid" : "not valid", s.flag_b4 ? " b4" : "",
            s.flag_b3 ? " b3" : "", s.flag_b2 ? " b2" : "");
}

void probe_zt681_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt681_records *>(request->records.get());
    const char kinds[] = " TtHhPp";
    switch (request->code) {
    case ZT681_REQ_IDENT: {
        const zt681_ident_t &id = rec->ident;
        fprintf(out, "firmware %u.%02u", unsigned(id.fw_major), unsigned(id.fw_minor));
        if (id.fw_sub != 255) fprintf(out, ".%u", unsigned(id.fw_sub));
        fprintf(out, ", %u inputs with sensors:", unsigned(id.input_count));
        for (unsigned i = 0; i < id.input_count; i++) fprintf(out, " %u", unsigned(id.input_kinds[i]));
        if (id.has_extra) fprintf(out, ", extra %u", unsigned(id.extra));
        fprintf(out, "\n");
        return;
    }
    case ZT681_REQ_CLOCK_GET: {
        char text[32];
        const time_t t = time_t(rec->time);
        struct tm tm {};
        gmtime_r(&t, &tm);
        strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &tm);
        fprintf(out, "%s (%u)\n", text, unsigned(rec->time));
        return;
    }
    case ZT681_REQ_POSITION: fprintf(out, "next record %u\n", unsigned(rec->position)); return;
    case ZT681_REQ_FILL:
        fprintf(out, "%u %% full, next record %u\n", unsigned(rec->fill.percent), unsigned(rec->fill.position));
        return;
    case ZT681_REQ_STATUS:
        for (unsigned i = 0; i < ZT681_INPUTS; i++) {
            fprintf(out, "input %u: ", i);
            print_status(rec->status[i], out);
            fprintf(out, "\n");
        }
        return;
    case ZT681_REQ_PERIOD_GET:
    case ZT681_REQ_ALARM_FLAG_GET:
    case ZT681_REQ_RECORD_FLAG_GET:
    case ZT681_REQ_ALARM_OUT_GET: fprintf(out, "%u\n", unsigned(rec->byte_out)); return;
    case ZT681_REQ_READING: {
        const zt681_reading_t &r = rec->reading;
        fprintf(out, "input %u sensor %u (", unsigned(r.input), unsigned(r.serial));
        print_status(r.status, out);
        if (r.kind == 1) {
            fprintf(out, "): value %d\n", int(r.value));
        } else {
            fprintf(out, "): humidity %u.%u %%, temperature %.1f, dew point %.1f\n", r.humidity / 10u,
                    r.humidity % 10u, r.temperature / 10.0, r.dew_point / 10.0);
        }
        return;
    }
    case ZT681_REQ_ALARM_GET: {
        const zt681_alarm_t &a = rec->alarm;
        fprintf(out, "input %u: '%c' %d, '%c' %d\n", unsigned(a.input), kinds[a.kind1 % 7], int(a.value1),
                kinds[a.kind2 % 7], int(a.value2));
        return;
    }
    case ZT681_REQ_MODE_GET: fprintf(out, "input %u: %c\n", unsigned(rec->mode.input), "SRA"[rec->mode.mode % 3]); return;
    case ZT681_REQ_RECORD: {
        const zt681_log_record_t &r = rec->record;
        fprintf(out, "record %u: %s, time %u\n", unsigned(r.number), r.valid ? "valid" : "not valid",
                unsigned(r.time));
        for (unsigned j = 0; j < ZT681_INPUTS; j++) {
            const zt681_log_entry_t &e = r.entries[j];
            if (!e.valid) continue;
            if (e.kind == 1) {
                fprintf(out, "  input %u sensor %u: %u %u\n", j, unsigned(e.serial), unsigned(e.value1), unsigned(e.value2));
            } else {
                fprintf(out, "  input %u sensor %u: humidity %u %u, temperature %d %d\n", j, unsigned(e.serial),
                        unsigned(e.humidity1), unsigned(e.humidity2), int(e.temperature1), int(e.temperature2));
            }
        }
        return;
    }
    default: fprintf(out, "done\n"); return;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt681 = {
    .name = "zt681",
    .driver = &dev_zt681_driver,
    .usage = k_probe_zt681_usage,
    .parse = probe_zt681_parse,
    .prepare = probe_zt681_prepare,
    .print = probe_zt681_print,
};
