// drvprobe's ZT420 row: one request of the ZT420 module driver.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "probe_ztmod.h"
#include "ztmod/zt420.h"

namespace {

struct probe_zt420_records {
    int64_t unit = 1;
    zt420_ident_t ident{};
    uint8_t index = 0;
    zt420_input_t input{};
    uint32_t clock = 0;
    zt420_log_state_t log{};
    uint8_t outputs[4] = {};
    uint8_t states[8][56] = {};
    zt420_log_request_t log_request{};
    zt420_log_t log_records{};
    zt420_image_t memory{};
    zt420_types_t types{};
    int type_input = -1; // set-type: the input (0-based) and its module type code
    uint8_t type_code = 0;
    uint16_t log_value = 0;
    zt420_log_config_t log_config{};
    int64_t logging[2] = {-1, -1}; // set-logging: interval, switch
    std::string keys;
    uint8_t output_cmd[2] = {};
    std::unique_ptr<zt420_alarms_t> alarms = std::make_unique<zt420_alarms_t>();
    // set-alarm: the input and entry (0-based) and the entry's new values, put into the tables
    // read first.
    int alarm_input = -1, entry = -1;
    float a = 0, b = 0;
    int16_t cdef[4] = {};
    uint8_t flags[6] = {};
    ~probe_zt420_records() {
        delete[] log_records.records;
        delete[] memory.image;
    }
};

// A float word ("12.5"); false with *error set.
bool probe_zt420_float(const char *word, float *out, std::string *error) {
    char *end = nullptr;
    const double v = strtod(word, &end);
    if (end == word || *end != '\0' || !(v > -1e30 && v < 1e30)) {
        *error = std::string("\"") + word + "\" is no number";
        return false;
    }
    *out = float(v);
    return true;
}

const char k_probe_zt420_usage[] =
    "  open words (first): unit=N (Modbus unit, 1 by default)\n"
    "  identify        the identification\n"
    "  input N         input N (1..8) as a K480 reading\n"
    "  alarm-states    the alarm states of the inputs\n"
    "  clock | set-clock UNIX-TIME\n"
    "  log-state       logging interval and whether it runs\n"
    "  outputs | set-outputs MODE1 VALUE1 MODE2 VALUE2\n"
    "  log FIRST COUNT the log memory's records (pages FIRST.., COUNT pages, 0: all)\n"
    "  memory          the whole memory: every log page, the alarm and logging registers\n"
    "  alarms          the alarm tables\n"
    "  set-alarm INPUT ENTRY A B C D E F FLAGS   one alarm entry (input 1..8, entry 1..8;\n"
    "                  FLAGS six 0/1 for bits 7 5 4 2 1 0), the other entries as read\n"
    "  types | set-type INPUT CODE   the input types; one input's type code 0..8 (8 two-state)\n"
    "  log-value | log-config\n"
    "  set-logging MINUTES ON        logging interval and switch (the inputs' settings as read)\n"
    "  command KEYS_DIR              the module command (the family's sequence in KEYS_DIR)\n"
    "  output-off | output-cmd A B   output command word 0x0200, or A x 8 + B\n";

int probe_zt420_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt420_records>();
    std::string verb;
    int i = 0;
    if (probe_ztmod_open_words(count, words, &rec->unit, &verb, &i, error) != 0)
        return SYS_ERROR_INVALID_PARAMETER;
    const int left = count - i;
    int64_t v = 0;
    if (verb == "identify" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt420_identify_request>(&rec->ident));
    } else if (verb == "input" && left == 1) {
        if (!drvprobe_number(words[i], 1, 8, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->index = uint8_t(v - 1);
        drvprobe_request_set(request,
                             dev_request_make<zt420_input_request>(&rec->index, &rec->input));
    } else if (verb == "alarm-states" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt420_alarm_states_request>(&rec->states));
    } else if (verb == "clock" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt420_get_clock_request>(&rec->clock));
    } else if (verb == "set-clock" && left == 1) {
        if (!drvprobe_number(words[i], ZT420_CLOCK_EPOCH, 0xFFFFFFFFll, &v, error))
            return SYS_ERROR_INVALID_PARAMETER;
        rec->clock = uint32_t(v);
        drvprobe_request_set(request, dev_request_make<zt420_set_clock_request>(&rec->clock));
    } else if (verb == "log-state" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt420_log_state_request>(&rec->log));
    } else if (verb == "outputs" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt420_get_outputs_request>(&rec->outputs));
    } else if (verb == "set-outputs" && left == 4) {
        for (int k = 0; k < 4; k++) {
            if (!drvprobe_number(words[i + k], 0, 255, &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            rec->outputs[k] = uint8_t(v);
        }
        drvprobe_request_set(request, dev_request_make<zt420_set_outputs_request>(&rec->outputs));
    } else if (verb == "log" && left == 2) {
        if (!drvprobe_number(words[i], 0, 123, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->log_request.first = uint16_t(v);
        if (!drvprobe_number(words[i + 1], 0, 124, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->log_request.count = uint16_t(v);
        drvprobe_request_set(
            request, dev_request_make<zt420_log_request>(&rec->log_request, &rec->log_records));
    } else if (verb == "memory" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt420_image_request>(&rec->memory));
    } else if (verb == "alarms" && left == 0) {
        drvprobe_request_set(request,
                             dev_request_make<zt420_get_alarms_request>(rec->alarms.get()));
    } else if (verb == "set-alarm" && left == 9) {
        int64_t n = 0, e = 0;
        if (!drvprobe_number(words[i], 1, ZT420_INPUTS, &n, error) ||
            !drvprobe_number(words[i + 1], 1, 8, &e, error) ||
            !probe_zt420_float(words[i + 2], &rec->a, error) ||
            !probe_zt420_float(words[i + 3], &rec->b, error))
            return SYS_ERROR_INVALID_PARAMETER;
        for (int k = 0; k < 4; k++) {
            if (!drvprobe_number(words[i + 4 + k], -32768, 32767, &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            rec->cdef[k] = int16_t(v);
        }
        const char *f = words[i + 8];
        if (strlen(f) != 6 || strspn(f, "01") != 6) {
            *error = "FLAGS: six characters 0 or 1 expected";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        for (int k = 0; k < 6; k++)
            rec->flags[k] = uint8_t(f[k] - '0');
        rec->alarm_input = int(n - 1);
        rec->entry = int(e - 1);
        drvprobe_request_set(request,
                             dev_request_make<zt420_set_alarms_request>(rec->alarms.get()));
    } else if (verb == "types" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt420_get_types_request>(&rec->types));
    } else if (verb == "set-type" && left == 2) {
        int64_t n = 0, code = 0;
        if (!drvprobe_number(words[i], 1, ZT420_INPUTS, &n, error) ||
            !drvprobe_number(words[i + 1], 0, 8, &code, error))
            return SYS_ERROR_INVALID_PARAMETER;
        rec->type_input = int(n - 1);
        rec->type_code = uint8_t(code);
        drvprobe_request_set(request, dev_request_make<zt420_set_types_request>(&rec->types));
    } else if (verb == "log-value" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt420_log_value_request>(&rec->log_value));
    } else if (verb == "log-config" && left == 0) {
        drvprobe_request_set(request,
                             dev_request_make<zt420_get_log_config_request>(&rec->log_config));
    } else if (verb == "set-logging" && left == 2) {
        if (!drvprobe_number(words[i], 0, 1440, &rec->logging[0], error) ||
            !drvprobe_number(words[i + 1], 0, 1, &rec->logging[1], error))
            return SYS_ERROR_INVALID_PARAMETER;
        drvprobe_request_set(request,
                             dev_request_make<zt420_set_log_config_request>(&rec->log_config));
    } else if (verb == "command" && left == 1) {
        rec->keys = words[i];
        drvprobe_request_set(request, dev_request_make<zt420_command_request>(dev_bytes<const char>{
                                          rec->keys.c_str(), uint32_t(rec->keys.size() + 1)}));
    } else if (verb == "output-off" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt420_output_off_request>());
    } else if (verb == "output-cmd" && left == 2) {
        for (int k = 0; k < 2; k++) {
            if (!drvprobe_number(words[i + k], 0, 255, &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            rec->output_cmd[k] = uint8_t(v);
        }
        drvprobe_request_set(request, dev_request_make<zt420_output_cmd_request>(&rec->output_cmd));
    } else {
        return probe_ztmod_unknown(verb, error);
    }
    probe_ztmod_finish(request, rec->unit, rec);
    return 0;
}

// The module's type codes as the types record holds them: kind, two-state, variant.
const uint8_t k_probe_zt420_types[9][3] = {{0, 0, 0},  {6, 0, 0},  {10, 0, 0},
                                           {11, 0, 0}, {11, 0, 1}, {12, 0, 0},
                                           {7, 0, 0},  {9, 0, 0},  {0, 1, 0}};

// The writes of one part of a table read the table first.
int probe_zt420_prepare(void *context, drvprobe_request_t *request) {
    auto *rec = static_cast<probe_zt420_records *>(request->records.get());
    if (request->code == ZT420_REQ_SET_TYPES) {
        const int rc =
            dev_request_run<zt420_get_types_request>(dev_zt420_driver, context, &rec->types);
        if (rc != 0) return rc;
        const uint8_t *t = k_probe_zt420_types[rec->type_code];
        rec->types.kinds[rec->type_input] = t[0];
        rec->types.two_state[rec->type_input] = t[1];
        rec->types.variant[rec->type_input] = t[2];
        return 0;
    }
    if (request->code == ZT420_REQ_SET_LOG_CONFIG) {
        const int rc = dev_request_run<zt420_get_log_config_request>(dev_zt420_driver, context,
                                                                     &rec->log_config);
        if (rc != 0) return rc;
        rec->log_config.interval = uint16_t(rec->logging[0]);
        rec->log_config.on = uint8_t(rec->logging[1]);
        return 0;
    }
    if (request->code != ZT420_REQ_SET_ALARMS || rec->entry < 0) return 0;
    const int rc =
        dev_request_run<zt420_get_alarms_request>(dev_zt420_driver, context, rec->alarms.get());
    if (rc != 0) return rc;
    zt420_alarm_table_t &t = rec->alarms->inputs[rec->alarm_input];
    const int e = rec->entry;
    t.a[e] = rec->a, t.b[e] = rec->b;
    t.c[e] = rec->cdef[0], t.d[e] = rec->cdef[1], t.e[e] = rec->cdef[2], t.f[e] = rec->cdef[3];
    for (int k = 0; k < 6; k++)
        t.flags[k][e] = rec->flags[k];
    return 0;
}

void probe_zt420_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt420_records *>(request->records.get());
    switch (request->code) {
    case ZT420_REQ_IDENTIFY:
        fprintf(out, "model %04X version %u.%u\n", unsigned(rec->ident.model),
                unsigned(rec->ident.version_high), unsigned(rec->ident.version_low));
        break;
    case ZT420_REQ_INPUT:
        fprintf(out, "state %u K480 kind %u serial %u%s\n", unsigned(rec->input.state),
                unsigned(rec->input.reading.kind), unsigned(rec->input.reading.serial),
                rec->input.two_state ? " two-state" : "");
        break;
    case ZT420_REQ_ALARM_STATES:
        for (unsigned i = 0; i < 8; i++) {
            fprintf(out, "  input %u", i + 1);
            for (unsigned k = 0; k < 56; k++) fputc(rec->states[i][k] ? '1' : '0', out);
            fputc('\n', out);
        }
        break;
    case ZT420_REQ_GET_CLOCK: fprintf(out, "%u\n", unsigned(rec->clock)); break;
    case ZT420_REQ_LOG_STATE:
        fprintf(out, "interval %u min, %s\n", unsigned(rec->log.interval),
                rec->log.running ? "running" : "stopped");
        break;
    case ZT420_REQ_GET_OUTPUTS:
        fprintf(out, "output 1 mode %u value %u, output 2 mode %u value %u\n",
                unsigned(rec->outputs[0]), unsigned(rec->outputs[1]), unsigned(rec->outputs[2]),
                unsigned(rec->outputs[3]));
        break;
    case ZT420_REQ_LOG:
        for (uint32_t i = 0; i < rec->log_records.count; i++) {
            const zt420_log_record_t &r = rec->log_records.records[i];
            fprintf(out, "%u", unsigned(r.time));
            for (int k = 0; k < 8; k++)
                if (r.inputs[k].kind != 0) fprintf(out, " in%d=%d", k + 1, int(r.inputs[k].values[0][0]));
            fputc('\n', out);
        }
        break;
    case ZT420_REQ_IMAGE: {
        unsigned used = 0;
        for (unsigned p = 0; p < ZT420_LOG_PAGES; p++) {
            const uint8_t first = rec->memory.image[size_t(p) * ZT420_LOG_PAGE];
            used += first == 1 || first == 2;
        }
        fprintf(out, "log pages in use %u of %u, alarm switch %u, logging interval %u min\n", used,
                unsigned(ZT420_LOG_PAGES), unsigned(rec->memory.alarm_switch & 1),
                unsigned(rec->memory.logging[0]));
        break;
    }
    case ZT420_REQ_GET_ALARMS:
        fprintf(out, "alarms %s\n", rec->alarms->on ? "on" : "off");
        for (unsigned i = 0; i < ZT420_INPUTS; i++)
            for (unsigned e = 0; e < 8; e++) {
                const zt420_alarm_table_t &t = rec->alarms->inputs[i];
                fprintf(
                    out, "  input %u entry %u A %g B %g C %d D %d E %d F %d flags %u%u%u%u%u%u\n",
                    i + 1, e + 1, double(t.a[e]), double(t.b[e]), t.c[e], t.d[e], t.e[e], t.f[e],
                    unsigned(t.flags[0][e]), unsigned(t.flags[1][e]), unsigned(t.flags[2][e]),
                    unsigned(t.flags[3][e]), unsigned(t.flags[4][e]), unsigned(t.flags[5][e]));
            }
        break;
    case ZT420_REQ_GET_TYPES:
        for (unsigned i = 0; i < ZT420_INPUTS; i++)
            fprintf(out, "  input %u kind %u%s%s\n", i + 1, unsigned(rec->types.kinds[i]),
                    rec->types.two_state[i] ? " two-state" : "",
                    rec->types.variant[i] ? " variant" : "");
        break;
    case ZT420_REQ_LOG_VALUE:
        fprintf(out, "%u\n", unsigned(rec->log_value));
        break;
    case ZT420_REQ_GET_LOG_CONFIG:
        fprintf(out, "interval %u min, logging %s\n", unsigned(rec->log_config.interval),
                rec->log_config.on ? "on" : "off");
        for (unsigned i = 0; i < ZT420_INPUTS; i++) {
            const zt420_log_input_config_t &x = rec->log_config.inputs[i];
            fprintf(out, "  input %u kind 0x%X modes", i + 1, unsigned(x.kind));
            for (unsigned n = 0; n < 8; n++)
                fprintf(out, " %u%s", unsigned(x.modes[n]), x.enabled[n] ? "+" : "");
            fputc('\n', out);
        }
        break;
    default: fprintf(out, "OK\n"); break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt420 = {
    .name = "zt420",
    .driver = &dev_zt420_driver,
    .usage = k_probe_zt420_usage,
    .parse = probe_zt420_parse,
    .prepare = probe_zt420_prepare,
    .print = probe_zt420_print,
};
