// drvprobe's ZT432 row: one request of the ZT432 I/O module driver. The module is identified
// first (its data format decides the layouts), except for the calibration conversion, which
// makes no exchange. The writes of one input's calibration or scaling, or of one alarm rule,
// read the module's table first and change only that entry.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "probe_ztmod.h"
#include "ztmod/zt432.h"

namespace {

struct probe_zt432_records {
    int64_t unit = 1;
    zt432_ident_t ident{};
    zt432_status_t status{};
    zt432_input_t inputs[ZT432_INPUTS]{};
    uint32_t number = 0;
    zt432_log_record_t log{};
    uint16_t adc[ZT432_INPUTS]{};
    zt432_calibration_t cal[ZT432_INPUTS]{};
    int16_t factors[4]{};
    uint8_t relays[ZT432_RELAYS]{};
    zt432_scaling_t scaling[ZT432_INPUTS]{};
    zt432_alarm_rule_t rules[ZT432_ALARM_RULES]{};
    char names[ZT432_INPUTS][9]{};
    zt432_settings_t settings{};
    uint8_t accepted = 0;
    probe_ztmod_firmware firmware;
    // A one-entry write: the entry (0-based) and its new values, put into the table read first.
    int entry = -1;
    zt432_calibration_t cal_entry{};
    zt432_scaling_t scaling_entry{};
    zt432_alarm_rule_t rule_entry{};
};

#define PROBE_ZT432_FIELD(name, kind, member, count)                                               \
    {                                                                                              \
        name, probe_ztmod_kind::kind, offsetof(zt432_settings_t, member),                          \
            sizeof(zt432_settings_t::member) / (count), count                                      \
    }
const probe_ztmod_field k_probe_zt432_settings[] = {
    PROBE_ZT432_FIELD("text1", text, text1, 1),
    PROBE_ZT432_FIELD("text2", text, text2, 1),
    PROBE_ZT432_FIELD("block4", bytes, block4, 1),
    PROBE_ZT432_FIELD("block2", bytes, block2, 1),
    PROBE_ZT432_FIELD("byte1", u8, byte1, 1),
    PROBE_ZT432_FIELD("byte2", u8, byte2, 1),
    PROBE_ZT432_FIELD("block13", bytes, block13, 1),
    PROBE_ZT432_FIELD("word1", u16, word1, 1),
    PROBE_ZT432_FIELD("text16", text, text16, 1),
    PROBE_ZT432_FIELD("word2", u16, word2, 1),
    PROBE_ZT432_FIELD("names1", texts, names1, ZT432_INPUTS),
    PROBE_ZT432_FIELD("byte3", u8, byte3, 1),
    PROBE_ZT432_FIELD("byte4", u8, byte4, 1),
    PROBE_ZT432_FIELD("names2", texts, names2, ZT432_INPUTS),
    {"words1", probe_ztmod_kind::u32, offsetof(zt432_settings_t, words), 4, 1},
    {"words2", probe_ztmod_kind::u32, offsetof(zt432_settings_t, words) + 4, 4, 1},
    {"words3", probe_ztmod_kind::u32, offsetof(zt432_settings_t, words) + 8, 4, 1},
    {"words4", probe_ztmod_kind::u32, offsetof(zt432_settings_t, words) + 12, 4, 1},
};
#undef PROBE_ZT432_FIELD

const char k_probe_zt432_usage[] =
    "  open words (first): unit=N (Modbus unit, 1 by default)\n"
    "  identify        the identification (data format, firmware)\n"
    "  status          current data and the input readings\n"
    "  inputs          the input readings (function 101)\n"
    "  log N           log record N\n"
    "  f103            user function 103\n"
    "  clock SECONDS   set the module's clock\n"
    "  adc | cal       ADC values, calibration values of the inputs\n"
    "  convert OFFSET CAL_U CAL_I CAL_T   correction factors (no exchange)\n"
    "  relays A B C D  relay states (1 on, 2 off, else untouched)\n"
    "  scaling | rules | names1 | names2\n"
    "  setcal N OFFSET CAL_U CAL_I CAL_T   input N's calibration (the others as read)\n"
    "  setscaling N A B MODE               input N's scaling (the others as read)\n"
    "  setrule N ON INPUT SECOND OUTPUT P1 P2 P3   alarm rule N, inputs from 1, SECOND 0: none\n"
    "  settings NAME=VALUE...  the settings block, fields not named 0: text1, text2, text16,\n"
    "                  byte1..byte4, word1, word2, words1..words4, block4, block2, block13 (hex),\n"
    "                  names1.N, names2.N\n"
    "  firmware FILE KEYS_DIR  upload a block file (the vendor constants in KEYS_DIR)\n";

int probe_zt432_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt432_records>();
    std::string verb;
    int i = 0;
    if (probe_ztmod_open_words(count, words, &rec->unit, &verb, &i, error) != 0)
        return SYS_ERROR_INVALID_PARAMETER;
    const int left = count - i;
    int64_t v = 0;
    if (verb == "identify" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt432_identify_request>(&rec->ident));
    } else if (verb == "status" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt432_status_request>(&rec->status));
    } else if (verb == "inputs" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt432_inputs_request>(&rec->inputs));
    } else if (verb == "log" && left == 1) {
        if (!drvprobe_number(words[i], 0, 0xFFFFFFFFll, &v, error))
            return SYS_ERROR_INVALID_PARAMETER;
        rec->number = uint32_t(v);
        drvprobe_request_set(request, dev_request_make<zt432_log_request>(&rec->number, &rec->log));
    } else if (verb == "f103" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt432_function_103_request>());
    } else if (verb == "clock" && left == 1) {
        if (!drvprobe_number(words[i], 0, 0xFFFFFFFFll, &v, error))
            return SYS_ERROR_INVALID_PARAMETER;
        rec->number = uint32_t(v);
        drvprobe_request_set(request, dev_request_make<zt432_clock_request>(&rec->number));
    } else if (verb == "adc" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt432_adc_request>(&rec->adc));
    } else if (verb == "cal" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt432_get_cal_request>(&rec->cal));
    } else if (verb == "convert" && left == 4) {
        int16_t *f[4] = {&rec->cal[0].offset, &rec->cal[0].cal_u, &rec->cal[0].cal_i,
                         &rec->cal[0].cal_t};
        for (int k = 0; k < 4; k++) {
            if (!drvprobe_number(words[i + k], -32768, 65535, &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            *f[k] = int16_t(uint16_t(v));
        }
        drvprobe_request_set(
            request, dev_request_make<zt432_cal_convert_request>(&rec->cal[0], &rec->factors));
    } else if (verb == "relays" && left == ZT432_RELAYS) {
        for (int k = 0; k < ZT432_RELAYS; k++) {
            if (!drvprobe_number(words[i + k], 0, 255, &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            rec->relays[k] = uint8_t(v);
        }
        drvprobe_request_set(request, dev_request_make<zt432_relays_request>(&rec->relays));
    } else if (verb == "scaling" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt432_get_scaling_request>(&rec->scaling));
    } else if (verb == "rules" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt432_get_rules_request>(&rec->rules));
    } else if ((verb == "names1" || verb == "names2") && left == 0) {
        drvprobe_request_set(request, verb == "names1"
                                          ? dev_request_make<zt432_names1_request>(&rec->names)
                                          : dev_request_make<zt432_names2_request>(&rec->names));
    } else if (verb == "setcal" && left == 5) {
        int64_t n = 0;
        if (!drvprobe_number(words[i], 1, ZT432_INPUTS, &n, error))
            return SYS_ERROR_INVALID_PARAMETER;
        int16_t *f[4] = {&rec->cal_entry.offset, &rec->cal_entry.cal_u, &rec->cal_entry.cal_i,
                         &rec->cal_entry.cal_t};
        for (int k = 0; k < 4; k++) {
            if (!drvprobe_number(words[i + 1 + k], -32768, 65535, &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            *f[k] = int16_t(uint16_t(v));
        }
        rec->entry = int(n - 1);
        drvprobe_request_set(request, dev_request_make<zt432_set_cal_request>(&rec->cal));
    } else if (verb == "setscaling" && left == 4) {
        int64_t n = 0, a = 0, b = 0, mode = 0;
        if (!drvprobe_number(words[i], 1, ZT432_INPUTS, &n, error) ||
            !drvprobe_number(words[i + 1], -32768, 32767, &a, error) ||
            !drvprobe_number(words[i + 2], -32768, 32767, &b, error) ||
            !drvprobe_number(words[i + 3], 0, 255, &mode, error))
            return SYS_ERROR_INVALID_PARAMETER;
        rec->entry = int(n - 1);
        rec->scaling_entry = {int16_t(a), int16_t(b), uint8_t(mode)};
        drvprobe_request_set(request, dev_request_make<zt432_set_scaling_request>(&rec->scaling));
    } else if (verb == "setrule" && left == 8) {
        int64_t x[8] = {};
        const int64_t min[8] = {1, 0, 1, 0, 0, 0, 0, 0};
        const int64_t max[8] = {
            ZT432_ALARM_RULES, 1, ZT432_INPUTS, ZT432_INPUTS, 255, 65535, 65535, 65535};
        for (int k = 0; k < 8; k++)
            if (!drvprobe_number(words[i + k], min[k], max[k], &x[k], error))
                return SYS_ERROR_INVALID_PARAMETER;
        rec->entry = int(x[0] - 1);
        // Inputs are counted from 1 on the command line; a second input of 0 is none (255).
        rec->rule_entry = {uint8_t(x[1]),
                           uint8_t(x[2] - 1),
                           uint8_t(x[3] == 0 ? 255 : x[3] - 1),
                           uint8_t(x[4]),
                           {uint16_t(x[5]), uint16_t(x[6]), uint16_t(x[7])}};
        drvprobe_request_set(request, dev_request_make<zt432_set_rules_request>(&rec->rules));
    } else if (verb == "settings" && left > 0) {
        if (probe_ztmod_fields(left, words + i, k_probe_zt432_settings,
                               std::size(k_probe_zt432_settings), &rec->settings, error) != 0)
            return SYS_ERROR_INVALID_PARAMETER;
        drvprobe_request_set(
            request, dev_request_make<zt432_settings_request>(&rec->settings, &rec->accepted));
    } else if (verb == "firmware") {
        if (probe_ztmod_firmware_request<zt432_firmware_request>(left, words + i, &rec->firmware,
                                                                 request, error) != 0)
            return SYS_ERROR_INVALID_PARAMETER;
    } else {
        return probe_ztmod_unknown(verb, error);
    }
    probe_ztmod_finish(request, rec->unit, rec);
    return 0;
}

int probe_zt432_prepare(void *context, drvprobe_request_t *request) {
    if (request->code == ZT432_REQ_IDENTIFY || request->code == ZT432_REQ_CAL_CONVERT) return 0;
    int rc = dev_request_run<zt432_identify_request>(dev_zt432_driver, context, nullptr);
    auto *rec = static_cast<probe_zt432_records *>(request->records.get());
    if (rc != 0 || rec->entry < 0) return rc;
    // A one-entry write: the table as the module holds it, then the entry.
    switch (request->code) {
    case ZT432_REQ_SET_CAL:
        rc = dev_request_run<zt432_get_cal_request>(dev_zt432_driver, context, &rec->cal);
        break;
    case ZT432_REQ_SET_SCALING:
        rc = dev_request_run<zt432_get_scaling_request>(dev_zt432_driver, context, &rec->scaling);
        break;
    case ZT432_REQ_SET_RULES:
        rc = dev_request_run<zt432_get_rules_request>(dev_zt432_driver, context, &rec->rules);
        break;
    default:
        return 0;
    }
    if (rc != 0) return rc;
    if (request->code == ZT432_REQ_SET_CAL)
        rec->cal[rec->entry] = rec->cal_entry;
    else if (request->code == ZT432_REQ_SET_SCALING)
        rec->scaling[rec->entry] = rec->scaling_entry;
    else
        rec->rules[rec->entry] = rec->rule_entry;
    return 0;
}

void probe_zt432_input(const zt432_input_t &in, unsigned number, FILE *out) {
    fprintf(out, "  input %u kind %u", number, unsigned(in.kind));
    switch (in.kind) {
    case 1: case 3: case 4: case 5: case 9: case 10: case 11:
        fprintf(out, " value %d", in.value16);
        break;
    case 6: case 7: fprintf(out, " value %u", unsigned(in.value8)); break;
    case 8: fprintf(out, " value %u", unsigned(in.value32)); break;
    case ZT432_KIND_K480:
        fprintf(out, " K480 kind %u serial %u", unsigned(in.k480.kind), unsigned(in.k480.serial));
        break;
    default: break;
    }
    fputc('\n', out);
}

void probe_zt432_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt432_records *>(request->records.get());
    switch (request->code) {
    case ZT432_REQ_IDENTIFY:
        probe_ztmod_print_ident(rec->ident, out);
        break;
    case ZT432_REQ_STATUS:
        fprintf(out, "name \"%s\" clock %u counter %u log %u..%u\n", rec->status.name,
                unsigned(rec->status.clock), unsigned(rec->status.counter),
                unsigned(rec->status.log_first), unsigned(rec->status.log_last));
        break;
    case ZT432_REQ_INPUTS:
        for (unsigned i = 0; i < ZT432_INPUTS; i++) probe_zt432_input(rec->inputs[i], i + 1, out);
        break;
    case ZT432_REQ_LOG:
        if (rec->log.number == 0xFFFFFFFFu) {
            fprintf(out, "no such record\n");
            break;
        }
        fprintf(out, "record %u state %d\n", unsigned(rec->log.number), int(rec->log.state));
        for (unsigned i = 0; i < ZT432_INPUTS; i++) probe_zt432_input(rec->log.inputs[i], i + 1, out);
        break;
    case ZT432_REQ_ADC:
        for (unsigned i = 0; i < ZT432_INPUTS; i++)
            fprintf(out, "  input %u ADC %u\n", i + 1, unsigned(rec->adc[i]));
        break;
    case ZT432_REQ_GET_CAL:
        for (unsigned i = 0; i < ZT432_INPUTS; i++)
            fprintf(out, "  input %u offset %d cal_u %d cal_i %d cal_t %d\n", i + 1,
                    rec->cal[i].offset, rec->cal[i].cal_u, rec->cal[i].cal_i, rec->cal[i].cal_t);
        break;
    case ZT432_REQ_CAL_CONVERT:
        fprintf(out, "%d %d %d %d\n", rec->factors[0], rec->factors[1], rec->factors[2],
                rec->factors[3]);
        break;
    case ZT432_REQ_GET_SCALING:
        for (unsigned i = 0; i < ZT432_INPUTS; i++)
            fprintf(out, "  input %u A %d B %d mode %u\n", i + 1, rec->scaling[i].a,
                    rec->scaling[i].b, unsigned(rec->scaling[i].mode));
        break;
    case ZT432_REQ_GET_RULES:
        for (unsigned r = 0; r < ZT432_ALARM_RULES; r++) {
            const zt432_alarm_rule_t &x = rec->rules[r];
            fprintf(out, "  rule %u %s input %u second %u output %u: %u %u %u\n", r + 1,
                    x.enabled ? "on" : "off", unsigned(x.input), unsigned(x.second),
                    unsigned(x.output), unsigned(x.params[0]), unsigned(x.params[1]),
                    unsigned(x.params[2]));
        }
        break;
    case ZT432_REQ_NAMES1:
    case ZT432_REQ_NAMES2:
        for (unsigned i = 0; i < ZT432_INPUTS; i++) fprintf(out, "  %u \"%s\"\n", i + 1, rec->names[i]);
        break;
    case ZT432_REQ_SETTINGS:
        fprintf(out, "%s\n", rec->accepted ? "accepted" : "refused");
        break;
    default: fprintf(out, "OK\n"); break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt432 = {
    .name = "zt432",
    .driver = &dev_zt432_driver,
    .usage = k_probe_zt432_usage,
    .parse = probe_zt432_parse,
    .prepare = probe_zt432_prepare,
    .print = probe_zt432_print,
};
