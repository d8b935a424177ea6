// The records of the ZT514 GSM logger device: its current-data record as the engine hands it
// to clients and the desktop client decodes it, and the request records of the device's
// functions that carry more than a logger number: the settings of function 2 (a 540-byte
// memory image, sent field by field) and the operator code of function 19 (one fixed block of
// 34 bytes: the logger number, little-endian, then the code in 32 characters, zero-terminated).
//
// Current data, wire form (packet-buffer fields, little-endian): the memory-reading-blocked
// byte, a spare byte, the direct flag (bool), a spare u32, the list revision, the change
// counter, the device time (Unix seconds), the u16 count, then the loggers field by field in
// the declaration order of vqxc_zt514_logger_t. Decoding keeps the held list unless the
// revision changed: the records are decoded in order into the held ones, new ones appended.
//
// Ownership: the record's list owns its items (malloc'ed); vqxc_zt514_data_free empties it.
// Pure otherwise: no state, no locks.
#pragma once

#include <cstdint>

#include "common/list.h"
#include "common/pbuf.h"

#define VQXC_ZT514_RECORD_VERSION 1
#define VQXC_ZT514_LOGGER_SIZE 1612
#define VQXC_ZT514_NAME 33
#define VQXC_ZT514_PENDING_SIZE 592 // the settings image, then 52 bytes of pending orders
// Places in the 52 pending-order bytes behind the settings image.
#define VQXC_ZT514_P_SETTINGS 0
#define VQXC_ZT514_P_CLEAR_MEMORY 36
#define VQXC_ZT514_P_CLEAR_ALARMS 43
#define VQXC_ZT514_P_CLEAR_ERRORS 44
#define VQXC_ZT514_P_CLEAR_COUNTERS 45
#define VQXC_ZT514_P_SMS_TEST 46
#define VQXC_ZT514_P_OPERATOR 48
#define VQXC_ZT514_P_DELETE_SMS 49

// One logger as clients see it (the model fills it field by field from the driver's record).
// Fields marked spare are carried for the client's layout and not read by its views. The
// secrets (SIM PIN, APN password, relay password) hold the driver's placeholder, never the
// logger's values.
typedef struct vqxc_zt514_logger_t {
    uint16_t serial; // 0: empty
    uint8_t fw_major, fw_minor, fw_build, fw_beta;
    uint16_t fw_year;
    uint8_t fw_month, fw_day;
    uint16_t fw_spare;
    uint8_t fw_valid;
    uint8_t kinds[8];       // input types 0..11
    uint8_t values_per_set; // values of one measurement set
    uint8_t alarm_lo[8], alarm_hi[8], latch_lo[8], latch_hi[8];
    // external supply, USB, charging (up to 1.0.1) or SIM OK, GSM module on, GSM module powered
    // (up to 1.0.1) or GSM server OK, GSM on by the server, external-power alarm and latched,
    // batteries installed
    uint8_t status[9];
    uint8_t battery_state; // 0..7
    // USB communication, logging in progress, memory erased, data overwriting
    uint8_t activity[4];
    uint8_t err_meas[8];
    // woken by the button, USB, an input alarm, an external-power change; GSM sending (up to
    // 1.0.1) or GSM ready; SMS on the SIM; GSM OK; GPRS OK
    uint8_t wake[8];
    // flash areas 0 and 1, logging ended by an error, clock, IIC bus, voltage too low for GSM
    // and latched, too low for logging and latched, internal battery, flash areas 2 and 3,
    // latched internal battery, SIM PIN
    uint8_t errors[14];
    int16_t values[8];                      // raw, coded by input type
    uint8_t battery_main, battery_internal; // 0.1 V
    // current settings
    uint16_t interval; // s
    uint8_t switches1[16];
    uint8_t switches2[12];
    uint8_t logging[60];
    int16_t low[8], high[8];
    uint8_t alarm_delay, power_alarm_delay; // min
    uint32_t last_rec_time;                 // Unix seconds
    uint16_t page_address, page_record;
    uint8_t gsm_time, gprs_time, server_time, module_time; // s
    uint8_t failed_gsm, failed_gprs, failed_server, failed_sms;
    uint8_t link_level;     // -dBm
    uint8_t config_version;
    uint8_t derived;        // dew point, moisture content and enthalpy can be stored
    uint8_t valid;
    uint8_t pending[VQXC_ZT514_PENDING_SIZE];
    uint32_t commands_sent, comm_errors;
    uint8_t hidden;
    uint8_t state; // 2 connected, 3 firmware not supported
    uint8_t fill_unknown, derived_values;
    uint16_t mem_fill; // 0.1 %
    char name[VQXC_ZT514_NAME];
    uint8_t rename;
    char current_name[32];
    uint8_t gsm;
    char pin[6];
    char texts[5][50];   // APN, APN user, APN password, server address, server port
    char numbers[5][16]; // SMSC, SMS numbers 1-4
    char phone[21];
    uint8_t phone_valid;
    uint8_t sms_test[12];   // test time u32, four sent flags, valid
    uint8_t operator_[168]; // query time u32, code 32, answer 128, valid u32
    uint8_t proxy_present;
    char proxy_account[6];
    char proxy_password[24];
    uint32_t last_contact; // Unix seconds
    uint32_t spare1;
    uint16_t interval2; // s
    uint8_t last_error; // 0..12
    uint16_t spare2;
    uint8_t new_sms;
    uint16_t reading_done, reading_total;
    uint8_t reading;
    uint32_t spare3;
    uint8_t reserved[80]; // not on the wire: the record keeps the client's 1612 bytes
} vqxc_zt514_logger_t;
static_assert(sizeof(vqxc_zt514_logger_t) == VQXC_ZT514_LOGGER_SIZE, "ZT514 logger record");

