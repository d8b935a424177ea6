// What the ZT514 tests share: a connected logger coded by the shared codec and the record of a
// list of them as the library device takes it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/list.h"
#include "records/zt514_record.h"

namespace zt514_test {

// A connected logger 1.0.5 with valid data, battery 5, both intervals 600 s: these input types,
// all measured.
inline vqxc_zt514_logger_t connected_logger(uint16_t serial, const char *name,
                                            const std::vector<uint8_t> &kinds = {1, 3})
{
    vqxc_zt514_logger_t r;
    std::memset(&r, 0, sizeof r);
    r.serial = serial;
    std::snprintf(r.name, sizeof r.name, "%s", name);
    for (size_t i = 0; i < kinds.size() && i < 8; ++i) {
        r.kinds[i] = kinds[i];
        r.switches2[4 + i] = 1;
    }
    r.fw_major = 1, r.fw_minor = 0, r.fw_build = 5, r.fw_valid = 1;
    r.battery_state = 5;
    r.state = 2;
    r.valid = 1;
    r.interval = 600;
    r.interval2 = 600;
    return r;
}

// The record of copies of these loggers at the list revision, its clock at 1790000000 and no
// other field set, for the test to set more in before the library device takes it.
struct record_data {
    record_data(const std::vector<vqxc_zt514_logger_t> &loggers, uint32_t revision)
    {
        std::memset(&data, 0, sizeof data);
        list_init(&data.loggers, true);
        for (const vqxc_zt514_logger_t &l : loggers) {
            auto *copy = static_cast<vqxc_zt514_logger_t *>(std::malloc(sizeof l));
            std::memcpy(copy, &l, sizeof l);
            list_append(&data.loggers, copy);
        }
        data.revision = revision;
        data.now = 1790000000;
    }
    ~record_data() { vqxc_zt514_data_free(&data); }
    record_data(const record_data &) = delete;
    record_data &operator=(const record_data &) = delete;
    vqxc_zt514_data_t data;
};

} // namespace zt514_test
