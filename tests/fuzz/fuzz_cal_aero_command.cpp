// The parameters a client sends with the air-flow calibration stand's commands 1001-1021
// (client command 8: the u32 total length and the record), decoded and executed by a stand
// without transmitter or fan, each followed by a poll that takes the command's lists into the
// current data.
//
// Input: one byte choosing the command (1001 + byte % 22; 1022 is in no table), one byte of
// the caller's rights bits, then the parameter bytes.
#include <cstdint>
#include <memory>

#include "common/cfg.h"
#include "devices/cal_aero.h"
#include "devices/device.h"
#include "device_command.h"
#include "fuzz.h"

namespace {

vqxs::device &fuzz_stand() {
    static std::unique_ptr<vqxs::device> device = [] {
        auto d = std::make_unique<vqxs::device>(cal_aero_device_query, 1, nullptr, nullptr,
                                                nullptr, "Stanowisko", "CAL_AERO");
        cfg_node_t tree;
        cfg_init(&tree);
        cfg_set_string_at(&tree, "device/1", "cal_aero_cal_dev", "Przetwornik");
        vqxs_device_config_t config{"CAL_AERO", &tree, "device/1", nullptr, ""};
        FUZZ_CHECK(d->query(VQXS_QUERY_CONFIG, &config) == 0);
        cfg_destroy(&tree);
        return d;
    }();
    return *device;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    const int32_t code = 1001 + in.u8() % 22;
    const uint8_t rights = in.u8();
    std::string rest = in.rest();

    fuzz::device_command c(code, rights, rest);
    vqxs::device &stand = fuzz_stand();
    stand.query(VQXS_QUERY_COMMAND, &c.command);
    vqxs_device_poll_t poll{};
    stand.query(VQXS_QUERY_POLL, &poll);
    return 0;
}
