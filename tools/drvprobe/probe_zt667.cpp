// drvprobe's ZT667 row: the module's identity and status block.
#include <cstdio>
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "modbus_instruments/register_block.h"
#include "modbus/modbus.h"

namespace {

struct probe_zt667_records {
    register_identity_t identity{};
    zt667_answer_t answer{};
};

const char k_probe_zt667_usage[] = "  open words (first): unit=N (Modbus unit, default 1)\n"
                                   "  id | status\n";

int probe_zt667_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt667_records>();
    int i = 0;
    int64_t unit = 1;
    if (i < count && std::strncmp(words[i], "unit=", 5) == 0) {
        if (!drvprobe_number(words[i] + 5, 0, 247, &unit, error))
            return SYS_ERROR_INVALID_PARAMETER;
        ++i;
    }
    if (i >= count) {
        *error = "a request expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const std::string verb = words[i++];
    const int args = count - i;
    if (verb == "id" && args == 0) {
        drvprobe_request_set(request, dev_request_make<regblock_get_id_request>(&rec->identity));
    } else if (verb == "status" && args == 0) {
        drvprobe_request_set(request, dev_request_make<zt667_get_status_request>(&rec->answer));

    } else {
        *error = "unknown or malformed request \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->open_param = modbus_open_param(static_cast<uint8_t>(unit));
    request->records = rec;
    return 0;
}

void probe_zt667_print(const drvprobe_request_t *request, FILE *out) {
    const auto *r = static_cast<const probe_zt667_records *>(request->records.get());
    const register_identity_t &id =
        request->code == REGBLOCK_GET_STATUS ? r->answer.identity : r->identity;
    switch (request->code) {
    case REGBLOCK_GET_ID:
    case REGBLOCK_GET_STATUS:
        fprintf(out, "firmware %u protocol %u word %u%s\n", unsigned(id.firmware),
                unsigned(id.protocol), unsigned(id.word), id.newer ? " (newer protocol)" : "");
        if (request->code == REGBLOCK_GET_STATUS) {
            fprintf(out, "temperature %d humidity %u dew point %d\n", r->answer.status.temperature,
                    unsigned(r->answer.status.humidity), r->answer.status.dew_point);
        }
        break;

    default:
        fprintf(out, "done\n");
        break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt667 = {
    .name = "zt667",
    .driver = &dev_zt667_driver,
    .usage = k_probe_zt667_usage,
    .parse = probe_zt667_parse,
    .prepare = nullptr,
    .print = probe_zt667_print,
};
