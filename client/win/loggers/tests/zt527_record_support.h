// What the ZT527 tests share: a connected logger's block and the panel's record of a list of
// them as the library device takes it.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/list.h"
#include "loggers/zt527_device.h"
#include "records/zt512_record.h"

namespace zt527_test {

// A connected logger's block: its number, name and battery 6; the test sets the rest.
inline vqxc_zt527_logger_t connected_logger(uint16_t serial, const char *name)
{
    vqxc_zt527_logger_t l{};
    l.block[0] = static_cast<uint8_t>(serial & 0xFF);
    l.block[1] = static_cast<uint8_t>(serial >> 8);
    std::strncpy(reinterpret_cast<char *>(l.block + ZT527_B_NAME), name, 32);
    l.block[ZT527_B_STATE] = 2;
    l.block[ZT527_B_BATTERY] = 6;
    return l;
}

// The record of copies of these loggers at the list revision, its clock at 1800000000 and no
// other field set, for the test to set more in before the library device takes it.
struct record_data {
    record_data(const std::vector<vqxc_zt527_logger_t> &loggers, uint32_t revision)
    {
        list_init(&data.loggers, true);
        for (const vqxc_zt527_logger_t &l : loggers) {
            auto *copy = static_cast<vqxc_zt527_logger_t *>(std::malloc(sizeof l));
            *copy = l;
            list_append(&data.loggers, copy);
        }
        data.revision = revision;
        data.now = 1800000000;
    }
    ~record_data() { vqxc_zt512_data_free(&data); }
    record_data(const record_data &) = delete;
    record_data &operator=(const record_data &) = delete;
    vqxc_zt512_data_t data{};
};

} // namespace zt527_test
