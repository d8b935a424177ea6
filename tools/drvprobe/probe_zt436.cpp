// drvprobe's ZT436 row: one request of the ZT436 module driver. The configuration's access
// text is taken from the word given and never printed.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <iterator>
#include <string>
#include <vector>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "probe_ztmod.h"
#include "ztmod/zt436.h"

namespace {

struct probe_zt436_records {
    int64_t unit = 1;
    zt436_ident_t ident{};
    std::unique_ptr<zt436_status_t> status;
    char access[16] = {};
    zt436_config_t config{};
    uint32_t clock[2] = {0, 0};
    probe_ztmod_firmware firmware;
    std::vector<std::string> fields; // set-config: the name=value words, put on the area read
    uint8_t accepted = 0;
};

#define PROBE_ZT436_FIELD(name, kind, member)                                                      \
    {                                                                                              \
        name, probe_ztmod_kind::kind, offsetof(zt436_config_t, member),                            \
            sizeof(zt436_config_t::member), 1                                                      \
    }
const probe_ztmod_field k_probe_zt436_config[] = {
    PROBE_ZT436_FIELD("text2", text, text2),
    PROBE_ZT436_FIELD("block1", bytes, block1),
    PROBE_ZT436_FIELD("block2", bytes, block2),
    PROBE_ZT436_FIELD("word", bytes, word),
    PROBE_ZT436_FIELD("block64", bytes, block64),
    PROBE_ZT436_FIELD("byte1", u8, byte1),
    PROBE_ZT436_FIELD("byte2", u8, byte2),
    {"words1", probe_ztmod_kind::bytes, offsetof(zt436_config_t, words), 4, 1},
    {"words2", probe_ztmod_kind::bytes, offsetof(zt436_config_t, words) + 4, 4, 1},
    {"words3", probe_ztmod_kind::bytes, offsetof(zt436_config_t, words) + 8, 4, 1},
};
#undef PROBE_ZT436_FIELD

// The name=value words on a configuration record; 0 or 87.
int probe_zt436_apply(const std::vector<std::string> &fields, zt436_config_t *config,
                      std::string *error) {
    return probe_ztmod_fields(fields, k_probe_zt436_config, std::size(k_probe_zt436_config),
                              config, error);
}

const char k_probe_zt436_usage[] =
    "  open words (first): unit=N (Modbus unit, 1 by default)\n"
    "  identify        the identification and the command set it selects\n"
    "  status          status, counters and the input readings\n"
    "  config ACCESS   the configuration behind its access text\n"
    "  set-config ACCESS NAME=VALUE...   change fields of the configuration (read first):\n"
    "                  text2, byte1, byte2, block1, block2, word, block64, words1..words3 (hex)\n"
    "  clock SECONDS [SECOND]   set the module's clock\n"
    "  firmware FILE KEYS_DIR  upload an enciphered image (the key in KEYS_DIR)\n";

int probe_zt436_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt436_records>();
    std::string verb;
    int i = 0;
    if (probe_ztmod_open_words(count, words, &rec->unit, &verb, &i, error) != 0)
        return SYS_ERROR_INVALID_PARAMETER;
    const int left = count - i;
    if (verb == "identify" && left == 0) {
        drvprobe_request_set(request, dev_request_make<zt436_identify_request>(&rec->ident));
    } else if (verb == "status" && left == 0) {
        rec->status = std::make_unique<zt436_status_t>();
        drvprobe_request_set(request, dev_request_make<zt436_status_request>(rec->status.get()));
    } else if (verb == "config" && left == 1) {
        strncpy(rec->access, words[i], sizeof rec->access - 1);
        drvprobe_request_set(
            request, dev_request_make<zt436_read_config_request>(&rec->access, &rec->config));
    } else if (verb == "clock" && (left == 1 || left == 2)) {
        for (int k = 0; k < left; k++) {
            int64_t v = 0;
            if (!drvprobe_number(words[i + k], 0, 0xFFFFFFFFll, &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            rec->clock[k] = uint32_t(v);
        }
        drvprobe_request_set(request, dev_request_make<zt436_clock_request>(&rec->clock));
    } else if (verb == "set-config" && left > 1) {
        rec->fields.assign(words + i + 1, words + count);
        zt436_config_t scratch{};
        if (probe_zt436_apply(rec->fields, &scratch, error) != 0)
            return SYS_ERROR_INVALID_PARAMETER;
        strncpy(rec->access, words[i], sizeof rec->access - 1);
        drvprobe_request_set(
            request, dev_request_make<zt436_write_config_request>(&rec->config, &rec->accepted));
    } else if (verb == "firmware") {
        if (probe_ztmod_firmware_request<zt436_firmware_request>(left, words + i, &rec->firmware,
                                                                 request, error) != 0)
            return SYS_ERROR_INVALID_PARAMETER;
    } else {
        return probe_ztmod_unknown(verb, error);
    }
    probe_ztmod_finish(request, rec->unit, rec);
    return 0;
}

// set-config: the configuration as the module holds it, then the named fields.
int probe_zt436_prepare(void *context, drvprobe_request_t *request) {
    if (request->code != ZT436_REQ_WRITE_CONFIG) return 0;
    auto *rec = static_cast<probe_zt436_records *>(request->records.get());
    int rc = dev_request_run<zt436_read_config_request>(dev_zt436_driver, context, &rec->access,
                                                        &rec->config);
    std::string error;
    if (rc == 0) rc = probe_zt436_apply(rec->fields, &rec->config, &error);
    return rc;
}

void probe_zt436_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt436_records *>(request->records.get());
    switch (request->code) {
    case ZT436_REQ_IDENTIFY:
        fprintf(out, "firmware %u.%u.%u.%u command set %u (%u/%u) state %u\n",
                unsigned(rec->ident.firmware[0]), unsigned(rec->ident.firmware[1]),
                unsigned(rec->ident.firmware[2]), unsigned(rec->ident.firmware[3]),
                unsigned(rec->ident.protocol), unsigned(rec->ident.protocol_high),
                unsigned(rec->ident.protocol_low), unsigned(rec->ident.state));
        break;
    case ZT436_REQ_STATUS: {
        const zt436_status_t &s = *rec->status;
        fprintf(out, "status %u counters %u %u %u %u\n", unsigned(s.status), unsigned(s.counters[0]),
                unsigned(s.counters[1]), unsigned(s.counters[2]), unsigned(s.counters[3]));
        for (unsigned i = 0; i < ZT436_INPUTS; i++) {
            const zt432_input_t &in = s.inputs[i];
            if (in.kind == ZT432_KIND_K480)
                fprintf(out, "  input %u K480 kind %u serial %u\n", i + 1, unsigned(in.k480.kind),
                        unsigned(in.k480.serial));
            else
                fprintf(out, "  input %u kind %u value %d\n", i + 1, unsigned(in.kind),
                        in.kind == 5 || in.kind == 6 ? int(in.value8) : int(in.value16));
        }
        break;
    }
    case ZT436_REQ_READ_CONFIG:
        fprintf(out, "block1 %s\n", drvprobe_hex(rec->config.block1, 16).c_str());
        fprintf(out, "block2 %s\n", drvprobe_hex(rec->config.block2, 16).c_str());
        fprintf(out, "bytes %u %u\n", unsigned(rec->config.byte1), unsigned(rec->config.byte2));
        break;
    case ZT436_REQ_WRITE_CONFIG:
        fprintf(out, "%s\n", rec->accepted ? "accepted" : "access refused");
        break;
    default: fprintf(out, "OK\n"); break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt436 = {
    .name = "zt436",
    .driver = &dev_zt436_driver,
    .usage = k_probe_zt436_usage,
    .parse = probe_zt436_parse,
    .prepare = probe_zt436_prepare,
    .print = probe_zt436_print,
};
