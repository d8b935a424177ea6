// drvprobe's ZT434 row: one request of the ZT434 module driver.
#include <cstdio>
#include <cstring>
#include <string>

#include "drvprobe.h"
#include "ztmod/zt434.h"

namespace {

struct probe_zt434_records {
    int64_t unit = 1;
    zt432_ident_t ident{};
    zt434_status_t status{};
    uint16_t adc[ZT434_INPUTS]{};
    zt434_calibration_t cal[ZT434_INPUTS]{};
    uint16_t convert[2]{};
    int16_t factors[2]{};
};

const char k_probe_zt434_usage[] =
    "  open words (first): unit=N (Modbus unit, 1 by default)\n"
    "  identify        the identification (data format, firmware)\n"
    "  status          current data and the K480 reading (identifies first)\n"
    "  adc | cal       ADC values, calibration values of the inputs\n"
    "  convert OFFSET CAL_T   temperature correction (no exchange)\n";

int probe_zt434_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt434_records>();
    int i = 0;
    for (; i < count && strncmp(words[i], "unit=", 5) == 0; i++)
        if (!drvprobe_number(words[i] + 5, 0, 255, &rec->unit, error)) return 87;
    if (i >= count) {
        *error = "a request expected after the open words";
        return 87;
    }
    const std::string verb = words[i++];
    const int left = count - i;
    if (verb == "identify" && left == 0) {
        request->code = ZT434_REQ_IDENTIFY;
        request->param2 = &rec->ident;
    } else if (verb == "status" && left == 0) {
        request->code = ZT434_REQ_STATUS;
        request->param2 = &rec->status;
    } else if (verb == "adc" && left == 0) {
        request->code = ZT434_REQ_ADC;
        request->param2 = rec->adc;
    } else if (verb == "cal" && left == 0) {
        request->code = ZT434_REQ_GET_CAL;
        request->param2 = rec->cal;
    } else if (verb == "convert" && left == 2) {
        for (int k = 0; k < 2; k++) {
            int64_t v = 0;
            if (!drvprobe_number(words[i + k], 0, 65535, &v, error)) return 87;
            rec->convert[k] = uint16_t(v);
        }
        request->code = ZT434_REQ_CONVERT;
        request->param1 = rec->convert;
        request->param2 = rec->factors;
    } else {
        *error = "unknown request \"" + verb + "\" or wrong number of words";
        return 87;
    }
    request->open_param = reinterpret_cast<const void *>(static_cast<uintptr_t>(rec->unit));
    request->records = rec;
    return 0;
}

void probe_zt434_print(const drvprobe_request_t *request, FILE *out) {
    const auto *rec = static_cast<const probe_zt434_records *>(request->records.get());
    switch (request->code) {
    case ZT434_REQ_IDENTIFY:
        fprintf(out, "data format %u firmware %u.%u.%u.%u\n", unsigned(rec->ident.format),
                unsigned(rec->ident.firmware[0]), unsigned(rec->ident.firmware[1]),
                unsigned(rec->ident.firmware[2]), unsigned(rec->ident.firmware[3]));
        break;
    case ZT434_REQ_STATUS:
        fprintf(out, "name \"%s\" counter %u values %u %u %u %u K480 kind %u serial %u\n",
                rec->status.name, unsigned(rec->status.counter), unsigned(rec->status.values[0]),
                unsigned(rec->status.values[1]), unsigned(rec->status.values[2]),
                unsigned(rec->status.values[3]), unsigned(rec->status.k480.kind),
                unsigned(rec->status.k480.serial));
        break;
    case ZT434_REQ_ADC:
        for (unsigned i = 0; i < ZT434_INPUTS; i++)
            fprintf(out, "  input %u ADC %u\n", i + 1, unsigned(rec->adc[i]));
        break;
    case ZT434_REQ_GET_CAL:
        for (unsigned i = 0; i < ZT434_INPUTS; i++)
            fprintf(out, "  input %u offset %d coeff %d\n", i + 1, rec->cal[i].offset,
                    rec->cal[i].coeff);
        break;
    case ZT434_REQ_CONVERT: fprintf(out, "%d %d\n", rec->factors[0], rec->factors[1]); break;
    default: fprintf(out, "OK\n"); break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt434 = {
    .name = "zt434",
    .driver = &dev_zt434_driver,
    .usage = k_probe_zt434_usage,
    .parse = probe_zt434_parse,
    .prepare = nullptr,
    .print = probe_zt434_print,
};