// The held current-data record.
typedef struct vqxc_zt514_data_t {
    list_t loggers; // owning: vqxc_zt514_logger_t items
    uint32_t revision;
    uint32_t changes;
    uint32_t spare;
    uint32_t now;
    uint8_t memory_blocked; // memory reading (function 4) not available
    uint8_t spare_byte;
    uint8_t direct;
} vqxc_zt514_data_t;

// The codec of the current-data record (vqxc_zt514_data_t*): versions above the model's are
// refused with 87; a count past what the buffer holds gives 13, an allocation failure 8.
int vqxc_zt514_data_serialize(pbuf_t *pb, int mode, void *record, int32_t version, uint32_t *size);
// One logger alone (vqxc_zt514_logger_t*).
int vqxc_zt514_logger_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                uint32_t *size);
// Empties the record's list (the record itself stays).
void vqxc_zt514_data_free(vqxc_zt514_data_t *data);

#define VQXC_ZT514_SETTINGS_SIZE 540
// Offsets of the settings image (little-endian numbers, one byte per flag).
#define VQXC_ZT514_S_INTERVAL 0    // u16, s
#define VQXC_ZT514_S_SWITCHES1 2   // 16 flags: alarm signalling of inputs 1-8, power loss,
                                   // SMS to numbers 1-4, logging, proxy, energy saving
#define VQXC_ZT514_S_SWITCHES2 18  // 12 flags: store DP, WM, ENT, rain 0.2 mm, inputs 1-8 on
#define VQXC_ZT514_S_LOGGING 32    // 60 bytes: logging period, measurement period, the rest
#define VQXC_ZT514_S_LOW 92        // 8 x i16
#define VQXC_ZT514_S_HIGH 108      // 8 x i16
#define VQXC_ZT514_S_DELAYS 124    // input alarm delay, power alarm delay (min)
#define VQXC_ZT514_S_RENAME 126
#define VQXC_ZT514_S_NAME 127      // 32
#define VQXC_ZT514_S_PROXY 159
#define VQXC_ZT514_S_ACCOUNT 160   // 6
#define VQXC_ZT514_S_PASSWORD 166  // 24
#define VQXC_ZT514_S_GSM 190
#define VQXC_ZT514_S_PIN 191       // 6
#define VQXC_ZT514_S_TEXTS 197     // 5 x 50: APN, APN user, APN password, server, port
#define VQXC_ZT514_S_NUMBERS 447   // 5 x 16: SMSC, SMS numbers 1-4
#define VQXC_ZT514_S_CHANGES 527   // 8 flags: name, proxy, GSM, connection, switches-1,
                                   // switches-2, logging, thresholds
#define VQXC_ZT514_S_SERIAL 536    // u16

typedef struct vqxc_zt514_settings_t {
    uint8_t image[VQXC_ZT514_SETTINGS_SIZE];
} vqxc_zt514_settings_t;

#define VQXC_ZT514_USSD_SIZE 34
#define VQXC_ZT514_USSD_CODE 32

typedef struct vqxc_zt514_ussd_t {
    uint16_t serial;
    char code[VQXC_ZT514_USSD_CODE]; // decoded: always terminated
} vqxc_zt514_ussd_t;

// Codec of function 2's request: the logger number, the interval, the flags, the logging block
// raw, the thresholds as (low i, high i), the delays, rename and the name (a string of at most
// 31 characters), proxy flag, account and password (blocks of 6 and 24), GSM flag, PIN (block
// of 6), the five texts (blocks of 50), the five numbers (blocks of 16), the change flags.
// Decoded texts are always terminated within their fields.
int vqxc_zt514_settings_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                                  uint32_t *size);
// Codec of function 19's request (vqxc_record_codec_t).
int vqxc_zt514_ussd_serialize(pbuf_t *pb, int mode, void *record, int32_t version,
                              uint32_t *size);
