// VIV2UDO gateways: the modem record a gateway driver shares with the channel that carries its
// gateway, the frame layout of the gateway protocol and the gateway side of its handshake.
//
// A gateway (a GSM/GPRS modem with a serial port) opens a TCP connection, proves its identity
// with a challenge, fetches the serial settings and then carries the instrument's bytes on that
// connection. Frames have the Modbus/TCP layout, numbers big-endian:
//   0 transaction id, 2 protocol id, 4 length (unit id + function + data), 6 unit id,
//   7 function, 8 data.
// A length of 0, 1 or above VIV2UDO_LENGTH_MAX ends a connection.
//
// Ownership: the modem record belongs to the driver; channels keep a pointer to it between
// the driver's registration (control 4) and removal (control 5). The record's mutex guards its
// data connection and the authenticated flag; the counters are written by the channel's
// handler before it hands the connection over, and by the driver afterwards.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "common/comm/serial_port.h"

struct comm_device_t;

#define VIV2UDO_HEADER_SIZE 7
#define VIV2UDO_LENGTH_MAX 1434
#define VIV2UDO_FRAME_MAX (6 + VIV2UDO_LENGTH_MAX)
#define VIV2UDO_IDENTITY_SIZE 16
#define VIV2UDO_NAME_SIZE 14
#define VIV2UDO_PASSWORD_SIZE 16
#define VIV2UDO_CHALLENGE_SIZE 32
#define VIV2UDO_ADDRESS_SIZE 64
#define VIV2UDO_COLLISION_SIZE 364

// Function codes of the gateway protocol.
#define VIV2UDO_FC_AUTH 100
#define VIV2UDO_FC_START 101
#define VIV2UDO_FC_SET_SERIAL 102
#define VIV2UDO_FC_INTRO 103
#define VIV2UDO_FC_PROXY 104

// Items of the auth request.
#define VIV2UDO_AUTH_CN 1
#define VIV2UDO_AUTH_AS 2
#define VIV2UDO_AUTH_AH 3

// Controls the gateway driver sends to its channel (the common codes of comm.h).
//   4 add (the modem record), 5 remove (the 16-byte identity), 6 restart (the identity),
//   7 announce (proxy: the identity).
// The proxy channel's login record (48 bytes: number, name, password, 16 further bytes),
// handed over by the driver's open hook before the channel opens.
#define VIV2UDO_CTL_PROXY_LOGIN 310
#define VIV2UDO_LOGIN_SIZE 48

typedef struct viv2udo_modem_t {
    std::mutex mutex;              // guards data and authenticated
    comm_device_t *data = nullptr; // the data connection (direct mode), owned by its handler
    uint8_t identity[VIV2UDO_IDENTITY_SIZE] = {}; // name (14 bytes) and number (2 bytes)
    char password[VIV2UDO_PASSWORD_SIZE + 1] = {};
    uint8_t serial_present = 0;
    serial_settings_t serial{};
    std::atomic<uint8_t> authenticated{0};
    char local_address[VIV2UDO_ADDRESS_SIZE] = {};
    char remote_address[VIV2UDO_ADDRESS_SIZE] = {};
    uint8_t intro_id[16] = {};
    char intro_version[16] = {};
    uint16_t intro_number = 0;
    uint8_t intro_received = 0;
    uint32_t bytes_written = 0;
    uint32_t bytes_read = 0;
    uint32_t write_calls = 0;
    uint32_t send_base = 0;   // the connection's send calls when it was handed over
    uint64_t last_start = 0;  // monotonic seconds
    std::deque<uint64_t> starts_hour; // monotonic seconds, oldest first
    std::deque<uint64_t> starts_day;
    uint8_t extra = 0;         // the open parameter's extra byte
    uint64_t last_traffic = 0; // monotonic seconds
    uint16_t proxy_index = 0xFFFF;
    uint8_t proxy_open = 0;
    uint8_t collision[VIV2UDO_COLLISION_SIZE] = {};
    char proxy_info[65] = {}; // the proxy's information text of the modem
} viv2udo_modem_t;

// ---- frames ------------------------------------------------------------------------------

// The length field of a header: 0 when the header ends the connection (length 0, 1 or above
// the maximum), else the bytes that follow the header (function and data: length - 1).
uint32_t viv2udo_frame_rest(const uint8_t header[VIV2UDO_HEADER_SIZE]);

// Writes an answer to `request` (its first seven bytes kept) with the function code and data
// into out (room for VIV2UDO_FRAME_MAX). The answer's size.
size_t viv2udo_frame_answer(const uint8_t *request, uint8_t function, const uint8_t *data,
                            size_t length, uint8_t *out);

// The set-serial codes of a settings record: baud code, data bits (7 or 8), stop bits (1 or 2),
// parity code, flow code.
void viv2udo_serial_codes(const serial_settings_t *settings, uint8_t codes[5]);

// The digest a gateway answers a challenge with: MD5 of "name:number:password:challenge".
void viv2udo_auth_digest(const uint8_t identity[VIV2UDO_IDENTITY_SIZE], const char *password,
                         const char *challenge, uint8_t digest[16]);

// A fresh challenge of VIV2UDO_CHALLENGE_SIZE characters '0' .. 'y' from the system's random
// source (terminated). 0, or the system code when no random bytes could be had.
int viv2udo_challenge(char challenge[VIV2UDO_CHALLENGE_SIZE + 1]);

// ---- the gateway side of the handshake ------------------------------------------------------

// What the channel around a session offers it.
typedef struct viv2udo_session_ops_t {
    // Finds the registered modem with this identity: the record, or NULL. Sets *removing when
    // its removal is requested; logs the modems passed over. Called once per accepted auth_cn.
    viv2udo_modem_t *(*find)(void *user, const uint8_t identity[VIV2UDO_IDENTITY_SIZE],
                             bool *removing);
    // Called once a modem was accepted (store addresses, clear its restart flag).
    void (*accepted)(void *user, viv2udo_modem_t *modem);
    // Makes a challenge; 0 or a system code. NULL: viv2udo_challenge.
    int (*challenge)(void *user, char challenge[VIV2UDO_CHALLENGE_SIZE + 1]);
    void *user;
} viv2udo_session_ops_t;

typedef struct viv2udo_session_t {
    viv2udo_session_ops_t ops{};
    viv2udo_modem_t *modem = nullptr; // the accepted modem
    uint8_t identity[VIV2UDO_IDENTITY_SIZE] = {};
    char challenge[VIV2UDO_CHALLENGE_SIZE + 1] = {};
    bool challenged = false;
    bool authenticated = false;
} viv2udo_session_t;

// Outcomes of viv2udo_session_handle.
#define VIV2UDO_SESSION_ANSWER 0 // send the answer and go on
#define VIV2UDO_SESSION_START 1  // send the answer, then hand the connection to the modem
#define VIV2UDO_SESSION_END 2    // end the connection (no answer)

// Handles one whole frame (header, function and data; `size` bytes, its length field already
// checked) and writes the answer into out (room for VIV2UDO_FRAME_MAX), *out_size its size.
// *error is the text of a refusal (a static text) or NULL. Data functions (set-serial, intro,
// start) are answered only once the modem has answered its challenge.
int viv2udo_session_handle(viv2udo_session_t *session, const uint8_t *frame, size_t size,
                           uint8_t *out, size_t *out_size, const char **error);
