// Register-block modules: the ZT667 temperature and humidity transmitter and the ZT827. Both
// identify themselves as the ZT821 does and answer status blocks of input registers; the ZT827
// also has a flash block and vendor commands (function 67). Each context embeds its Modbus
// context (made in init, ended in fini); any Modbus error drops the cached identity.
#pragma once

#include <cstdint>
#include <string>

#include "common/driver_object.h"
#include "common/driver_request.h"
#include "modbus_instruments/identity.h"

#define REGBLOCK_GET_ID 1
#define REGBLOCK_GET_STATUS 2
#define ZT827_GET_FLASH1 3
#define ZT827_SET_FLASH1 4
#define ZT827_COMMAND 5

typedef struct register_identity_t {
    uint16_t protocol; // P
    uint16_t word;
    uint16_t firmware; // F
    uint8_t newer;     // P above 10000
} register_identity_t;

typedef struct zt667_status_t {
    uint8_t flags[6];     // bits 0, 1, 4 of input register 4; bits 0, 1, 2 of register 5
    int16_t temperature;  // hundredths of a degree when flags[2] is set, else tenths
    uint16_t humidity;    // tenths of a percent
    int16_t dew_point;    // tenths of a degree
    int32_t mixing_ratio; // hundredths of g/kg
    int32_t enthalpy;     // tenths of kJ/kg
    uint16_t year;
    uint8_t month, day;
} zt667_status_t;

typedef struct zt827_status_t {
    uint8_t flags[5];  // bits 0, 2, 1, 5, 6 of input register 5
    uint16_t words[8]; // input registers 8..15
    uint16_t word16;   // input register 16
} zt827_status_t;

typedef struct zt827_flash1_t {
    uint16_t words[7]; // input registers 10..16
} zt827_flash1_t;

// Answers of request 2: the identity, then the status.
typedef struct zt667_answer_t {
    register_identity_t identity;
    zt667_status_t status;
} zt667_answer_t;
typedef struct zt827_answer_t {
    register_identity_t identity;
    zt827_status_t status;
} zt827_answer_t;

struct comm_device_t;

typedef struct regblock_ctx_t {
    comm_device_t *channel;
    void *modbus;
    bool identity_valid;
    register_identity_t identity;
} regblock_ctx_t;

// The requests as kinds (common/driver_request.h); another code, or records of other sizes, is
// 87 before the instrument is asked. The identity may be left out (it is still read).
using regblock_get_id_request =
    dev_request<REGBLOCK_GET_ID, dev_none, dev_optional<register_identity_t>>;
using zt667_get_status_request = dev_request<REGBLOCK_GET_STATUS, dev_none, zt667_answer_t>;
using zt827_get_status_request = dev_request<REGBLOCK_GET_STATUS, dev_none, zt827_answer_t>;
using zt827_get_flash1_request = dev_request<ZT827_GET_FLASH1, dev_none, zt827_flash1_t>;
using zt827_set_flash1_request = dev_request<ZT827_SET_FLASH1, zt827_flash1_t>;
using zt827_command_request = dev_request<ZT827_COMMAND, uint16_t>;

extern const dev_driver_t dev_zt667_driver;
extern const dev_driver_t dev_zt827_driver;

bool dev_zt827_usb_match(const void *usb_device);
// The status blocks as read: ZT667 input registers 4..16 (13 words), ZT827 5..16 (12 words).
void zt667_status_decode(const uint16_t *regs, zt667_status_t *out);
void zt827_status_decode(const uint16_t *regs, zt827_status_t *out);
// A double made an int32_t: NaN 0, beyond the range its nearest end.
int32_t instr_round(double x);
std::string zt827_usb_path(const char *configured);
// Request data of a ZT827 vendor command: the sub-command and its bytes, low byte first,
// zero-filled to 130 bytes.
void zt827_command_data(uint16_t sub, const uint8_t *bytes, size_t length, uint8_t out[130]);
// Flash block 1 as the write sends it: the seven words low byte first and the check byte that
// makes the 8-bit sum of the fifteen bytes 0.
void zt827_flash1_bytes(const zt827_flash1_t *in, uint8_t out[15]);
