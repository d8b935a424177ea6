// drvprobe's ZT674 row: the letter-command panel requests of probe_letter.cpp on the ZT674 driver.
#include "letter/zt674.h"
#include "probe_letter.h"

namespace {

int probe_zt674_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    return probe_letter_parse(true, count, words, request, error);
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt674 = {
    .name = "zt674",
    .driver = &dev_zt674_driver,
    .usage = k_probe_zt674_usage,
    .parse = probe_zt674_parse,
    .prepare = probe_letter_prepare,
    .print = probe_letter_print,
};
