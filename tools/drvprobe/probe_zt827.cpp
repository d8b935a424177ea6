// drvprobe's ZT827 row: the module's identity and status block, flash block 1 and vendor command.
#include <cstdio>
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "modbus_instruments/register_block.h"
#include "modbus/modbus.h"

namespace {

struct probe_zt827_records {
    register_identity_t identity{};
    zt827_answer_t answer{};
    zt827_flash1_t flash{};
    uint16_t value = 0;
};

const char k_probe_zt827_usage[] = "  open words (first): unit=N (Modbus unit, default 1)\n"
                                   "  id | status\n"
                                   "  flash1                 flash block 1\n"
                                   "  setflash1 W1 .. W7     write flash block 1\n"
                                   "  command V              vendor command 0x8002 with V\n";

int probe_zt827_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt827_records>();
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
        drvprobe_request_set(request, dev_request_make<zt827_get_status_request>(&rec->answer));
    } else if (verb == "flash1" && args == 0) {
        drvprobe_request_set(request, dev_request_make<zt827_get_flash1_request>(&rec->flash));
    } else if (verb == "setflash1" && args == 7) {
        for (int k = 0; k < 7; ++k) {
            int64_t v = 0;
            if (!drvprobe_number(words[i + k], 0, 0xFFFF, &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            rec->flash.words[k] = static_cast<uint16_t>(v);
        }
        drvprobe_request_set(request, dev_request_make<zt827_set_flash1_request>(&rec->flash));
    } else if (verb == "command" && args == 1) {
        int64_t v = 0;
        if (!drvprobe_number(words[i], 0, 0xFFFF, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->value = static_cast<uint16_t>(v);
        drvprobe_request_set(request, dev_request_make<zt827_command_request>(&rec->value));
    } else {
        *error = "unknown or malformed request \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->open_param = modbus_open_param(static_cast<uint8_t>(unit));
    request->records = rec;
    return 0;
}

void probe_zt827_print(const drvprobe_request_t *request, FILE *out) {
    const auto *r = static_cast<const probe_zt827_records *>(request->records.get());
    const register_identity_t &id =
        request->code == REGBLOCK_GET_STATUS ? r->answer.identity : r->identity;
    switch (request->code) {
    case REGBLOCK_GET_ID:
    case REGBLOCK_GET_STATUS:
        fprintf(out, "firmware %u protocol %u word %u%s\n", unsigned(id.firmware),
                unsigned(id.protocol), unsigned(id.word), id.newer ? " (newer protocol)" : "");
        if (request->code == REGBLOCK_GET_STATUS) {
            for (int k = 0; k < 8; ++k)
                fprintf(out, "word %d: %u\n", 8 + k, unsigned(r->answer.status.words[k]));
            fprintf(out, "word 16: %u\n", unsigned(r->answer.status.word16));
        }
        break;
    case ZT827_GET_FLASH1:
        for (int k = 0; k < 7; ++k)
            fprintf(out, "word %d: %u\n", k + 1, unsigned(r->flash.words[k]));
        break;
    default:
        fprintf(out, "done\n");
        break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt827 = {
    .name = "zt827",
    .driver = &dev_zt827_driver,
    .usage = k_probe_zt827_usage,
    .parse = probe_zt827_parse,
    .prepare = nullptr,
    .print = probe_zt827_print,
};
