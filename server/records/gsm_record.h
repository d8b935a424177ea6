// The records of the GSM modem device (type keyword "GSM") that engine, clients and the alarm
// outputs exchange: the current-data record, the SMS record of request and command 13, the
// PUK record of command 12 and the 198-byte sent-SMS record of the table "Wyslane SMS".
//
// Current data wire form (packet-buffer fields, little-endian): the status word of the last
// request (u32); the five answer texts (string fields of at most 2049 bytes with the NUL); the
// registration state (byte); the two signed registration values (i8 each, in order); the second
// further registration value (byte); the first further registration value (byte); the operator
// name (string, 17); the SMS-centre answer word (byte); the SMS centre number (string, 21).
//
// SMS record wire form: SMS centre (string, 21), recipient (string, 21), parameter (byte),
// flags (byte), parameter byte (byte), then with flag bit 2 (8-bit data) the length byte and
// that many data bytes, else the text (string, 161); then the record flag (byte). Decoding
// refuses an 8-bit length above 160 (VQXC_GSM_E_LENGTH).
//
// Pure: no locks, no ownership.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/pbuf.h"

#define VQXC_GSM_RECORD_VERSION 1
#define VQXC_GSM_RECORD_SIZE 10316
#define VQXC_GSM_TEXT 2049  // an answer text with its NUL
#define VQXC_GSM_TEXTS 5    // PIN answer, three modem texts, modem information
#define VQXC_GSM_NUMBER 21  // a telephone number with its NUL
#define VQXC_GSM_SMS_TEXT 161
#define VQXC_GSM_SMS_DATA 160 // the most 8-bit bytes an SMS record carries
#define VQXC_GSM_FLAG_8BIT 0x04u

// Device functions (client command 8).
#define VQXC_GSM_FUNC_PUK 12
#define VQXC_GSM_FUNC_SMS 13

// The table of sent SMS.
#define VQXC_GSM_SENT_TABLE "Wyslane SMS"
#define VQXC_GSM_SENT_SIZE 198

// The refusal of an 8-bit SMS longer than an SMS record holds (the system's "invalid
// parameter").
#define VQXC_GSM_E_LENGTH 87

// Status-word classes of a failed request (bits 12-13) and the result classes of a sent-SMS
// record built from them.
#define VQXC_GSM_CLASS_GENERIC 0x1000u
#define VQXC_GSM_CLASS_CME 0x2000u
#define VQXC_GSM_CLASS_CMS 0x3000u
#define VQXC_GSM_FATAL 0xC000u // bits 14 and 15 both set: the modem needs a power cycle

typedef struct vqxc_gsm_registration_t {
    uint32_t state;   // 1 home network, 5 roaming, other values not registered
    int8_t level;     // signal level, dBm (0 unknown)
    int8_t bit_errors; // bit error rate class (-1 unknown)
    uint32_t mode;    // the registration answer's mode
    uint32_t format;  // the operator answer's format
    char name[17];    // operator
} vqxc_gsm_registration_t;

typedef struct vqxc_gsm_smsc_t {
    uint32_t word; // the address type the modem answered (129 national, 145 international)
    char number[VQXC_GSM_NUMBER];
} vqxc_gsm_smsc_t;

typedef struct vqxc_gsm_data_t {
    uint32_t status; // status word of the last request
    // 0: the PIN request's answer; 1-3: manufacturer, model, revision; 4: modem information
    // (serial number).
    char texts[VQXC_GSM_TEXTS][VQXC_GSM_TEXT];
    vqxc_gsm_registration_t registration;
    vqxc_gsm_smsc_t smsc;
} vqxc_gsm_data_t;

static_assert(sizeof(vqxc_gsm_data_t) == VQXC_GSM_RECORD_SIZE,
              "the clients size the GSM record so");

typedef struct vqxc_gsm_sms_t {
    char smsc[VQXC_GSM_NUMBER];      // empty: the device's configured SMS centre
    char recipient[VQXC_GSM_NUMBER];
    uint32_t parameter; // protocol identifier
    uint32_t flags;     // data coding scheme; bit 2: 8-bit data
    uint8_t param_byte; // relative validity period
    uint8_t data_length;
    uint8_t data[VQXC_GSM_SMS_DATA]; // 8-bit data
    char text[VQXC_GSM_SMS_TEXT];    // otherwise the text
    uint8_t record;                  // record the SMS also when sending fails
} vqxc_gsm_sms_t;

typedef struct vqxc_gsm_puk_t {
    char puk[9];
    char pin[9];
} vqxc_gsm_puk_t;

// One row of "Wyslane SMS".
typedef struct vqxc_gsm_sent_t {
    int32_t begun;  // time the sending began
    int32_t sent;   // time the SMS was sent; 0 when it failed
    int32_t result; // 0, a negated engine or driver error, or class 0x?0000000 plus the number
    uint32_t device_id;
    char recipient[VQXC_GSM_NUMBER];
    char text[VQXC_GSM_SMS_TEXT]; // the text, or "8-bit data"
} vqxc_gsm_sent_t;

int vqxc_gsm_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_gsm_sms_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
int vqxc_gsm_puk_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// Command 13's answer: the status word as 4 raw bytes.
int vqxc_gsm_status_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);

// The stored form of a sent-SMS record (198 bytes, little-endian, texts NUL-padded) and back.
void vqxc_gsm_sent_encode(const vqxc_gsm_sent_t *sent, uint8_t out[VQXC_GSM_SENT_SIZE]);
void vqxc_gsm_sent_decode(const uint8_t in[VQXC_GSM_SENT_SIZE], vqxc_gsm_sent_t *sent);

// The result a sent-SMS record carries for a status word: 0 for 0, else the class (generic
// 0x10000000, CME 0x20000000, CMS 0x30000000) plus the error number.
int32_t vqxc_gsm_status_result(uint32_t word);
// "generic", "CME" or "CMS" by the status word's class; "?" for none.
const char *vqxc_gsm_class_name(uint32_t word);

// --- GSM modem family: the desktop client's request kinds ---
// The PUK unlock (function 12: the PUK and the new PIN, no answer) and the SMS (function 13: the
// SMS record, the status word answered), with the codecs of their records.
#include "records/device_settings.h"

// Function 13's answer as a record of its own type (the status word).
typedef struct vqxc_gsm_status_t {
    uint32_t word;
} vqxc_gsm_status_t;

using vqxc_gsm_puk_function = dev_request<VQXC_GSM_FUNC_PUK, vqxc_gsm_puk_t>;
using vqxc_gsm_sms_function = dev_request<VQXC_GSM_FUNC_SMS, vqxc_gsm_sms_t, vqxc_gsm_status_t>;
template <> struct vqxs_device_record_codec<vqxc_gsm_puk_t> {
    static constexpr auto codec = &vqxc_gsm_puk_serialize;
};
template <> struct vqxs_device_record_codec<vqxc_gsm_sms_t> {
    static constexpr auto codec = &vqxc_gsm_sms_serialize;
};
template <> struct vqxs_device_record_codec<vqxc_gsm_status_t> {
    static constexpr auto codec = &vqxc_gsm_status_serialize;
};
