// A device command made of a fuzz input, for the targets that hand commands to a device: the
// code, the caller's rights and the command's input bytes, at the device priority from the user
// "fuzz". The input and output buffers are freed with it; the bytes must outlive it.
#pragma once

#include <cstdint>
#include <string>

#include "common/pbuf.h"
#include "devices/device.h"

namespace fuzz {

struct device_command {
    device_command(int32_t code, uint8_t rights, const std::string &bytes) {
        pbuf_init(&input);
        pbuf_init(&output);
        pbuf_assign(&input, bytes.data(), uint32_t(bytes.size()));
        command.priority = VQXS_DEVICE_PRIORITY;
        command.code = code;
        command.input = &input;
        command.output = &output;
        command.rights = rights;
        command.user_name = "fuzz";
    }
    ~device_command() {
        pbuf_free(&input);
        pbuf_free(&output);
    }
    device_command(const device_command &) = delete;
    device_command &operator=(const device_command &) = delete;

    pbuf_t input, output;
    vqxs_device_command_t command{};
};

} // namespace fuzz
