// drvprobe's ZT426 row: one request of the outside-air module (no open words; the module answers
// at address 0xFF).
//
//   drvprobe zt426 <path> version | serial | reading | transmit
#include <cstring>
#include <memory>

#include "drvprobe.h"
#include "common/sys/error.h"
#include "zt426/zt426.h"

namespace {

struct probe_zt426_records {
    zt426_version_t version{};
    uint16_t serial = 0;
    zt426_reading_t reading{};
};

int probe_zt426_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    if (count != 1) {
        *error = "one request word expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    auto records = std::make_shared<probe_zt426_records>();
    const char *w = words[0];
    if (strcmp(w, "version") == 0) {
        drvprobe_request_set(request, dev_request_make<zt426_version_request>(&records->version));
    } else if (strcmp(w, "serial") == 0) {
        drvprobe_request_set(request, dev_request_make<zt426_serial_request>(&records->serial));
    } else if (strcmp(w, "reading") == 0) {
        drvprobe_request_set(request, dev_request_make<zt426_reading_request>(&records->reading));
    } else if (strcmp(w, "transmit") == 0) {
        drvprobe_request_set(request, dev_request_make<zt426_transmit_request>());
    } else {
        *error = std::string("unknown request \"") + w + "\"";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    request->records = records;
    return 0;
}

void probe_zt426_print(const drvprobe_request_t *request, FILE *out) {
    const auto *r = static_cast<const probe_zt426_records *>(request->records.get());
    switch (request->code) {
    case ZT426_REQ_VERSION:
        fprintf(out, "version %u.%02u of %02u.%02u.%04u\n", unsigned(r->version.major),
                unsigned(r->version.minor), unsigned(r->version.day), unsigned(r->version.month),
                unsigned(r->version.year));
        break;
    case ZT426_REQ_SERIAL:
        fprintf(out, "serial %u\n", unsigned(r->serial));
        break;
    case ZT426_REQ_READING:
        if (!r->reading.valid) {
            fprintf(out, "reading invalid\n");
            break;
        }
        fprintf(out, "sensor %04X status %u%u%u value A %u value B %d\n",
                unsigned(r->reading.k.serial), unsigned(r->reading.k.a), unsigned(r->reading.k.b),
                unsigned(r->reading.k.c), unsigned(r->reading.k.value1), int(r->reading.k.value2));
        break;
    default:
        fprintf(out, "sent\n");
        break;
    }
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt426 = {
    .name = "zt426",
    .driver = &dev_zt426_driver,
    .usage =
        "  version        the module's version and firmware date\n"
        "  serial         the serial number (version 4.03 and later)\n"
        "  reading        the ZT652 sensor reading (value A humidity 0.1 %, B temperature 0.1 C)\n"
        "  transmit       command 101, sent once without an answer\n",
    .parse = probe_zt426_parse,
    .prepare = nullptr,
    .print = probe_zt426_print,
};
