// Sub-channels of the maker's Modbus modules, shared by their drivers: the K480 gateway (the
// K480 answer frame of the reading the module's own poll last brought for one input, one byte
// per read) and the pass-through port (a network channel of its own to one of the module's
// serial-port services).
//
// A module driver's context begins with ztmod_module_t; the driver's sub-channel rows are thin
// functions that hand these helpers that part together with what only the driver knows (which
// input holds a present K480 reading, the module's own exchange for a port's control).
//
// Locks: the gateway takes the module's mutex for the copy and the frame formatting; the
// module's poll takes the same mutex while it stores readings or clears readings_valid. A port
// has its own channel and takes no module lock.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/comm/comm.h"
#include "common/sys/sync.h"
#include "k480/k480_frame.h"

#define ZTMOD_E_BAD_NAME 67      // no such sub-address
#define ZTMOD_E_NOT_FOUND 2      // the module is not identified yet
#define ZTMOD_E_BAD_ARGUMENT 87
#define ZTMOD_E_TIMEOUT 1460
#define ZTMOD_PATH_MAX 260

struct ztmod_port_sub_t;

// What every module context holds for its sub-channels.
struct ztmod_module_t {
    char path[ZTMOD_PATH_MAX] = {};   // the module's own channel path, as given to open
    comm_device_t *channel = nullptr; // the module's channel
    sys_mutex_t mutex;                // readings_valid, the input records, the port list
    bool readings_valid = false;
    std::atomic<bool> identified{false};
    std::atomic<uint32_t> firmware{0}; // major first, one byte each: 1.8.5.0 is 0x01080500
    std::vector<ztmod_port_sub_t *> ports;
};

// Made and ended with the module context: 0 or the mutex's error.
int ztmod_module_init(ztmod_module_t *m);
void ztmod_module_fini(ztmod_module_t *m);

// A sub-address number: the whole text a decimal number in first..last, else 67.
int ztmod_sub_number(const char *text, uint32_t first, uint32_t last, uint32_t *number);

// ---- K480 gateway ----------------------------------------------------------------------------

struct ztmod_gateway_sub_t {
    int32_t index = 0;     // 0-based input of the module
    int32_t position = -1; // next frame byte to hand out; -1: no frame loaded
    uint8_t present = 0;
    uint8_t frame[63] = {};
};

// The pause before each frame and after each read without a reading.
#define ZTMOD_FRAME_PAUSE_MS 500

// Asked under the module's mutex while readings_valid holds: the input's reading when it is a
// present K480 reading (kind not 0), else false.
typedef bool (*ztmod_reading_fn)(ztmod_module_t *m, int32_t index, k480_data_t *out);

// Attach: "n" in 1..inputs. With inputs 0 the text is ignored (a module with one K480 input).
int ztmod_gateway_attach(ztmod_gateway_sub_t *s, const char *text, uint32_t inputs);
// One byte of the frame (count must be 1, else 87); 1460 after the pause without a reading.
int ztmod_gateway_read(ztmod_module_t *m, ztmod_gateway_sub_t *s, uint32_t *count, void *buffer,
                       ztmod_reading_fn reading);

// The gateway row's attach for a module of `Inputs` inputs (0: its one K480 input).
template <uint32_t Inputs> int ztmod_gateway_row_attach(void *, void *sub, const char *text) {
    return ztmod_gateway_attach(static_cast<ztmod_gateway_sub_t *>(sub), text, Inputs);
}
// The gateway row's read on a module context of type Ctx (which begins with ztmod_module_t).
template <typename Ctx, ztmod_reading_fn Reading>
int ztmod_gateway_row_read(void *module, void *sub, uint32_t *count, void *buffer, int32_t) {
    return ztmod_gateway_read(static_cast<Ctx *>(module), static_cast<ztmod_gateway_sub_t *>(sub),
                              count, buffer, Reading);
}

// ---- pass-through port -----------------------------------------------------------------------

struct ztmod_port_sub_t {
    ztmod_port_sub_t() { comm_device_init(&channel); }
    int32_t index = 0; // 0 or 1
    char path[ZTMOD_PATH_MAX] = {};
    comm_device_t channel;
    uint8_t format = 0;    // 0 no parity, 18 even, 19 odd
    uint16_t divisor = 0;  // half of 3125000 / baud, rounded
    uint8_t settings_given = 0;
};

#define ZTMOD_FORMAT_EVEN 18
#define ZTMOD_FORMAT_ODD 19
#define ZTMOD_CTL_CLEAR_PORT 1000 // a radio base's request to clear the port's buffers

// Attach "n" in 1..2: the module's path must be "inet:" + host; the port's channel is made on
// "inet:" + proto ("udp/" or "tcp/") + host + "/" + (1000 + n) and joins the module's list.
int ztmod_port_attach(ztmod_module_t *m, ztmod_port_sub_t *s, const char *text, const char *proto);
int ztmod_port_detach(ztmod_module_t *m, ztmod_port_sub_t *s);
// Opens the port's channel once the module is identified (2 before).
int ztmod_port_open(ztmod_module_t *m, ztmod_port_sub_t *s);
// Control 100: serial settings (serial_settings_t): 8 data bits, 1 stop bit, parity none, even
// or odd, else 87; stored for the module.
int ztmod_port_settings(ztmod_port_sub_t *s, uint32_t length, const void *data);
// The ZT434's port service: on the channel just opened, keep-alive and no send delay, then the
// line settings (format byte, divisor high, low; 9600 baud 8N1 when none were given), answered
// by CR LF (13 otherwise). Any failure closes the channel and is returned.
int ztmod_port_send_settings(comm_device_t *channel, const ztmod_port_sub_t *s);
// The port row's operations on the port's own channel (a negative time-out waits without end).
int ztmod_port_row_close(void *module, void *sub);
int ztmod_port_row_abort(void *module, void *sub);
int ztmod_port_row_flush(void *module, void *sub);
int ztmod_port_row_read(void *module, void *sub, uint32_t *count, void *buffer,
                        int32_t timeout_ms);
int ztmod_port_row_write(void *module, void *sub, uint32_t *count, const void *buffer,
                         int32_t timeout_ms);
// The baud divisor the module takes: (3125000 / baud + 1) / 2.
uint16_t ztmod_baud_divisor(uint32_t baud);
