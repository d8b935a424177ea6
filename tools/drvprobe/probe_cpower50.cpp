// drvprobe's CPOWER50 row: the temperatures or warnings on the road-weather board, or a reset.
#include <cstdlib>
#include <memory>
#include <string>

#include "cpower/cpower50.h"
#include "common/sys/error.h"
#include "drvprobe.h"

namespace {

struct probe_cpower50_records {
    cpower50_display_t display{};
};

const char k_probe_cpower50_usage[] =
    "  show AIR ROAD [wind] [snow] [slippery]   temperatures (\"-\" for none), or the warnings\n"
    "  reset                                    program 1, windows 3 and 7 blank\n";

bool probe_cpower50_temperature(const char *word, double *value, uint8_t *valid) {
    if (std::string(word) == "-") {
        *valid = 0;
        return true;
    }
    char *end = nullptr;
    *value = std::strtod(word, &end);
    *valid = 1;
    return end != word && *end == '\0';
}

int probe_cpower50_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_cpower50_records>();
    const std::string verb = count > 0 ? words[0] : "";
    if (verb == "reset" && count == 1) {
        drvprobe_request_set(request, dev_request_make<cpower50_reset_request>());
    } else if (verb == "show" && count >= 3) {
        cpower50_display_t &d = rec->display;
        if (!probe_cpower50_temperature(words[1], &d.air, &d.air_valid) ||
            !probe_cpower50_temperature(words[2], &d.road, &d.road_valid)) {
            *error = "AIR and ROAD must be numbers or \"-\"";
            return SYS_ERROR_INVALID_PARAMETER;
        }
        for (int i = 3; i < count; ++i) {
            const std::string w = words[i];
            if (w == "wind") {
                d.wind = d.wind_valid = 1;
            } else if (w == "snow") {
                d.snow = d.snow_valid = 1;
            } else if (w == "slippery") {
                d.slippery = d.slippery_valid = 1;
            } else {
                *error = "unknown warning \"" + w + "\"";
                return SYS_ERROR_INVALID_PARAMETER;
            }
        }
        drvprobe_request_set(request, dev_request_make<cpower50_show_request>(&d));
    } else {
        *error = "show or reset expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->records = rec;
    return 0;
}

void probe_cpower50_print(const drvprobe_request_t *, FILE *out) { fprintf(out, "shown\n"); }

} // namespace

extern const drvprobe_row_t drvprobe_row_cpower50 = {
    .name = "cpower50",
    .driver = &dev_cpower50_driver,
    .usage = k_probe_cpower50_usage,
    .parse = probe_cpower50_parse,
    .prepare = nullptr,
    .print = probe_cpower50_print,
};
