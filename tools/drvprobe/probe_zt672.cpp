// drvprobe's ZT672 row: the instrument's identity, status and settings.
#include <cstdio>
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "modbus_instruments/zt672.h"

namespace {

struct probe_zt672_records {
    std::string password;
    std::string keys;
    zt672_open_t open{};
    zt672_identity_t identity{};
    zt672_answer_t answer{};
    zt672_config_t config{};
};

const char k_probe_zt672_usage[] =
    "  open words (first): unit=N (default 1), password=TEXT, keys=DIR (the keys directory)\n"
    "  id | status | config\n";

int probe_zt672_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt672_records>();
    int i = 0;
    int64_t unit = 1;
    for (; i < count; ++i) {
        if (std::strncmp(words[i], "unit=", 5) == 0) {
            if (!drvprobe_number(words[i] + 5, 0, 247, &unit, error)) return 87;
        } else if (std::strncmp(words[i], "password=", 9) == 0) {
            rec->password = words[i] + 9;
        } else if (std::strncmp(words[i], "keys=", 5) == 0) {
            rec->keys = words[i] + 5;
        } else {
            break;
        }
    }
    if (i + 1 != count) {
        *error = "one request expected after the open words";
        return 87;
    }
    const std::string verb = words[i];
    if (verb == "id") {
        request->code = ZT672_GET_ID;
        request->param2 = &rec->identity;
    } else if (verb == "status") {
        request->code = ZT672_GET_STATUS;
        request->param2 = &rec->answer;
    } else if (verb == "config") {
        request->code = ZT672_GET_CONFIG;
        request->param2 = &rec->config;
    } else {
        *error = "unknown request \"" + verb + "\"";
        return 87;
    }
    rec->open = {static_cast<uint32_t>(unit), rec->password.c_str(), rec->keys.c_str()};
    request->open_param = &rec->open;
    request->records = rec;
    return 0;
}

void probe_zt672_print(const drvprobe_request_t *request, FILE *out) {
    const auto *r = static_cast<const probe_zt672_records *>(request->records.get());
    if (request->code == ZT672_GET_ID) {
        fprintf(out, "registers %u %u %u protocol %u\n", unsigned(r->identity.reg1),
                unsigned(r->identity.reg2), unsigned(r->identity.reg3),
                unsigned(r->identity.protocol));
    } else if (request->code == ZT672_GET_STATUS) {
        fprintf(out, "clock %u log index %u value400 %u\n", unsigned(r->answer.status.clock),
                unsigned(r->answer.status.log_index), unsigned(r->answer.status.value400));
    } else {
        fprintf(out, "value1 %u text1 \"%.16s\" text2 \"%s\" text3 \"%s\"\n",
                unsigned(r->config.value1), r->config.text1, r->config.text2, r->config.text3);
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt672 = {
    .name = "zt672",
    .driver = &dev_zt672_driver,
    .usage = k_probe_zt672_usage,
    .parse = probe_zt672_parse,
    .prepare = nullptr,
    .print = probe_zt672_print,
};
