// drvprobe's K480 row: reads one sensor (or its "demo:" simulation) and sends its commands.
#include <cstdio>
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "k480/k480_describe.h"
#include "k480/k480_driver.h"
#include "tool_common.h"

namespace {

struct probe_k480_records {
    std::string type; // the device's type keyword, for "demo:" paths
    int64_t packet_timeout = 0;
    int64_t char_timeout = 0;
    k480_data_t reading{};
};

// A "demo:" reading is the simulator's state after this many one-second steps, the ones the
// engine's simulated device takes in its first ten minutes: a single read of a fresh simulator
// would show only its starting point (the model's centre, held within its range).
constexpr uint32_t k_probe_k480_demo_steps = 600;

const char k_probe_k480_usage[] =
    "  open words (first): type=KEYWORD (the simulated model on a demo: path; without it\n"
    "    the first simulated model),\n"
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
            if (!drvprobe_number(w + 15, 1, 600000, &rec->packet_timeout, error))
                return SYS_ERROR_INVALID_PARAMETER;
        } else if (strncmp(w, "char_timeout=", 13) == 0) {
            if (!drvprobe_number(w + 13, 1, 600000, &rec->char_timeout, error))
                return SYS_ERROR_INVALID_PARAMETER;
        } else {
            break;
        }
    }
    if (i + 1 != count) {
        *error = "one request expected after the open words";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const std::string verb = words[i];
    if (verb == "read") {
        drvprobe_request_set(request, dev_request_make<k480_read_request>(&rec->reading));
    } else if (verb == "command0") {
        drvprobe_request_set(request, dev_request_make<k480_cmd0_request>());
    } else if (verb == "command1") {
        drvprobe_request_set(request, dev_request_make<k480_cmd1_request>());
    } else {
        *error = "unknown request \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    if (rec->type.empty() && request->path != nullptr && strncmp(request->path, "demo:", 5) == 0) {
        rec->type = k480_sim_model_keyword(0);
        request->notice = "no type= given: " + std::string(request->path) + " simulates the " +
                          rec->type + ", the first simulated model (type=KEYWORD names another)";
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
    if (ctx->sim_kind != 0 && !ctx->sim.empty()) {
        // The engine's simulation, one step a second as its device reads; the steps' time is
        // then set back so that the request's own step is the next second's.
        const uint32_t start = ctx->sim.front().last_step;
        k480_data_t scratch{};
        for (uint32_t s = 1; s <= k_probe_k480_demo_steps; ++s) {
            scratch.kind = ctx->sim_kind;
            k480_simulate(&scratch, ctx->sim, ctx->sim_serial, start + s);
        }
        for (k480_sim_channel_t &ch : ctx->sim)
            ch.last_step = start;
    }
    return 0;
}

} // namespace

std::string probe_k480_reading_text(int32_t value, uint8_t decimals, uint8_t unit) {
    // Shown as the engine's variable of the channel is: a signed 32-bit count of 10^-decimals
    // of the unit, described as such ("s9.1|%|...").
    char info[96];
    snprintf(info, sizeof info, "s9.%u|%s||0|4|0|0|0", unsigned(decimals > 6 ? 6 : decimals),
             k480_unit_text(unit));
    uint8_t cell[4];
    for (int i = 0; i < 4; i++)
        cell[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return tool_value_text(info, true, cell, sizeof cell, false);
}

namespace {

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
            fprintf(out, "%s\n", probe_k480_reading_text(ch.value, ch.decimals, ch.unit).c_str());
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
