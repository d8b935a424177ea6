// drvprobe's ZT505 row: the Bluetooth LE sensor of a serial number on a "ble:" path, its reading
// once it was heard (VQX_BLE_BACKEND chooses the Bluetooth LE back end, as for the engine).
#include <cstring>
#include <memory>
#include <string>

#include "common/byteorder.h"
#include "common/comm/ble.h"
#include "common/sys/error.h"
#include "drvprobe.h"
#include "probe_ztlog.h"
#include "zt505/zt505.h"

namespace {

struct probe_zt505_records {
    int64_t wait_s = 5;
    std::string serial;
    zt505_record_t reading{};
};

const char k_probe_zt505_usage[] =
    "  open words (first): sn=HEX (the sensor's serial number, 1 to 8 hexadecimal digits),\n"
    "    wait=S (seconds to listen before the request, 5 unless given, at most 3600)\n"
    "  read                      the sensor's reading\n";

int probe_zt505_parse(int count, char **words, drvprobe_request_t *request, std::string *error) {
    auto rec = std::make_shared<probe_zt505_records>();
    int i = 0;
    for (; i < count && std::strncmp(words[i], "sn=", 3) == 0; ++i) rec->serial = words[i] + 3;
    int rest = probe_ztlog_open_words(count - i, words + i, &rec->wait_s, error);
    if (rest < 0) return SYS_ERROR_INVALID_PARAMETER;
    i += rest;
    if (rec->serial.empty() || i + 1 != count || std::strcmp(words[i], "read") != 0) {
        *error = "sn=HEX [wait=S] read expected";
        return SYS_ERROR_INVALID_PARAMETER;
    }
    // The channel starts the Bluetooth LE service of this process.
    int rc = sys_ble_init(sys_ble_default());
    if (rc != 0) {
        *error = "the Bluetooth LE service does not start";
        return rc;
    }
    drvprobe_request_set(request, dev_request_make<zt505_read_request>(&rec->reading));
    request->open_param = rec->serial.c_str();
    request->records = rec;
    return 0;
}

int probe_zt505_prepare(void *, drvprobe_request_t *request) {
    return probe_ztlog_wait(static_cast<probe_zt505_records *>(request->records.get())->wait_s);
}

void probe_zt505_print(const drvprobe_request_t *request, FILE *out) {
    const uint8_t *r = static_cast<const probe_zt505_records *>(request->records.get())->reading.bytes;
    const int16_t t = int16_t(vqx::get_le16(r + ZT505_R_TEMPERATURE));
    const int16_t h = int16_t(vqx::get_le16(r + ZT505_R_HUMIDITY));
    fprintf(out, "sensor %08X \"%.32s\" rssi %d", unsigned(vqx::get_le32(r + ZT505_R_SERIAL)),
            reinterpret_cast<const char *>(r + ZT505_R_NAME),
            int(int16_t(vqx::get_le16(r + ZT505_R_RSSI))));
    if (t != ZT505_NONE) fprintf(out, " T %.1f C", t / 10.0);
    if (h != ZT505_NONE) fprintf(out, " RH %.1f %%", h / 10.0);
    fprintf(out, "\n");
}

} // namespace

extern const drvprobe_row_t drvprobe_row_zt505 = {
    .name = "zt505",
    .driver = &dev_zt505_driver,
    .usage = k_probe_zt505_usage,
    .parse = probe_zt505_parse,
    .prepare = probe_zt505_prepare,
    .print = probe_zt505_print,
};
