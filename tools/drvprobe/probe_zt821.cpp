// drvprobe's ZT821 row: the relay module's identity, states and relay switching.
#include <cstdio>
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "modbus_instruments/zt821.h"
#include "modbus/modbus.h"

namespace {

struct probe_zt821_records {
    zt821_identity_t identity{};
    zt821_status_t status{};
    zt821_relay_request_t relays{};
};

const char k_probe_zt821_usage[] = "  open words (first): unit=N (Modbus unit, default 1)\n"
                                   "  id                  the module's identity\n"
                                   "  status              identity and the eight relay states\n"
                                   "  relay N on|off ...  switch relays 1..8, the others stay\n";

int probe_zt821_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt821_records>();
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
    if (verb == "id" && i == count) {
        drvprobe_request_set(request, dev_request_make<zt821_id_request>(&rec->identity));
    } else if (verb == "status" && i == count) {
        drvprobe_request_set(request, dev_request_make<zt821_status_request>(&rec->status));
    } else if (verb == "relay" && i < count && (count - i) % 2 == 0) {
        for (; i < count; i += 2) {
            int64_t n = 0;
            if (!drvprobe_number(words[i], 1, ZT821_RELAYS, &n, error))
                return SYS_ERROR_INVALID_PARAMETER;
            const std::string state = words[i + 1];
            if (state != "on" && state != "off") {
                *error = "on or off expected after relay " + std::to_string(n);
                return SYS_ERROR_INVALID_PARAMETER;
            }
            rec->relays.change[n - 1] = 1;
            rec->relays.state[n - 1] = state == "on" ? 1 : 0;
        }
        drvprobe_request_set(request, dev_request_make<zt821_relay_write_request>(&rec->relays));
    } else {
        *error = "unknown or malformed request \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->open_param = modbus_open_param(static_cast<uint8_t>(unit));
    request->records = rec;
    return 0;
}

void probe_zt821_print(const drvprobe_request_t *request, FILE *out) {
    const auto *r = static_cast<const probe_zt821_records *>(request->records.get());
    const zt821_identity_t &id =
        request->code == ZT821_GET_STATUS ? r->status.identity : r->identity;
    switch (request->code) {
    case ZT821_GET_ID:
    case ZT821_GET_STATUS:
        fprintf(out, "firmware %u protocol %u word %u\n", unsigned(id.firmware),
                unsigned(id.protocol), unsigned(id.word));
        if (request->code == ZT821_GET_STATUS) {
            for (int i = 0; i < ZT821_RELAYS; ++i)
                fprintf(out, "relay %d: %s\n", i + 1, r->status.state[i] ? "on" : "off");
        }
        break;
    default:
        fprintf(out, "done\n");
        break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt821 = {
    .name = "zt821",
    .driver = &dev_zt821_driver,
    .usage = k_probe_zt821_usage,
    .parse = probe_zt821_parse,
    .prepare = nullptr,
    .print = probe_zt821_print,
};
