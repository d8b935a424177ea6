// The parameters a client sends with a device's built-in command (client command 8): the u32
// total length and the record, decoded by the device's command execution.
//
// Input: one byte choosing the command (100, 101, 102, 103, 105 or a code in no table), one
// byte of the caller's rights bits, then the parameter bytes.
#include <cstdint>
#include <memory>

#include "devices/device.h"
#include "device_command.h"
#include "fuzz.h"

namespace {

int fuzz_device_query(vqxs_device_t *, int32_t code, void *) {
    return code == VQXS_QUERY_DESCRIPTOR ? 0 : 0x30000025;
}

vqxs::device &fuzz_device() {
    static std::unique_ptr<vqxs::device> device = std::make_unique<vqxs::device>(
        fuzz_device_query, 1, nullptr, nullptr, nullptr, "fuzz", "FUZZ");
    return *device;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const int32_t codes[] = {100, 101, 102, 103, 105, 777};
    fuzz::reader in(data, size);
    int32_t code = codes[in.u8() % (sizeof codes / sizeof codes[0])];
    uint8_t rights = in.u8();
    std::string rest = in.rest();

    fuzz::device_command c(code, rights, rest);
    vqxs::device &device = fuzz_device();
    vqxs_device_command(device.view(), &c.command, nullptr, nullptr, nullptr);
    // The settings stay within what the command accepts.
    if (device.view()->auto_log_read < -1 || device.view()->auto_log_read > 1 ||
        device.view()->log_period == 0)
        __builtin_trap();
    return 0;
}
