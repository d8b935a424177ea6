// drvprobe's ZT420 row: one request of the ZT420 module driver.
#include <cstdio>
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "ztmod/zt420.h"

namespace {

struct probe_zt420_records {
    int64_t unit = 1;
    zt420_ident_t ident{};
    uint8_t index = 0;
    zt420_input_t input{};
    uint32_t clock = 0;
    zt420_log_state_t log{};
    uint8_t outputs[4] = {};
    uint8_t states[8][56] = {};
    zt420_log_request_t log_request{};
    zt420_log_t log_records{};
    ~probe_zt420_records() { delete[] log_records.records; }
};

const char k_probe_zt420_usage[] =
    "  open words (first): unit=N (Modbus unit, 1 by default)\n"
    "  identify        the identification\n"
    "  input N         input N (1..8) as a K480 reading\n"
    "  alarm-states    the alarm states of the inputs\n"
    "  clock | set-clock UNIX-TIME\n"
    "  log-state       logging interval and whether it runs\n"
    "  outputs | set-outputs MODE1 VALUE1 MODE2 VALUE2\n"
    "  log FIRST COUNT the log memory's records (pages FIRST.., COUNT pages, 0: all)\n";

int probe_zt420_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt420_records>();
    int i = 0;
    for (; i < count && strncmp(words[i], "unit=", 5) == 0; i++)
        if (!drvprobe_number(words[i] + 5, 0, 255, &rec->unit, error)) return 87;
    if (i >= count) {
        *error = "a request expected after the open words";
        return 87;
    }
    const std::string verb = words[i++];
    const int left = count - i;
    int64_t v = 0;
    if (verb == "identify" && left == 0) {
        request->code = ZT420_REQ_IDENTIFY;
        request->param2 = &rec->ident;
    } else if (verb == "input" && left == 1) {
        if (!drvprobe_number(words[i], 1, 8, &v, error)) return 87;
        rec->index = uint8_t(v - 1);
        request->code = ZT420_REQ_INPUT;
        request->param1 = &rec->index;
        request->param2 = &rec->input;
    } else if (verb == "alarm-states" && left == 0) {
        request->code = ZT420_REQ_ALARM_STATES;
        request->param2 = rec->states;
    } else if (verb == "clock" && left == 0) {
        request->code = ZT420_REQ_GET_CLOCK;
        request->param2 = &rec->clock;
    } else if (verb == "set-clock" && left == 1) {
        if (!drvprobe_number(words[i], ZT420_CLOCK_EPOCH, 0xFFFFFFFFll, &v, error)) return 87;
        rec->clock = uint32_t(v);
        request->code = ZT420_REQ_SET_CLOCK;
        request->param1 = &rec->clock;
    } else if (verb == "log-state" && left == 0) {
        request->code = ZT420_REQ_LOG_STATE;
        request->param2 = &rec->log;
    } else if (verb == "outputs" && left == 0) {
        request->code = ZT420_REQ_GET_OUTPUTS;
        request->param2 = rec->outputs;
    } else if (verb == "set-outputs" && left == 4) {
        for (int k = 0; k < 4; k++) {
            if (!drvprobe_number(words[i + k], 0, 255, &v, error)) return 87;
            rec->outputs[k] = uint8_t(v);
        }
        request->code = ZT420_REQ_SET_OUTPUTS;
        request->param1 = rec->outputs;
    } else if (verb == "log" && left == 2) {
        if (!drvprobe_number(words[i], 0, 123, &v, error)) return 87;
        rec->log_request.first = uint16_t(v);
        if (!drvprobe_number(words[i + 1], 0, 124, &v, error)) return 87;
        rec->log_request.count = uint16_t(v);
        request->code = ZT420_REQ_LOG;
        request->param1 = &rec->log_request;
        request->param2 = &rec->log_records;
    } else {
        *error = "unknown request \"" + verb + "\" or wrong number of words";
        return 87;
    }
    request->open_param = reinterpret_cast<const void *>(static_cast<uintptr_t>(rec->unit));
    request->records = rec;
    return 0;
}

void probe_zt420_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt420_records *>(request->records.get());
    switch (request->code) {
    case ZT420_REQ_IDENTIFY:
        fprintf(out, "model %04X version %u.%u\n", unsigned(rec->ident.model),
                unsigned(rec->ident.version_high), unsigned(rec->ident.version_low));
        break;
    case ZT420_REQ_INPUT:
        fprintf(out, "state %u K480 kind %u serial %u%s\n", unsigned(rec->input.state),
                unsigned(rec->input.reading.kind), unsigned(rec->input.reading.serial),
                rec->input.two_state ? " two-state" : "");
        break;
    case ZT420_REQ_ALARM_STATES:
        for (unsigned i = 0; i < 8; i++) {
            fprintf(out, "  input %u", i + 1);
            for (unsigned k = 0; k < 56; k++) fputc(rec->states[i][k] ? '1' : '0', out);
            fputc('\n', out);
        }
        break;
    case ZT420_REQ_GET_CLOCK: fprintf(out, "%u\n", unsigned(rec->clock)); break;
    case ZT420_REQ_LOG_STATE:
        fprintf(out, "interval %u min, %s\n", unsigned(rec->log.interval),
                rec->log.running ? "running" : "stopped");
        break;
    case ZT420_REQ_GET_OUTPUTS:
        fprintf(out, "output 1 mode %u value %u, output 2 mode %u value %u\n",
                unsigned(rec->outputs[0]), unsigned(rec->outputs[1]), unsigned(rec->outputs[2]),
                unsigned(rec->outputs[3]));
        break;
    case ZT420_REQ_LOG:
        for (uint32_t i = 0; i < rec->log_records.count; i++) {
            const zt420_log_record_t &r = rec->log_records.records[i];
            fprintf(out, "%u", unsigned(r.time));
            for (int k = 0; k < 8; k++)
                if (r.inputs[k].kind != 0) fprintf(out, " in%d=%d", k + 1, int(r.inputs[k].values[0][0]));
            fputc('\n', out);
        }
        break;
    default: fprintf(out, "OK\n"); break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt420 = {
    .name = "zt420",
    .driver = &dev_zt420_driver,
    .usage = k_probe_zt420_usage,
    .parse = probe_zt420_parse,
    .prepare = nullptr,
    .print = probe_zt420_print,
};
