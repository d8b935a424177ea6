// What the ZT516 tests share: a network record built logger by logger (each block as the server
// lays it out) and handed to a library device through the model's own codec.
#pragma once

#include <QtEndian>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "../../device/tests/device_test_support.h"
#include "loggers/view_zt516_data.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516_dialog_support.h"
#include "records/radio_logger_records.h"

namespace zt516_test {

struct network {
    vqxc_zt516_data_t data{};
    network() { list_init(&data.loggers, true); }
    ~network() { vqxc_zt516_data_free(&data); }
    network(const network &) = delete;
    network &operator=(const network &) = delete;

    // A logger answering (state 1) with a valid record; its block to set more fields in.
    uint8_t *add(uint16_t address, int16_t state = 1, uint16_t parent = 0)
    {
        auto *l = static_cast<uint8_t *>(std::calloc(1, VQXC_ZT516_LOGGER_SIZE));
        qToLittleEndian<int16_t>(state, l + ZT516_L_STATE);
        qToLittleEndian<uint16_t>(address, l + ZT516_L_ADDRESS);
        qToLittleEndian<uint16_t>(parent, l + ZT516_L_PARENT);
        l[ZT516_L_VALID] = 1;
        list_append(&data.loggers, l);
        return l;
    }
    static void i16(uint8_t *l, int offset, int16_t v) { qToLittleEndian<int16_t>(v, l + offset); }
    static void u16(uint8_t *l, int offset, uint16_t v) { qToLittleEndian<uint16_t>(v, l + offset); }
    static void i32(uint8_t *l, int offset, int32_t v) { qToLittleEndian<int32_t>(v, l + offset); }
    // The record with this revision taken by the library device (state code 0: working).
    void send(vqxc::device *device, uint32_t revision, int32_t state = 0)
    {
        data.revision = revision;
        device_test::record_at(device, data, VQXC_ZT516_RECORD_VERSION, state);
    }
};

// While it lives, the network's commands open the dialogs the folder registers (another test
// may have set other openers or none); the openers before it come back at its end.
struct registered_dialogs {
    registered_dialogs() : saved(Zt516Dialogs()), ext(zt516_ext_data_window.get())
    {
        LoggersRegisterZT516Dialogs();
    }
    ~registered_dialogs()
    {
        Zt516SetDialogs(saved);
        zt516_ext_data_window.set(ext);
    }
    registered_dialogs(const registered_dialogs &) = delete;
    registered_dialogs &operator=(const registered_dialogs &) = delete;
    zt516_dialogs_t saved;
    decltype(zt516_ext_data_window)::function_type ext;
};

} // namespace zt516_test
