// A channel for the fuzz targets that drive a receiver through the comm layer: it delivers the
// target's input to the reads, in order, and takes whatever is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "fuzz.h"

namespace fuzz {

// What the channel has still to deliver: the target points it at (the rest of) its input.
struct channel_input {
    const uint8_t *at = nullptr;
    size_t left = 0;
};
inline channel_input channel_in;

// As many bytes as asked while the input lasts; a short read ends as a time-out, as from a
// device that went quiet.
inline int channel_read(void *, uint32_t *length, void *buf, uint32_t, comm_param *) {
    const uint32_t n = *length < channel_in.left ? *length : uint32_t(channel_in.left);
    if (n != 0) std::memcpy(buf, channel_in.at, n);
    channel_in.at += n;
    channel_in.left -= n;
    const bool full = n == *length;
    *length = n;
    return full ? 0 : SYS_ERROR_TIMEOUT;
}
inline int channel_write(void *, uint32_t *, const void *, uint32_t, comm_param *) { return 0; }
inline int channel_flush(void *, comm_param *) { return 0; }
inline int channel_control(void *, uint32_t, uint32_t, void *) { return COMM_E_NOT_IMPLEMENTED; }

// dev created and opened at path over transport (registered here); with fake_clock the fake
// clock is installed, so that the drivers' pauses pass at once. Called once a process.
inline comm_device_t *open_channel(comm_device_t *dev, const comm_transport_t *transport,
                                   const char *path, bool fake_clock) {
    comm_device_library_init();
    comm_device_register_transport(transport);
    comm_device_init(dev);
    FUZZ_CHECK(comm_device_create(dev, path) == 0);
    FUZZ_CHECK(comm_device_open(dev, path, 0) == 0);
    if (fake_clock) sys_fake_clock_install(1000, 1700000000, 0);
    return dev;
}

} // namespace fuzz
