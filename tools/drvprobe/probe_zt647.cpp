// drvprobe's ZT647 row: the panel requests of probe_panel.cpp on the ZT647 driver.
#include "ahex/zt647.h"
#include "probe_panel.h"

namespace {

int probe_zt647_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    return probe_panel_parse(&zt647_model, count, words, request, error);
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt647 = {
    .name = "zt647",
    .driver = &dev_zt647_driver,
    .usage = k_probe_panel_usage,
    .parse = probe_zt647_parse,
    .prepare = probe_panel_prepare,
    .print = probe_panel_print,
};
