// drvprobe's ZT527 row: the words of the ZT512 row (probe_zt512.cpp), the ZT527's data records
// and its records of all channels.
#include <cstdio>
#include <string>
#include <vector>

#include "drvprobe.h"
#include "ztdp/zt527.h"

int probe_ztlogger_parse(int count, char **words, drvprobe_request_t *request,
                         std::string *error, bool zt527);
int probe_ztlogger_prepare(void *context, drvprobe_request_t *request);
extern const char k_probe_zt527_usage[];

namespace {

int probe_zt527_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    return probe_ztlogger_parse(count, words, request, error, true);
}

void probe_zt527_print(const drvprobe_request_t *request, FILE *out) {
    if (request->code == ZT512_REQ_POLL) {
        const auto *set = static_cast<const zt527_data_set_t *>(request->param2);
        for (const zt527_data_t &r : set->loggers) {
            const uint8_t *st = r.data() + ZT527_D_STATUS;
            fprintf(out, "logger %u \"%.31s\" level %u", unsigned(r[0] | (r[1] << 8)),
                    reinterpret_cast<const char *>(r.data() + ZT527_D_NAME),
                    unsigned(r[ZT527_D_LEVEL]));
            if (st[ZT527_ST_VALID]) {
                for (int ch = 0; ch < ZT527_CHANNELS; ++ch) {
                    if (st[ZT527_ST_KINDS + ch] == 0) continue;
                    fprintf(out, " ch%d kind %u value %d", ch, unsigned(st[ZT527_ST_KINDS + ch]),
                            int(int16_t(zt527_status_u16(st, ZT527_ST_VALUES + 2 * ch))));
                }
            }
            fprintf(out, "\n");
        }
        fprintf(out, "%u loggers\n", unsigned(set->loggers.size()));
    } else if (request->code == ZT512_REQ_RECORDS) {
        for (const zt527_taken_t &t : *static_cast<const std::vector<zt527_taken_t> *>(
                 request->param2)) {
            fprintf(out, "logger %u: %u records, last page %u\n", unsigned(t.serial),
                    unsigned(t.records.size()), unsigned(t.last_page));
            for (const zt527_record_t &rec : t.records) {
                fprintf(out, "  %u", unsigned(rec.time));
                for (int ch = 0; ch < ZT527_CHANNELS; ++ch)
                    if (rec.present[ch]) fprintf(out, " ch%d %d", ch, int(rec.values[ch]));
                fprintf(out, "\n");
            }
        }
    } else {
        fprintf(out, "done\n");
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt527 = {
    .name = "zt527",
    .driver = &dev_zt527_driver,
    .usage = k_probe_zt527_usage,
    .parse = probe_zt527_parse,
    .prepare = probe_ztlogger_prepare,
    .print = probe_zt527_print,
};
