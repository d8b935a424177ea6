// drvprobe's ZT645 row: the panel requests of probe_panel.cpp on the ZT645 driver.
#include "ahex/zt645.h"
#include "probe_panel.h"

namespace {

int probe_zt645_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    return probe_panel_parse(&zt645_model, count, words, request, error);
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt645 = {
    .name = "zt645",
    .driver = &dev_zt645_driver,
    .usage = k_probe_panel_usage,
    .parse = probe_zt645_parse,
    .prepare = probe_panel_prepare,
    .print = probe_panel_print,
};
