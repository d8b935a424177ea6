// drvprobe's ZT418 row: the regulator's reads (identification, status, measurements,
// registers, channel registers, state, the poll, default pressure, register 176) and its
// switch.
#include <cstring>
#include <memory>

#include "ahex/zt418.h"
#include "drvprobe.h"

namespace {

struct probe_zt418_records {
    zt418_poll_t poll{};
    uint16_t word = 0;
    uint8_t on = 0;
};

const char k_probe_zt418_usage[] =
    "  info | status | measure | registers | channel | state | poll\n"
    "  pressure | register176 | switch on|off\n";

int probe_zt418_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt418_records>();
    if (count < 1) {
        *error = "a request expected";
        return 87;
    }
    const std::string verb = words[0];
    struct verb_row {
        const char *word;
        uint32_t code;
        void *out;
    } rows[] = {
        {"info", ZT418_REQ_INFO, &rec->poll.ident},
        {"status", ZT418_REQ_STATUS, &rec->poll.status},
        {"measure", ZT418_REQ_MEASURE, &rec->poll.measure},
        {"registers", ZT418_REQ_REGS_GET, &rec->poll.regs},
        {"channel", ZT418_REQ_CHANNEL_GET, &rec->poll.channel},
        {"state", ZT418_REQ_STATE, &rec->poll.state},
        {"poll", ZT418_REQ_POLL, &rec->poll},
        {"pressure", ZT418_REQ_PRESSURE_GET, &rec->word},
        {"register176", ZT418_REQ_R176_GET, &rec->word},
    };
    for (const verb_row &r : rows) {
        if (verb == r.word && count == 1) {
            request->code = r.code;
            request->param2 = r.out;
        }
    }
    if (verb == "switch" && count == 2 &&
        (strcmp(words[1], "on") == 0 || strcmp(words[1], "off") == 0)) {
        rec->on = strcmp(words[1], "on") == 0 ? 1 : 0;
        request->code = ZT418_REQ_SWITCH;
        request->param1 = &rec->on;
    }
    if (request->code == 0) {
        *error = "unknown request \"" + verb + "\"";
        return 87;
    }
    request->records = rec;
    return 0;
}

void probe_zt418_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt418_records *>(request->records.get());
    const zt418_poll_t &p = rec->poll;
    const uint32_t code = request->code;
    if (code == ZT418_REQ_INFO || code == ZT418_REQ_POLL) {
        fprintf(out, "firmware %d.%02d model %u variant %u stamp 0x%04X\n",
                int(p.ident.firmware / 100), int(p.ident.firmware % 100), unsigned(p.ident.model),
                unsigned(p.ident.variant), unsigned(p.ident.stamp));
    }
    if (code == ZT418_REQ_STATUS || code == ZT418_REQ_POLL) {
        fprintf(out, "present T1 %u T2 %u diff %u RH %u SP1 %u SP2 %u made %02u/%d\n",
                unsigned(p.status.t1), unsigned(p.status.t2), unsigned(p.status.diff),
                unsigned(p.status.rh), unsigned(p.status.sp1), unsigned(p.status.sp2),
                unsigned(p.status.month), int(p.status.year));
    }
    if (code == ZT418_REQ_MEASURE || code == ZT418_REQ_POLL) {
        if (p.measure.valid == 0) {
            fprintf(out, "measurements not yet received (asked)\n");
        } else {
            fprintf(out, "T1 %.2f T2 %.2f diff %.2f RH %.2f errors %u%u%u%u\n", p.measure.t1 / 100.0,
                    p.measure.t2 / 100.0, p.measure.diff / 100.0, p.measure.rh / 100.0,
                    unsigned(p.measure.error1), unsigned(p.measure.error2),
                    unsigned(p.measure.error_diff), unsigned(p.measure.error_rh));
        }
    }
    if (code == ZT418_REQ_REGS_GET || code == ZT418_REQ_POLL) {
        static const unsigned k_regs[ZT418_REGS] = {106, 107, 108, 109, 110, 111, 112, 113,
                                                    114, 121, 115, 122, 116, 123, 117, 124,
                                                    118, 125, 119, 126, 120, 127};
        for (int i = 0; i < ZT418_REGS; i++) {
            if (p.regs.valid[i]) fprintf(out, "register %u: %d\n", k_regs[i], int(p.regs.values[i]));
        }
    }
    if (code == ZT418_REQ_CHANNEL_GET || code == ZT418_REQ_POLL) {
        static const unsigned k_regs[ZT418_CHANNEL_REGS] = {0, 1, 6, 7, 8, 32, 33, 34, 35, 36, 37, 38};
        for (int i = 0; i < ZT418_CHANNEL_REGS; i++) {
            if (p.channel.valid[i][0] || p.channel.valid[i][1]) {
                fprintf(out, "register %u: %d / %d\n", k_regs[i], int(p.channel.values[i][0]),
                        int(p.channel.values[i][1]));
            }
        }
    }
    if (code == ZT418_REQ_STATE || code == ZT418_REQ_POLL) {
        fprintf(out, "state %u%u%u%u %u%s\n", unsigned(p.state.bits[0]), unsigned(p.state.bits[1]),
                unsigned(p.state.bits[2]), unsigned(p.state.bits[3]), unsigned(p.state.bit7_0),
                p.state.valid ? "" : " (not yet received)");
    }
    if (code == ZT418_REQ_PRESSURE_GET) fprintf(out, "%u hPa\n", unsigned(rec->word));
    if (code == ZT418_REQ_R176_GET) fprintf(out, "%u\n", unsigned(rec->word));
    if (code == ZT418_REQ_SWITCH) fprintf(out, "done\n");
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt418 = {
    .name = "zt418",
    .driver = &dev_zt418_driver,
    .usage = k_probe_zt418_usage,
    .parse = probe_zt418_parse,
    .prepare = nullptr,
    .print = probe_zt418_print,
};
