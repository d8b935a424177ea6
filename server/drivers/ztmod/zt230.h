// The ZT230 network module (Modbus in UDP datagrams) and its serial-bus relative the ZT236
// (Modbus RTU): identity from identification object 128, status, a set of two values, text
// commands and, for the ZT230, the enciphered firmware upload, all through the maker's vendor
// functions 100..105.
#pragma once

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "ztmod/firmware.h"

#define ZT230_REQ_IDENTITY 1 // - / module_identity_t* (or NULL)
#define ZT230_REQ_FIRMWARE                                                                         \
    2 // ztmod_firmware_t* / - (the ZT236 accepts it or none, and does nothing)
#define ZT230_REQ_STATUS 3   // - / zt230_status_t* (ZT236: zt236_status_t*)
#define ZT230_REQ_SET 4      // uint32_t[2] / - (ZT236: no data, the record given or not)
#define ZT230_REQ_TEXT                                                                             \
    5 // zt230_text_command_t* / zt230_text_answer_t* (ZT236: function 103,
      // the records given or not)

#define ZT230_E_OTHER_MODEL 0x20000007
#define ZT230_E_INVALID 13
#define ZT230_E_REFUSED 5

typedef struct module_version_t {
    uint8_t major, minor, patch, beta;
    uint16_t year;
    uint8_t month, day;
} module_version_t;

typedef struct module_identity_t {
    uint32_t word0;
    uint32_t serial;
    uint8_t mac[6];  // ZT230
    uint32_t word3;  // ZT230
    uint32_t production;
    module_version_t bootloader;
    module_version_t firmware;
    uint8_t program_a, program_b;
    uint8_t target;
    uint8_t state; // 0 program running, 1 no program, 2 wrong firmware version
} module_identity_t;

typedef struct zt230_status_t {
    uint8_t target;
    uint8_t link;
    uint8_t byte_c;
    uint8_t ipv4[3][4];  // address, netmask, gateway
    uint8_t ipv6[3][16]; // link-local, global, router
    uint8_t prefix;
    uint32_t values[6]; // power-ons, watchdog resets, working time, since power-on, time, one more
} zt230_status_t;

typedef struct zt236_status_t {
    uint16_t a;
    uint8_t b;
} zt236_status_t;

typedef struct zt230_text_command_t {
    uint8_t output; // 0..7
    int32_t period; // -1: none
    int32_t count;  // -1: none
    const char *raw;  // NULL: the typed form
    const char *type;
    uint32_t serial;
    const char *flags; // may be NULL
    const char *data;
} zt230_text_command_t;

typedef struct zt230_text_answer_t {
    uint32_t present;
    char text[80];
} zt230_text_answer_t;

// The requests as kinds (common/driver_request.h): another code, or records of other sizes, is
// 87 before anything is sent. The identity may be left out (the module is still identified).
using zt230_identity_request =
    dev_request<ZT230_REQ_IDENTITY, dev_none, dev_optional<module_identity_t>>;
using zt230_firmware_request = dev_request<ZT230_REQ_FIRMWARE, ztmod_firmware_t>;
using zt230_status_request = dev_request<ZT230_REQ_STATUS, dev_none, zt230_status_t>;
using zt230_set_request = dev_request<ZT230_REQ_SET, uint32_t[2]>;
using zt230_text_request = dev_request<ZT230_REQ_TEXT, zt230_text_command_t, zt230_text_answer_t>;
// The ZT236's: its own status record; the firmware, set and text records it does not read.
using zt236_firmware_request = dev_request<ZT230_REQ_FIRMWARE, dev_optional<ztmod_firmware_t>>;
using zt236_status_request = dev_request<ZT230_REQ_STATUS, dev_none, zt236_status_t>;
using zt236_set_request = dev_request<ZT230_REQ_SET, dev_optional<uint32_t[2]>>;
using zt236_text_request = dev_request<ZT230_REQ_TEXT, dev_optional<zt230_text_command_t>,
                                       dev_optional<zt230_text_answer_t>>;

extern const dev_driver_t dev_zt230_driver;
extern const dev_driver_t dev_zt236_driver;

// The identity from object 128 (40 bytes for the ZT230, 30 for the ZT236): 0 or 13.
int module_identity_decode(const uint8_t *o, size_t size, bool zt230, module_identity_t *id);
// The text of a text command into out (size bytes): 0 or 87.
int zt230_text(const zt230_text_command_t *cmd, char *out, size_t size);
// The ZT230 status from the answer (count byte first): 0 or 13 (shorter than 101 bytes).
int zt230_status_decode(const uint8_t *a, size_t size, zt230_status_t *s);
