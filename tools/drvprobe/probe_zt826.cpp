// drvprobe's ZT826 row: identity, status with the channels, the set of two values.
#include <cstdio>
#include <cstring>
#include <string>

#include "drvprobe.h"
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
};

const char k_probe_zt826_usage[] =
    "  open words (first): unit=N (Modbus unit, 1 by default)\n"
    "  identity | status | channels\n"
    "  set A B         the vendor set of two values\n"
    "  settings AREA   the settings block of the named area\n";

int probe_zt826_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt826_records>();
    int i = 0;
    for (; i < count && strncmp(words[i], "unit=", 5) == 0; i++)
        if (!drvprobe_number(words[i] + 5, 0, 255, &rec->unit, error)) return 87;
    if (i >= count) {
        *error = "a request expected after the open words";
        return 87;
    }
    const std::string verb = words[i++];
    const int left = count - i;
    if (verb == "identity" && left == 0) {
        request->code = ZT826_REQ_IDENTITY;
        request->param2 = &rec->identity;
    } else if (verb == "status" && left == 0) {
        request->code = ZT826_REQ_STATUS;
        request->param2 = &rec->status;
    } else if (verb == "channels" && left == 0) {
        request->code = ZT826_REQ_CHANNELS;
        request->param2 = &rec->channels;
    } else if (verb == "set" && left == 2) {
        for (int k = 0; k < 2; k++) {
            int64_t v = 0;
            if (!drvprobe_number(words[i + k], 0, 0xFFFFFFFFll, &v, error)) return 87;
            rec->values[k] = uint32_t(v);
        }
        request->code = ZT826_REQ_SET;
        request->param1 = rec->values;
    } else if (verb == "settings" && left == 1) {
        strncpy(rec->area.area, words[i], sizeof rec->area.area - 1);
        request->code = ZT826_REQ_READ_SETTINGS;
        request->param1 = &rec->area;
        request->param2 = &rec->config;
    } else {
        *error = "unknown request \"" + verb + "\" or wrong number of words";
        return 87;
    }
    request->open_param = reinterpret_cast<const void *>(static_cast<uintptr_t>(rec->unit));
    request->records = rec;
    return 0;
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
    default: fprintf(out, "OK\n"); break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt826 = {
    .name = "zt826",
    .driver = &dev_zt826_driver,
    .usage = k_probe_zt826_usage,
    .parse = probe_zt826_parse,
    .prepare = nullptr,
    .print = probe_zt826_print,
};
