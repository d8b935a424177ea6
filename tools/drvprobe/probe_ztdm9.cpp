// drvprobe's rows of the ZTDM9 modules (ZT424 and ZT438): identification, status, version
// text, data log, relay and SOS report.
#include <cstring>
#include <string>
#include <vector>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "ztdp/zt424.h"
#include "ztdp/zt438.h"

namespace {

struct probe_ztdm9_records {
    ztdm9_open_param_t open{};
    std::string user, password;
    ztdm9_info_t info{};
    std::unique_ptr<ztdm9_model_status_t> status;
    ztdm9_text_t text{};
    ztdm9_dlog_request_t dlog{};
    std::vector<ztdm9_dlog_entry_t> entries;
    ztdm9_dlog_answer_t dlog_answer{};
    ztdm9_relay_t relay = {0, 0};
    ztdm9_sos_t sos{};
};

const char k_probe_ztdm9_usage[] =
    "  open words (first): timeout=MS, attempts=N, logdir=DIR, user=NAME, password=TEXT\n"
    "  info            identification and protocol level\n"
    "  status          the status blocks and values\n"
    "  version         the module's version text\n"
    "  dlog BLOCK N    N data-log entries (1..255) from position BLOCK\n"
    "  relay A B       relay control bytes\n"
    "  sos             the crash report (written to logdir)\n";

int probe_ztdm9_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_ztdm9_records>();
    int i = 0;
    int64_t v = 0;
    for (; i < count; i++) {
        const char *w = words[i];
        if (strncmp(w, "timeout=", 8) == 0) {
            if (!drvprobe_number(w + 8, 1, 600000, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
            rec->open.timeout_ms = uint32_t(v);
        } else if (strncmp(w, "attempts=", 9) == 0) {
            if (!drvprobe_number(w + 9, 1, 100, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
            rec->open.attempts = uint32_t(v);
        } else if (strncmp(w, "logdir=", 7) == 0) {
            snprintf(rec->open.log_directory, sizeof rec->open.log_directory, "%s", w + 7);
        } else if (strncmp(w, "user=", 5) == 0) {
            rec->user = w + 5;
        } else if (strncmp(w, "password=", 9) == 0) {
            rec->password = w + 9;
        } else {
            break;
        }
    }
    if (i >= count) {
        *error = "a request expected after the open words";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    const std::string verb = words[i++];
    int left = count - i;
    if (verb == "info" && left == 0) {
        drvprobe_request_set(request, dev_request_make<ztdm9_info_request>(&rec->info));
    } else if (verb == "status" && left == 0) {
        rec->status = std::make_unique<ztdm9_model_status_t>();
        drvprobe_request_set(request, dev_request_make<ztdm9_status_request>(rec->status.get()));
    } else if (verb == "version" && left == 0) {
        drvprobe_request_set(request, dev_request_make<ztdm9_version_text_request>(&rec->text));
    } else if (verb == "dlog" && left == 2) {
        if (!drvprobe_number(words[i], 0, 0xFFFFFFFFll, &v, error))
            return SYS_ERROR_INVALID_PARAMETER;
        rec->dlog.start.block = uint32_t(v);
        if (!drvprobe_number(words[i + 1], 1, 255, &v, error)) return SYS_ERROR_INVALID_PARAMETER;
        rec->dlog.count = uint32_t(v);
        rec->entries.resize(rec->dlog.count);
        rec->dlog_answer.entries = rec->entries.data();
        drvprobe_request_set(
            request, dev_request_make<ztdm9_dlog_read_request>(&rec->dlog, &rec->dlog_answer));
    } else if (verb == "relay" && left == 2) {
        for (int k = 0; k < 2; k++) {
            if (!drvprobe_number(words[i + k], 0, 255, &v, error))
                return SYS_ERROR_INVALID_PARAMETER;
            rec->relay[k] = uint8_t(v);
        }
        drvprobe_request_set(request, dev_request_make<ztdm9_relay_request>(&rec->relay));
    } else if (verb == "sos" && left == 0) {
        drvprobe_request_set(request, dev_request_make<ztdm9_sos_request>(&rec->sos));
    } else {
        *error = "unknown request \"" + verb + "\" or wrong number of words";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    if (!rec->user.empty()) rec->open.user = rec->user.c_str();
    if (!rec->password.empty()) rec->open.password = rec->password.c_str();
    request->open_param = &rec->open;
    request->records = rec;
    return 0;
}

void probe_ztdm9_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_ztdm9_records *>(request->records.get());
    char version[64];
    switch (request->code) {
    case ZTDM9_REQ_INFO:
        ztdm9_version_text(&rec->info.firmware, version, sizeof version);
        fprintf(out, "%s #%u level %u compatibility %u firmware %s\n", rec->info.model,
                unsigned(rec->info.serial), unsigned(rec->info.level),
                unsigned(rec->info.compatibility), version);
        break;
    case ZTDM9_REQ_STATUS: {
        const ztdm9_model_status_t &s = *rec->status;
        fprintf(out, "mask %08X block0 %08X\n", unsigned(s.mask), unsigned(s.blocks.b0));
        for (uint32_t i = 0; i < s.counts[0]; i++) {
            const ztdm9_value_t &v = s.values.slots[i];
            fprintf(out, "  input %u %-8s mode %u: ", unsigned(i + 1), s.inputs[i].name,
                    unsigned(s.inputs[i].mode));
            if (v.valid) fprintf(out, "type %u value %d\n", unsigned(v.type), int(v.main));
            else fprintf(out, "-\n");
        }
        break;
    }
    case ZTDM9_REQ_VERSION_TEXT: fprintf(out, "%s\n", rec->text.text); break;
    case ZTDM9_REQ_DLOG:
        for (uint32_t i = 0; i < rec->dlog_answer.count; i++) {
            const ztdm9_dlog_entry_t &e = rec->entries[i];
            fprintf(out, "%u.%u.%u kind %u", unsigned(e.position.block), unsigned(e.position.offset),
                    unsigned(e.position.part), unsigned(e.kind));
            if (e.kind == 3) fprintf(out, " %s", e.text);
            if (e.kind == 4) fprintf(out, " %s", e.event.text);
            if (e.kind == 1 || e.kind == 2) fprintf(out, " %u", unsigned(e.value));
            fprintf(out, "\n");
        }
        break;
    case ZTDM9_REQ_SOS:
        fprintf(out, "device %u PC %08X SP %08X\n", unsigned(rec->sos.device), unsigned(rec->sos.pc),
                unsigned(rec->sos.sp));
        break;
    default: fprintf(out, "done\n"); break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt424 = {
    .name = "zt424",
    .driver = &dev_zt424_driver,
    .usage = k_probe_ztdm9_usage,
    .parse = probe_ztdm9_parse,
    .prepare = nullptr,
    .print = probe_ztdm9_print,
};

extern const drvprobe_row_t drvprobe_row_zt438 = {
    .name = "zt438",
    .driver = &dev_zt438_driver,
    .usage = k_probe_ztdm9_usage,
    .parse = probe_ztdm9_parse,
    .prepare = nullptr,
    .print = probe_ztdm9_print,
};
