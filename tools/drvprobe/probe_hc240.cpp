// drvprobe's HERAcell 240 row: one reading of the incubator.
#include <memory>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "heracell/hc240.h"

namespace {

struct probe_hc240_records {
    hc240_data_t data{};
};

const char k_probe_hc240_usage[] = "  read                              status words, temperatures, CO2, O2, water\n";

int probe_hc240_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    if (count != 1 || std::string(words[0]) != "read") {
        *error = "read expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    auto rec = std::make_shared<probe_hc240_records>();
    drvprobe_request_set(request, dev_request_make<hc240_read_request>(&rec->data));
    request->records = rec;
    return 0;
}

void probe_hc240_print(const drvprobe_request_t *request, FILE *out) {
    const hc240_data_t &d = static_cast<const probe_hc240_records *>(request->records.get())->data;
    for (int i = 0; i < 6; ++i) fprintf(out, "status %d %s\n", i + 1, d.status_text[i]);
    // Hundredths with their sign: -1 is "-0.01".
    auto v = [&](const char *name, int32_t value, uint8_t invalid) {
        const int64_t magnitude = value < 0 ? -int64_t(value) : int64_t(value);
        fprintf(out, "%s %s%lld.%02lld%s\n", name, value < 0 ? "-" : "",
                static_cast<long long>(magnitude / 100), static_cast<long long>(magnitude % 100),
                invalid ? " (invalid)" : "");
    };
    v("temperature set point", d.temperature_set, d.temperature_invalid[0]);
    v("temperature", d.temperature, d.temperature_invalid[1]);
    v("reference temperature", d.temperature_reference, d.temperature_invalid[2]);
    v("CO2 set point", d.co2_set, d.co2_invalid[0]);
    v("CO2", d.co2, d.co2_invalid[1]);
    v("O2 set point", d.o2_set, d.o2_invalid[0]);
    v("O2", d.o2, d.o2_invalid[1]);
    fprintf(out, "water level %d%s\n", d.water_level, d.water_invalid ? " (invalid)" : "");
}

} // namespace

extern const drvprobe_row_t drvprobe_row_hc240 = {
    .name = "hc240",
    .driver = &dev_hc240_driver,
    .usage = k_probe_hc240_usage,
    .parse = probe_hc240_parse,
    .prepare = nullptr,
    .print = probe_hc240_print,
};
