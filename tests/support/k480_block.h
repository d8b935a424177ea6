// K480 readings as the module emulators carry them on an input: a ZT-652's reading, and the
// block a module sends of a reading.
#pragma once

#include <cstdint>
#include <vector>

#include "k480/k480_frame.h"

namespace vqx_test {

// A ZT-652's reading (kind 6): its serial number, humidity and temperature.
inline k480_data_t k480_zt652(uint16_t serial, uint16_t humidity, int32_t temperature) {
    k480_data_t r{};
    r.kind = 6;
    r.k6.serial = serial;
    r.k6.value1 = humidity;
    r.k6.value2 = temperature;
    return r;
}

// The block of a reading: its length byte, then the reading's frame without the frame's
// leading 0x00 and its CR.
inline std::vector<uint8_t> k480_block_of(const k480_data_t &r) {
    uint8_t frame[K480_FRAME_MAX];
    const size_t n = k480_data_to_frame(&r, frame);
    std::vector<uint8_t> b = {uint8_t(n - 2)};
    b.insert(b.end(), frame + 1, frame + n - 1);
    return b;
}

} // namespace vqx_test
