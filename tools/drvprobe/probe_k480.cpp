// drvprobe's K480 row: reads one sensor (or its "demo:" simulation) and sends its commands.
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "k480/k480_describe.h"
#include "k480/k480_driver.h"

namespace {

struct probe_k480_records {
    std::string type; // the device's type keyword, for "demo:" paths
    int64_t packet_timeout = 0;
    int64_t char_timeout = 0;
    k480_data_t reading{};
};

const char k_probe_k480_usage[] =
    "  open words (first): type=KEYWORD (the simulated model on a demo: path),\n"
    "    packet_timeout=MS, char_timeout=MS\n"
    "  read            one reading, described\n"
    "  command0 | command1   the sensor's two commands\n";

int probe_k480_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_k480_records>();
    int i = 0;
    for (; i < count; i++) {
        const char *w = words[i];
        if (strncmp(w, "type=", 5) == 0) {
            rec->type = w + 5;
        } else if (strncmp(w, "packet_timeout=", 15) == 0) {
            if (!drvprobe_number(w + 15, 1, 600000, &rec->packet_timeout, error)) return 87;
        } else if (strncmp(w, "char_timeout=", 13) == 0) {
            if (!drvprobe_number(w + 13, 1, 600000, &rec->char_timeout, error)) return 87;
        } else {
            break;
        }
    }
    if (i + 1 != count) {
        *error = "one request expected after the open words";
        return 87;
    }
    const std::string verb = words[i];
    if (verb == "read") {
        request->code = K480_REQ_READ;
        request->param2 = &rec->reading;
    } else if (verb == "command0") {
        request->code = K480_REQ_CMD0;
    } else if (verb == "command1") {
        request->code = K480_REQ_CMD1;
    } else {
        *error = "unknown request \"" + verb + "\"";
        return 87;
    }
    request->open_param = rec->type.empty() ? nullptr : rec->type.c_str();
    request->records = rec;
    return 0;
}

int probe_k480_prepare(void *context, drvprobe_request_t *request) {
    auto *rec = static_cast<probe_k480_records *>(request->records.get());
    auto *ctx = static_cast<k480_ctx_t *>(context);
    if (rec->packet_timeout > 0) ctx->packet_timeout_ms = static_cast<uint32_t>(rec->packet_timeout);
    if (rec->char_timeout > 0) ctx->char_timeout_ms = static_cast<uint32_t>(rec->char_timeout);
    return 0;
}

void probe_k480_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_k480_records *>(request->records.get());
    if (request->code != K480_REQ_READ) {
        fprintf(out, "done\n");
        return;
    }
    k480_description_t desc;
    memset(&desc, 0, sizeof desc);
    k480_describe(&desc, &rec->reading, false);
    fprintf(out, "kind %u: %s #%u\n", unsigned(rec->reading.kind),
            desc.model != nullptr ? desc.model : "(none)", unsigned(desc.serial));
    for (uint8_t i = 0; i < desc.count; i++) {
        const k480_channel_t &ch = desc.channels[i];
        fprintf(out, "  quantity %u/%u state %u: ", unsigned(ch.quantity & 0xFF),
                unsigned(ch.quantity >> 8), unsigned(ch.state));
        if (ch.show_text && ch.text != nullptr) {
            fprintf(out, "%s\n", ch.text);
        } else if (ch.decimals == K480_NO_DECIMALS) {
            fprintf(out, "-\n");
        } else {
            fprintf(out, "%d (x10^-%u) %s\n", int(ch.value), unsigned(ch.decimals),
                    k480_unit_text(ch.unit));
        }
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_k480 = {
    .name = "k480",
    .driver = &dev_k480_driver,
    .usage = k_probe_k480_usage,
    .parse = probe_k480_parse,
    .prepare = probe_k480_prepare,
    .print = probe_k480_print,
};
