// drvprobe's panel requests: identification, clock, status, values, pressure, logging memory
// and the settings reads, shared by the ZT645 and ZT647 rows.
#include "common/sys/error.h"
#include "probe_panel.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// The request words; the code is found in the model's table by the operation.
struct probe_panel_verb {
    const char *word;
    panel_op op;
};

const probe_panel_verb k_probe_panel_verbs[] = {
    {"info", panel_op::info},
    {"clock", panel_op::clock_get},
    {"status1", panel_op::status1},
    {"values1", panel_op::values1},
    {"status2", panel_op::status2},
    {"values2", panel_op::values2},
    {"pressure", panel_op::pressure},
    {"log_settings", panel_op::log_settings_get},
    {"default_pressure", panel_op::pressure_default_get},
    {"settings", panel_op::settings_get},
    {"alarms", panel_op::alarm_get},
    {"alarms2", panel_op::alarm2_get},
    {"display", panel_op::display_get},
    {"r0238", panel_op::r0238_get},
    {"r0244", panel_op::r0244_get},
    {"r0234", panel_op::r0234_get},
    {"mode", panel_op::mode_get},
};

struct probe_panel_records {
    const panel_model_t *model = nullptr;
    panel_op op = panel_op::none;
    uint8_t local_time = 1; // as a device's "time_utc" by default
    uint32_t time = 0;
    panel_ident_t ident{};
    panel_status_t status{};
    panel_values_t values{};
    panel_pressure_t pressure{};
    panel_log_settings_t log_settings{};
    panel_log_read_t log_read{};
    panel_log_list_t log_list{};
    zt643v3_log_t log643{};
    uint32_t default_pressure = 0;
    panel_settings_t settings{};
    panel_alarm_settings_t alarms{};
    panel_alarm2_settings_t alarms2{};
    panel_display_settings_t display{};
    panel_register_0238_t r0238{};
    panel_register_0244_t r0244{};
    uint8_t byte = 0;

    ~probe_panel_records() {
        free(log_list.records);
        free(log643.records);
    }
};

uint32_t probe_panel_code(const panel_model_t *model, panel_op op) {
    return panel_op_code(model, op);
}

// A record of the request with the size of its type.
template <class T> void probe_panel_put(void *&param, uint32_t &size, T *record) {
    param = record;
    size = uint32_t(sizeof(T));
}

// A logged value, or "-" when the panel marked it invalid.
std::string probe_panel_value(bool invalid, double value, int decimals) {
    if (invalid) return "-";
    char text[32];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string probe_panel_time(uint32_t t) {
    if (t == 0) return "not set";
    const time_t tt = time_t(t);
    struct tm utc {};
    gmtime_r(&tt, &utc);
    char text[48];
    strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    return text;
}

} // namespace

const char k_probe_panel_usage[] =
    "  open words (first): local_time=0|1 (1, the default as for a device: the panel keeps\n"
    "    local standard time; 0: UTC)\n"
    "  info | clock | status1 | status2 | values1 | values2 | pressure\n"
    "  set_clock=SECONDS (since 1970; \"now\" for the server's clock)\n"
    "  log_settings | log window=PAGE | log sweep=PAGE[,COUNT]  (reads info first)\n"
    "  settings | alarms | alarms2 | display | default_pressure | r0238 | r0244 | r0234 | mode\n";

const char k_probe_zt643v3_usage[] =
    "  open words (first): local_time=0|1 (1, the default as for a device: the panel keeps\n"
    "    local standard time; 0: UTC)\n"
    "  (path: inet:HOST adds the panel's port 51; usb:N opens the panel's cable N)\n"
    "  info | clock | status1 | values1 | set_clock=SECONDS|now\n"
    "  log_settings | log window=PAGE | log sweep=PAGE[,COUNT]  (reads info first)\n";

