// dev_gsm_modem_driver: a GSM modem on a serial channel, driven with AT commands.
//
// The driver checks that the modem answers, identifies it, unlocks the SIM with a PIN or a PUK,
// reports registration, signal and operator, reads and sets the SMS centre, switches the radio
// or the power on and off, and sends SMS in PDU mode. Every request reduces the modem's answer to
// a GSM status word (gsm_status.h) and stores it at the place the open record names (the first
// u32 of the device class's private record). Incoming SMS notices ("+CMT:") between answers are
// skipped.
//
// Numbers that go into AT commands (SMS centre, recipient) are an optional '+' and digits only;
// PIN and PUK are digits only and never appear in a log line (the command is logged masked and
// the modem's echo of it is not logged).
//
// Requests (dev_driver_request_t.code, param1 in, param2 out; the kinds below):
//   1  switch on          param1 uint32_t method (1 command, 2 DTR line, 3 RTS line)
//   2  switch off         param1 uint32_t method
//   3  initialise         param1 gsm_pin_t PIN (left out or empty: none)
//   4  identify           param2 gsm_identity_t
//   5  card identity      param2 gsm_text_t
//   6  registration       param2 gsm_registration_t
//   7  signal             param2 gsm_signal_t
//   8  operator           param2 gsm_operator_t
//   9  status             param2 gsm_net_status_t
//   10 SMS centre         param2 gsm_smsc_t
//   11 set SMS centre     param1 the number's text with its length, its NUL last (empty: kept)
//   12 PUK                param1 gsm_puk_t
//   13 send SMS           param1 gsm_sms_t, param2 gsm_sms_result_t (may be left out)
//   other codes           87
// Records of other sizes, and a PIN, PUK or number text without its end inside its record,
// are refused with 87 before anything is sent.
// Results: 0 (check the status word: a SIM that needs a code ends the initialisation with 0 and
// the word), 13 garbled or unexpected answers, 1460 time-out, 87 bad parameters, channel errors.
// A general failure (31) with a status word is reported as 0: the caller reads the word.
//
// One request at a time (the channel's access queue); no locks of its own.
#pragma once

#include <cstdint>
#include <string>

#include "common/driver_object.h"
#include "common/driver_request.h"

#define GSM_REQ_SWITCH_ON 1
#define GSM_REQ_SWITCH_OFF 2
#define GSM_REQ_INIT 3
#define GSM_REQ_IDENTIFY 4
#define GSM_REQ_CARD_ID 5
#define GSM_REQ_REGISTRATION 6
#define GSM_REQ_SIGNAL 7
#define GSM_REQ_OPERATOR 8
#define GSM_REQ_STATUS 9
#define GSM_REQ_SMSC 10
#define GSM_REQ_SET_SMSC 11
#define GSM_REQ_PUK 12
#define GSM_REQ_SEND_SMS 13

#define GSM_POWER_COMMAND 1
#define GSM_POWER_DTR 2
#define GSM_POWER_RTS 3

#define GSM_TEXT_SIZE 2049 // an answer text with its NUL
#define GSM_LINE_MAX 2049  // characters of an answer line that are kept

// Modem types of the open record (the device's "modem_type" key).
#define GSM_MODEM_WAVECOM 1
#define GSM_MODEM_TELIT 2
#define GSM_MODEM_OTHER 3

// The open record (dev_driver_open_t.param).
typedef struct gsm_open_param_t {
    uint32_t *status;    // where every request stores its status word; NULL: nowhere
    uint32_t modem_type; // 1 or 2: the line runs at 115200 baud, else 9600
} gsm_open_param_t;

typedef struct gsm_identity_t {
    char manufacturer[GSM_TEXT_SIZE];
    char model[GSM_TEXT_SIZE];
    char revision[GSM_TEXT_SIZE];
    char serial[GSM_TEXT_SIZE];
} gsm_identity_t;

typedef struct gsm_registration_t {
    uint32_t mode;  // first number of "+CREG:"
    uint32_t state; // 1 home network, 5 roaming, others not registered
} gsm_registration_t;

typedef struct gsm_signal_t {
    int8_t level;     // dBm; 0 when unknown
    uint8_t bit_errors; // 255 when unknown
} gsm_signal_t;

typedef struct gsm_operator_t {
    uint32_t mode;
    uint32_t format;
    char name[17];
} gsm_operator_t;

typedef struct gsm_net_status_t {
    uint32_t state;
    int8_t level;
    uint8_t bit_errors;
    char name[17];
} gsm_net_status_t;

typedef struct gsm_smsc_t {
    char number[21];
    uint32_t type;
} gsm_smsc_t;

typedef struct gsm_puk_t {
    char puk[9];
    char pin[9];
} gsm_puk_t;

// The SIM PIN of request 3: up to 8 digits and a NUL.
typedef char gsm_pin_t[9];
// An answer text of request 5.
typedef char gsm_text_t[GSM_TEXT_SIZE];

