// drvprobe's rows of the ZT230 and ZT236 modules: identity, status, set, text command.
#include <cstdio>
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "probe_ztmod.h"
#include "ztmod/zt230.h"

namespace {

struct probe_zt230_records {
    int64_t unit = 1;
    module_identity_t identity{};
    zt230_status_t status{};
    zt236_status_t status236{};
    uint32_t values[2] = {0, 0};
    std::string raw;
    zt230_text_command_t command{0, -1, -1, nullptr, nullptr, 0, nullptr, nullptr};
    zt230_text_answer_t answer{};
    bool zt236 = false;
    probe_ztmod_firmware firmware;
};

const char k_probe_zt230_usage[] =
    "  open words (first): unit=N (Modbus unit, 1 by default)\n"
    "  identity | status\n"
    "  set A B         the vendor set of two values (the ZT236 sends no data)\n"
    "  text OUTPUT RAW-TEXT   a raw text command for output 1..8 (ZT236: its function 103)\n"
    "  firmware FILE KEYS_DIR  upload an enciphered image (ZT230; the ZT236 takes none)\n";

int probe_zt230_parse_common(int count, char **words, drvprobe_request_t *request,
                             std::string *error, bool zt236) {
    auto rec = std::make_shared<probe_zt230_records>();
    rec->zt236 = zt236;
    std::string verb;
    int i = 0;
    if (probe_ztmod_open_words(count, words, &rec->unit, &verb, &i, error) != 0)
        return SYS_ERROR_INVALID_PARAMETER;
    const int left = count - i;
    int64_t v = 0;
    if (verb == "identity" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt230_identity_request>(&rec->identity));
    } else if (verb == "status" && left == 0) {
        drvprobe_request_set(request, zt236
                                          ? dev_request_make<zt236_status_request>(&rec->status236)
                                          : dev_request_make<zt230_status_request>(&rec->status));
    } else if (verb == "set" && left == 2) {
        for (int k = 0; k < 2; k++) {
            if (!drvprobe_number(words[i + k], 0, 0xFFFFFFFFll, &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            rec->values[k] = uint32_t(v);
        }
        drvprobe_request_set(request, dev_request_make<zt230_set_request>(&rec->values));
    } else if (verb == "text" && left == 2) {
        if (!drvprobe_number(words[i], 1, 8, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->raw = words[i + 1];
        rec->command.output = uint8_t(v - 1);
        rec->command.raw = rec->raw.c_str();
        drvprobe_request_set(request,
                             dev_request_make<zt230_text_request>(&rec->command, &rec->answer));
    } else if (verb == "firmware") {
        if (probe_ztmod_firmware_request<zt230_firmware_request>(left, words + i, &rec->firmware,
                                                                 request, error) != 0)
            return SYS_ERROR_INVALID_PARAMETER;
    } else {
        return probe_ztmod_unknown(verb, error);
    }
    probe_ztmod_finish(request, rec->unit, rec);
    return 0;
}

int probe_zt230_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    return probe_zt230_parse_common(count, words, request, error, false);
}
int probe_zt236_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    return probe_zt230_parse_common(count, words, request, error, true);
}

void probe_zt230_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt230_records *>(request->records.get());
    switch (request->code) {
    case ZT230_REQ_IDENTITY:
        fprintf(out, "serial %u firmware %u.%u.%u state %u target %u\n", unsigned(rec->identity.serial),
                unsigned(rec->identity.firmware.major), unsigned(rec->identity.firmware.minor),
                unsigned(rec->identity.firmware.patch), unsigned(rec->identity.state),
                unsigned(rec->identity.target));
        break;
    case ZT230_REQ_STATUS:
        if (rec->zt236)
            fprintf(out, "A %u B %u\n", unsigned(rec->status236.a), unsigned(rec->status236.b));
        else
            fprintf(out, "link %u IPv4 %u.%u.%u.%u prefix %u\n", unsigned(rec->status.link),
                    unsigned(rec->status.ipv4[0][0]), unsigned(rec->status.ipv4[0][1]),
                    unsigned(rec->status.ipv4[0][2]), unsigned(rec->status.ipv4[0][3]),
                    unsigned(rec->status.prefix));
        break;
    case ZT230_REQ_TEXT:
        fprintf(out, "%s\n", rec->answer.present ? rec->answer.text : "(no text)");
        break;
    default: fprintf(out, "OK\n"); break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt230 = {
    .name = "zt230",
    .driver = &dev_zt230_driver,
    .usage = k_probe_zt230_usage,
    .parse = probe_zt230_parse,
    .prepare = nullptr,
    .print = probe_zt230_print,
};

extern const drvprobe_row_t drvprobe_row_zt236 = {
    .name = "zt236",
    .driver = &dev_zt236_driver,
    .usage = k_probe_zt230_usage,
    .parse = probe_zt236_parse,
    .prepare = nullptr,
    .print = probe_zt230_print,
};