int probe_panel_parse(const panel_model_t *model, int count, char **words,
                      drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_panel_records>();
    rec->model = model;
    int i = 0;
    for (; i < count && strncmp(words[i], "local_time=", 11) == 0; i++) {
        int64_t v = 0;
        if (!drvprobe_number(words[i] + 11, 0, 1, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->local_time = uint8_t(v);
    }
    if (i >= count) {
        *error = "a request expected after the open words";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const std::string verb = words[i];
    const int rest = count - i - 1;
    if (verb == "log" && rest == 1) {
        const char *w = words[i + 1];
        const bool sweep = strncmp(w, "sweep=", 6) == 0;
        if (!sweep && strncmp(w, "window=", 7) != 0) {
            *error = "log window=PAGE or log sweep=PAGE[,COUNT]";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        std::string page = w + (sweep ? 6 : 7);
        std::string pages = "0";
        const size_t comma = page.find(',');
        if (comma != std::string::npos) {
            pages = page.substr(comma + 1);
            page.resize(comma);
        }
        int64_t start = 0, n = 0;
        if (!drvprobe_number(page.c_str(), 0, 255, &start, error))
            return SYS_ERROR_INVALID_PARAMETER;
        if (!drvprobe_number(pages.c_str(), 0, 256, &n, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->log_read = {uint8_t(sweep ? 1 : 0), 1, uint16_t(start), uint16_t(n)};
        rec->op = panel_op::log_read;
        probe_panel_put(request->param1, request->size1, &rec->log_read);
        if (model->log == panel_log_variant::zt643v3) {
            probe_panel_put(request->param2, request->size2, &rec->log643);
        } else {
            probe_panel_put(request->param2, request->size2, &rec->log_list);
        }
    } else if (verb.rfind("set_clock=", 0) == 0 && rest == 0) {
        const std::string value = verb.substr(10);
        int64_t t = 0;
        if (value == "now") {
            t = int64_t(::time(nullptr));
        } else if (!drvprobe_number(value.c_str(), 946684800, 4294967294LL, &t, error)) {
            return SYS_ERROR_INVALID_PARAMETER;
        }
        rec->time = uint32_t(t);
        rec->op = panel_op::clock_set;
        probe_panel_put(request->param1, request->size1, &rec->time);
    } else if (rest == 0) {
        for (const probe_panel_verb &v : k_probe_panel_verbs) {
            if (verb == v.word) rec->op = v.op;
        }
        switch (rec->op) {
        case panel_op::info:
            probe_panel_put(request->param2, request->size2, &rec->ident);
            break;
        case panel_op::clock_get:
            probe_panel_put(request->param2, request->size2, &rec->time);
            break;
        case panel_op::status1:
        case panel_op::status2:
            probe_panel_put(request->param2, request->size2, &rec->status);
            break;
        case panel_op::values1:
        case panel_op::values2:
            probe_panel_put(request->param1, request->size1, &rec->status);
            probe_panel_put(request->param2, request->size2, &rec->values);
            break;
        case panel_op::pressure:
            probe_panel_put(request->param2, request->size2, &rec->pressure);
            break;
        case panel_op::log_settings_get:
            probe_panel_put(request->param2, request->size2, &rec->log_settings);
            break;
        case panel_op::pressure_default_get:
            probe_panel_put(request->param2, request->size2, &rec->default_pressure);
            break;
        case panel_op::settings_get:
            probe_panel_put(request->param2, request->size2, &rec->settings);
            break;
        case panel_op::alarm_get:
            probe_panel_put(request->param2, request->size2, &rec->alarms);
            break;
        case panel_op::alarm2_get:
            probe_panel_put(request->param2, request->size2, &rec->alarms2);
            break;
        case panel_op::display_get:
            probe_panel_put(request->param2, request->size2, &rec->display);
            break;
        case panel_op::r0238_get:
            probe_panel_put(request->param2, request->size2, &rec->r0238);
            break;
        case panel_op::r0244_get:
            probe_panel_put(request->param2, request->size2, &rec->r0244);
            break;
        case panel_op::r0234_get:
        case panel_op::mode_get:
            probe_panel_put(request->param2, request->size2, &rec->byte);
            break;
        default:
            *error = "unknown request \"" + verb + "\"";
            return SYS_ERROR_INVALID_PARAMETER;
        }
    } else {
        *error = "one request expected after the open words";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->code = probe_panel_code(model, rec->op);
    if (request->code == 0) {
        *error = "\"" + verb + "\" is not a request of this panel";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->records = rec;
    return 0;
}

int probe_panel_prepare(void *context, drvprobe_request_t *request) {
    auto *rec = static_cast<probe_panel_records *>(request->records.get());
    auto *ctx = static_cast<panel_ctx_t *>(context);
    ctx->local_time = rec->local_time;
    dev_driver_request_t first{};
    // Values are read as their interface's status says; the logging memory and the firmware
    // gates of the settings need the identification and the page count.
    if (rec->op == panel_op::values1 || rec->op == panel_op::values2) {
        first.code = probe_panel_code(rec->model, rec->op == panel_op::values1 ? panel_op::status1
                                                                               : panel_op::status2);
        probe_panel_put(first.param2, first.size2, &rec->status);
        return panel_call(ctx, &first);
    }
    if (rec->op == panel_op::log_read || rec->op == panel_op::settings_get ||
        rec->op == panel_op::r0244_get) {
        first.code = probe_panel_code(rec->model, panel_op::info);
        probe_panel_put(first.param2, first.size2, &rec->ident);
        return panel_call(ctx, &first);
    }
    return 0;
}

void probe_panel_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_panel_records *>(request->records.get());
    switch (rec->op) {
    case panel_op::info: {
        const panel_ident_t &i = rec->ident;
        fprintf(out, "firmware %u.%02u model 0x%02X option %u config 0x%04X\n",
                unsigned(i.firmware / 100), unsigned(i.firmware % 100), unsigned(i.model),
                unsigned(i.option), unsigned(i.config));
        fprintf(out, "flags A-E %u%u%u%u%u interface 2 %u\n", unsigned(i.flag_a),
                unsigned(i.flag_b), unsigned(i.flag_c), unsigned(i.flag_d), unsigned(i.flag_e),
                unsigned(i.interface2));
        if (rec->model->zt647) fprintf(out, "name \"%s\"\n", i.name);
        break;
    }
    case panel_op::clock_get:
        fprintf(out, "%u (%s)\n", unsigned(rec->time), probe_panel_time(rec->time).c_str());
        break;
    case panel_op::status1:
    case panel_op::status2: {
        const panel_status_t &s = rec->status;
        fprintf(out, "absent %u/%u module %u made %02u/%u kind %u\n", unsigned(s.i1_absent),
                unsigned(s.i2_absent), unsigned(s.module), unsigned(s.month), unsigned(s.year),
                unsigned(s.kind));
        fprintf(out, "present T1 %u T2 %u RH %u DP %u fifth %u\n", unsigned(s.t1_present),
                unsigned(s.t2_present), unsigned(s.rh_present), unsigned(s.dp_present),
                unsigned(s.fifth_present));
        break;
    }
    case panel_op::values1:
    case panel_op::values2: {
        const panel_values_t &v = rec->values;
        fprintf(out, "T1 %.2f T2 %.2f RH %.1f DP %.1f fifth %u%s\n", v.t1 / 100.0, v.t2 / 100.0,
                v.rh / 10.0, v.dp / 10.0, unsigned(v.fifth), v.hundredths ? " (hundredths)" : "");
        fprintf(out, "errors T1 %u T2 %u RH %u DP %u fifth %u\n", unsigned(v.t1_error),
                unsigned(v.t2_error), unsigned(v.rh_error), unsigned(v.dp_error),
                unsigned(v.fifth_error));
        break;
    }
    case panel_op::pressure:
        fprintf(out, "%.1f hPa absent %u error %u flag %u\n", rec->pressure.pressure / 10.0,
                unsigned(rec->pressure.absent), unsigned(rec->pressure.error),
                unsigned(rec->pressure.flag));
        break;
    case panel_op::log_settings_get:
        fprintf(out, "pages %u interval %u min word3 0x%04X\n", unsigned(rec->log_settings.pages),
                unsigned(rec->log_settings.interval), unsigned(rec->log_settings.word3));
        break;
    case panel_op::log_read: {
        if (rec->model->log == panel_log_variant::zt643v3) {
            fprintf(out, "%u records, next page %u\n", unsigned(rec->log643.count),
                    unsigned(rec->log_read.start_page));
            for (uint32_t k = 0; k < rec->log643.count; k++) {
                const zt643v3_log_record_t &r = rec->log643.records[k];
                fprintf(out, "  %s", probe_panel_time(r.time).c_str());
                if (r.v1_present) fprintf(out, " T %s", probe_panel_value(r.v1_error, r.v1 / 100.0, 2).c_str());
                if (r.v2_present) fprintf(out, " RH %s", probe_panel_value(r.v2_error, r.v2 / 10.0, 1).c_str());
                fprintf(out, "\n");
            }
            break;
        }
        fprintf(out, "%u records, next page %u\n", unsigned(rec->log_list.count),
                unsigned(rec->model->zt647 ? rec->log_read.start_page : rec->log_list.next_page));
        for (uint32_t k = 0; k < rec->log_list.count; k++) {
            const panel_log_record_t &r = rec->log_list.records[k];
            fprintf(out, "  %s", probe_panel_time(r.time).c_str());
            if (r.t1_logged) fprintf(out, " T1 %s", probe_panel_value(r.t1_invalid, r.t1 / 100.0, 2).c_str());
            if (r.t2_logged) fprintf(out, " T2 %s", probe_panel_value(r.t2_invalid, r.t2 / 100.0, 2).c_str());
            if (r.p_logged) fprintf(out, " P %s", probe_panel_value(r.p_invalid, r.p / 10.0, 1).c_str());
            if (r.rh_logged) fprintf(out, " RH %s", probe_panel_value(r.rh_invalid, r.rh / 10.0, 1).c_str());
            fprintf(out, "\n");
        }
        break;
    }
    case panel_op::pressure_default_get:
        fprintf(out, "%u hPa\n", unsigned(rec->default_pressure));
        break;
    case panel_op::settings_get: {
        const panel_settings_t &s = rec->settings;
        fprintf(out, "flags %u %u three-state %u %u %u extra %u texts %u\n",
                unsigned(s.a.flag0), unsigned(s.a.flag1), unsigned(s.a.three_state),
                unsigned(s.a.flag6), unsigned(s.a.flag7), unsigned(s.a.extra),
                unsigned(s.a.texts_present));
        fprintf(out, "values %s word %u\n", drvprobe_hex(s.values, 4).c_str(),
                unsigned(s.value_word));
        for (uint32_t k = 0; k < rec->model->short_texts; k++) {
            fprintf(out, "short %u \"%s\"\n", unsigned(k), s.short_texts[k]);
        }
        fprintf(out, "text0 \"%s\"\ntext1 \"%s\"\nname \"%s\"\n", s.text0, s.text1, s.text2);
        break;
    }
    case panel_op::alarm_get:
        for (int k = 0; k < 12; k++) {
            fprintf(out, "threshold %d: %d\n", k < 8 ? k : 64 + k - 8, int(rec->alarms.thresholds[k]));
        }
        fprintf(out, "flags %s word %u\n", drvprobe_hex(rec->alarms.flags, 8).c_str(),
                unsigned(rec->alarms.word));
        break;
    case panel_op::alarm2_get:
        for (int k = 0; k < 8; k++) fprintf(out, "value %d: %d\n", k, int(rec->alarms2.values[k]));
        fprintf(out, "flags %s word %u\n", drvprobe_hex(rec->alarms2.flags, 8).c_str(),
                unsigned(rec->alarms2.word));
        break;
    case panel_op::display_get:
        fprintf(out, "bits 7,1,3,0,2: %s\n",
                drvprobe_hex(reinterpret_cast<const uint8_t *>(&rec->display), 5).c_str());
        break;
    case panel_op::r0238_get:
        fprintf(out, "a %u b %u c %u d %u\n", unsigned(rec->r0238.a), unsigned(rec->r0238.b),
                unsigned(rec->r0238.c), unsigned(rec->r0238.d));
        break;
    case panel_op::r0244_get:
        fprintf(out, "bit0 %u bit3 %u bits1-2 %u bits4-5 %u bits6-7 %u\nextension %s\n",
                unsigned(rec->r0244.bit0), unsigned(rec->r0244.bit3), unsigned(rec->r0244.bits12),
                unsigned(rec->r0244.bits45), unsigned(rec->r0244.bits67),
                drvprobe_hex(rec->r0244.extension, 48).c_str());
        break;
    case panel_op::r0234_get:
    case panel_op::mode_get:
        fprintf(out, "%u\n", unsigned(rec->byte));
        break;
    default:
        fprintf(out, "done\n");
        break;
    }
}
