// drvprobe's ZT952 row: the dust meter on a "usb:" path (its serial number after the prefix):
// its information, status, settings or test outputs.
#include <cstring>
#include <memory>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "ztdp/zt952.h"

namespace {

struct probe_zt952_records {
    zt952_info_t info{};
    zt952_status_t status{};
    zt952_cfg_t cfg{};
    zt952_test_t test{};
};

const char k_probe_zt952_usage[] =
    "  info                      identity, firmware and the feature level in use\n"
    "  status                    PM1.0, PM2.5, PM10 and the status text\n"
    "  cfg                       the settings (80-byte record)\n"
    "  test                      the test outputs\n";

int probe_zt952_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt952_records>();
    const std::string verb = count == 1 ? words[0] : "";
    if (verb == "info")
        drvprobe_request_set(request, dev_request_make<zt952_info_request>(&rec->info));
    else if (verb == "status")
        drvprobe_request_set(request, dev_request_make<zt952_status_request>(&rec->status));
    else if (verb == "cfg")
        drvprobe_request_set(request, dev_request_make<zt952_cfg_read_request>(&rec->cfg));
    else if (verb == "test")
        drvprobe_request_set(request, dev_request_make<zt952_test_read_request>(&rec->test));
    else {
        *error = "info, status, cfg or test expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->records = rec;
    return 0;
}

void probe_zt952_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt952_records *>(request->records.get());
    switch (request->code) {
    case ZT952_GET_INFO:
        fprintf(out, "serial %08X firmware %u.%u.%u level %u (device %d, lowest %d) compat %u\n",
                unsigned(rec->info.serial), unsigned(rec->info.firmware.major),
                unsigned(rec->info.firmware.minor), unsigned(rec->info.firmware.patch),
                unsigned(rec->info.level), int(rec->info.device_level),
                int(rec->info.lowest_level), unsigned(rec->info.compatibility));
        break;
    case ZT952_GET_STATUS:
        fprintf(out, "PM1.0 %d PM2.5 %d PM10 %d ug/m3 \"%.31s\"\n", int(rec->status.pm1),
                int(rec->status.pm25), int(rec->status.pm10), rec->status.text);
        break;
    case ZT952_GET_CFG: {
        uint8_t raw[ZT952_CFG_SIZE];
        zt952_cfg_put(&rec->cfg, raw);
        fprintf(out, "mode %u \"%.15s\" %s\n", unsigned(rec->cfg.mode), rec->cfg.text,
                drvprobe_hex(raw, sizeof raw).c_str());
        break;
    }
    default:
        for (uint32_t v : rec->test.outputs) fprintf(out, "%u ", unsigned(v));
        fprintf(out, "\n");
        break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt952 = {
    .name = "zt952",
    .driver = &dev_zt952_driver,
    .usage = k_probe_zt952_usage,
    .parse = probe_zt952_parse,
    .prepare = nullptr,
    .print = probe_zt952_print,
};
