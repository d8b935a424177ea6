// What the ZT516LR tests share: a long-range network record built logger by logger (each
// 208-byte block as the server lays it out) and handed to a library device through the model's
// own codec.
#pragma once

#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../../device/tests/device_test_support.h"
#include "loggers/zt516lr_device.h"
#include "records/radio_logger_records.h"

namespace zt516lr_test {

struct network {
    vqxc_zt529_data_t data{};
    network() { list_init(&data.loggers, true); }
    ~network() { vqxc_zt529_data_free(&data); }
    network(const network &) = delete;
    network &operator=(const network &) = delete;

    // A logger in the state (1: answering) with a valid record and the name (null: none); its
    // block to set more fields in.
    uint8_t *add(uint16_t address, int16_t state = 1, uint16_t parent = 0,
                 const char *name = nullptr)
    {
        auto *l = static_cast<uint8_t *>(std::calloc(1, VQXC_ZT529_LOGGER_SIZE));
        qToLittleEndian<int16_t>(state, l + ZT529_L_STATE);
        qToLittleEndian<uint16_t>(address, l + ZT529_L_ADDRESS);
        qToLittleEndian<uint16_t>(parent, l + ZT529_L_PARENT);
        l[ZT529_L_VALID] = 1;
        if (name != nullptr)
            std::strncpy(reinterpret_cast<char *>(l + ZT529_L_NAME), name, ZT529_L_NAME_SIZE - 1);
        list_append(&data.loggers, l);
        return l;
    }
    // The block of the logger at that position of the list.
    uint8_t *at(uint32_t index)
    {
        list_node_t *n = list_first(&data.loggers);
        for (uint32_t i = 0; i < index && n != nullptr; ++i)
            n = list_node_next(&data.loggers, n);
        return n != nullptr ? static_cast<vqxc_zt529_logger_t *>(list_node_data(&data.loggers, n))->bytes
                            : nullptr;
    }
    // Drops every logger (the next add starts a new list).
    void clear() { list_clear(&data.loggers); }
    static void i16(uint8_t *l, int offset, int16_t v) { qToLittleEndian<int16_t>(v, l + offset); }
    static void u16(uint8_t *l, int offset, uint16_t v) { qToLittleEndian<uint16_t>(v, l + offset); }
    static void i32(uint8_t *l, int offset, int32_t v) { qToLittleEndian<int32_t>(v, l + offset); }
    // The record with this list revision (the data revision follows it) taken by the library
    // device (state code 0: working).
    void send(vqxc::device *device, uint32_t revision, int32_t state = 0)
    {
        data.revision = revision;
        data.data_revision = revision;
        device_test::record_at(device, data, VQXC_ZT529_RECORD_VERSION, state);
    }
};

} // namespace zt516lr_test
