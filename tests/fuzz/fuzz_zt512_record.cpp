// The Wi-Fi logger devices' records as clients and the engine decode them: the ZT512 and ZT527
// current-data records with their logger lists, and the settings, logger-number and firmware
// reply and Wi-Fi module records of their device functions, the group settings of both models
// and the network test's reply (settings and Wi-Fi blocks come from clients).
//
// Input: byte 0 picks the record (low 3 bits, modulo 7; with bit 7 set, one of the three later
// records by the low 3 bits modulo 3) and the version (bits 3..4, so 0 to 3 occur), the rest is
// the record. A record that decodes is encoded again and decoded once more:
// the two encodings must be equal and the size pass must agree with them.
#include <cstdint>
#include <cstring>
#include <memory>

#include "fuzz.h"
#include "records/zt512_record.h"

namespace {

struct zt512fz_holder {
    vqxc_zt512_data_t data{};
    vqxc_zt512_settings_t settings{};
    uint16_t serial = 0;
    std::unique_ptr<vqxc_zt512_fw_reply_t> reply = std::make_unique<vqxc_zt512_fw_reply_t>();
    vqxc_zt512_wifi_t wifi{};
    vqxc_zt527_settings_t zt527_settings{};
    std::unique_ptr<vqxc_zt512_group_settings_t> group =
        std::make_unique<vqxc_zt512_group_settings_t>();
    std::unique_ptr<vqxc_zt527_group_settings_t> zt527_group =
        std::make_unique<vqxc_zt527_group_settings_t>();
    std::unique_ptr<vqxc_zt512_wifi_diag_t> diag = std::make_unique<vqxc_zt512_wifi_diag_t>();
    zt512fz_holder() { list_init(&data.loggers, true); }
    ~zt512fz_holder() { vqxc_zt512_data_free(&data); }
};

void *zt512fz_record(zt512fz_holder &h, unsigned which) {
    switch (which) {
    case 0:
    case 1:
        return &h.data;
    case 2:
        return &h.settings;
    case 3:
        return &h.serial;
    case 4:
        return h.reply.get();
    case 5:
        return &h.wifi;
    case 6:
        return &h.zt527_settings;
    case 7:
        return h.group.get();
    case 8:
        return h.zt527_group.get();
    default:
        return h.diag.get();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 40000) return 0;
    static const fuzz::record_codec codecs[10] = {
        vqxc_zt512_data_serialize,           vqxc_zt527_data_serialize,
        vqxc_zt512_settings_serialize,       vqxc_zt512_logger_request_serialize,
        vqxc_zt512_fw_reply_serialize,       vqxc_zt512_wifi_serialize,
        vqxc_zt527_settings_serialize,       vqxc_zt512_group_settings_serialize,
        vqxc_zt527_group_settings_serialize, vqxc_zt512_wifi_diag_serialize};
    unsigned which = (data[0] & 0x80u) != 0 ? 7u + (data[0] & 7u) % 3u : (data[0] & 7u) % 7u;
    int32_t version = int32_t((data[0] >> 3) & 3u);
    fuzz::record_codec codec = codecs[which];
    zt512fz_holder first;
    if (fuzz::decode(codec, data + 1, size - 1, zt512fz_record(first, which), version) != 0)
        return 0;
    if (which <= 1) FUZZ_CHECK(version == 1);

    zt512fz_holder second;
    fuzz::check_round_trip(codec, zt512fz_record(first, which), zt512fz_record(second, which),
                           version, true);
    return 0;
}
