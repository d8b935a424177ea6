// drvprobe's rows of the ZT416 sensor module (identity, one input as a K480 reading, the two
// modes) and of the ZT310 converter (its USB device information).
#include <cstdio>
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "probe_ztmod.h"
#include "ztmod/zt310.h"
#include "ztmod/zt416.h"

namespace {

struct probe_zt416_records {
    int64_t unit = 1;
    zt416_identity_t identity{};
    uint8_t index = 0;
    zt416_input_t input{};
    zt416_modes_t modes{};
    sys_usb_device_t usb{};
};

const char k_probe_zt416_usage[] =
    "  open words (first): unit=N (Modbus unit, 1 by default)\n"
    "  identify        the identity\n"
    "  input N         input N (1..8) as a K480 reading\n"
    "  modes | set-modes A B   holding registers 6 and 7 (255: leave alone)\n";

const char k_probe_zt310_usage[] = "  usb-info        the converter's USB device information\n";

int probe_zt416_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt416_records>();
    std::string verb;
    int i = 0;
    if (probe_ztmod_open_words(count, words, &rec->unit, &verb, &i, error) != 0)
        return SYS_ERROR_INVALID_PARAMETER;
    const int left = count - i;
    int64_t v = 0;
    if (verb == "identify" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt416_identify_request>(&rec->identity));
    } else if (verb == "input" && left == 1) {
        if (!drvprobe_number(words[i], 1, 8, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->index = uint8_t(v - 1);
        drvprobe_request_set(request,
                             dev_request_make<zt416_input_request>(&rec->index, &rec->input));
    } else if (verb == "modes" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt416_get_modes_request>(&rec->modes));
    } else if (verb == "set-modes" && left == 2) {
        for (int k = 0; k < 2; k++) {
            if (!drvprobe_number(words[i + k], 0, 255, &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            rec->modes.mode[k] = uint8_t(v);
        }
        drvprobe_request_set(request, dev_request_make<zt416_set_modes_request>(&rec->modes));
    } else {
        return probe_ztmod_unknown(verb, error);
    }
    probe_ztmod_finish(request, rec->unit, rec);
    return 0;
}

void probe_zt416_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt416_records *>(request->records.get());
    switch (request->code) {
    case ZT416_REQ_IDENTIFY:
        fprintf(out, "model %04X id %s word %u\n", unsigned(rec->identity.model),
                drvprobe_hex(rec->identity.bytes, 4).c_str(), unsigned(rec->identity.word));
        break;
    case ZT416_REQ_INPUT:
        fprintf(out, "code %u K480 kind %u serial %u%s\n", unsigned(rec->input.code),
                unsigned(rec->input.reading.kind), unsigned(rec->input.reading.serial),
                rec->input.on_off ? (rec->input.on_off_state ? " on" : " off") : "");
        break;
    case ZT416_REQ_GET_MODES:
        fprintf(out, "%u %u\n", unsigned(rec->modes.mode[0]), unsigned(rec->modes.mode[1]));
        break;
    default: fprintf(out, "OK\n"); break;
    }
}

int probe_zt310_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    if (count != 1 || strcmp(words[0], "usb-info") != 0) {
        *error = "the request is usb-info";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    auto rec = std::make_shared<probe_zt416_records>();
    drvprobe_request_set(request, dev_request_make<zt310_usb_info_request>(&rec->usb));
    request->records = rec;
    return 0;
}

void probe_zt310_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt416_records *>(request->records.get());
    fprintf(out, "%s\n", drvprobe_hex(reinterpret_cast<const uint8_t *>(&rec->usb), 32).c_str());
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt416 = {
    .name = "zt416",
    .driver = &dev_zt416_driver,
    .usage = k_probe_zt416_usage,
    .parse = probe_zt416_parse,
    .prepare = nullptr,
    .print = probe_zt416_print,
};

extern const drvprobe_row_t drvprobe_row_zt310 = {
    .name = "zt310",
    .driver = &dev_zt310_driver,
    .usage = k_probe_zt310_usage,
    .parse = probe_zt310_parse,
    .prepare = nullptr,
    .print = probe_zt310_print,
};