#define GSM_SMS_DCS_8BIT 0x04 // data coding scheme bit 2: 8-bit user data

typedef struct gsm_sms_t {
    char smsc[21];      // may be empty
    char recipient[23]; // a leading '+' means international
    uint8_t protocol_id;
    uint8_t coding;     // data coding scheme
    uint8_t reference;  // message reference
    uint8_t validity;   // relative validity period
    uint8_t data_length; // 8-bit data: its length (at most 140)
    uint8_t data[140];
    char text[161]; // otherwise: UTF-8 text, sent in the GSM default alphabet (160 septets)
} gsm_sms_t;

typedef struct gsm_sms_result_t {
    uint32_t status;    // the status word
    uint32_t reference; // the number after "+CMGS:"
} gsm_sms_result_t;

// The requests with their records (common/driver_request.h).
using gsm_switch_on_request = dev_request<GSM_REQ_SWITCH_ON, uint32_t>;
using gsm_switch_off_request = dev_request<GSM_REQ_SWITCH_OFF, uint32_t>;
using gsm_init_request = dev_request<GSM_REQ_INIT, dev_optional<gsm_pin_t>>;
using gsm_identify_request = dev_request<GSM_REQ_IDENTIFY, dev_none, gsm_identity_t>;
using gsm_card_id_request = dev_request<GSM_REQ_CARD_ID, dev_none, gsm_text_t>;
using gsm_registration_request = dev_request<GSM_REQ_REGISTRATION, dev_none, gsm_registration_t>;
using gsm_signal_request = dev_request<GSM_REQ_SIGNAL, dev_none, gsm_signal_t>;
using gsm_operator_request = dev_request<GSM_REQ_OPERATOR, dev_none, gsm_operator_t>;
using gsm_status_request = dev_request<GSM_REQ_STATUS, dev_none, gsm_net_status_t>;
using gsm_smsc_request = dev_request<GSM_REQ_SMSC, dev_none, gsm_smsc_t>;
using gsm_set_smsc_request = dev_request<GSM_REQ_SET_SMSC, dev_at_least<char>>;
using gsm_puk_request = dev_request<GSM_REQ_PUK, gsm_puk_t>;
using gsm_send_sms_request =
    dev_request<GSM_REQ_SEND_SMS, gsm_sms_t, dev_optional<gsm_sms_result_t>>;

// Modem families, set by identification (0 for any other modem).
#define GSM_FAMILY_SIEMENS_A1 1
#define GSM_FAMILY_SIEMENS_M1 2
#define GSM_FAMILY_ERICSSON_GM12 3
#define GSM_FAMILY_MOTOROLA_D15 7
#define GSM_FAMILY_MOTOROLA_G18 8
#define GSM_FAMILY_MOTOROLA_G20 9
#define GSM_FAMILY_MOTOROLA_G24 10
#define GSM_FAMILY_SIERRA 11
#define GSM_FAMILY_TELIT 12

// Driver context, constructed by driver_object_create.
typedef struct gsm_ctx_t {
    struct comm_device_t *comm = nullptr;
    uint32_t *status_place = nullptr;
    uint32_t attempts = 4;
    uint32_t data_error_pause_ms = 2000;
    uint32_t switch_on_pause_ms = 5000;
    uint32_t switch_off_pause_ms = 5000;
    uint32_t presence_pause_ms = 1000;
    uint32_t family = 0;
    uint8_t smsc_in_pdu = 1;  // the PDU begins with the SMS-centre address
    uint8_t no_prompt = 0;    // send the SMS command without waiting for "> "
    uint8_t prompt_mode = 0;  // a line also ends at "> "
    uint8_t no_final_ok = 0;  // the answer line is not followed by "OK"
    uint8_t secret = 0;       // the command carries a PIN or PUK: neither it nor its echo is logged
    char line[GSM_LINE_MAX + 1] = {};
    char answer[GSM_LINE_MAX + 1] = {};
    const char *cursor = nullptr; // into answer
    uint32_t status = 0;
} gsm_ctx_t;

extern const dev_driver_t dev_gsm_modem_driver;

int gsm_modem_open(void *ctx, const dev_driver_open_t *open);
int gsm_modem_close(void *ctx);
int gsm_modem_call(void *ctx, dev_driver_request_t *request);

// One command with attempts: 0 with the answer at ctx->cursor, else the failure (the status
// word in ctx->status). prefix NULL: the answer is "OK" alone. timeout_ms 0: 4000 ms per byte.
int gsm_comm_query(gsm_ctx_t *ctx, const char *command, const char *prefix, bool prefix_optional,
                   uint32_t timeout_ms, uint32_t attempts);

// The PDU of an SMS as upper-case hexadecimal (Ctrl-Z not included) and the octet count after
// the SMS-centre part; 87 when a number is not '+' and digits or the data is too long.
int gsm_sms_pdu(const gsm_sms_t *sms, bool smsc_in_pdu, std::string *pdu, uint32_t *octets);
