// drvprobe's rows of the mobile-app loggers' receivers, VQA and VOYAGE-LOGGER-B: the loggers
// that report to a "udps:" or "proxy:" path, with their current values, and the reports read
// and not yet taken.
#include <cstring>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "drvprobe.h"
#include "probe_ztlog.h"
#include "ztdp/vqa.h"

namespace {

struct probe_vqa_records {
    int64_t wait_s = 0;
    vqa_logger_list_t list;
    std::vector<vqa_report_set_t> reports;
};

const char k_probe_vqa_usage[] =
    "  open words (first): wait=S (seconds for the loggers to report before the request,\n"
    "    at most 3600)\n"
    "  data                      every logger's record: level, log, position, values\n"
    "  reports                   the reports read and not yet taken\n";

int probe_vqa_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_vqa_records>();
    const int rc = probe_ztlog_parse(
        count, words, &rec->wait_s,
        {probe_ztlog_verb("data", dev_request_make<vqa_data_request>(&rec->list)),
         probe_ztlog_verb("reports", dev_request_make<vqa_reports_request>(&rec->reports))},
        request, error);
    if (rc != 0) return rc;
    request->records = rec;
    return 0;
}

int probe_vqa_prepare(void *, drvprobe_request_t *request) {
    return probe_ztlog_wait(static_cast<probe_vqa_records *>(request->records.get())->wait_s);
}

void probe_vqa_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_vqa_records *>(request->records.get());
    if (request->code == VQA_REQ_DATA) {
        for (const vqa_logger_t &l : rec->list.loggers) {
            const vqa_model_t *m =
                l.record.size() == vqa_unit_vgb.size ? &vqa_model_vgb : &vqa_model_vqa;
            const vqa_unit_layout_t &L = *m->unit;
            const uint8_t *u = l.record.data();
            double lat = 0, lon = 0;
            const uint64_t a = vqx::get_le64(u + L.latitude), b = vqx::get_le64(u + L.longitude);
            std::memcpy(&lat, &a, 8);
            std::memcpy(&lon, &b, 8);
            fprintf(out, "logger %u \"%.16s\" level %u log %u records %u position %.5f %.5f",
                    unsigned(l.serial), reinterpret_cast<const char *>(u + L.dev_name),
                    unsigned(vqx::get_le16(u + L.level)), unsigned(vqx::get_le32(u + L.log_id)),
                    unsigned(vqx::get_le16(u + L.records)), lat, lon);
            for (uint32_t i = 0; i < m->inputs; ++i)
                if (u[L.kind + i])
                    fprintf(out, " in%u %d", unsigned(i + 1),
                            int(int16_t(vqx::get_le16(u + L.values + 2 * i))));
            fprintf(out, "\n");
        }
        fprintf(out, "%u loggers\n", unsigned(rec->list.loggers.size()));
        return;
    }
    for (const vqa_report_set_t &s : rec->reports)
        for (const vqa_report_t &r : s.reports)
            fprintf(out, "logger %u log %u \"%s\" %u..%u: %u samples\n", unsigned(s.serial),
                    unsigned(r.meta.id), r.meta.text_a, unsigned(r.meta.start),
                    unsigned(r.meta.end), unsigned(r.samples.size()));
}

} // namespace

extern const drvprobe_row_t drvprobe_row_vqa = {
    .name = "vqa",
    .driver = &dev_vqa_driver,
    .usage = k_probe_vqa_usage,
    .parse = probe_vqa_parse,
    .prepare = probe_vqa_prepare,
    .print = probe_vqa_print,
};

extern const drvprobe_row_t drvprobe_row_voyage_logger_b = {
    .name = "voyage-logger-b",
    .driver = &dev_vgb_driver,
    .usage = k_probe_vqa_usage,
    .parse = probe_vqa_parse,
    .prepare = probe_vqa_prepare,
    .print = probe_vqa_print,
};
