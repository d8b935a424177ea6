// ZT672: the maker's logging instrument with a settings block, on Modbus RTU. Identity, status
// (input registers 400..421, the clock, the 64-entry log ring and the settings), and the
// settings write, which the instrument accepts only after an authorisation: a digest of a
// vendor constant, the user's password and the instrument's challenge. The vendor constant is a
// file of the engine's keys directory (mode 0600); the password is never logged. The context
// embeds the Modbus context (made in init, ended in fini).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/driver_object.h"
#include "common/driver_request.h"

#define ZT672_GET_ID 1
#define ZT672_SET_CONFIG 2
#define ZT672_GET_STATUS 3
#define ZT672_GET_CONFIG 4

#define ZT672_PASSWORD_MAX 32
#define ZT672_LOG_ENTRIES 64
#define ZT672_KEY_FILE "zt672_auth_constant" // 6 bytes
#define ZT672_KEY_SIZE 6

// The class parameter of the open.
typedef struct zt672_open_t {
    uint32_t unit;
    const char *password; // NULL: empty
    const char *keys;     // the engine's keys directory
} zt672_open_t;

typedef struct zt672_identity_t {
    uint16_t reg1, reg2, reg3, protocol; // input registers 1..4
    uint16_t reg10;
    uint8_t bytes11_13[6]; // high and low bytes of input registers 11, 12, 13
    uint8_t reg14;         // low byte of input register 14
} zt672_identity_t;

typedef struct zt672_config_t {
    uint32_t value1;  // low byte of holding register 100
    char text1[16];   // registers 101..108
    uint32_t value2;  // low byte of register 109
    uint8_t flags[4]; // bits 1..4 of register 110
    uint8_t bytes111_112[4];
    uint32_t value3; // low byte of register 113
    uint8_t low114, low115;
    char text2[33];       // registers 116..131 and a NUL
    uint8_t access_block; // write only: write the access bytes too
    uint8_t low132;
    uint8_t access[16]; // write only: registers 133..140
    char text3[17];     // registers 141..148 and a NUL
    uint8_t low200_203[4];
} zt672_config_t;
typedef zt672_config_t zt672_set_config_t;

typedef struct zt672_log_t {
    uint16_t second[ZT672_LOG_ENTRIES]; // each entry's second register, newest first
    uint16_t first[ZT672_LOG_ENTRIES];  // its first register; 0x8000: missing
} zt672_log_t;

typedef struct zt672_status_t {
    uint32_t value400, value402; // input registers 400-401, 402-403, high word first
    uint8_t bits404[2];          // bits 0, 1 of register 404
    uint8_t inverted405[2];      // bits 0, 1 of register 405, inverted
    uint32_t value406, value408, value410;
    uint16_t reg412, reg413;
    uint8_t bytes414_418[10]; // high and low bytes of registers 414..418
    uint8_t bits419[3];       // bits 0, 1, 2 of register 419
    uint32_t clock;           // s since 1970 (holding registers 920-921 since 2000)
    uint32_t log_index;       // registers 420-421
    zt672_config_t config;
    zt672_log_t log;
} zt672_status_t;

// Request 3's answer: the identity, then the status.
typedef struct zt672_answer_t {
    zt672_identity_t identity;
    zt672_status_t status;
} zt672_answer_t;

// The requests: identity, settings write (after the authorisation), status and settings read;
// another code, or a record of another size, is 87 before the instrument is asked.
using zt672_id_request = dev_request<ZT672_GET_ID, dev_none, zt672_identity_t>;
using zt672_config_write_request = dev_request<ZT672_SET_CONFIG, zt672_set_config_t>;
using zt672_status_request = dev_request<ZT672_GET_STATUS, dev_none, zt672_answer_t>;
using zt672_config_read_request = dev_request<ZT672_GET_CONFIG, dev_none, zt672_config_t>;

// The log ring's order: write index w and the 64 entries (pairs of registers, entry i at
// registers[2i], registers[2i + 1]) into the newest-first arrays.
void zt672_log_order(uint16_t w, const uint16_t *registers, zt672_log_t *out);
// The digest the instrument checks: MD5 of the constant, the password and the challenge's four
// bytes, least significant first.
void zt672_auth_digest(const uint8_t constant[ZT672_KEY_SIZE], const char *password,
                       uint32_t challenge, uint8_t digest[16]);

struct comm_device_t;

typedef struct zt672_ctx_t {
    comm_device_t *channel;
    void *modbus;
    bool identity_valid;
    zt672_identity_t identity;
    char password[ZT672_PASSWORD_MAX + 1];
    char keys[256];
    bool config_valid;
    zt672_config_t config;
    bool log_valid;
    zt672_log_t log;
    uint32_t last_index;
} zt672_ctx_t;

extern const dev_driver_t dev_zt672_driver;
