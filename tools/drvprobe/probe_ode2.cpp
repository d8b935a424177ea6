// drvprobe's ODE2 row: the inverter's speed, mode and keep-alive report.
#include <cstdio>
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "modbus/modbus.h"
#include "modbus_instruments/ode2.h"

namespace {

struct probe_ode2_records {
    ode2_speed_t speed{};
    uint8_t mode = 0;
    uint8_t keep = 0;
    ode2_speed_t report{};
};

const char k_probe_ode2_usage[] =
    "  open words (first): unit=N (Modbus unit, default 1)\n"
    "  speed S [run|stop|reset]   the speed set point 1..600 (then the mode)\n"
    "  mode run|stop|reset        the control word\n"
    "  report [keep]              speed and mode; a running drive gets its speed again\n";

bool probe_ode2_mode(const std::string &word, uint8_t *mode) {
    if (word == "run")
        *mode = ODE2_MODE_RUN;
    else if (word == "stop")
        *mode = ODE2_MODE_STOP;
    else if (word == "reset")
        *mode = ODE2_MODE_RESET;
    else
        return false;
    return true;
}

int probe_ode2_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_ode2_records>();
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
    if (verb == "speed" && (args == 1 || args == 2)) {
        int64_t s = 0;
        if (!drvprobe_number(words[i], 0, 0xFFFF, &s, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->speed.speed = static_cast<uint16_t>(s);
        if (args == 2 && !probe_ode2_mode(words[i + 1], &rec->speed.mode)) {
            *error = "run, stop or reset expected";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        drvprobe_request_set(request, dev_request_make<ode2_set_speed_request>(&rec->speed));
    } else if (verb == "mode" && args == 1) {
        if (!probe_ode2_mode(words[i], &rec->mode)) {
            *error = "run, stop or reset expected";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        drvprobe_request_set(request, dev_request_make<ode2_set_mode_request>(&rec->mode));
    } else if (verb == "report" &&
               (args == 0 || (args == 1 && std::strcmp(words[i], "keep") == 0))) {
        rec->keep = args == 1 ? 1 : 0;
        drvprobe_request_set(request,
                             dev_request_make<ode2_report_request>(&rec->keep, &rec->report));
    } else {
        *error = "unknown or malformed request \"" + verb + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->open_param = modbus_open_param(static_cast<uint8_t>(unit));
    request->records = rec;
    return 0;
}

void probe_ode2_print(const drvprobe_request_t *request, FILE *out) {
    const auto *r = static_cast<const probe_ode2_records *>(request->records.get());
    if (request->code == ODE2_REPORT)
        fprintf(out, "speed %u mode %u\n", unsigned(r->report.speed), unsigned(r->report.mode));
    else
        fprintf(out, "done\n");
}

} // namespace

extern const drvprobe_row_t drvprobe_row_ode2 = {
    .name = "ode2",
    .driver = &dev_ode2_driver,
    .usage = k_probe_ode2_usage,
    .parse = probe_ode2_parse,
    .prepare = nullptr,
    .print = probe_ode2_print,
};
