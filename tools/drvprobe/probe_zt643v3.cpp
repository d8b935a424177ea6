// drvprobe's ZT643v3 row: the panel requests of probe_panel.cpp on the ZT643v3 driver.
#include "ahex/zt643v3.h"
#include "probe_panel.h"

namespace {

int probe_zt643v3_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    return probe_panel_parse(&zt643v3_model, count, words, request, error);
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt643v3 = {
    .name = "zt643v3",
    .driver = &dev_zt643v3_driver,
    .usage = k_probe_zt643v3_usage,
    .parse = probe_zt643v3_parse,
    .prepare = probe_panel_prepare,
    .print = probe_panel_print,
};
