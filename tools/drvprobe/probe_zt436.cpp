// drvprobe's ZT436 row: one request of the ZT436 module driver. The configuration's access
// text is taken from the word given and never printed.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "drvprobe.h"
#include "ztmod/zt436.h"

namespace {

struct probe_zt436_records {
    int64_t unit = 1;
    zt436_ident_t ident{};
    std::unique_ptr<zt436_status_t> status;
    char access[16] = {};
    zt436_config_t config{};
    uint32_t clock[2] = {0, 0};
};

const char k_probe_zt436_usage[] =
    "  open words (first): unit=N (Modbus unit, 1 by default)\n"
    "  identify        the identification and the command set it selects\n"
    "  status          status, counters and the input readings\n"
    "  config ACCESS   the configuration behind its access text\n"
    "  clock SECONDS [SECOND]   set the module's clock\n";

int probe_zt436_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt436_records>();
    int i = 0;
    for (; i < count && strncmp(words[i], "unit=", 5) == 0; i++)
        if (!drvprobe_number(words[i] + 5, 0, 255, &rec->unit, error)) return 87;
    if (i >= count) {
        *error = "a request expected after the open words";
        return 87;
    }
    const std::string verb = words[i++];
    const int left = count - i;
    if (verb == "identify" && left == 0) {
        request->code = ZT436_REQ_IDENTIFY;
        request->param2 = &rec->ident;
    } else if (verb == "status" && left == 0) {
        rec->status = std::make_unique<zt436_status_t>();
        request->code = ZT436_REQ_STATUS;
        request->param2 = rec->status.get();
    } else if (verb == "config" && left == 1) {
        strncpy(rec->access, words[i], sizeof rec->access - 1);
        request->code = ZT436_REQ_READ_CONFIG;
        request->param1 = rec->access;
        request->param2 = &rec->config;
    } else if (verb == "clock" && (left == 1 || left == 2)) {
        for (int k = 0; k < left; k++) {
            int64_t v = 0;
            if (!drvprobe_number(words[i + k], 0, 0xFFFFFFFFll, &v, error)) return 87;
            rec->clock[k] = uint32_t(v);
        }
        request->code = ZT436_REQ_CLOCK;
        request->param1 = rec->clock;
    } else {
        *error = "unknown request \"" + verb + "\" or wrong number of words";
        return 87;
    }
    request->open_param = reinterpret_cast<const void *>(static_cast<uintptr_t>(rec->unit));
    request->records = rec;
    return 0;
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
    default: fprintf(out, "OK\n"); break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt436 = {
    .name = "zt436",
    .driver = &dev_zt436_driver,
    .usage = k_probe_zt436_usage,
    .parse = probe_zt436_parse,
    .prepare = nullptr,
    .print = probe_zt436_print,
};
