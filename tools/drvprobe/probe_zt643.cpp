// drvprobe's ZT643 row: the letter-command panel requests of probe_letter.cpp on the ZT643 driver.
#include "letter/zt643.h"
#include "probe_letter.h"

namespace {

int probe_zt643_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    return probe_letter_parse(false, count, words, request, error);
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt643 = {
    .name = "zt643",
    .driver = &dev_zt643_driver,
    .usage = k_probe_zt643_usage,
    .parse = probe_zt643_parse,
    .prepare = probe_letter_prepare,
    .print = probe_letter_print,
};
