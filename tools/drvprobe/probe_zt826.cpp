// drvprobe's ZT826 row: identity, status with the channels, the set of two values.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "probe_ztmod.h"
#include "ztmod/zt826.h"

namespace {

struct probe_zt826_records {
    int64_t unit = 1;
    module_identity_t identity{};
    zt826_status_t status{};
    zt826_channels_t channels{};
    uint32_t values[2] = {0, 0};
    zt826_config_read_t area{};
    zt826_config_t config{};
    probe_ztmod_firmware firmware;
    std::vector<std::string> fields; // set-settings: the name=value words, put on the block read
    uint8_t written = 0;
};

#define PROBE_ZT826_FIELD(name, kind, member)                                                      \
    {                                                                                              \
        name, probe_ztmod_kind::kind, offsetof(zt826_config_t, member),                            \
            sizeof(zt826_config_t::member), 1                                                      \
    }
const probe_ztmod_field k_probe_zt826_settings[] = {
    PROBE_ZT826_FIELD("b0", u8, b0),
    PROBE_ZT826_FIELD("b1", u8, b1),
    PROBE_ZT826_FIELD("u2", u32, u2),
    PROBE_ZT826_FIELD("u6", u16, u6),
    PROBE_ZT826_FIELD("f8", bytes, f8),
    PROBE_ZT826_FIELD("f40", bytes, f40),
    PROBE_ZT826_FIELD("b44", u8, b44),
    PROBE_ZT826_FIELD("b125", u8, b125),
    PROBE_ZT826_FIELD("b126", u8, b126),
    PROBE_ZT826_FIELD("b143", u8, b143),
    PROBE_ZT826_FIELD("f144", bytes, f144),
    PROBE_ZT826_FIELD("b176", u8, b176),
    PROBE_ZT826_FIELD("b626", bytes, b626),
    PROBE_ZT826_FIELD("u629", u16, u629),
    PROBE_ZT826_FIELD("b631", bytes, b631),
    PROBE_ZT826_FIELD("u633", u16, u633),
    PROBE_ZT826_FIELD("b763", u32, b763),
    {"texts", probe_ztmod_kind::texts, offsetof(zt826_config_t, texts), 16, 5},
};
#undef PROBE_ZT826_FIELD

// The name=value words on a settings record; 0 or 87.
int probe_zt826_apply(const std::vector<std::string> &fields, zt826_config_t *config,
                      std::string *error) {
    return probe_ztmod_fields(fields, k_probe_zt826_settings, std::size(k_probe_zt826_settings),
                              config, error);
}

const char k_probe_zt826_usage[] =
    "  open words (first): unit=N (Modbus unit, 1 by default)\n"
    "  identity | status | channels\n"
    "  set A B         the vendor set of two values\n"
    "  settings AREA   the settings block of the named area\n"
    "  set-settings AREA NAME=VALUE...   change fields of the area's block (read first):\n"
    "                  b0, b1, u2, u6, b44, b125, b126, b143, b176, u629, u633, b763, texts.N,\n"
    "                  f8, f40, f144, b626, b631 (hex)\n"
    "  firmware FILE KEYS_DIR  upload an enciphered image (the key in KEYS_DIR)\n";

int probe_zt826_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt826_records>();
    std::string verb;
    int i = 0;
    if (probe_ztmod_open_words(count, words, &rec->unit, &verb, &i, error) != 0)
        return SYS_ERROR_INVALID_PARAMETER;
    const int left = count - i;
    if (verb == "identity" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt826_identity_request>(&rec->identity));
    } else if (verb == "status" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt826_status_request>(&rec->status));
    } else if (verb == "channels" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt826_channels_request>(&rec->channels));
    } else if (verb == "set" && left == 2) {
        for (int k = 0; k < 2; k++) {
            int64_t v = 0;
            if (!drvprobe_number(words[i + k], 0, 0xFFFFFFFFll, &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            rec->values[k] = uint32_t(v);
        }
        drvprobe_request_set(request, dev_request_make<zt826_set_request>(&rec->values));
    } else if (verb == "settings" && left == 1) {
        strncpy(rec->area.area, words[i], sizeof rec->area.area - 1);
        drvprobe_request_set(
            request, dev_request_make<zt826_read_settings_request>(&rec->area, &rec->config));
    } else if (verb == "set-settings" && left > 1) {
        rec->fields.assign(words + i + 1, words + count);
        zt826_config_t scratch{};
        if (probe_zt826_apply(rec->fields, &scratch, error) != 0)
            return SYS_ERROR_INVALID_PARAMETER;
        strncpy(rec->area.area, words[i], sizeof rec->area.area - 1);
        drvprobe_request_set(
            request, dev_request_make<zt826_write_settings_request>(&rec->config, &rec->written));
    } else if (verb == "firmware") {
        if (probe_ztmod_firmware_request<zt826_firmware_request>(left, words + i, &rec->firmware,
                                                                 request, error) != 0)
            return SYS_ERROR_INVALID_PARAMETER;
    } else {
        return probe_ztmod_unknown(verb, error);
    }
    probe_ztmod_finish(request, rec->unit, rec);
    return 0;
}

// set-settings: the area's block as the analyser holds it (the write goes to the area the last
// read named), then the named fields.
int probe_zt826_prepare(void *context, drvprobe_request_t *request) {
    if (request->code != ZT826_REQ_WRITE_SETTINGS) return 0;
    auto *rec = static_cast<probe_zt826_records *>(request->records.get());
    int rc = dev_request_run<zt826_read_settings_request>(dev_zt826_driver, context, &rec->area,
                                                          &rec->config);
    std::string error;
    if (rc == 0) rc = probe_zt826_apply(rec->fields, &rec->config, &error);
    return rc;
}

void probe_zt826_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt826_records *>(request->records.get());
    switch (request->code) {
    case ZT826_REQ_IDENTITY:
        fprintf(out, "serial %u state %u target %u\n", unsigned(rec->identity.serial),
                unsigned(rec->identity.state), unsigned(rec->identity.target));
        break;
    case ZT826_REQ_STATUS:
        for (int i = 0; i < ZT826_CHANNELS; i++) fprintf(out, "  channel %d %s\n", i + 1, rec->status.names[i]);
        break;
    case ZT826_REQ_CHANNELS:
        for (int i = 0; i < ZT826_CHANNELS; i++) {
            const zt826_channel_t &c = rec->channels.channel[i];
            if (c.type == 5)
                fprintf(out, "  channel %d K480 kind %u serial %u\n", i + 1, unsigned(c.k480.kind),
                        unsigned(c.k480.serial));
            else
                fprintf(out, "  channel %d type %u value %u\n", i + 1, unsigned(c.type), unsigned(c.value));
        }
        break;
    case ZT826_REQ_READ_SETTINGS:
        fprintf(out, "target %u word %u texts \"%.16s\"\n", unsigned(rec->config.target),
                unsigned(rec->config.u2), reinterpret_cast<const char *>(rec->config.texts[0]));
        break;
    case ZT826_REQ_WRITE_SETTINGS:
        fprintf(out, "%s\n", rec->written ? "written" : "refused");
        break;
    default: fprintf(out, "OK\n"); break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt826 = {
    .name = "zt826",
    .driver = &dev_zt826_driver,
    .usage = k_probe_zt826_usage,
    .parse = probe_zt826_parse,
    .prepare = probe_zt826_prepare,
    .print = probe_zt826_print,
};
