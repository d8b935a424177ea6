// drvprobe's ZT702SER row: the transmitter requests of probe_flow.cpp on the ZT702SER driver.
#include "flow/transmitter.h"
#include "probe_flow.h"

namespace {

int probe_zt702ser_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    return probe_flow_tx_parse(&dev_zt702ser_driver, count, words, request, error);
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt702ser = {
    .name = "zt702ser",
    .driver = &dev_zt702ser_driver,
    .usage = k_probe_flow_tx_usage,
    .parse = probe_zt702ser_parse,
    .prepare = probe_flow_tx_prepare,
    .print = probe_flow_tx_print,
};
