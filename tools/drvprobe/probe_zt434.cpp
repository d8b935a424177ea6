// drvprobe's ZT434 row: one request of the ZT434 module driver. The writes identify the module
// first (its data format decides the settings layout); the write of one input's calibration
// reads the module's table first and changes only that entry.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "probe_ztmod.h"
#include "ztmod/zt434.h"

namespace {

struct probe_zt434_records {
    int64_t unit = 1;
    zt432_ident_t ident{};
    zt434_status_t status{};
    uint16_t adc[ZT434_INPUTS]{};
    zt434_calibration_t cal[ZT434_INPUTS]{};
    uint16_t convert[2]{};
    int16_t factors[2]{};
    zt434_settings_t settings{};
    uint8_t accepted = 0;
    probe_ztmod_firmware firmware;
    int entry = -1; // setcal: the input (0-based) and its new values
    zt434_calibration_t cal_entry{};
};

#define PROBE_ZT434_FIELD(name, kind, member)                                                      \
    {                                                                                              \
        name, probe_ztmod_kind::kind, offsetof(zt434_settings_t, member),                          \
            sizeof(zt434_settings_t::member), 1                                                    \
    }
const probe_ztmod_field k_probe_zt434_settings[] = {
    PROBE_ZT434_FIELD("block4", bytes, block4),
    PROBE_ZT434_FIELD("block2", bytes, block2),
    PROBE_ZT434_FIELD("byte1", u8, byte1),
    PROBE_ZT434_FIELD("byte2", u8, byte2),
    {"words1", probe_ztmod_kind::u32, offsetof(zt434_settings_t, words), 4, 1},
    {"words2", probe_ztmod_kind::u32, offsetof(zt434_settings_t, words) + 4, 4, 1},
    {"words3", probe_ztmod_kind::u32, offsetof(zt434_settings_t, words) + 8, 4, 1},
    {"words4", probe_ztmod_kind::u32, offsetof(zt434_settings_t, words) + 12, 4, 1},
    PROBE_ZT434_FIELD("text16", text, text16),
    PROBE_ZT434_FIELD("bytes", bytes, bytes),
    PROBE_ZT434_FIELD("text1", text, text1),
    PROBE_ZT434_FIELD("text2", text, text2),
};
#undef PROBE_ZT434_FIELD

const char k_probe_zt434_usage[] =
    "  open words (first): unit=N (Modbus unit, 1 by default)\n"
    "  identify        the identification (data format, firmware)\n"
    "  status          current data and the K480 reading (identifies first)\n"
    "  adc | cal       ADC values, calibration values of the inputs\n"
    "  convert OFFSET CAL_T   temperature correction (no exchange)\n"
    "  setcal N OFFSET COEFF  input N's calibration (the others as read)\n"
    "  settings NAME=VALUE...  the settings block, fields not named 0: text1, text2, text16,\n"
    "                  byte1, byte2, words1..words4, block4, block2, bytes (5, hex)\n"
    "  firmware FILE KEYS_DIR  upload a block file (the vendor constants in KEYS_DIR)\n";

int probe_zt434_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt434_records>();
    std::string verb;
    int i = 0;
    if (probe_ztmod_open_words(count, words, &rec->unit, &verb, &i, error) != 0)
        return SYS_ERROR_INVALID_PARAMETER;
    const int left = count - i;
    if (verb == "identify" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt434_identify_request>(&rec->ident));
    } else if (verb == "status" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt434_status_request>(&rec->status));
    } else if (verb == "adc" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt434_adc_request>(&rec->adc));
    } else if (verb == "cal" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt434_get_cal_request>(&rec->cal));
    } else if (verb == "convert" && left == 2) {
        for (int k = 0; k < 2; k++) {
            int64_t v = 0;
            if (!drvprobe_number(words[i + k], 0, 65535, &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            rec->convert[k] = uint16_t(v);
        }
        drvprobe_request_set(request,
                             dev_request_make<zt434_convert_request>(&rec->convert, &rec->factors));
    } else if (verb == "setcal" && left == 3) {
        int64_t n = 0, offset = 0, coeff = 0;
        if (!drvprobe_number(words[i], 1, ZT434_INPUTS, &n, error) ||
            !drvprobe_number(words[i + 1], -32768, 65535, &offset, error) ||
            !drvprobe_number(words[i + 2], -32768, 65535, &coeff, error))
            return SYS_ERROR_INVALID_PARAMETER;
        rec->entry = int(n - 1);
        rec->cal_entry = {int16_t(uint16_t(offset)), int16_t(uint16_t(coeff))};
        drvprobe_request_set(request, dev_request_make<zt434_set_cal_request>(&rec->cal));
    } else if (verb == "settings" && left > 0) {
        if (probe_ztmod_fields(left, words + i, k_probe_zt434_settings,
                               std::size(k_probe_zt434_settings), &rec->settings, error) != 0)
            return SYS_ERROR_INVALID_PARAMETER;
        drvprobe_request_set(
            request, dev_request_make<zt434_settings_request>(&rec->settings, &rec->accepted));
    } else if (verb == "firmware") {
        if (probe_ztmod_firmware_request<zt434_firmware_request>(left, words + i, &rec->firmware,
                                                                 request, error) != 0)
            return SYS_ERROR_INVALID_PARAMETER;
    } else {
        return probe_ztmod_unknown(verb, error);
    }
    probe_ztmod_finish(request, rec->unit, rec);
    return 0;
}

int probe_zt434_prepare(void *context, drvprobe_request_t *request) {
    if (request->code != ZT434_REQ_SETTINGS && request->code != ZT434_REQ_FIRMWARE &&
        request->code != ZT434_REQ_SET_CAL)
        return 0;
    auto *rec = static_cast<probe_zt434_records *>(request->records.get());
    int rc = dev_request_run<zt434_identify_request>(dev_zt434_driver, context, &rec->ident);
    if (rc != 0 || request->code != ZT434_REQ_SET_CAL) return rc;
    rc = dev_request_run<zt434_get_cal_request>(dev_zt434_driver, context, &rec->cal);
    if (rc == 0) rec->cal[rec->entry] = rec->cal_entry;
    return rc;
}

void probe_zt434_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt434_records *>(request->records.get());
    switch (request->code) {
    case ZT434_REQ_IDENTIFY:
        probe_ztmod_print_ident(rec->ident, out);
        break;
    case ZT434_REQ_STATUS:
        fprintf(out, "name \"%s\" counter %u values %u %u %u %u K480 kind %u serial %u\n",
                rec->status.name, unsigned(rec->status.counter), unsigned(rec->status.values[0]),
                unsigned(rec->status.values[1]), unsigned(rec->status.values[2]),
                unsigned(rec->status.values[3]), unsigned(rec->status.k480.kind),
                unsigned(rec->status.k480.serial));
        break;
    case ZT434_REQ_ADC:
        for (unsigned i = 0; i < ZT434_INPUTS; i++)
            fprintf(out, "  input %u ADC %u\n", i + 1, unsigned(rec->adc[i]));
        break;
    case ZT434_REQ_GET_CAL:
        for (unsigned i = 0; i < ZT434_INPUTS; i++)
            fprintf(out, "  input %u offset %d coeff %d\n", i + 1, rec->cal[i].offset,
                    rec->cal[i].coeff);
        break;
    case ZT434_REQ_CONVERT: fprintf(out, "%d %d\n", rec->factors[0], rec->factors[1]); break;
    case ZT434_REQ_SETTINGS:
        fprintf(out, "%s\n", rec->accepted ? "accepted" : "refused");
        break;
    default: fprintf(out, "OK\n"); break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt434 = {
    .name = "zt434",
    .driver = &dev_zt434_driver,
    .usage = k_probe_zt434_usage,
    .parse = probe_zt434_parse,
    .prepare = probe_zt434_prepare,
    .print = probe_zt434_print,
};
