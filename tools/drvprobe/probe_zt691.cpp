// drvprobe's ZT691 row: the transmitter's register blocks.
#include <cstdio>
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "modbus_instruments/zt691.h"

namespace {

struct probe_zt691_records {
    zt691_values_t values{};
};

const char k_probe_zt691_usage[] =
    "  open words (first): unit=N (Modbus unit, default 1)\n"
    "  read                model check and the three register blocks\n";

int probe_zt691_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt691_records>();
    int i = 0;
    int64_t unit = 1;
    if (i < count && std::strncmp(words[i], "unit=", 5) == 0) {
        if (!drvprobe_number(words[i] + 5, 0, 247, &unit, error))
            return SYS_ERROR_INVALID_PARAMETER;
        ++i;
    }
    if (i + 1 != count || std::strcmp(words[i], "read") != 0) {
        *error = "the request \"read\" expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    drvprobe_request_set(request, dev_request_make<zt691_read_request>(&rec->values));
    // Mode 1 (Modbus) above the unit.
    request->open_param =
        reinterpret_cast<const void *>(uintptr_t{(1u << 8) | static_cast<uint8_t>(unit)});
    request->records = rec;
    return 0;
}

void probe_zt691_print(const drvprobe_request_t *request, FILE *out) {
    const auto *r = static_cast<const probe_zt691_records *>(request->records.get());
    fprintf(out, "A %u B %u C %u D %u value %u\n", unsigned(r->values.a), unsigned(r->values.b),
            unsigned(r->values.c), unsigned(r->values.d), unsigned(r->values.e));
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt691 = {
    .name = "zt691",
    .driver = &dev_zt691_driver,
    .usage = k_probe_zt691_usage,
    .parse = probe_zt691_parse,
    .prepare = nullptr,
    .print = probe_zt691_print,
};
